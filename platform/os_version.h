#pragma once
// The operating-system version the code asks about. A fixed 6.1 (Service
// Pack 1, a workstation) on the NT platform; tests replace it to reach the
// branches written for older systems.
#include <cstdint>

namespace zel {

inline constexpr std::uint32_t kPlatformNt = 2;
inline constexpr std::uint8_t kProductWorkstation = 1;

// Processor architectures of the native system information.
inline constexpr std::uint16_t kArchitectureIntel = 0;
inline constexpr std::uint16_t kArchitectureArm = 5;
inline constexpr std::uint16_t kArchitectureIa64 = 6;
inline constexpr std::uint16_t kArchitectureAlpha64 = 7;
inline constexpr std::uint16_t kArchitectureAmd64 = 9;
inline constexpr std::uint16_t kArchitectureIa32OnWin64 = 10;
inline constexpr std::uint16_t kArchitectureArm64 = 12;
inline constexpr std::uint16_t kArchitectureUnknown = 0xFFFF;

struct OsVersion {
  std::uint32_t major = 6;
  std::uint32_t minor = 1;
  std::uint32_t build = 7601;
  std::uint32_t platform = kPlatformNt;
  std::uint32_t service_pack_major = 1;
  std::uint32_t service_pack_minor = 0;
  std::uint8_t product_type = kProductWorkstation;
  const char16_t* service_pack = u"Service Pack 1";
};

OsVersion GetOsVersion();
// Replaces the version for the whole process; ResetOsVersion brings back 6.1.
void SetOsVersion(const OsVersion& v);
void ResetOsVersion();

// The architecture this build runs as (AMD64 on x86-64).
std::uint16_t BuildArchitecture();
// The machine's native architecture: the value PROCESSOR_ARCHITECTURE of
// HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment
// ("x86", "AMD64", "IA64", "ARM64", ...) when it is set, else the build's.
// A text no architecture has gives kArchitectureUnknown.
std::uint16_t NativeArchitecture();

}  // namespace zel
