// The module's 65 functions and their ordinal table.
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/module_loader.h"
#include "spoolrenderer/outside/raster_instance.h"
#include "spoolrenderer/outside/raster_module.h"

namespace {

using zel::raster::Instance;
using zel::ui::PointD;

// Runs fn on an instance with an open page; no exception leaves.
template <typename Fn>
std::uint16_t OnPage(void* instance, Fn fn) {
  // The instance is tested before the page, so a null handle answers kRasterBadArgument and an
  // instance without a page kRasterNoPage. Path and drawing exports come through here; their
  // argument checks sit inside fn and run after both tests.
  if (instance == nullptr) return kRasterBadArgument;
  auto* in = static_cast<Instance*>(instance);
  if (!in->page_open()) return kRasterNoPage;
  try {
    return fn(*in);
  } catch (const std::bad_alloc&) {
    return kRasterNoMemory;
  } catch (...) {
    return kRasterBadArgument;
  }
}

// For calls that need no open page, such as the pen, colour and transform settings, and for the
// page calls themselves. Exceptions become codes here too, since the callers enter through extern
// "C" functions and must not have one unwind into them.
template <typename Fn>
std::uint16_t OnInstance(void* instance, Fn fn) {
  if (instance == nullptr) return kRasterBadArgument;
  try {
    return fn(*static_cast<Instance*>(instance));
  } catch (const std::bad_alloc&) {
    return kRasterNoMemory;
  } catch (...) {
    return kRasterBadArgument;
  }
}

// Also keeps the int32 index arithmetic in range: 2 * i + 5 stays below about 33.6 million.
constexpr std::int32_t kMaxPoints = 1 << 24;

template <typename T>
std::uint16_t Lines(const T* xy, std::int32_t count, void* instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    // Zero points are accepted even with a null pointer and leave the path as it was. The checks
    // come before the first LineTo, so a refused call adds nothing.
    if (count < 0 || count > kMaxPoints || (count > 0 && xy == nullptr)) return kRasterBadArgument;
    for (std::int32_t i = 0; i < count; ++i) in.path().LineTo({double(xy[2 * i]), double(xy[2 * i + 1])});
    return kRasterOk;
  });
}

template <typename T>
std::uint16_t Beziers(const T* xy, std::int32_t count, void* instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    // count is in points, three to a curve: 6 points are two curves and read xy[0] to xy[11]. A
    // count of 4 is refused before anything is added.
    if (count < 0 || count > kMaxPoints || count % 3 != 0 || (count > 0 && xy == nullptr)) return kRasterBadArgument;
    for (std::int32_t i = 0; i < count; i += 3)
      in.path().BezierTo({double(xy[2 * i]), double(xy[2 * i + 1])}, {double(xy[2 * i + 2]), double(xy[2 * i + 3])},
                         {double(xy[2 * i + 4]), double(xy[2 * i + 5])});
    return kRasterOk;
  });
}

template <typename T>
std::uint16_t PolyDraw(const T* xy, const std::uint8_t* types, std::int32_t count, void* instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    // Only the count and the pointers are settled here. Types are judged point by point below, so
    // when a later one is refused, the points before it are already in the path.
    if (count < 0 || count > kMaxPoints || (count > 0 && (xy == nullptr || types == nullptr))) return kRasterBadArgument;
    for (std::int32_t i = 0; i < count; ++i) {
      const PointD p{double(xy[2 * i]), double(xy[2 * i + 1])};
      // The close bit is taken off so that a point type matches with or without it.
      switch (types[i] & ~kRasterPointClose) {
        case kRasterPointMove: in.path().MoveTo(p); break;
        case kRasterPointLine: in.path().LineTo(p); break;
        case kRasterPointBezier: {
          // A curve uses points i, i + 1 and i + 2. With count = 4, i = 1 still fits and i = 2 is
          // refused.
          if (i + 2 >= count) return kRasterBadArgument;
          const PointD q{double(xy[2 * i + 2]), double(xy[2 * i + 3])};
          const PointD r{double(xy[2 * i + 4]), double(xy[2 * i + 5])};
          in.path().BezierTo(p, q, r);
          // Two here and one from the loop step past the curve. The close test below therefore
          // looks at the type of the curve's last point; the middle point's type is not read.
          i += 2;
          break;
        }
        default: return kRasterBadArgument;
      }
      if (types[i] & kRasterPointClose) in.path().Close();
    }
    return kRasterOk;
  });
}

// Arc, chord (close) or pie (from the centre).
std::uint16_t ArcShape(const std::int32_t* v, std::int32_t count, void* instance, int kind) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    // v holds two opposite corners of the box, then the start point and the end point; values past
    // the eighth are ignored. kind is 0 for an arc, 1 for a chord and 2 for a pie.
    if (v == nullptr || count < 8) return kRasterBadArgument;
    const PointD start{double(v[4]), double(v[5])}, end{double(v[6]), double(v[7])};
    if (kind == 2) {
      // The centre is the mean of the two corners. One operand is made double before the addition,
      // so corners near the int32 limits do not overflow.
      in.path().MoveTo({(v[0] + double(v[2])) / 2, (v[1] + double(v[3])) / 2});
      in.path().Arc(v[0], v[1], v[2], v[3], start, end, true);
    } else {
      in.path().Arc(v[0], v[1], v[2], v[3], start, end, false);
    }
    // Closing joins the arc's end to where the figure began: the arc's start for a chord, the
    // centre for a pie. A plain arc stays open.
    if (kind != 0) in.path().Close();
    return kRasterOk;
  });
}

std::uint16_t Unused() { return kRasterOk; }

}  // namespace

extern "C" {

// Instance and page.
RasterInstance QmrCreateInstance(const RasterCallbackBlock* callbacks, const RasterPageBlock* page) {
  // A refusal answers null, the same as a failed construction below, because the return value has
  // no room for an error code.
  if (callbacks == nullptr || page == nullptr || page->width <= 0 || page->height <= 0 ||
      page->width > zel::ui::kMaxSide || page->height > (1 << 22) || callbacks->callback == nullptr)
    return nullptr;
  if (page->unit_lines != 0 && page->unit_lines != 64) return nullptr;
  try {
    return new Instance(*callbacks, *page);
  } catch (...) {
    return nullptr;
  }
}
std::uint16_t QmrEndDocument(RasterInstance instance) {
  if (instance == nullptr) return kRasterBadArgument;
  // The instance goes even if its page is still open, and the handle must not be used after this.
  delete static_cast<Instance*>(instance);
  return kRasterOk;
}
std::uint16_t QmrStartPage(std::int32_t mode, RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) { return in.StartPage(mode); });
}
std::uint16_t QmrEndPage(RasterInstance instance) {
  // Not run through OnPage, so with no page open it is the instance that decides the answer. The
  // same holds for aborting a page and for the next band.
  return OnInstance(instance, [&](Instance& in) { return in.EndPage(); });
}
std::uint16_t QmrAbortPage(RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) { return in.AbortPage(); });
}
std::uint16_t QmrNextBand(std::int32_t units, RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) { return in.NextBand(units); });
}
std::uint16_t QmrPageOption(std::int32_t, RasterInstance instance) {
  // The option is accepted and has no effect; just the handle is checked.
  return instance == nullptr ? kRasterBadArgument : kRasterOk;
}

// Paths.
std::uint16_t QmrDiscardPath(RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    in.path().Clear();
    return kRasterOk;
  });
}
std::uint16_t QmrMoveTo(std::int32_t x, std::int32_t y, RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    in.path().MoveTo({double(x), double(y)});
    return kRasterOk;
  });
}
std::uint16_t QmrMoveTo16(std::int16_t x, std::int16_t y, RasterInstance instance) {
  // int16 widens to int32 without loss, so both entry points can share one body.
  return QmrMoveTo(x, y, instance);
}
std::uint16_t QmrLineTo(const std::int32_t* xy, std::int32_t count, RasterInstance instance) {
  return Lines(xy, count, instance);
}
std::uint16_t QmrLineTo16(const std::int16_t* xy, std::int32_t count, RasterInstance instance) {
  return Lines(xy, count, instance);
}
std::uint16_t QmrBezierTo(const std::int32_t* xy, std::int32_t count, RasterInstance instance) {
  return Beziers(xy, count, instance);
}
std::uint16_t QmrBezierTo16(const std::int16_t* xy, std::int32_t count, RasterInstance instance) {
  return Beziers(xy, count, instance);
}
std::uint16_t QmrArc(const std::int32_t* v, std::int32_t count, RasterInstance instance) {
  return ArcShape(v, count, instance, 0);
}
std::uint16_t QmrCloseFigure(RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    in.path().Close();
    return kRasterOk;
  });
}
std::uint16_t QmrRectangle(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                              RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    // Turns the size into the opposite corner. The sum is made in double: left 2000000000 plus
    // width 1000000000 would overflow int32.
    in.path().Rectangle(left, top, double(left) + width, double(top) + height);
    return kRasterOk;
  });
}
std::uint16_t QmrRoundRect(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                              std::int32_t rx, std::int32_t ry, RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    in.path().RoundRect(left, top, double(left) + width, double(top) + height, rx, ry);
    return kRasterOk;
  });
}
std::uint16_t QmrEllipse(const std::int32_t* v, std::int32_t count, RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    if (v == nullptr || count < 4) return kRasterBadArgument;
    // The four values go on as they stand, without the step from size to corner that QmrRectangle
    // makes.
    in.path().Ellipse(v[0], v[1], v[2], v[3]);
    return kRasterOk;
  });
}
std::uint16_t QmrChord(const std::int32_t* v, std::int32_t count, RasterInstance instance) {
  return ArcShape(v, count, instance, 1);
}
std::uint16_t QmrPie(const std::int32_t* v, std::int32_t count, RasterInstance instance) {
  return ArcShape(v, count, instance, 2);
}
std::uint16_t QmrPolyDraw(const std::int32_t* xy, const std::uint8_t* types, std::int32_t count,
                             RasterInstance instance) {
  return PolyDraw(xy, types, count, instance);
}
std::uint16_t QmrPolyDraw16(const std::int16_t* xy, const std::uint8_t* types, std::int32_t count,
                               RasterInstance instance) {
  return PolyDraw(xy, types, count, instance);
}
std::uint16_t QmrKeepPath(RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    in.KeepPath();
    return kRasterOk;
  });
}

// Pen, colour, brush, raster code.
std::uint16_t QmrPenWidth(std::int32_t width, RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) -> std::uint16_t {
    // The shift binds before the comparison: widths from 0 to 1048576 are accepted.
    if (width < 0 || width > 1 << 20) return kRasterBadArgument;
    in.SetPenWidth(width);
    return kRasterOk;
  });
}
std::uint16_t QmrDashes(const std::int32_t* values, std::int32_t count, std::int32_t offset,
                           RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) -> std::uint16_t {
    // A count of 0 with a null pointer is valid and hands on an empty list.
    if (count < 0 || count > 1024 || (count > 0 && values == nullptr)) return kRasterBadArgument;
    std::vector<double> d;
    for (std::int32_t i = 0; i < count; ++i) {
      // The list is built aside first, so a negative value in the middle leaves the earlier dash
      // setting in force.
      if (values[i] < 0) return kRasterBadArgument;
      d.push_back(values[i]);
    }
    in.SetDashes(std::move(d), offset);
    return kRasterOk;
  });
}
std::uint16_t QmrCap(std::int32_t cap, RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) -> std::uint16_t {
    in.SetCap(cap);
    return kRasterOk;
  });
}
std::uint16_t QmrJoin(std::int32_t join, RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) -> std::uint16_t {
    in.SetJoin(join);
    return kRasterOk;
  });
}
std::uint16_t QmrMiterLimit(std::int32_t limit, RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) -> std::uint16_t {
    in.SetMiterLimit(limit);
    return kRasterOk;
  });
}
std::uint16_t QmrColor(std::uint32_t colorref, std::int32_t which, RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) -> std::uint16_t {
    // 1 picks one of the two colours, any other value the other one.
    in.SetColor(colorref, which == 1);
    return kRasterOk;
  });
}
std::uint16_t QmrBrush(const RasterPattern* pattern, std::int32_t solid, RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) -> std::uint16_t {
    return in.SetBrush(pattern, solid != 0) ? kRasterOk : kRasterBadArgument;
  });
}
std::uint16_t QmrRop(std::int32_t code, RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) -> std::uint16_t {
    // Checked before the cast, which would otherwise turn 0x1F0 into 0xF0.
    if (code < 0 || code > 0xFF) return kRasterBadArgument;
    in.canvas().SetRop(static_cast<std::uint8_t>(code));
    return kRasterOk;
  });
}

// Transform.
std::uint16_t QmrSetTransform(const RasterTransform* t, RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) -> std::uint16_t {
    if (t == nullptr) return kRasterBadArgument;
    // Has to come before the determinant test: a NaN there compares unequal to 0 and would pass.
    for (float v : {t->a, t->b, t->c, t->d, t->x0, t->y0})
      if (!std::isfinite(v)) return kRasterBadArgument;
    // A zero determinant means the transform flattens the plane and has no inverse, as with a = 2,
    // b = 1, c = 4, d = 2, where 4 - 4 = 0. The products are made in double, because 1e-30 * 1e-30
    // would become 0 in float and refuse a valid small scale.
    if (double(t->a) * t->d - double(t->b) * t->c == 0) return kRasterBadArgument;
    in.SetTransform(*t);
    return kRasterOk;
  });
}
std::uint16_t QmrMoveOrigin(std::int32_t dx, std::int32_t dy, RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) -> std::uint16_t {
    in.MoveOrigin(dx, dy);
    return kRasterOk;
  });
}
std::uint16_t QmrSetScale(float scale, RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) -> std::uint16_t {
    // Both tests are needed: NaN is not <= 0, and positive infinity is greater than 0.
    if (!std::isfinite(scale) || scale <= 0) return kRasterBadArgument;
    in.SetScale(scale);
    return kRasterOk;
  });
}

// Clip and state.
std::uint16_t QmrClipPath(std::int32_t mode, RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    // The path within the clip of the state saved last (the page's own
    // state when nothing is saved): the clip set before is replaced.
    in.canvas().Restore();
    // Saves again at once, so the depth is what it was and the next clip call has a state to go
    // back to. With one saved state the depth goes 1, 0, 1.
    in.canvas().Save();
    // Mode 1 is alternate and any other value winding, as in QmrFillPath.
    in.canvas().ClipToPath(in.path(), mode == 1 ? zel::ui::FillRule::kAlternate : zel::ui::FillRule::kWinding);
    // Cleared directly, without the PathUsed call that follows drawing, so the clip outline does
    // not become part of the next figure.
    in.path().Clear();
    return kRasterOk;
  });
}
std::uint16_t QmrSaveState(RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    in.canvas().Save();
    return kRasterOk;
  });
}
std::uint16_t QmrRestoreState(RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    // The lowest saved state is the page's own and has to stay, since QmrClipPath restores it when
    // nothing else is saved. One restore too many does nothing and still answers kRasterOk.
    if (in.canvas().SavedDepth() > 1) in.canvas().Restore();
    return kRasterOk;
  });
}

// Drawing.
std::uint16_t QmrStrokePath(RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    in.canvas().StrokePath(in.path());
    // Comes after the stroke, which needs the path as it was built.
    in.PathUsed();
    return kRasterOk;
  });
}
std::uint16_t QmrFillPath(std::int32_t mode, RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    in.canvas().FillPath(in.path(), mode == 1 ? zel::ui::FillRule::kAlternate : zel::ui::FillRule::kWinding);
    in.PathUsed();
    return kRasterOk;
  });
}
std::uint16_t QmrPlot(std::int32_t x, std::int32_t y, RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    // Goes straight to the canvas and leaves the path under construction alone.
    in.canvas().Plot({double(x), double(y)});
    return kRasterOk;
  });
}
std::uint16_t QmrImage(const void* bits, std::int32_t width, std::int32_t height, std::int32_t row_bytes,
                          std::int32_t bpp, std::int32_t left, std::int32_t top, std::int32_t dest_width,
                          std::int32_t dest_height, RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    // A negative height marks rows stored from the top down. It is negated in 64 bits because the
    // lowest int32 has no positive counterpart; that value comes back negative and is refused by
    // the h <= 0 test.
    const std::int32_t h = height < 0 ? -static_cast<std::int64_t>(height) : height;
    if (bits == nullptr || width <= 0 || h <= 0 || width > 1 << 20 || h > 1 << 20 || row_bytes <= 0) return kRasterBadArgument;
    // The fewest bytes a row can have, rounded up to whole bytes: 10 pixels need 2 bytes at 1 bit
    // and 5 pixels need 3 bytes at 4 bits. A row_bytes below this would make the loops read past
    // the row.
    long long need = 0;
    switch (bpp) {
      case 1: need = (width + 7LL) / 8; break;
      case 4: need = (width + 1LL) / 2; break;
      case 8:
      case kRasterGrey: need = width; break;
      // These pixels take four bytes each, not three; the fourth is not used.
      case 24: need = width * 4LL; break;
      default: return kRasterBadArgument;
    }
    if (row_bytes < need) return kRasterBadArgument;
    // An empty target is not an error: there is nothing to draw, and the pixels are not converted.
    if (dest_width <= 0 || dest_height <= 0) return kRasterOk;
    const auto* base = static_cast<const std::uint8_t*>(bits);
    const std::vector<std::uint32_t>& pal = in.palette();
    // An index past the palette gives 0 instead of reading beyond it, so pixel value 12 with a
    // palette of 4 entries becomes 0.
    auto index = [&](std::uint32_t i) { return i < pal.size() ? pal[i] : 0u; };
    // Every word is written below, so the block is not cleared first.
    std::unique_ptr<std::uint32_t[]> words(new std::uint32_t[static_cast<std::size_t>(width) * h]);
    for (std::int32_t y = 0; y < h; ++y) {
      // With a positive height the rows are stored bottom up, so they are turned over here: for h
      // = 3, output row 0 comes from stored row 2. The cast to size_t comes before the product,
      // which may exceed int32.
      const std::uint8_t* r = base + static_cast<std::size_t>(height > 0 ? h - 1 - y : y) * row_bytes;
      std::uint32_t* out = words.get() + static_cast<std::size_t>(y) * width;
      switch (bpp) {
        case 1:
          // The highest bit is the leftmost pixel: x = 10 reads bit 5 of byte 1.
          for (std::int32_t x = 0; x < width; ++x) out[x] = index((r[x / 8] >> (7 - x % 8)) & 1);
          break;
        case 4:
          // The high half of a byte is the even pixel, the low half the odd one.
          for (std::int32_t x = 0; x < width; ++x) out[x] = index((r[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F);
          break;
        case 8:
          for (std::int32_t x = 0; x < width; ++x) out[x] = index(r[x]);
          break;
        case kRasterGrey:
          // Repeats the grey value in three bytes: 0x80 becomes 0x808080. The palette is not used.
          for (std::int32_t x = 0; x < width; ++x) out[x] = r[x] * 0x010101u;
          break;
        default:
          // The first byte goes to bits 16 to 23, so 0x11, 0x22, 0x33 become 0x112233.
          for (std::int32_t x = 0; x < width; ++x)
            out[x] = (std::uint32_t(r[4 * x]) << 16) | (std::uint32_t(r[4 * x + 1]) << 8) | r[4 * x + 2];
          break;
      }
    }
    // The words are freed when this function returns, so the canvas has to be done with them by
    // then.
    in.canvas().DrawImage(words.get(), width, h, left, top, dest_width, dest_height);
    return kRasterOk;
  });
}
std::uint16_t QmrGlyph(const std::uint8_t* bits, std::int32_t width, std::int32_t height, std::int32_t row_bytes,
                          std::int32_t x, std::int32_t y, RasterInstance instance) {
  return OnPage(instance, [&](Instance& in) -> std::uint16_t {
    if (width < 0 || height < 0 || width > 1 << 16 || height > 1 << 16) return kRasterBadArgument;
    // Answered before the bits are looked at, so an empty glyph may come with a null pointer.
    if (width == 0 || height == 0) return kRasterOk;
    if (bits == nullptr || row_bytes < (width + 7) / 8) return kRasterBadArgument;
    // The canvas asks for pixels through the function, so the bits are not copied first. With
    // row_bytes = 2, pixel (9, 2) is bit 6 of byte 5.
    in.canvas().DrawGlyph(
        width, height,
        [&](int gx, int gy) { return ((bits[static_cast<std::size_t>(gy) * row_bytes + gx / 8] >> (7 - gx % 8)) & 1) != 0; },
        x, y);
    return kRasterOk;
  });
}
std::uint16_t QmrPalette(const std::uint32_t* entries, std::int32_t count, RasterInstance instance) {
  return OnInstance(instance, [&](Instance& in) -> std::uint16_t {
    return in.SetPalette(entries, count) ? kRasterOk : kRasterBadArgument;
  });
}

// Stands behind the spare ordinals: it does nothing and answers kRasterOk, so a caller of one sees
// success.
std::uint16_t QmrUnused() { return Unused(); }

}  // extern "C"

// The name in the table is made from the function's own identifier, so the two cannot drift apart
// when a function is renamed.
#define ROW(n, f) zel::OrdinalExport { n, #f, reinterpret_cast<void*>(&f) }
// The spare rows share one address and one name, so only the ordinal tells them apart.
#define SPARE(n) zel::OrdinalExport { n, "QmrUnused", reinterpret_cast<void*>(&QmrUnused) }

// The row with ordinal 0 and null pointers marks the end, as the table carries no count. extern is
// needed because a const at namespace scope would otherwise be local to this unit and could not be
// exported. A function that takes over a spare number replaces that SPARE row, so that no ordinal
// appears twice.
ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    ROW(1000, QmrCreateInstance), ROW(1001, QmrEndDocument), ROW(1100, QmrStartPage),
    ROW(1101, QmrEndPage), ROW(1102, QmrAbortPage), ROW(1103, QmrNextBand), ROW(1104, QmrPageOption),
    SPARE(1105), SPARE(1106), SPARE(1107), SPARE(1108),
    ROW(1200, QmrDiscardPath), ROW(1201, QmrMoveTo), ROW(1202, QmrMoveTo16), ROW(1203, QmrLineTo),
    ROW(1204, QmrLineTo16), SPARE(1205), SPARE(1206), ROW(1207, QmrBezierTo), ROW(1208, QmrBezierTo16),
    ROW(1209, QmrArc), ROW(1210, QmrCloseFigure), ROW(1211, QmrRectangle), ROW(1212, QmrRoundRect),
    ROW(1213, QmrEllipse), ROW(1214, QmrChord), ROW(1215, QmrPie), ROW(1216, QmrPolyDraw),
    ROW(1217, QmrPolyDraw16), ROW(1218, QmrKeepPath),
    ROW(1300, QmrPenWidth), ROW(1301, QmrDashes), ROW(1302, QmrCap), ROW(1303, QmrJoin),
    ROW(1304, QmrMiterLimit), ROW(1305, QmrColor), ROW(1306, QmrBrush), SPARE(1307), ROW(1308, QmrRop),
    SPARE(1309), SPARE(1310), SPARE(1311), SPARE(1312), SPARE(1313),
    ROW(1400, QmrSetTransform), ROW(1401, QmrMoveOrigin), ROW(1402, QmrSetScale),
    ROW(1500, QmrClipPath), SPARE(1501), ROW(1502, QmrSaveState), ROW(1503, QmrRestoreState), SPARE(1504),
    ROW(1600, QmrStrokePath), ROW(1601, QmrFillPath), ROW(1602, QmrPlot),
    ROW(1700, QmrImage), ROW(1701, QmrGlyph), ROW(1702, QmrPalette), SPARE(1703), SPARE(1704),
    SPARE(1800), SPARE(1801), SPARE(1802), SPARE(1803), SPARE(1804),
    zel::OrdinalExport{0, nullptr, nullptr},
};
