// The standard message box and menus: a box opened from a timer tick of a
// modal dialog on the manual clock and answered from another thread, its
// owner disabled meanwhile; the answers of Escape, Close and the buttons per
// box type; a task-modal box without owner; system menus and a tracked
// pop-up menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/ui/controls/controls.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace zel::ui {
namespace {

// Waits (real time, generous) until fn holds.
template <class Fn>
bool WaitFor(Fn fn) {
  return zel::test::WaitFor(fn, std::chrono::seconds(60), std::chrono::milliseconds(5));
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFont(true);
    RegisterPredefinedClasses();
    TakeMessageBeeps();
  }
  void TearDown() override { SetUiClock(nullptr); }
  zel::test::TempRoot root_;
};

// The owner dialog: its timer opens a Yes/No box whose Close item a CBT
// hook deletes (as the toolkit's message box does).
HHOOK g_hook = nullptr;
int g_answer = -1;
bool g_owner_enabled_after = false;
HWND g_active_after = nullptr;

LRESULT DeleteCloseHook(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE) {
    if (HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(w), FALSE)) {
      DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
      DrawMenuBar(reinterpret_cast<HWND>(w));
    }
    UnhookWindowsHookEx(g_hook);
  }
  return CallNextHookEx(g_hook, code, w, l);
}

INT_PTR OwnerProc(HWND dlg, UINT m, WPARAM w, LPARAM) {
  if (m == WM_INITDIALOG) {
    SetTimer(dlg, 1, 100, nullptr);
    return TRUE;
  }
  if (m == WM_TIMER && w == 1) {
    KillTimer(dlg, 1);
    g_hook = SetWindowsHookExW(WH_CBT, DeleteCloseHook, nullptr, 0);
    g_answer = MessageBoxW(dlg, u"Clean the heads now?", u"Question", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST | MB_SETFOREGROUND);
    g_owner_enabled_after = IsWindowEnabled(dlg) != 0;
    g_active_after = GetActiveWindow();
    EndDialog(dlg, 5);
    return TRUE;
  }
  return FALSE;
}

TEST_F(MessageBoxTest, BoxFromATimerTickOfAModalDialogAnsweredByAnotherThread) {
  auto clock = std::make_shared<ManualClock>();
  SetUiClock(clock);
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.title = u"Maintenance";
  t.cx = 200;
  t.cy = 100;
  const auto bytes = WriteDialogTemplate(t);
  std::atomic<bool> owner_disabled{false}, close_item_gone{false}, still_up_after_close{false};
  std::atomic<int> worker_failed{0};
  HWND owner_seen = nullptr;
  std::thread worker([&] {
    HWND owner = nullptr;
    if (!WaitFor([&] { return (owner = FindWindowW(nullptr, u"Maintenance")) != nullptr && IsWindowVisible(owner); })) {
      worker_failed = 1;
      return;
    }
    owner_seen = owner;
    clock->Advance(100);
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = FindWindowW(nullptr, u"Question")) != nullptr && IsWindowVisible(box) && GetForegroundWindow() == box; })) {
      worker_failed = 2;
      return;
    }
    owner_disabled = !IsWindowEnabled(owner);
    close_item_gone = GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND) == static_cast<UINT>(-1);
    // The title bar's close and Escape do nothing; then No is clicked.
    SendMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    still_up_after_close = IsWindow(box) != 0;
    FeedKey(VK_ESCAPE, true);
    FeedKey(VK_ESCAPE, false);
    RECT r;
    GetWindowRect(GetDlgItem(box, IDNO), &r);
    const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    FeedMouseButton(WM_LBUTTONDOWN, p);
    FeedMouseButton(WM_LBUTTONUP, p);
  });
  const INT_PTR r = DialogBoxIndirectParamW(nullptr, bytes.data(), bytes.size(), nullptr, OwnerProc, 0);
  worker.join();
  ASSERT_EQ(worker_failed, 0);
  EXPECT_EQ(r, 5);
  EXPECT_EQ(g_answer, IDNO);
  EXPECT_TRUE(owner_disabled);
  EXPECT_TRUE(close_item_gone);
  EXPECT_TRUE(still_up_after_close);
  EXPECT_TRUE(g_owner_enabled_after);
  EXPECT_EQ(g_active_after, owner_seen);
  EXPECT_EQ(TakeMessageBeeps(), (std::vector<UINT>{MB_ICONQUESTION}));
}

// Answers by a timer of the box's own loop (the steady clock, 1 ms).
struct Action {
  UINT msg;
  WPARAM w;
  int button;  // clicked when not 0
};
Action g_action;
const char16_t* g_caption = u"Box";
HWND g_box = nullptr;
std::vector<UINT> g_box_exstyle;

void AnswerTimer(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowW(nullptr, g_caption);
  if (box == nullptr || !IsWindowVisible(box)) return;
  KillTimer(nullptr, id);
  g_box = box;
  g_box_exstyle.push_back(static_cast<UINT>(GetWindowLongPtrW(box, GWL_EXSTYLE)));
  if (g_action.button != 0) {
    SendMessageW(GetDlgItem(box, g_action.button), BM_CLICK, 0, 0);
    return;
  }
  if (g_action.msg == WM_KEYDOWN) {
    PostMessageW(GetFocus(), WM_KEYDOWN, g_action.w, 0);
  } else {
    SendMessageW(box, g_action.msg, g_action.w, 0);
  }
  // What does nothing is followed by a click of the last button.
  UINT_PTR again = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR t, DWORD) {
    KillTimer(nullptr, t);
    if (g_box != nullptr && IsWindow(g_box)) {
      HWND last = GetWindow(GetWindow(g_box, GW_CHILD), GW_HWNDLAST);
      SendMessageW(last, BM_CLICK, 0, 0);
    }
  });
  (void)again;
}

TEST_F(MessageBoxTest, EscapeCloseAndButtonsPerType) {
  const struct {
    UINT type;
    Action action;
    int result;
  } cases[] = {
      {MB_OK, {WM_KEYDOWN, VK_ESCAPE, 0}, IDOK},
      {MB_OKCANCEL, {WM_KEYDOWN, VK_ESCAPE, 0}, IDCANCEL},
      {MB_OKCANCEL, {WM_CLOSE, 0, 0}, IDCANCEL},
      {MB_OKCANCEL, {WM_SYSCOMMAND, SC_CLOSE, 0}, IDCANCEL},
      {MB_YESNOCANCEL, {WM_KEYDOWN, VK_ESCAPE, 0}, IDCANCEL},
      {MB_YESNO, {WM_KEYDOWN, VK_ESCAPE, 0}, IDNO},  // nothing; then the last button
      {MB_YESNO, {WM_SYSCOMMAND, SC_CLOSE, 0}, IDNO},
      {MB_YESNO, {0, 0, IDYES}, IDYES},
      {MB_RETRYCANCEL, {0, 0, IDRETRY}, IDRETRY},
      {MB_ABORTRETRYIGNORE, {WM_KEYDOWN, VK_ESCAPE, 0}, IDIGNORE},
      {MB_OK | MB_TOPMOST, {WM_KEYDOWN, VK_RETURN, 0}, IDOK},
      {MB_YESNO | MB_DEFBUTTON2, {WM_KEYDOWN, VK_RETURN, 0}, IDNO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.action.msg) + " " + std::to_string(c.action.w));
    g_action = c.action;
    g_box_exstyle.clear();
    SetTimer(nullptr, 0, 1, AnswerTimer);
    EXPECT_EQ(MessageBoxW(nullptr, u"Text", g_caption, c.type), c.result);
    ASSERT_EQ(g_box_exstyle.size(), 1u);
    EXPECT_EQ((g_box_exstyle[0] & WS_EX_TOPMOST) != 0, (c.type & MB_TOPMOST) != 0);
  }
}

// Task-modal without an owner: the thread's other top-level windows are
// disabled while the box is open; one disabled before stays so after.
std::vector<HWND> g_probe;
std::vector<bool> g_enabled_meanwhile;

void ProbeAndAnswer(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowW(nullptr, g_caption);
  if (box == nullptr || !IsWindowVisible(box)) return;
  KillTimer(nullptr, id);
  g_enabled_meanwhile.clear();
  for (HWND h : g_probe) g_enabled_meanwhile.push_back(IsWindowEnabled(h) != 0);
  g_enabled_meanwhile.push_back(IsWindowEnabled(box) != 0);
  SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}

TEST_F(MessageBoxTest, TaskModalWithoutOwnerDisablesTheThreadsWindows) {
  auto make = [](const char16_t* title) {
    return CreateWindowExW(0, u"Static", title, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  };
  HWND a = make(u"a"), b = make(u"b"), off = make(u"off");
  EnableWindow(off, FALSE);
  // A window of another thread is left alone.
  std::promise<HWND> other_made;
  std::promise<void> release;
  std::thread other([&] {
    HWND o = make(u"other");
    other_made.set_value(o);
    release.get_future().wait();
    DestroyWindow(o);
  });
  HWND o = other_made.get_future().get();
  g_probe = {a, b, off, o};
  const struct {
    UINT type;
    std::vector<bool> meanwhile;  // a, b, off, other, the box
  } cases[] = {
      {MB_OK | MB_TASKMODAL, {false, false, false, true, true}},
      {MB_OK, {true, true, false, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    SetTimer(nullptr, 0, 1, ProbeAndAnswer);
    EXPECT_EQ(MessageBoxW(nullptr, u"Text", g_caption, c.type), IDOK);
    EXPECT_EQ(g_enabled_meanwhile, c.meanwhile);
    EXPECT_TRUE(IsWindowEnabled(a));
    EXPECT_TRUE(IsWindowEnabled(b));
    EXPECT_FALSE(IsWindowEnabled(off));
    EXPECT_TRUE(IsWindowEnabled(o));
  }
  release.set_value();
  other.join();
  for (HWND h : {a, b, off}) DestroyWindow(h);
}

TEST_F(MessageBoxTest, SystemMenusAndMenuItems) {
  HWND plain = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetSystemMenu(plain, FALSE), nullptr);  // no WS_SYSMENU
  HWND w = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 50, nullptr, nullptr,
                           nullptr, nullptr);
  HMENU sys = GetSystemMenu(w, FALSE);
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(GetSystemMenu(w, FALSE), sys);
  EXPECT_EQ(GetMenuItemCount(sys), 3);
  EXPECT_EQ(GetMenuItemID(sys, 2), SC_CLOSE);
  EXPECT_EQ(GetMenuState(sys, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_TRUE(AppendMenuW(sys, MF_STRING, 0x1234, u"&Settings..."));
  char16_t text[5];
  EXPECT_EQ(GetMenuStringW(sys, 0x1234, text, 5, MF_BYCOMMAND), 4);
  EXPECT_EQ(std::u16string(text), u"&Set");
  EXPECT_EQ(EnableMenuItem(sys, 0x1234, MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(GetMenuState(sys, 0x1234, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  // Without its Close item the window stays on SC_CLOSE; reverting brings it back.
  EXPECT_TRUE(DeleteMenu(sys, SC_CLOSE, MF_BYCOMMAND));
  EXPECT_FALSE(DeleteMenu(sys, SC_CLOSE, MF_BYCOMMAND));
  SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_EQ(GetSystemMenu(w, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(sys));
  SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(w));
  DestroyWindow(plain);
  // Sub-menus belong to their menu.
  HMENU top = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 7, u"Seven");
  EXPECT_TRUE(AppendMenuW(top, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More"));
  EXPECT_EQ(GetSubMenu(top, 0), sub);
  EXPECT_EQ(GetMenuItemID(top, 0), static_cast<UINT>(-1));
  EXPECT_EQ(CheckMenuItem(top, 7, MF_CHECKED), MF_UNCHECKED);  // found in the sub-menu
  EXPECT_EQ(GetMenuState(sub, 7, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_TRUE(DestroyMenu(top));
  EXPECT_FALSE(IsMenu(sub));
}

TEST_F(MessageBoxTest, PopupMenuTrackedByKeysAndClicks) {
  HWND w = CreateWindowExW(0, u"Static", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(w);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 101, u"Open");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 102, u"Delete");
  AppendMenuW(menu, MF_STRING, 103, u"Help\tF1");
  // Keys: Down to the first, Down skips the separator and the greyed item.
  const struct {
    std::vector<UINT> keys;
    BOOL result;
  } runs[] = {{{VK_DOWN, VK_RETURN}, 101}, {{VK_DOWN, VK_DOWN, VK_RETURN}, 103}, {{VK_UP, VK_RETURN}, 103},
              {{VK_DOWN, VK_ESCAPE}, 0}};
  for (const auto& run : runs) {
    for (UINT k : run.keys) {
      FeedKey(k, true);
      FeedKey(k, false);
    }
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, w, nullptr), run.result);
  }
  // A click on an item: the command posted to the window; the menu window is gone.
  int item_h = 0;
  {
    NONCLIENTMETRICSW ncm;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    HFONT f = CreateFontIndirectW(&ncm.lfMenuFont);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, f);
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    item_h = tm.tmHeight + 4;
    DeleteDC(dc);
    DeleteObject(f);
  }
  // Item 4 ("Help") lies below two items and a separator; +1 border, +1 inside.
  // Clicks come once the menu shows (a timer of the menu's own loop).
  static POINT g_click;
  g_click = POINT{10 + 1 + 20, 10 + 1 + 1 + 2 * item_h + 6 + 3};  // "Help": two items and a separator down
  auto click_when_shown = [](HWND, UINT, UINT_PTR id, DWORD) {
    HWND popup = FindWindowW(u"#32768", nullptr);
    if (popup == nullptr || !IsWindowVisible(popup)) return;
    KillTimer(nullptr, id);
    FeedMouseButton(WM_LBUTTONDOWN, g_click);
    FeedMouseButton(WM_LBUTTONUP, g_click);
  };
  SetTimer(nullptr, 0, 1, click_when_shown);
  EXPECT_TRUE(TrackPopupMenu(menu, 0, 10, 10, 0, w, nullptr));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, w, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(msg.wParam), 103);
  EXPECT_EQ(FindWindowW(u"#32768", nullptr), nullptr);
  // A click elsewhere leaves the menu.
  g_click = POINT{250, 250};
  SetTimer(nullptr, 0, 1, click_when_shown);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, w, nullptr), 0);
  DestroyMenu(menu);
  DestroyWindow(w);
}

}  // namespace
}  // namespace zel::ui

namespace zel::ui {
namespace {

// The box as it shows: every child (text, icon, buttons) is drawn, none a
// black area, the text and the button captions have more than one colour.
struct ChildLook {
  int id;
  int pixels = 0, black = 0, colours = 0;
};
std::vector<ChildLook> g_looks;

void LookAndAnswer(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowW(nullptr, g_caption);
  if (box == nullptr || !IsWindowVisible(box)) return;
  KillTimer(nullptr, id);
  Surface whole;
  ASSERT_TRUE(ComposeWindow(box, &whole));
  RECT wr;
  GetWindowRect(box, &wr);
  for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(c, &r);
    ChildLook look{GetDlgCtrlID(c)};
    std::vector<std::uint32_t> seen;
    for (int y = r.top - wr.top; y < r.bottom - wr.top; ++y)
      for (int x = r.left - wr.left; x < r.right - wr.left; ++x) {
        const std::uint32_t p = whole.At(x, y) & 0xFFFFFF;
        ++look.pixels;
        if (p == 0) ++look.black;
        if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
      }
    look.colours = static_cast<int>(seen.size());
    g_looks.push_back(look);
  }
  SendMessageW(GetDlgItem(box, IDCANCEL), BM_CLICK, 0, 0);
}

TEST_F(MessageBoxTest, ShowsItsTextAndEveryButton) {
  g_looks.clear();
  SetTimer(nullptr, 0, 1, LookAndAnswer);
  EXPECT_EQ(MessageBoxW(nullptr, u"The ink ribbon is nearly used up.\nReplace it now?", g_caption,
                        MB_YESNOCANCEL | MB_ICONQUESTION),
            IDCANCEL);
  ASSERT_EQ(g_looks.size(), 5u);  // icon, text, three buttons
  for (const ChildLook& l : g_looks) {
    SCOPED_TRACE("control " + std::to_string(l.id));
    EXPECT_GT(l.pixels, 0);
    EXPECT_LT(l.black * 2, l.pixels);
    EXPECT_GE(l.colours, 2);
  }
}

}  // namespace
}  // namespace zel::ui
