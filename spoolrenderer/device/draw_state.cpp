// Drawing state and the selections that send only what changed: pen,
// brush, colours and raster code.
#include <vector>

#include "spoolrenderer/device/draw_internal.h"

namespace zel::dspl {

// Each cached value goes back to -1, so the next selection of each reaches the module again. The
// clip cache and saved_depth lie outside RasterCache and keep their values.
void ResetCaches(DsplDevice& d) { d.draw.cache = RasterCache{}; }

// The fresh DrawState also sets saved_depth to 0 without any restore call, so states still saved
// in the module must be popped before this runs.
void ResetDrawState(DsplDevice& d) {
  d.draw = DrawState{};
  d.origin[0] = d.origin[1] = 0;
  d.sheet_origin[0] = d.sheet_origin[1] = 0;
}

// The cache is 64 bits wide, so its -1 equals no 32-bit colour, not even 0xFFFFFFFF. It is written
// after the module accepts the value, so a failed call is tried again next time.
bool SendColor(DsplDevice& d, std::uint32_t c) {
  if (d.draw.cache.color == c) return true;
  if (d.raster.color(c, 0, d.instance) != 0) return false;
  d.draw.cache.color = c;
  return true;
}

bool SendBackground(DsplDevice& d, std::uint32_t c) {
  if (d.draw.cache.background == c) return true;
  if (d.raster.color(c, 1, d.instance) != 0) return false;
  d.draw.cache.background = c;
  return true;
}

bool SendRop(DsplDevice& d, std::uint8_t code) {
  if (d.draw.cache.rop == code) return true;
  if (d.raster.rop(code, d.instance) != 0) return false;
  d.draw.cache.rop = code;
  return true;
}

// The count drops after each successful restore, so on failure it still tells how many states are
// left to pop.
bool PopSavedStates(DsplDevice& d) {
  while (d.draw.saved_depth > 0) {
    if (d.raster.restore(d.instance) != 0) return false;
    --d.draw.saved_depth;
  }
  return true;
}

// Kind 0 alone is not enough: a solid brush that SelectBrush sent with flag 0 is sent again with
// flag 1.
bool EnsureSolidBrush(DsplDevice& d) {
  if (d.draw.cache.brush_kind == 0 && d.draw.cache.brush_solid == 1) return true;
  if (d.raster.brush(nullptr, 1, d.instance) != 0) return false;
  d.draw.cache.brush_kind = 0;
  d.draw.cache.brush_solid = 1;
  return true;
}

int SelectPen(DsplDevice& d, bool background) {
  PenState& pen = d.draw.pen;
  RasterCache& cache = d.draw.cache;
  const int s = pen.style & kPenStyleMask;
  if (s == 5) return 5;
  // Style 7 goes out each time because the user's dashes can change while the style number stays
  // the same.
  if (s == 7 || s != cache.pen_style || background) {
    std::vector<std::int32_t> values;
    bool send_values = true;
    switch (s) {
      case 1:
      case 2:
      case 3:
      case 4: {
        // Room for six values; a line style must not generate more.
        std::int32_t v[6];
        PatternRequest q;
        q.x_resolution = d.x_resolution;
        q.y_resolution = d.y_resolution;
        q.pen_width = pen.width;
        q.kind = 2;
        q.index = s;
        q.out = v;
        const std::uint32_t n = GeneratePattern(q);
        values.assign(v, v + n);
        break;
      }
      case 7: values = pen.dashes; break;
      case 8: values = {1, 1}; break;
      // An empty list goes out as null with count 0, replacing dashes left by an earlier pen.
      case 0:
      case 6: break;
      default: send_values = false; break;
    }
    const bool zeros = send_values && ((pen.style & kPenAddZeros) || background);
    if (zeros) {
      // Zeros at both ends swap dashes and gaps in an on/off list: {3, 1} becomes {0, 3, 1, 0}, so
      // the background pass draws where the normal pass leaves gaps.
      values.insert(values.begin(), 0);
      values.push_back(0);
    }
    if (d.raster.dashes(values.empty() ? nullptr : values.data(), static_cast<std::int32_t>(values.size()), 0,
                        d.instance) != 0)
      return 0;
    // A list with added zeros is recorded as 7, which matches no other style, so the normal pass
    // that follows sends its own dashes again.
    cache.pen_style = zeros ? 7 : send_values ? s : 0;
  }
  if (!EnsureSolidBrush(d)) return 0;
  // Widths 0 and 1 both go out as 0, so switching between them sends nothing.
  const std::int32_t width = pen.width == 1 ? 0 : pen.width;
  if (cache.pen_width != width) {
    if (d.raster.pen_width(width, d.instance) != 0) return 0;
    cache.pen_width = width;
  }
  const int cap_bits = pen.style & kPenCapMask;
  const std::int32_t cap = cap_bits == kPenCapSquare ? 2 : cap_bits == kPenCapFlat ? 0 : 1;
  if (cache.cap != cap) {
    if (d.raster.cap(cap, d.instance) != 0) return 0;
    cache.cap = cap;
  }
  const int join_bits = pen.style & kPenJoinMask;
  const std::int32_t join = join_bits == kPenJoinBevel ? 1 : join_bits == kPenJoinMiter ? 2 : 0;
  if (cache.join != join) {
    if (d.raster.join(join, d.instance) != 0) return 0;
    cache.join = join;
  }
  // The limit goes out only with join 2, so one set under another join waits until that join is
  // selected. A limit of 0 keeps what the module has.
  if (join == 2 && pen.miter_limit != 0 && cache.miter_limit != pen.miter_limit) {
    if (d.raster.miter_limit(pen.miter_limit, d.instance) != 0) return 0;
    cache.miter_limit = pen.miter_limit;
  }
  if (!SendColor(d, background ? pen.background : pen.color)) return 0;
  return 1;
}

namespace {

// The first byte lands in bits 16 to 23 and the fourth is ignored: hex 10 20 30 00 gives 0x102030.
std::uint32_t ColorOfEntry(const std::uint8_t* e) {
  return static_cast<std::uint32_t>(e[2]) | (static_cast<std::uint32_t>(e[1]) << 8) |
         (static_cast<std::uint32_t>(e[0]) << 16);
}

}  // namespace

BrushResult SelectBrush(DsplDevice& d, bool solid) {
  BrushState& brush = d.draw.brush;
  RasterCache& cache = d.draw.cache;
  if (brush.style == 1) return BrushResult::kHollow;
  int kind = brush.style;
  if (kind == 2 && brush.hatch > 5) kind = 0;
  if (kind > 3) kind = 0;
  std::uint32_t fg = brush.color, bg = brush.background;
  bool one_bit = false;
  std::vector<std::uint8_t> cell;
  RasterPattern pattern{};
  // The cache does not hold pattern bytes, so kind 3 always counts as changed; a hatch index
  // matters for kind 2 only.
  const bool changed = cache.brush_kind != kind || cache.brush_solid != (solid ? 1 : 0) ||
                       (kind == 2 && cache.hatch != brush.hatch) || kind == 3;
  if (kind == 3) {
    const std::vector<std::uint8_t>& p = brush.pattern;
    if (p.size() < 28) return BrushResult::kFailed;
    const auto pk = Field<std::uint16_t>(p.data(), 0);
    const auto palette_bytes = Field<std::uint32_t>(p.data(), 16);
    if (pk == 0) {
      // One bit a pixel: rows copied top down, the palette gives the colours.
      const auto w = Field<std::int32_t>(p.data(), 4), h = Field<std::int32_t>(p.data(), 8);
      const auto stride = Field<std::uint32_t>(p.data(), 12);
      // Widened before negating, since the lowest int32 has no positive counterpart.
      const std::int64_t rows = h < 0 ? -static_cast<std::int64_t>(h) : h;
      const std::int64_t row_bytes = (static_cast<std::int64_t>(w) + 7) / 8;
      if (w <= 0 || rows <= 0 || w > 16384 || rows > 16384 || stride < row_bytes || palette_bytes < 8 ||
          28 + static_cast<std::uint64_t>(palette_bytes) + static_cast<std::uint64_t>(stride) * rows > p.size())
        return BrushResult::kFailed;
      const std::uint8_t* pal = p.data() + 28;
      const std::uint8_t* pixels = pal + palette_bytes;
      cell.resize(static_cast<std::size_t>(row_bytes * rows));
      for (std::int64_t y = 0; y < rows; ++y) {
        // A positive height means rows stored bottom up: with 3 rows, y = 0 reads row 2. Copying
        // row_bytes at a time also drops the stride's padding.
        const std::int64_t src = h > 0 ? rows - 1 - y : y;
        std::memcpy(cell.data() + y * row_bytes, pixels + src * stride, static_cast<std::size_t>(row_bytes));
      }
      pattern = {cell.data(), w, static_cast<std::int32_t>(rows), static_cast<std::int32_t>(row_bytes), 1};
      fg = ColorOfEntry(pal + 4);
      bg = ColorOfEntry(pal);
      one_bit = true;
    } else if (pk == 3) {
      const auto w = Field<std::int32_t>(p.data(), 4), h = Field<std::int32_t>(p.data(), 8);
      const auto stride = Field<std::uint32_t>(p.data(), 12);
      const std::int64_t rows = h < 0 ? -static_cast<std::int64_t>(h) : h;
      if (w <= 0 || rows <= 0 || w > 16384 || rows > 16384 || stride < static_cast<std::uint32_t>(w) ||
          28 + static_cast<std::uint64_t>(palette_bytes) + static_cast<std::uint64_t>(stride) * rows > p.size())
        return BrushResult::kFailed;
      // The palette is skipped, not applied: the 8-bit values go out as stored, with the brush's
      // own colours.
      const std::uint8_t* pixels = p.data() + 28 + palette_bytes;
      cell.resize(static_cast<std::size_t>(w * rows));
      for (std::int64_t y = 0; y < rows; ++y) {
        const std::int64_t src = h > 0 ? rows - 1 - y : y;
        std::memcpy(cell.data() + y * w, pixels + src * stride, static_cast<std::size_t>(w));
      }
      pattern = {cell.data(), w, static_cast<std::int32_t>(rows), w, 8};
    } else {
      int w = 0, h = 0;
      if (!PictureToWords(p.data(), p.size(), cell, w, h)) return BrushResult::kFailed;
      pattern = {cell.data(), w, h, w * 4, 32};
    }
  } else if (kind == 2 && changed) {
    PatternRequest q;
    q.x_resolution = d.x_resolution;
    q.y_resolution = d.y_resolution;
    q.kind = 1;
    q.index = brush.hatch;
    // With out still null this call only asks for the size. 0x00100008 means 16 by 8, so the cell
    // takes 2 bytes a row, 16 in all, and the second call fills it.
    const std::uint32_t size = GeneratePattern(q);
    const int w = static_cast<int>(size >> 16), h = static_cast<int>(size & 0xFFFF);
    cell.resize(static_cast<std::size_t>((w + 7) / 8) * h);
    q.out = cell.data();
    GeneratePattern(q);
    pattern = {cell.data(), w, h, (w + 7) / 8, 1};
  }
  // Forces the background colour below to be sent, since both palette colours are needed.
  if (one_bit) solid = true;
  if (changed) {
    if (d.raster.brush(kind == 0 ? nullptr : &pattern, solid ? 1 : 0, d.instance) != 0) return BrushResult::kFailed;
    cache.brush_kind = kind;
    cache.brush_solid = solid ? 1 : 0;
    cache.hatch = brush.hatch;
  }
  // Sent even when the brush is unchanged, because a pen selection shares this colour and may have
  // replaced it.
  if (!SendColor(d, fg)) return BrushResult::kFailed;
  if (solid && !SendBackground(d, bg)) return BrushResult::kFailed;
  return BrushResult::kReady;
}

// Fills first and strokes on top. The path must be used up or discarded on success, so keep_path
// comes before any drawing that another stroke follows.
int DrawOpenPath(DsplDevice& d, unsigned flags, int fill_mode) {
  const bool fill = flags & 0x08, stroke = flags & 0x04, both = flags & 0x20;
  const int line_style = d.draw.pen.style & kPenStyleMask;
  const bool pen_draws = line_style != 5;
  bool filled = false;
  if (fill) {
    const BrushResult b = SelectBrush(d, d.draw.fg_rop == d.draw.bg_rop);
    if (b == BrushResult::kFailed) return 0;
    if (b == BrushResult::kHollow) {
      if (!stroke && !both) return d.raster.discard(d.instance) == 0 ? 1 : 0;
    } else {
      if (stroke && pen_draws && d.raster.keep_path(d.instance) != 0) return 0;
      if (!SendRop(d, d.draw.fg_rop)) return 0;
      if (d.raster.fill(fill_mode, d.instance) != 0) return 0;
      filled = true;
    }
  }
  if ((stroke && pen_draws) || both) {
    // 0xAA is the ternary code that leaves the destination as it is, so the gaps then need no pass
    // of their own.
    if (!both && d.draw.bg_rop != 0xAA && line_style >= 1 && line_style <= 4) {
      // The gaps of a styled line in the background colour first.
      if (SelectPen(d, true) == 0) return 0;
      if (!SendRop(d, d.draw.bg_rop)) return 0;
      if (d.raster.keep_path(d.instance) != 0) return 0;
      if (d.raster.stroke(d.instance) != 0) return 0;
    }
    const int p = SelectPen(d, false);
    if (p == 0) return 0;
    // Must follow SelectPen, which leaves a solid brush and the pen's colour in the module. A
    // hollow brush is not a failure here.
    if (both && SelectBrush(d, d.draw.fg_rop == d.draw.bg_rop) == BrushResult::kFailed) return 0;
    if (!SendRop(d, d.draw.fg_rop)) return 0;
    if (d.raster.stroke(d.instance) != 0) return 0;
  } else if (!filled) {
    // Nothing used the path, for example a stroke alone with pen style 5, so it is dropped.
    if (d.raster.discard(d.instance) != 0) return 0;
  }
  return 1;
}

}  // namespace zel::dspl
