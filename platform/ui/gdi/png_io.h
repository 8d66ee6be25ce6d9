#pragma once
// PNG files through libpng: reading into a colour surface with its alpha,
// and writing any surface (PNG dumps).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/gdi/surface.h"

namespace zel::ui {

// A picture with coverage: alpha 255 opaque, 0 transparent.
struct RgbaImage {
  Surface color;
  std::vector<std::uint8_t> alpha;  // width x height, top row first
  bool has_alpha = false;   // some pixel is not opaque
  bool file_alpha = false;  // the file has an alpha channel or a transparency chunk
};

// Results are the DibResult codes (dib.h). max_pixels bounds width x height
// before anything is decoded.
int ReadPng(const void* data, std::size_t size, RgbaImage* out,
            std::size_t max_pixels = static_cast<std::size_t>(kMaxSide) * kMaxSide);
int ReadPngFile(const std::string& path, RgbaImage* out);
// Opaque RGB, or RGBA when an alpha plane is given (width x height bytes).
int WritePngFile(const std::string& path, const Surface& s, const std::vector<std::uint8_t>* alpha = nullptr);
bool IsPng(const void* data, std::size_t size);

// Reads a whole file of at most max_bytes; false when it cannot.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t max_bytes);

}  // namespace zel::ui
