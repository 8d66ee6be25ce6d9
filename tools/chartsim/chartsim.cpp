// chartsim: what an instrument reads from a chart printed by the printer
// model of calibration/chartsim.
//
//   chartsim sheet <chart.tif> <settings.ini> <sheet out> [--page N] [--model FILE]
//                  [--raw WIDTH HEIGHT]   (the chart is the printer's raw image)
//   chartsim target <gradation> <lab|spectral> <measurement out> [--instrument NAME]
//                   [--row-length N] [--model FILE]
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calibration/chartsim/chart_sheet.h"
#include "calibration/chartsim/target_file.h"
#include "calibration/datafiles/grad_file.h"
#include "calibration/datafiles/meas_file.h"
#include "platform/text.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: chartsim sheet <chart.tif> <settings.ini> <sheet out> [--page N] [--model FILE]"
               " [--raw WIDTH HEIGHT]\n"
               "       chartsim target <gradation> <lab|spectral> <measurement out> [--instrument NAME]"
               " [--row-length N] [--model FILE]\n");
  // 2 marks a wrong command line; failures to load or write make main return 1.
  return 2;
}

// The reference points into p and owns nothing, so the string must outlive it. The length is in
// bytes, two per UTF-16 unit and without the terminator: ten units give 20.
NCBDataRef PathRef(const std::u16string& p) {
  return NCBDataRef{1, 0, static_cast<std::uint32_t>(p.size() * 2), p.data()};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string model_file, instrument = "Eye-One Pro";
  int page = 1, row_length = 1;
  long raw_width = 0, raw_height = 0;
  std::vector<std::string> plain;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // An option lacking its value, or an unknown one, falls through to plain: "sheet a b c --page"
    // then has five words and ends in the usage text.
    if (args[i] == "--model" && i + 1 < args.size()) model_file = args[++i];
    else if (args[i] == "--page" && i + 1 < args.size()) page = std::atoi(args[++i].c_str());
    else if (args[i] == "--raw" && i + 2 < args.size()) {
      raw_width = std::atol(args[++i].c_str());
      raw_height = std::atol(args[++i].c_str());
    }
    else if (args[i] == "--instrument" && i + 1 < args.size()) instrument = args[++i];
    else if (args[i] == "--row-length" && i + 1 < args.size()) row_length = std::atoi(args[++i].c_str());
    else plain.push_back(args[i]);
  }
  // The command word and its three operands; options may stand anywhere among them.
  if (plain.size() != 4) return Usage();
  zel::chartsim::PrinterModel model = zel::chartsim::NominalPrinter();
  std::string error;
  // The model is loaded before the command word is looked at, so an unreadable model is reported
  // first even when the command is unknown.
  if (!model_file.empty() && !zel::chartsim::LoadModel(model_file, &model, &error)) {
    std::fprintf(stderr, "chartsim: %s\n", error.c_str());
    return 1;
  }
  if (plain[0] == "sheet") {
    // Kept in a named variable because ref points at its characters while Load runs.
    const std::u16string settings_path = zel::ToUtf16(plain[2]);
    NCBDataRef ref = PathRef(settings_path);
    CTiffSettings settings(0);
    if (settings.Load(&ref) != 0) {
      std::fprintf(stderr, "chartsim: cannot load %s\n", plain[2].c_str());
      return 1;
    }
    zel::chartsim::ChartImage image;
    // One positive raw dimension selects the raw reader, and then both must lie in 1 to 99999:
    // "--raw 500 0" fails instead of falling back to TIFF. Without --raw both are 0 and the chart
    // is read as TIFF. The range is tested before the casts to 32 bits.
    const bool loaded = raw_width > 0 || raw_height > 0
                            ? raw_width > 0 && raw_height > 0 && raw_width < 100000 && raw_height < 100000 &&
                                  zel::chartsim::LoadRaw(plain[1], static_cast<std::uint32_t>(raw_width),
                                                         static_cast<std::uint32_t>(raw_height), &image, &error)
                            : zel::chartsim::LoadTiff(plain[1], &image, &error);
    zel::chartsim::ChartSheet sheet;
    if (loaded) zel::chartsim::SimulatePage(image, settings, model, page, &sheet);
    // The first operand ends the condition when loading failed, so no empty sheet is written.
    // error is still empty when the raw range check or the write failed, hence the general
    // message.
    if (!loaded || !zel::chartsim::WriteSheet(plain[3], sheet)) {
      std::fprintf(stderr, "chartsim: %s\n", error.empty() ? "cannot read the chart or write the sheet" : error.c_str());
      return 1;
    }
    std::printf("cells: %zu\n", sheet.pages[page].size());
    return 0;
  }
  if (plain[0] == "target") {
    const bool lab = plain[2] == "lab";
    // The word is matched exactly: "Lab" is neither form and gives the usage text.
    if (!lab && plain[2] != "spectral") return Usage();
    zel::chartsim::TargetFileOptions options;
    options.lab = lab;
    options.instrument = instrument;
    options.row_length = row_length;
    // Zero is success here, unlike the bool results of the loaders above.
    if (zel::chartsim::WriteTargetFile(plain[1], plain[3], model, options, &error) != 0) {
      std::fprintf(stderr, "chartsim: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
