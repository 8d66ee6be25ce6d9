#pragma once
// Menus: items with commands, texts, states and sub-menus; the system menu
// of a window (its Close item decides whether SC_CLOSE closes it); pop-up
// menus tracked in a modal loop.
#include <string>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

constexpr UINT MF_STRING = 0x0;
constexpr UINT MF_ENABLED = 0x0;
constexpr UINT MF_BYCOMMAND = 0x0;
constexpr UINT MF_GRAYED = 0x1;
constexpr UINT MF_DISABLED = 0x2;
constexpr UINT MF_UNCHECKED = 0x0;
constexpr UINT MF_CHECKED = 0x8;
constexpr UINT MF_POPUP = 0x10;
constexpr UINT MF_BYPOSITION = 0x400;
constexpr UINT MF_SEPARATOR = 0x800;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr UINT TPM_LEFTALIGN = 0x0;
constexpr UINT TPM_RIGHTBUTTON = 0x2;
constexpr UINT TPM_NONOTIFY = 0x80;
constexpr UINT TPM_RETURNCMD = 0x100;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// With MF_POPUP, id is the sub-menu, which the menu then owns.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const char16_t* text);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char16_t* text);
// DeleteMenu destroys a sub-menu, RemoveMenu does not.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);
// The command of an item; -1 for a sub-menu or none.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// MF_* state bits of the item; -1 when there is none.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The previous state (MF_GRAYED / MF_DISABLED or MF_CHECKED); -1 for none.
DWORD EnableMenuItem(HMENU menu, UINT item, UINT enable);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
int GetMenuStringW(HMENU menu, UINT item, char16_t* out, int size, UINT flags);
// The window's system menu (Move and Close), made on first use; revert
// TRUE gives back the standard one and answers null.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL DrawMenuBar(HWND hwnd);
// Whether SC_CLOSE is in the window's system menu and not greyed.
bool SystemCloseEnabled(HWND hwnd);
// Frees a window's system menu (when the window goes).
void ForgetSystemMenu(HWND hwnd);

// Shows the menu at a screen point and runs a modal loop until an item is
// chosen (a click or Enter) or the menu is left (Escape or a click
// elsewhere). With TPM_RETURNCMD the command is answered (0 for none);
// otherwise it is posted to the window as WM_COMMAND and TRUE answered.
// The menu's window is the class "#32768".
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd, const RECT* rect);

}  // namespace zel::ui
