// The drawing entries of paths, rectangles, glyphs, clips, the origin and
// the pen, brush, text colour and raster operation records.
#include <algorithm>

#include "spoolrenderer/device/draw_internal.h"

namespace zel::dspl {
namespace {

// The device with an instance, or null.
DsplDevice* Ready(JobConContext* job) {
  DsplDevice* d = DeviceOf(job);
  return d != nullptr && d->instance != nullptr ? d : nullptr;
}

int BeginPath(JobConContext* job, const std::uint8_t* rec, DsplDevice*) {
  DsplDevice* d = Ready(job);
  if (d == nullptr || rec == nullptr) return 0;
  if (rec[1] & 0x40) {
    d->draw.clip_cache = -1;
    d->draw.last_kind = 0;
  }
  if (d->draw.path_depth > 0 && d->raster.discard(d->instance) != 0) return 0;
  d->draw.have_point = false;
  ++d->draw.path_depth;
  return 1;
}

int EndPath(JobConContext* job, const std::uint8_t* rec, DsplDevice*) {
  DsplDevice* d = Ready(job);
  if (d == nullptr || rec == nullptr) return 0;
  const unsigned flags = rec[1];
  const int mode = (flags & 1) ? 0 : 1;
  d->draw.path_depth = 0;
  d->draw.have_point = false;
  if (flags & (0x04 | 0x08 | 0x20)) return DrawOpenPath(*d, flags, mode);
  // The path becomes the clip.
  if (!PopSavedStates(*d)) return 0;
  if (d->raster.clip_path(mode, d->instance) != 0) return 0;
  if (d->raster.save(d->instance) != 0) return 0;
  d->draw.saved_depth = 1;
  d->draw.clip_kind = 2;
  d->draw.clip_cache = 2;
  return 1;
}

int FillRect(DsplDevice& d, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::uint32_t color) {
  const std::int64_t w = static_cast<std::int64_t>(r) - l, h = static_cast<std::int64_t>(b) - t;
  if (w == 0 || h == 0) return 1;
  if (w < INT32_MIN || w > INT32_MAX || h < INT32_MIN || h > INT32_MAX) return 0;
  if (!EnsureSolidBrush(d)) return 0;
  if (!SendColor(d, color)) return 0;
  if (d.raster.rectangle(l, t, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), d.instance) != 0) return 0;
  if (!SendRop(d, 0xF0)) return 0;
  return d.raster.fill(1, d.instance) == 0 ? 1 : 0;
}

int FillRect16(JobConContext* job, const std::uint8_t* rec, const std::uint8_t*, const std::uint8_t*,
               const std::uint8_t*, DsplDevice*) {
  DsplDevice* d = Ready(job);
  if (d == nullptr || rec == nullptr) return 0;
  return FillRect(*d, Field<std::int16_t>(rec, 4), Field<std::int16_t>(rec, 6), Field<std::int16_t>(rec, 8),
                  Field<std::int16_t>(rec, 10), Field<std::uint32_t>(rec, 12));
}

int FillRect32(JobConContext* job, const std::uint8_t* rec, const std::uint8_t*, const std::uint8_t*,
               const std::uint8_t*, DsplDevice*) {
  DsplDevice* d = Ready(job);
  if (d == nullptr || rec == nullptr) return 0;
  return FillRect(*d, Field<std::int32_t>(rec, 4), Field<std::int32_t>(rec, 8), Field<std::int32_t>(rec, 12),
                  Field<std::int32_t>(rec, 16), Field<std::uint32_t>(rec, 20));
}

int Glyph(DsplDevice& d, std::int32_t x, std::int32_t y, std::uint32_t object, std::uint32_t bytes, std::uint32_t w,
          std::uint32_t h, const std::uint8_t* bits) {
  if (!EnsureSolidBrush(d)) return 0;
  if (!SendColor(d, d.draw.text_color)) return 0;
  if (object != 0) return 1;
  // Rows of byte count / height bytes; a glyph whose rows do not hold
  // its width draws nothing.
  if (h == 0 || w == 0 || w > 0x10000 || h > 0x10000) return 1;
  const std::uint32_t row_bytes = bytes / h;
  if (row_bytes < (w + 7) / 8) return 1;
  return d.raster.glyph(bits, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                        static_cast<std::int32_t>(row_bytes), x, y, d.instance) == 0
             ? 1
             : 0;
}

// The glyph head read by its own form: a short head (16-bit fields) has a
// byte count at 2, a long one (32-bit fields) 0 there.
int GlyphAt(DsplDevice& d, std::int32_t x, std::int32_t y, const std::uint8_t* g) {
  if (Field<std::uint16_t>(g, 2) != 0)
    return Glyph(d, x, y, Field<std::uint16_t>(g, 0), Field<std::uint16_t>(g, 2), Field<std::uint16_t>(g, 4),
                 Field<std::uint16_t>(g, 6), g + 8);
  return Glyph(d, x, y, Field<std::uint32_t>(g, 0), Field<std::uint32_t>(g, 4), Field<std::uint32_t>(g, 8),
               Field<std::uint32_t>(g, 12), g + 16);
}

int Glyph16(JobConContext* job, const std::uint8_t* rec, const std::uint8_t* g, DsplDevice*) {
  DsplDevice* d = Ready(job);
  if (d == nullptr || rec == nullptr || g == nullptr) return 0;
  return GlyphAt(*d, Field<std::int16_t>(rec, 4), Field<std::int16_t>(rec, 6), g);
}

int Glyph32(JobConContext* job, const std::uint8_t* rec, const std::uint8_t* g, DsplDevice*) {
  DsplDevice* d = Ready(job);
  if (d == nullptr || rec == nullptr || g == nullptr) return 0;
  return GlyphAt(*d, Field<std::int32_t>(rec, 8), Field<std::int32_t>(rec, 12), g);
}

int NoOp(JobConContext* job, std::uint32_t, DsplDevice*) { return job != nullptr ? 1 : 0; }

int MoveOrigin(JobConContext* job, std::int32_t x, std::int32_t y, DsplDevice*) {
  DsplDevice* d = Ready(job);
  if (d == nullptr) return 0;
  if (!PopSavedStates(*d)) return 0;
  const RasterTransform& m = d->transform;
  const std::int64_t tx = static_cast<std::int64_t>(m.a) * x + static_cast<std::int64_t>(m.c) * y;
  const std::int64_t ty = static_cast<std::int64_t>(m.b) * x + static_cast<std::int64_t>(m.d) * y;
  std::int64_t dx = tx - d->origin[0], dy = ty - d->origin[1];
  if (d->scale_set) {
    dx = static_cast<std::int64_t>(static_cast<double>(dx) * d->scale);
    dy = static_cast<std::int64_t>(static_cast<double>(dy) * d->scale);
  }
  if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) return 0;
  if (d->raster.move_origin(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), d->instance) != 0) return 0;
  d->origin[0] = static_cast<std::int32_t>(tx);
  d->origin[1] = static_cast<std::int32_t>(ty);
  d->sheet_origin[0] = x;
  d->sheet_origin[1] = y;
  DrawState& s = d->draw;
  s.pen = PenState{};
  s.brush = BrushState{};
  s.text_color = 0;
  s.raster_word = 0x0D0D;
  s.fg_rop = s.bg_rop = 0xF0;
  s.clip_cache = -1;
  s.clip_kind = 3;
  s.last_kind = 0;
  s.have_point = false;
  return 1;
}

int ClipRect(JobConContext* job, const std::uint8_t* rec, DsplDevice*) {
  DsplDevice* d = Ready(job);
  if (d == nullptr || rec == nullptr) return 0;
  const unsigned flags = rec[1];
  DrawState& s = d->draw;
  if (flags & 1) {
    std::int32_t r[4];
    for (int i = 0; i < 4; ++i)
      r[i] = (flags & 0x80) ? Field<std::int32_t>(rec, 4 + 4 * i) : Field<std::int16_t>(rec, 4 + 2 * i);
    if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) return 1;
    if (s.clip_cache == 1 && std::equal(r, r + 4, s.clip_rect)) return 1;
    const std::int64_t w = static_cast<std::int64_t>(r[2]) - r[0], h = static_cast<std::int64_t>(r[3]) - r[1];
    if (w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX) {
      if (d->raster.rectangle(r[0], r[1], static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), d->instance) != 0)
        return 0;
    } else {
      const std::int32_t p[2] = {r[0], r[1]};
      if (d->raster.move_to(r[0], r[1], d->instance) != 0 || d->raster.line_to(p, 1, d->instance) != 0 ||
          d->raster.close(d->instance) != 0)
        return 0;
    }
    if (d->raster.clip_path(0, d->instance) != 0) return 0;
    s.clip_kind = 1;
    s.clip_cache = 1;
    std::copy(r, r + 4, s.clip_rect);
    return 1;
  }
  if (s.saved_depth > 0) {
    if (d->raster.restore(d->instance) != 0) return 0;
    if (d->raster.save(d->instance) != 0) return 0;
  }
  s.clip_kind = 3;
  s.clip_cache = 3;
  return 1;
}

int SetPen(JobConContext* job, const std::uint8_t* rec, DsplDevice*) {
  DsplDevice* d = Ready(job);
  if (d == nullptr || rec == nullptr) return 0;
  PenState pen;
  pen.style = Field<std::uint16_t>(rec, 2);
  pen.miter_limit = Field<std::uint16_t>(rec, 4);
  pen.width = Field<std::uint16_t>(rec, 6);
  pen.color = Field<std::uint32_t>(rec, 8);
  pen.background = Field<std::uint32_t>(rec, 12);
  if ((pen.style & kPenStyleMask) == 7) {
    const std::uint32_t count = std::min<std::uint32_t>(Field<std::uint32_t>(rec, 16), 1024);
    const bool device_units = (pen.style & kPenDeviceDashes) || job->device_pixel_dashes;
    const std::int32_t factor = device_units ? 1 : d->x_resolution / 72;
    // A made record's dash of n pixels covers n pixels: no caps beyond its ends.
    if (job->device_pixel_dashes) pen.style = static_cast<std::uint16_t>((pen.style & ~kPenCapMask) | kPenCapFlat);
    pen.dashes.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::int64_t v = static_cast<std::int64_t>(Field<std::int32_t>(rec, 20 + 4 * i)) * factor;
      pen.dashes[i] = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    }
  }
  // Dash lengths grow with the width: a new width sends them again.
  if (pen.width != d->draw.pen.width) d->draw.cache.pen_style = -1;
  d->draw.pen = std::move(pen);
  return 1;
}

int SetBrush(JobConContext* job, const std::uint8_t* rec, DsplDevice*) {
  DsplDevice* d = Ready(job);
  if (d == nullptr || rec == nullptr) return 0;
  BrushState b;
  b.style = rec[2];
  b.hatch = rec[3];
  b.color = Field<std::uint32_t>(rec, 4);
  b.background = Field<std::uint32_t>(rec, 8);
  if (b.style == 3) {
    const std::uint32_t bytes = Field<std::uint32_t>(rec, 12);
    if (bytes > 64u << 20) return 0;
    b.pattern.assign(rec + 16, rec + 16 + bytes);
  }
  d->draw.brush = std::move(b);
  return 1;
}

int SetTextColor(JobConContext* job, const std::uint8_t* rec, DsplDevice*) {
  DsplDevice* d = Ready(job);
  if (d == nullptr || rec == nullptr) return 0;
  d->draw.text_color = rec[1] + rec[2] * 256u + rec[3] * 65536u;
  return 1;
}

int SetRasterOps(JobConContext* job, const std::uint8_t* rec, DsplDevice*) {
  DsplDevice* d = Ready(job);
  if (d == nullptr || rec == nullptr) return 0;
  const auto word = Field<std::uint16_t>(rec, 2);
  d->draw.raster_word = word;
  d->draw.fg_rop = TernaryOfBinary(word & 0xFF);
  d->draw.bg_rop = TernaryOfBinary(word >> 8);
  return 1;
}

int PageArea(JobConContext* job, const std::int32_t*, int, DsplDevice*) { return job != nullptr ? 1 : 0; }

}  // namespace

void FillDrawEntries(DsplEntries& e) {
  e.begin_path = &Guarded<&BeginPath>::Call;
  e.end_path = &Guarded<&EndPath>::Call;
  e.fill_rect16 = &Guarded<&FillRect16>::Call;
  e.fill_rect32 = &Guarded<&FillRect32>::Call;
  e.glyph16 = &Guarded<&Glyph16>::Call;
  e.glyph32 = &Guarded<&Glyph32>::Call;
  e.no_op = &Guarded<&NoOp>::Call;
  e.graphic_object = &Guarded<&GraphicObjectEntry>::Call;
  e.image16 = &Guarded<&Image16Entry>::Call;
  e.image32 = &Guarded<&Image32Entry>::Call;
  e.move_origin = &Guarded<&MoveOrigin>::Call;
  e.clip_rect = &Guarded<&ClipRect>::Call;
  e.set_pen = &Guarded<&SetPen>::Call;
  e.set_brush = &Guarded<&SetBrush>::Call;
  e.set_text_color = &Guarded<&SetTextColor>::Call;
  e.set_raster_ops = &Guarded<&SetRasterOps>::Call;
  e.page_area = &Guarded<&PageArea>::Call;
}

}  // namespace zel::dspl
