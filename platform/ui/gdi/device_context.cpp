/*
 * Creates device contexts, swaps the objects selected into them and answers their colours, modes,
 * capabilities and clip. Handles are raw pointers, so calls taking one from outside check it
 * against the live set, through AsDC or Remove, before reading its fields. Register gives a new DC
 * its stock objects and enters it in that set; DeleteDC undoes both. In between, SelectObject
 * keeps each object's `selected` count in step with the slots that point at it. Clip calls store a
 * region in the DC, and an absent one means the whole target.
 */
#include "platform/ui/gdi/device_context.h"

#include <atomic>

#include "platform/ui/gdi/live_set.h"

namespace zel::ui {
namespace {

LiveSet<DeviceContext>& LiveDcs() { return LiveHandles<DeviceContext>(); }

std::atomic<int> g_screen_width{1920};
std::atomic<int> g_screen_height{1080};

// One bitmap shared by the memory DCs that have no other. Its stock flag is what lets SelectObject
// put it into several DCs at once.
HBITMAP DefaultBitmap() {
  static HBITMAP bm = [] {
    auto b = std::make_unique<Bitmap>();
    b->surface.Create(1, 1, true);
    b->stock = true;
    return Adopt(std::move(b));
  }();
  return bm;
}

void Hold(HGDIOBJ obj) {
  if (obj != nullptr) ++obj->selected;
}
void Drop(HGDIOBJ obj) {
  if (obj != nullptr && obj->selected > 0) --obj->selected;
}

// The slots must be filled before the Hold calls, since each count stands for one slot. The bitmap
// slot stays null for surface and screen DCs, which Hold ignores. Ownership passes to the handle
// at release(), and DeleteDC takes it back.
HDC Register(std::unique_ptr<DeviceContext> dc) {
  dc->pen = AsPen(GetStockObject(BLACK_PEN));
  dc->brush = AsBrush(GetStockObject(WHITE_BRUSH));
  dc->font = AsFont(GetStockObject(SYSTEM_FONT));
  dc->palette = AsPalette(GetStockObject(DEFAULT_PALETTE));
  if (dc->kind == DeviceContext::Kind::kMemory) dc->bitmap = DefaultBitmap();
  Hold(dc->pen);
  Hold(dc->brush);
  Hold(dc->font);
  Hold(dc->palette);
  Hold(dc->bitmap);
  LiveDcs().Add(dc.get());
  return dc.release();
}

}  // namespace

// Worked out on each call, so selecting another bitmap at once changes where drawing goes and what
// monochrome() answers.
Surface* DeviceContext::target() {
  if (kind == Kind::kMemory) return bitmap != nullptr ? &bitmap->surface : nullptr;
  return external;
}

HDC AsDC(HDC dc) {
  return dc != nullptr && LiveDcs().Contains(dc) ? dc : nullptr;
}

// The reference is checked but nothing is copied from it: the new DC starts with the stock objects
// and default colours. A null reference is accepted.
HDC CreateCompatibleDC(HDC reference) {
  if (reference != nullptr && AsDC(reference) == nullptr) return nullptr;
  return Register(std::make_unique<DeviceContext>(DeviceContext::Kind::kMemory));
}

HDC CreateSurfaceDC(Surface* surface) {
  if (surface == nullptr) return nullptr;
  auto dc = std::make_unique<DeviceContext>(DeviceContext::Kind::kSurface);
  dc->external = surface;
  return Register(std::move(dc));
}

HDC GetScreenDC() {
  static HDC screen = Register(std::make_unique<DeviceContext>(DeviceContext::Kind::kScreen));
  return screen;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || width < 0 || height < 0) return nullptr;
  // Passes one plane and one bit per pixel, whatever the DC's own depth is.
  if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  return CreateBitmap(width, height, 1, dc->monochrome() ? 1 : 32, nullptr);
}

BOOL DeleteDC(HDC dc) {
  if (dc == GetScreenDC()) return 1;
  // Remove doubles as the liveness check: a second call with the same handle finds nothing and
  // answers 0 before any field is read.
  if (!LiveDcs().Remove(dc)) return 0;
  Drop(dc->pen);
  Drop(dc->brush);
  Drop(dc->font);
  Drop(dc->palette);
  Drop(dc->bitmap);
  delete dc;
  return 1;
}

int ReleaseDC(HDC dc) {
  if (dc == GetScreenDC()) return 1;
  return DeleteDC(dc);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || !IsLiveObject(obj)) return nullptr;
  // Holding the new object before dropping the old keeps the count above zero when an object is
  // selected over itself. The previous object is returned so that the caller can put it back.
  auto swap = [&](auto*& slot, auto* next) -> HGDIOBJ {
    auto* prev = slot;
    Hold(next);
    Drop(prev);
    slot = next;
    return prev;
  };
  switch (obj->kind()) {
    case ObjectKind::kPen: return swap(dc->pen, static_cast<Pen*>(obj));
    case ObjectKind::kBrush: return swap(dc->brush, static_cast<Brush*>(obj));
    case ObjectKind::kFont: return swap(dc->font, static_cast<Font*>(obj));
    case ObjectKind::kPalette: return swap(dc->palette, static_cast<Palette*>(obj));
    case ObjectKind::kBitmap: {
      auto* bm = static_cast<Bitmap*>(obj);
      // target() reads the bitmap slot for memory DCs alone, so other kinds refuse a bitmap.
      if (dc->kind != DeviceContext::Kind::kMemory) return nullptr;
      // A bitmap lives in one DC at a time (the shared default excepted).
      if (bm != dc->bitmap && bm->selected > 0 && !bm->stock) return nullptr;
      return swap(dc->bitmap, bm);
    }
    case ObjectKind::kRegion: {
      // As SelectClipRgn; answers the region itself on success.
      return SelectClipRgn(dc, static_cast<Region*>(obj)) == ERROR ? nullptr : obj;
    }
    case ObjectKind::kIcon: return nullptr;
  }
  return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT kind) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr) return nullptr;
  switch (kind) {
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_FONT: return dc->font;
    case OBJ_PAL: return dc->palette;
    case OBJ_BITMAP: return dc->bitmap;
    default: return nullptr;
  }
}

HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
  HDC dc = AsDC(hdc);
  // Checking for a palette first guarantees that SelectObject takes its palette branch, which
  // makes the cast of the result valid. The third argument is ignored.
  if (dc == nullptr || AsPalette(pal) == nullptr) return nullptr;
  return static_cast<HPALETTE>(SelectObject(dc, pal));
}

UINT RealizePalette(HDC hdc) { return AsDC(hdc) != nullptr ? 0 : static_cast<UINT>(-1); }

COLORREF SetTextColor(HDC hdc, COLORREF c) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr) return CLR_INVALID;
  COLORREF prev = dc->text_color;
  dc->text_color = c;
  return prev;
}
COLORREF GetTextColor(HDC hdc) {
  HDC dc = AsDC(hdc);
  return dc != nullptr ? dc->text_color : CLR_INVALID;
}
COLORREF SetBkColor(HDC hdc, COLORREF c) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr) return CLR_INVALID;
  COLORREF prev = dc->bk_color;
  dc->bk_color = c;
  return prev;
}
COLORREF GetBkColor(HDC hdc) {
  HDC dc = AsDC(hdc);
  return dc != nullptr ? dc->bk_color : CLR_INVALID;
}
int SetBkMode(HDC hdc, int mode) {
  HDC dc = AsDC(hdc);
  // 0 can stand for failure because neither TRANSPARENT (1) nor OPAQUE (2) has that value.
  if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int prev = dc->bk_mode;
  dc->bk_mode = mode;
  return prev;
}
int GetBkMode(HDC hdc) {
  HDC dc = AsDC(hdc);
  return dc != nullptr ? dc->bk_mode : 0;
}
int SetStretchBltMode(HDC hdc, int mode) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int prev = dc->stretch_mode;
  dc->stretch_mode = mode;
  return prev;
}
int GetStretchBltMode(HDC hdc) {
  HDC dc = AsDC(hdc);
  return dc != nullptr ? dc->stretch_mode : 0;
}

void SetScreenSize(int width, int height) {
  g_screen_width = width;
  g_screen_height = height;
}

int GetDeviceCaps(HDC hdc, int index) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr) return 0;
  const bool mono = dc->monochrome();
  switch (index) {
    // The screen's size is answered for any live DC, not the size of a memory DC's bitmap.
    case HORZRES: return g_screen_width;
    case VERTRES: return g_screen_height;
    case BITSPIXEL: return mono ? 1 : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    default: return 0;
  }
}

namespace {

// The target's bounds as a region; a DC with no target gets an empty rectangle.
RegionData FullArea(HDC dc) {
  Surface* s = dc->target();
  return RegionData::FromRect(RECT{0, 0, s ? s->width() : 0, s ? s->height() : 0});
}

}  // namespace

// Stores the region's data in the DC, not its handle, and leaves the region's selection count
// alone. A null region removes the clip.
int SelectClipRgn(HDC hdc, HRGN rgn) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr) return ERROR;
  if (rgn == nullptr) {
    dc->clip.reset();
    return SIMPLEREGION;
  }
  HRGN r = AsRegion(rgn);
  if (r == nullptr) return ERROR;
  dc->clip = r->data;
  return dc->clip->Kind();
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr) return ERROR;
  // With no clip set, the target's bounds stand in for it: on a 100 x 50 target, intersecting with
  // (10, 10, 200, 40) leaves (10, 10, 100, 40).
  const RegionData base = dc->clip ? *dc->clip : FullArea(dc);
  dc->clip = RegionData::Combine(base, RegionData::FromRect(RECT{left, top, right, bottom}), RGN_AND);
  return dc->clip->Kind();
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr) return ERROR;
  // Subtraction needs a finite area to start from, hence the target's bounds when no clip is set.
  const RegionData base = dc->clip ? *dc->clip : FullArea(dc);
  dc->clip = RegionData::Combine(base, RegionData::FromRect(RECT{left, top, right, bottom}), RGN_DIFF);
  return dc->clip->Kind();
}

int GetClipBox(HDC hdc, RECT* out) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || out == nullptr) return ERROR;
  // A clip may reach past the target, so it is cut to the bounds before it is measured.
  const RegionData area =
      dc->clip ? RegionData::Combine(*dc->clip, FullArea(dc), RGN_AND) : FullArea(dc);
  *out = area.Box();
  return area.Kind();
}

std::uint32_t ResolvePixel(HDC dc, COLORREF c) {
  // A top byte of 1 marks a palette index: 0x01000007 picks entry 7 of the selected palette. An
  // index past the end, or a missing DC or palette, gives 0. Other values lose their top byte and
  // are taken as RGB.
  if ((c >> 24) == 0x01) {
    const unsigned i = c & 0xFFFF;
    HPALETTE pal = dc != nullptr ? dc->palette : nullptr;
    if (pal != nullptr && i < pal->entries.size()) {
      const auto& e = pal->entries[i];
      return PixelFromColor(RGB(e.peRed, e.peGreen, e.peBlue));
    }
    return 0;
  }
  return PixelFromColor(c & 0x00FFFFFF);
}

}  // namespace zel::ui
