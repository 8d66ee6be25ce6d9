// A second process for the LinkTcp tests: loads the TCP transport by module
// ID from the installation under ZEL_ROOT, listens with a receive folder and
// answers every request with "reply:" and the message (or -8004 when the
// message is "refuse"). Prints "listening <port>", runs until SIGTERM.
//   link_tcp_peer <side 0|1> <module id> <receive folder>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "common/module_path.h"
#include "link/common/zel_com_module.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace {

class EchoSink : public IZELComNotify {
 public:
  int ZELComNotifyReceive(IZELCommunicationModuleIF* transport, ZELComEndpoint, ZELComEndpoint, const char*,
                          const std::uint8_t* data, std::uint32_t size, std::uint8_t** reply,
                          std::uint32_t* reply_size) override {
    const std::string message(reinterpret_cast<const char*>(data), size);
    if (message == "refuse") return -8004;
    const std::string answer = "reply:" + message;
    *reply = transport->ZELComIFAllocate(static_cast<std::uint32_t>(answer.size()));
    std::memcpy(*reply, answer.data(), answer.size());
    *reply_size = static_cast<std::uint32_t>(answer.size());
    return 0;
  }
  int ZELComNotifyCommunicationError(const std::uint32_t*) override { return 0; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetModulePath(std::atoi(argv[1]), static_cast<std::uint32_t>(std::atoi(argv[2])), 1, path) != 0)
    return 3;
  zel::ModuleHandle module = zel::LoadModule(zel::PathFromU16(path));
  if (!module) return 4;
  auto create = zel::GetModuleFunction<ZELComModuleCreateInstanceFn>(module, kZELComModuleCreateInstance);
  IZELCommunicationModuleIF* tcp = create ? create() : nullptr;
  if (!tcp) return 5;
  EchoSink sink;
  tcp->ZELComIFRegistNotify(&sink);
  const std::u16string folder = zel::ToUtf16(argv[3]);
  if (tcp->ZELComIFSetReceiveFolder(folder.c_str()) != 0) return 6;
  const ZELComSocketOption options = ZELComDefaultSocketOption(6);
  std::mt19937 random(std::random_device{}());
  int port = 0;
  for (int attempt = 0; attempt < 50 && port == 0; ++attempt) {
    const int candidate = 20000 + static_cast<int>(random() % 30000);
    if (tcp->ZELComIFStartListen(candidate, &options) == 0) port = candidate;
  }
  if (port == 0) return 7;
  std::printf("listening %d\n", port);
  std::fflush(stdout);
  int sig = 0;
  sigwait(&set, &sig);
  tcp->ZELComIFStopListen(port);
  tcp->ZELComIFUnregistNotify(&sink);
  return 0;
}
