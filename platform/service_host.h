#pragma once
// Service host: runs a service program in the foreground, takes SIGTERM and
// SIGINT as the stop control (whichever thread they meet, also threads that
// existed before the host started), reports start and stop to the event log and
// keeps a pid file under <root>/run/services so the host's own control can
// find it. While it runs it reports the service's status (start pending,
// running, stop pending, stopped) in <root>/run/services/<name>.status.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace zel {

struct ServiceCallbacks {
  // Returns 0 to run; anything else fails the start (the process exits with it).
  std::function<int()> start;
  // Called once when the stop control arrives, before stop pending is reported.
  std::function<void()> stop;
  // Called once after running was reported (may be empty).
  std::function<void()> running;
  // False runs the program as a plain process: no status reports and no
  // "Service started"/"Service stopped" entries; it still stops on the signals.
  bool report_status = true;
};

// Blocks until stopped. Returns the process exit code.
int RunService(const std::string& service_name, const ServiceCallbacks& cb);

// Path of a service's pid file.
std::string ServicePidFile(const std::string& service_name);

// The host's stop control: the running service's process (from its pid
// file) is sent the stop signal. 0 with the process id in *pid; ESRCH when
// no process of the service runs; else the errno of the signal.
int SendServiceStop(const std::string& service_name, pid_t* pid);

enum class ServiceState { Stopped = 1, StartPending = 2, StopPending = 3, Running = 4 };

struct ServiceStatus {
  ServiceState state = ServiceState::Stopped;
  int exit_code = 0;
  unsigned check_point = 0;
  unsigned wait_hint = 0;
};

// Writes the status file (replaced whole, so readers never see half of it).
void ReportServiceStatus(const std::string& service_name, const ServiceStatus& status);
// The last status reported, nullopt when there is none.
std::optional<ServiceStatus> ReadServiceStatus(const std::string& service_name);

}  // namespace zel
