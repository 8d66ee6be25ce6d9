#include "platform/service_control.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/process.h"
#include "platform/root.h"

namespace zel {

namespace fs = std::filesystem;

namespace {

constexpr auto kSystemctlTimeout = std::chrono::seconds(60);
// The longest unit name systemd takes.
constexpr std::size_t kUnitNameMax = 255;

bool HasControl(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Quoted for Environment= and Description=-like values: "%" is a specifier there.
std::string QuotedValue(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

std::string PlainText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

fs::path UnitPath(const std::string& unit) { return UnitFolder() / unit; }

std::string RootArgument() { return "--root=" + MachineRoot().string(); }

// systemctl with --root in root mode; its output is kept for errors only.
int Systemctl(std::vector<std::string> args) {
  std::vector<std::string> argv{"systemctl"};
  if (!ServiceSystemMode()) argv.push_back(RootArgument());
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  SpawnOptions so;
  so.stderr_to_stdout = true;
  const int rc = RunProcess(argv, &out, kSystemctlTimeout, so);
  if (rc < 0) return ENOENT;
  return rc == 0 ? 0 : EIO;
}

// The links `enable` makes, for the units' own WantedBy= targets; used when
// systemctl cannot be run.
std::vector<fs::path> WantsLinks(const std::string& unit) {
  std::vector<fs::path> out;
  UnitFile file;
  if (!ReadUnitFile(UnitPath(unit), &file)) return out;
  for (const std::string& targets : file.Values("Install.WantedBy")) {
    std::istringstream in(targets);
    std::string target;
    while (in >> target) out.push_back(UnitFolder() / (target + ".wants") / unit);
  }
  return out;
}

int EnableUnit(const std::string& unit) {
  std::error_code ec;
  if (!fs::exists(UnitPath(unit), ec)) return ENOENT;
  const int rc = Systemctl({"enable", unit});
  if (rc != ENOENT) return rc;
  for (const fs::path& link : WantsLinks(unit)) {
    fs::create_directories(link.parent_path(), ec);
    fs::remove(link, ec);
    fs::create_symlink(fs::path("/etc/systemd/system") / unit, link, ec);
    if (ec) return ec.value();
  }
  return 0;
}

int DisableUnit(const std::string& unit) {
  std::error_code ec;
  if (!fs::exists(UnitPath(unit), ec)) return ENOENT;
  const int rc = Systemctl({"disable", unit});
  if (rc != ENOENT) return rc;
  for (const fs::path& link : WantsLinks(unit)) fs::remove(link, ec);
  return 0;
}

bool UnitEnabled(const std::string& unit) {
  for (const fs::path& link : WantsLinks(unit)) {
    std::error_code ec;
    if (fs::is_symlink(link, ec)) return true;
  }
  return false;
}

int WriteUnit(const std::string& unit, const std::string& text) {
  if (!EnsureFolder(UnitFolder())) return EACCES;
  if (!WriteFileAtomic(UnitPath(unit), text)) return EIO;
  ::chmod(UnitPath(unit).c_str(), 0644);
  if (ServiceSystemMode()) return Systemctl({"daemon-reload"});
  return 0;
}

int RemoveUnit(const std::string& unit) {
  std::error_code ec;
  if (!fs::remove(UnitPath(unit), ec)) return ec ? ec.value() : ENOENT;
  if (ServiceSystemMode()) Systemctl({"daemon-reload"});
  return 0;
}

std::optional<pid_t> PidFrom(const std::string& file) {
  std::ifstream f(file);
  long value = 0;
  if (!(f >> value) || value <= 0) return std::nullopt;
  return static_cast<pid_t>(value);
}

std::optional<pid_t> PidFromFile(const std::string& service) { return PidFrom(ServicePidFile(service)); }

// The process this layer started from the unit (root mode).
fs::path MainPidFile(const std::string& service) { return RunFolder() / "services" / (service + ".main"); }

std::optional<pid_t> RunningMainPid(const std::string& service) {
  const auto pid = PidFrom(MainPidFile(service).string());
  if (pid && ProcessRunning(*pid)) return pid;
  return std::nullopt;
}

// Environment= values: assignments separated by blanks, each may be quoted.
std::map<std::string, std::string> UnitEnvironment(const UnitFile& file) {
  std::map<std::string, std::string> env;
  for (const std::string& line : file.Values("Service.Environment")) {
    std::vector<std::string> words;
    if (!SplitUnitCommandLine(line, &words)) continue;
    for (const std::string& w : words) {
      const auto eq = w.find('=');
      if (eq == std::string::npos || eq == 0) continue;
      env[w.substr(0, eq)] = w.substr(eq + 1);
    }
  }
  return env;
}

}  // namespace

bool ServiceSystemMode() {
  const char* mode = std::getenv("ZEL_SERVICE_MODE");
  if (mode && std::string_view(mode) == "root") return false;
  if (::geteuid() != 0 || IsPrivateMachineRoot()) return false;
  std::error_code ec;
  return fs::is_directory("/run/systemd/system", ec);
}

fs::path UnitFolder() {
  if (ServiceSystemMode()) return "/etc/systemd/system";
  return MachineRoot() / "etc" / "systemd" / "system";
}

std::string SystemdEscape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '/') {
      out += '-';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
               (c == '.' && i > 0)) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

std::string ServiceUnitName(std::string_view service_name) {
  if (service_name.empty()) return {};
  return "qm8200-" + SystemdEscape(service_name) + ".service";
}

std::string TimerTaskUnitName(std::string_view task_name, std::string_view suffix) {
  if (task_name.empty()) return {};
  return "qm8200-task-" + SystemdEscape(task_name) + std::string(suffix);
}

std::string UnitCommandLine(const std::vector<std::string>& argv) {
  std::string out;
  for (const std::string& a : argv) {
    if (HasControl(a)) return {};
    bool quote = a.empty();
    std::string word;
    for (char c : a) {
      if (c == ' ' || c == '"' || c == '\'' || c == '\\' || c == ';') quote = true;
      if (c == '\\' || c == '"') word += '\\';
      if (c == '%') word += '%';
      if (c == '$') word += '$';
      word += c;
    }
    if (!out.empty()) out += ' ';
    out += quote ? "\"" + word + "\"" : word;
  }
  return out;
}

bool SplitUnitCommandLine(std::string_view text, std::vector<std::string>* argv) {
  argv->clear();
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= n) break;
    std::string word;
    bool any = false;
    while (i < n && text[i] != ' ' && text[i] != '\t') {
      const char c = text[i];
      if (c == '"' || c == '\'') {
        const char q = c;
        ++i;
        any = true;
        bool closed = false;
        while (i < n) {
          if (text[i] == q) {
            closed = true;
            ++i;
            break;
          }
          if (text[i] == '\\' && i + 1 < n) {
            const char e = text[i + 1];
            word += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            i += 2;
            continue;
          }
          if ((text[i] == '%' || text[i] == '$') && i + 1 < n && text[i + 1] == text[i]) ++i;
          word += text[i++];
        }
        if (!closed) return false;
        continue;
      }
      if (c == '\\' && i + 1 < n) {
        const char e = text[i + 1];
        word += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        i += 2;
        any = true;
        continue;
      }
      if ((c == '%' || c == '$') && i + 1 < n && text[i + 1] == c) ++i;
      word += text[i++];
      any = true;
    }
    if (any) argv->push_back(word);
  }
  return true;
}

std::vector<std::string> UnitFile::Values(std::string_view section_key) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : entries)
    if (k == section_key) out.push_back(v);
  return out;
}

bool ReadUnitFile(const fs::path& file, UnitFile* out) {
  std::string text;
  if (!ReadWholeFile(file, &text)) return false;
  out->entries.clear();
  std::istringstream in(text);
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#' || line[first] == ';') continue;
    if (line[first] == '[') {
      const auto close = line.find(']', first);
      section = line.substr(first + 1, close == std::string::npos ? std::string::npos : close - first - 1);
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(first, eq - first);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    std::string value = line.substr(eq + 1);
    const auto vfirst = value.find_first_not_of(" \t");
    value = vfirst == std::string::npos ? std::string() : value.substr(vfirst);
    out->entries.emplace_back(section + "." + key, value);
  }
  return true;
}

int CreateService(const ServiceDefinition& d) {
  if (d.name.empty() || HasControl(d.name) || HasControl(d.description) || d.argv.empty() ||
      !fs::path(d.argv[0]).is_absolute())
    return EINVAL;
  const std::string exec = UnitCommandLine(d.argv);
  const std::string root = MachineRoot().string();
  if (exec.empty() || HasControl(root) || ServiceUnitName(d.name).size() > kUnitNameMax) return EINVAL;
  std::string text;
  text += "# Service " + d.name + " of the QM-8200 suite.\n";
  text += "[Unit]\n";
  text += "Description=" + PlainText(d.description.empty() ? d.name : d.description) + "\n\n";
  text += "[Service]\n";
  text += "Type=simple\n";
  text += "ExecStart=" + exec + "\n";
  text += "Environment=" + QuotedValue("ZEL_ROOT=" + root) + "\n";
  // A program the service starts (the suite's updater) outlives its stop.
  text += "KillMode=process\n\n";
  text += "[Install]\n";
  text += "WantedBy=multi-user.target\n";
  return WriteUnit(ServiceUnitName(d.name), text);
}

int EnableService(std::string_view name) {
  if (name.empty()) return EINVAL;
  return EnableUnit(ServiceUnitName(name));
}

int DisableService(std::string_view name) {
  if (name.empty()) return EINVAL;
  return DisableUnit(ServiceUnitName(name));
}

bool ServiceInstalled(std::string_view name) {
  if (name.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(UnitPath(ServiceUnitName(name)), ec);
}

bool ServiceEnabled(std::string_view name) { return !name.empty() && UnitEnabled(ServiceUnitName(name)); }

int QueryService(std::string_view name, ServiceInfo* info) {
  if (name.empty() || !info) return EINVAL;
  const std::string service(name);
  *info = ServiceInfo{};
  info->installed = ServiceInstalled(name);
  const auto status = ReadServiceStatus(service);
  const auto pid = PidFromFile(service);
  const auto main_pid = RunningMainPid(service);
  if (!info->installed && !status && !pid && !main_pid) return ENOENT;
  if (status) info->state = status->state;
  bool running = pid && ProcessRunning(*pid);
  if (running) info->pid = *pid;
  if (!running && main_pid) {
    running = true;
    info->pid = *main_pid;
    if (!status) info->state = ServiceState::StartPending;
  }
  // A process that ended without reporting its stop (killed) is stopped; one
  // started elsewhere may be starting before it wrote its process id.
  std::error_code ec;
  if (!running && (fs::exists(MainPidFile(service), ec) || info->state != ServiceState::StartPending))
    info->state = ServiceState::Stopped;
  return 0;
}

int StartService(std::string_view name, pid_t* pid) {
  if (pid) *pid = 0;
  if (!ServiceInstalled(name)) return ENOENT;
  const std::string unit = ServiceUnitName(name);
  if (ServiceSystemMode()) return Systemctl({"start", unit});
  ServiceInfo info;
  if (QueryService(name, &info) == 0 && info.pid > 0) {
    if (pid) *pid = info.pid;
    return EALREADY;
  }
  UnitFile file;
  if (!ReadUnitFile(UnitPath(unit), &file)) return EIO;
  const auto exec = file.Values("Service.ExecStart");
  if (exec.empty()) return EINVAL;
  std::vector<std::string> argv;
  if (!SplitUnitCommandLine(exec.back(), &argv) || argv.empty()) return EINVAL;
  SpawnOptions so;
  so.new_session = true;
  so.working_dir = "/";
  so.extra_env = UnitEnvironment(file);
  const pid_t child = SpawnProcess(argv, so);
  if (child <= 0) return errno ? errno : EIO;
  EnsureFolder(RunFolder() / "services");
  WriteFileAtomic(MainPidFile(std::string(name)), std::to_string(child) + "\n", false);
  // The service manager reaps what it started; a caller that ends first
  // leaves that to the system.
  try {
    std::thread([child] { WaitProcess(child); }).detach();
  } catch (...) {
  }
  if (pid) *pid = child;
  return 0;
}

int StopService(std::string_view name, pid_t* pid) {
  if (pid) *pid = 0;
  if (name.empty()) return EINVAL;
  if (ServiceSystemMode()) {
    ServiceInfo info;
    QueryService(name, &info);
    if (pid) *pid = info.pid;
    return Systemctl({"stop", "--no-block", ServiceUnitName(name)});
  }
  const std::string service(name);
  const int rc = SendServiceStop(service, pid);
  if (rc != ESRCH) return rc;
  // Started, and the host has not taken over yet.
  const auto main_pid = RunningMainPid(service);
  if (!main_pid) return ESRCH;
  if (::kill(*main_pid, SIGTERM) != 0) return errno;
  if (pid) *pid = *main_pid;
  return 0;
}

int StopServiceAndWait(std::string_view name, std::chrono::milliseconds timeout) {
  pid_t pid = 0;
  const int rc = StopService(name, &pid);
  if (rc != 0) return rc;
  if (pid <= 0) {
    ServiceInfo info;
    QueryService(name, &info);
    pid = info.pid;
  }
  if (pid <= 0) return 0;
  if (WaitProcessGone(pid, timeout)) return 0;
  if (ServiceSystemMode()) return ETIMEDOUT;  // the service manager kills it in time
  ::kill(pid, SIGKILL);
  return WaitProcessGone(pid, std::chrono::seconds(5)) ? 0 : ETIMEDOUT;
}

int DeleteService(std::string_view name, std::chrono::milliseconds timeout) {
  if (!ServiceInstalled(name)) return ENOENT;
  StopServiceAndWait(name, timeout);
  const std::string unit = ServiceUnitName(name);
  DisableUnit(unit);
  return RemoveUnit(unit);
}

int CreateTimerTask(const TimerTaskDefinition& d) {
  if (d.name.empty() || HasControl(d.name) || d.argv.empty() || !fs::path(d.argv[0]).is_absolute()) return EINVAL;
  const std::string exec = UnitCommandLine(d.argv);
  if (exec.empty() || TimerTaskUnitName(d.name, ".service").size() > kUnitNameMax) return EINVAL;
  if (TimerTaskExists(d.name)) {
    const int rc = DeleteTimerTask(d.name);
    if (rc != 0) return rc;
  }
  const std::string service_unit = TimerTaskUnitName(d.name, ".service");
  const std::string timer_unit = TimerTaskUnitName(d.name, ".timer");
  std::string service;
  service += "# Scheduled task " + d.name + " of the QM-8200 suite.\n";
  service += "[Unit]\n";
  service += "Description=" + PlainText(d.name) + "\n\n";
  service += "[Service]\n";
  service += "Type=oneshot\n";
  service += "ExecStart=" + exec + "\n";
  service += "User=root\n";
  service += "Nice=-10\n";
  service += "TimeoutStartSec=infinity\n";
  std::string timer;
  timer += "# Scheduled task " + d.name + " of the QM-8200 suite: every day at 04:00.\n";
  timer += "[Unit]\n";
  timer += "Description=" + PlainText(d.name) + "\n\n";
  timer += "[Timer]\n";
  timer += "OnCalendar=*-*-* 04:00:00\n";
  timer += "Unit=" + PlainText(service_unit) + "\n\n";
  timer += "[Install]\n";
  timer += "WantedBy=timers.target\n";
  int rc = WriteUnit(service_unit, service);
  if (rc == 0) rc = WriteUnit(timer_unit, timer);
  if (rc == 0) rc = EnableUnit(timer_unit);
  if (rc == 0 && ServiceSystemMode()) rc = Systemctl({"start", timer_unit});
  if (rc != 0) {
    std::error_code ec;
    DisableUnit(timer_unit);
    fs::remove(UnitPath(timer_unit), ec);
    fs::remove(UnitPath(service_unit), ec);
  }
  return rc;
}

bool TimerTaskExists(std::string_view name) {
  if (name.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(UnitPath(TimerTaskUnitName(name, ".timer")), ec);
}

int DeleteTimerTask(std::string_view name) {
  if (!TimerTaskExists(name)) return ENOENT;
  const std::string timer_unit = TimerTaskUnitName(name, ".timer");
  if (ServiceSystemMode()) Systemctl({"stop", timer_unit});
  DisableUnit(timer_unit);
  const int rc = RemoveUnit(timer_unit);
  std::error_code ec;
  fs::remove(UnitPath(TimerTaskUnitName(name, ".service")), ec);
  return rc;
}

}  // namespace zel
