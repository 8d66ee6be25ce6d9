/*
 * Asks the user for a correction name and passes it to the delegate that Owner() finds. OnOK has
 * the delegate check the text while the dialog is still open: a refused name returns the focus to
 * the edit field, an accepted one closes the window. Destroying the window deletes the object, so
 * OnOK and OnCancel first copy what they still need into local variables.
 */
#include "maintenance/pages/calibration/correction_name_dlg.h"

#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace carepanel {

namespace ui = zel::ui;

CCorrectionNameDlg::CCorrectionNameDlg(std::int32_t printer, ui::CWnd* owner)
    : CModalBase(kCorrectionNameTemplate, static_cast<unsigned>(printer), owner), m_pOwnerWnd(owner) {}

// The window given at construction: a page is a child window, and the
// window's own parent is then the page's top-level window, no delegate.
CCorrectionNameDlg::IDelegate* CCorrectionNameDlg::Owner() {
  // A living owner window that does not implement IDelegate gives null here; the parent is then
  // not tried.
  if (m_pOwnerWnd && ui::IsWindow(m_pOwnerWnd->m_hWnd)) return dynamic_cast<IDelegate*>(m_pOwnerWnd);
  const ui::HWND parent = ui::GetParent(m_hWnd);
  return parent ? dynamic_cast<IDelegate*>(ui::CWnd::FromHandlePermanent(parent)) : nullptr;
}

void CCorrectionNameDlg::PreApplyResources() {
  SetWindowText(u"DialogCorrectionName");
  const struct {
    int id;
    const char16_t* key;
  } keys[] = {{kIdCorrectionNameMessage, u"StrMessage"},
              {kIdCorrectionNameEdit, u"EdtCorrectinName"},
              {ui::IDOK, u"BtnOK"},
              {ui::IDCANCEL, u"BtnCancel"}};
  for (const auto& k : keys)
    if (ui::CWnd* item = GetDlgItem(k.id)) item->SetWindowText(k.key);
}

ui::BOOL CCorrectionNameDlg::OnInitDialog() {
  const struct {
    int id;
    ui::CWnd* control;
  } members[] = {{kIdCorrectionNameMessage, &m_Message},
                 {kIdCorrectionNameEdit, &m_Name},
                 {ui::IDOK, &m_OK},
                 {ui::IDCANCEL, &m_Cancel}};
  for (const auto& m : members)
    if (ui::CWnd* item = GetDlgItem(m.id); item && !ui::CWnd::FromHandlePermanent(item->m_hWnd))
      m.control->SubclassWindow(item->m_hWnd);
  CModalBase::OnInitDialog();
  SetWindowText(GetWindowText() + u"  [P0017]");
  m_Name.SendMessage(ui::EM_LIMITTEXT, kCorrectionNameChars, 0);
  // Clears the resource text that PreApplyResources gave the field, so that it cannot be taken for
  // a name.
  m_Name.SetWindowText(u"");
  return ui::TRUE;
}

void CCorrectionNameDlg::OnOK() {
  const std::u16string name = m_Name.GetWindowText();
  IDelegate* owner = Owner();
  if (!owner) {
    ZEL_TRACE_MSG("CCorrectionNameDlg::OnOK", "IDelegate error : code = %d", -1999);
    return;
  }
  if (owner->IsValidCorrectionName(name, this)) {
    DestroyWindow();  // deletes this dialog
    owner->CommitCorrectionName(name);
    return;
  }
  // TRUE says that the first argument is a window handle, not a previous/next switch. Unlike a
  // bare SetFocus, this message also keeps the default button right.
  SendMessage(ui::WM_NEXTDLGCTL, reinterpret_cast<ui::WPARAM>(m_Name.m_hWnd), ui::TRUE);
}

void CCorrectionNameDlg::OnCancel() {
  // Looked up first, because Owner() reads members that are gone after DestroyWindow.
  IDelegate* owner = Owner();
  DestroyWindow();  // deletes this dialog
  if (owner) owner->CancelCorrectionName();
}

}  // namespace carepanel
