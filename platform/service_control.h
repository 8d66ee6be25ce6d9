#pragma once
// The service manager's stand-in: the suite's services as systemd units.
//
// A service <name> is the unit "qm8200-<escaped name>.service". In root
// mode (the default) units live in <root>/etc/systemd/system, are enabled
// with `systemctl --root=<root>` and started by this layer itself: the
// unit's ExecStart with its Environment, in a new session. In system mode
// (euid 0, a running systemd, the system's own machine root, and
// ZEL_SERVICE_MODE not "root") they live in /etc/systemd/system and
// systemctl does the work. State and process id come from the service
// host's files (platform/service_host.h) in both modes.
//
// Results are 0 or an errno value.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/service_host.h"

namespace zel {

// True when units go to the running systemd (see above).
bool ServiceSystemMode();
// <root>/etc/systemd/system, or /etc/systemd/system in system mode.
std::filesystem::path UnitFolder();

// The escaping of systemd-escape: "/" becomes "-"; letters, digits, ":",
// "_" and a "." that does not lead stay; every other byte is "\xNN".
std::string SystemdEscape(std::string_view text);
// "qm8200-<escaped name>.service"; empty for an empty name.
std::string ServiceUnitName(std::string_view service_name);

// Text for a unit file's command line: each argument quoted when it needs
// it, "\" and "\"" escaped, "%" as "%%" and "$" as "$$". Empty when an
// argument holds a control character (the line could not hold it).
std::string UnitCommandLine(const std::vector<std::string>& argv);
// The reverse for the forms UnitCommandLine writes and systemd's quoting
// ('...', "...", backslash escapes); false on an unclosed quote.
bool SplitUnitCommandLine(std::string_view text, std::vector<std::string>* argv);

// A unit file read by keys: the values of every "Key=" line, in order.
struct UnitFile {
  std::vector<std::pair<std::string, std::string>> entries;  // section.key, value
  std::vector<std::string> Values(std::string_view section_key) const;
};
bool ReadUnitFile(const std::filesystem::path& file, UnitFile* out);

struct ServiceDefinition {
  std::string name;               // service name
  std::string description;        // Description=
  std::vector<std::string> argv;  // ExecStart, argv[0] an absolute path
};

// Writes the unit (replacing one there): Type=simple, the ExecStart,
// Environment=ZEL_ROOT=<root>, KillMode=process, WantedBy=multi-user.target.
// EINVAL for an empty name, one whose unit name is longer than systemd's 255
// characters, a program that is not an absolute path or a control
// character anywhere.
int CreateService(const ServiceDefinition& definition);
// The ".wants" link systemctl makes; ENOENT when the unit is missing.
int EnableService(std::string_view service_name);
int DisableService(std::string_view service_name);
bool ServiceInstalled(std::string_view service_name);
bool ServiceEnabled(std::string_view service_name);

struct ServiceInfo {
  bool installed = false;  // the unit file exists
  ServiceState state = ServiceState::Stopped;
  pid_t pid = 0;           // the running service's process, 0 when none
};
// A process started from the unit that has not reported yet is start
// pending, with its process id.
// ENOENT when neither a unit nor any trace of the service host is there.
int QueryService(std::string_view service_name, ServiceInfo* info);

// Root mode: runs the unit's ExecStart with its Environment in a new
// session and answers the process id; EALREADY when it runs already.
// System mode: `systemctl start` (pid 0).
int StartService(std::string_view service_name, pid_t* pid = nullptr);
// The stop control: the host's stop signal (to the process started from the
// unit while the host has not taken over), or `systemctl stop --no-block`.
// ESRCH when it does not run.
int StopService(std::string_view service_name, pid_t* pid = nullptr);
inline constexpr std::chrono::milliseconds kServiceStopTimeout{30000};
// Stops the service and waits for its process to end; one that has not
// ended within the time-out is killed, as the service manager does.
int StopServiceAndWait(std::string_view service_name, std::chrono::milliseconds timeout = kServiceStopTimeout);
// Stop (and wait), disable, remove the unit. ENOENT when it was not installed.
int DeleteService(std::string_view service_name, std::chrono::milliseconds timeout = kServiceStopTimeout);

// A daily task as a timer: "qm8200-task-<escaped name>.timer" with
// OnCalendar=*-*-* 04:00:00 and its oneshot ".service" running argv as
// root at nice -10 without a time limit. Replaces a task of that name;
// EINVAL as for CreateService.
struct TimerTaskDefinition {
  std::string name;
  std::vector<std::string> argv;
};
std::string TimerTaskUnitName(std::string_view task_name, std::string_view suffix);  // ".timer"/".service"
int CreateTimerTask(const TimerTaskDefinition& definition);
// A task exists while its timer does.
bool TimerTaskExists(std::string_view task_name);
// ENOENT when there is no such task.
int DeleteTimerTask(std::string_view task_name);

}  // namespace zel
