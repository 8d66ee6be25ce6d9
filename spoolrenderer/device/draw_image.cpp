// Images: the source rectangle's rows of a picture copied into the form
// the rasterising module takes (RLE data decoded first), with palette and
// raster code.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "spoolrenderer/device/draw_internal.h"
#include "spoolrenderer/device/rle_decode.h"

namespace zel::dspl {
namespace {

constexpr std::size_t kHeader = 28;
constexpr std::uint64_t kMaxDecoded = 512ull << 20;
constexpr std::int64_t kMaxPatternSide = 16384;

struct Picture {
  unsigned kind = 0, compression = 0;
  std::int32_t width = 0, height = 0;  // height < 0: rows top down
  std::int64_t rows = 0;
  std::uint32_t stride = 0, palette_bytes = 0, pixel_bytes = 0;
  const std::uint8_t* palette = nullptr;
  const std::uint8_t* pixels = nullptr;
  bool bottom_up() const { return height > 0; }
};

int BitsOf(unsigned kind) {
  switch (kind) {
    case 0: return 1;
    case 1: return 4;
    case 2:
    case 3: return 8;
    case 5:
    case 6: return 24;
    default: return 0;
  }
}

// Header fields, checked against each other: the rows fit in the pixel
// bytes, RLE data only for the kinds that take it.
bool Parse(const std::uint8_t* data, Picture& p) {
  p.kind = Field<std::uint16_t>(data, 0);
  p.compression = Field<std::uint16_t>(data, 2);
  p.width = Field<std::int32_t>(data, 4);
  p.height = Field<std::int32_t>(data, 8);
  p.stride = Field<std::uint32_t>(data, 12);
  p.palette_bytes = Field<std::uint32_t>(data, 16);
  p.pixel_bytes = Field<std::uint32_t>(data, 20);
  p.rows = p.height < 0 ? -static_cast<std::int64_t>(p.height) : p.height;
  p.palette = data + kHeader;
  p.pixels = p.palette + p.palette_bytes;
  const int bits = BitsOf(p.kind);
  if (bits == 0 || p.width <= 0 || p.rows <= 0 || p.width > (1 << 20) || p.rows > (1 << 20)) return false;
  if (p.compression == 1 || p.compression == 2) {
    if ((p.compression == 1) != (p.kind == 2) || (p.compression == 2) != (p.kind == 1)) return false;
    const std::uint64_t stride = (static_cast<std::uint64_t>(p.width) * bits + 31) / 32 * 4;
    if (stride * static_cast<std::uint64_t>(p.rows) > kMaxDecoded) return false;
    p.stride = static_cast<std::uint32_t>(stride);
    return true;
  }
  if (p.compression != 0) return false;
  const std::uint64_t need = (static_cast<std::uint64_t>(p.width) * bits + 7) / 8;
  return p.stride >= need && static_cast<std::uint64_t>(p.stride) * static_cast<std::uint64_t>(p.rows) <= p.pixel_bytes;
}

// Memory rows [m0, m0 + h) of the picture, row m0 first; run-length
// encoded data decoded into decoded, those rows only.
const std::uint8_t* Rows(const Picture& p, std::int64_t m0, std::int64_t h, std::unique_ptr<std::uint8_t[]>& decoded) {
  if (p.compression == 0) return p.pixels + static_cast<std::size_t>(m0) * p.stride;
  decoded.reset(new std::uint8_t[static_cast<std::size_t>(p.stride) * static_cast<std::size_t>(h)]);
  DecodeRleRows(p.compression == 1 ? 8 : 4, p.pixels, p.pixel_bytes, p.width, static_cast<std::int32_t>(p.rows),
                p.bottom_up(), static_cast<std::int32_t>(m0), static_cast<std::int32_t>(h), decoded.get(), p.stride);
  return decoded.get();
}

std::uint32_t Entry(const Picture& p, std::size_t i) {
  if ((i + 1) * 4 > p.palette_bytes) return 0;
  return Field<std::uint32_t>(p.palette, i * 4);
}

// Source columns [x0, x0 + w) of the h rows from rows on into rows of the
// module's form.
void CopyRows(const Picture& p, const std::uint8_t* rows, std::int64_t x0, std::int64_t w, std::int64_t h,
              std::vector<std::uint8_t>& out, std::int32_t& row_bytes) {
  switch (p.kind) {
    case 0: row_bytes = static_cast<std::int32_t>((w + 7) / 8); break;
    case 1: row_bytes = static_cast<std::int32_t>((w + 1) / 2); break;
    case 2:
    case 3: row_bytes = static_cast<std::int32_t>(w); break;
    default: row_bytes = static_cast<std::int32_t>(w * 4); break;
  }
  out.assign(static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(h) + (p.kind == 3 ? 4 : 0), 0);
  for (std::int64_t y = 0; y < h; ++y) {
    const std::uint8_t* s = rows + static_cast<std::size_t>(y) * p.stride;
    std::uint8_t* o = out.data() + static_cast<std::size_t>(y) * row_bytes;
    switch (p.kind) {
      case 0:
        for (std::int64_t x = 0; x < w; ++x)
          if ((s[(x0 + x) / 8] >> (7 - (x0 + x) % 8)) & 1) o[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        break;
      case 1:
        for (std::int64_t x = 0; x < w; ++x) {
          const std::int64_t sx = x0 + x;
          const std::uint8_t v = (sx % 2 == 0) ? s[sx / 2] >> 4 : s[sx / 2] & 0x0F;
          o[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? v << 4 : v);
        }
        break;
      case 2:
      case 3: std::memcpy(o, s + x0, static_cast<std::size_t>(w)); break;
      case 5:
        for (std::int64_t x = 0; x < w; ++x) {
          const std::uint8_t* px = s + (x0 + x) * 3;
          o[4 * x] = px[2], o[4 * x + 1] = px[1], o[4 * x + 2] = px[0];
        }
        break;
      default:
        for (std::int64_t x = 0; x < w; ++x) {
          const std::uint8_t* px = s + (x0 + x) * 3;
          o[4 * x] = px[0], o[4 * x + 1] = px[1], o[4 * x + 2] = px[2];
        }
        break;
    }
  }
}

// An unscaled image in a band of a banded page is copied only where the
// band shows it (a row and column more on each side), so that a page of
// many bands does not copy the whole picture for each. false when nothing
// of it lies in the band.
bool CutToBand(const DsplDevice& d, std::int64_t s[4], std::int64_t dest[4]) {
  if (d.preview || d.page_mode != 2 || d.band_state == 1) return true;
  if (s[2] - s[0] != dest[2] - dest[0] || s[3] - s[1] != dest[3] - dest[1]) return true;
  const std::int64_t band[4] = {std::int64_t{d.band[0]} - d.sheet_origin[0] - 1,
                                std::int64_t{d.band[1]} - d.sheet_origin[1] - 1,
                                std::int64_t{d.band[2]} - d.sheet_origin[0] + 1,
                                std::int64_t{d.band[3]} - d.sheet_origin[1] + 1};
  if (band[0] >= band[2] || band[1] >= band[3]) return true;
  const std::int64_t cut[4] = {std::max(dest[0], band[0]), std::max(dest[1], band[1]), std::min(dest[2], band[2]),
                               std::min(dest[3], band[3])};
  if (cut[0] >= cut[2] || cut[1] >= cut[3]) return false;
  s[0] += cut[0] - dest[0], s[1] += cut[1] - dest[1];
  s[2] -= dest[2] - cut[2], s[3] -= dest[3] - cut[3];
  std::copy(cut, cut + 4, dest);
  return true;
}

int Image(DsplDevice& d, const std::uint8_t* rec, bool wide, const std::uint8_t* picture, const void* source) {
  const std::uint8_t rop = rec[2], second = rec[3];
  std::int32_t r[4];
  for (int i = 0; i < 4; ++i) r[i] = wide ? Field<std::int32_t>(rec, 4 + 4 * i) : Field<std::int16_t>(rec, 4 + 2 * i);
  const std::int64_t dw = static_cast<std::int64_t>(r[2]) - r[0], dh = static_cast<std::int64_t>(r[3]) - r[1];
  if (dw < INT32_MIN || dw > INT32_MAX || dh < INT32_MIN || dh > INT32_MAX) return 0;
  const BrushResult brush = SelectBrush(d, second != 0xAA);
  if (brush == BrushResult::kFailed) return 0;
  if (picture == nullptr) {
    if (brush == BrushResult::kHollow && rop != 0x00 && rop != 0xFF) return 1;
    if (d.raster.rectangle(r[0], r[1], static_cast<std::int32_t>(dw), static_cast<std::int32_t>(dh), d.instance) != 0)
      return 0;
    if (!SendRop(d, rop)) return 0;
    return d.raster.fill(1, d.instance) == 0 ? 1 : 0;
  }
  Picture p;
  if (!Parse(picture, p)) return 0;
  // The source rectangle, cut to the picture.
  std::int64_t s[4] = {0, 0, p.width, p.rows};
  if (source != nullptr) {
    const auto* b = static_cast<const std::uint8_t*>(source);
    for (int i = 0; i < 4; ++i) s[i] = wide ? Field<std::int32_t>(b, 4 * i) : Field<std::int16_t>(b, 2 * i);
  }
  s[0] = std::max<std::int64_t>(s[0], 0);
  s[1] = std::max<std::int64_t>(s[1], 0);
  s[2] = std::min<std::int64_t>(s[2], p.width);
  s[3] = std::min<std::int64_t>(s[3], p.rows);
  if (s[2] <= s[0] || s[3] <= s[1]) return 1;
  std::int64_t dest[4] = {r[0], r[1], r[0] + dw, r[1] + dh};
  if (!CutToBand(d, s, dest)) return 1;
  const std::int64_t sw = s[2] - s[0], sh = s[3] - s[1];
  const std::int64_t first = p.bottom_up() ? p.rows - s[3] : s[1];
  std::unique_ptr<std::uint8_t[]> decoded;
  const std::uint8_t* rows = Rows(p, first, sh, decoded);
  std::vector<std::uint8_t> buffer;
  std::int32_t row_bytes = 0;
  CopyRows(p, rows, s[0], sw, sh, buffer, row_bytes);
  int bits = BitsOf(p.kind);
  if (p.kind <= 2) {
    const std::size_t n = p.kind == 0 ? 2 : p.kind == 1 ? 16 : 256;
    std::vector<std::uint32_t> pal(n);
    for (std::size_t i = 0; i < n; ++i) pal[i] = Entry(p, i);
    if (d.raster.palette(pal.data(), static_cast<std::int32_t>(n), d.instance) != 0) return 0;
  } else if (p.kind == 3) {
    bits = kRasterGrey;
  }
  if (!SendRop(d, rop)) return 0;
  const std::int32_t h = static_cast<std::int32_t>(p.bottom_up() ? sh : -sh);
  return d.raster.image(buffer.data(), static_cast<std::int32_t>(sw), h, row_bytes, bits,
                        static_cast<std::int32_t>(dest[0]), static_cast<std::int32_t>(dest[1]),
                        static_cast<std::int32_t>(dest[2] - dest[0]), static_cast<std::int32_t>(dest[3] - dest[1]),
                        d.instance) == 0
             ? 1
             : 0;
}

int ImageEntry(JobConContext* job, const std::uint8_t* rec, const std::uint8_t* picture, const void* source, bool wide) {
  DsplDevice* d = DeviceOf(job);
  if (d == nullptr || d->instance == nullptr || rec == nullptr) return 0;
  try {
    return Image(*d, rec, wide, picture, source);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

int Image16Entry(JobConContext* job, const std::uint8_t* rec, const std::uint8_t* picture, const void* source,
                 const std::uint8_t*, DsplDevice*) {
  return ImageEntry(job, rec, picture, source, false);
}

int Image32Entry(JobConContext* job, const std::uint8_t* rec, const std::uint8_t* picture, const void* source,
                 const std::uint8_t*, DsplDevice*) {
  return ImageEntry(job, rec, picture, source, true);
}

bool PictureToWords(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out, int& width,
                    int& height) {
  if (size < kHeader) return false;
  Picture p;
  if (!Parse(data, p) || p.kind == 0 || p.kind == 3) return false;
  if (kHeader + static_cast<std::uint64_t>(p.palette_bytes) + p.pixel_bytes > size) return false;
  if (static_cast<std::uint64_t>(p.width) * static_cast<std::uint64_t>(p.rows) > (1u << 22)) return false;
  // The rasterising module refuses a pattern with a side over 16384 pixels
  // (as the device refuses such 8-bit patterns): such a picture is refused
  // before its pixels are made (RLE data of a few bytes may claim it).
  if (p.width > kMaxPatternSide || p.rows > kMaxPatternSide) return false;
  std::unique_ptr<std::uint8_t[]> decoded;
  const std::uint8_t* rows = Rows(p, 0, p.rows, decoded);
  out.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.rows) * 4, 0);
  // Red, green, blue and the zero byte of a colour in memory order.
  auto word = [](std::uint32_t bgr) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(bgr >> 16), static_cast<std::uint8_t>(bgr >> 8),
                               static_cast<std::uint8_t>(bgr), 0};
    std::uint32_t w;
    std::memcpy(&w, b, 4);
    return w;
  };
  // The words of the palette's entries, and for four bits those of both
  // pixels of each byte.
  std::uint32_t table[256] = {};
  std::uint64_t pairs[256] = {};
  if (p.kind == 1 || p.kind == 2)
    for (std::size_t i = 0; i < (p.kind == 1 ? 16u : 256u); ++i) table[i] = word(Entry(p, i));
  if (p.kind == 1)
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint32_t two[2] = {table[i >> 4], table[i & 0x0F]};
      std::memcpy(&pairs[i], two, 8);
    }
  const std::size_t w = static_cast<std::size_t>(p.width);
  const std::size_t used = p.kind == 1 ? (w + 1) / 2 : p.kind == 2 ? w : 3 * w;
  const std::uint8_t* last = nullptr;
  for (std::int64_t y = 0; y < p.rows; ++y) {
    const std::uint8_t* s = rows + static_cast<std::size_t>(p.bottom_up() ? p.rows - 1 - y : y) * p.stride;
    std::uint8_t* o = out.data() + static_cast<std::size_t>(y) * w * 4;
    // A row the same as the one above (decoded RLE rows are often blank)
    // makes the same words.
    if (last != nullptr && std::memcmp(s, last, used) == 0) {
      std::memcpy(o, o - w * 4, w * 4);
      continue;
    }
    last = s;
    std::size_t x = 0;
    if (p.kind == 1) {
      // Eight pixels a step, then the rest.
      for (; x + 8 <= w; x += 8, o += 32, s += 4) {
        std::memcpy(o, &pairs[s[0]], 8);
        std::memcpy(o + 8, &pairs[s[1]], 8);
        std::memcpy(o + 16, &pairs[s[2]], 8);
        std::memcpy(o + 24, &pairs[s[3]], 8);
      }
      for (std::size_t k = 0; x < w; ++x, ++k, o += 4)
        std::memcpy(o, &table[k % 2 == 0 ? s[k / 2] >> 4 : s[k / 2] & 0x0F], 4);
    } else if (p.kind == 2) {
      for (; x + 8 <= w; x += 8, o += 32, s += 8) {
        std::memcpy(o, &table[s[0]], 4);
        std::memcpy(o + 4, &table[s[1]], 4);
        std::memcpy(o + 8, &table[s[2]], 4);
        std::memcpy(o + 12, &table[s[3]], 4);
        std::memcpy(o + 16, &table[s[4]], 4);
        std::memcpy(o + 20, &table[s[5]], 4);
        std::memcpy(o + 24, &table[s[6]], 4);
        std::memcpy(o + 28, &table[s[7]], 4);
      }
      for (; x < w; ++x, o += 4, ++s) std::memcpy(o, &table[s[0]], 4);
    } else {
      for (; x < w; ++x, o += 4, s += 3) {
        const std::uint32_t v = word(p.kind == 5 ? s[0] | (s[1] << 8) | (s[2] << 16) : s[2] | (s[1] << 8) | (s[0] << 16));
        std::memcpy(o, &v, 4);
      }
    }
  }
  width = p.width;
  height = static_cast<int>(p.rows);
  return true;
}

}  // namespace zel::dspl
