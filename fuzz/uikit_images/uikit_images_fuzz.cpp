// The toolkit's image readers: any bytes, read as a BMP, a Targa or a file
// for the platform decoder, either load or throw a file error; a loaded
// image draws, resizes and gives its region without leaving its bitmaps.
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/images.h"
#include "maintenance/uikit/mem_dc.h"
#include "platform/text.h"

namespace {
constexpr std::size_t kMaxInput = 1 << 16;

void Use(zel::uikit::CImage& image) {
  const int w = image.Width(), h = image.Height();
  FUZZ_CHECK(w >= 0 && h >= 0 && w <= zel::uikit::kMaxDibSide && h <= zel::uikit::kMaxDibSide);
  FUZZ_CHECK(image.Color().ByteSize() == static_cast<std::size_t>(h) * image.Color().Stride());
  if (static_cast<long long>(w) * h > 256 * 256) return;
  zel::uikit::CMemDC dest(nullptr, 40, 30);
  zel::uikit::CMemDC ref(nullptr, 40, 30);
  image.Draw(&dest, &ref);
  image.DrawAt(&dest, &ref, zel::ui::RECT{5, 5, 25, 20});
  zel::ui::HRGN rgn = zel::uikit::CreateRegionFromDib(image.Color(), 0);
  zel::ui::DeleteObject(rgn);
  const int mw = w > 0 ? (w * 7) % 5 : 0, bh = h > 0 ? h % 3 : 0;
  if (image.Resize(w + 9, h + 7, mw, w, h, bh)) {
    FUZZ_CHECK(image.Width() == w + 9 && image.Height() == h + 7);
    image.Draw(&dest, &ref);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  for (const char* name : {"in.bmp", "in.tga", "in.png"}) {
    const auto path = zel::fuzz::WriteInput(name, data, size);
    try {
      std::unique_ptr<zel::uikit::CImage> image = zel::uikit::CreateImageFromFile(zel::ToUtf16(path.string()));
      FUZZ_CHECK(image != nullptr && image->IsLoaded());
      Use(*image);
    } catch (const zel::uikit::FileError&) {
    }
  }
  return 0;
}
