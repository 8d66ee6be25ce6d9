// Calls the print server as EventRelay does: binds to "\Pipe\PrintHubE01"
// through the client class and calls every procedure once, printing one
// line "<procedure> <result>" each (or "<procedure> rpc-error <status>").
//   printhub_test_client all [printer] [product id]
//   printhub_test_client time      (only ZEL_PS_GetTime)
#include <cstdio>
#include <ctime>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "platform/text.h"
#include "printhub/service/print_server_interface.h"

namespace {

void Call(const char* name, const std::function<std::int32_t()>& fn) {
  try {
    std::printf("%s %d\n", name, fn());
  } catch (const zel::rpc::RpcException& e) {
    std::printf("%s rpc-error %ld\n", name, e.code);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "all";
  std::int32_t printer = argc > 2 ? std::atoi(argv[2]) : 1;
  std::u16string product = zel::ToUtf16(argc > 3 ? argv[3] : "P-0001");

  CRpcBindingInfo info;
  info.Set(u"ncacn_np", u"", printserver::kEndpoint);
  CRpcClient client;
  if (!client.Binding(info, &g_hPrintServerBinding)) {
    std::printf("bind-failed\n");
    return 2;
  }
  PSRequester req{0x7F000001};  // this computer
  char16_t id[kPSProductIdChars] = {};
  zel::U16Copy(id, kPSProductIdChars, product);
  char16_t text[kPSCancelTextChars] = {};
  zel::U16Copy(text, kPSCancelTextChars, u"cancelled by the operator");
  std::int64_t time = 0;

  if (mode == "time") {
    Call("ZEL_PS_GetTime", [&] { return ZEL_PS_GetTime(&time); });
    return 0;
  }
  PSPrinterStatus status{};
  PSSorterRecord sorter{1, {}};
  PSReplyRecord reply{2001, 1, 0};
  PSControlPcRecord pc{};
  static PSMagazineList list{};
  PSFirmwareVersion fw{};
  const std::uint8_t data[] = {1, 2, 3, 4};
  Call("ZEL_PS_DiscoveryServer", [&] { return ZEL_PS_DiscoveryServer(&req); });
  Call("ZEL_PS_StartCheckup", [&] { return ZEL_PS_StartCheckup(printer, &req); });
  Call("ZEL_PS_ExecuteCheckup", [&] { return ZEL_PS_ExecuteCheckup(printer, &req, 3); });
  Call("ZEL_PS_TerminateCheckup", [&] { return ZEL_PS_TerminateCheckup(printer, &req); });
  Call("ZEL_PS_GetPrinterStatus", [&] { return ZEL_PS_GetPrinterStatus(printer, &req, &status, PS_STATUS_ALL); });
  Call("ZEL_PS_ReserveSendPrintData", [&] { return ZEL_PS_ReserveSendPrintData(printer, &req); });
  Call("ZEL_PS_RequestProductPrint", [&] { return ZEL_PS_RequestProductPrint(printer, &req, id); });
  Call("ZEL_PS_CompleteSendPrintData", [&] { return ZEL_PS_CompleteSendPrintData(printer, &req); });
  Call("ZEL_PS_CancelProductPrint",
       [&] { return ZEL_PS_CancelProductPrint(printer, &req, static_cast<PSCancelKind>(0), id, text); });
  Call("ZEL_PS_StartMaintenance", [&] { return ZEL_PS_StartMaintenance(printer, &req); });
  Call("ZEL_PS_ExecuteMaintenance", [&] { return ZEL_PS_ExecuteMaintenance(&req, data, sizeof data); });
  Call("ZEL_PS_TerminateMaintenance", [&] { return ZEL_PS_TerminateMaintenance(printer, &req); });
  time = static_cast<std::int64_t>(std::time(nullptr));  // a server that may set its clock keeps the time
  Call("ZEL_PS_SetTime", [&] { return ZEL_PS_SetTime(&time); });
  Call("ZEL_PS_GetTime", [&] { return ZEL_PS_GetTime(&time); });
  Call("ZEL_PS_FeedSorter", [&] { return ZEL_PS_FeedSorter(printer, &req, &sorter); });
  Call("ZEL_PS_ReceiveReply", [&] { return ZEL_PS_ReceiveReply(printer, &req, &reply); });
  Call("ZEL_PS_GetControlPcInfo", [&] { return ZEL_PS_GetControlPcInfo(&pc); });
  Call("ZEL_PS_RebootPrinter", [&] { return ZEL_PS_RebootPrinter(printer, &req); });
  Call("ZEL_PS_GetMagazineList", [&] { return ZEL_PS_GetMagazineList(printer, &req, &list); });
  Call("ZEL_PS_GetFirmwareVersionInfo", [&] { return ZEL_PS_GetFirmwareVersionInfo(printer, &req, &fw); });
  Call("ZEL_PS_ExecuteUniversalOrder",
       [&] { return ZEL_PS_ExecuteUniversalOrder(req.nClientIP, 1, 7, data, sizeof data); });
  Call("ZEL_PS_CommunicationErrorOccurred", [&] { return ZEL_PS_CommunicationErrorOccurred(nullptr); });
  return 0;
}
