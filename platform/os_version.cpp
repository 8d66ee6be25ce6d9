#include "platform/os_version.h"

#include <mutex>

#include "platform/registry.h"
#include "platform/text.h"

namespace zel {

namespace {
std::mutex g_mutex;
OsVersion g_version;
}  // namespace

OsVersion GetOsVersion() {
  std::lock_guard<std::mutex> g(g_mutex);
  return g_version;
}

void SetOsVersion(const OsVersion& v) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_version = v;
}

void ResetOsVersion() { SetOsVersion(OsVersion{}); }

std::uint16_t BuildArchitecture() {
#if defined(__x86_64__)
  return kArchitectureAmd64;
#elif defined(__aarch64__)
  return kArchitectureArm64;
#elif defined(__i386__)
  return kArchitectureIntel;
#elif defined(__arm__)
  return kArchitectureArm;
#else
  return kArchitectureUnknown;
#endif
}

std::uint16_t NativeArchitecture() {
  constexpr std::u16string_view kKey = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  RegValue v;
  if (RegGetValue(RegHive::LocalMachine, kKey, u"PROCESSOR_ARCHITECTURE", &v) != RegResult::Ok)
    return BuildArchitecture();
  const std::optional<std::u16string> text = v.AsString();
  if (!text) return BuildArchitecture();
  static const struct {
    const char16_t* name;
    std::uint16_t architecture;
  } kNames[] = {{u"x86", kArchitectureIntel},     {u"ARM", kArchitectureArm},     {u"IA64", kArchitectureIa64},
                {u"ALPHA64", kArchitectureAlpha64}, {u"AMD64", kArchitectureAmd64}, {u"ARM64", kArchitectureArm64}};
  for (const auto& n : kNames)
    if (EqualsNoCase(*text, n.name)) return n.architecture;
  return kArchitectureUnknown;
}

}  // namespace zel
