#include "platform/ui/classlib/dialog_object.h"

#include <vector>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

INT_PTR ObjectDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

bool FindTemplate(HINSTANCE instance, const char16_t* name, const void** bytes, std::size_t* size) {
  std::span<const std::uint8_t> data;
  if (!FindDialogTemplate(instance, name, &data)) return false;
  *bytes = data.data();
  *size = data.size();
  return true;
}

}  // namespace

ZEL_IMPLEMENT_DYNAMIC(CDialog, CWnd)

ZEL_BEGIN_MESSAGE_MAP(CDialog, CWnd)
  MapMessage<&ThisClass::HandleInitDialog>(WM_INITDIALOG),
  MapCommand<&ThisClass::OnOK>(IDOK),
  MapCommand<&ThisClass::OnCancel>(IDCANCEL),
ZEL_END_MESSAGE_MAP()

HWND CDataExchange::PrepareCtrl(int id) {
  HWND h = GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (h == nullptr) Fail();
  return h;
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd != nullptr) return;
  HWND h = dx->PrepareCtrl(id);
  if (h == nullptr || !control.SubclassWindow(h)) dx->Fail();
}

void DDX_Text(CDataExchange* dx, int id, std::u16string& value) {
  HWND h = dx->PrepareCtrl(id);
  if (h == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    value = GetWindowTextString(h);
  } else {
    SetWindowTextW(h, value.c_str());
  }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND h = dx->PrepareCtrl(id);
  if (h == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    value = static_cast<int>(SendMessageW(h, BM_GETCHECK, 0, 0));
  } else {
    SendMessageW(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

CDialog::CDialog(UINT template_id, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEW(template_id)), m_nIDHelp(template_id), m_pParentWnd(parent) {}

CDialog::CDialog(const char16_t* template_name, CWnd* parent)
    : m_lpszTemplateName(template_name), m_pParentWnd(parent) {}

BOOL CDialog::Create(UINT template_id, CWnd* parent) {
  if (m_nIDHelp == 0) m_nIDHelp = template_id;
  return Create(MAKEINTRESOURCEW(template_id), parent);
}

BOOL CDialog::Create(const char16_t* template_name, CWnd* parent) {
  m_lpszTemplateName = template_name;
  const void* bytes = nullptr;
  std::size_t size = 0;
  HINSTANCE instance = GetResourceInstance();
  if (!FindTemplate(instance, template_name, &bytes, &size)) return FALSE;
  return CreateIndirect(bytes, size, parent, instance);
}

BOOL CDialog::CreateIndirect(const void* tmpl, std::size_t bytes, CWnd* parent, HINSTANCE instance) {
  if (m_hWnd != nullptr) return FALSE;
  if (parent != nullptr) m_pParentWnd = parent;
  HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
  HWND h;
  {
    CreationHook hook(this);
    h = CreateDialogIndirectParamW(instance != nullptr ? instance : GetResourceInstance(), tmpl, bytes, owner,
                                   ObjectDialogProc, 0);
  }
  if (h == nullptr && m_hWnd != nullptr) Detach();
  return h != nullptr ? TRUE : FALSE;
}

void CDialog::InitModalIndirect(const void* tmpl, std::size_t bytes, CWnd* parent) {
  indirect_ = tmpl;
  indirect_bytes_ = bytes;
  if (parent != nullptr) m_pParentWnd = parent;
}

INT_PTR CDialog::DoModal() {
  if (m_hWnd != nullptr) return -1;
  const void* bytes = indirect_;
  std::size_t size = indirect_bytes_;
  HINSTANCE instance = GetResourceInstance();
  if (bytes == nullptr && !FindTemplate(instance, m_lpszTemplateName, &bytes, &size)) return -1;
  HWND owner = GetSafeOwner(m_pParentWnd);
  CreationHook hook(this);
  // The hook binds the dialog when the layer makes it inside the call.
  const INT_PTR r = DialogBoxIndirectParamW(instance, bytes, size, owner, ObjectDialogProc, 0);
  return r;
}

void CDialog::EndDialog(int result) {
  if (m_hWnd != nullptr) ::zel::ui::EndDialog(m_hWnd, result);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  Default();
  return OnInitDialog();
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL save) {
  if (m_hWnd == nullptr) return FALSE;
  CDataExchange dx(this, save);
  DoDataExchange(&dx);
  return dx.failed() ? FALSE : TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message < WM_KEYDOWN || msg->message > 0x0109) return FALSE;
  return IsDialogMessageW(m_hWnd, msg);
}

}  // namespace zel::ui
