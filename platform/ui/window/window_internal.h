#pragma once
// The window layer's shared state: windows, classes and the message queue of
// each thread. One lock guards the window tree; window procedures are always
// called without it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/window/window_types.h"

namespace zel::ui::detail {

struct WindowClass {
  ATOM atom = 0;
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int wnd_extra = 0;
  void* cursor = nullptr;
  void* background = nullptr;
  void* icon = nullptr;
  HINSTANCE instance = nullptr;
};

struct ThreadQueue;

// A message sent to another thread's window, or a task run on it.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  std::function<LRESULT()> task;  // instead of a message
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  std::uint64_t interval = 0;
  std::uint64_t due = 0;
  TIMERPROC proc = nullptr;
  bool fired = false;  // since it was set
};

struct Hook {
  HHOOK handle = nullptr;
  int kind = 0;
  HOOKPROC proc = nullptr;
};

struct ThreadQueue {
  std::mutex m;
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quit_code = 0;
  bool alive = true;
  std::uint64_t wake_seq = 0;  // moves on every wake-up
  std::thread::id thread;
  DWORD thread_number = 0;  // GetCurrentThreadId
  // Input state of the thread (guarded by the window lock).
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  std::vector<Hook> hooks;  // this thread only
  // Pointer and key messages the input feed posted here that the thread
  // has not yet finished with (guarded by m): a message counts until the
  // thread asks for its next one, so that what its handling changed
  // (capture, focus, a window opened) is in place for the next input.
  int input_pending = 0;
  bool input_in_hand = false;
  bool input_slow = false;  // a wait for it ran out: not waited for until it catches up
  std::condition_variable input_cv;
  // Whether the thread is busy (for the presenter). Under m: it waits in
  // its message loop for the wake-up after waiting_seq, and how many such
  // waits it began.
  bool waiting = false;
  std::uint64_t waiting_seq = 0;
  std::uint64_t waits = 0;
  std::atomic<std::uint64_t> taken{0};  // messages its loop found
  std::atomic<int> handling{0};         // window procedures running on it
};

// One scroll bar's values (SetScrollInfo).
struct ScrollData {
  int min = 0;
  int max = 0;
  int page = 0;
  int pos = 0;
  int track = 0;  // the thumb's position while it is dragged
  bool disabled = false;
};

struct Window {
  std::uint32_t id = 0;
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exstyle = 0;
  std::u16string text;
  LPARAM icons[2] = {0, 0};  // WM_SETICON's small and big icon
  LONG_PTR control_id = 0;
  HWND parent = nullptr;  // the desktop for top-level windows
  HWND owner = nullptr;
  std::vector<HWND> children;  // top of the z-order first
  RECT rect;                   // in the parent's client coordinates
  LONG_PTR user_data = 0;
  std::vector<std::uint8_t> extra;
  HINSTANCE instance = nullptr;
  std::shared_ptr<ThreadQueue> queue;
  bool destroying = false;
  // Painting.
  RegionData update;  // client coordinates
  bool erase = false;
  // Of a child: the part its erase left undrawn, which shows the parent's
  // pixels beneath it once the parent has painted (client coordinates).
  RegionData see_through;
  bool nc_dirty = false;
  Surface client;  // the client area's pixels
  Surface frame;   // the whole window, for the non-client area
  std::vector<void*> dcs;  // DCs handed out over its surfaces
  // The horizontal and vertical scroll bar (WS_HSCROLL, WS_VSCROLL); a
  // scroll-bar control keeps its values in the one of its direction.
  ScrollData scroll[2];
  // Moves whenever its pixels may have changed: a DC over them given back
  // or out, the pixels remade or taken from the parent.
  std::uint64_t drawn = 0;
  // Of a top-level window: what its picture was last composed of (the
  // places, styles and drawn counts of it and its shown children) and how
  // often that was seen to change.
  std::vector<std::uint64_t> look;
  std::uint64_t changes = 0;
};

// A new window handle number: never 0, never handed out twice within the
// machine root.
std::uint32_t AllocateWindowId();

// The lock that guards windows, classes and the thread input state.
std::recursive_mutex& WindowLock();
// The live window of a handle, or null (window lock held).
Window* Find(HWND h);
// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// Wakes a queue's waiting loop.
void Wake(ThreadQueue& q);
// Every live queue (for the clock and painting).
std::vector<std::shared_ptr<ThreadQueue>> AllQueues();

// Calls a window procedure, catching what it throws (traced; answers 0).
LRESULT CallGuarded(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l);
// Runs fn on the thread of h's queue and answers its result; a call on the
// same thread runs at once. 0 when the window or its thread is gone.
LRESULT RunOnWindowThread(HWND h, std::function<LRESULT()> fn);
// PostMessageW for the input feed: the message counts as pending input of
// its thread until that thread asks for its next message.
BOOL PostInputMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// Waits, up to a bound per thread, until the other threads have finished
// with the input fed to them before; the next input is routed afterwards,
// as the input of one user is taken in order.
void WaitForInputTaken();
// Handles the sends waiting for the calling thread.
void ProcessSent(ThreadQueue& q);
// The character a fed key press typed, found by its WM_KEYDOWN's lParam;
// false for a press fed without one (the old mapping of the key applies).
bool TypedChar(LPARAM key_data, char16_t* typed);
// A bit of a fed key message's lParam (one of the reserved bits): the key
// goes to the window that has the focus when its thread takes it, as keys
// typed after a click go to what the click focused.
constexpr LPARAM kKeyToFocus = LPARAM{1} << 25;

// Non-client extents of a style: left, top, right, bottom.
RECT NonClient(DWORD style, DWORD exstyle);
// The same with the window's scroll bars.
RECT NonClientOf(const Window& w);
// The window's rectangle in the parent's client coordinates; the desktop's
// is the screen (lock held).
RECT FrameRect(const Window& w);
// The client rectangle in the parent's client coordinates.
RECT ClientArea(const Window& w);
// Origin of a window's client area in screen coordinates (lock held).
POINT ClientOrigin(const Window& w);
// The top-level window holding w (w itself for a top-level window).
Window* TopLevel(Window* w);
HWND DesktopHandle();

// Painting hooks used by the window core (lock held).
void InvalidateWhole(Window& w, bool erase);
// A window of the queue's thread that waits for WM_PAINT, or null.
HWND FindPaintTarget(ThreadQueue& q);
// Sends WM_NCPAINT and WM_ERASEBKGND now to a shown window and its shown
// children that wait for them (WM_PAINT comes later from the queue).
void EraseNow(HWND hwnd);
// Draws the plain frame and caption of a window's non-client area.
void DrawNonClient(HWND hwnd);
// The change count of a top-level window (lock held): it moves when what
// its picture is composed of differs from when it was last counted.
std::uint64_t CountChanges(Window& top);
// The window's change count, and its picture composed into out when the
// count differs from `since` or `force` is set (true then); as one step.
bool ComposeWhenChanged(HWND hwnd, std::uint64_t since, bool force, Surface* out, std::uint64_t* count);

// Whether the threads of a set of top-level windows are done with what
// came to them: a thread that waits in its message loop for a wake-up that
// has not come, with no timer due or about to fire for the first time (work
// put off for a moment), or that runs no window procedure and has nothing
// sent, posted or fed to it; none of the windows waits for paint or has a
// DC out over its pixels. A thread inside a window procedure that has taken
// all input fed to it is told as such (`handling`): the caller judges how
// long it has been so.
struct QuietMark {
  struct Thread {
    std::shared_ptr<ThreadQueue> q;
    std::uint64_t wake_seq = 0, waits = 0, taken = 0;
    bool waiting = false;
    bool handling = false;
  };
  std::vector<HWND> tops;
  std::vector<Thread> threads;
};
// False when one of them is not done; otherwise their state in mark.
bool MarkQuiet(const std::vector<HWND>& tops, QuietMark* mark);
// True when the threads of the mark are done again as they were (waiting,
// or inside a window procedure or not): what they did meanwhile shows in
// their windows' change counts.
bool StillQuiet(const QuietMark& mark);
// Two marks' states of a thread are the same (what is sent or posted to a
// thread inside a window procedure aside).
bool SameState(const QuietMark::Thread& a, const QuietMark::Thread& b);

// Hooks of the calling thread of one kind, in call order.
std::vector<Hook> HooksOf(int kind);
// Calls the calling thread's first hook of a kind; 0 without one.
LRESULT CallHooks(int kind, int code, WPARAM w, LPARAM l);
// The window under a screen point, leaving out the windows in skip (and
// their descendants): the desktop when none.
HWND WindowUnder(POINT screen, const std::vector<HWND>& skip);
// The same, also leaving out the windows that answer WM_NCHITTEST with
// HTTRANSPARENT: all of them, or those of the calling thread only.
HWND WindowUnderHitTest(POINT screen, bool any_thread);
// Removes the windows of a thread that ends.
void DropThreadWindows(const std::shared_ptr<ThreadQueue>& q);
// The calling thread is done with the input it took last (it asks for no
// next message: it stops the presenter).
void InputDoneOnThisThread();
// A window that goes is no longer the one a next press would double-click.
void InputWindowGone(HWND h);

}  // namespace zel::ui::detail
