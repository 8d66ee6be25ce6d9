#include "printdata/bandfeeder/band_lines.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zel::bandfeeder {
namespace {

// A curve that bends away from identity by at most `bend` in the middle:
// v + bend * v * (255 - v) / 16256, non-decreasing from 0 to 255.
constexpr std::array<std::uint8_t, 256> Bent(int bend) {
  std::array<std::uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = static_cast<std::uint8_t>(v + bend * v * (255 - v) / 16256);
  return t;
}

constexpr std::array<std::uint8_t, 256> kPreference[2][2] = {
    {Bent(-6), Bent(11)},  // mode 1
    {Bent(-3), Bent(5)},   // mode 2
};

// Offset of the first of the three colour bytes of a pixel.
int ColourOffset(std::int32_t src_format) { return src_format == 3 ? 1 : 0; }

}  // namespace

int SourceBytesPerPixel(std::int32_t src_format) {
  switch (src_format) {
    case 0: return 1;
    case 1: case 2: return 3;
    case 3: case 4: case 7: return 4;
    case 6: return 6;
    case 12: return 5;
    default: return 0;
  }
}

AuxSource AuxSourceOf(std::int32_t src_format) {
  switch (src_format) {
    case 1: case 2: return AuxSource::Bitmap;
    case 3: return AuxSource::FirstByte;
    case 7: return AuxSource::FourthByte;
    default: return AuxSource::None;
  }
}

std::vector<SourceLine> LayOutBand(const BandShape& shape, const BandRect& clip_in, const BandRect& band,
                                   const BandBitmap& bitmap, const BandBitmap* aux, std::int32_t border) {
  std::vector<SourceLine> lines;
  const std::int32_t bpp = shape.bytes_per_pixel;
  const std::int32_t b = std::max(border, 0);
  const std::int32_t band_width = band.right - band.left;
  const std::int32_t band_height = band.bottom - band.top;
  if (band_width <= 0 || band_height <= 0 || bpp <= 0) return lines;
  const BandRect clip = shape.whole_band ? BandRect{0, 0, band_width, band_height} : clip_in;
  // Image columns (the frame left out) and bitmap rows of the band.
  const std::int32_t image_width = band_width - 2 * b;
  const std::int32_t left = std::max(clip.left - b, 0);
  std::int32_t right = std::min(clip.right - b, image_width);
  if (!shape.rotate) right = std::min(right, shape.print_width);
  std::int32_t top = std::max(clip.top, 0);
  const std::int32_t bottom = std::min(clip.bottom, band_height);
  if (band.top == 0) top = std::max(top, b);
  if (right <= left || bottom <= top) return lines;
  const auto row_at = [&](std::int32_t r) {
    return bitmap.bits + static_cast<std::ptrdiff_t>(r) * bitmap.bytes_per_line;
  };
  const auto aux_at = [&](std::int32_t r) {
    return aux && aux->bits ? aux->bits + static_cast<std::ptrdiff_t>(r) * aux->bytes_per_line : nullptr;
  };
  const auto page_line = [&](std::int32_t r) { return static_cast<std::int64_t>(band.top) + r - b; };

  if (!shape.rotate) {
    // Rows whose page line lies on the page; reversed within that range.
    std::int32_t first = top, last = bottom;
    while (first < last && page_line(first) < 0) ++first;
    while (last > first && page_line(last - 1) >= shape.print_height) --last;
    lines.reserve(static_cast<std::size_t>(last - first));
    for (std::int32_t r = first; r < last; ++r) {
      const std::int32_t from = shape.reverse ? first + last - 1 - r : r;
      // Mirrored: page column x shows image column image_width - 1 - x.
      const std::int32_t column = shape.mirror ? image_width - 1 - left : left;
      SourceLine line;
      line.first = row_at(from) + static_cast<std::ptrdiff_t>(b + column) * bpp;
      line.step = shape.mirror ? -bpp : bpp;
      if (const std::uint8_t* a = aux_at(from)) {
        line.aux = a + b + column;
        line.aux_step = shape.mirror ? -1 : 1;
      }
      line.width = right - left;
      line.x = left;
      line.y = page_line(r);
      lines.push_back(line);
    }
    return lines;
  }

  // Rotating kind: one line per image column, read from the bottom row up
  // (top down when mirrored) and ended by a white pixel.
  const std::int32_t height = bottom - top;
  const auto line_of = [&](std::int32_t c) { return static_cast<std::int64_t>(band.left) + c; };
  std::int32_t first = left, last = right;
  while (first < last && line_of(first) < 0) ++first;
  while (last > first && line_of(last - 1) >= shape.print_height) --last;
  const std::int32_t row_begin = band.top == 0 ? b : 0;
  const std::int32_t x = shape.mirror ? top - row_begin : band_height - bottom;
  const std::int32_t width = std::min(height, shape.print_width - x);
  if (width <= 0) return lines;
  const std::int32_t from = shape.mirror ? top : bottom - 1;
  const std::ptrdiff_t step =
      shape.mirror ? bitmap.bytes_per_line : -static_cast<std::ptrdiff_t>(bitmap.bytes_per_line);
  lines.reserve(static_cast<std::size_t>(last - first));
  for (std::int32_t c = first; c < last; ++c) {
    const std::int32_t column = shape.reverse ? first + last - 1 - c : c;
    SourceLine line;
    line.first = row_at(from) + static_cast<std::ptrdiff_t>(b + column) * bpp;
    line.step = step;
    if (const std::uint8_t* a = aux_at(from)) {
      line.aux = a + b + column;
      line.aux_step = shape.mirror ? aux->bytes_per_line : -static_cast<std::ptrdiff_t>(aux->bytes_per_line);
    }
    line.x = x;
    line.width = width;
    line.tail = x + width < shape.print_width;
    line.y = line_of(c);
    lines.push_back(line);
  }
  return lines;
}

void GatherLine(const SourceLine& line, std::int32_t bpp, std::int32_t src_format, std::uint8_t* out,
                std::uint8_t* aux_out) {
  const AuxSource source = AuxSourceOf(src_format);
  const std::uint8_t* px = line.first;
  const std::uint8_t* a = line.aux;
  for (std::int32_t i = 0; i < line.width; ++i) {
    std::memcpy(out + static_cast<std::ptrdiff_t>(i) * bpp, px, static_cast<std::size_t>(bpp));
    if (aux_out) {
      switch (source) {
        case AuxSource::Bitmap: aux_out[i] = a ? *a : 0; break;
        case AuxSource::FirstByte: aux_out[i] = px[0]; break;
        case AuxSource::FourthByte: aux_out[i] = px[3]; break;
        case AuxSource::None: aux_out[i] = 0; break;
      }
    }
    px += line.step;
    if (a) a += line.aux_step;
  }
  if (line.tail) {
    std::uint8_t* white = out + static_cast<std::ptrdiff_t>(line.width) * bpp;
    std::memset(white, 255, static_cast<std::size_t>(bpp));
    if (src_format == 3) white[0] = 0;
    if (src_format == 4 || src_format == 7) white[3] = 0;
    if (aux_out) aux_out[line.width] = 0;
  }
}

std::uint8_t GrayOf(const std::uint8_t* px, std::int32_t src_format) {
  if (src_format == 0) return px[0];
  if (src_format == 4) return px[3];
  const std::uint8_t* c = px + ColourOffset(src_format);
  if (src_format == 2) return static_cast<std::uint8_t>((30 * c[2] + 59 * c[1] + 11 * c[0]) / 100);
  return static_cast<std::uint8_t>((30 * c[0] + 59 * c[1] + 11 * c[2]) / 100);
}

std::int32_t ReduceToGray(const std::uint8_t* in, std::int32_t width, std::int32_t src_format,
                          std::int32_t alignment, std::uint8_t* out) {
  const int bpp = SourceBytesPerPixel(src_format);
  for (std::int32_t x = 0; x < width; ++x) out[x] = GrayOf(in + static_cast<std::ptrdiff_t>(x) * bpp, src_format);
  const std::int32_t unit = std::max(alignment, 1);
  const std::int32_t padded = (width / unit + 1) * unit;
  std::memset(out + width, src_format == 4 ? 0 : 255, static_cast<std::size_t>(padded - width));
  return padded;
}

bool ExpandGray(const std::uint8_t* gray, const std::uint8_t* aux, std::int32_t width, std::int32_t src_format,
                std::uint8_t* out) {
  for (std::int32_t x = 0; x < width; ++x) {
    const std::uint8_t g = gray[x];
    const std::uint8_t a = aux ? aux[x] : 0;
    switch (src_format) {
      case 1: case 2: out[0] = out[1] = out[2] = g, out += 3; break;
      case 3: out[0] = a, out[1] = out[2] = out[3] = g, out += 4; break;
      case 4: out[0] = out[1] = out[2] = g, out[3] = 0, out += 4; break;
      case 7: out[0] = out[1] = out[2] = g, out[3] = a, out += 4; break;
      default: return false;
    }
  }
  return true;
}

const std::uint8_t* PreferenceCurve(int mode, int which) {
  if (mode < 1 || mode > 2 || which < 0 || which > 1) return nullptr;
  return kPreference[mode - 1][which].data();
}

void ApplyColourPreference(std::uint8_t* pixels, std::int32_t width, std::int32_t src_format, int mode) {
  if (mode < 1 || mode > 2 || SourceBytesPerPixel(src_format) != 4) return;
  const std::uint8_t* t1 = PreferenceCurve(mode, 0);
  const std::uint8_t* t2 = PreferenceCurve(mode, 1);
  const int offset = ColourOffset(src_format);
  for (std::int32_t x = 0; x < width; ++x) {
    std::uint8_t* c = pixels + static_cast<std::ptrdiff_t>(x) * 4 + offset;
    int c0 = c[0], c1 = c[1], c2 = c[2];
    const int d = 2 * c0 - c1 - c2;
    if (d >= 1 && d <= 256) {
      c1 += (t1[c1] - c1) * d / 256;
      c2 += (t2[c2] - c2) * d / 256;
    }
    const int m = (c0 + c1 + c2) / 3;
    const int l = m >= 64 ? -12 : (m >= 16 ? -768 / m : -48);
    c0 += (m - c0) * l / 256;
    c1 += (m - c1) * l / 256;
    c2 += (m - c2) * l / 256;
    c[0] = static_cast<std::uint8_t>(std::clamp(c0, 0, 255));
    c[1] = static_cast<std::uint8_t>(std::clamp(c1, 0, 255));
    c[2] = static_cast<std::uint8_t>(std::clamp(c2, 0, 255));
  }
}

}  // namespace zel::bandfeeder
