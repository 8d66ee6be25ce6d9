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

#include "driver/ui/draw/stamp_bitmap.h"

class CComGroup;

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
void ShowBmpTooLarge(CComGroup* group);
