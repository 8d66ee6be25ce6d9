/*
 * Implements the block transfers: BitBlt, StretchBlt and PatBlt check their handles, turn signed
 * extents into plain rectangles and mirror flags, and pass the work to detail::Transfer. Transfer
 * maps destination pixels to source pixels, fetches source and brush values, and combines them
 * with the destination through Rop3. ForEachSpan confines the work to the target surface and the
 * clip, so the inner loops see only runs that may be painted. Pixels are 0x00RRGGBB, and
 * monochrome surfaces hold 0 or kWhitePixel.
 */
#include "platform/ui/gdi/raster.h"

#include <algorithm>
#include <vector>

#include "platform/ui/gdi/dib_section.h"

namespace zel::ui {

// Works on all 32 bits at once. Inverting codes also set the top byte, so Transfer masks the
// result to 24 bits. The switch answers common codes directly; the rest go through the truth
// table.
std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  switch (code) {
    case 0x00: return 0;
    case 0xFF: return ~0u;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x33: return ~s;
    case 0x55: return ~d;
    case 0xAA: return d;
    case 0x5A: return p ^ d;
    default: break;
  }
  // Minterm i holds for the bits where P, S and D equal bits 2, 1 and 0 of
  // i; m[i] is all ones when the code takes it.
  std::uint32_t m[8];
  // Subtracting 1 from 0 wraps to all ones. For code 0xB8 bits 7, 5, 4 and 3 are set: where S is 1
  // the result equals D, where S is 0 it equals P.
  for (int i = 0; i < 8; ++i) m[i] = 0u - ((code >> i) & 1u);
  const std::uint32_t with_p = (s & ((d & m[7]) | (~d & m[6]))) | (~s & ((d & m[5]) | (~d & m[4])));
  const std::uint32_t without_p = (s & ((d & m[3]) | (~d & m[2]))) | (~s & ((d & m[1]) | (~d & m[0])));
  return (p & with_p) | (~p & without_p);
}

namespace detail {
namespace {

bool HatchOn(int hatch, int x, int y) {
  // Masking also wraps negative coordinates properly: -1 & 7 is 7. The 8 x 8 cell is therefore
  // anchored at device (0, 0), whatever shape is filled.
  x &= 7;
  y &= 7;
  switch (hatch) {
    case HS_HORIZONTAL: return y == 0;
    case HS_VERTICAL: return x == 0;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 0 || y == 0;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    default: return false;
  }
}

int Intensity(std::uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); }

}  // namespace

// The channel sum runs from 0 to 765. Grey 128 sums to 384 and turns white; grey 127 sums to 381
// and turns black.
std::uint32_t ToMonoFromBrush(std::uint32_t p) { return Intensity(p) >= 384 ? kWhitePixel : 0; }

// Calls fn(y, x0, x1) with half-open runs, rows top down. Callers index surface rows directly with
// these values, so the rectangle is cut to the surface here, before the clip is consulted.
void ForEachSpan(HDC dc, const RECT& r, const std::function<void(int, int, int)>& fn) {
  Surface* s = dc->target();
  if (s == nullptr) return;
  const int x0 = std::max(r.left, 0), x1 = std::min(r.right, s->width());
  const int y0 = std::max(r.top, 0), y1 = std::min(r.bottom, s->height());
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; ++y) {
    if (dc->clip) {
      dc->clip->ForEachRun(y, x0, x1, [&](int a, int b) { fn(y, a, b); });
    } else {
      fn(y, x0, x1);
    }
  }
}

// Applies the same surface, clip and monochrome rules for a single pixel; a point outside is
// silently dropped.
void PlotPixel(HDC dc, int x, int y, std::uint32_t pixel) {
  Surface* s = dc->target();
  if (s == nullptr || !s->Inside(x, y)) return;
  if (dc->clip && !dc->clip->Contains(x, y)) return;
  s->Set(x, y, s->monochrome() ? ToMonoFromBrush(pixel) : pixel);
}

// Returns false, with out unchanged, where the destination must stay as it is: no brush, or the
// gaps of a hatch drawn with a transparent background.
bool Pattern::At(int x, int y, std::uint32_t& out) const {
  switch (kind) {
    case Kind::kNone: return false;
    case Kind::kSolid: out = solid; return true;
    case Kind::kTiled: break;
  }
  if (hatched) {
    if (HatchOn(hatch, x, y)) {
      out = hatch_color;
      return true;
    }
    if (transparent_back) return false;
    out = hatch_back;
    return true;
  }
  const int w = tile->width(), h = tile->height();
  // The remainder of a negative coordinate is negative in C++, hence the second step: with w = 8,
  // x = -3 gives -3, then 5. Tiles are anchored at device (0, 0) like hatches.
  const std::uint32_t v = tile->At(((x % w) + w) % w, ((y % h) + h) % h);
  out = tile->monochrome() ? (v ? mono1 : mono0) : v;
  return true;
}

// Resolves the brush against the DC's current colours once, so At needs no DC. A null, dead or
// empty-pattern brush yields kNone. The tile is borrowed from the brush, so the Pattern must not
// outlive it.
Pattern PatternOf(HDC dc, HBRUSH brush) {
  Pattern pat;
  if (brush == nullptr || !IsLiveObject(brush)) return pat;
  const bool mono = dc->monochrome();
  auto colour = [&](COLORREF c) {
    const std::uint32_t p = ResolvePixel(dc, c);
    return mono ? ToMonoFromBrush(p) : p;
  };
  switch (brush->style) {
    case Brush::Style::kNull: break;
    case Brush::Style::kSolid:
      pat.kind = Pattern::Kind::kSolid;
      pat.solid = colour(brush->color);
      break;
    case Brush::Style::kHatched:
      pat.kind = Pattern::Kind::kTiled;
      pat.hatched = true;
      pat.hatch = brush->hatch;
      pat.hatch_color = colour(brush->color);
      pat.hatch_back = colour(dc->bk_color);
      pat.transparent_back = dc->bk_mode == TRANSPARENT;
      break;
    case Brush::Style::kPattern:
      if (brush->pattern.empty()) break;
      pat.kind = Pattern::Kind::kTiled;
      pat.tile = &brush->pattern;
      // For a monochrome tile, clear pixels take the text colour and set pixels the background
      // colour; a monochrome target gets the tile's bits unchanged.
      pat.mono0 = mono ? 0 : ResolvePixel(dc, dc->text_color);
      pat.mono1 = mono ? kWhitePixel : ResolvePixel(dc, dc->bk_color);
      break;
  }
  return pat;
}

// Expects a normalised destination rectangle. Returns 1 when there is nothing to paint (no target,
// empty rectangle, null brush) and 0 when a needed source is absent or empty, or the copy cannot
// be created.
BOOL Transfer(HDC dc, RECT dr, bool mirror_x, bool mirror_y, const Source* src_in, int xs, int ys, int ws, int hs,
              DWORD rop, int stretch_mode) {
  Surface* dst = dc->target();
  if (dst == nullptr) return 1;
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  if (dw <= 0 || dh <= 0) return 1;
  const std::uint8_t code = RopIndex(rop);
  const bool uses_s = RopUsesSource(rop);
  const bool uses_p = RopUsesPattern(rop);
  Pattern pat;
  if (uses_p) {
    pat = PatternOf(dc, dc->brush);
    if (pat.kind == Pattern::Kind::kNone) return 1;
  }
  Source src;
  // Declared at function scope because src.surface may point to it until the last span is drawn.
  Surface copy;
  if (uses_s) {
    if (src_in == nullptr || src_in->surface == nullptr || ws <= 0 || hs <= 0) return 0;
    src = *src_in;
    if (src.surface == dst) {
      // The same pixels are read and written: read from a copy of the
      // source rectangle (within the surface).
      const int cx0 = std::max(xs, 0), cy0 = std::max(ys, 0);
      const int cx1 = std::min(xs + ws, dst->width()), cy1 = std::min(ys + hs, dst->height());
      if (cx0 >= cx1 || cy0 >= cy1) return 1;
      // Pixel (0, 0) of the copy stands for (xs, ys), which is why both become 0 afterwards.
      // Without the copy, moving an area one pixel right would reread pixels already overwritten.
      if (!copy.Create(cx1 - cx0 + (cx0 - xs), cy1 - cy0 + (cy0 - ys), dst->monochrome())) return 0;
      for (int y = cy0; y < cy1; ++y) {
        std::copy(dst->Row(y) + cx0, dst->Row(y) + cx1, copy.Row(y - ys) + (cx0 - xs));
      }
      src.surface = &copy;
      xs = 0;
      ys = 0;
    }
  }
  const bool dst_mono = dst->monochrome();
  const std::uint32_t text_pix = ResolvePixel(dc, dc->text_color);
  const std::uint32_t bk_pix = ResolvePixel(dc, dc->bk_color);
  // Monochrome to colour uses the destination DC's text and background colours. Colour to
  // monochrome makes white only of pixels exactly equal to the source DC's background; brightness
  // plays no part.
  auto convert = [&](std::uint32_t s) -> std::uint32_t {
    if (src.monochrome && !dst_mono) return (s & 0xFFFFFF) ? bk_pix : text_pix;
    if (!src.monochrome && dst_mono) return (s & 0xFFFFFF) == src.bk_pixel ? kWhitePixel : 0;
    return s & 0xFFFFFF;
  };
  // At equal sizes each averaging range would be a single pixel, so the simpler path gives the
  // same result.
  const bool halftone = stretch_mode == HALFTONE && (ws != dw || hs != dh);
  // Source offsets (or ranges) per destination column and row.
  std::vector<int> col0(dw), col1(dw), row0(dh), row1(dh);
  // Fills the half-open source range [a[i], b[i]) for each of n destination positions over m
  // source pixels, relative to the source corner. The tables span the whole rectangle, not just
  // its clipped part, since they are indexed by x - dr.left and y - dr.top.
  auto map = [&](int n, int m, bool mirror, std::vector<int>& a, std::vector<int>& b) {
    for (int i = 0; i < n; ++i) {
      long long lo, hi;
      if (halftone) {
        // Floor of the start and ceiling of the end, so partly covered source pixels count in both
        // neighbours: n = 2, m = 5 gives [0, 3) and [2, 5).
        lo = static_cast<long long>(i) * m / n;
        hi = std::max(lo + 1, (static_cast<long long>(i + 1) * m + n - 1) / n);
      } else {
        // Takes the source pixel under the destination pixel's centre: n = 2, m = 5 picks 1 and 3.
        // The 64-bit products keep large extents from overflowing.
        lo = (2LL * i + 1) * m / (2LL * n);
        hi = lo + 1;
      }
      // Reflects the range within the source: with m = 5, [0, 3) becomes [2, 5).
      if (mirror) {
        const long long l2 = m - hi, h2 = m - lo;
        lo = l2;
        hi = h2;
      }
      a[i] = static_cast<int>(lo);
      b[i] = static_cast<int>(hi);
    }
  };
  if (uses_s) {
    map(dw, ws, mirror_x, col0, col1);
    map(dh, hs, mirror_y, row0, row1);
  }
  const Surface* ss = src.surface;
  // One-to-one colour copies without a pattern: whole rows at a time.
  const bool plain = uses_s && !uses_p && !halftone && !mirror_x && !mirror_y && ws == dw && hs == dh &&
                     src.monochrome == dst_mono;
  if (plain) {
    ForEachSpan(dc, dr, [&](int y, int x0, int x1) {
      const int sy = ys + (y - dr.top);
      if (sy < 0 || sy >= ss->height()) return;
      // Columns whose source lies inside the source surface.
      const int lo = std::max(x0, dr.left + (0 - xs)), hi = std::min(x1, dr.left + (ss->width() - xs));
      if (lo >= hi) return;
      std::uint32_t* d = dst->Row(y) + lo;
      const std::uint32_t* sp = ss->Row(sy) + (xs + lo - dr.left);
      const int n = hi - lo;
      switch (code) {
        case 0xCC: for (int i = 0; i < n; ++i) d[i] = sp[i] & 0x00FFFFFF; break;
        case 0x88: for (int i = 0; i < n; ++i) d[i] &= sp[i] & 0x00FFFFFF; break;
        case 0xEE: for (int i = 0; i < n; ++i) d[i] = (d[i] | sp[i]) & 0x00FFFFFF; break;
        case 0x66: for (int i = 0; i < n; ++i) d[i] = (d[i] ^ sp[i]) & 0x00FFFFFF; break;
        default: for (int i = 0; i < n; ++i) d[i] = Rop3(code, 0, sp[i], d[i]) & 0x00FFFFFF; break;
      }
    });
    return 1;
  }
  ForEachSpan(dc, dr, [&](int y, int x0, int x1) {
    std::uint32_t* row = dst->Row(y);
    const int j = y - dr.top;
    for (int x = x0; x < x1; ++x) {
      std::uint32_t s = 0, p = 0;
      if (uses_s) {
        const int i = x - dr.left;
        if (!halftone) {
          const int sx = xs + col0[i], sy = ys + row0[j];
          // A source position outside its surface leaves the destination pixel alone, as in the
          // row copy above.
          if (!ss->Inside(sx, sy)) continue;
          s = convert(ss->At(sx, sy));
        } else {
          unsigned long long r = 0, g = 0, b = 0, n = 0;
          for (int sy = ys + row0[j]; sy < ys + row1[j]; ++sy) {
            if (sy < 0 || sy >= ss->height()) continue;
            const std::uint32_t* srow = ss->Row(sy);
            for (int sx = xs + col0[i]; sx < xs + col1[i]; ++sx) {
              if (sx < 0 || sx >= ss->width()) continue;
              std::uint32_t v = srow[sx];
              // Monochrome pixels are coloured before averaging, so a shrunk bitmap blends text
              // and background colours.
              if (src.monochrome && !dst_mono) v = convert(v);
              r += (v >> 16) & 0xFF;
              g += (v >> 8) & 0xFF;
              b += v & 0xFF;
              ++n;
            }
          }
          if (n == 0) continue;
          // Adding n / 2 rounds to nearest: 10 and 11 average to 11.
          const std::uint32_t avg = static_cast<std::uint32_t>(((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 |
                                                               ((b + n / 2) / n));
          // Conversion to monochrome follows the averaging. A colour source gives white only if
          // the average equals its background exactly; a monochrome source is split at half
          // brightness.
          s = (!src.monochrome && dst_mono) ? convert(avg) : (dst_mono ? ToMonoFromBrush(avg) : avg);
        }
      }
      // The pattern is sampled at device coordinates, not relative to the rectangle, so adjoining
      // fills line up.
      if (uses_p && !pat.At(x, y, p)) continue;
      row[x] = Rop3(code, p, s, row[x]) & 0x00FFFFFF;
    }
  });
  return 1;
}

}  // namespace detail

namespace {

// Normalises a rectangle given by corner and signed extents. A mirrored
// extent covers x + w + 1 .. x (so x = width - 1, w = -width mirrors onto
// 0 .. width - 1).
RECT Normal(int x, int y, int w, int h, bool inclusive_mirror = false) {
  RECT r{x, y, x + w, y + h};
  const int shift = inclusive_mirror ? 1 : 0;
  if (w < 0) r = RECT{x + w + shift, r.top, x + shift, r.bottom};
  if (h < 0) r = RECT{r.left, y + h + shift, r.right, y + shift};
  return r;
}

// The background pixel is resolved through the source's own DC, since it decides which colours
// turn white on a monochrome target.
detail::Source SourceOf(HDC src) {
  detail::Source s;
  if (src == nullptr) return s;
  s.surface = src->target();
  s.monochrome = s.surface != nullptr && s.surface->monochrome();
  s.bk_pixel = ResolvePixel(src, src->bk_color);
  return s;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xs, int ys, DWORD rop) {
  HDC dc = AsDC(dest);
  if (dc == nullptr) return 0;
  HDC sdc = src != nullptr ? AsDC(src) : nullptr;
  // A source handle that is given but does not resolve fails the call even if the raster operation
  // ignores the source.
  if (src != nullptr && sdc == nullptr) return 0;
  if (RopUsesSource(rop) && sdc == nullptr) return 0;
  // Negative extents succeed without drawing; mirroring is left to StretchBlt.
  if (width < 0 || height < 0) return 1;
  // Constructed before the surfaces are looked up and kept alive until Transfer has returned.
  DibSync sync(dc, sdc);
  const detail::Source s = SourceOf(sdc);
  return detail::Transfer(dc, RECT{x, y, x + width, y + height}, false, false, &s, xs, ys, width, height, rop,
                          COLORONCOLOR);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xs, int ys, int ws, int hs,
                DWORD rop) {
  HDC dc = AsDC(dest);
  if (dc == nullptr) return 0;
  HDC sdc = src != nullptr ? AsDC(src) : nullptr;
  if (src != nullptr && sdc == nullptr) return 0;
  if (RopUsesSource(rop) && sdc == nullptr) return 0;
  const RECT dr = Normal(x, y, width, height, true);
  const RECT sr = Normal(xs, ys, ws, hs, true);
  // The rectangles have lost their signs, so the flip is worked out from the original extents. Two
  // negative extents cancel: a width and ws both below 0 give an unmirrored picture.
  const bool mirror_x = (width < 0) != (ws < 0);
  const bool mirror_y = (height < 0) != (hs < 0);
  DibSync sync(dc, sdc);
  const detail::Source s = SourceOf(sdc);
  return detail::Transfer(dc, dr, mirror_x, mirror_y, &s, sr.left, sr.top, sr.right - sr.left, sr.bottom - sr.top,
                          rop, dc->stretch_mode);
}

BOOL PatBlt(HDC dest, int x, int y, int width, int height, DWORD rop) {
  HDC dc = AsDC(dest);
  // There is no source DC here, so operations that need one are refused.
  if (dc == nullptr || RopUsesSource(rop)) return 0;
  DibSync sync(dc);
  // Negative extents merely move the rectangle, without the one-pixel shift StretchBlt uses; the
  // pattern itself is not mirrored.
  return detail::Transfer(dc, Normal(x, y, width, height), false, false, nullptr, 0, 0, 0, 0, rop, COLORONCOLOR);
}

}  // namespace zel::ui
