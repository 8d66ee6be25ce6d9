#include "driver/ui/dialogs/message_dialog.h"

#include "driver/settings/data.h"
#include "driver/support/nv_res.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

constexpr std::uint32_t kOkText = 6390, kChangeText = 6391, kKeepText = 6392;

struct Rect {
  int left, top, width, height;
};

Rect ChildRect(ui::HWND dialog, int id) {
  ui::RECT r{};
  ui::HWND child = ui::GetDlgItem(dialog, id);
  if (!child) return {0, 0, 0, 0};
  ui::GetWindowRect(child, &r);
  ui::POINT p{r.left, r.top};
  ui::ScreenToClient(dialog, &p);
  return {p.x, p.y, r.right - r.left, r.bottom - r.top};
}

void Place(ui::HWND dialog, int id, int x, int y, int width, int height) {
  if (ui::HWND child = ui::GetDlgItem(dialog, id)) ui::MoveWindow(child, x, y, width, height, 1);
}

}  // namespace

std::uint32_t CDlgMessage::StoredBit(int kind) {
  switch (kind) {
    case 1: return 0x200;
    case 2: return 0x400;
    case 6: return 0x800;
    case 8:
    case 9:
    case 12:
    case 13: return 0x100000;
    default: return 0;
  }
}

int CDlgMessage::BitmapId(int kind) {
  switch (kind) {
    case 5: return 2362;
    case 8: return 2363;
    case 9:
    case 10: return 2364;
    case 11: return 2365;
    case 12: return 2366;
    case 13: return 2367;
    case 14: return 2368;
    default: return 0;
  }
}

bool CDlgMessage::TwoButtons(int kind) { return kind == 4 || kind == 7; }

ui::INT_PTR CDlgMessage::DialogProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  CDlgMessage* self = DialogObjectFor<CDlgMessage>(hwnd, message, kMessageDialogTemplate);
  if (!self) return 0;
  switch (message) {
    case ui::WM_INITDIALOG: self->OnInitMessage(hwnd, reinterpret_cast<MessageDialogRecord*>(l)); return 1;
    case ui::WM_COMMAND: self->OnCommand(ui::LOWORD(w), ui::HIWORD(w)); return 1;
    case ui::WM_DESTROY:
      delete self;
      ui::SetWindowLongPtrW(hwnd, ui::DWLP_USER, 0);
      return 0;
    default: return 0;
  }
}

void CDlgMessage::OnInitMessage(ui::HWND window, MessageDialogRecord* r) {
  if (!r) return;
  record = r;
  CComDlg::OnInitDialog(window, r->session);
  bitmapId = BitmapId(r->kind);
  if (!r->session) return;
  LayOut();
}

void CDlgMessage::LayOut() {
  const int kind = record->kind;
  ui::RECT own{};
  ui::GetWindowRect(hwnd, &own);
  ui::RECT client{};
  ui::GetClientRect(hwnd, &client);
  const Rect check = ChildRect(hwnd, kCheck), first = ChildRect(hwnd, kFirst), second = ChildRect(hwnd, kSecond);
  // Without the box the buttons take its place and the dialog shrinks.
  const int removed = StoredBit(kind) ? 0 : first.top - check.top;
  if (!StoredBit(kind)) ui::ShowWindow(ui::GetDlgItem(hwnd, kCheck), ui::SW_HIDE);
  const int top = first.top - removed;
  const int width = client.right - client.left;
  CNVRes* res = session ? session->resources : nullptr;
  char16_t label[64] = {};
  auto set_label = [&](int id, std::uint32_t string_id) {
    if (res && res->LoadLanguageString(string_id, label, 64) > 0) ui::SetDlgItemTextW(hwnd, id, label);
  };
  if (TwoButtons(kind)) {
    const int gap = (width - first.width - second.width) / 5;
    const int pair = first.width + gap + second.width;
    const int x = (width - pair) / 2;
    Place(hwnd, kFirst, x, top, first.width, first.height);
    Place(hwnd, kSecond, x + first.width + gap, top, second.width, second.height);
    set_label(kFirst, kChangeText);
    set_label(kSecond, kKeepText);
  } else {
    ui::ShowWindow(ui::GetDlgItem(hwnd, kSecond), ui::SW_HIDE);
    Place(hwnd, kFirst, (width - first.width) / 2, top, first.width, first.height);
    set_label(kFirst, kind == 3 ? kChangeText : kOkText);
  }
  const int new_width = own.right - own.left, new_height = own.bottom - own.top - removed;
  ui::RECT desk{};
  ui::GetWindowRect(ui::GetDesktopWindow(), &desk);
  ui::MoveWindow(hwnd, desk.left + (desk.right - desk.left - new_width) / 2,
                 desk.top + (desk.bottom - desk.top - new_height) / 2, new_width, new_height, 1);
  if (record->caption) ui::SetWindowTextW(hwnd, record->caption);
  if (record->text) ui::SetDlgItemTextW(hwnd, kText, record->text);
}

void CDlgMessage::OnCommand(int id, int code) {
  if (id == kFirst && code == ui::BN_CLICKED) {
    ui::EndDialog(hwnd, ui::IDOK);
  } else if (id == kSecond && code == ui::BN_CLICKED) {
    ui::EndDialog(hwnd, ui::IDCANCEL);
  } else if (id == kCheck && code == ui::BN_CLICKED) {
    const std::uint32_t bit = record ? StoredBit(record->kind) : 0;
    if (!bit || !session || !session->settings) return;
    const int checked = ui::IsDlgButtonChecked(hwnd, kCheck) == ui::BST_CHECKED;
    CData* settings = session->settings;
    settings->SetBitsDmMessageFlags(bit, checked ? 1 : 0);
    std::uint32_t stored = 0;
    settings->GetMessageDialogFlags(&stored);
    stored = checked ? stored | bit : stored & ~bit;
    settings->SetMessageDialogFlags(stored);
  }
}
