// The bridge's orders: DevicePicker's shut-down, update, backup and log
// orders and the maintenance items of the maintenance window, each one
// order of the client library run by the order protocol.
#include <cstring>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/data_interface_request.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr int kFormatError = -6000;
constexpr std::uint32_t kUniversalVersion = 0x40000;
constexpr std::uint32_t kUniversalPrinterDataFile = 0x10000001;
constexpr std::uint32_t kUniversalDebugLog = 0x10000002;
constexpr std::uint32_t kUniversalStaticInfo = 0x10000014;
constexpr int kPrinterDataFileSize = 1060;
constexpr int kDebugLogSize = 2080;
constexpr int kStaticInfoSize = 192;
constexpr int kPanelBlockSize = 160;
constexpr int kPathReplyBytes = 1024;

void Put32(std::uint8_t* record, std::size_t at, std::uint32_t value) { std::memcpy(record + at, &value, 4); }

// A path of a reply field into out (chars characters): empty when the
// field fills out and holds no terminator.
void CopyPath(char16_t* out, std::size_t chars, const void* field, std::size_t bytes) {
  std::vector<char16_t> text(bytes / 2);
  if (!text.empty()) std::memcpy(text.data(), field, text.size() * 2);
  std::size_t n = 0;
  while (n < text.size() && text[n] != 0) ++n;
  if (n >= chars) n = 0;
  U16Copy(out, chars, std::u16string_view(text.data(), n));
}

}  // namespace

int CDataInterface::RunOrder(const Request& r) {
  CZELVariant* v = m_pfnZEL_ClientVariantCreate ? m_pfnZEL_ClientVariantCreate() : nullptr;
  if (!v) {
    ZEL_TRACE_MSG(r.method, "ZEL_ClientVariantCreate Fail");
    return ZELERROR_UNKNOWN;
  }
  int rc = ZELERROR_NO_ERROR;
  if (r.tag != 0) {
    rc = m_pfnZEL_ClientVariantSet(v, static_cast<std::int32_t>(r.tag), r.size, 1, r.data);
    if (rc != ZELERROR_NO_ERROR) {
      ZEL_TRACE_MSG(r.method, "ZEL_ClientVariantSet error, tag is %s : code = %d", r.tag_name, rc);
      m_pfnZEL_ClientVariantDelete(v);
      return rc;
    }
  }
  const ZELClientCompletionCallback callback = r.async ? &CallbackMaintenanceData : nullptr;
  void* context = r.async ? r.context : nullptr;
  const std::uint32_t printer = static_cast<std::uint32_t>(r.printer);
  rc = r.universal ? m_pfnZEL_ClientOrderUniversal(printer, r.id, v, callback, context)
                   : m_pfnZEL_ClientOrderMaintenance(printer, r.id, v, callback, context);
  if (rc != ZELERROR_NO_ERROR) {
    if (r.error_text) ZEL_TRACE_MSG(r.method, "%s : code = %d", r.error_text, rc);
  } else if (!r.async && r.reader) {
    rc = r.reader(v);
  }
  m_pfnZEL_ClientVariantDelete(v);
  return rc;
}

int CDataInterface::SetValue(const char* method, std::uint32_t id, std::uint32_t tag, const char* tag_name,
                             std::int32_t printer, const void* data, int size) {
  Request r;
  r.method = method, r.printer = printer, r.id = id, r.tag = tag, r.tag_name = tag_name, r.data = data, r.size = size;
  return RunOrder(r);
}

int CDataInterface::Async(const char* method, std::uint32_t id, std::uint32_t tag, const char* tag_name,
                          std::int32_t printer, const void* data, int size, SOrderContext* context,
                          bool context_required) {
  if (context_required && !context) return ZELERROR_UNKNOWN;
  if (tag != 0 && !data) return ZELERROR_UNKNOWN;
  Request r;
  r.method = method, r.printer = printer, r.id = id, r.tag = tag, r.tag_name = tag_name, r.data = data, r.size = size;
  r.async = true, r.context = context;
  return RunOrder(r);
}

int CDataInterface::ReadRecord(const char* method, std::uint32_t id, std::uint32_t tag, const char* tag_name,
                               std::int32_t printer, void* record, int size, bool trace_size, const char* error_text) {
  if (!record) return ZELERROR_UNKNOWN;
  Request r;
  r.method = method, r.printer = printer, r.id = id, r.tag = tag, r.tag_name = tag_name, r.data = record, r.size = size;
  r.error_text = error_text;
  r.reader = [&](CZELVariant* v) -> int {
    const int got = DataSize(v);
    const void* data = m_pfnZEL_ClientVariantGetData(v);
    if (got > size) {
      if (trace_size) ZEL_TRACE_MSG(method, "ZEL_ClientVariantGetDataSize Fail");
    } else if (got > 0 && data) {
      std::memcpy(record, data, static_cast<std::size_t>(got));
    }
    return ZELERROR_NO_ERROR;
  };
  return RunOrder(r);
}

int CDataInterface::ReadInt(const char* method, std::uint32_t id, std::int32_t printer, std::int32_t* out) {
  if (!out) return ZELERROR_UNKNOWN;
  Request r;
  r.method = method, r.printer = printer, r.id = id;
  r.reader = [&](CZELVariant* v) -> int {
    const void* data = m_pfnZEL_ClientVariantGetData(v);
    if (DataSize(v) != 4 || !data) {
      ZEL_TRACE_MSG(method, "ZEL_ClientVariantGetDataSize Fail");
      return kFormatError;
    }
    std::memcpy(out, data, 4);
    return ZELERROR_NO_ERROR;
  };
  return RunOrder(r);
}

int CDataInterface::ReadPathReply(const char* method, std::int32_t printer, std::int32_t kind,
                                  const std::int32_t* kind_ptr, char16_t* out) {
  if (!out) return ZELERROR_UNKNOWN;
  const std::int32_t value = kind_ptr ? *kind_ptr : kind;
  Request r;
  r.method = method, r.printer = printer, r.id = 25, r.tag = 7120, r.tag_name = "ZELTag_Maintenance_WorkingRecordType";
  r.data = &value, r.size = 4, r.error_text = "GetPrinterDataFile error";
  r.reader = [&](CZELVariant* v) -> int {
    const int got = DataSize(v);
    const void* data = m_pfnZEL_ClientVariantGetData(v);
    if (got > kPathReplyBytes)
      ZEL_TRACE_MSG(method, "ZEL_ClientVariantGetDataSize Fail");
    else if (got > 0 && data)
      CopyPath(out, 512, data, static_cast<std::size_t>(got));
    return ZELERROR_NO_ERROR;
  };
  return RunOrder(r);
}

// ---- DevicePicker's orders ------------------------------------------------------

int CDataInterface::MechanismShutDown(std::int32_t printer) {
  return SetValue("CDataInterface::MechanismShutDown", 2, 0, "", printer, nullptr, 0);
}
int CDataInterface::SystemShutDown(std::int32_t printer) {
  return SetValue("CDataInterface::SystemShutDown", 3, 0, "", printer, nullptr, 0);
}
int CDataInterface::DataBackup(std::int32_t printer) {
  return SetValue("CDataInterface::DataBackup", 31, 0, "", printer, nullptr, 0);
}
int CDataInterface::SystemShutDownSS(std::int32_t printer) {
  return SetValue("CDataInterface::SystemShutDownSS", 39, 0, "", printer, nullptr, 0);
}
int CDataInterface::DoPrintServerUpdate(std::int32_t printer, std::int32_t update_type) {
  return SetValue("CDataInterface::DoPrintServerUpdate", 32, 7122, "ZELTag_Maintenance_SoftwareUpdateType", printer,
                  &update_type, 4);
}

int CDataInterface::GetSoftwareUpdateType(std::int32_t printer, std::int32_t* type) {
  if (!type) return ZELERROR_UNKNOWN;
  Request r;
  r.method = "CDataInterface::GetSoftwareUpdateType", r.printer = printer, r.id = 33;
  r.reader = [&](CZELVariant* v) -> int {
    const int got = DataSize(v);
    const void* data = m_pfnZEL_ClientVariantGetData(v);
    if (got > 0 && got <= 4 && data) std::memcpy(type, data, static_cast<std::size_t>(got));
    return ZELERROR_NO_ERROR;
  };
  return RunOrder(r);
}

int CDataInterface::GetFatalErrorCode(std::int32_t printer, std::uint8_t* code) {
  if (!code) return ZELERROR_UNKNOWN;
  Request r;
  r.method = "CDataInterface::GetFatalErrorCode", r.printer = printer, r.id = 42;
  r.reader = [&](CZELVariant* v) -> int {
    const int count = m_pfnZEL_ClientVariantGetDataCount(v);
    const void* data = m_pfnZEL_ClientVariantGetData(v);
    if (DataSize(v) != 1 || count < 1 || count > 4 || !data) return kFormatError;
    std::memcpy(code, data, static_cast<std::size_t>(count));
    return ZELERROR_NO_ERROR;
  };
  return RunOrder(r);
}

int CDataInterface::GetErrorHistoryPath(std::int32_t printer, char16_t* out) {
  if (!out) return ZELERROR_UNKNOWN;
  std::uint8_t record[kPrinterDataFileSize] = {};
  Put32(record, 0, kPrinterDataFileSize);
  Put32(record, 4, kUniversalVersion);
  Put32(record, 8, static_cast<std::uint32_t>(printer));
  Put32(record, 32, 1);  // the error history
  Request r;
  r.method = "CDataInterface::GetErrorHistoryPath", r.printer = printer, r.id = kUniversalPrinterDataFile;
  r.universal = true, r.tag = 10000, r.tag_name = "ZELTag_Universal_PrinterDataFileInfo";
  r.data = record, r.size = sizeof record, r.error_text = "GetPrinterDataFile error";
  r.reader = [&](CZELVariant* v) -> int {
    if (DataSize(v) != kPrinterDataFileSize) {
      ZEL_TRACE_MSG(r.method, "ZEL_ClientVariantGetDataSize Fail");
      return ZELERROR_NO_ERROR;
    }
    const void* data = m_pfnZEL_ClientVariantGetData(v);
    if (data) std::memcpy(record, data, sizeof record);
    CopyPath(out, 512, data ? record + 36 : nullptr, data ? 1024 : 0);
    return ZELERROR_NO_ERROR;
  };
  return RunOrder(r);
}

int CDataInterface::GetDebugLogFile(std::int32_t printer, char16_t* out) {
  if (!out) return ZELERROR_UNKNOWN;
  std::vector<std::uint8_t> record(kDebugLogSize, 0);
  // The print server reads the size field of the printer data file record here.
  Put32(record.data(), 0, kPrinterDataFileSize);
  Put32(record.data(), 4, kUniversalVersion);
  Put32(record.data(), 8, static_cast<std::uint32_t>(printer));
  Request r;
  r.method = "CDataInterface::GetDebugLogFile", r.printer = printer, r.id = kUniversalDebugLog;
  r.universal = true, r.tag = 10002, r.tag_name = "ZELUniversalRequestID_GetDebugLogFile";
  r.data = record.data(), r.size = kDebugLogSize, r.error_text = "GetDebugLogFile error";
  r.reader = [&](CZELVariant* v) -> int {
    if (DataSize(v) != kDebugLogSize) {
      ZEL_TRACE_MSG(r.method, "ZEL_ClientVariantGetDataSize Fail");
      return ZELERROR_NO_ERROR;
    }
    const void* data = m_pfnZEL_ClientVariantGetData(v);
    if (data) std::memcpy(record.data(), data, record.size());
    CopyPath(out, 1024, data ? record.data() + 32 : nullptr, data ? 2048 : 0);
    return ZELERROR_NO_ERROR;
  };
  return RunOrder(r);
}

// ---- synchronous setters ---------------------------------------------------------

#define ZEL_SETTER(name, id, tag, tag_name, type, size)                                  \
  int CDataInterface::name(std::int32_t printer, type value) {                          \
    return SetValue("CDataInterface::" #name, id, tag, tag_name, printer, &value, size); \
  }
ZEL_SETTER(SetPrinterInstallDate, 6, 7101, "ZELTag_Maintenance_InstallDate", std::int64_t, 8)
ZEL_SETTER(SetEcoSetting, 12, 7105, "ZELTag_Maintenance_EcoSetting", std::int32_t, 4)
ZEL_SETTER(SetBuzzerMode, 13, 7106, "ZELTag_Maintenance_BuzzerMode", std::int32_t, 4)
ZEL_SETTER(SetPrintQuality, 15, 7108, "ZELTag_Maintenance_PrintQuality", std::int32_t, 4)
ZEL_SETTER(SetPaperRemain, 17, 7110, "ZELTag_Maintenance_PaperRemain", std::int64_t, 8)
ZEL_SETTER(SetAIDMode, 24, 7115, "ZELTag_Maintenance_AIDMode", std::int32_t, 4)
ZEL_SETTER(SetMoistureControlUnit, 29, 7118, "ZELTag_Maintenance_MoistureControlUnit", std::uint8_t, 1)
ZEL_SETTER(SetSorterUnit, 30, 7119, "ZELTag_Maintenance_SorterUnit", std::uint8_t, 1)
ZEL_SETTER(SetDateFormat, 44, 7200, "ZELTag_Maintenance_DateFormatInfo", std::int32_t, 4)
ZEL_SETTER(SetOverStackBuzzer, 45, 7124, "ZELTag_Maintenance_OverstackPreventionBuzzer", std::int32_t, 4)
ZEL_SETTER(SetLongPrintMessage, 70, 7201, "ZELTag_Maintenance_PrinterSettingMode", std::int32_t, 4)
ZEL_SETTER(SetLongPrintSpeed, 150, 7201, "ZELTag_Maintenance_PrinterSettingMode", std::int32_t, 4)
ZEL_SETTER(SetAIDPermission, 1002, 7141, "ZELTag_Maintenance_SS_AIDPermission", std::uint8_t, 1)
ZEL_SETTER(SetCutterAdjustInfo, 1041, 7156, "ZELTag_Maintenance_SS_CutterAdjust_Info", std::int32_t, 4)
#undef ZEL_SETTER

#define ZEL_RECORD_SETTER(name, id, tag, tag_name, size)                                   \
  int CDataInterface::name(std::int32_t printer, const void* record) {                    \
    if (!record) return ZELERROR_UNKNOWN;                                                 \
    return SetValue("CDataInterface::" #name, id, tag, tag_name, printer, record, size);  \
  }
ZEL_RECORD_SETTER(SetBackPrintThickness, 8, 7102, "ZELTag_Maintenance_BackPrintThickness", 60)
ZEL_RECORD_SETTER(SetReplacementPartsDate, 1037, 7154, "ZELTag_Maintenance_SS_ReplacementPartsInfo", 16)
ZEL_RECORD_SETTER(SetCountInfo, 1039, 7155, "ZELTag_Maintenance_SS_ReplacementPartsCountInfo", 112)
ZEL_RECORD_SETTER(SetSideAdjustInfo, 1044, 7157, "ZELTag_Maintenance_SS_SideLocateAdjustInfo", 8)
#undef ZEL_RECORD_SETTER

int CDataInterface::SetPrinterName(std::int32_t printer, const char16_t* name) {
  if (!name) return ZELERROR_UNKNOWN;
  // The name field: 64 characters with the terminator.
  char16_t field[64] = {};
  U16Copy(field, 64, std::u16string_view(name, U16Len(name, 64)));
  return SetValue("CDataInterface::SetPrinterName", 5, 7100, "ZELTag_Maintenance_PrinterName", printer, field,
                  sizeof field);
}

int CDataInterface::SetDoorSensor(std::int32_t printer) {
  const std::uint8_t on = 1;
  return SetValue("CDataInterface::SetDoorSensor", 1054, 7163, "ZELTag_Maintenance_SS_SetDoorSensor", printer, &on, 1);
}

int CDataInterface::ClearMovementHistoryHelper(std::int32_t printer, std::int32_t value) {
  Request r;
  r.method = "CDataInterface::ClearMovementHistoryHelper", r.printer = printer, r.id = 1035, r.tag = 7153;
  r.tag_name = "ZELTag_Maintenance_SS_ClearMovementHistrory", r.data = &value, r.size = 4;
  r.error_text = "ZEL_ClientOrderMaintenance error, req is ZELMaintenanceID_SS_ClearMovementHistrory";
  return RunOrder(r);
}

// ---- synchronous readers ---------------------------------------------------------

int CDataInterface::GetBackPrintThickness(std::int32_t printer, void* record) {
  return ReadRecord("CDataInterface::GetBackPrintThickness", 7, 7102, "ZELTag_Maintenance_BackPrintThickness",
                    printer, record, 60, true, "GetBackPrintThickness error");
}
int CDataInterface::CheckNozzle(std::int32_t printer, void* record) {
  return ReadRecord("CDataInterface::CheckNozzle", 20, 7112, "ZELTag_Maintenance_CheckNozzle", printer, record, 48,
                    false, nullptr);
}
int CDataInterface::GetPrinterDataFile(std::int32_t printer, char16_t* out) {
  return ReadPathReply("CDataInterface::GetPrinterDataFile", printer, 3, nullptr, out);
}
int CDataInterface::GetMovementHistoryPath(std::int32_t printer, const std::int32_t* kind, char16_t* out) {
  if (!kind) return ZELERROR_UNKNOWN;
  return ReadPathReply("CDataInterface::GetMovementHistoryPath", printer, 0, kind, out);
}
int CDataInterface::GetCoverSensorInfo(std::int32_t printer, void* record) {
  return ReadRecord("CDataInterface::GetCoverSensorInfo", 1160, 7320, "ZELTag_Maintenance_SS_CoverSensorInfo", printer,
                    record, 48, true, "GetCoverSensorInfo error");
}
int CDataInterface::GetReplacementPartsDate(std::int32_t printer, void* record) {
  return ReadRecord("CDataInterface::GetReplacementPartsDate", 1036, 7154,
                    "ZELTag_Maintenance_SS_ReplacementPartsInfo", printer, record, 16, true, nullptr);
}
int CDataInterface::GetCountInfo(std::int32_t printer, void* record) {
  return ReadRecord("CDataInterface::GetCountInfo", 1038, 7155, "ZELTag_Maintenance_SS_ReplacementPartsCountInfo",
                    printer, record, 112, true, "GetCountInfo error");
}
int CDataInterface::GetLongPrintMessage(std::int32_t printer, std::int32_t* out) {
  return ReadInt("CDataInterface::GetLongPrintMessage", 71, printer, out);
}
int CDataInterface::GetLongPrintSpeed(std::int32_t printer, std::int32_t* out) {
  return ReadInt("CDataInterface::GetLongPrintSpeed", 151, printer, out);
}

int CDataInterface::GetPrinterInitialSettingInfo(std::int32_t printer, std::uint8_t* out) {
  static constexpr const char* kMethod = "CDataInterface::GetPrinterInitialSettingInfo";
  ZEL_TRACE_IN(kMethod);
  if (!out) return ZELERROR_UNKNOWN;
  std::memset(out, 0, kPanelBlockSize);
  const auto fail = [&](int code) {
    ZEL_TRACE_MSG(kMethod, "Error=%d", code);
    return code;
  };
  if (!m_pfnZEL_ClientVariantCreate) {
    ZEL_TRACE_MSG(kMethod, "ZEL_ClientVariantCreate NULL");
    return fail(ZELERROR_UNKNOWN);
  }
  CZELVariant* v = m_pfnZEL_ClientVariantCreate();
  if (!v) {
    ZEL_TRACE_MSG(kMethod, "ZEL_ClientVariantCreate Fail");
    return fail(ZELERROR_UNKNOWN);
  }
  std::uint8_t request[kStaticInfoSize] = {};
  Put32(request, 0, kStaticInfoSize);
  Put32(request, 4, kUniversalVersion);
  Put32(request, 8, static_cast<std::uint32_t>(printer));
  int rc = m_pfnZEL_ClientVariantSet(v, 10021, kStaticInfoSize, 1, request);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG(kMethod, "ZEL_ClientVariantSet error, tag is ZELTag_Universal_PrinterStaticInfo : code = %d", rc);
  } else if ((rc = m_pfnZEL_ClientOrderUniversal(static_cast<std::uint32_t>(printer), kUniversalStaticInfo, v, nullptr,
                                                 nullptr)) != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG(kMethod, "GetPrinterStaticInfo error : code = %d", rc);
  } else if (DataSize(v) != kStaticInfoSize) {
    ZEL_TRACE_MSG(kMethod, "ZEL_ClientVariantGetDataSize Fail");
    rc = ZELERROR_UNKNOWN;
  } else if (const void* data = m_pfnZEL_ClientVariantGetData(v); !data) {
    ZEL_TRACE_MSG(kMethod, "ZEL_ClientVariantGetDataSize NULL");
    rc = ZELERROR_UNKNOWN;
  } else {
    // The 32-byte universal header, then the 160-byte panel block.
    std::memcpy(out, static_cast<const std::uint8_t*>(data) + 32, kPanelBlockSize);
  }
  m_pfnZEL_ClientVariantDelete(v);
  return rc == ZELERROR_NO_ERROR ? rc : fail(rc);
}

// ---- asynchronous orders ---------------------------------------------------------

#define ZEL_ASYNC_VALUE(name, id, tag, tag_name)                                                    \
  int CDataInterface::name(std::int32_t printer, std::int32_t value, SOrderContext* context) {      \
    return Async("CDataInterface::" #name, id, tag, tag_name, printer, &value, 4, context, true);   \
  }
ZEL_ASYNC_VALUE(TestBackPrint, 9, 7103, "ZELTag_Maintenance_TestBackPrint")
ZEL_ASYNC_VALUE(PrintNozzleCheckPattern, 21, 7113, "ZELTag_Maintenance_PrintNozzleCheckPattern")
#undef ZEL_ASYNC_VALUE

#define ZEL_ASYNC_RECORD(name, id, tag, tag_name, size, required)                                       \
  int CDataInterface::name(std::int32_t printer, const void* record, SOrderContext* context) {          \
    return Async("CDataInterface::" #name, id, tag, tag_name, printer, record, size, context, required); \
  }
ZEL_ASYNC_RECORD(HeadCleaningNormal, 22, 7114, "ZELTag_Maintenance_HeadCleaning", 6, true)
ZEL_ASYNC_RECORD(HeadCleaningStrong, 23, 7114, "ZELTag_Maintenance_HeadCleaning", 6, true)
ZEL_ASYNC_RECORD(HeadCleaningStrongEX, 46, 7114, "ZELTag_Maintenance_HeadCleaning", 6, true)
ZEL_ASYNC_RECORD(PrintTiming1PrintPattern, 1006, 7143, "ZELTag_Maintenance_SS_PTiming1_PrintPattern", 72, true)
ZEL_ASYNC_RECORD(PrintTiming1SetPrint, 1007, 7144, "ZELTag_Maintenance_SS_PTiming1_Info", 148, true)
ZEL_ASYNC_RECORD(PrintTiming2PrintPattern, 1008, 7444, "ZELTag_Maintenance_SS_PTiming2_PrintPattern", 72, true)
ZEL_ASYNC_RECORD(PrintTiming2SetPrint, 1009, 7145, "ZELTag_Maintenance_SS_PTiming2_Info", 148, true)
ZEL_ASYNC_RECORD(CalibrationPrintPreChart, 1025, 7148, "ZELTag_Maintenance_SS_Calibration_PrintChartInfo", 2112, false)
ZEL_ASYNC_RECORD(CalibrationPrintCheckChart, 1027, 7148, "ZELTag_Maintenance_SS_Calibration_PrintChartInfo", 2112,
                 false)
ZEL_ASYNC_RECORD(CalibrationSetData, 1028, 7149, "ZELTag_Maintenance_SS_CalibrationInfo", 10324, false)
ZEL_ASYNC_RECORD(CalibrationPrintBaseChart, 1030, 7148, "ZELTag_Maintenance_SS_Calibration_PrintChartInfo", 2112,
                 false)
ZEL_ASYNC_RECORD(InputCheck, 1031, 7151, "ZELTag_Maintenance_SS_InputCheck_SensorInfo", 624, true)
ZEL_ASYNC_RECORD(SetPfAdjust, 1049, 7542, "ZELTag_Maintenance_SS_PFAdjustInfo", 1080, true)
ZEL_ASYNC_RECORD(PrinterDataRestore, 1053, 7162, "ZELTag_Maintenance_SS_PrinterDataRestoreInfo", 1028, false)
ZEL_ASYNC_RECORD(GetColorInfoFile, 1055, 7301, "ZELTag_Maintenance_SS_ColorInfoFileSetting", 1032, false)
ZEL_ASYNC_RECORD(SetColorInfoFile, 1056, 7301, "ZELTag_Maintenance_SS_ColorInfoFileSetting", 1032, false)
ZEL_ASYNC_RECORD(GrayChartPrint, 1057, 7300, "ZELTag_Maintenance_SS_GrayAdjustChartPrintInfo", 1216, false)
ZEL_ASYNC_RECORD(HeaterOperate, 1151, 7304, "ZELTag_Maintenance_SS_HeaterOperateInfo", 16, false)
#undef ZEL_ASYNC_RECORD

int CDataInterface::AdjustSetDataWithFile(std::int32_t printer, const char16_t* path, SOrderContext* context) {
  if (!context || !path) return ZELERROR_UNKNOWN;
  char16_t field[512] = {};
  U16Copy(field, 512, std::u16string_view(path, U16Len(path, 512)));
  return Async("CDataInterface::AdjustSetDataWithFile", 1003, 7158, "ZELTag_Maintenance_SS_PFAdjust_DataFile", printer,
               field, sizeof field, context, true);
}

int CDataInterface::SetQualityAdjustData(std::int32_t printer, const void* record, SOrderContext* context) {
  if (!context || !record) return ZELERROR_UNKNOWN;
  std::vector<std::uint8_t> request(1100, 0);
  std::memcpy(request.data(), record, 1076);
  return Async("CDataInterface::SetQualityAdjustData", 1012, 7541, "ZELTag_Maintenance_SS_QualityAdjustInfo", printer,
               request.data(), 1100, context, true);
}

int CDataInterface::PFEXPrintPattern(std::int32_t printer, const void* record, SOrderContext* context) {
  if (!record) return ZELERROR_UNKNOWN;
  std::uint8_t request[68] = {};
  std::memcpy(request, record, 52);
  return Async("CDataInterface::PFEXPrintPattern", 1100, 7302, "ZELTag_Maintenance_SS_PFEX_Info", printer, request,
               sizeof request, context, false);
}

int CDataInterface::PFEXSetData(std::int32_t printer, const void* record, std::int32_t value, SOrderContext* context) {
  if (!record) return ZELERROR_UNKNOWN;
  std::uint8_t request[68] = {};
  std::memcpy(request, record, 52);
  std::memcpy(request + 52, &value, 4);
  return Async("CDataInterface::PFEXSetData", 1101, 7302, "ZELTag_Maintenance_SS_PFEX_Info", printer, request,
               sizeof request, context, false);
}

// ---- orders whose ID comes from the caller ---------------------------------------

int CDataInterface::OutputCheck(std::int32_t maintenance_id, std::int32_t printer, const void* record,
                                SOrderContext* context) {
  if (!record) return ZELERROR_UNKNOWN;
  Request r;
  r.method = "CDataInterface::OutputCheck", r.printer = printer, r.id = static_cast<std::uint32_t>(maintenance_id);
  r.tag = 7152, r.tag_name = "ZELTag_Maintenance_SS_OutputCheck_SensorInfo", r.data = record, r.size = 512;
  r.async = context != nullptr, r.context = context;
  return RunOrder(r);
}

int CDataInterface::PrintAdjustPattern(std::int32_t maintenance_id, std::int32_t printer, SOrderContext* context) {
  const std::int32_t paper_source = 1;
  return Async("CDataInterface::PrintAdjustPattern", static_cast<std::uint32_t>(maintenance_id), 7159,
               "ZELTag_Maintenance_SS_ChartPrintPaperSourceNo", printer, &paper_source, 4, context, true);
}

int CDataInterface::CalibrationPreChartStart(std::int32_t printer, SOrderContext* context) {
  if (!context) return ZELERROR_UNKNOWN;
  return Async("CDataInterface::CalibrationPreChartStart", static_cast<std::uint32_t>(context->nMessageParam), 0, "",
               printer, nullptr, 0, context, true);
}

int CDataInterface::RebootPrinter(std::int32_t printer, std::int32_t value, SOrderContext* context, int alternate) {
  return Async("CDataInterface::RebootPrinter", alternate == 1 ? 1050u : 1001u, 7140,
               "ZELTag_Maintenance_SS_HeaterSetting", printer, &value, 4, context, false);
}
