/*
 * Turns BMP, ICO and PNG bytes into surfaces, images and the handles made from them, and draws
 * icons on a device context. The loaders read a whole file and decode it; an ICO first has one
 * entry chosen, which is then decoded as PNG or as a DIB with a mask. Result codes pass up through
 * the readers, and the loaders return null on failure with the code in the optional result.
 * Scaling and drawing both sample the source at pixel centres.
 */
#include "platform/ui/gdi/image_files.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/text.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/dib_section.h"
#include "platform/ui/gdi/raster.h"

namespace zel::ui {
namespace {

constexpr std::size_t kMaxFileBytes = 64u << 20;

template <class T>
T Read(const std::uint8_t* p) {
  // Copying the bytes allows fields at unaligned file offsets. Nothing is checked here, so the
  // caller must know that sizeof(T) bytes are there.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// An icon entry stored as a DIB: the colour rows and then a 1-bit mask,
// the header's height counting both.
int DecodeIconDib(const std::uint8_t* data, std::size_t size, RgbaImage* out) {
  DibFormat f;
  if (int r = ParseDibHeader(data, size, &f); r != kDibOk) return r;
  // The height covers colour and mask rows together, so it must be even and at least 2: a 32 x 32
  // icon has 64 here and h becomes 32.
  if (f.core || f.top_down || f.height < 2 || f.height % 2 != 0) return kDibBadHeader;
  const int h = f.height / 2;
  DibFormat colour = f;
  colour.height = h;
  colour.image_bytes = f.stride * h;
  // Mask rows are padded to 32 bits: a width of 48 takes (48 + 31) / 32 = 2 words, 8 bytes.
  const std::size_t mask_stride = ((static_cast<std::size_t>(f.width) + 31) / 32) * 4;
  const std::size_t avail = size - f.header_bytes;
  if (avail < colour.image_bytes) return kDibShortBits;
  const std::uint8_t* bits = data + f.header_bytes;
  RgbaImage img;
  if (int r = DecodeDib(colour, bits, colour.image_bytes, &img.color); r != kDibOk) return r;
  img.alpha.assign(static_cast<std::size_t>(f.width) * h, 255);
  bool alpha_channel = false;
  if (f.bits == 32 && f.compression == BI_RGB) {
    for (int r = 0; r < h; ++r)
      for (int x = 0; x < f.width; ++x) {
        const std::uint8_t a = bits[f.stride * r + 4 * x + 3];
        // Rows are stored bottom up, so stored row 0 goes to the last row of the image.
        img.alpha[static_cast<std::size_t>(h - 1 - r) * f.width + x] = a;
        // A fourth byte that is 0 in the whole image counts as no alpha channel; taken literally
        // it would make the icon invisible.
        if (a != 0) alpha_channel = true;
      }
  }
  if (!alpha_channel) {
    // Without an alpha channel the mask decides; a missing mask leaves the
    // icon opaque.
    std::fill(img.alpha.begin(), img.alpha.end(), 255);
    if (avail - colour.image_bytes >= mask_stride * h) {
      const std::uint8_t* mask = bits + colour.image_bytes;
      for (int r = 0; r < h; ++r)
        for (int x = 0; x < f.width; ++x)
          if ((mask[mask_stride * r + x / 8] >> (7 - x % 8)) & 1)
            img.alpha[static_cast<std::size_t>(h - 1 - r) * f.width + x] = 0;
    }
  }
  img.has_alpha = std::any_of(img.alpha.begin(), img.alpha.end(), [](std::uint8_t a) { return a != 255; });
  *out = std::move(img);
  return kDibOk;
}

HICON Scaled(const RgbaImage& image, int cx, int cy) {
  if (cx <= 0 || cy <= 0 || (cx == image.color.width() && cy == image.color.height())) {
    return CreateIconFromImage(image);
  }
  RgbaImage s;
  if (!s.color.Create(cx, cy)) return nullptr;
  s.alpha.resize(static_cast<std::size_t>(cx) * cy);
  const int w = image.color.width(), h = image.color.height();
  for (int y = 0; y < cy; ++y) {
    // (2y + 1) * h / (2 * cy) is the source row under the centre of row y. From 32 rows to 16, row
    // 0 takes row 1 and row 15 takes row 31; as 2y + 1 < 2cy, the result stays below h. The long
    // long factor keeps the product from overflowing int.
    const int sy = static_cast<int>((2LL * y + 1) * h / (2LL * cy));
    for (int x = 0; x < cx; ++x) {
      const int sx = static_cast<int>((2LL * x + 1) * w / (2LL * cx));
      s.color.Set(x, y, image.color.At(sx, sy));
      s.alpha[static_cast<std::size_t>(y) * cx + x] = image.alpha[static_cast<std::size_t>(sy) * w + sx];
    }
  }
  s.has_alpha = image.has_alpha;
  return CreateIconFromImage(s);
}

}  // namespace

int ReadBmp(const void* data_v, std::size_t size, Surface* out) {
  if (data_v == nullptr || out == nullptr) return kDibBadArgument;
  const auto* data = static_cast<const std::uint8_t*>(data_v);
  if (size < sizeof(BITMAPFILEHEADER) || data[0] != 'B' || data[1] != 'M') return kDibBadFile;
  const std::uint32_t off_bits = Read<std::uint32_t>(data + 10);
  if (off_bits < sizeof(BITMAPFILEHEADER) || off_bits > size) return kDibShortBits;
  DibFormat f;
  // The DIB header follows the 14-byte file header. Its parse is limited to the bytes before
  // off_bits, so header and colour table cannot reach into the pixel data.
  if (int r = ParseDibHeader(data + 14, off_bits - 14, &f); r != kDibOk) return r;
  return DecodeDib(f, data + off_bits, size - off_bits, out);
}

int ReadIco(const void* data_v, std::size_t size, int cx, int cy, RgbaImage* out, std::size_t max_pixels) {
  if (data_v == nullptr || out == nullptr) return kDibBadArgument;
  const auto* data = static_cast<const std::uint8_t*>(data_v);
  if (size < 6 || Read<std::uint16_t>(data) != 0 || Read<std::uint16_t>(data + 2) != 1) return kDibBadFile;
  const unsigned count = Read<std::uint16_t>(data + 4);
  if (count == 0 || size < 6 + 16u * count) return kDibBadFile;
  int best = -1;
  long long best_score = LLONG_MAX;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint8_t* e = data + 6 + 16 * i;
    // A size byte cannot hold 256, so 0 stands for it.
    const int w = e[0] == 0 ? 256 : e[0], h = e[1] == 0 ? 256 : e[1];
    const int bits = Read<std::uint16_t>(e + 6);
    const std::uint64_t bytes = Read<std::uint32_t>(e + 8), offset = Read<std::uint32_t>(e + 12);
    // The sum is made in 64 bits, since two 32-bit fields could wrap and pass the test. Entries
    // that fail are skipped, and the others can still be chosen.
    if (offset + bytes > size || bytes == 0) continue;
    long long score;
    if (cx <= 0 || cy <= 0) {
      score = i;  // the first usable entry
    } else {
      const long long diff = std::abs(w - cx) + std::abs(h - cy);
      const bool smaller = w < cx || h < cy;
      // Size outweighs depth, whose term is at most 32 against steps of 64. For a wanted 32 x 32,
      // an exact entry scores 0 at 32 bits and 24 at 8 bits; at 32 bits, 48 x 48 scores 32 * 2 *
      // 64 = 4096 and 16 x 16 scores 65 * 64 = 4160, so the larger wins the tie.
      score = (diff * 2 + (smaller ? 1 : 0)) * 64 + (32 - std::min(bits, 32));
    }
    // With a strict comparison the earlier of two equal entries is kept.
    if (score < best_score) {
      best_score = score;
      best = static_cast<int>(i);
    }
  }
  if (best < 0) return kDibShortBits;
  // The range of this entry was checked in the loop, so it can be read without another test.
  const std::uint8_t* e = data + 6 + 16 * best;
  const std::uint8_t* entry = data + Read<std::uint32_t>(e + 12);
  const std::size_t bytes = Read<std::uint32_t>(e + 8);
  if (IsPng(entry, bytes)) return ReadPng(entry, bytes, out, max_pixels);
  return DecodeIconDib(entry, bytes, out);
}

HBITMAP LoadBitmapFile(const std::string& path, int* result) {
  // This code stands whenever ReadWholeFile fails, and is replaced once there are bytes to decode.
  int r = kDibNoFile;
  std::vector<std::uint8_t> bytes;
  HBITMAP bm = nullptr;
  if (ReadWholeFile(path, bytes, kMaxFileBytes)) {
    Surface s;
    r = ReadBmp(bytes.data(), bytes.size(), &s);
    if (r == kDibOk) {
      bm = BitmapFromSurface(std::move(s));
      if (bm == nullptr) r = kDibNoMemory;
    }
  }
  if (result != nullptr) *result = r;
  return bm;
}

HICON CreateIconFromImage(const RgbaImage& image) {
  if (image.color.empty()) return nullptr;
  auto icon = std::make_unique<Icon>();
  if (!icon->color.Create(image.color.width(), image.color.height())) return nullptr;
  for (int y = 0; y < image.color.height(); ++y)
    std::copy_n(image.color.Row(y), image.color.width(), icon->color.Row(y));
  icon->alpha = image.alpha;
  // Missing alpha values are filled with 255, so an image without any gives an opaque icon.
  // Drawing indexes alpha by pixel and needs the full width * height entries.
  icon->alpha.resize(static_cast<std::size_t>(image.color.width()) * image.color.height(), 255);
  return Adopt(std::move(icon));
}

HICON LoadIconFile(const std::string& path, int cx, int cy, int* result) {
  int r = kDibNoFile;
  std::vector<std::uint8_t> bytes;
  HICON icon = nullptr;
  if (ReadWholeFile(path, bytes, kMaxFileBytes)) {
    RgbaImage img;
    // For an ICO the wanted size already guides the choice of entry; a PNG has one image, and the
    // size matters only in Scaled.
    r = IsPng(bytes.data(), bytes.size()) ? ReadPng(bytes.data(), bytes.size(), &img)
                                          : ReadIco(bytes.data(), bytes.size(), cx, cy, &img);
    if (r == kDibOk) {
      icon = Scaled(img, cx, cy);
      if (icon == nullptr) r = kDibNoMemory;
    }
  }
  if (result != nullptr) *result = r;
  return icon;
}

BOOL DestroyIcon(HICON icon) { return AsIcon(icon) != nullptr ? DeleteObject(icon) : 0; }

HGDIOBJ LoadImageW(const std::u16string& path, UINT type, int cx, int cy, UINT flags) {
  if (!(flags & LR_LOADFROMFILE)) return nullptr;
  const std::string p = ToUtf8(path);
  if (type == IMAGE_BITMAP) return LoadBitmapFile(p);
  if (type == IMAGE_ICON) return LoadIconFile(p, cx, cy);
  return nullptr;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON hicon, int cx, int cy, UINT, HBRUSH, UINT) {
  HDC dc = AsDC(hdc);
  HICON icon = AsIcon(hicon);
  if (dc == nullptr || icon == nullptr) return 0;
  DibSync sync(dc);
  const int w = icon->color.width(), h = icon->color.height();
  if (cx <= 0) cx = w;
  if (cy <= 0) cy = h;
  Surface* s = dc->target();
  // With valid handles but no surface to draw on, the call does nothing and still reports success.
  if (s == nullptr) return 1;
  detail::ForEachSpan(dc, RECT{x, y, x + cx, y + cy}, [&](int yy, int x0, int x1) {
    // Source positions are counted from the icon's origin, not from the span's start, so a clipped
    // icon shows the same pixels as an unclipped one.
    const int sy = static_cast<int>((2LL * (yy - y) + 1) * h / (2LL * cy));
    std::uint32_t* row = s->Row(yy);
    for (int xx = x0; xx < x1; ++xx) {
      const int sx = static_cast<int>((2LL * (xx - x) + 1) * w / (2LL * cx));
      const std::uint32_t a = icon->alpha[static_cast<std::size_t>(sy) * w + sx];
      if (a == 0) continue;
      const std::uint32_t c = icon->color.At(sx, sy);
      if (s->monochrome()) {
        // One bit cannot hold a blend, so pixels covered by half or more are drawn and the others
        // are left alone.
        if (a >= 128) row[xx] = detail::ToMonoFromBrush(c);
        continue;
      }
      if (a == 255) {
        row[xx] = c;
        continue;
      }
      auto mix = [&](int shift) {
        // Adding 127 rounds the division to nearest: 200 over 100 at alpha 64 gives (12800 + 19100
        // + 127) / 255 = 125. The shift applies last, to the finished channel.
        return (((c >> shift) & 0xFF) * a + ((row[xx] >> shift) & 0xFF) * (255 - a) + 127) / 255 << shift;
      };
      row[xx] = mix(16) | mix(8) | mix(0);
    }
  });
  return 1;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

}  // namespace zel::ui
