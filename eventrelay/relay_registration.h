#pragma once
// EventRelay's registration: the application-ID entries and the
// "LocalService" value that marks the installation as a service (kept in the
// registry store under Software\Classes of the machine hive).
#include <optional>

namespace eventrelay {

inline constexpr const char* kServiceName = "EventRelayE01";
inline constexpr char16_t kAppIdKey[] = u"Software\\Classes\\AppID\\{99F9CCD5-8015-4661-8DEF-2B8EDFE60B6E}";
inline constexpr char16_t kExeAppIdKey[] = u"Software\\Classes\\AppID\\EventRelayE01.EXE";

// Handles "RegServer", "UnregServer" and "Service" (after '-' or '/', any
// case): the exit code when a switch was found and handled.
std::optional<int> HandleRegistrationSwitch(int argc, char** argv);

// True when "LocalService" is registered: run as a service with status
// reports; else as a plain process.
bool IsRegisteredAsService();

}  // namespace eventrelay
