// A three-page job of photos through the driver, from JCStartDoc to the
// product record: the harness plays the render module and drives
// SpoolRenderer64, whose despool output writes each page's image and
// information files and the product file and names them in the spooler job;
// JCEndDoc writes the product record last. The roll of the demo's printer:
// 2154 x 1440 pixels at 360 dpi, borderless. Seconds per job; after each job
// the port's bytes are checked to end with the product record.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/module_path.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/gdi/surface.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/print_images.h"
#include "tools/spoolharness/despool_job.h"

namespace {

namespace fs = std::filesystem;
namespace sh = zel::spoolharness;

// Sets up a printer in a temporary machine root once, then prints the same three pictures through
// it in each iteration. Queue installs the driver files, the printer and the pictures; the
// benchmark opens the printer, builds a job description from them and lets RenderJob run it. The
// printer's port is a plain file, which PortRecords reads back after the queue has drained to see
// what the job produced. Port and output files are deleted after each job so that the next count
// starts from nothing.
constexpr int kWidth = 2154, kHeight = 1440, kPages = 3;
constexpr char16_t kPrinter[] = u"QM-8200 Photos";

// Copies sizeof(T) bytes, so the template argument fixes the width of the field. Nothing checks
// the range: at + sizeof(T) must stay within the buffer.
template <typename T>
void Set(std::vector<std::uint8_t>& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

// The same bytes serve as the printer's default settings, as the document's settings and as input
// to BuildPrintJob, so the three agree. Fields not set here stay 0.
std::vector<std::uint8_t> Settings() {
  std::vector<std::uint8_t> s(1208, 0);
  Set<std::int16_t>(s, sh::dm::kOrientation, 1);
  Set<std::int16_t>(s, sh::dm::kPaperSize, 280);  // 4x6
  Set<std::uint32_t>(s, sh::dm::kMediaType, 257);  // Glossy
  Set<std::int16_t>(s, sh::dm::kCopies, 1);
  Set<std::int16_t>(s, sh::dm::kDefaultSource, 7);
  Set<std::int16_t>(s, sh::dm::kPrintQuality, 1);
  Set<std::int32_t>(s, sh::dm::kResolutionX, 360);
  Set<std::int32_t>(s, sh::dm::kResolutionY, 360);
  Set<std::int32_t>(s, sh::dm::kPaperExtent, kWidth);
  // The height follows the width as the second 32-bit value of the extent.
  Set<std::int32_t>(s, sh::dm::kPaperExtent + 4, kHeight);
  return s;  // margins 0
}

// A photo-like page: smooth colour ramps with a pattern per page.
zel::ui::Surface Photo(int n) {
  zel::ui::Surface s;
  s.Create(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    std::uint32_t* row = s.Row(y);
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t r = static_cast<std::uint32_t>(x * 255 / kWidth);
      const std::uint32_t g = static_cast<std::uint32_t>(y * 255 / kHeight);
      // Blocks of 37 x 29 pixels whose step depends on the page: going one block right and one
      // down adds 6 on page 0 and 8 on page 1, wrapping at 256.
      const std::uint32_t b = static_cast<std::uint32_t>(((x / 37 + y / 29) * (n + 3)) & 0xFF);
      row[x] = r << 16 | g << 8 | b;
    }
  }
  return s;
}

// The records the port got: kind and named file.
std::vector<std::pair<int, std::string>> PortRecords(const fs::path& port) {
  std::ifstream in(port, std::ios::binary);
  const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<std::pair<int, std::string>> records;
  // A record is a kind byte, a 16-bit little-endian length n and n bytes of UTF-16 path. A missing
  // or empty port file gives no records.
  for (std::size_t at = 0; at + 3 <= bytes.size();) {
    const std::size_t n = bytes[at + 1] | bytes[at + 2] << 8;
    // A record cut off at the end of the file is dropped, and reading stops there.
    if (at + 3 + n > bytes.size()) break;
    std::u16string path;
    // The last two bytes, the terminator, are left out: n = 8 gives the units at 0, 2 and 4, so
    // three characters.
    for (std::size_t i = 0; i + 2 < n; i += 2) path += static_cast<char16_t>(bytes[at + 3 + i] | bytes[at + 4 + i] << 8);
    records.emplace_back(bytes[at], zel::ToUtf8(path));
    // A record of kind 1 has 24 more bytes that its length does not count; without skipping them
    // the next record would be read from the wrong place.
    at += 3 + n + (bytes[at] == 1 ? 24 : 0);
  }
  return records;
}

// One machine root with the driver's printer on a file port for the run.
struct Queue {
  zel::test::TempRoot root;
  fs::path port;
  std::u16string driver_ini;
  std::vector<std::uint8_t> settings = Settings();
  std::vector<zel::ui::Surface> photos;
  // Empty means the queue is ready. The constructor stops at the first failure and leaves its
  // reason here, so users must test it before anything else.
  std::string error;

  Queue() {
    using zel::RegHive;
    if (zel::RegCreateKey(RegHive::LocalMachine, kZELInstallerKey) != zel::RegResult::Ok ||
        zel::RegSetValue(RegHive::LocalMachine, kZELInstallerKey, u"InstallOption", zel::RegValue::String(u"1")) !=
            zel::RegResult::Ok) {
      error = "the installer values cannot be written";
      return;
    }
    char16_t temporary[1024] = {};
    if (ZELUtilGetTemporaryFolder(temporary, true) != 0) {
      error = "no temporary folder";
      return;
    }
    const fs::path drv = root.path() / "drv";
    const fs::path lib = ZEL_BENCH_LIB_DIR;
    std::error_code ec;
    fs::create_directories(drv, ec);
    // Each pair is a library in the build folder and the name it gets in the driver folder. The
    // second names must match those written to the ini file below. After a failure the remaining
    // links are skipped, which keeps the first error in ec.
    for (const auto& [from, to] : {std::pair{"libRegistryAccess64.so", "NVAUDF64.so"},
                                   {"libQmRaster64.so", "QmRaster64.so"},
                                   {"libStudioDriverUi64.so", "StudioDriverUi64.so"},
                                   {"libOrderFiles64.so", "OrderFiles64.so"}})
      if (!ec) fs::create_symlink(lib / from, drv / to, ec);
    if (ec) {
      error = "the driver folder: " + ec.message();
      return;
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the driver is added.
    std::ofstream(drv / "QM8200.ini") << "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\n"
                                         "IMMDModule64=QmRaster64.so\nUIModuleI64=StudioDriverUi64.so\n"
                                         "ZELProduct=OrderFiles64.so\n";
    zel::spooler::DriverInfo driver;
    driver.name = u"QM-8200 Driver";
    driver.driver_path = zel::ToUtf16((drv / "StudioDriverUi64.so").string());
    driver.data_file = zel::ToUtf16((drv / "QM8200.ini").string());
    driver.config_file = driver.driver_path;
    port = root.path() / "port.out";
    zel::spooler::PrinterInfo info;
    info.name = kPrinter;
    info.driver_name = driver.name;
    info.port_name = zel::ToUtf16(port.string());
    info.devmode = settings;
    // The printer refers to the driver by name, so the driver is added first; if that fails the
    // printer is not tried.
    if (!zel::spooler::AddPrinterDriver(driver) || !zel::spooler::AddPrinter(info)) {
      error = "the printer cannot be added";
      return;
    }
    driver_ini = driver.data_file;
    for (int n = 0; n < kPages; ++n) photos.push_back(Photo(n));
  }
};

Queue& Shared() {
  // Built on the first call and kept until the process ends, so the installation is not repeated
  // per benchmark run.
  static Queue queue;
  return queue;
}

void BM_ThreePageJobToProductRecord(benchmark::State& state) {
  Queue& q = Shared();
  if (!q.error.empty()) {
    state.SkipWithError(q.error.c_str());
    return;
  }
  for (auto _ : state) {
    zel::spooler::PrinterHandle h = 0;
    if (!zel::spooler::OpenPrinter(kPrinter, &h)) {
      state.SkipWithError("the printer does not open");
      return;
    }
    sh::PrintTarget target;
    target.printer = kPrinter;
    target.driver_ini = q.driver_ini;
    target.handle = h;
    target.document = "photo-1.png";
    target.job_id = zel::spooler::StartDocPrinter(h, zel::ToUtf16(target.document), u"RAW", q.settings);
    sh::JobDescription job;
    std::string error;
    auto render = std::make_unique<sh::RenderJob>();
    // Checked from left to right: no job is built without a job id, and nothing is prepared from a
    // job that failed to build.
    if (target.job_id == 0 || !sh::BuildPrintJob(q.settings, target, q.photos, &job, &error) ||
        !render->Prepare(job)) {
      // BuildPrintJob explains its failure in error; if that is empty, the text comes from the
      // render job.
      const std::string why = "the job does not start: " + (error.empty() ? render->error() : error);
      zel::spooler::AbortPrinter(h);
      zel::spooler::ClosePrinter(h);
      state.SkipWithError(why.c_str());
      return;
    }
    // Opening the printer, building the job and preparing the render module lie before the clock
    // starts; draining the queue and checking the port come after it stops.
    const auto start = std::chrono::steady_clock::now();
    bool done = render->Start();
    // Stops at the first page that fails.
    for (std::size_t i = 0; done && i < job.pages.size(); ++i) done = render->SendPage(i) != 0;
    // End stands first in the condition so that it also runs after a failure, with true as its
    // argument. A job then counts as done only if End and the steps before it succeeded.
    done = render->End(!done) != 0 && done;
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    render.reset();
    // Waits up to 60000 ms for the queue to empty, because the port file is read next.
    const bool ended = zel::spooler::EndDocPrinter(h) && zel::spooler::WaitQueueEmpty(h, 60000);
    zel::spooler::ClosePrinter(h);
    // Pages 0 to 2 (image, information), then the product; the files go.
    const auto records = PortRecords(q.port);
    std::error_code ec;
    for (const auto& r : records) fs::remove(r.second, ec);
    fs::remove(q.port, ec);
    // Three pages with two records each and the product make 7. The count is tested before back(),
    // which must not be called on an empty list.
    if (!done || !ended || records.size() != 2 * kPages + 1 || records.back().first != 1) {
      state.SkipWithError(("the job did not end with the product record (" + std::to_string(records.size()) +
                           " records)").c_str());
      return;
    }
  }
  state.counters["pages"] = kPages;
  // The library divides this by the summed manual times: 5 iterations give 15 pages over the time
  // of 5 jobs.
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(kPages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThreePageJobToProductRecord)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
