/*
 * Runs the modal access-code prompt and writes the level of a matching code into the caller's
 * integer. DoModal puts the picker's resource bundle in place for the template lookup and
 * OnInitDialog gives the former one back. OnBnClickedOk then either ends the dialog with IDOK or
 * empties the edit for another try.
 */
#include "maintenance/devicepicker/pass_word_dlg.h"

#include <memory>
#include <new>
#include <string>

#include "maintenance/devicepicker/access_code.h"
#include "maintenance/devicepicker/picker_common.h"
#include "platform/module_loader.h"
#include "platform/trace.h"
#include "platform/ui/classlib/gdi_wrappers.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace devicepicker {

namespace ui = zel::ui;

CPassWordDlg::CPassWordDlg(std::int32_t* level) : CNvfDialog(kSkinFamily, kPassWordTemplate, nullptr), m_pLevel(level) {}

ui::INT_PTR CPassWordDlg::DoModal() {
  PickerResourceScope scope;
  // The scope lives on this stack frame, so the pointer is valid just for the modal loop and is
  // cleared right after it.
  scope_ = &scope;
  const ui::INT_PTR result = CNvfDialog::DoModal();
  scope_ = nullptr;
  return result;
}

void CPassWordDlg::PreApplyResources() {
  SetWindowText(u"DialogPassWord");
  m_Text.SetWindowText(u"PassWordText");
  m_Edit.SetWindowText(u"PassWordEdit");
  m_Ok.SetWindowText(u"BtnOK");
  m_Cancel.SetWindowText(u"BtnCancel");
}

ui::BOOL CPassWordDlg::OnInitDialog() {
  if (scope_) scope_->Restore();
  m_Text.SubclassDlgItem(kIdPassWordText, this);
  m_Edit.SubclassDlgItem(kIdPassWordEdit, this);
  m_Ok.SubclassDlgItem(kIdPassWordOk, this);
  m_Cancel.SubclassDlgItem(kIdPassWordCancel, this);
  CNvfDialog::OnInitDialog();
  SetWindowText(GetWindowText() + u"  [P0014]");
  m_Edit.SendMessage(ui::EM_SETLIMITTEXT, 16, 0);
  m_Edit.SetWindowText(u"");
  // The text sits in the middle of the edit's height.
  ui::RECT client{};
  m_Edit.GetClientRect(&client);
  ui::CClientDC dc(&m_Edit);
  const ui::HGDIOBJ old = dc.SelectObject(m_Edit.GetFont());
  const int height = dc.GetTextExtent(u"SizeFont").cy;
  dc.SelectObject(old);
  ui::RECT format = client;
  // With an edit 40 high and text 16 high, top is (40 - 16) / 2 = 12 and bottom is 28.
  format.top = (client.bottom - client.top - height) / 2;
  format.bottom = format.top + height;
  m_Edit.SendMessage(ui::EM_SETRECT, 0, reinterpret_cast<ui::LPARAM>(&format));
  m_Edit.SetFocus();
  // FALSE tells the dialog manager that the focus was set here, so it does not move it to the
  // first control.
  return ui::FALSE;
}

ui::BOOL CPassWordDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if ((w >> 16) == 0) {
    switch (static_cast<int>(w & 0xFFFF)) {
      case kIdPassWordOk: OnBnClickedOk(); return ui::TRUE;
      case kIdPassWordCancel: EndDialog(ui::IDCANCEL); return ui::TRUE;
      default: break;
    }
  }
  return CNvfDialog::OnCommand(w, l);
}

void CPassWordDlg::OnBnClickedOk() {
  std::u16string text = m_Edit.GetWindowText();
  if (text.size() > 15) text.resize(15);
  if (text.empty()) return;
  const int level = LevelOfAccessCode(text);
  if (level != 0) {
    if (m_pLevel) *m_pLevel = level;
    EndDialog(ui::IDOK);
    return;
  }
  // Level 0 means no code matched; the dialog stays open and the caller's level is untouched.
  m_Edit.SetWindowText(u"");
  m_Edit.SetFocus();
}

}  // namespace devicepicker

extern "C" ZEL_EXPORT std::int32_t DispPassWordDlg(std::int32_t* level) {
  try {
    auto dlg = std::make_unique<devicepicker::CPassWordDlg>(level);
    return static_cast<std::int32_t>(dlg->DoModal());
  } catch (...) {
    // Exceptions must not cross the C interface. 2 is the value of IDCANCEL, so the caller sees a
    // cancelled dialog.
    return 2;
  }
}
