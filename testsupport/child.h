#pragma once
// A child program for cross-process tests: started with an argument vector,
// its standard output readable line by line, killed when the object goes.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zel::test {

class Child {
 public:
  explicit Child(const std::vector<std::string>& argv);
  // With input: the child's standard input is a pipe fed by WriteLine.
  Child(const std::vector<std::string>& argv, bool with_input);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Next line of output, without its newline; nullopt on end or time-out.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits for a line equal to text.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void Signal(int sig);
  // Sends one line to the child's standard input; false when it cannot.
  bool WriteLine(const std::string& line);
  void CloseInput();
  // Exit code (128 + signal), nullopt on time-out.
  std::optional<int> Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int in_fd_ = -1;
  std::string buffer_;
  bool done_ = false;
};

}  // namespace zel::test
