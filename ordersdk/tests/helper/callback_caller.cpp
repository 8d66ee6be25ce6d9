// Calls the SDK callback interface from a process of its own:
//   sdk_callback_caller <endpoint>
// writes "status <rpc status> result <result>" for a progress notice.
#include <cstdio>
#include <string>

#include "platform/rpc_binding.h"
#include "stationagent/sdk_interface.h"

using namespace zel::rpc;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string narrow = argv[1];
  const std::u16string endpoint(narrow.begin(), narrow.end());
  std::u16string text;
  RpcBinding b = nullptr;
  RpcStatus st = ComposeStringBinding(nullptr, cpssdk::kProtocolSequence, u"", endpoint.c_str(), nullptr, &text);
  if (st == kRpcOk) st = BindingFromStringBinding(text.c_str(), &b);
  std::int32_t result = 0;
  if (st == kRpcOk)
    st = cpssdk::CallbackProcessState::Call(b, cpssdk::kCallbackClientInterface, &result, 5, std::int16_t{3}, 9, 0);
  BindingFree(&b);
  std::printf("status %ld result %d\n", static_cast<long>(st), result);
  return 0;
}
