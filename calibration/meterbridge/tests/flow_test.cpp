/*
 * Runs the measuring commands against a test meter and checks what the request, the context and
 * the written file hold afterwards. The fixture fills one request, a test alters it, and Run
 * issues the commands in ascending order up to the one under test. The plug-in stays alive between
 * commands, so a test can stop after DO_PREPARE, inspect or arrange its context, and go on with
 * DO_START. Each round within a test ends with DO_FINISH, which lets the next one start from a new
 * plug-in.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calibration/datafiles/meas_file.h"
#include "calibration/datafiles/tests/calib_test_files.h"
#include "calibration/meterbridge/tests/test_meter.h"
#include "testsupport/temp_root.h"

namespace zel::meter::test {
namespace {

namespace fs = std::filesystem;

// Gradation text: sets of cyan ramps (then magenta), six inks.
std::string Gradation(int sets, const char* steps = "33\t33\t33\t33\t33\t33") {
  // The six tab-separated fields of steps belong to the six inks. A test passes its own string to
  // spoil one of them, such as a zero in the third.
  std::string t = "INK_NUM\t6\nNUMBER_OF_GRAD\t" + std::string(steps) +
                  "\nBEGIN_DATA_FORMAT\nCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm\nEND_DATA_FORMAT\n"
                  "NUMBER_OF_SETS\t" + std::to_string(sets) + "\nBEGIN_DATA\n";
  for (int i = 0; i < sets; ++i) {
    // The value comes from the row number and is not restarted for magenta: with 20 sets, rows 0
    // to 9 give cyan 0 to 72 and rows 10 to 19 give magenta 80 to 152. From row 32 on the values
    // repeat. An odd count puts the extra row in magenta.
    const int v = (i * 8) % 256;
    t += (i < sets / 2 ? std::to_string(v) + "\t0" : "0\t" + std::to_string(v)) + "\t0\t0\t0\t0\n";
  }
  return t + "END_DATA\n";
}

// The text with another NUMBER_OF_SETS than its rows.
std::string Claiming(std::string text, const std::string& sets) {
  // The text must contain this key, because the offset is computed from the find result without a
  // check. Only the characters between the tab and the line end are replaced, so the rows stay as
  // they were.
  const std::string key = "NUMBER_OF_SETS\t";
  const auto at = text.find(key) + key.size();
  return text.replace(at, text.find('\n', at) - at, sets);
}

// A page of 17 x 13 cells: the identification row, then the patches; the
// identification colours of the installed i1 settings.
std::string Settings(int per_page, int id_order_x = 0, int patch_order_x = 0) {
  // The grid has 17 x 13 = 221 cells. The identification row takes the first 17, so patches start
  // at offset 17 and per_page can be at most 204. Each Num line under [Duty] belongs to one
  // identification digit and holds four ink values followed by L*, a* and b*.
  return "[Chart]\nUnit=0\nWidth=220\nHeight=220\nPosX=290\nPosY=560\nNumX=17\nNumY=13\n"
         "[Patch]\nNum=" + std::to_string(per_page) + "\nOffset=17\nOrderX=" + std::to_string(patch_order_x) +
         "\nOrderY=0\nDirection=1\n"
         "[IDPatch]\nNum=17\nOffset=0\nOrderX=" + std::to_string(id_order_x) + "\nOrderY=0\nDirection=1\n"
         "[Duty]\nNum0=0,0,0,0,95,0,-2\nNum1=255,0,0,0,55,-37,-50\nNum2=0,255,0,0,48,74,-3\n"
         "Num3=0,0,255,0,89,-5,93\nNum4=0,0,0,255,16,0,0\nNum5=255,255,0,0,24,22,-46\n"
         "Num6=0,255,255,0,47,68,48\nNum7=255,0,255,0,50,-65,27\nNum8=0,0,0,128,55,0,0\n"
         "Num9=128,128,0,128,30,8,-12\n"
         "[Color]\nCMYK_C=0\nCMYK_M=0\nCMYK_Y=0\nCMYK_K=0\nCMYK_lc=0\nCMYK_lm=0\n";
}

std::string TargetFile(int sets, const char* instrument, const char* illumination) {
  // The instrument name is put between quotes here, so a caller that passes a name with its own
  // quotes gets them doubled in the file; the good_target case expects that to be accepted. L*
  // falls from 90 to 41 and starts again after 50 rows.
  std::string t = "LGOROWLENGTH\t13\nINSTRUMENTATION\t\"" + std::string(instrument) +
                  "\"\nMEASUREMENT_SOURCE\t\"Filter=No\tIllumination=" + illumination +
                  "\tObserverAngle=2\tWhiteBase=Abs\"\nBEGIN_DATA_FORMAT\nSampleID\tLAB_L\tLAB_A\tLAB_B\n"
                  "END_DATA_FORMAT\nNUMBER_OF_SETS\t" + std::to_string(sets) + "\nBEGIN_DATA\n";
  for (int i = 0; i < sets; ++i) t += std::to_string(i + 1) + "\t" + std::to_string(90 - i % 50) + "\t1.5\t-2.5\n";
  return t + "END_DATA\n";
}

// Keeps the request together with the UTF-16 strings its references are made from. A string and
// its reference have to be replaced together, which is why tests go through SetTexts and
// SetTarget, and why a new out_path_ needs another Fill.
class MeterFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The setup is one static object shared by the tests, so answers, recorded messages and the
    // sheet pointer of the previous test must be dropped first.
    Meter() = TestSetup{};
    Meter().support = root_.path() / "support";
    fs::create_directories(Meter().support);
    std::ofstream(Meter().support / "nvcbLabProfile.icm") << "profile";
    fs::create_directories(root_.path() / "res");
    std::ofstream(root_.path() / "res" / "MeterBridge.xml") << "<Root><DialogMeasure/></Root>";
    TheApp()->SetExtraFactory(&MakeTestMeter);
    // The texts and the output path must be set before Fill, which carries the two text references
    // over and builds the file reference from out_path_.
    SetTexts(Gradation(193), Settings(204));
    out_path_ = zel::ToUtf16((root_.path() / "Measure.txt").string());
    Fill();
  }
  void TearDown() override {
    // Finishes while the request is still valid, then releases a plug-in that may remain, and
    // removes the test factory last so that it does not outlast the test.
    MeterBridgeEntry(DO_FINISH, &r_);
    TheApp()->ReleasePlug();
    TheApp()->SetExtraFactory(nullptr);
  }
  void SetTexts(const std::string& grad, const std::string& settings) {
    grad_ = zel::ToUtf16(grad);
    settings_ = zel::ToUtf16(settings);
    r_.GradationRef = calibtest::MemoryRef(grad_);
    r_.TiffSettingsRef = calibtest::MemoryRef(settings_);
  }
  // Call this after Fill, since Fill resets the request and does not keep the target reference.
  void SetTarget(const std::string& text) {
    target_ = zel::ToUtf16(text);
    r_.TargetMeasureRef = calibtest::MemoryRef(target_);
  }
  // The request as the calibration wizard fills it.
  void Fill() {
    // These two references are saved across the reset below. Everything else returns to its
    // default, including DetailFlags and TargetMeasureRef, so without a later SetTarget the
    // targets come from the model.
    const NCBDataRef g = r_.GradationRef, s = r_.TiffSettingsRef;
    r_ = NCQRequest{};
    r_.Magic = kNCQMagic;
    r_.Version = kNCQVersion;
    r_.ColorimetryMethod = 1;
    r_.LiveMeasurement = 1;
    r_.CheckMeasuredValues = 1;
    r_.HostGeometry[2] = 1024;
    r_.HostGeometry[3] = 768;
    r_.ChartInfo.ChartType = 0;
    r_.ChartInfo.ChartVariant = 3;
    r_.ChartInfo.ChartSubVariant = 1;
    r_.ChartInfo.ChartKind = 3;
    r_.ChartInfo.ResolutionX = 720;
    r_.ChartInfo.ResolutionY = 720;
    zel::U16Copy(r_.ChartInfo.DeviceName, 64, u"i1");
    r_.ChartInfo.PageNumber = 1;
    r_.ChartInfo.Copies = 1;
    zel::U16Copy(r_.PresetId, 32, u"P001");
    zel::U16Copy(r_.PrinterSerial, 33, u"QM8200-345678");
    r_.GradationRef = g;
    r_.TiffSettingsRef = s;
    r_.MeasureFileRef = calibtest::PathRef(out_path_);
    r_.TemperatureUnit = 1;
    r_.Temperature = 23;
    r_.Humidity = 40;
    r_.HueAngleLimit = 25.0f;
    r_.ColorDifferenceLimit = 10.0f;
    zel::U16Copy(r_.Language, 3, u"en");
    zel::U16Copy(r_.Country, 3, u"US");
    zel::U16Copy(r_.ResourceFolder, 260, zel::ToUtf16((root_.path() / "res").string()));
    zel::U16Copy(r_.ResourceFile, 260, u"MeterBridge.xml");
  }
  // Issues the commands from DO_PARAMETER through last and stops at the first non-zero code. The
  // result does not say which command failed; a test that needs to know calls the entry itself.
  int Run(int last) {
    for (int c = DO_PARAMETER; c <= last; ++c) {
      const int rc = MeterBridgeEntry(c, &r_);
      if (rc != 0) return rc;
    }
    return 0;
  }

  zel::test::TempRoot root_;
  NCQRequest r_{};
  std::u16string grad_, settings_, target_, out_path_;
};

// Each case spoils one field of a newly filled request and pins both the code and the command that
// reports it.
TEST_F(MeterFlow, RequestChecksOfTheCommands) {
  const struct {
    const char* name;
    void (*change)(NCQRequest&);
    int command;  // the command that fails
    int expected;
  } cases[] = {
      {"version_271", [](NCQRequest& r) { r.Version = 271; }, DO_PARAMETER, -11},
      {"version_273", [](NCQRequest& r) { r.Version = 273; }, DO_PARAMETER, -11},
      {"copies_0", [](NCQRequest& r) { r.ChartInfo.Copies = 0; }, DO_PREPARE, -11},
      {"copies_11", [](NCQRequest& r) { r.ChartInfo.Copies = 11; }, DO_PREPARE, -11},
      {"preset_of_three", [](NCQRequest& r) { zel::U16Copy(r.PresetId, 32, u"P01"); }, DO_PREPARE, -11},
      {"empty_serial", [](NCQRequest& r) { r.PrinterSerial[0] = 0; }, DO_PREPARE, -11},
      {"preset_without_nul", [](NCQRequest& r) { std::fill(r.PresetId, r.PresetId + 32, u'P'); }, DO_PREPARE,
       -11},
      {"unknown_device", [](NCQRequest& r) { zel::U16Copy(r.ChartInfo.DeviceName, 64, u"i1Pro"); }, DO_PARAMETER,
       -11},
      {"device_without_nul",
       [](NCQRequest& r) { std::fill(r.ChartInfo.DeviceName, r.ChartInfo.DeviceName + 64, u'i'); }, DO_PARAMETER,
       -11},
      {"language_without_nul", [](NCQRequest& r) { std::fill(r.Language, r.Language + 3, u'e'); }, DO_PARAMETER,
       -11},
      {"missing_resource", [](NCQRequest& r) { zel::U16Copy(r.ResourceFile, 260, u"None.xml"); }, DO_PARAMETER,
       -12},
      {"file_out_to_memory", [](NCQRequest& r) { r.MeasureFileRef.kind = 0; }, DO_FILEOUT, -11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fill();
    c.change(r_);
    // The commands before the failing one must still accept the spoiled field: zero copies, for
    // example, pass DO_PARAMETER and are refused by DO_PREPARE.
    for (int cmd = DO_PARAMETER; cmd < c.command; ++cmd) ASSERT_EQ(MeterBridgeEntry(cmd, &r_), 0);
    EXPECT_EQ(MeterBridgeEntry(c.command, &r_), c.expected);
    MeterBridgeEntry(DO_FINISH, &r_);
    // DO_FINISH must leave no plug-in behind, also after a case in which the device name was never
    // accepted.
    EXPECT_EQ(TheApp()->Current(), nullptr);
  }
}

TEST_F(MeterFlow, EntryPlugInLifetime) {
  EXPECT_EQ(MeterBridgeEntry(DO_PARAMETER, nullptr), -11);
  // Any magic is rewritten.
  r_.Magic = 0;
  ASSERT_EQ(MeterBridgeEntry(DO_PARAMETER, &r_), 0);
  EXPECT_EQ(r_.Magic, kNCQMagic);
  INCQPlug* first = TheApp()->Current();
  ASSERT_NE(first, nullptr);
  // Changing the instrument in the middle of a run is refused, while a name differing only in case
  // still counts as the same one and keeps the same plug-in object.
  zel::U16Copy(r_.ChartInfo.DeviceName, 64, u"i1iSis");
  EXPECT_EQ(MeterBridgeEntry(DO_PREPARE, &r_), -11);
  zel::U16Copy(r_.ChartInfo.DeviceName, 64, u"I1");
  EXPECT_EQ(MeterBridgeEntry(DO_PREPARE, &r_), 0);
  EXPECT_EQ(TheApp()->Current(), first);
  EXPECT_EQ(MeterBridgeEntry(6, &r_), 0);
  // DO_FINISH with a null request frees the buffers and answers -11; the
  // plug-in stays until a DO_FINISH with a request releases it.
  EXPECT_EQ(MeterBridgeEntry(DO_FINISH, nullptr), -11);
  // The settings are still there because the entry answers a null request without having the
  // plug-in free anything. Only the direct call below frees them.
  EXPECT_NE(CurrentMeter()->Settings(), nullptr);
  EXPECT_EQ(CurrentMeter()->DO_FINISH(nullptr), -11);
  EXPECT_EQ(CurrentMeter()->Settings(), nullptr);
  EXPECT_EQ(MeterBridgeEntry(DO_FINISH, &r_), 0);
  EXPECT_EQ(TheApp()->Current(), nullptr);
  EXPECT_EQ(r_.GradationData, nullptr);
  // A command of 0 with a valid request also makes a plug-in; TearDown releases this one.
  EXPECT_EQ(MeterBridgeEntry(0, &r_), 0);
  EXPECT_NE(TheApp()->Current(), nullptr);
}

// The detail flags are compared exactly, so an additional bit fails a case too. The bit 0x2000000
// appears in every case with a target file, including the one that succeeds, so it is no sign of
// failure by itself.
TEST_F(MeterFlow, PrepareFailuresAndTheirDetails) {
  const struct {
    const char* name;
    std::string grad;
    std::string target;  // empty: the model
    bool remove_profile;
    int expected;
    std::uint32_t detail;
  } cases[] = {
      {"missing_profile", Gradation(193), "", true, -12, 0x800000},
      {"zero_step_count", Gradation(193, "33\t33\t0\t33\t33\t33"), "", false, -15, 0x100},
      {"other_instrument", Gradation(20), TargetFile(20, "i1iSis", "D50"), false, -15, 0x10 | 0x2000000},
      {"d65_target", Gradation(20), TargetFile(20, "Eye-One Pro", "D65"), false, -15, 0x801 | 0x2000000},
      {"target_set_count", Gradation(20), TargetFile(19, "Eye-One Pro", "D50"), false, -15, 0x80 | 0x2000000},
      {"sets_beyond_rows", Claiming(Gradation(20), "2000000000"), "", false, -10, 0x1000040},
      {"good_target", Gradation(20), TargetFile(20, "\"Eye-One Pro\"", "D50"), false, 0, 0x2000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.remove_profile) fs::remove(Meter().support / "nvcbLabProfile.icm");
    SetTexts(c.grad, Settings(204));
    Fill();
    if (!c.target.empty()) SetTarget(c.target);
    EXPECT_EQ(Run(DO_PREPARE), c.expected);
    EXPECT_EQ(r_.DetailFlags, c.detail);
    if (c.remove_profile) EXPECT_EQ(r_.GradationCount, 0u) << "the gradation file is not read";
    MeterBridgeEntry(DO_FINISH, &r_);
    // The support folder is shared by the cases, so the profile removed by the first one has to be
    // written again for the others.
    std::ofstream(Meter().support / "nvcbLabProfile.icm") << "profile";
  }
}

TEST_F(MeterFlow, FailedWriteReportsTheFileCodeAndLeavesNoFile) {
  // The parent folder does not exist. Measuring still succeeds, the error shows only at
  // DO_FILEOUT, and the folder must not be created on the way.
  out_path_ = zel::ToUtf16((root_.path() / "missing" / "Measure.txt").string());
  Fill();
  ASSERT_EQ(Run(DO_START), 0);
  EXPECT_EQ(MeterBridgeEntry(DO_FILEOUT, &r_), -4);
  EXPECT_EQ(r_.DetailFlags & 0x8000000u, 0x8000000u);
  EXPECT_FALSE(fs::exists(root_.path() / "missing"));
}

// With 30 patches a page, 100 sets make pages of 30, 30, 30 and 10, and the second copy repeats
// them. The ninth entry is read as well, to see that the table ends in 0.
TEST_F(MeterFlow, PageTableOfCopies) {
  SetTexts(Gradation(100), Settings(30));
  Fill();
  r_.ChartInfo.Copies = 2;
  ASSERT_EQ(Run(DO_PREPARE), 0);
  const auto& c = CurrentMeter()->Context();
  EXPECT_EQ(c.page_count, 8);
  EXPECT_EQ(std::vector<int>(c.page_table, c.page_table + 9), (std::vector<int>{30, 30, 30, 10, 30, 30, 30, 10, 0}));
  MeterBridgeEntry(DO_FINISH, &r_);
  // Five pages a copy, two copies: the table cannot hold them.
  SetTexts(Gradation(100), Settings(20));
  Fill();
  r_.ChartInfo.Copies = 2;
  EXPECT_EQ(Run(DO_PREPARE), -11);
}

// Both demo messages must have been shown and demo mode switched on, although the run itself ends
// with -11 because spectral measurement is asked for.
TEST_F(MeterFlow, DemoLabTargetsWithSpectralMeasurement) {
  r_.LiveMeasurement = 0;
  r_.ColorimetryMethod = 0;
  EXPECT_EQ(Run(DO_PREPARE), -11);
  ASSERT_EQ(Meter().messages.size(), 2u);
  EXPECT_EQ(Meter().messages[0], u"Demo mode");
  EXPECT_EQ(Meter().messages[1].substr(0, 5), u"デモモード");
  EXPECT_TRUE(TheApp()->IsDemoMode());
}

TEST_F(MeterFlow, WholeMeasurementWithTheModelAndTwoCopies) {
  SetTexts(Gradation(100), Settings(30));
  Fill();
  r_.ChartInfo.Copies = 2;
  ASSERT_EQ(Run(DO_FILEOUT), 0);
  ASSERT_EQ(Meter().identify_results.size(), 8u);
  // The expected digits of the pages name their page within the chart.
  EXPECT_NE(Meter().expected_digits[0], Meter().expected_digits[1]);
  EXPECT_EQ(r_.DetailFlags & 0x2000, 0u);
  // Measured as expected: set C equals the model's targets.
  for (std::uint32_t i = 0; i < r_.TargetCount; ++i)
    for (int k = 0; k < 3; ++k) ASSERT_NEAR(r_.MeasuredData[i][k], r_.TargetData[i][k], 1e-4) << i;
  const std::u16string path = out_path_;
  NCBDataRef ref = calibtest::PathRef(path);
  CMeasFile back;
  ASSERT_EQ(back.Read(&ref, u"LAB_L\tLAB_A\tLAB_B"), 0);
  // Two copies of 100 sets were measured, yet the file has 100 rows, since the copies are averaged
  // into one value per set.
  EXPECT_EQ(back.GetRowCount(), 100);
  MeasChartInfo chart{};
  ASSERT_TRUE(back.GetChartInfo(&chart));
  EXPECT_EQ(zel::ToUtf8(chart.chart_id).size(), 7u);
  EXPECT_EQ(zel::ToUtf8(chart.preset), "P001");
}

TEST_F(MeterFlow, IdentificationRowDirectionAndPreset) {
  // [IDPatch] OrderX 1 against [Patch] OrderX 0: the row runs backward.
  const struct {
    int id_order_x;
    bool backward;
  } cases[] = {{0, false}, {1, true}};
  for (const auto& c : cases) {
    SetTexts(Gradation(40), Settings(204, c.id_order_x));
    Fill();
    ASSERT_EQ(Run(DO_PREPARE), 0);
    auto& ctx = CurrentMeter()->Context();
    // IdentificationStep is called directly here, so the test itself has to size the checks and
    // set the settings and the page.
    ctx.checks.assign(static_cast<std::size_t>(ctx.cells), CheckRecord{});
    ctx.settings = CurrentMeter()->Settings();
    ctx.page = 1;
    ASSERT_EQ(CurrentMeter()->IdentificationStep(&ctx), 0);
    const auto& duty = ctx.settings->Duty();
    for (int i = 0; i < 17; ++i) {
      const int digit = ctx.expected_digits[i] - u'0';
      // In the backward case digit 0 lies in cell 16 and digit 16 in cell 0. A digit of 3 expects
      // the L* of Num3, which is 89.
      const auto& rec = ctx.checks[c.backward ? 16 - i : i];
      ASSERT_EQ(rec.lab[0], duty[digit][4]) << i;
      ASSERT_EQ(rec.kind, kCheckNone);
    }
    EXPECT_EQ(std::u16string(ctx.id_prefix), u"3310111");
    MeterBridgeEntry(DO_FINISH, &r_);
  }
  // A preset with a hexadecimal letter has no identification: -11.
  SetTexts(Gradation(40), Settings(204));
  Fill();
  zel::U16Copy(r_.PresetId, 32, u"P00a");
  EXPECT_EQ(Run(DO_START), -11);
}

TEST_F(MeterFlow, CopiesAreAveragedSetBySet) {
  // Three copies of two pages each; each copy reads 3 L* more than the one
  // before it, so every set's mean lies 3 above its first reading.
  SetTexts(Gradation(50), Settings(30));
  Fill();
  r_.ChartInfo.Copies = 3;
  ASSERT_EQ(Run(DO_PREPARE), 0);
  ASSERT_EQ(CurrentMeter()->Context().page_count, 6);
  Sheet sheet;
  for (int page = 1; page <= 6; ++page) {
    // Fifty sets fill pages of 30 and 20, so page 4 is the second page of the second copy: within
    // is 1, copy is 1, and its first patch is target 30.
    const int within = (page - 1) % 2, copy = (page - 1) / 2;
    for (int j = 0; j < CurrentMeter()->Context().page_table[page - 1]; ++j) {
      SheetCell& cell = sheet[page][17 + j];
      for (int k = 0; k < 3; ++k) cell.lab[k] = r_.TargetData[within * 30 + j][k];
      // The copies read 0, 3 and 6 above the target, which averages to 3. The identification cells
      // are left out of the sheet and so keep their expected colours.
      cell.lab[0] += 3.0 * copy;
    }
  }
  Meter().sheet = &sheet;
  // The run was stopped after DO_PREPARE because the sheet is built from the page table and
  // targets which that command fills in. The local sheet must live until this call returns.
  ASSERT_EQ(MeterBridgeEntry(DO_START, &r_), 0);
  for (std::uint32_t i = 0; i < r_.TargetCount; ++i) {
    ASSERT_NEAR(r_.MeasuredData[i][0], r_.TargetData[i][0] + 3.0f, 1e-3) << i;
    ASSERT_NEAR(r_.MeasuredData[i][1], r_.TargetData[i][1], 1e-4) << i;
  }
}

TEST_F(MeterFlow, AnotherPrinterIsRefusedUnlessTheUserAccepts) {
  SetTexts(Gradation(40), Settings(204));
  // The sheet shows the identification row of another printer's chart.
  Sheet sheet;
  {
    ASSERT_EQ(Run(DO_PREPARE), 0);
    auto& c = CurrentMeter()->Context();
    NCQRequest other = r_;
    zel::U16Copy(other.PrinterSerial, 33, u"QM8200-999999");
    c.checks.assign(static_cast<std::size_t>(c.cells), CheckRecord{});
    // The context borrows the altered copy just for this step, to get the other serial's colours.
    // It must point back to r_ before DO_FINISH and before the copy goes out of scope.
    c.request = &other;
    c.settings = CurrentMeter()->Settings();
    c.page = 1;
    ASSERT_EQ(CurrentMeter()->IdentificationStep(&c), 0);
    // Only the 17 identification cells go onto the sheet, so the patches still read as expected
    // and nothing but the identification can cause a refusal.
    for (int i = 0; i < 17; ++i)
      for (int k = 0; k < 3; ++k) sheet[1][i].lab[k] = c.checks[i].lab[k];
    c.request = &r_;
    MeterBridgeEntry(DO_FINISH, &r_);
  }
  Meter().sheet = &sheet;
  // Without permission the chart is refused even with answer 1, and message kind 2 is shown. With
  // permission kind 1 is shown, and the answer decides: 1 goes on, 2 refuses. The detail flag
  // 0x2000 stays set even when the user accepts.
  const struct {
    std::uint8_t allow;
    int answer;
    int expected;
    int kind;
  } cases[] = {{0, 1, -18, 2}, {1, 2, -18, 1}, {1, 1, 0, 1}};
  for (const auto& c : cases) {
    Fill();
    r_.AllowDifferentIdentify = c.allow;
    Meter().chart_answer = c.answer;
    Meter().chart_messages.clear();
    EXPECT_EQ(Run(DO_START), c.expected);
    EXPECT_EQ(r_.DetailFlags, 0x2000u);
    EXPECT_EQ(Meter().chart_messages, std::vector<int>{c.kind});
    MeterBridgeEntry(DO_FINISH, &r_);
  }
}

}  // namespace
}  // namespace zel::meter::test
