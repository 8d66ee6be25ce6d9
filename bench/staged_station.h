#pragma once
// What the benchmarks that run StationAgent on a staged root share: the
// polling wait, the saved printer list of one printer with its control PC
// on this computer, StationAgent started on the root and stopped with the
// alert program it leaves running.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/file_utility.h"
#include "common/module_path.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace zel::bench {

inline bool WaitFor(const std::function<bool()>& cond, std::chrono::seconds limit = std::chrono::seconds(120)) {
  return zel::test::WaitFor(cond, limit, std::chrono::milliseconds(50));
}

// The saved printer list of the present root: printer id, a QM-8200 at
// 127.0.0.1 with a control PC.
inline bool WriteOnePrinterList(std::int64_t id) {
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetAppDataPath(6, path) != 0) return false;
  CZELFileUtility file(path, ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
  int rc = file.WriteString(u"1", u"PrinterID", zel::ToUtf16(std::to_string(id)).c_str());
  if (rc == 0) rc = file.WriteString(u"1", u"PrinterName", u"QM-8200");
  if (rc == 0) rc = file.WriteInt(u"1", u"ModelType", 2);
  if (rc == 0) rc = file.WriteString(u"1", u"ModelName", u"QM-8200");
  if (rc == 0) rc = file.WriteString(u"1", u"IPAddress", u"127.0.0.1");
  if (rc == 0) rc = file.WriteInt(u"1", u"HasControlPC", 1);
  if (rc == 0) rc = file.WriteInt(u"PRN_LIST", u"PrinterNum", 1);
  return rc == 0;
}

// Starts StationAgent of root into *agent; true once its client interface
// listens.
inline bool StartStationAgent(const zel::test::StagedRoot& root, std::unique_ptr<zel::test::Child>* agent) {
  *agent = std::make_unique<zel::test::Child>(
      std::vector<std::string>{(root.InstallFolder() / "Operator" / "StationAgent").string()});
  return WaitFor([] { return std::filesystem::exists(zel::PipeFolder() / "QM8200_CLIENT_RPC_SERVER"); });
}

// Stops StationAgent and the alert program that stays after it.
inline void StopStationAgent(std::unique_ptr<zel::test::Child>& agent) {
  if (agent) {
    agent->Signal(SIGTERM);
    agent->Wait(std::chrono::seconds(60));
    agent.reset();
  }
  const std::filesystem::path pid_file = zel::ServicePidFile("AlertCenter");
  if (std::filesystem::exists(pid_file)) {
    const pid_t pid = std::stoi(zel::test::ReadFile(pid_file));
    if (pid > 0) ::kill(pid, SIGTERM);
  }
}

}  // namespace zel::bench
