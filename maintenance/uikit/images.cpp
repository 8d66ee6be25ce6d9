#include "maintenance/uikit/images.h"

#include <cstdio>
#include <new>
#include <vector>

#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/mem_dc.h"
#include "platform/text.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/gdi/raster.h"

namespace zel::uikit {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

ui::HDC HdcOf(ui::CDC* dc) { return dc != nullptr ? dc->m_hDC : nullptr; }

// Puts the bits 1:1 into a memory DC of their size and copies that to the
// destination; a failed stretch draws nothing.
void Render(ui::CDC* dest, const ui::BITMAPINFO* info, std::size_t info_bytes, const void* bits,
            std::size_t bits_bytes, int width, int height, int x, int y, int cx, int cy) {
  if (dest == nullptr || width <= 0 || height <= 0) return;
  CMemDC mem(dest, width, height, FALSE);
  if (ui::StretchDIBits(mem, 0, 0, width, height, 0, 0, width, height, bits, bits_bytes, info, info_bytes,
                        ui::DIB_RGB_COLORS, ui::SRCCOPY) > 0)
    ui::BitBlt(dest->m_hDC, x, y, cx, cy, mem, 0, 0, ui::SRCCOPY);
}

void RenderDib(ui::CDC* dest, const Dib& dib, int x, int y, int cx, int cy) {
  Render(dest, dib.Info(), dib.InfoBytes(), dib.Bits(), dib.ByteSize(), dib.Width(), dib.Height(), x, y, cx, cy);
}

}  // namespace

void CImage::Load(const std::u16string& path) { color_.LoadBmp(path); }

void CImage::DrawAt(ui::CDC* dest, ui::CDC*, const ui::RECT& rect) {
  RenderDib(dest, color_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void CImage::Draw(ui::CDC* dest, ui::CDC*) { RenderDib(dest, color_, 0, 0, Width(), Height()); }

BOOL CImage::Resize(int width, int height, int middle_width, int right_width, int middle_height,
                    int bottom_height) {
  return color_.NineSlice(width, height, middle_width, right_width, middle_height, bottom_height);
}

CImage* CImage::Clone() const {
  try {
    auto* copy = new CImage();
    copy->color_ = color_;
    return copy;
  } catch (const std::bad_alloc&) {
    throw InsufficientMemory();
  }
}

void CImageWithAlpha::Load(const std::u16string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(ToUtf8(path).c_str(), "rb"));
  if (!f) throw FileNotFound();
  std::uint8_t h[18];
  if (std::fread(h, 1, sizeof h, f.get()) != sizeof h) throw FileBroken();
  if (h[0] != 0 || h[1] != 0 || h[2] != 2 || h[16] != 32 || (h[17] & 0xF0) != 0) throw UnknownFormat();
  const int width = static_cast<std::int16_t>(h[12] | (h[13] << 8));
  const int height = static_cast<std::int16_t>(h[14] | (h[15] << 8));
  if (width < 0 || height < 0) throw UnknownFormat();
  // The pixels must all be there before anything of their size is made.
  if (std::fseek(f.get(), 0, SEEK_END) != 0) throw FileBroken();
  const long long length = std::ftell(f.get());
  if (length < 0 || std::fseek(f.get(), sizeof h, SEEK_SET) != 0) throw FileBroken();
  if (static_cast<long long>(sizeof h) + 4LL * width * height > length) throw FileBroken();
  // Wider or higher than a bitmap may be (also with no rows): no image.
  if (width > kMaxDibSide || height > kMaxDibSide) throw UnknownFormat();
  Dib color, alpha;
  color.Create(width, height, 24);
  alpha.Create(width, height, 8);
  std::vector<std::uint8_t> row;
  try {
    row.resize(static_cast<std::size_t>(width) * 4);
  } catch (const std::bad_alloc&) {
    throw InsufficientMemory();
  }
  for (int r = 0; r < height; ++r) {
    if (std::fread(row.data(), 1, row.size(), f.get()) != row.size()) throw FileBroken();
    std::uint8_t* c = color.GetRow(r);
    std::uint8_t* a = alpha.GetRow(r);
    for (int x = 0; x < width; ++x) {
      c[3 * x] = row[4 * x];
      c[3 * x + 1] = row[4 * x + 1];
      c[3 * x + 2] = row[4 * x + 2];
      a[x] = row[4 * x + 3];
    }
  }
  color_ = std::move(color);
  alpha_ = std::move(alpha);
}

void CImageWithAlpha::Blend(ui::CDC* dest, ui::CDC* reference, int x, int y) {
  const int w = Width(), h = Height();
  if (w != alpha_.Width() || h != alpha_.Height()) throw SystemError();
  if (dest == nullptr || w <= 0 || h <= 0) return;
  ui::BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(ui::BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  bmi.bmiHeader.biHeight = h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = ui::BI_RGB;
  void* raw = nullptr;
  ui::HBITMAP section =
      ui::CreateDIBSection(HdcOf(reference), &bmi, sizeof(ui::BITMAPINFOHEADER), ui::DIB_RGB_COLORS, &raw);
  if (section == nullptr || raw == nullptr) throw SystemError();
  ui::HDC capture = ui::CreateCompatibleDC(HdcOf(reference));
  if (capture == nullptr) {
    ui::DeleteObject(section);
    throw SystemError();
  }
  ui::HGDIOBJ old = ui::SelectObject(capture, section);
  if (reference != nullptr) ui::BitBlt(capture, 0, 0, w, h, reference->m_hDC, x, y, ui::SRCCOPY);
  ui::SelectObject(capture, old);
  ui::DeleteDC(capture);
  auto* bg = static_cast<std::uint8_t*>(raw);
  const int stride = color_.Stride();
  for (int r = 0; r < h; ++r) {
    const std::uint8_t* c = color_.GetRow(r);
    const std::uint8_t* a = alpha_.GetRow(r);
    std::uint8_t* b = bg + static_cast<std::size_t>(r) * stride;
    for (int i = 0; i < w; ++i) {
      const unsigned k = a[i];
      for (int ch = 0; ch < 3; ++ch) {
        b[3 * i + ch] = static_cast<std::uint8_t>((c[3 * i + ch] * k + (256 - k) * b[3 * i + ch]) / 256);
      }
    }
  }
  try {
    Render(dest, &bmi, sizeof(ui::BITMAPINFOHEADER), bg, static_cast<std::size_t>(stride) * h, w, h, x, y,
           w, h);
  } catch (...) {
    ui::DeleteObject(section);
    throw;
  }
  ui::DeleteObject(section);
}

void CImageWithAlpha::DrawAt(ui::CDC* dest, ui::CDC* reference, const ui::RECT& rect) {
  Blend(dest, reference, rect.left, rect.top);
}

void CImageWithAlpha::Draw(ui::CDC* dest, ui::CDC* reference) { Blend(dest, reference, 0, 0); }

BOOL CImageWithAlpha::Resize(int width, int height, int middle_width, int right_width, int middle_height,
                             int bottom_height) {
  if (!color_.NineSlice(width, height, middle_width, right_width, middle_height, bottom_height)) return FALSE;
  return alpha_.NineSlice(width, height, middle_width, right_width, middle_height, bottom_height);
}

CImage* CImageWithAlpha::Clone() const {
  try {
    auto* copy = new CImageWithAlpha();
    copy->color_ = color_;
    copy->alpha_ = alpha_;
    return copy;
  } catch (const std::bad_alloc&) {
    throw InsufficientMemory();
  }
}

void CGdiImage::Load(const std::u16string& path) {
  std::vector<std::uint8_t> bytes;
  if (!ui::ReadWholeFile(ToUtf8(path), bytes, 64u << 20)) throw UnknownFormat();
  ui::RgbaImage image;
  if (ui::IsPng(bytes.data(), bytes.size())) {
    if (ui::ReadPng(bytes.data(), bytes.size(), &image) != ui::kDibOk) throw UnknownFormat();
  } else if (ui::ReadBmp(bytes.data(), bytes.size(), &image.color) != ui::kDibOk) {
    throw UnknownFormat();
  }
  const int w = image.color.width(), h = image.color.height();
  Dib color;
  color.Create(w, h, 24);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* src = image.color.Row(y);
    std::uint8_t* row = color.GetRow(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = src[x] & 0xFF;
      row[3 * x + 1] = (src[x] >> 8) & 0xFF;
      row[3 * x + 2] = (src[x] >> 16) & 0xFF;
    }
  }
  color_ = std::move(color);
  image_ = std::move(image);
}

void CGdiImage::Compose(ui::CDC* dest, ui::CDC* reference, int x, int y) {
  const int w = image_.color.width(), h = image_.color.height();
  if (dest == nullptr || w <= 0 || h <= 0) return;
  CMemDC mem(dest, w, h, FALSE);
  if (mem.ColorBitmap() == nullptr) return;
  if (reference != nullptr) ui::BitBlt(mem, 0, 0, w, h, reference->m_hDC, 0, 0, ui::SRCCOPY);
  ui::Surface& out = mem.ColorBitmap()->surface;
  const bool alpha = image_.alpha.size() == static_cast<std::size_t>(w) * h;
  for (int row = 0; row < h && row < out.height(); ++row) {
    const std::uint32_t* s = image_.color.Row(row);
    std::uint32_t* d = out.Row(row);
    for (int i = 0; i < w && i < out.width(); ++i) {
      const unsigned a = alpha ? image_.alpha[static_cast<std::size_t>(row) * w + i] : 255;
      std::uint32_t p = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned sc = (s[i] >> shift) & 0xFF, dc = (d[i] >> shift) & 0xFF;
        p |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
      }
      d[i] = p;
    }
  }
  ui::BitBlt(dest->m_hDC, x, y, w, h, mem, 0, 0, ui::SRCCOPY);
}

void CGdiImage::DrawAt(ui::CDC* dest, ui::CDC* reference, const ui::RECT& rect) {
  Compose(dest, reference, rect.left, rect.top);
}

void CGdiImage::Draw(ui::CDC* dest, ui::CDC* reference) { Compose(dest, reference, 0, 0); }

CImage* CGdiImage::Clone() const {
  try {
    auto* copy = new CGdiImage();
    copy->color_ = color_;
    copy->image_.color = image_.color;
    copy->image_.alpha = image_.alpha;
    copy->image_.has_alpha = image_.has_alpha;
    copy->image_.file_alpha = image_.file_alpha;
    return copy;
  } catch (const std::bad_alloc&) {
    throw InsufficientMemory();
  }
}

std::unique_ptr<CImage> CreateImageFromFile(const std::u16string& path) {
  const std::size_t dot = path.find_last_of(u'.');
  if (dot == std::u16string::npos) throw SystemError();
  std::u16string ext = path.substr(dot);
  for (char16_t& c : ext)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  try {
    std::unique_ptr<CImage> image;
    if (ext.find(u"TGA") != std::u16string::npos) {
      image = std::make_unique<CImageWithAlpha>();
    } else if (ext.find(u"BMP") != std::u16string::npos) {
      image = std::make_unique<CImage>();
    } else {
      image = std::make_unique<CGdiImage>();
    }
    image->Load(path);
    return image;
  } catch (const std::bad_alloc&) {
    throw InsufficientMemory();
  }
}

}  // namespace zel::uikit
