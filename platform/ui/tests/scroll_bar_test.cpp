// Scroll bars: values and visibility of a window's standard bars, arrows,
// track and thumb of a list box's bar through the input routing, held
// arrows and track repeating on the manual clock, the scroll-bar control's
// notifications, and their picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

#ifndef ZEL_UI_GOLDEN_DIR
#define ZEL_UI_GOLDEN_DIR "."
#endif

namespace zel::ui {
namespace {

struct Seen {
  UINT msg;
  WORD code;
  int pos;
  HWND from;
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_scrolls;
std::vector<int> g_sizes;  // client widths of WM_SIZE

LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_HSCROLL:
    case WM_VSCROLL: {
      HWND from = reinterpret_cast<HWND>(l);
      g_scrolls.push_back(Seen{m, LOWORD(w), static_cast<short>(HIWORD(w)), from});
      // The owner of the bar moves it, as applications do.
      const int bar = from != nullptr ? SB_CTL : (m == WM_VSCROLL ? SB_VERT : SB_HORZ);
      HWND target = from != nullptr ? from : h;
      const int pos = GetScrollPos(target, bar);
      switch (LOWORD(w)) {
        case SB_LINEUP: SetScrollPos(target, bar, pos - 1, TRUE); break;
        case SB_LINEDOWN: SetScrollPos(target, bar, pos + 1, TRUE); break;
        case SB_PAGEUP: SetScrollPos(target, bar, pos - 10, TRUE); break;
        case SB_PAGEDOWN: SetScrollPos(target, bar, pos + 10, TRUE); break;
        case SB_THUMBPOSITION: SetScrollPos(target, bar, static_cast<short>(HIWORD(w)), TRUE); break;
        default: break;
      }
      return 0;
    }
    case WM_SIZE: g_sizes.push_back(LOWORD(static_cast<std::uintptr_t>(l))); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    // The manual clock: a held press repeats only when a test moves it.
    clock_ = std::make_shared<ManualClock>();
    SetUiClock(clock_);
    RegisterPredefinedClasses();
    WNDCLASSEXW c;
    c.lpfnWndProc = HostProc;
    c.lpszClassName = u"ScrollHost";
    c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    RegisterClassExW(&c);
    host_ = CreateWindowExW(0, u"ScrollHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    SetForegroundWindow(host_);
    g_scrolls.clear();
    g_sizes.clear();
  }
  void TearDown() override {
    DestroyWindow(host_);
    SetUiClock(nullptr);
  }
  HWND Make(const char16_t* cls, DWORD style, int id, RECT r) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, host_, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                           nullptr, nullptr);
  }
  static void Click(POINT p) {
    FeedMouseButton(WM_LBUTTONDOWN, p);
    PumpUntilIdle();
    FeedMouseButton(WM_LBUTTONUP, p);
    PumpUntilIdle();
  }
  static void Drag(POINT from, POINT to) {
    FeedMouseButton(WM_LBUTTONDOWN, from);
    PumpUntilIdle();
    FeedMouseMove(to);
    PumpUntilIdle();
    FeedMouseButton(WM_LBUTTONUP, to);
    PumpUntilIdle();
  }
  zel::test::TempRoot root_;
  std::shared_ptr<ManualClock> clock_;
  HWND host_ = nullptr;
};

TEST_F(ScrollBarTest, ValuesStayInRangeAndTheBarShowsOnlyWhenNeeded) {
  HWND w = CreateWindowExW(0, u"ScrollHost", u"", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 117, 100, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  RECT c;
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, 117 - bar);
  g_sizes.clear();
  const struct {
    const char* what;
    UINT mask;
    int min, max, page, pos;
    int pos_after, page_after;
    bool shown;
  } cases[] = {
      {"range and page", SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 5, 5, 10, true},
      {"position past the end", SIF_POS, 0, 0, 0, 200, 90, 10, true},
      {"negative position", SIF_POS, 0, 0, 0, -3, 0, 10, true},
      {"page above the range", SIF_PAGE, 0, 0, 500, 0, 0, 100, false},
      {"everything fits", SIF_RANGE | SIF_PAGE, 0, 5, 10, 0, 0, 6, false},
      {"fits, kept disabled", SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 5, 10, 0, 0, 6, true},
      {"room to scroll again", SIF_RANGE | SIF_PAGE | SIF_POS, 10, 40, 11, 35, 30, 11, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    SCROLLINFO si;
    si.fMask = k.mask;
    si.nMin = k.min;
    si.nMax = k.max;
    si.nPage = static_cast<UINT>(k.page);
    si.nPos = k.pos;
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), k.pos_after);
    SCROLLINFO now;
    now.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &now));
    EXPECT_EQ(now.nPos, k.pos_after);
    EXPECT_EQ(now.nTrackPos, k.pos_after);
    EXPECT_EQ(now.nPage, static_cast<UINT>(k.page_after));
    EXPECT_EQ((GetWindowLongPtrW(w, GWL_STYLE) & WS_VSCROLL) != 0, k.shown);
    GetClientRect(w, &c);
    EXPECT_EQ(c.right, k.shown ? 117 - bar : 117);
  }
  // A bar shown or hidden resizes the client area: WM_SIZE each time.
  EXPECT_EQ(g_sizes, (std::vector<int>{117, 117 - bar}));
  // The hit test finds the bar beside the client area.
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(117 - 5, 50)), HTVSCROLL);
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(10, 50)), HTCLIENT);
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 12, TRUE), 30);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 12);
  int lo = 0, hi = 0;
  ASSERT_TRUE(GetScrollRange(w, SB_VERT, &lo, &hi));
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 40);
  DestroyWindow(w);
}

TEST_F(ScrollBarTest, ArrowsTrackAndThumbScrollAListBox) {
  HWND list = Make(u"ListBox", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 10, {10, 10, 130, 110});
  ASSERT_NE(list, nullptr);
  RECT c;
  GetClientRect(list, &c);
  EXPECT_EQ(c.right, 120);  // nothing to scroll: no bar
  for (int i = 0; i < 30; ++i) {
    const std::u16string text = u"item " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  GetClientRect(list, &c);
  EXPECT_EQ(c.right, 120 - bar);
  const int rows = c.bottom / static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 29);
  EXPECT_EQ(si.nPage, static_cast<UINT>(rows));
  const int x = 130 - bar / 2;
  // The lower arrow: one row; the track below the thumb: one page.
  Click(POINT{x, 110 - 3});
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 1);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 1);
  Click(POINT{x, 110 - bar - 2});
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 1 + rows);
  // The upper arrow: one row back.
  Click(POINT{x, 10 + 3});
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), rows);
  // The thumb dragged to the end of the track: the last page.
  const int track = 100 - 2 * bar;
  const int thumb_len = std::max(track * rows / 30, 8);
  const int thumb_top = 10 + bar + (track - thumb_len) * rows / (30 - rows);
  Drag(POINT{x, thumb_top + 2}, POINT{x, 110});
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 30 - rows);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 30 - rows);
  // And back to the start, pulled away sideways.
  Drag(POINT{x, 110 - bar - 2}, POINT{x + 40, 0});
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);
  // The list emptied: the bar goes away.
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  GetClientRect(list, &c);
  EXPECT_EQ(c.right, 120);
}

TEST_F(ScrollBarTest, HeldArrowsAndTrackRepeatWhileThePointerStaysOnThem) {
  HWND list = Make(u"ListBox", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 10, {10, 10, 130, 110});
  for (int i = 0; i < 40; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const int x = 130 - bar / 2;
  auto top = [&] { return SendMessageW(list, LB_GETTOPINDEX, 0, 0); };
  auto advance = [&](std::uint64_t ms) {
    clock_->Advance(ms);
    PumpUntilIdle();
  };
  FeedMouseButton(WM_LBUTTONDOWN, POINT{x, 110 - 3});
  PumpUntilIdle();
  EXPECT_EQ(top(), 1);
  advance(399);
  EXPECT_EQ(top(), 1);
  advance(1);
  EXPECT_EQ(top(), 2);
  advance(50);
  EXPECT_EQ(top(), 3);
  // Off the arrow: no steps; back on it: steps again.
  FeedMouseMove(POINT{x - 60, 110 - 3});
  PumpUntilIdle();
  advance(100);
  EXPECT_EQ(top(), 3);
  FeedMouseMove(POINT{x, 110 - 3});
  PumpUntilIdle();
  advance(50);
  EXPECT_EQ(top(), 4);
  FeedMouseButton(WM_LBUTTONUP, POINT{x, 110 - 3});
  PumpUntilIdle();
  advance(500);
  EXPECT_EQ(top(), 4);
  // The track held below the thumb pages until the thumb reaches the pointer.
  FeedMouseButton(WM_LBUTTONDOWN, POINT{x, 110 - bar - 1});
  PumpUntilIdle();
  for (int i = 0; i < 20; ++i) advance(400);
  FeedMouseButton(WM_LBUTTONUP, POINT{x, 110 - bar - 1});
  PumpUntilIdle();
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(list, SB_VERT, &si);
  EXPECT_EQ(top(), si.nMax - static_cast<int>(si.nPage) + 1);  // the last page
}

TEST_F(ScrollBarTest, TheControlNotifiesItsParentAndTracksTheThumb) {
  HWND sb = Make(u"ScrollBar", SBS_HORZ, 20, {10, 150, 210, 167});
  ASSERT_NE(sb, nullptr);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = 109;
  si.nPage = 10;
  si.nPos = 0;
  SendMessageW(sb, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
  EXPECT_EQ(SendMessageW(sb, SBM_GETPOS, 0, 0), 0);
  const int y = 158;
  Click(POINT{210 - 4, y});  // right arrow
  Click(POINT{200 - 30, y});  // track right of the thumb
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 11);
  EXPECT_EQ(g_scrolls, (std::vector<Seen>{{WM_HSCROLL, SB_LINEDOWN, 0, sb},
                                          {WM_HSCROLL, SB_ENDSCROLL, 0, sb},
                                          {WM_HSCROLL, SB_PAGEDOWN, 0, sb},
                                          {WM_HSCROLL, SB_ENDSCROLL, 0, sb}}));
  // Dragging: the tracking position follows, the position only at the end.
  const int bar = GetSystemMetrics(SM_CYHSCROLL);
  const int track = 200 - 2 * bar;
  const int thumb_len = std::max(track * 10 / 110, 8);
  const int thumb_left = 10 + bar + (track - thumb_len) * 11 / 100;
  g_scrolls.clear();
  FeedMouseButton(WM_LBUTTONDOWN, POINT{thumb_left + 1, y});
  PumpUntilIdle();
  const int room = track - thumb_len;
  FeedMouseMove(POINT{thumb_left + 1 + room / 2, y});
  PumpUntilIdle();
  SCROLLINFO now;
  now.fMask = SIF_POS | SIF_TRACKPOS;
  GetScrollInfo(sb, SB_CTL, &now);
  EXPECT_EQ(now.nPos, 11);
  EXPECT_NEAR(now.nTrackPos, 11 + 50, 1);
  const int tracked = now.nTrackPos;
  FeedMouseButton(WM_LBUTTONUP, POINT{thumb_left + 1 + room / 2, y});
  PumpUntilIdle();
  EXPECT_EQ(g_scrolls, (std::vector<Seen>{{WM_HSCROLL, SB_THUMBTRACK, 11, sb},
                                          {WM_HSCROLL, SB_THUMBTRACK, tracked, sb},
                                          {WM_HSCROLL, SB_THUMBPOSITION, tracked, sb},
                                          {WM_HSCROLL, SB_ENDSCROLL, 0, sb}}));
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), tracked);
  // Disabled: clicks do nothing.
  g_scrolls.clear();
  EnableWindow(sb, FALSE);
  Click(POINT{210 - 4, y});
  EXPECT_TRUE(g_scrolls.empty());
}

TEST_F(ScrollBarTest, BarsArePaintedWithArrowsTrackAndThumb) {
  HWND list = Make(u"ListBox", WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT, 10, {10, 10, 110, 100});
  for (int i = 0; i < 20; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
  SendMessageW(list, LB_SETTOPINDEX, 5, 0);
  HWND edit = Make(u"Edit", ES_MULTILINE | WS_VSCROLL | WS_BORDER, 11, {120, 10, 220, 60});
  SetWindowTextW(edit, u"one line");
  HWND sb = Make(u"ScrollBar", SBS_HORZ, 12, {10, 120, 220, 137});
  SetScrollRange(sb, SB_CTL, 0, 50, FALSE);
  SetScrollPos(sb, SB_CTL, 25, TRUE);
  HWND vsb = Make(u"ScrollBar", SBS_VERT, 13, {240, 10, 257, 137});
  EnableWindow(vsb, FALSE);
  PumpUntilIdle();
  UpdateWindow(host_);
  Surface pic;
  ASSERT_TRUE(ComposeWindow(host_, &pic));
  const std::string golden = (zel::test::SourceDir() / ZEL_UI_GOLDEN_DIR).string() + "/scroll_bars.png";
  if (const char* u = std::getenv("ZEL_UPDATE_GOLDEN"); u != nullptr && std::string(u) == "1") DumpPng(pic, golden);
  const auto diff = (root_.path() / "scroll_bars.diff.png").string();
  EXPECT_TRUE(CompareWithGolden(pic, golden, diff).Matches()) << diff;
}

}  // namespace
}  // namespace zel::ui
