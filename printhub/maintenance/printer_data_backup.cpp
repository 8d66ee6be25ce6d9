// Printer-data save and restore: the printer's NVRAM, firmware, version and
// calibration files of the backup folder packed into one archive for the
// engineer, and such an archive (or the backup folder as it is) written
// back into the printer while it is powered off.
#include <cstring>
#include <filesystem>
#include <mutex>

#include "common/data_archiver.h"
#include "common/errors.h"
#include "common/file_utility.h"
#include "common/maintenance_info.h"
#include "common/maintenance_parser.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "common/version_file.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/mc_request_tags.h"
#include "platform/text.h"
#include "platform/uuid.h"
#include "printhub/maintenance/service_support_body.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_unit_ctrl.h"

namespace fs = std::filesystem;
using zel::ZELERROR_NO_ERROR;

namespace {

constexpr int kDataWorkFolder = 3;
constexpr int kDataBackupFolder = 15;
constexpr int kMissingDataFile = -1012;
constexpr std::uint32_t kTagFilePath = 7116;
constexpr std::size_t kPathReplyChars = 512;
constexpr std::size_t kWritePathChars = 1024;
constexpr std::uint32_t kVersionFileModule = 100;
constexpr std::int32_t kFileTypeBrs = 0, kFileTypeCb = 1, kFileTypeCbFlash = 3, kFileTypeShm = 4, kFileTypeGray = 5;
constexpr std::int32_t kPaperKinds[] = {0x00, 0x10, 0x20, 0x30, 0x40};

// The steps of every printer on this PC share the work folder.
std::mutex g_PrinterDataLock;

std::string U8(const std::u16string& s) { return zel::ToUtf8(s); }
fs::path PathOf(const std::u16string& s) { return fs::path(U8(s)); }

bool Exists(const std::u16string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(PathOf(path), ec);
}

std::u16string FileName(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string DataFolder(int data_id) {
  char16_t folder[kZELPathChars] = {};
  ZEL_CHECK_OK(ZELUtilGetAppDataPath(data_id, folder));
  std::u16string path = zel::U16Field(folder, kZELPathChars);
  while (!path.empty() && (path.back() == u'/' || path.back() == u'\\')) path.pop_back();
  return path;
}

// The version file's whole-system entry.
int WholeSystemVersion(const std::u16string& path, SZELSystemVersionInfo* out) {
  CZELVersionFile file;
  const int nErrCode = file.Open(path.c_str());
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  return file.GetWholeSystemVersion(*out);
}

}  // namespace

std::u16string CServiceSupportBody::PrinterDataWorkFolder() {
  try {
    return DataFolder(kDataWorkFolder) + u"/PDTemporary";
  } catch (...) {
    return {};
  }
}

std::vector<CServiceSupportBody::BackupFile> CServiceSupportBody::BackupFiles() {
  std::vector<BackupFile> files;
  const std::u16string serial = SerialNo();
  CPrintServerConfig& config = CPrintServerConfig::get();
  files.push_back({config.GetVersionFilePath(serial.c_str()), "VersionInfo", -1});
  files.push_back({config.GetFirmwareFilePath(serial.c_str()), "FW", -1});
  files.push_back({config.GetNVRAMFilePath(serial.c_str()), "NVRAM", -1});
  auto add = [&](std::int32_t kind, std::int32_t quality, std::int32_t type, const char* word) {
    const std::u16string name = FileName(PrintQualityFile(kind, quality, type, true));
    if (!name.empty()) files.push_back({name, word, kind});
  };
  for (std::int32_t kind : kPaperKinds) {
    add(kind, 1, kFileTypeCb, "Calibration Normal");
    add(kind, 2, kFileTypeCb, "Calibration Quality");
    add(kind, 1, kFileTypeCbFlash, "Calibration(Flash) Normal");
    add(kind, 2, kFileTypeCbFlash, "Calibration(Flash) HighQuality");
    add(kind, 1, kFileTypeBrs, "BRS");
    add(kind, 1, kFileTypeGray, "Gray Normal");
    add(kind, 2, kFileTypeGray, "Gray HighQuality");
  }
  {
    const std::u16string name = FileName(PrintQualityFile(0, 1, kFileTypeShm, true));
    if (!name.empty()) files.push_back({name, "SHM", -1});
  }
  try {
    CZELMaintenanceInfo info(ZELSystemID_PrintServerSystem, serial.c_str());
    const char16_t* path = info.GetFilePath(0);
    if (path && *path) files.push_back({FileName(path), "MaintenanceInfo", -1});
  } catch (...) {
    // A printer without serial has no maintenance information file.
  }
  return files;
}

int CServiceSupportBody::BackupNVRAMData() {
  return zel::ZelGuard([&]() -> int {
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
    ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
    // An empty path: the printer's NVRAM could not be read; not an error.
    const std::u16string path = unit->GetWorkingRecordFile(0);
    ZEL_TRACE_MSG("CServiceSupportBody::BackupNVRAMData", "SSS$ Save NVRAM to backupFolder[%s]", U8(path).c_str());
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::RemovePrinterDataWorkFolder() {
  const std::u16string folder = PrinterDataWorkFolder();
  if (folder.empty()) return zel::ZELERROR_UNKNOWN;
  std::error_code ec;
  if (!fs::exists(PathOf(folder), ec)) return ZELERROR_NO_ERROR;
  return RemoveFolderAll(folder.c_str());
}

int CServiceSupportBody::PreparePrinterDataFolder(std::u16string* path) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK_OK(RemovePrinterDataWorkFolder());
    const std::u16string folder = PrinterDataWorkFolder();
    std::error_code ec;
    fs::create_directories(PathOf(folder), ec);
    ZEL_CHECK(!ec, zel::ZELERROR_SYSTEM);
    if (path) *path = folder;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::SavePrinterData(std::u16string* archive) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(archive != nullptr, zel::ZELERROR_PARAMETER);
    const std::u16string backup = DataFolder(kDataBackupFolder);
    std::error_code ec;
    fs::create_directories(PathOf(backup), ec);
    const std::u16string path = PrinterDataWorkFolder() + u"/" + zel::ToUtf16(zel::NewUuidString()) + u".zip";
    CZELDataArchiver archiver;
    const int nErrCode = archiver.Archive(path, backup);
    ZEL_TRACE_MSG("CServiceSupportBody::SavePrinterData",
                  "SSS$ - WaitingCompleteSSRebootWithDataSet - SavePrinterData()  nErrCode[%d]", nErrCode);
    ZEL_CHECK_OK(nErrCode);
    *archive = path;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::RestorePrinterDataPre() {
  static constexpr const char* kMethod = "CServiceSupportBody::RestorePrinterDataPre";
  ZEL_TRACE_MSG(kMethod, "SSS$ - Enter RestorePrinterDataPre()");
  std::u16string archive;
  const int nErrCode = zel::ZelGuard([&]() -> int {
    CZELVariant* request = GetRequest();
    if (!request || request->GetTag() != ZELTag_Maintenance_SS_PrinterDataRestoreInfo) {
      ZEL_TRACE_CHECK("pRequest->GetTag() == ZELTag_Maintenance_SS_PrinterDataRestoreInfo", zel::ZELERROR_PARAMETER);
      return static_cast<int>(zel::ZELERROR_PARAMETER);
    }
    const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_PrinterDataRestoreInfo, kSSRestoreRecord);
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    std::memcpy(&m_stPDRestoreInfo, record, sizeof m_stPDRestoreInfo);
    const std::u16string name = zel::U16Field(m_stPDRestoreInfo.strDataFilePath, 512);
    ZEL_TRACE_MSG(kMethod, "SSS$ - SZELSSPrinterDataRestoreInfo");
    ZEL_TRACE_MSG(kMethod, "SSS$ -     m_stPDRestoreInfo.strDataFilePath[%s]", U8(name).c_str());
    ZEL_TRACE_MSG(kMethod, "SSS$ -     m_stPDRestoreInfo.bRestoreFW[%d]", m_stPDRestoreInfo.bRestoreFW);
    ZEL_TRACE_MSG(kMethod, "SSS$ -     m_stPDRestoreInfo.bRestoreNVRAM[%d]", m_stPDRestoreInfo.bRestoreNVRAM);
    ZEL_TRACE_MSG(kMethod, "SSS$ -     m_stPDRestoreInfo.bRetainCounterInfo[%d]", m_stPDRestoreInfo.bRetainCounterInfo);
    if (!name.empty()) ZEL_CHECK_OK(BuildWorkFilePath(name.c_str(), &archive));
    if (!Exists(archive)) {
      ZEL_TRACE_MSG(kMethod, "SSS$ - PrinterData Resore -> Not found Archive DataFile. Use Current Backup Folder.");
      return static_cast<int>(ZELERROR_NO_ERROR);
    }
    std::u16string folder;
    ZEL_CHECK_OK(PreparePrinterDataFolder(&folder));
    CZELDataArchiver archiver;
    ZEL_CHECK_OK(archiver.Extract(archive, folder));
    ZEL_CHECK_OK(ValidateExtractFilesPDRestore());
    if (m_stPDRestoreInfo.bRestoreFW == 0) ZEL_CHECK_OK(ValidateSystemVersionPDRestore());
    return CopyPDRestoreTemporaryToBackup();
  });
  // The received archive and the work folder go, whatever came of it.
  if (Exists(archive)) RemoveFileUtil(archive.c_str());
  RemovePrinterDataWorkFolder();
  return nErrCode;
}

int CServiceSupportBody::ValidateExtractFilesPDRestore() {
  static constexpr const char* kMethod = "CServiceSupportBody::ValidateExtractFilesPDRestore";
  return zel::ZelGuard([&]() -> int {
    const std::u16string extracted = PrinterDataWorkFolder() + u"/Controller/";
    bool any = false;
    for (const BackupFile& f : BackupFiles()) {
      const std::u16string path = extracted + f.name;
      if (!Exists(path)) continue;
      any = true;
      if (f.kind >= 0)
        ZEL_TRACE_MSG(kMethod, "SSS$ - %s. eKind[%d] Found file.[%s]", f.word, f.kind, U8(path).c_str());
      else
        ZEL_TRACE_MSG(kMethod, "SSS$ - %s Found file.[%s]", f.word, U8(path).c_str());
    }
    return any ? static_cast<int>(ZELERROR_NO_ERROR) : static_cast<int>(zel::ZELERROR_PARAMETER);
  });
}

int CServiceSupportBody::ValidateSystemVersionPDRestore() {
  static constexpr const char* kMethod = "CServiceSupportBody::ValidateSystemVersionPDRestore";
  ZEL_TRACE_MSG(kMethod, "SSS$ - ValidateSystemVersionPDRestore()");
  return zel::ZelGuard([&]() -> int {
    char16_t own[kZELPathChars] = {};
    ZEL_CHECK_OK(ZELUtilGetModulePath(ZELSide_Controller, kVersionFileModule, 1, own));
    const std::u16string backup = PrinterDataWorkFolder() + u"/Controller/" +
                                  CPrintServerConfig::get().GetVersionFilePath(SerialNo().c_str());
    SZELSystemVersionInfo current{}, saved{};
    ZEL_CHECK_OK(WholeSystemVersion(zel::U16Field(own, kZELPathChars), &current));
    ZEL_CHECK_OK(WholeSystemVersion(backup, &saved));
    ZEL_TRACE_MSG(kMethod, "SSS$ - Current System Version.[%d][%d.%d.%d]", current.nKind, current.nMajor,
                  current.nMinor, current.nRevision);
    ZEL_TRACE_MSG(kMethod, "SSS$ - Backup  System Version.[%d][%d.%d.%d]", saved.nKind, saved.nMajor, saved.nMinor,
                  saved.nRevision);
    if (current.nMajor != saved.nMajor || current.nMinor != saved.nMinor || current.nRevision != saved.nRevision) {
      ZEL_TRACE_MSG(kMethod, "SSS$ - !!!! System Version Unmatch");
      return ZELERROR_SS_SYSTEM_VERSION;
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::CopyPDRestoreTemporaryToBackup() {
  static constexpr const char* kMethod = "CServiceSupportBody::CopyPDRestoreTemporaryToBackup";
  ZEL_TRACE_MSG(kMethod, "SSS$ - CopyPDRestoreTemporaryToBackup().");
  return zel::ZelGuard([&]() -> int {
    const std::u16string extracted = PrinterDataWorkFolder() + u"/Controller/";
    const std::u16string backup = DataFolder(kDataBackupFolder) + u"/";
    std::error_code ec;
    fs::create_directories(PathOf(backup), ec);
    // The files by their trace words, in the order they are copied.
    const std::vector<BackupFile> files = BackupFiles();
    auto copy_words = [&](std::initializer_list<const char*> words, bool per_kind) -> int {
      for (std::int32_t kind : kPaperKinds) {
        for (const char* word : words) {
          for (const BackupFile& f : files) {
            if (std::strcmp(f.word, word) != 0 || (per_kind && f.kind != kind)) continue;
            const std::u16string from = extracted + f.name;
            if (!Exists(from)) continue;
            const std::u16string to = backup + f.name;
            const int nErrCode = CopyFileUtil(from.c_str(), to.c_str());
            if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
          }
        }
        if (!per_kind) break;
      }
      return ZELERROR_NO_ERROR;
    };
    ZEL_CHECK_OK(copy_words({"Calibration(Flash) Normal", "Calibration(Flash) HighQuality"}, true));
    ZEL_CHECK_OK(copy_words({"Calibration Normal", "Calibration Quality"}, true));
    ZEL_CHECK_OK(copy_words({"BRS"}, true));
    ZEL_CHECK_OK(copy_words({"SHM"}, false));
    ZEL_CHECK_OK(copy_words({"Gray Normal", "Gray HighQuality"}, true));
    ZEL_CHECK_OK(copy_words({"NVRAM"}, false));
    ZEL_CHECK_OK(copy_words({"FW"}, false));
    ZEL_CHECK_OK(copy_words({"VersionInfo"}, false));
    for (const BackupFile& f : files) {
      if (std::strcmp(f.word, "MaintenanceInfo") != 0) continue;
      const std::u16string from = extracted + f.name;
      if (!Exists(from)) {
        CZELFileUtility file;
        ZEL_CHECK_OK(file.ZEL_SetFilePath(from.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE));
        ZEL_TRACE_MSG(kMethod, "SSS$ - MaintenanceFile PDTemporaryFolder not found. Create[%s].", U8(from).c_str());
      }
      ZEL_CHECK_OK(copy_words({"MaintenanceInfo"}, false));
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::WriteDataFW(const std::u16string& path, bool fail_if_missing) {
  ZEL_TRACE_MSG("CServiceSupportBody::WriteDataFW", "SSS$ - WriteDataFW()");
  return WriteDataFW_NVRAMLow(path, true, fail_if_missing);
}

int CServiceSupportBody::WriteDataNVRAMAll(const std::u16string& path, bool fail_if_missing) {
  ZEL_TRACE_MSG("CServiceSupportBody::WriteDataNVRAMAll", "SSS$ - WriteDataNVRAMAll()");
  return WriteDataFW_NVRAMLow(path, false, fail_if_missing);
}

int CServiceSupportBody::WriteDataFW_NVRAMLow(const std::u16string& path, bool firmware, bool fail_if_missing) {
  static constexpr const char* kMethod = "CServiceSupportBody::WriteDataFW_NVRAMLow";
  return zel::ZelGuard([&]() -> int {
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    if (!Exists(path)) {
      ZEL_TRACE_MSG(kMethod, "SSS$ - WriteDataFW_NVRAMLow() write data file not foound.[%s]", U8(path).c_str());
      return fail_if_missing ? kMissingDataFile : static_cast<int>(ZELERROR_NO_ERROR);
    }
    ZEL_CHECK(path.size() < kWritePathChars, zel::ZELERROR_PARAMETER);
    char16_t field[kWritePathChars] = {};
    std::memcpy(field, path.data(), path.size() * sizeof(char16_t));
    CZELVariant in, out;
    ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_ZEL_STRING, static_cast<int>(sizeof field), 1, field));
    const int nErrCode = mc->Request(firmware ? ZEL_MC_REQ_FA_WRITEFIRMWARE : ZEL_MC_REQ_FA_SET_NVRAMALL, &in, &out);
    ZEL_TRACE_MSG(kMethod, firmware ? "SSS$ - F/W data To MC. nErrCode[%d]" : "SSS$ - NVRAM data To MC. nErrCode[%d]",
                  nErrCode);
    return nErrCode;
  });
}

int CServiceSupportBody::RestorePrinterDataMaintenanceInfo() {
  return zel::ZelGuard([&]() -> int {
    const std::u16string serial = SerialNo();
    CZELMaintenanceInfo info(ZELSystemID_PrintServerSystem, serial.c_str());
    const char16_t* live = info.GetFilePath(0);
    ZEL_CHECK(live != nullptr && *live != 0, zel::ZELERROR_READ_FILE);
    const std::u16string saved = DataFolder(kDataBackupFolder) + u"/" + FileName(live);
    if (!Exists(saved)) return static_cast<int>(ZELERROR_NO_ERROR);
    std::error_code ec;
    fs::create_directories(PathOf(live).parent_path(), ec);
    return CopyFileUtil(saved.c_str(), live);
  });
}

int CServiceSupportBody::RestorePrinterDataMain() {
  static constexpr const char* kMethod = "CServiceSupportBody::RestorePrinterDataMain";
  ZEL_TRACE_MSG(kMethod, "SSS$ - Enter RestorePrinterDataMain()");
  return zel::ZelGuard([&]() -> int {
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
    ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
    auto log = [&](const char* step, int code) { ZEL_TRACE_MSG(kMethod, "SSS$ - %s() nErrCode[%d]", step, code); };
    const bool retain = m_stPDRestoreInfo.bRetainCounterInfo != 0;
    std::int32_t counts[kSSCountFields] = {};
    std::int32_t total_prints = 0, prints = 0;
    if (retain) {
      int nErrCode = GetCounterInfo(counts);
      log("ReplacementParts_GetCountInfo", nErrCode);
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
      nErrCode = GetMovementHistroryCounterInfo(&total_prints, &prints);
      log("GetMovementHistroryCounterInfo", nErrCode);
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    }
    const std::u16string backup = DataFolder(kDataBackupFolder) + u"/";
    const std::u16string serial = SerialNo();
    CPrintServerConfig& config = CPrintServerConfig::get();
    const int result = [&]() -> int {
      int nErrCode = ZELERROR_NO_ERROR;
      if (m_stPDRestoreInfo.bRestoreFW != 0) {
        nErrCode = WriteDataFW(backup + config.GetFirmwareFilePath(serial.c_str()), false);
        log("RestorePrinterDataFWData", nErrCode);
        if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
      }
      if (m_stPDRestoreInfo.bRestoreNVRAM != 0) {
        nErrCode = WriteDataNVRAMAll(backup + config.GetNVRAMFilePath(serial.c_str()), false);
        if (nErrCode == ZELERROR_NO_ERROR) nErrCode = unit->ReloadPrinterSettings();
        log("RestorePrinterDataNVRAMData", nErrCode);
        if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
      }
      nErrCode = RestorePrinterDataColorBaseData(true);
      log("RestorePrinterDataColorBaseDataDriver", nErrCode);
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
      nErrCode = RestorePrinterDataColorBaseData(false);
      log("RestorePrinterDataColorBaseDataFlash", nErrCode);
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
      for (std::int32_t kind : kPaperKinds) {
        const std::u16string brs = PrintQualityFile(kind, 1, kFileTypeBrs, true);
        if (!Exists(brs)) continue;
        nErrCode = WriteDataBRS(kind, brs, false);
        if (nErrCode != ZELERROR_NO_ERROR) break;
      }
      log("RestorePrinterDataBRSData", nErrCode);
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
      const std::u16string shm = PrintQualityFile(0, 1, kFileTypeShm, true);
      if (Exists(shm)) nErrCode = WriteDataSHM(shm, false);
      log("RestorePrinterDataSHMData", nErrCode);
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
      for (std::int32_t kind : kPaperKinds) {
        for (std::int32_t quality = 1; quality <= 2 && nErrCode == ZELERROR_NO_ERROR; ++quality) {
          const std::u16string gray = PrintQualityFile(kind, quality, kFileTypeGray, true);
          if (Exists(gray)) nErrCode = WriteDataGray(gray, kind, quality, false);
        }
      }
      log("RestorePrinterDataGray", nErrCode);
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
      nErrCode = RestorePrinterDataMaintenanceInfo();
      log("RestorePrinterDataMaintenanceInfo", nErrCode);
      return nErrCode;
    }();
    if (!retain) return result;
    // The printer's own counters back, whatever the writes did: a failure
    // here is the order's result when the writes succeeded.
    const int counted = SetCounterInfo(counts);
    ZEL_TRACE_MSG(kMethod, "SSS$ - ReplacementParts_SetCountInfo() nErrCode[%d]", counted);
    const int history = SetMovementHistroryCounterInfo(total_prints, prints);
    ZEL_TRACE_MSG(kMethod, "SSS$ - SetMovementHistroryCounterInfo() nErrCode[%d]", history);
    if (result != ZELERROR_NO_ERROR) return result;
    return counted != ZELERROR_NO_ERROR ? counted : history;
  });
}

int CServiceSupportBody::DataSetPrepare() {
  if (GetMaintenanceID() != ZELMaintenanceID_SS_PrinterDataRestore) return CMaintenanceObj::DataSetPrepare();
  std::lock_guard lk(g_PrinterDataLock);
  return RestorePrinterDataPre();
}

int CServiceSupportBody::DataSetWrite() {
  switch (GetMaintenanceID()) {
    case ZELMaintenanceID_SS_PrinterDataSave: {
      const int nErrCode = BackupNVRAMData();
      ZEL_TRACE_MSG("CServiceSupportBody::DataSetWrite",
                    "SSS$ - WaitingCompleteSSRebootWithDataSet - BackupNVRAMData() m_nSSRetOnTiny[%d]", nErrCode);
      return nErrCode;
    }
    case ZELMaintenanceID_SS_PrinterDataRestore: {
      const int nErrCode = RestorePrinterDataMain();
      ZEL_TRACE_MSG("CServiceSupportBody::DataSetWrite",
                    "SSS$ - WaitingCompleteSSRebootWithDataSet - RestorePrinterDataMain() m_nSSRetOnTiny[%d]",
                    nErrCode);
      return nErrCode;
    }
    case ZELMaintenanceID_SS_QualityAdjust_SetData: {
      const int nErrCode = QualityAdjust_SetData();
      ZEL_TRACE_MSG("CServiceSupportBody::DataSetWrite",
                    "SSS$ - WaitingCompleteSSRebootWithDataSet - QualityAdjust_SetData() m_nSSRetOnTiny[%d]", nErrCode);
      return nErrCode;
    }
    case ZELMaintenanceID_SS_Calibration_SetData: {
      const int nErrCode = Calibration_SetDataToFlashMemory();
      ZEL_TRACE_MSG("CServiceSupportBody::DataSetWrite",
                    "SSS$ - WaitingCompleteSSRebootWithDataSet - Calibration_SetDataToFlashMemory() m_nSSRetOnTiny[%d]",
                    nErrCode);
      return nErrCode;
    }
    case ZELMaintenanceID_SS_PFAdjust_SetData: {
      const int nErrCode = PFAdjust_SetData();
      ZEL_TRACE_MSG("CServiceSupportBody::DataSetWrite",
                    "SSS$ - WaitingCompleteSSRebootWithDataSet - PFAdjust_SetData() m_nSSRetOnTiny[%d]", nErrCode);
      SwitchServiceMode(false);
      SetHeaterPowerFlag(true);
      return nErrCode;
    }
    case ZELMaintenanceID_SS_PFAdjust_Start: {
      const int nErrCode = SwitchServiceMode(true);
      return nErrCode != ZELERROR_NO_ERROR ? nErrCode : SetHeaterPowerFlag(false);
    }
    case ZELMaintenanceID_SS_PFAdjust_Abort: {
      const int nErrCode = SwitchServiceMode(false);
      return nErrCode != ZELERROR_NO_ERROR ? nErrCode : SetHeaterPowerFlag(true);
    }
    default:
      return CMaintenanceObj::DataSetWrite();
  }
}

int CServiceSupportBody::DataSetFinish(const PSPrinterStatus& record, CZELVariant* reply, bool* with_reply) {
  if (GetMaintenanceID() != ZELMaintenanceID_SS_PrinterDataSave)
    return CMaintenanceObj::DataSetFinish(record, reply, with_reply);
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(reply != nullptr && with_reply != nullptr, zel::ZELERROR_PARAMETER);
    // Held until the archive's folder is gone again.
    m_PDLock = std::unique_lock(g_PrinterDataLock);
    ZEL_CHECK_OK(PreparePrinterDataFolder(nullptr));
    std::u16string archive;
    ZEL_CHECK_OK(SavePrinterData(&archive));
    ZEL_CHECK(archive.size() < kPathReplyChars, zel::ZELERROR_PARAMETER);
    char16_t field[kPathReplyChars] = {};
    std::memcpy(field, archive.data(), archive.size() * sizeof(char16_t));
    ZEL_CHECK_OK(reply->Set(kTagFilePath, static_cast<int>(sizeof field), 1, field));
    *with_reply = true;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

void CServiceSupportBody::DataSetNotified() {
  if (GetMaintenanceID() != ZELMaintenanceID_SS_PrinterDataSave) return;
  if (!m_PDLock.owns_lock()) m_PDLock = std::unique_lock(g_PrinterDataLock);
  const int nErrCode = RemovePrinterDataWorkFolder();
  if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("RemovePrinterDataWorkFolder", nErrCode);
  if (m_PDLock.owns_lock()) m_PDLock.unlock();
}
