#include "driver/ui/sheet/com_dlg.h"

#include <cstring>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/support/nv_res.h"
#include "driver/support/session_block.h"
#include "driver/support/theme_lib.h"
#include "driver/ui/dialogs/nv_help.h"
#include "driver/ui/sheet/com_tip.h"
#include "driver/ui/sheet/dlg_control.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/ui/window/messages.h"

namespace ui = zel::ui;
using zel::drv::ReadField;
using zel::drvui::kRecordSize;

namespace {

constexpr ui::UINT kThemeChanged = 0x031A;
constexpr ui::UINT kHelpWmHelp = 12;
constexpr ui::UINT kHelpContextMenu = 10;
constexpr unsigned kTextureEnable = 6, kTextureDisable = 1;

}  // namespace

CComDlg::~CComDlg() {
  delete tip;
  delete[] snapshot;
}

void CComDlg::OnInitDialog(ui::HWND window, CSheetSession* s) {
  if (!s) return;
  session = s;
  hwnd = window;
  if (!s->settings) return;
  snapshot = new (std::nothrow) std::uint8_t[kRecordSize];
  if (!snapshot) return;
  std::memcpy(snapshot, s->settings->CDevMode::GetRecord(), kRecordSize);
  tip = new (std::nothrow) CComTip(window, templateId, s);
  OnInitDone();
}

void CComDlg::RestoreSnapshot() {
  if (session && session->settings && snapshot)
    std::memcpy(session->settings->CDevMode::GetRecord(), snapshot, kRecordSize);
}

void CComDlg::OnThemeChanged() {
  if (!session || !session->theme) return;
  session->theme->EnableThemeDialogTexture(hwnd, session->theme->IsThemeActive() ? kTextureEnable : kTextureDisable);
}

void CComDlg::OnNotify(ui::NMHDR* header, int) {
  if (tip && header) tip->OnNotify(header, nullptr);
}

void CComDlg::HideTip() {
  if (tip) tip->Hide();
}

// The pointer over the window's own surface, or the window no longer
// active: the hint goes.
void CComDlg::OnNcHitTest(ui::LPARAM) { HideTip(); }

void CComDlg::OnActivate(ui::WPARAM w) {
  if (ui::LOWORD(w) == ui::WA_INACTIVE) HideTip();
}

void CComDlg::OnHelp() {
  if (!session || !session->help || !session->help->HasHelpFile() || !session->help->HtmlHelpAvailable()) return;
  session->help->ShowHelp(nullptr, session->help->HelpFile(), CNVHelp::GetPageTopic(templateId));
}

void CComDlg::EndWithResult(ui::INT_PTR result) {
  ui::EndDialog(hwnd, result);
  OnCommit();
}

void CComDlg::OnOK() { EndWithResult(ui::IDOK); }

void CComDlg::CancelWithResult(ui::INT_PTR result) {
  ui::EndDialog(hwnd, result);
  OnRollback();
  RestoreSnapshot();
}

void CComDlg::OnCancel() { CancelWithResult(ui::IDCANCEL); }

bool RouteDialogButtons(CComDlg* dialog, int id, int ok, int cancel, int help) {
  if (id == ok) {
    dialog->OnOK();
  } else if (id == cancel || id == ui::IDCANCEL) {
    dialog->OnCancel();
  } else if (id == help) {
    dialog->OnHelp();
  } else {
    return false;
  }
  return true;
}

ui::INT_PTR CComDlg::OnMessage(ui::UINT message, ui::WPARAM w, ui::LPARAM l) {
  switch (message) {
    case ui::WM_ACTIVATE: OnActivate(w); return 0;
    case ui::WM_NOTIFY: OnNotify(reinterpret_cast<ui::NMHDR*>(l), 0); return 1;
    case ui::WM_HELP:
    case ui::WM_CONTEXTMENU: {
      if (!session || !session->help || !session->help->HasHelpFile() || !session->help->HtmlHelpAvailable())
        return 1;
      ui::HWND item = hwnd;
      if (message == ui::WM_HELP) {
        const auto* info = reinterpret_cast<const ui::HELPINFO*>(l);
        if (!info) return 1;
        item = static_cast<ui::HWND>(info->hItemHandle);
      }
      session->help->ShowContextHelp(hwnd, item, session->help->HelpFile(),
                                     message == ui::WM_HELP ? kHelpWmHelp : kHelpContextMenu,
                                     CNVHelp::GetControlTopics(templateId));
      return 1;
    }
    case ui::WM_NCHITTEST: OnNcHitTest(l); return 0;
    case kThemeChanged: OnThemeChanged(); return 1;
    default: return 0;
  }
}

void CComPropSheet::OnInitPage(ui::HWND window, const ui::PROPSHEETPAGEW* page) {
  if (!page) return;
  auto* s = reinterpret_cast<CSheetSession*>(page->lParam);
  CComDlg::OnInitDialog(window, s);
  if (!s) return;
  if (s->resources) {
    const int index = templateId == 900 ? 0 : templateId == 901 ? 1 : templateId == 902 ? 2 : -1;
    if (index >= 0) pageHandle = s->resources->pages[index];
  }
  if (s->currentSettingsCtl) return;
  // The current-settings window comes with its own dialog; until then its
  // controller holds no window and every message to it is skipped.
  ownsCurrentSettingsWindow = 1;
  s->currentSettingsCtl = new (std::nothrow) CDlgControl(nullptr);
  if (!s->currentSettingsCtl || !s->settings) return;
  const int visible = (s->settings->GetDmMessageFlags() & kShowCurrentSettingsAtStart) != 0;
  s->currentSettingsCtl->Show(visible);
  if (visible) {
    s->currentSettingsCtl->Post(ui::WM_USER, 0, 0);
    s->currentSettingsCtl->Post(ui::WM_USER, 1, 0);
  }
  s->currentSettingsCtl->Send(ui::WM_USER, 2, reinterpret_cast<ui::LPARAM>(window));
}

void CComPropSheet::OnNotify(ui::NMHDR* header, int flag) {
  CComDlg::OnNotify(header, flag);
  if (!header) return;
  switch (header->code) {
    case ui::PSN_HELP: OnHelp(); break;
    case ui::PSN_RESET:
      if (session && session->help) session->help->CloseViewer();
      OnRollback();
      RestoreSnapshot();
      break;
    case ui::PSN_APPLY:
      if (session && session->help) session->help->CloseViewer();
      Apply();
      break;
    case ui::PSN_SETACTIVE:
      if (session && session->currentSettingsCtl)
        session->currentSettingsCtl->Send(ui::WM_USER, 2, reinterpret_cast<ui::LPARAM>(hwnd));
      break;
    default: break;
  }
}

void CComPropSheet::Apply() {
  OnCommit();
  if (!session || !session->settings) return;
  CData* settings = session->settings;
  if (settings->GetUiContext() == 1) return;
  if (session->block) {
    const std::uint8_t* bound = settings->CDevMode::GetRecord();
    const std::size_t size = ReadField<std::uint16_t>(bound, 68) + ReadField<std::uint16_t>(bound, 70);
    if (bound != session->block->record)
      std::memcpy(session->block->record, bound, size < kRecordSize ? size : kRecordSize);
  }
  if (session->resources && session->resources->sheet_callback && session->resources->sheet_context) {
    auto callback = reinterpret_cast<ui::PFNCOMPROPSHEET>(session->resources->sheet_callback);
    callback(session->resources->sheet_context, ui::CPSFUNC_SET_RESULT, reinterpret_cast<ui::LPARAM>(pageHandle),
             ui::CPSUI_OK);
  }
  ui::SetWindowLongPtrW(hwnd, ui::DWLP_MSGRESULT, ui::PSNRET_NOERROR);
}

void CComPropSheet::OnDestroy() {
  if (!ownsCurrentSettingsWindow || !session || !session->currentSettingsCtl) return;
  session->currentSettingsCtl->Destroy();
  // The page and window hooks come with the current-settings window.
}

void CComPropSheet::OnUser(ui::WPARAM w, ui::LPARAM) {
  if (w == 1 && session && session->currentSettingsCtl) session->currentSettingsCtl->Send(ui::WM_USER, 1, 0);
}
