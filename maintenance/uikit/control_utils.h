#pragma once
// The maintenance dialogs' own kinds of the toolkit's text and whole-number
// edit, and the helpers they apply to their controls.
#include <string>

#include "maintenance/uikit/numeric_edit.h"
#include "maintenance/uikit/nvf_text.h"

namespace zel::uikit {

class CExNvfText : public CNvfText {
  ZEL_DECLARE_DYNCREATE(CExNvfText)
};

class CExIntEditSpinAdapt : public CIntEditSpinAdapt {
  ZEL_DECLARE_DYNCREATE(CExIntEditSpinAdapt)
};

// Sets the window text only when it differs (case-sensitive); null text
// does nothing.
void SetTextIfChanged(ui::HWND window, const char16_t* text);
// Centres one line of text vertically in a multi-line edit: the formatting
// rectangle gets the height of "SizeFont" in the edit's font.
void CenterEditTextVertically(ui::HWND edit);
// The text of one cell of a report list view: column 0 inserts the row
// (at row), other columns set its text.
void SetListCell(ui::HWND list, int row, int column, const std::u16string& text);

}  // namespace zel::uikit
