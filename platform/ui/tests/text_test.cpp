// Text in the fixed-metric test face (pixel-exact) and in a real font
// (plausible results).
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/tests/canvas.h"

namespace zel::ui {
namespace {

using test::Picture;

// Text is measured and drawn on an in-memory page, and results are checked as numbers or as a
// picture of the pixels. The test face gives every character a cell half the font height wide,
// rounded up, and one more pixel when bold; at height 6 that is a 3 by 6 cell with ink in its
// middle column, rows 1 to 4. The expected widths and pictures follow from this. The real fonts
// vary, so their test checks ranges only. Which of the two is in use is a global switch that a
// test must set before it creates a font.
LOGFONTW Log(int height, int weight = FW_NORMAL, const char16_t* face = u"MS Shell Dlg") {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  for (int i = 0; face[i] != 0; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

// A white surface with black text in a font of the given LOGFONT.
struct Page {
  HDC dc;
  HBITMAP bm;
  HFONT font;
  Page(int w, int h, const LOGFONTW& lf) {
    dc = CreateCompatibleDC(GetScreenDC());
    bm = CreateBitmap(w, h, 1, 32, nullptr);
    SelectObject(dc, bm);
    bm->surface.Fill(kWhitePixel);
    font = CreateFontIndirectW(&lf);
    SelectObject(dc, font);
    // Only the ink reaches the page by default; tests of the background switch to OPAQUE or pass
    // ETO_OPAQUE.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
  }
  ~Page() {
    // GDI objects must not be deleted while selected: the stock font takes the place of ours
    // first, and the DC goes before the bitmap it still holds.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  std::string picture() const { return Picture(bm->surface); }
};

class TestFontText : public ::testing::Test {
 protected:
  void SetUp() override { UseTestFont(true); }
};

TEST_F(TestFontText, MetricsAndExtents) {
  Page p(4, 4, Log(-10));
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(p.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 10);
  EXPECT_EQ(tm.tmAscent, 8);
  EXPECT_EQ(tm.tmDescent, 2);
  EXPECT_EQ(tm.tmAveCharWidth, 5);
  SIZE size;
  const std::u16string text = u"ab\U0001F600";  // a surrogate pair is one character
  ASSERT_TRUE(GetTextExtentPoint32W(p.dc, text.data(), static_cast<int>(text.size()), &size));
  // Three cells of 5 pixels, although the text is four UTF-16 units long.
  EXPECT_EQ(size.cx, 15);
  EXPECT_EQ(size.cy, 10);
  Page bold(4, 4, Log(11, FW_BOLD));
  ASSERT_TRUE(GetTextExtentPoint32W(bold.dc, u"ab", 2, &size));
  EXPECT_EQ(size.cx, 14);  // ceil(11 / 2) + 1 per character
  EXPECT_EQ(size.cy, 11);
}

TEST_F(TestFontText, CalcRectWithWordBreak) {
  Page p(4, 4, Log(-6));
  // The top is 1, so the returned height of 12, two lines of 6, differs from the bottom edge of
  // 13.
  RECT r{2, 1, 22, 1};
  EXPECT_EQ(DrawTextW(p.dc, u"aa bb cc", &r, DT_CALCRECT | DT_WORDBREAK), 12);
  // "aa bb" (15 pixels) fits in 20, "aa bb cc" (24) does not.
  EXPECT_EQ(r, (RECT{2, 1, 17, 13}));
  RECT one{0, 0, 100, 0};
  // The carriage return and line feed make one break even without DT_WORDBREAK, and the wider line
  // "cde" sets the width: 3 cells of 3 pixels.
  EXPECT_EQ(DrawTextW(p.dc, u"ab\r\ncde", &one, DT_CALCRECT), 12);
  EXPECT_EQ(one, (RECT{0, 0, 9, 12}));
  RECT single{0, 0, 100, 0};
  // On a single line the two control characters take no width, leaving five letters of 3 pixels.
  EXPECT_EQ(DrawTextW(p.dc, u"ab\r\ncde", &single, DT_CALCRECT | DT_SINGLELINE), 6);
  EXPECT_EQ(single.right, 15);
  // A word wider than the rectangle stays whole.
  RECT narrow{0, 0, 5, 0};
  // "abcd" needs 12 pixels, so the right edge grows from 5 to 12 and "e" goes to the second line.
  EXPECT_EQ(DrawTextW(p.dc, u"abcd e", &narrow, DT_CALCRECT | DT_WORDBREAK), 12);
  EXPECT_EQ(narrow.right, 12);
}

TEST_F(TestFontText, Drawing) {
  struct Case {
    const char* name;
    std::u16string text;
    int width;
    UINT format;
    LOGFONTW font;
    std::string expected;
  } cases[] = {
      {"left", u"ab", 8, DT_LEFT | DT_SINGLELINE, Log(-6),
       "........\n.#..#...\n.#..#...\n.#..#...\n.#..#...\n........\n"},
      {"right", u"ab", 10, DT_RIGHT | DT_SINGLELINE, Log(-6),
       "..........\n.....#..#.\n.....#..#.\n.....#..#.\n.....#..#.\n..........\n"},
      {"centre", u"a", 7, DT_CENTER | DT_SINGLELINE, Log(-6),
       ".......\n...#...\n...#...\n...#...\n...#...\n.......\n"},
      // Clipped at the rectangle: the sixth cell's box (x 16) is cut.
      {"clipped", u"abcdefgh", 17, DT_SINGLELINE, Log(-6),
       ".................\n.#..#..#..#..#..#\n.#..#..#..#..#..#\n.#..#..#..#..#..#\n.#..#..#..#..#..#\n.................\n"},
      // "ab..." (15 pixels) is the longest that fits in 17.
      {"end ellipsis", u"abcdefgh", 17, DT_SINGLELINE | DT_END_ELLIPSIS, Log(-6),
       ".................\n.#..#..#..#..#...\n.#..#..#..#..#...\n.#..#..#..#..#...\n.#..#..#..#..#...\n.................\n"},
      {"prefix", u"&ab", 6, DT_SINGLELINE, Log(-6),
       "......\n.#..#.\n.#..#.\n.#..#.\n.#..#.\n###...\n"},
      {"double ampersand", u"&&", 6, DT_SINGLELINE, Log(-6),
       "......\n.#....\n.#....\n.#....\n.#....\n......\n"},
      {"no prefix", u"&&", 6, DT_SINGLELINE | DT_NOPREFIX, Log(-6),
       "......\n.#..#.\n.#..#.\n.#..#.\n.#..#.\n......\n"},
      {"underlined font", u"a b", 9, DT_SINGLELINE, [] { auto l = Log(-6); l.lfUnderline = 1; return l; }(),
       ".........\n.#.....#.\n.#.....#.\n.#.....#.\n.#.....#.\n#########\n"},
  };
  for (const auto& c : cases) {
    // The page is exactly as large as the rectangle, so alignment shows in the picture: "ab" is 6
    // pixels wide, and right-aligned in 10 it starts at x 4 with ink at x 5 and 8.
    Page p(c.width, 6, c.font);
    RECT r{0, 0, c.width, 6};
    // The result is the line height, whether or not the text was cut or shortened.
    EXPECT_EQ(DrawTextW(p.dc, c.text, &r, c.format), 6) << c.name;
    EXPECT_EQ(p.picture(), c.expected) << c.name;
  }
}

TEST_F(TestFontText, MarginsVerticalCentreAndOpaqueBackground) {
  Page p(12, 10, Log(-6));
  DRAWTEXTPARAMS params;
  // Margins count in pixels here: the right one of 2 ends the text area at x 10, which puts the
  // 3-pixel cell at x 7.
  params.iLeftMargin = 1;
  params.iRightMargin = 2;
  RECT r{0, 0, 12, 10};
  SetBkMode(p.dc, OPAQUE);
  SetBkColor(p.dc, RGB(255, 0, 0));
  // The result runs from the rectangle's top to the text's bottom: an offset of (10 - 6) / 2 = 2
  // plus the height of 6.
  EXPECT_EQ(DrawTextExW(p.dc, u"a", 1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE, &params), 8);
  // The cell at x 7..9, y 2..7: its background red, its box black.
  EXPECT_EQ(p.picture(),
            "............\n............\n.......ooo..\n.......o#o..\n.......o#o..\n.......o#o..\n.......o#o..\n"
            ".......ooo..\n............\n............\n");
  RECT calc{0, 0, 50, 0};
  EXPECT_EQ(DrawTextExW(p.dc, u"ab", 2, &calc, DT_CALCRECT | DT_SINGLELINE, &params), 6);
  EXPECT_EQ(calc.right, 9);  // 6 + margins 1 and 2
}

TEST_F(TestFontText, ExtTextOutClippedAndOpaque) {
  Page p(8, 6, Log(-6));
  RECT r{2, 0, 6, 6};
  SetBkColor(p.dc, RGB(0, 0, 0));
  // The ink of "a" at x 1 and of "c" at x 7 falls outside the rectangle, so white in those columns
  // shows that the clipping worked.
  ASSERT_TRUE(ExtTextOutW(p.dc, 0, 0, ETO_CLIPPED | ETO_OPAQUE, &r, u"abc", 3, nullptr));
  SetBkColor(p.dc, RGB(255, 255, 255));
  // Opaque fill 2..5 in black; the text (black) adds nothing visible inside,
  // and nothing outside the rectangle.
  EXPECT_EQ(p.picture(), "..####..\n..####..\n..####..\n..####..\n..####..\n..####..\n");
}

TEST(RealFontText, PlausibleResults) {
  UseTestFont(false);
  for (const char16_t* face : {u"Arial", u"MS Shell Dlg", u"Century"}) {
    Page p(200, 60, Log(-12, FW_NORMAL, face));
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(p.dc, &tm));
    EXPECT_GE(tm.tmHeight, 12);
    EXPECT_LE(tm.tmHeight, 20);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32W(p.dc, u"Temperature", 11, &size));
    EXPECT_GT(size.cx, 40);
    EXPECT_LT(size.cx, 120);
    RECT r{0, 0, 60, 0};
    const std::u16string text = u"Ink level of the cyan cartridge";
    DrawTextW(p.dc, text, &r, DT_CALCRECT | DT_WORDBREAK);
    // At 60 pixels wide the sentence has to wrap, so at least two full line heights are expected.
    EXPECT_GT(r.bottom, 2 * tm.tmHeight - 1);
    RECT draw{0, 0, 200, 60};
    DrawTextW(p.dc, u"&Print 100%", &draw, DT_SINGLELINE | DT_END_ELLIPSIS);
    // Every pixel that is not pure white counts, so grey edges of smoothed glyphs are included.
    int dark = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) dark += p.bm->surface.At(x, y) != kWhitePixel;
    EXPECT_GT(dark, 30);
  }
  // Japanese text through the CJK fallback.
  Page jp(200, 30, Log(-12));
  SIZE size;
  const std::u16string text = u"用紙種類";
  ASSERT_TRUE(GetTextExtentPoint32W(jp.dc, text.data(), static_cast<int>(text.size()), &size));
  // Four characters of at least 8 pixels each; a fallback without these glyphs could come out
  // narrower.
  EXPECT_GE(size.cx, 4 * 8);
  // The switch outlives this test, so the test face is put back for those that follow.
  UseTestFont(true);
}

}  // namespace
}  // namespace zel::ui
