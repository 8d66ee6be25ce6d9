#include "driver/ui/groups/layout_groups.h"

#include <cstring>
#include <string>

#include "driver/settings/data.h"
#include "driver/support/status_storage.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

std::u16string EditText(ui::HWND dialog, int id, int capacity = 64) {
  std::u16string text(static_cast<std::size_t>(capacity), u'\0');
  ui::HWND edit = ui::GetDlgItem(dialog, id);
  const int n = edit ? ui::GetWindowTextW(edit, text.data(), capacity) : 0;
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

std::u16string Decimal(int value) {
  const std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

int ReadEditNumber(ui::HWND dialog, int id, int* value) {
  const std::u16string text = EditText(dialog, id);
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  if (i >= text.size()) return 0;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
    v = v * 10 + (text[i] - u'0');
    if (v > 0x7FFFFFFF) return 0;
  }
  *value = static_cast<int>(negative ? -v : v);
  return 1;
}

void WriteEditNumber(ui::HWND dialog, int id, int value, int* writing) {
  const std::u16string text = Decimal(value);
  if (EditText(dialog, id) == text) return;
  *writing = 1;
  ui::SetDlgItemTextW(dialog, id, text.c_str());
  *writing = 0;
}

void EnableDlgItem(ui::HWND dialog, int id, int on) {
  ui::HWND control = ui::GetDlgItem(dialog, id);
  if (control && (ui::IsWindowEnabled(control) ? 1 : 0) != (on ? 1 : 0)) ui::EnableWindow(control, on ? 1 : 0);
}

void CheckDlgItem(ui::HWND dialog, int id, int on) {
  if (!ui::GetDlgItem(dialog, id)) return;
  const ui::UINT want = on ? ui::BST_CHECKED : ui::BST_UNCHECKED;
  if (ui::IsDlgButtonChecked(dialog, id) != want) ui::CheckDlgButton(dialog, id, want);
}

// ---- Copies ----

CCopiesGroup::CCopiesGroup(ui::HWND window, CSheetSession* s) : CComGroup(window, s) {
  if (!settings) return;
  if (ui::HWND spin = ui::GetDlgItem(hwnd, kSpin)) {
    ui::SendMessageW(spin, ui::UDM_SETBUDDY, reinterpret_cast<ui::WPARAM>(ui::GetDlgItem(hwnd, kEdit)), 0);
    ui::SendMessageW(spin, ui::UDM_SETRANGE, 0, ui::MAKELONG(9999, 1));
    writing = 1;
    ui::SendMessageW(spin, ui::UDM_SETPOS, 0, ui::MAKELONG(static_cast<ui::WORD>(settings->GetDmCopies()), 0));
    writing = 0;
  }
  if (ui::HWND edit = ui::GetDlgItem(hwnd, kEdit)) ui::SendMessageW(edit, ui::EM_LIMITTEXT, 4, 0);
}

int CCopiesGroup::OnCommand(int notification) {
  if (!settings) return 0;
  if (notification == ui::EN_CHANGE) {
    if (!writing) settings->MarkChange5();
    return 0;
  }
  if (notification != ui::EN_KILLFOCUS) return 0;
  int value = 0;
  if (!ReadEditNumber(hwnd, kEdit, &value)) value = settings->GetDmCopies();
  int changed = 0;
  if (value > 9999) value = 9999, changed = 1;
  if (value < 1) value = 1, changed = 1;
  if (EditText(hwnd, kEdit) != Decimal(value)) changed = 1;
  if (value != settings->GetDmCopies()) {
    settings->SetDmCopies(value);
    changed = 1;
  }
  return changed;
}

void CCopiesGroup::Refresh() {
  if (!settings) return;
  const int copies = settings->GetDmCopies();
  if (EditText(hwnd, kEdit) != Decimal(copies)) {
    writing = 1;
    ui::SetDlgItemTextW(hwnd, kEdit, Decimal(copies).c_str());
    writing = 0;
  }
  // Manual duplex with the address side fixes one copy at a time; the
  // controls stay disabled until the page is made again.
  if (settings->ModelSupportsDuplexKind(3) && settings->IsDuplexKind3Current())
    for (int id : {kLabel, kEdit, kSpin}) EnableDlgItem(hwnd, id, 0);
}

void CCopiesGroup::DisableAll() {
  for (int id : {kLabel, kEdit, kSpin})
    if (ui::HWND c = ui::GetDlgItem(hwnd, id)) ui::EnableWindow(c, 0);
}

// ---- Application block ----

CCvpSetting::CCvpSetting(ui::HWND window, CSheetSession* s) : CComGroup(window, s) {
  if (!settings) return;
  ReadBlock();
  active = 1;
  Refresh();
}

void CCvpSetting::ReadBlock() {
  std::uint8_t* record = settings ? settings->GetPrivateRecord() : nullptr;
  if (record) std::memcpy(block, record + kOffset, kSize);
  std::uint32_t flags = 0;
  std::memcpy(&flags, block, 4);
  enabled = flags & 1 ? 1 : 0;
}

void CCvpSetting::WriteBlock() {
  if (std::uint8_t* record = settings ? settings->GetPrivateRecord() : nullptr)
    std::memcpy(record + kOffset, block, kSize);
}

void CCvpSetting::Refresh() {
  if (active != 1) return;
  ReadBlock();
  std::uint32_t flags = 0;
  std::memcpy(&flags, block, 4);
  CheckDlgItem(hwnd, idEnable, enabled);
  for (int i = 0; i < 4; ++i) CheckDlgItem(hwnd, idOption[i], (flags >> (i + 1)) & 1);
  for (const auto& [id, at] : {std::pair{idText1, kText1}, std::pair{idText2, kText2}}) {
    char16_t text[kTextChars] = {};
    std::memcpy(text, block + at, sizeof text);
    text[kTextChars - 1] = 0;
    if (ui::GetDlgItem(hwnd, id) && EditText(hwnd, id, 521) != text) ui::SetDlgItemTextW(hwnd, id, text);
  }
  for (int id : {idText1, idText2, idRelated1, idRelated2, idRelated3, idRelated4, idOption[0], idOption[1],
                 idOption[2], idOption[3]})
    EnableDlgItem(hwnd, id, enabled);
}

int CCvpSetting::OnCommand(int id) {
  if (active != 1) return 0;
  std::uint32_t flags = 0;
  std::memcpy(&flags, block, 4);
  const int checked = ui::IsDlgButtonChecked(hwnd, id) == ui::BST_CHECKED ? 1 : 0;
  if (id == idEnable) {
    flags = checked ? flags | 1 : flags & ~1u;
    enabled = checked;
  } else if (id >= idOption[0] && id <= idOption[3]) {
    if (!enabled) return 0;
    const std::uint32_t bit = 1u << (id - idOption[0] + 1);
    flags = checked ? flags | bit : flags & ~bit;
  } else if (id == idText1 || id == idText2) {
    if (!enabled) return 0;
    const std::size_t at = id == idText1 ? kText1 : kText2;
    char16_t before[kTextChars] = {};
    std::memcpy(before, block + at, sizeof before);
    LimitText(id, 40);
    WriteBlock();
    return std::memcmp(before, block + at, sizeof before) != 0 ? 1 : 0;
  } else {
    return 0;
  }
  std::memcpy(block, &flags, 4);
  WriteBlock();
  return 1;
}

void CCvpSetting::LimitText(int id, int limit) {
  char16_t text[521] = {};
  if (ui::HWND edit = ui::GetDlgItem(hwnd, id)) ui::GetWindowTextW(edit, text, 521);
  std::u16string s = text;
  if (static_cast<int>(s.size()) > limit) {
    if (s[static_cast<std::size_t>(limit - 1)] == u'\r' && s[static_cast<std::size_t>(limit)] == u'\n')
      s.erase(static_cast<std::size_t>(limit - 1), 2);
    std::memset(text, 0, sizeof text);
    std::memcpy(text, s.data(), std::min<std::size_t>(s.size(), 520) * 2);
    TrimStringToLength(text, 521, static_cast<std::uint32_t>(limit));
    ui::SetDlgItemTextW(hwnd, id, text);
    if (ui::HWND edit = ui::GetDlgItem(hwnd, id))
      ui::SendMessageW(edit, ui::EM_SETSEL, static_cast<ui::WPARAM>(limit), static_cast<ui::LPARAM>(limit));
  }
  char16_t copy[kTextChars] = {};
  for (std::size_t i = 0; i + 1 < kTextChars && text[i]; ++i) copy[i] = text[i];
  std::memcpy(block + (id == idText1 ? kText1 : kText2), copy, sizeof copy);
}

void CCvpSetting::DisableAll() {
  if (active != 1) return;
  for (int id : {idEnable, idOption[0], idOption[1], idOption[2], idOption[3], idText1, idText2, idRelated1,
                 idRelated2, idRelated3, idRelated4})
    if (ui::HWND c = ui::GetDlgItem(hwnd, id)) ui::EnableWindow(c, 0);
}
