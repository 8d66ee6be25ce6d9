// OrderSdk's round trip: ZELAPI_GetPrinterInfo of the 608-byte printer
// record through StationAgent (the program, started on a staged private
// root with one registered printer), beside a bare Unix-socket request and
// answer of the same sizes in the same run, a new connection each as the
// RPC run time makes. Counters: calls per second (items_per_second) and the
// 99th-percentile latency (p99_us).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/staged_station.h"
#include "common/file_utility.h"
#include "common/module_path.h"
#include "ordersdk/order_sdk.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kPrinter = 7001;
// Procedure 20's request (header, connection, printer, tag, size, the
// buffer) and answer (header, result, the buffer), in bytes.
constexpr std::size_t kRequestBytes = 64 + 16 + 4 + 608;
// Only the socket benchmark uses these sums: 692 bytes go out and 680 come back on each
// connection.
constexpr std::size_t kAnswerBytes = 64 + 4 + 4 + 608;

// mkdtemp replaces the X's in place, so this must stay a writable array. Afterwards it names the
// staged root for ZEL_ROOT, the staging script and Stop.
char g_root[] = "/tmp/zel-sdk-bench-XXXXXX";
// Stays 0 until the fork and becomes -1 if that fails. Stop signals only a value above 0, since
// kill with 0 or -1 would reach a whole group of processes.
pid_t g_agent = 0;

bool WaitFor(const std::function<bool()>& cond) { return zel::test::WaitFor(cond, std::chrono::seconds(60)); }

// Exit handler registered by Prepare. The SDK ends while StationAgent still runs, and StationAgent
// is waited for before the root is deleted. AlertCenter is not forked here, so its number comes
// from its pid file and it is signalled without a wait.
void Stop() {
  ZELAPI_Terminate();
  if (g_agent > 0) {
    ::kill(g_agent, SIGTERM);
    ::waitpid(g_agent, nullptr, 0);
  }
  const fs::path pid_file = zel::ServicePidFile("AlertCenter");
  std::ifstream in(pid_file);
  pid_t alert = 0;
  if (in >> alert && alert > 0) ::kill(alert, SIGTERM);
  std::error_code ec;
  fs::remove_all(g_root, ec);
}

// The staged root, StationAgent on it and the SDK connected, once.
bool Prepare(std::string* why) {
  static std::string error;
  // The library may call a benchmark function several times while it settles the iteration count.
  // The static initializer runs once, so later calls get the first outcome, a failure and its text
  // included.
  static const bool ready = [] {
    if (!::mkdtemp(g_root)) return (error = "no temporary folder", false);
    ::setenv("ZEL_ROOT", g_root, 1);
    // Registered as soon as the folder exists and before the steps that can fail, so a failed
    // staging or start is cleaned up too.
    std::atexit(Stop);
    const std::string stage = "bash '" ZEL_BENCH_SOURCE_DIR "/scripts/stage-root' '" + std::string(g_root) + "' '" +
                              ZEL_BENCH_BUILD_DIR "' >/dev/null";
    if (std::system(stage.c_str()) != 0) return (error = "staging failed", false);
    if (!zel::bench::WriteOnePrinterList(kPrinter)) return (error = "printer list not written", false);
    g_agent = ::fork();
    // If exec fails the child leaves by _exit: a plain exit would run the inherited Stop and
    // delete the root under the parent.
    if (g_agent == 0) {
      ::execl(ZEL_BENCH_BUILD_DIR "/bin/StationAgent", "StationAgent", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (!WaitFor([] {
          return fs::exists(zel::PipeFolder() / "ZELCPS_02") &&
                 fs::exists(zel::PipeFolder() / "QM8200_CLIENT_RPC_SERVER") &&
                 fs::exists(zel::ServicePidFile("AlertCenter"));
        }))
      return (error = "StationAgent did not start", false);
    if (ZELAPI_Initialize() != 0) return (error = "ZELAPI_Initialize failed", false);
    if (ZELAPI_OpenPrinter(kPrinter, nullptr, nullptr, nullptr) != 0) return (error = "ZELAPI_OpenPrinter failed", false);
    SZELPrinterInfo info{};
    const int rc = ZELAPI_GetPrinterInfo(kPrinter, 1009, sizeof info, &info);
    if (rc != 0) return (error = "ZELAPI_GetPrinterInfo answered " + std::to_string(rc), false);
    return true;
  }();
  *why = error;
  return ready;
}

void Report(benchmark::State& state, std::vector<double>& us) {
  state.SetItemsProcessed(static_cast<std::int64_t>(us.size()));
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  // With 200 samples the index is 198, the second largest time; with a single sample it is 0.
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  state.counters["median_us"] = us[us.size() / 2];
}

void BM_SdkGetPrinterInfo(benchmark::State& state) {
  std::string why;
  if (!Prepare(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  std::vector<double> us;
  SZELPrinterInfo info{};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (ZELAPI_GetPrinterInfo(kPrinter, 1009, sizeof info, &info) != 0) {
      state.SkipWithError("call failed");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  Report(state, us);
}
// The rate is taken from wall time, because most of a call is spent waiting for another process,
// which this thread's CPU time would leave out.
BENCHMARK(BM_SdkGetPrinterInfo)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A stream read may return less than asked, say 500 of 692 bytes, so the loop goes on for the
// other 192. End of stream or an error before the last byte gives false.
bool ReadAll(int fd, std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// A server thread that answers each connection's request once.
void BM_RawUnixSocket(benchmark::State& state) {
  const std::string path = "/tmp/zel-sdk-bench-raw-" + std::to_string(::getpid());
  ::unlink(path.c_str());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
  // Listening starts before the server thread does, so a first connect that comes ahead of accept4
  // waits in the backlog and is not refused.
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listener, 64) != 0) {
    state.SkipWithError("no socket");
    return;
  }
  std::atomic<bool> stop{false};
  std::thread server([&] {
    std::vector<std::uint8_t> request(kRequestBytes), answer(kAnswerBytes, 7);
    while (!stop) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      if (ReadAll(fd, request.data(), request.size())) (void)!::write(fd, answer.data(), answer.size());
      ::close(fd);
    }
  });
  std::vector<std::uint8_t> request(kRequestBytes, 1), answer(kAnswerBytes);
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
                    ::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size()) &&
                    ReadAll(fd, answer.data(), answer.size());
    if (fd >= 0) ::close(fd);
    if (!ok) {
      state.SkipWithError("exchange failed");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  // The server thread sees the flag only between connections and otherwise blocks in accept4. This
  // empty connection wakes it: ReadAll meets the end of stream, no answer is written and the loop
  // ends. The listener is closed only after the join, as the thread still uses it.
  stop = true;
  const int wake = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ::connect(wake, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  ::close(wake);
  server.join();
  ::close(listener);
  ::unlink(path.c_str());
  Report(state, us);
}
BENCHMARK(BM_RawUnixSocket)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
