#include "platform/ui/classlib/property_sheet_object.h"

#include <algorithm>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::ui {

CPropertyPage::CPropertyPage(UINT template_id, HINSTANCE instance)
    : CDialog(template_id, nullptr), template_id_(template_id), instance_(instance) {
  m_psp.pszTemplate = MAKEINTRESOURCEW(template_id);
  m_psp.pfnDlgProc = &CPropertyPage::PageProc;
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
}

CPropertyPage::~CPropertyPage() {
  if (handle_ != nullptr) DestroyPropertySheetPage(handle_);
}

HPROPSHEETPAGE CPropertyPage::Made() {
  if (handle_ == nullptr) {
    m_psp.hInstance = instance_ != nullptr ? instance_ : GetResourceInstance();
    handle_ = CreatePropertySheetPageW(&m_psp);
  }
  return handle_;
}

// The page window's own procedure: it binds the object at WM_INITDIALOG
// and lets the object's map take everything from then on.
INT_PTR CPropertyPage::PageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_INITDIALOG) return FALSE;
  const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(l);
  auto* page = psp != nullptr ? reinterpret_cast<CPropertyPage*>(psp->lParam) : nullptr;
  if (page == nullptr || page->m_hWnd != nullptr || !page->SubclassWindow(h)) return FALSE;
  (void)w;
  return page->OnInitDialog();
}

BOOL CPropertyPage::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CPropertySheet::PreTranslateMessage(MSG* msg) { return m_hWnd != nullptr && IsDialogMessageW(m_hWnd, msg); }

BOOL CPropertyPage::OnNotify(WPARAM w, LPARAM l, LRESULT* result) {
  const auto* n = reinterpret_cast<const PSHNOTIFY*>(l);
  if (n != nullptr && n->hdr.hwndFrom == (GetParent() != nullptr ? GetParent()->m_hWnd : nullptr)) {
    LRESULT r = 0;
    switch (n->hdr.code) {
      case PSN_SETACTIVE: r = OnSetActive() ? 0 : -1; break;
      case PSN_KILLACTIVE: r = OnKillActive() ? FALSE : TRUE; break;
      case PSN_APPLY:
        OnOK();
        r = PSNRET_NOERROR;
        break;
      case PSN_RESET: OnCancel(); break;
      default: return CDialog::OnNotify(w, l, result);
    }
    SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, r);
    *result = r;
    return TRUE;
  }
  return CDialog::OnNotify(w, l, result);
}

ZEL_BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
  MapMessage<&ThisClass::HandleInitDialog>(WM_INITDIALOG),
ZEL_END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(const std::u16string& caption, CWnd* parent)
    : m_strCaption(caption), m_pParentWnd(parent) {}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* page) {
  if (page == nullptr) return;
  page->sheet_ = this;
  pages_.push_back(page);
}

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  pages_[static_cast<std::size_t>(index)]->sheet_ = nullptr;
  pages_.erase(pages_.begin() + index);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
  const auto it = std::find(pages_.begin(), pages_.end(), page);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exstyle) {
  if (m_hWnd != nullptr || pages_.empty()) return FALSE;
  if (parent != nullptr) m_pParentWnd = parent;
  style_ = style;
  exstyle_ = exstyle;
  std::vector<HPROPSHEETPAGE> handles;
  for (CPropertyPage* p : pages_) {
    HPROPSHEETPAGE h = p->Made();
    if (h == nullptr) return FALSE;
    handles.push_back(h);
  }
  PROPSHEETHEADERW header;
  header.dwFlags = PSH_MODELESS | PSH_NOAPPLYNOW;
  header.hwndParent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
  header.pszCaption = m_strCaption.c_str();
  header.nPages = static_cast<UINT>(handles.size());
  header.phpage = handles.data();
  INT_PTR r;
  {
    CreationHook hook(this);
    r = PropertySheetW(&header);
  }
  if (r == -1 || r == 0) {
    if (m_hWnd != nullptr) Detach();
    return FALSE;
  }
  return m_hWnd != nullptr;
}

LRESULT CPropertySheet::HandleInitDialog(WPARAM, LPARAM) {
  const LRESULT r = Default();
  if (style_ != 0 || exstyle_ != 0) {
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) | static_cast<LONG_PTR>(style_));
    SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | static_cast<LONG_PTR>(exstyle_));
  }
  OnInitDialog();
  return r;
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

BOOL CPropertySheet::SetActivePage(int index) {
  return m_hWnd != nullptr && SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(index), 0) != 0;
}

HWND CPropertySheet::GetTabControl() const {
  return m_hWnd != nullptr ? reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL)) : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  if (m_hWnd == nullptr) return nullptr;
  HWND h = reinterpret_cast<HWND>(SendMessage(PSM_GETCURRENTPAGEHWND));
  for (CPropertyPage* p : pages_)
    if (p->m_hWnd == h && h != nullptr) return p;
  return nullptr;
}

}  // namespace zel::ui
