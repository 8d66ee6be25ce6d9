#pragma once
// PrintHub's registration: the application-ID entries and the "LocalService"
// value that marks the installation as a service (kept in the registry store
// under Software\Classes of the machine hive).
#include <optional>

namespace printserver {

inline constexpr char16_t kAppIdKey[] = u"Software\\Classes\\AppID\\{CA7E4910-8D7B-40bd-9279-30B54F14D9BD}";
inline constexpr char16_t kExeAppIdKey[] = u"Software\\Classes\\AppID\\PrintHubE01.EXE";

// Handles "RegServer", "UnregServer" and "Service" (after '-' or '/', any
// case): returns the exit code when a switch was found and handled.
std::optional<int> HandleRegistrationSwitch(int argc, char** argv);

// True when "LocalService" is registered: run as a service with status
// reports; else run as a plain process.
bool IsRegisteredAsService();

}  // namespace printserver
