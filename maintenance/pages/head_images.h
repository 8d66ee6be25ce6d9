#pragma once
// The nozzle check result record and the head status images that the head
// cleaning and nozzle check pages share.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace carepanel {

// Tag 7112: twelve counts of missing dots, two per head.
inline constexpr int kNozzleRecordSize = 48;
inline constexpr int kHeadCount = 6;

enum HeadImage { kHeadWhite, kHeadGray, kHeadGreen, kHeadYellow, kHeadRed, kHeadImageCount };
inline constexpr const char16_t* kHeadImageFiles[kHeadImageCount] = {
    u"Head_White.bmp", u"Head_Gray.bmp", u"Head_Green.bmp", u"Head_Yellow.bmp", u"Head_Red.bmp"};

// The sum of a head's two counts (head 0 to 5).
inline std::int64_t HeadValue(const std::uint8_t* record, int head) {
  std::int32_t a, b;
  std::memcpy(&a, record + 8 * head, 4);
  std::memcpy(&b, record + 8 * head + 4, 4);
  return static_cast<std::int64_t>(a) + b;
}

// Green for 0, yellow for 1 to 20, red for anything else.
inline HeadImage ImageOfHeadValue(std::int64_t value) {
  if (value == 0) return kHeadGreen;
  if (value >= 1 && value <= 20) return kHeadYellow;
  return kHeadRed;
}

// "<folder>/<file>" of the five images; false when the folder is unknown.
bool BuildHeadImagePaths(std::array<std::u16string, kHeadImageCount>& paths);

}  // namespace carepanel
