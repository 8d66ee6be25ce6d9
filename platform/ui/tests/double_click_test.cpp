// Presses of the left button fed to the layer (as the presenter feeds the
// X server's): a second press on the same window within the double-click
// time and rectangle is WM_LBUTTONDBLCLK when the window's class takes
// double-clicks; otherwise, later, farther, on another window or a third
// time, a plain press. The stock list box tells its parent LBN_DBLCLK, and
// the check list box turns a box clicked twice twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/classlib/check_list_box.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

std::vector<std::pair<HWND, UINT>> g_presses;
std::vector<UINT> g_list_codes;

LRESULT PressProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) g_presses.emplace_back(h, m);
  if (m == WM_COMMAND && LOWORD(w) == 77) g_list_codes.push_back(HIWORD(w));
  return DefWindowProcW(h, m, w, l);
}

class DoubleClickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPredefinedClasses();
    clock_ = std::make_shared<ManualClock>();
    clock_->Set(100000);
    SetUiClock(clock_);
    for (const auto& [name, style] : {std::pair{u"TakesDouble", CS_DBLCLKS}, std::pair{u"PlainPress", 0u}}) {
      WNDCLASSEXW c;
      c.style = style;
      c.lpfnWndProc = PressProc;
      c.lpszClassName = name;
      RegisterClassExW(&c);
    }
    top_ = CreateWindowExW(0, u"PlainPress", u"top", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                           nullptr);
    takes_ = CreateWindowExW(0, u"TakesDouble", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top_, nullptr, nullptr,
                             nullptr);
    plain_ = CreateWindowExW(0, u"PlainPress", u"", WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, top_, nullptr, nullptr,
                             nullptr);
    g_presses.clear();
    g_list_codes.clear();
  }
  void TearDown() override {
    if (top_ != nullptr) DestroyWindow(top_);
    SetUiClock(nullptr);
  }
  void Press(POINT p) {
    FeedMouseButton(WM_LBUTTONDOWN, p);
    FeedMouseButton(WM_LBUTTONUP, p);
    PumpUntilIdle();
  }
  std::shared_ptr<ManualClock> clock_;
  HWND top_ = nullptr, takes_ = nullptr, plain_ = nullptr;
};

TEST_F(DoubleClickTest, TheSecondPressSoonAndNearOnAWindowThatTakesThemIsADoubleClick) {
  ASSERT_EQ(GetDoubleClickTime(), 500u);
  ASSERT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
  struct Case {
    const char* name;
    POINT first, second;
    std::uint64_t gap_ms;
    UINT want;
  } cases[] = {
      {"at once", {50, 50}, {50, 50}, 0, WM_LBUTTONDBLCLK},
      {"below the time", {50, 50}, {50, 50}, 499, WM_LBUTTONDBLCLK},
      {"at the time", {50, 50}, {50, 50}, 500, WM_LBUTTONDBLCLK},
      {"above the time", {50, 50}, {50, 50}, 501, WM_LBUTTONDOWN},
      {"inside the rectangle", {50, 50}, {52, 48}, 100, WM_LBUTTONDBLCLK},
      {"outside it", {50, 50}, {53, 50}, 100, WM_LBUTTONDOWN},
      {"on a class without double-clicks", {150, 50}, {150, 50}, 100, WM_LBUTTONDOWN},
      {"on another window", {98, 50}, {101, 50}, 100, WM_LBUTTONDOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock_->Advance(5000);  // well apart from the case before
    g_presses.clear();
    Press(c.first);
    clock_->Advance(c.gap_ms);
    Press(c.second);
    ASSERT_EQ(g_presses.size(), 2u);
    EXPECT_EQ(g_presses[0].second, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(g_presses[1].second, c.want);
  }
  // A third press is a press again, a fourth a double-click.
  clock_->Advance(5000);
  g_presses.clear();
  for (int i = 0; i < 4; ++i) {
    Press(POINT{50, 50});
    clock_->Advance(100);
  }
  ASSERT_EQ(g_presses.size(), 4u);
  EXPECT_EQ(g_presses[0].second, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(g_presses[1].second, static_cast<UINT>(WM_LBUTTONDBLCLK));
  EXPECT_EQ(g_presses[2].second, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(g_presses[3].second, static_cast<UINT>(WM_LBUTTONDBLCLK));
}

// Presses the X server timed count by its times: a user's quick double
// click stays one when the feed reaches it late, and two slow clicks fed
// at once stay two.
TEST_F(DoubleClickTest, PressesTheServerTimedCountByTheirTimes) {
  struct Case {
    const char* name;
    std::uint32_t first_ms, second_ms;  // the server's times, wrapping
    std::uint64_t fed_apart_ms;         // the layer's clock between the feeds
    UINT want;
  } cases[] = {
      {"quick, fed late", 1000, 1200, 2000, WM_LBUTTONDBLCLK},
      {"at the time, fed late", 1000, 1500, 900, WM_LBUTTONDBLCLK},
      {"slow, fed at once", 1000, 1501, 0, WM_LBUTTONDOWN},
      {"quick across the clock's wrap", 0xFFFFFF00u, 0x40u, 700, WM_LBUTTONDBLCLK},
  };
  const POINT at{50, 50};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock_->Advance(5000);
    g_presses.clear();
    FeedMouseButton(WM_LBUTTONDOWN, at, c.first_ms);
    FeedMouseButton(WM_LBUTTONUP, at, c.first_ms + 40);
    PumpUntilIdle();
    clock_->Advance(c.fed_apart_ms);
    FeedMouseButton(WM_LBUTTONDOWN, at, c.second_ms);
    FeedMouseButton(WM_LBUTTONUP, at, c.second_ms + 40);
    PumpUntilIdle();
    ASSERT_EQ(g_presses.size(), 2u);
    EXPECT_EQ(g_presses[0].second, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(g_presses[1].second, c.want);
  }
}

// A window made where a pressed one went takes a first press as a press,
// also when it got the handle of the one that went (as a window of a new
// root does: its numbers start again).
TEST_F(DoubleClickTest, AWindowMadeAfterThePressedOneWentTakesAPress) {
  DestroyWindow(top_);
  std::optional<zel::test::TempRoot> root(std::in_place);
  auto make = [] {
    HWND top = CreateWindowExW(0, u"PlainPress", u"top", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
    CreateWindowExW(0, u"TakesDouble", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, nullptr, nullptr, nullptr);
    return top;
  };
  top_ = make();
  clock_->Advance(5000);
  Press(POINT{50, 50});
  ASSERT_EQ(g_presses.size(), 1u);
  const HWND pressed = g_presses[0].first;
  DestroyWindow(top_);
  root.emplace();
  top_ = make();
  clock_->Advance(100);
  g_presses.clear();
  Press(POINT{50, 50});
  ASSERT_EQ(g_presses.size(), 1u);
  EXPECT_EQ(g_presses[0].first, pressed) << "the new root's window has another handle: the case is not made";
  EXPECT_EQ(g_presses[0].second, static_cast<UINT>(WM_LBUTTONDOWN));
  DestroyWindow(top_);
  top_ = nullptr;
}

TEST_F(DoubleClickTest, AListBoxTellsItsParentAndACheckListBoxTurnsTwice) {
  HWND host = CreateWindowExW(0, u"PlainPress", u"", WS_CHILD | WS_VISIBLE, 200, 0, 200, 300, top_, nullptr, nullptr,
                              nullptr);
  HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 150, 100, host,
                              reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(77)), nullptr, nullptr);
  for (const char16_t* t : {u"[apps]", u"[data]"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  clock_->Advance(5000);
  Press(POINT{220, 3});
  clock_->Advance(200);
  Press(POINT{220, 3});
  EXPECT_EQ(g_list_codes, (std::vector<UINT>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK}));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  // The check list box: two quick clicks on an item's box turn it twice.
  HWND owner_drawn = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                                     LBS_HASSTRINGS, 0, 150, 150, 100, host, nullptr, nullptr, nullptr);
  CCheckListBox checks;
  ASSERT_TRUE(checks.SubclassWindow(owner_drawn));
  checks.AddString(u"Photo album");
  for (int clicks : {1, 2}) {
    SCOPED_TRACE(clicks);
    checks.SetCheck(0, 0);
    clock_->Advance(5000);
    for (int i = 0; i < clicks; ++i) {
      Press(POINT{200 + 5, 150 + 5});
      clock_->Advance(100);
    }
    EXPECT_EQ(checks.GetCheck(0), clicks == 1 ? 1 : 0);
  }
  checks.UnsubclassWindow();
  DestroyWindow(host);
}

}  // namespace
}  // namespace zel::ui
