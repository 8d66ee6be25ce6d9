#include "spoolrenderer/outside/raster_instance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace zel::raster {
namespace {

constexpr int kUnit = 64;

// The buffers of the page and of the band ended last, kept for the next
// page of any instance in the process: pages of one job (and jobs of one
// size) come one after another, and a buffer made anew for each is mapped
// and faulted in anew. Only buffers up to this size are kept.
constexpr std::size_t kSpareBytes = std::size_t{64} << 20;

struct Spares {
  std::mutex lock;
  ui::Surface page;
  ui::Surface band;
};

Spares& TheSpares() {
  static Spares* spares = new Spares;  // never destroyed: instances may outlive static destruction
  return *spares;
}

}  // namespace

bool Instance::WhiteBuffer(int rows) {
  // A band is drawn in the first rows of a buffer at least as tall: the
  // rows below it are neither drawn nor delivered.
  const bool band = mode_ == 2;
  const auto fits = [&](const ui::Surface& s) {
    return s.width() == width_ && (band ? s.height() >= rows : s.height() == rows);
  };
  if (buffer_.data() == nullptr) {
    ui::Surface other;
    Spares& spares = TheSpares();
    const std::lock_guard<std::mutex> hold(spares.lock);
    ui::Surface& spare = band ? spares.band : spares.page;
    // One that does not fit is dropped rather than held beside the new one.
    if (fits(spare)) buffer_ = std::move(spare);
    else other = std::move(spare);
  }
  if (!fits(buffer_) && !buffer_.Create(width_, rows)) return false;
  ui::FillWords(buffer_.Row(0), static_cast<std::size_t>(width_) * rows, ui::kWhitePixel);
  return true;
}

void Instance::ReleaseBuffer() {
  ui::Surface old;
  if (buffer_.data() != nullptr && buffer_.bytes() <= kSpareBytes) {
    Spares& spares = TheSpares();
    const std::lock_guard<std::mutex> hold(spares.lock);
    old = std::exchange(mode_ == 2 ? spares.band : spares.page, std::move(buffer_));
  }
  buffer_ = ui::Surface();
}

Instance::~Instance() { ReleaseBuffer(); }

Instance::Instance(const RasterCallbackBlock& callbacks, const RasterPageBlock& page)
    : callbacks_(callbacks),
      width_(page.width),
      height_(page.height),
      unit_count_((page.height + kUnit - 1) / kUnit) {
  canvas_.SetListener([this](int y, int x0, int x1) { NoteRun(y, x0, x1); });
}

std::uint16_t Instance::StartPage(int mode) {
  if (mode != 2 && mode != 3) return kRasterBadArgument;
  page_open_ = false;
  if (mode == 2) ReleaseBuffer();  // a band's buffer is made at its band
  mode_ = mode;
  units_.assign(static_cast<std::size_t>(unit_count_), Unit{});
  next_row_ = 0;
  buffer_top_ = 0;
  if (mode == 3) {
    if (!WhiteBuffer(height_)) return kRasterNoMemory;
    canvas_.Attach(&buffer_, width_, height_, 0);
    band_first_unit_ = 0;
    band_end_unit_ = unit_count_;
  } else {
    canvas_.Attach(&buffer_, width_, height_, 0);
    canvas_.SetBand(0, 0);
    band_first_unit_ = band_end_unit_ = 0;
  }
  while (canvas_.Restore()) {
  }
  // The page's own state below every saved one: a clip is always made
  // within the clip of the state saved last.
  canvas_.Save();
  path_.Clear();
  keep_path_ = false;
  origin_x_ = origin_y_ = 0;
  ApplyTransform();
  page_open_ = true;
  return kRasterOk;
}

std::uint16_t Instance::NextBand(int units) {
  if (!page_open_) return kRasterNoPage;
  if (units <= 0 || next_row_ >= height_) return kRasterBadArgument;
  const int top = next_row_;
  const int bottom = static_cast<int>(std::min<long long>(height_, top + static_cast<long long>(units) * kUnit));
  if (mode_ == 2) {
    const std::uint16_t r = Deliver(band_first_unit_, band_end_unit_);
    if (r != kRasterOk) return r;
    if (static_cast<long long>(units) * kUnit > ui::kMaxSide) return kRasterNoMemory;
    if (!WhiteBuffer(units * kUnit)) return kRasterNoMemory;
    canvas_.Attach(&buffer_, width_, height_, top);
    buffer_top_ = top;
  }
  canvas_.SetBand(top, bottom);
  band_first_unit_ = top / kUnit;
  band_end_unit_ = (bottom + kUnit - 1) / kUnit;
  next_row_ = bottom;
  return kRasterOk;
}

std::uint16_t Instance::EndPage() {
  if (!page_open_) return kRasterNoPage;
  page_open_ = false;
  const std::uint16_t r = mode_ == 3 ? Deliver(0, unit_count_) : Deliver(band_first_unit_, band_end_unit_);
  ReleaseBuffer();
  canvas_.Attach(nullptr, width_, height_, 0);
  return r;
}

std::uint16_t Instance::AbortPage() {
  page_open_ = false;
  units_.assign(units_.size(), Unit{});
  ReleaseBuffer();
  canvas_.Attach(nullptr, width_, height_, 0);
  return kRasterOk;
}

void Instance::NoteRun(int y, int x0, int x1) {
  const int u = y / kUnit;
  if (u < 0 || u >= static_cast<int>(units_.size())) return;
  Unit& unit = units_[static_cast<std::size_t>(u)];
  const int row = y - u * kUnit;
  if (!unit.drawn) {
    unit.drawn = true;
    unit.area = {x0, row, x1 - 1, row};
    return;
  }
  unit.area.left = std::min(unit.area.left, x0);
  unit.area.right = std::max(unit.area.right, x1 - 1);
  unit.area.top = std::min(unit.area.top, row);
  unit.area.bottom = std::max(unit.area.bottom, row);
}

std::uint16_t Instance::Deliver(int first, int end) {
  const std::size_t stride = (static_cast<std::size_t>(width_) * 4 + 7) / 8 * 8;
  for (int u = first; u < end && u < static_cast<int>(units_.size()); ++u) {
    Unit& unit = units_[static_cast<std::size_t>(u)];
    if (!unit.drawn) continue;
    // Rows past the page, and the bytes past a row's pixels, are 0xFF.
    scratch_.resize(stride * kUnit);
    const std::size_t row_bytes = static_cast<std::size_t>(width_) * 4;
    int r = 0;
    for (; r < kUnit; ++r) {
      const int y = u * kUnit + r;
      if (y >= height_ || y - buffer_top_ >= buffer_.height()) break;
      const std::uint32_t* src = buffer_.Row(y - buffer_top_);
      std::uint8_t* dst = scratch_.data() + stride * static_cast<std::size_t>(r);
      // Red, green, blue and a zero byte per pixel: on a little-endian
      // machine one word per pixel.
      if constexpr (std::endian::native == std::endian::little) {
        // Two pixels a word while two are left.
        int x = 0;
        for (; x + 1 < width_; x += 2) {
          std::uint64_t q;
          std::memcpy(&q, src + x, 8);
          constexpr std::uint64_t kLow = 0x000000FF000000FFull, kMid = 0x0000FF000000FF00ull;
          const std::uint64_t two = (q >> 16 & kLow) | (q & kMid) | (q & kLow) << 16;
          std::memcpy(dst + 4 * static_cast<std::size_t>(x), &two, 8);
        }
        for (; x < width_; ++x) {
          const std::uint32_t p = src[x];
          const std::uint32_t word = (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
          std::memcpy(dst + 4 * static_cast<std::size_t>(x), &word, 4);
        }
      } else {
        for (int x = 0; x < width_; ++x) {
          dst[4 * x] = static_cast<std::uint8_t>(src[x] >> 16);
          dst[4 * x + 1] = static_cast<std::uint8_t>(src[x] >> 8);
          dst[4 * x + 2] = static_cast<std::uint8_t>(src[x]);
          dst[4 * x + 3] = 0;
        }
      }
      std::memset(dst + row_bytes, 0xFF, stride - row_bytes);
    }
    std::memset(scratch_.data() + stride * static_cast<std::size_t>(r), 0xFF, stride * static_cast<std::size_t>(kUnit - r));
    const RasterArea area = unit.area;
    unit.drawn = false;
    if (callbacks_.callback == nullptr ||
        callbacks_.callback(0, static_cast<std::uint16_t>(u), scratch_.data(), 0, callbacks_.context, &area) == 0)
      return kRasterOutputFailed;
  }
  return kRasterOk;
}

void Instance::PathUsed() {
  if (!keep_path_) path_.Clear();
  keep_path_ = false;
}

void Instance::ApplyTransform() {
  ui::Affine t = page_;
  t.a *= scale_;
  t.b *= scale_;
  t.c *= scale_;
  t.d *= scale_;
  t.dx += origin_x_;
  t.dy += origin_y_;
  canvas_.SetTransform(t);
}

void Instance::SetTransform(const RasterTransform& t) {
  page_ = {t.a, t.b, t.c, t.d, t.x0, t.y0};
  ApplyTransform();
}

void Instance::SetScale(double s) {
  scale_ = s;
  ApplyTransform();
}

void Instance::MoveOrigin(int dx, int dy) {
  origin_x_ += dx;
  origin_y_ += dy;
  ApplyTransform();
}

void Instance::SetColor(std::uint32_t colorref, bool background) {
  const std::uint32_t p = ui::PixelFromColor(colorref);
  if (background) {
    canvas_.SetBackColor(p);
  } else {
    canvas_.SetColor(p);
  }
}

bool Instance::SetBrush(const RasterPattern* pattern, bool solid) {
  if (pattern == nullptr || pattern->bits == nullptr) {
    canvas_.ClearPattern();
    return true;
  }
  const int w = pattern->width, h = pattern->height, rb = pattern->row_bytes;
  if (w <= 0 || h <= 0 || w > ui::kMaxSide || h > ui::kMaxSide || rb <= 0) return false;
  const auto* bits = static_cast<const std::uint8_t*>(pattern->bits);
  switch (pattern->bits_per_pixel) {
    case 1:
      return canvas_.SetMonoPattern(bits, w, h, rb, solid);
    case 8:
    case 32: {
      const int bpp = pattern->bits_per_pixel / 8;
      if (rb < w * bpp) return false;
      std::vector<std::uint32_t> cell(static_cast<std::size_t>(w) * h);
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = bits + static_cast<std::size_t>(y) * rb;
        for (int x = 0; x < w; ++x) {
          cell[static_cast<std::size_t>(y) * w + x] =
              bpp == 1 ? row[x] * 0x010101u
                       : (static_cast<std::uint32_t>(row[4 * x]) << 16) | (row[4 * x + 1] << 8) | row[4 * x + 2];
        }
      }
      return canvas_.SetPixelPattern(std::move(cell), w, h);
    }
    default:
      return false;
  }
}

void Instance::SetPenWidth(int width) {
  ui::StrokeStyle pen = canvas_.pen();
  pen.width = std::max(width, 1);
  canvas_.SetPen(pen);
}

void Instance::SetDashes(std::vector<double> dashes, double offset) {
  ui::StrokeStyle pen = canvas_.pen();
  pen.dashes = std::move(dashes);
  pen.dash_offset = offset;
  canvas_.SetPen(pen);
}

void Instance::SetCap(int cap) {
  ui::StrokeStyle pen = canvas_.pen();
  pen.cap = cap == 1 ? ui::LineCap::kRound : cap == 2 ? ui::LineCap::kSquare : ui::LineCap::kFlat;
  canvas_.SetPen(pen);
}

void Instance::SetJoin(int join) {
  ui::StrokeStyle pen = canvas_.pen();
  pen.join = join == 1 ? ui::LineJoin::kBevel : join == 2 ? ui::LineJoin::kMiter : ui::LineJoin::kRound;
  canvas_.SetPen(pen);
}

void Instance::SetMiterLimit(int limit) {
  ui::StrokeStyle pen = canvas_.pen();
  pen.miter_limit = std::max(limit, 1);
  canvas_.SetPen(pen);
}

bool Instance::SetPalette(const std::uint32_t* entries, int count) {
  if (count < 0 || count > 256 || (count > 0 && entries == nullptr)) return false;
  palette_.assign(entries, entries + count);
  for (auto& e : palette_) e &= 0x00FFFFFF;
  return true;
}

}  // namespace zel::raster
