// The plain services of a maintenance object: pattern prints, back-print
// copies of pattern files, the cover sensors, the maintenance information
// and safe file handling.
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/back_print_string_creator.h"
#include "common/errors.h"
#include "common/maintenance_info.h"
#include "common/module_path.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "platform/text.h"
#include "printhub/maintenance/maintenance_obj.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"

namespace fs = std::filesystem;
using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::uint32_t kReqSetHeaterMode = 0x2001d;  // ZEL_MC_REQ_ST_SET_HEATERMODE
constexpr std::uint32_t kReqSendFile = 0x30007;       // OnSendFile
constexpr std::uint32_t kReqHistoryInfo = 0x40015;    // ZEL_MC_REQ_FA_GET_HISTORYINFO
constexpr std::uint32_t kReqSensorInfo = 0x20015;     // sensor list
constexpr std::uint32_t kTagInt = 1000001;            // ZELTag_MCRequest_ZEL_INT
constexpr std::uint32_t kTagString = 1000010;         // ZELTag_MCRequest_ZEL_STRING
constexpr std::uint32_t kTagSensorInfo = 1000012;     // ZELTag_MCRequest_SensorInfo
constexpr int kControllerTemporary = 3;               // data ID of the controller's temporary folder
constexpr std::size_t kPathChars = 1024;

fs::path PathOf(std::u16string_view text) { return fs::path(zel::ToUtf8(text)); }
std::string Narrow(const char16_t* text) { return text ? zel::ToUtf8(text) : std::string(); }

// Cover record byte of each sensor code.
struct SensorFlag {
  std::uint8_t code;
  std::size_t byte;
};
constexpr SensorFlag kSensorFlags[] = {{0x20, 0}, {0x21, 1}, {0x23, 2}, {0x22, 3},
                                       {0x24, 4}, {0x25, 5}, {0x26, 6}, {0x40, 7}};

}  // namespace

IMachineCtrlIF* CMaintenanceObj::GetMachineCtrl() {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  IMachineCtrlIF* mc = unit ? unit->GetMachineCtrl() : nullptr;
  if (!mc) ZEL_TRACE_CHECK("NULL != pMcIF", zel::ZELERROR_UNKNOWN);
  return mc;
}

int CMaintenanceObj::GetPrinterSerialNoString(char16_t* serial) {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  if (!unit) return zel::ZELERROR_UNKNOWN;
  return unit->GetPrinterSerialNoString(serial);
}

int CMaintenanceObj::PrintPrnFile(const char16_t* path, IMachineCtrlIF* mc, std::int32_t paper_source,
                                  std::int32_t length) {
  static constexpr const char* kMethod = "CMaintenanceObj::PrintPrnFile";
  m_nPaperSourceNo = paper_source;
  m_nPrintedLength = length;
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  if (!unit) {
    ZEL_TRACE_MSG(kMethod, "dynamic_cast failed. ");
    return zel::ZELERROR_UNKNOWN;
  }
  if (!mc || !path) {
    ZEL_TRACE_CHECK("in_pMcIF != NULL", zel::ZELERROR_PARAMETER);
    return zel::ZELERROR_PARAMETER;
  }
  CStatusMonitor* monitor = unit->GetStatusMonitor();
  if (monitor) monitor->SelectEventHandler(1);
  std::int64_t count = -1;
  if (GetPrinterPrintCount(&count) != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG(kMethod, "print count unknown");
    count = -1;
  }
  m_nPrintCountBeforePattern = count;
  const int nErrCode = zel::ZelGuard([&]() -> int {
    CZELVariant heater_in, heater_out;
    const std::int32_t mode = 3;
    ZEL_CHECK_OK(heater_in.Set(kTagInt, sizeof mode, 1, &mode));
    const int heater = mc->Request(kReqSetHeaterMode, &heater_in, &heater_out);
    if (heater != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "Error :ZEL_MC_REQ_ST_SET_HEATERMODE = %d", heater);
    char16_t buffer[kPathChars] = {};
    zel::U16Copy(buffer, kPathChars, path);
    CZELVariant in, out;
    ZEL_CHECK_OK(in.Set(kTagString, sizeof buffer, 1, buffer));
    ZEL_CHECK_OK(mc->Request(kReqSendFile, &in, &out));
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  if (nErrCode != ZELERROR_NO_ERROR && monitor) monitor->SelectEventHandler(0);
  return nErrCode;
}

int CMaintenanceObj::GetPrinterPrintCount(std::int64_t* count) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(count != nullptr, zel::ZELERROR_PARAMETER);
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    const std::int32_t item = 0;  // total prints
    CZELVariant in, out;
    ZEL_CHECK_OK(in.Set(kTagInt, sizeof item, 1, &item));
    ZEL_CHECK_OK(mc->Request(kReqHistoryInfo, &in, &out));
    ZEL_CHECK(out.GetData() != nullptr && out.GetDataSize() > 0 &&
                  static_cast<std::size_t>(out.GetDataSize()) * static_cast<std::size_t>(out.GetDataCount()) >=
                      sizeof(std::uint32_t),
              zel::ZELERROR_MEMORY);
    std::uint32_t value = 0;
    std::memcpy(&value, out.GetData(), sizeof value);
    *count = value;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

bool CMaintenanceObj::PrintedSincePatternSent() {
  const std::int64_t before = m_nPrintCountBeforePattern;
  if (before < 0) return false;
  std::int64_t now = -1;
  return GetPrinterPrintCount(&now) == ZELERROR_NO_ERROR && now > before;
}

int CMaintenanceObj::WriteBackPrintPrnFile(const char16_t* path, const char* line1, int offset1, const char* line2,
                                           int offset2, std::u16string* new_path) {
  static constexpr const char* kMethod = "CMaintenanceObj::WriteBackPrintPrnFile";
  if (!line1 || !line2) {
    ZEL_TRACE_CHECK("(in_strBackPrintString1 != NULL) && (in_strBackPrintString2 != NULL)", zel::ZELERROR_PARAMETER);
    return zel::ZELERROR_PARAMETER;
  }
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(path != nullptr && new_path != nullptr && offset1 >= 0 && offset2 >= 0, zel::ZELERROR_PARAMETER);
    char16_t uuid[65] = {};
    ZEL_CHECK_OK(ZELUtilCreateUuidString(uuid, 65));
    char16_t folder[kZELPathChars] = {};
    ZEL_CHECK_OK(ZELUtilGetAppDataPath(kControllerTemporary, folder));
    const fs::path target = PathOf(folder) / PathOf(uuid);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    try {
      fs::copy_file(PathOf(path), target, fs::copy_options::none);
      std::fstream file(target, std::ios::in | std::ios::out | std::ios::binary);
      if (!file.is_open()) {
        ZEL_TRACE_CHECK("file.is_open()", zel::ZELERROR_SYSTEM);
        return static_cast<int>(zel::ZELERROR_SYSTEM);
      }
      file.seekp(offset1);
      file.write(line1, static_cast<std::streamsize>(std::strlen(line1)));
      file.seekp(offset2);
      file.write(line2, static_cast<std::streamsize>(std::strlen(line2)));
      file.close();
      if (!file) {
        ZEL_TRACE_CHECK("file.good()", zel::ZELERROR_SYSTEM);
        return static_cast<int>(zel::ZELERROR_SYSTEM);
      }
    } catch (const std::exception& e) {
      ZEL_TRACE_MSG(kMethod, "error %s ", e.what());
      return static_cast<int>(zel::ZELERROR_UNKNOWN);
    }
    *new_path = zel::ToUtf16(target.string());
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CMaintenanceObj::WriteBackPrintTestFile(std::u16string* path, int offset1, int offset2,
                                            const char16_t* pattern_name) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(path != nullptr, zel::ZELERROR_PARAMETER);
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
    ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
    const int format = unit->GetDateFormat();
    char16_t serial[16] = {};
    ZEL_CHECK_OK(unit->GetPrinterSerialNoString(serial));
    CZELBackPrintStringCreator creator(format, serial);
    ZEL_CHECK_OK(creator.SetText(pattern_name ? pattern_name : u""));
    int size1 = 0, size2 = 0;
    ZEL_CHECK_OK(creator.CreateBackPrintString(nullptr, &size1, nullptr, &size2, false));
    std::vector<char> line1, line2;
    try {
      line1.assign(static_cast<std::size_t>(size1) + 1, '\0');
      line2.assign(static_cast<std::size_t>(size2) + 1, '\0');
    } catch (...) {
      return static_cast<int>(zel::ZELERROR_MEMORY);
    }
    ZEL_CHECK_OK(creator.CreateBackPrintString(line1.data(), &size1, line2.data(), &size2, false));
    line1[static_cast<std::size_t>(size1)] = '\0';
    line2[static_cast<std::size_t>(size2)] = '\0';
    std::u16string copy;
    ZEL_CHECK_OK(WriteBackPrintPrnFile(path->c_str(), line1.data(), offset1, line2.data(), offset2, &copy));
    *path = copy;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CMaintenanceObj::GetCoverSensorInfo(std::uint8_t* record) {
  static constexpr const char* kMethod = "CMaintenanceObj::GetCoverSensorInfo";
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    std::memset(record, 0, 48);
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    CZELVariant in, out;
    ZEL_CHECK_OK(mc->Request(kReqSensorInfo, &in, &out));
    ZEL_CHECK(kTagSensorInfo == out.GetTag(), zel::ZELERROR_UNKNOWN);
    const auto* data = static_cast<const std::uint8_t*>(out.GetData());
    const std::size_t bytes = VariantDataBytes(out);
    ZEL_CHECK(NULL != data && bytes >= 2, zel::ZELERROR_UNKNOWN);  // NULL != pSensorInfo
    const std::size_t count = std::min<std::size_t>(data[1], bytes - 2);
    for (std::size_t i = 0; i < count; ++i)
      for (const SensorFlag& flag : kSensorFlags)
        if (data[2 + i] == flag.code) record[flag.byte] = 1;
    static constexpr const char* kNames[] = {"bIsOpenInkCover",      "bIsOpenMainteTank",    "bIsOpenUpperRollHolderUp",
                                             "bIsOpenUpperRollDoor", "bIsOpenLowerRollDoor", "bIsOpenUpperDoor",
                                             "bIsOpenLEJDoor",       "bIsSorterFull"};
    for (std::size_t i = 0; i < 8; ++i) ZEL_TRACE_MSG(kMethod, "out_CoverSensorInfo.%s[%d]", kNames[i], record[i]);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CMaintenanceObj::UpdateMaintenanceInfo(std::int32_t maintenance_id, std::int32_t item1, std::int32_t item2,
                                           std::int32_t item3, std::int64_t time) {
  return zel::ZelGuard([&]() -> int {
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
    ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
    char16_t serial[16] = {};
    ZEL_CHECK_OK(unit->GetPrinterSerialNoString(serial));
    CZELMaintenanceInfo info(ZELSystemID_PrintServerSystem, serial);
    SZELMaintenanceEntry entry{maintenance_id, item1, item2, item3, time != 0 ? time : std::time(nullptr)};
    ZEL_CHECK_OK(info.UpdateEntry(entry));
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CMaintenanceObj::CopyFileUtil(const char16_t* source, const char16_t* target) {
  static constexpr const char* kMethod = "CMaintenanceObj::CopyFileUtil";
  if (!source || !target) return zel::ZELERROR_PARAMETER;
  ZEL_TRACE_MSG(kMethod, "SSS$ - Copy File. from[%s] to[%s]", Narrow(source).c_str(), Narrow(target).c_str());
  const std::u16string src(source), dst(target);
  const std::u16string backup = dst + u".tmp";
  int result = ZELERROR_NO_ERROR;
  try {
    std::error_code ec;
    if (src.empty() || dst.empty()) {
      ZEL_TRACE_CHECK("(strSrcFile.length() > 0) && (stDstPath.length() > 0)", zel::ZELERROR_PARAMETER);
      result = zel::ZELERROR_PARAMETER;
    } else if (!fs::exists(PathOf(src), ec)) {
      ZEL_TRACE_CHECK("boost::filesystem::exists(oSrcPath)", zel::ZELERROR_READ_FILE);
      result = zel::ZELERROR_READ_FILE;
    } else {
      if (fs::exists(PathOf(dst), ec)) MoveFileUtil(dst.c_str(), backup.c_str());
      fs::copy_file(PathOf(src), PathOf(dst), fs::copy_options::overwrite_existing);
      RemoveFileUtil(backup.c_str());
      return ZELERROR_NO_ERROR;
    }
  } catch (...) {
    ZEL_TRACE_MSG(kMethod, "SSS$ - Error Failed Copy File. from[%s] to[%s]", Narrow(source).c_str(),
                  Narrow(target).c_str());
    result = zel::ZELERROR_SYSTEM;
  }
  if (IsRegularFile(backup.c_str())) {
    RemoveFileUtil(dst.c_str());
    MoveFileUtil(backup.c_str(), dst.c_str());
  }
  return result;
}

int CMaintenanceObj::MoveFileUtil(const char16_t* source, const char16_t* target) {
  static constexpr const char* kMethod = "CMaintenanceObj::MoveFileUtil";
  if (!source || !target) return zel::ZELERROR_PARAMETER;
  ZEL_TRACE_MSG(kMethod, "SSS$ - Move File. from[%s] to[%s]", Narrow(source).c_str(), Narrow(target).c_str());
  std::error_code ec;
  if (!fs::exists(PathOf(target), ec)) fs::rename(PathOf(source), PathOf(target), ec);
  else ec = std::make_error_code(std::errc::file_exists);
  if (ec) {
    ZEL_TRACE_MSG(kMethod, "SSS$ - Error Failed Move File. from[%s] to[%s]", Narrow(source).c_str(),
                  Narrow(target).c_str());
    return zel::ZELERROR_SYSTEM;
  }
  return ZELERROR_NO_ERROR;
}

int CMaintenanceObj::RemoveFileUtil(const char16_t* path) {
  static constexpr const char* kMethod = "CMaintenanceObj::RemoveFileUtil";
  ZEL_TRACE_MSG(kMethod, "SSS$ - Enter Remove File. [%s]", Narrow(path).c_str());
  if (!path) return zel::ZELERROR_PARAMETER;
  std::error_code ec;
  fs::remove(PathOf(path), ec);
  if (ec) return zel::ZELERROR_SYSTEM;
  ZEL_TRACE_MSG(kMethod, "SSS$ - Remove File Success. [%s]", Narrow(path).c_str());
  return ZELERROR_NO_ERROR;
}

int CMaintenanceObj::RemoveFolderAll(const char16_t* path) {
  if (!path) return zel::ZELERROR_PARAMETER;
  std::error_code ec;
  if (!fs::exists(PathOf(path), ec)) return ZELERROR_NO_ERROR;
  fs::remove_all(PathOf(path), ec);
  if (ec) return zel::ZELERROR_UNKNOWN;
  ZEL_TRACE_MSG("CMaintenanceObj::RemoveFolderAll", "SSS$ - RemoveFolderAll. [%s]", Narrow(path).c_str());
  return ZELERROR_NO_ERROR;
}

bool CMaintenanceObj::IsRegularFile(const char16_t* path) {
  if (!path || !*path) return false;
  std::error_code ec;
  return fs::is_regular_file(PathOf(path), ec);
}

int CMaintenanceObj::BuildWorkFilePath(const char16_t* name, std::u16string* path) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(name != nullptr && path != nullptr, zel::ZELERROR_PARAMETER);
    const std::u16string text(name);
    // A client names a file it put into the folder: a bare name only.
    const bool bare = !text.empty() && text != u"." && text != u".." &&
                      text.find_first_of(u"/\\:") == std::u16string::npos;
    ZEL_CHECK(bare, zel::ZELERROR_PARAMETER);
    char16_t folder[kZELPathChars] = {};
    ZEL_CHECK_OK(ZELUtilGetAppDataPath(kControllerTemporary, folder));
    const fs::path base = fs::weakly_canonical(PathOf(folder));
    const fs::path full = fs::weakly_canonical(base / PathOf(text));
    ZEL_CHECK(full.parent_path() == base, zel::ZELERROR_PARAMETER);
    *path = zel::ToUtf16(full.string());
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}
