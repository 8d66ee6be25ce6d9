#pragma once
// A StationApi client in a process of its own (stationapi_client), driven
// line by line: the answer to each command, and the notifications that
// reached its observers meanwhile.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child.h"
#include "testsupport/wait_for.h"

namespace apitest {

using namespace std::chrono_literals;
using zel::test::BinDir;
using zel::test::Child;

inline bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = 30s) {
  return zel::test::WaitFor(cond, limit, 10ms);
}

// A process that loads the library and runs the commands it is given.
class ApiClient {
 public:
  ApiClient() : child_({(BinDir() / "stationapi_client").string()}, true) {
    auto line = child_.ReadLine(30s);
    if (line && line->rfind("ready ", 0) == 0) pid_ = std::stoi(line->substr(6));
  }
  ~ApiClient() {
    child_.WriteLine("exit");
    child_.CloseInput();
    child_.Wait(30s);
  }
  bool Ready() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  void Kill() {
    child_.Signal(SIGKILL);
    child_.Wait();
  }

  // The answer to a command (what follows its first word); notifications
  // read meanwhile are kept.
  std::string Ask(const std::string& command, std::chrono::milliseconds limit = 60s) {
    const std::string word = command.substr(0, command.find(' ')) + " ";
    if (!child_.WriteLine(command)) return "unsent";
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      auto line = child_.ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
      if (!line) break;
      if (line->rfind(word, 0) == 0 && line->rfind("event ", 0) != 0 && line->rfind("complete ", 0) != 0)
        return line->substr(word.size());
      notices_.push_back(*line);
    }
    return "timeout";
  }
  int AskCode(const std::string& command, std::chrono::milliseconds limit = 60s) {
    const std::string answer = Ask(command, limit);
    std::istringstream in(answer);
    int code = 99999;
    in >> code;
    return code;
  }
  // Waits for a notification line beginning with prefix; the whole line.
  std::optional<std::string> WaitNotice(const std::string& prefix, std::chrono::milliseconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (auto it = notices_.begin(); it != notices_.end(); ++it)
        if (it->rfind(prefix, 0) == 0) {
          std::string found = *it;
          notices_.erase(it);
          return found;
        }
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return std::nullopt;
      auto line = child_.ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
      if (!line) return std::nullopt;
      notices_.push_back(*line);
    }
  }

  // The notifications read and not yet waited for, one a line.
  std::string Unclaimed() const {
    std::string out;
    for (const auto& n : notices_) out += n + "\n";
    return out;
  }

 private:
  Child child_;
  pid_t pid_ = 0;
  std::vector<std::string> notices_;
};

}  // namespace apitest
