// WM_COPYDATA between two processes: the second reads the first's window
// handle from a file and sends a 24-byte record, which the first's window
// procedure gets on its own thread; forged handles, records above the limit
// and peers of another user and group get 0. SetForegroundWindow crosses
// the same way.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/root.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_remote.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

struct Received {
  int count = 0;
  std::thread::id thread;
  std::vector<std::uint8_t> bytes;
  std::uintptr_t tag = 0;
  int activations = 0;
  // Private messages of plain values.
  int sent = 0, posted = 0, closes = 0;
  WPARAM w = 0;
  LPARAM l = 0;
};
Received g_received;

LRESULT ReceiverProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
    ++g_received.count;
    g_received.thread = std::this_thread::get_id();
    const auto* p = static_cast<const std::uint8_t*>(cds->lpData);
    g_received.bytes.assign(p, p + cds->cbData);
    g_received.tag = cds->dwData;
    return 77;
  }
  if (m == WM_USER + 7) {
    ++g_received.sent;
    g_received.thread = std::this_thread::get_id();
    return static_cast<LRESULT>(w * 1000 + l);
  }
  if (m == 0x7FF1) {
    ++g_received.posted;
    g_received.w = w;
    g_received.l = l;
    return 0;
  }
  if (m == WM_CLOSE) {
    ++g_received.closes;
    return 0;
  }
  if (m == WM_ACTIVATE && LOWORD(w) != WA_INACTIVE) {
    ++g_received.activations;
    g_received.thread = std::this_thread::get_id();
  }
  return DefWindowProcW(h, m, w, l);
}

// The sending process: waits for the handle file, then sends. Its exit code
// says which answer was wrong (0: all as expected).
[[noreturn]] void Sender(const std::filesystem::path& file, bool expect_delivery) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string text;
  while (!ReadWholeFile(file, &text) || text.empty()) {
    if (std::chrono::steady_clock::now() > deadline) _exit(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  unsigned id = 0;
  if (std::sscanf(text.c_str(), "0x%x", &id) != 1) _exit(11);
  const std::int32_t record[6] = {1, 0, 2, 2, 7, -1};
  COPYDATASTRUCT cds;
  cds.dwData = 5;
  cds.cbData = sizeof record;
  cds.lpData = const_cast<std::int32_t*>(record);
  const LRESULT r = SendMessageW(HandleFromId(id), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  if (!expect_delivery) _exit(r == 0 ? 0 : 12);
  if (r != 77) _exit(13);
  if (SendMessageW(HandleFromId(id + 1), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) != 0) _exit(14);
  std::vector<std::uint8_t> big(kMaxCopyData + 1);
  COPYDATASTRUCT too_big;
  too_big.cbData = static_cast<DWORD>(big.size());
  too_big.lpData = big.data();
  if (SendMessageW(HandleFromId(id), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&too_big)) != 0) _exit(15);
  // System messages do not cross.
  if (SendMessageW(HandleFromId(id), WM_CLOSE, 0, 0) != 0) _exit(16);
  _exit(0);
}

// Reads the handle as Sender does, then brings that window to the front;
// a handle never made brings nothing. Then private messages of plain values:
// one sent (its answer comes back) and one posted; a system message and a
// handle never made get 0.
[[noreturn]] void ForegroundSender(const std::filesystem::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string text;
  while (!ReadWholeFile(file, &text) || text.empty()) {
    if (std::chrono::steady_clock::now() > deadline) _exit(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  unsigned id = 0;
  if (std::sscanf(text.c_str(), "0x%x", &id) != 1) _exit(11);
  if (SetForegroundWindow(HandleFromId(id + 100)) != 0) _exit(12);
  if (SetForegroundWindow(HandleFromId(id)) != 1) _exit(13);
  if (SendMessageW(HandleFromId(id), WM_USER + 7, 3, 118) != 3118) _exit(14);
  if (PostMessageW(HandleFromId(id), WM_CLOSE, 0, 0) != 0) _exit(15);
  if (PostMessageW(HandleFromId(id + 100), 0x7FF1, 1, 0) != 0) _exit(16);
  if (PostMessageW(HandleFromId(id), 0x7FF1, 3, 1118) != 1) _exit(17);
  _exit(0);
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CopyData, ReachesTheWindowOfAnotherProcessOnItsThread) {
  zel::test::TempRoot root;
  const auto file = root.path() / "hwnd.txt";
  // Both senders start before this process has any window.
  const pid_t child = ::fork();
  if (child == 0) Sender(file, true);
  ASSERT_GT(child, 0);
  pid_t stranger = 0;
  if (::geteuid() == 0) {
    stranger = ::fork();
    if (stranger == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(20);
      Sender(file, false);
    }
  }

  WNDCLASSEXW c;
  c.lpfnWndProc = ReceiverProc;
  c.lpszClassName = u"Receiver";
  RegisterClassExW(&c);
  HWND h = CreateWindowExW(0, u"Receiver", u"picker", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(ServeWindowMessages());
  if (stranger > 0) {
    // The stranger may read the handle file and the handle blocks; the
    // socket and the run time's peer check keep it out.
    for (const auto& dir : {root.path(), RunFolder(), PipeFolder(), RunFolder() / "ui", RunFolder() / "ui" / "blocks"})
      ::chmod(dir.c_str(), 0755);
    for (const auto& e : std::filesystem::directory_iterator(RunFolder() / "ui" / "blocks"))
      ::chmod(e.path().c_str(), 0644);
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", IdOfHandle(h));
  ASSERT_TRUE(WriteFileAtomic(file, text));
  ::chmod(file.c_str(), 0644);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (g_received.count == 0 && std::chrono::steady_clock::now() < deadline) {
    WaitMessageFor(100);
    PumpUntilIdle();
  }
  // The sender goes on with its other sends while this thread serves them.
  std::thread reaper;
  int code = -1;
  std::atomic<bool> reaped{false};
  reaper = std::thread([&] {
    code = Wait(child);
    reaped = true;
  });
  while (!reaped) {
    WaitMessageFor(50);
    PumpUntilIdle();
  }
  reaper.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(g_received.count, 1);
  EXPECT_EQ(g_received.thread, std::this_thread::get_id());
  EXPECT_EQ(g_received.bytes.size(), 24u);
  EXPECT_EQ(g_received.bytes[0], 1);
  EXPECT_EQ(g_received.bytes[16], 7);
  EXPECT_EQ(g_received.tag, 5u);

  // A peer of another user and group gets 0.
  if (stranger > 0) {
    std::atomic<bool> done{false};
    int stranger_code = -1;
    std::thread t([&] {
      stranger_code = Wait(stranger);
      done = true;
    });
    while (!done) {
      WaitMessageFor(50);
      PumpUntilIdle();
    }
    t.join();
    EXPECT_EQ(stranger_code, 0);
    EXPECT_EQ(g_received.count, 1);
  }
  DestroyWindow(h);
}

TEST(CopyData, SetForegroundWindowAndPrivateMessagesFromAnotherProcess) {
  zel::test::TempRoot root;
  const auto file = root.path() / "hwnd.txt";
  const pid_t child = ::fork();
  if (child == 0) ForegroundSender(file);
  ASSERT_GT(child, 0);
  WNDCLASSEXW c;
  c.lpfnWndProc = ReceiverProc;
  c.lpszClassName = u"Receiver";
  RegisterClassExW(&c);
  HWND h = CreateWindowExW(0, u"Receiver", u"picker", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr);
  HWND other = CreateWindowExW(0, u"Receiver", u"other", WS_POPUP | WS_VISIBLE, 20, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  SetForegroundWindow(other);
  ASSERT_EQ(GetForegroundWindow(), other);
  g_received = Received{};
  ASSERT_TRUE(ServeWindowMessages());
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", IdOfHandle(h));
  ASSERT_TRUE(WriteFileAtomic(file, text));
  std::atomic<bool> reaped{false};
  int code = -1;
  std::thread reaper([&] {
    code = Wait(child);
    reaped = true;
  });
  while (!reaped) {
    WaitMessageFor(50);
    PumpUntilIdle();
  }
  reaper.join();
  PumpUntilIdle();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(GetForegroundWindow(), h);
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(g_received.activations, 1);
  EXPECT_EQ(g_received.thread, std::this_thread::get_id());
  EXPECT_EQ(g_received.sent, 1);
  EXPECT_EQ(g_received.posted, 1);
  EXPECT_EQ(g_received.w, 3u);
  EXPECT_EQ(g_received.l, 1118);
  EXPECT_EQ(g_received.closes, 0);
  DestroyWindow(other);
  DestroyWindow(h);
}

}  // namespace
}  // namespace zel::ui
