#include "driver/ui/sheet/com_group.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "driver/support/nv_res.h"
#include "driver/ui/dialogs/message_dialog.h"
#include "driver/ui/sheet/dlg_control.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/text.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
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
