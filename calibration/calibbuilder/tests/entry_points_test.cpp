// The plug-in's exports, loaded as the host loads them: refusals, the
// correction file of a simulated printer, and the check of a verification
// print through the new tables; and the same through calibhost from the
// colour-base folder of a staged installation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration/calibbuilder/calib_file.h"
#include "calibration/calibbuilder/tests/calib_chart.h"
#include "calibration/calibbuilder/tests/calib_request.h"
#include "calibration/datafiles/grad_file.h"
#include "calibration/datafiles/tests/calib_test_files.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using calibtest::Inputs;
using calibtest::kMeasuredGain;
using calibtest::kTargetGain;
using calibtest::Patch;
using calibtest::Plugin;

namespace {

// The verification chart: every level printed through the table of its ink.
std::string VerifyText(const std::vector<Patch>& chart, const CCalibFile& file) {
  // Tables are looked up by id, not by ink column. The header test below expects ids 1, 2, 3, 0,
  // 4, 5 for columns 0 to 5, so column 3 reads table 0.
  std::int32_t ids[16] = {};
  CHeronPBInfo().GetInkOrder(ids, 0);
  return calibtest::LabText(chart, kMeasuredGain, [&](const Patch& p) {
    // Paper carries no ink and has no table of its own, so it prints at level 0.
    if (p.ink < 0) return 0.0;
    std::uint16_t t[256];
    file.GetTable(ids[p.ink], 256, t);
    // Entries are sixteenths of a level: 3264 prints at 204.0 and 4080 at 255. Dividing as a
    // double keeps the fraction, which a whole level would lose.
    return t[p.level] / 16.0;
  });
}

// Gives each test its own loaded plug-in, unedited inputs and temporary folder, so files and edits
// do not carry over between tests. The members depend on their order: out_ is built from root_,
// and out16_ from out_.
class CalibEntryPoints : public ::testing::Test {
 protected:
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  Plugin plugin_;
  Inputs in_;
  zel::test::TempRoot root_;
  fs::path out_ = root_.path() / "CorrectionBase.clb";
  std::u16string out16_ = zel::ToUtf16(out_.string());
};

TEST_F(CalibEntryPoints, CorrectionFileAndCheckOfTheVerification) {
  ASSERT_NE(plugin_.create, nullptr);
  ASSERT_NE(plugin_.check, nullptr);
  NCBCalibRequest req = in_.Create();
  ASSERT_EQ(plugin_.create(&req, out16_.c_str()), 0);
  const std::string bytes = Read(out_);
  // 160 bytes of header, 1024 of extra block and six tables of 512 make 4256.
  ASSERT_EQ(bytes.size(), 4256u);
  CCalibFile file;
  ASSERT_EQ(file.Load(out_), 0);
  EXPECT_EQ(file.HeaderField(8), 400u);
  EXPECT_EQ(file.HeaderField(16), 256u);
  EXPECT_EQ(file.HeaderField(20), 12u);
  EXPECT_EQ(file.HeaderField(24), 6u);
  const std::uint32_t ids[6] = {1, 2, 3, 0, 4, 5};
  for (int i = 0; i < 6; ++i) {
    // The header holds an offset and an id for each table, eight bytes apart from byte 32. A table
    // is 256 entries of two bytes, so ink 3 has offset 1184 + 1536 = 2720 in field 56 and id 0 in
    // field 60.
    EXPECT_EQ(file.HeaderField(32 + 8 * i), 1184u + 512 * i);
    EXPECT_EQ(file.HeaderField(36 + 8 * i), ids[i]);
  }
  EXPECT_EQ(file.Extra(), in_.extra);
  // Load and save give the builder's bytes back.
  ASSERT_EQ(file.Save(root_.path() / "again.clb"), 0);
  EXPECT_EQ(Read(root_.path() / "again.clb"), bytes);

  // Without the extra block: 3232 bytes.
  req.HeaderExtraLength = 0;
  // Length and pointer are cleared together, as a length of 1024 with a null pointer is refused
  // with -3. The file shrinks by exactly the block, 4256 - 1024 = 3232. The tables loaded into
  // file earlier stay in use for the verification below.
  req.HeaderExtraData = nullptr;
  ASSERT_EQ(plugin_.create(&req, out16_.c_str()), 0);
  EXPECT_EQ(fs::file_size(out_), 3232u);

  // The uncorrected measurement against the print through the new tables.
  NCBCheckRequest check = in_.Check();
  double uncorrected = -1, verified = -1;
  ASSERT_EQ(plugin_.check(&check, &uncorrected), 0);
  const std::u16string verify = zel::ToUtf16(VerifyText(in_.chart, file));
  // Only the measured side changes, so both results are distances from the same target. The text
  // has its own variable because the request refers to it until the last check that uses it.
  check.CalibData.MeasuredLabRef = calibtest::MemoryRef(verify);
  ASSERT_EQ(plugin_.check(&check, &verified), 0);
  std::printf("mean CIEDE2000: uncorrected %.4f, verified %.4f\n", uncorrected, verified);
  EXPECT_GE(uncorrected, 2.0);
  EXPECT_LE(verified, 0.5);
  // CIE76 picks the other formula.
  double cie76 = -1;
  check.DeltaEMethod = 0;
  ASSERT_EQ(plugin_.check(&check, &cie76), 0);
  EXPECT_NE(cie76, verified);
  // Both printers share their paper: the adaptation changes nothing.
  double plain = -1;
  // Starts again from a new request, which brings back the uncorrected measurement and the
  // CIEDE2000 setting. The colorimetry method is then the one difference from the first check, and
  // the two results can be compared this closely.
  check = in_.Check();
  check.CalibData.ColorimetryMethod = 0;
  ASSERT_EQ(plugin_.check(&check, &plain), 0);
  EXPECT_NEAR(plain, uncorrected, 1e-12);
}

// The ink top release of the request changes the tables from its start on.
TEST_F(CalibEntryPoints, InkTopReleaseFromTheRequest) {
  NCBCalibRequest req = in_.Create();
  ASSERT_EQ(plugin_.create(&req, out16_.c_str()), 0);
  CCalibFile plain;
  ASSERT_EQ(plain.Load(out_), 0);
  req.InkTopEnabled = 1;
  // Scaling of 100 at both ends leaves levels as they are, so the percentages below turn straight
  // into levels.
  req.EncodeScaleLow = req.EncodeScaleHigh = 100;
  for (int i = 0; i < 6; ++i) {
    // The percentages are of 255: start 80 becomes level 204, end 90 becomes 229.5 and rounds to
    // 230, and threshold 100 becomes 255 * 16 = 4080. An ink is released when its entry at the end
    // level lies below the threshold.
    req.InkTopStart[i] = 80;
    req.InkTopEnd[i] = 90;
    req.InkTopThreshold[i] = 100;
  }
  ASSERT_EQ(plugin_.create(&req, out16_.c_str()), 0);
  CCalibFile released;
  ASSERT_EQ(released.Load(out_), 0);
  int changed = 0;
  for (std::int32_t id : {1, 2, 3, 0, 4, 5}) {
    std::uint16_t a[256], b[256];
    ASSERT_EQ(plain.GetTable(id, 256, a), 0);
    ASSERT_EQ(released.GetTable(id, 256, b), 0);
    // Level 204 is where the release starts, so the entries before it must match exactly.
    for (int j = 0; j < 204; ++j) ASSERT_EQ(a[j], b[j]) << id << " " << j;
    // Counted over all six inks together: the test asks for some change, not for one in each ink.
    for (int j = 204; j < 256; ++j) changed += a[j] != b[j];
    // A released table ends on sixteen times the level, 16 * 255 = 4080.
    EXPECT_EQ(b[255], 4080) << id;
  }
  EXPECT_GT(changed, 0);
}

// An extended request without its paths: the correction file is written
// whole first, then the extended step refuses the request.
TEST_F(CalibEntryPoints, ExtendedRequestAfterTheCorrectionFile) {
  NCBCalibRequest req = in_.Create();
  req.ExtendedEnabled = 1;
  // The code alone does not tell whether a file was written: the -3 cases of CreateRefusals leave
  // none, while here the complete file stays.
  EXPECT_EQ(plugin_.create(&req, out16_.c_str()), -3);
  CCalibFile file;
  ASSERT_EQ(file.Load(out_), 0);
  EXPECT_EQ(fs::file_size(out_), 4256u);
  EXPECT_EQ(file.TableCount(), 6);
}

// Each case applies one edit to an otherwise valid request and expects its return code and no
// output file. The codes also show which check answers first, so moving a check in the plug-in can
// change them.
TEST_F(CalibEntryPoints, CreateRefusals) {
  using Edit = void (*)(NCBCalibRequest&, Inputs&);
  struct Case {
    const char* what;
    // Takes the inputs as well as the request because some edits replace a text. Those edits end
    // with Fill, since the request would otherwise still refer to the old string's buffer and
    // length.
    Edit edit;
    int rc;
  } cases[] = {
      {"step count 2", [](NCBCalibRequest& r, Inputs&) { r.CalibData.InkStepCounts[2] = 2; }, -3},
      {"step count 257", [](NCBCalibRequest& r, Inputs&) { r.CalibData.InkStepCounts[0] = 257; }, -3},
      {"MinStepCount 0", [](NCBCalibRequest& r, Inputs&) { r.MinStepCount = 0; }, -3},
      {"MinStepCount 17", [](NCBCalibRequest& r, Inputs&) { r.MinStepCount = 17; }, -3},
      {"below MinStepCount",
       [](NCBCalibRequest& r, Inputs&) {
         // 16 is the highest minimum accepted, as 17 is refused above. The count of 15 also
         // disagrees with the chart's 33 levels, which would give -5, so -3 shows that the minimum
         // is tested before the chart is compared.
         r.MinStepCount = 16;
         r.CalibData.InkStepCounts[5] = 15;
       },
       -3},
      {"ChartType 1", [](NCBCalibRequest& r, Inputs&) { r.CalibData.ChartType = 1; }, -3},
      {"extra block without data", [](NCBCalibRequest& r, Inputs&) { r.HeaderExtraData = nullptr; }, -3},
      {"invalid gradation reference",
       [](NCBCalibRequest& r, Inputs&) { r.CalibData.GradationRef.data = nullptr; }, -3},
      {"no paper patch",
       [](NCBCalibRequest& r, Inputs& in) {
         // Swapping the paper patch for a second solid of ink 0 keeps the patch count equal to
         // that of the Lab texts, so the missing paper is the cause and not a count mismatch.
         in.chart.erase(in.chart.begin());
         in.chart.push_back({0, 255});
         in.grad = zel::ToUtf16(calibtest::GradationText(in.chart));
         in.Fill(r.CalibData);
       },
       -5},
      {"a patch with two inks",
       [](NCBCalibRequest& r, Inputs& in) {
         std::string g = calibtest::GradationText(in.chart);
         // The leading newline ties the match to the start of a row, so it finds level 8 of the
         // first ink and not a value such as 248. The second column then gets 8 too.
         g.replace(g.find("\n8\t0\t0"), 6, "\n8\t8\t0");
         in.grad = zel::ToUtf16(g);
         in.Fill(r.CalibData);
       },
       -5},
      {"33 levels against a step count of 32",
       [](NCBCalibRequest& r, Inputs&) { r.CalibData.InkStepCounts[1] = 32; }, -5},
      {"a value above 255",
       [](NCBCalibRequest& r, Inputs& in) {
         std::string g = calibtest::GradationText(in.chart);
         g.replace(g.find("\n255\t0"), 4, "\n256");
         in.grad = zel::ToUtf16(g);
         in.Fill(r.CalibData);
       },
       -5},
      {"a value below 0",
       [](NCBCalibRequest& r, Inputs& in) {
         std::string g = calibtest::GradationText(in.chart);
         g.replace(g.find("\n8\t0"), 2, "\n-8");
         in.grad = zel::ToUtf16(g);
         in.Fill(r.CalibData);
       },
       -5},
      {"target one patch short",
       [](NCBCalibRequest& r, Inputs& in) {
         // Only the target text loses its last patch. The gradation stays valid by itself, which
         // is why the code is -4 and not -5.
         auto shorter = in.chart;
         shorter.pop_back();
         in.target = zel::ToUtf16(calibtest::LabText(shorter, kTargetGain));
         in.Fill(r.CalibData);
       },
       -4},
      {"five inks against six",
       [](NCBCalibRequest& r, Inputs& in) {
         std::string g = calibtest::GradationText(in.chart);
         // Changes the declared ink count and leaves six columns in the data. The next case drops
         // a column as well and fails earlier, in the reader, with -5.
         g.replace(g.find("INK_NUM\t6"), 9, "INK_NUM\t5");
         in.grad = zel::ToUtf16(g);
         in.Fill(r.CalibData);
       },
       -3},
      {"five ink columns: the reader's refusal",
       [](NCBCalibRequest& r, Inputs& in) {
         in.grad = zel::ToUtf16(calibtest::GradationText(in.chart, 5));
         in.Fill(r.CalibData);
       },
       -5},
      {"total ink limit without its resources", [](NCBCalibRequest& r, Inputs&) { r.InkLimitEnabled = 1; }, -10},
  };
  for (const Case& c : cases) {
    // New inputs for each case, because an edit may change the chart and its texts. They are
    // declared before the request that refers to them.
    Inputs in;
    NCBCalibRequest req = in.Create();
    c.edit(req, in);
    // The cases share one output path, so a file left by one of them would also fail the ones
    // after it.
    EXPECT_EQ(plugin_.create(&req, out16_.c_str()), c.rc) << c.what;
    EXPECT_FALSE(fs::exists(out_)) << c.what;
  }
  NCBCalibRequest req = in_.Create();
  EXPECT_EQ(plugin_.create(nullptr, out16_.c_str()), -3);
  EXPECT_EQ(plugin_.create(&req, nullptr), -3);
  EXPECT_EQ(plugin_.create(&req, u""), -3);
  // A folder that does not exist: -9 and nothing left behind.
  const std::u16string bad = zel::ToUtf16((root_.path() / "none" / "x.clb").string());
  EXPECT_EQ(plugin_.create(&req, bad.c_str()), -9);
  EXPECT_FALSE(fs::exists(root_.path() / "none"));
  // Also covers the cases above: neither an output nor a temporary file may remain in the folder.
  EXPECT_TRUE(fs::is_empty(root_.path()));
}

TEST_F(CalibEntryPoints, CheckRefusalsLeaveTheResult) {
  // A value no check here should produce, and one that a double holds exactly, so the comparison
  // at the end can be exact.
  const double untouched = 123.5;
  double r = untouched;
  NCBCheckRequest req = in_.Check();
  EXPECT_EQ(plugin_.check(nullptr, &r), -3);
  EXPECT_EQ(plugin_.check(&req, nullptr), -3);
  req.CalibData.ChartType = 1;
  EXPECT_EQ(plugin_.check(&req, &r), -3);
  Inputs in;
  auto shorter = in.chart;
  shorter.pop_back();
  in.measured = zel::ToUtf16(calibtest::LabText(shorter, kMeasuredGain));
  // Replaces the whole request, which also sets ChartType back to 0; otherwise the earlier -3
  // would hide the -4 of the short measurement.
  req = in.Check();
  EXPECT_EQ(plugin_.check(&req, &r), -4);
  // One comparison covers the three refused calls that were given r.
  EXPECT_EQ(r, untouched);
}

// The patches of a gradation file as the plug-in reads them.
std::vector<Patch> ChartOf(const fs::path& grad) {
  const std::u16string path = zel::ToUtf16(grad.string());
  const NCBDataRef ref = calibtest::PathRef(path);
  CGradFile file;
  std::vector<Patch> chart;
  // The column names fix the order of the inks, so column i of a row is ink i. A failure here or
  // below returns an empty chart, which the caller's size check catches.
  if (file.Read(&ref, u"CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm") != 0) return chart;
  GradHeader header{};
  if (file.GetHeader(&header) != 0 || header.sets <= 0) return chart;
  // One row of six values for each patch: ink 3 of patch 2 is at 2 * 6 + 3 = 15.
  std::vector<std::int32_t> values(static_cast<std::size_t>(header.sets) * 6);
  if (file.GetDataFlatInt(values.data()) != 0) return chart;
  for (int p = 0; p < header.sets; ++p) {
    // A row of zeros keeps this value and counts as paper. With several inks in a row the last one
    // would win, so this suits charts with one ink to a patch.
    Patch patch{-1, 0};
    for (int i = 0; i < 6; ++i)
      if (values[static_cast<std::size_t>(p) * 6 + i] != 0) patch = {i, values[static_cast<std::size_t>(p) * 6 + i]};
    chart.push_back(patch);
  }
  return chart;
}

// calibhost finds the plug-in by module ID in the colour-base folder of a
// staged installation and reads the installed "i1Pro2" gradation file.
TEST(CalibBuilderStaged, ThroughCalibhost) {
  zel::test::StagedRoot root_;
  ASSERT_TRUE(fs::exists(root_.InstallFolder() / "Maintenance" / "ColorBase" / "libCalibBuilder.so"));
  const fs::path work = root_.path() / "work";
  fs::create_directories(work);
  fs::copy_file(root_.InstallFolder() / "Maintenance" / "ColorBase" / "ColorCalibration" / "i1Pro2_Gradation_C5_Samp.txt",
                work / "Grad.bin");
  const std::vector<Patch> chart = ChartOf(work / "Grad.bin");
  // One paper patch and 32 levels of six inks make 193. The texts below are generated from this
  // chart, so the test stops here if it could not be read.
  ASSERT_EQ(chart.size(), 1u + 6 * 32);
  // Written in the patch order of the installed chart, so that row n of each Lab text belongs to
  // row n of the gradation file.
  calibtest::WriteText(work / "TargetL.bin", calibtest::LabText(chart, kTargetGain));
  calibtest::WriteText(work / "CorrectL.bin", calibtest::LabText(chart, kMeasuredGain));
  auto run = [&](const std::vector<std::string>& args, int* code) {
    std::vector<std::string> argv = {(zel::test::BinDir() / "calibhost").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Runs calibhost and collects its output until no further line comes, then waits for it to
    // end. If there is no exit code within the minute, the code becomes -1, which the comparisons
    // with 0 report.
    zel::test::Child child(argv);
    std::vector<std::string> lines;
    while (auto line = child.ReadLine(std::chrono::seconds(60))) lines.push_back(*line);
    *code = child.Wait(std::chrono::seconds(60)).value_or(-1);
    return lines;
  };
  auto w = [&](const char* name) { return (work / name).string(); };
  int code = -1;
  EXPECT_EQ(run({"create", w("Grad.bin"), w("TargetL.bin"), w("CorrectL.bin"), w("CorrectionBase.clb"), "1"}, &code),
            std::vector<std::string>{"NCBCreateCalib: 0"});
  EXPECT_EQ(code, 0);
  ASSERT_EQ(fs::file_size(work / "CorrectionBase.clb"), 4256u);
  CCalibFile file;
  ASSERT_EQ(file.Load(work / "CorrectionBase.clb"), 0);
  // The verification goes through the tables calibhost has just written, so an error in writing or
  // loading them shows up in the second delta.
  calibtest::WriteText(work / "VerifyL.bin", VerifyText(chart, file));
  auto delta = [&](const char* measured) {
    const auto lines = run({"check", w("Grad.bin"), w("TargetL.bin"), w(measured), "1"}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.at(0), "NCBCheckCalib: 0");
    // The second line is a label, a colon and the number. The checks above do not stop the lambda,
    // but at() throws if a line is missing, so it never reads past the end.
    return std::stod(lines.at(1).substr(lines.at(1).find(':') + 1));
  };
  const double uncorrected = delta("CorrectL.bin");
  const double verified = delta("VerifyL.bin");
  std::printf("calibhost delta E: uncorrected %.4f, verified %.4f\n", uncorrected, verified);
  EXPECT_GE(uncorrected, 2.0);
  EXPECT_LE(verified, 0.5);
  // missing.bin is never written, so the plug-in fails on an input it cannot open and must not
  // leave an output file.
  EXPECT_EQ(run({"create", w("Grad.bin"), w("TargetL.bin"), w("missing.bin"), w("x.clb")}, &code),
            std::vector<std::string>{"NCBCreateCalib: -10"});
  EXPECT_FALSE(fs::exists(work / "x.clb"));
}

}  // namespace
