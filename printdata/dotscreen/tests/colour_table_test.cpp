/*
 * Builds small tagged colour table resources in memory, has CreateColourTable parse them and
 * checks the records field by field. Resource lays out the blocks, helpers such as Encd and Clut
 * supply their contents, and the fixture's Create serves the result as table 500 and closes the
 * source before returning. The records are therefore read after their source is gone. Later tests
 * cover refused formats, size limits, gray and tone data, and ScaleColourTable.
 */
#include "printdata/dotscreen/colour/colour_table.h"

#include <gtest/gtest.h>

#include <string>

#include "printdata/dotscreen/block/block_setup.h"
#include "printdata/dotscreen/tests/dotscreen_test_util.h"
#include "printdata/screentables/parameter_rows.h"
#include "printdata/screentables/screen_tables.h"

namespace zel::dotscreen {
namespace {

using testing::Bytes;
using testing::TablesOf;

// A tagged colour table resource: blocks by tag, each beginning with its tag.
struct Resource {
  // Written at byte 15 of the resource; the format test sets it to '4' to have the table refused.
  char version = '5';
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> blocks;

  // Returns the object itself so that blocks can be chained onto a temporary. The chain must be
  // built or copied within the same expression, because the temporary ends with it.
  Resource& Add(const std::string& tag, const std::vector<std::uint8_t>& fields) {
    blocks.push_back({tag, fields});
    return *this;
  }
  std::vector<std::uint8_t> Build() const {
    Bytes b;
    // These calls fill bytes 0 to 19: two letters, twelve zeros, three version characters at 14 to
    // 16 and three zeros. The block count follows at 20 and the directory at 24.
    b.Text("NV", false).Zeros(12).U8('5').U8(static_cast<std::uint8_t>(version)).U8('5').Zeros(3);
    b.U32(static_cast<std::uint32_t>(blocks.size()));
    const std::size_t directory = b.Size();
    // Directory space is reserved first because block offsets are known only once the blocks are
    // appended. With two blocks it takes bytes 24 to 39, so the first block starts at 40.
    b.Zeros(8 * blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      // An entry is four tag characters and then a 32-bit offset, so a tag needs four characters.
      for (int k = 0; k < 4; ++k) b.Data()[directory + 8 * i + k] = static_cast<std::uint8_t>(blocks[i].first[k]);
      // The current size is taken before the tag is appended, so the offset counts from the start
      // of the resource and points at the block's own tag.
      b.Put32(directory + 8 * i + 4, static_cast<std::uint32_t>(b.Size()));
      b.Text(blocks[i].first.c_str(), false);
      for (std::uint8_t x : blocks[i].second) b.U8(x);
    }
    return b.Data();
  }
};

std::vector<std::uint8_t> Encd(std::uint8_t value_format = 0, std::uint8_t gray_format = 0) {
  // These fields follow the four tag characters, which puts the value format at byte 4 of the
  // block and the gray format at byte 6.
  return {value_format, 0, gray_format, 0};
}

// "clut" fields from byte 4: dims, K, 0, nodes, codes, node values, data.
std::vector<std::uint8_t> Clut(std::uint8_t k, std::uint8_t nodes, std::uint8_t fill = 7) {
  std::vector<std::uint8_t> f = {3, k, 0, nodes, nodes, nodes};
  for (int i = 0; i < k; ++i) f.push_back(static_cast<std::uint8_t>(i + 1));
  // Node values spread over 0 to 255 with truncating division: three nodes give 0, 127 and 255. A
  // single node is handled apart because nodes - 1 would divide by zero.
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < nodes; ++i) f.push_back(static_cast<std::uint8_t>(nodes == 1 ? 0 : i * 255 / (nodes - 1)));
  // The data hold one byte per ink at each grid point, so two inks on three nodes per axis take 2
  // x 27 = 54 bytes.
  f.insert(f.end(), static_cast<std::size_t>(k) * nodes * nodes * nodes, fill);
  return f;
}

std::vector<std::uint8_t> U16s(std::initializer_list<std::uint32_t> values) {
  Bytes b;
  for (std::uint32_t v : values) b.U16(v);
  return b.Data();
}

class ColourTables : public testing::WithMemory {
 protected:
  // Gamma and table scale are set to -1, which stands for not given. Leaving the scale at the zero
  // of the empty struct would be a real factor that turns the table to 0.
  SourceSettings Settings(std::int32_t document_type = 6) {
    SourceSettings s{};
    s.gamma = -1;
    s.document_type = document_type;
    s.table_scale = -1;
    return s;
  }
  ColourTableRecord* Create(const std::vector<std::uint8_t>& resource, SourceSettings* settings, std::int32_t colour,
                            int* status) {
    TableSource* source = SourceOn(TablesOf({{500, resource}}));
    ColourTableRecord* record = CreateColourTable(settings, 500, colour, memory_, source, status);
    // Closing here frees the decoder's buffer, so the returned record must not depend on it.
    EXPECT_EQ(CloseTableSource(source), 0);
    return record;
  }
};

TEST_F(ColourTables, AuthoredGlossyProfile) {
  TableSource* source = SourceOn(testing::AuthoredTables());
  SourceSettings settings = Settings();
  int status = -1;
  ColourTableRecord* record = CreateColourTable(&settings, screentables::kColourGlossy, 3, memory_, source, &status);
  ASSERT_TRUE(record) << status;
  EXPECT_EQ(record->dimensions, 3);
  EXPECT_EQ(record->output_count, 6);
  // In the separation grid's packing order: the planes come out cyan,
  // magenta, yellow, black, light cyan, light magenta.
  const std::uint32_t codes[6] = {1, 4, 2, 5, 3, 0};
  // The record keeps the inks in grid order, which is not the plane order: code 0, black, comes
  // last here but sits in plane 3 once set up.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(record->ink_codes[i], codes[i]);
  // The authored glossy table: nodes that hold the printer model's ink
  // values as they are (dot-gain pair 100, 100), for photos at the gamma
  // the print server's page records ask (2.2), on the 17-node grid.
  EXPECT_EQ(record->dot_gain[0], 100u);
  EXPECT_EQ(record->dot_gain[1], 100u);
  EXPECT_EQ(record->gamma, 220u);
  EXPECT_EQ(record->value_format, 0u);
  EXPECT_EQ(record->gray_axis, nullptr);
  EXPECT_EQ(settings.tone_record, nullptr);
  constexpr int kNodes = 17;
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(record->nodes[axis], kNodes);
    EXPECT_EQ(record->node_values[axis][0], 0);
    EXPECT_EQ(record->node_values[axis][kNodes - 1], 255);
  }
  // The table is the interleaved one the generator writes (the resource is
  // stored channel-planar and unpacked back).
  const std::vector<std::uint8_t> authored = screentables::ColourTable(screentables::ColourModel(screentables::kColourGlossy));
  const std::string text(authored.begin(), authored.end());
  // The tag also appears in the directory, so the search starts behind it: 24 header bytes plus 8
  // for each block. Byte 20 is read as the whole block count, which holds for fewer than 256
  // blocks.
  const std::size_t clut = text.find("clut", 24 + 8 * static_cast<std::size_t>(authored[20]));  // past the directory
  ASSERT_NE(clut, std::string::npos);
  // The data start after the tag and six fixed bytes, six ink codes and 3 x 17 node values, which
  // is 67 bytes past the tag. The size check that follows also requires this to be the last block.
  const std::size_t data = clut + 10 + 6 + 3 * kNodes;
  ASSERT_EQ(authored.size(), data + 6u * kNodes * kNodes * kNodes);
  EXPECT_TRUE(std::equal(authored.begin() + static_cast<std::ptrdiff_t>(data), authored.end(), record->table));
}

// Most cases break one rule of the format; the others leave out a block that the colour argument
// or document type calls for. The last case has its gray table and is refused for its source mode,
// with a different code.
TEST_F(ColourTables, FormatFaultsAreRefused) {
  const struct {
    const char* what;
    Resource resource;
    std::int32_t colour;
    std::int32_t document_type;
    std::int32_t source_mode;
    int status;
  } cases[] = {
      {"byte 15 is 4", [] { Resource r; r.version = '4'; r.Add("encd", Encd()).Add("clut", Clut(1, 2)); return r; }(),
       3, 6, 0, kNvhtColourTable},
      {"no encd", Resource{}.Add("clut", Clut(1, 2)), 3, 6, 0, kNvhtColourTable},
      {"17 outputs", Resource{}.Add("encd", Encd()).Add("clut", Clut(17, 2)), 3, 6, 0, kNvhtColourTable},
      {"65 nodes", Resource{}.Add("encd", Encd()).Add("clut", Clut(1, 65)), 3, 6, 0, kNvhtColourTable},
      {"clut data cut short",
       [] {
         Resource r;
         std::vector<std::uint8_t> clut = Clut(2, 3);
         // Two inks on 3 x 3 x 3 nodes need 54 data bytes; dropping one leaves 53, so the reader
         // must check the data size against the resource's end.
         clut.pop_back();
         return r.Add("encd", Encd()).Add("clut", clut);
       }(),
       3, 6, 0, kNvhtColourTable},
      {"colour without clut", Resource{}.Add("encd", Encd()), 3, 6, 0, kNvhtColourTable},
      {"monochrome without mlut", Resource{}.Add("encd", Encd()).Add("clut", Clut(1, 2)), 0, 6, 0, kNvhtColourTable},
      {"tone mode 2 without cgry", Resource{}.Add("encd", Encd()).Add("clut", Clut(1, 2)), 3, 2, 0, kNvhtColourTable},
      {"gray table with a source mode",
       Resource{}.Add("encd", Encd()).Add("clut", Clut(1, 2)).Add("cgry", {0, 0, 0, 0, 0, 0, 9, 9}), 3, 2, 1,
       kNvhtNoParameterRow},
  };
  for (const auto& c : cases) {
    SourceSettings settings = Settings(c.document_type);
    settings.source_mode = c.source_mode;
    int status = -1;
    EXPECT_EQ(Create(c.resource.Build(), &settings, c.colour, &status), nullptr) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
  }
  SourceSettings settings = Settings();
  int status = -1;
  // Null settings are reported as missing even though the source is null as well.
  EXPECT_EQ(CreateColourTable(nullptr, 500, 3, memory_, nullptr, &status), nullptr);
  EXPECT_EQ(status, kNvhtMissing);
  // A bundle that opens but holds no table 500 gives the missing-table code, distinct from that
  // for a malformed table.
  TableSource* empty = SourceOn(TablesOf({}));
  EXPECT_EQ(CreateColourTable(&settings, 500, 3, memory_, empty, &status), nullptr);
  EXPECT_EQ(status, kNvhtTableMissing);
}

TEST_F(ColourTables, LargestGridsAreAccepted) {
  // These sit just inside the limits whose far side, 17 outputs and 65 nodes, is refused above.
  // They take 16 x 8 = 128 and 64 x 64 x 64 = 262144 data bytes.
  for (const auto& [k, nodes] : {std::pair<std::uint8_t, std::uint8_t>{16, 2}, {1, 64}}) {
    SourceSettings settings = Settings();
    int status = -1;
    ColourTableRecord* record =
        Create(Resource{}.Add("encd", Encd()).Add("clut", Clut(k, nodes)).Build(), &settings, 3, &status);
    // The counts are widened to int because 8-bit values would be printed as characters.
    ASSERT_TRUE(record) << int{k} << " " << int{nodes};
    EXPECT_EQ(record->output_count, k);
    EXPECT_EQ(record->nodes[2], nodes);
    // Reading the last byte, index 127 or 262143, shows that the whole grid arrived.
    EXPECT_EQ(record->table[static_cast<std::size_t>(k) * nodes * nodes * nodes - 1], 7);
  }
}

TEST_F(ColourTables, MonochromeGrayValuesLieOnTheDiagonal) {
  std::vector<std::uint8_t> mlut = {0, 0, 0, 17};
  // The block lists 17 node values in steps of 15, up to 240, and then 17 ink values falling from
  // 200 to 184.
  for (int i = 0; i < 17; ++i) mlut.push_back(static_cast<std::uint8_t>(i * 15));
  for (int i = 0; i < 17; ++i) mlut.push_back(static_cast<std::uint8_t>(200 - i));
  SourceSettings settings = Settings();
  int status = -1;
  ColourTableRecord* record = Create(
      Resource{}.Add("encd", Encd()).Add("mlut", mlut).Add("mdbg", U16s({5, 6})).Add("cdbg", U16s({8, 9})).Build(),
      &settings, 0, &status);
  ASSERT_TRUE(record) << status;
  EXPECT_EQ(record->dimensions, 3);
  EXPECT_EQ(record->output_count, 1);
  EXPECT_EQ(record->dot_gain[0], 5u);  // "cdbg" is not read for a monochrome table
  EXPECT_EQ(record->ink_codes[0], 0u);
  int set = 0;
  for (int i = 0; i < 17 * 17 * 17; ++i) {
    // A step of one node on all three axes is 17 x 17 + 17 + 1 = 307 entries, so multiples of 307
    // are the points with equal coordinates. The last is 16 x 307 = 4912, the final entry;
    // everything off this diagonal must be 0.
    if (i % 307 == 0) {
      EXPECT_EQ(record->table[i], 200 - i / 307) << i;
      ++set;
    } else {
      ASSERT_EQ(record->table[i], 0) << i;
    }
  }
  EXPECT_EQ(set, 17);
  EXPECT_EQ(record->node_values[1][16], 240);
}

TEST_F(ColourTables, GrayAxisAndToneRecord) {
  // "egry": V = 2 values per level, L = 3 levels, parameter 150, kind 4.
  std::vector<std::uint8_t> egry = {0, 2, 0, 3, 150, 0, 4, 0, 0, 0, 0xAA, 0xBB, 0, 128, 255};
  // Values are stored low byte first, so 300 becomes 2C 01. They follow ten fixed bytes, one byte
  // for each of the V values (AA and BB here) and the L levels: 10 + 2 + 3 = 15 bytes.
  for (std::uint32_t v : {1u, 2u, 300u, 400u, 4000u, 4079u}) egry.push_back(v & 0xFF), egry.push_back(v >> 8);
  // Two leading bytes come before the 256 curve entries, so entry 200 must read 255 - 200 = 55; a
  // reader that did not skip them would be off by two.
  std::vector<std::uint8_t> gmcn(2, 0);
  for (int i = 0; i < 256; ++i) gmcn.push_back(static_cast<std::uint8_t>(255 - i));
  // "cgry": K x N bytes after 8 + byte 5 + byte 7 of the block (byte 5 = 1, byte 7 = 2).
  std::vector<std::uint8_t> cgry = {0, 1, 0, 2, 0xEE, 0xEE, 0xEE, 10, 20};
  const Resource r = Resource{}
                         .Add("encd", Encd(0, 1))
                         .Add("egry", egry)
                         .Add("dncn", {0xFF, 2, 3})
                         .Add("hucn", {4, 0xFB, 6})
                         .Add("chcn", {0xF6})
                         .Add("gmcn", gmcn)
                         .Add("cgry", cgry)
                         .Add("clut", Clut(1, 2));
  // Document type 2 is what makes the gray table required and the tone record appear; the glossy
  // test with type 6 gets none.
  SourceSettings settings = Settings(2);
  int status = -1;
  ColourTableRecord* record = Create(r.Build(), &settings, 3, &status);
  ASSERT_TRUE(record) << status;
  ASSERT_TRUE(record->gray_axis);
  const GrayAxisRecord& gray = *record->gray_axis;
  EXPECT_EQ(gray.kind, 4);
  EXPECT_EQ(gray.level_count, 3);
  EXPECT_EQ(gray.values_per_level, 2);
  EXPECT_EQ(gray.parameter, 150);
  EXPECT_EQ(gray.value_format, 1u);
  EXPECT_EQ(gray.levels[1], 128);
  const std::uint32_t values[6] = {1, 2, 300, 400, 4000, 4079};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(gray.values[i], values[i]);
  ASSERT_TRUE(settings.tone_record);
  const ToneRecord& tone = *settings.tone_record;
  // The correction bytes are signed: FF reads as -1, FB as -5 and F6 as -10.
  EXPECT_EQ(tone.density[0], -1);
  EXPECT_EQ(tone.density[2], 3);
  EXPECT_EQ(tone.hue[1], -5);
  EXPECT_EQ(tone.chroma, -10);
  EXPECT_EQ(tone.tone_curve[0], 255);
  EXPECT_EQ(tone.tone_curve[200], 55);
  ASSERT_TRUE(tone.gray_table);
  // The gray data begin at byte 8 + 1 + 2 = 11 of the block, just past the three EE filler bytes,
  // so an EE here would mean a wrong offset.
  EXPECT_EQ(tone.gray_table[0], 10);
  EXPECT_EQ(tone.gray_table[1], 20);
  EXPECT_EQ(tone.colour_flag, 1);

  // Without "gmcn" the tone curve starts with FF: no tone curve.
  SourceSettings plain = Settings(2);
  ColourTableRecord* without =
      Create(Resource{}.Add("encd", Encd()).Add("cgry", cgry).Add("clut", Clut(1, 2)).Build(), &plain, 3, &status);
  ASSERT_TRUE(without) << status;
  EXPECT_EQ(plain.tone_record->tone_curve[0], 0xFF);
}

TEST_F(ColourTables, ScalingByTheTableScaleFactor) {
  // Tone settings that change nothing: gamma 150 on a table of gamma 150.
  std::vector<std::uint8_t> clut = Clut(1, 2);
  const std::uint8_t corners[8] = {0, 3, 100, 128, 200, 254, 255, 1};
  // One ink on a 2 x 2 x 2 grid has eight data bytes, and they end the block, so the last eight
  // bytes are the whole table.
  std::copy(corners, corners + 8, clut.end() - 8);
  std::vector<std::uint8_t> egry = {0, 1, 0, 2, 150, 0, 0, 0, 0, 0, 0, 0, 255, 0xA0, 0x0F, 0xFF, 0x00};  // 4000, 255
  // Factor 1024 means unchanged, and -1 means no factor. Results are rounded and then limited: 100
  // x 1100 + 512 shifted by 10 gives 107. Table bytes stop at 255. Gray values stop at 4079 in
  // format 0 and at 255 in format 1, and a negative factor such as -2048 ends at 0.
  const struct {
    std::int32_t factor;
    std::uint8_t gray_format;
    std::uint8_t table[8];
    std::uint32_t gray[2];
  } cases[] = {
      {1024, 0, {0, 3, 100, 128, 200, 254, 255, 1}, {4000, 255}},
      {-1, 0, {0, 3, 100, 128, 200, 254, 255, 1}, {4000, 255}},
      {512, 0, {0, 2, 50, 64, 100, 127, 128, 1}, {2000, 128}},  // (v x 512 + 512) >> 10
      {2048, 1, {0, 6, 200, 255, 255, 255, 255, 2}, {255, 255}},
      {1100, 0, {0, 3, 107, 138, 215, 255, 255, 1}, {4079, 274}},  // 4000 x 1100 / 1024 is 4297
      {-2048, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    // Scaling changes the record in place, so each factor starts from a newly created one.
    SourceSettings settings = Settings();
    int status = -1;
    ColourTableRecord* record = Create(Resource{}
                                           .Add("encd", Encd(0, c.gray_format))
                                           .Add("gama", U16s({150}))
                                           .Add("egry", egry)
                                           .Add("clut", clut)
                                           .Build(),
                                       &settings, 3, &status);
    ASSERT_TRUE(record) << status;
    ASSERT_EQ(ScaleColourTable(record, &settings, c.factor, 77, memory_), 0) << c.factor;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(record->table[i], c.table[i]) << c.factor << " entry " << i;
    ASSERT_TRUE(record->gray_axis);
    EXPECT_EQ(record->gray_axis->values[0], c.gray[0]) << c.factor;
    EXPECT_EQ(record->gray_axis->values[1], c.gray[1]) << c.factor;
    EXPECT_EQ(record->scale_b, 77u);
  }
  // A gray axis of value format 2 cannot be scaled; a four-dimensional table keeps the factor.
  SourceSettings settings = Settings();
  int status = -1;
  // Creation accepts gray format 2; it is the scaling step that refuses it.
  ColourTableRecord* bad = Create(
      Resource{}.Add("encd", Encd(0, 2)).Add("gama", U16s({150})).Add("egry", egry).Add("clut", clut).Build(),
      &settings, 3, &status);
  ASSERT_TRUE(bad);
  EXPECT_EQ(ScaleColourTable(bad, &settings, 512, 0, memory_), kNvhtColourTable);
  // Four axes of two nodes each: the dimension count, one ink, a zero, four node counts, the ink
  // code and then the pair 0, 255 for each axis. The grid has 16 points, each filled with 9.
  std::vector<std::uint8_t> clut4 = {4, 1, 0, 2, 2, 2, 2, 1, 0, 255, 0, 255, 0, 255, 0, 255};
  clut4.insert(clut4.end(), 16, 9);
  ColourTableRecord* four = Create(Resource{}.Add("encd", Encd()).Add("clut", clut4).Build(), &settings, 3, &status);
  ASSERT_TRUE(four) << status;
  EXPECT_EQ(four->dimensions, 4);
  ASSERT_EQ(ScaleColourTable(four, &settings, 900, 5, memory_), 0);
  EXPECT_EQ(four->scale_a, 900u);
  EXPECT_EQ(four->scale_b, 5u);
  // The last entry is still 9, so the factor was stored in scale_a and not applied to the table.
  EXPECT_EQ(four->table[15], 9);
}

}  // namespace
}  // namespace zel::dotscreen
