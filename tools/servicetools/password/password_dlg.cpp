#include "tools/servicetools/password/password_dlg.h"

#include "platform/trace.h"
#include "tools/servicetools/message/bu_message.h"
#include "tools/servicetools/password/access_codes.h"

namespace ui = zel::ui;

CPasswordDlg::CPasswordDlg(int mode, ui::CWnd* parent, const SPasswordTemplate& layout)
    : CNvfDialog(zel::uikit::ApplyAll, layout.id, parent), mode_(mode), layout_(layout) {}

void CPasswordDlg::PreApplyResources() {
  SetWindowText(u"PnlPassword");
  title_.SetWindowText(u"StcPasswordTitle");
  edit_.SetWindowText(u"EdtPassword");
  ok_.SetWindowText(u"BtnOk");
  cancel_.SetWindowText(u"BtnCancel");
}

ui::BOOL CPasswordDlg::OnInitDialog() {
  title_.SubclassDlgItem(layout_.title, this);
  edit_.SubclassDlgItem(layout_.edit, this);
  ok_.SubclassDlgItem(layout_.ok, this);
  cancel_.SubclassDlgItem(layout_.cancel, this);
  CNvfDialog::OnInitDialog();
  edit_.SetWindowText(u"");
  edit_.SetFocus();
  return ui::FALSE;
}

ui::BOOL CPasswordDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if ((w >> 16) == 0) {
    const int id = static_cast<int>(w & 0xFFFF);
    if (id == layout_.ok) {
      OnBnClickedOk();
      return ui::TRUE;
    }
    if (id == layout_.cancel) {
      EndDialog(ui::IDCANCEL);
      return ui::TRUE;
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
