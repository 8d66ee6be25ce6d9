// The progress bar's marquee style: a block a quarter of the bar wide that
// enters from the left and moves on each tick of its period, drawn only
// while the marquee runs; the position bar is not drawn while the style is
// set and comes back once it is removed.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

constexpr COLORREF kBar = RGB(0, 128, 0);

class ProgressMarquee : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUiClock(clock_);
    InitCommonControls();
    RegisterPredefinedClasses();
    WNDCLASSEXW c;
    c.lpfnWndProc = DefWindowProcW;
    c.lpszClassName = u"MarqueeHost";
    RegisterClassExW(&c);
    host_ = CreateWindowExW(0, u"MarqueeHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr,
                            nullptr, nullptr);
    // 102 pixels wide: 100 inside the frame, a block of 25.
    bar_ = CreateWindowExW(0, PROGRESS_CLASSW(), u"", WS_CHILD | WS_VISIBLE | PBS_MARQUEE, 10, 10, 102, 20, host_,
                           nullptr, nullptr, nullptr);
    SendMessageW(bar_, PBM_SETBARCOLOR, 0, kBar);
  }
  void TearDown() override {
    DestroyWindow(host_);
    SetUiClock(nullptr);
  }
  void Advance(std::uint64_t ms) {
    clock_->Advance(ms);
    PumpUntilIdle();
    UpdateWindow(bar_);
  }
  // The inner pixels of the bar's middle row that show the bar colour, as
  // [first, last]; {-1, -1} when none.
  std::pair<int, int> Block() {
    UpdateWindow(bar_);
    HDC dc = GetDC(bar_);
    int first = -1, last = -1;
    for (int x = 1; x <= 100; ++x) {
      if (GetPixel(dc, x, 10) == kBar) {
        if (first < 0) first = x;
        last = x;
      }
    }
    ReleaseDC(bar_, dc);
    return {first, last};
  }
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  HWND host_ = nullptr;
  HWND bar_ = nullptr;
};

TEST_F(ProgressMarquee, TheBlockEntersFromTheLeftAndMovesEachPeriod) {
  SendMessageW(bar_, PBM_SETPOS, 60, 0);
  EXPECT_EQ(Block(), (std::pair{-1, -1}));  // the style alone draws nothing, not the position either
  EXPECT_EQ(SendMessageW(bar_, PBM_SETMARQUEE, TRUE, 100), 1);
  EXPECT_EQ(Block(), (std::pair{-1, -1}));  // it starts left of the bar
  // Each tick moves it by an eighth of its width (3 pixels): the block's
  // right edge at 3, 6, ... pixels, the block 25 wide once inside.
  struct Step {
    std::uint64_t ms;
    std::pair<int, int> block;
  };
  const Step steps[] = {
      {99, {-1, -1}},  // below the period
      {1, {1, 3}},     // at it
      {100, {1, 6}},
      {150, {1, 9}},   // above it: one tick, the next is due a period after it fired
      {50, {1, 9}},
      {50, {1, 12}},
  };
  for (const Step& s : steps) {
    Advance(s.ms);
    EXPECT_EQ(Block(), s.block) << clock_->NowMs();
  }
  for (int i = 0; i < 6; ++i) Advance(100);  // ten ticks: right edge at 30
  EXPECT_EQ(Block(), (std::pair{6, 30}));
  // It runs out at the right end and enters again from the left.
  bool at_right = false, again = false;
  for (int i = 0; i < 60 && !again; ++i) {
    Advance(100);
    const auto b = Block();
    if (b.second == 100) at_right = true;
    if (at_right && b.first == 1 && b.second < 10) again = true;
  }
  EXPECT_TRUE(at_right);
  EXPECT_TRUE(again);
}

TEST_F(ProgressMarquee, StoppedItDrawsNothingAndWithoutTheStyleThePositionComesBack) {
  SendMessageW(bar_, PBM_SETMARQUEE, TRUE, 100);
  for (int i = 0; i < 10; ++i) Advance(100);
  ASSERT_EQ(Block(), (std::pair{6, 30}));
  SendMessageW(bar_, PBM_SETMARQUEE, FALSE, 0);
  EXPECT_EQ(Block(), (std::pair{-1, -1}));
  Advance(500);
  EXPECT_EQ(Block(), (std::pair{-1, -1}));  // the timer is gone
  SetWindowLongPtrW(bar_, GWL_STYLE, GetWindowLongPtrW(bar_, GWL_STYLE) & ~static_cast<LONG_PTR>(PBS_MARQUEE));
  SendMessageW(bar_, PBM_SETRANGE32, 0, 100);
  SendMessageW(bar_, PBM_SETPOS, 50, 0);
  EXPECT_EQ(Block(), (std::pair{1, 50}));
  // Started again, it enters from the left once more.
  SetWindowLongPtrW(bar_, GWL_STYLE, GetWindowLongPtrW(bar_, GWL_STYLE) | PBS_MARQUEE);
  SendMessageW(bar_, PBM_SETMARQUEE, TRUE, 100);
  Advance(100);
  EXPECT_EQ(Block(), (std::pair{1, 3}));
}

}  // namespace
}  // namespace zel::ui
