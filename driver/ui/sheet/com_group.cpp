#include "driver/ui/sheet/com_group.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "driver/settings/data.h"
#include "driver/support/draw_helpers.h"
#include "driver/support/nv_res.h"
#include "driver/support/nv_wnd.h"
#include "driver/support/safe_text.h"
#include "platform/ui/window/system_metrics.h"
#include "driver/ui/dialogs/message_dialog.h"
#include "driver/ui/sheet/dlg_control.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/text.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/shell_open.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

CComGroup::CComGroup(ui::HWND window, CSheetSession* s) : hwnd(window), session(s) {
  if (!s) return;
  settings = s->settings;
  resources = s->resources;
  theme = s->theme;
}

void CComGroup::DisableUserColorWindow() {
  if (session && session->userColorCtl && session->userColorCtl->IsVisible() && session->userColorCtl->Window())
    ui::EnableWindow(session->userColorCtl->Window(), 0);
}

void CComGroup::EnableUserColorWindow() {
  if (session && session->userColorCtl && session->userColorCtl->IsVisible() && session->userColorCtl->Window())
    ui::EnableWindow(session->userColorCtl->Window(), 1);
}

ui::INT_PTR CComGroup::DoModal(int template_id, ui::HWND owner, ui::DLGPROC procedure, ui::LPARAM parameter) {
  if (!resources) return 2;
  CNVDependLangRes* language = resources->LanguageResource();
  if (!language || !language->Module()) return -1;
  DisableUserColorWindow();
  const ui::INT_PTR r = ui::DialogBoxParamW(language->Module(), ui::MAKEINTRESOURCEW(static_cast<unsigned>(template_id)),
                                            owner, procedure, parameter);
  EnableUserColorWindow();
  return r;
}

int CComGroup::MessageBox(const char16_t* text, const char16_t* caption, ui::UINT style) {
  DisableUserColorWindow();
  const int r = ui::MessageBoxW(hwnd, text, caption, style);
  EnableUserColorWindow();
  return r;
}

ui::INT_PTR CComGroup::ShowMessageDialog(const char16_t* text, int text_capacity, const char16_t* caption,
                                         int caption_capacity, int kind) {
  DisableUserColorWindow();
  ui::MessageBeep(ui::MB_OK);
  if (!session) return 2;
  MessageDialogRecord record;
  record.session = session;
  record.owner = hwnd;
  record.text_capacity = text_capacity > 0 ? text_capacity : 1;
  record.caption_capacity = caption_capacity > 0 ? caption_capacity : 1;
  record.text = new (std::nothrow) char16_t[static_cast<std::size_t>(record.text_capacity)]();
  record.caption = new (std::nothrow) char16_t[static_cast<std::size_t>(record.caption_capacity)]();
  ui::INT_PTR r = 2;
  if (record.text && record.caption) {
    if (text) zel::U16Copy(record.text, static_cast<std::size_t>(record.text_capacity), text);
    if (caption) zel::U16Copy(record.caption, static_cast<std::size_t>(record.caption_capacity), caption);
    record.kind = kind;
    r = DoModal(kMessageDialogTemplate, hwnd, &CDlgMessage::DialogProc, reinterpret_cast<ui::LPARAM>(&record));
  }
  delete[] record.text;
  delete[] record.caption;
  EnableUserColorWindow();
  return r;
}

int CComGroup::FindTroubleshootingTarget(char16_t* out260) {
  if (!out260) return 0;
  out260[0] = 0;
  if (!settings) return 0;
  // The 32-bit registry view first, then the 64-bit one.
  const int found = settings->GetTroubleshootingTarget(out260, 260, 2);
  if (found & 0xFFFF) return found;
  return settings->GetTroubleshootingTarget(out260, 260, 1);
}

int CComGroup::OpenTroubleshooting() {
  if (!settings) return 0;
  char16_t target[260] = {};
  const int kind = FindTroubleshootingTarget(target) & 0xFFFF;
  int number = 1;
  if (kind != 0) {
    if (kind == 2 && settings->GetRegionCode() == 3) {
      char16_t caption[260] = {}, text[520] = {};
      if (resources) {
        resources->LoadLanguageString(2252, caption, 260);
        resources->LoadLanguageString(2253, text, 520);
      }
      if (MessageBox(text, caption, ui::MB_ICONINFORMATION | ui::MB_YESNO) == ui::IDNO) return 0;
    }
    const auto opened =
        reinterpret_cast<std::uintptr_t>(ui::ShellExecuteW(hwnd, nullptr, target, nullptr, nullptr, ui::SW_SHOW));
    if (opened > 32) return 0;
    number = kind + 2;
  }
  char16_t caption[260] = {}, format[260] = {}, text[520] = {};
  if (resources) {
    resources->LoadLanguageString(2250, caption, 260);
    resources->LoadLanguageString(2251, format, 260);
  }
  zel::drv::SafePrintfW(text, 520, format, number);
  MessageBox(text, caption, ui::MB_ICONERROR);
  return 0;
}

void DrawItemBitmap(const CComGroup* group, const ui::DRAWITEMSTRUCT* item, int control_id, std::uint16_t bitmap_id) {
  if (!group || !group->resources || !item || item->CtlType != ui::ODT_BUTTON ||
      static_cast<int>(item->CtlID) != control_id)
    return;
  ui::HBITMAP bitmap = group->resources->LoadBitmap(bitmap_id);
  if (!bitmap) return;
  ui::BITMAP info;
  if (ui::GetObjectW(bitmap, sizeof info, &info)) {
    const int w = item->rcItem.right - item->rcItem.left, h = item->rcItem.bottom - item->rcItem.top;
    const int bh = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    DrawBitmapAt(item->hDC, bitmap, (w - info.bmWidth) / 2, (h - bh) / 2,
                 group->resources->GetTransparentColor(bitmap_id));
  }
  ui::DeleteObject(bitmap);
}

ui::HFONT CreateDialogFont(const CComGroup* group, ui::HDC dc) {
  return CreateResourceFont(group ? group->resources : nullptr, dc, 14997, 14998);
}

ui::HFONT CreateResourceFont(const CNVRes* resources, ui::HDC dc, int size_string, int face_string, int weight) {
  char16_t size_text[32] = {}, face[ui::LF_FACESIZE] = {};
  if (resources) {
    resources->LoadLanguageString(static_cast<std::uint32_t>(size_string), size_text, 32);
    resources->LoadLanguageString(static_cast<std::uint32_t>(face_string), face, ui::LF_FACESIZE);
  }
  int points = 0;
  for (const char16_t* p = size_text; *p >= u'0' && *p <= u'9'; ++p) points = points * 10 + (*p - u'0');
  ui::LOGFONTW font;
  font.lfHeight = -ui::MulDiv(points, dc ? ui::GetDeviceCaps(dc, ui::LOGPIXELSY) : 96, 72);
  font.lfWeight = weight;
  ui::LOGFONTW current;
  if (dc && ui::GetObjectW(ui::GetCurrentObject(dc, ui::OBJ_FONT), sizeof current, &current))
    font.lfCharSet = current.lfCharSet;
  zel::U16Copy(font.lfFaceName, ui::LF_FACESIZE, face);
  return ui::CreateFontIndirectW(&font);
}

void SetComboDroppedWidth(const CComGroup* group, const CNVComboBox* combo) {
  if (!combo || !combo->Window()) return;
  ui::HWND box = combo->Window();
  ui::HDC dc = ui::GetDC(box);
  if (!dc) return;
  ui::HFONT font = CreateDialogFont(group, dc);
  ui::HGDIOBJ old = font ? ui::SelectObject(dc, font) : nullptr;
  std::u16string widest;
  int widest_cx = -1;
  const auto count = ui::SendMessageW(box, ui::CB_GETCOUNT, 0, 0);
  for (ui::LRESULT i = 0; i < count; ++i) {
    const auto length = ui::SendMessageW(box, ui::CB_GETLBTEXTLEN, static_cast<ui::WPARAM>(i), 0);
    if (length < 0) continue;
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    ui::SendMessageW(box, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    ui::SIZE size{};
    ui::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (size.cx > widest_cx) {
      widest_cx = size.cx;
      widest = text;
    }
  }
  ui::RECT r{0, 0, 0, 0};
  ui::DrawTextW(dc, widest.c_str(), static_cast<int>(widest.size()), &r, ui::DT_CALCRECT);
  ui::COMBOBOXINFO info;
  if (ui::GetComboBoxInfo(box, &info) && info.hwndList) {
    ui::SCROLLINFO scroll;
    scroll.fMask = ui::SIF_ALL;
    if (ui::GetScrollInfo(info.hwndList, ui::SB_VERT, &scroll) && scroll.nMax >= static_cast<int>(scroll.nPage))
      r.right += ui::GetSystemMetrics(ui::SM_CXVSCROLL);
  }
  ui::AdjustWindowRectEx(&r, ui::WS_DLGFRAME, 0, 0);
  if (font) {
    ui::SelectObject(dc, old);
    ui::DeleteObject(font);
  }
  ui::ReleaseDC(box, dc);
  ui::RECT client{};
  ui::GetClientRect(box, &client);
  const int width = std::max<int>(client.right - client.left, r.right - r.left);
  ui::SendMessageW(box, ui::CB_SETDROPPEDWIDTH, static_cast<ui::WPARAM>(width), 0);
}

void SetWindowWidth(ui::HWND window, int use_screen, int width) {
  if (!window) return;
  ui::RECT r{};
  if (use_screen) {
    ui::GetWindowRect(window, &r);
  } else {
    ui::GetClientRect(window, &r);
    ui::POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ui::MapWindowPoints(window, ui::GetParent(window), corners, 2);
    r = ui::RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  ui::RECT own{};
  ui::GetWindowRect(window, &own);
  const int current = own.right - own.left;
  if (width < 0) width = current;
  if (width != current) ui::MoveWindow(window, r.left, r.top, width, own.bottom - own.top, 1);
}

int ShowScaleLimitMessage(CComGroup* group, int limit_percent) {
  if (!group || !group->settings || !(group->settings->GetDmScalingFlags() & 8)) return 1;
  char16_t first[260] = {}, last[260] = {}, caption[260] = {};
  if (group->resources) {
    group->resources->LoadLanguageString(2603, first, 260);
    group->resources->LoadLanguageString(2604, last, 260);
    group->resources->LoadLanguageString(2601, caption, 260);
  }
  const std::u16string text = std::u16string(first) + u"\n" + zel::ToUtf16(std::to_string(limit_percent)) + last;
  group->MessageBox(text.c_str(), caption, ui::MB_SYSTEMMODAL);
  return 0;
}

namespace {

char16_t DecimalChar() {
  const std::lconv* c = std::localeconv();
  return c && c->decimal_point && c->decimal_point[0] ? static_cast<char16_t>(c->decimal_point[0]) : u'.';
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

void FormatScaled(int value, char16_t* out260, int scale) {
  if (!out260) return;
  std::string text;
  if (scale < 0) {
    long long divisor = 1;
    for (int i = 0; i < -scale; ++i) divisor *= 10;
    const long long v = value;
    const long long whole = v / divisor, part = (v < 0 ? -v : v) % divisor;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%lld%c%0*lld", v < 0 && whole == 0 ? "-" : "", whole,
                  static_cast<char>(DecimalChar()), -scale, part);
    text = buffer;
  } else {
    long long v = value;
    for (int i = 0; i < scale; ++i) v *= 10;
    text = std::to_string(v);
  }
  zel::U16Copy(out260, 260, zel::ToUtf16(text));
}

void ParseScaled(const char16_t* text, int* out, int scale) {
  if (!text || !out) return;
  std::wstring wide;
  for (const char16_t* p = text; *p; ++p) wide.push_back(static_cast<wchar_t>(*p));
  double v = std::wcstod(wide.c_str(), nullptr);
  if (scale >= 0)
    for (int i = 0; i < scale; ++i) v *= 10;
  else
    for (int i = 0; i < -scale; ++i) v /= 10;
  *out = static_cast<int>(v + 0.5);
}

int IsDecimalText(const char16_t* text) {
  if (!text || !*text) return 0;
  const char16_t point = DecimalChar();
  int points = 0;
  for (int i = 0; i < 260 && text[i]; ++i) {
    if (IsDigit(text[i])) continue;
    if (text[i] == point && ++points == 1) continue;
    return 0;
  }
  return 1;
}

int CleanDecimalText(char16_t* text260) {
  if (!text260 || !*text260) return 0;
  const char16_t point = DecimalChar();
  bool seen_point = false, removed = false;
  int out = 0;
  for (int i = 0; i < 260 && text260[i]; ++i) {
    const char16_t c = text260[i];
    if (IsDigit(c) || (c == point && !seen_point)) {
      if (c == point) seen_point = true;
      text260[out++] = c;
    } else {
      removed = true;
    }
  }
  if (out < 260) text260[out] = 0;
  return removed ? 1 : 0;
}

int IntList::Append(int value) { return InsertAt(value, count); }

int IntList::InsertAt(int value, int index) {
  if (index < 0 || index > count) return 0;
  int* grown = new (std::nothrow) int[static_cast<std::size_t>(count) + 1];
  if (!grown) {
    delete[] items;
    items = nullptr;
    count = 0;
    return 0;
  }
  for (int i = 0; i < index; ++i) grown[i] = items[i];
  grown[index] = value;
  for (int i = index; i < count; ++i) grown[i + 1] = items[i];
  delete[] items;
  items = grown;
  ++count;
  return 1;
}
