#pragma once
// Runs one test of this program in a child process started afresh (its
// first window handle number is taken there), with `variable` set so the
// child part runs; the child's wait status, or -1 when it could not start.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zel::ui::test {

inline int RunChildPart(const char* variable, const std::string& test_name) {
  const std::string filter = "--gtest_filter=" + test_name;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    setenv(variable, "1", 1);
    execl("/proc/self/exe", "ui_tests", filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

}  // namespace zel::ui::test
