#include "stationagent/client_notice.h"

#include <atomic>

#include "common/errors.h"
#include "common/print_base_item.h"
#include "stationagent/cps_errors.h"
#include "common/trace.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/text.h"
#include "stationagent/cps_facade.h"
#include "stationagent/cps_printer.h"
#include "stationagent/cps_rpc_server.h"
#include "stationagent/request_status.h"

using namespace zel;

namespace {

std::atomic<cpsnotice::Call> g_call{nullptr};
std::atomic<bool> g_diagnostics{false};

std::filesystem::path Setting(const char16_t* name, const char* fallback) {
  RegValue value;
  if (RegGetValue(RegHive::LocalMachine, kZELCPSSettingsKey, name, &value) == RegResult::Ok) {
    if (auto text = value.AsString(); text && !text->empty()) return std::filesystem::path(ToUtf8(*text));
  }
  return MachineRoot() / fallback;
}

}  // namespace

namespace cpsstatus {

std::uint32_t Of(CZELPrintBaseItem* item) { return item ? static_cast<std::uint32_t>(item->GetStatus()) : 0; }

void Set(CZELPrintBaseItem* item, std::uint32_t status) {
  if (item) item->SetStatus(static_cast<int>(status));
}

void MarkAbnormal(CZELPrintBaseItem* item) { Set(item, (Of(item) & ~0xB0u) | kAbnormal); }

}  // namespace cpsstatus

namespace cpsnotice {

int Send(CZELCPSPrinter* printer, std::int32_t connection, std::int16_t type, std::int32_t task, std::int32_t page) {
  if (!printer) return ZELERROR_CPS_INVALID_NOTICE;
  if (!printer->IsConnected(connection)) {
    ZEL_TRACE_MSG("cpsnotice::Send",
                  "PSC$ Client Gone. Notice Counted As Sent. ConnectionID[%d] Type[%d] TaskID[%d] PageID[%d]",
                  connection, type, task, page);
    return ZELERROR_NO_ERROR;
  }
  const std::int32_t id = static_cast<std::int32_t>(printer->PrinterID());
  if (Call call = g_call.load()) return call(connection, id, type, task, page);
  return CZELCPSRPCServer::CallProcessState(connection, id, type, task, page);
}

void SetCallForTest(Call call) { g_call.store(call); }

}  // namespace cpsnotice

namespace cpsdiag {

bool IsOn() { return g_diagnostics.load(); }
void SetOn(bool on) { g_diagnostics.store(on); }

std::filesystem::path ProductFolder() { return Setting(u"ToServerFolder", "ZELCPS-ToServer"); }
std::filesystem::path TaskReportFile() { return Setting(u"InputRequestFile", "ZELPSInputRequest.txt"); }

}  // namespace cpsdiag
