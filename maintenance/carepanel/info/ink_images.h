#pragma once
// The ink pictures of the printer information window: bitmap files of the
// image folder combined into per-printer files of the temporary folder,
// and the level bar drawn into a copy of the cartridge picture.
#include <cstdint>
#include <string>

namespace carepanel {

// Steps on bitmap files of equal size and depth; each opens its inputs for
// reading and its output for writing and writes nothing when one of them
// cannot be opened. False then.
enum class BitmapStep { And, Or, Select };
bool CombineBitmapFiles(BitmapStep step, const std::u16string& first, const std::u16string& second,
                        const std::u16string& output);
// Every black pixel of the source becomes the colour (a COLORREF), every
// other pixel black.
bool FillBitmapFile(const std::u16string& source, std::uint32_t colour, const std::u16string& output);

// A copy of the cartridge picture with a bar of the colour (blue, green,
// red) in columns 3 to 25 of the stored rows 3 to 3 + level * 78 / 100
// (at most 78); no bar for a level of 0 or less. False when a file cannot
// be opened or the picture is not 8, 24 or 32 bits per pixel or too small.
inline constexpr int kInkBarFirstColumn = 3;
inline constexpr int kInkBarLastColumn = 25;
inline constexpr int kInkBarFirstRow = 3;
inline constexpr int kInkBarRows = 79;
bool BuildInkLevelImage(const std::u16string& cartridge, const std::u16string& output, const std::uint8_t bgr[3],
                        int level);

}  // namespace carepanel
