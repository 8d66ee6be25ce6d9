#pragma once
// Helpers of the BMP image tests: grey pictures as plain top-down arrays,
// copied into and out of a CBmpFile, and raw BMP files built byte by byte.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scancorrect/common/bmp_file.h"

namespace bmptest {

// A picture of either form, closed and deleted at its end.
struct Closer {
  template <class Bmp>
  void operator()(Bmp* p) const {
    p->Close();
    delete p;
  }
};
template <class Bmp>
using Owned = std::unique_ptr<Bmp, Closer>;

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

// A BMP file of the given header values: a `header_size`-byte information
// header, a grey-ramp palette of the entries of an 8-bit file, then pixel
// rows of stride × |height| bytes of value `fill`, truncated to `length`
// when that is not npos. The stored pixel offset is where the rows start
// unless `stored_offset` says otherwise.
struct RawBmp {
  static constexpr std::uint32_t kWhereTheRowsStart = 0xFFFFFFFF;
  std::uint32_t bits = 8, width = 3, compression = 0, colours_used = 0, stored_offset = kWhereTheRowsStart;
  std::uint32_t header_size = 40;
  std::int32_t height = 2;
  std::string signature = "BM";
  std::uint8_t fill = 0x11;
  std::size_t length = std::string::npos;

  std::string Bytes() const {
    const std::uint32_t entries = bits == 8 ? (colours_used ? colours_used : 256) : 0;
    const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) & ~std::size_t{3};
    const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
    const std::size_t rows_at = 14 + header_size + 4 * static_cast<std::size_t>(std::min<std::uint32_t>(entries, 256));
    const std::size_t full = rows_at + stride * rows;
    const std::size_t size = length == std::string::npos ? full : std::max<std::size_t>(length, rows_at);
    std::string s(rows_at, '\0');
    s.append(size - s.size(), static_cast<char>(fill));
    s.replace(0, 2, signature.substr(0, 2));
    Put(s, 2, static_cast<std::uint32_t>(full), 4);
    Put(s, 10, stored_offset == kWhereTheRowsStart ? static_cast<std::uint32_t>(rows_at) : stored_offset, 4);
    Put(s, 14, header_size, 4);
    Put(s, 18, width, 4);
    Put(s, 22, static_cast<std::uint32_t>(height), 4);
    Put(s, 26, 1, 2);
    Put(s, 28, bits, 2);
    Put(s, 30, compression, 4);
    Put(s, 46, colours_used, 4);
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(entries, 256); ++i)
      for (int k = 0; k < 3; ++k) s[14 + header_size + 4 * i + k] = static_cast<char>(i);
    if (length != std::string::npos) s.resize(length);
    return s;
  }
};

}  // namespace bmptest
