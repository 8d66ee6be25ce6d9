#pragma once
// The class library's open and save dialogs as the service pages offer
// them: the filter from a common string with "|" separators.
#include <string>

#include "platform/ui/window/window_types.h"

namespace carepanel {

// The chosen path, or empty when the user cancels. initial is the offered
// name (may be empty).
std::u16string AskFilePath(zel::ui::HWND owner, bool save, const std::u16string& filter_text,
                           const char16_t* extension, zel::ui::DWORD flags, const std::u16string& initial = {});

}  // namespace carepanel
