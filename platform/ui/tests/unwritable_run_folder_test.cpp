// A user who cannot write the run folder: the window layer still answers
// (no window found where there is none) and makes the process's windows
// from numbers of its own. The check runs in a child process started
// afresh, so that its first window handle number is taken there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ui/tests/child_part.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_ids.h"
#include "testsupport/temp_root.h"

namespace zel::ui {
namespace {

constexpr const char* kChildVariable = "ZEL_UI_TEST_UNWRITABLE_RUN";

// The child's part: only when started by the test below.
TEST(UnwritableRunFolder, ChildPart) {
  if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "run by UnwritableRunFolder.WindowsWorkWithoutIt";
  if (geteuid() == 0) {
    ASSERT_EQ(setgid(65534), 0);
    ASSERT_EQ(setuid(65534), 0);  // nobody: root would write anyway
  }
  EXPECT_EQ(FindWindowW(nullptr, u"No such window"), nullptr);
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), GetDesktopWindow());
  WNDCLASSEXW c;
  c.lpfnWndProc = DefWindowProcW;
  c.lpszClassName = u"Plain";
  RegisterClassExW(&c);
  HWND h = CreateWindowExW(0, u"Plain", u"Own numbers", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FindWindowW(nullptr, u"Own numbers"), h);
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), h);
  EXPECT_EQ(OwnerProcessOfWindow(h), 0);  // not in the shared range
  DestroyWindow(h);
}

TEST(UnwritableRunFolder, WindowsWorkWithoutIt) {
  zel::test::TempRoot root;
  const auto run = root.path() / "run";
  std::filesystem::create_directories(run / "ui");
  ASSERT_EQ(chmod((run / "ui").c_str(), 0555), 0);
  ASSERT_EQ(chmod(run.c_str(), 0555), 0);
  const int status = test::RunChildPart(kChildVariable, "UnwritableRunFolder.ChildPart");
  chmod(run.c_str(), 0755);
  chmod((run / "ui").c_str(), 0755);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zel::ui
