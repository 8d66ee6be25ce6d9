// Caption layouts and the fitting of captions and paths, measured in the
// window layer's test font (cells of 5 by 10 pixels at height 10).
#include "maintenance/uikit/caption_prop.h"

#include <gtest/gtest.h>

#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/tests/uikit_fixture.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/painting.h"

namespace zel::uikit::test {
namespace {

TEST(CaptionPropValue, ReadsTheFourParts) {
  const CaptionProp a = ParseCaptionProp(u"0,0,100,20/0,2,100,22/right,bottom/true,TRUE");
  EXPECT_EQ(a.text_rect, (ui::RECT{0, 0, 100, 20}));
  EXPECT_EQ(a.second_rect, (ui::RECT{0, 2, 100, 22}));
  EXPECT_EQ(a.horizontal, kAlignRight);
  EXPECT_EQ(a.vertical, kAlignBottom);
  EXPECT_TRUE(a.multi_line);
  EXPECT_TRUE(a.word_wrap);
  const CaptionProp b = ParseCaptionProp(u",,100,20/0,0,0,0/Left,CENTER/false,yes");
  EXPECT_EQ(b.text_rect, (ui::RECT{0, 0, 100, 20}));
  EXPECT_EQ(b.horizontal, kAlignLeft);
  EXPECT_EQ(b.vertical, kAlignCenter);
  EXPECT_FALSE(b.multi_line);
  EXPECT_FALSE(b.word_wrap);
  EXPECT_EQ(ParseCaptionProp(u"-1.5,+2,3,4/0,0,0,0/top,left/false,false").text_rect, (ui::RECT{-1, 2, 3, 4}));
}

TEST(CaptionPropValue, FaultsThrowWithTheOffendingText) {
  const struct {
    const char16_t* value;
    const char* message;
  } cases[] = {
      {u"0,0,100/0,0,0,0/left,top/false,false", "0,0,100"},
      {u"0,0,1,1/0,0,1,1/middle,top/false,false", "middle"},
      {u"0,0,1,1/0,0,1,1/left,top", "0,0,1,1/0,0,1,1/left,top"},
      {u"0,0,1,1/0,0,1,1/left,top/a/b", "0,0,1,1/0,0,1,1/left,top/a/b"},
      {u"0,x,1,1/0,0,1,1/left,top/false,false", "x"},
      {u"0,0,1,1/0,0,1,1/left/false,false", "left"},
      {u"0,0,1,1/0,0,1,1/left,top/false", "false"},
      {u"0,0,1,1/0,0,1,1/left,top,right/false,false", "left,top,right"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.value));
    try {
      ParseCaptionProp(c.value);
      ADD_FAILURE() << "no exception";
    } catch (const UnknownFormat& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_THROW(ParseAlignment(u"centre"), FileError);
  EXPECT_EQ(ParseAlignment(u"Bottom"), kAlignBottom);
}

class Fitting : public ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    ui::UseTestFont(true);
    dc_ = ui::CreateCompatibleDC(ui::GetScreenDC());
    Select(false);
  }
  void TearDown() override {
    ui::DeleteDC(dc_);
    if (font_ != nullptr) ui::DeleteObject(font_);
    ResourceTest::TearDown();
  }
  void Select(bool italic) {
    ui::LOGFONTW f{};
    f.lfHeight = -10;
    f.lfItalic = italic ? 1 : 0;
    ui::HFONT next = ui::CreateFontIndirectW(&f);
    ui::SelectObject(dc_, next);
    if (font_ != nullptr) ui::DeleteObject(font_);
    font_ = next;
  }
  static CaptionProp Aligned(int horizontal, int width) {
    CaptionProp p;
    p.horizontal = horizontal;
    p.text_rect = ui::RECT{0, 0, width, 10};
    return p;
  }

  ui::HDC dc_ = nullptr;
  ui::HFONT font_ = nullptr;
};

TEST_F(Fitting, TextsLoseCharactersAtTheirEndOrStart) {
  const struct {
    int horizontal;
    int width;
    const char16_t* text;
    const char16_t* want;
  } cases[] = {
      {kAlignLeft, 55, u"Temperature", u"Temperature"}, {kAlignLeft, 50, u"Temperature", u"Tempera..."},
      {kAlignCenter, 40, u"Temperature", u"Tempe..."},  {kAlignRight, 40, u"Temperature", u"...ature"},
      {kAlignLeft, 19, u"Temperature", u""},            {kAlignRight, 19, u"Temperature", u""},
      {kAlignLeft, 20, u"Temperature", u"T..."},        {kAlignLeft, 10, u"", u""},
      // A base letter and its combining mark stay together.
      {kAlignLeft, 30, u"abe\u0301cdfg", u"ab..."},      {kAlignLeft, 35, u"abe\u0301cdfg", u"abe\u0301..."},
      {kAlignRight, 30, u"abe\u0301cdfg", u"...dfg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text) + " " + std::to_string(c.width));
    const CaptionProp p = Aligned(c.horizontal, c.width);
    EXPECT_EQ(p.FitText(dc_, c.text, p.text_rect, true), c.want);
    EXPECT_EQ(p.FitTextOwnRect(dc_, c.text, true), c.want);
  }
  CaptionProp multi = Aligned(kAlignLeft, 10);
  multi.multi_line = true;
  EXPECT_EQ(multi.FitText(dc_, u"Temperature", multi.text_rect, true), u"Temperature");
}

TEST_F(Fitting, ModesMeasureWidthHeightOrBoth) {
  const CaptionProp p = Aligned(kAlignLeft, 20);
  ui::RECT measured{};
  EXPECT_TRUE(p.Fits(dc_, u"Temp", ui::RECT{0, 0, 20, 5}, &measured, kFitWidth, true));
  EXPECT_EQ(measured, (ui::RECT{0, 0, 20, 10}));
  EXPECT_FALSE(p.Fits(dc_, u"Temp", ui::RECT{0, 0, 20, 5}, nullptr, kFitHeight, true));
  EXPECT_FALSE(p.Fits(dc_, u"Temp", ui::RECT{0, 0, 20, 5}, nullptr, kFitBoth, true));
  EXPECT_TRUE(p.Fits(dc_, u"Temp", ui::RECT{0, 0, 20, 10}, nullptr, kFitBoth, true));
  EXPECT_FALSE(p.Fits(dc_, u"Temp", ui::RECT{0, 0, 20, 10}, nullptr, 3, true));
  EXPECT_TRUE(p.Fits(dc_, u"", ui::RECT{0, 0, 0, 0}, &measured, kFitBoth, true));
  EXPECT_EQ(measured, (ui::RECT{0, 0, 0, 0}));
  // "&" counts unless prefixes are off.
  EXPECT_TRUE(p.Fits(dc_, u"&Temp", ui::RECT{0, 0, 20, 10}, nullptr, kFitBoth, false));
  EXPECT_FALSE(p.Fits(dc_, u"&Temp", ui::RECT{0, 0, 20, 10}, nullptr, kFitBoth, true));
}

TEST_F(Fitting, ItalicTextNeedsItsOverhang) {
  const CaptionProp p = Aligned(kAlignLeft, 20);
  ui::RECT measured{};
  Select(true);
  EXPECT_FALSE(p.Fits(dc_, u"Temp", p.text_rect, &measured, kFitBoth, true));
  EXPECT_EQ(measured.right, 23);  // 10 / 2.74748 = 3 pixels
  EXPECT_TRUE(p.Fits(dc_, u"Temp", ui::RECT{0, 0, 23, 10}, nullptr, kFitBoth, true));
}

TEST_F(Fitting, PathsLoseFolderCharactersFirst) {
  const char16_t* path = u"/home/user/documents/report.txt";
  const struct {
    int width;
    const char16_t* want;
  } cases[] = {
      {200, u"/home/user/documents/report.txt"},
      {100, u"/home/.../report.txt"},
      {60, u"/.../repo..."},
      {30, u"/home/user/documents/report.txt"},  // nothing fits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(Aligned(kAlignLeft, c.width).FitPath(dc_, path, true), c.want);
  }
  EXPECT_EQ(Aligned(kAlignLeft, 30).FitPath(dc_, u"report-final.txt", true), u"rep...");
}

TEST_F(Fitting, AnEmptyTextRectangleMeansTheWindows) {
  ui::HDC window_dc = ui::GetDC(help_);  // 80 x 22
  ui::SelectObject(window_dc, font_);
  const CaptionProp p;
  EXPECT_TRUE(p.FitsOwnRect(window_dc, u"Temperature", nullptr, kFitBoth, true));
  EXPECT_FALSE(p.FitsOwnRect(window_dc, u"Temperature reading", nullptr, kFitBoth, true));
  EXPECT_EQ(p.FitPath(window_dc, u"/var/lib/printers/queue.dat", true), u"/va.../queue.dat");
  ui::ReleaseDC(help_, window_dc);
  EXPECT_FALSE(p.FitsOwnRect(dc_, u"T", nullptr, kFitBoth, true));  // no window: no room
}

}  // namespace
}  // namespace zel::uikit::test
