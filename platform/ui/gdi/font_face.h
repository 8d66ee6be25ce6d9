#pragma once
// Font faces behind the DC's font: the fixed-metric test face of the layer
// and FreeType faces matched by fontconfig. A process switch maps every
// LOGFONT to the test face, so that tests and golden images do not depend
// on the fonts installed.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/gdi/gdi_types.h"

namespace zel::ui {

class FontFace {
 public:
  virtual ~FontFace() = default;
  virtual const TEXTMETRICW& Metrics() const = 0;
  // Advance of one character in pixels.
  virtual int Advance(char32_t c) = 0;
  // Calls fn(dx, dy, coverage) for the glyph's pixels, dx from the pen
  // position and dy from the top of the character cell.
  virtual void Render(char32_t c, const std::function<void(int, int, std::uint8_t)>& fn) = 0;
  // Row of the underline from the cell top, and its thickness.
  virtual int UnderlineRow() const = 0;
  virtual int UnderlineThickness() const { return 1; }
};

// The test face for a LOGFONT: cell height h = |lfHeight| (16 for 0),
// every character one cell of width ceil(h / 2) (one more for weights from
// 600), descent h / 5, ascent h - descent, the glyph a filled box inset by
// one pixel, blanks (code points up to 0x20, U+00A0, U+3000) empty, the
// underline on the cell's last row.
std::shared_ptr<FontFace> MakeTestFace(const LOGFONTW& log);
// The FreeType face fontconfig matches (with the layer's face aliases);
// null when no font can be loaded.
std::shared_ptr<FontFace> MakeFreeTypeFace(const LOGFONTW& log);

// The switch: on, every font is the test face. Off by default, on when
// the environment variable ZEL_UI_TEST_FONT is "1" at first use.
void UseTestFont(bool on);
bool UsingTestFont();
// The face for a LOGFONT by the switch (the test face when no FreeType
// face can be made).
std::shared_ptr<FontFace> FaceFor(const LOGFONTW& log);

}  // namespace zel::ui
