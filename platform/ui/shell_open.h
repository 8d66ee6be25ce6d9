#pragma once
// Opening documents and help topics with the desktop's viewer: ShellExecuteW
// and the HtmlHelpW commands the suite uses run `xdg-open` with an argument
// vector through one function, which tests replace.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window_types.h"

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
// The help file's topics are files beside it: "x.chm::/html/t.htm>win"
// opens x/html/t.htm (HH_DISPLAY_TOPIC). The answer is the layer's hidden
// help window, or null when nothing was opened. The desktop's viewer has no
// window types: HH_GET_WIN_TYPE answers -1 (as a handle), HH_SET_WIN_TYPE
// and HH_CLOSE_ALL null.
HWND HtmlHelpW(HWND caller, const char16_t* path, UINT command, std::uintptr_t data);
// The file a help path opens ("x.chm::/html/t.htm>w" -> "x/html/t.htm").
std::string HelpTopicFile(const std::u16string& path);

}  // namespace zel::ui
