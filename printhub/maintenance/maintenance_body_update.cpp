// The update orders of the maintenance body: receiving the update archive
// and the software version file, recording the installed version, and the
// update steps the end monitor runs (NVRAM kept and written back, firmware,
// version file, the update's folders removed).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/registry_string.h"
#include "common/trace.h"
#include "common/variant.h"
#include "common/version_file.h"
#include "mechdriver/machine_ctrl_if.h"
#include "platform/text.h"
#include "printhub/maintenance/maintenance_body.h"
#include "printhub/maintenance/service_restart.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_unit_ctrl.h"

namespace fs = std::filesystem;
using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::uint32_t kReqWriteFirmware = 0x4002f;  // OnWriteFirmware
constexpr std::uint32_t kReqSetNVRAMAll = 0x40030;    // OnSetNVRAMALL
constexpr std::uint32_t kTagString = 1000010;         // ZELTag_MCRequest_ZEL_STRING
constexpr std::uint32_t kKeepStoredNVRAM = 0x100;     // request bit: NVRAM written back, not stored
constexpr int kNoData = -1008;
constexpr std::size_t kVersionTextBytes = 20;
constexpr const char16_t* kUninstallKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Standard exceptions of the file work are traced with their text.
template <typename F>
int FileStep(const char* method, F&& f) {
  return zel::ZelGuard([&]() -> int {
    try {
      return f();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      ZEL_TRACE_MSG(method, "error %s ", e.what());
      return static_cast<int>(zel::ZELERROR_UNKNOWN);
    }
  });
}

int SendPath(IMachineCtrlIF* mc, std::uint32_t code, const fs::path& path) {
  if (!mc) return zel::ZELERROR_UNKNOWN;
  char16_t buffer[kMaintenanceFilePathBytes / 2] = {};
  if (!zel::U16Copy(buffer, std::size(buffer), zel::ToUtf16(path.string()))) return zel::ZELERROR_PARAMETER;
  CZELVariant in, out;
  const int nErrCode = in.Set(kTagString, sizeof buffer, 1, buffer);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  return mc->Request(code, &in, &out);
}

}  // namespace

bool CMaintenanceBody::RequestFlag(std::uint32_t bit) {
  CZELVariant* request = GetRequest();
  if (!VariantDataAtLeast(request, 4)) return false;
  std::uint32_t value = 0;
  std::memcpy(&value, request->GetData(), sizeof value);
  return (value & bit) != 0;
}

int CMaintenanceBody::RequestWorkFile(std::u16string* path) {
  CZELVariant* request = GetRequest();
  if (!request || request->GetTag() != ZELTag_Maintenance_FilePath) {
    ZEL_TRACE_CHECK("eTag == ZELTag_Maintenance_FilePath", kNoData);
    return kNoData;
  }
  ZEL_CHECK(request->GetData() != nullptr && request->GetDataSize() > 0 && request->GetDataCount() > 0,
            zel::ZELERROR_PARAMETER);
  const std::size_t chars = static_cast<std::size_t>(request->GetDataSize()) *
                            static_cast<std::size_t>(request->GetDataCount()) / sizeof(char16_t);
  const std::u16string name = zel::U16Field(static_cast<const char16_t*>(request->GetData()), chars);
  return BuildWorkFilePath(name.c_str(), path);
}

int CMaintenanceBody::ReceiveUpdateArchive() {
  static constexpr const char* kMethod = "CMaintenanceBody::ReceiveUpdateArchive";
  return FileStep(kMethod, [&]() -> int {
    std::u16string source, update_folder, target;
    ZEL_CHECK_OK(RequestWorkFile(&source));
    ZEL_CHECK_OK(UpdateDataPath(kDataUpdateFolder, &update_folder));
    fs::create_directories(PathOf(update_folder));
    DeleteFilesForUpdate();
    ZEL_CHECK_OK(UpdateDataPath(kDataArchivedUpdateFile, &target));
    fs::remove(PathOf(target));
    fs::rename(PathOf(source), PathOf(target));
    const int bytes = static_cast<int>((target.size() + 1) * sizeof(char16_t));
    ZEL_CHECK_OK(GetRequest()->Set(ZELTag_Maintenance_FilePath, bytes, 1, target.c_str()));
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CMaintenanceBody::ReceiveSoftVersionFile() {
  return FileStep("CMaintenanceBody::ReceiveSoftVersionFile", [&]() -> int {
    std::u16string source, update_folder, target;
    ZEL_CHECK_OK(RequestWorkFile(&source));
    ZEL_CHECK_OK(UpdateDataPath(kDataUpdateFolder, &update_folder));
    fs::create_directories(PathOf(update_folder));
    ZEL_CHECK_OK(UpdateDataPath(kDataUpdateVersionFile, &target));
    fs::remove(PathOf(target));
    fs::rename(PathOf(source), PathOf(target));
    return GetRequest()->Clear();
  });
}

int CMaintenanceBody::UpdateInstallVersion() {
  static constexpr const char* kMethod = "CMaintenanceBody::UpdateInstallVersion";
  return zel::ZelGuard([&]() -> int {
    char16_t path[kZELPathChars] = {};
    ZEL_CHECK_OK(ZELUtilGetModulePath(ZELSide_Controller, kModuleSoftVersionFile, 1, path));
    CZELVersionFile file;
    ZEL_CHECK_OK(file.Open(path));
    SZELSystemVersionInfo whole{};
    ZEL_CHECK_OK(file.GetWholeSystemVersion(whole));
    const std::u16string version = zel::ToUtf16(std::to_string(whole.nMajor) + "." + std::to_string(whole.nMinor) +
                                                "." + std::to_string(whole.nRevision));
    int result = ZELERROR_NO_ERROR;
    int nErrCode = ZELUtilWriteRegistryString(kZELInstallerKey, u"Version", version.c_str(), 0);
    if (nErrCode != ZELERROR_NO_ERROR) {
      ZEL_TRACE_MSG(kMethod, "RegistryValue %s write error %d", "Version", nErrCode);
      result = nErrCode;
    }
    const std::u16string key = kUninstallKey + CPrintServerConfig::get().m_strUninstallProductCode;
    nErrCode = ZELUtilWriteRegistryString(key.c_str(), u"DisplayVersion", version.c_str(), kZELRegistry64Key);
    if (nErrCode != ZELERROR_NO_ERROR) {
      ZEL_TRACE_MSG(kMethod, "RegistryValue %s write error %d", "DisplayVersion", nErrCode);
      result = nErrCode;
    }
    return result;
  });
}

int CMaintenanceBody::BuildStoredNVRAMFilePath(const char* version_text, std::u16string* path) {
  static constexpr const char* kMethod = "CMaintenanceBody::BuildStoredNVRAMFilePath";
  return FileStep(kMethod, [&]() -> int {
    ZEL_CHECK(version_text != nullptr && path != nullptr, zel::ZELERROR_PARAMETER);
    const std::string text(version_text, strnlen(version_text, kVersionTextBytes));
    // The printer's text names a folder: it must be a plain, printable name.
    const bool plain = !text.empty() && text != "." && text != ".." &&
                       std::all_of(text.begin(), text.end(), [](char c) {
                         return std::isprint(static_cast<unsigned char>(c)) && c != '/' && c != '\\' && c != ':';
                       });
    if (!plain) {
      ZEL_TRACE_MSG(kMethod, "version text is no folder name");
      return static_cast<int>(zel::ZELERROR_STATE);
    }
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
    ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
    char16_t serial[16] = {};
    ZEL_CHECK_OK(unit->GetPrinterSerialNoString(serial));
    std::u16string store;
    ZEL_CHECK_OK(UpdateDataPath(kDataStoreFolder, &store));
    const fs::path folder = PathOf(store) / text;
    fs::create_directories(folder);
    *path = zel::ToUtf16((folder / PathOf(CPrintServerConfig::get().GetNVRAMFilePath(serial))).string());
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CMaintenanceBody::StoreNVRAMFile() {
  static constexpr const char* kMethod = "CMaintenanceBody::StoreNVRAMFile";
  if (RequestFlag(kKeepStoredNVRAM)) return ZELERROR_NO_ERROR;
  return FileStep(kMethod, [&]() -> int {
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
    ZEL_CHECK(unit != nullptr, zel::ZELERROR_PARAMETER);
    PSFirmwareVersion version{};
    ZEL_CHECK_OK(unit->GetFirmwareVersionInfo(&version));
    std::u16string target;
    ZEL_CHECK_OK(BuildStoredNVRAMFilePath(version.szVersion, &target));
    const std::u16string source = unit->GetWorkingRecordFile(0);
    ZEL_CHECK(!source.empty(), zel::ZELERROR_NO_OBJECT);
    fs::remove(PathOf(target));
    fs::rename(PathOf(source), PathOf(target));
    ZEL_TRACE_MSG(kMethod, "Stored NVRAM file at %s", zel::ToUtf8(target).c_str());
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CMaintenanceBody::RestoreNVRAMFile() {
  static constexpr const char* kMethod = "CMaintenanceBody::RestoreNVRAMFile";
  if (!RequestFlag(kKeepStoredNVRAM)) return ZELERROR_NO_ERROR;
  return FileStep(kMethod, [&]() -> int {
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
    ZEL_CHECK(unit != nullptr, zel::ZELERROR_PARAMETER);
    std::u16string version_path, stored;
    ZEL_CHECK_OK(UpdateDataPath(kDataUpdateVersionFile, &version_path));
    CZELVersionFile file;
    ZEL_CHECK_OK(file.Open(version_path.c_str()));
    ZELFirmwareVersion firmware{};
    ZEL_CHECK_OK(file.GetFirmwareVersion(firmware));
    ZEL_CHECK_OK(BuildStoredNVRAMFilePath(firmware.text, &stored));
    if (!Exists(PathOf(stored))) {
      ZEL_TRACE_MSG(kMethod, "stored NVRAM file does not exists at %s", zel::ToUtf8(stored).c_str());
      return static_cast<int>(ZELERROR_NO_ERROR);
    }
    ZEL_CHECK_OK(SendPath(GetMachineCtrl(), kReqSetNVRAMAll, PathOf(stored)));
    return static_cast<int>(unit->ReloadPrinterSettings());
  });
}

int CMaintenanceBody::WriteFirmwareFile(const char16_t* serial) {
  static constexpr const char* kMethod = "CMaintenanceBody::WriteFirmwareFile";
  return FileStep(kMethod, [&]() -> int {
    ZEL_CHECK(serial != nullptr, zel::ZELERROR_PARAMETER);
    std::u16string ext16, update_folder, backup;
    ZEL_CHECK_OK(UpdateModulePath(kModuleFirmDataExt, false, &ext16));
    std::string ext = PathOf(ext16).filename().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    ZEL_CHECK_OK(UpdateDataPath(kDataUpdateFolder, &update_folder));
    fs::path firmware;
    const fs::path firm = PathOf(update_folder) / "Firm";
    std::error_code ec;
    if (fs::is_directory(firm, ec)) {
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(firm)) {
        std::string own = entry.path().extension().string();
        if (!own.empty() && own[0] == '.') own.erase(0, 1);
        std::transform(own.begin(), own.end(), own.begin(), [](unsigned char c) { return std::tolower(c); });
        if (own == ext) {
          firmware = entry.path();
          break;
        }
      }
    }
    if (firmware.empty() || !fs::is_regular_file(firmware, ec)) {
      ZEL_TRACE_CHECK("boost::filesystem::is_regular_file(oFirmwarePath)", ZELERROR_PS_UPDATE_FILE_MISSING);
      return ZELERROR_PS_UPDATE_FILE_MISSING;
    }
    ZEL_CHECK_OK(UpdateDataPath(kDataControllerBackup, &backup));
    fs::create_directories(PathOf(backup));
    fs::copy_file(firmware, PathOf(backup) / PathOf(CPrintServerConfig::get().GetFirmwareFilePath(serial)),
                  fs::copy_options::overwrite_existing);
    return SendPath(GetMachineCtrl(), kReqWriteFirmware, firmware);
  });
}

int CMaintenanceBody::CopyUpdateVersionFile(IPrinterUnitFacade* unit) {
  static constexpr const char* kMethod = "CMaintenanceBody::CopyUpdateVersionFile";
  auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
  if (!ctrl) return zel::ZELERROR_PARAMETER;
  return FileStep(kMethod, [&]() -> int {
    std::u16string source, installed;
    ZEL_CHECK_OK(UpdateDataPath(kDataUpdateVersionFile, &source));
    if (!Exists(PathOf(source))) {
      ZEL_TRACE_CHECK("boost::filesystem::exists(oSrcPath)", ZELERROR_PS_UPDATE_FILE_MISSING);
      return ZELERROR_PS_UPDATE_FILE_MISSING;
    }
    ZEL_CHECK_OK(UpdateModulePath(kModuleSoftVersionFile, true, &installed));
    fs::copy_file(PathOf(source), PathOf(installed), fs::copy_options::overwrite_existing);
    ZEL_CHECK_OK(ctrl->CopyVersionFile(true));
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CMaintenanceBody::DeleteFilesForUpdate() {
  static constexpr const char* kMethod = "CMaintenanceBody::DeleteFilesForUpdate";
  const int nErrCode = zel::ZelGuard([&]() -> int {
    std::u16string update_folder;
    ZEL_CHECK_OK(UpdateDataPath(kDataUpdateFolder, &update_folder));
    const fs::path folder = PathOf(update_folder);
    if (!Exists(folder)) return static_cast<int>(ZELERROR_NO_ERROR);
    for (const char* name : {"Firm", "Controller", "Misc", "Tools", "Driver"})
      if (Exists(folder / name)) fs::remove_all(folder / name);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "DeleteFilesForUpdate():fatal error %d", nErrCode);
  return nErrCode;
}

// The firmware update: the NVRAM kept first, then firmware, version file
// and (when asked) the kept NVRAM while the printer is off; once it is up
// again its firmware version is read and the Firm folder installed.

int CMaintenanceBody::DataSetPrepare() {
  if (GetMaintenanceID() != ZELMaintenanceID_FirmwareUpdate) return CMaintenanceObj::DataSetPrepare();
  return StoreNVRAMFile();
}

int CMaintenanceBody::DataSetWrite() {
  if (GetMaintenanceID() != ZELMaintenanceID_FirmwareUpdate) return CMaintenanceObj::DataSetWrite();
  return zel::ZelGuard([&]() -> int {
    ZEL_TRACE_MSG("CMaintenanceBody::DataSetWrite", "Firmware update start...");
    char16_t serial[16] = {};
    ZEL_CHECK_OK(GetPrinterSerialNoString(serial));
    ZEL_CHECK_OK(WriteFirmwareFile(serial));
    ZEL_CHECK_OK(CopyUpdateVersionFile(GetPrinterUnit()));
    ZEL_CHECK_OK(RestoreNVRAMFile());
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CMaintenanceBody::DataSetFinish(const PSPrinterStatus& record, CZELVariant* reply, bool* with_reply) {
  if (GetMaintenanceID() != ZELMaintenanceID_FirmwareUpdate)
    return CMaintenanceObj::DataSetFinish(record, reply, with_reply);
  if (!with_reply) return zel::ZELERROR_PARAMETER;
  *with_reply = false;
  return zel::ZelGuard([&]() -> int {
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
    ZEL_CHECK(unit != nullptr, zel::ZELERROR_PARAMETER);
    ZEL_CHECK_OK(unit->LoadFirmwareVersion());
    std::u16string update_folder, installed;
    ZEL_CHECK_OK(UpdateDataPath(kDataUpdateFolder, &update_folder));
    ZEL_CHECK_OK(UpdateModulePath(kModuleFirmFolder, true, &installed));
    ZEL_CHECK_OK(ReplaceDirectory(PathOf(update_folder) / "Firm", PathOf(installed)));
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}
