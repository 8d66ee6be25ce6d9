#pragma once
// The class library's dialog: a CWnd bound to a dialog made from a template
// of the resource instance (or given bytes), modal or modeless, with data
// exchange between members and controls.
#include <cstddef>
#include <string>

#include "platform/ui/classlib/wnd.h"

namespace zel::ui {

class CDataExchange {
 public:
  CDataExchange(CWnd* dlg, BOOL save) : m_pDlgWnd(dlg), m_bSaveAndValidate(save) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  // The control of the ID; null (and the exchange failed) when there is none.
  HWND PrepareCtrl(int id);
  void Fail() { failed_ = true; }
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

// Binds the member to the control once (subclassing it).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, std::u16string& value);
// BST_* of a check box.
void DDX_Check(CDataExchange* dx, int id, int& value);

class CDialog : public CWnd {
  ZEL_DECLARE_DYNAMIC(CDialog)

 public:
  CDialog() = default;
  explicit CDialog(UINT template_id, CWnd* parent = nullptr);
  CDialog(const char16_t* template_name, CWnd* parent);

  // Modeless, from the template named at construction or here.
  BOOL Create(UINT template_id, CWnd* parent = nullptr);
  BOOL Create(const char16_t* template_name, CWnd* parent = nullptr);
  BOOL CreateIndirect(const void* tmpl, std::size_t bytes, CWnd* parent = nullptr, HINSTANCE instance = nullptr);
  // Modal: the result of EndDialog, -1 when the dialog could not be made.
  virtual INT_PTR DoModal();
  // The bytes DoModal uses instead of the template name.
  void InitModalIndirect(const void* tmpl, std::size_t bytes, CWnd* parent = nullptr);
  void EndDialog(int result);

  // Data exchange first; TRUE: the dialog manager focuses the first tab stop.
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange* dx);
  BOOL UpdateData(BOOL save = TRUE);
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* msg) override;

  const char16_t* m_lpszTemplateName = nullptr;
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;

 protected:
  ZEL_DECLARE_MESSAGE_MAP()
  LRESULT HandleInitDialog(WPARAM w, LPARAM l);

 private:
  const void* indirect_ = nullptr;
  std::size_t indirect_bytes_ = 0;
};

}  // namespace zel::ui
