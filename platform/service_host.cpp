#include "platform/service_host.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/eventlog.h"
#include "platform/root.h"

namespace zel {

namespace {

std::filesystem::path StatusFile(const std::string& service_name) {
  return RunFolder() / "services" / (service_name + ".status");
}

}  // namespace

std::string ServicePidFile(const std::string& service_name) {
  return (RunFolder() / "services" / (service_name + ".pid")).string();
}

void ReportServiceStatus(const std::string& service_name, const ServiceStatus& status) {
  EnsureFolder(RunFolder() / "services");
  auto file = StatusFile(service_name);
  auto tmp = file;
  tmp += ".~" + std::to_string(getpid());
  {
    std::ofstream f(tmp, std::ios::trunc);
    f << static_cast<int>(status.state) << " " << status.exit_code << " " << status.check_point << " "
      << status.wait_hint << "\n";
    if (!f) return;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
}

std::optional<ServiceStatus> ReadServiceStatus(const std::string& service_name) {
  std::ifstream f(StatusFile(service_name));
  int state = 0;
  ServiceStatus s;
  if (!(f >> state >> s.exit_code >> s.check_point >> s.wait_hint)) return std::nullopt;
  if (state < 1 || state > 4) return std::nullopt;
  s.state = static_cast<ServiceState>(state);
  return s;
}

int RunService(const std::string& service_name, const ServiceCallbacks& cb) {
  // Block the stop signals in every thread; this thread takes them by sigwait.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  auto report = [&](ServiceState state, int exit_code) {
    if (cb.report_status) ReportServiceStatus(service_name, {state, exit_code, 0, 0});
  };
  report(ServiceState::StartPending, 0);
  int rc = cb.start ? cb.start() : 0;
  if (rc != 0) {
    ReportEvent(service_name, EventType::Error, 0,
                "Service failed to start (" + std::to_string(rc) + ")");
    report(ServiceState::Stopped, rc);
    return rc;
  }
  EnsureFolder(RunFolder() / "services");
  std::string pid_file = ServicePidFile(service_name);
  {
    std::ofstream f(pid_file, std::ios::trunc);
    f << getpid() << "\n";
  }
  if (cb.report_status) ReportEvent(service_name, EventType::Information, 0, "Service started");
  report(ServiceState::Running, 0);
  if (cb.running) cb.running();

  int sig = 0;
  while (sigwait(&set, &sig) != 0) {
  }
  if (cb.stop) cb.stop();
  report(ServiceState::StopPending, 0);
  std::error_code ec;
  std::filesystem::remove(pid_file, ec);
  if (cb.report_status) ReportEvent(service_name, EventType::Information, 0, "Service stopped");
  report(ServiceState::Stopped, 0);
  return 0;
}

}  // namespace zel
