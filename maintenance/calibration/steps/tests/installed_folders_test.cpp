// The installed colour calibration folders the steps name, as the build
// made them: per instrument the base chart, per medium of the media
// property file and mode the default targets, read by independent readers
// and by the plug-ins' own parsers.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "calibration/calibbuilder/calib_converter.h"
#include "calibration/chartsim/printer_model.h"
#include "calibration/meterbridge/tests/meas_file_reader.h"
#include "platform/text.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

namespace zel::calib {
namespace {

namespace fs = std::filesystem;

const fs::path kFolders = zel::test::BuildDir() / CALIB_FOLDERS_DIR / "ColorCalibration";
const fs::path kFlat = zel::test::BuildDir() / CHART_FILES_DIR;

// Media codes ("%02x" of the low byte) of the media property file.
std::set<std::string> MediaCodes() {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file((test::SourceDir() / "data/Controller/MediaProperty.xml").c_str()));
  std::set<std::string> codes;
  for (pugi::xml_node m : doc.child("media_property").children("media")) {
    char code[8];
    std::snprintf(code, sizeof code, "%02x", m.attribute("id").as_int() & 0xFF);
    codes.insert(code);
  }
  return codes;
}

std::set<std::string> Subfolders(const fs::path& p) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(p))
    if (e.is_directory()) names.insert(e.path().filename().string());
  return names;
}

TEST(InstalledCalibrationFolders, EveryInstrumentMediumAndMode) {
  const struct {
    const char* instrument;
    const char* files;  // prefix of the flat chart files it uses
    const char* base;
    const char* measured_by;
  } instruments[] = {
      {"i1", "i1", "i1_BaseChart_C5_Heron.tif", "Eye-One Pro"},
      {"i1(UV Cut)", "i1", "i1_BaseChart_C5_Heron.tif", "Eye-One Pro"},
      {"i1iSis", "i1iSis", "i1iSis_BaseChart_C5_Samp.tif", "Eye-One iSis"},
      {"i1Pro2", "i1Pro2", "i1Pro2_BaseChart_C5_Samp.tif", "Eye-One Pro"},
  };
  const std::set<std::string> codes = MediaCodes();
  ASSERT_TRUE(codes.count("10")) << "the lower roll's medium 16";
  const auto paper = chartsim::LabOf(chartsim::NominalPrinter().paper);
  for (const auto& in : instruments) {
    SCOPED_TRACE(in.instrument);
    const fs::path folder = kFolders / in.instrument;
    EXPECT_EQ(test::ReadFile(folder / "BaseChart.tif"), test::ReadFile(kFlat / in.base));
    EXPECT_EQ(Subfolders(folder), (std::set<std::string>{"All", "Each"}));
    const std::string grad = test::ReadFile(kFlat / (std::string(in.files) + "_Gradation_C5_Samp.txt"));
    const std::string settings = test::ReadFile(
        kFlat / (std::string(in.files) + (std::string(in.files) == "i1" ? "_TiffSettings_C5_Heron.ini"
                                                                          : "_TiffSettings_C5_Samp.ini")));
    for (const char* group : {"All", "Each"}) {
      EXPECT_EQ(Subfolders(folder / group), codes) << group;
      for (const std::string& code : codes)
        for (const char* mode : {"Standard", "Quality"}) {
          const fs::path target = folder / group / code / mode;
          SCOPED_TRACE(target.string());
          EXPECT_EQ(test::ReadFile(target / "Grad.bin"), grad);
          EXPECT_EQ(test::ReadFile(target / "TiffSettings.ini"), settings);
          CCalibConverter convert;
          ASSERT_EQ(convert.Load(target / "ConvertParam.bin"), 0);
          EXPECT_EQ(convert.TableCount(), 6);
          EXPECT_EQ(convert.EntriesPerTable(), 256);
        }
    }
    // The target as an independent reader sees it: the header the
    // measurement bridge checks, and the paper as the nominal printer.
    const auto reading = test::ReadMeasFileIndependently(folder / "Each" / "10" / "Standard" / "Target.bin");
    ASSERT_EQ(reading.status, 0);
    EXPECT_EQ(reading.values.at("INSTRUMENTATION"), in.measured_by);
    EXPECT_EQ(reading.values.at("LGOROWLENGTH"), "13");
    const std::vector<std::string>& source = reading.value_fields.at("MEASUREMENT_SOURCE");
    ASSERT_EQ(source.size(), 4u);
    EXPECT_EQ(source[0], "Filter=No");
    EXPECT_EQ(source[1], "Illumination=D50");
    EXPECT_EQ(source[2].rfind("ObserverAngle=2", 0), 0u) << "2 degrees";
    EXPECT_EQ(source[3], "WhiteBase=Abs");
    ASSERT_EQ(reading.columns.size(), 37u);
    ASSERT_EQ(reading.rows.size(), 193u);
    chartsim::Spectrum white{};
    for (int b = 0; b < chartsim::kBands; ++b) white[b] = std::stof(reading.rows[0][1 + b]);
    const auto lab = chartsim::LabOf(white);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(lab[i], paper[i], 0.01);
  }
}

// Identity conversion parameters: the extended correction equals the base.
TEST(InstalledCalibrationFolders, ConversionParametersAreTheIdentity) {
  CCalibConverter convert;
  ASSERT_EQ(convert.Load(kFolders / "i1" / "All" / "10" / "Quality" / "ConvertParam.bin"), 0);
  std::vector<std::uint16_t> in(256), out(256);
  for (int j = 0; j < 256; ++j) in[j] = static_cast<std::uint16_t>((j * 37) % 4081);
  for (int position = 0; position < 6; ++position) {
    ASSERT_EQ(convert.Apply(position, in.data(), out.data(), 256), 0) << position;
    EXPECT_EQ(out, in) << position;
  }
}

// The iSis reader's chart parameters: UTF-16, the keys in the order the
// reader looks for them, the staged chart's 13 rows of 17 patches.
TEST(InstalledCalibrationFolders, IsisChartParameters) {
  const std::string bytes = test::ReadFile(kFolders / "i1iSis" / "Extension.ini");
  ASSERT_GE(bytes.size(), 2u);
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::u16string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  std::vector<std::string> keys;
  std::string utf8 = ToUtf8(text);
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t end = utf8.find("\r\n", at);
    const std::string line = utf8.substr(at, end - at);
    keys.push_back(line);
    at = end == std::string::npos ? utf8.size() : end + 2;
  }
  const char* const order[] = {"NumberOfRows",       "NumberOfColumns", "ChartSizeX",         "PatchSizeX",
                               "PatchSizeY",         "BarSizeX",        "BarSizeY",           "DistancePaperEdgeToBar",
                               "DistBarToFirstLine", "MarkersDistance", "MarkerPatchDistance"};
  ASSERT_EQ(keys.size(), std::size(order));
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].substr(0, keys[i].find('=')), order[i]);
  EXPECT_EQ(keys[0], "NumberOfRows=13");
  EXPECT_EQ(keys[1], "NumberOfColumns=17");
}

}  // namespace
}  // namespace zel::calib
