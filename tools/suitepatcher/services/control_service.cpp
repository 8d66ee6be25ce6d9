/*
 * Stops or starts one named service and polls the service manager until the wanted state is
 * reported or the polls run out. Both directions first read the current state: a service already
 * there succeeds at once, and one neither running nor stopped is refused without a request. Poll
 * count and interval come from the registry on each call, with built-in defaults.
 */
#include "tools/suitepatcher/services/control_service.h"

#include <cstdint>
#include <optional>
#include <thread>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/service_control.h"
#include "tools/suitepatcher/patch_trace.h"

namespace zel::patcher {

namespace {

// Opening the service and asking its status with the process id.
bool Query(const char* name, ServiceInfo* info) {
  const int rc = QueryService(name, info);
  if (rc == 0 && info->installed) return true;
  // A service that is absent is traced as an open failure, any other failure as a status failure.
  if (rc == ENOENT || (rc == 0 && !info->installed)) {
    PatchTrace("[SuitePatcher] error (ControlService::OpenService())\n");
  } else {
    PatchTrace("[SuitePatcher] error (ControlService::QueryServiceStatusEx())\n");
  }
  return false;
}

// A time of the settings in milliseconds (1 to max_ms), else nullopt.
std::optional<long long> MsSetting(const char16_t* name, std::uint32_t max_ms) {
  RegValue value;
  if (RegGetValue(RegHive::LocalMachine, kSuitePatcherSettingsKey, name, &value) == RegResult::Ok) {
    // Zero or a value above max_ms is not clamped but counts as not set, so the caller's default
    // applies.
    if (auto ms = value.AsDWord(); ms && *ms > 0 && *ms <= max_ms) return *ms;
  }
  return std::nullopt;
}

}  // namespace

std::chrono::milliseconds ServicePoll() {
  return std::chrono::milliseconds(MsSetting(u"ServicePollTime", 1000).value_or(kServicePoll.count()));
}

int ServicePolls() {
  const long long wait = MsSetting(u"ServiceWaitTime", 3600u * 1000u).value_or(kServicePolls * kServicePoll.count());
  const long long poll = ServicePoll().count();
  // Rounds up, so the polls cover at least the whole wait and there is never less than one: 60000
  // ms at 700 ms gives 60699 / 700 = 86 polls, or 60200 ms.
  return static_cast<int>((wait + poll - 1) / poll);
}

int StopSuiteService(const char* name) {
  if (!name || !*name) return 1;
  ServiceInfo info;
  if (!Query(name, &info)) return 1;
  if (info.state == ServiceState::Stopped) return 0;
  if (info.state != ServiceState::Running) {
    PatchTrace("[SuitePatcher] error (ControlService)\n");
    return 1;
  }
  // Kept now because the polls below overwrite info, and the process must still be found once the
  // service reports stopped.
  const pid_t service_pid = info.pid;
  const int rc = StopService(name);
  if (rc != 0) {
    PatchTrace("[SuitePatcher] error (ControlService::ControlService()) GetLastError()=%d\n", rc);
    return 1;
  }
  const int polls = ServicePolls();
  const auto between = ServicePoll();
  for (int poll = 0; poll < polls; ++poll) {
    if (QueryService(name, &info) != 0) return 1;
    std::this_thread::sleep_for(between);
    if (info.state != ServiceState::Stopped) continue;
    // Stopped: its process still has to let go of the program files.
    for (int wait = 0; service_pid > 0 && wait < polls && ProcessRunning(service_pid); ++wait) {
      std::this_thread::sleep_for(between);
    }
    return 0;
  }
  PatchTrace("[SuitePatcher] error (ControlService)\n");
  return 1;
}

int StartSuiteService(const char* name) {
  if (!name || !*name) return 1;
  ServiceInfo info;
  if (!Query(name, &info)) return 1;
  if (info.state == ServiceState::Running) return 0;
  if (info.state != ServiceState::Stopped) {
    PatchTrace("[SuitePatcher] error (ControlService)\n");
    return 1;
  }
  const int rc = StartService(name);
  if (rc != 0) {
    PatchTrace("[SuitePatcher] error (ControlService::StartService()) GetLastError()=%d\n", rc);
    return 1;
  }
  // Bounded: a service that stops again after its start must not hold us.
  const int polls = ServicePolls();
  const auto between = ServicePoll();
  for (int poll = 0; poll < polls; ++poll) {
    // A failed query ends the wait early and is traced like a timeout.
    if (QueryService(name, &info) != 0) break;
    if (info.state == ServiceState::Running) return 0;
    std::this_thread::sleep_for(between);
  }
  PatchTrace("[SuitePatcher] error (ControlService)\n");
  return 1;
}

}  // namespace zel::patcher
