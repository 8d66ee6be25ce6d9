// Control placement: Position values, move policies, derived sizes,
// DrawMethod and Enable/Visible, over the fixture file.
#include "maintenance/uikit/layout.h"

#include <gtest/gtest.h>

#include "maintenance/uikit/tests/uikit_fixture.h"

namespace zel::uikit::test {
namespace {

using Layout = ResourceTest;

// Each value is parsed on its own, and a fault must leave exactly one log line, which quotes the
// whole value. A failed case checks just the log, so what the outputs then hold is left open.
TEST_F(Layout, PositionValuesParseOrLogTheirFault) {
  // Corner names match in any case, and numbers take a sign and drop their fraction: +3.9 gives 3.
  // An empty item counts as a missing value, while a fourth one, as in TopLeft,6,3,4, is faulted
  // as not numerical. A second half that is absent or a lone word is a FormatError.
  const struct {
    const char16_t* value;
    bool ok;
    int c0, x0, y0, c1, x1, y1;
    const char* log;
  } cases[] = {
      {u"topleft,10,10/TOPLEFT,60,30", true, kTopLeft, 10, 10, kTopLeft, 60, 30, nullptr},
      {u"Middle,10,10/BottomRight,-60,+3.9", true, kTopLeft, 10, 10, kBottomRight, -60, 3, nullptr},
      {u"TopRight,-90,8/BottomLeft,-10,30", true, kTopRight, -90, 8, kBottomLeft, -10, 30, nullptr},
      {u"TopLeft,10/TopLeft,60,30", false, 0, 0, 0, 0, 0, 0,
       "TopLeft,10/TopLeft,60,30 : Position : Need to specify 3 values for one position."},
      {u",1,2/TopLeft,60,30", false, 0, 0, 0, 0, 0, 0,
       ",1,2/TopLeft,60,30 : Position : Need to specify 3 values for one position."},
      {u"TopLeft,a,10/TopLeft,60,30", false, 0, 0, 0, 0, 0, 0,
       "TopLeft,a,10/TopLeft,60,30 : Position : Not specified numerical value at position."},
      {u"TopLeft,1,2/TopLeft,6,3,4", false, 0, 0, 0, 0, 0, 0,
       "TopLeft,1,2/TopLeft,6,3,4 : Position : Not specified numerical value at position."},
      {u"TopLeft,10,10", false, 0, 0, 0, 0, 0, 0, "TopLeft,10,10 : Position : FormatError : TopLeft,10,10"},
      {u"TopLeft,1,1/x", false, 0, 0, 0, 0, 0, 0, "TopLeft,1,1/x : Position : FormatError : TopLeft,1,1/x"},
      {u"", false, 0, 0, 0, 0, 0, 0, " : Position : FormatError : "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.value));
    // The log collects lines across calls. Without this, an earlier case's fault would turn up in
    // this one's exact comparison.
    std::filesystem::remove(folder_ / "Maint.log");
    int corners[2] = {-1, -1};
    int offsets[2][2] = {};
    ASSERT_EQ(ParsePosition(c.value, corners, offsets), c.ok);
    if (c.ok) {
      EXPECT_EQ(corners[0], c.c0);
      EXPECT_EQ(corners[1], c.c1);
      EXPECT_EQ(offsets[0][0], c.x0);
      EXPECT_EQ(offsets[0][1], c.y0);
      EXPECT_EQ(offsets[1][0], c.x1);
      EXPECT_EQ(offsets[1][1], c.y1);
      EXPECT_TRUE(LogLines().empty());
    } else {
      EXPECT_EQ(LogLines(), std::vector<std::string>{c.log});
    }
  }
}

TEST_F(Layout, BottomRightPoliciesFollowAResize) {
  int corners[2];
  int offsets[2][2];
  ASSERT_TRUE(GetWindowPosition(help_, corners, offsets));
  const auto policy = MakeMovePolicy(corners, offsets);
  ui::RECT r{};
  policy->Calc(r, ui::RECT{0, 0, 400, 300});
  // The corner moves with the window and the offsets stay: 400 - 80 = 320 and 300 - 30 = 270, then
  // 400 - 10 and 300 - 8. At 500 by 350 the same offsets give 420, 320, 490 and 342.
  EXPECT_EQ(r, (ui::RECT{320, 270, 390, 292}));
  // Clone hands over a new object that the caller owns and that follows a resize by itself.
  std::unique_ptr<MovePolicy> copy(policy->Clone());
  policy->Calc(r, ui::RECT{0, 0, 500, 350});
  EXPECT_EQ(r, (ui::RECT{420, 320, 490, 342}));
  copy->Calc(r, ui::RECT{0, 0, 500, 350});
  EXPECT_EQ(r, (ui::RECT{420, 320, 490, 342}));

  // A bottom-right rule tied to the top-left point keeps the size.
  const MovePolicy fixed(AbsolutePoint(kTopRight, -90, 8), AbsolutePoint(kCornerOther, 80, 22));
  // The left edge is 400 - 90 = 310. The right one is 310 + 80 = 390 and the bottom 8 + 22 = 30,
  // counted from the top-left point and not from the window.
  fixed.Calc(r, ui::RECT{0, 0, 400, 300});
  EXPECT_EQ(r, (ui::RECT{310, 8, 390, 30}));
  std::unique_ptr<MovePolicy> parsed(NewMovePolicy(u"TopLeft,1,2/BottomRight,-3,-4"));
  ASSERT_NE(parsed, nullptr);
  parsed->Calc(r, ui::RECT{0, 0, 100, 50});
  EXPECT_EQ(r, (ui::RECT{1, 2, 97, 46}));
  EXPECT_EQ(NewMovePolicy(u"TopLeft,1"), nullptr);
}

TEST_F(Layout, SizesComeFromTheKeyOrItsParent) {
  ui::SIZE s{};
  ASSERT_TRUE(GetWindowSize(dialog_, s, ui::SIZE{6, 25}));
  EXPECT_EQ(s.cx, 394);
  EXPECT_EQ(s.cy, 275);
  // Derived: the page's control from the dialog's size and its own Position.
  // The page has no Position, so neither it nor its control gets a size.
  EXPECT_FALSE(GetControlSize(u"DialogCleaning.PageOne.LblInfo", s, ui::SIZE{0, 0}));
  EXPECT_FALSE(GetControlSize(u"DialogCleaning.PageOne", s, ui::SIZE{0, 0}));
  ASSERT_TRUE(GetControlSize(u"DialogCleaning.BtnOk", s, ui::SIZE{0, 0}));
  EXPECT_EQ(s.cx, 50);
  EXPECT_EQ(s.cy, 20);
  EXPECT_FALSE(GetControlSize(u"", s, ui::SIZE{0, 0}));
  EXPECT_FALSE(GetControlSize(u"Elsewhere", s, ui::SIZE{0, 0}));
  // None of the failures so far is logged: an empty path, an unknown one or a missing Position
  // just means no size. A Size that is present but malformed does get a line, as the next two
  // calls show.
  EXPECT_TRUE(LogLines().empty());
  EXPECT_FALSE(GetControlSize(u"DialogCleaning.SizeOne", s, ui::SIZE{0, 0}));
  EXPECT_FALSE(GetControlSize(u"DialogCleaning.SizeBad", s, ui::SIZE{0, 0}));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"DialogCleaning.SizeOne : Size : Format Error",
                                                  "DialogCleaning.SizeBad : Size : 4x0 : Format Error"}));
}

TEST_F(Layout, DrawMethodCyclesAndEnableVisibleApply) {
  int values[4] = {};
  ASSERT_TRUE(GetDrawMethod(help_, values));
  // All four places are filled: a shorter list starts over, so the fourth repeats the 1.
  EXPECT_EQ((std::vector<int>{values[0], values[1], values[2], values[3]}), (std::vector<int>{1, 2, 3, 1}));
  EXPECT_FALSE(GetDrawMethod(page_, values));
  ASSERT_TRUE(GetDrawMethod(Make(u"DrawEight", ui::WS_CHILD, dialog_, 0, 0, 9, 9), values));
  EXPECT_EQ((std::vector<int>{values[0], values[1], values[2], values[3]}), (std::vector<int>{8, 8, 8, 8}));
  EXPECT_TRUE(LogLines().empty());
  // The array still holds the 8s of DrawEight, so the 1 found next comes from this failed call.
  // After a false result the array may be partly overwritten and must not be used.
  EXPECT_FALSE(GetDrawMethod(Make(u"DrawNegative", ui::WS_CHILD, dialog_, 0, 0, 9, 9), values));
  EXPECT_EQ(values[0], 1);  // numbers read before the fault stay
  EXPECT_FALSE(GetDrawMethod(Make(u"DrawWord", ui::WS_CHILD, dialog_, 0, 0, 9, 9), values));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                "DialogCleaning.DrawNegative : DrawMethod : Specify positive integer at DrawMethod, please.",
                "DialogCleaning.DrawWord : DrawMethod : Specify numerical value at DrawMethod, please."}));

  // A child counts as visible only while its parents are, so the dialog is shown before help_ is
  // tested.
  ui::ShowWindow(dialog_, ui::SW_SHOW);
  // FALSE disables the control, but the word "no" is not taken as false, so help_ stays visible.
  ApplyEnableVisible(help_);  // Enable "FALSE", Visible "no"
  EXPECT_FALSE(ui::IsWindowEnabled(help_));
  EXPECT_TRUE(ui::IsWindowVisible(help_));
  // Disabled first, so that the enabled state found below has to come from the call.
  ui::EnableWindow(info_, 0);
  ApplyEnableVisible(info_);  // nothing given: enabled and shown
  EXPECT_TRUE(ui::IsWindowEnabled(info_));
}

}  // namespace
}  // namespace zel::uikit::test
