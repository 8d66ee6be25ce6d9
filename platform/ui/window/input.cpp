#include "platform/ui/window/input.h"

#include <array>
#include <cstdlib>
#include <mutex>

#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_internal.h"

namespace zel::ui {

using namespace detail;

namespace {

struct InputState {
  std::mutex m;
  POINT cursor_pos;
  HCURSOR cursor = nullptr;
  std::array<bool, 256> keys{};
  HWND tracking = nullptr;  // TME_LEAVE
  HWND under = nullptr;     // window under the pointer at the last move
  HWND dragging = nullptr;  // window moved by its caption
  // The characters of recent presses, by the slot a press's WM_KEYDOWN
  // carries in its scan-code field (1..255; 0 is a press without one).
  std::array<char16_t, 256> typed{};
  unsigned next_slot = 1;
  POINT drag_offset;        // pointer less the window's top-left corner
  // The last press of the left button in a client area, for double-clicks
  // (guarded by click_m, which is taken under the window lock).
  std::mutex click_m;
  HWND click_window = nullptr;
  POINT click_point{};
  std::uint64_t click_ms = 0;
  bool click_was_double = false;
  // The X server's time of that press (ms, wrapping) when it came from there.
  bool click_timed = false;
  std::uint32_t click_event_ms = 0;
};

InputState& State() {
  static auto* s = new InputState();
  return *s;
}

// A press of the left button in a client area: a double-click when it
// follows the last one on the same window within the double-click time and
// rectangle, and the window's class takes double-clicks. A third press
// starts again. Presses the X server timed are measured by its times: the
// user's pace, not when the feed got to them behind a busy thread.
UINT LeftPress(HWND h, POINT screen, const std::uint32_t* event_ms) {
  const std::uint64_t now = UiNowMs();
  const std::uint64_t limit = GetDoubleClickTime();
  const int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  const bool takes = (GetClassLongPtrW(h, GCL_STYLE) & CS_DBLCLKS) != 0;
  std::lock_guard<std::mutex> lock(State().click_m);
  InputState& st = State();
  const std::uint64_t since = event_ms != nullptr && st.click_timed
                                  ? std::uint32_t(*event_ms - st.click_event_ms)
                                  : now - st.click_ms;
  const bool twice = st.click_window == h && !st.click_was_double && since <= limit &&
                     std::abs(screen.x - st.click_point.x) <= cx && std::abs(screen.y - st.click_point.y) <= cy;
  st.click_window = h;
  st.click_point = screen;
  st.click_ms = now;
  st.click_timed = event_ms != nullptr;
  st.click_event_ms = event_ms != nullptr ? *event_ms : 0;
  st.click_was_double = twice && takes;
  return twice && takes ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
}

// A plain 32 x 32 cursor shape per id: an outline box, its own colour.
HCURSOR MakeCursor(std::uint32_t color) {
  RgbaImage img;
  img.color.Create(32, 32);
  img.alpha.assign(32 * 32, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x <= y / 2; ++x) {
      img.color.Set(x, y, color);
      img.alpha[static_cast<std::size_t>(y) * 32 + x] = 255;
    }
  HICON icon = CreateIconFromImage(img);
  if (icon != nullptr) icon->stock = true;
  return icon;
}

LPARAM Pack(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

WPARAM ButtonFlags() {
  std::lock_guard<std::mutex> lock(State().m);
  WPARAM f = 0;
  if (State().keys[VK_LBUTTON]) f |= MK_LBUTTON;
  if (State().keys[VK_RBUTTON]) f |= MK_RBUTTON;
  return f;
}

// The window the pointer message goes to and the hit-test code.
HWND Target(POINT screen, UINT msg, LRESULT* hit) {
  auto q = CurrentQueue();
  HWND capture = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    // Capture held by any thread takes the pointer.
    for (auto& other : AllQueues())
      if (other->capture != nullptr && Find(other->capture) != nullptr) capture = other->capture;
  }
  if (capture != nullptr) {
    *hit = HTCLIENT;
    return capture;
  }
  HWND h = WindowUnderHitTest(screen, true);
  if (h == nullptr || h == GetDesktopWindow()) return nullptr;
  *hit = SendMessageW(h, WM_NCHITTEST, 0, Pack(screen));
  SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h),
               MAKELPARAM(static_cast<WORD>(static_cast<std::int16_t>(*hit)), static_cast<WORD>(msg)));
  return h;
}

void Leave(HWND now_under) {
  HWND leave = nullptr;
  {
    std::lock_guard<std::mutex> lock(State().m);
    if (State().tracking != nullptr && State().tracking != now_under) {
      leave = State().tracking;
      State().tracking = nullptr;
    }
    State().under = now_under;
  }
  if (leave != nullptr) PostMessageW(leave, WM_MOUSELEAVE, 0, 0);
}

}  // namespace

HCURSOR LoadSystemCursor(unsigned id) {
  static HCURSOR arrow = MakeCursor(0x000000);
  static HCURSOR ibeam = MakeCursor(0x202020);
  static HCURSOR wait = MakeCursor(0x404040);
  static HCURSOR cross = MakeCursor(0x606060);
  static HCURSOR sizeall = MakeCursor(0x808080);
  static HCURSOR no = MakeCursor(0xA0A0A0);
  static HCURSOR hand = MakeCursor(0xC0C0C0);
  switch (id) {
    case IDC_ARROW: return arrow;
    case IDC_IBEAM: return ibeam;
    case IDC_WAIT: return wait;
    case IDC_CROSS: return cross;
    case IDC_SIZEALL: return sizeall;
    case IDC_NO: return no;
    case IDC_HAND: return hand;
    default: return nullptr;
  }
}

HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> lock(State().m);
  HCURSOR prev = State().cursor;
  State().cursor = cursor;
  return prev;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> lock(State().m);
  return State().cursor;
}

BOOL GetCursorPos(POINT* out) {
  if (out == nullptr) return 0;
  std::lock_guard<std::mutex> lock(State().m);
  *out = State().cursor_pos;
  return 1;
}

BOOL SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> lock(State().m);
  State().cursor_pos = POINT{x, y};
  return 1;
}

// Moves the dragged window; false when no window is dragged.
bool DragTo(POINT screen) {
  HWND h;
  POINT offset;
  {
    std::lock_guard<std::mutex> lock(State().m);
    h = State().dragging;
    offset = State().drag_offset;
  }
  if (h == nullptr) return false;
  RunOnWindowThread(h, [&] {
    RECT r;
    if (!GetWindowRect(h, &r)) return LRESULT{0};
    const int w = r.right - r.left, ht = r.bottom - r.top;
    RECT proposed{screen.x - offset.x, screen.y - offset.y, screen.x - offset.x + w, screen.y - offset.y + ht};
    SendMessageW(h, WM_MOVING, 0, reinterpret_cast<LPARAM>(&proposed));
    SetWindowPos(h, nullptr, proposed.left, proposed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return LRESULT{0};
  });
  return true;
}

void EndDrag() {
  HWND h;
  {
    std::lock_guard<std::mutex> lock(State().m);
    h = State().dragging;
    State().dragging = nullptr;
  }
  if (h != nullptr) RunOnWindowThread(h, [] { return static_cast<LRESULT>(ReleaseCapture()); });
}

void FeedMouseMove(POINT screen) {
  WaitForInputTaken();
  SetCursorPos(screen.x, screen.y);
  if (DragTo(screen) || ScrollTrackMove(screen)) return;
  LRESULT hit = HTNOWHERE;
  HWND h = Target(screen, WM_MOUSEMOVE, &hit);
  Leave(h);
  if (h == nullptr) return;
  POINT p = screen;
  if (hit == HTCLIENT) {
    ScreenToClient(h, &p);
    PostInputMessage(h, WM_MOUSEMOVE, ButtonFlags(), Pack(p));
  } else {
    PostInputMessage(h, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), Pack(screen));
  }
}

namespace detail {

void InputWindowGone(HWND h) {
  std::lock_guard<std::mutex> lock(State().click_m);
  // A window made later may get the same handle: its first press is a
  // first press.
  if (State().click_window == h) State().click_window = nullptr;
}

}  // namespace detail

namespace {

void FeedButton(UINT button, POINT screen, const std::uint32_t* event_ms) {
  WaitForInputTaken();
  SetCursorPos(screen.x, screen.y);
  const bool down = button == WM_LBUTTONDOWN || button == WM_RBUTTONDOWN;
  const int vk = (button == WM_LBUTTONDOWN || button == WM_LBUTTONUP) ? VK_LBUTTON : VK_RBUTTON;
  {
    std::lock_guard<std::mutex> lock(State().m);
    State().keys[static_cast<std::size_t>(vk)] = down;
  }
  if (button == WM_LBUTTONUP && ScrollTrackRelease(screen)) return;
  if (button == WM_LBUTTONUP) {
    bool dragging;
    {
      std::lock_guard<std::mutex> lock(State().m);
      dragging = State().dragging != nullptr;
    }
    if (dragging) {
      EndDrag();
      return;
    }
  }
  LRESULT hit = HTNOWHERE;
  HWND h = Target(screen, button, &hit);
  if (h == nullptr) return;
  if (down) {
    // A click on an inactive window activates its top-level window.
    HWND top = GetAncestorTopLevel(h);
    if (top != nullptr && top != GetForegroundWindow()) {
      const LRESULT ma = SendMessageW(h, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                      MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(button)));
      if (ma == 1 || ma == 2) SetForegroundWindow(top);  // MA_ACTIVATE, MA_ACTIVATEANDEAT
      if (ma == 2 || ma == 4) return;                      // ...ANDEAT
    }
  }
  POINT p = screen;
  if (hit == HTCLIENT) {
    ScreenToClient(h, &p);
    PostInputMessage(h, button == WM_LBUTTONDOWN ? LeftPress(h, screen, event_ms) : button, ButtonFlags(), Pack(p));
  } else if (button == WM_LBUTTONDOWN) {
    PostInputMessage(h, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), Pack(screen));
  }
}

}  // namespace

void FeedMouseButton(UINT button, POINT screen) { FeedButton(button, screen, nullptr); }

void FeedMouseButton(UINT button, POINT screen, std::uint32_t event_ms) { FeedButton(button, screen, &event_ms); }

void FeedMouseWheel(int delta, POINT screen) {
  WaitForInputTaken();
  SetCursorPos(screen.x, screen.y);
  // The wheel goes to the focus window, as keys do.
  HWND fg = GetForegroundWindow();
  if (fg == nullptr) return;
  HWND target = fg;
  RunOnWindowThread(fg, [&target] {
    if (HWND f = GetFocus()) target = f;
    return LRESULT{0};
  });
  PostInputMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(ButtonFlags()), static_cast<WORD>(delta)),
               Pack(screen));
}

namespace {

void PostKey(UINT vk, bool down, unsigned slot) {
  WaitForInputTaken();
  {
    std::lock_guard<std::mutex> lock(State().m);
    State().keys[vk & 0xFF] = down;
  }
  HWND fg = GetForegroundWindow();
  if (fg == nullptr) return;
  HWND target = fg;
  RunOnWindowThread(fg, [&target] {
    if (HWND f = GetFocus()) target = f;
    return LRESULT{0};
  });
  const LPARAM data = static_cast<LPARAM>((down ? 1u : 0xC0000001u) | (slot << 16)) | kKeyToFocus;
  PostInputMessage(target, down ? WM_KEYDOWN : WM_KEYUP, vk, data);
}

}  // namespace

void FeedKey(UINT vk, bool down) { PostKey(vk, down, 0); }

void FeedKey(UINT vk, bool down, char16_t typed) {
  unsigned slot = 0;
  if (down) {
    std::lock_guard<std::mutex> lock(State().m);
    InputState& s = State();
    slot = s.next_slot;
    s.next_slot = s.next_slot == 255 ? 1 : s.next_slot + 1;
    s.typed[slot] = typed;
  }
  PostKey(vk, down, slot);
}

namespace detail {

bool TypedChar(LPARAM key_data, char16_t* typed) {
  const auto slot = static_cast<unsigned>((static_cast<std::uintptr_t>(key_data) >> 16) & 0xFF);
  if (slot == 0) return false;
  std::lock_guard<std::mutex> lock(State().m);
  *typed = State().typed[slot];
  return true;
}

}  // namespace detail

void BeginCaptionDrag(HWND hwnd, POINT screen) {
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return;
  {
    std::lock_guard<std::mutex> lock(State().m);
    State().dragging = hwnd;
    State().drag_offset = POINT{screen.x - r.left, screen.y - r.top};
  }
  SetCapture(hwnd);
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (track == nullptr || track->cbSize != sizeof(TRACKMOUSEEVENT)) return 0;
  if (!(track->dwFlags & TME_LEAVE)) return 1;
  std::lock_guard<std::mutex> lock(State().m);
  if (track->dwFlags & TME_CANCEL) {
    if (State().tracking == track->hwndTrack) State().tracking = nullptr;
    return 1;
  }
  if (!IsWindow(track->hwndTrack)) return 0;
  if (State().under != track->hwndTrack) {
    // Not over the window: the leave is due at once.
    PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return 1;
  }
  State().tracking = track->hwndTrack;
  return 1;
}

short GetKeyState(int vk) {
  std::lock_guard<std::mutex> lock(State().m);
  return State().keys[static_cast<std::size_t>(vk & 0xFF)] ? static_cast<short>(0x8000) : 0;
}

short GetAsyncKeyState(int vk) { return GetKeyState(vk); }

}  // namespace zel::ui
