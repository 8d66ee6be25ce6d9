// The total ink limit through the plug-in's export: the refusals of its
// inputs, ScreenTables' stored resources as the host would name them, and
// the limit run by calibhost in a staged installation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "calibration/calibbuilder/calib_file.h"
#include "calibration/calibbuilder/ink_limit.h"
#include "calibration/calibbuilder/ink_limit_inputs.h"
#include "calibration/calibbuilder/tests/calib_request.h"
#include "calibration/calibbuilder/tests/ink_limit_fixtures.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

using calibtest::Bytes;
using calibtest::ClutSpec;

// Table ids by position; position 3 carries id 0.
constexpr std::int32_t kIds[6] = {1, 2, 3, 0, 4, 5};

// Adds the total ink limit to a request that is otherwise complete. limit is in percent, and the
// three weights grow with the dot size. The request refers to clut and dots, so both must outlive
// the call to create.
void Limit(NCBCalibRequest& r, const Bytes& clut, const Bytes& dots, int limit) {
  r.InkLimitEnabled = 1;
  r.LutInputScale = 100;
  r.TotalInkLimit = static_cast<std::uint16_t>(limit);
  r.DotAmountDivisor = 1.0;
  for (auto& w : r.DotAmountWeights) w[0] = 0.25, w[1] = 0.5, w[2] = 1.0;
  r.ColorLutRef = calibtest::BytesRef(clut);
  r.DotLutRef = calibtest::BytesRef(dots);
}

// Returns the six tables one after another, entry j of position i at 256 x i + j. A file that does
// not load gives an empty vector, so check the size before using the data.
std::vector<std::uint16_t> Tables(const fs::path& p) {
  CCalibFile f;
  std::vector<std::uint16_t> t(6 * 256);
  if (f.Load(p) != 0) return {};
  for (int i = 0; i < 6; ++i) f.GetTable(kIds[i], 256, t.data() + 256 * i);
  return t;
}

// Compares neighbours inside a table only; a drop from the end of one table to the start of the
// next is expected. t has to hold the full 1536 entries.
bool NonDecreasing(const std::vector<std::uint16_t>& t) {
  for (int i = 0; i < 6; ++i)
    for (int j = 1; j < 256; ++j)
      if (t[i * 256 + j] < t[i * 256 + j - 1]) return false;
  return true;
}

// Gives the tests below a plug-in, valid inputs and an output path in a temporary folder. out_ is
// built from root_ and out16_ from out_, so their order must stay.
class InkLimitEntry : public ::testing::Test {
 protected:
  calibtest::Plugin plugin_;
  calibtest::Inputs in_;
  zel::test::TempRoot root_;
  fs::path out_ = root_.path() / "CorrectionBase.clb";
  std::u16string out16_ = zel::ToUtf16(out_.string());
};

// Unusable limit inputs give -10, and the output file must not exist afterwards. The inputs are
// thus judged before anything is written.
TEST_F(InkLimitEntry, InputRefusalsAreMinusTen) {
  const Bytes dots = calibtest::DotLut(calibtest::LinearRows(), calibtest::LinearRows());
  struct Case {
    const char* what;
    Bytes clut;
    Bytes dots;
    double divisor;
  };
  // Starts from the default colour table, which is accepted, and changes only what the edit names.
  auto clut = [](auto edit) {
    ClutSpec s;
    edit(s);
    return calibtest::ClutResource(s);
  };
  const Bytes good = clut([](ClutSpec&) {});
  Bytes levels255 = dots;
  levels255[16] = 255;
  // Two dot sizes: the first dot definition and the first dot data say 2.
  Bytes two_sizes = dots;
  two_sizes[calibtest::DotLutItem(dots, 1) + 3] = 2;
  two_sizes[calibtest::DotLutItem(dots, 3) + 3] = 2;
  const Case cases[] = {
      {"clut with wlut", clut([](ClutSpec& s) { s.twin = "wlut"; }), dots, 1.0},
      {"clut with wmlt", clut([](ClutSpec& s) { s.twin = "wmlt"; }), dots, 1.0},
      {"four inputs", clut([](ClutSpec& s) { s.in_dim = 4, s.points = 3; }), dots, 1.0},
      {"16-bit colour table", clut([](ClutSpec& s) { s.table = "wlut"; }), dots, 1.0},
      {"18 points on an axis", clut([](ClutSpec& s) { s.points = 18; }), dots, 1.0},
      {"seven outputs", clut([](ClutSpec& s) { s.out_dim = 7, s.points = 3, s.codes = {1, 2, 3, 0, 4, 5, 6}; }),
       dots, 1.0},
      {"dot LUT of 255 levels", good, levels255, 1.0},
      {"dot LUT of two dot sizes", good, two_sizes, 1.0},
      {"dot LUT without light magenta",
       good, calibtest::DotLut(calibtest::LinearRows(), calibtest::LinearRows(), {1, 2, 3, 0, 4}), 1.0},
      {"divisor 0.004", good, dots, 0.004},
      {"no colour table", Bytes{}, dots, 1.0},
  };
  for (const Case& c : cases) {
    NCBCalibRequest req = in_.Create();
    Limit(req, c.clut, c.dots, 400);
    // Limit has just set the divisor to 1.0, so the value of the case has to be put in after it.
    req.DotAmountDivisor = c.divisor;
    EXPECT_EQ(plugin_.create(&req, out16_.c_str()), -10) << c.what;
    EXPECT_FALSE(fs::exists(out_)) << c.what;
  }
  NCBCalibRequest req = in_.Create();
  Limit(req, good, dots, 400);
  // The counterpart to the refusals: the unchanged tables are accepted, and so is a divisor of
  // 0.01 where 0.004 was refused.
  req.DotAmountDivisor = 0.01;
  EXPECT_EQ(plugin_.create(&req, out16_.c_str()), 0);
  // A four-ink colour table is read, but the limit needs one output per
  // table: the generator's failure, and nothing written.
  fs::remove(out_);
  const Bytes cmyk = clut([](ClutSpec& s) { s.out_dim = 4, s.codes = {1, 2, 3, 0}; });
  req = in_.Create();
  Limit(req, cmyk, dots, 400);
  // -1 and not -10: reading the inputs succeeds and the failure comes later, when the limit is
  // applied to six tables with only four outputs.
  EXPECT_EQ(plugin_.create(&req, out16_.c_str()), -1);
  EXPECT_FALSE(fs::exists(out_));
}

// A limit the colour table stays below leaves the correction file as the
// plain build writes it.
TEST_F(InkLimitEntry, LimitAboveEveryTotalChangesNothing) {
  NCBCalibRequest plain = in_.Create();
  ASSERT_EQ(plugin_.create(&plain, out16_.c_str()), 0);
  // Read now, because the second build writes to the same path.
  const auto before = Tables(out_);
  const Bytes clut = calibtest::StoredTable(zel::screentables::kColourGlossy);
  const Bytes dots = calibtest::StoredTable(zel::screentables::kDotSize720);
  NCBCalibRequest req = in_.Create();
  // 600 is six inks at 100 percent each.
  Limit(req, clut, dots, 600);
  ASSERT_EQ(plugin_.create(&req, out16_.c_str()), 0);
  EXPECT_EQ(Tables(out_), before);
}

// With the extended step the limit is applied to both files there, and the
// base file ends as the build without the extended step writes it.
TEST_F(InkLimitEntry, ExtendedStepLimitsBothFiles) {
  const Bytes clut = calibtest::StoredTable(zel::screentables::kColourGlossy);
  const Bytes dots = calibtest::StoredTable(zel::screentables::kDotSize720);
  NCBCalibRequest req = in_.Create();
  // 180 is low enough to matter for a six-ink table, unlike the 600 of the test above.
  Limit(req, clut, dots, 180);
  ASSERT_EQ(plugin_.create(&req, out16_.c_str()), 0);
  // The result without the extended step, kept as the reference for both files below.
  const auto limited = Tables(out_);

  // A parameter block written by hand with the low byte first: a 1 in the second byte of a field
  // means 256. It announces six tables of 256 entries for positions 0 to 5.
  Bytes params(48 + 8 * 6 * 256, 0);
  params[5] = 1;  // 256
  params[8] = 6;
  params[11] = 1;  // 256 entries
  params[12] = 1;
  for (int k = 0; k < 6; ++k) params[16 + 2 * k] = static_cast<std::uint8_t>(k);
  for (int e = 0; e < 6 * 256; ++e) {
    const double one = 1.0;
    // Factors of 1 leave the tables as they are, so a difference between the two files could only
    // come from the way the limit is applied.
    std::memcpy(params.data() + 48 + 8 * e, &one, 8);
  }
  const fs::path ext = root_.path() / "CorrectionBaseEx.clb";
  const std::u16string ext16 = zel::ToUtf16(ext.string());
  // The request still carries the limit from the first build; only the extended step is added.
  req.ExtendedEnabled = 1;
  // The size may stay 0 for a reference by path, as the successful build below shows.
  req.ExtendedOutputRef = NCBDataRef{1, 0, 0, ext16.c_str()};
  req.ConvertParamRef = calibtest::BytesRef(params);
  ASSERT_EQ(plugin_.create(&req, out16_.c_str()), 0);
  EXPECT_EQ(Tables(out_), limited);
  EXPECT_EQ(Tables(ext), limited);
}

// calibhost with the limit below the totals of ScreenTables' six-ink colour
// table through its version-5 dot LUT, both as the staged bundle stores them.
TEST(InkLimitStaged, ThroughCalibhost) {
  zel::test::StagedRoot root;
  calibtest::Inputs in;
  auto bundle = zel::ResourceBundle::Open(root.InstallFolder() / "Controller" / "libScreenTables.so");
  ASSERT_TRUE(bundle);
  const fs::path work = root.path() / "work";
  fs::create_directories(work);
  auto extract = [&](std::uint32_t id, const char* name) {
    // The span only views the resource and owns nothing, so the bytes are copied to a file right
    // away. The unnamed stream closes with the statement, before calibhost starts.
    std::span<const std::uint8_t> data;
    EXPECT_TRUE(bundle->Find(zel::dotscreen::kTableResourceType, zel::dotscreen::TableResourceId(id), &data));
    std::ofstream(work / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  };
  extract(zel::screentables::kColourGlossy, "ColorLut.bin");
  extract(zel::screentables::kDotSize720, "DotLut.bin");
  // The inputs are held as UTF-16 for the in-memory requests and are stored here as UTF-8 text
  // files.
  calibtest::WriteText(work / "Grad.bin", zel::ToUtf8(in.grad));
  calibtest::WriteText(work / "TargetL.bin", zel::ToUtf8(in.target));
  calibtest::WriteText(work / "CorrectL.bin", zel::ToUtf8(in.measured));
  auto w = [&](const char* name) { return (work / name).string(); };
  // Runs calibhost with the given arguments and returns what it printed. The output is read to its
  // end before waiting, so the child cannot hang on a full pipe. No exit within 60 seconds counts
  // as -1 and fails the check.
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), (zel::test::BinDir() / "calibhost").string());
    zel::test::Child child(args);
    std::vector<std::string> lines;
    while (auto line = child.ReadLine(std::chrono::seconds(60))) lines.push_back(*line);
    EXPECT_EQ(child.Wait(std::chrono::seconds(60)).value_or(-1), 0);
    return lines;
  };
  // The whole output must be this one line, so an extra message fails the test too.
  EXPECT_EQ(run({"create", w("Grad.bin"), w("TargetL.bin"), w("CorrectL.bin"), w("Plain.clb"), "1"}),
            std::vector<std::string>{"NCBCreateCalib: 0"});
  const auto plain = Tables(work / "Plain.clb");
  // Stops here if the file did not load, since GridTotals below reads from plain without knowing
  // its length.
  ASSERT_EQ(plain.size(), 6u * 256);

  // The grid and dot amounts as the plug-in reads them, for the totals.
  const std::u16string clut16 = zel::ToUtf16(w("ColorLut.bin")), dots16 = zel::ToUtf16(w("DotLut.bin"));
  NCBCalibRequest req{};
  req.ColorLutRef = NCBDataRef{1, 0, 0, clut16.c_str()};
  req.DotLutRef = NCBDataRef{1, 0, 0, dots16.c_str()};
  req.DotAmountDivisor = 1.0;
  // The same weights and divisor as in Limit.
  for (auto& x : req.DotAmountWeights) x[0] = 0.25, x[1] = 0.5, x[2] = 1.0;
  CBWorkRecord rec;
  ASSERT_EQ(calib::ReadInkLimitInputs(req, kIds, 6, rec), 0);
  rec.lut_input_scale = 100;
  // One total per grid point, for the colours of the grid sent through a given set of six tables.
  // Using the same record before and after leaves the tables as the only difference.
  const auto before = calib::GridTotals(rec, plain.data(), 6);
  ASSERT_EQ(before.size(), static_cast<std::size_t>(CBColorGrid::kPoints));
  const double highest = *std::max_element(before.begin(), before.end());
  // Taken from the table's own highest total, so that at least one point lies above the limit. A
  // highest total of 300 would give 255; the fraction is cut off.
  const int limit = static_cast<int>(highest * 0.85);
  ASSERT_GT(limit, 100);

  EXPECT_EQ(run({"create", w("Grad.bin"), w("TargetL.bin"), w("CorrectL.bin"), w("CorrectionBase.clb"), "1",
                 "--ink-limit", std::to_string(limit), w("ColorLut.bin"), w("DotLut.bin")}),
            std::vector<std::string>{"NCBCreateCalib: 0"});
  EXPECT_EQ(fs::file_size(work / "CorrectionBase.clb"), 4256u);
  const auto limited = Tables(work / "CorrectionBase.clb");
  EXPECT_TRUE(NonDecreasing(limited));
  EXPECT_NE(limited, plain);
  const auto after = calib::GridTotals(rec, limited.data(), 6);
  // The limit may only take ink away, at no grid point add some. 1e-9 allows for rounding in the
  // sums.
  for (int p = 0; p < CBColorGrid::kPoints; ++p) ASSERT_LE(after[p], before[p] + 1e-9) << p;
  const double excess_before = highest - limit;
  // The largest excess has to shrink but need not vanish: the curves are shared by the whole grid,
  // and a total may still end above the limit.
  const double excess_after = *std::max_element(after.begin(), after.end()) - limit;
  std::printf("limit %d %%: largest excess %.2f %% before, %.2f %% after\n", limit, excess_before, excess_after);
  EXPECT_LT(excess_after, excess_before);
}

}  // namespace
