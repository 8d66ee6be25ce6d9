// One request's round trip through the TCP transport over loopback while 0,
// 100 or 1,000 other peers, each of a loopback address of its own, hold
// connections to the same port: idle ones that send nothing and ones stopped
// inside a frame header. The crowd connects before the timing and is given
// time to be accepted. Counters: the server's threads and the descriptors of
// the process (the crowd's ends and the ones the server still holds).
// Then the first request made right after a crowd connected, which waits
// behind the crowd's connections in the listening socket's queue: each is
// accepted and sends an older one away.
// Measured on the 15-core build machine, Release: 165-179 us a request with
// 0, 100 or 1,000 idle or half-header peers alike (the port holds at most
// its 16 slots of them, 20-26 threads); on two cores beside two busy loops
// 276-363 us alike. The first request after 1,000 peers connected: 13 ms
// (14-18 ms on the two loaded cores), after 100: 7 ms.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/common/tests/peer_crowd.h"
#include "bench/link_bench_peer.h"
#include "link/common/zel_com_module.h"
#include "link/tcp/tcp_communication.h"

namespace fs = std::filesystem;

namespace {

using linkbench::kMessage;
using linkbench::kText;
using linkbench::ReplySink;
using linkbench::To;

int Entries(const char* folder) {
  int n = 0;
  if (DIR* d = ::opendir(folder)) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

// Crowd peer i's own loopback address.
std::uint32_t PeerAddress(int i) { return (127u << 24) | (20u << 16) | ((i / 200u) << 8) | (i % 200u + 1); }

// A TCP transport listening on the first free port from `first` on, with
// its receive folder; stopped and the folder removed at the end.
struct Listening {
  explicit Listening(int first)
      : folder(fs::temp_directory_path() / ("zel_link_crowd_bench_" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
    tcp.ZELComIFRegistNotify(&sink);
    tcp.ZELComIFSetReceiveFolder((folder.u16string() + u"/").c_str());
    for (int p = first; p < first + 100 && !port; ++p)
      if (tcp.ZELComIFStartListen(p, &o) == 0) port = p;
  }
  ~Listening() {
    if (port) tcp.ZELComIFStopListen(port);
    fs::remove_all(folder);
  }
  // One request and its reply; false when the exchange failed.
  bool Exchange(const std::vector<std::uint8_t>& message) {
    std::uint8_t* reply = nullptr;
    std::uint32_t size = 0;
    const bool ok = tcp.ZELComIFSendReceive(To(0), To(port), kText.c_str(), message.data(), kMessage, &reply,
                                            &size, &o) == 0 &&
                    size == kMessage;
    tcp.ZELComIFFree(reply);
    return ok;
  }
  const fs::path folder;
  CTCPCommunication tcp;
  ReplySink sink;
  const ZELComSocketOption o = ZELComDefaultSocketOption(6);
  int port = 0;
};

void BM_LinkTcpRequestBesideCrowd(benchmark::State& state) {
  const int peers = static_cast<int>(state.range(0));
  const auto kind = static_cast<linktest::PeerCrowd::Kind>(state.range(1));
  Listening l(41100);
  if (!l.port) {
    state.SkipWithError("no port to listen on");
    return;
  }
  std::unique_ptr<linktest::PeerCrowd> crowd;
  if (peers > 0) {
    crowd = std::make_unique<linktest::PeerCrowd>(0x7F000001, l.port, peers, kind, PeerAddress);
    if (crowd->Connected() != static_cast<std::size_t>(peers)) state.SkipWithError("crowd not connected");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // accepted, most sent away
  }
  const std::vector<std::uint8_t> message(kMessage, 'm');
  for (auto _ : state)
    if (!l.Exchange(message)) state.SkipWithError("exchange failed");
  state.counters["threads"] = Entries("/proc/self/task");
  state.counters["fds"] = Entries("/proc/self/fd");
  state.SetItemsProcessed(state.iterations());
  crowd.reset();
}

void BM_LinkTcpFirstRequestAfterCrowd(benchmark::State& state) {
  const int peers = static_cast<int>(state.range(0));
  Listening l(41200);
  if (!l.port) {
    state.SkipWithError("no port to listen on");
    return;
  }
  const std::vector<std::uint8_t> message(kMessage, 'm');
  for (auto _ : state) {
    state.PauseTiming();
    auto crowd = std::make_unique<linktest::PeerCrowd>(0x7F000001, l.port, peers, linktest::PeerCrowd::kIdle,
                                                       PeerAddress);
    if (crowd->Connected() != static_cast<std::size_t>(peers)) state.SkipWithError("crowd not connected");
    state.ResumeTiming();
    if (!l.Exchange(message)) state.SkipWithError("exchange failed");
    state.PauseTiming();
    crowd.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the crowd's ends seen
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_LinkTcpFirstRequestAfterCrowd)
    ->ArgName("peers")
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LinkTcpRequestBesideCrowd)
    ->ArgNames({"peers", "kind"})
    ->Args({0, linktest::PeerCrowd::kIdle})
    ->Args({100, linktest::PeerCrowd::kIdle})
    ->Args({1000, linktest::PeerCrowd::kIdle})
    ->Args({100, linktest::PeerCrowd::kHalfHeader})
    ->Args({1000, linktest::PeerCrowd::kHalfHeader})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
