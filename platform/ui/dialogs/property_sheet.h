#pragma once
// Property sheets: pages made by CreatePropertySheetPageW from a template
// of their instance (a bundle) and shown in a modal sheet with tabs and OK,
// Cancel, Apply and Help; each page's window is made when it is first
// shown. Pages hear PSN_SETACTIVE, PSN_KILLACTIVE (TRUE through
// DWLP_MSGRESULT keeps the page), PSN_APPLY (PSNRET_INVALID keeps the
// sheet open), PSN_RESET and PSN_HELP.
//
// The common property-sheet function (CommonPropertySheetUIW) builds such a
// sheet from a sheet function: it is called with the initialise,
// get-information, set-result and destroy reasons and adds pages
// (CPSFUNC_ADD_HPROPSHEETPAGE), chooses the start page
// (CPSFUNC_SET_HSTARTPAGE) and reports results (CPSFUNC_SET_RESULT).
#include <cstdint>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

using LONG = std::int32_t;

struct PropSheetPage;
using HPROPSHEETPAGE = PropSheetPage*;

constexpr DWORD PSP_DLGINDIRECT = 0x1;
constexpr DWORD PSP_USEICONID = 0x4;
constexpr DWORD PSP_USETITLE = 0x8;
constexpr DWORD PSP_HASHELP = 0x20;

struct PROPSHEETPAGEW {
  DWORD dwSize = sizeof(PROPSHEETPAGEW);
  DWORD dwFlags = 0;
  HINSTANCE hInstance = nullptr;
  const char16_t* pszTemplate = nullptr;  // a name or MAKEINTRESOURCEW id; the bytes with PSP_DLGINDIRECT
  std::size_t cbTemplate = 0;             // with PSP_DLGINDIRECT
  const char16_t* pszIcon = nullptr;
  const char16_t* pszTitle = nullptr;     // the tab's text with PSP_USETITLE, else the template's title
  DLGPROC pfnDlgProc = nullptr;
  LPARAM lParam = 0;
};

HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);

constexpr DWORD PSH_NOAPPLYNOW = 0x80;
constexpr DWORD PSH_HASHELP = 0x200;
// PropertySheetW makes the sheet and answers its window at once. OK and
// Cancel end it: from then on PSM_GETCURRENTPAGEHWND answers null, and
// the sheet destroys its window when its loop comes back to it.
constexpr DWORD PSH_MODELESS = 0x400;

struct PROPSHEETHEADERW {
  DWORD dwSize = sizeof(PROPSHEETHEADERW);
  DWORD dwFlags = 0;
  HWND hwndParent = nullptr;
  HINSTANCE hInstance = nullptr;
  const char16_t* pszCaption = nullptr;
  UINT nPages = 0;
  UINT nStartPage = 0;
  HPROPSHEETPAGE* phpage = nullptr;
};

// Modal: 1 after OK, 0 after Cancel (or Close), -1 when it cannot be shown.
// Modeless: the sheet's window (visible), or -1. The sheet does not destroy
// the pages.
INT_PTR PropertySheetW(const PROPSHEETHEADERW* header);

struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam = 0;
};
constexpr UINT PSN_SETACTIVE = static_cast<UINT>(-200);
constexpr UINT PSN_KILLACTIVE = static_cast<UINT>(-201);
constexpr UINT PSN_APPLY = static_cast<UINT>(-202);
constexpr UINT PSN_RESET = static_cast<UINT>(-203);
constexpr UINT PSN_HELP = static_cast<UINT>(-205);
constexpr LRESULT PSNRET_NOERROR = 0;
constexpr LRESULT PSNRET_INVALID = 1;
constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_CHANGED = WM_USER + 104;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr WPARAM PSBTN_OK = 3;
constexpr WPARAM PSBTN_APPLYNOW = 4;
constexpr WPARAM PSBTN_CANCEL = 5;
constexpr WPARAM PSBTN_HELP = 6;
constexpr int kSheetApplyId = 0x3021;
constexpr int kSheetHelpId = 0x0009;
constexpr int kSheetTabId = 0x3020;

// The common property-sheet function.
using PFNCOMPROPSHEET = LONG_PTR (*)(void* sheet, UINT function, LPARAM l1, LPARAM l2);
struct PROPSHEETUI_INFO {
  WORD cbSize = sizeof(PROPSHEETUI_INFO);
  WORD Version = 0x100;
  WORD Flags = 0;
  WORD Reason = 0;
  void* hComPropSheet = nullptr;
  PFNCOMPROPSHEET pfnComPropSheet = nullptr;
  LPARAM lParamInit = 0;
  std::uintptr_t UserData = 0;
  std::uintptr_t Result = 0;
};
using PFNPROPSHEETUI = LONG (*)(PROPSHEETUI_INFO* info, LPARAM l);
struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize = sizeof(PROPSHEETUI_INFO_HEADER);
  WORD Flags = 0;
  const char16_t* pTitle = nullptr;
  HWND hWndParent = nullptr;
  HINSTANCE hInst = nullptr;
  std::uintptr_t IconID = 0;
};
struct SETRESULT_INFO {
  WORD cbSize = sizeof(SETRESULT_INFO);
  WORD Reserved = 0;
  void* hSetResult = nullptr;
  LRESULT Result = 0;
};
constexpr WORD PROPSHEETUI_REASON_INIT = 0;
constexpr WORD PROPSHEETUI_REASON_GET_INFO = 1;
constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;
constexpr UINT CPSFUNC_ADD_HPROPSHEETPAGE = 0;
constexpr UINT CPSFUNC_SET_HSTARTPAGE = 7;
constexpr UINT CPSFUNC_SET_RESULT = 9;
constexpr LONG CPSUI_CANCEL = 0;
constexpr LONG CPSUI_OK = 1;
constexpr LONG ERR_CPSUI_GETLASTERROR = -1;

// Runs the sheet function's sheet; *result (when given) gets the sheet's
// result (CPSUI_OK or CPSUI_CANCEL). Answers that result, or a negative
// error when the sheet function refused to initialise or nothing could be
// shown.
LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI function, LPARAM l, DWORD* result);

}  // namespace zel::ui
