#pragma once
// A print server in the test's place: serves the print server's interface
// on its endpoint in this process, records every call it receives, answers
// a chosen code and can hold the status and time-change procedures until
// the test lets them go.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/rpc_server.h"

namespace relaytest {

class FakePrintServer {
 public:
  // Serves the whole interface, or only its first `procedures`.
  explicit FakePrintServer(std::uint32_t procedures = 22);
  ~FakePrintServer();

  bool Serving() const { return serving_; }
  // Code every procedure answers from now on.
  void Answer(std::int32_t code);
  // Calls received, one line each ("<procedure> <arguments>").
  std::vector<std::string> Calls();
  void ClearCalls();
  // Holding: the procedure waits inside the server until released.
  void HoldStatus(bool hold);
  void HoldSetTime(bool hold);
  // Waits until n calls of the procedure have begun; false after 30 s.
  bool WaitBegun(int procedure, int n);
  // Calls of the procedure that have begun and not yet ended.
  int Running(int procedure);

  // Used by the routines.
  static FakePrintServer* Instance();
  std::int32_t Record(int procedure, const std::string& line, bool* hold_flag);
  bool hold_status_ = false;
  bool hold_set_time_ = false;

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> calls_;
  int begun_[22] = {};
  int ended_[22] = {};
  std::int32_t answer_ = 0;
  CRpcServer server_;
  bool serving_ = false;
};

}  // namespace relaytest
