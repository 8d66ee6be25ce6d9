#include "testsupport/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "platform/process.h"

namespace zel::test {

Child::Child(const std::vector<std::string>& argv) : Child(argv, false) {}

Child::Child(const std::vector<std::string>& argv, bool with_input) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  int in[2] = {-1, -1};
  // A child that died must not end this process when it is written to.
  if (with_input) ::signal(SIGPIPE, SIG_IGN);
  if (with_input && pipe2(in, O_CLOEXEC) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  zel::SpawnOptions so;
  so.stdout_fd = fds[1];
  so.stdin_fd = in[0];
  pid_ = zel::SpawnProcess(argv, so);
  ::close(fds[1]);
  out_fd_ = fds[0];
  if (in[0] >= 0) ::close(in[0]);
  in_fd_ = in[1];
}

bool Child::WriteLine(const std::string& line) {
  if (in_fd_ < 0) return false;
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(in_fd_, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void Child::CloseInput() {
  if (in_fd_ >= 0) ::close(in_fd_);
  in_fd_ = -1;
}

Child::~Child() {
  if (pid_ > 0 && !done_) {
    kill(pid_, SIGKILL);
    zel::WaitProcess(pid_);
  }
  if (out_fd_ >= 0) ::close(out_fd_);
  if (in_fd_ >= 0) ::close(in_fd_);
}

std::optional<std::string> Child::ReadLine(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || out_fd_ < 0) return std::nullopt;
    struct pollfd p{out_fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[1024];
    ssize_t n = ::read(out_fd_, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    buffer_.append(buf, static_cast<std::size_t>(n));
  }
}

bool Child::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    auto line = ReadLine(left);
    if (!line) return false;
    if (*line == text) return true;
  }
}

void Child::Signal(int sig) {
  if (pid_ > 0 && !done_) kill(pid_, sig);
}

std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  if (done_) return std::nullopt;
  auto rc = zel::WaitProcess(pid_, timeout);
  if (rc) done_ = true;
  return rc;
}

}  // namespace zel::test
