// The port monitor's user-interface module: AddPortUI asks the new port's
// name and the address QmPortMonitor serves ("unix:<socket>") and, on OK,
// adds the port under the monitor's name.
#include <string>

#include "platform/module_loader.h"
#include "platform/resource_bundle.h"
#include "platform/spooler.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace {

using namespace zel::ui;

constexpr int kPortName = 1001, kAddress = 1002;

constexpr const char* kTemplate = R"(
100 DIALOGEX 0, 0, 236, 86
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Add Port"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT           "Port name:",1003,7,9,50,8
    EDITTEXT        1001,62,7,167,12,ES_AUTOHSCROLL | WS_TABSTOP
    LTEXT           "Address:",1004,7,27,50,8
    EDITTEXT        1002,62,25,167,12,ES_AUTOHSCROLL | WS_TABSTOP
    LTEXT           "unix:<socket path> of the port monitor's service",1005,62,41,167,8
    DEFPUSHBUTTON   "OK",IDOK,124,65,50,14
    PUSHBUTTON      "Cancel",IDCANCEL,179,65,50,14
END
)";

struct Request {
  std::u16string monitor;
};

std::u16string Text(HWND dlg, int id) {
  char16_t buf[512] = {};
  GetWindowTextW(GetDlgItem(dlg, id), buf, 512);
  return buf;
}

// A port name and a "unix:" address with a socket path.
bool Acceptable(const std::u16string& name, const std::u16string& address) {
  return !name.empty() && address.size() > 5 && address.rfind(u"unix:", 0) == 0;
}

INT_PTR PortProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(dlg, DWLP_USER, l);
    SetDlgItemTextW(dlg, kAddress, u"unix:");
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  if (LOWORD(w) == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  if (LOWORD(w) != IDOK) return FALSE;
  auto* req = reinterpret_cast<Request*>(GetWindowLongPtrW(dlg, DWLP_USER));
  const std::u16string name = Text(dlg, kPortName), address = Text(dlg, kAddress);
  if (!Acceptable(name, address) || !zel::spooler::AddMonitorPort(req->monitor, name, address)) {
    MessageBeep(MB_OK);  // stays open for a correction
    return TRUE;
  }
  EndDialog(dlg, IDOK);
  return TRUE;
}

}  // namespace

extern "C" ZEL_EXPORT int AddPortUI(const char16_t* server, void* owner, const char16_t* monitor) {
  if ((server && server[0]) || !monitor) return 0;
  ResourceSources src;
  std::string error;
  if (!src.AddDialogScript(kTemplate, &error)) return 0;
  auto bundle = zel::ResourceBundle::FromBytes(src.Bytes());
  if (!bundle) return 0;
  Request req{monitor};
  const INT_PTR r = DialogBoxParamW(bundle.get(), MAKEINTRESOURCEW(100), static_cast<HWND>(owner), PortProc,
                                    reinterpret_cast<LPARAM>(&req));
  return r == IDOK ? 1 : 0;
}
