#pragma once
// The rows of the parameter table and the selector values they assume.
//
// A halftoning job of the staged papers selects its row with:
//   media index       = the paper's media type (its print correction ID):
//                       1 glossy (papers 0x00 and 0x30), 2 luster (0x10),
//                       3 matte (0x20)
//   halftone method   = 3 ("DB", the block engine)
//   ink-set code      = 3 (six inks: codes 1 2 3 0 4 5, black slot code 0)
//   resolutions       = the mode's print resolution: 720 x 720 (mode 1) or
//                       1440 x 720 (mode 2)
//   output bit code   = 2 (two bits per dot, three dot sizes)
//   document type     = 6 ("PHOTO"), sub-type 0
// Rows name no ink weight table ("INK-ID" -1) and no halftone table
// ("HT-ID" 0): the level curves come with the dot-size tables.
#include <cstdint>
#include <string>

namespace zel::screentables {

inline constexpr int kHalftoneMethod = 3;
inline constexpr int kInkSetCode = 3;
inline constexpr int kOutputBitCode = 2;
inline constexpr int kDocumentType = 6;
inline constexpr int kSubType = 0;

// Table ids.
inline constexpr std::uint32_t kDotSize720 = 210;
inline constexpr std::uint32_t kDotSize1440 = 211;
inline constexpr std::uint32_t kDotSizeMatte = 220;
inline constexpr std::uint32_t kColourGlossy = 410;
inline constexpr std::uint32_t kColourLuster = 411;
inline constexpr std::uint32_t kColourMatte = 420;
inline constexpr std::uint32_t kScreen720 = 666;
inline constexpr std::uint32_t kScreen1440 = 669;
inline constexpr std::uint32_t kStartOffsets = 695;

struct ParameterRow {
  int media_index;
  const char* media_name;
  int horizontal_resolution;
  int vertical_resolution;
  std::uint32_t colour_table;  // also the row key
  std::uint32_t dot_size_table;
  std::uint32_t screen;
};

inline constexpr ParameterRow kParameterRows[] = {
    {1, "GLOSSY", 720, 720, kColourGlossy, kDotSize720, kScreen720},
    {1, "GLOSSY", 1440, 720, kColourGlossy, kDotSize1440, kScreen1440},
    {2, "LUSTER", 720, 720, kColourLuster, kDotSize720, kScreen720},
    {2, "LUSTER", 1440, 720, kColourLuster, kDotSize1440, kScreen1440},
    {3, "MATTE", 720, 720, kColourMatte, kDotSizeMatte, kScreen720},
    {3, "MATTE", 1440, 720, kColourMatte, kDotSizeMatte, kScreen1440},
};

// Monochrome jobs (document type 7, "GRAY") print a gray image with the
// whole ink set: ink set 9 (eight inks) or 16 (ten inks). The ink set is no
// match column, so the sub-type names the ink count (8 or 10) and picks the
// row whose gray-to-ink table has that many inks. Halftone method 1 ("ED")
// diffuses planes 4 to 6 and dithers the others by the matrix; method 3
// ("DB") dithers every plane. Two bits per dot.
inline constexpr int kMonoDocumentType = 7;
inline constexpr int kMonoInkSet8 = 9;
inline constexpr int kMonoInkSet10 = 16;
inline constexpr std::uint32_t kMonoDotSize = 230;
inline constexpr std::uint32_t kMonoInk8 = 780;
inline constexpr std::uint32_t kMonoInk10 = 781;

struct MonoParameterRow {
  const char* halftone;  // "ED" or "DB"
  int media_index;
  const char* media_name;
  int horizontal_resolution;
  int vertical_resolution;
  int inks;               // also the sub-type
  std::uint32_t ink_table;  // the row key
  std::uint32_t screen;
};

// Diffusion needs a kernel set for the resolutions (720 x 720, 1440 x 720):
// 720 x 1440 is dithered by the matrix ("DB").
inline constexpr MonoParameterRow kMonoParameterRows[] = {
    {"ED", 1, "GLOSSY", 720, 720, 8, kMonoInk8, kScreen720},
    {"ED", 1, "GLOSSY", 1440, 720, 8, kMonoInk8, kScreen1440},
    {"ED", 1, "GLOSSY", 720, 720, 10, kMonoInk10, kScreen720},
    {"ED", 1, "GLOSSY", 1440, 720, 10, kMonoInk10, kScreen1440},
    {"ED", 2, "LUSTER", 720, 720, 8, kMonoInk8, kScreen720},
    {"ED", 2, "LUSTER", 720, 720, 10, kMonoInk10, kScreen720},
    {"ED", 3, "MATTE", 720, 720, 8, kMonoInk8, kScreen720},
    {"ED", 3, "MATTE", 720, 720, 10, kMonoInk10, kScreen720},
    {"DB", 1, "GLOSSY", 720, 720, 8, kMonoInk8, kScreen720},
    {"DB", 1, "GLOSSY", 720, 720, 10, kMonoInk10, kScreen720},
    {"DB", 1, "GLOSSY", 720, 1440, 8, kMonoInk8, kScreen720},
    {"DB", 1, "GLOSSY", 720, 1440, 10, kMonoInk10, kScreen720},
};

// The text of table 0.
std::string ParameterTableText();

}  // namespace zel::screentables
