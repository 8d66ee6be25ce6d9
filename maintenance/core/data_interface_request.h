#pragma once
// One order of the bridge as its order protocol runs it (the bridge's own
// sources only).
#include <cstdint>
#include <functional>

#include "maintenance/core/data_interface.h"

struct CDataInterface::Request {
  const char* method = "";
  std::int32_t printer = 0;
  std::uint32_t id = 0;
  bool universal = false;
  std::uint32_t tag = 0;  // 0: an empty request
  const char* tag_name = "";
  const void* data = nullptr;
  int size = 0;
  bool async = false;  // with the completion callback and the context
  SOrderContext* context = nullptr;
  const char* error_text = nullptr;  // traced with the code when the order fails
  // Reads the reply of a synchronous order that succeeded; its result is
  // the order's.
  std::function<int(CZELVariant*)> reader;
};
