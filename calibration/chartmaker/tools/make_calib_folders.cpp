// make_calib_folders: writes the installed colour calibration folders from
// the installed chart files: per instrument its base chart, and for every
// medium of the media property file in both print modes, for the group
// ("All") and the single medium ("Each"), the chart's gradation and
// settings, the target (what the nominal printer prints, as the instrument
// measures it) and identity conversion parameters for extended corrections;
// the iSis reader's chart parameters beside its base chart.
//
//   make_calib_folders <chart files folder> <media property file> <output folder>
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "calibration/chartsim/printer_model.h"
#include "calibration/chartsim/target_file.h"
#include "calibration/chartmaker/tools/utf16_text.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

struct Instrument {
  const char* name;        // folder name
  const char* files;       // prefix of its chart files
  const char* base_chart;  // its base chart's file name
  const char* settings;
  const char* measured_by;  // the measurement files' INSTRUMENTATION
};
// The i1 with its UV cut filter prints and reads the i1's chart.
const Instrument kInstruments[] = {
    {"i1", "i1", "i1_BaseChart_C5_Heron.tif", "i1_TiffSettings_C5_Heron.ini", "Eye-One Pro"},
    {"i1(UV Cut)", "i1", "i1_BaseChart_C5_Heron.tif", "i1_TiffSettings_C5_Heron.ini", "Eye-One Pro"},
    {"i1iSis", "i1iSis", "i1iSis_BaseChart_C5_Samp.tif", "i1iSis_TiffSettings_C5_Samp.ini", "Eye-One iSis"},
    {"i1Pro2", "i1Pro2", "i1Pro2_BaseChart_C5_Samp.tif", "i1Pro2_TiffSettings_C5_Samp.ini", "Eye-One Pro"},
};
constexpr int kChartRows = 13;  // rows of the staged charts (NumY of their settings)

using zel::chart::tools::WriteUtf16;

// Conversion parameters whose factors are all 1: the extended correction
// equals the base correction. Six tables (one per ink) of 256 entries, the
// entries of a correction table.
bool WriteIdentityConvertParam(const fs::path& path) {
  constexpr std::uint16_t kTables = 6, kEntries = 256;
  std::vector<unsigned char> bytes(48 + std::size_t{kTables} * kEntries * sizeof(double), 0);
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<unsigned char>(v & 0xFF);
    bytes[at + 1] = static_cast<unsigned char>(v >> 8);
  };
  put16(4, 256);  // entry count check
  put16(8, kTables);
  put16(10, kEntries);
  put16(12, 1);  // kind
  for (std::uint16_t t = 0; t < kTables; ++t) put16(16 + 2u * t, t);
  const double one = 1.0;
  for (std::size_t i = 0; i < std::size_t{kTables} * kEntries; ++i)
    std::memcpy(bytes.data() + 48 + i * sizeof(double), &one, sizeof one);  // little-endian host
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The iSis reader's chart: 13 rows of 17 patches of 220 pixels at 720 dpi
// (7.76 mm), on a 6-inch (152.4 mm) sheet; bar and marker distances as the
// reader's chart guide draws them.
std::string Extension() {
  return "NumberOfRows=13\nNumberOfColumns=17\nChartSizeX=152.4\nPatchSizeX=7.76\nPatchSizeY=7.76\n"
         "BarSizeX=3.0\nBarSizeY=3.0\nDistancePaperEdgeToBar=8.0\nDistBarToFirstLine=10.0\n"
         "MarkersDistance=5.0\nMarkerPatchDistance=2.0\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_calib_folders <chart files folder> <media property file> <output folder>\n");
    return 2;
  }
  const fs::path files = argv[1], out = argv[3];
  pugi::xml_document media_doc;
  if (!media_doc.load_file(argv[2])) {
    std::fprintf(stderr, "make_calib_folders: cannot read %s\n", argv[2]);
    return 1;
  }
  // The media IDs in file order, each once.
  std::vector<int> media;
  std::set<int> seen;
  for (pugi::xml_node m : media_doc.child("media_property").children("media")) {
    const int id = m.attribute("id").as_int(-1);
    if (id >= 0 && seen.insert(id).second) media.push_back(id);
  }
  if (media.empty()) {
    std::fprintf(stderr, "make_calib_folders: no media in %s\n", argv[2]);
    return 1;
  }
  const zel::chartsim::PrinterModel nominal = zel::chartsim::NominalPrinter();
  std::error_code ec;
  for (const Instrument& in : kInstruments) {
    const fs::path folder = out / in.name;
    fs::create_directories(folder, ec);
    fs::copy_file(files / in.base_chart, folder / "BaseChart.tif", fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "make_calib_folders: %s: %s\n", in.base_chart, ec.message().c_str());
      return 1;
    }
    const fs::path gradation = files / (std::string(in.files) + "_Gradation_C5_Samp.txt");
    for (const char* group : {"All", "Each"})
      for (int id : media)
        for (const char* mode : {"Standard", "Quality"}) {
          char code[8];
          std::snprintf(code, sizeof code, "%02x", id & 0xFF);
          const fs::path target = folder / group / code / mode;
          fs::create_directories(target, ec);
          fs::copy_file(gradation, target / "Grad.bin", fs::copy_options::overwrite_existing, ec);
          if (!ec)
            fs::copy_file(files / in.settings, target / "TiffSettings.ini", fs::copy_options::overwrite_existing,
                          ec);
          zel::chartsim::TargetFileOptions options;
          options.instrument = in.measured_by;
          options.row_length = kChartRows;
          std::string error;
          if (ec || zel::chartsim::WriteTargetFile(gradation.string(), (target / "Target.bin").string(), nominal,
                                                   options, &error) != 0 ||
              !WriteIdentityConvertParam(target / "ConvertParam.bin")) {
            std::fprintf(stderr, "make_calib_folders: cannot fill %s %s\n", target.c_str(),
                         ec ? ec.message().c_str() : error.c_str());
            return 1;
          }
        }
  }
  if (!WriteUtf16(out / "i1iSis" / "Extension.ini", Extension())) {
    std::fprintf(stderr, "make_calib_folders: cannot write Extension.ini\n");
    return 1;
  }
  return 0;
}
