// The tooltip control on the manual clock: a tool shows its tip after the
// initial delay while the pointer rests on it and hides after the auto-pop
// delay or when the pointer leaves; texts asked of the owner; the class
// library's EnableToolTips with its ID 0 entry; a tool whose tip went
// before the procedure set over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/classlib/wnd.h"
#include "platform/ui/controls/tooltip.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

// A tool that is a window of its owner, subclassed by the tip, its text
// asked for.
TTTOOLINFOW SubclassedTool(HWND owner, HWND tool) {
  TTTOOLINFOW ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = owner;
  ti.uId = reinterpret_cast<UINT_PTR>(tool);
  ti.lpszText = LPSTR_TEXTCALLBACKW();
  return ti;
}

std::vector<UINT> g_codes;
std::u16string g_tip_text = u"Cyan ink level";

LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(l);
    g_codes.push_back(hdr->code);
    if (hdr->code == TTN_GETDISPINFOW) reinterpret_cast<NMTTDISPINFOW*>(l)->lpszText = g_tip_text.data();
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

class TooltipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    RegisterPredefinedClasses();
    clock_ = std::make_shared<ManualClock>();
    SetUiClock(clock_);
    WNDCLASSEXW c;
    c.lpfnWndProc = OwnerProc;
    c.lpszClassName = u"TipOwner";
    RegisterClassExW(&c);
    owner_ = CreateWindowExW(0, u"TipOwner", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(owner_);
    g_codes.clear();
  }
  void TearDown() override {
    DestroyWindow(owner_);
    SetUiClock(nullptr);
  }
  void Move(POINT p) {
    FeedMouseMove(p);
    PumpUntilIdle();
  }
  void Advance(std::uint64_t ms) {
    clock_->Advance(ms);
    PumpUntilIdle();
  }
  zel::test::TempRoot root_;
  std::shared_ptr<ManualClock> clock_;
  HWND owner_ = nullptr;
};

TEST_F(TooltipTest, ShowsAfterTheDelayAndHidesAfterAutoPopOrLeaving) {
  HWND tool = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, 50, 20, owner_, nullptr, nullptr, nullptr);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW(), u"", WS_POPUP | TTS_NOPREFIX, 0, 0, 1, 1, owner_, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  TTTOOLINFOW ti = SubclassedTool(owner_, tool);
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));  // once per tool
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 400);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 3000);
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 3000);
  EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 1024), -1);

  Move(POINT{20, 20});
  Advance(399);
  EXPECT_FALSE(IsWindowVisible(tip));
  Advance(1);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(g_codes, (std::vector<UINT>{TTN_GETDISPINFOW, TTN_SHOW}));
  Advance(3000);
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(g_codes.back(), TTN_POP);
  // Again after moving off and back; leaving the tool hides it at once.
  Move(POINT{200, 150});
  Move(POINT{21, 20});
  Advance(400);
  EXPECT_TRUE(IsWindowVisible(tip));
  Move(POINT{200, 150});
  EXPECT_FALSE(IsWindowVisible(tip));
  // An empty text shows nothing.
  g_tip_text.clear();
  Move(POINT{22, 20});
  Advance(400);
  EXPECT_FALSE(IsWindowVisible(tip));
  g_tip_text = u"Cyan ink level";
  // A deleted tool gives its window's procedure back.
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
  EXPECT_EQ(GetWindowLongPtrW(tool, GWLP_WNDPROC), static_cast<LONG_PTR>(GetClassLongPtrW(tool, GCLP_WNDPROC)));
  DestroyWindow(tip);
}

// A window object with tooltips for its children, answered by an ID 0 entry.
class TipWindow : public CWnd {
 public:
  std::vector<HWND> asked;

 protected:
  BOOL OnNeedText(UINT, NMHDR* hdr, LRESULT*) {
    asked.push_back(reinterpret_cast<HWND>(hdr->idFrom));
    reinterpret_cast<NMTTDISPINFOW*>(hdr)->lpszText = const_cast<char16_t*>(u"tip");
    return TRUE;
  }
  ZEL_DECLARE_MESSAGE_MAP()
};
ZEL_BEGIN_MESSAGE_MAP(TipWindow, CWnd)
  MapNotifyEx<&ThisClass::OnNeedText>(TTN_NEEDTEXTW, 0),
ZEL_END_MESSAGE_MAP()

TEST_F(TooltipTest, EnableToolTipsAsksTheWindowForEachChild) {
  TipWindow w;
  ASSERT_TRUE(w.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
  SetForegroundWindow(w.m_hWnd);
  HWND a = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, 30, 20, w.m_hWnd, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 60, 10, 30, 20, w.m_hWnd, nullptr, nullptr, nullptr);
  EXPECT_EQ(CWnd::GetThreadToolTip(), nullptr);
  ASSERT_TRUE(w.EnableToolTips(TRUE));
  HWND tip = CWnd::GetThreadToolTip();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
  Move(POINT{70, 20});
  Advance(500);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(w.asked, (std::vector<HWND>{b}));
  (void)a;
  // A child made after the call: a tool once the pointer moves over it in
  // a loop that runs the pre-translation walk.
  HWND late = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 110, 10, 30, 20, w.m_hWnd,
                              nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
  FeedMouseMove(POINT{120, 20});
  for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) {
    if (!WalkPreTranslateTree(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 3);
  Advance(500);
  EXPECT_EQ(w.asked.back(), late);
  EXPECT_TRUE(IsWindowVisible(tip));
  w.EnableToolTips(FALSE);
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
  DestroyWindow(late);
  // Children of a window that turned them off stay without tools.
  HWND later = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 150, 10, 30, 20, w.m_hWnd,
                               nullptr, nullptr, nullptr);
  FeedMouseMove(POINT{160, 20});
  for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) {
    if (!WalkPreTranslateTree(&msg)) DispatchMessageW(&msg);
  }
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
  DestroyWindow(later);
  DestroyWindow(tip);
  w.DestroyWindow();
}

// A procedure a program sets over a tool after the tooltip did.
WNDPROC g_program_previous = nullptr;
LRESULT ProgramProc(HWND h, UINT m, WPARAM w, LPARAM l) { return CallWindowProcW(g_program_previous, h, m, w, l); }

TEST_F(TooltipTest, ATipThatGoesFirstLeavesAToolSubclassedAfterItWorking) {
  // The first window: a check box with a tip, then the program's procedure
  // over it; the tip goes first, then the program puts back what it found.
  HWND sheet = CreateWindowExW(0, u"TipOwner", u"first", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  HWND box = CreateWindowExW(0, u"Button", u"Preview", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 10, 80, 20, sheet,
                             reinterpret_cast<HMENU>(std::uintptr_t{2129}), nullptr, nullptr);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW(), u"", WS_POPUP | TTS_NOPREFIX, 0, 0, 1, 1, sheet,
                             nullptr, nullptr, nullptr);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(tip, nullptr);
  TTTOOLINFOW ti = SubclassedTool(sheet, box);
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  g_program_previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProgramProc)));
  DestroyWindow(tip);
  SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_program_previous));
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(sheet, 2129), BST_CHECKED);
  DestroyWindow(sheet);

  // The second window, under another root whose numbers start again: a
  // combo box on the check box's number works as a combo box.
  zel::test::TempRoot second_root;
  const std::uint32_t wanted = IdOfHandle(box);
  // Plain windows made and let go up to the number before the check box's.
  bool reached = false;
  for (int i = 0; i < 16 * 4096 && !reached; ++i) {
    HWND filler = CreateWindowExW(0, u"TipOwner", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(filler, nullptr);
    reached = IdOfHandle(filler) + 1 == wanted;
    DestroyWindow(filler);
  }
  ASSERT_TRUE(reached);
  HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 100, 80, owner_,
                               reinterpret_cast<HMENU>(std::uintptr_t{2129}), nullptr, nullptr);
  ASSERT_EQ(combo, box);  // the number came round: the first window's check box is gone
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Standard"));
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Fine"));
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  char16_t text[16] = {};
  GetWindowTextW(combo, text, 16);
  EXPECT_EQ(std::u16string(text), u"Fine");
  DestroyWindow(combo);
}

}  // namespace
}  // namespace zel::ui
