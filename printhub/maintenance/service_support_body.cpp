#include "printhub/maintenance/service_support_body.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/trace.h"
#include "common/variant.h"
#include "common/working_record_file.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_operation.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/mc_request_tags.h"
#include "platform/byte_view.h"
#include "platform/text.h"
#include "printhub/maintenance/head_data_convert.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/printer_settings_file.h"
#include "printhub/unit/printer_unit_ctrl.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::uint32_t kTagInt = ZELTag_MCRequest_ZEL_INT;
constexpr std::uint32_t kTagPrtInfo1 = ZELTag_MCRequest_PrtInfo1;

constexpr std::uint32_t kCartridgeUnmatch = 7;
constexpr std::size_t kCartridges = 6;

constexpr int kHeads = 6;
constexpr std::uint32_t kPrintHeadPart = 2;  // replacement part of the print head
constexpr std::size_t kFileNameChars = kSSFileNameRecord / 2;

// Sensor number (machine control's) of each input-check entry; -1: never
// checked.
constexpr std::int8_t kInputCheckSensors[kSSInputCheckRecord / 16] = {
    18, 15, 23, 21, 17, 16, 0,  2,  1,  3,  5,  40, 4,  6,  7,  28, 29, 30, 31, 9,
    10, 11, 12, 13, 14, -1, -1, 22, 8,  25, 20, 34, 35, 36, 24, 32, 33, 26, 27};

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

// The first non-empty line of a text file (UTF-16LE with its mark, else
// UTF-8); empty when there is none or the file cannot be read.
std::u16string FirstTextLine(const std::u16string& path) {
  std::ifstream file(zel::ToUtf8(path), std::ios::binary);
  if (!file) return {};
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::u16string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    const zel::ByteView units(bytes.data(), bytes.size());
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(units.U16At(i)));
  } else {
    const bool bom = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    text = zel::ToUtf16(std::string_view(bytes).substr(bom ? 3 : 0));
  }
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find(u'\n', pos);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    if (!line.empty()) return line;
    pos = end + 1;
  }
  return {};
}

}  // namespace

CServiceSupportBody::~CServiceSupportBody() = default;

namespace {

// The service-support IDs by their full names, for the trace.
const char* ServiceSupportName(std::int32_t id) {
  static constexpr struct {
    std::int32_t id;
    const char* name;
  } kNames[] = {
    {1001, "ZELMaintenanceID_SS_RebootPrinter"},
    {1002, "ZELMaintenanceID_SS_SetAIDPermission"},
    {1003, "ZELMaintenanceID_SS_SetHeadData"},
    {1004, "ZELMaintenanceID_SS_PFTilt_PrintPattern"},
    {1005, "ZELMaintenanceID_SS_HeadTilt_PrintPattern"},
    {1006, "ZELMaintenanceID_SS_PTiming1_PrintPattern"},
    {1007, "ZELMaintenanceID_SS_PTiming1_SetPrint"},
    {1008, "ZELMaintenanceID_SS_PTiming2_PrintPattern"},
    {1009, "ZELMaintenanceID_SS_PTiming2_SetPrint"},
    {1010, "ZELMaintenanceID_SS_QualityAdjust_PrintStart"},
    {1011, "ZELMaintenanceID_SS_QualityAdjust_PrintPattern"},
    {1012, "ZELMaintenanceID_SS_QualityAdjust_SetData"},
    {1013, "ZELMaintenanceID_SS_HeadCleanStart"},
    {1014, "ZELMaintenanceID_SS_HeadClean_1stDrain"},
    {1015, "ZELMaintenanceID_SS_HeadClean_1stClean"},
    {1016, "ZELMaintenanceID_SS_HeadClean_2ndDrain"},
    {1017, "ZELMaintenanceID_SS_HeadClean_2ndClean"},
    {1018, "ZELMaintenanceID_SS_HeadClean_Finish"},
    {1019, "ZELMaintenanceID_SS_InkDrainStart"},
    {1020, "ZELMaintenanceID_SS_InkDrain_Finish"},
    {1021, "ZELMaintenanceID_SS_CPUnit_GetCarriageLocate"},
    {1022, "ZELMaintenanceID_SS_CPUnit_MoveMaintenance"},
    {1023, "ZELMaintenanceID_SS_CPUnit_MoveHome"},
    {1024, "ZELMaintenanceID_SS_Calibration_PreChartStart"},
    {1025, "ZELMaintenanceID_SS_Calibration_PrintPreChart"},
    {1026, "ZELMaintenanceID_SS_Calibration_CheckChartStart"},
    {1027, "ZELMaintenanceID_SS_Calibration_PrintCheckChart"},
    {1028, "ZELMaintenanceID_SS_Calibration_SetData"},
    {1029, "ZELMaintenanceID_SS_Calibration_BaseChartStart"},
    {1030, "ZELMaintenanceID_SS_Calibration_PrintBaseChart"},
    {1031, "ZELMaintenanceID_SS_InputCheck_GetSensorData"},
    {1032, "ZELMaintenanceID_SS_OutputCheck_GetSensorData"},
    {1033, "ZELMaintenanceID_SS_OutputCheck_Motor"},
    {1034, "ZELMaintenanceID_SS_OutputCheck_AID"},
    {1035, "ZELMaintenanceID_SS_ClearMovementHistrory"},
    {1036, "ZELMaintenanceID_SS_ReplacementParts_GetDate"},
    {1037, "ZELMaintenanceID_SS_ReplacementParts_SetDate"},
    {1038, "ZELMaintenanceID_SS_ReplacementParts_GetCountInfo"},
    {1039, "ZELMaintenanceID_SS_ReplacementParts_SetCountInfo"},
    {1040, "ZELMaintenanceID_SS_CutterAdjust_PrintPattern"},
    {1041, "ZELMaintenanceID_SS_CutterAdjust_SetData"},
    {1042, "ZELMaintenanceID_SS_CarriageMotorMeasure"},
    {1043, "ZELMaintenanceID_SS_SideLocateAdjust_PrintPattern"},
    {1044, "ZELMaintenanceID_SS_SideLocateAdjust_SetData"},
    {1045, "ZELMaintenanceID_SS_PFMotorMeasure"},
    {1046, "ZELMaintenanceID_SS_PFCenterMotorMeasure"},
    {1047, "ZELMaintenanceID_SS_PFAdjust_Start"},
    {1048, "ZELMaintenanceID_SS_PFAdjust_PrintPattern"},
    {1049, "ZELMaintenanceID_SS_PFAdjust_SetData"},
    {1050, "ZELMaintenanceID_SS_PFAdjust_Abort"},
    {1051, "ZELMaintenanceID_SS_GetHeaterTemperature"},
    {1052, "ZELMaintenanceID_SS_PrinterDataSave"},
    {1053, "ZELMaintenanceID_SS_PrinterDataRestore"},
    {1054, "ZELMaintenanceID_SS_SetDoorSensor"},
    {1055, "ZELMaintenanceID_SS_GetColorInfoFile"},
    {1056, "ZELMaintenanceID_SS_SetColorInfoFile"},
    {1057, "ZELMaintenanceID_SS_GrayChartPrint"},
    {1100, "ZELMaintenanceID_SS_PFEX_PrintPattern"},
    {1101, "ZELMaintenanceID_SS_PFEX_SetData"},
    {1150, "ZELMaintenanceID_SS_GetHeadInfo"},
    {1151, "ZELMaintenanceID_SS_OperateHeater"},
    {1160, "ZELMaintenanceID_SS_GetCoverSensorInfo"},
    {1161, "ZELMaintenanceID_SS_HM_Start"},
    {1165, "ZELMaintenanceID_SS_HM_Abort"},
    {1166, "ZELMaintenanceID_SS_HeadMaintenanceSequence"},
    {1167, "ZELMaintenanceID_SS_SetErrorControll"},
    {1168, "ZELMaintenanceID_SS_SetHeaterControll"},
    {1200, "ZELMaintenanceID_SS_BeginNotifyPrinterSensorInfo"},
    {1201, "ZELMaintenanceID_SS_EndNotifyPrinterSensorInfo"},
    {1202, "ZELMaintenanceID_SS_BeginNotifyHeaterTemperature"},
    {1203, "ZELMaintenanceID_SS_EndNotifyHeaterTemperature"},
  };
  for (const auto& entry : kNames)
    if (entry.id == id) return entry.name;
  return nullptr;
}

}  // namespace

bool CServiceSupportBody::Serves(std::int32_t id) { return id >= 1001; }

const std::uint8_t* CServiceSupportBody::RequestRecord(std::uint32_t tag, std::size_t need) {
  CZELVariant* request = GetRequest();
  if (!request || request->GetTag() != tag) return nullptr;
  return VariantDataAtLeast(request, need);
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
    if (const char* name = ServiceSupportName(GetMaintenanceID()))
      ZEL_TRACE_MSG("CServiceSupportBody::DoMaintenance", "SSS$ - DoMaintenance %s", name);
    else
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
      const bool has_mode = VariantDataAtLeast(request, 4) != nullptr;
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
    case ZELMaintenanceID_SS_SetHeadData:
    case ZELMaintenanceID_SS_CPUnit_MoveMaintenance:
    case ZELMaintenanceID_SS_CPUnit_MoveHome:
    case ZELMaintenanceID_SS_InputCheck_GetSensorData:
    case ZELMaintenanceID_SS_OutputCheck_GetSensorData:
    case ZELMaintenanceID_SS_OutputCheck_Motor:
    case ZELMaintenanceID_SS_OutputCheck_AID:
    case ZELMaintenanceID_SS_PrinterDataSave:
    case ZELMaintenanceID_SS_PrinterDataRestore:
    case ZELMaintenanceID_SS_GetColorInfoFile:
    case ZELMaintenanceID_SS_SetColorInfoFile:
    case ZELMaintenanceID_SS_QualityAdjust_SetData:
    case ZELMaintenanceID_SS_PFAdjust_Start:
    case ZELMaintenanceID_SS_PFAdjust_SetData:
    case ZELMaintenanceID_SS_PFAdjust_Abort:
    case ZELMaintenanceID_SS_CarriageMotorMeasure:
    case ZELMaintenanceID_SS_PFMotorMeasure:
    case ZELMaintenanceID_SS_PFCenterMotorMeasure:
    case ZELMaintenanceID_SS_GetHeadInfo:
    case ZELMaintenanceID_SS_OperateHeater:
    case ZELMaintenanceID_SS_SetHeaterControll:
    case ZELMaintenanceID_SS_PFEX_SetData:
      // The end monitor does the work.
      *wait = true;
      return ZELERROR_NO_ERROR;
    case ZELMaintenanceID_SS_PFTilt_PrintPattern:
    case ZELMaintenanceID_SS_HeadTilt_PrintPattern:
    case ZELMaintenanceID_SS_PTiming1_PrintPattern:
    case ZELMaintenanceID_SS_PTiming2_PrintPattern:
    case ZELMaintenanceID_SS_QualityAdjust_PrintPattern:
    case ZELMaintenanceID_SS_CutterAdjust_PrintPattern:
    case ZELMaintenanceID_SS_SideLocateAdjust_PrintPattern:
    case ZELMaintenanceID_SS_PFEX_PrintPattern:
    case ZELMaintenanceID_SS_PFAdjust_PrintPattern:
      return PatternPrint(id, wait);
    case ZELMaintenanceID_SS_PTiming1_SetPrint:
    case ZELMaintenanceID_SS_PTiming2_SetPrint:
      *wait = true;
      return ZELERROR_NO_ERROR;
    case ZELMaintenanceID_SS_QualityAdjust_PrintStart:
      // The printer restarts with its heater off.
      *wait = true;
      return RebootPrinterLow(mc, 0);
    case ZELMaintenanceID_SS_Calibration_PreChartStart:
    case ZELMaintenanceID_SS_Calibration_CheckChartStart:
    case ZELMaintenanceID_SS_Calibration_BaseChartStart:
      *wait = true;
      return CalibrationStartCommon();
    case ZELMaintenanceID_SS_Calibration_PrintPreChart:
    case ZELMaintenanceID_SS_Calibration_PrintCheckChart:
    case ZELMaintenanceID_SS_Calibration_PrintBaseChart:
    case ZELMaintenanceID_SS_GrayChartPrint:
      *wait = true;
      return PrintChart(id);
    case ZELMaintenanceID_SS_Calibration_SetData:
      *wait = true;
      return Calibration_SetData();
    case ZELMaintenanceID_SS_CutterAdjust_SetData:
      return CutterAdjust_SetData();
    case ZELMaintenanceID_SS_SideLocateAdjust_SetData:
      return SideLocateAdjust_SetData();
    case ZELMaintenanceID_SS_ClearMovementHistrory:
      return ClearMovementHistory(mc);
    case ZELMaintenanceID_SS_ReplacementParts_GetDate:
      return ReplacementPartsDate(mc, false);
    case ZELMaintenanceID_SS_ReplacementParts_SetDate:
      return ReplacementPartsDate(mc, true);
    case ZELMaintenanceID_SS_GetCoverSensorInfo:
      return GetCoverSensorOrder();
    case ZELMaintenanceID_SS_ReplacementParts_GetCountInfo:
      return ReplacementParts_GetCountInfo(wait);
    case ZELMaintenanceID_SS_ReplacementParts_SetCountInfo:
      return ReplacementParts_SetCountInfo(wait);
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
      const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_HeadMaintenanceInfo, 4);
      ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
      return ExecuteHeadMaintenanceSequence(record);
    }
    case ZELMaintenanceID_SS_SetErrorControll: {
      *wait = true;
      const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_ErrorControllInfo, 1);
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

int CServiceSupportBody::ExecuteAID() {
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  CZELVariant in, out;
  const int nErrCode = zel::ZelGuard([&]() -> int { return mc->Request(ZEL_MC_REQ_OP_ALLHEADCHECKNOZZLE, &in, &out); });
  ZEL_TRACE_MSG("CServiceSupportBody::ExecuteAID", "SSS$ - ExecuteAID nErrCode[%d]", nErrCode);
  return nErrCode;
}

int CServiceSupportBody::CalibrationStartCommon() {
  ZEL_TRACE_MSG("CServiceSupportBody::CalibrationStartCommon", "SSS$ - Enter CalibrationStartCommon");
  const int nErrCode = WakeUpPrinter();
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  return ExecuteAID();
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
  const std::uint8_t* flag = RequestRecord(ZELTag_Maintenance_SS_AIDPermission, 1);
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
  const int nErrCode = SendRecord(mc, ZEL_MC_REQ_ST_SET_AIDMODE, ZELTag_Maintenance_AIDMode, value);
  if (nErrCode == ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CServiceSupportBody::SetAIDPermission", "SSS$ - SetAIDPermission in_bFlag[%d] nErrCode[%d]",
                  permitted ? 1 : 0, nErrCode);
  return nErrCode;
}

int CServiceSupportBody::SetDoorSensorOrder(IMachineCtrlIF* mc) {
  const std::uint8_t* state = RequestRecord(ZELTag_Maintenance_SS_SetDoorSensor, 1);
  ZEL_CHECK(state != nullptr, zel::ZELERROR_PARAMETER);
  return SetDoorSensor(mc, *state != 0);
}

int CServiceSupportBody::SetHeaterPowerFlag(bool on) {
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  const int nErrCode = SendInt(mc, ZEL_MC_REQ_FA_SET_HEATERPOWERFLG, on ? 0 : 1);
  if (nErrCode == ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CServiceSupportBody::SetHeaterPowerFlag", "SSS$ - SetHeaterPowerFlag. in_bOn[%d]", on ? 1 : 0);
  return nErrCode;
}

int CServiceSupportBody::SwitchServiceMode(bool on) {
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  const int nErrCode = SendInt(mc, ZEL_MC_REQ_FA_SET_SERVICEMODE, on ? 1 : 0);
  ZEL_TRACE_MSG("CServiceSupportBody::SwitchServiceMode", "SSS$ - SwitchServiceMode(%d) nErrCode[%d]", on ? 1 : 0,
                nErrCode);
  return nErrCode;
}

int CServiceSupportBody::SetDoorSensor(IMachineCtrlIF* mc, bool on) {
  const int nErrCode = zel::ZelGuard([&]() -> int { return SendInt(mc, ZEL_MC_REQ_FA_SET_DOORSENSORFLG, on ? 0 : 1); });
  ZEL_TRACE_MSG("CServiceSupportBody::SetDoorSensor", "SSS$ SetDoorSensor() [%s] nErrCode(%d)", on ? "true" : "false",
                nErrCode);
  return nErrCode;
}

int CServiceSupportBody::SetUnitDoorSensor(bool on) { return SetDoorSensor(GetMachineCtrl(), on); }

int CServiceSupportBody::InkDrainAndClean(IMachineCtrlIF* mc, std::uint32_t mode) {
  return SendInt(mc, ZEL_MC_REQ_FA_INKDRAINANDCLEAN, static_cast<std::int32_t>(mode));
}

int CServiceSupportBody::ValidateInkCartridge() {
  static constexpr const char* kMethod = "CServiceSupportBody::ValidateInkCartridge";
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  CZELVariant in, out;
  const int nErrCode = mc->Request(ZEL_MC_REQ_ST_PRINTINGINFO1, &in, &out);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  if (out.GetTag() != kTagPrtInfo1) {
    ZEL_TRACE_CHECK("oPrtInfoHResult.GetTag() == ZELTag_MCRequest_PrtInfo1", zel::ZELERROR_NO_UNIT);
    return zel::ZELERROR_NO_UNIT;
  }
  const std::size_t bytes = VariantDataBytes(out);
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
  int nErrCode = SendInt(mc, ZEL_MC_REQ_FA_SET_FIRSTFILLINGFLAG, 1);
  ZEL_TRACE_MSG(kMethod, "SSS$ - SetFirstFillingFlag[true]. nErrCode[%d]", nErrCode);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  nErrCode = SendInt(mc, ZEL_MC_REQ_FA_SET_FIRSTFILLINGCOUNTER, 0);
  ZEL_TRACE_MSG(kMethod, "SSS$ - SetFirstFillingCounter. nErrCode[%d]", nErrCode);
  return nErrCode;
}

int CServiceSupportBody::MoveCappingUnitMaintenance() {
  IMachineCtrlIF* mc = GetMachineCtrl();
  int nErrCode = SendInt(mc, ZEL_MC_REQ_FA_CRCAPPING, 0);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  const std::int32_t motor[3] = {1, 1, 0};
  return SendRecord(mc, ZEL_MC_REQ_FA_MOTORCONTROL, ZELTag_MCRequest_Motor, motor);
}

int CServiceSupportBody::MoveCappingUnitHome() {
  IMachineCtrlIF* mc = GetMachineCtrl();
  const std::int32_t motor[3] = {1, 0, 0};
  const int nErrCode = SendRecord(mc, ZEL_MC_REQ_FA_MOTORCONTROL, ZELTag_MCRequest_Motor, motor);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  return SendInt(mc, ZEL_MC_REQ_FA_CRCAPPING, 1);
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
  const SZELMCOperateHeater heater{static_cast<std::int32_t>(mode), static_cast<std::uint8_t>(mode == 1 ? 18 : 100)};
  nErrCode = SendRecord(mc, ZEL_MC_REQ_FA_OPERATEHEATER, ZELTag_MCRequest_OperateHeater, heater);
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
  return SendInt(mc, ZEL_MC_REQ_ST_SET_HEATERMODE, 3);
}

int CServiceSupportBody::SetErrorControll(const std::uint8_t* record) {
  if (!record) return zel::ZELERROR_PARAMETER;
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  ZEL_TRACE_MSG("CServiceSupportBody::SetErrorControll", "SSS$ - in_stInfo.bEnableErrorUpperDoorOpen[%d]", record[0]);
  const std::uint8_t ignore = record[0] == 0 ? 1 : 0;
  return SendRecord(mc, ZEL_MC_REQ_FA_IGNORETOPCOVEROPEN, ZELTag_MCRequest_ZEL_UCHAR, ignore);
}

int CServiceSupportBody::ExecuteHeadMaintenanceSequence(const std::uint8_t* record) {
  static constexpr const char* kMethod = "CServiceSupportBody::ExecuteHeadMaintenanceSequence";
  if (!record) return zel::ZELERROR_PARAMETER;
  WakeUpPrinter();
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  SZELMCHeadMaintenance info{};
  std::memcpy(&info.mode, record, sizeof info.mode);
  if (info.mode == 0) {
    const CPrintServerConfig& config = CPrintServerConfig::get();
    info.d2 = static_cast<std::uint8_t>(std::clamp(config.m_nMaintenance_HM_RoundTripCount, 0, 255));
    info.d3 = static_cast<std::uint8_t>(std::clamp(config.m_nMaintenance_HM_WipingCount, 0, 255));
  }
  ZEL_TRACE_MSG(kMethod, "SSS$ - stHeadMaintenanceInfo.nModeID[%d]", info.mode);
  ZEL_TRACE_MSG(kMethod, "SSS$ - stHeadMaintenanceInfo.ucCRCount[%d]", info.d2);
  ZEL_TRACE_MSG(kMethod, "SSS$ - stHeadMaintenanceInfo.ucWipingCount[%d]", info.d3);
  return SendRecord(mc, ZEL_MC_REQ_FA_HEADMAINTENANCE, ZELTag_MCRequest_HeadMaintenance, info);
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
  nErrCode = mc->Request(ZEL_MC_REQ_OP_RESET, &in, &out);
  if (nErrCode == ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "SSS$ - RebootPrinterLow. Set ZEL_MC_REQ_OP_RESET");
  return nErrCode;
}

void CServiceSupportBody::DataSetAbandon(bool printer_off) {
  if (GetMaintenanceID() == ZELMaintenanceID_SS_PrinterDataSave) DataSetNotified();
  if (!printer_off) return;
  SetHeaterPowerFlag(true);
  if (GetMaintenanceID() == 1050) SwitchServiceMode(false);
}

int CServiceSupportBody::DoSetDataC() {
  return zel::ZelGuard([&]() -> int {
    CZELVariant* request = GetRequest();
    if (!request || request->GetTag() != ZELTag_Maintenance_SS_PFAdjust_DataFile) {
      ZEL_TRACE_CHECK("ZELTag_Maintenance_SS_PFAdjust_DataFile == pRequest->GetTag()", zel::ZELERROR_PARAMETER);
      return static_cast<int>(zel::ZELERROR_PARAMETER);
    }
    // The file name field is read only when the request holds it whole.
    const std::uint8_t* field = RequestRecord(ZELTag_Maintenance_SS_PFAdjust_DataFile, kSSFileNameRecord);
    ZEL_CHECK(field != nullptr, zel::ZELERROR_PARAMETER);
    char16_t name[kFileNameChars];
    std::memcpy(name, field, sizeof name);
    std::u16string path;
    ZEL_CHECK_OK(BuildWorkFilePath(zel::U16Field(name, kFileNameChars).c_str(), &path));
    const int nErrCode = SetHeadData(GetMachineCtrl(), path);
    // The received file goes, whatever came of it.
    if (IsRegularFile(path.c_str())) RemoveFileUtil(path.c_str());
    return nErrCode;
  });
}

int CServiceSupportBody::SetHeadData(IMachineCtrlIF* mc, const std::u16string& path) {
  static constexpr const char* kMethod = "CServiceSupportBody::SetHeadData";
  return zel::ZelGuard([&]() -> int {
    const std::u16string wstrHeadData = FirstTextLine(path);
    ZEL_CHECK(0 != wstrHeadData.size(), zel::ZELERROR_READ_FILE);
    CZELHeadDataConvert converter;
    std::vector<CZELHeadData> heads;
    if (converter.Convert(kHeads, wstrHeadData, &heads) != eHDC_OK) {
      ZEL_TRACE_MSG(kMethod, "SSS$ ConvertData Error (%s)", CZELHeadDataConvert::StatusText(converter.GetStatus()));
      return static_cast<int>(ZELERROR_SS_HEADDATA_CONVERT);
    }
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    // The converter has checked the six IDs: plain ASCII symbols.
    std::string ids(kHeadIDChars * kHeads + 1, '\0');
    for (std::size_t i = 0; i < kHeadIDChars * kHeads; ++i) ids[i] = static_cast<char>(wstrHeadData[i]);
    for (int h = 1; h <= kHeads; ++h) {
      SZELMCHeadIDDataInfo info{};
      info.head = static_cast<std::uint8_t>(h);
      info.data = ids.data() + kHeadIDChars * static_cast<std::size_t>(h - 1);
      info.size = static_cast<std::int32_t>(kHeadIDChars);
      if (SendRecord(mc, ZEL_MC_REQ_FA_SET_HEADDATA, ZELTag_MCRequest_HeadIDDataInfo, info) != ZELERROR_NO_ERROR) {
        ZEL_TRACE_MSG(kMethod, "SSS$ Set HeadData Error. Head[%d]", h);
        return static_cast<int>(ZELERROR_SS_HEADDATA_WRITE);
      }
    }
    const SZELMCReplacementPartsInfo date{static_cast<std::int32_t>(kPrintHeadPart), 0,
                                          static_cast<std::int64_t>(std::time(nullptr))};
    const int dated = SendRecord(mc, ZEL_MC_REQ_FA_SET_REPLACEMENTPARTSDATE, ZELTag_Maintenance_SS_ReplacementPartsInfo, date);
    if (dated != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "SSS$ Set Date Error (%d)", dated);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::CheckSensor(IMachineCtrlIF* mc, std::int32_t sensor, bool* set) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(mc != nullptr && set != nullptr, zel::ZELERROR_UNKNOWN);
    CZELVariant in, out;
    ZEL_CHECK_OK(in.Set(kTagInt, sizeof sensor, 1, &sensor));
    ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_FA_SENSORCHECK, &in, &out));
    std::uint32_t value = 0;
    if (VariantDataBytes(out) >= sizeof value) std::memcpy(&value, out.GetData(), sizeof value);
    *set = value != 0;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::GetInputSensorData(IMachineCtrlIF* mc) {
  static constexpr const char* kMethod = "CServiceSupportBody::GetInputSensorData";
  int nErrCode = WakeUpPrinter();
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  const std::uint8_t* request = RequestRecord(ZELTag_Maintenance_SS_InputCheck_SensorInfo, kSSInputCheckRecord);
  if (!request) {
    ZEL_TRACE_CHECK("NULL != pInputCheckInfo", zel::ZELERROR_PARAMETER);
    return zel::ZELERROR_PARAMETER;
  }
  std::vector<std::uint8_t> record(request, request + kSSInputCheckRecord);
  for (std::size_t e = 0; e < std::size(kInputCheckSensors); ++e) {
    std::uint8_t* entry = record.data() + 16 * e;
    if (entry[0] == 0 || kInputCheckSensors[e] < 0) continue;
    bool set = false;
    nErrCode = CheckSensor(mc, kInputCheckSensors[e], &set);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    entry[8] = set ? 1 : 0;
    ZEL_TRACE_MSG(kMethod, "SSS$ - stInputCheckInfo[%d] nSensor[%d] bResult[%d]", static_cast<int>(e),
                  kInputCheckSensors[e], entry[8]);
  }
  return GetRequest()->Set(ZELTag_Maintenance_SS_InputCheck_SensorInfo, static_cast<int>(kSSInputCheckRecord), 1,
                           record.data());
}

int CServiceSupportBody::DoInputCheckGetSensorData(CZELVariant* reply) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK_OK(GetInputSensorData(GetMachineCtrl()));
    ZEL_CHECK(reply != nullptr, zel::ZELERROR_PARAMETER);
    CZELVariant* filled = GetRequest();
    return reply->Set(filled->GetTag(), filled->GetDataSize(), filled->GetDataCount(), filled->GetData());
  });
}

int CServiceSupportBody::GetHeadInfo(std::uint8_t* record) {
  static constexpr const char* kMethod = "CServiceSupportBody::GetHeadInfo";
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    std::memset(record, 0, kSSHeadInfoRecord);
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    ZEL_CHECK_OK(WakeUpPrinter());
    CZELVariant in, out;
    ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_FA_GET_HEADTEMPERATURE, &in, &out));
    ZEL_CHECK(out.GetTag() == ZELTag_MCRequest_HeadTemperature, zel::ZELERROR_NO_UNIT);
    SZELMCHeadTemperature temperatures{};
    const bool whole = VariantDataBytes(out) >= sizeof temperatures;
    if (!whole) ZEL_TRACE_CHECK("pMcHeadInfo != NULL", zel::ZELERROR_UNKNOWN);
    ZEL_CHECK(whole, zel::ZELERROR_UNKNOWN);
    std::memcpy(&temperatures, out.GetData(), sizeof temperatures);
    for (int h = 0; h < kHeads; ++h) {
      std::memcpy(record + 16 * h, &temperatures.value[h], sizeof temperatures.value[h]);
      ZEL_TRACE_MSG(kMethod, "SSS$ - out_stInfo.stHead[%d].nTemperature[%d]", h, temperatures.value[h]);
    }
    ZEL_TRACE_MSG(kMethod, "SSS$ - GetHeadInfo() nErrCode[%d]", 0);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::GetCoverSensorOrder() {
  std::uint8_t record[kSSCoverSensorRecord] = {};
  const int nErrCode = GetCoverSensorInfo(record);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  return GetRequest()->Set(ZELTag_Maintenance_SS_CoverSensorInfo, sizeof record, 1, record);
}

int CServiceSupportBody::ClearMovementHistory(IMachineCtrlIF* mc) {
  static constexpr const char* kMethod = "CServiceSupportBody::ClearMovementHistory";
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
  COperationInfoManager* pOperationManager = unit->GetOperationInfoManager();
  ZEL_CHECK(pOperationManager != NULL, zel::ZELERROR_UNKNOWN);
  const std::uint8_t* request = RequestRecord(GetRequest()->GetTag(), sizeof(std::uint32_t));
  ZEL_CHECK(request != nullptr, zel::ZELERROR_PARAMETER);
  std::uint32_t kind = 0;
  std::memcpy(&kind, request, sizeof kind);
  ZEL_TRACE_MSG(kMethod, "SSS$ - ClearMovementHistory nKind[%u]", kind);
  switch (kind) {
    case 0: {
      CWorkingRecordFile* record = unit->GetWorkingRecordFile();
      ZEL_CHECK(record != nullptr, zel::ZELERROR_UNKNOWN);
      return record->ClearErrorHistory();
    }
    case 1: {
      const SZELMCCounter history{1, 0};
      return SendRecord(mc, ZEL_MC_REQ_FA_SET_HISTORYINFO, ZELTag_MCRequest_Counter, history);
    }
    case 2: {
      const std::int32_t cleanings = 2;
      pOperationManager->ResetOperationCounter(&cleanings);
      return ZELERROR_NO_ERROR;
    }
    default:
      ZEL_TRACE_CHECK("nKind <= 2", zel::ZELERROR_PARAMETER);
      return zel::ZELERROR_PARAMETER;
  }
}

int CServiceSupportBody::ReplacementPartsDate(IMachineCtrlIF* mc, bool set) {
  CZELVariant* request = GetRequest();
  // The record is read only when the request holds it whole.
  if (!RequestRecord(request->GetTag(), kSSReplacementPartsRecord)) {
    ZEL_TRACE_CHECK("NULL != pPartsInfo", zel::ZELERROR_PARAMETER);
    return zel::ZELERROR_PARAMETER;
  }
  ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
  CZELVariant reply;
  const int nErrCode =
      mc->Request(set ? ZEL_MC_REQ_FA_SET_REPLACEMENTPARTSDATE : ZEL_MC_REQ_FA_GET_REPLACEMENTPARTSDATE, request, &reply);
  if (nErrCode != ZELERROR_NO_ERROR || set) return nErrCode;
  return request->Set(reply.GetTag(), reply.GetDataSize(), reply.GetDataCount(), reply.GetData());
}
