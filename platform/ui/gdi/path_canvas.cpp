/*
 * Draws path fills, strokes, dots, images and glyphs into the rows of a surface that holds part of
 * a page, working in device pixels. Fills and strokes are flattened and scan-converted by
 * FillSpans, and its runs go to PaintRun; images and glyphs start from ImageRows, which bounds the
 * destination, and map each device pixel back to the page through the inverse transform. Both ways
 * end in Visible, which cuts a run to the band, surface, page and clip before a row is touched.
 * Attach has to come first, since drawing without a surface paints nothing, and each call uses the
 * transform, colours, pattern, pen and raster code set at that moment.
 */
#include "platform/ui/gdi/path_canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/gdi/raster.h"

namespace zel::ui {
namespace {

// Held to plus or minus 2^30 because converting a double outside int's range is undefined; the
// headroom also lets Plot add 1 without overflow.
int FloorToInt(double v) { return static_cast<int>(std::clamp(std::floor(v), -1073741824.0, 1073741824.0)); }

// The % operator keeps the sign of v, so -1 % 8 is -1 and becomes 7 here: a pattern cell repeats
// evenly across page pixel 0. m must be positive, which the pattern setters ensure.
int PositiveMod(int v, int m) {
  const int r = v % m;
  return r < 0 ? r + m : r;
}

}  // namespace

void PathCanvas::Attach(Surface* surface, int page_width, int page_height, int surface_top) {
  surface_ = surface;
  page_width_ = page_width;
  page_height_ = page_height;
  surface_top_ = surface_top;
  // Attaching resets the band to all rows of the surface, so SetBand has to be called after it.
  band_top_ = surface_top;
  band_bottom_ = surface_top + (surface != nullptr ? surface->height() : 0);
}

void PathCanvas::SetBand(int top, int bottom) {
  band_top_ = top;
  band_bottom_ = bottom;
}

bool PathCanvas::SetTransform(const Affine& t) {
  Affine inv;
  // Inverted into a local first: a refused transform leaves the old transform and its inverse in
  // place as a matching pair.
  if (!t.Invert(inv)) return false;
  transform_ = t;
  inverse_ = inv;
  return true;
}

PointD PathCanvas::SampleOffset() const {
  // Only the linear part is used, since an offset is a displacement that dx and dy must not move.
  // With a = 0, b = 1, c = -1, d = 0 the result is (-1/4096, 1/1024).
  return {transform_.a * kSampleOffset.x + transform_.c * kSampleOffset.y,
          transform_.b * kSampleOffset.x + transform_.d * kSampleOffset.y};
}

void PathCanvas::ClearPattern() {
  has_pattern_ = false;
  cell_.clear();
}

bool PathCanvas::SetMonoPattern(const std::uint8_t* bits, int width, int height, int row_bytes, bool opaque) {
  // Checked before anything is written, so a refused cell leaves the previous pattern in force. A
  // row 10 bits wide needs (10 + 7) / 8 = 2 bytes.
  if (bits == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      row_bytes < (width + 7) / 8)
    return false;
  cell_.assign(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bits + static_cast<std::size_t>(y) * row_bytes;
    // Unpacked to one word per pixel so that PaintAt can index both kinds of cell alike. Bit x =
    // 10 comes from byte 1, shifted right by 7 - 2 = 5.
    for (int x = 0; x < width; ++x) cell_[static_cast<std::size_t>(y) * width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
  }
  cell_w_ = width;
  cell_h_ = height;
  mono_ = true;
  opaque_ = opaque;
  has_pattern_ = true;
  return true;
}

bool PathCanvas::SetPixelPattern(std::vector<std::uint32_t> pixels, int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      pixels.size() != static_cast<std::size_t>(width) * height)
    return false;
  cell_ = std::move(pixels);
  for (auto& p : cell_) p &= 0x00FFFFFF;
  cell_w_ = width;
  cell_h_ = height;
  mono_ = false;
  // Not consulted for pixel cells: PaintAt returns their colour before it looks at this flag.
  opaque_ = true;
  has_pattern_ = true;
  return true;
}

// The optional itself is pushed, so a state with no clip is also restored as no clip.
void PathCanvas::Save() { saved_.push_back(clip_); }

bool PathCanvas::Restore() {
  if (saved_.empty()) return false;
  clip_ = std::move(saved_.back());
  saved_.pop_back();
  return true;
}

// Lets continuous edges follow whole pixels. If T(p) = 99 - p mirrors a page 100 wide, Tc(q) = 99
// - (q - 0.5) + 0.5 = 100 - q, so the edges 0 and 100 change places; T alone would put them at 99
// and -1.
Affine PathCanvas::CentreTransform() const {
  Affine in;
  in.dx = in.dy = -0.5;
  Affine out;
  out.dx = out.dy = 0.5;
  return in.Then(transform_).Then(out);
}

template <typename Fn>
void PathCanvas::Visible(int y, int x0, int x1, Fn fn) const {
  // PaintRun and DrawImage index the surface row without further checks and rely on these limits.
  // The null test must stay first because the later ones call surface_->height().
  if (surface_ == nullptr || y < band_top_ || y >= band_bottom_ || y < surface_top_ ||
      y >= surface_top_ + surface_->height() || y >= page_height_ || y < 0)
    return;
  x0 = std::max(x0, 0);
  x1 = std::min({x1, page_width_, surface_->width()});
  if (x0 >= x1) return;
  // An unset clip allows everything, whereas a clip that is set but holds no runs allows nothing.
  if (!clip_) {
    fn(x0, x1);
    return;
  }
  // A clip may split the row, so fn, and with it the listener, can be called several times for one
  // row.
  clip_->ForEachRun(y, x0, x1, [&](int a, int b) { fn(a, b); });
}

bool PathCanvas::PaintAt(int x, int y, std::uint32_t& p) const {
  if (!has_pattern_) {
    p = color_;
    return true;
  }
  const PointD q = inverse_.Apply({static_cast<double>(x), static_cast<double>(y)});
  // Adding 0.5 before the floor rounds to the nearest page pixel, so a small error in the inverse,
  // such as 2.9999 for 3, does not pick the neighbouring cell pixel.
  const int px = FloorToInt(q.x + 0.5), py = FloorToInt(q.y + 0.5);
  const std::uint32_t c = cell_[static_cast<std::size_t>(PositiveMod(py, cell_h_)) * cell_w_ + PositiveMod(px, cell_w_)];
  if (!mono_) {
    p = c;
    return true;
  }
  if (c != 0) {
    p = color_;
    return true;
  }
  // p is written even when the answer is false, so callers must test the result before using it.
  p = back_;
  return opaque_;
}

void PathCanvas::PaintRun(int y, int x0, int x1, const std::function<bool(int, std::uint32_t&)>* source) {
  Visible(y, x0, x1, [&](int a, int b) {
    std::uint32_t* row = surface_->Row(y - surface_top_);
    // Code 0xF0 yields the paint alone, so the destination need not be read and the run can be
    // filled at once.
    if (source == nullptr && !has_pattern_ && rop_ == 0xF0) {
      std::fill(row + a, row + b, color_);
      if (listener_) listener_(y, a, b);
      return;
    }
    if (source == nullptr && !has_pattern_) {
      // One paint for the whole run.
      for (int x = a; x < b; ++x) row[x] = Rop3(rop_, color_, 0, row[x]) & 0x00FFFFFF;
      if (listener_) listener_(y, a, b);
      return;
    }
    // One report covers the run from the first to the last pixel put down, skipped ones between
    // included: painting 3 and 7 reports (y, 3, 8).
    int first = -1, last = -1;
    for (int x = a; x < b; ++x) {
      std::uint32_t s = 0;
      if (source != nullptr && !(*source)(x, s)) continue;
      std::uint32_t p = 0;
      if (!PaintAt(x, y, p)) continue;
      row[x] = Rop3(rop_, p, s, row[x]) & 0x00FFFFFF;
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0 && listener_) listener_(y, first, last + 1);
  });
}

void PathCanvas::FillFigures(const std::vector<FlatFigure>& figures, FillRule rule) {
  if (surface_ == nullptr) return;
  const int lo = std::max(band_top_, surface_top_);
  const int hi = std::min({band_bottom_, surface_top_ + surface_->height(), page_height_});
  // Only the page's columns on the surface are painted (see Visible).
  FillSpans(
      figures, rule, lo, hi, [&](int y, int x0, int x1) { PaintRun(y, x0, x1, nullptr); }, SampleOffset(), 0,
      std::min(page_width_, surface_->width()));
}

void PathCanvas::FillPath(const Path& path, FillRule rule) {
  if (surface_ == nullptr) return;
  const int lo = std::max(band_top_, surface_top_);
  const int hi = std::min({band_bottom_, surface_top_ + surface_->height(), page_height_});
  // Avoids flattening the path when no row can be painted.
  if (lo >= hi) return;
  // Curves away from the band's rows need no more than a chord.
  const BoxD keep{-2, static_cast<double>(lo) - 2, static_cast<double>(page_width_) + 2, static_cast<double>(hi) + 2};
  FillFigures(path.Flatten(CentreTransform(), &keep), rule);
}

void PathCanvas::StrokePath(const Path& path) {
  // The half is added only after the transform: page point 3 under the identity lands on 3.5, the
  // centre of pixel 3. CentreTransform would leave it on the pixel's left edge.
  Affine shift = transform_;
  shift.dx += 0.5;
  shift.dy += 0.5;
  const double k = transform_.LengthScale();
  // The outline is built in device coordinates, so the pen's lengths are scaled on a copy. Scaling
  // pen_ itself would compound from stroke to stroke.
  StrokeStyle pen = pen_;
  pen.width *= k;
  for (double& d : pen.dashes) d *= k;
  pen.dash_offset *= k;
  if (surface_ == nullptr) return;
  const int lo = std::max(band_top_, surface_top_);
  const int hi = std::min({band_bottom_, surface_top_ + surface_->height(), page_height_});
  if (lo >= hi) return;
  const BoxD keep{-1, static_cast<double>(lo) - 1, static_cast<double>(page_width_) + 1, static_cast<double>(hi) + 1};
  // A curve whose stroke cannot reach the band is flattened to a chord.
  const double hw = std::max(pen.width, 1.0) / 2;
  // A miter tip can lie hw times the limit away from its join. Width 4 with limit 10 gives hw = 2
  // and a reach of 2 * 10 + 2 + 2 = 24 pixels. The minimum width of 1 matches the one
  // StrokeOutline applies.
  const double reach = hw * std::max(pen.miter_limit, 1.0) + hw + 2;
  const BoxD near{keep.left - reach, keep.top - reach, keep.right + reach, keep.bottom + reach};
  // The outline is a set of overlapping pieces all turned the same way, so the winding rule fills
  // their union, where even-odd would leave holes. The last argument lets the outline shrink to
  // the keep box once one round join or cap covers it; that shows no difference because every
  // paintable pixel lies inside the box.
  FillFigures(StrokeOutline(path.Flatten(shift, &near), pen, &keep, true), FillRule::kWinding);
}

void PathCanvas::ClipToPath(const Path& path, FillRule rule) {
  RegionBuilder b;
  if (surface_ != nullptr) {
    // Runs are gathered only from the rows of the current band, so the new clip holds nothing
    // outside it. Code that moves the band has to build its clip for the new rows.
    const int lo = std::max(band_top_, surface_top_);
    const int hi = std::min({band_bottom_, surface_top_ + surface_->height(), page_height_});
    const BoxD keep{-2, static_cast<double>(lo) - 2, static_cast<double>(page_width_) + 2, static_cast<double>(hi) + 2};
    FillSpans(
        path.Flatten(CentreTransform(), &keep), rule, lo, hi, [&](int y, int x0, int x1) { b.AddRun(y, x0, x1); },
        SampleOffset());
  }
  RegionData r = b.Finish();
  // The first clip is taken as it is, because an unset clip stands for everything; later ones can
  // only narrow it.
  clip_ = clip_ ? RegionData::Combine(*clip_, r, RGN_AND) : std::move(r);
}

void PathCanvas::Plot(PointD p) {
  const PointD d = transform_.Apply(p);
  const int x = FloorToInt(d.x + 0.5), y = FloorToInt(d.y + 0.5);
  const bool had = has_pattern_;
  // A dot is painted in the solid colour even while a pattern is set, but still through the
  // current raster code.
  has_pattern_ = false;
  PaintRun(y, x, x + 1, nullptr);
  has_pattern_ = had;
}

void PathCanvas::ImageRows(double left, double top, double dw, double dh,
                           const std::function<void(int, int, int)>& rows) {
  // Written as !(dw > 0) so that NaN is refused as well.
  if (surface_ == nullptr || !(dw > 0) || !(dh > 0)) return;
  const Affine tc = CentreTransform();
  double x_lo = 1e300, x_hi = -1e300, y_lo = 1e300, y_hi = -1e300;
  // All four corners are needed, since a turn or mirror can make any of them the extreme one. The
  // result is only a bounding box, and under a slanted transform callers must still test each
  // pixel.
  for (PointD c : {PointD{left, top}, PointD{left + dw, top}, PointD{left, top + dh}, PointD{left + dw, top + dh}}) {
    const PointD d = tc.Apply(c);
    x_lo = std::min(x_lo, d.x);
    x_hi = std::max(x_hi, d.x);
    y_lo = std::min(y_lo, d.y);
    y_hi = std::max(y_hi, d.y);
  }
  const int row_lo = std::max({FloorToInt(y_lo), band_top_, surface_top_, 0});
  const int row_hi = std::min({FloorToInt(std::ceil(y_hi)), band_bottom_, surface_top_ + surface_->height(), page_height_});
  const int col_lo = std::max(FloorToInt(x_lo), 0);
  const int col_hi = std::min(FloorToInt(std::ceil(x_hi)), page_width_);
  for (int y = row_lo; y < row_hi; ++y) rows(y, col_lo, col_hi);
}

void PathCanvas::DrawImage(const std::uint32_t* pixels, int width, int height, double left, double top,
                           double dest_width, double dest_height) {
  if (pixels == nullptr || width <= 0 || height <= 0 || !(dest_width > 0) || !(dest_height > 0)) return;
  const Affine& inv = inverse_;
  const double dw = dest_width, dh = dest_height;
  // A fractional size gets a last, partly covered column or row: 2.5 wide gives 3 columns.
  const long long nw = static_cast<long long>(std::ceil(dw)), nh = static_cast<long long>(std::ceil(dh));
  // Bounds the two tables, and keeps (2 * i + 1) * width below 2^56 in the lines that follow.
  if (nw > (1LL << 24) || nh > (1LL << 24)) return;
  // Source column of each destination column, source row of each row.
  std::vector<int> sx(static_cast<std::size_t>(nw)), sy(static_cast<std::size_t>(nh));
  // Samples at the centre of each destination column. Two source columns drawn 4 wide give 0, 0,
  // 1, 1; four drawn 2 wide give 1, 3.
  for (long long i = 0; i < nw; ++i) sx[i] = static_cast<int>(std::min<long long>((2 * i + 1) * width / (2 * nw), width - 1));
  for (long long j = 0; j < nh; ++j) sy[j] = static_cast<int>(std::min<long long>((2 * j + 1) * height / (2 * nh), height - 1));
  // Source offset of destination pixel (fx, fy), or -1 outside it.
  const int* const sxp = sx.data();
  const int* const syp = sy.data();
  auto column = [&](double fx) -> long long {
    return fx < 0 || fx >= dw ? -1 : sxp[static_cast<std::size_t>(fx)];
  };
  auto row_start = [&](double fy) -> long long {
    return fy < 0 || fy >= dh ? -1 : static_cast<long long>(syp[static_cast<std::size_t>(fy)]) * width;
  };
  auto put = [&](std::uint32_t* row, int x, int y, std::uint32_t s, int& first, int& last) {
    // Code 0xCC copies the source, so neither colour nor pattern is consulted; s arrives with its
    // top byte already cleared.
    if (rop_ == 0xCC) {
      row[x] = s;
    } else {
      // Without a pattern the colour paints every pixel.
      std::uint32_t p = color_;
      if (has_pattern_ && !PaintAt(x, y, p)) return;
      row[x] = Rop3(rop_, p, s, row[x]) & 0x00FFFFFF;
    }
    if (first < 0) first = x;
    last = x;
  };
  // Upright or mirrored pages take the source column from x alone and the
  // row from y alone; turned pages the other way round. The offsets are
  // the general loop's, computed once per column (a term multiplied by a
  // zero coefficient adds a zero and changes nothing).
  const bool upright = inv.b == 0 && inv.c == 0;
  // The tests are for exact zeros: a transform with even a tiny slant takes the general loop,
  // which computes both coordinates for each pixel.
  const bool turned = inv.a == 0 && inv.d == 0;
  std::vector<long long> by_x;
  int by_x_from = 0;
  // Columns [same_from, same_to) of an upright page that take consecutive
  // source pixels, all others none (an unscaled, unmirrored image).
  int same_from = 0, same_to = -1;
  ImageRows(left, top, dw, dh, [&](int y, int x0, int x1) {
    // Built on the first row and reused for the rest, which works because ImageRows passes the
    // same x0 and x1 for every row. An upright page stores source columns here, a turned one the
    // offsets of source rows.
    if ((upright || turned) && by_x.empty() && x1 > x0) {
      by_x_from = x0;
      by_x.resize(static_cast<std::size_t>(x1 - x0));
      for (int x = x0; x < x1; ++x) {
        const double qx = inv.a * x + inv.c * y + inv.dx, qy = inv.b * x + inv.d * y + inv.dy;
        by_x[static_cast<std::size_t>(x - x0)] =
            upright ? column(std::floor(qx + 0.5 - left)) : row_start(std::floor(qy + 0.5 - top));
      }
      if (upright) {
        int i = 0;
        const int n = x1 - x0;
        while (i < n && by_x[i] < 0) ++i;
        // Finds one stretch of consecutive columns with nothing drawn after it. With x0 = 10, the
        // values -1, -1, 0, 1, 2, -1 give from = 2 and to = 5, hence columns 12 to 14. A doubled
        // image, 0, 0, 1, 1, stops at to = 1 with more to draw and keeps the per-pixel loop.
        const int from = i;
        while (i + 1 < n && by_x[i + 1] == by_x[i] + 1) ++i;
        const int to = i < n ? i + 1 : n;
        bool rest_none = true;
        for (int k = to; k < n && rest_none; ++k) rest_none = by_x[k] < 0;
        if (from < n && rest_none) same_from = x0 + from, same_to = x0 + to;
      }
    }
    Visible(y, x0, x1, [&](int a, int b) {
      std::uint32_t* row = surface_->Row(y - surface_top_);
      int first = -1, last = -1;
      if (upright || turned) {
        const double qx = inv.a * a + inv.c * y + inv.dx, qy = inv.b * a + inv.d * y + inv.dy;
        // The part of the source offset that is constant along this row. Adding an entry of by_x
        // completes it in either orientation, and a negative value means the whole row misses the
        // image.
        const long long fixed = upright ? row_start(std::floor(qy + 0.5 - top)) : column(std::floor(qx + 0.5 - left));
        if (fixed < 0) return;
        // The clip may start this run to the right of by_x_from, so the table is shifted to make
        // index 0 stand for column a.
        const long long* vary = by_x.data() + (a - by_x_from);
        if (rop_ == 0xCC && upright && same_to > same_from) {
          const int lo = std::max(a, same_from), hi = std::min(b, same_to);
          if (lo >= hi) return;
          const std::uint32_t* from = pixels + fixed + vary[lo - a];
          for (int x = lo; x < hi; ++x) row[x] = from[x - lo] & 0x00FFFFFF;
          first = lo;
          last = hi - 1;
        } else {
          for (int x = a; x < b; ++x) {
            const long long v = vary[x - a];
            if (v >= 0) put(row, x, y, pixels[fixed + v] & 0x00FFFFFF, first, last);
          }
        }
      } else {
        for (int x = a; x < b; ++x) {
          const double qx = inv.a * x + inv.c * y + inv.dx, qy = inv.b * x + inv.d * y + inv.dy;
          const long long c = column(std::floor(qx + 0.5 - left)), r = row_start(std::floor(qy + 0.5 - top));
          if (c >= 0 && r >= 0) put(row, x, y, pixels[r + c] & 0x00FFFFFF, first, last);
        }
      }
      if (first >= 0 && listener_) listener_(y, first, last + 1);
    });
  });
}

void PathCanvas::DrawGlyph(int width, int height, const std::function<bool(int, int)>& bit, double left, double top) {
  if (width <= 0 || height <= 0) return;
  const Affine& inv = inverse_;
  const std::uint8_t rop = rop_;
  const bool had = has_pattern_;
  // Glyph pixels go through the per-pixel path of PaintRun, where code 0xF0 with no pattern puts
  // down the plain colour. Both settings are put back after the rows are drawn.
  rop_ = 0xF0;
  has_pattern_ = false;
  ImageRows(left, top, width, height, [&](int y, int x0, int x1) {
    const std::function<bool(int, std::uint32_t&)> source = [&](int x, std::uint32_t&) {
      const PointD q = inv.Apply({static_cast<double>(x), static_cast<double>(y)});
      const double fx = std::floor(q.x + 0.5 - left), fy = std::floor(q.y + 0.5 - top);
      // Compared as doubles before the casts, so bit is only asked for positions inside the glyph.
      if (fx < 0 || fy < 0 || fx >= width || fy >= height) return false;
      return bit(static_cast<int>(fx), static_cast<int>(fy));
    };
    PaintRun(y, x0, x1, &source);
  });
  rop_ = rop;
  has_pattern_ = had;
}

}  // namespace zel::ui
