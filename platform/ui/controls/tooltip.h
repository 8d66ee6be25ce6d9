#pragma once
// The tooltip control: tools by window (or by rectangle of a window), texts
// given or asked by TTN_GETDISPINFO, shown after the initial delay on the
// layer's clock while the pointer rests on a tool (the tooltip sees the
// tool's pointer messages when it subclasses the tool, or through
// TTM_RELAYEVENT), hidden after the auto-pop delay or when the pointer
// leaves; TTN_SHOW and TTN_POP; a maximum width for multi-line tips.
#include "platform/ui/window/window_types.h"

namespace zel::ui {

inline const char16_t* TOOLTIPS_CLASSW() { return u"tooltips_class32"; }

constexpr DWORD TTS_ALWAYSTIP = 0x1;
constexpr DWORD TTS_NOPREFIX = 0x2;
constexpr UINT TTF_IDISHWND = 0x1;
constexpr UINT TTF_CENTERTIP = 0x2;
constexpr UINT TTF_SUBCLASS = 0x10;
inline char16_t* LPSTR_TEXTCALLBACKW() { return reinterpret_cast<char16_t*>(static_cast<std::intptr_t>(-1)); }
constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
constexpr UINT TTM_POP = WM_USER + 28;
constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
constexpr UINT TTM_DELTOOLW = WM_USER + 51;
constexpr UINT TTM_GETTOOLINFOW = WM_USER + 53;
constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;
constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;
struct TTTOOLINFOW {
  UINT cbSize = sizeof(TTTOOLINFOW);
  UINT uFlags = 0;
  HWND hwnd = nullptr;  // the window that gets the notifications
  UINT_PTR uId = 0;     // the tool's window with TTF_IDISHWND
  RECT rect;
  HINSTANCE hinst = nullptr;
  char16_t* lpszText = nullptr;
  LPARAM lParam = 0;
};
struct NMTTDISPINFOW {
  NMHDR hdr;
  char16_t* lpszText = nullptr;
  char16_t szText[80] = {};
  HINSTANCE hinst = nullptr;
  UINT uFlags = 0;
  LPARAM lParam = 0;
};
constexpr UINT TTN_GETDISPINFOW = static_cast<UINT>(-530);
constexpr UINT TTN_NEEDTEXTW = TTN_GETDISPINFOW;
constexpr UINT TTN_SHOW = static_cast<UINT>(-521);
constexpr UINT TTN_POP = static_cast<UINT>(-522);

}  // namespace zel::ui
