#pragma once
// A service program's registration switches: /RegServer writes its AppID
// entries as a plain local server, /Service also names its service
// ("LocalService"), /UnregServer removes them (the "AppID" key itself stays).
#include <optional>
#include <string>

namespace zel {

struct ServiceRegistration {
  std::u16string app_id;        // "{...}"
  std::u16string app_name;      // the AppID key's default value
  std::u16string service_name;  // also names the executable's AppID key
  std::u16string AppIdKey() const;
  std::u16string ExeAppIdKey() const;
};

// The switch's exit code (0, or 1 when the registry cannot be written), or
// nothing when the command line holds no registration switch.
std::optional<int> HandleRegistrationSwitch(const ServiceRegistration& reg, int argc, char** argv);

// Whether the AppID names a service.
bool IsRegisteredAsService(const ServiceRegistration& reg);

}  // namespace zel
