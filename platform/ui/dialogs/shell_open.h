#pragma once
// Opening documents and help topics with the desktop's viewer: ShellExecuteW
// and the HtmlHelpW commands the suite uses run `xdg-open` with an argument
// vector through one function, which tests replace.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

// Runs argv (argv[0] is "xdg-open") without waiting for it; 0 when it
// started. Null restores the default, which starts the program.
using OpenRunner = std::function<int(const std::vector<std::string>& argv)>;
void SetOpenRunner(OpenRunner runner);

// The "open" verb (or none) on a file, folder or URL: a value above 32 when
// the viewer started, SE_ERR_NOASSOC (31) for other verbs, 2 for a missing
// file.
HINSTANCE ShellExecuteW(HWND hwnd, const char16_t* verb, const char16_t* file, const char16_t* parameters,
                        const char16_t* directory, int show);

constexpr UINT HH_DISPLAY_TOPIC = 0x0;
constexpr UINT HH_SET_WIN_TYPE = 0x4;
constexpr UINT HH_GET_WIN_TYPE = 0x5;
constexpr UINT HH_HELP_CONTEXT = 0xF;
constexpr UINT HH_TP_HELP_CONTEXTMENU = 0x10;
constexpr UINT HH_TP_HELP_WM_HELP = 0x11;
constexpr UINT HH_CLOSE_ALL = 0x12;

// fsValidMembers bits of a window type that the layer reads.
constexpr DWORD HHWIN_PARAM_PROPERTIES = 0x2;
constexpr DWORD HHWIN_PARAM_EXSTYLES = 0x8;

// A help window type (HH_SET_WIN_TYPE, HH_GET_WIN_TYPE). Strings are
// char16_t with fUniCodeStrings, UTF-8 otherwise.
struct HH_WINTYPE {
  int cbStruct = sizeof(HH_WINTYPE);
  BOOL fUniCodeStrings = 0;
  const void* pszType = nullptr;
  DWORD fsValidMembers = 0;
  DWORD fsWinProperties = 0;
  const void* pszCaption = nullptr;
  DWORD dwStyles = 0;
  DWORD dwExStyles = 0;
  RECT rcWindowPos{};
  int nShowState = 0;
  HWND hwndHelp = nullptr;
  HWND hwndCaller = nullptr;
  const void* pszToc = nullptr;
  const void* pszIndex = nullptr;
  const void* pszFile = nullptr;
  const void* pszHome = nullptr;
  DWORD fsToolBarFlags = 0;
  BOOL fNotExpanded = 0;
  int curNavType = 0;
  int tabpos = 0;
  int idNotify = 0;
  std::uint8_t tabOrder[20] = {};
};

// The help file's topics are files beside it: "x.chm::/html/t.htm>win"
// opens x/html/t.htm (HH_DISPLAY_TOPIC) in the desktop's viewer (a topic
// with an anchor, "t.htm#a", as the file URL of that anchor) and answers
// the layer's hidden help window, or null when nothing was opened. A topic
// shown in a window type defined with the tool-window style (a context-help
// pop-up) is shown instead in a pop-up window of the layer at the type's
// position, with the page's title and text; the answer is that window.
// HH_SET_WIN_TYPE keeps a type (data: HH_WINTYPE*) by its name, with its
// values, name and caption (not its other strings);
// HH_GET_WIN_TYPE ("file>name") answers the type's window (null while it
// has none; a type not kept yet is read from the section of its name in
// "windows.ini" of the help file's topic folder: Caption, Tab=Contents)
// and points *(const HH_WINTYPE**)data at the type kept, or -1
// (as a handle) for an unknown type. HH_CLOSE_ALL closes the pop-ups.
HWND HtmlHelpW(HWND caller, const char16_t* path, UINT command, std::uintptr_t data);
// The title of the topic a help pop-up shows; empty for another window.
std::u16string HelpPopupTopicTitle(HWND popup);
// The file a help path opens ("x.chm::/html/t.htm>w" -> "x/html/t.htm").
std::string HelpTopicFile(const std::u16string& path);

}  // namespace zel::ui
