// A control PC in a process of its own, for the StationCore tests: a
// LinkHost server object without handlers that sends the print server's
// universal requests to an operator PC, as the print server's notifier does.
//   station_control_pc <address> {<version> <order> <printer> <text>}...
// Versions and orders are hexadecimal. Each request carries one 32-byte
// element of tag 10100: the printer ID, then the text. Prints
// "result <code>" per request, in order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/variant.h"
#include "link/linkhost/zel_com_server.h"

int main(int argc, char** argv) {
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
