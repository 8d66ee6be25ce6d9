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

// The skin keys of the head pictures (heads 1 to 6) and of the head
// numbers ("StrHead0" is the all-heads label of the nozzle check page).
inline constexpr const char16_t* kHeadPictureKeys[kHeadCount] = {u"BmpHead1", u"BmpHead2", u"BmpHead3",
                                                                 u"BmpHead4", u"BmpHead5", u"BmpHead6"};
inline constexpr const char16_t* kHeadNumberKeys[kHeadCount + 1] = {
    u"StrHead0", u"StrHead1", u"StrHead2", u"StrHead3", u"StrHead4", u"StrHead5", u"StrHead6"};

// "<folder>/<file>" of the five images; false when the folder is unknown.
bool BuildHeadImagePaths(std::array<std::u16string, kHeadImageCount>& paths);

class CMaintenanceOrderPage;
// One image into the six head pictures of a page; false at the first that
// cannot be loaded.
bool ShowAllHeads(CMaintenanceOrderPage& page, const int (&pictures)[kHeadCount],
                  const std::array<std::u16string, kHeadImageCount>& paths, HeadImage image, const char* method);

}  // namespace carepanel
