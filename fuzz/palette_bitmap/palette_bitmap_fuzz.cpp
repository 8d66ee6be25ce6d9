// Palette bitmaps of the driver's bitmap module as the settings painter
// reads them: an accepted resource holds its header, the colour table the
// header names and every row of its bits, and makes a bitmap of the
// header's size and a palette; anything else is refused.
#include <cstring>
#include <cstdlib>
#include <span>
#include <vector>

#include "driver/support/draw_helpers.h"
#include "driver/ui/draw/feed_picture.h"
#include "fuzz/fuzz_support.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/gdi_objects.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  namespace ui = zel::ui;
  std::size_t bits_bytes = 0;
  const std::size_t offset = feed::PaletteBitmapBitsOffset(std::span<const std::uint8_t>(data, size), &bits_bytes);
  if (offset == 0) return 0;
  ui::BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  FUZZ_CHECK(offset >= h.biSize && offset + bits_bytes == size);
  const std::size_t stride = (static_cast<std::size_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  const std::size_t rows = static_cast<std::size_t>(std::abs(static_cast<long long>(h.biHeight)));
  FUZZ_CHECK(stride * rows <= bits_bytes);
  // Sides the layer takes: the palette and the bitmap as the painter makes them.
  if (h.biWidth > 4096 || rows > 4096) return 0;
  // The aligned copy stands for the resource's memory.
  std::vector<std::uint8_t> copy(data, data + size);
  ui::HPALETTE palette = CreateDibPalette(copy.data());
  ui::HDC dc = ui::CreateCompatibleDC(nullptr);
  ui::HBITMAP bitmap = ui::CreateDIBitmap(dc, &h, ui::CBM_INIT, copy.data() + offset, bits_bytes,
                                          reinterpret_cast<const ui::BITMAPINFO*>(copy.data()), offset,
                                          ui::DIB_RGB_COLORS);
  if (bitmap) {
    ui::BITMAP info;
    FUZZ_CHECK(ui::GetObjectW(bitmap, sizeof info, &info) != 0);
    FUZZ_CHECK(info.bmWidth == h.biWidth && static_cast<std::size_t>(info.bmHeight) == rows);
    ui::DeleteObject(bitmap);
  }
  if (palette) ui::DeleteObject(palette);
  ui::DeleteDC(dc);
  return 0;
}
