// A measurement bridge that measures nothing: it keeps the commands it was
// called with and the request of the last DO_PARAMETER, and answers each
// command as the test set it.
#include <cstdint>
#include <vector>

#include "calibration/include/ncb_requests.h"
#include "platform/module_loader.h"

namespace {
std::vector<std::int32_t> g_commands;
NCQRequest g_request;
int g_answers[6] = {};
}  // namespace

extern "C" {

ZEL_EXPORT int NCQEntry(std::int32_t command, NCQRequest* request) {
  g_commands.push_back(command);
  if (command == DO_PARAMETER && request != nullptr) g_request = *request;
  return command >= 1 && command <= 5 ? g_answers[command] : -11;
}

ZEL_EXPORT void RecordingBridgeReset(const int* answers) {
  g_commands.clear();
  g_request = NCQRequest{};
  for (int i = 1; i <= 5; ++i) g_answers[i] = answers[i - 1];
}

ZEL_EXPORT const std::vector<std::int32_t>* RecordingBridgeCommands() { return &g_commands; }
ZEL_EXPORT const NCQRequest* RecordingBridgeRequest() { return &g_request; }
}
