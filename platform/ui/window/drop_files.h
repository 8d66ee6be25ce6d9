#pragma once
// Files dropped on a window: a window that takes them (WS_EX_ACCEPTFILES,
// or DragAcceptFiles) gets WM_DROPFILES with a drop handle listing them.
// The presenter delivers what another X client drops (XDND); a handle is
// freed by DragFinish, or by DefWindowProcW when the window leaves the
// message to it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

struct DropFilesTag;
using HDROP = DropFilesTag*;

constexpr UINT WM_DROPFILES = 0x0233;

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files. Else the file's length without its
// terminator; with a buffer, as much of the path as fits, terminated.
UINT DragQueryFileW(HDROP drop, UINT index, char16_t* file, UINT size);
// The drop's point in the client area of the window it was given to; TRUE
// when it lies inside that client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the handle; a handle already freed is ignored.
void DragFinish(HDROP drop);

// The window that takes files dropped at a point of the screen: the
// window there, or its nearest parent, with WS_EX_ACCEPTFILES; null when
// none takes them.
HWND DropTargetAt(POINT screen);
// Posts WM_DROPFILES with the files to that window; false when no window
// takes them there or there are no files.
bool DropFilesAt(POINT screen, const std::vector<std::u16string>& files);

// The local files of a "text/uri-list" (a URI a line, "#" lines are
// comments): "file:" URIs without a host or of "localhost" or `host`,
// percent-decoded, absolute; other URIs and paths holding a NUL are left
// out. At most 4096 files.
std::vector<std::u16string> FilesOfUriList(std::string_view list, std::string_view host);

}  // namespace zel::ui
