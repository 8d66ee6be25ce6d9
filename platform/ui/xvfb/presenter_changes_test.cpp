// Under Xvfb: the presenter composes a window only when its change count
// moved, so every kind of change that alters a window's pixels must move
// it: after each kind (painting, drawing through a DC, children moved,
// sized, shown, hidden, restacked, made, destroyed and moved to another
// parent, texts, focus, check marks, scrolling, frames, the window's own
// place and size) the X screen shows the layer's new picture without being
// asked to. An idle window's count stays, so it costs nothing; a change
// series at spacings below, at and above the presenter's period ends with
// the last state on screen; a wait for the screen answers once the
// latest state is there, or says that an X window is not the layer's; and
// windows shown together come up in the layer's order with their captions.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/change_count.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/ui/xvfb/x_user.h"

namespace zel::ui {
namespace {

constexpr UINT kRun = WM_APP + 1;  // runs the std::function at lParam on the window's thread
std::atomic<COLORREF> g_fill{RGB(200, 200, 200)};

// Paints the window's client area in one colour.
void PaintSolid(HWND h, COLORREF colour) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &c, b);
  DeleteObject(b);
  EndPaint(h, &ps);
}

// A window that fills its client area with g_fill when it paints.
LRESULT FillProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintSolid(h, g_fill); return 0;
    case kRun: (*reinterpret_cast<std::function<void()>*>(l))(); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

// A child that fills itself with the colour kept in its user data.
LRESULT BlockProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintSolid(h, static_cast<COLORREF>(GetWindowLongPtrW(h, GWLP_USERDATA))); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

void RegisterClasses() {
  static const bool once = [] {
    RegisterPredefinedClasses();
    WNDCLASSEXW c{};
    c.lpfnWndProc = FillProc;
    c.lpszClassName = u"ChangeFill";
    RegisterClassExW(&c);
    WNDCLASSEXW b{};
    b.lpfnWndProc = BlockProc;
    b.lpszClassName = u"ChangeBlock";
    RegisterClassExW(&b);
    return true;
  }();
  (void)once;
}

HWND Block(HWND parent, int x, int y, int w, int h, COLORREF colour, DWORD style = 0) {
  HWND b = CreateWindowExW(0, u"ChangeBlock", u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr, nullptr,
                           nullptr);
  SetWindowLongPtrW(b, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
  InvalidateRect(b, nullptr, TRUE);
  return b;
}

// The client area of a top-level window as the layer composes it, 0x00RRGGBB.
std::vector<std::uint32_t> LayerPicture(HWND h, int* width, int* height) {
  Surface whole;
  if (!ComposeWindow(h, &whole)) return {};
  RECT wr, c;
  GetWindowRect(h, &wr);
  GetClientRect(h, &c);
  POINT o{0, 0};
  ClientToScreen(h, &o);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < c.bottom; ++y)
    for (int x = 0; x < c.right; ++x) out.push_back(whole.At(o.x - wr.left + x, o.y - wr.top + y) & 0xFFFFFF);
  *width = c.right;
  *height = c.bottom;
  return out;
}

// What the X window of a top-level window shows of its client area.
std::vector<std::uint32_t> ScreenPicture(Display* d, HWND h, int* width, int* height) {
  const Window x = PresentedWindow(h);
  XWindowAttributes a;
  if (x == 0 || !XGetWindowAttributes(d, x, &a) || a.map_state != IsViewable) return {};
  XImage* img = XGetImage(d, x, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (img == nullptr) return {};
  std::vector<std::uint32_t> out;
  for (int y = 0; y < a.height; ++y)
    for (int i = 0; i < a.width; ++i) out.push_back(static_cast<std::uint32_t>(XGetPixel(img, i, y)) & 0xFFFFFF);
  XDestroyImage(img);
  *width = a.width;
  *height = a.height;
  return out;
}

// The screen shows the layer's picture of the window (of the same size).
bool ScreenShowsLayer(Display* d, HWND h) {
  int lw = 0, lh = 0, sw = 0, sh = 0;
  const std::vector<std::uint32_t> layer = LayerPicture(h, &lw, &lh);
  const std::vector<std::uint32_t> screen = ScreenPicture(d, h, &sw, &sh);
  return !layer.empty() && lw == sw && lh == sh && layer == screen;
}

std::uint32_t Pixel(COLORREF c) { return PixelFromColor(c); }

// The colour the screen shows at a client point of a top-level window.
std::uint32_t ScreenAt(Display* d, HWND h, int x, int y) {
  const Window xw = PresentedWindow(h);
  if (xw == 0) return 0xFF000000;
  XImage* img = XGetImage(d, xw, x, y, 1, 1, AllPlanes, ZPixmap);
  if (img == nullptr) return 0xFF000000;
  const auto p = static_cast<std::uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

// The window's thread runs the change (the program's loop is on it).
void OnWindowThread(HWND h, std::function<void()> change) {
  SendMessageW(h, kRun, 0, reinterpret_cast<LPARAM>(&change));
}

// The program's loop until `done`.
void LoopUntil(const std::atomic<bool>& done) {
  MSG msg;
  while (!done) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      WaitMessageFor(20);
    }
  }
}

class PresenterChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
    RegisterClasses();
    g_fill = RGB(200, 200, 200);
    main_ = CreateWindowExW(0, u"ChangeFill", u"Changes", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(StartPresenter(nullptr));
  }
  void TearDown() override {
    if (IsWindow(main_)) DestroyWindow(main_);
    StopPresenter();
  }

  // The user's side on a thread of its own while this thread runs the
  // program's loop; its failures are reported here.
  void AsUser(const std::function<void(Display*)>& act) {
    std::atomic<bool> done{false};
    std::thread user([&] {
      Display* d = OpenDisplayWithin();
      if (d == nullptr) {
        ADD_FAILURE() << "no display";
      } else {
        if (WaitFor([&] { return ScreenShowsLayer(d, main_); }, std::chrono::seconds(30)))
          act(d);
        else
          ADD_FAILURE() << "the window never showed its picture";
        XCloseDisplay(d);
      }
      done = true;
      PostMessageW(main_, WM_NULL, 0, 0);
    });
    LoopUntil(done);
    user.join();
  }

  HWND main_ = nullptr;
};

struct Kind {
  const char* name;
  // Made before the window shows (on the window's thread).
  std::function<void(HWND main)> prepare;
  // The change, on the window's thread.
  std::function<void(HWND main)> change;
  // A client point of the main window and the colour it shows after the
  // change, where the kind has one of its own (x < 0: none).
  int x = -1, y = -1;
  COLORREF colour = 0;
  // The picture stays: the X window is where the window went.
  bool moves = false;
};

HWND g_a = nullptr, g_b = nullptr, g_ctl = nullptr, g_other = nullptr;

std::vector<Kind> Kinds() {
  const COLORREF red = RGB(220, 0, 0), yellow = RGB(240, 220, 0), blue = RGB(0, 0, 200), green = RGB(0, 160, 0);
  auto blocks = [=](HWND m) {
    g_a = Block(m, 200, 20, 50, 50, red);
    g_b = Block(m, 230, 40, 50, 50, yellow);
  };
  auto none = [](HWND) {};
  return {
      {"painting after an invalidation", none,
       [=](HWND m) {
         g_fill = green;
         InvalidateRect(m, nullptr, FALSE);
       },
       5, 5, green},
      {"drawing through a DC outside painting", none,
       [=](HWND m) {
         HDC dc = GetDC(m);
         RECT r{10, 10, 40, 40};
         HBRUSH b = CreateSolidBrush(blue);
         FillRect(dc, &r, b);
         DeleteObject(b);
         ReleaseDC(m, dc);
       },
       20, 20, blue},
      {"a child moved", blocks,
       [](HWND) { SetWindowPos(g_a, nullptr, 300, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }, 310, 160,
       red},
      {"a child sized", blocks,
       [](HWND) { SetWindowPos(g_a, nullptr, 0, 0, 30, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); }, 210, 180,
       red},
      {"a child hidden", blocks, [](HWND) { ShowWindow(g_b, SW_HIDE); }, 270, 80, RGB(200, 200, 200)},
      {"a child shown",
       [=](HWND m) {
         blocks(m);
         ShowWindow(g_b, SW_HIDE);
       },
       [](HWND) { ShowWindow(g_b, SW_SHOW); }, 270, 80, yellow},
      {"children restacked", blocks,
       [](HWND m) {
         HWND under = GetWindow(m, GW_CHILD) == g_a ? g_b : g_a;
         SetWindowPos(under, HWND_TOP(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
       }},
      {"a child made", none, [=](HWND m) { Block(m, 20, 200, 40, 40, blue); }, 30, 210, blue},
      {"a child destroyed", blocks, [](HWND) { DestroyWindow(g_b); }, 270, 80, RGB(200, 200, 200)},
      {"a child moved to another parent",
       [=](HWND m) {
         blocks(m);
         g_other = Block(m, 20, 150, 120, 120, green);
       },
       [](HWND) {
         SetParent(g_a, g_other);
         SetWindowPos(g_a, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       },
       40, 170, red},
      {"a child's frame", blocks,
       [](HWND) {
         SetWindowLongPtrW(g_a, GWL_STYLE, GetWindowLongPtrW(g_a, GWL_STYLE) | WS_BORDER);
         RedrawWindow(g_a, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
       }},
      {"a control's text",
       [](HWND m) {
         g_ctl = CreateWindowExW(0, u"Static", u"Before", WS_CHILD | WS_VISIBLE | SS_LEFT, 20, 20, 150, 20, m, nullptr,
                                 nullptr, nullptr);
       },
       [](HWND) { SetWindowTextW(g_ctl, u"After the change"); }},
      {"an edit's caret on getting the focus",
       [](HWND m) {
         g_ctl = CreateWindowExW(0, u"Edit", u"Some text", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 20, 20,
                                 200, 24, m, nullptr, nullptr, nullptr);
         SendMessageW(g_ctl, EM_SETSEL, 2, 2);
       },
       [](HWND) { SetFocus(g_ctl); }},
      {"an edit's selection",
       [](HWND m) {
         g_ctl = CreateWindowExW(0, u"Edit", u"Some text", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 20, 20,
                                 200, 24, m, nullptr, nullptr, nullptr);
         SetFocus(g_ctl);
         SendMessageW(g_ctl, EM_SETSEL, 2, 2);
       },
       [](HWND) { SendMessageW(g_ctl, EM_SETSEL, 0, 4); }},
      {"a button disabled",
       [](HWND m) {
         g_ctl = CreateWindowExW(0, u"Button", u"Push", WS_CHILD | WS_VISIBLE, 20, 20, 100, 30, m, nullptr, nullptr,
                                 nullptr);
       },
       [](HWND) { EnableWindow(g_ctl, FALSE); }},
      {"a check box checked",
       [](HWND m) {
         g_ctl = CreateWindowExW(0, u"Button", u"Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 20, 20, 120, 24, m,
                                 nullptr, nullptr, nullptr);
       },
       [](HWND) { SendMessageW(g_ctl, BM_SETCHECK, BST_CHECKED, 0); }},
      {"a progress bar's position",
       [](HWND m) {
         g_ctl = CreateWindowExW(0, u"msctls_progress32", u"", WS_CHILD | WS_VISIBLE, 20, 20, 200, 20, m, nullptr,
                                 nullptr, nullptr);
       },
       [](HWND) { SendMessageW(g_ctl, PBM_SETPOS, 60, 0); }},
      {"a list scrolled",
       [](HWND m) {
         g_ctl = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 20, 20, 160, 100, m,
                                 nullptr, nullptr, nullptr);
         for (int i = 0; i < 40; ++i) {
           const std::u16string item = u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
           SendMessageW(g_ctl, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
         }
       },
       [](HWND) { SendMessageW(g_ctl, LB_SETTOPINDEX, 20, 0); }},
      {"a scroll bar's thumb",
       [=](HWND m) {
         g_a = Block(m, 200, 20, 120, 150, red, WS_VSCROLL);
         SCROLLINFO si;
         si.fMask = SIF_ALL;
         si.nMin = 0;
         si.nMax = 100;
         si.nPage = 10;
         si.nPos = 0;
         SetScrollInfo(g_a, SB_VERT, &si, TRUE);
       },
       [](HWND) {
         SCROLLINFO si;
         si.fMask = SIF_POS;
         si.nPos = 90;
         SetScrollInfo(g_a, SB_VERT, &si, TRUE);
       }},
      {"the window sized", none,
       [](HWND m) { SetWindowPos(m, nullptr, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); }, 450, 320,
       RGB(200, 200, 200)},
      {"the window moved", blocks,
       [](HWND m) { SetWindowPos(m, nullptr, 160, 180, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }, 210, 30,
       red, true},
  };
}

TEST_F(PresenterChanges, AfterEachKindOfChangeTheScreenShowsTheNewPicture) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    if (!IsWindow(main_)) {
      main_ = CreateWindowExW(0, u"ChangeFill", u"Changes", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
    }
    g_fill = RGB(200, 200, 200);
    kind.prepare(main_);
    AsUser([&](Display* d) {
      int w = 0, h = 0;
      const std::vector<std::uint32_t> before = LayerPicture(main_, &w, &h);
      const std::uint64_t count = WindowChangeCount(main_);
      OnWindowThread(main_, [&] { kind.change(main_); });
      // Shown without asking: the presenter saw the count move.
      const bool shown = WaitFor(
          [&] {
            int lw = 0, lh = 0;
            if (!kind.moves) return LayerPicture(main_, &lw, &lh) != before && ScreenShowsLayer(d, main_);
            POINT o{0, 0};
            ClientToScreen(main_, &o);
            int sx = 0, sy = 0;
            Window child = 0;
            XTranslateCoordinates(d, PresentedWindow(main_), DefaultRootWindow(d), 0, 0, &sx, &sy, &child);
            return sx == o.x && sy == o.y && o.x == 160 && ScreenShowsLayer(d, main_);
          },
          std::chrono::seconds(20));
      EXPECT_TRUE(shown) << "the screen kept the old picture";
      EXPECT_GT(WindowChangeCount(main_), count);
      if (kind.x >= 0) {
        EXPECT_EQ(ScreenAt(d, main_, kind.x, kind.y), Pixel(kind.colour));
      }
    });
    DestroyWindow(main_);
  }
}

TEST_F(PresenterChanges, HiddenAndShownAgainTheWindowShowsItsNewPicture) {
  AsUser([&](Display* d) {
    OnWindowThread(main_, [&] {
      ShowWindow(main_, SW_HIDE);
      g_fill = RGB(0, 0, 200);
      InvalidateRect(main_, nullptr, FALSE);
    });
    EXPECT_TRUE(WaitFor([&] { return PresentedWindow(main_) == 0; }, std::chrono::seconds(20)));
    OnWindowThread(main_, [&] { ShowWindow(main_, SW_SHOW); });
    EXPECT_TRUE(WaitFor([&] { return ScreenAt(d, main_, 10, 10) == Pixel(RGB(0, 0, 200)); }, std::chrono::seconds(20)));
    EXPECT_TRUE(ScreenShowsLayer(d, main_));
  });
}

// An idle window's count stays over many periods of the presenter, so the
// presenter leaves it alone; what it put last is that count.
TEST_F(PresenterChanges, AnIdleWindowKeepsItsCountAndThePresenterItsPicture) {
  Block(main_, 20, 20, 60, 60, RGB(0, 120, 0));
  CreateWindowExW(0, u"Button", u"Push", WS_CHILD | WS_VISIBLE, 100, 20, 100, 30, main_, nullptr, nullptr, nullptr);
  AsUser([&](Display* d) {
    ASSERT_TRUE(WaitFor([&] { return PresentedCount(main_) == WindowChangeCount(main_) && ScreenShowsLayer(d, main_); },
                        std::chrono::seconds(20)));
    const std::uint64_t count = WindowChangeCount(main_);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // ten periods
    EXPECT_EQ(WindowChangeCount(main_), count);
    EXPECT_EQ(PresentedCount(main_), count);
    // The X window tells the same count.
    const Window x = PresentedWindow(main_);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(d, x, XInternAtom(d, "ZEL_PRESENTED", False), 0, 1, False, AnyPropertyType, &type,
                                 &format, &n, &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<std::uint64_t>(*reinterpret_cast<const long*>(data)), count & 0x7FFFFFFF);
    XFree(data);
  });
}

// Colour changes a few milliseconds apart (below the presenter's period),
// at its period and above it: the screen ends with the last one.
TEST_F(PresenterChanges, ChangesAtSpacingsAroundThePeriodEndWithTheLastOnScreen) {
  for (int spacing_ms : {2, 30, 90}) {
    SCOPED_TRACE(spacing_ms);
    AsUser([&](Display* d) {
      const COLORREF last = RGB(10, 20, static_cast<std::uint8_t>(spacing_ms));
      for (int i = 0; i < 8; ++i) {
        OnWindowThread(main_, [&] {
          g_fill = i == 7 ? last : RGB(static_cast<std::uint8_t>(30 * i), 100, 100);
          InvalidateRect(main_, nullptr, FALSE);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(spacing_ms));
      }
      EXPECT_TRUE(WaitFor([&] { return ScreenAt(d, main_, 200, 150) == Pixel(last); }, std::chrono::seconds(20)));
      EXPECT_TRUE(WaitFor([&] { return ScreenShowsLayer(d, main_); }, std::chrono::seconds(20)));
    });
  }
}

// The wait for the screen: right after a change the thread has not yet
// painted, its answer comes with the new picture already shown.
TEST_F(PresenterChanges, AWaitForTheScreenAnswersWithTheLatestStateShown) {
  Block(main_, 300, 200, 40, 40, RGB(200, 0, 0));  // not of one colour: settled
  for (int delay_ms : {0, 30, 120}) {
    SCOPED_TRACE(delay_ms);
    AsUser([&](Display* d) {
      const Window x = PresentedWindow(main_);
      const COLORREF colour = RGB(0, static_cast<std::uint8_t>(100 + delay_ms), 50);
      // Put off by a timer of the window's thread: the wait covers it.
      OnWindowThread(main_, [&] {
        g_fill = colour;
        SetTimer(main_, 7, static_cast<UINT>(delay_ms), [](HWND h, UINT, UINT_PTR id, DWORD) {
          KillTimer(h, id);
          InvalidateRect(h, nullptr, FALSE);
        });
      });
      ASSERT_EQ(WaitForPresented(d, x), ScreenState::kShown);
      EXPECT_EQ(ScreenAt(d, main_, 100, 100), Pixel(colour));
      EXPECT_TRUE(ScreenShowsLayer(d, main_));
      EXPECT_TRUE(WaitForSettled(d, x));
    });
  }
}

// A page under a hidden parent waits for paint until it shows: the wait
// for the screen does not wait for it.
TEST_F(PresenterChanges, AWaitForTheScreenLeavesAsideWhatAHiddenParentHolds) {
  HWND panel = Block(main_, 10, 10, 200, 200, RGB(0, 0, 120));
  HWND inside = Block(panel, 10, 10, 50, 50, RGB(0, 120, 0));
  ShowWindow(panel, SW_HIDE);
  AsUser([&](Display* d) {
    OnWindowThread(main_, [&] { InvalidateRect(inside, nullptr, TRUE); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForPresented(d, PresentedWindow(main_)), ScreenState::kShown);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Shown, it paints and the screen shows it.
    OnWindowThread(main_, [&] { ShowWindow(panel, SW_SHOW); });
    EXPECT_EQ(WaitForPresented(d, PresentedWindow(main_)), ScreenState::kShown);
    EXPECT_EQ(ScreenAt(d, main_, 30, 30), Pixel(RGB(0, 120, 0)));
  });
}

TEST_F(PresenterChanges, AWaitForTheScreenSaysWhenAnXWindowIsNotTheLayers) {
  AsUser([&](Display* d) {
    const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(d, other);
    XSync(d, False);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForPresented(d, other), ScreenState::kNotOurs);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    XDestroyWindow(d, other);
    XSync(d, False);
  });
}

// Windows the layer shows at once come up on the screen as it has them:
// none shows without its caption, nor above one the layer has over it. A
// second client's looks (the server held still for each) find the new
// windows, from the bottom, as a first part of the layer's order; the
// looks run while the windows are made, round after round.
std::vector<std::string> NewWindowsFromTheBottom(Display* d, Window known, Atom ours) {
  std::vector<std::string> seen;
  XGrabServer(d);
  Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (XQueryTree(d, root, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (kids[i] == known || !XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d, kids[i], ours, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
          Success)
        continue;
      if (data != nullptr) XFree(data);
      if (type == None) continue;
      char* name = nullptr;
      seen.emplace_back(XFetchName(d, kids[i], &name) && name != nullptr ? name : "(no caption)");
      if (name != nullptr) XFree(name);
    }
  }
  if (kids != nullptr) XFree(kids);
  XUngrabServer(d);
  XSync(d, False);
  return seen;
}

TEST_F(PresenterChanges, WindowsShownTogetherComeUpInTheLayersOrderWithTheirCaptions) {
  AsUser([&](Display* d) {
    const Window main_x = PresentedWindow(main_);
    const Atom ours = XInternAtom(d, "ZEL_PRESENTED", False);
    const std::vector<std::vector<std::string>> allowed = {{}, {"lower"}, {"lower", "upper"}};
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(round);
      std::atomic<bool> looking{false}, stop{false};
      std::vector<std::string> wrong, last;
      bool wrong_seen = false;
      std::thread look([&] {
        Display* o = OpenDisplayWithin();
        if (o == nullptr) {
          looking = true;
          return;
        }
        while (!stop) {
          last = NewWindowsFromTheBottom(o, main_x, ours);
          looking = true;
          if (!wrong_seen && std::find(allowed.begin(), allowed.end(), last) == allowed.end()) {
            wrong_seen = true;
            wrong = last;
          }
        }
        XCloseDisplay(o);
      });
      ASSERT_TRUE(WaitFor([&] { return looking.load(); }, std::chrono::seconds(30)));
      HWND lower = nullptr, upper = nullptr;
      OnWindowThread(main_, [&] {
        lower = CreateWindowExW(0, u"ChangeFill", u"lower", WS_POPUP | WS_VISIBLE, 150, 150, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
        upper = CreateWindowExW(0, u"ChangeFill", u"upper", WS_POPUP | WS_VISIBLE, 200, 200, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
      });
      EXPECT_TRUE(WaitFor([&] { return PresentedWindow(lower) != 0 && PresentedWindow(upper) != 0; },
                          std::chrono::seconds(20)));
      stop = true;
      look.join();
      std::string told;
      for (const std::string& name : wrong) told += " [" + name + "]";
      EXPECT_FALSE(wrong_seen) << "a look saw, from the bottom:" << told;
      EXPECT_EQ(NewWindowsFromTheBottom(d, main_x, ours), (std::vector<std::string>{"lower", "upper"}));
      OnWindowThread(main_, [&] {
        DestroyWindow(upper);
        DestroyWindow(lower);
      });
      EXPECT_TRUE(WaitFor([&] { return NewWindowsFromTheBottom(d, main_x, ours).empty(); }, std::chrono::seconds(20)));
    }
  });
}

}  // namespace
}  // namespace zel::ui
