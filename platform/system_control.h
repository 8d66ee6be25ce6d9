#pragma once
// Machine-wide actions that need a right of their own: setting the system
// clock (CAP_SYS_TIME) and powering the machine off (CAP_SYS_BOOT). Each
// is one function whose implementation tests replace, so no test ever
// touches the real clock or power.
#include <cstdint>
#include <functional>
#include <string>

namespace zel {

// Results: 0, or an errno value (EPERM when the process lacks the right).
using SystemClockSetter = std::function<int(std::int64_t seconds_since_1970)>;
using SystemPowerOff = std::function<int()>;
using SystemReboot = std::function<int(bool force)>;
// Keeps the machine from sleeping (true) or lets it sleep again (false);
// answers whether it was kept awake before.
using SystemAwakeKeeper = std::function<bool(bool keep)>;

// Sets the system clock to the given time (UTC seconds).
int SetSystemClock(std::int64_t seconds_since_1970);
// Powers the machine off, stopping services first where the service
// manager runs; returns once the power-off is under way.
int PowerOffSystem();
// Restarts the machine; force does not wait for programs that hold it up.
// Returns once the restart is under way.
int RebootSystem(bool force);

// Keeps the machine awake while a program runs: an inhibitor lock of the
// system's login manager where there is one, else nothing. Answers whether
// it was asked to keep the machine awake before.
bool KeepSystemAwake(bool keep);

// Replace the implementations (tests); an empty function restores the real one.
void ReplaceSystemClockSetter(SystemClockSetter setter);
void ReplaceSystemPowerOff(SystemPowerOff power_off);
void ReplaceSystemReboot(SystemReboot reboot);
void ReplaceSystemAwakeKeeper(SystemAwakeKeeper keeper);

// The real implementations, reachable while replaced. Under a private
// machine root they only record the request, as "clock.request" (the
// seconds) and "power.request" in <root>/run/, and answer as the call
// would. Power-off and restart reach the machine only in the service
// manager's system mode (platform/service_control.h): elsewhere they
// record "power.request" ("poweroff") and "reboot.request" ("reboot" or
// "reboot force"), so a machine without systemd is never restarted
// through the kernel directly.
int SetSystemClockReal(std::int64_t seconds_since_1970);
int PowerOffSystemReal();
int RebootSystemReal(bool force);
bool KeepSystemAwakeReal(bool keep);

// Whether the calling thread holds the capability in its effective set.
bool HasEffectiveCapability(int capability);

// A text for a result of the functions above.
std::string SystemControlErrorText(int result);

}  // namespace zel
