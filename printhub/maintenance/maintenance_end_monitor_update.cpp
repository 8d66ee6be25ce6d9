// The update steps the end monitor runs at the first poll of the software
// update, the driver update and the archive extraction.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "common/data_archiver.h"
#include "common/errors.h"
#include "common/file_batch_copy.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/text.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/maintenance/maintenance_end_monitor.h"
#include "printhub/maintenance/maintenance_obj.h"
#include "printhub/maintenance/service_restart.h"
#include "printhub/notification/notify_status.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"

namespace fs = std::filesystem;
using zel::ZELERROR_NO_ERROR;

namespace {

constexpr int kQuietInterval = 3600;  // seconds: the status polling keeps away
constexpr auto kSpoolerSettle = std::chrono::milliseconds(2000);

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string Utf8(const std::u16string& text) { return zel::ToUtf8(text); }

}  // namespace

int CMaintenanceEndMonitor::PrepareSoftwareUpdate(const std::u16string& update_folder, std::u16string* updater,
                                                  std::vector<std::string>* arguments) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::PrepareSoftwareUpdate";
  if (!updater || !arguments) return zel::ZELERROR_PARAMETER;
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK_OK(UpdateModulePath(kModuleUpdater, true, updater));
    const fs::path new_controller = PathOf(update_folder) / "Controller";
    std::u16string controller, controller_data, store, names[3];
    ZEL_CHECK_OK(UpdateModulePath(kModuleControllerFolder, true, &controller));
    ZEL_CHECK_OK(UpdateDataPath(kDataControllerFolder, &controller_data));
    ZEL_CHECK_OK(UpdateDataPath(kDataStoreFolder, &store));
    ZEL_CHECK_OK(UpdateModulePath(kModulePrintHubService, false, &names[0]));
    ZEL_CHECK_OK(UpdateModulePath(kModuleEventRelayService, false, &names[1]));
    ZEL_CHECK_OK(UpdateModulePath(kModulePrinterInfoService, false, &names[2]));
    *arguments = {"/s", new_controller.string(), "/d", Utf8(controller), "/t", Utf8(controller_data),
                  "/b", Utf8(store), "/v", Utf8(names[0]), "/v", Utf8(names[1]), "/v", Utf8(names[2]), "/r", "/f"};
    std::error_code ec;
    fs::create_directories(PathOf(store), ec);
    const bool bResult = fs::is_directory(PathOf(store), ec);
    ZEL_CHECK(bResult, zel::ZELERROR_SYSTEM);
    if (!Exists(PathOf(*updater))) {
      ZEL_TRACE_CHECK("boost::filesystem::exists(out_strUpdaterExeFilePath)", ZELERROR_PS_UPDATE_FILE_MISSING);
      return ZELERROR_PS_UPDATE_FILE_MISSING;
    }
    if (!Exists(new_controller)) {
      ZEL_TRACE_CHECK("boost::filesystem::exists(oNewControllerPath)", ZELERROR_PS_UPDATE_FILE_MISSING);
      return ZELERROR_PS_UPDATE_FILE_MISSING;
    }
    ZEL_TRACE_MSG(kMethod, "updater [%s]", Utf8(*updater).c_str());
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CMaintenanceEndMonitor::UpdateMiscellaneousFiles(const std::u16string& update_folder) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::UpdateMiscellaneousFiles";
  return zel::ZelGuard([&]() -> int {
    const fs::path new_misc = PathOf(update_folder) / "Misc";
    const fs::path new_tools = PathOf(update_folder) / "Tools";
    if (!Exists(new_misc)) {
      ZEL_TRACE_CHECK("boost::filesystem::exists(oNewMiscPath)", ZELERROR_PS_UPDATE_FILE_MISSING);
      return ZELERROR_PS_UPDATE_FILE_MISSING;
    }
    if (!Exists(new_tools)) {
      ZEL_TRACE_CHECK("boost::filesystem::exists(oNewToolsPath)", ZELERROR_PS_UPDATE_FILE_MISSING);
      return ZELERROR_PS_UPDATE_FILE_MISSING;
    }
    std::u16string tools, misc, log_monitor;
    ZEL_CHECK_OK(UpdateModulePath(kModuleToolsFolder, true, &tools));
    ZEL_CHECK_OK(UpdateModulePath(kModuleMiscFolder, true, &misc));
    ZEL_CHECK_OK(UpdateModulePath(kModuleLogMonitorService, false, &log_monitor));
    ZEL_TRACE_MSG(kMethod, "Tools folder update start...");
    ZEL_CHECK_OK(ReplaceDirectory(new_tools, PathOf(tools)));
    ZEL_TRACE_MSG(kMethod, "Misc folder update start...");
    ZEL_CHECK_OK(TerminateService(log_monitor.c_str()));
    ZEL_CHECK_OK(ReplaceDirectory(new_misc, PathOf(misc)));
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CMaintenanceEndMonitor::SoftwareUpdate(IPrinterUnitFacade* unit, CMaintenanceObj* maintenance,
                                           const PSPrinterStatus& record, bool* done) {
  std::u16string update_folder, updater;
  std::vector<std::string> arguments;
  ZEL_CHECK_OK(UpdateDataPath(kDataUpdateFolder, &update_folder));
  ZEL_CHECK_OK(PrepareSoftwareUpdate(update_folder, &updater, &arguments));
  ZEL_CHECK_OK(UpdateMiscellaneousFiles(update_folder));
  ZEL_CHECK_OK(RemoveBackupVersionFile(zel::U16Field(record.printer.szSerialNo, 16).c_str()));
  ZEL_CHECK_OK(StartControllerFolderUpdate(maintenance->GetMaintenanceID(), unit, maintenance->GetNotifier(), record,
                                           updater, arguments));
  *done = true;
  return ZELERROR_NO_ERROR;
}

int CMaintenanceEndMonitor::UpdateDriver(IPrinterUnitFacade* unit) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::UpdateDriver";
  auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
  CStatusMonitor* monitor = ctrl ? ctrl->GetStatusMonitor() : nullptr;
  if (!monitor) return zel::ZELERROR_NO_OBJECT;
  return zel::ZelGuard([&]() -> int {
    std::u16string update_folder;
    int nErrCode = UpdateDataPath(kDataUpdateFolder, &update_folder);
    if (nErrCode != ZELERROR_NO_ERROR) {
      ZEL_TRACE_MSG(kMethod, "update folder error %d", nErrCode);
      return nErrCode;
    }
    const fs::path driver = PathOf(update_folder) / "Driver";
    const fs::path list = driver / "ReplaceFiles.ini";
    if (!Exists(driver) || !Exists(list)) return static_cast<int>(ZELERROR_NO_ERROR);
    const std::u16string driver16 = zel::ToUtf16(driver.string()), list16 = zel::ToUtf16(list.string());
    CZELFileBatchCopy copy;
    ZEL_CHECK_OK(copy.DisableWOW64Redirection());
    int compared = 0;
    ZEL_CHECK_OK(copy.CompareWriteTime(list16.c_str(), driver16.c_str(), compared));
    if (compared != 1) return static_cast<int>(ZELERROR_NO_ERROR);
    // The status polling keeps away from the printer while the driver is
    // replaced, and the spooler is stopped.
    monitor->SetInterval(kQuietInterval);
    CMaintenanceClock::Sleep(kSpoolerSettle);
    const bool stopped = ControlSpooler(false);
    if (stopped) {
      ZEL_TRACE_MSG(kMethod, "Printer driver update start...");
      nErrCode = copy.ReplaceFiles(list16.c_str(), driver16.c_str());
      if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "ReplaceFiles error %d", nErrCode);
    } else {
      ZEL_TRACE_CHECK("bSpoolerStopped", zel::ZELERROR_UNKNOWN);
      nErrCode = zel::ZELERROR_UNKNOWN;
    }
    // Whatever happened, a spooler stopped here runs again and the polling
    // goes on.
    if (stopped && !ControlSpooler(true)) ZEL_TRACE_MSG(kMethod, "spooler not started again");
    monitor->SetInterval(CStatusMonitor::kNormalInterval);
    return nErrCode;
  });
}

int CMaintenanceEndMonitor::ExtractUpdateArchive(CMaintenanceObj* maintenance, const PSPrinterStatus& record,
                                                 bool* done) {
  static constexpr const char* kMethod = "CMaintenanceEndMonitor::ExtractUpdateArchive";
  CZELVariant* request = maintenance->GetRequest();
  ZEL_CHECK(request != nullptr && request->GetData() != nullptr && request->GetDataSize() > 0 &&
                request->GetDataCount() > 0,
            zel::ZELERROR_PARAMETER);
  const std::size_t chars = static_cast<std::size_t>(request->GetDataSize()) *
                            static_cast<std::size_t>(request->GetDataCount()) / sizeof(char16_t);
  const std::u16string archive = zel::U16Field(static_cast<const char16_t*>(request->GetData()), chars);
  ZEL_CHECK(!archive.empty(), zel::ZELERROR_PARAMETER);
  const std::u16string folder = zel::ToUtf16(PathOf(archive).parent_path().string());
  ZEL_TRACE_MSG(kMethod, "extract [%s]", zel::ToUtf8(archive).c_str());
  ZEL_CHECK_OK(CZELDataArchiver().Extract(archive, folder));
  ZEL_CHECK_OK(Notify(maintenance, record, nullptr, ZELERROR_NO_ERROR));
  request->Clear();
  *done = true;
  return ZELERROR_NO_ERROR;
}
