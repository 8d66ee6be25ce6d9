#include "driver/ui/sheet/com_tip.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"
#include "driver/support/ink_tables.h"
#include "driver/support/nv_res.h"
#include "driver/ui/sheet/com_group.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/text.h"
#include "platform/ui/controls/tooltip.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/monitors.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

constexpr int kTextChars = 256;
constexpr int kRequestChars = 80;
constexpr int kIconSize = 24;
constexpr int kFirstInk = 2131, kLastInk = 2138;
constexpr ui::UINT kHideTooltip = ui::SWP_HIDEWINDOW | ui::SWP_NOACTIVATE | ui::SWP_NOZORDER | ui::SWP_NOMOVE;

// The text a tooltip request points at: one per thread, filled and read
// within one notification of that thread's sheet.
thread_local char16_t g_request_text[kTextChars];

struct Popup {
  CComTip* tip = nullptr;
  ui::HBRUSH brush = nullptr;
};

ui::INT_PTR PopupProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  auto* popup = reinterpret_cast<Popup*>(ui::GetWindowLongPtrW(hwnd, ui::DWLP_USER));
  switch (message) {
    case ui::WM_INITDIALOG: {
      auto* made = new (std::nothrow) Popup;
      if (!made) return 1;
      made->tip = reinterpret_cast<CComTip*>(l);
      made->brush = ui::CreateSolidBrush(ui::GetSysColor(ui::COLOR_INFOBK));
      ui::SetWindowLongPtrW(hwnd, ui::DWLP_USER, reinterpret_cast<ui::LONG_PTR>(made));
      return 1;
    }
    case ui::WM_CTLCOLORDLG:
    case ui::WM_CTLCOLORSTATIC:
      return popup ? reinterpret_cast<ui::INT_PTR>(popup->brush) : 0;
    case ui::WM_PAINT: {
      ui::PAINTSTRUCT ps;
      ui::HDC dc = ui::BeginPaint(hwnd, &ps);
      if (popup && popup->tip && dc) {
        CComTip& tip = *popup->tip;
        ui::RECT client{};
        ui::GetClientRect(hwnd, &client);
        const int width = client.right - client.left, height = client.bottom - client.top;
        // Off-screen in one piece, so that the popup shows without flicker.
        ui::HDC memory = ui::CreateCompatibleDC(dc);
        ui::HBITMAP bitmap = ui::CreateCompatibleBitmap(dc, width, height);
        ui::HGDIOBJ old_bitmap = ui::SelectObject(memory, bitmap);
        ui::FillRect(memory, &client, ui::GetSysColorBrush(ui::COLOR_INFOBK));
        // The information icon, drawn on a square of the hint colour and
        // scaled to 24 x 24.
        const int cx = ui::GetSystemMetrics(ui::SM_CXICON) + 2, cy = ui::GetSystemMetrics(ui::SM_CYICON) + 2;
        ui::HDC icon_dc = ui::CreateCompatibleDC(dc);
        ui::HBITMAP icon_bitmap = ui::CreateCompatibleBitmap(dc, cx, cy);
        ui::HGDIOBJ old_icon = ui::SelectObject(icon_dc, icon_bitmap);
        ui::RECT square{0, 0, cx, cy};
        ui::FillRect(icon_dc, &square, ui::GetSysColorBrush(ui::COLOR_INFOBK));
        if (ui::HICON icon = ui::LoadIconW(nullptr, ui::MAKEINTRESOURCEW(ui::IDI_INFORMATION)))
          ui::DrawIcon(icon_dc, 1, 1, icon);
        ui::SetStretchBltMode(memory, ui::HALFTONE);
        const int icon_y = tip.textFormat == ui::DT_WORDBREAK ? 5 : 0;
        ui::StretchBlt(memory, 5, icon_y, kIconSize, kIconSize, icon_dc, 0, 0, cx, cy, ui::SRCCOPY);
        ui::SelectObject(icon_dc, old_icon);
        ui::DeleteObject(icon_bitmap);
        ui::DeleteDC(icon_dc);
        ui::HFONT font = tip.CreateHintFont(memory);
        ui::HGDIOBJ old_font = font ? ui::SelectObject(memory, font) : nullptr;
        ui::SetTextColor(memory, ui::GetSysColor(ui::COLOR_INFOTEXT));
        ui::SetBkColor(memory, ui::GetSysColor(ui::COLOR_INFOBK));
        ui::SetBkMode(memory, ui::TRANSPARENT);
        ui::RECT text_rect = tip.textRect;
        if (tip.text)
          ui::DrawTextW(memory, tip.text, -1, &text_rect,
                        static_cast<ui::UINT>(tip.textFormat) | ui::DT_LEFT | ui::DT_NOPREFIX);
        if (old_font) ui::SelectObject(memory, old_font);
        if (font) ui::DeleteObject(font);
        ui::BitBlt(dc, 1, 1, width - 2, height - 2, memory, 1, 1, ui::SRCCOPY);
        ui::SelectObject(memory, old_bitmap);
        ui::DeleteObject(bitmap);
        ui::DeleteDC(memory);
      }
      ui::EndPaint(hwnd, &ps);
      return 1;
    }
    case ui::WM_MOUSEMOVE:
      // The pointer reached the hint: it goes.
      if (popup && popup->tip) popup->tip->Hide();
      return 1;
    case ui::WM_DESTROY:
      if (popup) {
        if (popup->brush) ui::DeleteObject(popup->brush);
        delete popup;
        ui::SetWindowLongPtrW(hwnd, ui::DWLP_USER, 0);
      }
      return 1;
    default:
      (void)w;
      return 0;
  }
}

}  // namespace

CComTip::CComTip(ui::HWND dialog, int template_id, CSheetSession* s) : hwnd(dialog), templateId(template_id), session(s) {
  if (s && s->resources && s->resources->LanguageResource()) languageInstance = s->resources->LanguageResource()->Module();
  textFormat = ui::DT_SINGLELINE;
  text = new (std::nothrow) char16_t[kTextChars]();
  tooltip = ui::CreateWindowExW(0, ui::TOOLTIPS_CLASSW(), nullptr, ui::WS_POPUP, ui::CW_USEDEFAULT, ui::CW_USEDEFAULT,
                                ui::CW_USEDEFAULT, ui::CW_USEDEFAULT, dialog, nullptr, nullptr, nullptr);
  adding = 1;
  if (tooltip) {
    for (ui::HWND c = ui::GetWindow(dialog, ui::GW_CHILD); c; c = ui::GetWindow(c, ui::GW_HWNDNEXT)) {
      char16_t name[65] = {};
      ui::GetClassNameW(c, name, 64);
      if (std::u16string_view(name) != u"Static") Tool(c);
    }
  }
  if (languageInstance)
    popup = ui::CreateDialogParamW(languageInstance, ui::MAKEINTRESOURCEW(kPopupTemplate), dialog, &PopupProc,
                                   reinterpret_cast<ui::LPARAM>(this));
  if (popup) ui::ShowWindow(popup, ui::SW_HIDE);
}

CComTip::~CComTip() { Destroy(); }

void CComTip::Tool(ui::HWND child) {
  ui::TTTOOLINFOW info;
  info.uFlags = ui::TTF_IDISHWND | ui::TTF_SUBCLASS;
  info.hwnd = hwnd;
  info.uId = reinterpret_cast<ui::UINT_PTR>(child);
  info.lpszText = ui::LPSTR_TEXTCALLBACKW();
  ui::SendMessageW(tooltip, adding ? ui::TTM_ADDTOOLW : ui::TTM_DELTOOLW, 0, reinterpret_cast<ui::LPARAM>(&info));
  const auto autopop = static_cast<std::uint16_t>(20 * ui::GetDoubleClickTime());
  ui::SendMessageW(tooltip, ui::TTM_SETDELAYTIME, ui::TTDT_AUTOPOP, autopop);
  ui::HDC screen = ui::GetDC(nullptr);
  ui::SendMessageW(tooltip, ui::TTM_SETMAXTIPWIDTH, 0, screen ? ui::GetDeviceCaps(screen, ui::HORZRES) : 1920);
  if (screen) ui::ReleaseDC(nullptr, screen);
}

void CComTip::Destroy() {
  if (tooltip) {
    adding = 0;
    for (ui::HWND c = ui::GetWindow(hwnd, ui::GW_CHILD); c; c = ui::GetWindow(c, ui::GW_HWNDNEXT)) {
      char16_t name[65] = {};
      ui::GetClassNameW(c, name, 64);
      if (std::u16string_view(name) != u"Static") Tool(c);
    }
  }
  if (popup) ui::DestroyWindow(popup);
  if (tooltip) ui::DestroyWindow(tooltip);
  popup = tooltip = nullptr;
  delete[] text;
  text = nullptr;
}

ui::HFONT CComTip::CreateHintFont(ui::HDC dc) const {
  return CreateResourceFont(session ? session->resources : nullptr, dc, kFontSizeString, kFontFaceString);
}

int CComTip::InkHint(int control, char16_t* out80) const {
  out80[0] = 0;
  if (!session || !session->settings || !session->resources) return 0;
  CData& d = *session->settings;
  std::uint8_t inks[16] = {};
  if (!PageSettings::GetInkList(d, inks)) return 0;
  const int ink = zel::drv::ConvertInkSlotNumber(inks[control - kFirstInk]);
  const std::uint32_t name_id = zel::drv::GetInkNameStringId(ink);
  if (!name_id) return 0;
  char16_t name[260] = {}, code[260] = {}, file[260] = {};
  session->resources->LoadLanguageString(name_id, name, 260);
  d.GetDataFilePath(file, 260);
  if (zel::drv::ReadInkInfoEntry(file, ink, code, 260) < 2) code[0] = 0;
  const std::u16string composed = std::u16string(name) + u" " + code;
  zel::U16Copy(out80, kRequestChars, composed.c_str());
  return out80[0] != 0;
}

void CComTip::OnNotify(ui::NMHDR* header, const char16_t* given) {
  if (!session || !header) return;
  enabled = session->settings && (session->settings->GetDmMessageFlags() & kHintsOff) ? 0 : 1;
  const int control = ui::GetDlgCtrlID(reinterpret_cast<ui::HWND>(header->idFrom));
  char16_t composed[kRequestChars] = {};
  int string_id = 0;
  if (!given) {
    if (control >= kFirstInk && control <= kLastInk) {
      InkHint(control, composed);
      given = composed;
    } else {
      string_id = HintStringId(templateId, control, session);
    }
  }
  switch (header->code) {
    case ui::TTN_GETDISPINFOW: {
      auto* request = reinterpret_cast<ui::NMTTDISPINFOW*>(header);
      if (given) {
        zel::U16Copy(request->szText, kRequestChars, enabled ? given : u"");
        request->lpszText = request->szText;
      } else if (string_id && enabled && languageInstance) {
        request->hinst = languageInstance;
        g_request_text[0] = 0;
        ui::LoadStringW(languageInstance, static_cast<ui::UINT>(string_id), g_request_text, kTextChars);
        request->lpszText = g_request_text;
      } else {
        request->szText[0] = 0;
        request->lpszText = request->szText;
      }
      // The standard tooltip never shows; the popup stands for it.
      HideTooltipWindow(header->hwndFrom);
      break;
    }
    case ui::TTN_SHOW:
      if (enabled) ShowHint(string_id, given, header->hwndFrom);
      break;
    case ui::PSN_KILLACTIVE: Hide(); break;
    default: break;
  }
}

void CComTip::HideTooltipWindow(ui::HWND tooltip_window) const {
  if (tooltip_window) ui::SetWindowPos(tooltip_window, nullptr, 0, 0, 1, 1, kHideTooltip);
}

void CComTip::Hide() {
  if (popup && popupVisible) ui::ShowWindow(popup, ui::SW_HIDE);
  popupVisible = 0;
}

bool CComTip::Measure(ui::SIZE* size) {
  if (!text || !text[0] || !popup) return false;
  ui::HDC dc = ui::GetDC(popup);
  if (!dc) return false;
  ui::HFONT font = CreateHintFont(dc);
  ui::HGDIOBJ old = font ? ui::SelectObject(dc, font) : nullptr;
  const std::u16string_view all(text);
  int widest = 0;
  textFormat = ui::DT_SINGLELINE;
  if (all.find(u'\n') != std::u16string_view::npos) {
    for (std::size_t from = 0; from <= all.size();) {
      std::size_t to = all.find(u'\n', from);
      if (to == std::u16string_view::npos) to = all.size();
      std::u16string line(all.substr(from, to - from));
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      ui::RECT r{0, 0, 0, 0};
      ui::DrawTextW(dc, line.c_str(), -1, &r, ui::DT_SINGLELINE | ui::DT_CALCRECT | ui::DT_NOPREFIX);
      widest = std::max(widest, static_cast<int>(r.right - r.left));
      from = to + 1;
    }
    textFormat = ui::DT_WORDBREAK;
  }
  ui::RECT r{0, 0, widest, 0};
  ui::DrawTextW(dc, text, -1, &r, static_cast<ui::UINT>(textFormat) | ui::DT_NOPREFIX | ui::DT_CALCRECT);
  const int w = textFormat == ui::DT_WORDBREAK ? std::max(widest, static_cast<int>(r.right - r.left))
                                               : static_cast<int>(r.right - r.left);
  const int h = r.bottom - r.top;
  ui::TEXTMETRICW metrics;
  ui::GetTextMetricsW(dc, &metrics);
  if (old) ui::SelectObject(dc, old);
  if (font) ui::DeleteObject(font);
  ui::ReleaseDC(popup, dc);
  // The size bitmap of the language module leaves room for the icon.
  int bw = kIconSize, bh = kIconSize + 2;
  if (ui::HBITMAP sizer = ui::LoadBitmapW(languageInstance, ui::MAKEINTRESOURCEW(kSizeBitmap))) {
    ui::BITMAP info;
    if (ui::GetObjectW(sizer, sizeof info, &info)) {
      bw = info.bmWidth;
      bh = info.bmHeight;
    }
    ui::DeleteObject(sizer);
  }
  size->cx = w + bw + 20;
  size->cy = std::max(h + 15, bh + (textFormat == ui::DT_WORDBREAK ? 10 : 5));
  textRect.left = bw + 10;
  textRect.right = textRect.left + w;
  textRect.top = textFormat == ui::DT_WORDBREAK ? (size->cy - h) / 2 : (size->cy - metrics.tmHeight) / 2;
  textRect.bottom = textRect.top + h;
  return true;
}

ui::RECT CComTip::Bounds() const {
  // The primary monitor's whole screen (the desktop), another monitor's
  // work area.
  ui::HMONITOR monitor = ui::MonitorFromWindow(ui::GetForegroundWindow(), ui::MONITOR_DEFAULTTONEAREST);
  ui::MONITORINFO info;
  if (!monitor || !ui::GetMonitorInfoW(monitor, &info))
    return ui::RECT{0, 0, ui::GetSystemMetrics(ui::SM_CXSCREEN), ui::GetSystemMetrics(ui::SM_CYSCREEN)};
  return (info.dwFlags & ui::MONITORINFOF_PRIMARY) ? info.rcMonitor : info.rcWork;
}

void CComTip::ShowAt(int x, int y, const ui::SIZE& size) {
  if (text) ui::SetWindowTextW(popup, text);
  ui::SetWindowPos(popup, ui::HWND_TOPMOST(), x, y, size.cx, size.cy, ui::SWP_NOACTIVATE | ui::SWP_SHOWWINDOW);
  ui::RedrawWindow(popup, nullptr, nullptr, ui::RDW_INVALIDATE | ui::RDW_UPDATENOW);
}

void CComTip::ShowHint(int string_id, const char16_t* given, ui::HWND tooltip_window) {
  if (popupVisible || !popup || !text) {
    HideTooltipWindow(tooltip_window);
    return;
  }
  popupVisible = 1;
  hintedControl = 0;
  ui::POINT pointer{};
  ui::GetCursorPos(&pointer);
  if (ui::HWND under = ui::WindowFromPoint(pointer)) hintedControl = ui::GetDlgCtrlID(under);
  text[0] = 0;
  if (given) {
    zel::U16Copy(text, kTextChars, given);
  } else if (string_id && languageInstance) {
    char16_t loaded[260] = {};
    ui::LoadStringW(languageInstance, static_cast<ui::UINT>(string_id), loaded, 260);
    zel::U16Copy(text, kTextChars, loaded);
  }
  ui::SIZE size{};
  if (!Measure(&size)) {
    popupVisible = 0;
    HideTooltipWindow(tooltip_window);
    return;
  }
  const ui::RECT bounds = Bounds();
  int x = pointer.x;
  if (bounds.left < 0) {
    x = pointer.x + size.cx <= 0 ? pointer.x : -size.cx;
  } else if (x + size.cx > bounds.right) {
    x = bounds.right - size.cx;
  }
  // Just under the pointer, where the tooltip itself stands; a tooltip not
  // placed yet stands at its usual 20 pixels below the pointer.
  ui::RECT tip_rect{};
  if (tooltip_window) ui::GetWindowRect(tooltip_window, &tip_rect);
  const int under = tip_rect.top > pointer.y && tip_rect.top <= pointer.y + 64 ? tip_rect.top : pointer.y + 20;
  const int y = pointer.y + size.cy <= bounds.bottom ? under + 1 : pointer.y - size.cy - 5;
  ShowAt(x, y, size);
  HideTooltipWindow(tooltip_window);
}

void CComTip::ShowHintForText(const char16_t* given, ui::HWND list_box) {
  enabled = session && session->settings && (session->settings->GetDmMessageFlags() & kHintsOff) ? 0 : 1;
  if (!enabled || !popup || !text || !given || !list_box) return;
  zel::U16Copy(text, kTextChars, given);
  ui::SIZE size{};
  if (!Measure(&size)) return;
  ui::RECT list{};
  ui::GetWindowRect(list_box, &list);
  const ui::RECT bounds = Bounds();
  ui::POINT pointer{};
  ui::GetCursorPos(&pointer);
  const int x = list.right + size.cx <= bounds.right ? list.right : list.left - size.cx;
  popupVisible = 1;
  ShowAt(x, pointer.y, size);
}
