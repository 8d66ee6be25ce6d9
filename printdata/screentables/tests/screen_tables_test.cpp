/*
 * Checks the halftone data from three sides: the built library against its generator, the authored
 * values against their own rules, and the raw table bytes at fixed offsets. Tests on the Bundle
 * fixture open the library as a resource bundle and fetch tables by id through a table source,
 * while the plain tests take tables from the generator functions or from the built-table helper.
 * The separation tests push sRGB colours through ink amounts and dot shares into the print model
 * and compare the resulting Lab colours. Parameter chains are walked by a small interpreter whose
 * results feed back as selectors for later chains, so the order of those walks matters.
 */
#include "printdata/screentables/screen_tables.h"
#include "printdata/rasterwriter/setup_data/qm8200_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "common/media_property_reader.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "printdata/dotscreen/tables/parameter_table.h"
#include "printdata/dotscreen/tables/table_source.h"
#include "printdata/dotscreen/tools/table_packer.h"
#include "printdata/printmodel/print_model.h"
#include "printdata/screentables/parameter_rows.h"
#include "printdata/screentables/print_parameters.h"
#include "printdata/screentables/tests/built_tables.h"

namespace zel::screentables {
namespace {

namespace ds = zel::dotscreen;

// Only an unset variable falls back to the relative "lib", which then depends on the directory the
// test is started in.
std::filesystem::path BundlePath() {
  const char* dir = std::getenv("ZEL_LIB_DIR");
  return std::filesystem::path(dir ? dir : "lib") / "libScreenTables.so";
}

class Bundle : public ::testing::Test {
 protected:
  // The order is fixed by what each step needs: the source is opened on the work memory and on a
  // raw pointer to the bundle.
  void SetUp() override {
    bundle_ = ResourceBundle::Open(BundlePath());
    ASSERT_TRUE(bundle_) << BundlePath();
    int error = 0;
    memory_ = ds::CreateWorkMemory(&error);
    source_ = ds::OpenTableSource(memory_, bundle_.get(), &error);
    ASSERT_TRUE(source_);
  }
  // The fixture's members are destroyed after TearDown, so the bundle is still open while the work
  // memory goes. The source gets no call of its own here.
  void TearDown() override { EXPECT_EQ(ds::DestroyWorkMemory(memory_), 0); }

  // Copies one table out of the source. A failed lookup records a test failure but does not stop
  // the test; the caller then gets an empty vector. ReleaseTable follows every GetTable, even one
  // that gave null.
  std::vector<std::uint8_t> Fetch(std::uint32_t id) {
    int error = 0;
    std::size_t size = 0;
    const std::uint8_t* table = ds::GetTable(source_, id, &error, &size);
    EXPECT_TRUE(table) << "table " << id << " error " << error;
    // The bytes are copied before ReleaseTable, so the returned vector does not depend on how long
    // the source keeps the table.
    std::vector<std::uint8_t> bytes = table ? std::vector<std::uint8_t>(table, table + size) : std::vector<std::uint8_t>{};
    EXPECT_EQ(ds::ReleaseTable(source_), 0);
    return bytes;
  }

  std::unique_ptr<ResourceBundle> bundle_;
  ds::WorkMemory* memory_ = nullptr;
  ds::TableSource* source_ = nullptr;
};

TEST_F(Bundle, BuiltFileIsTheGeneratorsOutput) {
  std::vector<std::uint8_t> file;
  {
    std::ifstream in(BundlePath(), std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The whole file is compared, so a library left over from an earlier build fails once the
  // generator's output has changed. A file that cannot be read gives an empty vector and fails
  // too.
  EXPECT_EQ(file, ScreenTablesBundle());
}

TEST_F(Bundle, EveryAuthoredTableRoundTrips) {
  for (const auto& [id, table] : HalftoneTables()) {
    // Two views of the same table: Fetch must return the authored bytes, while the bundle lookup
    // below sees the resource as it is stored.
    EXPECT_EQ(Fetch(id), table.bytes) << "table " << id;
    std::span<const std::uint8_t> stored;
    ASSERT_TRUE(bundle_->Find(ds::kTableResourceType, ds::TableResourceId(id), &stored));
    // Byte 7 of the stored resource is read next, so at least eight bytes must be there.
    ASSERT_GE(stored.size(), 8u);
    EXPECT_EQ(stored[7], table.planar ? ds::kPlanarVariant : ds::kPlainVariant) << "table " << id;
  }
}

TEST_F(Bundle, HoldsRasterWritersPrintSetup) {
  const auto setup = zel::rstr::Qm8200SetupResources();
  ASSERT_FALSE(setup.empty());
  for (const auto& [id, bytes] : setup) {
    std::span<const std::uint8_t> stored;
    ASSERT_TRUE(bundle_->Find(static_cast<std::uint16_t>(zel::rstr::kSetupResourceType), static_cast<std::uint16_t>(id), &stored)) << "resource " << id;
    // The form of std::equal with both ends also compares the lengths, so padding or a cut tail in
    // the stored resource fails as well.
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), bytes.begin(), bytes.end())) << "resource " << id;
  }
}

// Every paper and print mode the staged media property file offers finds
// its row, and every table the row names is there.
TEST_F(Bundle, EveryPaperAndQualityFindsItsRow) {
  const std::filesystem::path xml =
      std::filesystem::path(std::getenv("ZEL_SOURCE_DIR") ? std::getenv("ZEL_SOURCE_DIR") : ".") /
      "data/Controller/MediaProperty.xml";
  CMediaPropertyReader reader(ToUtf16(xml.string()));
  std::int32_t version = 0;
  MediaList media;
  MediaFileList files;
  ASSERT_EQ(reader.ReadAll(version, media, files), 0);
  int checked = 0;
  for (const auto& paper : media) {
    if (paper->media_id > 0x30) continue;  // not offered for printing
    for (const MediaQualityRecord& q : paper->qualities) {
      if (q.quality_id != 1 && q.quality_id != 2) continue;  // draft is not supported
      SCOPED_TRACE("paper " + std::to_string(paper->media_id) + " mode " + std::to_string(q.quality_id));
      // The paper contributes its prt_correct_id, not its media_id, and the quality contributes
      // the two resolutions; the other selectors are the same for every job checked here.
      const ds::ParameterSelectors s{kSubType, paper->prt_correct_id, kDocumentType, kHalftoneMethod, kInkSetCode,
                                     q.prt_resolution_x, q.prt_resolution_y, kOutputBitCode};
      ds::ParameterBlock block;
      ASSERT_EQ(ds::ReadParameterRow(source_, s, &block), 0);
      // The expected row is searched for separately in the authored list, by the three selectors
      // that vary, so the reader's answer is compared with a source it did not supply. The scan
      // runs to the end, so a later match would replace an earlier one.
      const ParameterRow* row = nullptr;
      for (const ParameterRow& r : kParameterRows) {
        if (r.media_index == paper->prt_correct_id && r.horizontal_resolution == q.prt_resolution_x &&
            r.vertical_resolution == q.prt_resolution_y) {
          row = &r;
        }
      }
      ASSERT_TRUE(row);
      // row_key carries the id of the colour table, which is why it is fetched below together with
      // the other three table ids.
      EXPECT_EQ(block.row_key, static_cast<std::int32_t>(row->colour_table));
      EXPECT_EQ(block.smb_table, static_cast<std::int32_t>(row->dot_size_table));
      EXPECT_EQ(block.screen_selection, static_cast<std::int32_t>(row->screen));
      EXPECT_EQ(block.start_offsets, static_cast<std::int32_t>(kStartOffsets));
      EXPECT_EQ(ds::BlackCode(block), 0u);
      EXPECT_EQ(block.ink_table, -1);  // no ink weight compensation
      for (std::int32_t id : {block.row_key, block.smb_table, block.screen_selection, block.start_offsets}) {
        EXPECT_FALSE(Fetch(static_cast<std::uint32_t>(id)).empty()) << id;
      }
      ++checked;
    }
  }
  // The exact count keeps the test from passing on an empty or shortened media list, where the
  // loops above would check little or nothing.
  EXPECT_EQ(checked, 8);  // four papers, two modes each
}

TEST(ScreenTables, MatricesFollowTheCellFormat) {
  const auto tables = test::BuiltHalftoneTables();
  ASSERT_FALSE(tables.empty()) << test::BuiltBundlePath();
  for (const ScreenSpec& screen : Screens()) {
    SCOPED_TRACE(screen.id);
    ThresholdMatrix m;
    ASSERT_TRUE(ReadThresholdMatrixTable(tables.at(screen.id).bytes, &m));
    EXPECT_EQ(m.width, screen.width);
    EXPECT_EQ(m.height, screen.height);
    // Ranks spread evenly over 0 to 4079: every level lays its share.
    std::map<int, int> per_threshold;
    // The map is ordered by threshold, so its first key is the smallest one in the matrix and its
    // last key the largest.
    for (std::uint16_t t : m.thresholds) ++per_threshold[t];
    EXPECT_EQ(per_threshold.begin()->first, 0);
    // The largest threshold stays below the full value, so a cell test of "threshold less than
    // level" covers the whole matrix at full level.
    EXPECT_LT(per_threshold.rbegin()->first, static_cast<int>(kFullThreshold));
    const int n = screen.width * screen.height;
    // Steps of 16 turn the threshold range into 255 levels: level 100 is v = 1600, and 1600 / 4080
    // equals 100 / 255, about 0.392. The share of cells below v may miss that by one cell of the
    // matrix.
    for (int v = 16; v <= 4080; v += 16) {
      int below = 0;
      for (std::uint16_t t : m.thresholds) below += t < v;
      EXPECT_NEAR(static_cast<double>(below) / n, v / 4080.0, 1.0 / n + 1e-9) << v;
    }
  }
  // A damaged group order is caught.
  std::vector<std::uint8_t> bytes = tables.at(Screens()[0].id).bytes;
  // Two neighbouring 16-bit values trade places, byte pair by byte pair. Size and set of values
  // stay the same, so only a check of the order can reject the table.
  std::swap(bytes[72], bytes[74]);
  std::swap(bytes[73], bytes[75]);
  ThresholdMatrix m;
  EXPECT_FALSE(ReadThresholdMatrixTable(bytes, &m));
}

TEST(ScreenTables, DotSizeRowsRiseAndFit) {
  for (const DotSizeSet& set : DotSizeSets()) {
    for (const DotRows& rows : set.tables) {
      // Level 0 must lay no dot of any size, and it is also the base the first comparison below
      // starts from.
      EXPECT_EQ(rows[0][0] + rows[0][1] + rows[0][2], 0u);
      for (int level = 1; level < 256; ++level) {
        const auto& r = rows[level];
        const auto& p = rows[level - 1];
        EXPECT_LE(r[0] + r[1] + r[2], kFullDot);
        // The three sums, each taken from some column to the last, may not fall as the level
        // rises, though a single column may. Going from (100, 0, 0) to (60, 50, 0) passes: the
        // first column shrinks, but the sums go from 100, 0, 0 to 110, 50, 0.
        EXPECT_GE(r[0] + r[1] + r[2], p[0] + p[1] + p[2]) << set.id << " " << level;
        EXPECT_GE(r[1] + r[2], p[1] + p[2]) << set.id << " " << level;
        EXPECT_GE(r[2], p[2]) << set.id << " " << level;
      }
    }
  }
}

TEST(ScreenTables, LevelCurvesCompensateDotGain) {
  // Curve values are levels with eight fraction bits, so without gain level 100 maps to 25600,
  // which is exactly 100.
  EXPECT_EQ(DotGainCurve(0)[100], 100 * 256);
  for (const DotSizeSet& set : DotSizeSets()) {
    for (const LevelCurve& curve : set.curves) {
      EXPECT_EQ(curve[0], 0);
      EXPECT_EQ(curve[255], 255 * 256);
      for (int level = 1; level < 256; ++level) {
        // The rise is strict, so no two levels ask for the same amount and no tone step is lost in
        // the curve.
        EXPECT_GT(curve[level], curve[level - 1]);
        EXPECT_LE(curve[level], level * 256);  // less ink asked than without gain
      }
    }
  }
  // Half coverage with gain 0.12 prints as 0.62: level 158 asks for 127.5.
  const double a = DotGainCurve(0.12)[158] / (255.0 * 256);
  // The curve is tested as the inverse of the gain formula: the amount it asks for, put through a
  // + 4 * gain * a * (1 - a), must give back the level. The added term is zero at a = 0 and a = 1,
  // which agrees with the curves' fixed end points, and it peaks at a = 0.5, where it equals the
  // gain.
  EXPECT_NEAR(a + 4 * 0.12 * a * (1 - a), 158 / 255.0, 1e-4);
}

TEST(ScreenTables, InkModel) {
  const PaperInkModel glossy = ColourModel(kColourGlossy);
  const printmodel::PrintModel model(*glossy.paper);
  double inks[kInkCount];
  InkAmounts(glossy, 255, 255, 255, inks);
  // The zeros are exact, not approximate: even a trace of ink on white would lay dots on bare
  // paper.
  for (double ink : inks) EXPECT_EQ(ink, 0.0);
  InkAmounts(glossy, 0, 0, 0, inks);
  EXPECT_DOUBLE_EQ(inks[3], 1.0);  // full black
  // Steps of 51 give six values per channel, 0 to 255 with both ends, so 216 colours including the
  // corners of the cube.
  for (int r = 0; r < 256; r += 51) {
    for (int g = 0; g < 256; g += 51) {
      for (int b = 0; b < 256; b += 51) {
        InkAmounts(glossy, r, g, b, inks);
        // The limit applies to the dots that InkDots makes of the ink amounts, not to the amounts
        // themselves; 0.01 is the allowance for rounding.
        EXPECT_LE(model.TotalInk(InkDots(glossy, inks)), glossy.paper->ink_limit + 0.01) << r << " " << g << " " << b;
      }
    }
  }
  // A light cyan highlight uses the light ink only.
  InkAmounts(glossy, 230, 255, 255, inks);
  EXPECT_EQ(inks[0], 0.0);
  EXPECT_GT(inks[4], 0.0);
}

// The separation prints what the sRGB colour asks for, as the model sees
// the printed dots: on glossy and luster paper, whose gamut holds these
// colours, within CIEDE2000 1.5, and black only in the shadows; matte
// paper's darker colours lie outside its gamut, and black helps there.
TEST(ScreenTables, SeparationReproducesColoursThroughTheModel) {
  // The black field is read differently per paper: -1 skips the black check, and on matte paper a
  // dark colour skips it whatever the field says.
  struct Case {
    const char* what;
    int r, g, b;
    int black;  // black ink: 1 expected, 0 none, -1 as the gamut needs
  };
  const Case cases[] = {
      {"light gray", 200, 200, 200, 0}, {"mid gray", 128, 128, 128, 0}, {"skin", 224, 172, 140, 0},
      {"sky", 120, 170, 220, 0},        {"foliage", 80, 120, 60, -1},    {"sand", 210, 190, 150, 0},
      {"dusk orange", 230, 120, 60, 0}, {"shadow gray", 40, 40, 40, 1},  {"deep brown", 50, 30, 20, 1},
  };
  for (std::uint32_t id : {kColourGlossy, kColourLuster, kColourMatte}) {
    const PaperInkModel paper = ColourModel(id);
    const printmodel::PrintModel model(*paper.paper);
    const bool matte = id == kColourMatte;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(id) + " " + c.what);
      double inks[kInkCount];
      InkAmounts(paper, c.r, c.g, c.b, inks);
      const printmodel::DotShares dots = InkDots(paper, inks);
      // The target goes from sRGB through linear light and XYZ to Lab with the print model's own
      // functions, so it is in the same space as PrintedLab's result.
      const printmodel::Lab want = printmodel::XyzToLab(printmodel::LinearSrgbToXyz(
          {printmodel::SrgbToLinear(c.r / 255.0), printmodel::SrgbToLinear(c.g / 255.0),
           printmodel::SrgbToLinear(c.b / 255.0)}));
      const printmodel::Lab got = model.PrintedLab(dots);
      // The shadows are lifted to the paper's black: a little more room there.
      if (!matte) {
        // The shadow gray 40, 40, 40 has L of about 16 and so gets the wider bound of 4.0, while
        // mid gray at about 54 must stay within 1.5.
        EXPECT_LT(printmodel::DeltaE2000(got, want), want.L > 30 ? 1.5 : 4.0);
      }
      // The order of these branches matters. A dark colour on matte is judged by colour difference
      // alone, a lighter one with black 0 may hold a trace of black, and the strict black checks
      // apply after that. Mid gray, with L of about 54, falls in the second branch on matte.
      if (matte && want.L < 50) {
        EXPECT_LT(printmodel::DeltaE2000(got, want), 8.0);
      } else if (matte && c.black == 0) {
        EXPECT_LT(inks[3], 0.05);  // matte's lower ink limit: a trace of black in the mid tones
      } else if (c.black == 1) {
        EXPECT_GT(inks[3], 0.0);
      } else if (c.black == 0) {
        EXPECT_EQ(inks[3], 0.0);
      }
      EXPECT_LE(model.TotalInk(dots), paper.paper->ink_limit + 0.01);
    }
  }
}

// The type-3000 chains as the job set-up walks them: every required key is
// set for the print modes of the staged papers.
class ChainWalker {
 public:
  explicit ChainWalker(const std::map<std::uint16_t, std::vector<std::uint8_t>>& res) : res_(res) {}
  // Selector code to its current value, set by the caller before each walk. A code that is not in
  // the map counts as -1 and so matches only rows that accept any value.
  std::map<int, int> selectors;
  // Follows a chain of records, each a signed key, an unsigned value and a signed next link, 16
  // bits apiece. Results are added to keys without clearing it, so several walks build one map and
  // a later record overrides an earlier one. It returns false on a missing record or a failed
  // table.
  bool Walk(int link, std::map<int, int>* keys) {
    // The guard ends a chain that loops back on itself; after 100 records the link is still not -1
    // and the walk reports failure.
    for (int guard = 0; link != -1 && guard < 100; ++guard) {
      const auto it = res_.find(static_cast<std::uint16_t>(link));
      if (it == res_.end()) return false;
      const int key = S16(it->second, 0);
      const int value = U16(it->second, 2);
      // Key 0 marks a record whose value names a table; with any other key the value is the
      // setting itself, and 0xFFFF is kept as -1.
      if (key != 0) {
        if (value > 20000 && value != 0xFFFF) return false;  // no sub-tables are shipped
        (*keys)[key] = value == 0xFFFF ? -1 : value;
      } else if (!Table(value, keys)) {
        return false;
      }
      link = S16(it->second, 4);
    }
    return link == -1;
  }

 private:
  // Values are little-endian, and at() throws on a record that is too short, so a truncated
  // resource fails the test instead of being read past its end.
  static int U16(const std::vector<std::uint8_t>& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
  static int S16(const std::vector<std::uint8_t>& b, std::size_t at) { return static_cast<std::int16_t>(U16(b, at)); }
  // Finds the first row whose selectors match and copies that row's values into keys. The header
  // holds the counts of rows, selectors and values; the codes of all columns follow, then the
  // rows.
  bool Table(int id, std::map<int, int>* keys) {
    const auto it = res_.find(static_cast<std::uint16_t>(id));
    if (id <= 20000 || it == res_.end()) return false;
    const auto& b = it->second;
    const int rows = S16(b, 4), s = S16(b, 6), n = S16(b, 8);
    const std::size_t head = 10;
    const std::size_t row_at = head + 2 * static_cast<std::size_t>(s + n);
    // The size must fit exactly. With 2 selectors, 3 values and 4 rows, the rows start at 10 + 2 *
    // 5 = 20 and the table ends at 20 + 2 * 4 * 5 = 60 bytes.
    if (b.size() != row_at + 2 * static_cast<std::size_t>(rows * (s + n))) return false;
    for (int r = 0; r < rows; ++r) {
      const std::size_t at = row_at + 2 * static_cast<std::size_t>(r * (s + n));
      bool match = true;
      for (int i = 0; i < s && match; ++i) {
        const int want = S16(b, at + 2 * i);
        const int sel = S16(b, head + 2 * i);
        const int have = selectors.count(sel) ? selectors[sel] : -1;
        // A stored -1 accepts any value, including a selector the caller did not set.
        match = want == -1 || want == have;
      }
      if (!match) continue;
      for (int j = 0; j < n; ++j) {
        const int value = U16(b, at + 2 * (s + j));
        if (value > 20000 && value != 0xFFFF) return false;
        (*keys)[S16(b, head + 2 * (s + j))] = value == 0xFFFF ? -1 : value;
      }
      // The first matching row wins, so in a table with overlapping rows the more specific ones
      // have to come before the wildcards.
      return true;
    }
    // A table without a matching row is not an error; it leaves keys as they were, and the
    // caller's check of the required keys shows whether something is missing.
    return true;
  }
  // Held by reference, so the resource map must outlive the walker.
  const std::map<std::uint16_t, std::vector<std::uint8_t>>& res_;
};

TEST(ScreenTables, PrintParameterChainsSetTheRequiredKeys) {
  const auto resources = PrintParameterResources();
  for (const ParameterRow& row : kParameterRows) {
    for (int colour : {0, 1}) {
      SCOPED_TRACE(std::string(row.media_name) + " " + std::to_string(row.horizontal_resolution));
      ChainWalker walker(resources);
      walker.selectors = {{1, row.media_index}, {2, 0}, {3, row.horizontal_resolution},
                          {4, row.vertical_resolution}, {5, 1}, {6, 2}, {50, 1}};
      std::map<int, int> keys;
      // The first two chains produce the 101xx settings, which are then copied into the selectors
      // because tables in the later chains may choose their rows by them.
      ASSERT_TRUE(walker.Walk(20050, &keys));
      ASSERT_TRUE(walker.Walk(20000, &keys));
      walker.selectors[10100] = keys[10100];
      walker.selectors[10102] = keys[10102];
      // count() is asked first so that an absent key becomes -1 and is not inserted into keys as
      // 0.
      walker.selectors[10101] = keys.count(10101) ? keys[10101] : -1;
      ASSERT_TRUE(walker.Walk(colour ? 20500 : 20520, &keys));
      ASSERT_TRUE(walker.Walk(21000, &keys));
      ASSERT_TRUE(walker.Walk(25000, &keys));
      for (int required : {10000, 10100, 11025, 12000, 12001, 12002, 12003, 20000}) {
        ASSERT_TRUE(keys.count(required)) << required;
        EXPECT_NE(keys[required], -1) << required;
      }
      EXPECT_EQ(keys[10100], row.horizontal_resolution == 720 ? 1 : 2);
      EXPECT_NE(keys[11002] * 256 + keys[11003], 0xFFFF);
      EXPECT_EQ(keys[11001], 0);
      // Indexing gives 0 for an absent key, so -1 here also shows that a chain set the key, with
      // 0xFFFF.
      EXPECT_EQ(keys[12601], -1);
    }
  }
}

}  // namespace
}  // namespace zel::screentables

namespace zel::screentables {
namespace {

// The top byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
// fit a signed int.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (std::uint32_t{b.at(at + 3)} << 24);
}
std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }

// The dot-size tables as the version-5 reader takes them apart.
TEST(ScreenTables, DotSizeTablesReadAsVersionFive) {
  const auto tables = test::BuiltHalftoneTables();
  ASSERT_FALSE(tables.empty()) << test::BuiltBundlePath();
  for (const DotSizeSet& set : DotSizeSets()) {
    SCOPED_TRACE(set.id);
    const std::vector<std::uint8_t>& b = tables.at(set.id).bytes;
    ASSERT_EQ(U32(b, 0), b.size());
    EXPECT_EQ(U32(b, 4), 0xDCF769FBu);
    EXPECT_EQ(U32(b, 8), 5u);
    EXPECT_EQ(U16(b, 16), 256u);
    EXPECT_EQ(b[18], 3);
    // The header holds the offset of the section directory, whose first byte counts the sections.
    // Offsets in the directory are from the start of the table.
    std::size_t at = U32(b, 12);
    const int sections = b.at(at++);
    ASSERT_GE(sections, 4);
    ASSERT_LT(sections, 7);
    std::map<int, std::vector<std::uint32_t>> items;
    std::map<int, int> codes;  // colour code -> dot table
    for (int s = 0; s < sections; ++s) {
      // A section is three bytes (kind, item count, item size) followed by its items. Kind 0 items
      // are a colour code and an offset, five bytes; the others are a bare offset. Six kind 0
      // items therefore take 3 + 6 * 5 = 33 bytes.
      const int kind = b.at(at), count = b.at(at + 1), size = b.at(at + 2);
      at += 3;
      ASSERT_EQ(size, kind == 0 ? 5 : 4);
      // No kind may come twice, so the position in items[kind] is the item's index within its one
      // section, and the checks below rely on that.
      ASSERT_FALSE(items.count(kind));
      for (int i = 0; i < count; ++i, at += size) {
        if (kind == 0) {
          const std::uint32_t entry = U32(b, at + 1);
          codes[b[at]] = b.at(entry);
          EXPECT_EQ(b.at(entry + 1), b.at(entry));  // the dot table's own curve
        }
        items[kind].push_back(U32(b, kind == 0 ? at + 1 : at));
      }
    }
    // Together with the limit of six sections and no repeats, this leaves exactly the kinds 0 to
    // 5. It also has to precede the lookups below, which would otherwise create empty lists and
    // index into them.
    for (int kind = 0; kind < 6; ++kind) ASSERT_TRUE(items.count(kind)) << kind;
    ASSERT_EQ(items[4].size(), 1u);
    EXPECT_EQ(b.at(items[4][0] + 2), 2);
    EXPECT_EQ(b.at(items[4][0] + 3), 8);  // bit depth: values taken as stored
    ASSERT_EQ(items[5].size(), set.curves.size());
    for (std::size_t c = 0; c < set.curves.size(); ++c) {
      const std::uint32_t curve = items[5][c];
      EXPECT_EQ(b.at(curve), 0);
      EXPECT_EQ(b.at(curve + 1), c);  // serves dot table c
      for (int level = 0; level < 256; ++level) ASSERT_EQ(U16(b, curve + 2 + 2 * level), set.curves[c][level]);
    }
    ASSERT_EQ(items[2].size(), 1u);
    EXPECT_EQ(b.at(items[2][0]), 1);
    ASSERT_EQ(items[1].size(), set.tables.size());  // one class set per dot table
    for (const std::uint32_t class_set : items[1]) {
      EXPECT_EQ(b.at(class_set), 2);
      EXPECT_EQ(U16(b, class_set + 1), kFullDot);
      ASSERT_EQ(b.at(class_set + 3), 3);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(U16(b, class_set + 4 + 6 * c), kDropWeights[c]);
    }
    // Comparing the whole map also proves that no further colour code is present.
    EXPECT_EQ(codes, (std::map<int, int>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}}));
    ASSERT_EQ(items[3].size(), set.tables.size());
    for (std::size_t t = 0; t < set.tables.size(); ++t) {
      const std::uint32_t table = items[3][t];
      EXPECT_EQ(b.at(table + 2), t);  // class set
      ASSERT_EQ(b.at(table + 3), 3);  // sizes
      EXPECT_EQ(b.at(table + 4), 0);  // check item
      for (int column = 0; column < 3; ++column) {
        for (int level = 0; level < 256; ++level) {
          // The file stores one column of 256 levels after another, 512 bytes each, while the
          // authored rows are indexed level first. Level 10 of column 1 lies at 6 + 512 + 20 = 538
          // bytes into the table.
          ASSERT_EQ(U16(b, table + 6 + 512 * column + 2 * level), set.tables[t][level][column]);
        }
        EXPECT_EQ(b.at(table + 6 + 3 * 512 + column), column);  // class
      }
    }
  }
}

// The colour tables as the colour table reader takes them apart.
TEST(ScreenTables, ColourTablesReadAsTaggedTables) {
  const auto tables = test::BuiltHalftoneTables();
  ASSERT_FALSE(tables.empty()) << test::BuiltBundlePath();
  for (std::uint32_t id : {kColourGlossy, kColourLuster, kColourMatte}) {
    SCOPED_TRACE(id);
    const std::vector<std::uint8_t>& b = tables.at(id).bytes;
    EXPECT_EQ(b.at(15), '5');
    const std::uint32_t n = U32(b, 20);
    std::map<std::string, std::uint32_t> tags;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::string tag(b.begin() + 24 + 8 * i, b.begin() + 28 + 8 * i);
      // Directory entries are eight bytes, a four-letter tag and an offset, starting at byte 24:
      // entry 2 has its tag at 40 and its offset at 44. The tag must stand again where the offset
      // points.
      tags[tag] = U32(b, 28 + 8 * i);
      EXPECT_EQ(std::string(b.begin() + tags[tag], b.begin() + tags[tag] + 4), tag);
    }
    ASSERT_TRUE(tags.count("encd"));
    EXPECT_EQ(b.at(tags["encd"] + 4), 0);
    ASSERT_TRUE(tags.count("clut"));
    const std::uint32_t clut = tags["clut"];
    EXPECT_EQ(b.at(clut + 4), 3);
    EXPECT_EQ(b.at(clut + 5), kInkCount);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(b.at(clut + 7 + axis), kGridNodes);
    // kTableInks translates the column order of the table into the ink order of InkAmounts, in
    // which black has index 3.
    for (int k = 0; k < kInkCount; ++k) EXPECT_EQ(b.at(clut + 10 + k), kInkCodes[kTableInks[k]]);
    const std::size_t data = clut + 10 + kInkCount + 3 * kGridNodes;
    // One byte per ink and node, and nothing after them: the grid must be the last part of the
    // table, which lets the white node be addressed from the end.
    EXPECT_EQ(b.size(), data + kInkCount * kGridNodes * kGridNodes * kGridNodes);
    // White lays no ink; black is full black.
    for (int k = 0; k < kInkCount; ++k) EXPECT_EQ(b.at(b.size() - kInkCount + k), 0);
    // The data begins with the node for 0, 0, 0, so offset 5 is the sixth ink of black, while the
    // node for white closes the table.
    EXPECT_EQ(b.at(data + 5), 255);  // black stands last
    ASSERT_TRUE(tags.count("cdbg"));
    // The dot-gain pair the separation grid is built in: sound only for
    // 100 <= B <= A <= B + 6450.
    const std::uint32_t a = U16(b, tags["cdbg"] + 4), gain_b = U16(b, tags["cdbg"] + 6);
    EXPECT_GE(gain_b, 100u);
    EXPECT_LE(gain_b, a);
    // With B at its lowest, 100, A may run from 100 to 6550.
    EXPECT_LE(a, gain_b + 6450);
  }
}

}  // namespace
}  // namespace zel::screentables
