// Page images on their way to the print server: milliseconds per page and
// MiB/s for 20 pages of a 6x4 in (2160 x 1440) and of an 8x10 in
// (2880 x 3600) image, 24-bit pixels at 360 dpi, from the first call until
// the 20th image file is complete in PrintHub's work folder:
//   - through OrderSdk: ZELAPI_Print into StationAgent, which sends the
//     pages through StationCore, LinkPeer and the event relay;
//   - through a bare loop of LinkPeer's ZELCom_CISendPrintData (lock,
//     product, pages, unlock) from this process;
//   - by a plain file copy of the same files into a folder beside the work
//     folder.
// The control PC (PrintHub with the printer emulator taking data without
// print time, the event relay) and StationAgent run on a staged root of
// their own, this computer being operator and control PC. Each round waits
// until the pages have printed before the next one starts. The ratios to
// the bare loop and to the copy are printed after the runs.
// Through OrderSdk, first_page_ms is the time to the first image: the
// request monitor's wait under way when the task came (its idle 3 s, which
// a print request does not shorten), and later_ms_per_page the pages after
// it, one a round of the monitor's 500 ms. On two cores under other load:
// first page 0.91 to 2.33 s, later pages 483 to 521 ms (medians of three
// runs 504 ms for 6x4, 508 ms for 8x10), for both sizes; the bare loop
// 8.8 to 14.3 ms a page for 6x4, 34 to 44 ms for 8x10. A later page thus
// takes the monitor's round and a few milliseconds, less than the bare
// loop's time a page; the first page's excess is the rest of the idle
// wait under way when the task came and one round for the task's
// reservation and product data, which go before its first page.
#include <benchmark/benchmark.h>

#include <linux/capability.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/ordersdk_page_sdk.h"
#include "bench/staged_station.h"
#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/print_records.h"
#include "emulator/emulator_control.h"
#include "emulator/printed_pages.h"
#include "link/linkpeer/zel_com_client.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/installed_printer.h"
#include "testsupport/printer_queue.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPages = 20;
constexpr int kDpi = 360;
constexpr std::uint32_t kThisPc = 0x7F000001;
constexpr std::uint32_t kLockPrintData = 1;
constexpr std::uint32_t kPrintable = 0x10;

// The image, and the paper it is printed on: the width class of the roll
// (152 and 203 mm, in pixels at 360 dpi) and the image's length.
struct PageSize {
  const char* name;
  int width, height;
  int paper_width;
  std::uint64_t Bytes() const { return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3; }
};
constexpr PageSize kSizes[] = {{"6x4", 2160, 1440, 2154}, {"8x10", 2880, 3600, 2877}};

using zel::bench::WaitFor;

// The moments at which image files of the expected size appear below the
// work folder (its product folders included). The link's receiver makes a
// file visible only once it is complete.
class Arrivals {
 public:
  explicit Arrivals(fs::path folder) : folder_(std::move(folder)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) Watch(folder_);
    thread_ = std::thread([this] { Run(); });
  }
  ~Arrivals() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }

  // Counts from now the image files of that size.
  void Expect(std::uint64_t bytes) {
    std::lock_guard lk(mu_);
    bytes_ = bytes;
    times_.clear();
    seen_.clear();
  }
  // The moment of the n-th arrival, or nothing at the time limit.
  std::optional<Clock::time_point> Wait(std::size_t n, std::chrono::seconds limit) {
    std::unique_lock lk(mu_);
    if (!cv_.wait_for(lk, limit, [&] { return times_.size() >= n; })) return std::nullopt;
    return times_[n - 1];
  }

 private:
  void Watch(const fs::path& dir) {
    const int wd = ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR);
    if (wd < 0) return;
    dirs_[wd] = dir;
    // Files that came before the watch.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) Seen(e.path());
  }
  void Seen(const fs::path& p) {
    const std::string name = p.filename().string();
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".img") != 0) return;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return;
    const auto now = Clock::now();
    std::lock_guard lk(mu_);
    if (bytes_ == 0 || static_cast<std::uint64_t>(st.st_size) != bytes_ || !seen_.insert(p.string()).second) return;
    times_.push_back(now);
    cv_.notify_all();
  }
  void Run() {
    alignas(inotify_event) char buf[16384];
    while (!stop_ && fd_ >= 0) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        auto dir = dirs_.find(e->wd);
        if (dir == dirs_.end() || e->len == 0) continue;
        const fs::path path = dir->second / e->name;
        if (e->mask & IN_ISDIR) {
          if (dir->second == folder_) Watch(path);
        } else {
          Seen(path);
        }
      }
    }
  }

  fs::path folder_;
  int fd_ = -1;
  std::map<int, fs::path> dirs_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::uint64_t bytes_ = 0;
  std::vector<Clock::time_point> times_;
  std::set<std::string> seen_;
};

// The control PC, StationAgent and the SDK, up for the whole run.
class Road {
 public:
  static Road& Get() {
    static Road* road = new Road;
    return *road;
  }
  const std::string& Error() const { return error_; }
  bool Ready() const { return error_.empty(); }
  Arrivals& Work() { return *arrivals_; }
  const fs::path& Images() const { return images_; }
  fs::path Image(const PageSize& s) const { return images_ / (std::string(s.name) + ".rgb"); }
  IZELComClient* Peer() { return peer_; }
  std::uint32_t Printer() const { return printer_; }

  // Waits until the emulator has recorded that many printed pages.
  bool WaitPrinted(std::size_t pages) {
    const qm_emu::PrintedPageRecord record(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder());
    return WaitFor([&] { return record.List().size() >= pages; }, std::chrono::seconds(600));
  }
  std::size_t Printed() const {
    return qm_emu::PrintedPageRecord(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder()).List().size();
  }

  void Stop() {
    arrivals_.reset();
    pagebench::SdkClose();
    if (peer_) {
      peer_->ZELCom_CIRelease();
      ZEL_COM_CIDeleteInstance(peer_);
      peer_ = nullptr;
    }
    for (auto* c : {&agent_, &relay_, &hub_}) {
      if (!*c) continue;
      (*c)->Signal(SIGTERM);
      (*c)->Wait(std::chrono::seconds(60));
      c->reset();
    }
    const fs::path alert = zel::ServicePidFile("AlertCenter");
    std::error_code ec;
    if (fs::exists(alert, ec)) {
      const pid_t pid = std::atoi(zel::test::ReadFile(alert).c_str());
      if (pid > 0) ::kill(pid, SIGTERM);
      WaitFor([&] { return !fs::exists(alert); }, std::chrono::seconds(30));
    }
    if (collector_) {
      collector_->Signal(SIGTERM);
      collector_->Wait(std::chrono::seconds(60));
      collector_.reset();
    }
    queue_.reset();
    root_.reset();
  }

 private:
  Road() {
    try {
      if (!Start() && error_.empty()) error_ = "the road did not start";
    } catch (const std::exception& e) {
      error_ = e.what();
    }
  }

  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  bool Start() {
    // The checkup sends the time: the print server never sets this clock.
    if (prctl(PR_CAPBSET_READ, CAP_SYS_TIME, 0, 0, 0) == 1) prctl(PR_CAPBSET_DROP, CAP_SYS_TIME, 0, 0, 0);
    root_ = std::make_unique<zel::test::StagedRoot>();
    const std::string bin = zel::test::BinDir().string();
    // One PC that is operator and control PC.
    zel::RegSetValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"InstallOption", zel::RegValue::String(u"1"));
    const fs::path logs = root_->path() / "logs";
    fs::create_directories(logs);
    collector_ = std::make_unique<zel::test::Child>(std::vector<std::string>{bin + "/TraceCollector", "-l",
                                                                             (logs / "T").string()});
    if (!WaitFor([] { return fs::exists(zel::ServicePidFile("TraceCollectorE01")); }))
      return Fail("the trace collector did not start");
    // The printer queue and the printer information it gives.
    queue_ = std::make_unique<zel::test::StandInPrinter>(zel::test::CreatePrinterQueue(u"QM-8200"));
    zel::test::RunPrinterInfoWriter(std::chrono::seconds(60));
    char16_t data[kZELPathChars] = {};
    if (ZELUtilGetAppDataPath(2, data) != 0) return Fail("no data folder");
    const std::u16string info = (fs::path(zel::ToUtf8(data)) / "ZELPrinterInfo.ini").u16string();
    CZELFileUtility file(info.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    int id = 0;
    if (file.GetInt(u"Printer", u"PrinterID", 0, id) != 0 || id == 0) return Fail("no printer ID");
    printer_ = static_cast<std::uint32_t>(id);
    char16_t config[kZELPathChars] = {};
    if (ZELUtilGetModulePath(1, 50, 1, config) != 0) return Fail("no print server configuration path");
    fs::create_directories(fs::path(zel::ToUtf8(config)).parent_path());
    zel::test::WriteFile(zel::ToUtf8(config), "[PrinterControl]\r\nPrinterEmulatorMode=1\r\n");
    // No print time; a start-up long enough for the print server to see
    // it; a roll as wide as each page.
    if (!qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
          s.page_ms = 0;
          s.checkup_ms = 4000;
          s.upper_width = kSizes[0].width;
          s.lower_width = kSizes[1].width;
        }))
      return Fail("the emulator's control file");
    if (zel::RunProcess({bin + "/PrintHub", "/Service"}, nullptr, std::chrono::seconds(30)) != 0)
      return Fail("PrintHub /Service");
    hub_ = std::make_unique<zel::test::Child>(std::vector<std::string>{bin + "/PrintHub"});
    if (!WaitFor([] { return fs::exists(zel::PipeFolder() / "PrintHubE01"); })) return Fail("PrintHub did not start");
    const std::string relay = (root_->InstallFolder() / "Controller" / "EventRelay").string();
    if (zel::RunProcess({relay, "/Service"}, nullptr, std::chrono::seconds(30)) != 0)
      return Fail("EventRelay /Service");
    relay_ = std::make_unique<zel::test::Child>(std::vector<std::string>{relay});
    if (!WaitFor([] { return fs::exists(zel::ServicePidFile("EventRelayE01")); }))
      return Fail("EventRelay did not start");
    if (!zel::bench::WriteOnePrinterList(printer_)) return Fail("the printer list file");
    agent_ = std::make_unique<zel::test::Child>(std::vector<std::string>{bin + "/StationAgent"});
    if (!WaitFor([] {
          return fs::exists(zel::PipeFolder() / "ZELCPS_02") && fs::exists(zel::PipeFolder() / "QM8200_CLIENT_RPC_SERVER") &&
                 fs::exists(zel::ServicePidFile("AlertCenter"));
        }))
      return Fail("StationAgent did not start");
    // The checkup as this PC: its completion reaches StationCore's LinkPeer.
    zel::test::Child checkup({bin + "/printhub_test_client", "checkup", std::to_string(printer_), "127.0.0.1",
                              logs.string()});
    std::string said;
    while (auto line = checkup.ReadLine(std::chrono::seconds(180))) said += " " + *line;
    if (checkup.Wait(std::chrono::seconds(60)).value_or(-1) != 0) return Fail("the checkup failed:" + said);

    if (std::string why; !pagebench::SdkOpen(printer_, std::chrono::seconds(120), &why)) return Fail(why);

    // LinkPeer's client side without listeners: StationCore's LinkPeer in
    // StationAgent holds this PC's ports and takes the print server's
    // notices.
    peer_ = ZEL_COM_CICreateInstance();
    if (!peer_ || peer_->ZELCom_CIInitialize(nullptr, nullptr) != 0) return Fail("LinkPeer's client side");

    char16_t work[kZELPathChars] = {};
    if (ZELUtilGetAppDataPath(3, work) != 0) return Fail("no work folder");
    arrivals_ = std::make_unique<Arrivals>(zel::ToUtf8(work));
    if (!arrivals_->Ok()) return Fail("inotify");

    // One image file per size: 24-bit rows, a gradient.
    images_ = root_->path() / "images";
    fs::create_directories(images_);
    for (const PageSize& s : kSizes) {
      std::vector<std::uint8_t> row(static_cast<std::size_t>(s.width) * 3);
      std::FILE* f = std::fopen(Image(s).c_str(), "wb");
      if (!f) return Fail("an image file");
      bool ok = true;
      for (int y = 0; y < s.height && ok; ++y) {
        for (int x = 0; x < s.width; ++x) {
          row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(x);
          row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(y);
          row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>(x + y);
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
      }
      if (std::fclose(f) != 0 || !ok) return Fail("an image file");
    }
    return true;
  }

  std::unique_ptr<zel::test::StagedRoot> root_;
  std::unique_ptr<zel::test::StandInPrinter> queue_;
  std::unique_ptr<zel::test::Child> collector_, hub_, relay_, agent_;
  std::unique_ptr<Arrivals> arrivals_;
  IZELComClient* peer_ = nullptr;
  std::uint32_t printer_ = 0;
  fs::path images_;
  std::string error_;
};

// Seconds of each road's rounds, by road and size, for the ratios.
std::map<std::string, std::map<std::string, double>> g_seconds;

void Report(benchmark::State& state, const char* road, const PageSize& s, double seconds_sum, int rounds) {
  if (rounds == 0) return;
  const double per_round = seconds_sum / rounds;
  state.counters["ms_per_page"] = per_round * 1000.0 / kPages;
  state.counters["MiB_per_s"] = static_cast<double>(s.Bytes()) * kPages / (1024.0 * 1024.0) / per_round;
  state.SetLabel(s.name);
  g_seconds[road][s.name] = per_round;
}

void BM_OrderSdkPrint(benchmark::State& state) {
  Road& road = Road::Get();
  if (!road.Ready()) {
    state.SkipWithError(road.Error().c_str());
    return;
  }
  const PageSize& s = kSizes[state.range(0)];
  double sum = 0, first_sum = 0, later_sum = 0;
  int rounds = 0;
  for (auto _ : state) {
    const std::size_t printed = road.Printed();
    road.Work().Expect(s.Bytes());
    const auto t0 = Clock::now();
    if (const int rc = pagebench::SdkPrintTask(road.Printer(), road.Image(s).string(), s.width, s.height,
                                                  s.paper_width, kPages); rc != 0) {
      state.SkipWithError(("a page was refused: " + std::to_string(rc)).c_str());
      break;
    }
    const auto last = road.Work().Wait(kPages, std::chrono::seconds(600));
    if (!last) {
      state.SkipWithError("the page images did not all reach the work folder");
      break;
    }
    const double seconds = std::chrono::duration<double>(*last - t0).count();
    state.SetIterationTime(seconds);
    sum += seconds;
    ++rounds;
    // The first page waits out the request monitor's wait under way (up to
    // its idle 3 s, which a print request does not shorten); the later ones
    // go one a round of its 500 ms.
    const auto first = road.Work().Wait(1, std::chrono::seconds(0));
    first_sum += std::chrono::duration<double>(*first - t0).count();
    later_sum += std::chrono::duration<double>(*last - *first).count();
    // The task's end and its pages out of the printer before the next round.
    if (!pagebench::SdkWaitTaskPrinted(std::chrono::seconds(600)) || !road.WaitPrinted(printed + kPages)) {
      state.SkipWithError("the task did not end printed");
      break;
    }
  }
  Report(state, "OrderSdk", s, sum, rounds);
  if (rounds > 0) {
    state.counters["first_page_ms"] = first_sum * 1000.0 / rounds;
    state.counters["later_ms_per_page"] = later_sum * 1000.0 / rounds / (kPages - 1);
  }
}

void BM_LinkPeerSendPrintData(benchmark::State& state) {
  Road& road = Road::Get();
  if (!road.Ready()) {
    state.SkipWithError(road.Error().c_str());
    return;
  }
  const PageSize& s = kSizes[state.range(0)];
  const std::u16string image = zel::ToUtf16(road.Image(s).string());
  const ZELComTargetInfo control_pc{kThisPc, {}, {}};
  const ZELComClientRecord me{kThisPc};
  IZELComClient* peer = road.Peer();
  double sum = 0;
  int rounds = 0;
  static int serial = 0;
  for (auto _ : state) {
    const std::size_t printed = road.Printed();
    const std::u16string id = zel::ToUtf16("PAGEBENCH-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    SZELProductInfo product{};
    product.nStructureVersion = 0x40000;
    zel::U16Copy(product.strProductID, 64, id);
    product.nOrderID = 9000 + serial;
    product.ePaperKind = -1;
    product.stPaperSize = {s.paper_width, s.height};
    product.ePaperSourceNo = 127;
    product.nPrintCount = 1;
    product.nResolution = kDpi;
    product.nSenderIP = static_cast<std::int32_t>(kThisPc);
    road.Work().Expect(s.Bytes());
    const auto t0 = Clock::now();
    int rc = peer->ZELCom_CILock(&control_pc, &me, road.Printer(), kLockPrintData);
    if (rc == 0) rc = peer->ZELCom_CISendProductData(&control_pc, &me, road.Printer(), 0, &product);
    for (int n = 0; n < kPages && rc == 0; ++n) {
      SZELPageInfo page{};
      page.nStructureVersion = 0x40000;
      page.stImageSize = {s.width, s.height};
      page.stBandRect = {0, 0, s.width, s.height};
      page.nResolution = kDpi;
      page.nColorDepth = 24;
      page.nPrintCount = 1;
      page.nPageNo = n;
      page.bEndPage = n == kPages - 1 ? 1 : 0;
      page.eRotateAngle = -1;
      rc = peer->ZELCom_CISendPrintData(&control_pc, &me, road.Printer(), id.c_str(), 0, &page, 1, image.c_str(), 0);
    }
    const int unlock = peer->ZELCom_CIUnlock(&control_pc, &me, road.Printer(), kLockPrintData);
    if (rc == 0) rc = unlock;
    if (rc != 0) {
      state.SkipWithError(("the bare loop failed: " + std::to_string(rc)).c_str());
      break;
    }
    const auto last = road.Work().Wait(kPages, std::chrono::seconds(600));
    if (!last) {
      state.SkipWithError("the page images did not all reach the work folder");
      break;
    }
    const double seconds = std::chrono::duration<double>(*last - t0).count();
    state.SetIterationTime(seconds);
    sum += seconds;
    ++rounds;
    if (!road.WaitPrinted(printed + kPages)) {
      state.SkipWithError("the pages did not print");
      break;
    }
  }
  Report(state, "LinkPeer", s, sum, rounds);
}

void BM_PlainCopy(benchmark::State& state) {
  Road& road = Road::Get();
  if (!road.Ready()) {
    state.SkipWithError(road.Error().c_str());
    return;
  }
  const PageSize& s = kSizes[state.range(0)];
  const fs::path target = road.Images() / "copies";
  double sum = 0;
  int rounds = 0;
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all(target, ec);
    fs::create_directories(target);
    const auto t0 = Clock::now();
    bool ok = true;
    for (int n = 0; n < kPages && ok; ++n)
      ok = fs::copy_file(road.Image(s), target / (std::to_string(n) + ".img"), ec) && !ec;
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!ok) {
      state.SkipWithError("a copy failed");
      break;
    }
    state.SetIterationTime(seconds);
    sum += seconds;
    ++rounds;
  }
  std::error_code ec;
  fs::remove_all(target, ec);
  Report(state, "copy", s, sum, rounds);
}

BENCHMARK(BM_OrderSdkPrint)->DenseRange(0, 1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkPeerSendPrintData)->DenseRange(0, 1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy)->DenseRange(0, 1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const PageSize& s : kSizes) {
    const auto sdk = g_seconds["OrderSdk"].find(s.name);
    if (sdk == g_seconds["OrderSdk"].end()) continue;
    for (const char* other : {"LinkPeer", "copy"}) {
      const auto o = g_seconds[other].find(s.name);
      if (o != g_seconds[other].end() && o->second > 0)
        std::printf("%s: OrderSdk takes %.2f times as long as %s\n", s.name, sdk->second / o->second,
                    std::strcmp(other, "copy") == 0 ? "a plain file copy" : "the bare LinkPeer loop");
    }
  }
  // The SDK and the programs end before the libraries' objects do.
  Road::Get().Stop();
  return 0;
}
