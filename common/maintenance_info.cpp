#include "common/maintenance_info.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/printer_serial.h"
#include "common/trace.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr int kDataIDMaintenanceInfo = 28;
constexpr int kKeyChars = 512;

bool IsPrintServer(int system_id) { return system_id == ZELSystemID_PrintServerSystem; }

}  // namespace

CZELMaintenanceInfo::CZELMaintenanceInfo(int system_id, const char16_t* printer_serial)
    : system_id_(system_id) {
  std::u16string_view serial;
  if (printer_serial) serial = std::u16string_view(printer_serial, U16Len(printer_serial, 1024));
  if (IsPrintServer(system_id_) && serial.empty()) {
    ZEL_TRACE_CHECK(
        "((m_eSystemID == ZELSystemID_PrintServerSystem) && (m_strPrinterSerial[0] != L'\\0')) "
        "|| (m_eSystemID != ZELSystemID_PrintServerSystem)",
        ZELERROR_NO_OBJECT);
    throw ZelError{ZELERROR_NO_OBJECT};
  }
  // The serial names a file: it is never cut to another printer's name nor
  // allowed to lead into another folder.
  if (!IsValidPrinterSerial(serial)) {
    ZEL_TRACE_CHECK("wcslen(in_strPrinterSerial) < _countof(m_strPrinterSerial)",
                    ZELERROR_PARAMETER);
    throw ZelError{ZELERROR_PARAMETER};
  }
  U16Copy(printer_serial_, 16, serial);
}

CZELMaintenanceInfo::~CZELMaintenanceInfo() = default;

int CZELMaintenanceInfo::SetFixedFilePath() {
  return ZelGuard([&]() -> int {
    if (!IsPrintServer(system_id_)) {
      ZEL_TRACE_MSG("CZELMaintenanceInfo::SetFixedFilePath", "Error");
      return ZELERROR_STATE;
    }
    char16_t pattern[kZELPathChars];
    ZEL_CHECK_OK(ZELUtilGetAppDataPath(kDataIDMaintenanceInfo, pattern));
    // The pattern's one "%s" takes the serial; nothing else in it is a format.
    std::u16string path(pattern, U16Len(pattern, kZELPathChars));
    std::size_t at = path.find(u"%s");
    if (at != std::u16string::npos) path.replace(at, 2, printer_serial_);
    ZEL_CHECK(path.size() < static_cast<std::size_t>(kZELPathChars), ZELERROR_PARAMETER);
    U16Copy(file_path_, kZELPathChars, path);
    return ZELERROR_NO_ERROR;
  });
}

const char16_t* CZELMaintenanceInfo::GetFilePath(int create) {
  if (file_path_[0] == 0) SetFixedFilePath();
  if (create == 1 && file_path_[0] != 0) {
    CZELFileUtility file;
    file.ZEL_SetFilePath(file_path_, ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
  }
  return file_path_;
}

int CZELMaintenanceInfo::MakeEntryKey(int maintenance_id, int value1, int value2, int value3,
                                      char16_t* output) {
  if (!output) return ZELERROR_PARAMETER;
  char key[64];
  auto hex = [](int v) { return static_cast<unsigned>(v); };
  switch (maintenance_id) {
    case 8:
    case ZELMaintenanceID_SS_QualityAdjust_SetData:
    case ZELMaintenanceID_SS_Calibration_SetData:
      std::snprintf(key, sizeof key, "0x%08x_", hex(value1));
      break;
    case ZELMaintenanceID_SS_SetColorInfoFile:
      std::snprintf(key, sizeof key, "0x%08x_0x%08x", hex(value1), hex(value2));
      break;
    case ZELMaintenanceID_SS_PFEX_SetData:
      std::snprintf(key, sizeof key, "0x%08x_0x%08x", hex(value1), hex(value3));
      break;
    default:
      ZEL_TRACE_CHECK("nErrCode == ZELERROR_NO_ERROR", ZELERROR_PARAMETER);
      return ZELERROR_PARAMETER;
  }
  U16Copy(output, kKeyChars, ToUtf16(key));
  return ZELERROR_NO_ERROR;
}

int CZELMaintenanceInfo::SetFilePath(const char16_t* path) {
  if (!path) return ZELERROR_PARAMETER;
  const std::size_t length = U16Len(path, kZELPathChars);
  if (length >= static_cast<std::size_t>(kZELPathChars)) return ZELERROR_PARAMETER;
  U16Copy(file_path_, kZELPathChars, std::u16string_view(path, length));
  return ZELERROR_NO_ERROR;
}

int CZELMaintenanceInfo::GetEntryTime(int width, int quality, int item, int paper, int64_t* out) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK(out != nullptr, ZELERROR_PARAMETER);
    *out = 0;
    char16_t key[kKeyChars];
    ZEL_CHECK_OK(MakeEntryKey(item, paper, quality, width, key));
    if (file_path_[0] == 0) ZEL_CHECK_OK(SetFixedFilePath());
    CZELFileUtility file;
    ZEL_CHECK_OK(file.ZEL_SetFilePath(file_path_, ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE));
    const std::u16string section = ToUtf16(std::to_string(item));
    long long time = 0;
    ZEL_CHECK_OK(file.GetInt64(section.c_str(), key, 0, time));
    *out = time;
    return ZELERROR_NO_ERROR;
  });
}

int CZELMaintenanceInfo::UpdateEntry(const SZELMaintenanceEntry& entry) {
  return ZelGuard([&]() -> int {
    char16_t key[kKeyChars];
    ZEL_CHECK_OK(
        MakeEntryKey(entry.nMaintenanceID, entry.nValue1, entry.nValue2, entry.nValue3, key));
    if (file_path_[0] == 0) ZEL_CHECK_OK(SetFixedFilePath());
    CZELFileUtility file;
    ZEL_CHECK_OK(file.ZEL_SetFilePath(file_path_, ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE));
    std::u16string section = ToUtf16(std::to_string(entry.nMaintenanceID));
    ZEL_CHECK_OK(file.WriteInt64(section.c_str(), key, entry.nTime));
    return ZELERROR_NO_ERROR;
  });
}
