/*
 * Checks how MakeDotSizeRecord turns stored dot-size tables of versions 2 to 5 into one record of
 * dot tables and per-plane curves. V5::Build and the byte builders write small tables by hand,
 * SourceOn opens them as table 7 of a bundle, and the tests compare the resulting planes, rows and
 * status codes with numbers worked out from the stored bytes. The malformed cases start from a
 * table that loads and change one thing, so both the field offsets in Build and the values in
 * ThreeSizes are relied on further down.
 */
#include "printdata/dotscreen/dots/dot_size_record.h"

#include <gtest/gtest.h>

#include "printdata/dotscreen/interface/colour_order.h"
#include "printdata/dotscreen/tests/dotscreen_test_util.h"
#include "printdata/screentables/dot_size_tables.h"
#include "printdata/screentables/parameter_rows.h"
#include "printdata/screentables/screen_tables.h"

namespace zel::dotscreen {
namespace {

using testing::Bytes;
using testing::TablesOf;
using DotSizes = testing::WithMemory;

// A helper that returns a value can't use ASSERT, so a failing ink set is recorded as a test
// failure and the test goes on with whatever the order then holds.
ColourOrder OrderOf(std::int32_t ink_set, std::uint32_t black) {
  ColourOrder order{};
  EXPECT_EQ(MakeColourOrder(ink_set, black, &order), 0);
  return order;
}

// A version-5 table by hand: one class set of `weights`, dot tables of
// `columns` columns, colour entries {code, table, curve (FF none)}, curves of
// one format of bit depth `depth`.
struct V5 {
  // The three fields end up in different places: `code` goes into the directory beside an offset,
  // while `table` and `curve` form the two-byte record at that offset.
  struct Entry {
    std::uint8_t code, table, curve;
  };
  // Written to the header independently of `weights`, whose own length is stored with the class
  // set. A test that changes the number of weights has to change this field too if the two are to
  // agree.
  std::uint8_t classes = 3;
  std::vector<std::uint16_t> weights = {40, 90, 180};
  std::vector<std::vector<std::vector<std::uint16_t>>> tables;  // table, column, 256 levels
  std::vector<std::vector<std::uint8_t>> column_classes;
  std::vector<Entry> entries;
  std::uint8_t depth = 8;
  std::vector<std::pair<std::uint8_t, std::vector<std::uint16_t>>> curves;  // {dot table, values}
  std::uint8_t check = 1;
  std::uint8_t set_kind = 2;

  // Writes the data blocks first and remembers where each one starts, then writes the directory
  // that refers to them by offset. The two header fields that depend on later sizes start as 0 and
  // are patched at the end.
  std::vector<std::uint8_t> Build() const {
    Bytes b;
    // Byte positions that the malformed cases edit directly: total length at 0, signature at 4,
    // version at 8, directory offset at 12, row count at 16, class count at 18. Moving a field
    // here makes those edits hit something else.
    b.U32(0).U8(0xFB).U8(0x69).U8(0xF7).U8(0xDC).U32(5).U32(0).U16(256).U8(classes);
    // The 10 is the length of the text after it, which is written without a closing NUL.
    b.Zeros(8).U8(10).Text("ConvertSML", false);
    std::vector<std::uint32_t> entry_at, table_at, curve_at;
    for (const Entry& e : entries) {
      entry_at.push_back(static_cast<std::uint32_t>(b.Size()));
      b.U8(e.table).U8(e.curve);
    }
    const auto set_at = static_cast<std::uint32_t>(b.Size());
    b.U8(set_kind).U16(4080).U8(static_cast<std::uint32_t>(weights.size()));
    for (std::uint16_t w : weights) b.U16(w).Zeros(4);
    const auto check_at = static_cast<std::uint32_t>(b.Size());
    b.U8(check);
    for (std::size_t t = 0; t < tables.size(); ++t) {
      table_at.push_back(static_cast<std::uint32_t>(b.Size()));
      // The fourth byte is the column count. The columns follow one after another, 256 values
      // each, and then one class index per column, so a table of three columns takes 6 + 3 x 512 +
      // 3 = 1545 bytes.
      b.U8(0).U8(0).U8(0).U8(static_cast<std::uint32_t>(tables[t].size())).U8(0).U8(0);
      for (const auto& column : tables[t])
        for (std::uint16_t v : column) b.U16(v);
      for (std::uint8_t c : column_classes[t]) b.U8(c);
    }
    const auto format_at = static_cast<std::uint32_t>(b.Size());
    b.U8(0).U8(0).U8(2).U8(depth);
    for (const auto& [table, values] : curves) {
      curve_at.push_back(static_cast<std::uint32_t>(b.Size()));
      b.U8(0).U8(table);
      for (std::uint16_t v : values) b.U16(v);
    }
    // The directory starts here, so its offset can be filled in now. The total length has to wait
    // until the directory itself is written, because it counts those bytes as well.
    b.Put32(12, static_cast<std::uint32_t>(b.Size()));
    // Number of directory sections: 0 to 3 are written for each table, 4 and 5 just when there are
    // curves. Each section gives its id, its item count and the bytes per item, 5 for colour
    // entries (code and offset) and 4 for plain offsets.
    b.U8(curves.empty() ? 4 : 6);
    b.U8(0).U8(static_cast<std::uint32_t>(entries.size())).U8(5);
    for (std::size_t i = 0; i < entries.size(); ++i) b.U8(entries[i].code).U32(entry_at[i]);
    b.U8(1).U8(1).U8(4).U32(set_at);
    b.U8(2).U8(1).U8(4).U32(check_at);
    b.U8(3).U8(static_cast<std::uint32_t>(tables.size())).U8(4);
    for (std::uint32_t at : table_at) b.U32(at);
    if (!curves.empty()) {
      b.U8(4).U8(1).U8(4).U32(format_at);
      b.U8(5).U8(static_cast<std::uint32_t>(curves.size())).U8(4);
      for (std::uint32_t at : curve_at) b.U32(at);
    }
    b.Put32(0, static_cast<std::uint32_t>(b.Size()));
    return b.Data();
  }
};

std::vector<std::uint16_t> Column(std::uint16_t scale) {
  std::vector<std::uint16_t> c(256);
  for (int i = 0; i < 256; ++i) c[i] = static_cast<std::uint16_t>(i * scale);
  return c;
}

// The scales make every column recognisable: level i holds i, 2i, 3i in table 0 and 4i, 5i, 6i in
// table 1. A value of 600 at level 100 can therefore have come from the last column of table 1
// alone. Codes 1, 2 and 3 use table 0 and code 0 uses table 1.
V5 ThreeSizes() {
  V5 t;
  t.tables = {{Column(1), Column(2), Column(3)}, {Column(4), Column(5), Column(6)}};
  t.column_classes = {{0, 1, 2}, {0, 1, 2}};
  t.entries = {{1, 0, 0xFF}, {2, 0, 0xFF}, {3, 0, 0xFF}, {0, 1, 0xFF}};
  return t;
}

TEST_F(DotSizes, AuthoredTablesMapTheSixInksToTwoDotTables) {
  TableSource* source = SourceOn(testing::AuthoredTables());
  ASSERT_TRUE(source);
  const ColourOrder order = OrderOf(3, 0);  // codes 1 2 3 0 4 5
  for (const screentables::DotSizeSet& set : screentables::DotSizeSets()) {
    // Starting at -1 shows that the call itself writes the status, on success as well as on
    // failure.
    int status = -1;
    DotSizeRecord* record = MakeDotSizeRecord(set.id, order, 2, memory_, source, &status);
    ASSERT_TRUE(record) << set.id << " status " << status;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(record->table_count, 2u);
    EXPECT_EQ(record->plane_count, 6u);
    EXPECT_EQ(record->class_count, 3u);
    const std::uint32_t expected_tables[6] = {0, 0, 0, 0, 1, 1};
    for (int p = 0; p < 6; ++p) {
      EXPECT_EQ(record->planes[p].colour_code, order.codes[p]);
      EXPECT_EQ(record->planes[p].dot_table, expected_tables[p]) << p;
      // Curve t serves dot table t, stored at bit depth 8 as it is.
      for (int i = 0; i < 256; ++i)
        ASSERT_EQ(record->planes[p].curve[i], set.curves[expected_tables[p]][i]) << set.id << " plane " << p;
    }
    for (std::uint32_t t = 0; t < 2; ++t) {
      const DotTable& table = record->tables[t];
      EXPECT_EQ(table.full_dot, screentables::kFullDot);
      EXPECT_EQ(table.size_count, 3u);
      // Weights are stored at ten times the size value kept in the record.
      for (int s = 0; s < 3; ++s) EXPECT_EQ(table.size_values[s], screentables::kDropWeights[s] / 10u);
      for (int r = 0; r < 256; ++r)
        for (int s = 0; s < 3; ++s) ASSERT_EQ(table.rows[r].size[s], set.tables[t][r][s]);
    }
  }
}

// With one-bit output the column of the largest class moves to column 0 and the others are
// dropped. Row 100 thus holds 300 in table 0 and 600 in table 1, with 0 beside it, and the size
// value is 180 / 10 = 18. Output kinds 1 and 17 must give the same result.
TEST_F(DotSizes, OneBitOutputKeepsTheLargeSizeInColumnZero) {
  const V5 t = ThreeSizes();
  TableSource* source = SourceOn(TablesOf({{7, t.Build()}}));
  for (std::int32_t bits : {1, 17}) {
    int status = -1;
    DotSizeRecord* record = MakeDotSizeRecord(7, OrderOf(1, 0), bits, memory_, source, &status);
    ASSERT_TRUE(record) << status;
    for (std::uint32_t table = 0; table < 2; ++table) {
      EXPECT_EQ(record->tables[table].size_count, 1u);
      EXPECT_EQ(record->tables[table].size_values[0], 18u);
      const std::uint32_t scale = 3 + 3 * table;
      EXPECT_EQ(record->tables[table].rows[100].size[0], 100u * scale);
      EXPECT_EQ(record->tables[table].rows[100].size[1], 0u);
    }
  }
  int status = -1;
  // The same stored table at two bits keeps its three columns in their order, so row 100 has 2 x
  // 100 in the middle.
  DotSizeRecord* two_bit = MakeDotSizeRecord(7, OrderOf(1, 0), 2, memory_, source, &status);
  ASSERT_TRUE(two_bit);
  EXPECT_EQ(two_bit->tables[0].size_count, 3u);
  EXPECT_EQ(two_bit->tables[0].rows[100].size[1], 200u);
}

TEST_F(DotSizes, BlackSlotPlaneOfCodeTwelveTakesTheEntryOfCodeZero) {
  V5 t = ThreeSizes();
  // Code 0 is the one entry on dot table 1, so a 1 in `expected` means that the plane took the
  // entry of code 0. Codes 2 and 3 have no entry and reach table 0 through code 254.
  t.entries = {{1, 0, 0xFF}, {0, 1, 0xFF}, {254, 0, 0xFF}};
  TableSource* source = SourceOn(TablesOf({{7, t.Build()}}));
  const struct {
    std::int32_t ink_set;
    std::uint32_t black;
    std::uint32_t expected[6];
  } cases[] = {
      {1, 12, {0, 0, 0, 1}},           // black slot holds code 12: the entry of code 0
      {18, 0, {0, 0, 0, 0, 0}},        // 12 and 13 without a black slot: the entry of code 254
      {3, 0, {0, 0, 0, 1, 0, 0}},      // 4 and 5 fall back on 254
  };
  for (const auto& c : cases) {
    int status = -1;
    const ColourOrder order = OrderOf(c.ink_set, c.black);
    DotSizeRecord* record = MakeDotSizeRecord(7, order, 2, memory_, source, &status);
    ASSERT_TRUE(record) << c.ink_set << " status " << status;
    // Goes by the order's own count, because ink sets differ in size and the unused tail of
    // `expected` is just zero.
    for (std::int32_t p = 0; p < order.count; ++p) EXPECT_EQ(record->planes[p].dot_table, c.expected[p]) << p;
  }
}

TEST_F(DotSizes, CurvesAreScaledByTheirBitDepth) {
  // The record holds curves at depth 8, so a stored value is shifted by 8 - depth: left for depth
  // 4 (1000 x 16 = 16000) and depth 0 (3 x 256 = 768), right for depth 12 (1000 / 16 = 62,
  // fraction dropped) and depth 16 (0xFFFF becomes 0xFF).
  const struct {
    std::uint8_t depth;
    std::uint16_t stored;
    std::uint32_t curve;
  } cases[] = {{8, 1000, 1000}, {4, 1000, 16000}, {12, 1000, 62}, {16, 0xFFFF, 0xFF}, {0, 3, 768}};
  for (const auto& c : cases) {
    V5 t = ThreeSizes();
    t.entries = {{1, 0, 0}, {2, 0, 0xFF}, {3, 0, 0xFF}, {0, 1, 0xFF}};
    t.depth = c.depth;
    t.curves = {{0, std::vector<std::uint16_t>(256, c.stored)}};
    TableSource* source = SourceOn(TablesOf({{7, t.Build()}}));
    int status = -1;
    DotSizeRecord* record = MakeDotSizeRecord(7, OrderOf(1, 0), 2, memory_, source, &status);
    ASSERT_TRUE(record) << int{c.depth};
    EXPECT_EQ(record->planes[0].curve[9], c.curve) << int{c.depth};
    // The identity curve is level x 256, here 2304.
    EXPECT_EQ(record->planes[3].curve[9], 9u * 256) << "a plane without a curve keeps the identity";
    EXPECT_EQ(CloseTableSource(source), 0);
  }
}

TEST_F(DotSizes, MalformedTablesFailWithFifteen) {
  // `table` changes the description before Build, so offsets and counts still fit together and one
  // rule is broken. `bytes` changes the finished table, for faults that Build can't produce. Both
  // are plain function pointers, which works because the lambdas capture nothing.
  struct Case {
    const char* what;
    void (*table)(V5&);
    void (*bytes)(std::vector<std::uint8_t>&);
    std::int32_t output_bits;
  };
  const auto none = [](V5&) {};
  const auto as_built = [](std::vector<std::uint8_t>&) {};
  const Case cases[] = {
      {"signature differs", none, [](std::vector<std::uint8_t>& b) { b[5] = 0x68; }, 2},
      {"version 6", none, [](std::vector<std::uint8_t>& b) { b[8] = 6; }, 2},
      {"version 1", none, [](std::vector<std::uint8_t>& b) { b[8] = 1; }, 2},
      {"255 rows", none, [](std::vector<std::uint8_t>& b) { b[16] = 255; }, 2},
      {"six classes", none, [](std::vector<std::uint8_t>& b) { b[18] = 6; }, 2},
      {"directory beyond the table", none, [](std::vector<std::uint8_t>& b) { b[12] = 0xFF, b[13] = 0xFF; }, 2},
      {"table cut short", none, [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 40); }, 2},
      {"check byte not 1", [](V5& t) { t.check = 2; }, as_built, 2},
      {"class set kind not 2", [](V5& t) { t.set_kind = 3; }, as_built, 2},
      {"column class beyond the set", [](V5& t) { t.column_classes[0][2] = 3; }, as_built, 2},
      {"plane without an entry", [](V5& t) { t.entries = {{1, 0, 0xFF}}; }, as_built, 2},
      {"dot table index beyond the tables", [](V5& t) { t.entries[1].table = 2; }, as_built, 2},
      {"curve index beyond the curves", [](V5& t) { t.entries[0].curve = 0; }, as_built, 2},
      {"curve of another dot table",
       [](V5& t) {
         // Curve 0 exists here but names dot table 1, while the entry pairs it with dot table 0. A
         // curve index in range is not enough; the curve has to belong to the entry's table.
         t.entries[0].curve = 0;
         t.curves = {{1, std::vector<std::uint16_t>(256, 0)}};
       },
       as_built, 2},
      {"one bit with two sizes",
       [](V5& t) {
         // Both lists shrink together, since Build writes one class for each column. Table 0 is
         // left with classes 0 and 1, without the large one that one-bit output takes.
         t.tables[0].pop_back();
         t.column_classes[0].pop_back();
       },
       as_built, 1},
  };
  for (const Case& c : cases) {
    V5 t = ThreeSizes();
    c.table(t);
    std::vector<std::uint8_t> bytes = t.Build();
    c.bytes(bytes);
    TableSource* source = SourceOn(TablesOf({{7, bytes}}));
    int status = -1;
    EXPECT_EQ(MakeDotSizeRecord(7, OrderOf(1, 0), c.output_bits, memory_, source, &status), nullptr) << c.what;
    EXPECT_EQ(status, kNvhtDotSizeTable) << c.what;
    EXPECT_EQ(CloseTableSource(source), 0);
  }
  // A bundle without table 7 gives a different status from a table that is there but can't be
  // used.
  TableSource* source = SourceOn(TablesOf({}));
  int status = -1;
  EXPECT_EQ(MakeDotSizeRecord(7, OrderOf(1, 0), 2, memory_, source, &status), nullptr);
  EXPECT_EQ(status, kNvhtTableMissing);
}

// Versions 2 to 4 share the header signature and the row loader.
std::vector<std::uint8_t> Header(std::uint32_t version) {
  Bytes b;
  b.U32(0).U8(0xFB).U8(0x69).U8(0xF7).U8(0xDC).U32(version);
  return b.Data();
}

// Two bytes per row, r and 255 - r, make the chosen row visible: with 512 stored rows, row 10 is
// stored row 20 and holds 20 and 235. The full-dot value is the 8-bit maximum shifted by the
// stored shift, 255 x 16 = 4080. The size values come after the rows, so their position depends on
// the row count.
TEST_F(DotSizes, VersionThreeIsOneTableForEveryPlane) {
  for (std::uint32_t rows : {256u, 512u}) {
    Bytes b;
    b.Data() = Header(3);
    b.Zeros(4).U16(2).U16(rows).U16(8).U16(4).U16(0).Zeros(6);  // 2 sizes, 8-bit, shift 4, mode 0
    for (std::uint32_t r = 0; r < rows; ++r) b.U8(r % 256).U8(255 - r % 256);
    b.Zeros(4).U16(55).U16(66);
    TableSource* source = SourceOn(TablesOf({{7, b.Data()}}));
    int status = -1;
    DotSizeRecord* record = MakeDotSizeRecord(7, OrderOf(1, 0), 2, memory_, source, &status);
    ASSERT_TRUE(record) << status;
    EXPECT_EQ(record->table_count, 1u);
    EXPECT_EQ(record->tables[0].full_dot, 255u << 4);
    EXPECT_EQ(record->tables[0].size_count, 2u);
    EXPECT_EQ(record->tables[0].size_values[0], 55u);
    EXPECT_EQ(record->tables[0].size_values[1], 66u);
    // 512 stored rows: every second one is skipped.
    const std::uint32_t row10 = rows == 512 ? 20 : 10;
    EXPECT_EQ(record->tables[0].rows[10].size[0], row10);
    EXPECT_EQ(record->tables[0].rows[10].size[1], 255 - row10);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(record->planes[p].dot_table, 0u);
    EXPECT_EQ(CloseTableSource(source), 0);
  }
}

// The header gives sizes and bytes per value for table 1 before table 0, and the rows follow in
// that order. Width sets the full-dot value: 65535 for two bytes, 255 for one. The black plane,
// last in this order, uses table 0 and the other three use table 1.
TEST_F(DotSizes, VersionTwoHasATableForBlackAndOneForTheOthers) {
  Bytes b;
  b.Data() = Header(2);
  b.Zeros(4).U8(2).U8(1).U16(256).U8(2).U8(1).Zeros(10);  // table 1: 2 sizes 16-bit; table 0: 1 size 8-bit
  for (int r = 0; r < 256; ++r) b.U16(r * 100).U16(r);
  for (int r = 0; r < 256; ++r) b.U8(255 - r);
  TableSource* source = SourceOn(TablesOf({{7, b.Data()}}));
  int status = -1;
  DotSizeRecord* record = MakeDotSizeRecord(7, OrderOf(1, 0), 2, memory_, source, &status);
  ASSERT_TRUE(record) << status;
  EXPECT_EQ(record->table_count, 2u);
  const std::uint32_t tables[4] = {1, 1, 1, 0};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(record->planes[p].dot_table, tables[p]);
  EXPECT_EQ(record->tables[1].full_dot, 65535u);
  EXPECT_EQ(record->tables[0].full_dot, 255u);
  EXPECT_EQ(record->tables[1].rows[7].size[0], 700u);
  EXPECT_EQ(record->tables[1].rows[7].size[1], 7u);
  EXPECT_EQ(record->tables[0].rows[7].size[0], 248u);
}

TEST_F(DotSizes, VersionFourSharesTablesOfTheSameSamples) {
  // Offsets are fixed: the counts at 32, two 8-byte entries at 48 (code first, sample header
  // offset at +4), the sample header at 64 and its samples at 160.
  Bytes b;
  b.Data() = Header(4);
  b.Zeros(6).U16(256).U16(16).U16(0).U16(1).Zeros(6);  // 16-bit, mode 1: 256 - 1
  b.U16(1).U16(2).Zeros(12);                            // at 32: one table, two entries
  const std::size_t entries = b.Size();
  b.Zeros(16);
  const auto header = static_cast<std::uint32_t>(b.Size());
  b.Zeros(8).U16(1).Zeros(22).U16(250).Zeros(62);  // size count at +8, size value at +32, samples at +96
  for (int r = 0; r < 256; ++r) b.U16(r * 3);
  b.Data()[entries] = 1;  // code 1
  b.Put32(entries + 4, header);
  b.Data()[entries + 8] = 0;  // code 0: the same table
  // Both entries point to the same header, which is what makes the loader build one table for two
  // planes.
  b.Put32(entries + 12, header);
  // Codes 2 and 3 have no entry of their own: they fall on none and fail,
  // so the job is one of cyan and black.
  ColourOrder order{};
  order.count = 2;
  order.codes[0] = 1;
  order.codes[1] = 0;
  order.blackSlot = 1;
  TableSource* source = SourceOn(TablesOf({{7, b.Data()}}));
  int status = -1;
  DotSizeRecord* record = MakeDotSizeRecord(7, order, 2, memory_, source, &status);
  ASSERT_TRUE(record) << status;
  EXPECT_EQ(record->table_count, 1u);
  EXPECT_EQ(record->planes[1].dot_table, 0u);
  EXPECT_EQ(record->tables[0].full_dot, 255u);
  EXPECT_EQ(record->tables[0].size_values[0], 25u);
  EXPECT_EQ(record->tables[0].rows[40].size[0], 120u);
  // Samples are kept as stored even above the full-dot value: 255 x 3 = 765 against 255.
  EXPECT_EQ(record->tables[0].rows[255].size[0], 765u);
}

// The pairs sit on both sides of the range edges: 17 keeps its code and 18 becomes 254, 133 stays
// and 134 becomes 254. 254 is also the code of the fallback entry used in the tests above.
TEST(ColourCodes, NormalisedCodes) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0},     {17, 17},   {18, 254},  {127, 254},
                                                          {128, 128}, {133, 133}, {134, 254}, {141, 254},
                                                          {142, 142}, {144, 144}, {145, 254}, {255, 254}};
  for (const auto& [code, normal] : cases) EXPECT_EQ(NormaliseColourCode(code), normal) << code;
}

}  // namespace
}  // namespace zel::dotscreen
