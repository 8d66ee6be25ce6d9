#pragma once
// Waiting for a program's end on its process descriptor, which turns
// readable the moment it ends, instead of looking at it now and then.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testsupport/child.h"

namespace zel::test {

// Whether the process has ended (it is left to be reaped) within the
// timeout (a negative one waits for ever); nullopt when it has no
// descriptor to wait on.
inline std::optional<bool> AwaitEnd(pid_t pid, std::chrono::milliseconds timeout) {
  const int fd = pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
  if (fd < 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int n = 0;
  do {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int wait_ms = timeout.count() < 0 ? -1 : static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    struct pollfd p{fd, POLLIN, 0};
    n = ::poll(&p, 1, wait_ms);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return std::nullopt;
  return n > 0;
}

// The child's Wait, woken by its end: the exit code, nullopt on time-out.
inline std::optional<int> WaitEnd(Child& child, std::chrono::milliseconds timeout) {
  const auto start = std::chrono::steady_clock::now();
  const auto ended = AwaitEnd(child.Pid(), timeout);
  if (!ended) return child.Wait(timeout);
  // Ended: reaped at the first look. Not ended: the last look of a time-out.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timeout - (std::chrono::steady_clock::now() - start));
  return child.Wait(*ended ? timeout : std::max(left, std::chrono::milliseconds(0)));
}

// Runs a program to its end, its output this process's: the exit code, or
// -1 when it could not start or did not end in time (then it is killed).
inline int RunToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  const pid_t pid = zel::SpawnProcess(argv);
  if (pid < 0) return -1;
  const auto ended = AwaitEnd(pid, timeout);
  const auto rc = zel::WaitProcess(pid, ended ? (*ended ? timeout : std::chrono::milliseconds(0)) : timeout);
  if (rc) return *rc;
  ::kill(pid, SIGKILL);
  zel::WaitProcess(pid);
  return -1;
}

}  // namespace zel::test
