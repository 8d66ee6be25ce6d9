#pragma once
// The class library's property sheet and pages. A page is a dialog object
// bound to the page window the sheet makes when it first shows it; the
// sheet's notifications become its virtual functions. The sheet object is
// bound to the sheet's window: modeless through Create (no Apply, no
// Help), its pages in the order added.
#include <string>
#include <vector>

#include "platform/ui/classlib/dialog_object.h"
#include "platform/ui/dialogs/property_sheet.h"

namespace zel::ui {

class CPropertySheet;

class CPropertyPage : public CDialog {
 public:
  // The template of the resource instance (or of `instance`).
  explicit CPropertyPage(UINT template_id, HINSTANCE instance = nullptr);
  ~CPropertyPage() override;

  // PSN_SETACTIVE: FALSE keeps the page from showing.
  virtual BOOL OnSetActive() { return TRUE; }
  // PSN_KILLACTIVE: FALSE keeps the page.
  virtual BOOL OnKillActive() { return TRUE; }
  // PSN_APPLY with OK: OnOK; PSN_RESET: OnCancel.
  void OnOK() override {}
  void OnCancel() override {}
  BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result) override;
  // The sheet's dialog keys (Enter, Esc) are the sheet's: a page leaves
  // them to it.
  BOOL PreTranslateMessage(MSG* msg) override;

  PROPSHEETPAGEW m_psp;
  CPropertySheet* Sheet() const { return sheet_; }

 private:
  friend class CPropertySheet;
  static INT_PTR PageProc(HWND h, UINT m, WPARAM w, LPARAM l);
  HPROPSHEETPAGE Made();
  HPROPSHEETPAGE handle_ = nullptr;
  CPropertySheet* sheet_ = nullptr;
  UINT template_id_ = 0;
  HINSTANCE instance_ = nullptr;
};

class CPropertySheet : public CWnd {
 public:
  explicit CPropertySheet(const std::u16string& caption, CWnd* parent = nullptr);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(const CPropertyPage* page) const;
  // The modeless sheet: PSH_MODELESS, no Apply and no Help; style and
  // extended style are added to the sheet window's.
  BOOL Create(CWnd* parent = nullptr, DWORD style = 0, DWORD exstyle = 0);
  BOOL SetActivePage(int index);
  HWND GetTabControl() const;
  CPropertyPage* GetActivePage() const;

  virtual BOOL OnInitDialog();
  // The sheet's dialog keys over its pages' controls too.
  BOOL PreTranslateMessage(MSG* msg) override;

  std::u16string m_strCaption;
  CWnd* m_pParentWnd = nullptr;

 protected:
  ZEL_DECLARE_MESSAGE_MAP()
  LRESULT HandleInitDialog(WPARAM w, LPARAM l);

 private:
  std::vector<CPropertyPage*> pages_;
  DWORD style_ = 0, exstyle_ = 0;
};

}  // namespace zel::ui
