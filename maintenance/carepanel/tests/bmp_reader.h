#pragma once
// A reader of Windows bitmap files of 24 or 32 bits per pixel for the
// tests: the pixel of a column and stored row, independent of the code
// that wrote the file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace carepaneltest {

struct Bmp {
  int width = 0, height = 0, bits = 0;
  std::size_t offset = 0, stride = 0;
  std::vector<std::uint8_t> bytes;

  static Bmp Read(const std::filesystem::path& path) {
    Bmp b;
    std::ifstream in(path, std::ios::binary);
    b.bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (b.bytes.size() < 54 || b.bytes[0] != 'B' || b.bytes[1] != 'M') return Bmp{};
    auto u32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(b.bytes[at] | (b.bytes[at + 1] << 8) | (b.bytes[at + 2] << 16) |
                                        (b.bytes[at + 3] << 24));
    };
    b.offset = u32(10);
    b.width = static_cast<int>(u32(18));
    b.height = static_cast<int>(u32(22));
    b.bits = b.bytes[28];
    b.stride = (static_cast<std::size_t>(b.width) * (b.bits / 8) + 3) / 4 * 4;
    return b;
  }
  bool Valid() const { return (bits == 24 || bits == 32) && offset + stride * height <= bytes.size(); }
  // Red, green, blue of the pixel at the column of the stored row.
  std::uint32_t Rgb(int x, int row) const {
    const std::uint8_t* p = &bytes[offset + stride * row + static_cast<std::size_t>(x) * (bits / 8)];
    return (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
  }
};

}  // namespace carepaneltest
