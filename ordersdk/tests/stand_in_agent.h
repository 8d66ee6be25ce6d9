#pragma once
// A stand-in of StationAgent's SDK interface in the test's process: it
// records the procedures it is called with, answers from the values the
// test sets, and calls the connected SDK's callback interface on request.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>


namespace sdktest {

struct StandIn {
  // Serves the interface on its pipe; false when the endpoint is taken.
  bool Start();
  void Stop();

  std::vector<int> Calls();
  void ClearCalls();

  // Answers by procedure number (0 unless set).
  void Answer(int proc, int result);
  // Procedure 10 fails with result for this printer index.
  void FailListAt(int index, int result);

  // What the SDK sent last with procedure 13 and 1.
  // Records pass as their bytes: this header serves tests that see the
  // SDK's public records.
  std::vector<std::uint8_t> LastPage();
  std::u16string LastImageName();
  std::pair<int, int> LastMm();
  std::u16string CallbackEndpoint();
  std::int32_t ConnectedIndex();

  // Calls the connected SDK's callback procedure; the RPC status, result in *result.
  long CallProgress(std::int32_t printer, std::int16_t type, std::int32_t task, std::int32_t page, std::int32_t* result);
  long CallEvent(std::int32_t printer, std::uint8_t on, const void* event48, std::int32_t* result);
  long CallStateChange(std::int32_t printer, const void* now2992, const void* before2992, std::int32_t* result);
  long CallAlive(std::int32_t value, std::int32_t* result);

  // The 608-byte printer record procedures 10 and 20 answer.
  void SetPrinter(const void* record608);
  std::int32_t loaded_kinds[8] = {};
  std::int32_t printer_count = 1;
  std::int32_t next_index = 0;
};

StandIn& Agent();

}  // namespace sdktest
