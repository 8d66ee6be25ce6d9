#include "platform/system_control.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/root.h"
#include "platform/service_control.h"

namespace zel {

namespace {

std::mutex g_lock;
SystemClockSetter g_clock;
SystemPowerOff g_power;
SystemReboot g_reboot;
SystemAwakeKeeper g_awake;

// The inhibitor: a helper of the login manager that holds the lock while
// it runs and ends with this process.
std::mutex g_inhibit_lock;
pid_t g_inhibitor = -1;
bool g_awake_requested = false;

// Under a private machine root the request is left in <root>/run/ for
// whoever checks it, and the machine is not touched.
int RecordRequest(const char* name, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(RunFolder(), ec);
  if (ec) return ec.value();
  std::ofstream out(RunFolder() / name, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return out ? 0 : EIO;
}

}  // namespace

bool HasEffectiveCapability(int capability) {
  if (capability < 0 || capability > 63) return false;
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

int SetSystemClockReal(std::int64_t seconds) {
  if (seconds < 0) return EINVAL;
  if (!HasEffectiveCapability(CAP_SYS_TIME)) return EPERM;
  if (IsPrivateMachineRoot()) return RecordRequest("clock.request", std::to_string(seconds) + "\n");
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  return ::clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : errno;
}

int PowerOffSystemReal() {
  if (!HasEffectiveCapability(CAP_SYS_BOOT)) return EPERM;
  if (!ServiceSystemMode()) return RecordRequest("power.request", "poweroff\n");
  // The service manager stops every service before the power goes.
  int code = RunProcess({"systemctl", "--no-block", "poweroff"}, nullptr, std::chrono::seconds(30));
  return code == 0 ? 0 : ECANCELED;
}

int RebootSystemReal(bool force) {
  if (!ServiceSystemMode() || !HasEffectiveCapability(CAP_SYS_BOOT))
    return RecordRequest("reboot.request", force ? "reboot force\n" : "reboot\n");
  std::vector<std::string> argv{"systemctl", "--no-block", "reboot"};
  if (force) argv.push_back("-i");
  int code = RunProcess(argv, nullptr, std::chrono::seconds(30));
  return code == 0 ? 0 : ECANCELED;
}

int SetSystemClock(std::int64_t seconds) {
  SystemClockSetter setter;
  {
    std::lock_guard lk(g_lock);
    setter = g_clock;
  }
  return setter ? setter(seconds) : SetSystemClockReal(seconds);
}

int PowerOffSystem() {
  SystemPowerOff power;
  {
    std::lock_guard lk(g_lock);
    power = g_power;
  }
  return power ? power() : PowerOffSystemReal();
}

bool KeepSystemAwakeReal(bool keep) {
  std::lock_guard lk(g_inhibit_lock);
  const bool before = g_awake_requested;
  g_awake_requested = keep;
  if (keep && g_inhibitor <= 0) {
    std::error_code ec;
    if (std::filesystem::is_directory("/run/systemd/system", ec)) {
      const std::string pid = std::to_string(::getpid());
      SpawnOptions so;
      so.new_session = true;
      g_inhibitor = SpawnProcess({"systemd-inhibit", "--what=sleep:idle", "--who=QM-8200", "--why=printing",
                                  "--mode=block", "tail", "--pid=" + pid, "-f", "/dev/null"},
                                 so);
    }
  } else if (!keep && g_inhibitor > 0) {
    ::kill(g_inhibitor, SIGTERM);
    WaitProcess(g_inhibitor, std::chrono::seconds(5));
    g_inhibitor = -1;
  }
  return before;
}

bool KeepSystemAwake(bool keep) {
  SystemAwakeKeeper keeper;
  {
    std::lock_guard lk(g_lock);
    keeper = g_awake;
  }
  return keeper ? keeper(keep) : KeepSystemAwakeReal(keep);
}

int RebootSystem(bool force) {
  SystemReboot reboot;
  {
    std::lock_guard lk(g_lock);
    reboot = g_reboot;
  }
  return reboot ? reboot(force) : RebootSystemReal(force);
}

void ReplaceSystemReboot(SystemReboot reboot) {
  std::lock_guard lk(g_lock);
  g_reboot = std::move(reboot);
}

void ReplaceSystemAwakeKeeper(SystemAwakeKeeper keeper) {
  std::lock_guard lk(g_lock);
  g_awake = std::move(keeper);
}

void ReplaceSystemClockSetter(SystemClockSetter setter) {
  std::lock_guard lk(g_lock);
  g_clock = std::move(setter);
}

void ReplaceSystemPowerOff(SystemPowerOff power_off) {
  std::lock_guard lk(g_lock);
  g_power = std::move(power_off);
}

std::string SystemControlErrorText(int result) {
  if (result == 0) return "success";
  if (result == EPERM) return "not permitted: the process lacks the right (capability) for it";
  return std::strerror(result);
}

}  // namespace zel
