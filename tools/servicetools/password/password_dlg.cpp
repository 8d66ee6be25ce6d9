#include "tools/servicetools/password/password_dlg.h"

#include "platform/trace.h"
#include "tools/servicetools/message/bu_message.h"
#include "tools/servicetools/password/access_codes.h"

namespace ui = zel::ui;

CPasswordDlg::CPasswordDlg(int mode, ui::CWnd* parent)
    : CNvfDialog(zel::uikit::ApplyAll, kPasswordTemplate, parent), mode_(mode) {}

void CPasswordDlg::PreApplyResources() {
  SetWindowText(u"PnlPassword");
  title_.SetWindowText(u"StcPasswordTitle");
  edit_.SetWindowText(u"EdtPassword");
  ok_.SetWindowText(u"BtnOk");
  cancel_.SetWindowText(u"BtnCancel");
}

ui::BOOL CPasswordDlg::OnInitDialog() {
  title_.SubclassDlgItem(kIdPasswordTitle, this);
  edit_.SubclassDlgItem(kIdPasswordEdit, this);
  ok_.SubclassDlgItem(kIdPasswordOk, this);
  cancel_.SubclassDlgItem(kIdPasswordCancel, this);
  CNvfDialog::OnInitDialog();
  edit_.SetWindowText(u"");
  edit_.SetFocus();
  return ui::FALSE;
}

ui::BOOL CPasswordDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if ((w >> 16) == 0) {
    switch (static_cast<int>(w & 0xFFFF)) {
      case kIdPasswordOk: OnBnClickedOk(); return ui::TRUE;
      case kIdPasswordCancel: EndDialog(ui::IDCANCEL); return ui::TRUE;
      default: break;
    }
  }
  return CNvfDialog::OnCommand(w, l);
}

void CPasswordDlg::OnBnClickedOk() {
  std::u16string text = edit_.GetWindowText();
  const bool accepted = AccessCodeAccepted(mode_, text);
  text.assign(text.size(), u'\0');
  if (accepted) {
    EndDialog(ui::IDOK);
    return;
  }
  CBUMessage::Instance().Error(u"ErrorPasswordMismatch", false);
  edit_.SetWindowText(u"");
  edit_.SetFocus();
}
