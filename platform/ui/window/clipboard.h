#pragma once
// The clipboard of the process: one text the windows of every thread
// share, opened by one thread at a time as Windows' clipboard is. It keeps
// text only (CF_UNICODETEXT, and CF_TEXT as its alias).
#include <string>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

// Fails while another thread holds it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Clears it; the opener's window becomes its owner. Only while open.
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
// The text, set or read while the calling thread has it open.
BOOL SetClipboardText(std::u16string_view text);
BOOL GetClipboardText(std::u16string* out);

}  // namespace zel::ui
