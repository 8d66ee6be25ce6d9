/*
 * Creates, checks, queries and deletes the drawing objects behind handles. Each create function
 * fills an object held by a unique_ptr and passes it to Adopt, which enters it in the shared live
 * set; from then on the set's membership decides whether the handle is usable. The As functions
 * test membership and then kind, and the other calls go through them or through IsLiveObject.
 * Stock objects and system brushes are made together on first use and live in the same set, marked
 * so that DeleteObject leaves them alone.
 */
#include "platform/ui/gdi/gdi_objects.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/dib_section.h"
#include "platform/ui/gdi/live_set.h"

namespace zel::ui {
namespace {

LiveSet<GdiObject>& Live() { return LiveHandles<GdiObject>(); }

// The live check has to come before kind(), because a handle that is not live may point at freed
// memory.
template <class T>
T* AsKind(HGDIOBJ h, ObjectKind kind) {
  if (h == nullptr || !IsLiveObject(h) || h->kind() != kind) return nullptr;
  return static_cast<T*>(h);
}

// Indexed by the COLOR_ constants, so the order matters: entry 15 is COLOR_BTNFACE, (240, 240,
// 240). Entry 25 has no constant but holds its place, so that entry 26 remains COLOR_HOTLIGHT.
constexpr std::array<COLORREF, kSysColorCount> kSysColors = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240)};

// The 20 reserved colours of the default palette.
constexpr std::array<COLORREF, 20> kDefaultPalette = {
    RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
    RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
    RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
    RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};

// The handles GetStockObject and GetSysColorBrush give out. Indices with no stock object (9 to 12,
// 14, 16, 18 and 19) stay null, and GetStockObject returns that null.
struct Stock {
  std::array<HGDIOBJ, 20> objects{};
  std::array<HBRUSH, kSysColorCount> sys_brushes{};
};

template <class T>
T* MakeStock(std::unique_ptr<T> obj) {
  // Set before the object becomes live, so there is no moment at which DeleteObject could free it.
  obj->stock = true;
  return Adopt(std::move(obj));
}

HBRUSH StockBrush(COLORREF c, Brush::Style style = Brush::Style::kSolid) {
  auto b = std::make_unique<Brush>();
  b->style = style;
  b->color = c;
  return MakeStock(std::move(b));
}
HPEN StockPen(int style, COLORREF c) {
  auto p = std::make_unique<Pen>();
  p->log.lopnStyle = style;
  p->log.lopnColor = c;
  return MakeStock(std::move(p));
}
HFONT StockFont(int height, int weight, const char16_t* face) {
  auto f = std::make_unique<Font>();
  f->log.lfHeight = height;
  f->log.lfWeight = weight;
  // Stops one short of the array, leaving the last unit at its initial zero as terminator.
  for (int i = 0; face[i] != 0 && i < LF_FACESIZE - 1; ++i) f->log.lfFaceName[i] = face[i];
  return MakeStock(std::move(f));
}

// Built once, on the first call, even when several threads arrive together. The table is never
// freed, so its handles stay valid until the process ends.
const Stock& Stocks() {
  static const Stock* stock = [] {
    auto* s = new Stock();
    s->objects[WHITE_BRUSH] = StockBrush(RGB(255, 255, 255));
    s->objects[LTGRAY_BRUSH] = StockBrush(RGB(192, 192, 192));
    s->objects[GRAY_BRUSH] = StockBrush(RGB(128, 128, 128));
    s->objects[DKGRAY_BRUSH] = StockBrush(RGB(64, 64, 64));
    s->objects[BLACK_BRUSH] = StockBrush(RGB(0, 0, 0));
    s->objects[NULL_BRUSH] = StockBrush(0, Brush::Style::kNull);
    s->objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
    s->objects[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
    s->objects[NULL_PEN] = StockPen(PS_NULL, 0);
    s->objects[SYSTEM_FONT] = StockFont(16, FW_BOLD, u"System");
    // A negative height asks for an em of 11 pixels, whereas the 16 of the system font above is
    // the height of the whole cell.
    s->objects[DEFAULT_GUI_FONT] = StockFont(-11, FW_NORMAL, u"MS Shell Dlg");
    auto pal = std::make_unique<Palette>();
    for (COLORREF c : kDefaultPalette) {
      pal->entries.push_back(PALETTEENTRY{static_cast<std::uint8_t>(GetRValue(c)),
                                          static_cast<std::uint8_t>(GetGValue(c)),
                                          static_cast<std::uint8_t>(GetBValue(c)), 0});
    }
    s->objects[DEFAULT_PALETTE] = MakeStock(std::move(pal));
    for (int i = 0; i < kSysColorCount; ++i) s->sys_brushes[i] = StockBrush(kSysColors[i]);
    return s;
  }();
  return *stock;
}

}  // namespace

GdiObject* AdoptObject(std::unique_ptr<GdiObject> obj) {
  if (!obj) return nullptr;
  // Added before release(), so that if the insertion throws, obj still owns the object and frees
  // it.
  Live().Add(obj.get());
  return obj.release();
}

// Only compares the pointer with the set and never follows it, which is why stale handles can be
// passed in.
bool IsLiveObject(const GdiObject* h) {
  return h != nullptr && Live().Contains(h);
}

HPEN AsPen(HGDIOBJ h) { return AsKind<Pen>(h, ObjectKind::kPen); }
HBRUSH AsBrush(HGDIOBJ h) { return AsKind<Brush>(h, ObjectKind::kBrush); }
HBITMAP AsBitmap(HGDIOBJ h) { return AsKind<Bitmap>(h, ObjectKind::kBitmap); }
HFONT AsFont(HGDIOBJ h) { return AsKind<Font>(h, ObjectKind::kFont); }
HPALETTE AsPalette(HGDIOBJ h) { return AsKind<Palette>(h, ObjectKind::kPalette); }
HRGN AsRegion(HGDIOBJ h) { return AsKind<Region>(h, ObjectKind::kRegion); }
HICON AsIcon(HGDIOBJ h) { return AsKind<Icon>(h, ObjectKind::kIcon); }

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= static_cast<int>(Stocks().objects.size())) return nullptr;
  return Stocks().objects[index];
}

BOOL DeleteObject(HGDIOBJ h) {
  // Declared outside the locked block so that the destructor runs after the live set's mutex is
  // released. Destroying a font may drop its face, and a FreeType face takes another lock when it
  // closes.
  std::unique_ptr<GdiObject> doomed;
  {
    // The lookup, the checks and the removal share one lock, so of two threads deleting the same
    // handle only one finds it.
    std::lock_guard<std::mutex> lock(Live().mutex());
    auto& live = Live().locked_set();
    auto it = live.find(h);
    if (it == live.end()) return 0;
    if (h->stock) return 1;
    if (h->selected > 0) return 0;
    live.erase(it);
    doomed.reset(h);
  }
  return 1;
}

int GetObjectW(HGDIOBJ h, int size, void* out) {
  if (!IsLiveObject(h) || size < 0) return 0;
  // Writes the whole structure or nothing: a buffer shorter than n gives 0, not a partial copy.
  // With a null out, size plays no part beyond having to be non-negative.
  auto put = [&](const void* src, int n) {
    if (out == nullptr) return n;
    if (size < n) return 0;
    std::memcpy(out, src, n);
    return n;
  };
  switch (h->kind()) {
    case ObjectKind::kBitmap: {
      auto* b = static_cast<Bitmap*>(h);
      BITMAP bm;
      bm.bmWidth = b->surface.width();
      bm.bmHeight = b->surface.height();
      bm.bmPlanes = 1;
      bm.bmBitsPixel = b->surface.monochrome() ? 1 : 32;
      // Monochrome rows are reported padded to 16 bits: a width of 17 gives ((17 + 15) / 16) * 2 =
      // 4 bytes.
      bm.bmWidthBytes = b->surface.monochrome() ? ((bm.bmWidth + 15) / 16) * 2 : bm.bmWidth * 4;
      bm.bmBits = b->dib_section ? b->surface.data() : nullptr;
      // A section kept in its own format reports that format, its stride and its stored bits in
      // place of the 32-bit working surface.
      if (b->dib_format) {
        bm.bmBitsPixel = static_cast<std::uint16_t>(b->dib_format->bits);
        bm.bmWidthBytes = static_cast<std::int32_t>(b->dib_format->stride);
        bm.bmBits = b->dib_bits.data();
      }
      return put(&bm, sizeof bm);
    }
    case ObjectKind::kFont: return put(&static_cast<Font*>(h)->log, sizeof(LOGFONTW));
    case ObjectKind::kPen: return put(&static_cast<Pen*>(h)->log, sizeof(LOGPEN));
    case ObjectKind::kPalette: {
      const std::uint16_t n = static_cast<std::uint16_t>(static_cast<Palette*>(h)->entries.size());
      return put(&n, sizeof n);
    }
    default: return 0;
  }
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID && style != PS_DOT && style != PS_DASH && style != PS_NULL) return nullptr;
  auto p = std::make_unique<Pen>();
  p->log.lopnStyle = style;
  // A negative width is stored as 0. Only x carries the width; y keeps its default.
  p->log.lopnWidth.x = std::max(width, 0);
  p->log.lopnColor = color;
  return Adopt(std::move(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_unique<Brush>();
  b->color = color;
  return Adopt(std::move(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_unique<Brush>();
  b->style = Brush::Style::kHatched;
  b->hatch = hatch;
  b->color = color;
  return Adopt(std::move(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  HBITMAP bm = AsBitmap(bitmap);
  if (bm == nullptr || bm->surface.empty()) return nullptr;
  // Brings the surface up to date with the stored bits before it is copied, and holds it until the
  // function returns. The brush owns its copy, so the bitmap may be changed or deleted afterwards.
  DibSync sync(bm);
  auto b = std::make_unique<Brush>();
  b->style = Brush::Style::kPattern;
  if (!b->pattern.Create(bm->surface.width(), bm->surface.height(), bm->surface.monochrome())) return nullptr;
  for (int y = 0; y < bm->surface.height(); ++y) {
    // Four bytes per pixel holds for monochrome surfaces too, since they also keep one 32-bit word
    // per pixel.
    std::memcpy(b->pattern.Row(y), bm->surface.Row(y), bm->surface.width() * 4u);
  }
  return Adopt(std::move(b));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  if (planes != 1 || (bits_per_pixel != 1 && bits_per_pixel != 32) || width < 0 || height < 0) return nullptr;
  auto b = std::make_unique<Bitmap>();
  const bool mono = bits_per_pixel == 1;
  // An empty size is not an error: the caller gets a 1 x 1 monochrome bitmap, and bits is ignored.
  if (width == 0 || height == 0) {
    if (!b->surface.Create(1, 1, true)) return nullptr;
    return Adopt(std::move(b));
  }
  if (!b->surface.Create(width, height, mono)) return nullptr;
  if (bits != nullptr) {
    const auto* src = static_cast<const std::uint8_t*>(bits);
    // Rows top-down, word (16-bit) aligned as device bitmaps are.
    const std::size_t row_bytes = mono ? ((width + 15) / 16) * 2u : width * 4u;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = src + row_bytes * y;
      std::uint32_t* dst = b->surface.Row(y);
      for (int x = 0; x < width; ++x) {
        if (mono) {
          // The leftmost pixel is the highest bit of its byte: x = 10 tests row[1] against 0x80 >>
          // 2 = 0x20. A set bit becomes white, a clear one black.
          dst[x] = (row[x / 8] & (0x80 >> (x % 8))) ? kWhitePixel : 0;
        } else {
          std::uint32_t p;
          // Copied bytewise because the caller's buffer need not be aligned for 32-bit reads. The
          // next line clears the unused high byte.
          std::memcpy(&p, row + 4 * x, 4);
          dst[x] = p & 0x00FFFFFF;
        }
      }
    }
  }
  return Adopt(std::move(b));
}

HFONT CreateFontIndirectW(const LOGFONTW* log) {
  if (log == nullptr) return nullptr;
  auto f = std::make_unique<Font>();
  f->log = *log;
  // The caller's name may fill the array without a terminator, so the last unit is forced to zero,
  // cutting the name to 31 units.
  f->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return Adopt(std::move(f));
}

HPALETTE CreatePalette(std::uint16_t version, const PALETTEENTRY* entries, std::uint16_t count) {
  if (version != 0x300 || (count > 0 && entries == nullptr)) return nullptr;
  auto p = std::make_unique<Palette>();
  p->entries.assign(entries, entries + count);
  return Adopt(std::move(p));
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out) {
  HPALETTE p = AsPalette(pal);
  if (p == nullptr) return 0;
  if (out == nullptr) return static_cast<UINT>(p->entries.size());
  // Also keeps the subtraction below from wrapping. With 16 entries, start 10 and count 20, the
  // call copies 6.
  if (start >= p->entries.size()) return 0;
  const UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
  std::copy_n(p->entries.begin() + start, n, out);
  return n;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_unique<Region>();
  r->data = RegionData::FromRect(RECT{left, top, right, bottom});
  return Adopt(std::move(r));
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
  if (rc == nullptr) return nullptr;
  return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode) {
  if (points == nullptr || count < 2 || (fill_mode != ALTERNATE && fill_mode != WINDING)) return nullptr;
  auto r = std::make_unique<Region>();
  r->data = RegionData::FromPolygon(points, count, fill_mode);
  return Adopt(std::move(r));
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  HRGN d = AsRegion(dest), ra = AsRegion(a);
  if (d == nullptr || ra == nullptr || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // A copy takes only a, so b is not looked at and may be null.
  if (mode == RGN_COPY) {
    d->data = ra->data;
    return d->data.Kind();
  }
  HRGN rb = AsRegion(b);
  if (rb == nullptr) return ERROR;
  // The result is complete before it is assigned, so dest may be the same region as a or b.
  d->data = RegionData::Combine(ra->data, rb->data, mode);
  return d->data.Kind();
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  HRGN r = AsRegion(rgn);
  return r != nullptr && r->data.Contains(x, y) ? 1 : 0;
}

int GetRgnBox(HRGN rgn, RECT* out) {
  HRGN r = AsRegion(rgn);
  // ERROR is 0 while an empty region answers NULLREGION (1), so a zero result always means failure
  // here.
  if (r == nullptr || out == nullptr) return ERROR;
  *out = r->data.Box();
  return r->data.Kind();
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  HRGN r = AsRegion(rgn);
  if (r == nullptr) return ERROR;
  r->data.Offset(dx, dy);
  return r->data.Kind();
}

HRGN CreateRgnFromData(RegionData data) {
  auto r = std::make_unique<Region>();
  r->data = std::move(data);
  return Adopt(std::move(r));
}

BOOL EqualRgn(HRGN a, HRGN b) {
  HRGN ra = AsRegion(a), rb = AsRegion(b);
  if (ra == nullptr || rb == nullptr) return ERROR;
  return ra->data == rb->data ? 1 : 0;
}

COLORREF GetSysColor(int index) {
  // An index out of range answers 0, the same value as black; GetSysColorBrush answers null and so
  // tells the two apart.
  if (index < 0 || index >= kSysColorCount) return 0;
  return kSysColors[index];
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kSysColorCount) return nullptr;
  return Stocks().sys_brushes[index];
}

}  // namespace zel::ui
