#pragma once
// The operating-system version the code asks about. A fixed 6.1 on the NT
// platform; tests replace it to reach the branches written for older systems.
#include <cstdint>

namespace zel {

inline constexpr std::uint32_t kPlatformNt = 2;

struct OsVersion {
  std::uint32_t major = 6;
  std::uint32_t minor = 1;
  std::uint32_t build = 7601;
  std::uint32_t platform = kPlatformNt;
};

OsVersion GetOsVersion();
// Replaces the version for the whole process; ResetOsVersion brings back 6.1.
void SetOsVersion(const OsVersion& v);
void ResetOsVersion();

}  // namespace zel
