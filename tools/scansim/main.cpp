// scansim: prints and scans a page with known distortions and writes the
// scan (an 8-bit grey bottom-up BMP of the area) and a truth file with every
// applied value. The same seed gives the same bytes.
//
//   scansim (--page in.bmp | --chart correction|scale|check|id --params folder
//            [--config n] [--sheet n] [--id text] [--chart-out page.bmp])
//           --out scan.bmp [--truth truth.txt]
//           [--page-dpi N] [--scan-dpi N] [--scan-dpi-y N] [--area L,T,R,B]
//           [--skew deg] [--scale-x f] [--scale-y f] [--offset-x mm] [--offset-y mm]
//           [--travel px] [--travel-period mm] [--lamp f] [--bed-width mm]
//           [--noise sigma] [--dust n] [--dust-radius px] [--seed n]
//           [--head-gain g,g,...] [--feed rasters] [--division rows] [--division-shift s,s,...]
// A chart is drawn from the chart definition keys of configuration n of the
// parameter set in folder (plain or encrypted) at its print resolution
// (--page-dpi overrides it); the area defaults to the chart's scan area at
// the scan resolution.
// Exit 0 on success, 1 when a file cannot be read or written, 2 for a bad
// command line.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "scancorrect/chartscanner/encrypted_info.h"
#include "testsupport/scansim/chart.h"
#include "testsupport/scansim/print_model.h"
#include "testsupport/scansim/scan_model.h"
#include "testsupport/scansim/scan_page.h"

namespace {

bool ParseDouble(const char* s, double* out) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  // With an empty text end stays at s and *end is 0, so without the first test it would pass as 0.
  // errno is cleared above because strtod sets it but does not reset it.
  if (*s == 0 || *end != 0 || errno != 0 || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseU32(const char* s, std::uint32_t* out) {
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s, &end, 10);
  // strtoull takes a leading minus and wraps the value, hence the test of the first character. The
  // upper bound keeps the cast below from cutting bits: 4294967295 passes, 4294967296 does not.
  if (*s == 0 || *s == '-' || *end != 0 || errno != 0 || v > 0xFFFFFFFFull) return false;
  *out = std::uint32_t(v);
  return true;
}

// Replaces whatever the list held, so the last of several equal options counts.
bool ParseList(const char* s, std::vector<double>* out) {
  out->clear();
  std::string text(s);
  std::size_t pos = 0;
  // The bound is <= so that a comma at the end is seen: for "1," pos becomes 2, the text's size,
  // and the next turn gets an empty item, which ParseDouble refuses. An empty text fails the same
  // way in its first turn.
  while (pos <= text.size()) {
    const std::size_t comma = text.find(',', pos);
    const std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    double v = 0;
    if (!ParseDouble(item.c_str(), &v)) return false;
    out->push_back(v);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return !out->empty() && out->size() <= 100000;
}

bool ParseArea(const char* s, scansim::ScanArea* area) {
  std::vector<double> v;
  if (!ParseList(s, &v) || v.size() != 4) return false;
  // Fractions and large values are refused before the casts, since converting a double outside the
  // range of int32 is undefined.
  for (double d : v)
    if (d != std::floor(d) || std::fabs(d) > 2e9) return false;
  *area = {std::int32_t(v[0]), std::int32_t(v[1]), std::int32_t(v[2]), std::int32_t(v[3])};
  return area->right > area->left && area->bottom > area->top;
}

// Draws the chart from configuration config of the set in folder; false with
// a message when the set cannot be read or the keys give no chart.
bool DrawChart(const std::string& kind, const std::string& folder, std::uint32_t config, std::uint32_t sheet,
               const std::string& id, double dpi, scansim::Chart* chart) {
  std::string dir = folder;
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::error_code ec;
  std::string work = std::filesystem::temp_directory_path(ec).string();
  if (ec) work = "/tmp";
  work += '/';
  scancorrect::CEncryptedInfo info(dir.c_str(), dir.c_str(), work.c_str());
  const int rc = info.LoadParamFile(config, config);
  if (rc != 0) {
    std::fprintf(stderr, "scansim: the parameter set in %s does not load (code %d)\n", dir.c_str(), rc);
    return false;
  }
  const scancorrect::ParamFile& p = *info.GetParamFilePnt();
  // Stays false for a kind that no branch knows. A dpi of 0 means no override: the check chart
  // then takes its resolution from the Chk keys, the others from Def. Sheets count from 1 on the
  // command line and from 0 in DrawCorrectionSheet, so sheet must be at least 1 here.
  bool ok = false;
  if (kind == "correction")
    ok = scansim::DrawCorrectionSheet(p.Def, sheet - 1, dpi > 0 ? dpi : p.Def.X_RESOLUTION, chart);
  else if (kind == "scale")
    ok = scansim::DrawScaleSheet(p.Def, dpi > 0 ? dpi : p.Def.X_RESOLUTION, chart);
  else if (kind == "check")
    ok = scansim::DrawCheckChart(p.Chk, dpi > 0 ? dpi : p.Chk.PRINT_RES_X, chart);
  else if (kind == "id")
    ok = scansim::DrawIdChart(p.Rid, id, dpi > 0 ? dpi : p.Def.X_RESOLUTION, chart);
  if (!ok) std::fprintf(stderr, "scansim: the keys of configuration %u give no %s chart\n", config, kind.c_str());
  return ok;
}

int Usage(const char* what) {
  std::fprintf(stderr, "scansim: %s\n", what);
  return 2;
}

}  // namespace

// Reads the whole command line before it opens a file, then fills in the values not given, and
// only then prints, scans and writes the scan.
int Main(int argc, char** argv) {
  std::string page_path, out_path, truth_path, chart_kind, params, id_text = "QM8200", chart_out;
  std::uint32_t config = 1, sheet = 1;
  // 0 stands for not given. The options refuse 0 and below, so the two cannot be confused.
  double page_dpi = 0, scan_dpi = 0, scan_dpi_y = 0;
  bool have_area = false;
  scansim::ScanArea area;
  scansim::ScanModel scan;
  scansim::PrintModel print;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    // Options come in pairs, so i moves by two a turn. The test runs before the name is looked at:
    // a last word without a value is reported as such even when the option is unknown.
    if (i + 1 >= argc) return Usage(("missing value of " + opt).c_str());
    const char* v = argv[++i];
    bool ok = true;
    if (opt == "--page") page_path = v;
    else if (opt == "--chart") ok = (chart_kind = v) == "correction" || chart_kind == "scale" || chart_kind == "check" ||
                                    chart_kind == "id";
    else if (opt == "--params") params = v;
    else if (opt == "--config") ok = ParseU32(v, &config) && config >= 1;
    else if (opt == "--sheet") ok = ParseU32(v, &sheet) && sheet >= 1;
    else if (opt == "--id") ok = !(id_text = v).empty() && id_text.size() <= 64;
    else if (opt == "--chart-out") chart_out = v;
    else if (opt == "--out") out_path = v;
    else if (opt == "--truth") truth_path = v;
    else if (opt == "--page-dpi") ok = ParseDouble(v, &page_dpi) && page_dpi > 0;
    else if (opt == "--scan-dpi") ok = ParseDouble(v, &scan_dpi) && scan_dpi > 0;
    else if (opt == "--scan-dpi-y") ok = ParseDouble(v, &scan_dpi_y) && scan_dpi_y > 0;
    else if (opt == "--area") ok = have_area = ParseArea(v, &area);
    else if (opt == "--skew") ok = ParseDouble(v, &scan.skew_deg);
    else if (opt == "--scale-x") ok = ParseDouble(v, &scan.scale_x) && scan.scale_x > 0;
    else if (opt == "--scale-y") ok = ParseDouble(v, &scan.scale_y) && scan.scale_y > 0;
    else if (opt == "--offset-x") ok = ParseDouble(v, &scan.offset_x_mm);
    else if (opt == "--offset-y") ok = ParseDouble(v, &scan.offset_y_mm);
    else if (opt == "--travel") ok = ParseDouble(v, &scan.travel_amplitude);
    else if (opt == "--travel-period") ok = ParseDouble(v, &scan.travel_period_mm) && scan.travel_period_mm > 0;
    else if (opt == "--lamp") ok = ParseDouble(v, &scan.lamp_shading);
    else if (opt == "--bed-width") ok = ParseDouble(v, &scan.bed_width_mm) && scan.bed_width_mm > 0;
    else if (opt == "--noise") ok = ParseDouble(v, &scan.noise_sigma) && scan.noise_sigma >= 0;
    else if (opt == "--dust") ok = ParseU32(v, &scan.dust_count) && scan.dust_count <= 100000;
    else if (opt == "--dust-radius") ok = ParseDouble(v, &scan.dust_radius_px) && scan.dust_radius_px >= 0 &&
                                          scan.dust_radius_px <= 1000;
    else if (opt == "--seed") ok = ParseU32(v, &scan.seed);
    else if (opt == "--head-gain") ok = ParseList(v, &print.head_gain);
    else if (opt == "--feed") ok = ParseDouble(v, &print.feed_constant);
    else if (opt == "--division") ok = ParseU32(v, &print.division_rows);
    else if (opt == "--division-shift") ok = ParseList(v, &print.division_shift);
    else return Usage(("unknown option " + opt).c_str());
    if (!ok) return Usage(("bad value of " + opt + ": " + v).c_str());
  }
  if (page_path.empty() == chart_kind.empty() || out_path.empty())
    return Usage("--out and one of --page and --chart are needed");
  if (!chart_kind.empty() && params.empty()) return Usage("--chart needs --params");

  scansim::GreyPage page;
  scansim::Chart chart;
  if (!chart_kind.empty()) {
    if (!DrawChart(chart_kind, params, config, sheet, id_text, page_dpi, &chart)) return 1;
    page = std::move(chart.page);
    // The drawn page knows its resolution even when --page-dpi was absent; the scan defaults and
    // the truth text below need that value in place of 0.
    page_dpi = page.dpi;
    if (!chart_out.empty() && !scansim::SaveGrey(chart_out, page.width, page.height, page.pixels)) {
      std::fprintf(stderr, "scansim: cannot write %s\n", chart_out.c_str());
      return 1;
    }
  } else {
    if (page_dpi == 0) page_dpi = 720;
    if (!scansim::LoadPage(page_path, page_dpi, &page)) {
      std::fprintf(stderr, "scansim: %s is no 8-bit or 24-bit BMP\n", page_path.c_str());
      return 1;
    }
  }
  // Across is settled before down: --scan-dpi 1440 alone gives 1440 both ways, while --scan-dpi-y
  // alone changes only the down direction.
  if (scan_dpi == 0) scan_dpi = page_dpi;
  if (scan_dpi_y == 0) scan_dpi_y = scan_dpi;
  const scansim::ScanDpi dpi(scan_dpi, scan_dpi_y);
  if (!have_area && !chart_kind.empty()) {
    area = scansim::ChartScanArea(chart, dpi);
    have_area = true;
  }
  if (!have_area) {
    // The whole page in scan pixels: 64 x 48 at 720 dpi scanned at 360 gives 32 x 24. A page one
    // pixel wide scanned at 300 gives 0.42, which rounds to 0 and is refused below.
    area = {0, 0, std::int32_t(std::lround(page.width * scan_dpi / page_dpi)),
            std::int32_t(std::lround(page.height * scan_dpi_y / page_dpi))};
    if (area.right <= 0 || area.bottom <= 0) return Usage("the page is too small for the scan resolution");
  }
  const std::uint64_t pixels = std::uint64_t(area.right - area.left) * std::uint64_t(area.bottom - area.top);
  // Exactly 2^32 pixels, such as 65536 x 65536, still pass. The refusal comes before the costly
  // steps, though --chart-out may be written by then.
  if (pixels > (std::uint64_t(1) << 32)) return Usage("the area is too large");
  // Printing errors go in first, as the scanner works on the printed sheet and not on the ideal
  // page.
  const scansim::GreyPage printed = scansim::ApplyPrintModel(page, print);
  const auto img = scansim::ScanPage(printed, scan, dpi, area);
  const auto w = std::uint32_t(area.right - area.left), h = std::uint32_t(area.bottom - area.top);
  // The scan is written beside its target and renamed when complete, so a failed write leaves an
  // earlier scan under out_path as it was.
  const std::string part = out_path + ".part";
  if (img.empty() || !scansim::SaveGrey(part, w, h, img) || std::rename(part.c_str(), out_path.c_str()) != 0) {
    std::remove(part.c_str());
    std::fprintf(stderr, "scansim: cannot write %s\n", out_path.c_str());
    return 1;
  }
  if (!truth_path.empty()) {
    // Takes the resolved page resolution, scan resolution and area, so defaults show up too and
    // not only what was typed.
    const std::string text =
        scansim::TruthText(scan, page_dpi, dpi, area) + scansim::PrintTruthText(print);
    std::FILE* f = std::fopen(truth_path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered bytes may be written only at the close, so its result counts as well. The file is
    // closed after a short write too.
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    if (!ok) {
      std::fprintf(stderr, "scansim: cannot write %s\n", truth_path.c_str());
      return 1;
    }
  }
  return 0;
}

// Page and scan buffers grow with the input and the area; running out of memory becomes status 1
// with a message instead of an abort.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "scansim: not enough memory\n");
    return 1;
  }
}
