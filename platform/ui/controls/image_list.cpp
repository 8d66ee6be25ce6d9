/*
 * Keeps lists of equal-sized images behind raw handles and draws them into device contexts.
 * Creating a list registers its handle in a shared live set, and the other calls check that set
 * before they use the list, so a null or destroyed handle gives a failure value. Bitmaps are cut
 * and icons are scaled into colour pixels plus one alpha byte per pixel. Drawing then needs just
 * those two planes and the style, whatever the source was. Destroying a list frees its images with
 * it.
 */
#include "platform/ui/controls/image_list.h"

#include "platform/ui/gdi/dib_section.h"
#include "platform/ui/gdi/live_set.h"
#include "platform/ui/gdi/raster.h"

namespace zel::ui {
namespace {

HIMAGELIST Live(HIMAGELIST l) { return l != nullptr && LiveHandles<ImageList>().Contains(l) ? l : nullptr; }

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide) return nullptr;
  auto* l = new ImageList();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  LiveHandles<ImageList>().Add(l);
  return l;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  // Remove both tests and unregisters the handle, so a second destroy of it answers 0 and never
  // reaches the delete.
  if (!LiveHandles<ImageList>().Remove(list)) return 0;
  delete list;
  return 1;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  HIMAGELIST l = Live(list);
  return l != nullptr ? static_cast<int>(l->images.size()) : 0;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  HIMAGELIST l = Live(list);
  HBITMAP bm = AsBitmap(image);
  HBITMAP mk = mask != nullptr ? AsBitmap(mask) : nullptr;
  // No mask is fine, but a mask handle that is not a bitmap fails the whole call.
  if (l == nullptr || bm == nullptr || (mask != nullptr && mk == nullptr)) return -1;
  DibSync sync_image(bm);
  DibSync sync_mask(mk);
  const Surface& s = bm->surface;
  if (s.height() < l->cy || s.width() < l->cx) return -1;
  const int first = static_cast<int>(l->images.size());
  // Takes whole cells only: a bitmap 70 wide with cx 32 gives images at 0 and 32, and the last 6
  // columns are dropped.
  for (int n = 0; (n + 1) * l->cx <= s.width(); ++n) {
    auto img = std::make_unique<RgbaImage>();
    if (!img->color.Create(l->cx, l->cy)) return -1;
    img->alpha.assign(static_cast<std::size_t>(l->cx) * l->cy, 255);
    for (int y = 0; y < l->cy; ++y)
      for (int x = 0; x < l->cx; ++x) {
        const int sx = n * l->cx + x;
        img->color.Set(x, y, s.At(sx, y));
        // The mask is read at the same sheet position as the colour. It may be smaller than the
        // image: pixels outside it stay opaque.
        if (mk != nullptr && (l->flags & ILC_MASK) && mk->surface.Inside(sx, y) && mk->surface.At(sx, y) != 0) {
          img->alpha[static_cast<std::size_t>(y) * l->cx + x] = 0;
          img->has_alpha = true;
        }
      }
    l->images.push_back(std::move(img));
  }
  return first;
}

int ImageList_AddIcon(HIMAGELIST list, HICON icon) {
  HIMAGELIST l = Live(list);
  HICON ic = AsIcon(icon);
  if (l == nullptr || ic == nullptr) return -1;
  auto img = std::make_unique<RgbaImage>();
  if (!img->color.Create(l->cx, l->cy)) return -1;
  img->alpha.resize(static_cast<std::size_t>(l->cx) * l->cy);
  const int w = ic->color.width(), h = ic->color.height();
  for (int y = 0; y < l->cy; ++y) {
    // Samples at the centre of the target pixel. Scaling 32 rows to 16 reads row 1 for y 0 and row
    // 31 for y 15, so sy stays below h.
    const int sy = static_cast<int>((2LL * y + 1) * h / (2LL * l->cy));
    for (int x = 0; x < l->cx; ++x) {
      const int sx = static_cast<int>((2LL * x + 1) * w / (2LL * l->cx));
      img->color.Set(x, y, ic->color.At(sx, sy));
      img->alpha[static_cast<std::size_t>(y) * l->cx + x] = ic->alpha[static_cast<std::size_t>(sy) * w + sx];
    }
  }
  img->has_alpha = true;
  l->images.push_back(std::move(img));
  return static_cast<int>(l->images.size()) - 1;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
  HIMAGELIST l = Live(list);
  HDC dc = AsDC(hdc);
  if (l == nullptr || dc == nullptr || index < 0 || index >= static_cast<int>(l->images.size())) return 0;
  DibSync sync(dc);
  Surface* s = dc->target();
  if (s == nullptr) return 1;
  const RgbaImage& img = *l->images[index];
  // Zero or less means the full size and larger values are cut to it, so nothing is stretched and
  // the alpha index stays in range.
  const int w = dx > 0 ? std::min(dx, l->cx) : l->cx;
  const int h = dy > 0 ? std::min(dy, l->cy) : l->cy;
  const int blend = (style & ILD_BLEND50) ? 128 : ((style & ILD_BLEND25) ? 64 : 0);
  const std::uint32_t fore =
      ResolvePixel(dc, (fg == CLR_DEFAULT || fg == CLR_NONE) ? GetSysColor(COLOR_HIGHLIGHT) : fg);
  const bool fill_back = bk != CLR_NONE && bk != CLR_DEFAULT;
  const std::uint32_t back = fill_back ? ResolvePixel(dc, bk) : 0;
  // Weighted mean of each 8-bit channel, wa out of 255, with 127 added to round. 200 and 100 at
  // weight 128 give 150.
  auto mix = [](std::uint32_t a, std::uint32_t b, std::uint32_t wa) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
      out |= ((ca * wa + cb * (255 - wa) + 127) / 255) << shift;
    }
    return out;
  };
  detail::ForEachSpan(dc, RECT{x, y, x + w, y + h}, [&](int yy, int x0, int x1) {
    std::uint32_t* row = s->Row(yy);
    for (int xx = x0; xx < x1; ++xx) {
      const int ix = xx - x, iy = yy - y;
      std::uint32_t a = img.alpha[static_cast<std::size_t>(iy) * l->cx + ix];
      std::uint32_t c = img.color.At(ix, iy);
      // Fully transparent pixels take no tint, so a selected image keeps its outline.
      if (blend != 0 && a != 0) c = mix(fore, c, blend);
      std::uint32_t base = fill_back ? back : row[xx];
      const std::uint32_t out = a == 255 ? c : (a == 0 ? base : mix(c, base, a));
      row[xx] = s->monochrome() ? detail::ToMonoFromBrush(out) : out;
    }
  });
  return 1;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

}  // namespace zel::ui
