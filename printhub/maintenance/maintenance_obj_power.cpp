// The printer's power steps and the default part of an order in a power
// cycle with a data step.
#include <chrono>
#include <cstring>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/maintenance/maintenance_obj.h"
#include "printhub/service/print_server_config.h"
#include "printhub/service/print_server_records.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::uint32_t kReqStartUp = 0x10001;           // start-up
constexpr std::uint32_t kReqShutdownMechanism = 0x1000f;  // OnShutdown_Mechanism
constexpr std::uint32_t kReqShutdownSystem = 0x10010;     // OnShutdown_System
constexpr std::uint32_t kTagChar = 1000000;               // ZELTag_MCRequest_ZEL_CHAR
constexpr auto kSystemOffRetry = std::chrono::milliseconds(3000);
constexpr int kSystemOffReads = 10;

}  // namespace

int CMaintenanceObj::PowerOffMechanism() {
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  CZELVariant in, out;
  return mc->Request(kReqShutdownMechanism, &in, &out);
}

int CMaintenanceObj::PowerOffSystem() {
  static constexpr const char* kMethod = "CMaintenanceObj::PowerOffSystem";
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  CZELVariant in, out;
  int nErrCode = mc->Request(kReqShutdownSystem, &in, &out);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  // The printer does not answer while it goes down.
  ZEL_TRACE_MSG(kMethod, "SSS$ - PowerOffSystem. sleep...Begin");
  // Twelve seconds unless the configuration says otherwise.
  CMaintenanceClock::Sleep(std::chrono::milliseconds(CPrintServerConfig::get().m_nMaintenance_SystemOffSettleTime));
  for (int i = 0; i < kSystemOffReads; ++i) {
    std::uint8_t record[kMcStatusRecordSize] = {};
    nErrCode = GetPrinterStatusRecord(record);
    if (nErrCode == ZELERROR_NO_ERROR) break;
    ZEL_TRACE_MSG(kMethod, "SSS$ - PowerOffSystem. sleep...Waiting");
    CMaintenanceClock::Sleep(kSystemOffRetry);
  }
  ZEL_TRACE_MSG(kMethod, "SSS$ - PowerOffSystem. sleep...End");
  return nErrCode;
}

int CMaintenanceObj::PowerOn() {
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  CZELVariant in, out;
  const std::uint8_t mode = 0;
  const int nErrCode = in.Set(kTagChar, 1, 1, &mode);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  return mc->Request(kReqStartUp, &in, &out);
}

int CMaintenanceObj::DataSetPrepare() { return ZELERROR_NO_ERROR; }

int CMaintenanceObj::DataSetWrite() { return ZELERROR_NO_ERROR; }

int CMaintenanceObj::DataSetFinish(const PSPrinterStatus&, CZELVariant* reply, bool* with_reply) {
  if (!reply || !with_reply) return zel::ZELERROR_PARAMETER;
  std::uint8_t record[16] = {};
  const std::uint32_t id = static_cast<std::uint32_t>(GetMaintenanceID());
  std::memcpy(record, &id, sizeof id);
  *with_reply = true;
  return reply->Set(ZELTag_Maintenance_CompleteInfo, sizeof record, 1, record);
}

void CMaintenanceObj::DataSetAbandon(bool) {}

void CMaintenanceObj::DataSetNotified() {}
