#include "driver/ui/dialogs/manual_color_panel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "driver/settings/data.h"
#include "driver/support/nv_res.h"
#include "driver/ui/draw/col_adj.h"
#include "platform/global_memory.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/gdi_types.h"
#include "platform/ui/resources/resources.h"

namespace ui = zel::ui;

namespace {

constexpr int kLimit = 25;
// The engine's BGR layout with the caller's flag bit.
constexpr std::int32_t kBgrFormat = 0x80002;

void ShowNumber(int number, char16_t out[4]) {
  const std::string digits = std::to_string(number);
  std::size_t i = 0;
  for (; i < digits.size() && i < 3; ++i) out[i] = static_cast<char16_t>(digits[i]);
  out[i] = 0;
}

}  // namespace

void ReadSignedEdit(const char16_t* text, int current_value, int negative, SignedEditResult* out) {
  if (!out) return;
  *out = SignedEditResult{};
  char16_t t[4] = {};
  for (int i = 0; text && i < 3 && text[i]; ++i) t[i] = text[i];
  bool changed = false;
  for (int i = 0; i < 3 && t[i]; ++i) {
    const char16_t c = t[i];
    if (c >= u'0' && c <= u'9') continue;
    // Taken out by moving the rest of the first three one place left; the
    // third keeps its character.
    for (int j = i; j < 2; ++j) t[j] = t[j + 1];
    if (c == u'-') negative = 1;
    if (c == u'+') negative = 0;
    changed = true;
  }
  out->negative = negative ? 1 : 0;
  if (!t[0] || (t[0] == u'0' && !t[1])) {
    // Written back as it stands.
    std::memcpy(out->text, t, sizeof t);
    out->rewrite = 1;
    out->value = 0;
    out->pendingMinus = negative ? 1 : 0;
    return;
  }
  int magnitude = 0;
  if (t[2]) {
    magnitude = std::abs(current_value);
    changed = true;
  } else {
    magnitude = t[0] - u'0';
    if (t[1]) magnitude = magnitude * 10 + (t[1] - u'0');
    if (magnitude > kLimit) {
      magnitude = kLimit;
      changed = true;
    }
  }
  ShowNumber(magnitude, out->text);
  out->rewrite = changed ? 1 : 0;
  out->value = negative ? -magnitude : magnitude;
}

int CircleFromSettings(const CData& settings, int* h, int* v, int* density) {
  if (!h || !v || !density) return 0;
  const int c = -settings.GetColorAdjustValue(3), m = -settings.GetColorAdjustValue(4);
  int y = -settings.GetColorAdjustValue(5);
  const int s = c + m + y, sign = s < 0 ? -1 : 1;
  const int q = std::abs(s) / 3, r = std::abs(s) % 3;
  int g = sign * q;
  if (r == 1) y -= sign;
  if (r == 2) {
    g += sign;
    y += sign;
  }
  auto in = [](int x) { return x >= -kLimit && x <= kLimit; };
  int ph = 0, pv = 0;
  if (in(g - c) && in(g - m) && in(g - y) && ColAdjBalanceToCircle(g - c, g - m, g - y, &ph, &pv) == 0) {
    *h = ph;
    *v = pv;
    *density = g;
    return 1;
  }
  *h = 0;
  *v = 0;
  *density = 0;
  return 0;
}

int CircleToSettings(CData& settings, int h, int v, int* density, int store) {
  if (!density) return 0;
  int red = 0, green = 0, blue = 0;
  int c = 0, m = 0, y = 0;
  if (std::abs(h) <= 75 && std::abs(v) <= 75 && ColAdjCircleToBalance(h, v, &red, &green, &blue) == 0) {
    c = -red;
    m = -green;
    y = -blue;
    int e = *density;
    const int high = std::max({c, m, y}), low = std::min({c, m, y});
    if (e + high > kLimit) e = kLimit - high;
    if (e + low < -kLimit) e = -kLimit - low;
    c += e;
    m += e;
    y += e;
    *density = e;
  } else {
    *density = 0;
  }
  if (!store)
    return settings.GetColorAdjustValue(3) != -c || settings.GetColorAdjustValue(4) != -m ||
                   settings.GetColorAdjustValue(5) != -y
               ? 1
               : 0;
  settings.SetColorAdjustValue(3, static_cast<std::int16_t>(-c));
  settings.SetColorAdjustValue(4, static_cast<std::int16_t>(-m));
  settings.SetColorAdjustValue(5, static_cast<std::int16_t>(-y));
  return 1;
}

CManualColorPanel::CManualColorPanel(ui::HWND window, CSheetSession* s) : CComGroup(window, s) {
  if (settings) CircleFromSettings(*settings, &circleH, &circleV, &density);
}

ui::HBITMAP CManualColorPanel::RenderPicture(int preview, ui::HDC dc) const {
  if (!settings || !resources || !resources->HasLanguageAndCommon()) return nullptr;
  CData& d = *settings;
  ColAdjParam param{};
  const int colour = d.GetColorMode();
  if (colour == 1)
    param.mode = 1;
  else if (colour == 0)
    param.mode = 2;
  else
    return nullptr;
  if (preview) {
    param.gamma = static_cast<std::int32_t>(d.SelectValidValue(0, 0, 0));
    param.brightness = d.GetColorAdjustValue(0);
    param.contrast = d.GetColorAdjustValue(1);
    param.saturation = d.GetColorAdjustValue(2);
    param.redShift = d.GetColorAdjustValue(3);
    param.greenShift = d.GetColorAdjustValue(4);
    param.blueShift = d.GetColorAdjustValue(5);
  } else {
    // The unadjusted sample at the model's own gamma.
    cfgdat::Wide<std::uint16_t> gamma = 0;
    if (!d.ValidateCurrentSelection() || !d.CCfgDat::GetCfg128Word22(0, &gamma)) return nullptr;
    param.gamma = static_cast<std::int32_t>(gamma);
  }
  const std::uint16_t id = colour == 1 ? (preview ? 5294 : 5293) : (preview ? 5296 : 5295);
  std::span<const std::uint8_t> bytes;
  if (!ui::FindResourceBytes(resources->CommonResource()->Module(), ui::MAKEINTRESOURCEW(id),
                             ui::MAKEINTRESOURCEW(ui::RT_BITMAP), &bytes) ||
      bytes.size() < sizeof(ui::BITMAPINFOHEADER))
    return nullptr;
  ui::BITMAPINFOHEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.biSize < sizeof header || header.biSize > bytes.size() || header.biWidth <= 0 || header.biHeight == 0)
    return nullptr;
  const std::int64_t width = header.biWidth, height = std::llabs(header.biHeight);
  const std::int64_t stride = ((width * header.biBitCount + 7) / 8 + 3) / 4 * 4;
  const std::size_t pixel_bytes = static_cast<std::size_t>(stride * height);
  const std::uint8_t* pixels = bytes.data() + header.biSize;
  if (pixel_bytes > bytes.size() - header.biSize) return nullptr;
  ColAdjImage image{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), header.biBitCount, kBgrFormat,
                    static_cast<std::int32_t>((width * 3 + 3) / 4 * 4)};
  auto* destination = static_cast<std::uint8_t*>(zel::GlobalAllocZeroed(pixel_bytes));
  if (!destination) return nullptr;
  ColAdjWork* work = nullptr;
  int result = ColAdjPrepare(&image, pixels, &work);
  if (result == 0) {
    result = ColAdjExecute(&param, &image, destination, work);
    zel::GlobalFreeBlock(work->self);
  }
  // A refused apply would leave the block black: the caller draws the
  // plain sample instead.
  if (result != 0) {
    zel::GlobalFreeBlock(destination);
    return nullptr;
  }
  ui::HBITMAP bitmap = ui::CreateDIBitmap(dc ? dc : ui::GetScreenDC(), &header, ui::CBM_INIT, destination, pixel_bytes,
                                          reinterpret_cast<const ui::BITMAPINFO*>(bytes.data()), header.biSize,
                                          ui::DIB_RGB_COLORS);
  zel::GlobalFreeBlock(destination);
  return bitmap;
}
