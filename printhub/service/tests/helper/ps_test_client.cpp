// Calls the print server as EventRelay does: binds to "\Pipe\PrintHubE01"
// through the client class and prints one line "<procedure> <result>" per
// call (or "<procedure> rpc-error <status>").
//   printhub_test_client all [printer] [product id]   (every procedure once)
//   printhub_test_client time                         (only ZEL_PS_GetTime)
// With a requester address (dotted) as an operator PC sends it:
//   checkup <printer> <requester> <trace log folder> [limit s]
//       start, execute, wait until the print server has sent its completion
//       (its trace line in the log folder), terminate; "checkup-end 0", or
//       "checkup-end <code>" when the checkup ended with that error
//   reserve <printer> <requester>      the reservation for print data
//   complete <printer> <requester>     its completion
//   product <printer> <requester> <product id> <pages>
//       the product's files where the event relay stores them, then the
//       reservation, the print request and the completion
//   reply <printer> <requester> <event id> <button>   an operator's answer
// Exits 0 when every call answered 0.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "platform/text.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/tests/helper/test_printer.h"

namespace fs = std::filesystem;

namespace {

int g_failed = 0;

void Call(const char* name, const std::function<std::int32_t()>& fn) {
  try {
    const std::int32_t rc = fn();
    if (rc != 0) g_failed = 1;
    std::printf("%s %d\n", name, rc);
  } catch (const zel::rpc::RpcException& e) {
    g_failed = 1;
    std::printf("%s rpc-error %ld\n", name, e.code);
  }
  std::fflush(stdout);
}

bool ParseAddress(const char* text, std::uint32_t* out) {
  unsigned a, b, c, d;
  if (std::sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d) != 4 || a > 255 || b > 255 || c > 255 || d > 255) return false;
  *out = (a << 24) | (b << 16) | (c << 8) | d;
  return true;
}

// Lines of the trace log files in the folder that hold the text.
std::vector<std::string> TraceLines(const fs::path& folder, const std::string& text) {
  std::vector<std::string> lines;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string line;
    while (std::getline(in, line))
      if (line.find(text) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// The result a failed checkup's maintenance completion carries, among the
// completion lines after the first `seen`; 0 when there is none.
int FailedCheckup(const std::vector<std::string>& lines, std::size_t seen) {
  for (std::size_t i = seen; i < lines.size(); ++i) {
    const auto at = lines[i].find("mainteID ");
    int id = 0, result = 0;
    if (at != std::string::npos && std::sscanf(lines[i].c_str() + at, "mainteID %d result %d", &id, &result) == 2 &&
        id == 1 && result != 0)
      return result;
  }
  return 0;
}

// The print server has taken its checkup as ended once it sends the
// completion; terminating before that abandons the checkup. A checkup the
// printer refuses (one still printing is not asleep) ends with the
// maintenance completion of its error; the operator PC then ends the
// checkup as well.
int Checkup(std::int32_t printer, PSRequester req, const fs::path& log, int limit_s) {
  const std::string completion = "CNotifyStatus::NotifyCompleteStartCheckup";
  const std::string failure = "CNotifyStatus::NotifyCompleteMaintenance";
  const std::size_t before = TraceLines(log, completion).size();
  const std::size_t failures_before = TraceLines(log, failure).size();
  Call("ZEL_PS_StartCheckup", [&] { return ZEL_PS_StartCheckup(printer, &req); });
  if (g_failed) return 1;
  Call("ZEL_PS_ExecuteCheckup", [&] { return ZEL_PS_ExecuteCheckup(printer, &req, 0); });
  if (g_failed) return 1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
  while (TraceLines(log, completion).size() <= before) {
    if (const int error = FailedCheckup(TraceLines(log, failure), failures_before)) {
      std::printf("checkup-end %d\n", error);
      std::fflush(stdout);
      Call("ZEL_PS_TerminateCheckup", [&] { return ZEL_PS_TerminateCheckup(printer, &req); });
      return 1;
    }
    if (std::chrono::steady_clock::now() > end) {
      std::printf("checkup-end timeout\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::printf("checkup-end 0\n");
  Call("ZEL_PS_TerminateCheckup", [&] { return ZEL_PS_TerminateCheckup(printer, &req); });
  return g_failed;
}

int Product(std::int32_t printer, PSRequester req, const std::u16string& id, int pages) {
  const fs::path folder = printhub_test::DataFolder(3) / zel::ToUtf8(id);
  printhub_test::WriteProductFile(folder, id, static_cast<int>(req.nClientIP));
  for (int n = 1; n <= pages; ++n) {
    printhub_test::TestPage page;
    page.page = n;
    page.last = n == pages;
    printhub_test::WritePage(folder, id, page);
  }
  char16_t text[kPSProductIdChars] = {};
  zel::U16Copy(text, kPSProductIdChars, id);
  Call("ZEL_PS_ReserveSendPrintData", [&] { return ZEL_PS_ReserveSendPrintData(printer, &req); });
  Call("ZEL_PS_RequestProductPrint", [&] { return ZEL_PS_RequestProductPrint(printer, &req, text); });
  Call("ZEL_PS_CompleteSendPrintData", [&] { return ZEL_PS_CompleteSendPrintData(printer, &req); });
  return g_failed;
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
  if (mode == "checkup" || mode == "reserve" || mode == "complete" || mode == "product" || mode == "reply") {
    if (argc < 4 || !ParseAddress(argv[3], &req.nClientIP)) return 2;
    if (mode == "reply") {
      if (argc < 6) return 2;
      const PSReplyRecord answer{std::atoi(argv[4]), std::atoi(argv[5]), 0};
      Call("ZEL_PS_ReceiveReply", [&] { return ZEL_PS_ReceiveReply(printer, &req, &answer); });
      return g_failed;
    }
    if (mode == "checkup") {
      if (argc < 5) return 2;
      return Checkup(printer, req, argv[4], argc > 5 ? std::atoi(argv[5]) : 120);
    }
    if (mode == "reserve") {
      Call("ZEL_PS_ReserveSendPrintData", [&] { return ZEL_PS_ReserveSendPrintData(printer, &req); });
      return g_failed;
    }
    if (mode == "complete") {
      Call("ZEL_PS_CompleteSendPrintData", [&] { return ZEL_PS_CompleteSendPrintData(printer, &req); });
      return g_failed;
    }
    if (argc < 6) return 2;
    return Product(printer, req, zel::ToUtf16(argv[4]), std::atoi(argv[5]));
  }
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
