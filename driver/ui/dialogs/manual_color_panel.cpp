/*
 * Keeps the dialog's manual colour controls in step with the CData settings, where the values
 * live. OnCommand, OnSlider, OnUpDown and OnMouse turn window events into numbers and store them;
 * Refresh reads the settings back into the controls. The colour balance can be set by three
 * sliders or by a point on a circle plus a density, and CircleFromSettings and CircleToSettings
 * convert between the two. Changes to the point or density go through CircleUpdate. While code
 * fills an edit, its kWriting flag is set so that the change notification is not taken for typing.
 * Setup must run first, because it creates the combo wrappers that Refresh selects through.
 */
#include "driver/ui/dialogs/manual_color_panel.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/support/button_skin.h"
#include "driver/support/nv_res.h"
#include "driver/support/nv_wnd.h"
#include "driver/support/theme_lib.h"
#include "driver/ui/dialogs/dup_info_ui.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "driver/ui/draw/col_adj.h"
#include "platform/global_memory.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/gdi_types.h"
#include "platform/ui/resources/resources.h"

namespace ui = zel::ui;

namespace {

// Adjustments and density run from -25 to 25. A trackbar holds 0 to 50 instead, so positions are
// written as value + 25 and read back as position - 25.
constexpr int kLimit = 25;
// The engine's BGR layout with the caller's flag bit.
constexpr std::int32_t kBgrFormat = 0x80002;

// Stops after three digits so that the terminator still fits in out[4]. The caller passes a
// magnitude, since a minus sign would use up one of the three places.
void ShowNumber(int number, char16_t out[4]) {
  const std::string digits = std::to_string(number);
  std::size_t i = 0;
  for (; i < digits.size() && i < 3; ++i) out[i] = static_cast<char16_t>(digits[i]);
  out[i] = 0;
}

}  // namespace

// The edit shows only the magnitude; the sign lives on a button beside it, and negative brings in
// the sign held so far. With negative set, "5" gives -5. A typed "-5" loses its minus, so the text
// becomes "5", rewrite is set and the value is -5. "30" is cut to 25 and also rewritten.
void ReadSignedEdit(const char16_t* text, int current_value, int negative, SignedEditResult* out) {
  if (!out) return;
  *out = SignedEditResult{};
  char16_t t[4] = {};
  // Copies three characters at most, so t[3] stays zero and ends the text. A null text counts as
  // empty.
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
  // An emptied field is left empty, so the user can clear it and go on typing. The value is 0,
  // which has no sign, so pendingMinus carries a typed minus until the next digit arrives.
  if (!t[0] || (t[0] == u'0' && !t[1])) {
    // Written back as it stands.
    std::memcpy(out->text, t, sizeof t);
    out->rewrite = 1;
    out->value = 0;
    out->pendingMinus = negative ? 1 : 0;
    return;
  }
  int magnitude = 0;
  // Three characters left over means the text cannot be a valid number up to 25, so the current
  // magnitude stays. This also serves a minus typed before two digits: "-12" shifts to "122"
  // because the third character is kept, and with a current value of 12 the result is -12.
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

// Splits the three balance values, held in the settings with opposite sign, into a common density
// and a point on the circle. Returns 1 on success. If a difference is out of range or the
// conversion refuses, all three outputs become 0 and the result is 0.
int CircleFromSettings(const CData& settings, int* h, int* v, int* density) {
  if (!h || !v || !density) return 0;
  const int c = -settings.GetColorAdjustValue(3), m = -settings.GetColorAdjustValue(4);
  int y = -settings.GetColorAdjustValue(5);
  const int s = c + m + y, sign = s < 0 ? -1 : 1;
  // The density is a third of the sum, rounded to the nearest whole number, and y absorbs the
  // remainder so that the three differences add up to zero. For 5, 3, 2 the sum is 10, so q is 3
  // and r is 1: y drops to 1, g is 3 and the differences are -2, 0 and 2. For 5, 3, 3 the sum is
  // 11 and r is 2: y rises to 4, g is 4 and the differences are -1, 1 and 0.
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

// The reverse of CircleFromSettings. With store 0 it writes no setting and returns 1 if the
// settings differ from what this point and density would give. With store set it writes them and
// returns 1. In both cases *density may come back changed, so callers pass the field they want
// corrected.
int CircleToSettings(CData& settings, int h, int v, int* density, int store) {
  if (!density) return 0;
  int red = 0, green = 0, blue = 0;
  int c = 0, m = 0, y = 0;
  // A point beyond 75 on either axis, or one the conversion refuses, leaves c, m and y at 0 and
  // resets the density, so storing it clears the balance.
  if (std::abs(h) <= 75 && std::abs(v) <= 75 && ColAdjCircleToBalance(h, v, &red, &green, &blue) == 0) {
    c = -red;
    m = -green;
    y = -blue;
    int e = *density;
    const int high = std::max({c, m, y}), low = std::min({c, m, y});
    // The density moves all three values together, so it is cut back until the largest and
    // smallest fit the range. With a highest value of 10 and a density of 20, the sum 30 is too
    // large and the density becomes 15. The reduced figure goes back to the caller, so the density
    // control shows what was really applied.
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


// Builds the sample picture with the current adjustments (preview 1) or with none beyond the
// model's gamma (preview 0). The caller owns the returned bitmap and must delete it. Null means
// that no picture could be made, and DrawItem then falls back to the plain resource.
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
    // The selection is validated before the gamma is looked up; if either step fails there is no
    // picture, as the engine would have no gamma to work with.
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
  // biSize must lie within the resource before it is used as an offset; this also keeps the
  // unsigned subtraction in the size check below from wrapping. A negative height is allowed,
  // since it marks a top-down bitmap.
  if (header.biSize < sizeof header || header.biSize > bytes.size() || header.biWidth <= 0 || header.biHeight == 0)
    return nullptr;
  const std::int64_t width = header.biWidth, height = std::llabs(header.biHeight);
  // DIB rows are padded to four bytes. A row 101 pixels wide at 24 bits takes 303 bytes, so the
  // stride is 304.
  const std::int64_t stride = ((width * header.biBitCount + 7) / 8 + 3) / 4 * 4;
  const std::size_t pixel_bytes = static_cast<std::size_t>(stride * height);
  // The pixels are taken to start right after the header, so the sample bitmaps must have no
  // colour table.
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
    // The work block exists only after a successful prepare, and is released here whether or not
    // the execute step succeeds.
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
  // CreateDIBitmap with CBM_INIT has copied the pixels into the new bitmap, so the buffer is no
  // longer needed even when the call returned null.
  zel::GlobalFreeBlock(destination);
  return bitmap;
}

// ---- The panel on its window ----

namespace {

constexpr int kManualRadio = 5063, kGammaLabel = 5066, kGammaCombo = 5067, kMethodLabel = 5079, kMethodCombo = 5080;
constexpr int kStyleFrame = 5158, kCircleRadio = 5159, kSliderRadio = 5160, kCircle = 5164, kReset = 5187;
constexpr int kHorizontalLabel = 5173, kHorizontalEdit = 5174, kHorizontalUpDown = 5175;
constexpr int kVerticalLabel = 5176, kVerticalEdit = 5177, kVerticalUpDown = 5178;
constexpr int kSourceLabel = 5165, kPreviewLabel = 5166, kSourcePicture = 5161, kPreviewPicture = 5163, kArrow = 5162;
constexpr int kLetters[] = {5167, 5168, 5169, 5170, 5171, 5172};
constexpr int kColourIcons[] = {5099, 5106, 5113};
constexpr std::uint16_t kCircleCursor = 5279;
constexpr int kRadius = 75;

// Control ids of one slider group. kind is the index of the colour adjustment value the group
// edits, or 10000 for the circle's density, which is not stored as a setting of its own.
struct GroupIds {
  int label, edit, sign, trackbar, plus, minus, kind;
};
// The order matters, because Refresh picks groups by index: 0 to 2 show in manual mode, 3 to 5
// belong to the slider style, and 6 is the density used with the circle.
constexpr GroupIds kGroupIds[] = {{5081, 5083, 5082, 5084, 5085, 5086, 0},     {5087, 5089, 5088, 5090, 5091, 5092, 1},
                                  {5093, 5095, 5094, 5096, 5097, 5098, 2},     {5100, 5102, 5101, 5103, 5104, 5105, 3},
                                  {5107, 5109, 5108, 5110, 5111, 5112, 4},     {5114, 5116, 5115, 5117, 5118, 5119, 5},
                                  {5179, 5180, 5181, 5182, 5183, 5184, 10000}};

// Correction methods in the order offered: flag of the mode record, value,
// string.
struct Method {
  std::uint16_t flag;
  int value, string;
};
constexpr Method kMethods[] = {{0x20, 5, 1505}, {0x10, 4, 1504}, {4, 2, 1502},
                               {2, 1, 1501},    {1, 0, 1500},    {0x400, 10, 1510}};

// Enables as well as shows, so a control that must stay disabled has to be disabled again
// afterwards, as RefreshCircle does for the circle.
void ShowItem(ui::HWND dialog, int id, int on) {
  ShowDlgItem(dialog, id, on);
  if (ui::HWND c = ui::GetDlgItem(dialog, id)) ui::EnableWindow(c, on);
}
void EnableItem(ui::HWND dialog, int id, int on) {
  if (ui::HWND c = ui::GetDlgItem(dialog, id)) ui::EnableWindow(c, on);
}
void CheckItem(ui::HWND dialog, int id, int on) {
  if (ui::GetDlgItem(dialog, id)) ui::CheckDlgButton(dialog, id, on ? ui::BST_CHECKED : ui::BST_UNCHECKED);
}
void RepaintItem(ui::HWND dialog, int id, int erase = 1) {
  if (ui::HWND c = ui::GetDlgItem(dialog, id)) ui::InvalidateRect(c, nullptr, erase);
}
// Puts the caret after the last digit, so that a rewrite in the middle of typing lets the user
// carry on. Setting the text raises EN_CHANGE at once, so callers set their kWriting flag around
// this call.
void SetNumber(ui::HWND dialog, int id, int number) {
  ui::HWND edit = ui::GetDlgItem(dialog, id);
  if (!edit) return;
  const std::string digits = std::to_string(number);
  const std::u16string text(digits.begin(), digits.end());
  ui::SetWindowTextW(edit, text.c_str());
  ui::SendMessageW(edit, ui::EM_SETSEL, text.size(), static_cast<ui::LPARAM>(text.size()));
}
bool OnCircle(int h, int v) { return h * h + v * v <= kRadius * kRadius; }
// The edited coordinate pulled onto the circle, keeping its sign.
int PullOnto(int edited, int other) {
  if (OnCircle(edited, other)) return edited;
  const int limit = static_cast<int>(std::sqrt(static_cast<double>(kRadius * kRadius - std::min(other * other, kRadius * kRadius))));
  return edited < 0 ? -limit : limit;
}

}  // namespace

CManualColorPanel::CManualColorPanel(ui::HWND window, CSheetSession* s) : CComGroup(window, s) {
  for (int i = 0; i < kGroups; ++i) {
    const GroupIds& ids = kGroupIds[i];
    CSliderGroup& g = groups[i];
    g.labelId = ids.label;
    g.editId = ids.edit;
    g.signButtonId = ids.sign;
    g.trackbarId = ids.trackbar;
    g.plusLabelId = ids.plus;
    g.minusLabelId = ids.minus;
    g.kind = static_cast<std::uint16_t>(ids.kind);
  }
  if (settings) CircleFromSettings(*settings, &circleH, &circleV, &density);
}

// Subclassing was done under the same theme condition in Setup, and is undone here while the
// window handle is still held.
CManualColorPanel::~CManualColorPanel() {
  delete gammaCombo;
  delete methodCombo;
  if (theme && hwnd)
    for (const CSliderGroup& g : groups)
      UnsubclassSpinEdits(ui::GetDlgItem(hwnd, g.editId), ui::GetDlgItem(hwnd, g.signButtonId));
}

// Called once the controls exist. The combo wrappers, ranges and circle size must be in place
// before the closing Refresh, which fills and positions them.
void CManualColorPanel::Setup() {
  if (!settings || !hwnd) return;
  gammaCombo = new (std::nothrow) CNVComboBox(hwnd, kGammaCombo);
  methodCombo = new (std::nothrow) CNVComboBox(hwnd, kMethodCombo);
  if (theme)
    for (const CSliderGroup& g : groups)
      SubclassSpinEdits(ui::GetDlgItem(hwnd, g.editId), ui::GetDlgItem(hwnd, g.signButtonId), theme);
  for (const CSliderGroup& g : groups) {
    ui::HWND bar = ui::GetDlgItem(hwnd, g.trackbarId);
    if (!bar) continue;
    // The middle position 25 stands for 0 and gets the only tick set here; a page step moves the
    // value by 5.
    ui::SendMessageW(bar, ui::TBM_SETRANGE, 1, ui::MAKELPARAM(0, 50));
    ui::SendMessageW(bar, ui::TBM_SETPAGESIZE, 0, 5);
    ui::SendMessageW(bar, ui::TBM_SETPOS, 1, 25);
    ui::SendMessageW(bar, ui::TBM_CLEARTICS, 0, 0);
    ui::SendMessageW(bar, ui::TBM_SETTIC, 0, 25);
  }
  CircleFromSettings(*settings, &circleH, &circleV, &density);
  // The forced call captures the window class's own cursor before the circle cursor can replace
  // it, so it can be put back later.
  forceDefaultCursor = 1;
  CursorTest();
  forceDefaultCursor = 0;
  for (const auto [edit, updown] : {std::pair{kHorizontalEdit, kHorizontalUpDown}, std::pair{kVerticalEdit, kVerticalUpDown}}) {
    ui::SendDlgItemMessageW(hwnd, updown, ui::UDM_SETBUDDY, reinterpret_cast<ui::WPARAM>(ui::GetDlgItem(hwnd, edit)), 0);
    // The low word is the upper limit, so the arrows run from -75 to 75.
    ui::SendDlgItemMessageW(hwnd, updown, ui::UDM_SETRANGE, 0, ui::MAKELPARAM(kRadius, -kRadius));
    ui::SendDlgItemMessageW(hwnd, edit, ui::EM_LIMITTEXT, 4, 0);
  }
  // The circle becomes a square of 151 pixels centred on its place.
  if (ui::HWND circle = ui::GetDlgItem(hwnd, kCircle)) {
    ui::RECT r{};
    ui::GetWindowRect(circle, &r);
    ui::POINT p{r.left, r.top};
    ui::ScreenToClient(hwnd, &p);
    // 151 pixels are 75 on each side of a centre pixel, so one pixel equals one step of the
    // position and mouse offsets need no scaling.
    ui::MoveWindow(circle, p.x + (r.right - r.left - 150) / 2, p.y + (r.bottom - r.top - 150) / 2, 151, 151, 0);
  }
  Refresh();
}

// Kinds 3 to 5 are shown with the opposite sign to the stored value, so a stored -10 reads as 10.
// Store reverses the sign again, and the two must stay matched.
int CManualColorPanel::Value(const CSliderGroup& g) const {
  if (!settings) return 0;
  if (g.kind <= 2) return settings->GetColorAdjustValue(g.kind);
  if (g.kind <= 5) return -settings->GetColorAdjustValue(g.kind);
  return density;
}

void CManualColorPanel::Store(CSliderGroup& g, int v) {
  if (!settings) return;
  if (g.kind <= 2) {
    settings->SetColorAdjustValue(g.kind, static_cast<std::int16_t>(v));
  } else if (g.kind <= 5) {
    settings->SetColorAdjustValue(g.kind, static_cast<std::int16_t>(-v));
  } else {
    // The density has no setting of its own, so it is stored by recomputing the three balance
    // values at the same point. CircleUpdate refreshes the preview itself, hence the early return.
    CircleUpdate(circleH, circleV, v, 0, 0);
    return;
  }
  RepaintItem(hwnd, kPreviewPicture, 0);
}

void CManualColorPanel::SetGroupText(CSliderGroup& g, int magnitude) {
  g.flags |= CSliderGroup::kWriting;
  SetNumber(hwnd, g.editId, magnitude);
  g.flags &= static_cast<std::uint16_t>(~CSliderGroup::kWriting);
}

// Hides or shows the whole group and, when shown, reloads it from the settings. The edit gets the
// magnitude only, while the repainted button supplies the sign: a value of -8 shows as 8 with the
// trackbar at 17.
void CManualColorPanel::RefreshGroup(CSliderGroup& g, int shown) {
  for (const int id : {g.labelId, g.editId, g.signButtonId, g.trackbarId, g.plusLabelId, g.minusLabelId})
    ShowDlgItem(hwnd, id, shown);
  if (!shown || !settings) return;
  const int v = Value(g);
  SetGroupText(g, std::abs(v));
  ui::SendDlgItemMessageW(hwnd, g.trackbarId, ui::TBM_SETPOS, 1, v + 25);
  // Outside colour mode only kinds 0 and 1, brightness and contrast, can still be changed. Colour
  // method 3 disables every group.
  const int enabled = settings->GetColorMethod() != 3 && (settings->GetColorMode() == 1 || g.kind <= 1) ? 1 : 0;
  for (const int id : {g.labelId, g.editId, g.signButtonId, g.trackbarId, g.plusLabelId, g.minusLabelId})
    EnableItem(hwnd, id, enabled);
  if (enabled)
    g.flags |= CSliderGroup::kEnabled;
  else
    g.flags &= static_cast<std::uint16_t>(~CSliderGroup::kEnabled);
  RepaintItem(hwnd, g.signButtonId);
}

// Offers the gamma values the current settings allow, leaving out disabled ones. Label and combo
// are hidden when there is no choice to make.
void CManualColorPanel::FillGamma() {
  ui::HWND combo = ui::GetDlgItem(hwnd, kGammaCombo);
  if (!combo || !settings) return;
  CData& d = *settings;
  std::uint32_t count = 0;
  CData::AllowedValue values[5] = {};
  const int available = d.GetItemAvailability(0, 0);
  if (!available || !d.GetAllowedValuesWithState(&count, values) || count == 0) {
    ShowItem(hwnd, kGammaLabel, 0);
    ShowItem(hwnd, kGammaCombo, 0);
    return;
  }
  ShowItem(hwnd, kGammaLabel, 1);
  ShowItem(hwnd, kGammaCombo, 1);
  ui::SendMessageW(combo, ui::CB_RESETCONTENT, 0, 0);
  char16_t separator[8] = {};
  if (!resources || resources->LoadLanguageString(14995, separator, 8) == 0) separator[0] = u'.', separator[1] = 0;
  for (std::uint32_t i = 0; i < count && i < 5; ++i) {
    if (!values[i].enabled) continue;
    const int g = values[i].value;
    // The value is a hundred times the gamma and is shown with one decimal: 180 becomes "1.8" with
    // a point as separator. The full number is kept as item data, which OnCommand reads back.
    const std::u16string text = std::u16string(1, static_cast<char16_t>(u'0' + g / 100)) + separator +
                                std::u16string(1, static_cast<char16_t>(u'0' + g / 10 % 10));
    const auto at = static_cast<int>(ui::SendMessageW(combo, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(text.c_str())));
    if (at >= 0) ui::SendMessageW(combo, ui::CB_SETITEMDATA, at, g);
  }
  if (gammaCombo) gammaCombo->SelectByData(static_cast<ui::LPARAM>(d.SelectValidValue(0, 0, 0)));
}

void CManualColorPanel::FillMethods() {
  ui::HWND combo = ui::GetDlgItem(hwnd, kMethodCombo);
  if (!combo || !settings) return;
  CData& d = *settings;
  if (d.CCfgDat::TestModelFlags('A', 0x8000000)) return;
  // Room for one entry per row of kMethods; a row added there needs a larger array here.
  int offered[6] = {}, count = 0;
  if (d.GetColorMode() == 1) {
    cfgdat::Wide<std::int16_t> flags = 0;
    d.CCfgDat::GetMode320Word84(d.GetCurrentModeIndex(), &flags);
    for (const Method& m : kMethods)
      if (flags & m.flag) offered[count++] = m.value;
  }
  // The list is rebuilt only if its item data differs from what is offered now, so an ordinary
  // refresh does not empty the combo. Outside colour mode nothing is offered and the list is
  // cleared.
  bool same = static_cast<int>(ui::SendMessageW(combo, ui::CB_GETCOUNT, 0, 0)) == count;
  for (int i = 0; same && i < count; ++i)
    same = static_cast<int>(ui::SendMessageW(combo, ui::CB_GETITEMDATA, i, 0)) == offered[i];
  if (!same) {
    ui::SendMessageW(combo, ui::CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
      for (const Method& m : kMethods) {
        if (m.value != offered[i]) continue;
        char16_t text[260];
        LoadText(this, m.string, text);
        const auto at = static_cast<int>(ui::SendMessageW(combo, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(text)));
        if (at >= 0) ui::SendMessageW(combo, ui::CB_SETITEMDATA, at, m.value);
      }
  }
  // Methods 6, 8 and 9 follow the mode record; the stored value is shown.
  if (methodCombo) methodCombo->SelectByData(d.GetColorMethod());
}

void CManualColorPanel::RefreshCircle() {
  for (const int id : {kCircle, kHorizontalLabel, kHorizontalEdit, kHorizontalUpDown, kVerticalLabel, kVerticalEdit,
                       kVerticalUpDown})
    ShowItem(hwnd, id, circleActive);
  for (const int id : kLetters) ShowItem(hwnd, id, circleActive);
  // The circle button itself stays disabled so that clicks reach the window.
  EnableItem(hwnd, kCircle, 0);
  // The point is worked out anew only when the settings no longer match it, for example after a
  // reset or a slider change. A point the user has just picked thus stays exactly where it is
  // instead of shifting through rounding. The marker is erased first, because Marker draws at the
  // current fields.
  if (settings && CircleToSettings(*settings, circleH, circleV, &density, 0)) {
    Marker(0);
    RepaintItem(hwnd, kCircle, 0);
    CircleFromSettings(*settings, &circleH, &circleV, &density);
  }
}

void CManualColorPanel::WritePositionEdits() {
  horizontalFlags |= CSliderGroup::kWriting;
  SetNumber(hwnd, kHorizontalEdit, circleH);
  horizontalFlags &= static_cast<std::uint16_t>(~CSliderGroup::kWriting);
  verticalFlags |= CSliderGroup::kWriting;
  SetNumber(hwnd, kVerticalEdit, circleV);
  verticalFlags &= static_cast<std::uint16_t>(~CSliderGroup::kWriting);
}

// The source picture depends only on the colour mode, so it is repainted when that changes, while
// the preview is repainted on each call. Leaving manual mode sets the shown kind to 0, so the
// source is drawn again when the pictures return.
void CManualColorPanel::RefreshPictures(int manual) {
  for (const int id : {kSourceLabel, kPreviewLabel, kSourcePicture, kPreviewPicture, kArrow}) ShowDlgItem(hwnd, id, manual);
  if (!manual || !settings) {
    pictureKind = shownPictureKind = 0;
    return;
  }
  pictureKind = settings->GetColorMode() == 1 ? 1 : 2;
  if (pictureKind != shownPictureKind) {
    RepaintItem(hwnd, kSourcePicture, 0);
    shownPictureKind = pictureKind;
  }
  RepaintItem(hwnd, kPreviewPicture, 0);
}

// Reloads the panel from the settings. The active flags are set before RefreshCircle and
// RefreshGroup use them, and RefreshCircle runs before the position edits and the density group
// are written, since it may change circleH, circleV and density.
void CManualColorPanel::Refresh() {
  if (!settings || !hwnd) return;
  CData& d = *settings;
  const int manual = d.GetColorAdjustMode() == 0 ? 1 : 0, colour = d.GetColorMode() == 1 ? 1 : 0;
  CheckItem(hwnd, kManualRadio, manual);
  FillGamma();
  ShowDlgItem(hwnd, kMethodLabel, manual);
  ShowDlgItem(hwnd, kMethodCombo, manual);
  EnableItem(hwnd, kMethodCombo, manual && colour);
  if (manual) FillMethods();
  for (int i = 0; i < 3; ++i) RefreshGroup(groups[i], manual);
  for (const int id : {kStyleFrame, kCircleRadio, kSliderRadio}) ShowDlgItem(hwnd, id, manual);
  const int style = d.GetColorBalanceStyle();
  circleSelected = style == 0;
  slidersSelected = style == 1;
  circleActive = manual && colour && style == 0;
  slidersActive = manual && colour && style == 1;
  if (manual) {
    for (const int id : {kStyleFrame, kCircleRadio, kSliderRadio}) EnableItem(hwnd, id, colour);
    CheckItem(hwnd, kCircleRadio, style == 0);
    CheckItem(hwnd, kSliderRadio, style == 1);
  }
  RefreshCircle();
  if (circleActive) WritePositionEdits();
  RefreshGroup(groups[6], circleActive);
  for (int i = 3; i < 6; ++i) RefreshGroup(groups[i], slidersActive);
  for (const int id : kColourIcons) ShowDlgItem(hwnd, id, slidersActive);
  RefreshPictures(manual);
  ShowItem(hwnd, kReset, manual);
}

// Lists the ids that OnCommand handles; a new branch there needs its id added here.
int CManualColorPanel::OwnsCommand(int id) const {
  if (id == kManualRadio || id == kGammaCombo || id == kMethodCombo || id == kCircleRadio || id == kSliderRadio ||
      id == kHorizontalEdit || id == kVerticalEdit || id == kReset)
    return 1;
  for (const CSliderGroup& g : groups)
    if (id == g.editId || id == g.signButtonId) return 1;
  return 0;
}

CSliderGroup* CManualColorPanel::GroupOfEdit(int id) {
  for (CSliderGroup& g : groups)
    if (g.editId == id) return &g;
  return nullptr;
}

CSliderGroup* CManualColorPanel::GroupOfSign(int id) {
  for (CSliderGroup& g : groups)
    if (g.signButtonId == id) return &g;
  return nullptr;
}

// Handles typing and leaving the field. Typed text is cleaned and stored at once; on losing focus
// the stored value is written back, so an empty field shows 0 again.
void CManualColorPanel::OnEdit(CSliderGroup& g, int notification) {
  if (notification == ui::EN_UPDATE || (g.flags & CSliderGroup::kWriting)) return;
  if (notification == ui::EN_CHANGE) {
    char16_t text[4] = {};
    if (ui::HWND edit = ui::GetDlgItem(hwnd, g.editId)) ui::GetWindowTextW(edit, text, 4);
    SignedEditResult r;
    // kMinus supplies the sign for digits typed without one, so 5 typed while the button shows
    // minus gives -5.
    ReadSignedEdit(text, Value(g), (g.flags & CSliderGroup::kMinus) ? 1 : 0, &r);
    g.flags |= CSliderGroup::kWriting;
    if (r.rewrite) {
      if (ui::HWND edit = ui::GetDlgItem(hwnd, g.editId)) {
        ui::SetWindowTextW(edit, r.text);
        const std::size_t end = std::char_traits<char16_t>::length(r.text);
        ui::SendMessageW(edit, ui::EM_SETSEL, end, static_cast<ui::LPARAM>(end));
      }
    }
    // After a lone minus the value is 0, and the sign button would be drawn as plus and clear
    // kMinus. This mark makes DrawItem show the minus once and keep kMinus set, so the next digit
    // typed becomes negative.
    if (r.pendingMinus) g.pendingMinus = 1;
    RepaintItem(hwnd, g.signButtonId);
    ui::SendDlgItemMessageW(hwnd, g.trackbarId, ui::TBM_SETPOS, 1, r.value + 25);
    g.flags &= static_cast<std::uint16_t>(~CSliderGroup::kWriting);
    if (r.negative)
      g.flags |= CSliderGroup::kMinus;
    else
      g.flags &= static_cast<std::uint16_t>(~CSliderGroup::kMinus);
    Store(g, r.value);
  } else if (notification == ui::EN_KILLFOCUS) {
    g.pendingMinus = 0;
    SetGroupText(g, std::abs(Value(g)));
    RepaintItem(hwnd, g.signButtonId);
    Store(g, Value(g));
  }
}

// Unlike the slider edits, these hold the sign in their own text. The number is pulled onto the
// circle against the other coordinate, so 90 with the other at 0 becomes 75.
void CManualColorPanel::OnPositionEdit(int id, int notification) {
  std::uint16_t& flags = id == kHorizontalEdit ? horizontalFlags : verticalFlags;
  if ((notification != ui::EN_CHANGE && notification != ui::EN_KILLFOCUS) || (flags & CSliderGroup::kWriting)) return;
  char16_t text[16] = {};
  if (ui::HWND edit = ui::GetDlgItem(hwnd, id)) ui::GetWindowTextW(edit, text, 16);
  bool negative = false, changed = false;
  int number = 0, digits = 0;
  for (int i = 0; text[i]; ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      // Digits past the fourth are dropped, which keeps the squares in OnCircle well inside the
      // range of int.
      if (digits < 4) number = number * 10 + (c - u'0');
      ++digits;
      continue;
    }
    if (c == u'-') negative = true;
    if (c == u'+') negative = false;
    changed = true;
  }
  if (negative) number = -number;
  int h = circleH, v = circleV;
  if (id == kHorizontalEdit) {
    h = number;
    if (!OnCircle(h, v)) {
      h = PullOnto(h, v);
      changed = true;
    }
  } else {
    v = number;
    if (!OnCircle(h, v)) {
      v = PullOnto(v, h);
      changed = true;
    }
  }
  // Acceptable text is left alone while typing, so the caret is not disturbed; CircleUpdate is
  // told not to write the edits for the same reason.
  if (notification == ui::EN_KILLFOCUS || changed) {
    flags |= CSliderGroup::kWriting;
    SetNumber(hwnd, id, id == kHorizontalEdit ? h : v);
    flags &= static_cast<std::uint16_t>(~CSliderGroup::kWriting);
  }
  CircleUpdate(h, v, density, 0, 0);
}

// Returns 1 when a radio button, combo or reset changed a setting. These branches do not call
// Refresh, so other controls may still show the old state. The edit and sign branches return 0
// even when they store a value, having updated their own controls here.
int CManualColorPanel::OnCommand(int id, int notification) {
  if (!settings) return 0;
  CData& d = *settings;
  if (id == kManualRadio) {
    if (d.GetColorAdjustMode() == 0) return 0;
    d.SetItem(7, 0);
    PageSettings::ResetGammaToDefault(d);
    return 1;
  }
  if (id == kGammaCombo) {
    if (notification != ui::CBN_SELCHANGE || !gammaCombo) return 0;
    const auto g = static_cast<int>(gammaCombo->GetSelectedData());
    if (g < 0 || static_cast<std::uint32_t>(g) == d.SelectValidValue(0, 0, 0)) return 0;
    // The setting takes an index, not the gamma itself: 180 is stored as 1. A value outside these
    // three is ignored.
    const int index = g == 150 ? 0 : g == 180 ? 1 : g == 220 ? 2 : -1;
    if (index < 0) return 0;
    d.SetItem(13, static_cast<std::uint16_t>(index));
    return 1;
  }
  if (id == kMethodCombo) {
    if (notification != ui::CBN_SELCHANGE || !methodCombo) return 0;
    const auto m = static_cast<int>(methodCombo->GetSelectedData());
    if (m < 0 || m == d.GetColorMethod()) return 0;
    d.SetItem(12, static_cast<std::uint16_t>(m));
    PageSettings::ResetGammaToDefault(d);
    return 1;
  }
  if (id == kCircleRadio || id == kSliderRadio) {
    const int style = id == kSliderRadio ? 1 : 0;
    if (style == d.GetColorBalanceStyle()) return 0;
    d.SetColorBalanceStyle(style);
    if (style == 0) {
      int h = 0, v = 0, e = 0;
      CircleFromSettings(d, &h, &v, &e);
      circleActive = d.GetColorMode() == 1;
      // circleActive is set just before, since the marker and the visibility of the circle depend
      // on it. The update is forced because the point may equal the one already held, and the
      // settings must still take the values that this point gives.
      CircleUpdate(h, v, e, 1, 1);
    }
    return 1;
  }
  if (id == kHorizontalEdit || id == kVerticalEdit) {
    OnPositionEdit(id, notification);
    return 0;
  }
  if (id == kReset) {
    // Clears only the six stored values; the circle's point and density follow when RefreshCircle
    // finds that they no longer match.
    for (std::uint16_t k = 0; k < 6; ++k) d.SetColorAdjustValue(k, 0);
    return 1;
  }
  if (CSliderGroup* g = GroupOfEdit(id)) {
    OnEdit(*g, notification);
    return 0;
  }
  if (CSliderGroup* g = GroupOfSign(id)) {
    if (notification != ui::BN_CLICKED) return 0;
    // The edit holds the magnitude, which a change of sign leaves as it was, so only trackbar and
    // button need updating.
    const int v = -Value(*g);
    ui::SendDlgItemMessageW(hwnd, g->trackbarId, ui::TBM_SETPOS, 1, v + 25);
    Store(*g, v);
    RepaintItem(hwnd, g->signButtonId);
    return 0;
  }
  return 0;
}

int CManualColorPanel::OnSlider(ui::HWND trackbar) {
  if (!settings || !trackbar) return 0;
  for (CSliderGroup& g : groups) {
    if (ui::GetDlgItem(hwnd, g.trackbarId) != trackbar) continue;
    const int p = static_cast<int>(ui::SendMessageW(trackbar, ui::TBM_GETPOS, 0, 0));
    // The text is written before Store because storing a density may reduce it; CircleUpdate then
    // rewrites the edit with the reduced figure, which would otherwise be overwritten.
    SetGroupText(g, std::abs(p - 25));
    Store(g, p - 25);
    RepaintItem(hwnd, g.signButtonId);
    return 1;
  }
  return 0;
}

// Takes the number from the buddy edit's text, an empty one counting as 0, and writes both edits
// back so that a coordinate pulled onto the circle is shown.
void CManualColorPanel::OnUpDown(ui::HWND up_down) {
  if (!settings || !up_down) return;
  const bool horizontal = up_down == ui::GetDlgItem(hwnd, kHorizontalUpDown);
  if (!horizontal && up_down != ui::GetDlgItem(hwnd, kVerticalUpDown)) return;
  char16_t text[16] = {};
  if (ui::HWND edit = ui::GetDlgItem(hwnd, horizontal ? kHorizontalEdit : kVerticalEdit)) ui::GetWindowTextW(edit, text, 16);
  const std::string narrow(text, text + std::char_traits<char16_t>::length(text));
  const int number = std::atoi(narrow.c_str());
  int h = circleH, v = circleV;
  if (horizontal)
    h = PullOnto(number, v);
  else
    v = PullOnto(number, h);
  CircleUpdate(h, v, density, 0, 1);
}

// Returns 0 if nothing changed and 1 after an update. Without force, an unchanged point is
// skipped, which saves the redrawing when the mouse repeats a position.
int CManualColorPanel::CircleUpdate(int h, int v, int e, int force, int write_edits) {
  if (!settings) return 0;
  if (h == circleH && v == circleV && e == density && !force) return 0;
  // Must come before the new point is assigned, since the marker is erased at the position the
  // fields hold.
  Marker(0);
  RepaintItem(hwnd, kCircle, 0);
  density = e;
  circleH = h;
  circleV = v;
  if (!CircleToSettings(*settings, circleH, circleV, &density, 1)) {
    circleH = circleV = density = 0;
  }
  // The settings now match the point, so RefreshCircle leaves it alone. The density group comes
  // later because CircleToSettings may have reduced the density.
  RefreshCircle();
  if (write_edits) WritePositionEdits();
  RefreshGroup(groups[6], circleActive);
  RefreshPictures(settings->GetColorAdjustMode() == 0 ? 1 : 0);
  Marker(1);
  CursorTest();
  return 1;
}

// Draws a small cross at the current point, or paints over it in the button face colour when draw
// is 0. Does nothing while the circle is inactive.
void CManualColorPanel::Marker(int draw) {
  if (!circleActive || !hwnd) return;
  ui::HWND circle = ui::GetDlgItem(hwnd, kCircle);
  if (!circle) return;
  ui::RECT r{};
  ui::GetWindowRect(circle, &r);
  // Screen coordinates grow downwards while the vertical value grows upwards, hence the
  // subtraction. The point 0, 0 falls on pixel 75 of 151, the centre.
  ui::POINT p{r.left + circleH + kRadius, r.top - circleV + kRadius};
  ui::ScreenToClient(hwnd, &p);
  ui::HDC dc = ui::GetDC(hwnd);
  if (!dc) return;
  ui::HPEN pen = ui::CreatePen(ui::PS_SOLID, 1, draw ? ui::RGB(255, 255, 255) : ui::GetSysColor(ui::COLOR_BTNFACE));
  ui::HGDIOBJ old = ui::SelectObject(dc, pen);
  ui::MoveToEx(dc, p.x - 3, p.y, nullptr);
  // LineTo leaves out its end pixel, so -3 to +4 gives seven pixels centred on the point.
  ui::LineTo(dc, p.x + 4, p.y);
  ui::MoveToEx(dc, p.x, p.y - 3, nullptr);
  ui::LineTo(dc, p.x, p.y + 4);
  // The pen has to leave the device context before it can be deleted.
  ui::SelectObject(dc, old);
  ui::DeleteObject(pen);
  ui::ReleaseDC(hwnd, dc);
}

// Tells whether the mouse is over the circle and switches the cursor to match. The cursor is
// changed on the window class, so it would also affect other windows of that class; RestoreCursor
// puts the first one back.
int CManualColorPanel::CursorTest() {
  if (!hwnd || !resources) return 0;
  ui::HWND circle = ui::GetDlgItem(hwnd, kCircle);
  if (!circle) return 0;
  ui::RECT r{};
  ui::GetWindowRect(circle, &r);
  ui::EnableWindow(circle, 0);
  ui::POINT p{};
  ui::GetCursorPos(&p);
  p.x -= 1;
  p.y -= 1;
  const bool moved = p.x != lastCursorPos.x || p.y != lastCursorPos.y;
  // OnMouse reads this position right after the call, so it is updated even when the cursor has
  // not moved.
  lastCursorPos = p;
  const bool inside = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom &&
                      OnCircle(p.x - r.left - kRadius, r.top - p.y + kRadius);
  if (!moved && !forceDefaultCursor) return inside ? 1 : 0;
  // Read once, before the circle cursor is first set; read later, it could pick up the circle
  // cursor as the default.
  if (!defaultCursor) defaultCursor = reinterpret_cast<ui::HCURSOR>(ui::GetClassLongPtrW(hwnd, ui::GCLP_HCURSOR));
  CNVCommonRes* common = resources->CommonResource();
  if (forceDefaultCursor || !inside || !circleActive) {
    if (defaultCursor) ui::SetClassLongPtrW(hwnd, ui::GCLP_HCURSOR, reinterpret_cast<std::uintptr_t>(defaultCursor));
  } else if (common && common->Module()) {
    if (ui::HCURSOR cursor = ui::LoadCursorW(common->Module(), ui::MAKEINTRESOURCEW(kCircleCursor)))
      ui::SetClassLongPtrW(hwnd, ui::GCLP_HCURSOR, reinterpret_cast<std::uintptr_t>(cursor));
  }
  return inside && circleActive ? 1 : 0;
}

// Moves the point on a click or a drag with the left button. CursorTest runs first because it
// records the position used below and confirms that it lies on the circle, so no pulling back is
// needed. Result 1 means that the point or density changed.
int CManualColorPanel::OnMouse(ui::UINT message, ui::WPARAM keys) {
  if (!settings || !circleActive) return 0;
  const int inside = CursorTest();
  const bool press = message == ui::WM_LBUTTONDOWN || message == ui::WM_LBUTTONDBLCLK ||
                     (message == ui::WM_MOUSEMOVE && keys == ui::MK_LBUTTON);
  if (!press || !inside) return 0;
  ui::HWND circle = ui::GetDlgItem(hwnd, kCircle);
  ui::RECT r{};
  ui::GetWindowRect(circle, &r);
  const int h = lastCursorPos.x - r.left - kRadius, v = r.top - lastCursorPos.y + kRadius;
  const int moved = CircleUpdate(h, v, density, 0, 1);
  if (message != ui::WM_MOUSEMOVE) ui::SetFocus(ui::GetDlgItem(hwnd, kHorizontalEdit));
  return moved;
}

// The marker is not part of the circle's picture, so it has to be drawn again once the picture has
// been painted.
void CManualColorPanel::AfterDrawing() {
  if (!circleActive) return;
  Marker(1);
  CursorTest();
}

void CManualColorPanel::RestoreCursor() {
  forceDefaultCursor = 1;
  CursorTest();
  forceDefaultCursor = 0;
}

void CManualColorPanel::DrawItem(const ui::DRAWITEMSTRUCT* item) {
  if (!item || !settings) return;
  const int id = static_cast<int>(item->CtlID);
  const bool whole = item->CtlType == ui::ODT_BUTTON && (item->itemAction & (ui::ODA_DRAWENTIRE | ui::ODA_SELECT)) != 0;
  if (whole) {
    if (id == 5099) DrawItemBitmap(this, item, id, 5287);
    if (id == 5106) DrawItemBitmap(this, item, id, 5288);
    if (id == 5113) DrawItemBitmap(this, item, id, 5289);
    if (id == kArrow) DrawItemBitmap(this, item, id, 5298);
    if (id == kCircle) DrawItemBitmap(this, item, id, 5297);
  }
  if (id == kSourcePicture || id == kPreviewPicture) {
    const int colour = settings->GetColorMode();
    if (colour != 0 && colour != 1) return;
    const int preview = id == kPreviewPicture ? 1 : 0;
    ui::HBITMAP bitmap = RenderPicture(preview, item->hDC);
    const std::uint16_t plain = colour == 1 ? (preview ? 5294 : 5293) : (preview ? 5296 : 5295);
    // The same resource that RenderPicture starts from, shown without adjustment when rendering
    // fails. Either way the bitmap is deleted below.
    if (!bitmap && resources) bitmap = resources->LoadBitmap(plain);
    if (!bitmap) return;
    ui::BITMAP info{};
    ui::GetObjectW(bitmap, sizeof info, &info);
    ui::HDC memory = ui::CreateCompatibleDC(item->hDC);
    ui::HGDIOBJ old = ui::SelectObject(memory, bitmap);
    const int w = item->rcItem.right - item->rcItem.left, h = item->rcItem.bottom - item->rcItem.top;
    const int bh = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    // Centres the picture in its control without scaling it.
    ui::BitBlt(item->hDC, item->rcItem.left + (w - info.bmWidth) / 2, item->rcItem.top + (h - bh) / 2, info.bmWidth, bh,
               memory, 0, 0, ui::SRCCOPY);
    ui::SelectObject(memory, old);
    ui::DeleteDC(memory);
    ui::DeleteObject(bitmap);
    return;
  }
  for (CSliderGroup& g : groups) {
    if (g.signButtonId != id) continue;
    const int v = Value(g);
    const char16_t* text = u"+";
    // The sign comes from the stored value, except that a pending minus is shown once over a value
    // of 0. kMinus is set to match what is drawn, since OnEdit uses it as the sign of the next
    // number typed.
    if (v < 0 || g.pendingMinus) {
      text = u"-";
      g.pendingMinus = 0;
      g.flags |= CSliderGroup::kMinus;
    } else {
      g.flags &= static_cast<std::uint16_t>(~CSliderGroup::kMinus);
    }
    // The button takes the window colour only if its group is enabled and the session allows
    // changes; otherwise it blends into the dialog's face.
    const int window_background = (g.flags & CSliderGroup::kEnabled) && session && session->mayChange ? 1 : 0;
    const ui::COLORREF previous =
        ui::SetBkColor(item->hDC, ui::GetSysColor(window_background ? ui::COLOR_WINDOW : ui::COLOR_BTNFACE));
    if (theme && theme->IsThemeActive() && DrawExpandButton(item, text, window_background)) {
      ui::SetBkColor(item->hDC, previous);
      return;
    }
    DrawSignButton(item, previous, window_background, text);
    return;
  }
}
