#pragma once
// The dialog manager: dialogs from classic and extended templates (dialog
// units to pixels by the font's base units), modal loops on any thread,
// the default dialog procedure and keyboard navigation.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/ui/controls/controls.h"
#include "platform/ui/window/window_types.h"

namespace zel::ui {

// The dialog class of templates that name none (class atom 0x8002).
inline const char16_t* DialogClass() { return u"#32770"; }


// Templates in their stored bytes; null (or -1 for DialogBox) when the
// template is refused or a control cannot be made.
HWND CreateDialogIndirectParamW(HINSTANCE instance, const void* tmpl, std::size_t bytes, HWND parent, DLGPROC proc,
                                LPARAM init);
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const void* tmpl, std::size_t bytes, HWND parent,
                                DLGPROC proc, LPARAM init);
// The RT_DIALOG resource of a module (the instance is a ResourceBundle).
bool FindDialogTemplate(HINSTANCE instance, const char16_t* name, std::span<const std::uint8_t>* out);
HWND CreateDialogParamW(HINSTANCE instance, const char16_t* name, HWND parent, DLGPROC proc, LPARAM init);
INT_PTR DialogBoxParamW(HINSTANCE instance, const char16_t* name, HWND parent, DLGPROC proc, LPARAM init);
BOOL EndDialog(HWND dlg, INT_PTR result);

// Enter, Escape and WM_CLOSE as IDOK/IDCANCEL commands, the default
// button, focus kept over activation, DWLP_MSGRESULT answers.
LRESULT DefDlgProcW(HWND dlg, UINT msg, WPARAM w, LPARAM l);
// Drops what the dialog manager keeps for a dialog (its state, the font its
// template named); the window manager calls it for every window it destroys,
// so a dialog whose class procedure never reaches DefDlgProcW leaks nothing.
void ForgetDialog(HWND dlg);
// Tab, Shift+Tab, arrows in a group, Enter and Escape for the dialog;
// TRUE when the message was for it (and has been handled).
BOOL IsDialogMessageW(HWND dlg, MSG* msg);
// LOWORD the average character width, HIWORD the height of the system font.
long GetDialogBaseUnits();
BOOL MapDialogRect(HWND dlg, RECT* r);
int MulDiv(int a, int b, int c);

LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM w, LPARAM l);
BOOL SetDlgItemTextW(HWND dlg, int id, const char16_t* text);
UINT IsDlgButtonChecked(HWND dlg, int id);
BOOL CheckDlgButton(HWND dlg, int id, UINT check);
// Checks `check` and unchecks the other buttons of first..last.
BOOL CheckRadioButton(HWND dlg, int first, int last, int check);

// Registers the dialog class and the predefined controls (Button, Edit,
// Static, ListBox, ScrollBar, ComboBox); called by dialog creation.
void RegisterPredefinedClasses();

}  // namespace zel::ui
