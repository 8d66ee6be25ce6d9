#pragma once
// Pictures (28-byte head, colour table, pixels) as the page records and
// watermark files carry them; their conversion to 24 bits, palette
// expansion, density and tint, colour class; the raster operation table.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace zel::jc {

inline constexpr std::uint32_t kPictureHead = 28;
inline constexpr std::uint32_t kPicOwnsCopy = 0x80000000u, kPicPaletteExpanded = 0x20000000u;
// Load mode flags.
inline constexpr std::uint32_t kLoadExpandPalette = 0x1, kLoadPrivateCopy = 0x2;

struct Picture {
  std::uint8_t* data = nullptr;  // into the page, or into owned
  std::uint64_t size = 0;
  std::uint32_t flags = 0;
  std::vector<std::uint8_t> owned;
  bool Present() const { return data != nullptr; }
  void Clear() {
    data = nullptr;
    size = 0;
    flags = 0;
    owned.clear();
  }
  void Own(std::vector<std::uint8_t> bytes) {
    owned = std::move(bytes);
    data = owned.data();
    size = owned.size();
    flags |= kPicOwnsCopy;
  }
};

// True when the head's sizes fit within size bytes and describe rows that
// the pixel data holds.
bool PictureFits(const std::uint8_t* data, std::uint64_t size);

// From picture bytes in a record (they may be changed in place: a 32-bit
// picture without a private copy). No data when they do not fit.
void LoadPictureFromRecord(Picture& pic, std::uint8_t* data, std::uint64_t size, std::uint32_t mode);
// From a file: refused at 4 GiB and more; deleted after a good read when asked.
void LoadPictureFromFile(Picture& pic, const std::filesystem::path& file, bool delete_after);

// 16 and 32 bits to 24 (kind 5): 1 when converted, else 0.
int PictureTo24(Picture& pic);
// Eight-bit palette pixels to blue, green, red rows: 1.
int ExpandPalette(Picture& pic);
// Every component v becomes 255 - (255 - v) x density / 100; with tint,
// pure black becomes the colour (0x00BBGGRR) treated the same way.
void DensityAndTint(Picture& pic, int density, std::uint32_t colour, bool tint);
// 0 when the operation does not use the source; else the class bits
// 0x4000 colour, 0x2000 two-level, 0x1000 grey, 0x8000 few entries.
std::uint32_t ColourClass(const Picture& pic, std::uint8_t rop);
// Operand bits 0-2 (pattern, source, destination) and class bits 16-20.
std::uint32_t RopInfo(std::uint8_t rop);

}  // namespace zel::jc
