/*
 * Checks how dot size tables of 511 rows are filled. The first two tests expand 256 rows to 511 in
 * place and look at the rows between the old ones. The others read samples through a loader
 * descriptor in both layouts, reject bad descriptors, and check the single column reader and the
 * callback table that hands out these functions.
 */
#include "printdata/dotscreen/mono/mono_level_tables.h"

#include <gtest/gtest.h>

#include <vector>

namespace zel::dotscreen::mono {
namespace {

TEST(MonoLevelTables, ExpansionHalvesAndKeepsSumSteps) {
  struct Case {
    std::uint32_t columns;
    DotRow a;  // old row i
    DotRow b;  // old row i + 1
    DotRow want_odd;
  };
  const Case cases[] = {
      // Row 1 = (0, 10); row 0 also sums to 10, so row 1 stays.
      {2, {{0, 10}}, {{1, 11}}, {{0, 10}}},
      // (1 + 0) >> 1 = 0 at first; row 0 sums to 1 = 0 + 1: becomes row 0.
      {1, {{1}}, {{0}}, {{1}}},
      {1, {{4}}, {{10}}, {{7}}},
      {3, {{100, 50, 0}}, {{120, 60, 2}}, {{110, 55, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<DotRow> rows(kMonoDotRows, DotRow{});
    rows[0] = c.a;
    rows[1] = c.b;
    // Old rows 2 to 255 repeat b, so the pair a, b is the only step in the table, and old row 255
    // must reappear as row 2 x 255 = 510.
    for (int i = 2; i < 256; ++i) rows[i] = c.b;
    ExpandTo511(rows.data(), c.columns);
    for (std::uint32_t col = 0; col < c.columns; ++col) {
      EXPECT_EQ(rows[0].size[col], c.a.size[col]);
      EXPECT_EQ(rows[1].size[col], c.want_odd.size[col]) << "column " << col;
      EXPECT_EQ(rows[2].size[col], c.b.size[col]);
      EXPECT_EQ(rows[510].size[col], c.b.size[col]);
    }
  }
}

TEST(MonoLevelTables, ExpansionOfARampInterleaves) {
  std::vector<DotRow> rows(kMonoDotRows, DotRow{});
  // Old row i moves to row 2i, where 16i equals 8 x 2i. The row after it is the mean of 16i and
  // 16i + 16, that is 8 x (2i + 1), so one formula covers even and odd rows.
  for (std::uint32_t i = 0; i < 256; ++i) rows[i].size[0] = 16 * i;
  ExpandTo511(rows.data(), 1);
  for (std::uint32_t r = 0; r < kMonoDotRows; ++r) EXPECT_EQ(rows[r].size[0], 8 * r) << r;
}

TEST(MonoLevelTables, FillByRowsOrColumns) {
  std::vector<DotRow> rows_a(kMonoDotRows), rows_b(kMonoDotRows);
  DotSizeRecord record{};
  record.table_count = 2;
  record.tables[0] = {4080, 2, rows_a.data(), {}};
  record.tables[1] = {4080, 2, rows_b.data(), {}};
  // Two columns of 511 rows, bytes for table 0 (row after row), 16-bit for
  // table 1 (column after column).
  std::vector<std::uint8_t> bytes(2 * kMonoDotRows), words(4 * kMonoDotRows);
  // Each sample holds its own index, so an expected value tells which position was read. The bytes
  // keep only the index modulo 256; the words keep all of it, low byte first.
  for (std::uint32_t i = 0; i < 2 * kMonoDotRows; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i);
    words[2 * i] = static_cast<std::uint8_t>(i);
    words[2 * i + 1] = static_cast<std::uint8_t>(i >> 8);
  }
  DotLoaderDescriptor loader{};
  loader.layout = 0;
  loader.tables[0] = {1, bytes.data()};
  loader.tables[1] = {2, words.data()};
  ASSERT_EQ(FillMonoRows(&record, &loader, 512), 0);
  // Layout 0 reads row after row: row 3, column 1 of two columns is sample 3 x 2 + 1 = 7.
  EXPECT_EQ(rows_a[3].size[1], 7u);
  EXPECT_EQ(rows_b[300].size[0], 600u);
  loader.layout = 1;
  ASSERT_EQ(FillMonoRows(&record, &loader, 511), 0);
  EXPECT_EQ(rows_b[300].size[0], 300u);
  // Layout 1 puts the second column after the 511 samples of the first.
  EXPECT_EQ(rows_b[300].size[1], 511u + 300u);

  struct Bad {
    const char* name;
    std::uint32_t layout;
    std::uint32_t width;
    const std::uint8_t* samples;
  };
  const Bad bad[] = {{"layout 2", 2, 1, bytes.data()}, {"width 3", 0, 3, bytes.data()}, {"no values", 0, 1, nullptr}};
  for (const Bad& b : bad) {
    // Each case starts from the loader that just succeeded and spoils one property; table 1 stays
    // valid.
    DotLoaderDescriptor l = loader;
    l.layout = b.layout;
    l.tables[0] = {b.width, b.samples};
    EXPECT_EQ(FillMonoRows(&record, &l, 511), 1) << b.name;
  }
  // Values that would run past the table's end.
  DotLoaderDescriptor short_end = loader;
  short_end.layout = 0;
  short_end.end = bytes.data() + 100;
  // Table 1 moves into the same buffer as the end pointer; its 1022 one-byte samples cannot fit in
  // 100 bytes.
  short_end.tables[1] = {1, bytes.data()};
  EXPECT_EQ(FillMonoRows(&record, &short_end, 511), 1);
}

TEST(MonoLevelTables, ColumnReadAndCallbackTable) {
  std::vector<DotRow> rows(kMonoDotRows);
  // Samples are two bytes, low byte first, four bytes apart: 2, 1 gives 0x102, and the 9s between
  // them must be skipped.
  const std::uint8_t samples[] = {1, 0, 9, 9, 2, 1, 9, 9, 3, 2};
  const std::uint8_t* after = ReadMonoColumn(rows.data(), samples, 3, 4, 4);
  EXPECT_EQ(after, samples + 12);
  EXPECT_EQ(rows[0].size[4], 1u);
  EXPECT_EQ(rows[1].size[4], 0x102u);
  EXPECT_EQ(rows[2].size[4], 0x203u);
  const DotTableCallbacks& cb = MonoDotTableCallbacks();
  EXPECT_EQ(cb.load_rows, &FillMonoRows);
  EXPECT_EQ(cb.read_column, &ReadMonoColumn);
  EXPECT_EQ(cb.finish, &FinishMonoRows);
  EXPECT_EQ(cb.read_version2(nullptr, nullptr, 0, nullptr, nullptr), 1);
}

}  // namespace
}  // namespace zel::dotscreen::mono
