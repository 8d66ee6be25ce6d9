// Graphic objects: poly-lines, Béziers, polygons, rectangles, ellipses and
// arcs, scan lines, object groups and pixels, built as paths of the
// rasterising module.
#include <algorithm>
#include <vector>

#include "spoolrenderer/device/draw_internal.h"

namespace zel::dspl {
namespace {

// The object's points widened to 32 bits, with the 16-bit originals kept
// for the calls that take them.
struct Points {
  bool wide = false;
  std::vector<std::int32_t> v;   // x, y pairs
  std::vector<std::int16_t> v16;  // the same, 16-bit objects only
  std::size_t count() const { return v.size() / 2; }
  bool Same(std::size_t i, const std::int32_t p[2]) const { return v[2 * i] == p[0] && v[2 * i + 1] == p[1]; }
};

// A wide point takes 8 bytes, a narrow one 4, and p must supply count of them. The copy by memcpy
// allows an unaligned record.
Points ReadPoints(const std::uint8_t* p, std::size_t count, bool wide) {
  Points out;
  out.wide = wide;
  if (count == 0) return out;
  out.v.resize(count * 2);
  if (wide) {
    std::memcpy(out.v.data(), p, count * 8);
  } else {
    out.v16.resize(count * 2);
    std::memcpy(out.v16.data(), p, count * 4);
    for (std::size_t i = 0; i < count * 2; ++i) out.v[i] = out.v16[i];
  }
  return out;
}

// Sends runs of points in 16-bit or 32-bit form and returns true when the module returned 0. It
// keeps references, so the Points must outlive it.
class Builder {
 public:
  Builder(DsplDevice& d, const Points& pts) : d_(d), p_(pts) {}

  bool MoveTo(std::size_t i) {
    Note(i);
    if (p_.wide) return d_.raster.move_to(p_.v[2 * i], p_.v[2 * i + 1], d_.instance) == 0;
    return d_.raster.move_to16(p_.v16[2 * i], p_.v16[2 * i + 1], d_.instance) == 0;
  }
  // first and n count points, not coordinates. An empty run succeeds without a call, so callers
  // may pass n - 1 for a one-point object.
  bool LineTo(std::size_t first, std::size_t n) {
    if (n == 0) return true;
    Note(first + n - 1);
    if (p_.wide) return d_.raster.line_to(p_.v.data() + 2 * first, static_cast<std::int32_t>(n), d_.instance) == 0;
    return d_.raster.line_to16(p_.v16.data() + 2 * first, static_cast<std::int32_t>(n), d_.instance) == 0;
  }
  bool BezierTo(std::size_t first, std::size_t n) {
    if (n == 0) return true;
    Note(first + n - 1);
    if (p_.wide) return d_.raster.bezier_to(p_.v.data() + 2 * first, static_cast<std::int32_t>(n), d_.instance) == 0;
    return d_.raster.bezier_to16(p_.v16.data() + 2 * first, static_cast<std::int32_t>(n), d_.instance) == 0;
  }
  bool Close() { return d_.raster.close(d_.instance) == 0; }

 private:
  // Runs before the module call, so the current point moves even if that call fails.
  void Note(std::size_t i) {
    d_.draw.have_point = true;
    d_.draw.point[0] = p_.v[2 * i];
    d_.draw.point[1] = p_.v[2 * i + 1];
  }
  DsplDevice& d_;
  const Points& p_;
};

// With no current point, the first point starts the figure. With one, a count divisible by 3 is
// all control points, and any other count begins with a start point.
bool PolyBezier(DsplDevice& d, const Points& p) {
  Builder b(d, p);
  const std::size_t n = p.count();
  if (n == 0) return true;
  std::size_t i = 0;
  const bool joins = d.draw.last_kind == 18 || d.draw.last_kind == 1;
  if (!d.draw.have_point) {
    if (!b.MoveTo(0)) return false;
    i = 1;
  } else if (n % 3 != 0) {
    if (!(joins && p.Same(0, d.draw.point)) && !b.LineTo(0, 1)) return false;
    i = 1;
  }
  // Rounded down to whole curves: 5 points with a current point give i = 1 and 4 / 3 * 3 = 3,
  // which leaves index 4 for the line below.
  const std::size_t beziers = (n - i) / 3 * 3;
  if (!b.BezierTo(i, beziers)) return false;
  i += beziers;
  if (i < n) {
    if (beziers > 0 && p.Same(i, p.v.data() + 2 * (i - 1))) ++i;
    if (!b.LineTo(i, n - i)) return false;
  }
  return true;
}

// If the previous poly-line or Bézier ended at (10,10), the points (10,10), (20,10) send just
// (20,10); after other kinds a line leads to the first point as well.
bool Polyline(DsplDevice& d, const Points& p) {
  Builder b(d, p);
  const std::size_t n = p.count();
  if (n == 0) return true;
  if (!d.draw.have_point) return b.MoveTo(0) && b.LineTo(1, n - 1);
  const bool joins = (d.draw.last_kind == 18 || d.draw.last_kind == 1) && p.Same(0, d.draw.point);
  return joins ? b.LineTo(1, n - 1) : b.LineTo(0, n);
}

bool Polygon(DsplDevice& d, const Points& p) {
  Builder b(d, p);
  if (p.count() == 0) return true;
  return b.MoveTo(0) && b.LineTo(1, p.count() - 1) && b.Close();
}

bool Rectangles(DsplDevice& d, const Points& p, bool in_path) {
  for (std::size_t i = 0; i + 1 < p.count(); i += 2) {
    const std::int32_t l = p.v[2 * i], t = p.v[2 * i + 1], r = p.v[2 * i + 2], btm = p.v[2 * i + 3];
    // Corners at -2000000000 and 2000000000 lie 4000000000 apart, more than a signed 32-bit value
    // can hold. Pairs with a negative side are skipped without an error.
    const std::int64_t w = static_cast<std::int64_t>(r) - l, h = static_cast<std::int64_t>(btm) - t;
    if (w >= 1 && h >= 1 && w <= INT32_MAX && h <= INT32_MAX) {
      if (d.raster.rectangle(l, t, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), d.instance) != 0)
        return false;
    } else if (!in_path && ((w == 0 && h >= 0) || (h == 0 && w >= 0))) {
      // A rectangle without width or height is drawn as a line out and back: (5,0), (5,10) runs
      // down and returns. Inside a path it is left out.
      const std::int32_t line[4] = {r, btm, l, t};
      if (d.raster.move_to(l, t, d.instance) != 0 || d.raster.line_to(line, 2, d.instance) != 0) return false;
    }
  }
  return true;
}

bool RoundRect(DsplDevice& d, const Points& p) {
  if (p.count() < 2) return true;
  const std::int32_t l = p.v[0], t = p.v[1];
  const std::int64_t w = static_cast<std::int64_t>(p.v[2]) - l, h = static_cast<std::int64_t>(p.v[3]) - t;
  if (w < INT32_MIN || w > INT32_MAX || h < INT32_MIN || h > INT32_MAX) return false;
  const std::int64_t cw = p.count() >= 3 ? p.v[4] : 0, ch = p.count() >= 3 ? p.v[5] : 0;
  // The third point holds corner diameters, so a 100 by 40 box with 60 by 60 gets rx = min(50, 30)
  // = 30 and ry = min(20, 30) = 20.
  const std::int64_t rx = std::min(w / 2, cw / 2), ry = std::min(h / 2, ch / 2);
  if (rx != 0 && ry != 0)
    return d.raster.round_rect(l, t, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                               static_cast<std::int32_t>(rx), static_cast<std::int32_t>(ry), d.instance) == 0;
  return d.raster.rectangle(l, t, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), d.instance) == 0;
}

bool PolyFigures(DsplDevice& d, const std::uint8_t* data, std::size_t figures, bool wide) {
  if (figures == 0) return true;
  std::vector<std::uint32_t> sizes(figures);
  std::memcpy(sizes.data(), data, figures * 4);
  std::uint64_t total = 0;
  for (std::uint32_t s : sizes) total += s;
  // The sum is 64-bit, so huge counts cannot wrap to a small total and pass this bound on the
  // allocation.
  if (total > (1u << 24)) return false;
  const Points p = ReadPoints(data + figures * 4, static_cast<std::size_t>(total), wide);
  Builder b(d, p);
  std::size_t at = 0;
  for (std::uint32_t s : sizes) {
    // For an empty figure s - 1 would wrap to 4294967295.
    if (s == 0) continue;
    if (!b.MoveTo(at) || !b.LineTo(at + 1, s - 1)) return false;
    at += s;
  }
  return total == 0 || b.Close();
}

// Scan lines as rectangles of a poly-draw. Kind 4: one line, the first
// point's y is its row, every later point a left and right x. Kind 5: scans
// of 16-bit values {n, top, bottom, n x values, n}.
bool Scans(DsplDevice& d, unsigned kind, const std::uint8_t* data, std::size_t count, bool wide) {
  std::vector<std::int32_t> xy;
  auto span = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    if (l >= r || t >= b) return;
    const std::int64_t v[8] = {l, t, r, t, r, b, l, b};
    for (std::int64_t c : v) xy.push_back(static_cast<std::int32_t>(std::clamp<std::int64_t>(c, INT32_MIN, INT32_MAX)));
  };
  if (kind == 4) {
    const Points p = ReadPoints(data, count, wide);
    if (p.count() == 0) return true;
    const std::int64_t y = p.v[1];
    for (std::size_t i = 1; i < p.count(); ++i) span(p.v[2 * i], y, p.v[2 * i + 1], y + 1);
    // A 16-bit row of 32767 has its bottom edge at 32768, which needs the 32-bit call.
    wide = wide || y + 1 > INT16_MAX;
  } else {
    const std::uint8_t* s = data;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint16_t n = Field<std::uint16_t>(s, 0);
      const std::int16_t top = Field<std::int16_t>(s, 2), bottom = Field<std::int16_t>(s, 4);
      for (std::size_t k = 0; k + 1 < n; k += 2)
        span(Field<std::int16_t>(s, 6 + 2 * k), top, Field<std::int16_t>(s, 8 + 2 * k), bottom);
      // n, top, bottom, the values and the repeated n are 16-bit words: n = 2 takes 6 words, 12
      // bytes.
      s += (std::size_t{n} + 4) * 2;
    }
    wide = false;
  }
  const std::size_t n = xy.size() / 2;
  if (n == 0) return true;
  std::vector<std::uint8_t> types(n);
  for (std::size_t i = 0; i < n; i += 4) {
    types[i] = kRasterPointMove;
    types[i + 1] = types[i + 2] = kRasterPointLine;
    types[i + 3] = kRasterPointLine | kRasterPointClose;
  }
  d.draw.have_point = true;
  d.draw.point[0] = xy[2 * n - 2];
  d.draw.point[1] = xy[2 * n - 1];
  if (wide) return d.raster.poly_draw(xy.data(), types.data(), static_cast<std::int32_t>(n), d.instance) == 0;
  std::vector<std::int16_t> xy16(xy.begin(), xy.end());
  return d.raster.poly_draw16(xy16.data(), types.data(), static_cast<std::int32_t>(n), d.instance) == 0;
}

// The state is copied and cleared first, so a failure below still leaves the group closed and no
// current point.
int EndGroup(DsplDevice& d) {
  const int g = d.draw.group_flags;
  const bool drew = d.draw.group_drew;
  d.draw.group_flags = 0;
  d.draw.group_drew = false;
  d.draw.have_point = false;
  if (!drew) return 1;
  // The value 2 wins over 4: the path is stroked at width 0 without dashes. With neither, the path
  // is discarded.
  if (g & 2) {
    const BrushResult b = SelectBrush(d, d.draw.fg_rop == d.draw.bg_rop);
    if (b == BrushResult::kFailed) return 0;
    if (b == BrushResult::kHollow) return d.raster.discard(d.instance) == 0 ? 1 : 0;
    if (d.raster.dashes(nullptr, 0, 0, d.instance) != 0) return 0;
    // The cache is updated after the module accepts the value, so it does not record a refused
    // one.
    d.draw.cache.pen_style = 0;
    if (d.raster.pen_width(0, d.instance) != 0) return 0;
    d.draw.cache.pen_width = 0;
    if (!SendRop(d, d.draw.fg_rop)) return 0;
    return d.raster.stroke(d.instance) == 0 ? 1 : 0;
  }
  if (g & 4) return DrawOpenPath(d, 0x04, 0);
  return d.raster.discard(d.instance) == 0 ? 1 : 0;
}

}  // namespace

// Returns 1 for objects handled or ignored, 0 on failure. Path-building kinds leave the switch by
// break and share the tail, which draws the path now, leaves it to the group or keeps it in the
// open path.
int GraphicObjectEntry(JobConContext* job, const std::uint8_t* rec, const std::uint8_t* points, DsplDevice*) {
  DsplDevice* dp = DeviceOf(job);
  if (dp == nullptr || dp->instance == nullptr || rec == nullptr) return 0;
  DsplDevice& d = *dp;
  const unsigned flags = rec[1];
  const unsigned kind = Field<std::uint16_t>(rec, 2);
  const std::uint32_t count = Field<std::uint32_t>(rec, 4);
  if (count > (1u << 24)) return 0;
  const bool wide = flags & 0x80;
  const std::uint8_t* data = points != nullptr ? points : rec + 8;
  const bool in_path = d.draw.path_depth > 0;
  const bool in_group = (d.draw.group_flags & 1) != 0;
  bool ok = true;
  switch (kind) {
    case 80:
      // Flags 0x0C store 1 | 2 | 4 = 7; EndGroup reads 2 and 4, and 1 marks the group as open.
      d.draw.group_flags = 1 | ((flags & 0x08) ? 2 : 0) | ((flags & 0x04) ? 4 : 0);
      d.draw.group_drew = false;
      return 1;
    case 81:
      return EndGroup(d);
    case 256: {
      // A pixel is plotted at once and not added to a path, so inside one it is ignored and counts
      // as done.
      if (in_path || count < 1) return 1;
      const Points p = ReadPoints(data, 1, wide);
      if (!SendColor(d, d.draw.pen.color) || !SendRop(d, d.draw.fg_rop)) return 0;
      return d.raster.plot(p.v[0], p.v[1], d.instance) == 0 ? 1 : 0;
    }
    case 4:
    case 5:
      // Scans skip the shared tail: no DrawOpenPath call and no change of path depth.
      ok = Scans(d, kind, data, count, wide);
      if (in_group) d.draw.group_drew = true;
      d.draw.last_kind = static_cast<int>(kind);
      return ok ? 1 : 0;
    case 1: ok = PolyBezier(d, ReadPoints(data, count, wide)); break;
    case 18: ok = Polyline(d, ReadPoints(data, count, wide)); break;
    case 20:
    case 22: ok = Polygon(d, ReadPoints(data, count, wide)); break;
    case 16404:
    case 16406: ok = PolyFigures(d, data, count, wide); break;
    case 6: ok = Rectangles(d, ReadPoints(data, count, wide), in_path); break;
    case 72: ok = RoundRect(d, ReadPoints(data, count, wide)); break;
    case 3:
    case 7:
    case 23:
    case 39: {
      const Points p = ReadPoints(data, count, wide);
      // The shape calls take the number of coordinates, not of points: two points pass 4.
      const std::int32_t n = static_cast<std::int32_t>(p.v.size());
      RasterShape fn = kind == 3 ? d.raster.arc : kind == 7 ? d.raster.ellipse : kind == 23 ? d.raster.chord
                                                                                               : d.raster.pie;
      ok = fn(p.v.data(), n, d.instance) == 0;
      break;
    }
    default:
      break;
  }
  if (!ok) return 0;
  d.draw.last_kind = static_cast<int>(kind);
  // The current point is kept, so the next poly-line or Bézier of the group can continue the path.
  if (in_group && !in_path) {
    d.draw.group_drew = true;
    return 1;
  }
  if (!in_path) {
    d.draw.have_point = false;
    // This argument is what separates kinds 20 and 16404 from 22 and 16406, whose paths are built
    // alike.
    return DrawOpenPath(d, flags, (kind == 20 || kind == 16404) ? 1 : 0);
  }
  // Incrementing first matters when both flags are set: depth 1 goes to 2 and back to 1, while the
  // reverse order would end at 2. The guard keeps objects from ending the outermost path.
  if (flags & 0x01) ++d.draw.path_depth;
  if ((flags & 0x02) && d.draw.path_depth > 1) --d.draw.path_depth;
  if ((flags & 0x10) && d.raster.close(d.instance) != 0) return 0;
  return 1;
}

}  // namespace zel::dspl
