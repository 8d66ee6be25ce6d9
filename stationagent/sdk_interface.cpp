/*
 * Defines the client-side interface descriptors, which carry no stub table, and builds callback
 * endpoint names.
 */
#include "stationagent/sdk_interface.h"

#include <string>

namespace cpssdk {

const Interface kClientInterface{kInterfaceId, nullptr, kProcedureCount};
const Interface kCallbackClientInterface{kCallbackInterfaceId, nullptr, kCallbackProcedureCount};

// Connection 12 gives \Pipe\NPC_02_12; the digits are ASCII, so widening each char is exact.
std::u16string CallbackEndpoint(std::int32_t connection) {
  std::u16string text = kCallbackEndpointPrefix;
  for (char c : std::to_string(connection)) text.push_back(static_cast<char16_t>(c));
  return text;
}

}  // namespace cpssdk
