#include "printhub/maintenance/service_restart.h"

#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "platform/pending_removal.h"
#include "platform/process.h"
#include "platform/service_control.h"
#include "platform/service_host.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/notification/notify_status.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_unit_ctrl.h"

namespace fs = std::filesystem;
using zel::ZELERROR_NO_ERROR;

namespace {

constexpr int kServiceWaitSteps = 600;
constexpr auto kServiceWaitStep = std::chrono::milliseconds(100);

std::u16string Trimmed(const char16_t* field) {
  std::u16string text = zel::U16Field(field, kZELPathChars);
  while (text.size() > 1 && (text.back() == u'/' || text.back() == u'\\')) text.pop_back();
  return text;
}

}  // namespace

fs::path PathOf(std::u16string_view text) { return fs::path(zel::ToUtf8(text)); }

int UpdateModulePath(std::uint32_t module_id, bool with_folder, std::u16string* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  char16_t path[kZELPathChars] = {};
  const int nErrCode = ZELUtilGetModulePath(ZELSide_Controller, module_id, with_folder ? 1 : 0, path);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  *out = Trimmed(path);
  return ZELERROR_NO_ERROR;
}

int UpdateDataPath(int data_id, std::u16string* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  char16_t path[kZELPathChars] = {};
  const int nErrCode = ZELUtilGetAppDataPath(data_id, path);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  *out = Trimmed(path);
  return ZELERROR_NO_ERROR;
}

int RemoveBackupVersionFile(const char16_t* serial) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(serial != nullptr, zel::ZELERROR_PARAMETER);
    std::u16string folder;
    ZEL_CHECK_OK(UpdateDataPath(kDataControllerBackup, &folder));
    const fs::path file = PathOf(folder) / PathOf(CPrintServerConfig::get().GetVersionFilePath(serial));
    std::error_code ec;
    if (fs::exists(file, ec)) fs::remove(file);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int StartControllerFolderUpdate(std::int32_t id, IPrinterUnitFacade* unit, CNotifyStatus* notifier,
                                const PSPrinterStatus& record, const std::u16string& updater,
                                const std::vector<std::string>& arguments) {
  static constexpr const char* kMethod = "StartControllerFolderUpdate";
  auto* ctrl = dynamic_cast<CPrinterUnitCtrl*>(unit);
  if (!ctrl || !notifier) return zel::ZELERROR_PARAMETER;
  return zel::ZelGuard([&]() -> int {
    // Nothing may reach the printer from now on: the services go down.
    ctrl->SetRejectAllRequests(true);
    ZEL_TRACE_MSG(kMethod, "Controller folder update start...");
    std::vector<std::string> argv{zel::ToUtf8(updater)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    zel::SpawnOptions options;
    options.new_session = true;
    const pid_t pid = zel::SpawnProcess(argv, options);
    if (pid <= 0) {
      std::string text;
      for (const std::string& a : arguments) text += a + " ";
      ZEL_TRACE_MSG(kMethod, "shell execute error(%d) command [%s] param [%s]", errno, argv[0].c_str(), text.c_str());
      ctrl->SetRejectAllRequests(false);
      return ZELERROR_PS_PROCESS_START;
    }
    // The updater outlives this order; its end is taken when it comes.
    try {
      std::thread([pid] { zel::WaitProcess(pid); }).detach();
    } catch (...) {
    }
    const int nErrCode = notifier->NotifyCompleteMaintenance(static_cast<std::uint32_t>(record.nSecondValue),
                                                             record.printer.nPrinterID, id, nullptr, ZELERROR_NO_ERROR);
    if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "NotifyCompleteMaintenance error %d", nErrCode);
    return nErrCode;
  });
}

namespace {

int ReplaceEntry(const fs::path& source, const fs::path& destination) {
  static constexpr const char* kMethod = "ReplaceDirectory";
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(source, ec))) {
    ZEL_TRACE_MSG(kMethod, "not found new path [%s]", source.string().c_str());
    return ZELERROR_PS_UPDATE_FILE_MISSING;
  }
  // The old copy is kept aside until the new one is in place.
  fs::path aside;
  if (fs::exists(fs::symlink_status(destination, ec))) {
    char16_t uuid[64] = {};
    const int nErrCode = ZELUtilCreateUuidString(uuid, 64);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    aside = destination.parent_path() / PathOf(zel::U16Field(uuid, 63));
    fs::rename(destination, aside, ec);
    if (ec) {
      ZEL_TRACE_MSG(kMethod, "error %s ", ec.message().c_str());
      return zel::ZELERROR_UNKNOWN;
    }
  }
  int nErrCode = ZELERROR_NO_ERROR;
  try {
    if (fs::is_directory(fs::symlink_status(source))) {
      fs::create_directory(destination);
      for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        nErrCode = ReplaceEntry(entry.path(), destination / entry.path().filename());
        if (nErrCode != ZELERROR_NO_ERROR) break;
      }
    } else {
      fs::copy(source, destination, fs::copy_options::copy_symlinks);
    }
  } catch (const std::exception& e) {
    ZEL_TRACE_MSG(kMethod, "error %s ", e.what());
    nErrCode = zel::ZELERROR_UNKNOWN;
  }
  if (!aside.empty()) {
    if (nErrCode != ZELERROR_NO_ERROR) {
      fs::remove_all(destination, ec);
      fs::rename(aside, destination, ec);
    } else {
      fs::remove_all(aside, ec);
    }
    if (ec) ZEL_TRACE_MSG(kMethod, "error %s ", ec.message().c_str());
  }
  return nErrCode;
}

}  // namespace

int ReplaceDirectory(const fs::path& source, const fs::path& destination) {
  return zel::ZelGuard([&]() -> int {
    const int nErrCode = ReplaceEntry(source, destination);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    // The source goes only once all of it is in place: a failure halfway
    // keeps the update whole for another attempt.
    std::error_code ec;
    fs::remove_all(source, ec);
    if (ec && !zel::ScheduleRemovalAtRestart(source))
      ZEL_TRACE_MSG("ReplaceDirectory", "cannot remove [%s]", source.string().c_str());
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int TerminateService(const char16_t* name) {
  static constexpr const char* kMethod = "TerminateService";
  if (!name) return zel::ZELERROR_PARAMETER;
  return zel::ZelGuard([&]() -> int {
    const std::string service = zel::ToUtf8(name);
    zel::ServiceInfo info;
    if (zel::QueryService(service, &info) != 0) {
      ZEL_TRACE_MSG(kMethod, "error (TerminateService::QueryServiceStatusEx())");
      return static_cast<int>(zel::ZELERROR_UNKNOWN);
    }
    if (info.state == zel::ServiceState::Stopped) return static_cast<int>(ZELERROR_NO_ERROR);
    if (info.state != zel::ServiceState::Running) {
      ZEL_TRACE_MSG(kMethod, "error TerminateService");
      return static_cast<int>(zel::ZELERROR_UNKNOWN);
    }
    pid_t pid = 0;
    const int sent = zel::StopService(service, &pid);
    if (sent != 0) {
      ZEL_TRACE_MSG(kMethod, "error TerminateService() GetLastError()=%d", sent);
      return static_cast<int>(zel::ZELERROR_UNKNOWN);
    }
    if (pid <= 0) pid = info.pid;
    for (int i = 0; i < kServiceWaitSteps; ++i) {
      zel::ServiceInfo now;
      if (zel::QueryService(service, &now) != 0) break;
      CMaintenanceClock::Sleep(kServiceWaitStep);
      if (now.state != zel::ServiceState::Stopped) continue;
      for (int j = 0; j < kServiceWaitSteps && zel::ProcessRunning(pid); ++j) CMaintenanceClock::Sleep(kServiceWaitStep);
      return static_cast<int>(ZELERROR_NO_ERROR);
    }
    ZEL_TRACE_MSG(kMethod, "error TerminateService");
    return static_cast<int>(zel::ZELERROR_UNKNOWN);
  });
}

bool ControlSpooler(bool start) {
  const bool done = start ? zel::spooler::StartSpooler() : zel::spooler::StopSpooler();
  if (!done)
    ZEL_TRACE_MSG("ControlSpooler", "spooler %s error %u", start ? "start" : "stop", zel::spooler::SpoolerLastError());
  return done && zel::spooler::SpoolerRunning() == start;
}
