#pragma once
// The replies of the print-server orders that a printer session sends and
// awaits on this PC's behalf.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/errors.h"
#include "common/variant.h"
#include "platform/text.h"
#include "station/client_types.h"

namespace zel::session {

// A failure of the communication layer: the control PC or its print server
// out of reach for now.
inline bool IsNetworkError(int code) { return (code <= -7000 && code >= -7004) || (code <= -7009 && code >= -7011); }

// The received file that a tag-7116 reply names (at most 512 characters).
// Another reply fails with its first word, or -1008 when it has none.
inline int ReceivedFile(const CZELVariant& reply, std::u16string* path) {
  constexpr std::size_t kPathChars = 512;
  const std::size_t bytes = VariantDataBytes(reply);
  if (reply.GetTag() != ZELTag_Maintenance_ResultFile || bytes < sizeof(char16_t)) {
    std::int32_t code = 0;
    if (bytes >= sizeof code) std::memcpy(&code, reply.GetData(), sizeof code);
    return code != 0 ? code : static_cast<int>(ZELERROR_BAD_FRAME);
  }
  const auto* text = static_cast<const char16_t*>(reply.GetData());
  path->assign(text, U16Len(text, std::min(bytes / sizeof(char16_t), kPathChars)));
  return ZELERROR_NO_ERROR;
}

}  // namespace zel::session
