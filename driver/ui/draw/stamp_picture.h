#pragma once
// The stamp mark's picture for the pages: the stamp's bitmap (a file, a
// bitmap of the common module, or a text stamp rendered into a file)
// reduced to a thumbnail of at most 128 x 128 pixels with 2 or 256
// colours, kept in a ".SWB" cache file beside the stamp data, and the
// coloured, density-adjusted copy the pages draw. Both live in the
// session (stampSource, stampPicture, stampSize) until the next
// preparation or the session's end.
#include <cstdint>
#include <fstream>

#include "platform/ui/gdi/gdi_types.h"

class CComGroup;

namespace stamp {

// Results of LoadStampPicture.
enum : short {
  kLoaded = 0,
  kTooLarge = 1,     // bitmap file above kMaxFileBytes
  kNoMemory = 2,
  kCannotOpen = 3,   // missing, or its file header cut short
  kNotABitmap = 4,   // not "BM", or a header, size or layout refused
  kNoResource = 5,   // the common module has no such bitmap
  kReadError = 6,
};

inline constexpr std::uint64_t kMaxFileBytes = 0xF00000;  // 15 MiB
inline constexpr int kThumbnailSide = 128;
inline constexpr int kTooLargeText = 16406, kErrorCaption = 8025;
// Bitmap resources of the common module: type 16000, name 16001 + index.
inline constexpr int kResourceType = 16000, kResourceFirst = 16001;
// Names of the built-in stamps' bitmap files in the language module.
inline constexpr int kBuiltInFileNames = 16120;

}  // namespace stamp

// Loads the current stamp's picture into the session; a bitmap file over
// the limit is refused with a message. Without a picture the stamp mark
// settings go back to their defaults. Always 1.
int PrepareStampPicture(CComGroup* group);
// The stamp's thumbnail into the session's stampSource (and a zeroed
// stampPicture of the same size); the results of stamp::.
short LoadStampPicture(CComGroup* group, const char16_t* path, std::uint32_t capacity, std::uint32_t index);
// Opens the cache file of a built-in stamp: 1 with the stream open.
int OpenCachedStamp(CComGroup* group, std::uint32_t index, std::ifstream* file);
// The cached thumbnail into stampPicture: its size, 0 when the cache is
// missing, stale (the bitmap file's size or time changed) or refused.
std::uint32_t ReadCache(CComGroup* group, std::uint32_t index, const char16_t* path);
// Writes stampPicture (size bytes) as the cache of that bitmap file.
int WriteCache(CComGroup* group, std::uint32_t size, const char16_t* path);
// Replaces stampPicture by its thumbnail in 1 or 8 bits per pixel and
// caches it; the new size, 0 on failure (stampPicture kept).
std::uint32_t MakeThumbnail(CComGroup* group, int bits, const char16_t* path, std::uint32_t capacity);
// stampPicture from stampSource in the stamp's colour and density; the
// stamp's aspect ratio into the settings.
void AdjustStampPicture(CComGroup* group);
// Bytes between a DIB header and its colour table's end: masks or entries.
std::uint32_t ColorTableBytes(const zel::ui::BITMAPINFOHEADER* header);
void ShowBmpTooLarge(CComGroup* group);
