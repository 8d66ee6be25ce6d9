/*
 * Runs a small window that lists the settings in force and stays docked beside the property sheet.
 * The dialog procedure turns messages into calls on one CDlgCurrentSetting; WM_USER is its private
 * channel, where wParam 0 repaints and syncs the check box, 1 docks the window and 2 adds a page
 * handle. OnInitDialog has to run first, since it stores the session and the window handle that
 * the other handlers read. The check box state lives both in the settings' message flags and in a
 * stored value, and the flags decide what the box shows.
 */
#include <algorithm>
#include <new>

#include "driver/settings/data.h"
#include "driver/ui/dialogs/current_setting.h"
#include "driver/ui/draw/setting_painter.h"
#include "driver/ui/sheet/com_group.h"
#include "driver/ui/sheet/com_tip.h"
#include "driver/ui/sheet/dlg_control.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {
constexpr std::uint32_t kShowAtStart = 0x20;
constexpr std::uint32_t kStoredUiFlags = 120;
}  // namespace

CDlgCurrentSetting::~CDlgCurrentSetting() {
  delete listGroup;
  delete checkGroup;
  delete closeGroup;
}

void CDlgCurrentSetting::OnInitDialog(ui::HWND window, CSheetSession* s) {
  if (!s) return;
  session = s;
  hwnd = window;
  templateId = kCurrentSettingTemplate;
  // These allocations do not throw, so each helper may stay null; the handlers below test tip and
  // listGroup before use.
  tip = new (std::nothrow) CComTip(window, kCurrentSettingTemplate, s);
  listGroup = new (std::nothrow) CSettingPainter(window, s);
  checkGroup = new (std::nothrow) CComGroup(window, s);
  if (checkGroup) SyncCheckBox();
  closeGroup = new (std::nothrow) CComGroup(window, s);
}

void CDlgCurrentSetting::OnActivate(ui::WPARAM w) {
  ui::UpdateWindow(hwnd);
  // The activation state is in the low word only. The high word tells whether the window is
  // minimised, so comparing the whole wParam would miss that case.
  if (ui::LOWORD(w) == ui::WA_INACTIVE) HideTip();
}

void CDlgCurrentSetting::SyncCheckBox() {
  if (!session || !session->settings) return;
  const ui::UINT want = (session->settings->GetDmMessageFlags() & kShowAtStart) ? ui::BST_CHECKED : ui::BST_UNCHECKED;
  if (ui::IsDlgButtonChecked(hwnd, kCurrentSettingShowAlways) != want)
    ui::CheckDlgButton(hwnd, kCurrentSettingShowAlways, want);
}

void CDlgCurrentSetting::OnPaint() {
  ui::PAINTSTRUCT ps;
  // BeginPaint clears the update region; without it Windows would keep sending WM_PAINT. The
  // painter therefore draws between this call and EndPaint.
  ui::BeginPaint(hwnd, &ps);
#if ZEL_DRIVER_QUEUE
  if (listGroup && listGroup->session) listGroup->DrawItemTable(kCurrentSettingList);
#else
  if (listGroup && listGroup->session) listGroup->DrawSettingList(kCurrentSettingList);
#endif
  if (session && !session->mayChange) {
    // Runs with each paint, so the controls go grey at the first paint after mayChange is off.
    // Nothing here enables them again.
    for (int id : {kCurrentSettingList, kCurrentSettingShowAlways, kCurrentSettingClose})
      ui::EnableWindow(ui::GetDlgItem(hwnd, id), 0);
  }
  ui::EndPaint(hwnd, &ps);
}

void CDlgCurrentSetting::OnCommand(int id) {
  if (!session) return;
  if (tip) tip->Hide();
  if (id == kCurrentSettingShowAlways && session->settings) {
    CData* d = session->settings;
    std::uint32_t stored = 0, size = 4;
    // A nonzero result counts as a failed read and the value starts from 0. Otherwise only the one
    // bit changes: stored 0x21 with the box cleared is written back as 0x01.
    if (d->ReadStoredValue(kStoredUiFlags, &stored, &size, 0) != 0) stored = 0;
    std::uint32_t flags = d->GetDmMessageFlags();
    if (ui::IsDlgButtonChecked(hwnd, kCurrentSettingShowAlways) == ui::BST_CHECKED) {
      flags |= kShowAtStart;
      stored |= kShowAtStart;
    } else {
      flags &= ~kShowAtStart;
      stored &= ~kShowAtStart;
    }
    d->SetDmMessageFlags(flags);
    d->WriteStoredValue(kStoredUiFlags, &stored, 4, 0);
  } else if (id == kCurrentSettingClose) {
    Close();
  }
  SyncCheckBox();
}

void CDlgCurrentSetting::Close() {
  if (session && session->currentSettingsCtl && session->currentSettingsCtl->Window())
    session->currentSettingsCtl->Show(0);
  for (ui::HWND page : pages) {
    // Only the first visible page is told, by the same WM_USER 0 that this dialog takes as a
    // refresh.
    if (ui::IsWindowVisible(page)) {
      ui::SendMessageW(page, ui::WM_USER, 0, 0);
      break;
    }
  }
}

void CDlgCurrentSetting::AddPage(ui::HWND page) {
  if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
}

void CDlgCurrentSetting::Dock() {
  ui::RECT r, s, d;
  ui::HWND owner = ui::GetParent(hwnd);
  ui::HWND sheet = owner ? ui::GetAncestorTopLevel(owner) : nullptr;
  if (!sheet || !ui::GetWindowRect(hwnd, &r) || !ui::GetWindowRect(sheet, &s) ||
      !ui::GetWindowRect(ui::GetDesktopWindow(), &d))
    return;
#if ZEL_DRIVER_QUEUE
  // No gap for padded borders in the queue's build.
  const DockPlacement p = ComputeDock(r, s, d, 0, dockLeft);
#else
  const DockPlacement p = ComputeDock(r, s, d, DockBorderAllowance(), dockLeft);
#endif
  // The side chosen is kept and passed to the next ComputeDock call, so one placement can depend
  // on the last.
  dockLeft = p.dockLeft;
  // MoveWindow leads to WM_WINDOWPOSCHANGED, which calls Dock again. Moving only on a difference
  // lets that recursion end once the window is in place.
  if (p.x != r.left || p.top != r.top || p.height != r.bottom - r.top)
    ui::MoveWindow(hwnd, p.x, p.top, r.right - r.left, p.height, 1);
}

ui::INT_PTR CurrentSettingDlgProc(ui::HWND window, ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  auto* dialog = DialogObjectFor<CDlgCurrentSetting>(window, message, kCurrentSettingTemplate);
  if (!dialog) return 0;
  if (HandleDialogLifetime(dialog, window, message, l)) return 1;
  switch (message) {
    case ui::WM_ACTIVATE: dialog->OnActivate(w); return 0;
    case ui::WM_PAINT: dialog->OnPaint(); return 1;
    case ui::WM_COMMAND: dialog->OnCommand(ui::LOWORD(w)); return 1;
    case ui::WM_MOVING: {
      // The window follows the sheet; the user cannot drag it.
      auto* proposed = reinterpret_cast<ui::RECT*>(l);
      if (proposed) ui::GetWindowRect(window, proposed);
      return 1;
    }
    case ui::WM_USER:
      if (w == 0) {
        // The window layer makes no WM_PAINT of an internal paint alone:
        // the window's own area is invalidated too (its controls are not).
        ui::RedrawWindow(window, nullptr, nullptr, ui::RDW_INTERNALPAINT | ui::RDW_INVALIDATE);
        dialog->SyncCheckBox();
      } else if (w == 1) {
        dialog->Dock();
      } else if (w == 2) {
        dialog->AddPage(reinterpret_cast<ui::HWND>(l));
      }
      return 1;
    case ui::WM_WINDOWPOSCHANGED: dialog->Dock(); return 1;
    default: return dialog->OnMessage(message, w, l);
  }
}
