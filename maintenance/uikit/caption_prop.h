#pragma once
// Caption layout of buttons and text controls (the CaptionProp value) and
// the fitting of captions and paths into a rectangle with "...".
#include <string>
#include <string_view>

#include "platform/ui/gdi/device_context.h"

namespace zel::uikit {

// Alignment words of a CaptionProp value.
enum Alignment : int { kAlignLeft = 0, kAlignTop = 1, kAlignCenter = 2, kAlignRight = 3, kAlignBottom = 4 };

// Fit modes: width, height, both.
enum FitMode : int { kFitWidth = 0, kFitHeight = 1, kFitBoth = 2 };

struct CaptionProp {
  ui::RECT text_rect{};
  ui::RECT second_rect{};
  int horizontal = kAlignLeft;
  int vertical = kAlignTop;
  bool multi_line = false;
  bool word_wrap = false;

  bool Fits(ui::HDC dc, std::u16string_view text, const ui::RECT& area, ui::RECT* measured, int mode,
            bool no_prefix) const;
  // With the text rectangle, or the DC's window rectangle when that is empty.
  bool FitsOwnRect(ui::HDC dc, std::u16string_view text, ui::RECT* measured, int mode, bool no_prefix) const;
  std::u16string FitText(ui::HDC dc, std::u16string_view text, const ui::RECT& area, bool no_prefix) const;
  std::u16string FitTextOwnRect(ui::HDC dc, std::u16string_view text, bool no_prefix) const;
  // Shortens the folder part first, then the file name.
  std::u16string FitPath(ui::HDC dc, std::u16string_view path, bool no_prefix) const;

 private:
  ui::RECT OwnRect(ui::HDC dc) const;
};

// l,t,r,b/l,t,r,b/align,align/flag,flag; throws UnknownFormat with the
// offending text.
CaptionProp ParseCaptionProp(std::u16string_view value);
ui::RECT ParseRect(std::u16string_view text);
int ParseAlignment(std::u16string_view word);

}  // namespace zel::uikit
