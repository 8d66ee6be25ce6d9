/*
 * Shows a modeless dialog built from the program's resources and answers the messages that would
 * close it without closing it, so it stays up until Destroy is called. It has no message loop of
 * its own: the thread that calls Create must dispatch messages for it.
 */
#include "tools/firmwareflasher/window/flasher_dlg.h"

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::flasher {

namespace {

using namespace zel::ui;

constexpr unsigned kDialogId = 102;

INT_PTR DialogProc(HWND, UINT msg, WPARAM w, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_WAIT)));
      // TRUE marks the message as handled, so default handling does not put another cursor in
      // place.
      return TRUE;
    case WM_COMMAND:
      // OK and Cancel (Enter, Esc) are ignored: the worker decides the end.
      return LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL ? TRUE : FALSE;
    case WM_CLOSE:
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

bool CFirmwareFlasherDlg::Create(const std::filesystem::path& program) {
  HINSTANCE resources = ResourcesOfModule(program);
  if (resources == nullptr) return false;
  hwnd_ = CreateDialogParamW(resources, MAKEINTRESOURCEW(kDialogId), nullptr, DialogProc, 0);
  if (hwnd_ == nullptr) return false;
  ShowWindow(hwnd_, SW_SHOW);
  SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_WAIT)));
  return true;
}

void CFirmwareFlasherDlg::Destroy() {
  if (hwnd_) DestroyWindow(hwnd_);
  // Clearing the handle makes a second Destroy do nothing.
  hwnd_ = nullptr;
}

}  // namespace zel::flasher
