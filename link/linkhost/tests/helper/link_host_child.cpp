// The control PC's side in a process of its own, for the LinkHost and
// LinkPeer tests. Uses the installation under ZEL_ROOT.
//   link_host_child serve <receive folder>   listens with recording handlers:
//       prints "ready", then one line per handler call; runs until SIGTERM
//   link_host_child notify-event <address>   notification 22, prints "result <code>"
//   link_host_child notify-maintenance <address> <file>
//                                            a maintenance result naming the file
//   link_host_child hold-table <address>     registers the address in the
//       terminal table, prints "ready", holds the table until SIGTERM
//   link_host_child notify-reachable <address> [count]
//                                            notification 27 count times (1),
//       printing "call <code> <microseconds>" for each, then "result <last code>"
//   link_host_child send-file <address> [count]
//                                            as notify-reachable, each call a
//       4 KiB file "link-host-child-<pid>-<call>.bin" to the peer's file port
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "common/maintenance_parser.h"
#include "common/variant.h"
#include "link/linkhost/com_server_handlers.h"
#include "link/linkhost/terminal_table.h"
#include "link/linkhost/zel_com_server.h"
#include "platform/text.h"

namespace {

// A maintenance result whose information names a file.
constexpr std::uint32_t kResultFileInfoTag = 7116;

std::mutex g_out;

void Line(const std::string& text) {
  std::lock_guard lk(g_out);
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

std::string Ip(const ZELComClientRecord* c) { return std::to_string(c ? c->nIP : 0); }

ComServerHandlerTable Recording() {
  ComServerHandlerTable t{};
  t.RegistTerminal = [](const ZELComClientRecord* c, void*) {
    Line("regist " + Ip(c));
    return 0;
  };
  t.UnRegistTerminal = [](const ZELComClientRecord* c, void*) {
    Line("unregist " + Ip(c));
    return 0;
  };
  t.Lock = [](const ZELComClientRecord* c, std::uint32_t printer, std::uint32_t type, void*) {
    Line("lock " + Ip(c) + " " + std::to_string(printer) + " " + std::to_string(type));
    return 0;
  };
  t.SendProductData = [](const ZELComClientRecord* c, std::uint32_t printer, const std::uint8_t*, void*) {
    Line("product " + Ip(c) + " " + std::to_string(printer));
    return 0;
  };
  t.SendPrintData = [](const ZELComClientRecord* c, std::uint32_t printer, const char16_t* id, const std::uint8_t*,
                       void*) {
    Line("page " + Ip(c) + " " + std::to_string(printer) + " " + zel::ToUtf8(id));
    return 0;
  };
  t.GetPrinterStatus = [](const ZELComClientRecord* c, std::uint32_t printer, std::uint8_t* status, std::uint32_t,
                          void*) {
    status[0] = 0x5A;
    Line("status " + Ip(c) + " " + std::to_string(printer));
    return 0;
  };
  t.UserRequest = [](std::uint32_t sender, std::uint32_t, std::int32_t command, CZELVariant*, CZELVariant*, void*) {
    Line("user " + std::to_string(sender) + " " + std::to_string(command));
    return 0;
  };
  return t;
}

void WaitForTerm() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  int sig = 0;
  sigwait(&set, &sig);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  const std::string mode = argv[1];

  if (mode == "hold-table") {
    CZELComTerminalMgr table;
    const int rc = table.RegistIPaddr(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    Line(rc == 0 ? "ready" : "failed " + std::to_string(rc));
    WaitForTerm();
    return 0;
  }

  IZELComServer* server = ZEL_COM_SICreateInstance();
  if (!server) return 3;
  int rc = 0;
  if (mode == "serve") {
    const ComServerHandlerTable handlers = Recording();
    rc = server->ZELCom_SIInitialize(&handlers, zel::ToUtf16(argv[2]).c_str());
    Line(rc == 0 ? "ready" : "failed " + std::to_string(rc));
    if (rc == 0) WaitForTerm();
  } else {
    rc = server->ZELCom_SIInitialize(nullptr, nullptr);
    const ZELComClientInfo client{static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)), {0, 0}};
    if (rc == 0 && mode == "notify-event") {
      std::uint8_t info[kZELComEventInfoSize] = {};
      std::memcpy(info, "paper out", 9);
      rc = server->ZELCom_SINotifyEventOccurred(&client, 7, info);
    } else if (rc == 0 && (mode == "notify-reachable" || mode == "send-file")) {
      const long count = argc >= 4 ? std::strtol(argv[3], nullptr, 10) : 1;
      const std::string data(4096, 'f');
      for (long i = 0; i < count; ++i) {
        const std::u16string name =
            zel::ToUtf16("link-host-child-" + std::to_string(::getpid()) + "-" + std::to_string(i) + ".bin");
        const auto begin = std::chrono::steady_clock::now();
        rc = mode == "send-file" ? server->ZELCom_SITransferBufferToFile(
                                       &client, data.data(), static_cast<std::uint32_t>(data.size()),
                                       name.c_str(), nullptr)
                                 : server->ZELCom_SINotifyIsReachable(&client);
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin).count();
        Line("call " + std::to_string(rc) + " " + std::to_string(us));
      }
    } else if (rc == 0 && mode == "notify-maintenance" && argc == 4) {
      // As PrintHub's notifier wraps a result that names a file.
      char16_t path[512] = {};
      zel::U16Copy(path, 512, zel::ToUtf16(argv[3]));
      CZELVariant data;
      data.Set(kResultFileInfoTag, sizeof path, 1, path);
      CZELVariant info;
      rc = CZELMaintenanceParser().BuildRequestInfo(1, 25, 0, &data, &info);
      if (rc == 0) rc = server->ZELCom_SINotifyCompleteMaintenance(&client, &info);
    }
    Line("result " + std::to_string(rc));
  }
  server->ZELCom_SIRelease();
  ZEL_COM_SIDeleteInstance(server);
  return 0;
}
