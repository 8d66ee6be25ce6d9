#pragma once
// The class library's window objects: a C++ object bound to a window
// handle (a permanent map per process, temporary objects for handles
// nobody bound), made by CreateEx or bound to an existing window by
// subclassing, with message maps, reflection of control notifications to
// the control's own object and PreTranslateMessage in every loop of the
// layer.
#include <string>

#include "platform/ui/classlib/message_map.h"
#include "platform/ui/classlib/runtime_class.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/window_types.h"

namespace zel::ui {

class CWnd : public CObject {
  ZEL_DECLARE_DYNCREATE(CWnd)

 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return GetSafeHwnd(); }

  // The object bound to the handle, or a temporary one (kept by the thread
  // until DeleteTempMap); null for null.
  static CWnd* FromHandle(HWND hwnd);
  // Only objects bound by Attach, SubclassWindow or creation.
  static CWnd* FromHandlePermanent(HWND hwnd);
  static void DeleteTempMap();

  // Binding without taking the procedure; FALSE when the handle is bound.
  BOOL Attach(HWND hwnd);
  HWND Detach();
  // Binding and taking the window's procedure (PreSubclassWindow first);
  // the old procedure stays the default one.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  virtual BOOL CreateEx(DWORD exstyle, const char16_t* cls, const char16_t* text, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* param = nullptr);
  virtual BOOL Create(const char16_t* cls, const char16_t* text, DWORD style, const RECT& rect, CWnd* parent,
                      UINT id);
  virtual BOOL DestroyWindow();

  // Message handling: WindowProc gives the message to OnWndMsg (reflection,
  // commands, notifications, the message map) and what that leaves to
  // DefWindowProc, which is the procedure the object took over, or the
  // layer's default one.
  virtual LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l);
  virtual LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l);
  virtual BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
  virtual BOOL OnCommand(WPARAM w, LPARAM l);
  virtual BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result);
  // A message its parent reflected to it; TRUE when it was taken here.
  virtual BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
  virtual void PreSubclassWindow();
  // After the window has gone and the object is unbound.
  virtual void PostNcDestroy();
  // The message being handled, passed to DefWindowProc.
  LRESULT Default();
  static const MSG* GetCurrentMessage();

  // Plain wrappers of the layer's functions.
  LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const;
  BOOL PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const;
  // To every child (deep: every descendant), children before grandchildren
  // of the next child.
  void SendMessageToDescendants(UINT msg, WPARAM w = 0, LPARAM l = 0, BOOL deep = TRUE) const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  CWnd* GetTopLevelParent() const;
  void SetWindowText(const std::u16string& text);
  std::u16string GetWindowText() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT swp_flags = 0);
  BOOL ShowWindow(int cmd);
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsWindowVisible() const;
  BOOL MoveWindow(const RECT& r, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
  void GetClientRect(RECT* r) const;
  void GetWindowRect(RECT* r) const;
  void ScreenToClient(RECT* r) const;
  void ClientToScreen(RECT* r) const;
  void Invalidate(BOOL erase = TRUE);
  void UpdateWindow();
  CWnd* SetFocus();
  static CWnd* GetFocus();
  void SetFont(HFONT font, BOOL redraw = TRUE);
  HFONT GetFont() const;
  UINT_PTR SetTimer(UINT_PTR id, UINT ms);
  BOOL KillTimer(UINT_PTR id);
  void CheckRadioButton(int first, int last, int id);
  // The checked button among first..last; 0 when none.
  int GetCheckedRadioButton(int first, int last) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  BOOL IsChild(const CWnd* wnd) const;
  // Tooltips for the window's children through the thread's tooltip
  // control: each child a tool by window whose text is asked of this window
  // by TTN_NEEDTEXTW (message-map entries of ID 0 get it for every tool).
  // A child made later becomes a tool when the pointer first moves over
  // it in a loop of the layer (PreTranslateMessage's walk).
  BOOL EnableToolTips(BOOL enable = TRUE);
  // The thread's tooltip control; null before EnableToolTips.
  static HWND GetThreadToolTip();

  // The window a pop-up of `parent` is to be owned by: the first window
  // that is not a child, from `parent` or else the thread's main window.
  static HWND GetSafeOwner(CWnd* parent);

  virtual const MessageMap* GetMessageMap() const { return ThisMessageMap(); }

 protected:
  static const MessageMap* ThisMessageMap();
  // The reflected entries of this object's map for the message.
  BOOL ReflectChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result);

  WNDPROC super_ = nullptr;

 private:
  friend LRESULT StandardWindowProc(HWND, UINT, WPARAM, LPARAM);
  friend struct CreationHook;
  void Bind(HWND hwnd);
  void Unbind();
};

// The procedure every object-bound window has.
LRESULT StandardWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);

// The next window made on this thread (by CreateWindowExW or the dialog
// manager) is bound to the object before its first message. For code that
// makes windows of objects through the layer's own functions.
struct CreationHook {
  explicit CreationHook(CWnd* wnd);
  ~CreationHook();
  CreationHook(const CreationHook&) = delete;
  CreationHook& operator=(const CreationHook&) = delete;
};

// The calling thread's main window (the safe owner of its pop-ups).
CWnd* GetThreadMainWnd();
void SetThreadMainWnd(CWnd* wnd);

// PreTranslateMessage of the message's window, then of each parent up to
// its top-level window; TRUE when one took it. The class library runs it
// for every message of the layer's modal loops (a WH_MSGFILTER hook on
// each thread that has objects) and of its own loop.
BOOL WalkPreTranslateTree(MSG* msg);
// The class library's loop: until WM_QUIT, whose code it answers.
int RunMessageLoop();
// One message of it; FALSE for WM_QUIT.
BOOL PumpMessage();

// The bundle that dialogs find their templates in (null: none).
void SetResourceInstance(HINSTANCE instance);
HINSTANCE GetResourceInstance();

}  // namespace zel::ui
