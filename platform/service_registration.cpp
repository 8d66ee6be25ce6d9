#include "platform/service_registration.h"

#include <string_view>

#include "platform/registry.h"
#include "platform/text.h"

namespace zel {

namespace {

enum class Switch { None, RegServer, UnregServer, Service };

Switch Parse(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a(argv[i]);
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) continue;
    a.remove_prefix(1);
    if (EqualsNoCase(a, "UnregServer")) return Switch::UnregServer;
    if (EqualsNoCase(a, "RegServer")) return Switch::RegServer;
    if (EqualsNoCase(a, "Service")) return Switch::Service;
  }
  return Switch::None;
}

int Code(RegResult r) { return r == RegResult::Ok ? 0 : 1; }

int WriteAppIdEntries(const ServiceRegistration& reg) {
  const std::u16string app_key = reg.AppIdKey();
  const std::u16string exe_key = reg.ExeAppIdKey();
  if (RegCreateKey(RegHive::LocalMachine, app_key) != RegResult::Ok) return 1;
  const int rc = Code(RegSetValue(RegHive::LocalMachine, app_key, u"", RegValue::String(reg.app_name)));
  if (rc) return rc;
  if (RegCreateKey(RegHive::LocalMachine, exe_key) != RegResult::Ok) return 1;
  return Code(RegSetValue(RegHive::LocalMachine, exe_key, u"AppID", RegValue::String(reg.app_id)));
}

}  // namespace

std::u16string ServiceRegistration::AppIdKey() const { return u"Software\\Classes\\AppID\\" + app_id; }

std::u16string ServiceRegistration::ExeAppIdKey() const {
  return u"Software\\Classes\\AppID\\" + service_name + u".EXE";
}

std::optional<int> HandleRegistrationSwitch(const ServiceRegistration& reg, int argc, char** argv) {
  switch (Parse(argc, argv)) {
    case Switch::None:
      return std::nullopt;
    case Switch::UnregServer:
      RegDeleteKey(RegHive::LocalMachine, reg.AppIdKey());
      RegDeleteKey(RegHive::LocalMachine, reg.ExeAppIdKey());
      return 0;
    case Switch::RegServer: {
      const int rc = WriteAppIdEntries(reg);
      if (rc == 0) RegDeleteValue(RegHive::LocalMachine, reg.AppIdKey(), u"LocalService");
      return rc;
    }
    case Switch::Service: {
      const int rc = WriteAppIdEntries(reg);
      if (rc) return rc;
      return Code(RegSetValue(RegHive::LocalMachine, reg.AppIdKey(), u"LocalService",
                              RegValue::String(reg.service_name)));
    }
  }
  return std::nullopt;
}

bool IsRegisteredAsService(const ServiceRegistration& reg) {
  RegValue v;
  if (RegGetValue(RegHive::LocalMachine, reg.AppIdKey(), u"LocalService", &v) != RegResult::Ok) return false;
  const auto s = v.AsString();
  return s && !s->empty() && s->size() <= 260;
}

}  // namespace zel
