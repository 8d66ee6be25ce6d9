// Windows and messages: creation and destruction order, the tree, slots,
// sends across threads, posted messages, timers on the manual clock, hooks,
// input routing and default handling.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/ui/gdi/shapes.h"
#include "platform/ui/tests/window_log.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/ui_clock.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

using test::Log;
using Lines = std::vector<std::string>;

class WindowTest : public ::testing::Test {
 protected:
  // The log is shared by all tests of the process, so lines and a handler from an earlier test are
  // cleared first.
  void SetUp() override {
    Log().Take();
    Log().handler = nullptr;
    // The class is registered again for each test. The result is not checked, so a name that is
    // already taken does not stop the setup.
    test::RegisterLoggingClass();
  }
  void TearDown() override {
    // Handlers capture local variables of the test body by reference, so they must be gone once
    // the body has returned.
    Log().handler = nullptr;
    SetUiClock(nullptr);
  }
  // The rectangle gives edges, while CreateWindowExW wants a size: the default is a window of 200
  // by 150 at (10, 20). The default style is not visible, so such a window has to be shown before
  // it is painted or hit.
  HWND Top(const char16_t* text, DWORD style = WS_OVERLAPPEDWINDOW, RECT r = {10, 20, 210, 170}) {
    return CreateWindowExW(0, u"LogWindow", text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                           nullptr, nullptr, nullptr);
  }
  // For a child window the menu parameter carries its control id, which GetDlgItem and
  // GetDlgCtrlID work with. WS_CHILD is added to whatever style is given.
  HWND Child(HWND parent, const char16_t* text, int id, RECT r = {5, 5, 55, 25}, DWORD style = WS_VISIBLE) {
    return CreateWindowExW(0, u"LogWindow", text, WS_CHILD | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                           nullptr, nullptr);
  }
  zel::test::TempRoot root_;
};

TEST_F(WindowTest, CreationDestructionOrderAndHandlesNeverReused) {
  HWND top = Top(u"top");
  ASSERT_NE(top, nullptr);
  HWND a = Child(top, u"a", 101);
  HWND b = Child(a, u"b", 102);
  ASSERT_NE(b, nullptr);
  // Each window gets its four messages before the next one is created.
  EXPECT_EQ(Log().Only({"NCCREATE", "CREATE", "SIZE", "MOVE"}),
            (Lines{"?:NCCREATE", "top:CREATE", "top:SIZE", "top:MOVE", "?:NCCREATE", "a:CREATE", "a:SIZE",
                   "a:MOVE", "?:NCCREATE", "b:CREATE", "b:SIZE", "b:MOVE"}));
  ASSERT_TRUE(DestroyWindow(top));
  // WM_DESTROY goes down the tree, parent first, while WM_NCDESTROY comes back up, children first.
  // A parent can thus still reach its children in WM_DESTROY.
  EXPECT_EQ(Log().Only({"DESTROY", "NCDESTROY"}),
            (Lines{"top:DESTROY", "a:DESTROY", "b:DESTROY", "b:NCDESTROY", "a:NCDESTROY", "top:NCDESTROY"}));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(b));
  // A send to a window that is gone does not fail loudly; it answers 0.
  EXPECT_EQ(SendMessageW(b, WM_USER, 0, 0), 0);
  HWND again = Top(u"again");
  EXPECT_NE(again, top);
  EXPECT_NE(again, a);
  EXPECT_NE(again, b);
  // Handles are 32-bit numbers.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again) >> 32, 0u);
  DestroyWindow(again);
}

TEST_F(WindowTest, BringWindowToTopRaisesAmongSiblingsAndAttachingInputIsANoOp) {
  HWND top = Top(u"top");
  HWND a = Child(top, u"a", 11, {0, 0, 10, 10}, WS_VISIBLE);
  HWND b = Child(top, u"b", 12, {0, 0, 10, 10}, WS_VISIBLE);
  HWND c = Child(top, u"c", 13, {0, 0, 10, 10}, WS_VISIBLE);
  // The window created first is at the head of the siblings, so the order is a, b, c. Raising c
  // makes it c, a, b.
  ASSERT_EQ(GetWindow(top, GW_CHILD), a);
  RECT before{}, after{};
  GetWindowRect(c, &before);
  EXPECT_TRUE(BringWindowToTop(c));
  EXPECT_EQ(GetWindow(top, GW_CHILD), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  // Raising changes the order among siblings, not the place or size.
  GetWindowRect(c, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right, before.right);
  EXPECT_TRUE(AttachThreadInput(1, 2, TRUE));
  EXPECT_TRUE(AttachThreadInput(1, 2, FALSE));
  DestroyWindow(top);
}

TEST_F(WindowTest, AWindowTellsTheThreadThatMadeIt) {
  HWND mine = Top(u"mine");
  std::atomic<HWND> theirs{nullptr};
  std::atomic<bool> done{false};
  DWORD their_thread = 0;
  // The other thread keeps its window until the checks are done.
  std::thread other([&] {
    // The plain variable is written before the atomic handle is stored, and the main thread reads
    // it after it has seen that handle, so the two accesses are ordered without a lock.
    their_thread = GetCurrentThreadId();
    HWND w = Top(u"theirs");
    theirs = w;
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A window is destroyed by the thread that made it, so this waits in the thread until done is
    // set.
    DestroyWindow(w);
  });
  while (!theirs) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  DWORD process = 0;
  EXPECT_EQ(GetWindowThreadProcessId(mine, &process), GetCurrentThreadId());
  EXPECT_EQ(process, static_cast<DWORD>(::getpid()));
  EXPECT_EQ(GetWindowThreadProcessId(theirs, nullptr), their_thread);
  EXPECT_NE(their_thread, GetCurrentThreadId());
  done = true;
  other.join();
  DestroyWindow(mine);
  // The 7 is there to show that the call writes 0 for a window that is gone and does not leave the
  // variable alone.
  process = 7;
  EXPECT_EQ(GetWindowThreadProcessId(mine, &process), 0u);
  EXPECT_EQ(process, 0u);
}

// Every window of a title, one after the other, also those of a thread
// that pumps no messages meanwhile (their texts are read, not asked for).
TEST_F(WindowTest, FindWindowExWalksTheWindowsOfATitleWithoutWaitingOnTheirThreads) {
  HWND mine = Top(u"twin");
  HWND other = Top(u"other");
  std::atomic<HWND> theirs{nullptr};
  std::atomic<bool> done{false};
  // This thread sleeps and serves no messages, so a search that sent WM_GETTEXT to its window
  // would hang until done is set, which happens after the search.
  std::thread busy([&] {
    HWND w = Top(u"twin");
    theirs = w;
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DestroyWindow(w);
  });
  while (!theirs) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::vector<HWND> found;
  // Each call continues after the window found last, and null ends the walk. The order is not
  // checked below, just that both windows are there.
  for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, u"twin"); w; w = FindWindowExW(nullptr, w, nullptr, u"twin"))
    found.push_back(w);
  done = true;
  busy.join();
  // Both threads' windows are expected. The other thread's window is destroyed by now, so its
  // handle is just compared as a number.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(std::find(found.begin(), found.end(), mine), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), theirs.load()), found.end());
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, u"LogWindow", u"other"), other);
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, u"Button", u"other"), nullptr) << "another class";
  // Children of a parent; a window after which none follows, or not a child.
  HWND a = Child(mine, u"x", 1);
  HWND b = Child(mine, u"x", 2);
  EXPECT_EQ(FindWindowExW(mine, nullptr, nullptr, u"x"), a);
  EXPECT_EQ(FindWindowExW(mine, a, nullptr, u"x"), b);
  EXPECT_EQ(FindWindowExW(mine, b, nullptr, u"x"), nullptr);
  // The window to start after must be a child of the given parent; other is a top-level window, so
  // nothing is found.
  EXPECT_EQ(FindWindowExW(mine, other, nullptr, u"x"), nullptr);
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, nullptr, u"x"), nullptr) << "children are no top-level windows";
  DestroyWindow(mine);
  DestroyWindow(other);
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, nullptr, u"twin"), nullptr);
}

TEST_F(WindowTest, TreeWalksTextAndSlots) {
  HWND top = Top(u"top");
  // WS_GROUP starts a group that runs up to the next sibling with that style, so a and b are one
  // group and c begins another.
  HWND a = Child(top, u"a", 11, {0, 0, 10, 10}, WS_VISIBLE | WS_TABSTOP | WS_GROUP);
  HWND b = Child(top, u"b", 12, {10, 0, 20, 10}, WS_VISIBLE | WS_TABSTOP);
  HWND c = Child(top, u"c", 13, {20, 0, 30, 10}, WS_VISIBLE | WS_TABSTOP | WS_GROUP);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
  EXPECT_EQ(GetDlgItem(top, 12), b);
  EXPECT_EQ(GetDlgCtrlID(c), 13);
  EXPECT_EQ(GetParent(b), top);
  EXPECT_TRUE(IsChild(top, b));
  // The tab order wraps at both ends: forward from c comes a, and backward from a comes c.
  EXPECT_EQ(GetNextDlgTabItem(top, c, FALSE), a);
  EXPECT_EQ(GetNextDlgTabItem(top, a, TRUE), c);
  EXPECT_EQ(GetNextDlgGroupItem(top, b, FALSE), a);  // a and b form a group
  // A disabled window is passed over, so the step from a now lands on c.
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetNextDlgTabItem(top, a, FALSE), c);
  EXPECT_EQ(FindWindowW(u"LogWindow", u"top"), top);
  EXPECT_EQ(FindWindowW(nullptr, u"nothing"), nullptr);

  EXPECT_TRUE(SetWindowTextW(a, u"renamed"));
  char16_t buf[4];
  EXPECT_EQ(GetWindowTextW(a, buf, 4), 3);  // n - 1 characters and the terminator
  EXPECT_EQ(std::u16string(buf), u"ren");
  EXPECT_EQ(GetWindowTextLengthW(a), 7);

  SetWindowLongPtrW(a, GWLP_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtrW(a, GWLP_USERDATA), 1234);
  EXPECT_EQ(GetWindowLongPtrW(a, GWL_STYLE) & WS_CHILD, static_cast<LONG_PTR>(WS_CHILD));

  // Geometry: the caption and frame of WS_OVERLAPPEDWINDOW (thick frame 4,
  // caption 19).
  RECT r;
  GetClientRect(top, &r);
  // The window is 200 by 150. Less a frame of 4 on each side and the caption of 19, the client
  // area is 192 by 123.
  EXPECT_EQ(r, (RECT{0, 0, 200 - 8, 150 - 8 - 19}));
  GetWindowRect(b, &r);
  // Screen position of b: window, frame and own offset add up to 10 + 4 + 10 = 24 across, and
  // window, frame and caption to 20 + 4 + 19 = 43 down. The result is 24, 43, 34, 53.
  EXPECT_EQ(r, (RECT{10 + 4 + 10, 20 + 4 + 19, 10 + 4 + 20, 20 + 4 + 19 + 10}));
  // Top creates the window hidden, so it must be shown before a point can hit it. The points
  // tested are (25, 44), inside b, and (35, 44), inside c, which starts at 34.
  ShowWindow(top, SW_SHOW);
  EXPECT_EQ(WindowFromPoint(POINT{r.left + 1, r.top + 1}), top);  // b is disabled
  EXPECT_EQ(WindowFromPoint(POINT{r.left + 11, r.top + 1}), c);
  DestroyWindow(top);
}

// The 7 added to WM_USER proves that the message passed through here and that the answer of the
// earlier procedure came back: 7 + 5 = 12. The rest is passed on unchanged.
LRESULT SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) return 7 + CallWindowProcW(test::LoggingProc, h, m, w, l);
  return CallWindowProcW(test::LoggingProc, h, m, w, l);
}

TEST_F(WindowTest, SubclassingAndExceptionsInProcedures) {
  HWND top = Top(u"top");
  Log().handler = [](HWND, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
    if (m == WM_USER) {
      *handled = true;
      return 5;
    }
    if (m == WM_USER + 1) throw std::runtime_error("boom");
    return 0;
  };
  EXPECT_EQ(SendMessageW(top, WM_USER, 0, 0), 5);
  // Replacing the procedure returns the one before, which a subclass needs in order to pass
  // messages on.
  auto old = SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
  EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(&test::LoggingProc));
  EXPECT_EQ(SendMessageW(top, WM_USER, 0, 0), 12);
  // The exception stops at the dispatch and the message answers 0.
  EXPECT_EQ(SendMessageW(top, WM_USER + 1, 0, 0), 0);
  // The queue is emptied first, so that the count of 1 below stands for the posted message alone.
  // It also shows that a message whose handler throws is still counted as dispatched.
  PumpUntilIdle();
  PostMessageW(top, WM_USER + 1, 0, 0);
  EXPECT_EQ(PumpUntilIdle(), 1);
  DestroyWindow(top);
}

TEST_F(WindowTest, PostedMessagesComeInOrderAndQuitLast) {
  HWND top = Top(u"top");
  PostMessageW(top, WM_USER, 1, 0);
  // The quit request is made between the two posts, yet GetMessageW reports it after both, when no
  // posted message is left. Its wParam is the exit code 3.
  PostQuitMessage(3);
  PostMessageW(top, WM_USER + 2, 2, 0);
  MSG msg;
  std::vector<UINT> got;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    got.push_back(msg.message);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER, WM_USER + 2}));
  EXPECT_EQ(msg.wParam, 3u);
  DestroyWindow(top);
}

// The main thread sends WM_USER and blocks. The worker, while handling it, sends WM_USER + 1 back
// to the main thread's window. If the blocked thread did not serve that send, both would wait for
// each other forever. The answers add up: 20 from the main window and 100 from the worker give
// 120.
TEST_F(WindowTest, SendAcrossThreadsBlocksAndServesSendsToTheWaitingThread) {
  HWND main_window = Top(u"main");
  std::atomic<HWND> worker_window{nullptr};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    HWND w = Top(u"worker");
    worker_window = w;
    MSG msg;
    while (!stop) {
      // Sends from the main thread are served while this thread is in its message calls. The wait
      // has a limit, so the loop gets back to look at stop even when nothing arrives.
      if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
      } else {
        WaitMessageFor(50);
      }
    }
    DestroyWindow(w);
  });
  while (worker_window.load() == nullptr) std::this_thread::yield();
  const auto main_thread = std::this_thread::get_id();
  std::atomic<bool> main_handled_on_main{false};
  // The one handler runs on both threads and tells the cases apart by the window.
  Log().handler = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
    if (m == WM_USER && h == worker_window.load()) {
      // On the worker: a send back to the main thread's window, which waits
      // in its own send.
      *handled = true;
      return 100 + SendMessageW(main_window, WM_USER + 1, 0, 0);
    }
    if (m == WM_USER + 1 && h == main_window) {
      // The answer alone would not show which thread ran the procedure, so the thread is recorded
      // as well.
      main_handled_on_main = std::this_thread::get_id() == main_thread;
      *handled = true;
      return 20;
    }
    return 0;
  };
  EXPECT_EQ(SendMessageW(worker_window, WM_USER, 0, 0), 120);
  EXPECT_TRUE(main_handled_on_main);
  // A message is logged before its handler runs, so the outer send stands ahead of the nested one.
  EXPECT_EQ(Log().Only({"USER", "USER1"}), (Lines{"worker:USER", "main:USER1"}));
  stop = true;
  worker.join();
  // The worker's windows went with it; a send to them answers 0.
  EXPECT_FALSE(IsWindow(worker_window));
  EXPECT_EQ(SendMessageW(worker_window, WM_USER, 0, 0), 0);
  DestroyWindow(main_window);
}

TEST_F(WindowTest, TimersFollowTheManualClock) {
  auto clock = std::make_shared<ManualClock>();
  // The clock is replaced before the timers are set, so that they count in manual time.
  SetUiClock(clock);
  HWND top = Top(u"top");
  std::vector<WPARAM> ticks;
  Log().handler = [&](HWND, UINT m, WPARAM w, LPARAM, bool* handled) -> LRESULT {
    if (m == WM_TIMER) {
      ticks.push_back(w);
      *handled = true;
    }
    return 0;
  };
  EXPECT_EQ(SetTimer(top, 1, 1, nullptr), 1u);
  EXPECT_EQ(SetTimer(top, 2, 100, nullptr), 2u);
  // No time has passed on the manual clock, so not even the timer of 1 ms is due.
  PumpUntilIdle();
  EXPECT_TRUE(ticks.empty());
  clock->Advance(1);
  PumpUntilIdle();
  EXPECT_EQ(ticks, (std::vector<WPARAM>{1}));
  // The time is now 100 ms. Timer 1 has been due since 2 ms and missed many periods but comes
  // once, ahead of timer 2, which is due at 100.
  clock->Advance(99);
  PumpUntilIdle();
  // Due timers, earliest first; each comes once however late it is.
  EXPECT_EQ(ticks, (std::vector<WPARAM>{1, 1, 2}));
  EXPECT_TRUE(KillTimer(top, 1));
  // A second kill finds no timer and says so.
  EXPECT_FALSE(KillTimer(top, 1));
  clock->Advance(100);
  PumpUntilIdle();
  EXPECT_EQ(ticks, (std::vector<WPARAM>{1, 1, 2, 2}));

  // A waiting loop wakes when the clock moves.
  std::thread mover([&] {
    // The short sleep gives the main thread time to enter GetMessageW, so that the clock moves
    // while it waits there. Timer 2 is then due again at 300 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clock->Advance(100);
  });
  MSG msg;
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_TIMER);
  mover.join();
  DestroyWindow(top);
}

// Hook procedures are plain functions and cannot capture anything, so what they share with the
// test is kept in globals.
std::atomic<HWND> g_cbt_seen{nullptr};
HHOOK g_cbt_hook = nullptr;

// The hook removes itself at the first activation it sees, which makes it good for one use. Other
// codes leave it in place and are passed on.
LRESULT CbtHook(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE) {
    g_cbt_seen = reinterpret_cast<HWND>(w);
    UnhookWindowsHookEx(g_cbt_hook);
  }
  return CallNextHookEx(g_cbt_hook, code, w, l);
}

// The hook gets a pointer to the message itself, so changing it here changes what the caller of
// PeekMessageW receives: Escape arrives as WM_NULL.
LRESULT EscapeHook(int code, WPARAM w, LPARAM l) {
  auto* msg = reinterpret_cast<MSG*>(l);
  if (code == HC_ACTION && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) msg->message = WM_NULL;
  return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(WindowTest, CbtHookSeesTheNextActivationAndGetMessageHookRewrites) {
  HWND first = Top(u"first", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  EXPECT_EQ(GetActiveWindow(), first);
  // Creating the first window activated it and logged that. The lines are dropped so that the
  // check below sees just the change from first to second.
  Log().Take();
  g_cbt_hook = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, 0);
  ASSERT_NE(g_cbt_hook, nullptr);
  // A window created visible becomes active at once, so the hook has run before this call returns.
  HWND second = Top(u"second", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  EXPECT_EQ(g_cbt_seen.load(), second);
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_EQ(Log().Only({"ACTIVATE"}), (Lines{"first:ACTIVATE", "second:ACTIVATE"}));  // off, then on
  // Unhooked: the next activation is not seen.
  g_cbt_seen = nullptr;
  SetActiveWindow(first);
  EXPECT_EQ(g_cbt_seen.load(), nullptr);

  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, EscapeHook, nullptr, 0);
  FeedKey(VK_ESCAPE, true);
  FeedKey('A', true);
  std::vector<UINT> got;
  MSG msg;
  // Keys only (the windows also wait for WM_PAINT); the hook sees the
  // message after the filter.
  while (PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_CHAR, PM_REMOVE)) got.push_back(msg.message);
  // WM_NULL lies outside the filter range and still appears, because the message matched as
  // WM_KEYDOWN before the hook changed it. No WM_CHAR follows, since TranslateMessage is not
  // called for the key A.
  EXPECT_EQ(got, (std::vector<UINT>{WM_NULL, WM_KEYDOWN}));
  UnhookWindowsHookEx(hook);
  DestroyWindow(second);
  DestroyWindow(first);
}

TEST_F(WindowTest, MouseLeaveOnceAndTheClassCursor) {
  HWND top = Top(u"top", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  HWND other = Top(u"other", WS_POPUP | WS_VISIBLE, {200, 0, 300, 100});
  HCURSOR hand = LoadSystemCursor(IDC_HAND);
  // The cursor is set on the class, not on this one window, and is applied when the pointer moves
  // over it.
  SetClassLongPtrW(top, GCLP_HCURSOR, reinterpret_cast<std::uintptr_t>(hand));
  // The pointer has to be over the window before leave tracking is asked for.
  FeedMouseMove(POINT{10, 10});
  EXPECT_EQ(GetCursor(), hand);
  TRACKMOUSEEVENT t;
  t.dwFlags = TME_LEAVE;
  t.hwndTrack = top;
  ASSERT_TRUE(TrackMouseEvent(&t));
  FeedMouseMove(POINT{20, 20});
  // (250, 20) lies in the other window, so this move is the leave. The request is used up by it,
  // and the next move, to (260, 20), brings no second message.
  FeedMouseMove(POINT{250, 20});
  FeedMouseMove(POINT{260, 20});
  PumpUntilIdle();
  EXPECT_EQ(Log().Only({"MOUSELEAVE"}), (Lines{"top:MOUSELEAVE"}));
  DestroyWindow(other);
  DestroyWindow(top);
}

TEST_F(WindowTest, WheelGoesToTheFocusWindowAndUnhandledTurnsUpToItsParent) {
  HWND top = Top(u"top", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  HWND child = Child(top, u"child", 5, {10, 10, 50, 50});
  HWND grand = Child(child, u"grand", 6, {2, 2, 20, 20});
  SetForegroundWindow(top);
  SetFocus(grand);
  PumpUntilIdle();
  Log().Take();
  std::vector<std::pair<short, LPARAM>> seen;
  bool child_takes = false;
  Log().handler = [&](HWND h, UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
    // The turn is the high word of wParam and is signed: -120 is stored as 65416 and comes back
    // through the cast to short. Just top records it, at the end of the way up.
    if (m == WM_MOUSEWHEEL && h == top) seen.emplace_back(static_cast<short>(HIWORD(w)), l);
    if (m == WM_MOUSEWHEEL && h == child && child_takes) *handled = true;
    return 0;
  };
  // The pointer is over the parent; the wheel follows the focus.
  FeedMouseButton(WM_LBUTTONDOWN, POINT{70, 80});
  FeedMouseButton(WM_LBUTTONUP, POINT{70, 80});
  PumpUntilIdle();
  // The click on top may have moved the focus, so it is put back on the innermost window.
  SetFocus(grand);
  Log().Take();
  FeedMouseWheel(-120, POINT{70, 80});
  FeedMouseWheel(240, POINT{71, 81});
  PumpUntilIdle();
  // Two turns give three lines each: the focus window gets the message first, and the default
  // handling passes it from parent to parent because nobody takes it.
  EXPECT_EQ(Log().Only({"MOUSEWHEEL"}), (Lines{"grand:MOUSEWHEEL", "child:MOUSEWHEEL", "top:MOUSEWHEEL",
                                               "grand:MOUSEWHEEL", "child:MOUSEWHEEL", "top:MOUSEWHEEL"}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, -120);
  EXPECT_EQ(seen[0].second, MAKELPARAM(70, 80));  // screen coordinates
  EXPECT_EQ(seen[1].first, 240);
  // A left button held shows in the key flags.
  FeedMouseButton(WM_LBUTTONDOWN, POINT{70, 80});
  PumpUntilIdle();
  SetFocus(grand);
  child_takes = true;
  Log().Take();
  seen.clear();
  WPARAM flags = 0;
  // With this handler the child takes the message, so the way up ends there and top does not log
  // it. The low word of wParam holds the keys and buttons that are down.
  Log().handler = [&](HWND h, UINT m, WPARAM w, LPARAM, bool* handled) -> LRESULT {
    if (m == WM_MOUSEWHEEL && h == child) {
      flags = LOWORD(w);
      *handled = true;
    }
    return 0;
  };
  FeedMouseWheel(120, POINT{70, 80});
  PumpUntilIdle();
  FeedMouseButton(WM_LBUTTONUP, POINT{70, 80});
  PumpUntilIdle();
  EXPECT_EQ(Log().Only({"MOUSEWHEEL"}), (Lines{"grand:MOUSEWHEEL", "child:MOUSEWHEEL"}));
  EXPECT_EQ(flags & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
  // Without a foreground window the turn goes nowhere.
  DestroyWindow(top);
  // Lines from the destruction are dropped, so the log holds just what the next turn causes, which
  // is nothing.
  Log().Take();
  FeedMouseWheel(120, POINT{70, 80});
  PumpUntilIdle();
  EXPECT_TRUE(Log().Only({"MOUSEWHEEL"}).empty());
}

// Input fed while the window's thread still handles earlier input waits
// for it: a press on A that takes capture and is slow to handle, then a
// click on B fed at once, reaches B (not A by its stale capture).
TEST_F(WindowTest, InputFedWhileTheThreadStillHandlesEarlierInputGoesWhereThatLeftIt) {
  HWND top = Top(u"top", WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
  HWND a = Child(top, u"a", 5, {10, 10, 60, 40});
  HWND b = Child(top, u"b", 6, {100, 10, 150, 40});
  SetForegroundWindow(top);
  PumpUntilIdle();
  // The flags are shared between the two threads. The list of clicks needs no lock, since the
  // handler runs on the main thread, which also reads it.
  std::atomic<bool> pressed{false}, b_up{false};
  Lines clicks;
  Log().handler = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
    // The log has no names for button messages, so the handler keeps its own list.
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP)
      clicks.push_back(std::string(h == a ? "a" : h == b ? "b" : "?") + (m == WM_LBUTTONDOWN ? ":down" : ":up"));
    if (h == a && m == WM_LBUTTONDOWN) {
      SetCapture(a);
      pressed = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a slow handler
      *handled = true;
    }
    if (h == a && m == WM_LBUTTONUP) {
      ReleaseCapture();
      *handled = true;
    }
    if (h == b && m == WM_LBUTTONUP) b_up = true;
    return 0;
  };
  Log().Take();
  std::thread user([&] {
    FeedMouseButton(WM_LBUTTONDOWN, POINT{30, 20});
    // The rest of the input must come while A's handler is in its 300 ms sleep and holds the
    // capture, so the feeding thread waits until that handler says it was entered. The wait ends
    // after about 5 seconds at the latest.
    for (int i = 0; i < 500 && !pressed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    FeedMouseButton(WM_LBUTTONUP, POINT{30, 20});
    FeedMouseButton(WM_LBUTTONDOWN, POINT{120, 20});
    FeedMouseButton(WM_LBUTTONUP, POINT{120, 20});
  });
  // The windows belong to this thread, so it has to pump while the other one feeds. The limit
  // makes a click that does not arrive fail the test instead of hanging it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!b_up && std::chrono::steady_clock::now() < until) {
    PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  user.join();
  PumpUntilIdle();
  // The release goes to A while it holds the capture. A lets go of it there, so the following
  // press at (120, 20) goes to B.
  EXPECT_EQ(clicks, (Lines{"a:down", "a:up", "b:down", "b:up"}));
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(top);
}

TEST_F(WindowTest, PositionChangesAreProposedAndTold) {
  HWND top = Top(u"top", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  std::vector<WINDOWPOS> changed;
  bool lock_size = false;
  Log().handler = [&](HWND h, UINT m, WPARAM, LPARAM l, bool* handled) -> LRESULT {
    if (h != top) return 0;
    if (m == WM_WINDOWPOSCHANGING && lock_size) {
      // lParam points at the proposal itself, so a flag set here changes the move that is carried
      // out.
      reinterpret_cast<WINDOWPOS*>(l)->flags |= SWP_NOSIZE;  // as a picture button keeps its size
      *handled = true;
    }
    // The structure is copied, since the pointer is good just during the message.
    if (m == WM_WINDOWPOSCHANGED) changed.push_back(*reinterpret_cast<WINDOWPOS*>(l));
    return 0;
  };
  MoveWindow(top, 10, 20, 50, 60, TRUE);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].x, 10);
  EXPECT_EQ(changed[0].cy, 60);
  lock_size = true;
  // The new place is accepted but the size is not: the window stays 50 by 60, so its edges are 30,
  // 40, 80, 100.
  MoveWindow(top, 30, 40, 200, 200, TRUE);
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r, (RECT{30, 40, 80, 100}));
  ASSERT_EQ(changed.size(), 2u);
  // The message after the change reports the size really in force, 50, and not the 200 that was
  // asked for.
  EXPECT_EQ(changed[1].cx, 50);
  Log().handler = nullptr;
  DestroyWindow(top);
}

TEST_F(WindowTest, DefaultHandlingPassesHelpAndContextMenuUp) {
  HWND top = Top(u"top", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  HWND child = Child(top, u"child", 5, {10, 10, 50, 50});
  SetFocus(child);
  Log().Take();
  int help_id = -1;
  // The child does not take WM_HELP, so the default handling sends it on to top. iCtrlId still
  // names the child where the key was pressed, hence the 5.
  Log().handler = [&](HWND h, UINT m, WPARAM, LPARAM l, bool* handled) -> LRESULT {
    if (m == WM_HELP && h == top) {
      help_id = reinterpret_cast<const HELPINFO*>(l)->iCtrlId;
      *handled = true;
      return 1;
    }
    return 0;
  };
  FeedKey(VK_F1, true);
  FeedMouseButton(WM_RBUTTONDOWN, POINT{20, 20});
  // The default handling turns the release of the right button into WM_CONTEXTMENU, which then
  // goes up to the parent like the help message.
  FeedMouseButton(WM_RBUTTONUP, POINT{20, 20});
  PumpUntilIdle();
  EXPECT_EQ(help_id, 5);
  EXPECT_EQ(Log().Only({"HELP", "CONTEXTMENU"}),
            (Lines{"child:HELP", "top:HELP", "child:CONTEXTMENU", "top:CONTEXTMENU"}));
  // WM_CLOSE destroys by default.
  SendMessageW(top, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(top));
}

}  // namespace
}  // namespace zel::ui

namespace zel::ui {
namespace {

TEST_F(WindowTest, EraseThenPaintChildrenOverParentsAndTheComposedPicture) {
  HWND top = Top(u"top", WS_POPUP, {0, 0, 20, 10});
  HWND child = Child(top, u"child", 1, {2, 2, 7, 7});
  // Taking WM_PAINT here between BeginPaint and EndPaint clears the update region; without that
  // the window would go on asking to be painted.
  Log().handler = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
    if (m == WM_PAINT && h == child) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      RECT all{0, 0, 5, 5};
      FillRect(dc, &all, red);  // clipped to the update region
      DeleteObject(red);
      EndPaint(h, &ps);
      *handled = true;
    }
    return 0;
  };
  Log().Take();
  // Shown: erased at once, painted from the queue.
  ShowWindow(top, SW_SHOW);
  // Showing the window erases parent and child at once, while no WM_PAINT has been handled yet.
  // Those come when the queue is pumped, parent first.
  EXPECT_EQ(Log().Only({"ERASEBKGND", "PAINT"}), (Lines{"top:ERASEBKGND", "child:ERASEBKGND"}));
  PumpUntilIdle();
  EXPECT_EQ(Log().Only({"ERASEBKGND", "PAINT"}), (Lines{"top:PAINT", "child:PAINT"}));
  Surface s;
  ASSERT_TRUE(ComposeWindow(top, &s));
  const std::uint32_t white = PixelFromColor(GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(s.At(0, 0), white);
  // The child covers 2 to 6 both ways, as its right and bottom edge of 7 is excluded. So (6, 6) is
  // red and (7, 7) is the parent's white.
  EXPECT_EQ(s.At(2, 2), 0xFF0000u);
  EXPECT_EQ(s.At(6, 6), 0xFF0000u);
  EXPECT_EQ(s.At(7, 7), white);

  // A part invalidated: only it is painted again.
  HDC dc = GetDC(child);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 5, 5};
  // Painting through GetDC goes straight to the window without WM_PAINT. The whole child is now
  // blue, which makes it visible how much the next paint covers.
  FillRect(dc, &all, blue);
  ReleaseDC(child, dc);
  RECT part{0, 0, 1, 5};
  // The strip is column 0 of the child, which is x = 2 in the parent. FALSE asks for no erase, so
  // WM_PAINT is the one line logged. The handler fills its whole area, but the clipping leaves x =
  // 3 blue.
  InvalidateRect(child, &part, FALSE);
  UpdateWindow(top);
  EXPECT_EQ(Log().Only({"ERASEBKGND", "PAINT"}), (Lines{"child:PAINT"}));
  ASSERT_TRUE(ComposeWindow(top, &s));
  EXPECT_EQ(s.At(2, 3), 0xFF0000u);
  EXPECT_EQ(s.At(3, 3), 0x0000FFu);

  // Hiding the child shows the parent's background again.
  ShowWindow(child, SW_HIDE);
  PumpUntilIdle();
  ASSERT_TRUE(ComposeWindow(top, &s));
  EXPECT_EQ(s.At(3, 3), white);
  const auto png = root_.path() / "top.png";
  EXPECT_EQ(DumpWindowPng(top, png.string()), 0);
  EXPECT_TRUE(std::filesystem::exists(png));
  DestroyWindow(top);
}

TEST_F(WindowTest, FrameAndCaptionOfATopLevelWindow) {
  // Dialog frame 3, caption 19: client 0, 0 .. 34, 18 at (3, 22).
  HWND top = Top(u"T", WS_POPUP | WS_CAPTION | WS_VISIBLE, {0, 0, 40, 43});
  PumpUntilIdle();
  RECT r;
  GetClientRect(top, &r);
  // The window is 40 by 43. Less 3 on each side and the caption of 19, the client area is 34 by
  // 18.
  EXPECT_EQ(r, (RECT{0, 0, 34, 18}));
  Surface s;
  ASSERT_TRUE(ComposeWindow(top, &s));
  // From the corner inward come the dark outline at 0 and the button face at 1. On the right the
  // frame takes up 37 to 39, so x = 38 is button face again, while x = 30 on the same row is
  // caption.
  EXPECT_EQ(s.At(0, 0), PixelFromColor(GetSysColor(COLOR_WINDOWFRAME)));
  EXPECT_EQ(s.At(1, 1), PixelFromColor(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(s.At(30, 4), PixelFromColor(GetSysColor(COLOR_ACTIVECAPTION)));
  EXPECT_EQ(s.At(38, 4), PixelFromColor(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(s.At(10, 30), PixelFromColor(GetSysColor(COLOR_WINDOW)));
  // Hit tests take screen coordinates, which equal window coordinates here because the window is
  // at (0, 0). The caption covers y = 3 to 21, and the client area starts at 22.
  EXPECT_EQ(SendMessageW(top, WM_NCHITTEST, 0, MAKELPARAM(20, 10)), HTCAPTION);
  EXPECT_EQ(SendMessageW(top, WM_NCHITTEST, 0, MAKELPARAM(20, 30)), HTCLIENT);
  DestroyWindow(top);
}

}  // namespace
}  // namespace zel::ui

namespace zel::ui {
namespace {

TEST_F(WindowTest, CaptionDragProposesEachMoveByWmMoving) {
  HWND top = Top(u"top", WS_POPUP | WS_CAPTION | WS_VISIBLE, {100, 100, 200, 160});
  bool pinned = false;
  Log().handler = [&](HWND, UINT m, WPARAM, LPARAM l, bool* handled) -> LRESULT {
    if (m == WM_MOVING && pinned) {
      // As a window that cannot be dragged: its current rectangle stays.
      RECT* r = reinterpret_cast<RECT*>(l);
      // During WM_MOVING the window has not moved yet, so this writes its present rectangle over
      // the proposed one, and the answer 1 says the message was handled.
      GetWindowRect(top, r);
      *handled = true;
      return 1;
    }
    return 0;
  };
  PumpUntilIdle();
  Log().Take();
  FeedMouseButton(WM_LBUTTONDOWN, POINT{150, 110});  // on the caption
  PumpUntilIdle();
  FeedMouseMove(POINT{160, 130});
  RECT r;
  GetWindowRect(top, &r);
  // The pointer went from (150, 110) to (160, 130), so the window follows by 10 across and 20 down
  // and keeps its size of 100 by 60.
  EXPECT_EQ(r, (RECT{110, 120, 210, 180}));
  pinned = true;
  FeedMouseMove(POINT{300, 300});
  GetWindowRect(top, &r);
  EXPECT_EQ(r, (RECT{110, 120, 210, 180}));
  FeedMouseButton(WM_LBUTTONUP, POINT{300, 300});
  // The drag holds the mouse capture so that moves outside the window still reach it; the release
  // of the button must give it back.
  EXPECT_EQ(GetCapture(), nullptr);
  FeedMouseMove(POINT{10, 10});
  GetWindowRect(top, &r);
  EXPECT_EQ(r, (RECT{110, 120, 210, 180}));
  DestroyWindow(top);
}

}  // namespace
}  // namespace zel::ui
