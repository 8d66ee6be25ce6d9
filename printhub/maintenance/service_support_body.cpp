#include "printhub/maintenance/service_support_body.h"

#include <algorithm>
#include <cstring>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_settings_file.h"
#include "printhub/unit/printer_unit_ctrl.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::uint32_t kReqReset = 0x10003;             // ZEL_MC_REQ_OP_RESET
constexpr std::uint32_t kReqPrinterInfo1 = 0x2000c;      // cartridge states
constexpr std::uint32_t kReqSetAIDMode = 0x2001a;
constexpr std::uint32_t kReqSetHeaterMode = 0x2001d;
constexpr std::uint32_t kReqMotorControl = 0x4000b;
constexpr std::uint32_t kReqCapping = 0x4000c;
constexpr std::uint32_t kReqHeaterPowerFlag = 0x40010;
constexpr std::uint32_t kReqDoorSensorFlag = 0x40011;
constexpr std::uint32_t kReqInkDrainAndClean = 0x40025;
constexpr std::uint32_t kReqFirstFillingFlag = 0x40026;
constexpr std::uint32_t kReqFirstFillingCounter = 0x40034;
constexpr std::uint32_t kReqServiceMode = 0x40035;
constexpr std::uint32_t kReqOperateHeater = 0x40039;
constexpr std::uint32_t kReqHeadMaintenance = 0x40044;
constexpr std::uint32_t kReqIgnoreTopCoverOpen = 0x40045;

constexpr std::uint32_t kTagInt = 1000001;               // ZELTag_MCRequest_ZEL_INT
constexpr std::uint32_t kTagPrtInfo1 = 1000005;          // ZELTag_MCRequest_PrtInfo1
constexpr std::uint32_t kTagUChar = 1000017;             // ZELTag_MCRequest_ZEL_UCHAR
constexpr std::uint32_t kTagMotor = 1000018;             // ZELTag_MCRequest_Motor
constexpr std::uint32_t kTagOperateHeater = 1000028;     // ZELTag_MCRequest_OperateHeater
constexpr std::uint32_t kTagHeadMaintenance = 1000048;   // ZELTag_MCRequest_HeadMaintenance
constexpr std::uint32_t kTagAIDMode = 7115;              // ZELTag_Maintenance_AIDMode
constexpr std::uint32_t kTagAIDPermission = 7141;        // ZELTag_Maintenance_SS_AIDPermission
constexpr std::uint32_t kTagSetDoorSensor = 7163;        // ZELTag_Maintenance_SS_SetDoorSensor
constexpr std::uint32_t kTagErrorControll = 7321;        // ZELTag_Maintenance_SS_ErrorControllInfo
constexpr std::uint32_t kTagHeadMaintenanceInfo = 7322;  // ZELTag_Maintenance_SS_HeadMaintenanceInfo

constexpr std::uint32_t kCartridgeUnmatch = 7;
constexpr std::size_t kCartridges = 6;

// The machine-control records of the heater operation and the head
// maintenance, as machine control takes them.
struct OperateHeaterRecord {
  std::int32_t operation;
  std::uint8_t value;
};
struct HeadMaintenanceRecord {
  std::int32_t mode;
  std::uint8_t round_trips;
  std::uint8_t wipings;
};

int SendInt(IMachineCtrlIF* mc, std::uint32_t code, std::int32_t value) {
  if (!mc) return zel::ZELERROR_UNKNOWN;
  CZELVariant in, out;
  const int nErrCode = in.Set(kTagInt, sizeof value, 1, &value);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  return mc->Request(code, &in, &out);
}

template <typename T>
int SendRecord(IMachineCtrlIF* mc, std::uint32_t code, std::uint32_t tag, const T& record) {
  if (!mc) return zel::ZELERROR_UNKNOWN;
  CZELVariant in, out;
  const int nErrCode = in.Set(tag, sizeof record, 1, &record);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  return mc->Request(code, &in, &out);
}

// IDs whose orders this engine does not run yet.
bool NotBuilt(std::int32_t id) {
  return id == 1003 || (id >= 1004 && id <= 1012) || (id >= 1024 && id <= 1050) || id == 1052 || id == 1053 ||
         (id >= 1055 && id <= 1057) || id == 1100 || id == 1101 || id == 1150 || id == 1160;
}

}  // namespace

CServiceSupportBody::~CServiceSupportBody() = default;

bool CServiceSupportBody::Serves(std::int32_t id) { return id >= 1001 && !NotBuilt(id); }

const std::uint8_t* CServiceSupportBody::RequestRecord(std::uint32_t tag, std::size_t need) {
  CZELVariant* request = GetRequest();
  if (!request || request->GetTag() != tag || !request->GetData() || request->GetDataSize() <= 0 ||
      request->GetDataCount() <= 0)
    return nullptr;
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(request->GetDataSize()) * static_cast<std::uint64_t>(request->GetDataCount());
  return bytes >= need ? static_cast<const std::uint8_t*>(request->GetData()) : nullptr;
}

int CServiceSupportBody::DoMaintenance(bool* wait) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(wait != nullptr, zel::ZELERROR_PARAMETER);
    *wait = false;
    IMachineCtrlIF* mc = GetMachineCtrl();
    if (GetRequest() == nullptr) {
      ZEL_TRACE_CHECK("m_VariantRef != NULL", zel::ZELERROR_STATE);
      return static_cast<int>(zel::ZELERROR_STATE);
    }
    ZEL_TRACE_MSG("CServiceSupportBody::DoMaintenance", "SSS$ - DoMaintenance %d", GetMaintenanceID());
    const int nErrCode = Run(GetMaintenanceID(), mc, wait);
    if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", nErrCode);
    return nErrCode;
  });
}

int CServiceSupportBody::Run(std::int32_t id, IMachineCtrlIF* mc, bool* wait) {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  switch (id) {
    case ZELMaintenanceID_SS_RebootPrinter: {
      *wait = true;
      CZELVariant* request = GetRequest();
      const bool has_mode = request->GetData() != nullptr && request->GetDataSize() > 0 &&
                            static_cast<std::uint64_t>(request->GetDataSize()) *
                                    static_cast<std::uint64_t>(request->GetDataCount()) >=
                                4;
      if (!has_mode) {
        ZEL_TRACE_CHECK("pHeaterSetMode != NULL", zel::ZELERROR_UNKNOWN);
        return zel::ZELERROR_UNKNOWN;
      }
      std::uint32_t mode = 0;
      std::memcpy(&mode, request->GetData(), sizeof mode);
      return RebootPrinterLow(mc, mode);
    }
    case ZELMaintenanceID_SS_SetAIDPermission:
      return SetAIDPermission();
    case ZELMaintenanceID_SS_SetDoorSensor:
      return SetDoorSensorOrder(mc);
    case ZELMaintenanceID_SS_HeadCleanStart:
    case ZELMaintenanceID_SS_InkDrainStart:
      *wait = true;
      return WakeUpPrinter();
    case ZELMaintenanceID_SS_HeadClean_1stDrain:
    case ZELMaintenanceID_SS_HeadClean_2ndDrain:
      return DrainStep(mc, 1, wait);
    case ZELMaintenanceID_SS_HeadClean_1stClean:
    case ZELMaintenanceID_SS_HeadClean_2ndClean:
      return DrainStep(mc, 2, wait);
    case ZELMaintenanceID_SS_HeadClean_Finish:
    case ZELMaintenanceID_SS_InkDrain_Finish:
      return DrainStep(mc, 4, wait);
    case ZELMaintenanceID_SS_CPUnit_MoveMaintenance:
    case ZELMaintenanceID_SS_CPUnit_MoveHome:
    case ZELMaintenanceID_SS_OperateHeater:
    case ZELMaintenanceID_SS_SetHeaterControll:
      // The end monitor does the work.
      *wait = true;
      return ZELERROR_NO_ERROR;
    case ZELMaintenanceID_SS_HM_Start: {
      *wait = true;
      ZEL_TRACE_MSG("CServiceSupportBody::StartHeadMaintenance", "SSS$ - StartHeadMaintenance");
      const std::uint8_t record[44] = {0};  // the upper-door error off
      return SetErrorControll(record);
    }
    case ZELMaintenanceID_SS_HM_Abort:
      *wait = true;
      WakeUpPrinter();
      return ZELERROR_NO_ERROR;
    case ZELMaintenanceID_SS_HeadMaintenanceSequence: {
      *wait = true;
      const std::uint8_t* record = RequestRecord(kTagHeadMaintenanceInfo, 4);
      ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
      return ExecuteHeadMaintenanceSequence(record);
    }
    case ZELMaintenanceID_SS_SetErrorControll: {
      *wait = true;
      const std::uint8_t* record = RequestRecord(kTagErrorControll, 1);
      ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
      return SetErrorControll(record);
    }
    case ZELMaintenanceID_SS_BeginNotifyPrinterSensorInfo:
    case ZELMaintenanceID_SS_BeginNotifyHeaterTemperature:
      ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
      unit->StartInputCheck(GetClientIP(), id);
      return ZELERROR_NO_ERROR;
    case ZELMaintenanceID_SS_EndNotifyPrinterSensorInfo:
    case ZELMaintenanceID_SS_EndNotifyHeaterTemperature:
      ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
      unit->EndInputCheck();
      return ZELERROR_NO_ERROR;
    default:
      // 1021, 1051, the IDs without an order: done at once.
      return ZELERROR_NO_ERROR;
  }
}

int CServiceSupportBody::DrainStep(IMachineCtrlIF* mc, std::uint32_t mode, bool* wait) {
  *wait = true;
  const int nErrCode = zel::ZelGuard([&]() -> int { return InkDrainAndClean(mc, mode); });
  if (nErrCode == ZELERROR_NO_ERROR || nErrCode == ZELERROR_SS_CARTRIDGE_UNMATCH) return nErrCode;
  const int recovered = SetDoorSensor(mc, true);
  ZEL_TRACE_MSG("CServiceSupportBody::DrainStep", "SSS$ - Recover. SetDoorSensor[true]. Result [%d]", recovered);
  return nErrCode;
}

int CServiceSupportBody::SetAIDPermission() {
  const std::uint8_t* flag = RequestRecord(kTagAIDPermission, 1);
  ZEL_CHECK(flag != nullptr, zel::ZELERROR_PARAMETER);
  ZEL_TRACE_MSG("CServiceSupportBody::SetAIDPermission", "SSS$ - SetAIDPermission from UI Flag bParam[%d]", *flag);
  bool permitted = false;
  if (*flag != 0) {
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
    ZEL_CHECK(unit != nullptr && unit->GetPrinterSettingsFile() != nullptr, zel::ZELERROR_UNKNOWN);
    const std::int32_t mode = unit->GetPrinterSettingsFile()->GetAIDMode();
    ZEL_TRACE_MSG("CServiceSupportBody::SetAIDPermission",
                  "SSS$ - SetAIDPermission Recover AID Setting. getPrinterSettings()->GetAIDMode() eAIDMode[%d]", mode);
    permitted = mode != 0;
  }
  return SetAIDPermissionFlag(GetMachineCtrl(), permitted);
}

int CServiceSupportBody::SetAIDPermissionFlag(IMachineCtrlIF* mc, bool permitted) {
  ZEL_TRACE_MSG("CServiceSupportBody::SetAIDPermission", "SSS$ - Enter SetAIDPermission");
  const std::uint32_t value = permitted ? 1 : 0;
  const int nErrCode = SendRecord(mc, kReqSetAIDMode, kTagAIDMode, value);
  if (nErrCode == ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CServiceSupportBody::SetAIDPermission", "SSS$ - SetAIDPermission in_bFlag[%d] nErrCode[%d]",
                  permitted ? 1 : 0, nErrCode);
  return nErrCode;
}

int CServiceSupportBody::SetDoorSensorOrder(IMachineCtrlIF* mc) {
  const std::uint8_t* state = RequestRecord(kTagSetDoorSensor, 1);
  ZEL_CHECK(state != nullptr, zel::ZELERROR_PARAMETER);
  return SetDoorSensor(mc, *state != 0);
}

int CServiceSupportBody::SetHeaterPowerFlag(bool on) {
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  const int nErrCode = SendInt(mc, kReqHeaterPowerFlag, on ? 0 : 1);
  if (nErrCode == ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CServiceSupportBody::SetHeaterPowerFlag", "SSS$ - SetHeaterPowerFlag. in_bOn[%d]", on ? 1 : 0);
  return nErrCode;
}

int CServiceSupportBody::SwitchServiceMode(bool on) {
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  const int nErrCode = SendInt(mc, kReqServiceMode, on ? 1 : 0);
  ZEL_TRACE_MSG("CServiceSupportBody::SwitchServiceMode", "SSS$ - SwitchServiceMode(%d) nErrCode[%d]", on ? 1 : 0,
                nErrCode);
  return nErrCode;
}

int CServiceSupportBody::SetDoorSensor(IMachineCtrlIF* mc, bool on) {
  const int nErrCode = zel::ZelGuard([&]() -> int { return SendInt(mc, kReqDoorSensorFlag, on ? 0 : 1); });
  ZEL_TRACE_MSG("CServiceSupportBody::SetDoorSensor", "SSS$ SetDoorSensor() [%s] nErrCode(%d)", on ? "true" : "false",
                nErrCode);
  return nErrCode;
}

int CServiceSupportBody::SetUnitDoorSensor(bool on) { return SetDoorSensor(GetMachineCtrl(), on); }

int CServiceSupportBody::InkDrainAndClean(IMachineCtrlIF* mc, std::uint32_t mode) {
  return SendInt(mc, kReqInkDrainAndClean, static_cast<std::int32_t>(mode));
}

int CServiceSupportBody::ValidateInkCartridge() {
  static constexpr const char* kMethod = "CServiceSupportBody::ValidateInkCartridge";
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  CZELVariant in, out;
  const int nErrCode = mc->Request(kReqPrinterInfo1, &in, &out);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  if (out.GetTag() != kTagPrtInfo1) {
    ZEL_TRACE_CHECK("oPrtInfoHResult.GetTag() == ZELTag_MCRequest_PrtInfo1", zel::ZELERROR_NO_UNIT);
    return zel::ZELERROR_NO_UNIT;
  }
  const std::size_t bytes = out.GetData() && out.GetDataSize() > 0 && out.GetDataCount() > 0
                                ? static_cast<std::size_t>(out.GetDataSize()) * static_cast<std::size_t>(out.GetDataCount())
                                : 0;
  const auto* data = static_cast<const std::uint8_t*>(out.GetData());
  for (std::size_t c = 0; c < kCartridges && 16 + 8 * c + 4 <= bytes; ++c) {
    std::uint32_t state = 0;
    std::memcpy(&state, data + 16 + 8 * c, sizeof state);
    if (state == kCartridgeUnmatch) {
      ZEL_TRACE_MSG(kMethod, "SSS$ - !! Error Detect Cartridge Unmatch. Cartridge No[%d]", static_cast<int>(c));
      return ZELERROR_SS_CARTRIDGE_UNMATCH;
    }
  }
  ZEL_TRACE_MSG(kMethod, "SSS$ - OK InkDrainAndClean Cartridge Check.");
  return ZELERROR_NO_ERROR;
}

int CServiceSupportBody::SetFirstFilling() {
  static constexpr const char* kMethod = "CServiceSupportBody::SetFirstFilling";
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  int nErrCode = SendInt(mc, kReqFirstFillingFlag, 1);
  ZEL_TRACE_MSG(kMethod, "SSS$ - SetFirstFillingFlag[true]. nErrCode[%d]", nErrCode);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  nErrCode = SendInt(mc, kReqFirstFillingCounter, 0);
  ZEL_TRACE_MSG(kMethod, "SSS$ - SetFirstFillingCounter. nErrCode[%d]", nErrCode);
  return nErrCode;
}

int CServiceSupportBody::MoveCappingUnitMaintenance() {
  IMachineCtrlIF* mc = GetMachineCtrl();
  int nErrCode = SendInt(mc, kReqCapping, 0);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  const std::int32_t motor[3] = {1, 1, 0};
  return SendRecord(mc, kReqMotorControl, kTagMotor, motor);
}

int CServiceSupportBody::MoveCappingUnitHome() {
  IMachineCtrlIF* mc = GetMachineCtrl();
  const std::int32_t motor[3] = {1, 0, 0};
  const int nErrCode = SendRecord(mc, kReqMotorControl, kTagMotor, motor);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  return SendInt(mc, kReqCapping, 1);
}

int CServiceSupportBody::OperateHeater(const std::uint8_t* record) {
  static constexpr const char* kMethod = "CServiceSupportBody::OperateHeater";
  if (!record) return zel::ZELERROR_PARAMETER;
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  std::uint32_t mode = 0;
  std::memcpy(&mode, record, sizeof mode);
  if (mode != 1 && mode != 2) {
    ZEL_TRACE_CHECK("(in_stOperateInfo.eOperateMode == ZELSSHeaterOperate_Low_On) || "
                    "(in_stOperateInfo.eOperateMode == ZELSSHeaterOperate_Stop)",
                    zel::ZELERROR_PARAMETER);
    return zel::ZELERROR_PARAMETER;
  }
  int nErrCode = WakeUpPrinter();
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  const OperateHeaterRecord heater{static_cast<std::int32_t>(mode), static_cast<std::uint8_t>(mode == 1 ? 18 : 100)};
  nErrCode = SendRecord(mc, kReqOperateHeater, kTagOperateHeater, heater);
  if (nErrCode == ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG(kMethod, "SSS$ - OperateHeater() Mode[%d] nOperateHeaterTime[%d] / nErrCode[%d]", mode,
                  heater.value, nErrCode);
  return nErrCode;
}

int CServiceSupportBody::SetHeaterControll(const std::uint8_t* record) {
  static constexpr const char* kMethod = "CServiceSupportBody::SetHeaterControll";
  if (!record) return zel::ZELERROR_PARAMETER;
  ZEL_TRACE_MSG(kMethod, "SSS$ - in_stInfo.bOperateHeater[%d]", record[0]);
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  if (record[0] == 0) {
    // The printer's heater cannot be switched off this way.
    ZEL_TRACE_MSG(kMethod, "SSS$ - Heater Off Not Support.");
    return zel::ZELERROR_IMPLEMENTATION;
  }
  return SendInt(mc, kReqSetHeaterMode, 3);
}

int CServiceSupportBody::SetErrorControll(const std::uint8_t* record) {
  if (!record) return zel::ZELERROR_PARAMETER;
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  ZEL_TRACE_MSG("CServiceSupportBody::SetErrorControll", "SSS$ - in_stInfo.bEnableErrorUpperDoorOpen[%d]", record[0]);
  const std::uint8_t ignore = record[0] == 0 ? 1 : 0;
  return SendRecord(mc, kReqIgnoreTopCoverOpen, kTagUChar, ignore);
}

int CServiceSupportBody::ExecuteHeadMaintenanceSequence(const std::uint8_t* record) {
  static constexpr const char* kMethod = "CServiceSupportBody::ExecuteHeadMaintenanceSequence";
  if (!record) return zel::ZELERROR_PARAMETER;
  WakeUpPrinter();
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  HeadMaintenanceRecord info{};
  std::memcpy(&info.mode, record, sizeof info.mode);
  if (info.mode == 0) {
    const CPrintServerConfig& config = CPrintServerConfig::get();
    info.round_trips = static_cast<std::uint8_t>(std::clamp(config.m_nMaintenance_HM_RoundTripCount, 0, 255));
    info.wipings = static_cast<std::uint8_t>(std::clamp(config.m_nMaintenance_HM_WipingCount, 0, 255));
  }
  ZEL_TRACE_MSG(kMethod, "SSS$ - stHeadMaintenanceInfo.nModeID[%d]", info.mode);
  ZEL_TRACE_MSG(kMethod, "SSS$ - stHeadMaintenanceInfo.ucCRCount[%d]", info.round_trips);
  ZEL_TRACE_MSG(kMethod, "SSS$ - stHeadMaintenanceInfo.ucWipingCount[%d]", info.wipings);
  return SendRecord(mc, kReqHeadMaintenance, kTagHeadMaintenance, info);
}

int CServiceSupportBody::RebootPrinterLow(IMachineCtrlIF* mc, std::uint32_t heater_mode) {
  static constexpr const char* kMethod = "CServiceSupportBody::RebootPrinterLow";
  if (!mc) return zel::ZELERROR_UNKNOWN;
  int nErrCode = ZELERROR_NO_ERROR;
  if (heater_mode == 0) {
    ZEL_TRACE_MSG(kMethod, "SSS$ - RebootPrinterLow - Heater Off");
    nErrCode = SetHeaterPowerFlag(false);
  } else if (heater_mode == 1) {
    ZEL_TRACE_MSG(kMethod, "SSS$ - RebootPrinterLow - Heater On");
    nErrCode = SetHeaterPowerFlag(true);
  } else {
    ZEL_TRACE_MSG(kMethod, "SSS$ - RebootPrinterLow - Heater NoSet");
  }
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  CZELVariant in, out;
  nErrCode = mc->Request(kReqReset, &in, &out);
  if (nErrCode == ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "SSS$ - RebootPrinterLow. Set ZEL_MC_REQ_OP_RESET");
  return nErrCode;
}

void CServiceSupportBody::DataSetAbandon(bool printer_off) {
  if (!printer_off) return;
  SetHeaterPowerFlag(true);
  if (GetMaintenanceID() == 1050) SwitchServiceMode(false);
}
