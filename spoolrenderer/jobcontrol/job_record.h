#pragma once
// Records the render module hands to the job controller. They cross a module
// boundary, so the offsets are fixed; the job record is read through these
// offsets from its bytes (little-endian, UTF-16 strings).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zel::jc {

inline constexpr std::size_t kJobRecordFixed = 1224;
inline constexpr std::size_t kJobCopyArea = 2832;
inline constexpr std::size_t kJobExtensionMax = kJobCopyArea - kJobRecordFixed;  // 1608

// Offsets of the job record fields the controller reads.
namespace jr {
inline constexpr std::size_t kOutputOptions = 0, kSheetRotation = 2, kPageWidth = 4, kPageHeight = 8,
                             kSheetWidth = 12, kSheetHeight = 16, kObjectCacheSize = 28, kOrientation = 36,
                             kMode1Switch = 44, kDriverIniPath = 56, kPrinterName = 704, kExtensionSize = 1224,
                             kLayoutKind = 1230, kResolutionX = 1236, kResolutionY = 1238, kLayoutFlags = 1242,
                             kNupKind = 1266, kNupOrder = 1268, kBindingSideA = 1270, kBindingSideB = 1272,
                             kOutputFlags = 1284, kOrderOverride = 1286, kCorrectionSwitch = 1360,
                             kWatermarkFlags = 1388, kDriverKeyName = 1976, kFeatureFlags = 2040,
                             kPosterDivision = 2044, kPosterTileMask = 2048, kPosterFlags = 2052,
                             kJobSwitches = 2124, kInputProfiles = 2148, kOutputProfiles = 2244,
                             kIntents = 2340, kCmFlags = 2352, kPrinterHandle = 2356, kRedEyeMode = 2388,
                             kTraceSwitch = 2390;
inline constexpr std::size_t kIniPathChars = 260;
inline constexpr std::size_t kProfileNameChars = 16;
}  // namespace jr

// A value at a byte pointer, unaligned, in the records' byte order.
template <typename T>
inline T Rd(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
inline void Wr(std::uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}
template <typename T>
inline T Field(const std::uint8_t* record, std::size_t offset) {
  return Rd<T>(record + offset);
}
template <typename T>
inline void SetField(std::uint8_t* record, std::size_t offset, T v) {
  Wr<T>(record + offset, v);
}

// The render module's job-control block; kept by pointer, never copied whole.
struct JobControlBlock {
  std::uint8_t reserved0[40];
  std::uint32_t link_flags;     // 40: bit 0 no output handshake, bit 2 handshake failed
  std::uint8_t options;         // 44: bits 0 and 1 become job options
  std::uint8_t reserved45[3];
  void* output_user_data_a;     // 48
  void* output_user_data_b;     // 56
  std::uint8_t reserved64[8];
  void* replace_callback;       // 72
  std::uint8_t reserved80[16];
  std::uint8_t registration[32];  // 96: disc geometry of round media
  std::uint8_t reserved128[32];
  std::uint64_t status_section;   // 160: handle of the job status section, 0 none
  std::uint8_t reserved168[24];
  std::uint64_t status_mutex;     // 192: handle of its mutex
  std::uint8_t reserved200[56];
};
static_assert(offsetof(JobControlBlock, link_flags) == 40);
static_assert(offsetof(JobControlBlock, options) == 44);
static_assert(offsetof(JobControlBlock, output_user_data_a) == 48);
static_assert(offsetof(JobControlBlock, output_user_data_b) == 56);
static_assert(offsetof(JobControlBlock, replace_callback) == 72);
static_assert(offsetof(JobControlBlock, registration) == 96);
static_assert(offsetof(JobControlBlock, status_section) == 160);
static_assert(offsetof(JobControlBlock, status_mutex) == 192);

}  // namespace zel::jc
