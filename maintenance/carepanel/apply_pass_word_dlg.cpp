/*
 * Asks for the clear code in a modal dialog and reports whether it was accepted.
 * CMaintenanceDlg::AskAccessCode lends the address of a local byte to DoModal, which keeps it in
 * m_pResult. OnBnClickedOk sets that byte to 1 once IsClearAccessCode accepts the typed text, and
 * the caller reads it after the dialog has closed. The answer is taken from the byte, not from
 * DoModal's return value.
 */
#include "maintenance/carepanel/apply_pass_word_dlg.h"

#include <memory>
#include <string>

#include "common/maker_brand.h"
#include "maintenance/carepanel/maintenance_dlg.h"
#include "common/access_code_hash.h"
#include "maintenance/uikit/control_utils.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

// The delivered codes as "<salt hex>:<hash hex>" (the salt is the ASCII
// text "ZEL-clear-code-brand" or "ZEL-clear-code").
constexpr const char* kDeliveredBrandCode =
    "5a454c2d636c6561722d636f64652d6272616e64:e649c8a70ade39b7021ad393ba06c70ee8d698c8f6697a09c8874792a86a4610";
constexpr const char* kDeliveredCode =
    "5a454c2d636c6561722d636f6465:43274a9a919484ed7c301126856c657b0308257b422371ca4131bde7afdf066a";

}  // namespace

bool IsClearAccessCode(const std::u16string& text) {
  if (text.empty()) return false;
  return ZELUtilIsMakerBrand() ? AccessCodeMatches(text, kClearCodeBrandValue, kDeliveredBrandCode)
                               : AccessCodeMatches(text, kClearCodeValue, kDeliveredCode);
}

CApplyPassWordDlg::CApplyPassWordDlg(ui::CWnd* parent)
    : CNvfDialog(zel::uikit::ApplyAll, kApplyPassWordTemplate, parent) {}

ui::INT_PTR CApplyPassWordDlg::DoModal(std::uint8_t* result) {
  m_pResult = result;
  // Cleared before the dialog runs, so that Cancel, which does not write it, leaves 0.
  if (m_pResult) *m_pResult = 0;
  return CNvfDialog::DoModal();
}

void CApplyPassWordDlg::PreApplyResources() {
  SetWindowText(u"DialogPassWord");
  m_Text.SetWindowText(u"PassWordText");
  m_Edit.SetWindowText(u"PassWordEdit");
  m_Ok.SetWindowText(u"BtnOK");
  m_Cancel.SetWindowText(u"BtnCancel");
}

ui::BOOL CApplyPassWordDlg::OnInitDialog() {
  m_Text.SubclassDlgItem(kIdApplyPassWordText, this);
  m_Edit.SubclassDlgItem(kIdApplyPassWordEdit, this);
  m_Ok.SubclassDlgItem(kIdApplyPassWordOk, this);
  m_Cancel.SubclassDlgItem(kIdApplyPassWordCancel, this);
  CNvfDialog::OnInitDialog();
  SetWindowText(GetWindowText() + u"  [P0014]");
  m_Edit.SendMessage(ui::EM_SETLIMITTEXT, 16, 0);
  m_Edit.SetWindowText(u"");
  zel::uikit::CenterEditTextVertically(m_Edit.m_hWnd);
  m_Edit.SetFocus();
  // FALSE keeps the focus set just above; with TRUE the dialog manager would give it to a control
  // of its own choice.
  return ui::FALSE;
}

ui::BOOL CApplyPassWordDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  // The high word is the notification code and 0 is a button click, so notifications such as a
  // change in the entry go on to the base class.
  if ((w >> 16) == 0) {
    switch (static_cast<int>(w & 0xFFFF)) {
      case kIdApplyPassWordOk: OnBnClickedOk(); return ui::TRUE;
      case kIdApplyPassWordCancel: EndDialog(ui::IDCANCEL); return ui::TRUE;
      default: break;
    }
  }
  return CNvfDialog::OnCommand(w, l);
}

void CApplyPassWordDlg::OnBnClickedOk() {
  ZEL_TRACE_IN("CApplyPassWordDlg::OnBnClickedOk");
  std::u16string text = m_Edit.GetWindowText();
  if (text.size() > 15) text.resize(15);
  if (text.empty()) return;
  if (IsClearAccessCode(text)) {
    if (m_pResult) *m_pResult = 1;
    EndDialog(ui::IDOK);
    return;
  }
  m_Edit.SetWindowText(u"");
  m_Edit.SetFocus();
}

bool CMaintenanceDlg::AskAccessCode() {
  std::uint8_t accepted = 0;
  try {
    auto dialog = std::make_unique<CApplyPassWordDlg>(this);
    dialog->DoModal(&accepted);
  } catch (...) {
    // An exception counts as a refusal, whatever the byte holds by then.
    return false;
  }
  return accepted == 1;
}

}  // namespace carepanel
