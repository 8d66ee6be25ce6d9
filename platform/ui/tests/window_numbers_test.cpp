// Window handle numbers after the machine-wide counter has gone round: the
// block a process took before comes again, and the numbers of its windows
// still alive must not be handed out twice. The check runs in a child
// process started afresh, so that its first block is taken under the
// test's root. Under a new root, a process's windows are noted there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <string>

#include "platform/root.h"
#include "platform/ui/tests/child_part.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_ids.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

HWND Plain(const char16_t* text) {
  return CreateWindowExW(0, u"Numbered", text, WS_POPUP, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
}

std::u16string Text(HWND h) {
  char16_t buf[64] = {};
  GetWindowTextW(h, buf, 64);
  return buf;
}

constexpr const char* kChildVariable = "ZEL_UI_TEST_WINDOW_NUMBERS";

// The child's part: only when started by the test below.
TEST(WindowNumbers, ChildPart) {
  if (std::getenv(kChildVariable) == nullptr)
    GTEST_SKIP() << "run by WindowNumbers.ABlockThatComesAgainSkipsTheLiveWindows";
  WNDCLASSEXW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.lpszClassName = u"Numbered";
  RegisterClassExW(&c);
  HWND desktop = GetDesktopWindow();
  ASSERT_NE(desktop, nullptr);
  HWND kept = Plain(u"kept");
  ASSERT_NE(kept, nullptr);
  // The counter goes back to the block this process holds, as after it has
  // gone round the machine.
  const std::string counter = zel::test::ReadFile(RunFolder() / "ui" / "window-ids");
  zel::test::WriteFile(RunFolder() / "ui" / "window-ids", std::to_string(std::stoul(counter) - 1));
  // More windows than a block holds, so the block comes again.
  for (int i = 0; i < 4096 + 16; ++i) {
    HWND h = Plain(u"passing");
    ASSERT_NE(h, nullptr) << i;
    EXPECT_NE(h, kept) << i;
    EXPECT_NE(h, desktop) << i;
    DestroyWindow(h);
  }
  EXPECT_TRUE(IsWindow(kept));
  EXPECT_EQ(Text(kept), u"kept");
  EXPECT_EQ(GetDesktopWindow(), desktop);
  DestroyWindow(kept);
}

TEST(WindowNumbers, ABlockThatComesAgainSkipsTheLiveWindows) {
  zel::test::TempRoot root;
  const int status = test::RunChildPart(kChildVariable, "WindowNumbers.ChildPart");
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Under each machine root in turn, a window's number is noted there as this
// process's, as another process looking up its owner reads it.
TEST(WindowNumbers, AWindowMadeUnderANewRootIsNotedThereAsThisProcesss) {
  WNDCLASSEXW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.lpszClassName = u"Numbered";
  RegisterClassExW(&c);
  zel::test::TempRoot first;
  HWND a = Plain(u"first");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(OwnerProcessOfWindow(a), getpid());
  {
    zel::test::TempRoot second;
    HWND b = Plain(u"second");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(OwnerProcessOfWindow(b), getpid());
    DestroyWindow(b);
  }
  EXPECT_EQ(Text(a), u"first");
  DestroyWindow(a);
}

}  // namespace
}  // namespace zel::ui
