#include "platform/service_host.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/eventlog.h"
#include "platform/root.h"

namespace zel {

std::string ServicePidFile(const std::string& service_name) {
  return (RunFolder() / "services" / (service_name + ".pid")).string();
}

int RunService(const std::string& service_name, const ServiceCallbacks& cb) {
  // Block the stop signals in every thread; this thread takes them by sigwait.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  int rc = cb.start ? cb.start() : 0;
  if (rc != 0) {
    ReportEvent(service_name, EventType::Error, 0,
                "Service failed to start (" + std::to_string(rc) + ")");
    return rc;
  }
  EnsureFolder(RunFolder() / "services");
  std::string pid_file = ServicePidFile(service_name);
  {
    std::ofstream f(pid_file, std::ios::trunc);
    f << getpid() << "\n";
  }
  ReportEvent(service_name, EventType::Information, 0, "Service started");

  int sig = 0;
  while (sigwait(&set, &sig) != 0) {
  }
  if (cb.stop) cb.stop();
  std::error_code ec;
  std::filesystem::remove(pid_file, ec);
  ReportEvent(service_name, EventType::Information, 0, "Service stopped");
  return 0;
}

}  // namespace zel
