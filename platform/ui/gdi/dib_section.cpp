/*
 * Each DibSync decodes the bitmaps it enters and, on destruction, encodes the written ones whose
 * count returns to zero. The count lives in the bitmap, so one bitmap passed as both dest and
 * source is decoded once and encoded once.
 */
#include "platform/ui/gdi/dib_section.h"

#include "platform/ui/gdi/dib_format.h"

namespace zel::ui {
namespace {

HBITMAP BitmapOf(HDC dc) {
  return dc != nullptr && dc->kind == DeviceContext::Kind::kMemory ? dc->bitmap : nullptr;
}

void Pull(Bitmap* bm) {
  DecodeDibInto(*bm->dib_format, bm->dib_bits.data(), bm->dib_bits.size(), &bm->surface);
}

void Push(Bitmap* bm) {
  const DibFormat& f = *bm->dib_format;
  // Stored rows run bottom-up unless the format is top-down: with height 3, stored rows 0, 1, 2
  // come from surface rows 2, 1, 0.
  for (int r = 0; r < f.height; ++r)
    EncodeDibRow(f, bm->surface.Row(f.top_down ? r : f.height - 1 - r), bm->dib_bits.data() + f.stride * r);
}

}  // namespace

DibSync::DibSync(HDC dest, HDC source) {
  Enter(BitmapOf(dest), true, 0);
  Enter(BitmapOf(source), false, 1);
}

DibSync::DibSync(HBITMAP read) { Enter(read, false, 0); }

void DibSync::Enter(HBITMAP bm, bool write, int slot) {
  if (bm == nullptr || !bm->dib_format) return;
  if (bm->sync_depth++ == 0) Pull(bm);
  if (write) bm->sync_dirty = true;
  held_[slot] = bm;
}

DibSync::~DibSync() {
  for (HBITMAP bm : held_) {
    if (bm == nullptr) continue;
    if (--bm->sync_depth == 0 && bm->sync_dirty) {
      Push(bm);
      bm->sync_dirty = false;
    }
  }
}

}  // namespace zel::ui
