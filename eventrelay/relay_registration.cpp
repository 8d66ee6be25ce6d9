#include "eventrelay/relay_registration.h"

#include <string_view>

#include "platform/registry.h"
#include "platform/text.h"

namespace eventrelay {

namespace {

using zel::RegHive;
using zel::RegResult;
using zel::RegValue;

constexpr char16_t kAppId[] = u"{99F9CCD5-8015-4661-8DEF-2B8EDFE60B6E}";

enum class Switch { None, RegServer, UnregServer, Service };

Switch Parse(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a(argv[i]);
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) continue;
    a.remove_prefix(1);
    if (zel::EqualsNoCase(a, "UnregServer")) return Switch::UnregServer;
    if (zel::EqualsNoCase(a, "RegServer")) return Switch::RegServer;
    if (zel::EqualsNoCase(a, "Service")) return Switch::Service;
  }
  return Switch::None;
}

int Code(RegResult r) { return r == RegResult::Ok ? 0 : 1; }

int WriteAppIdEntries() {
  if (zel::RegCreateKey(RegHive::LocalMachine, kAppIdKey) != RegResult::Ok) return 1;
  int rc = Code(zel::RegSetValue(RegHive::LocalMachine, kAppIdKey, u"", RegValue::String(u"EventRelay")));
  if (rc) return rc;
  if (zel::RegCreateKey(RegHive::LocalMachine, kExeAppIdKey) != RegResult::Ok) return 1;
  return Code(zel::RegSetValue(RegHive::LocalMachine, kExeAppIdKey, u"AppID", RegValue::String(kAppId)));
}

}  // namespace

std::optional<int> HandleRegistrationSwitch(int argc, char** argv) {
  switch (Parse(argc, argv)) {
    case Switch::None:
      return std::nullopt;
    case Switch::UnregServer:
      // The "AppID" key itself stays.
      zel::RegDeleteKey(RegHive::LocalMachine, kAppIdKey);
      zel::RegDeleteKey(RegHive::LocalMachine, kExeAppIdKey);
      return 0;
    case Switch::RegServer: {
      const int rc = WriteAppIdEntries();
      if (rc == 0) zel::RegDeleteValue(RegHive::LocalMachine, kAppIdKey, u"LocalService");
      return rc;
    }
    case Switch::Service: {
      const int rc = WriteAppIdEntries();
      if (rc) return rc;
      return Code(zel::RegSetValue(RegHive::LocalMachine, kAppIdKey, u"LocalService",
                                   RegValue::String(zel::ToUtf16(kServiceName))));
    }
  }
  return std::nullopt;
}

bool IsRegisteredAsService() {
  RegValue v;
  if (zel::RegGetValue(RegHive::LocalMachine, kAppIdKey, u"LocalService", &v) != RegResult::Ok) return false;
  const auto s = v.AsString();
  return s && !s->empty();
}

}  // namespace eventrelay
