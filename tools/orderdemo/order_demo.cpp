// The demo's own steps beside the products it runs: the stand-in printer
// queue the printer driver's installation leaves, and the report on a
// recorded job stream, which rebuilds the printed pages from it and compares
// them with the photos.
//   order_demo queue <name>                      a stand-in printer queue
//   order_demo report <stream.prn> <halftone tables> <preview folder> <paper width px> [--borderless] <photo.png>...
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "emulator/job_decoder.h"
#include "platform/number_text.h"
#include "platform/profile.h"
#include "platform/queue/stand_in_queue.h"
#include "platform/text.h"
#include "printdata/rasterwriter/mode_layout.h"
#include "tools/orderdemo/png_file.h"
#include "tools/orderdemo/print_preview.h"

namespace fs = std::filesystem;

namespace {

// A step that failed: named with its code on stderr; the demo stops.
int Failed(const char* step, int code) {
  std::fprintf(stderr, "order_demo: %s failed: %d\n", step, code);
  return 1;
}

// The queue as the printer driver's installation leaves it.
int AddQueue(const std::string& name) {
  std::string error;
  if (zel::standin::CreatePrinterQueue(zel::ToUtf16(name), u"", zel::ProgramFolder().parent_path() / "lib", nullptr,
                                       &error) != 0) {
    std::fprintf(stderr, "order_demo: queue: %s\n", error.c_str());
    return 1;
  }
  std::printf("queue \"%s\" added, driver \"Print Monitor for QM-8200\"\n", name.c_str());
  return 0;
}

// The report on a recorded job stream: the dot planes decoded, one PNG
// preview a page at the printed geometry (the photo from the page's
// origin at the order's 360 dpi, through the printer model of the demo's
// glossy paper), and each page put through the quality gate against its
// photo. The gate blurs with a Gaussian of two halftone cells, a cell being
// the dots of one rendered pixel (paper_width pixels across the page).
// Answers 1 when the stream is damaged or a page is missing, 2 when every
// page is there but one fails the gate.
int Report(const fs::path& stream_file, const fs::path& tables, const fs::path& folder, int paper_width,
           bool borderless, const std::vector<fs::path>& photos) {
  std::FILE* f = std::fopen(stream_file.c_str(), "rb");
  if (!f) return Failed("report: the job stream cannot be read", -1);
  std::vector<std::uint8_t> stream;
  std::uint8_t buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) stream.insert(stream.end(), buffer, buffer + n);
  std::fclose(f);
  std::printf("job stream %s: %zu bytes\n", stream_file.c_str(), stream.size());

  // The raster mode whose horizontal resolution the stream's page units give.
  qm_emu::DecodedJob job;
  bool decoded = false;
  std::int32_t top_margin = 0;
  for (int mode : {1, 2}) {
    zel::rstr::ModeLayout layout;
    if (zel::rstr::LoadModeLayout(tables, mode, &layout) != 0)
      return Failed("report: the print set-up of the halftone tables", mode);
    const std::int32_t resolution = layout.horizontal_resolution;
    top_margin = layout.top_margin;
    job = qm_emu::DecodeJobPlanes(stream.data(), stream.size(), layout.layout);
    const auto& page = job.pages.empty() ? qm_emu::DecodedPage{} : job.pages.front();
    if (page.horizontal_unit == 0 || page.base_resolution / page.horizontal_unit == static_cast<std::uint32_t>(resolution)) {
      decoded = true;
      break;
    }
  }
  const auto& s = job.summary;
  if (!decoded || s.unknown_bytes || s.cut_short || s.bad_checksums || s.bad_blocks || s.bad_values) {
    std::fprintf(stderr, "order_demo: the job stream does not decode cleanly (unknown bytes %llu, cut short %d, "
                 "bad checksums %u, bad blocks %u, bad values %u)\n", static_cast<unsigned long long>(s.unknown_bytes),
                 s.cut_short ? 1 : 0, s.bad_checksums, s.bad_blocks, s.bad_values);
    return 1;
  }
  if (job.pages.size() != photos.size()) {
    std::fprintf(stderr, "order_demo: the job stream holds %zu pages, the order %zu\n", job.pages.size(), photos.size());
    return 1;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The demo's rolls hold glossy paper; the order's photos are at 360 dpi.
  // The print server's print area is 14 rows taller above and below the
  // paper: a page is printed 14 rows below the area's top, a borderless
  // one 14 rows above it (those rows are dropped).
  const zel::printmodel::PrintModel model(zel::printmodel::GlossyPaper());
  constexpr int kSourceResolution = 360;
  constexpr int kMarginRows = 14;
  // Each page's preview and figures, two pages at a time; then each page's
  // lines and preview file in order, as far as the first page that fails.
  struct PageResult {
    std::string error;  // the page's failure line, if it failed
    orderdemo::PrintedPage printed;
    double sigma = 0, r = 0;
    orderdemo::GateFigures gate;
  };
  std::vector<PageResult> results(photos.size());
  auto work = [&](std::size_t n) {
    PageResult& out = results[n];
    orderdemo::Image photo;
    std::string error;
    if (orderdemo::ReadPngRgb(photos[n], &photo, &error) != 0) {
      out.error = "order_demo: " + photos[n].string() + ": " + error;
      return;
    }
    const orderdemo::PageGeometry geometry{photo.width, photo.height, kSourceResolution,
                                           borderless ? -kMarginRows : kMarginRows, -top_margin};
    if (orderdemo::PagePreview(job.pages[n], geometry, model, &out.printed) != 0) {
      out.error = "order_demo: page " + std::to_string(n + 1) + " of the job stream has no dots";
      return;
    }
    out.sigma = 2.0 * photo.width / paper_width;
    out.r = orderdemo::PreviewCorrelation(out.printed.preview, photo, out.sigma);
    out.gate = orderdemo::Gate(photo, out.printed, out.sigma);
  };
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t n; (n = next++) < photos.size();) work(n);
  };
  {
    std::thread other;
    if (photos.size() > 1) other = std::thread(worker);
    worker();
    if (other.joinable()) other.join();
  }
  int rc = 0;
  for (std::size_t n = 0; n < photos.size(); ++n) {
    PageResult& page = results[n];
    if (!page.error.empty()) {
      std::fprintf(stderr, "%s\n", page.error.c_str());
      return 1;
    }
    std::string error;
    const orderdemo::PrintedPage& printed = page.printed;
    const fs::path png = folder / ("page-" + std::to_string(n + 1) + ".png");
    if (orderdemo::WritePng(png, printed.preview, &error) != 0) {
      std::fprintf(stderr, "order_demo: %s: %s\n", png.c_str(), error.c_str());
      return 1;
    }
    const orderdemo::GateFigures& g = page.gate;
    std::printf("page %zu: preview %s (%dx%d), Pearson r = %.4f against %s (luminance, Gaussian sigma %.2f px)\n",
                n + 1, png.c_str(), printed.preview.width, printed.preview.height, page.r,
                photos[n].filename().c_str(), page.sigma);
    std::printf("page %zu: gate: mean CIEDE2000 %.2f, luminance ratio %.3f, chroma ratio %.3f, covers %.2f %%, "
                "peak ink %.2f of %.2f\n",
                n + 1, g.delta_e, g.luminance_ratio, g.chroma_ratio, 100 * g.coverage, g.peak_ink,
                model.paper().ink_limit);
    for (const std::string& failure : orderdemo::GateFailures(g, model.paper().ink_limit)) {
      std::fprintf(stderr, "order_demo: page %zu: %s\n", n + 1, failure.c_str());
      rc = 2;
    }
    page.printed = {};  // its memory goes before the next page's file
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // in order with the failure lines on stderr
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "queue" && argc > 2) return AddQueue(argv[2]);
  int number = 0;  // the paper width
  if (cmd == "report" && argc > 6 && zel::ParseInteger(std::string_view(argv[5]), number) && number > 0) {
    const bool borderless = std::string_view(argv[6]) == "--borderless";
    if (argc > (borderless ? 7 : 6))
      return Report(argv[2], argv[3], argv[4], number, borderless,
                    std::vector<fs::path>(argv + (borderless ? 7 : 6), argv + argc));
  }
  std::fprintf(stderr,
               "usage: order_demo queue <name> |\n"
               "       report <stream.prn> <halftone tables> <preview folder> <paper width px> [--borderless] "
               "<photo.png>...\n");
  return 2;
}
