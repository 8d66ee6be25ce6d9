#include "printhub/service/print_server_config.h"

#include <algorithm>
#include <cstring>

#include "common/errors.h"
#include "common/file_utility.h"
#include "common/media_property.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {

constexpr int kDataController = 2;
constexpr int kDataControllerTemporary = 3;
constexpr int kDataControllerBackup = 15;
constexpr char16_t kSeparator = u'/';

// The server configuration file: module ID 50 of the controller side.
int ResolveServerConfigModule(std::u16string* out) {
  char16_t path[1024] = {};
  int rc = ZELUtilGetModulePath(1, 50, 1, path);
  if (rc != zel::ZELERROR_NO_ERROR) return rc;
  *out = path;
  return zel::ZELERROR_NO_ERROR;
}

int ResolveDataFolder(int data_id, std::u16string* out) {
  char16_t path[1024] = {};
  int rc = ZELUtilGetAppDataPath(data_id, path);
  if (rc != zel::ZELERROR_NO_ERROR) return rc;
  *out = path;
  return zel::ZELERROR_NO_ERROR;
}

std::u16string Decimal(std::int32_t printer_id) {
  return zel::ToUtf16(std::to_string(static_cast<std::uint32_t>(printer_id)));
}

std::u16string Text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// Last component of a path written with either separator.
std::u16string FileNamePart(std::u16string_view path) {
  std::size_t pos = path.find_last_of(u"\\/");
  return std::u16string(pos == std::u16string_view::npos ? path : path.substr(pos + 1));
}

std::u16string UpperAscii(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

}  // namespace

CPrintServerConfig& CPrintServerConfig::get() {
  static CPrintServerConfig config;
  return config;
}

CPrintServerConfig::CPrintServerConfig() { LoadConfigFile(); }

CPrintServerConfig::CPrintServerConfig(const std::u16string& file) : m_strFile(file) { LoadConfigFile(file); }

int CPrintServerConfig::ResolveConfigFile(std::u16string* out) {
  if (!m_strFile.empty()) {
    *out = m_strFile;
    return zel::ZELERROR_NO_ERROR;
  }
  return ResolveServerConfigModule(out);
}

void CPrintServerConfig::LoadConfigFile() {
  std::u16string file;
  ResolveConfigFile(&file);  // unresolved: every key takes its default
  LoadConfigFile(file);
}

void CPrintServerConfig::LoadConfigFile(const std::u16string& file) {
  zel::ZelGuard([&]() -> int {
    CZELFileUtility ini;
    ini.ZEL_SetFilePath(file.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    auto read_int = [&](const char16_t* section, const char16_t* key, int def) {
      int v = def;
      if (ini.GetInt(section, key, def, v) != zel::ZELERROR_NO_ERROR) v = def;
      return v;
    };
    m_bPrinterEmulatorMode = read_int(u"PrinterControl", u"PrinterEmulatorMode", 0) != 0;
    m_bShutdownFlag = read_int(u"PrinterControl", u"ShutdownFlag", 1) != 0;
    m_nBufferingImageCount = read_int(u"PrinterControl", u"BufferingImageCount", 5);
    m_nRenderingWaitPageCount = read_int(u"PrinterControl", u"RenderingWaitPageCount", 6);
    m_nRenderingWaitTime = read_int(u"PrinterControl", u"RenderingWaitTime", 5);
    m_nImageWaitTime = std::max(read_int(u"PrinterControl", u"ImageWaitTime", 180), 1);
    m_nBandOutHeight = read_int(u"PrinterControl", u"BandOutHeight", 512);
    m_nTclWarningWaitTime = read_int(u"PrinterControl", u"TclWarningWaitTime", 1440);
    // Page rendering divides by these two.
    if (m_nRenderingWaitTime < 1) m_nRenderingWaitTime = 1;
    if (m_nBandOutHeight < 1) m_nBandOutHeight = 1;
    ZEL_TRACE_MSG("CPrintServerConfig::LoadConfigFile",
                  "m_bPrinterEmulatorMode=%d, m_nBufferingImageCount=%d, m_nRenderingWaitPageCount=%d, "
                  "m_nRenderingWaitTime=%d, m_nBandOutHeight=%d, m_nTclWarningWaitTime=%d",
                  m_bPrinterEmulatorMode ? 1 : 0, m_nBufferingImageCount, m_nRenderingWaitPageCount,
                  m_nRenderingWaitTime, m_nBandOutHeight, m_nTclWarningWaitTime);
    char16_t code[128] = {};
    if (ini.GetString(u"Installer", u"UninstallProductCode", u"", code, 128) == zel::ZELERROR_NO_ERROR && code[0])
      m_strUninstallProductCode = code;
    m_nMaintenance_HM_RoundTripCount = read_int(u"Maintenance", u"HM_RoundTripCount", 5);
    m_nMaintenance_HM_WipingCount = read_int(u"Maintenance", u"HM_WipingCount", 3);
    ZEL_TRACE_MSG("CPrintServerConfig::LoadConfigFile",
                  "m_nMaintenance_HM_RoundTripCount=%d, m_nMaintenance_HM_WipingCount=%d",
                  m_nMaintenance_HM_RoundTripCount, m_nMaintenance_HM_WipingCount);
    // The bounds of two waits on the printer, in seconds; a bound of no
    // time would give up before the first look.
    m_nStartPrinterWaitTime = read_int(u"PrinterControl", u"StartPrinterWaitTime", 180);
    m_nMaintenance_PrintWaitTime = read_int(u"Maintenance", u"PrintWaitTime", 300);
    if (m_nStartPrinterWaitTime < 1) m_nStartPrinterWaitTime = 1;
    if (m_nMaintenance_PrintWaitTime < 1) m_nMaintenance_PrintWaitTime = 1;
    ZEL_TRACE_MSG("CPrintServerConfig::LoadConfigFile", "m_nStartPrinterWaitTime=%d, m_nMaintenance_PrintWaitTime=%d",
                  m_nStartPrinterWaitTime, m_nMaintenance_PrintWaitTime);
    // A poll of no time would keep the printer's line busy.
    m_nStatusPollInterval = std::max(read_int(u"PrinterControl", u"StatusPollInterval", 2000), 50);
    m_nJoinRetryWaitTime = std::max(read_int(u"PrinterControl", u"JoinRetryWaitTime", 1200), 1);
    ZEL_TRACE_MSG("CPrintServerConfig::LoadConfigFile", "m_nStatusPollInterval=%d, m_nJoinRetryWaitTime=%d",
                  m_nStatusPollInterval, m_nJoinRetryWaitTime);
    // As the status poll: a round of no time would scan the folder without end.
    m_nImageMonitorRoundTime = std::max(read_int(u"PrinterControl", u"ImageMonitorRoundTime", 2000), 50);
    // No hold at all is allowed, a negative one is none.
    m_nStatusNotifyHoldTime = std::max(read_int(u"PrinterControl", u"StatusNotifyHoldTime", 500), 0);
    // Looks of no time apart are allowed, a negative time is none.
    m_nSorterRequestRetryTime = std::max(read_int(u"PrinterControl", u"SorterRequestRetryTime", 500), 0);
    // As the status poll: looks of no time would keep the line busy.
    m_nSpliceWaitTime = std::max(read_int(u"PrinterControl", u"SpliceWaitTime", 3000), 50);
    ZEL_TRACE_MSG("CPrintServerConfig::LoadConfigFile",
                  "m_nStatusNotifyHoldTime=%d, m_nSorterRequestRetryTime=%d, m_nSpliceWaitTime=%d",
                  m_nStatusNotifyHoldTime, m_nSorterRequestRetryTime, m_nSpliceWaitTime);
    // As the status poll: a look of no time would keep the line busy.
    m_nMaintenance_EndMonitorPollInterval = std::max(read_int(u"Maintenance", u"EndMonitorPollInterval", 2000), 50);
    m_nMaintenance_SystemOffSettleTime = std::max(read_int(u"Maintenance", u"SystemOffSettleTime", 12000), 0);
    m_nMaintenance_WaitStateDelay = std::max(read_int(u"Maintenance", u"WaitStateDelay", 2000), 0);
    m_nMaintenance_DataStepSettleTime = std::max(read_int(u"Maintenance", u"DataStepSettleTime", 1000), 0);
    ZEL_TRACE_MSG("CPrintServerConfig::LoadConfigFile",
                  "m_nMaintenance_EndMonitorPollInterval=%d, m_nMaintenance_SystemOffSettleTime=%d, "
                  "m_nMaintenance_WaitStateDelay=%d, m_nMaintenance_DataStepSettleTime=%d",
                  m_nMaintenance_EndMonitorPollInterval, m_nMaintenance_SystemOffSettleTime,
                  m_nMaintenance_WaitStateDelay, m_nMaintenance_DataStepSettleTime);
    return zel::ZELERROR_NO_ERROR;
  });
}

std::u16string CPrintServerConfig::DataFile(int data_id, const std::u16string& name) {
  std::lock_guard lk(m_Lock);
  std::u16string folder;
  if (ResolveDataFolder(data_id, &folder) != zel::ZELERROR_NO_ERROR) return {};
  return folder + kSeparator + name;
}

std::u16string CPrintServerConfig::GetMagazineListFilePath(std::int32_t id) {
  return DataFile(kDataController, u"MagazineList_" + Decimal(id) + u".dat");
}

std::u16string CPrintServerConfig::GetOperationInfoFilePath(std::int32_t id) {
  return DataFile(kDataController, u"OperationInfo_" + Decimal(id) + u".dat");
}

std::u16string CPrintServerConfig::GetPrinterSettingsFilePath(std::int32_t id) {
  return DataFile(kDataController, u"PrinterSettings_" + Decimal(id) + u".dat");
}

std::u16string CPrintServerConfig::GetPrinterInfoFilePath() {
  return DataFile(kDataController, u"ZELPrinterInfo.ini");
}

std::u16string CPrintServerConfig::GetWorkingRecordFilePath(std::int32_t id) {
  return DataFile(kDataController, u"WorkingRecord" + std::u16string(1, kSeparator) + u"WorkingRecord_" +
                                       Decimal(id) + u".ini");
}

std::u16string CPrintServerConfig::GetSoftCountRecordFilePath(std::int32_t id) {
  return DataFile(kDataController, u"WorkingRecord" + std::u16string(1, kSeparator) + u"SoftCountRecord_" +
                                       Decimal(id) + u".ini");
}

std::u16string CPrintServerConfig::GetProductFolderPath(const char16_t* product_id) {
  std::lock_guard lk(m_Lock);
  std::u16string folder = DataFile(kDataControllerTemporary, Text(product_id));
  return folder.empty() ? folder : folder + kSeparator;
}

std::u16string CPrintServerConfig::GetProductFilePath(const char16_t* product_id) {
  std::lock_guard lk(m_Lock);
  std::u16string folder = GetProductFolderPath(product_id);
  return folder.empty() ? folder : folder + Text(product_id) + u".pdct";
}

std::u16string CPrintServerConfig::GetNVRAMFilePath(const char16_t* serial) {
  return u"ZEL_NVRAM_" + Text(serial) + u".dat";
}

std::u16string CPrintServerConfig::GetFirmwareFilePath(const char16_t* serial) {
  return u"ZEL_FW_" + Text(serial) + u".dat";
}

std::u16string CPrintServerConfig::GetVersionFilePath(const char16_t* serial) {
  return u"ZEL_Version_" + Text(serial) + u".ini";
}

std::u16string CPrintServerConfig::GetDataFolderPath() {
  std::lock_guard lk(m_Lock);
  std::u16string folder;
  int nErrCode = ResolveDataFolder(kDataControllerBackup, &folder);
  if (nErrCode != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", nErrCode);
    return {};
  }
  return folder;
}

std::u16string CPrintServerConfig::GetFlashBackupFilePath(CMediaProperty* media, std::int32_t media_id,
                                                         std::int32_t quality, const char16_t* serial,
                                                         std::int32_t file_type) {
  std::lock_guard lk(m_Lock);
  try {
    if (!media) return {};
    MediaFileProperty property;
    std::memset(&property, 0, sizeof property);
    if (media->GetFileProperty(media_id, quality, file_type, serial, property) != zel::ZELERROR_NO_ERROR) return {};
    std::u16string name = FileNamePart(zel::U16Field(property.path, kMediaFilePathChars));
    if (name.empty()) return {};
    if (file_type == 0) {
      const std::size_t dot = name.find_last_of(u'.');
      name = (dot == std::u16string::npos ? name : name.substr(0, dot)) + u".da_";
    }
    std::u16string folder;
    if (ResolveDataFolder(kDataControllerBackup, &folder) != zel::ZELERROR_NO_ERROR) return {};
    return folder + kSeparator + name;
  } catch (...) {
    return {};
  }
}

int CPrintServerConfig::GetBPDataOffset(const char16_t* pattern_path, int* offset1, int* offset2, bool* replace,
                                        char16_t* pattern_name) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(pattern_path && offset1 && offset2 && replace && pattern_name, zel::ZELERROR_PARAMETER);
    std::u16string file;
    int errCode = ResolveConfigFile(&file);
    if (errCode != zel::ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == errCode", errCode);
      return errCode;
    }
    std::u16string section = UpperAscii(FileNamePart(pattern_path));
    CZELFileUtility ini;
    ZEL_CHECK_OK(ini.ZEL_SetFilePath(file.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE));
    int rc = ini.GetInt(section.c_str(), u"BPDataOffset1", zel::ZELERROR_READ_FILE, *offset1);
    if (rc != zel::ZELERROR_NO_ERROR) return rc;
    if (*offset1 == zel::ZELERROR_READ_FILE) {
      ZEL_TRACE_CHECK("ZELERROR_READ_FILE != out_nOffset1", zel::ZELERROR_READ_FILE);
      return zel::ZELERROR_READ_FILE;
    }
    rc = ini.GetInt(section.c_str(), u"BPDataOffset2", zel::ZELERROR_READ_FILE, *offset2);
    if (rc != zel::ZELERROR_NO_ERROR) return rc;
    if (*offset2 == zel::ZELERROR_READ_FILE) {
      ZEL_TRACE_CHECK("ZELERROR_READ_FILE != out_nOffset2", zel::ZELERROR_READ_FILE);
      return zel::ZELERROR_READ_FILE;
    }
    rc = ini.GetBool(section.c_str(), u"BPDataReplace", false, *replace);
    if (rc != zel::ZELERROR_NO_ERROR) return rc;
    return ini.GetString(section.c_str(), u"BPDataPtnName", u"", pattern_name, 128);
  });
}
