#pragma once
// StationAgent as the operator PC's host of StationCore in the StationApi
// tests: its end with the alert program it started, and the words of a
// test client's answer.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/service_host.h"
#include "stationapi/tests/api_client.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace apitest {

inline std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Ends StationAgent and the alert program it started on the present root,
// which runs on by itself. In three steps, so that several PCs' programs
// end side by side, each step with the PC's root present: SIGTERM to
// StationAgent; its end awaited and SIGTERM to the alert program; the
// alert program's end awaited.
inline void SignalAgent(const std::unique_ptr<Child>& agent) {
  if (agent) agent->Signal(SIGTERM);
}
inline void EndAgentAndSignalAlerts(std::unique_ptr<Child>& agent) {
  if (agent) {
    agent->Wait(std::chrono::seconds(60));
    agent.reset();
  }
  const std::filesystem::path pid_file = zel::ServicePidFile("AlertCenter");
  if (!std::filesystem::exists(pid_file)) return;
  const pid_t pid = std::stoi(zel::test::ReadFile(pid_file));
  if (pid > 0) ::kill(pid, SIGTERM);
}
inline void AwaitAlertsEnd() {
  const std::filesystem::path pid_file = zel::ServicePidFile("AlertCenter");
  WaitFor([&] { return !std::filesystem::exists(pid_file); });
}
inline void StopAgent(std::unique_ptr<Child>& agent) {
  SignalAgent(agent);
  EndAgentAndSignalAlerts(agent);
  AwaitAlertsEnd();
}

}  // namespace apitest
