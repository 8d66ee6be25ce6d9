// ZEL_ClientGetStatus (tag 1003, answered from the status cache) per second
// through StationApi64 and StationCore (hosted by StationAgent in its own
// process), with its 99th-percentile latency, beside a raw Unix-socket
// request and answer of the same sizes in the same run: one connection per
// call as the RPC run time makes, and one kept connection.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/staged_station.h"
#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/variant.h"
#include "platform/module_loader.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "station/station_core.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

// The id written to the saved printer list and then asked for; the two must match for the status
// call to find its printer.
constexpr std::uint32_t kPrinter = 7;
// Request and answer of procedure 7 with tag 1003 as they cross the socket.
constexpr std::size_t kRequestBytes = 36 + 4 + 4;
// The sums come to 44 bytes for a request and 37 for an answer. RawServer and Exchange both count
// on them, as their messages carry no length.
constexpr std::size_t kAnswerBytes = 16 + 4 + 4 + 4 + 1 + 4 + 4;

using zel::bench::WaitFor;

// StationAgent with one printer in its status cache, and the library bound
// to it in this process.
class Station {
 public:
  // The object is never deleted, so no destructor runs at exit and Stop() is what ends the agent.
  // The first caller waits for the whole start-up, be it a benchmark or the closing call in main.
  static Station& Get() {
    static Station* s = new Station;
    return *s;
  }
  bool Ready() const { return ready_; }
  // Filled by the constructor from the loaded library, with types taken from the header's
  // declarations; use them only when Ready() is true.
  decltype(&ZEL_ClientGetStatus) get_status = nullptr;
  decltype(&ZEL_ClientVariantCreate) create = nullptr;
  decltype(&ZEL_ClientVariantDelete) destroy = nullptr;
  decltype(&ZEL_ClientVariantSetTag) set_tag = nullptr;

  // The library lets go of StationAgent while it still runs, then the agent ends, and the root it
  // was started from goes last. It also copes with a start-up that broke off early: release_ is
  // then null and is skipped.
  void Stop() {
    if (release_) release_();
    zel::bench::StopStationAgent(agent_);
    root_.reset();
  }

 private:
  // Each step that fails returns at once and leaves ready_ false, which the benchmark reports as
  // an error instead of measuring.
  Station() {
    root_ = std::make_unique<zel::test::StagedRoot>();
    // Written before the agent starts, so the printer is there from its first look at the list.
    if (!zel::bench::WriteOnePrinterList(kPrinter)) return;
    if (!zel::bench::StartStationAgent(*root_, &agent_)) return;
    char16_t lib[kZELPathChars] = {};
    if (ZELUtilGetModulePath(ZELSide_Operator, 4, 1, lib) != 0) return;
    module_ = zel::LoadedModule(fs::path(std::u16string(lib)));
    auto init = module_.Function<decltype(&ZEL_ClientInit)>("ZEL_ClientInit");
    release_ = module_.Function<decltype(&ZEL_ClientRelease)>("ZEL_ClientRelease");
    get_status = module_.Function<decltype(&ZEL_ClientGetStatus)>("ZEL_ClientGetStatus");
    create = module_.Function<decltype(&ZEL_ClientVariantCreate)>("ZEL_ClientVariantCreate");
    destroy = module_.Function<decltype(&ZEL_ClientVariantDelete)>("ZEL_ClientVariantDelete");
    set_tag = module_.Function<decltype(&ZEL_ClientVariantSetTag)>("ZEL_ClientVariantSetTag");
    if (!init || !release_ || !get_status || !create || !destroy || !set_tag) return;
    if (init(2) != 0) return;
    CZELVariant* v = create();
    set_tag(v, 1003);
    // A listening agent need not have the printer's status yet, so the call is repeated until it
    // succeeds or the 120 s limit of WaitFor runs out.
    ready_ = WaitFor([&] { return get_status(kPrinter, v) == 0; });
    destroy(v);
  }

  std::unique_ptr<zel::test::StagedRoot> root_;
  std::unique_ptr<zel::test::Child> agent_;
  zel::LoadedModule module_;
  decltype(&ZEL_ClientRelease) release_ = nullptr;
  bool ready_ = false;
};

// Sorts micros in place and takes the element at 99/100 of the count: with 1000 samples index 990,
// with 50 samples index 49, which is the slowest. An empty list returns first, since size() - 1
// would wrap around.
void ReportLatency(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(micros.size()), benchmark::Counter::kIsRate);
}

void BM_StationApiGetStatus(benchmark::State& state) {
  Station& s = Station::Get();
  if (!s.Ready()) {
    state.SkipWithError("StationAgent with the printer did not come up");
    return;
  }
  CZELVariant* v = s.create();
  std::vector<double> micros;
  for (auto _ : state) {
    // Set anew for each call and before t0, so it stays out of the latency, though it does count
    // in calls_per_s.
    s.set_tag(v, 1003);
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = s.get_status(kPrinter, v);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    if (rc != 0) {
      state.SkipWithError("ZEL_ClientGetStatus failed");
      break;
    }
  }
  s.destroy(v);
  ReportLatency(state, micros);
}
// Wall time, because the answer is made in another process whose work this thread's CPU time would
// not show.
BENCHMARK(BM_StationApiGetStatus)->UseRealTime()->MinTime(2.0);

// A Unix-socket server that answers each request of kRequestBytes with
// kAnswerBytes, on as many requests per connection as come, one client at
// a time.
class RawServer {
 public:
  RawServer() {
    path_ = fs::temp_directory_path() / ("stationapi_bench_" + std::to_string(getpid()));
    // bind fails on a path that already exists, so a file left under the same process id has to go
    // first.
    fs::remove(path_);
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener_, 64);
    // One client at a time: each connection is served to its end on the
    // accepting thread.
    thread_ = std::thread([this] {
      for (;;) {
        const int fd = accept(listener_, nullptr, nullptr);
        // The destructor's shutdown makes accept fail, and this return is what lets join finish.
        if (fd < 0) return;
        char req[kRequestBytes];
        char ans[kAnswerBytes] = {};
        // Serves the connection until the client closes it or a write falls short; the work is all
        // in the condition.
        while (ReadAll(fd, req, sizeof req) && write(fd, ans, sizeof ans) == static_cast<ssize_t>(sizeof ans)) {
        }
        close(fd);
      }
    });
  }
  // shutdown comes first because it wakes the thread waiting in accept, which close alone does not
  // promise. The clients' connections must be closed before this runs: a thread still reading from
  // one would never get back to accept, and join would hang.
  ~RawServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
    fs::remove(path_);
  }
  // Gives a new connection that the caller must close, or -1.
  int Connect() const {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  // A stream may deliver a message in pieces, 44 bytes as 30 and then 14, so it reads on until n
  // bytes are in. The other side closing and a read error both give false.
  static bool ReadAll(int fd, char* p, std::size_t n) {
    while (n > 0) {
      const ssize_t got = read(fd, p, n);
      if (got <= 0) return false;
      p += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  fs::path path_;
  int listener_ = -1;
  std::thread thread_;
};

bool Exchange(int fd) {
  char req[kRequestBytes] = {};
  char ans[kAnswerBytes];
  return write(fd, req, sizeof req) == static_cast<ssize_t>(sizeof req) && RawServer::ReadAll(fd, ans, sizeof ans);
}

// The sample covers creating the socket, connecting, the exchange and the close, the full price of
// a connection per call.
void BM_RawSocketConnectPerCall(benchmark::State& state) {
  RawServer server;
  std::vector<double> micros;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = server.Connect();
    const bool ok = fd >= 0 && Exchange(fd);
    if (fd >= 0) close(fd);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    if (!ok) {
      state.SkipWithError("raw exchange failed");
      break;
    }
  }
  ReportLatency(state, micros);
}
BENCHMARK(BM_RawSocketConnectPerCall)->UseRealTime()->MinTime(2.0);

void BM_RawSocketKeptConnection(benchmark::State& state) {
  RawServer server;
  // Connected once, outside the measured loop; if this fails, fd is -1 and the first pass reports
  // the error.
  const int fd = server.Connect();
  std::vector<double> micros;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = fd >= 0 && Exchange(fd);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    if (!ok) {
      state.SkipWithError("raw exchange failed");
      break;
    }
  }
  // Has to happen before server goes out of scope, as its destructor waits for this connection to
  // end.
  if (fd >= 0) close(fd);
  ReportLatency(state, micros);
}
BENCHMARK(BM_RawSocketKeptConnection)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // Writing to a connection the other side has closed would otherwise end the process; ignored, it
  // makes write return -1 and the benchmark reports the failure.
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Station::Get().Stop();
  return 0;
}
