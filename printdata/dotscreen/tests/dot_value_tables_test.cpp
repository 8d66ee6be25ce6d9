/*
 * Checks the step that turns a dot-size record into the value tables used for halftoning, for both
 * the block and the monochrome engine. The fixture builds records whose cells can be computed from
 * row, column and table id, so each expected number shows which cell was read and how it was
 * scaled or summed. Block tables get their sums when they are created; monochrome tables stay as
 * points until ExpandMonoValueTables interpolates and sums them. The last test covers the
 * inversion of a level curve on its own.
 */
#include "printdata/dotscreen/dots/dot_value_tables.h"

#include <gtest/gtest.h>

#include <memory>

#include "printdata/dotscreen/tests/dotscreen_test_util.h"

namespace zel::dotscreen {
namespace {

class DotValues : public testing::WithMemory {
 protected:
  // Planes of the given table ids; table t has `columns` sizes, full-dot
  // value `full`, and row r holds {r, 2 r, 3 r, ...}.
  DotSizeRecord* Record(std::vector<std::uint32_t> table_ids, std::uint32_t columns, std::uint32_t full,
                        std::uint32_t rows = 256) {
    int error = 0;
    auto* record = WorkNew<DotSizeRecord>(memory_, &error);
    record->plane_count = static_cast<std::uint32_t>(table_ids.size());
    for (std::size_t p = 0; p < table_ids.size(); ++p) {
      record->planes[p].dot_table = table_ids[p];
      record->planes[p].colour_code = static_cast<std::uint32_t>(p + 1);
    }
    // Fills every table up to kMaxDotTables, not just those the planes name, so a case can pick
    // any id in that range. Adding t keeps tables apart: row 10, column 0 holds 10 in table 0 and
    // 15 in table 5.
    for (int t = 0; t < kMaxDotTables; ++t) {
      auto* block = static_cast<DotRow*>(WorkAllocate(memory_, sizeof(DotRow) * rows, true, &error));
      for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t s = 0; s < columns; ++s) block[r].size[s] = (r % 256) * (s + 1) + t;
      record->tables[t] = DotTable{full, columns, block, {}};
    }
    return record;
  }
  OutputDescription Output(std::int32_t kind) {
    OutputDescription o{};
    o.outputBits = kind;
    return o;
  }
};

// Tables are numbered in the order in which their ids first appear: 3 becomes 0, 5 becomes 1 and 0
// becomes 2. `colour_table` holds these new numbers, so it can't be used to index the record's own
// tables.
TEST_F(DotValues, ColoursOfOneTableIdShareOneTable) {
  DotSizeRecord* record = Record({3, 5, 3, 0, 5}, 1, 4080);
  const OutputDescription out = Output(1);
  int error = -1;
  BlockValueTables* set = CreateBlockValueTables(record, &out, memory_, &error);
  ASSERT_TRUE(set) << error;
  EXPECT_EQ(error, 0);
  EXPECT_EQ(set->distinct, 3u);
  const std::uint32_t index[5] = {0, 1, 0, 2, 1};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(set->colour_table[c], index[c]);
  EXPECT_EQ(set->tables[1].records[10].v[0], 15u);  // table id 5: row 10 holds 10 + 5
  EXPECT_EQ(FreeBlockValueTables(set, memory_), 0);
  EXPECT_EQ(FreeBlockValueTables(nullptr, memory_), kNvhtMissing);
}

TEST_F(DotValues, RescalingAndRunningSums) {
  // Values are brought to a full dot of 4080. From 255 that is x 16, so 10 gives 160; from 65535
  // row 200 gives (816000 + 32767) / 65535 = 12. Running sums then add each column to those before
  // it, from the right: 10, 20, 30 become 60, 50, 30.
  const struct {
    const char* what;
    std::int32_t kind;
    std::uint32_t columns;
    std::uint32_t full;
    std::uint32_t row;
    std::uint32_t expected[3];
  } cases[] = {
      // Row 10 of table 0 holds {10, 20, 30}.
      {"4080 stays", 2, 1, 4080, 10, {10, 0, 0}},
      {"255 multiplies by 16", 2, 1, 255, 10, {160, 0, 0}},
      {"65535: (v x 4080 + 32767) / 65535", 2, 1, 65535, 200, {12, 0, 0}},
      {"kind 1, one column: all three equal", 1, 1, 4080, 10, {10, 10, 10}},
      {"kind 1, two columns: sum and no third", 1, 2, 4080, 10, {30, 20, 0}},
      {"kind 1, three columns stay", 1, 3, 4080, 10, {10, 20, 30}},
      {"kind 2, three columns: running sums", 2, 3, 4080, 10, {60, 50, 30}},
      {"kind 34", 34, 3, 4080, 10, {60, 50, 30}},
      {"kind 66, two columns", 66, 2, 4080, 10, {30, 20, 0}},
  };
  for (const auto& c : cases) {
    DotSizeRecord* record = Record({0}, c.columns, c.full);
    const OutputDescription out = Output(c.kind);
    int error = -1;
    BlockValueTables* set = CreateBlockValueTables(record, &out, memory_, &error);
    ASSERT_TRUE(set) << c.what;
    for (int s = 0; s < 3; ++s) EXPECT_EQ(set->tables[0].records[c.row].v[s], c.expected[s]) << c.what << " " << s;
    EXPECT_EQ(set->tables[0].column_count, c.columns);
  }
}

TEST_F(DotValues, RefusedBlockTables) {
  DotSizeRecord* record = Record({0, 1}, 2, 4080);
  DotSizeRecord* no_rows = Record({0, 1}, 2, 4080);
  no_rows->tables[1].rows = nullptr;
  DotSizeRecord* id_ten = Record({0, 10}, 2, 4080);
  DotSizeRecord* no_colours = Record({}, 2, 4080);
  DotSizeRecord* eleven = Record({0}, 2, 4080);
  // Raises the count alone; the planes past the first are left unfilled, as the call has to refuse
  // before using them.
  eleven->plane_count = 11;
  const OutputDescription good = Output(2);
  const OutputDescription kind3 = Output(3);
  const struct {
    const char* what;
    const DotSizeRecord* record;
    const OutputDescription* output;
    int error;
  } cases[] = {
      {"output kind 3", record, &kind3, kNvhtBadCount}, {"no record", nullptr, &good, kNvhtMissing},
      {"no output", record, nullptr, kNvhtMissing},     {"missing rows", no_rows, &good, kNvhtMissing},
      {"table id 10", id_ten, &good, kNvhtMissing},     {"no colours", no_colours, &good, kNvhtMissing},
      {"eleven colours", eleven, &good, kNvhtMissing},
  };
  for (const auto& c : cases) {
    int error = -1;
    EXPECT_EQ(CreateBlockValueTables(c.record, c.output, memory_, &error), nullptr) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  // Without a place for the error code the call refuses even good input.
  EXPECT_EQ(CreateBlockValueTables(record, &good, memory_, nullptr), nullptr);
}

// Count and codes must both agree. Two inks whose codes match the first two planes are still
// refused.
TEST_F(DotValues, InkCodesMustMatchTheRecord) {
  DotSizeRecord* record = Record({0, 0, 0}, 1, 4080);  // codes 1 2 3
  const std::uint32_t same[3] = {1, 2, 3};
  const std::uint32_t other[3] = {1, 2, 4};
  EXPECT_EQ(CheckInkCodes(record, 3, same), 0);
  EXPECT_EQ(CheckInkCodes(record, 3, other), kNvhtMissing);
  EXPECT_EQ(CheckInkCodes(record, 2, same), kNvhtMissing);
  EXPECT_EQ(CheckInkCodes(nullptr, 3, same), kNvhtMissing);
  EXPECT_EQ(CheckInkCodes(record, 3, nullptr), kNvhtMissing);
}

// The points lie 128 amounts apart, so the last of them, number 510, is at 510 x 128 = 65280.
TEST_F(DotValues, MonochromeTablesExpandTo65535Records) {
  // 511 points: point r of table t holds {r % 256 + t, 2 (r % 256) + t, 3 (r % 256) + t}.
  DotSizeRecord* record = Record({2, 2}, 3, 255, kMonoPoints);
  const OutputDescription out = Output(2);
  int error = 0;
  MonoValueTables* set = CreateMonoValueTables(record, &out, 2, memory_, &error);
  ASSERT_TRUE(set) << error;
  EXPECT_EQ(set->distinct, 1u);
  EXPECT_EQ(set->tables[0].column_count, 3u);
  // Rescaled but not yet summed, although the kind is 2: the sum of the row would be (12 + 22 +
  // 32) x 16.
  EXPECT_EQ(set->tables[0].records[10].v[0], 12u * 16);  // (10 + 2) x 16
  for (std::int32_t kind : {1, 2}) {
    auto planes = std::make_unique<DotValue[]>(2 * kExpandedRecords);
    ASSERT_EQ(ExpandMonoValueTables(planes.get(), set, 2, kind), 0);
    // Checks the second plane, so that a wrong plane stride shows up as well.
    const DotValue* plane = planes.get() + kExpandedRecords;
    // Amount 128 s + 64 lies halfway between points s and s + 1:
    // t[s + 1] + (t[s + 1] - t[s]) x (-64) / 128.
    const std::uint32_t t10 = 12 * 16, t11 = 13 * 16;  // first column
    // The cast keeps the product signed: 16 x -64 / 128 = -8, so v0 is 208 - 8 = 200. In unsigned
    // arithmetic the division would work on a wrapped number. The same halfway rule gives 368 and
    // 536 for the other columns, and kind 2 sums them to 1104, 904 and 536.
    const std::uint32_t v0 = t11 + (static_cast<std::int32_t>(t11 - t10) * -64) / 128;
    const std::uint32_t m10 = 22 * 16, m11 = 24 * 16, l10 = 32 * 16, l11 = 35 * 16;
    const std::uint32_t v1 = m11 - (m11 - m10) / 2, v2 = l11 - (l11 - l10) / 2;
    if (kind == 1) {
      EXPECT_EQ(plane[10 * 128 + 64].v[0], v0);
      EXPECT_EQ(plane[10 * 128 + 64].v[1], v1);
    } else {
      EXPECT_EQ(plane[10 * 128 + 64].v[0], v0 + v1 + v2);
      EXPECT_EQ(plane[10 * 128 + 64].v[1], v1 + v2);
      EXPECT_EQ(plane[10 * 128 + 64].v[2], v2);
    }
    EXPECT_EQ(plane[128 * 11].v[2], kind == 1 ? l11 : l11);  // a point's own amount gives the point
    // 65280 is the last amount with a value, equal here to its neighbour; the records after it are
    // zero.
    EXPECT_EQ(plane[65280].v[0], plane[65279].v[0]);
    EXPECT_EQ(plane[65281].v[0], 0u);
    EXPECT_EQ(plane[65534].v[1], 0u);
  }
  EXPECT_EQ(ExpandMonoValueTables(nullptr, set, 2, 2), kNvhtMissing);
}

// Node k stands for the value 256 k, and levels between nodes are interpolated back from the upper
// node. Level 12 gives 512 - 5 x 256 / 9 = 512 - 142 = 370; counting up from the lower node would
// truncate to 369.
TEST(LevelCurveInversion, NodesZeroEightSeventeen) {
  const std::uint8_t nodes[] = {0, 8, 17, 255};
  std::uint32_t out[256];
  ASSERT_EQ(InvertLevelCurve(out, nodes, 4), 0);
  const std::pair<int, std::uint32_t> cases[] = {
      {0, 0}, {4, 128}, {8, 256}, {12, 370}, {17, 512}, {18, 768 + (18 - 255) * 256 / 238}, {255, 768}};
  for (const auto& [level, value] : cases) EXPECT_EQ(out[level], value) << level;
  EXPECT_EQ(InvertLevelCurve(nullptr, nodes, 4), 1);
  EXPECT_EQ(InvertLevelCurve(out, nullptr, 4), 1);
}

}  // namespace
}  // namespace zel::dotscreen
