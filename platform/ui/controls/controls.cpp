// Registration of the predefined and common control classes.
#include <mutex>

#include "platform/ui/controls/animation.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/tooltip.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/input.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/window/window.h"

namespace zel::ui {

WNDPROC ButtonWindowProc();
WNDPROC StaticWindowProc();
WNDPROC EditWindowProc();
WNDPROC ListBoxWindowProc();
WNDPROC ComboBoxWindowProc();
WNDPROC ProgressWindowProc();
WNDPROC TrackbarWindowProc();
WNDPROC UpDownWindowProc();
WNDPROC TabWindowProc();
WNDPROC TreeViewWindowProc();
WNDPROC HeaderWindowProc();
WNDPROC ListViewWindowProc();
WNDPROC TooltipWindowProc();

namespace {

void Register(const char16_t* name, WNDPROC proc, int background, unsigned cursor = IDC_ARROW, UINT style = 0) {
  WNDCLASSEXW c;
  c.style = style;
  c.lpfnWndProc = proc;
  c.lpszClassName = name;
  c.hCursor = LoadSystemCursor(cursor);
  c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(background + 1));
  RegisterClassExW(&c);
}

}  // namespace

void RegisterPredefinedClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW dlg;
    dlg.lpfnWndProc = DefDlgProcW;
    dlg.lpszClassName = DialogClass();
    dlg.cbWndExtra = DLGWINDOWEXTRA;
    dlg.hCursor = LoadSystemCursor(IDC_ARROW);
    dlg.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    RegisterClassExW(&dlg);
    // The controls whose procedures tell a double-click from a press.
    Register(u"Button", ButtonWindowProc(), COLOR_BTNFACE, IDC_ARROW, CS_DBLCLKS);
    Register(u"Static", StaticWindowProc(), COLOR_BTNFACE, IDC_ARROW, CS_DBLCLKS);
    Register(u"Edit", EditWindowProc(), COLOR_WINDOW, IDC_IBEAM);
    Register(u"ListBox", ListBoxWindowProc(), COLOR_WINDOW, IDC_ARROW, CS_DBLCLKS);
    Register(u"ComboLBox", ListBoxWindowProc(), COLOR_WINDOW, IDC_ARROW, CS_DBLCLKS);
    Register(u"ScrollBar", ScrollBarWindowProc(), COLOR_BTNFACE);
    Register(u"ComboBox", ComboBoxWindowProc(), COLOR_WINDOW);
  });
  InitCommonControls();
}

void InitCommonControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    Register(PROGRESS_CLASSW(), ProgressWindowProc(), COLOR_BTNFACE);
    Register(TRACKBAR_CLASSW(), TrackbarWindowProc(), COLOR_BTNFACE);
    Register(UPDOWN_CLASSW(), UpDownWindowProc(), COLOR_BTNFACE);
    Register(WC_TABCONTROLW(), TabWindowProc(), COLOR_BTNFACE);
    Register(WC_TREEVIEWW(), TreeViewWindowProc(), COLOR_WINDOW, IDC_ARROW, CS_DBLCLKS);
    Register(WC_HEADERW(), HeaderWindowProc(), COLOR_BTNFACE);
    Register(WC_LISTVIEWW(), ListViewWindowProc(), COLOR_WINDOW);
    Register(TOOLTIPS_CLASSW(), TooltipWindowProc(), COLOR_INFOBK);
    Register(ANIMATE_CLASSW(), AnimateWindowProc(), COLOR_BTNFACE);
  });
}

}  // namespace zel::ui
