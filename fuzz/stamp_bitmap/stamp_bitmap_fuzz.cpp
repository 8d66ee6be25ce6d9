// Stamp mark bitmaps (files and resources) and their thumbnail cache
// files: an accepted bitmap becomes a packed DIB whose header, colour table
// and bits lie inside it and that the platform draws; an accepted cache
// file holds a thumbnail of the block size it was written with.
#include <cstring>
#include <vector>

#include "driver/ui/draw/stamp_bitmap.h"
#include "fuzz/fuzz_support.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/gdi_objects.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel::ui;
  if (size > kMaxInput) return 0;
  std::vector<std::uint8_t> packed;
  if (stamp::PackBitmap(data, size, &packed) == stamp::kLoaded) {
    DibFormat f;
    FUZZ_CHECK(stamp::ValidPackedDib(packed.data(), packed.size(), &f));
    const std::uint32_t header = static_cast<std::uint32_t>(packed[0]) | packed[1] << 8;
    const std::size_t head = header + ColorTableBytes(reinterpret_cast<const BITMAPINFOHEADER*>(packed.data()));
    FUZZ_CHECK(head + f.image_bytes == packed.size());
    static HDC dc = [] {
      HDC d = CreateCompatibleDC(nullptr);
      SelectObject(d, CreateBitmap(8, 8, 1, 32, nullptr));
      return d;
    }();
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, 0, 8, 8, 0, 0, f.width, f.height, packed.data() + head, packed.size() - head,
                  reinterpret_cast<const BITMAPINFO*>(packed.data()), head, DIB_RGB_COLORS, SRCCOPY);
  }
  if (stamp::CheckCacheImage(data, size)) {
    DibFormat f;
    FUZZ_CHECK(size <= stamp::kMaxCacheBytes);
    FUZZ_CHECK(stamp::ValidPackedDib(data + 14, size - 14, &f));
    FUZZ_CHECK(f.width <= 128 && f.height <= 128);
  }
  return 0;
}
