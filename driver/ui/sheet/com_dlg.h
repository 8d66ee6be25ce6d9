#pragma once
// Bases of the driver's modal dialogs (CComDlg) and property pages
// (CComPropSheet). A dialog keeps a snapshot of the settings record from
// its start: OK keeps what it changed on the live settings, Cancel writes
// the snapshot back. Each class's static dialog procedure makes its object
// at WM_INITDIALOG, keeps it in DWLP_USER and frees it at WM_DESTROY.
#include <cstdint>
#include <new>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/property_sheet.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_types.h"

class CSheetSession;
class CComTip;

class CComDlg {
 public:
  CComDlg() = default;
  virtual ~CComDlg();
  CComDlg(const CComDlg&) = delete;
  CComDlg& operator=(const CComDlg&) = delete;

  virtual void OnInitDialog(zel::ui::HWND hwnd, CSheetSession* session);
  virtual void HideTip();
  virtual void OnThemeChanged();
  virtual void OnNotify(zel::ui::NMHDR* header, int flag);
  virtual void OnNcHitTest(zel::ui::LPARAM);
  virtual void OnActivate(zel::ui::WPARAM w);
  virtual void OnHelp();
  virtual void EndWithResult(zel::ui::INT_PTR result);
  virtual void OnOK();
  virtual void CancelWithResult(zel::ui::INT_PTR result);
  virtual void OnCancel();
  virtual void OnInitDone() {}
  virtual void OnCommit() {}
  virtual void OnRollback() {}

  // The routing of the messages a class leaves to the base.
  zel::ui::INT_PTR OnMessage(zel::ui::UINT message, zel::ui::WPARAM w, zel::ui::LPARAM l);

  zel::ui::HWND hwnd = nullptr;
  CSheetSession* session = nullptr;
  std::uint8_t* snapshot = nullptr;  // 1208 bytes
  int templateId = 0;
  // The window's hover hints.
  CComTip* tip = nullptr;

 protected:
  void RestoreSnapshot();
};

class CComPropSheet : public CComDlg {
 public:
  // The page record (PROPSHEETPAGEW*) arrives as the session argument's
  // place: its lParam is the session.
  void OnInitPage(zel::ui::HWND hwnd, const zel::ui::PROPSHEETPAGEW* page);
  void OnNotify(zel::ui::NMHDR* header, int flag) override;
  virtual void OnDestroy();
  virtual void OnUser(zel::ui::WPARAM w, zel::ui::LPARAM l);

  void* pageHandle = nullptr;
  int ownsCurrentSettingsWindow = 0;

 protected:
  void Apply();
};

// The object a window keeps, or null.
template <typename T>
T* DialogObject(zel::ui::HWND hwnd) {
  return reinterpret_cast<T*>(zel::ui::GetWindowLongPtrW(hwnd, zel::ui::DWLP_USER));
}

// The common part of a modal dialog's static procedure: make the object at
// WM_INITDIALOG, free it at WM_DESTROY; answers the object (null when none).
template <typename T>
T* DialogObjectFor(zel::ui::HWND hwnd, zel::ui::UINT message, int template_id) {
  if (message == zel::ui::WM_INITDIALOG) {
    T* object = new (std::nothrow) T();
    if (!object) return nullptr;
    object->templateId = template_id;
    zel::ui::SetWindowLongPtrW(hwnd, zel::ui::DWLP_USER, reinterpret_cast<zel::ui::LONG_PTR>(object));
    return object;
  }
  return DialogObject<T>(hwnd);
}

// The start and end of a modal dialog's object: WM_INITDIALOG runs its
// OnInitDialog with the session argument, WM_DESTROY frees it. True when
// the message was one of the two.
template <typename T>
bool HandleDialogLifetime(T* dialog, zel::ui::HWND hwnd, zel::ui::UINT message, zel::ui::LPARAM l) {
  if (message == zel::ui::WM_INITDIALOG) {
    dialog->OnInitDialog(hwnd, reinterpret_cast<CSheetSession*>(l));
    return true;
  }
  if (message == zel::ui::WM_DESTROY) {
    delete dialog;
    zel::ui::SetWindowLongPtrW(hwnd, zel::ui::DWLP_USER, 0);
    return true;
  }
  return false;
}

// The OK, Cancel (and IDCANCEL) and Help buttons of a dialog; true when id
// was one of them.
bool RouteDialogButtons(CComDlg* dialog, int id, int ok, int cancel, int help);
