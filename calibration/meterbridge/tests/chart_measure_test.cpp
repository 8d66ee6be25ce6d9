// A chart made by libChartMaker.so from the installed i1 files, "printed"
// by the chart simulator and measured through the entry with the stand-in
// instrument; the measurement file is checked by an independent reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "calibration/chartmaker/chart_id.h"
#include "calibration/chartsim/chart_sheet.h"
#include "calibration/datafiles/meas_file.h"
#include "calibration/datafiles/printer_base_info.h"
#include "calibration/datafiles/tests/calib_test_files.h"
#include "calibration/meterbridge/tests/test_meter.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "calibration/meterbridge/tests/meas_file_reader.h"
#include "testsupport/child.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace zel::meter::test {
namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own temporary install folder, builds and reads charts with
// child programs, and sends the measuring commands through MeterBridgeEntry. Tests make a sheet
// first, point Meter().sheet at cells that outlive the measurement, then fill a request and run
// it.
class ChartMeasure : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path modules = InstallFolder() / "Operator" / "ZELModules.ini";
    fs::create_directories(modules.parent_path());
    std::vector<ProfileEntry> entries = {
        {u"Maintenance", u"ZELCB", u"ColorBase"},
        {u"Maintenance", u"ZELCBChart", u"libChartMaker.so"},
        {u"Maintenance", u"ZELCBLibTiff", u"libChartTiff.so"},
    };
    ASSERT_TRUE(ProfileWriteEntries(modules, entries, true));
    color_base_ = InstallFolder() / "Maintenance" / "ColorBase";
    fs::create_directories(color_base_);
    // The two libraries are copied under the names that the ini entries above give, inside the
    // folder named by ZELCB.
    fs::copy_file(zel::test::BuildDir() / CHART_MAKER_PLUGIN, color_base_ / "libChartMaker.so");
    fs::copy_file(zel::test::BuildDir() / CHART_TIFF_SHIM, color_base_ / "libChartTiff.so");
    files_ = zel::test::BuildDir() / CHART_FILES_DIR;
    // Meter() is shared by all tests in the process, so it is reset here. This also drops the
    // sheet pointer to a previous test's local cells.
    Meter() = TestSetup{};
    Meter().support = root_.path() / "support";
    fs::create_directories(Meter().support);
    std::ofstream(Meter().support / "nvcbLabProfile.icm") << "profile";
    fs::create_directories(root_.path() / "res");
    std::ofstream(root_.path() / "res" / "MeterBridge.xml") << "<Root/>";
    TheApp()->SetExtraFactory(&MakeTestMeter);
  }
  void TearDown() override {
    // The plug is released before its factory is removed, so the next test starts with neither.
    TheApp()->ReleasePlug();
    TheApp()->SetExtraFactory(nullptr);
  }

  // Collects output until ReadLine yields nothing, either at the end of the output or after 120
  // seconds without a line. An exit code of -1 means the child gave none in time.
  std::vector<std::string> Run(const std::vector<std::string>& argv, int* exit_code) {
    zel::test::Child child(argv);
    std::vector<std::string> lines;
    while (auto line = child.ReadLine(std::chrono::seconds(120))) lines.push_back(*line);
    *exit_code = child.Wait(std::chrono::seconds(120)).value_or(-1);
    return lines;
  }
  std::string File(const char* name) { return (files_ / name).string(); }

  // Makes page 1 of the calibration chart for a serial and reads it as the
  // printer model prints it.
  void MakeSheet(const std::string& serial, chartsim::ChartSheet* sheet) {
    // The image is named after the serial, and the raw image test opens it again by that name. The
    // ASSERT macros here only leave this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    const std::string tif = (root_.path() / (serial + ".tif")).string();
    int code = -1;
    ASSERT_EQ(Run({(zel::test::BinDir() / "calibhost").string(), "chart", "3", "720", "i1",
                   File("i1_BaseChart_C5_Heron.tif"), File("i1_Gradation_C5_Samp.txt"),
                   File("i1_TiffSettings_C5_Heron.ini"), (color_base_ / "libChartTiff.so").string(), serial, "P001",
                   tif},
                  &code),
              std::vector<std::string>{"NCBMakeChart: 0"});
    const std::string out = (root_.path() / (serial + ".sheet")).string();
    ASSERT_EQ(Run({(zel::test::BinDir() / "chartsim").string(), "sheet", tif, File("i1_TiffSettings_C5_Heron.ini"),
                   out},
                  &code)
                  .size(),
              1u);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(chartsim::ReadSheet(out, sheet));
  }

  // Builds a complete request for serial SN345678 on an "i1" device. The paths are kept in fixture
  // members, not locals, so they are still alive when later commands use the references. target_
  // must be set before the call; when it is empty the request carries no target file.
  void FillRequest(NCQRequest& r, std::uint32_t colorimetry) {
    r = NCQRequest{};
    r.Magic = kNCQMagic;
    r.Version = kNCQVersion;
    r.ColorimetryMethod = colorimetry;
    r.LiveMeasurement = 1;
    r.CheckMeasuredValues = 1;
    r.ChartInfo = {0, 3, 1, 3, 720, 720, {}, 1, 1};
    zel::U16Copy(r.ChartInfo.DeviceName, 64, u"i1");
    zel::U16Copy(r.PresetId, 32, u"P001");
    zel::U16Copy(r.PrinterSerial, 33, u"SN345678");
    grad_ = zel::ToUtf16(File("i1_Gradation_C5_Samp.txt"));
    settings_ = zel::ToUtf16(File("i1_TiffSettings_C5_Heron.ini"));
    out_ = zel::ToUtf16((root_.path() / "Measure.txt").string());
    r.GradationRef = calibtest::PathRef(grad_);
    r.TiffSettingsRef = calibtest::PathRef(settings_);
    r.MeasureFileRef = calibtest::PathRef(out_);
    if (!target_.empty()) r.TargetMeasureRef = calibtest::PathRef(target_);
    r.TemperatureUnit = 1;
    r.Temperature = 24;
    r.Humidity = 45;
    r.HueAngleLimit = 25;
    r.ColorDifferenceLimit = 10;
    zel::U16Copy(r.Language, 3, u"en");
    zel::U16Copy(r.Country, 3, u"US");
    zel::U16Copy(r.ResourceFolder, 260, zel::ToUtf16((root_.path() / "res").string()));
    zel::U16Copy(r.ResourceFile, 260, u"MeterBridge.xml");
  }

  // Commands 1 to 4 while each answers 0, then 5.
  int Measure(NCQRequest& r) {
    int rc = 0;
    for (int c = DO_PARAMETER; c <= DO_FILEOUT && rc == 0; ++c) rc = MeterBridgeEntry(c, &r);
    // DO_FINISH is sent even after a failed command, so the entry can end its job. The first
    // failure is still the code returned, and the finish code counts only when all else succeeded.
    const int finish = MeterBridgeEntry(DO_FINISH, &r);
    return rc != 0 ? rc : finish;
  }

  zel::test::MeasFileReading ReadIndependently(const fs::path& file) {
    zel::test::MeasFileReading o = zel::test::ReadMeasFileIndependently(file);
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(o.status, 0) << "the reader ran and read the file";
    return o;
  }

  zel::test::TempRoot root_;
  fs::path color_base_, files_;
  std::u16string grad_, settings_, out_, target_;
};

// S3 of ChartMaker's code for the chart's code, preset and serial.
std::u16string ChartMakerDigits(const char16_t* serial) {
  NCBChartRequest req{};
  req.ChartInfo = {0, 3, 1, 3, 720, 720, {}, 1, 1};
  zel::U16Copy(req.ChartInfo.DeviceName, 64, u"i1");
  zel::U16Copy(req.PresetId, 32, u"P001");
  zel::U16Copy(req.PrinterSerial, 33, serial);
  char16_t code[16] = {};
  CHeronPBInfo info;
  // The digits come from the chart maker's own steps, which must run in this order: the code goes
  // into the identification, and packing it yields s3. The test can then compare them with what
  // the meter side expected, without a fixed string.
  EXPECT_EQ(info.MakeCode(&req.ChartInfo, code, 16), 0);
  chart::ChartIdentification id;
  EXPECT_EQ(chart::ComposeIdentification(code, req, &id), 0);
  EXPECT_EQ(chart::PackIdentification(&id), 0);
  return zel::U16Field(id.s3, 32);
}

TEST_F(ChartMeasure, SpectralAndLabFilesOfAPrintedChart) {
  chartsim::ChartSheet sheet;
  ASSERT_NO_FATAL_FAILURE(MakeSheet("SN345678", &sheet));
  ASSERT_EQ(sheet.num_y, 13);
  Sheet cells;
  for (const auto& [page, positions] : sheet.pages)
    for (const auto& [cell, p] : positions) {
      cells[page][cell].spectrum.assign(p.spectrum.begin(), p.spectrum.end());
      for (int k = 0; k < 3; ++k) cells[page][cell].lab[k] = p.lab[k];
    }
  // The meter holds only a pointer, so cells must live until the last measurement below.
  Meter().sheet = &cells;

  // Spectral measurement needs spectral targets: the nominal printer's.
  const fs::path target = root_.path() / "Target.txt";
  int code = -1;
  Run({(zel::test::BinDir() / "chartsim").string(), "target", File("i1_Gradation_C5_Samp.txt"), "spectral",
       target.string(), "--row-length", "13"},
      &code);
  ASSERT_EQ(code, 0);
  const struct {
    std::uint32_t colorimetry;
    bool with_target;
  } cases[] = {{0, true}, {1, false}};
  // Both cases run on the same printed sheet and write the same Measure.txt: first spectral values
  // with a target file, then Lab values without one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colorimetry);
    target_ = c.with_target ? zel::ToUtf16(target.string()) : u"";
    // The recorder lists grow with each run. Clearing them lets the checks below ask for exactly
    // one identification per case.
    Meter().identify_results.clear();
    Meter().expected_digits.clear();
    NCQRequest r;
    FillRequest(r, c.colorimetry);
    ASSERT_EQ(Measure(r), 0);
    ASSERT_EQ(Meter().expected_digits.size(), 1u);
    EXPECT_EQ(Meter().expected_digits[0], ChartMakerDigits(u"SN345678"));
    EXPECT_EQ(Meter().identify_results, std::vector<int>{0});

    const fs::path file = root_.path() / "Measure.txt";
    const zel::test::MeasFileReading o = ReadIndependently(file);
    EXPECT_EQ(o.items.at("bom"), "1");
    EXPECT_EQ(o.items.at("crlf_only"), "1");
    // The size is checked from three sides: the figure written in the file, the reader's own byte
    // count and the file system's size.
    EXPECT_EQ(o.items.at("file_size"), o.items.at("bytes"));
    EXPECT_EQ(std::stoul(o.items.at("bytes")), fs::file_size(file));
    const std::vector<std::string> order = {
        "FILE_SIZE", "LGOROWLENGTH", "CREATED", "INSTRUMENTATION", "MEASUREMENT_SOURCE", "KEYWORD", "CHARTID",
        "PRESETNO", "SERIALNO", "TEMPERATURE_UNIT", "TEMPERATURE", "HUMIDITY", "BEGIN_DATA_FORMAT",
        "END_DATA_FORMAT", "NUMBER_OF_SETS", "BEGIN_DATA", "END_DATA"};
    EXPECT_EQ(o.keywords, order);
    EXPECT_EQ(o.items.at("sets"), "193");
    ASSERT_EQ(o.rows.size(), 193u);
    EXPECT_EQ(o.values.at("CHARTID"), "3310111");
    EXPECT_EQ(o.values.at("SERIALNO"), "SN345678");
    EXPECT_EQ(o.values.at("LGOROWLENGTH"), "13");
    const auto& page = cells.at(1);
    for (int k = 0; k < 193; ++k) {
      const auto& row = o.rows[k];
      ASSERT_EQ(row[0], std::to_string(k + 1));
      // The identification row takes cells 0 to 16, so set 1 is read from cell 17 and set 193 from
      // cell 209.
      const auto& p = page.at(17 + k);  // the patches follow the identification row
      if (c.colorimetry == 0) {
        // A spectral row is the set number followed by 36 bands. These are compared as text with
        // six decimals, so the number format is tested along with the value.
        ASSERT_EQ(row.size(), 37u);
        for (int b = 0; b < 36; ++b) {
          char expect[32];
          std::snprintf(expect, sizeof expect, "%.6f", static_cast<double>(p.spectrum[b]));
          ASSERT_EQ(row[1 + b], expect) << "set " << k << " band " << b;
        }
      } else {
        // A Lab row is the set number and three values, compared as numbers within 0.005.
        ASSERT_EQ(row.size(), 4u);
        for (int i = 0; i < 3; ++i) ASSERT_NEAR(std::stod(row[1 + i]), p.lab[i], 0.005) << "set " << k;
      }
    }
    // The library's reader reads the same header back.
    const std::u16string path = zel::ToUtf16(file.string());
    NCBDataRef ref = calibtest::PathRef(path);
    CMeasFile back;
    ASSERT_EQ(back.Read(&ref, u"LAB_L\tLAB_A\tLAB_B"), 0);
    MeasHeader h{};
    ASSERT_EQ(back.GetHeader(&h), 0);
    EXPECT_EQ(zel::ToUtf8(h.instrument), "Eye-One Pro");
    EXPECT_EQ(h.row_length, 13);
    EXPECT_EQ(h.illumination, 0);
    EXPECT_EQ(h.observer, 0);
    EXPECT_EQ(h.filter, 1);
    MeasChartInfo chart{};
    ASSERT_TRUE(back.GetChartInfo(&chart));
    EXPECT_EQ(zel::ToUtf8(chart.chart_id), "3310111");
    EXPECT_EQ(zel::ToUtf8(chart.preset), "P001");
    EXPECT_EQ(back.GetDataKind(), c.colorimetry == 0 ? CMeasFile::kSpectral : CMeasFile::kLab);
  }
}

// Converts the TIFF's pixels to the raw layout and expects the simulator to read exactly the same
// colours from both.
TEST_F(ChartMeasure, RawImageReadsLikeItsTiff) {
  chartsim::ChartSheet from_tiff;
  ASSERT_NO_FATAL_FAILURE(MakeSheet("SN345678", &from_tiff));
  chartsim::ChartImage image;
  std::string error;
  ASSERT_TRUE(chartsim::LoadTiff((root_.path() / "SN345678.tif").string(), &image, &error)) << error;
  // The printer's byte order: s0, NOT s4, s1, NOT s5, s2, s3.
  std::string raw(image.pixels.size(), '\0');
  // Six bytes make one pixel. Samples 10, 20, 30, 40, 50, 60 become 10, 205, 20, 195, 30, 40,
  // since the fifth and sixth are inverted and moved between the first three.
  for (std::size_t p = 0; p < image.pixels.size(); p += 6) {
    const std::uint8_t* s = &image.pixels[p];
    const std::uint8_t r[6] = {s[0], static_cast<std::uint8_t>(~s[4]), s[1], static_cast<std::uint8_t>(~s[5]), s[2], s[3]};
    std::memcpy(&raw[p], r, 6);
  }
  const fs::path img = root_.path() / "Chart.img";
  zel::test::WriteFile(img, raw);
  const std::string out = (root_.path() / "raw.sheet").string();
  int code = -1;
  // A raw file has no header to hold its dimensions, so width and height are passed on the command
  // line.
  Run({(zel::test::BinDir() / "chartsim").string(), "sheet", img.string(), File("i1_TiffSettings_C5_Heron.ini"), out,
       "--raw", std::to_string(image.width), std::to_string(image.height)},
      &code);
  ASSERT_EQ(code, 0);
  chartsim::ChartSheet from_raw;
  ASSERT_TRUE(chartsim::ReadSheet(out, &from_raw));
  // With equal counts, finding every TIFF cell in the raw sheet shows that both hold the same
  // cells; at() throws if one is absent.
  ASSERT_EQ(from_raw.pages.at(1).size(), from_tiff.pages.at(1).size());
  EXPECT_EQ(from_raw.pages.at(1).size(), 17u * 13u);
  for (const auto& [cell, p] : from_tiff.pages.at(1))
    for (int k = 0; k < 3; ++k) ASSERT_EQ(from_raw.pages.at(1).at(cell).lab[k], p.lab[k]) << cell;
}

// The sheet is made for SN999999 while the request names SN345678, so the commands must stop with
// a refusal at or before DO_START.
TEST_F(ChartMeasure, ChartOfAnotherPrinterIsRefused) {
  chartsim::ChartSheet sheet;
  ASSERT_NO_FATAL_FAILURE(MakeSheet("SN999999", &sheet));
  Sheet cells;
  for (const auto& [cell, p] : sheet.pages.at(1))
    for (int k = 0; k < 3; ++k) cells[1][cell].lab[k] = p.lab[k];
  Meter().sheet = &cells;
  NCQRequest r;
  FillRequest(r, 1);
  int rc = 0;
  // The loop ends at DO_START, so the command that writes the file is not sent. The last check
  // shows that neither the refusal nor DO_FINISH leaves a measurement file behind.
  for (int c = DO_PARAMETER; c <= DO_START && rc == 0; ++c) rc = MeterBridgeEntry(c, &r);
  EXPECT_EQ(rc, -18);
  EXPECT_EQ(r.DetailFlags, 0x2000u);
  EXPECT_EQ(Meter().chart_messages, std::vector<int>{2});
  // Finishing has to succeed after a refused chart as well, with its own code of 0 and not the
  // earlier -18.
  EXPECT_EQ(MeterBridgeEntry(DO_FINISH, &r), 0);
  EXPECT_FALSE(fs::exists(root_.path() / "Measure.txt"));
}

}  // namespace
}  // namespace zel::meter::test
