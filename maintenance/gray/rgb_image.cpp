/*
 * Holds chart pictures as packed RGB bytes and builds, combines, rotates and labels them.
 * WhiteBoard is the common base: the operations that need a new picture get their size and white
 * ground from it, and PutImage then copies pixels in with clipping. CResourceLibrarySet finds
 * stored pictures in resource libraries or a plain file and passes the bytes to Decode, which
 * turns PNG or BMP data into the same pixel form.
 */
#include "maintenance/gray/rgb_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <span>

#include "platform/text.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/resources/resources.h"

namespace ZELGray {

namespace ui = zel::ui;

namespace {

// The stored pictures start with a prefix whose content is not used.
constexpr std::size_t kPicturePrefix = 18;
// The chart font: Century (by the font configuration's substitute), 30
// pixels, normal weight, Shift-JIS set, proof quality, modern family.
constexpr int kStampHeight = 30;
constexpr std::uint8_t kShiftJisCharset = 128;
constexpr std::uint8_t kProofQuality = 2;
constexpr std::uint8_t kModernFamily = 0x30;

// Besides the bounds, the buffer must really hold width × height × 3 bytes, since the fields are
// public and can disagree. The cast to size_t comes first so that the product is not computed in
// int.
bool Inside(const RgbImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width && y < image.height &&
         image.pixels.size() >= static_cast<std::size_t>(image.width) * image.height * 3;
}

bool Decode(std::span<const std::uint8_t> bytes, RgbImage& image) {
  // At least one byte must follow the prefix, so 18 bytes fail and 19 go on to the decoders.
  if (bytes.size() <= kPicturePrefix) return false;
  const std::uint8_t* data = bytes.data() + kPicturePrefix;
  const std::size_t size = bytes.size() - kPicturePrefix;
  ui::Surface surface;
  if (ui::IsPng(data, size)) {
    ui::RgbaImage rgba;
    if (ui::ReadPng(data, size, &rgba) != 0) return false;
    // Just the colour part is taken; the transparency of a PNG is dropped.
    surface = std::move(rgba.color);
  } else if (ui::ReadBmp(data, size, &surface) != 0) {
    return false;
  }
  if (surface.empty() || !WhiteBoard(image, surface.width(), surface.height())) return false;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = surface.At(x, y);
      // A surface pixel is 0xRRGGBB: 0x102030 gives the bytes 0x10, 0x20, 0x30.
      const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                   static_cast<std::uint8_t>(p)};
      image.SetData(x, y, rgb);
    }
  return true;
}

}  // namespace

void RgbImage::GetData(int x, int y, std::uint8_t rgb[3]) const {
  if (!Inside(*this, x, y)) {
    std::puts("FALSE VALUE!! (GetData)");
    rgb[0] = rgb[1] = rgb[2] = 0;
    return;
  }
  std::memcpy(rgb, pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3, 3);
}

void RgbImage::SetData(int x, int y, const std::uint8_t rgb[3]) {
  if (!Inside(*this, x, y)) {
    std::puts("FALSE VALUE!! (SetData)");
    return;
  }
  std::memcpy(pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3, rgb, 3);
}

// Negative sizes leave the image as it was, while a failed allocation empties it. A size of zero
// succeeds with no pixels. Width, height and count are set after the buffer exists, so they do not
// describe memory that could not be had.
bool WhiteBoard(RgbImage& image, int width, int height) {
  if (width < 0 || height < 0) return false;
  try {
    image.pixels.assign(static_cast<std::size_t>(width) * height * 3, 255);
  } catch (const std::bad_alloc&) {
    std::puts("CAN'T GET MEMORY !! (whiteBoad)");
    image = RgbImage{};
    return false;
  }
  image.width = width;
  image.height = height;
  image.count = width * height;
  return true;
}

bool CopyImage(RgbImage& destination, const RgbImage& source) {
  // An empty source leaves the destination untouched.
  if (source.pixels.empty()) {
    std::puts("NO DATA!! (=)");
    return false;
  }
  destination = source;
  return true;
}

bool FitImage(RgbImage& image, int width, int height) {
  // The result is built apart and moved in at the end, so a failure keeps the old picture and the
  // source is not overwritten while being read.
  RgbImage fitted;
  if (!WhiteBoard(fitted, width, height)) return false;
  PutImage(fitted, image, 0, 0);
  image = std::move(fitted);
  return true;
}

void PutImage(RgbImage& destination, const RgbImage& source, int x, int y) {
  // Clips to the destination. A source 50 wide put at x = -10 into a width of 100 gives x0 = 0 and
  // x1 = 40, so 40 pixels are copied, starting at source column x0 - x = 10. Rows are clipped the
  // same way.
  const int x0 = std::max(0, x), x1 = std::min(destination.width, x + source.width);
  if (x1 <= x0) return;
  for (int row = std::max(0, y); row < std::min(destination.height, y + source.height); ++row)
    std::memcpy(destination.pixels.data() + (static_cast<std::size_t>(row) * destination.width + x0) * 3,
                source.pixels.data() + (static_cast<std::size_t>(row - y) * source.width + (x0 - x)) * 3,
                static_cast<std::size_t>(x1 - x0) * 3);
}

bool StampText(RgbImage& image, const std::string& text, int x, int y) {
  if (image.width <= 0 || image.height <= 0) return false;
  // Only the rows the text can reach are drawn on: a band of the text's
  // height and a margin, across the picture.
  const int top = std::clamp(y, 0, image.height), bottom = std::clamp(y + kStampHeight + 10, 0, image.height);
  if (bottom <= top) return true;
  const int rows = bottom - top;
  ui::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(ui::BITMAPINFOHEADER);
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -rows;  // top-down
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a row needs no padding, so index i means the same pixel in the bitmap and in the
  // band.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = ui::BI_RGB;
  void* raw = nullptr;
  ui::HBITMAP bitmap = ui::CreateDIBSection(nullptr, &info, sizeof(ui::BITMAPINFOHEADER), ui::DIB_RGB_COLORS, &raw);
  if (bitmap == nullptr || raw == nullptr) return false;
  auto* bits = static_cast<std::uint32_t*>(raw);
  const std::size_t count = static_cast<std::size_t>(image.width) * rows;
  std::uint8_t* band = image.pixels.data() + static_cast<std::size_t>(top) * image.width * 3;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = band + i * 3;
    bits[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
  ui::HDC dc = ui::CreateCompatibleDC(nullptr);
  ui::LOGFONTW log{};
  // A positive height asks for the cell height, which is what the band's size is reckoned from.
  log.lfHeight = kStampHeight;
  log.lfWeight = ui::FW_NORMAL;
  log.lfCharSet = kShiftJisCharset;
  log.lfQuality = kProofQuality;
  log.lfPitchAndFamily = kModernFamily;
  zel::U16Copy(log.lfFaceName, ui::LF_FACESIZE, u"Century");
  ui::HFONT font = ui::CreateFontIndirectW(&log);
  ui::HGDIOBJ old_bitmap = ui::SelectObject(dc, bitmap);
  ui::HGDIOBJ old_font = ui::SelectObject(dc, font);
  ui::SetTextColor(dc, ui::RGB(0, 0, 0));
  ui::SetBkColor(dc, ui::RGB(255, 255, 255));
  // With an opaque white ground, smoothed letter edges blend towards white and not towards the
  // picture below.
  ui::SetBkMode(dc, ui::OPAQUE);
  const std::u16string wide = zel::ToUtf16(text);
  // The bitmap begins at row top, so y is shifted by it; for y = -10 and top 0 the text starts
  // above the band and is cut by GDI.
  ui::TextOutW(dc, x, y - top, wide.c_str(), static_cast<int>(wide.size()));
  // The old objects go back first, because GDI objects should not be deleted while selected into a
  // context.
  ui::SelectObject(dc, old_font);
  ui::SelectObject(dc, old_bitmap);
  ui::DeleteDC(dc);
  ui::DeleteObject(font);
  // Only what is not pure white goes back: the text's background leaves
  // the picture as it was.
  for (std::size_t i = 0; i < count; ++i) {
    // The mask drops the unused top byte, which would otherwise upset the comparison with white.
    const std::uint32_t p = bits[i] & 0xFFFFFF;
    if (p == 0xFFFFFF) continue;
    std::uint8_t* d = band + i * 3;
    d[0] = static_cast<std::uint8_t>(p >> 16);
    d[1] = static_cast<std::uint8_t>(p >> 8);
    d[2] = static_cast<std::uint8_t>(p);
  }
  // The pixel memory behind bits belongs to the bitmap, so this has to wait until the copy back is
  // done.
  ui::DeleteObject(bitmap);
  return true;
}

RgbImage RotateCounterClockwise(const RgbImage& image) {
  RgbImage turned;
  // Width and height change places. In a picture 3 wide and 2 high, the top right pixel (row 0,
  // column 2) goes to row 3 - 1 - 2 = 0, column 0. Without memory the result is an empty picture.
  if (!WhiteBoard(turned, image.height, image.width)) return turned;
  std::uint8_t rgb[3];
  for (int i = 0; i < image.height; ++i)
    for (int j = 0; j < image.width; ++j) {
      std::memcpy(rgb, image.pixels.data() + (static_cast<std::size_t>(i) * image.width + j) * 3, 3);
      std::memcpy(turned.pixels.data() + (static_cast<std::size_t>(image.width - 1 - j) * turned.width + i) * 3, rgb, 3);
    }
  return turned;
}

RgbImage AddBorder(const RgbImage& image, int border) {
  RgbImage framed;
  // A border of 5 turns 100 × 50 into 110 × 60, with the picture at (5, 5). If the white ground
  // fails, the result is empty.
  if (WhiteBoard(framed, image.width + 2 * border, image.height + 2 * border)) PutImage(framed, image, border, border);
  return framed;
}

CResourceLibrarySet::CResourceLibrarySet(const std::u16string& pattern) {
  namespace fs = std::filesystem;
  const fs::path full(zel::ToUtf8(pattern));
  const std::string name = full.filename().string();
  const std::size_t mark = name.find("%02d");
  std::error_code ec;
  // Without the two-digit mark the pattern names a single file, and a missing one simply leaves
  // the set empty.
  if (mark == std::string::npos) {
    if (fs::is_regular_file(full, ec))
      if (void* lib = ui::LoadResourceModule(full)) m_Libraries.push_back(lib);
    return;
  }
  const std::string prefix = name.substr(0, mark), suffix = name.substr(mark + 4);
  std::vector<fs::path> files;
  for (fs::directory_iterator it(full.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    // For "GrayRes%02d.res" a name needs 7 + 2 + 4 = 13 characters, so GrayRes07.res passes and
    // GrayRes7.res does not. The length test comes first and makes the later positions valid;
    // isdigit needs the cast, as negative char values are undefined for it.
    if (n.size() != prefix.size() + 2 + suffix.size() || n.compare(0, prefix.size(), prefix) != 0 ||
        n.compare(prefix.size() + 2, std::string::npos, suffix) != 0 || !std::isdigit(static_cast<unsigned char>(n[prefix.size()])) ||
        !std::isdigit(static_cast<unsigned char>(n[prefix.size() + 1])))
      continue;
    files.push_back(it->path());
  }
  // Directory order is not fixed, but LoadPicture searches from the back, so sorting lets the
  // highest number win.
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files)
    if (void* lib = ui::LoadResourceModule(f)) m_Libraries.push_back(lib);
}

bool CResourceLibrarySet::LoadPicture(const std::u16string& name, RgbImage& image) const {
  // The first library that has the entry decides: if its bytes cannot be decoded, neither an
  // earlier library nor the file is tried.
  for (auto it = m_Libraries.rbegin(); it != m_Libraries.rend(); ++it) {
    std::span<const std::uint8_t> bytes;
    if (ui::FindResourceBytes(*it, name.c_str(), ui::MAKEINTRESOURCEW(ui::RT_RCDATA), &bytes))
      return Decode(bytes, image);
  }
  std::vector<std::uint8_t> file;
  if (!ui::ReadWholeFile(zel::ToUtf8(name), file, std::size_t{64} << 20)) return false;
  // A plain file goes through the same Decode, so it too must carry the 18-byte prefix.
  return Decode(file, image);
}

bool LoadPicture(const std::u16string& pattern, RgbImage& image, const std::u16string& name) {
  // The set is built anew on each call, including the directory scan; for several pictures it is
  // cheaper to keep one CResourceLibrarySet.
  return CResourceLibrarySet(pattern).LoadPicture(name, image);
}

}  // namespace ZELGray
