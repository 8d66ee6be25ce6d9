// How long a call of a well-behaved client takes while other local peers
// hold connections to the same server: idle ones that send nothing and
// stalled ones that announced the largest body and sent a little of it. The
// server runs in the process with 4 call threads. Counters: the peers'
// connections and the bytes the server holds for them.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/machine_root.h"
#include "platform/root.h"
#include "platform/rpc_procedure.h"
#include "platform/rpc_server_runtime.h"
#include "platform/rpc_wire.h"

namespace {

using namespace zel::rpc;

using PAdd = Proc<0, In<std::int32_t>, In<std::int32_t>>;
using PBlock = Proc<1, Block>;
std::int32_t Add(std::int32_t a, std::int32_t b) { return a + b; }
std::int32_t Size(const std::uint8_t*, std::uint32_t n) { return static_cast<std::int32_t>(n); }
const ServerStub kStubs[] = {PAdd::Stub<&Add>, PBlock::Stub<&Size>};
constexpr InterfaceId kId = MakeInterfaceId("5b0c7a3e-1d2f-4e6a-9b8c-7d6e5f4a3b2c", 1, 0);
const Interface kServerIf{kId, kStubs, 2};
const Interface kClientIf{kId, nullptr, 2};

bool Prepare() {
  static const bool ready = [] {
    if (zel::bench::MachineRoot("zel-rpc-bench").empty()) return false;
    ServerLimits limits;
    limits.connections_per_peer = 100000;  // the peers are this process
    ServerSetLimits(limits);
    return ServerUseEndpoint(u"ncacn_np", 10, u"\\Pipe\\RpcBench") == kRpcOk &&
           ServerRegisterInterface(&kServerIf) == kRpcOk && ServerListen(1, 4, true) == kRpcOk;
  }();
  return ready;
}

int Connect() {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::string p = (zel::PipeFolder() / "RpcBench").string();
  std::memcpy(sa.sun_path, p.c_str(), p.size() + 1);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// The header of a request for the block procedure announcing the largest
// body, then 1000 bytes of it.
std::vector<std::uint8_t> StalledRequest() {
  RequestHeader h{};
  h.magic = kFrameMagic;
  h.version = kFrameVersion;
  h.kind = kFrameRequest;
  std::memcpy(h.uuid, kId.uuid.data(), 16);
  h.major = kId.major;
  h.minor = kId.minor;
  h.procnum = 1;
  h.body_size = kRpcMaxMessage;
  std::vector<std::uint8_t> v(sizeof h + 1000, 1);
  std::memcpy(v.data(), &h, sizeof h);
  return v;
}

void BM_CallAmongHostilePeers(benchmark::State& state) {
  if (!Prepare()) {
    state.SkipWithError("server did not start");
    return;
  }
  const int idle = static_cast<int>(state.range(0));
  const int stalled = static_cast<int>(state.range(1));
  std::vector<int> held;
  const auto request = StalledRequest();
  for (int i = 0; i < idle + stalled; ++i) {
    int fd = Connect();
    if (fd < 0) break;
    if (i >= idle) ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    held.push_back(fd);
  }
  // Until the server has taken them all in.
  while (ServerGetLoad().connections < held.size()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  RpcBinding b = nullptr;
  BindingFromStringBinding(u"ncacn_np:[\\Pipe\\RpcBench]", &b);
  for (auto _ : state) {
    std::int32_t r = 0;
    if (PAdd::Call(b, kClientIf, &r, 1, 2) != kRpcOk || r != 3) {
      state.SkipWithError("call failed");
      break;
    }
  }
  state.counters["connections"] = static_cast<double>(ServerGetLoad().connections);
  state.counters["held_bytes"] = static_cast<double>(ServerGetLoad().buffered_bytes);
  BindingFree(&b);
  for (int fd : held) ::close(fd);
  while (ServerGetLoad().connections > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

BENCHMARK(BM_CallAmongHostilePeers)
    ->Args({0, 0})
    ->Args({1300, 0})
    ->Args({0, 40})
    ->Args({600, 600})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
