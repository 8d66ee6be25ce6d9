#include "platform/os_version.h"

#include <mutex>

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

}  // namespace zel
