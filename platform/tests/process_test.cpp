#include "platform/process.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(Process, RunsWithArgumentVectorNotShell) {
  std::string out;
  EXPECT_EQ(RunProcess({"echo", "a b", "$HOME", ";", "ls"}, &out), 0);
  EXPECT_EQ(out, "a b $HOME ; ls\n");
}

TEST(Process, ReportsExitCodesAndMissingPrograms) {
  EXPECT_EQ(RunProcess({"false"}), 1);
  EXPECT_EQ(RunProcess({"/nonexistent/program"}), -1);
  EXPECT_EQ(RunProcess({"sh", "-c", "kill -9 $$"}), 128 + 9);
}

TEST(Process, KillsProgramsThatOverrunTheirTime) {
  EXPECT_EQ(RunProcess({"sleep", "30"}, nullptr, std::chrono::milliseconds(100)), -1);
}

TEST(Process, PassesExtraEnvironment) {
  std::string out;
  SpawnOptions so;
  so.extra_env["ZEL_PROBE"] = "x y";
  EXPECT_EQ(RunProcess({"printenv", "ZEL_PROBE"}, &out, std::chrono::milliseconds(-1), so), 0);
  EXPECT_EQ(out, "x y\n");
}

}  // namespace
}  // namespace zel
