/*
 * Draws one text item into the samples of a TIFF image held in memory. DrawTextItem checks the
 * item, opens a TextDc with the font, lets AutoBox fill in missing places and sizes, and gets from
 * KeptRasterize a mask in which 0 marks text and 1 marks ground. RotateMask turns that mask where
 * needed, and DrawMask copies the item's sample values through it. Finished masks are shared
 * between calls, so an equal text in an equal box is not drawn again. The image is changed only in
 * DrawMask's final loop, after the last check that can fail.
 */
#include "calibration/chartmaker/text_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "calibration/chartmaker/pixel_writer.h"
#include "platform/file_stamp.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"

namespace zel::chart {
namespace ui = ::zel::ui;

namespace {

// Coordinates beyond this cannot belong to a chart text.
constexpr double kMaxCoordinate = 1 << 30;

// The tallest glyph drawn, in pixels: a settings file's largest size (72
// points) at 1440 pixels per inch, twice the printers' 720. A taller font
// comes from a size or a base chart resolution no chart has.
constexpr int64_t kMaxGlyphPixels = 1440;

// A memory DC with the chart font selected; everything it made is released
// by Close() or, failing that, by the destructor.
class TextDc {
 public:
  ~TextDc() { Close(); }

  // On failure the handles made so far stay in the members, and Close() or the destructor releases
  // them.
  int Open(uint16_t size, float y_resolution) {
    dc_ = ui::CreateCompatibleDC(ui::GetScreenDC());
    if (dc_ == nullptr) return kDrawingFailed;
    // The stock font supplies the remaining fields, such as the face name; those set below replace
    // its size, weight and quality.
    ui::HGDIOBJ stock = ui::GetStockObject(ui::DEFAULT_GUI_FONT);
    if (stock == nullptr) return kNoFont;
    ui::LOGFONTW log;
    if (ui::GetObjectW(stock, sizeof(log), &log) == 0) return kNoFont;
    log.lfHeight = TextFontHeight(size, y_resolution);
    log.lfWidth = 0;
    log.lfWeight = ui::FW_NORMAL;
    log.lfQuality = ui::ANTIALIASED_QUALITY;
    log.lfOutPrecision = ui::OUT_TT_ONLY_PRECIS;
    // Kept because the font description is part of the key under which a mask is found again.
    log_ = log;
    font_ = ui::CreateFontIndirectW(&log);
    if (font_ == nullptr) return kNoFont;
    old_font_ = ui::SelectObject(dc_, font_);
    if (old_font_ == nullptr) return kNoFont;
    return kRenderOk;
  }

  // Releases the font and the DC; 23 when a release failed.
  int Close() {
    // The order matters: the font is deselected before it is deleted, and the DC goes last. Each
    // handle is cleared once handled, so a second call, such as the destructor's, does nothing.
    // The release stands left of "&& ok" so that it runs even after an earlier one failed.
    bool ok = true;
    if (old_font_ != nullptr) {
      ok = ui::SelectObject(dc_, old_font_) != nullptr && ok;
      old_font_ = nullptr;
    }
    if (font_ != nullptr) {
      ok = ui::DeleteObject(font_) != 0 && ok;
      font_ = nullptr;
    }
    if (dc_ != nullptr) {
      ok = ui::DeleteDC(dc_) != 0 && ok;
      dc_ = nullptr;
    }
    return ok ? static_cast<int>(kRenderOk) : static_cast<int>(kDrawingFailed);
  }

  ui::HDC dc() const { return dc_; }
  // The font asked for.
  const ui::LOGFONTW& font() const { return log_; }

 private:
  ui::LOGFONTW log_{};
  ui::HDC dc_ = nullptr;
  ui::HFONT font_ = nullptr;
  ui::HGDIOBJ old_font_ = nullptr;
};

// Which colours an 8-bit read-back gives as pure black: each pixel takes
// the first of the 256 table entries nearest to it. The bitmap is read at 32
// bits and each colour looked up once.
class BlackColours {
 public:
  bool Is(uint32_t rgb) {
    // Each slot holds one colour, and a colliding colour replaces it. For a grey the three bytes
    // fold to its own value, so 0x404040 and 0x808080 both fall into slot 0; a collision costs a
    // new search, never a wrong answer.
    const size_t k = (rgb ^ rgb >> 8 ^ rgb >> 16) % kSlots;
    if (!known_[k] || colour_[k] != rgb) {
      known_[k] = true;
      colour_[k] = rgb;
      black_[k] = NearestIsBlack(rgb);
    }
    return black_[k];
  }

 private:
  static bool NearestIsBlack(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const ui::RGBQUAD* best = nullptr;
    long best_d = 0;
    for (const ui::RGBQUAD& e : ui::StandardPalette256()) {
      const long dr = r - e.rgbRed, dg = g - e.rgbGreen, db = b - e.rgbBlue;
      const long d = dr * dr + dg * dg + db * db;
      // The strict comparison keeps the first of several equally near entries.
      if (best == nullptr || d < best_d) {
        best = &e;
        best_d = d;
      }
    }
    return best != nullptr && best->rgbRed == 0 && best->rgbGreen == 0 && best->rgbBlue == 0;
  }

  static constexpr size_t kSlots = 64;
  // Without this flag an unused slot, whose colour is 0, would pass for a stored answer for pure
  // black and report it as not black.
  bool known_[kSlots] = {};
  uint32_t colour_[kSlots] = {};
  bool black_[kSlots] = {};
};

// Draws the text black on white into a width x height bitmap and reads it
// back; the mask holds 0 where the 8-bit read-back would give a pure black
// colour-table entry.
int Rasterize(ui::HDC dc, const std::u16string& text, int width, int height, ui::UINT format, TextMask* out) {
  const ui::COLORREF old_text = ui::SetTextColor(dc, ui::RGB(0, 0, 0));
  const ui::COLORREF old_bk = ui::SetBkColor(dc, ui::RGB(255, 255, 255));
  const int old_mode = ui::SetBkMode(dc, ui::OPAQUE);
  ui::HBITMAP bitmap = ui::CreateCompatibleBitmap(ui::GetScreenDC(), width, height);
  int code = kRenderOk;
  ui::HGDIOBJ old_bitmap = nullptr;
  if (bitmap == nullptr) code = kDrawingFailed;
  if (code == kRenderOk) {
    old_bitmap = ui::SelectObject(dc, bitmap);
    if (old_bitmap == nullptr) code = kDrawingFailed;
  }
  if (code == kRenderOk) {
    ui::RECT r{0, 0, width, height};
    // Pixels the glyphs leave alone must read back as white, or they would count as text.
    ui::FillRect(dc, &r, ui::AsBrush(ui::GetStockObject(ui::WHITE_BRUSH)));
    if (ui::DrawTextW(dc, text.data(), static_cast<int>(text.size()), &r, format) == 0) code = kDrawingFailed;
  }
  // Restore the context.
  bool restored = ui::SetTextColor(dc, old_text) != ui::CLR_INVALID;
  restored = ui::SetBkColor(dc, old_bk) != ui::CLR_INVALID && restored;
  restored = ui::SetBkMode(dc, old_mode) != 0 && restored;
  // GetDIBits requires that the bitmap is not selected into a DC, and so does deleting it, so it
  // is taken out before both. This happens on the failure paths as well.
  if (old_bitmap != nullptr) restored = ui::SelectObject(dc, old_bitmap) != nullptr && restored;
  if (!restored && code == kRenderOk) code = kDrawingFailed;

  if (code == kRenderOk) {
    TextMask grey;
    grey.width = width;
    grey.height = height;
    ui::BITMAPINFOHEADER header{};
    header.biSize = sizeof(ui::BITMAPINFOHEADER);
    header.biWidth = width;
    // The negative height asks for rows from the top down, so row 0 of the mask is the top of the
    // text.
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = ui::BI_RGB;
    // At 32 bits a row needs no padding, so row y starts at exactly y * width.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    int lines = ui::GetDIBits(dc, bitmap, 0, static_cast<ui::UINT>(height), pixels.data(), pixels.size() * 4,
                              reinterpret_cast<ui::BITMAPINFO*>(&header), sizeof(header), ui::DIB_RGB_COLORS);
    if (lines <= 0) {
      code = kDrawingFailed;
    } else {
      grey.bits.assign(grey.stride() * static_cast<size_t>(height), 0);
      // Runs of one colour (the white ground above all) are looked up once.
      BlackColours black;
      uint32_t last = 0xFFFFFFFF;  // no colour
      uint8_t last_bit = 1;
      for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels.data() + static_cast<size_t>(y) * width;
        uint8_t* m = grey.bits.data() + static_cast<size_t>(y) * grey.stride();
        for (int x = 0; x < width; ++x) {
          // The unused top byte is cleared, so a pixel can never equal the starting value of last
          // and the first one is always looked up.
          const uint32_t rgb = row[x] & 0x00FFFFFF;
          if (rgb != last) {
            last = rgb;
            last_bit = black.Is(rgb) ? 0 : 1;
          }
          m[x] = last_bit;
        }
      }
      *out = std::move(grey);
    }
  }
  // The bitmap is deleted on every path; a failed deletion becomes the result only when nothing
  // failed earlier.
  if (bitmap != nullptr && ui::DeleteObject(bitmap) == 0 && code == kRenderOk) code = kDrawingFailed;
  return code;
}

// A mask is made of the text, the font, the box's size and the format
// alone: a chart and its gray chart draw the same text in the same box.
struct MaskKey {
  std::u16string text;
  ui::LOGFONTW font{};
  int width = 0, height = 0;
  ui::UINT format = 0;
  // Fonts are compared byte by byte. A difference in bytes without meaning, such as those after
  // the face name's end, just costs another drawing.
  bool operator==(const MaskKey& o) const {
    return width == o.width && height == o.height && format == o.format && text == o.text &&
           std::memcmp(&font, &o.font, sizeof(font)) == 0;
  }
};

// Masks of at most this many pixels are kept.
constexpr size_t kMaxKeptMaskPixels = size_t{1} << 22;

// The last masks made, under whether the fonts were the test face.
zel::KeptByStamp<MaskKey, bool, std::shared_ptr<const TextMask>, 2>& KeptMasks() {
  // Never deleted, so the kept masks are not torn down among other statics at program exit.
  static auto* kept = new zel::KeptByStamp<MaskKey, bool, std::shared_ptr<const TextMask>, 2>;
  return *kept;
}

// The mask of Rasterize, made once for the same key.
int KeptRasterize(const TextDc& dc, const std::u16string& text, int width, int height, ui::UINT format,
                  std::shared_ptr<const TextMask>* out) {
  MaskKey key{text, dc.font(), width, height, format};
  // The key cannot tell the test face from the default one, as both are asked for with the same
  // LOGFONTW, so the switch is passed as the stamp.
  const bool test_font = ui::UsingTestFont();
  if (KeptMasks().Find(key, test_font, out) && *out) return kRenderOk;
  auto mask = std::make_shared<TextMask>();
  const int code = Rasterize(dc.dc(), text, width, height, format, mask.get());
  // A failed drawing is not kept, so the next call tries again.
  if (code != kRenderOk) return code;
  *out = mask;
  // A larger mask is still handed to the caller, who shares its ownership; it is only not kept.
  if (static_cast<size_t>(width) * static_cast<size_t>(height) <= kMaxKeptMaskPixels)
    KeptMasks().Keep(std::move(key), test_font, mask);
  return kRenderOk;
}

// The automatic box: missing places and sizes from the measured text.
int AutoBox(ui::HDC dc, const CInfoText& text, int64_t image_w, int64_t image_h, TextBox* box) {
  // Measuring happens in the text's own frame. For a quarter turn its lines run along the image's
  // height, so width and height of the image change places.
  const bool turned = text.rotation == 1 || text.rotation == 3;
  const int64_t W = turned ? image_h : image_w;
  const int64_t H = turned ? image_w : image_h;
  const bool right_aligned = text.alignment == 1;
  int64_t left, right, top, bottom;
  if (right_aligned) {
    // For right-aligned text x names the right edge, and -1 stands for the image's edge.
    right = box->x == -1 ? W : box->x;
    left = box->width == -1 ? 0 : right - box->width;
  } else {
    left = box->x;
    right = box->width == -1 ? W : box->x + box->width;
  }
  if (box->y == -1) {
    bottom = H;
    top = box->height == -1 ? 0 : H - box->height;
  } else {
    top = box->y;
    bottom = box->height == -1 ? H : box->y + box->height;
  }
  // Checked before the differences are narrowed to int for the rectangle.
  if (std::abs(right - left) > kMaxCoordinate || std::abs(bottom - top) > kMaxCoordinate) return kBadArgument;
  ui::RECT r{0, 0, static_cast<int>(right - left), static_cast<int>(bottom - top)};
  // With DT_CALCRECT nothing is drawn; the rectangle is adjusted to the text, broken at the width
  // available.
  if (ui::DrawTextW(dc, text.text.data(), static_cast<int>(text.text.size()), &r,
                    ui::DT_CALCRECT | ui::DT_WORDBREAK | ui::DT_RIGHT) == 0)
    return kDrawingFailed;
  const int64_t measured_w = r.right - r.left;
  const int64_t measured_h = r.bottom - r.top;
  if (box->width == -1) box->width = measured_w;
  // Turns the right edge into the left one, which needs the final width: at the edge of a 600
  // pixel wide image, a text measured at 80 starts at 520.
  if (right_aligned) box->x = (box->x == -1 ? W : box->x) - box->width;
  // Rotations 2 and 3 take the measured height even when one was given. It must be settled before
  // y, which for -1 places the box against the bottom: 500 - 80 = 420.
  if (box->height == -1 || text.rotation == 2 || text.rotation == 3) box->height = measured_h;
  if (box->y == -1) box->y = H - box->height;
  return kRenderOk;
}

int DrawMask(const TextMask& mask, const TextBox& box, const CInfoText& text, CMakeTiffFile& file) {
  const TiffImageInfo& w = file.info();
  const PixelWriter* writer = SelectPixelWriter(w.bits_per_sample, w.photometric);
  if (writer == nullptr) return kBadPhotometric;
  const uint32_t row_size = file.row_size();
  // The box may reach beyond the image; the columns are cut to it, with end_col exclusive. A box
  // wholly beside the image draws nothing and still succeeds.
  const int64_t first_col = std::max<int64_t>(box.x, 0);
  const int64_t end_col = std::min<int64_t>(box.x + box.width, w.width);
  if (first_col >= end_col) return kRenderOk;
  // Every pixel the mask leaves open gets the same samples: the writer
  // makes them once.
  const size_t pixel_size = size_t{w.samples_per_pixel} * w.bytes_per_sample;
  std::vector<uint8_t> pixel;
  try {
    pixel.resize(pixel_size);
  } catch (...) {
    return kNoMemory;
  }
  writer->Write(pixel.data(), 0, 0, w.samples_per_pixel, w.extra_count, text.values, text.value_count);
  const size_t stride = mask.stride();
  uint8_t* image = file.image();
  for (int64_t r = std::max<int64_t>(box.y, 0); r < box.y + box.height && r < w.length; ++r) {
    // Counted from the box's own top, not from the first visible row, so a box starting above the
    // image loses its upper rows instead of sliding down.
    const int64_t mask_row = r - box.y;
    if (mask_row >= mask.height) break;
    const uint8_t* m = mask.bits.data() + static_cast<size_t>(mask_row) * stride;
    uint8_t* dst = image + uint64_t(r) * row_size;
    for (int64_t c = first_col; c < end_col; ++c) {
      const int64_t mask_col = c - box.x;
      if (mask_col >= mask.width) break;
      // Ground pixels are skipped, so the chart shows through between the glyphs.
      if (m[mask_col] != 1) std::memcpy(dst + uint64_t(c) * pixel_size, pixel.data(), pixel_size);
    }
  }
  return kRenderOk;
}

}  // namespace

int TextFontHeight(uint16_t size, float y_resolution) {
  const double res = std::isfinite(y_resolution) ? std::trunc(double(y_resolution)) : 0.0;
  // Limited before the cast, because converting a double outside the range of int is undefined.
  const int whole = res > 1e9 ? 1000000000 : (res < -1e9 ? -1000000000 : static_cast<int>(res));
  // The negative sign asks GDI for a character height instead of a cell height. Size 8 at 720
  // pixels per inch gives 8 * 720 / 72 = 80, so -80.
  return -ui::MulDiv(size, whole, 72);
}

// Rotation 1 is a quarter turn clockwise, 2 a half turn, 3 a quarter turn counter-clockwise; other
// values give a plain copy. For a mask 3 wide and 2 high, rotation 1 makes it 2 wide and 3 high,
// and the top right pixel (2, 0) moves to (1, 2), the bottom right.
TextMask RotateMask(const TextMask& in, int rotation) {
  if (rotation != 1 && rotation != 2 && rotation != 3) return in;
  TextMask out;
  const bool turned = rotation != 2;
  out.width = turned ? in.height : in.width;
  out.height = turned ? in.width : in.height;
  out.bits.assign(out.stride() * static_cast<size_t>(out.height), 1);
  const size_t in_stride = in.stride();
  const size_t out_stride = out.stride();
  for (int sy = 0; sy < in.height; ++sy) {
    for (int sx = 0; sx < in.width; ++sx) {
      int dx, dy;
      if (rotation == 1) {
        dx = out.width - 1 - sy;
        dy = sx;
      } else if (rotation == 2) {
        dx = out.width - 1 - sx;
        dy = out.height - 1 - sy;
      } else {
        dx = sy;
        dy = out.height - 1 - sx;
      }
      out.bits[static_cast<size_t>(dy) * out_stride + dx] = in.bits[static_cast<size_t>(sy) * in_stride + sx];
    }
  }
  return out;
}

int DrawTextItem(CInfoText& text, CMakeTiffFile& file) {
  try {
    const TiffImageInfo& w = file.info();
    const bool right_aligned = text.alignment == 1;
    if (file.image() == nullptr || text.unit != kUnitPixel) return kBadArgument;
    // Left-aligned text needs a place of 0 or more. Right-aligned text takes -1 for the image's
    // edge, while a right edge at 0 would leave no room.
    if (right_aligned ? (text.x < -1 || text.x == 0) : text.x < 0) return kBadArgument;
    if (text.width < -1 || text.width == 0 || text.height < -1 || text.height == 0) return kBadArgument;
    if (text.value_count == 0) return kBadArgument;
    // Comes after the checks above, so an empty text with a bad place or no values is reported as
    // a bad argument, not as empty.
    if (text.text.empty() || text.text[0] == 0) return kEmptyText;
    if (text.value_count > w.samples_per_pixel || text.value_count > 16) return kBadArgument;
    if (text.rotation > 3) return kBadArgument;
    if (std::abs(int64_t{TextFontHeight(text.size, w.y_resolution)}) > kMaxGlyphPixels) return kBadArgument;
    // Written as a negated "<=" so that NaN, which passes the comparisons above, is refused too.
    // It must stay ahead of the casts to int64_t below.
    for (double v : {text.x, text.y, text.width, text.height})
      if (!(std::abs(v) <= kMaxCoordinate)) return kBadArgument;
    const uint64_t image_pixels = uint64_t(w.width) * w.length;
    // The casts drop fractions: a width of 0.5 passes the checks above, becomes 0 here and is
    // refused after the measuring step.
    TextBox box{static_cast<int64_t>(text.x), static_cast<int64_t>(text.y), static_cast<int64_t>(text.width),
                static_cast<int64_t>(text.height)};
    if (box.width > 0 && box.height > 0 && uint64_t(box.width) * uint64_t(box.height) > image_pixels)
      return kBadArgument;

    TextDc dc;
    int code = dc.Open(text.size, w.y_resolution);
    if (code == kRenderOk && (text.x < 0 || text.y < 0 || text.width < 0 || text.height < 0))
      code = AutoBox(dc.dc(), text, w.width, w.length, &box);
    // Repeated because AutoBox may have changed the box; the limits also keep both sizes within
    // int for the drawing.
    if (code == kRenderOk && (box.width <= 0 || box.height <= 0 || box.width > kMaxCoordinate ||
                              box.height > kMaxCoordinate ||
                              uint64_t(box.width) * uint64_t(box.height) > image_pixels))
      code = kBadArgument;
    std::shared_ptr<const TextMask> mask;
    if (code == kRenderOk) {
      ui::UINT format = ui::DT_WORDBREAK;
      const bool upright = text.rotation == 0 || text.rotation == 1;
      // Rotations 2 and 3 carry the mask's right side to where the text begins its box, so
      // alignment is reversed for them: left-aligned text at rotation 2 is drawn with DT_RIGHT and
      // ends up at the left after the half turn.
      if (upright == right_aligned) format |= ui::DT_RIGHT;
      code = KeptRasterize(dc, text.text, static_cast<int>(box.width), static_cast<int>(box.height), format, &mask);
    }
    // Closed after a failure too, but the earlier code wins. The mask does not depend on the DC
    // and outlives it.
    const int released = dc.Close();
    if (code == kRenderOk) code = released;
    if (code != kRenderOk) return code;

    if (text.rotation == 0) return DrawMask(*mask, box, text, file);
    const TextMask turned = RotateMask(*mask, text.rotation);
    // The item gives place and size in the text's frame; after a quarter turn they are swapped to
    // match the turned mask.
    if (text.rotation == 1 || text.rotation == 3) {
      std::swap(box.x, box.y);
      std::swap(box.width, box.height);
    }
    return DrawMask(turned, box, text, file);
  } catch (...) {
    return kNoMemory;
  }
}

}  // namespace zel::chart
