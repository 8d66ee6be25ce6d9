#pragma once
// Helpers of the BMP image tests: grey pictures as plain top-down arrays,
// copied into and out of a CBmpFile, and raw BMP files built byte by byte.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "scancorrect/common/bmp_file.h"

namespace bmptest {

// A grey picture, row 0 at the top.
struct Grey {
  std::uint32_t w = 0, h = 0;
  std::vector<std::uint8_t> px;
  std::uint8_t at(std::int64_t x, std::int64_t y) const { return px[static_cast<std::size_t>(y * w + x)]; }
  bool operator==(const Grey&) const = default;
};

inline Grey RandomGrey(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  Grey g{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h)};
  for (auto& v : g.px) v = static_cast<std::uint8_t>(rng());
  return g;
}

inline void Fill(scancorrect::CBmpFile& img, const Grey& g) {
  for (std::uint32_t y = 0; y < g.h; ++y)
    for (std::uint32_t x = 0; x < g.w; ++x) *img.GetPixelAddress(x, y) = g.at(x, y);
}

inline Grey ToGrey(const scancorrect::CBmpFile& img) {
  Grey g{img.GetWidth(), static_cast<std::uint32_t>(img.GetHeight()), {}};
  for (std::uint32_t y = 0; y < g.h; ++y)
    for (std::uint32_t x = 0; x < g.w; ++x) g.px.push_back(*img.GetPixelAddress(x, y));
  return g;
}

inline void Put(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// A BMP file of the given header values; pixel rows of stride × |height|
// bytes of value `fill` after 54 + 4 × entries bytes, truncated to
// `length` when that is not npos.
struct RawBmp {
  std::uint32_t bits = 8, width = 3, compression = 0, colours_used = 0, stored_offset = 1078;
  std::int32_t height = 2;
  std::string signature = "BM";
  std::uint8_t fill = 0x11;
  std::size_t length = std::string::npos;

  std::string Bytes() const {
    const std::uint32_t entries = bits == 8 ? (colours_used ? colours_used : 256) : 0;
    const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) & ~std::size_t{3};
    const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
    const std::size_t full = 54 + 4 * entries + stride * rows;
    const std::size_t size = length == std::string::npos ? full : std::max<std::size_t>(length, 54);
    std::string s(std::min<std::size_t>(size, 54 + 4 * entries), '\0');
    s.append(size - s.size(), static_cast<char>(fill));
    s.replace(0, 2, signature.substr(0, 2));
    Put(s, 2, static_cast<std::uint32_t>(full), 4);
    Put(s, 10, stored_offset, 4);
    Put(s, 14, 40, 4);
    Put(s, 18, width, 4);
    Put(s, 22, static_cast<std::uint32_t>(height), 4);
    Put(s, 26, 1, 2);
    Put(s, 28, bits, 2);
    Put(s, 30, compression, 4);
    Put(s, 46, colours_used, 4);
    if (length != std::string::npos) s.resize(length);
    return s;
  }
};

}  // namespace bmptest
