#pragma once
// 8-bit RGB and gray images and their PNG files (libpng).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orderdemo {

struct Image {
  int width = 0;
  int height = 0;
  int channels = 3;                // 3: RGB, 1: gray
  std::vector<std::uint8_t> data;  // rows top to bottom, no padding

  Image() = default;
  Image(int w, int h, int c) : width(w), height(h), channels(c), data(static_cast<std::size_t>(w) * h * c, 0) {}
  std::uint8_t* At(int x, int y) { return &data[(static_cast<std::size_t>(y) * width + x) * channels]; }
  const std::uint8_t* At(int x, int y) const {
    return &data[(static_cast<std::size_t>(y) * width + x) * channels];
  }
};

// 0, or -1 with the reason in *error.
int WritePng(const std::filesystem::path& file, const Image& image, std::string* error);
// Reads any PNG as 8-bit RGB; 0, or -1 with the reason in *error.
int ReadPngRgb(const std::filesystem::path& file, Image* image, std::string* error);

}  // namespace orderdemo
