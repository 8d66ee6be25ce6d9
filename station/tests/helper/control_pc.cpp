// A control PC in a process of its own, for the StationCore tests.
// Universal requests: a LinkHost server object without handlers sends the
// print server's universal requests to an operator PC, as the print
// server's notifier does.
//   station_control_pc <address> {<version> <order> <printer> <text>}...
// Versions and orders are hexadecimal. Each request carries one 32-byte
// element of tag 10100: the printer ID, then the text. Prints
// "result <code>" per request, in order.
// A control PC with printers, in the event relay's place:
//   station_control_pc serve <receive folder> <printer ID>...
// answers the status, control-PC information, magazine and firmware
// requests for its printable printers (control PC 127.0.0.1), refuses
// universal orders, replies to a
// discovery as the print server does and prints "regist <address>" and
// "unregist <address>" per registration. Prints
// "ready" once it listens; ends on SIGTERM.
// The end of a printed product, which the print server itself never sends:
//   station_control_pc job-end <address> <printer ID> <product ID>
// prints "result <code>".
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "common/variant.h"
#include "link/linkhost/com_server_handlers.h"
#include "link/linkhost/zel_com_server.h"
#include "platform/text.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001u;
std::set<std::uint32_t> g_printers;
IZELComServer* g_server = nullptr;
std::mutex g_reply_mutex;
std::vector<std::thread> g_replies;  // joined before the server goes

void Report(const char* what, const ZELComClientRecord* client) {
  std::printf("%s %u\n", what, client ? client->nIP : 0u);
  std::fflush(stdout);
}

int Status(const ZELComClientRecord*, std::uint32_t printer, std::uint8_t* status, std::uint32_t, void*) {
  if (!g_printers.count(printer)) return -8000;
  const std::uint32_t version = 0x40000, flags = 0x10;
  std::memcpy(status, &version, 4);
  std::memcpy(status + 16, &flags, 4);
  std::memcpy(status + 1900, &kLoopback, 4);
  status[1910] = 1;
  std::memcpy(status + 2072, &printer, 4);
  const std::u16string name = u"Printer " + zel::ToUtf16(std::to_string(printer));
  std::memcpy(status + 2072 + 36, name.data(), name.size() * 2);
  std::memcpy(status + 2072 + 580, &kLoopback, 4);
  return 0;
}

int ControlPcInfo(std::uint8_t* info, void*) {
  std::memcpy(info, &kLoopback, 4);
  info[10] = 1;
  return 0;
}

// The reply goes out after the request's answer, as a notification.
int Discovery(const std::uint32_t* sender, void*) {
  if (!sender) return 0;
  const ZELComClientInfo client{*sender, {0, 0}};
  std::lock_guard lk(g_reply_mutex);
  g_replies.emplace_back([client] {
    std::uint8_t info[172] = {};
    ControlPcInfo(info, nullptr);
    g_server->ZELCom_SINotifyDiscoveryServer(&client, info);
  });
  return 0;
}

int Magazines(const ZELComClientRecord*, std::uint32_t printer, std::uint8_t* list, void*) {
  if (!g_printers.count(printer)) return -8000;
  const std::uint32_t version = 0x40000;
  std::memcpy(list, &version, 4);
  return 0;
}

int Firmware(const ZELComClientRecord*, std::uint32_t printer, std::uint8_t* versions, void*) {
  if (!g_printers.count(printer)) return -8000;
  std::memcpy(versions, "FW-1.00", 7);
  return 0;
}

// No universal order is served here: refused, so no order waits for a
// completion that never comes.
int RefuseUniversal(std::uint32_t, std::uint32_t, std::int32_t, CZELVariant*, CZELVariant*, void*) {
  return zel::ZELERROR_NO_OBJECT;
}

int Serve(int argc, char** argv) {
  for (int i = 3; i < argc; ++i) g_printers.insert(static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10)));
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  IZELComServer* server = ZEL_COM_SICreateInstance();
  if (!server) return 3;
  g_server = server;
  ComServerHandlerTable t{};
  t.DiscoveryServer = &Discovery;
  t.RegistTerminal = [](const ZELComClientRecord* c, void*) {
    Report("regist", c);
    return 0;
  };
  t.UnRegistTerminal = [](const ZELComClientRecord* c, void*) {
    Report("unregist", c);
    return 0;
  };
  t.GetPrinterStatus = &Status;
  t.GetControlPcInfo = &ControlPcInfo;
  t.GetMagazineList = &Magazines;
  t.GetFirmwareVersionInfo = &Firmware;
  t.UserRequest = &RefuseUniversal;
  const std::u16string folder = zel::ToUtf16(argv[2]);
  int rc = server->ZELCom_SIInitialize(&t, folder.c_str());
  if (rc != 0) {
    std::printf("init %d\n", rc);
    return 4;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  int sig = 0;
  sigwait(&set, &sig);
  {
    std::lock_guard lk(g_reply_mutex);
    for (auto& t : g_replies) t.join();
  }
  server->ZELCom_SIRelease();
  ZEL_COM_SIDeleteInstance(server);
  return 0;
}

int JobEnd(char** argv) {
  IZELComServer* server = ZEL_COM_SICreateInstance();
  if (!server) return 3;
  int rc = server->ZELCom_SIInitialize(nullptr, nullptr);
  if (rc != 0) {
    std::printf("init %d\n", rc);
    return 4;
  }
  const ZELComClientInfo client{static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)), {0, 0}};
  const auto printer = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
  char16_t product[64] = {};
  const std::u16string id = zel::ToUtf16(argv[4]);
  std::memcpy(product, id.data(), std::min<std::size_t>(id.size(), 63) * 2);
  std::uint8_t progress[332] = {};
  std::memcpy(progress, product, sizeof product);
  const std::int32_t pages = 2;
  std::memcpy(progress + 264, &pages, 4);
  rc = server->ZELCom_SINotifyPrintingProgress(&client, 2, printer, product, progress);
  std::printf("result %d\n", rc);
  std::fflush(stdout);
  server->ZELCom_SIRelease();
  ZEL_COM_SIDeleteInstance(server);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "serve") return Serve(argc, argv);
  if (argc == 5 && std::string(argv[1]) == "job-end") return JobEnd(argv);
  if (argc < 6 || (argc - 2) % 4 != 0) return 2;
  IZELComServer* server = ZEL_COM_SICreateInstance();
  if (!server) return 3;
  int rc = server->ZELCom_SIInitialize(nullptr, nullptr);
  if (rc != 0) {
    std::printf("init %d\n", rc);
    return 4;
  }
  const ZELComClientInfo client{static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)), {0, 0}};
  for (int i = 2; i + 3 < argc; i += 4) {
    const auto version = static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 16));
    const auto order = static_cast<std::int32_t>(std::strtoul(argv[i + 1], nullptr, 16));
    const auto printer = static_cast<std::uint32_t>(std::strtoul(argv[i + 2], nullptr, 10));
    std::uint8_t element[32] = {};
    std::memcpy(element, &printer, 4);
    std::strncpy(reinterpret_cast<char*>(element + 4), argv[i + 3], 27);
    CZELVariant request;
    request.Set(10100, sizeof element, 1, element);
    CZELVariant reply;
    rc = server->ZELCom_SISendRequest(&client, version, order, &request, &reply, nullptr);
    std::printf("result %d\n", rc);
    std::fflush(stdout);
  }
  server->ZELCom_SIRelease();
  ZEL_COM_SIDeleteInstance(server);
  return 0;
}
