#pragma once
// Icons of a file as the shell extracts them: an .ico file is its one
// icon; a program's (or library's) bundle gives its icon groups in id
// order.
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/window_types.h"

namespace zel::ui {

// Up to count icons from index on into large (SM_CXICON square) and small
// (SM_CXSMICON square), either may be null; answers the icons extracted.
// index -1 with both null answers how many icons the file has.
UINT ExtractIconExW(const char16_t* file, int index, HICON* large, HICON* small, UINT count);

}  // namespace zel::ui
