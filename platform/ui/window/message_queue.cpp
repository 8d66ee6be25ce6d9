#include "platform/ui/window/messages.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "platform/trace.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window_internal.h"
#include "platform/ui/window/window_remote.h"

namespace zel::ui {
namespace detail {
namespace {

struct QueueRegistry {
  std::mutex m;
  std::vector<std::weak_ptr<ThreadQueue>> queues;
};

QueueRegistry& Registry() {
  static auto* r = new QueueRegistry();
  return *r;
}

void Complete(SentMessage& sm, LRESULT result) {
  std::lock_guard<std::mutex> lock(sm.sender->m);
  sm.result = result;
  sm.done = true;
  sm.sender->cv.notify_all();
}

// Ends a thread's queue with the thread: waiting senders get 0, its windows
// go away.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> q;
  ~QueueHolder() {
    if (!q) return;
    std::deque<std::shared_ptr<SentMessage>> left;
    {
      std::lock_guard<std::mutex> lock(q->m);
      q->alive = false;
      left.swap(q->sent);
    }
    for (auto& sm : left) Complete(*sm, 0);
    DropThreadWindows(q);
  }
};

thread_local QueueHolder t_queue;
thread_local MSG t_last_message;

void ClockMoved() {
  for (auto& q : AllQueues()) Wake(*q);
}

}  // namespace

std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!t_queue.q) {
    static std::once_flag listener_once;
    std::call_once(listener_once, [] { SetClockListener(ClockMoved); });
    auto q = std::make_shared<ThreadQueue>();
    q->thread = std::this_thread::get_id();
    static std::atomic<DWORD> next_thread_number{1};
    q->thread_number = next_thread_number.fetch_add(1);
    {
      std::lock_guard<std::mutex> lock(Registry().m);
      auto& v = Registry().queues;
      v.erase(std::remove_if(v.begin(), v.end(), [](const auto& w) { return w.expired(); }), v.end());
      v.push_back(q);
    }
    t_queue.q = std::move(q);
  }
  return t_queue.q;
}

std::vector<std::shared_ptr<ThreadQueue>> AllQueues() {
  std::vector<std::shared_ptr<ThreadQueue>> out;
  std::lock_guard<std::mutex> lock(Registry().m);
  for (auto& w : Registry().queues)
    if (auto q = w.lock()) out.push_back(std::move(q));
  return out;
}

void Wake(ThreadQueue& q) {
  std::lock_guard<std::mutex> lock(q.m);
  ++q.wake_seq;
  q.cv.notify_all();
}

namespace {

// A window procedure runs on the thread while it lives.
struct Handling {
  explicit Handling(ThreadQueue& q) : q(q) { q.handling.fetch_add(1); }
  ~Handling() { q.handling.fetch_sub(1); }
  ThreadQueue& q;
};

}  // namespace

LRESULT CallGuarded(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (proc == nullptr) return 0;
  const Handling handling(*CurrentQueue());
  try {
    return proc(h, msg, w, l);
  } catch (const std::exception& e) {
    ZEL_TRACE_MSG("DispatchMessage", "window 0x%x message 0x%x: exception %s", IdOfHandle(h), msg, e.what());
  } catch (...) {
    ZEL_TRACE_MSG("DispatchMessage", "window 0x%x message 0x%x: exception", IdOfHandle(h), msg);
  }
  return 0;
}

void ProcessSent(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard<std::mutex> lock(q.m);
      if (q.sent.empty()) return;
      sm = q.sent.front();
      q.sent.pop_front();
    }
    LRESULT result = 0;
    if (sm->task) {
      try {
        result = sm->task();
      } catch (...) {
        result = 0;
      }
    } else {
      WNDPROC proc = nullptr;
      {
        std::lock_guard<std::recursive_mutex> lock(WindowLock());
        if (Window* w = Find(sm->hwnd)) proc = w->proc;
      }
      result = CallGuarded(proc, sm->hwnd, sm->message, sm->wparam, sm->lparam);
    }
    Complete(*sm, result);
  }
}

namespace {

LRESULT SendAcross(const std::shared_ptr<ThreadQueue>& target, std::shared_ptr<SentMessage> sm) {
  auto me = CurrentQueue();
  sm->sender = me;
  {
    std::lock_guard<std::mutex> lock(target->m);
    if (!target->alive) return 0;
    target->sent.push_back(sm);
    ++target->wake_seq;
    target->cv.notify_all();
  }
  for (;;) {
    ProcessSent(*me);
    std::unique_lock<std::mutex> lock(me->m);
    if (sm->done) return sm->result;
    if (!me->sent.empty()) continue;
    me->cv.wait(lock);
  }
}

}  // namespace

namespace {

// The queue of the thread that owns a window; null for no window.
std::shared_ptr<ThreadQueue> QueueOf(HWND h) {
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  Window* w = Find(h);
  return w != nullptr ? w->queue : nullptr;
}

// A message put in a thread's posted queue (at its front when `first`),
// the thread woken; fed input counts as pending until it is taken.
BOOL Post(ThreadQueue& target, const MSG& msg, bool first, bool input) {
  std::lock_guard<std::mutex> lock(target.m);
  if (!target.alive) return 0;
  if (first)
    target.posted.push_front(msg);
  else
    target.posted.push_back(msg);
  if (input) ++target.input_pending;
  ++target.wake_seq;
  target.cv.notify_all();
  return 1;
}

}  // namespace

LRESULT RunOnWindowThread(HWND h, std::function<LRESULT()> fn) {
  const std::shared_ptr<ThreadQueue> target = QueueOf(h);
  if (!target) return 0;
  if (target == CurrentQueue()) return fn();
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = h;
  sm->task = std::move(fn);
  return SendAcross(target, std::move(sm));
}

namespace {
// The time field of a posted message marks fed input until it is taken
// (the field is set anew when the message is taken).
constexpr DWORD kFedInput = 0xFFFFFFFFu;
}  // namespace

BOOL PostInputMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  const std::shared_ptr<ThreadQueue> target = QueueOf(hwnd);
  return target ? Post(*target, MSG{hwnd, msg, w, l, kFedInput, {}}, false, true) : 0;
}

void WaitForInputTaken() {
  // A thread busy in a long handler holds input no longer than this; past
  // it the input is routed as things stand, as before.
  constexpr auto kBound = std::chrono::seconds(3);
  const auto me = CurrentQueue();
  for (auto& q : AllQueues()) {
    if (q == me) continue;  // the caller's own input waits for the caller
    std::unique_lock<std::mutex> lock(q->m);
    if (q->input_slow) continue;
    if (!q->input_cv.wait_for(lock, kBound, [&] { return !q->alive || q->input_pending == 0; })) q->input_slow = true;
  }
}

// The thread asks for its next message: the fed input it took before is
// done with.
void InputTakenBefore(ThreadQueue& q) {
  std::lock_guard<std::mutex> lock(q.m);
  if (!q.input_in_hand) return;
  q.input_in_hand = false;
  if (--q.input_pending == 0) q.input_slow = false;
  q.input_cv.notify_all();
}

void InputDoneOnThisThread() { InputTakenBefore(*CurrentQueue()); }

std::vector<Hook> HooksOf(int kind) {
  std::vector<Hook> out;
  auto q = CurrentQueue();
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  for (auto it = q->hooks.rbegin(); it != q->hooks.rend(); ++it)
    if (it->kind == kind) out.push_back(*it);
  return out;
}

LRESULT CallHooks(int kind, int code, WPARAM w, LPARAM l) {
  const std::vector<Hook> hooks = HooksOf(kind);
  if (hooks.empty()) return 0;
  try {
    return hooks.front().proc(code, w, l);
  } catch (...) {
    ZEL_TRACE_MSG("CallHooks", "hook kind %d: exception", kind);
    return 0;
  }
}

}  // namespace detail

using namespace detail;

namespace {

bool InRange(UINT msg, UINT min, UINT max) { return (min == 0 && max == 0) || (msg >= min && msg <= max); }

bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
  if (!InRange(m.message, min, max)) return false;
  if (filter == nullptr) return true;
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  for (HWND h = m.hwnd; h != nullptr;) {
    if (h == filter) return true;
    Window* w = Find(h);
    if (w == nullptr || !(w->style & WS_CHILD)) break;
    h = w->parent;
  }
  return false;
}

// The next message for the calling thread: sends are handled first, then
// posted messages, WM_QUIT, WM_PAINT and due timers, in that order.
bool Fetch(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait, std::uint64_t wait_ms) {
  auto q = CurrentQueue();
  const std::uint64_t start = UiNowMs();
  InputTakenBefore(*q);
  for (;;) {
    ProcessSent(*q);
    std::uint64_t seq;
    bool found = false;
    MSG msg;
    {
      std::lock_guard<std::mutex> lock(q->m);
      seq = q->wake_seq;
      for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
        if (it->message == WM_QUIT || !Matches(*it, filter, min, max)) continue;
        msg = *it;
        if (remove) {
          if (it->time == kFedInput) q->input_in_hand = true;
          q->posted.erase(it);
        }
        found = true;
        break;
      }
      if (!found && q->quit && filter == nullptr && InRange(WM_QUIT, min, max)) {
        msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quit_code), 0, 0, {}};
        if (remove) q->quit = false;
        found = true;
      }
    }
    if (!found && InRange(WM_PAINT, min, max)) {
      if (HWND p = FindPaintTarget(*q); p != nullptr && (filter == nullptr || Matches(MSG{p, WM_PAINT, 0, 0, 0, {}}, filter, 0, 0))) {
        msg = MSG{p, WM_PAINT, 0, 0, 0, {}};
        found = true;
      }
    }
    if (!found && InRange(WM_TIMER, min, max)) {
      const std::uint64_t now = UiNowMs();
      std::lock_guard<std::mutex> lock(q->m);
      Timer* best = nullptr;
      for (auto& t : q->timers) {
        if (t.due > now || (filter != nullptr && t.hwnd != filter)) continue;
        if (best == nullptr || t.due < best->due) best = &t;
      }
      if (best != nullptr) {
        msg = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), 0, {}};
        if (remove) {
          best->due = now + std::max<std::uint64_t>(best->interval, 1);
          best->fired = true;
        }
        found = true;
      }
    }
    if (found) {
      q->taken.fetch_add(1);
      if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && (msg.lParam & kKeyToFocus) != 0) {
        std::lock_guard<std::recursive_mutex> lock(WindowLock());
        if (Find(q->focus) != nullptr) msg.hwnd = q->focus;
      }
      msg.time = static_cast<DWORD>(UiNowMs());
      if (remove) {
        CallHooks(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(&msg));
        t_last_message = msg;
      }
      *out = msg;
      return true;
    }
    if (!wait) return false;
    // Wait for a wake-up, the next timer or the end of the wait.
    std::unique_lock<std::mutex> lock(q->m);
    if (q->wake_seq != seq || !q->sent.empty()) continue;
    const auto clock = GetUiClock();
    const std::uint64_t now = clock->NowMs();
    std::uint64_t until = UINT64_MAX;
    for (const auto& t : q->timers) until = std::min(until, t.due);
    if (wait_ms != UINT64_MAX) {
      if (now >= start + wait_ms) return false;
      until = std::min(until, start + wait_ms);
    }
    if (until <= now && until != UINT64_MAX) continue;
    // Nothing to take until the next wake-up.
    q->waiting = true;
    q->waiting_seq = seq;
    ++q->waits;
    if (until == UINT64_MAX) {
      q->cv.wait(lock);
    } else {
      q->cv.wait_for(lock, clock->RealWait(until - now));
    }
    q->waiting = false;
  }
}

}  // namespace

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  return CallGuarded(proc, hwnd, msg, w, l);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  WNDPROC proc = nullptr;
  std::shared_ptr<ThreadQueue> target;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    Window* win = Find(hwnd);
    if (win != nullptr) {
      proc = win->proc;
      target = win->queue;
    }
  }
  if (proc == nullptr && !target) {
    // Not a window of this process: WM_COPYDATA and private messages of
    // plain values travel.
    if (msg == WM_COPYDATA && hwnd != nullptr)
      return SendCopyDataToOtherProcess(hwnd, w, reinterpret_cast<const COPYDATASTRUCT*>(l));
    if (msg >= WM_USER && hwnd != nullptr) return SendPlainMessageToOtherProcess(hwnd, msg, w, l);
    return 0;
  }
  if (!target) return 0;  // the desktop
  if (target == CurrentQueue()) return CallGuarded(proc, hwnd, msg, w, l);
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->message = msg;
  sm->wparam = w;
  sm->lparam = l;
  return SendAcross(target, std::move(sm));
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  std::shared_ptr<ThreadQueue> target;
  bool foreign = false;
  if (hwnd == nullptr) {
    target = CurrentQueue();
  } else {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    Window* win = Find(hwnd);
    if (win != nullptr) target = win->queue;
    foreign = win == nullptr;
  }
  // A window of another process takes private messages of plain values.
  if (foreign) return msg >= WM_USER ? PostPlainMessageToOtherProcess(hwnd, msg, w, l) : 0;
  if (!target) return 0;
  return Post(*target, MSG{hwnd, msg, w, l, static_cast<DWORD>(UiNowMs()), {}}, false, false);
}

BOOL PostThreadMessageToSelf(UINT msg, WPARAM w, LPARAM l) { return PostMessageW(nullptr, msg, w, l); }

DWORD GetCurrentThreadId() { return CurrentQueue()->thread_number; }

BOOL PostThreadMessageW(DWORD thread_id, UINT msg, WPARAM w, LPARAM l) {
  if (thread_id == 0) return 0;
  for (auto& q : AllQueues()) {
    if (q->thread_number != thread_id) continue;
    std::lock_guard<std::mutex> lock(q->m);
    if (!q->alive) return 0;
    q->posted.push_back(MSG{nullptr, msg, w, l, static_cast<DWORD>(UiNowMs()), {}});
    ++q->wake_seq;
    q->cv.notify_all();
    return 1;
  }
  return 0;
}

void PostQuitMessage(int code) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q->m);
  q->quit = true;
  q->quit_code = code;
  ++q->wake_seq;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT min, UINT max) {
  if (msg == nullptr) return -1;
  if (hwnd != nullptr) {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    if (Find(hwnd) == nullptr) return -1;
  }
  Fetch(msg, hwnd, min, max, true, true, UINT64_MAX);
  return msg->message == WM_QUIT ? 0 : 1;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  if (msg == nullptr) return 0;
  return Fetch(msg, hwnd, min, max, (remove & PM_REMOVE) != 0, false, 0) ? 1 : 0;
}

BOOL WaitMessageFor(DWORD ms) {
  MSG msg;
  return Fetch(&msg, nullptr, 0, 0, false, true, ms == 0xFFFFFFFFu ? UINT64_MAX : ms) ? 1 : 0;
}

BOOL WaitMessage() { return WaitMessageFor(0xFFFFFFFFu); }

DWORD GetMessageTime() { return t_last_message.time; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    try {
      proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    } catch (...) {
      ZEL_TRACE_MSG("DispatchMessage", "timer %u: exception", static_cast<unsigned>(msg->wParam));
    }
    return 0;
  }
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    Window* w = Find(msg->hwnd);
    if (w == nullptr) return 0;
    proc = w->proc;
  }
  return CallGuarded(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace {

// The character of a key is the next message its thread takes, ahead of
// input that came after the key (a click that moves the focus).
BOOL PostCharNext(HWND hwnd, WPARAM c, LPARAM l) {
  const std::shared_ptr<ThreadQueue> target = QueueOf(hwnd);
  return target ? Post(*target, MSG{hwnd, WM_CHAR, c, l, static_cast<DWORD>(UiNowMs()), {}}, true, false) : 0;
}

}  // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN) return 0;
  const UINT vk = static_cast<UINT>(msg->wParam);
  char16_t c = 0;
  if (TypedChar(msg->lParam, &c)) {
    // What the keyboard layout gave the press, control characters as such.
    if (c == 0 || c == 0x7F) return 0;
    return PostCharNext(msg->hwnd, c, msg->lParam);
  }
  if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB || vk == VK_SPACE) {
    c = static_cast<char16_t>(vk);
  } else if (vk >= 'A' && vk <= 'Z' && GetKeyState(static_cast<int>(VK_CONTROL)) < 0) {
    c = static_cast<char16_t>(vk - 'A' + 1);  // Ctrl+A is 1
  } else if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
    c = static_cast<char16_t>(vk >= 'A' ? vk - 'A' + 'a' : vk);
  }
  if (c == 0) return 0;
  return PostCharNext(msg->hwnd, c, msg->lParam);
}

namespace {

// The queue timers of a window (the calling thread's for none) live in.
std::shared_ptr<ThreadQueue> TimerQueue(HWND hwnd) {
  if (hwnd == nullptr) return CurrentQueue();
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  Window* w = Find(hwnd);
  return w != nullptr ? w->queue : nullptr;
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> q = TimerQueue(hwnd);
  if (!q) return 0;
  const std::uint64_t now = UiNowMs();
  {
    std::lock_guard<std::mutex> lock(q->m);
    if (hwnd == nullptr) {
      // A new id of the thread's own.
      UINT_PTR next = 0x7FFF;
      for (const auto& t : q->timers)
        if (t.hwnd == nullptr) next = std::max(next, t.id);
      id = next + 1;
    }
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    Timer t{hwnd, id, ms, now + std::max<UINT>(ms, 1), proc};
    if (it != q->timers.end()) {
      *it = t;
    } else {
      q->timers.push_back(t);
    }
    ++q->wake_seq;
    q->cv.notify_all();
  }
  return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> q = TimerQueue(hwnd);
  if (!q) return 0;
  std::lock_guard<std::mutex> lock(q->m);
  const auto n = q->timers.size();
  q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                 [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                  q->timers.end());
  return q->timers.size() != n;
}

namespace {
std::atomic<std::uintptr_t> g_next_hook{1};
}  // namespace

HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE, DWORD) {
  if (proc == nullptr || (kind != WH_CBT && kind != WH_GETMESSAGE && kind != WH_MSGFILTER)) return nullptr;
  auto q = CurrentQueue();
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  Hook h{reinterpret_cast<HHOOK>(g_next_hook.fetch_add(1)), kind, proc};
  q->hooks.push_back(h);
  return h.handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto q = CurrentQueue();
  std::lock_guard<std::recursive_mutex> lock(WindowLock());
  auto it = std::find_if(q->hooks.begin(), q->hooks.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == q->hooks.end()) return 0;
  q->hooks.erase(it);
  return 1;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM w, LPARAM l) {
  auto q = CurrentQueue();
  HOOKPROC next = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    // Hooks run newest first; the next is the one installed before it.
    int kind = -1;
    for (auto it = q->hooks.rbegin(); it != q->hooks.rend(); ++it) {
      if (kind < 0) {
        if (it->handle == hook) kind = it->kind;
        continue;
      }
      if (it->kind == kind) {
        next = it->proc;
        break;
      }
    }
  }
  return next != nullptr ? next(code, w, l) : 0;
}

BOOL CallMsgFilterW(MSG* msg, int code) {
  if (msg == nullptr) return 0;
  return CallHooks(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)) != 0;
}

int PumpUntilIdle() {
  int n = 0;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++n;
  }
  return n;
}

}  // namespace zel::ui
