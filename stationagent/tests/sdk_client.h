#pragma once
// The SDK test client as a test drives it: a process that connects to the
// print service, runs procedures on request and reports the callbacks it
// receives.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace cpstest {

class SdkClient {
 public:
  SdkClient();

  // The connection ID, or nullopt when the connection failed.
  std::optional<int> Connected(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Runs a command; the words of its answer after "=", empty on time-out.
  std::string Run(const std::string& command, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The next answer, for a command sent with child().WriteLine.
  std::string Next(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The result code of a command's answer (first word); -99999 when none.
  int Result(const std::string& command);
  // Waits for a callback line equal to text (kept lines first).
  bool WaitCallback(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  bool HasCallback(const std::string& text) const;
  // Waits for a callback line that match accepts (kept lines first); the
  // line, or nullopt on time-out.
  std::optional<std::string> WaitCallbackWhere(const std::function<bool(const std::string&)>& match,
                                               std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Every callback line received so far, in order of arrival.
  const std::deque<std::string>& Callbacks() const { return callbacks_; }
  void Kill();
  zel::test::Child& child() { return *child_; }

 private:
  std::unique_ptr<zel::test::Child> child_;
  std::deque<std::string> callbacks_;
};

}  // namespace cpstest
