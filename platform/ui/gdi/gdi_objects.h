#pragma once
// Drawing objects (pens, brushes, bitmaps, fonts, palettes, regions) behind
// handles. A handle is checked against the live objects before use, so a
// stale or foreign handle is refused instead of followed.
#include <memory>
#include <vector>

#include "platform/ui/gdi/gdi_types.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"

namespace zel::ui {

enum class ObjectKind { kPen, kBrush, kBitmap, kFont, kPalette, kRegion, kIcon };

class GdiObject {
 public:
  explicit GdiObject(ObjectKind kind) : kind_(kind) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  ObjectKind kind() const { return kind_; }
  bool stock = false;
  int selected = 0;  // DCs that hold it

 private:
  ObjectKind kind_;
};

class Pen : public GdiObject {
 public:
  Pen() : GdiObject(ObjectKind::kPen) {}
  LOGPEN log;
};

class Brush : public GdiObject {
 public:
  enum class Style { kSolid, kNull, kHatched, kPattern };
  Brush() : GdiObject(ObjectKind::kBrush) {}
  Style style = Style::kSolid;
  COLORREF color = 0;
  int hatch = 0;
  Surface pattern;  // kPattern: the pattern bitmap (monochrome or colour)
};

struct DibFormat;
class Bitmap : public GdiObject {
 public:
  Bitmap() : GdiObject(ObjectKind::kBitmap) {}
  Surface surface;
  bool dib_section = false;
  // A DIB section whose bits are not the surface's own 32-bit words keeps
  // them here in its header's format; drawing works on `surface`, brought
  // in step around each call (DibSync).
  std::shared_ptr<const DibFormat> dib_format;
  std::vector<std::uint8_t> dib_bits;
  int sync_depth = 0;
  bool sync_dirty = false;
};

class FontFace;
class Font : public GdiObject {
 public:
  Font() : GdiObject(ObjectKind::kFont) {}
  LOGFONTW log;
  std::shared_ptr<FontFace> face;  // made on first use
  bool face_is_test = false;
};

class Palette : public GdiObject {
 public:
  Palette() : GdiObject(ObjectKind::kPalette) {}
  std::vector<PALETTEENTRY> entries;
};

class Region : public GdiObject {
 public:
  Region() : GdiObject(ObjectKind::kRegion) {}
  RegionData data;
};

// An icon: colour pixels and their coverage (255 opaque, 0 transparent).
class Icon : public GdiObject {
 public:
  Icon() : GdiObject(ObjectKind::kIcon) {}
  Surface color;
  std::vector<std::uint8_t> alpha;  // width x height, top row first
};

using HGDIOBJ = GdiObject*;
using HPEN = Pen*;
using HBRUSH = Brush*;
using HBITMAP = Bitmap*;
using HFONT = Font*;
using HPALETTE = Palette*;
using HRGN = Region*;
using HICON = Icon*;

// Live-object checks; each answers nullptr for a handle that is not a live
// object of that kind.
bool IsLiveObject(const GdiObject* h);
HPEN AsPen(HGDIOBJ h);
HBRUSH AsBrush(HGDIOBJ h);
HBITMAP AsBitmap(HGDIOBJ h);
HFONT AsFont(HGDIOBJ h);
HPALETTE AsPalette(HGDIOBJ h);
HRGN AsRegion(HGDIOBJ h);
HICON AsIcon(HGDIOBJ h);

// Registers a new object as live and returns it.
template <class T>
T* Adopt(std::unique_ptr<T> obj);
GdiObject* AdoptObject(std::unique_ptr<GdiObject> obj);
template <class T>
T* Adopt(std::unique_ptr<T> obj) {
  return static_cast<T*>(AdoptObject(std::unique_ptr<GdiObject>(obj.release())));
}

HGDIOBJ GetStockObject(int index);
// Deletes a live object. Stock objects stay (TRUE); an object still
// selected into a DC is refused (FALSE), as is a handle that is not live.
BOOL DeleteObject(HGDIOBJ h);
// BITMAP for bitmaps, LOGFONTW for fonts, LOGPEN for pens, the entry count
// (16 bits) for palettes. Answers the bytes written, or the size needed
// when out is null; 0 on failure.
int GetObjectW(HGDIOBJ h, int size, void* out);

HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// A copy of the bitmap (at most its 8 x 8 top-left corner is used by
// nothing: the whole bitmap tiles); monochrome bitmaps take the DC's text
// and background colours when drawn.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// A packed DIB (header, colour table, bits) of the given byte length.
HBRUSH CreateDIBPatternBrushPt(const void* packed_dib, std::size_t bytes, UINT usage);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
HFONT CreateFontIndirectW(const LOGFONTW* log);
// LOGPALETTE as version, count and entries.
HPALETTE CreatePalette(std::uint16_t version, const PALETTEENTRY* entries, std::uint16_t count);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out);

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
BOOL PtInRegion(HRGN rgn, int x, int y);
int GetRgnBox(HRGN rgn, RECT* out);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL EqualRgn(HRGN a, HRGN b);
// A region object holding what a RegionBuilder made.
HRGN CreateRgnFromData(RegionData data);

// System colours (the classic scheme) and their shared brushes.
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

}  // namespace zel::ui
