/*
 * Drives the SDK test client as a child process over a line protocol: a command goes out as one
 * line, and lines come back as answers starting with "= " or callbacks starting with "cb". Both
 * kinds share one stream, so whichever method meets a callback while waiting keeps it in
 * callbacks_. A wait for a callback drops the answers it reads, so an outstanding answer has to be
 * read first.
 */
#include "stationagent/tests/sdk_client.h"

#include <signal.h>

#include <algorithm>
#include <sstream>

namespace cpstest {

SdkClient::SdkClient()
    : child_(std::make_unique<zel::test::Child>(
          std::vector<std::string>{(zel::test::BinDir() / "sdk_test_client").string()}, true)) {}

std::optional<int> SdkClient::Connected(std::chrono::milliseconds timeout) {
  auto line = child_->ReadLine(timeout);
  if (!line) return std::nullopt;
  std::istringstream in(*line);
  std::string word;
  int id = 0;
  in >> word >> id;
  if (word != "connected") return std::nullopt;
  return id;
}

std::string SdkClient::Run(const std::string& command, std::chrono::milliseconds timeout) {
  if (!child_->WriteLine(command)) return std::string();
  return Next(timeout);
}

std::string SdkClient::Next(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Worked out again for each line, so that a stream of callbacks cannot stretch the total wait
    // beyond timeout.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::string();
    auto line = child_->ReadLine(left);
    if (!line) return std::string();
    if (line->rfind("cb", 0) == 0) {
      callbacks_.push_back(*line);
      continue;
    }
    // "= 0 16" is returned as "0 16"; a line of another kind is skipped.
    if (line->rfind("= ", 0) == 0) return line->substr(2);
  }
}

int SdkClient::Result(const std::string& command) {
  std::istringstream in(Run(command));
  std::string first;
  in >> first;
  // Another first word must begin with a number, since std::stoi throws otherwise.
  if (first.empty() || first == "rpc") return -99999;
  return std::stoi(first);
}

bool SdkClient::HasCallback(const std::string& text) const {
  return std::find(callbacks_.begin(), callbacks_.end(), text) != callbacks_.end();
}

bool SdkClient::WaitCallback(const std::string& text, std::chrono::milliseconds timeout) {
  return WaitCallbackWhere([&](const std::string& line) { return line == text; }, timeout).has_value();
}

std::optional<std::string> SdkClient::WaitCallbackWhere(const std::function<bool(const std::string&)>& match,
                                                        std::chrono::milliseconds timeout) {
  // Kept lines are not used up: the same line can satisfy a second wait.
  for (const auto& line : callbacks_)
    if (match(line)) return line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    auto line = child_->ReadLine(left);
    if (!line) return std::nullopt;
    if (line->rfind("cb", 0) != 0) continue;
    callbacks_.push_back(*line);
    if (match(*line)) return *line;
  }
}

void SdkClient::Kill() {
  child_->Signal(SIGKILL);
  child_->Wait();
}

}  // namespace cpstest
