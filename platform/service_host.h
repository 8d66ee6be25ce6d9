#pragma once
// Service host: runs a service program in the foreground, takes SIGTERM and
// SIGINT as the stop control, reports start and stop to the event log and
// keeps a pid file under <root>/run/services so the host's own control can
// find it.
#include <functional>
#include <string>

namespace zel {

struct ServiceCallbacks {
  // Returns 0 to run; anything else fails the start (the process exits with it).
  std::function<int()> start;
  // Called once when the stop control arrives.
  std::function<void()> stop;
};

// Blocks until stopped. Returns the process exit code.
int RunService(const std::string& service_name, const ServiceCallbacks& cb);

// Path of a service's pid file.
std::string ServicePidFile(const std::string& service_name);

}  // namespace zel
