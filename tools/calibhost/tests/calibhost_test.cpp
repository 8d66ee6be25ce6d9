// calibhost against a test plug-in laid into the colour-base folder of a
// private machine root, found by its module ID.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using zel::test::Child;
using zel::test::TempRoot;

namespace {

void WriteUtf16(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << "\xFF\xFE";
  for (char16_t c : zel::ToUtf16(text)) {
    out.put(static_cast<char>(c & 0xFF));
    out.put(static_cast<char>(c >> 8));
  }
}

std::string Gradation() {
  std::string s = "INK_NUM\t6\nBEGIN_DATA_FORMAT\nCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm\nEND_DATA_FORMAT\n"
                  "NUMBER_OF_SETS\t7\nBEGIN_DATA\n0 0 0 0 0 0\n";
  for (int i = 0; i < 6; ++i) {
    for (int c = 0; c < 6; ++c) s += c == i ? "255 " : "0 ";
    s += "\n";
  }
  return s + "END_DATA\n";
}

std::string Lab(double shift) {
  std::string s = "BEGIN_DATA_FORMAT\nSampleID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 7\nBEGIN_DATA\n";
  for (int i = 0; i < 7; ++i) s += std::to_string(i + 1) + " " + std::to_string(90 - 10 * i + shift) + " 1.0 -1.0\n";
  return s + "END_DATA\n";
}

// A root whose module directory names the test plug-in as both plug-ins.
class CalibHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path modules = zel::InstallFolder() / "Operator" / "ZELModules.ini";
    fs::create_directories(modules.parent_path());
    std::vector<zel::ProfileEntry> entries = {
        {u"Maintenance", u"ZELCB", u"ColorBase"},
        {u"Maintenance", u"ZELCBCalibration", u"libCalibBuilder.so"},
        {u"Maintenance", u"ZELCBChart", u"libChartMaker.so"},
        {u"Maintenance", u"ZELCBColorimetric", u"libMeterBridge.so"},
        {u"Maintenance", u"ZELMaintenanceRes", u"MaintenanceResource"},
        {u"Maintenance", u"ZELMaintenanceImg", u"Image"},
    };
    ASSERT_TRUE(zel::ProfileWriteEntries(modules, entries, true));
    const fs::path folder = zel::InstallFolder() / "Maintenance" / "ColorBase";
    fs::create_directories(folder);
    const fs::path plugin = zel::test::LibDir() / "libcalibhost_test_plugin.so";
    fs::copy_file(plugin, folder / "libCalibBuilder.so");
    fs::copy_file(plugin, folder / "libChartMaker.so");
    fs::copy_file(plugin, folder / "libMeterBridge.so");
    work_ = root_.path() / "work";
    fs::create_directories(work_);
    WriteUtf16(work_ / "Grad.bin", Gradation());
    WriteUtf16(work_ / "TargetL.bin", Lab(0));
    WriteUtf16(work_ / "CorrectL.bin", Lab(2));
    WriteUtf16(work_ / "TiffSettings.ini",
               "[Chart]\nUnit=0\nWidth=10\nHeight=10\nPosX=0\nPosY=0\nNumX=4\nNumY=4\n"
               "[Patch]\nNum=3\nOffset=0\nOrderX=0\nOrderY=0\nDirection=0\n");
  }

  // Runs calibhost; its output lines and exit code.
  std::vector<std::string> Run(const std::vector<std::string>& args, int* exit_code) {
    std::vector<std::string> argv = {(zel::test::BinDir() / "calibhost").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    Child child(argv);
    std::vector<std::string> lines;
    while (auto line = child.ReadLine(std::chrono::seconds(60))) lines.push_back(*line);
    const auto code = child.Wait(std::chrono::seconds(60));
    *exit_code = code.value_or(-1);
    return lines;
  }

  std::string W(const char* name) const { return (work_ / name).string(); }

  TempRoot root_;
  fs::path work_;
};

TEST_F(CalibHostTest, CreatePassesTheFilesOfTheRoot) {
  int code;
  const auto lines = Run({"create", W("Grad.bin"), W("TargetL.bin"), W("CorrectL.bin"), W("out.clb"), "1"}, &code);
  ASSERT_EQ(lines, std::vector<std::string>{"NCBCreateCalib: 0"});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(zel::test::ReadFile(work_ / "out.clb"),
            "gradation " + W("Grad.bin") +
                " sets 7\ntarget 7\nmeasured 7\nsteps 33 33\ncolorimetry 1\nextra 1024\nextended 0\n");
}

TEST_F(CalibHostTest, CheckAndChartCommands) {
  int code;
  EXPECT_EQ(Run({"check", W("Grad.bin"), W("TargetL.bin"), W("CorrectL.bin")}, &code),
            (std::vector<std::string>{"NCBCheckCalib: 0", "delta E: 2.0000"}));
  EXPECT_EQ(Run({"chartnum", W("Grad.bin"), W("TiffSettings.ini")}, &code),
            (std::vector<std::string>{"NCBQueryChartNum: 0", "pages: 3"}));
  const auto chart = Run({"chart", "3", "720", "i1Pro2", W("BaseChart.tif"), W("Grad.bin"), W("TiffSettings.ini"),
                          W("libtiff.so"), "SN123456", "P1a2", W("chart.txt")},
                         &code);
  ASSERT_EQ(chart, std::vector<std::string>{"NCBMakeChart: 0"});
  const std::string out = zel::test::ReadFile(work_ / "chart.txt");
  EXPECT_NE(out.find("code 3380111\nbase " + W("BaseChart.tif") + "\nlibrary " + W("libtiff.so") + "\npreset P1a2\n"),
            std::string::npos);
  EXPECT_NE(out.find("info Ver.1.01, Model:QM-8200, SN:SN123456, Spectrometer:i1Pro2"), std::string::npos);
}

// The conversion to Lab: a Lab file is its own result; a spectral one of
// white patches is written as L* 100.
TEST_F(CalibHostTest, LabConvertsAMeasurement) {
  int code;
  EXPECT_EQ(Run({"lab", W("TargetL.bin"), W("out.txt"), W("Grad.bin")}, &code), std::vector<std::string>{W("TargetL.bin")});
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(fs::exists(work_ / "out.txt"));
  std::string spectral = "LGOROWLENGTH\t1\nINSTRUMENTATION\t\"Eye-One Pro\"\nBEGIN_DATA_FORMAT\nSampleID";
  for (int nm = 380; nm <= 730; nm += 10) spectral += "\tnm" + std::to_string(nm);
  spectral += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t2\nBEGIN_DATA\n";
  for (int row = 1; row <= 2; ++row) {
    spectral += std::to_string(row);
    for (int b = 0; b < 36; ++b) spectral += "\t1.000000";
    spectral += "\n";
  }
  WriteUtf16(work_ / "Spectral.txt", spectral + "END_DATA\n");
  EXPECT_EQ(Run({"lab", W("Spectral.txt"), W("out.txt"), W("missing.bin")}, &code), std::vector<std::string>{W("out.txt")});
  EXPECT_EQ(code, 0);
  const std::string out = zel::test::ReadFile(work_ / "out.txt");
  EXPECT_FALSE(out.empty());
  // With normalising the gradation is needed: a missing one, an empty result.
  EXPECT_EQ(Run({"lab", W("Spectral.txt"), W("out2.txt"), W("missing.bin"), "normalise"}, &code),
            std::vector<std::string>{""});
  EXPECT_EQ(code, 1);
}

// measure-step runs the calibration pages' measuring step: the request it
// forms reaches the plug-in, commands 1 to 4 while each answers 0, then 5.
TEST_F(CalibHostTest, MeasureStepFormsTheRequestOfTheCalibrationPages) {
  const std::string resources = (work_ / "ColorCalibration").string();
  const std::string targets = (work_ / "ColorCalibration" / "i1" / "Each" / "10" / "Standard").string();
  struct Case {
    const char* instrument;
    const char* kind;
    const char* dpi;
    const char* serial;
    int exit_code;
    std::string printed;
    std::string commands;
    std::string preset;     // empty: no measurement file
    std::string extension;
  };
  const std::vector<Case> cases = {
      {"i1", "3", "720", "QM82000042", 0, "MeasureColorPatch: 0 DetailFlags 0x00000010", "1 2 3 4 5", "P010", "none"},
      {"i1iSis", "4", "1440", "QM82000042", 0, "MeasureColorPatch: 0 DetailFlags 0x00000010", "1 2 3 4 5", "P011",
       resources + "/i1iSis/Extension.ini"},
      // The operator stops at DO_START: no file, DO_FINISH all the same.
      {"i1", "3", "720", "stop", 1, "MeasureColorPatch: 2 DetailFlags 0x00000010", "1 2 3 5", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instrument + std::string(" ") + c.serial);
    const fs::path out = work_ / (std::string("Measure-") + c.instrument + "-" + c.serial + ".bin");
    int code = -1;
    EXPECT_EQ(Run({"measure-step", c.instrument, c.kind, "16", c.dpi, resources, targets, W("TargetL.bin"),
                   out.string(), c.serial},
                  &code),
              std::vector<std::string>{c.printed});
    EXPECT_EQ(code, c.exit_code);
    EXPECT_EQ(zel::test::ReadFile(out.string() + ".log"), c.commands + "\n");
    if (c.preset.empty()) {
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    EXPECT_EQ(zel::test::ReadFile(out),
              "device " + std::string(c.instrument) + "\nkind " + c.kind + "\ndpi " + c.dpi + "\npreset " + c.preset +
                  "\nserial " + c.serial + "\nsettings " + targets + "/TiffSettings.ini\ngradation " + targets +
                  "/Grad.bin\ntarget " + W("TargetL.bin") + "\nextension " + c.extension +
                  "\nlive 1\ncolorimetry 0\nlanguage en-US\n");
  }
}

TEST_F(CalibHostTest, FailuresOfThePluginAndOfTheLookup) {
  int code;
  EXPECT_EQ(Run({"create", W("Grad.bin"), W("missing.bin"), W("CorrectL.bin"), W("out.clb")}, &code),
            std::vector<std::string>{"NCBCreateCalib: -4"});
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(fs::exists(work_ / "out.clb"));
  // Module 32 is not in this module directory.
  EXPECT_TRUE(Run({"--module", "32", "check", W("Grad.bin"), W("TargetL.bin"), W("CorrectL.bin")}, &code).empty());
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(Run({"bogus"}, &code).empty());
  EXPECT_EQ(code, 2);
}

}  // namespace
