// The common controls through their messages and the input routing:
// progress bar, trackbar (keys, clicks, drag, custom drawing), up-down with
// its buddy and the tab control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

// Drives common controls inside a popup host window and checks both their own state and what they
// tell their parent. HostProc writes the scroll messages, notifications and drawing stages it
// receives into globals, and answers from g_custom_answer and g_refuse, which the tests set. The
// fixture builds the host afresh for each test, Make puts controls in it, and Key and Press feed
// input and pump the queue so that the results can be read at once. Tests clear the recorded lists
// before a step whose exact messages matter.
struct Seen {
  UINT msg;
  WORD code;
  int pos;
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_scrolls;
std::vector<UINT> g_notes;
std::vector<std::pair<DWORD, std::uintptr_t>> g_draw_stages;
LRESULT g_custom_answer = CDRF_DODEFAULT;
bool g_refuse = false;
// Holds the step of the latest UDN_DELTAPOS. Like g_tree_action it is not reset in SetUp, so it
// means something only after the notification has come in the same test.
int g_delta = 0;
UINT g_tree_action = 99;

LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_HSCROLL:
    // The position travels in the high 16 bits, and the cast to short keeps a negative one
    // negative.
    case WM_VSCROLL: g_scrolls.push_back(Seen{m, LOWORD(w), static_cast<short>(HIWORD(w))}); return 0;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      if (hdr->code == NM_CUSTOMDRAW) {
        auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(l);
        g_draw_stages.emplace_back(cd->dwDrawStage, cd->dwItemSpec);
        // Only the first stage gets the test's answer, which decides what further stages the
        // control reports. The item stages are answered with the default, so the parts are still
        // drawn.
        return cd->dwDrawStage == CDDS_PREPAINT ? g_custom_answer : CDRF_DODEFAULT;
      }
      g_notes.push_back(hdr->code);
      if (hdr->code == TVN_SELCHANGEDW) g_tree_action = reinterpret_cast<NMTREEVIEWW*>(l)->action;
      if (hdr->code == UDN_DELTAPOS) g_delta = reinterpret_cast<NMUPDOWN*>(l)->iDelta;
      // A result of 1 refuses the change. It is given just for the notifications that ask
      // beforehand; those that report a finished change get 0 even while g_refuse is set.
      return (hdr->code == TCN_SELCHANGING || hdr->code == UDN_DELTAPOS || hdr->code == TVN_SELCHANGINGW) && g_refuse ? 1 : 0;
    }
    default: return DefWindowProcW(h, m, w, l);
  }
}

class CommonControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    InitCommonControls();
    // The control classes and the host's class have to be registered before the windows that use
    // them are created.
    RegisterPredefinedClasses();
    WNDCLASSEXW c;
    c.lpfnWndProc = HostProc;
    c.lpszClassName = u"CommonHost";
    RegisterClassExW(&c);
    host_ = CreateWindowExW(0, u"CommonHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                            nullptr, nullptr);
    SetForegroundWindow(host_);
    LOGFONTW lf;
    lf.lfHeight = -11;
    font_ = CreateFontIndirectW(&lf);
    // The globals outlive a test, so they are cleared here, after the host's creation and
    // activation, and each test starts with empty lists and a parent that refuses nothing.
    g_scrolls.clear();
    g_notes.clear();
    g_draw_stages.clear();
    g_custom_answer = CDRF_DODEFAULT;
    g_refuse = false;
  }
  void TearDown() override {
    // The host goes first and takes its child controls along, so no control still uses the font
    // when it is deleted.
    DestroyWindow(host_);
    DeleteObject(font_);
  }
  // The rectangle gives edges in the host's client area, not a size: {10, 10, 112, 30} makes a
  // control 102 wide and 20 high. The font is set right after creation, before a test measures
  // anything.
  HWND Make(const char16_t* cls, DWORD style, int id, RECT r, const char16_t* text = u"") {
    HWND h = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, host_, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                             nullptr, nullptr);
    if (h != nullptr) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
    return h;
  }
  void Key(UINT vk) {
    FeedKey(vk, true);
    PumpUntilIdle();
    FeedKey(vk, false);
    PumpUntilIdle();
  }
  // Points are screen coordinates. The host is a borderless popup at 0,0, so a control made at
  // 10,10 is hit by adding 10 to its own client coordinates.
  void Press(UINT button, POINT p) {
    FeedMouseButton(button, p);
    PumpUntilIdle();
  }
  zel::test::TempRoot root_;
  HWND host_ = nullptr;
  HFONT font_ = nullptr;
};

TEST_F(CommonControlsTest, ProgressBarRangeStepsAndColours) {
  HWND bar = Make(PROGRESS_CLASSW(), PBS_SMOOTH, 1, {10, 10, 112, 30});
  ASSERT_NE(bar, nullptr);
  // The answer is the old range, here the default 0 to 100, packed low word first.
  EXPECT_EQ(SendMessageW(bar, PBM_SETRANGE32, 0, 50), MAKELONG(0, 100));
  // The rows build on each other, so their order matters. Position messages answer the old
  // position and PBM_SETSTEP the old step, 10 by default. Against the range 0 to 50, 20 + 40 stops
  // at 50 and -5 stops at 0, while PBM_STEPIT wraps instead: 30 + 30 is 60, 10 past the end, which
  // gives 10.
  const struct {
    UINT msg;
    WPARAM w;
    LRESULT answer;
    int pos_after;
  } steps[] = {
      {PBM_SETPOS, 20, 0, 20},      {PBM_DELTAPOS, 40, 20, 50},   {PBM_SETPOS, static_cast<WPARAM>(-5), 50, 0},
      {PBM_SETSTEP, 30, 10, 0},     {PBM_STEPIT, 0, 0, 30},      {PBM_STEPIT, 0, 30, 10},  // wraps past the end
  };
  for (const auto& s : steps) {
    EXPECT_EQ(SendMessageW(bar, s.msg, s.w, 0), s.answer) << s.msg;
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), s.pos_after) << s.msg;
  }
  PBRANGE range;
  // TRUE asks for the low limit as the answer; the structure receives the limits as well.
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
  EXPECT_EQ(range.iHigh, 50);
  SendMessageW(bar, PBM_SETBARCOLOR, 0, RGB(0, 128, 0));
  SendMessageW(bar, PBM_SETPOS, 25, 0);
  // Paints at once, so the pixels read below already show the new colour and position.
  UpdateWindow(bar);
  HDC dc = GetDC(bar);
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 128, 0));   // half of the 100 inner pixels done
  EXPECT_EQ(GetPixel(dc, 60, 10), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(bar, dc);
}

TEST_F(CommonControlsTest, TrackbarKeysClicksDragAndCustomDrawing) {
  // Channel from 8 to 192 in a 200-pixel trackbar: 0..92 is 2 pixels a step.
  HWND track = Make(TRACKBAR_CLASSW(), TBS_AUTOTICKS | TBS_ENABLESELRANGE, 2, {10, 10, 210, 40});
  SendMessageW(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 92));
  SendMessageW(track, TBM_SETPAGESIZE, 0, 10);
  SendMessageW(track, TBM_SETLINESIZE, 0, 2);
  SendMessageW(track, TBM_SETTICFREQ, 23, 0);
  SendMessageW(track, TBM_SETPOS, TRUE, 46);
  EXPECT_EQ(SendMessageW(track, TBM_GETNUMTICS, 0, 0), 5);  // 0, 23, 46, 69, 92
  // A tick inside the range is taken, one on the range's end is refused. TBM_GETTIC then finds 50
  // at index 0, although the automatic tick at 23 lies lower.
  EXPECT_TRUE(SendMessageW(track, TBM_SETTIC, 0, 50));
  EXPECT_FALSE(SendMessageW(track, TBM_SETTIC, 0, 92));
  EXPECT_EQ(SendMessageW(track, TBM_GETTIC, 0, 0), 50);
  SendMessageW(track, TBM_SETSEL, TRUE, MAKELPARAM(10, 30));
  EXPECT_EQ(SendMessageW(track, TBM_GETSELEND, 0, 0), 30);
  SetFocus(track);
  // Each key starts where the one before left the thumb, from 46: a line of 2 to 48, a page of 10
  // back to 38, then the end. Down at 92 cannot move further but is still reported.
  const struct {
    UINT key;
    WORD code;
    int pos;
  } keys[] = {{VK_RIGHT, TB_LINEDOWN, 48}, {VK_PRIOR, TB_PAGEUP, 38}, {VK_END, TB_BOTTOM, 92},
              {VK_DOWN, TB_LINEDOWN, 92},   {VK_HOME, TB_TOP, 0}};
  for (const auto& k : keys) {
    g_scrolls.clear();
    Key(k.key);
    EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), k.pos) << k.key;
    // Pressing the key reports the move, and letting it go adds TB_ENDTRACK with the same
    // position.
    EXPECT_EQ(g_scrolls, (std::vector<Seen>{{WM_HSCROLL, k.code, k.pos}, {WM_HSCROLL, TB_ENDTRACK, k.pos}})) << k.key;
  }
  // A click on the channel right of the thumb: one page towards it.
  g_scrolls.clear();
  // The point lies 80 pixels into the channel, which stands for 40, yet the thumb only goes one
  // page, from 0 to 10.
  Press(WM_LBUTTONDOWN, POINT{10 + 8 + 80, 25});
  Press(WM_LBUTTONUP, POINT{10 + 8 + 80, 25});
  EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 10);
  // Dragging the thumb: tracks, then the final position.
  RECT thumb;
  SendMessageW(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // Position 10 is 20 pixels into the channel, so the thumb's middle is at 28 in the control and
  // its left edge 5 before that.
  EXPECT_EQ(thumb.left, 8 + 20 - 5);
  g_scrolls.clear();
  // Takes the thumb at its exact middle, so the pointer's place in the channel is the position: 60
  // pixels along is 30.
  Press(WM_LBUTTONDOWN, POINT{10 + 28, 25});
  FeedMouseMove(POINT{10 + 8 + 60, 25});
  // The move is handled before the release is fed, so the tracking message comes first.
  PumpUntilIdle();
  Press(WM_LBUTTONUP, POINT{10 + 8 + 60, 25});
  EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 30);
  EXPECT_EQ(g_scrolls, (std::vector<Seen>{{WM_HSCROLL, TB_THUMBTRACK, 30}, {WM_HSCROLL, TB_THUMBPOSITION, 30},
                                         {WM_HSCROLL, TB_ENDTRACK, 30}}));
  // Custom drawing: the stages, each part by item when the parent asks.
  g_draw_stages.clear();
  // The first flag asks for a stage for each part, the second for the closing CDDS_POSTPAINT.
  g_custom_answer = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
  InvalidateRect(track, nullptr, TRUE);
  UpdateWindow(track);
  EXPECT_EQ(g_draw_stages, (std::vector<std::pair<DWORD, std::uintptr_t>>{
                               {CDDS_PREPAINT, 0}, {CDDS_ITEMPREPAINT, TBCD_TICS}, {CDDS_ITEMPREPAINT, TBCD_CHANNEL},
                               {CDDS_ITEMPREPAINT, TBCD_THUMB}, {CDDS_POSTPAINT, 0}}));
  g_draw_stages.clear();
  g_custom_answer = CDRF_SKIPDEFAULT;
  InvalidateRect(track, nullptr, TRUE);
  UpdateWindow(track);
  // With the default drawing skipped, no stage follows the first.
  EXPECT_EQ(g_draw_stages.size(), 1u);
}

TEST_F(CommonControlsTest, UpDownWithItsBuddy) {
  // The edit has to be made before the up-down, since UDS_AUTOBUDDY takes the window just before
  // it as the buddy.
  HWND edit = Make(u"Edit", ES_NUMBER, 3, {10, 10, 110, 30});
  HWND spin = Make(UPDOWN_CLASSW(), UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 4, {0, 0, 16, 16});
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), edit);
  // Beside the buddy, which gave up the room.
  RECT er, sr;
  GetWindowRect(edit, &er);
  GetWindowRect(spin, &sr);
  // The edit was 100 wide and gave up the up-down's 16.
  EXPECT_EQ(er.right - er.left, 84);
  EXPECT_EQ(sr.left, er.right);
  SendMessageW(spin, UDM_SETRANGE32, 0, 5000);
  SendMessageW(spin, UDM_SETPOS32, 0, 999);
  EXPECT_EQ(GetWindowTextString(edit), u"999");
  // A click on the upper half: UDN_DELTAPOS, then the position and the text.
  Press(WM_LBUTTONDOWN, POINT{sr.left + 4, sr.top + 3});
  Press(WM_LBUTTONUP, POINT{sr.left + 4, sr.top + 3});
  EXPECT_EQ(g_notes, (std::vector<UINT>{UDN_DELTAPOS}));
  EXPECT_EQ(g_delta, 1);
  // One step up from 999. The text gets the thousands separator because UDS_NOTHOUSANDS is not
  // set.
  EXPECT_EQ(GetWindowTextString(edit), u"1,000");
  ASSERT_FALSE(g_scrolls.empty());
  EXPECT_EQ(g_scrolls.front(), (Seen{WM_VSCROLL, SB_THUMBPOSITION, 1000}));
  // The arrow keys on the buddy; the parent may refuse a step.
  SetFocus(edit);
  Key(VK_DOWN);
  Key(VK_DOWN);
  // Two steps down from 1000.
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 998);
  g_refuse = true;
  Key(VK_UP);
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 998);
  // The position read back from the buddy's text; an error flag when it is no number.
  SetWindowTextW(edit, u"4,321");
  // Starts as TRUE so that the FALSE below shows the control wrote it.
  BOOL error = TRUE;
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 4321);
  EXPECT_FALSE(error);
  SetWindowTextW(edit, u"x");
  // Text that is no number leaves the last good position as the answer, so only the flag tells the
  // two cases apart.
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 4321);
  EXPECT_TRUE(error);
  // Wrapping at the ends.
  HWND wrap = Make(UPDOWN_CLASSW(), UDS_WRAP, 5, {200, 10, 216, 30});
  SendMessageW(wrap, UDM_SETRANGE32, 1, 3);
  SendMessageW(wrap, UDM_SETPOS32, 0, 3);
  // Permission has to be back before the click, or the step from 3 round to 1 would be refused.
  g_refuse = false;
  Press(WM_LBUTTONDOWN, POINT{204, 12});
  Press(WM_LBUTTONUP, POINT{204, 12});
  EXPECT_EQ(SendMessageW(wrap, UDM_GETPOS32, 0, 0), 1);
  // Each half shows its arrow: up narrow at the top, down narrow at the bottom.
  UpdateWindow(host_);
  PumpUntilIdle();
  Surface all;
  ASSERT_TRUE(ComposeWindow(host_, &all));
  const std::uint32_t ink = PixelFromColor(GetSysColor(COLOR_BTNTEXT));
  const std::uint32_t face = PixelFromColor(GetSysColor(COLOR_BTNFACE));
  // Coordinates within the wrapping up-down, which stands at 200,10 in the host; the mask drops
  // the top byte so that only the colour is compared.
  auto px = [&](int x, int y) { return all.At(200 + x, 10 + y) & 0xFFFFFF; };
  EXPECT_EQ(px(8, 4), ink);  // the up arrow's tip (upper half 0..10)
  EXPECT_EQ(px(7, 4), face);
  EXPECT_EQ(px(6, 6), ink);
  EXPECT_EQ(px(8, 16), ink);  // the down arrow's tip (lower half 10..20)
  EXPECT_EQ(px(7, 16), face);
  EXPECT_EQ(px(6, 14), ink);
}

// A procedure a program sets over a buddy after the up-down did.
WNDPROC g_program_previous = nullptr;
// Adds nothing of its own and hands every message to the procedure it replaced.
LRESULT ProgramProc(HWND h, UINT m, WPARAM w, LPARAM l) { return CallWindowProcW(g_program_previous, h, m, w, l); }

TEST_F(CommonControlsTest, AnUpDownThatGoesFirstLeavesABuddySubclassedAfterItWorking) {
  HWND edit = Make(u"Edit", ES_NUMBER, 3, {10, 10, 110, 30});
  HWND spin = Make(UPDOWN_CLASSW(), UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS, 4, {0, 0, 16, 16});
  ASSERT_NE(spin, nullptr);
  ASSERT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), edit);
  // The saved procedure is the one the up-down put over the edit, so the up-down now sits in the
  // middle of the chain.
  g_program_previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProgramProc)));
  DestroyWindow(spin);
  // Puts back a procedure whose up-down is already destroyed. It must still pass messages on to
  // the edit, or the typing below would fail.
  SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_program_previous));
  // The edit still edits; the arrow keys no longer step anything.
  SetWindowTextW(edit, u"12");
  SendMessageW(edit, EM_SETSEL, 2, 2);
  SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"3"));
  EXPECT_EQ(GetWindowTextString(edit), u"123");
  SetFocus(edit);
  Key(VK_UP);
  EXPECT_EQ(GetWindowTextString(edit), u"123");
  // A new up-down takes the buddy again and steps it with the keys.
  HWND again = Make(UPDOWN_CLASSW(), UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS, 5, {0, 0, 16, 16});
  ASSERT_NE(again, nullptr);
  SendMessageW(again, UDM_SETRANGE32, 0, 500);
  SendMessageW(again, UDM_SETPOS32, 0, 123);
  SetFocus(edit);
  Key(VK_UP);
  // The key stepped the new up-down from 123, and the buddy's text followed.
  EXPECT_EQ(SendMessageW(again, UDM_GETPOS32, 0, 0), 124);
  EXPECT_EQ(GetWindowTextString(edit), u"124");
}

TEST_F(CommonControlsTest, TabControlSelection) {
  HWND tab = Make(WC_TABCONTROLW(), 0, 6, {10, 10, 310, 210});
  const char16_t* names[] = {u"Main", u"Layout", u"Environment"};
  for (int i = 0; i < 3; ++i) {
    TCITEMW item;
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<char16_t*>(names[i]);
    item.lParam = 900 + i;
    EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
  }
  // The first tab inserted became the selected one without being asked to.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  // Item texts within the caller's size.
  char16_t buf[5] = {u'#', u'#', u'#', u'#', u'#'};
  TCITEMW get;
  get.mask = TCIF_TEXT | TCIF_PARAM;
  get.pszText = buf;
  // The size counts the terminating null: three letters and the null fit in 4, and the fifth
  // character must stay '#'.
  get.cchTextMax = 4;
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 2, reinterpret_cast<LPARAM>(&get)));
  EXPECT_EQ(std::u16string(buf, 5), std::u16string(u"Env") + u'\0' + u"#");
  EXPECT_EQ(get.lParam, 902);
  // A click on the second tab: changing, then changed.
  RECT r;
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
  Press(WM_LBUTTONDOWN, POINT{10 + r.left + 3, 10 + r.top + 3});
  Press(WM_LBUTTONUP, POINT{10 + r.left + 3, 10 + r.top + 3});
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(g_notes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
  // Refused: the selection stays.
  g_notes.clear();
  g_refuse = true;
  // No SetFocus is needed, as the click above gave the tab control the focus.
  Key(VK_RIGHT);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(g_notes, (std::vector<UINT>{TCN_SELCHANGING}));
  // The program's own choice tells nothing.
  g_notes.clear();
  // Answers the previous selection, 1. The parent is not asked either, so the change goes through
  // although g_refuse is still set.
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 2, 0), 1);
  EXPECT_TRUE(g_notes.empty());
  // The display area below the tabs.
  RECT area{0, 0, 300, 200};
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(area, (RECT{2, 2 + 17 + 2, 298, 198}));
  // TRUE goes the other way, from display area to whole control, and gives back exactly the
  // rectangle started with.
  SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(area, (RECT{0, 0, 300, 200}));
}


TEST_F(CommonControlsTest, TreeViewItemsSelectionAndExpansion) {
  HWND tree = Make(WC_TREEVIEWW(), TVS_HASBUTTONS | TVS_LINESATROOT, 7, {10, 10, 210, 90});
  // Appends an item as the last child of its parent, so siblings stand in the order of the calls.
  // The returned handle is what later messages use to name the item.
  auto insert = [&](HTREEITEM parent, const char16_t* text, LPARAM param) {
    TVINSERTSTRUCTW ins;
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST();
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<char16_t*>(text);
    ins.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  };
  HTREEITEM a = insert(TVI_ROOT(), u"Heads", 1);
  HTREEITEM a1 = insert(a, u"Cyan head", 11);
  HTREEITEM a2 = insert(a, u"Magenta head", 12);
  HTREEITEM b = insert(TVI_ROOT(), u"Inks", 2);
  ASSERT_NE(a2, nullptr);
  // Items under a closed parent count too.
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 4);
  auto next = [&](WPARAM how, HTREEITEM from) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
  };
  EXPECT_EQ(next(TVGN_ROOT, nullptr), a);
  EXPECT_EQ(next(TVGN_NEXT, a), b);
  EXPECT_EQ(next(TVGN_CHILD, a), a1);
  EXPECT_EQ(next(TVGN_PARENT, a2), a);
  EXPECT_EQ(next(TVGN_PREVIOUS, a), nullptr);
  // 16-pixel rows; a click on the second row selects Inks (Heads is closed).
  SetFocus(tree);
  g_notes.clear();
  Press(WM_LBUTTONDOWN, POINT{10 + 30, 10 + 16 + 5});
  Press(WM_LBUTTONUP, POINT{10 + 30, 10 + 16 + 5});
  EXPECT_EQ(next(TVGN_CARET, nullptr), b);
  EXPECT_EQ(g_notes, (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  EXPECT_EQ(g_tree_action, TVC_BYMOUSE);
  // The button of Heads expands it; Down then walks into it.
  g_notes.clear();
  Press(WM_LBUTTONDOWN, POINT{10 + 8, 10 + 8});
  Press(WM_LBUTTONUP, POINT{10 + 8, 10 + 8});
  EXPECT_EQ(g_notes, (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  // The click on the button did not move the selection from Inks, so Heads is selected here before
  // Down is tried.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
  Key(VK_DOWN);
  EXPECT_EQ(next(TVGN_CARET, nullptr), a1);
  EXPECT_EQ(g_tree_action, TVC_BYKEYBOARD);
  // Collapsing the parent moves the selection to it.
  SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(a));
  EXPECT_EQ(next(TVGN_CARET, nullptr), a);
  // The parent may refuse a new selection.
  g_refuse = true;
  // Unlike TCM_SETCURSEL, a selection made by the program is put to the parent and can be refused.
  EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b)));
  EXPECT_EQ(next(TVGN_CARET, nullptr), a);
  g_refuse = false;
  // Texts within the caller's size; data and state.
  char16_t buf[6];
  TVITEMW item;
  item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
  item.hItem = a2;
  item.pszText = buf;
  item.cchTextMax = 6;
  item.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(buf), u"Magen");
  EXPECT_EQ(item.lParam, 12);
  EXPECT_EQ(item.cChildren, 0);
  item.hItem = a;
  // With no room at all, not even a terminating null may be written to the buffer.
  item.cchTextMax = 0;
  buf[0] = u'#';
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(buf[0], u'#');
  EXPECT_EQ(item.state, static_cast<UINT>(TVIS_SELECTED));
  // Only says that there are children: Heads has two of them.
  EXPECT_EQ(item.cChildren, 1);
  // Deleting an item takes its children and a selection inside it.
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
  // Heads and its two children go, which leaves Inks out of four.
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(next(TVGN_CARET, nullptr), nullptr);
  // The handle of an item deleted along with its parent is answered with FALSE.
  item.hItem = a1;
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// TRUE asks for the text's part of the row: it starts at the item's indent,
// its expand button just left of it.
TEST_F(CommonControlsTest, TreeViewItemTextRectStartsAtTheIndentWithTheButtonBeforeIt) {
  HWND tree = Make(WC_TREEVIEWW(), TVS_HASBUTTONS | TVS_LINESATROOT, 7, {10, 10, 210, 90});
  TVINSERTSTRUCTW ins;
  ins.hParent = TVI_ROOT();
  ins.hInsertAfter = TVI_LAST();
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = const_cast<char16_t*>(u"Heads");
  const auto group = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  ins.hParent = group;
  ins.item.pszText = const_cast<char16_t*>(u"Cleaning");
  const auto child = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  RECT row{}, text{};
  *reinterpret_cast<HTREEITEM*>(&row) = group;
  *reinterpret_cast<HTREEITEM*>(&text) = group;
  // The RECT carries the item's handle in its first bytes on the way in and is overwritten with
  // the result, so the handle must be stored before each request.
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row)));
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text)));
  EXPECT_EQ(row.left, 0);
  EXPECT_GT(text.left, 0);
  EXPECT_GT(text.right, text.left);
  EXPECT_LT(text.right, row.right);
  EXPECT_EQ(text.top, row.top);
  EXPECT_EQ(text.bottom, row.bottom);
  // A click on the button opens the group; the child's text is indented.
  SetFocus(tree);
  // Seven pixels left of the text lies on the expand button, at half the row's height.
  Press(WM_LBUTTONDOWN, POINT{10 + text.left - 7, 10 + (text.top + text.bottom) / 2});
  Press(WM_LBUTTONUP, POINT{10 + text.left - 7, 10 + (text.top + text.bottom) / 2});
  TVITEMW item{};
  item.mask = TVIF_STATE | TVIF_HANDLE;
  item.hItem = group;
  item.stateMask = TVIS_EXPANDED;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_NE(item.state & TVIS_EXPANDED, 0u);
  RECT inner{};
  *reinterpret_cast<HTREEITEM*>(&inner) = child;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&inner)));
  EXPECT_GT(inner.left, text.left);
  // The child's row follows directly below the group's.
  EXPECT_EQ(inner.top, row.bottom);
  DestroyWindow(tree);
}

TEST_F(CommonControlsTest, TreeViewRowsTakeTheSetItemHeight) {
  struct Case {
    DWORD style;
    int asked;
    int height;  // rows afterwards
  };
  // Without TVS_NONEVENHEIGHT an odd height is rounded down to an even one, 21 to 20. Asking for
  // 0, -3 or 1 leaves the rows at 16.
  const Case cases[] = {
      {0, 24, 24}, {0, 21, 20}, {TVS_NONEVENHEIGHT, 21, 21}, {0, 0, 16}, {0, -3, 16}, {0, 1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " " + std::to_string(c.asked));
    HWND tree = Make(WC_TREEVIEWW(), TVS_HASBUTTONS | TVS_LINESATROOT | c.style, 7, {10, 10, 210, 90});
    HTREEITEM items[2];
    for (int i = 0; i < 2; ++i) {
      TVINSERTSTRUCTW ins;
      ins.hParent = TVI_ROOT();
      ins.hInsertAfter = TVI_LAST();
      ins.item.mask = TVIF_TEXT;
      ins.item.pszText = const_cast<char16_t*>(i ? u"Inks" : u"Heads");
      items[i] = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    }
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0), 16);
    // Answers the height before the change, which is 16 each time because every case makes a new
    // tree.
    EXPECT_EQ(SendMessageW(tree, TVM_SETITEMHEIGHT, static_cast<WPARAM>(c.asked), 0), 16);
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0), c.height);
    RECT r{};
    *reinterpret_cast<HTREEITEM*>(&r) = items[1];
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&r)));
    // The second row begins one height down and ends at two: 24 to 48 when 24 was asked.
    EXPECT_EQ(r.top, c.height);
    EXPECT_EQ(r.bottom, 2 * c.height);
    // A click just inside the second row selects it.
    SetFocus(tree);
    Press(WM_LBUTTONDOWN, POINT{10 + 30, 10 + c.height + 1});
    Press(WM_LBUTTONUP, POINT{10 + 30, 10 + c.height + 1});
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), items[1]);
    // Clears the place for the next case, whose tree has the same rectangle and id.
    DestroyWindow(tree);
  }
}

}  // namespace
}  // namespace zel::ui
