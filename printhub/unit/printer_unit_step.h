#pragma once
// What the printer unit's operation files share: running one operation with
// its failure traced, UTF-8 text for traces, and the machine-control
// failures worth another try.
#include <string>
#include <utility>

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/mc_errors.h"
#include "platform/text.h"

namespace printhub_unit {

// Runs an operation: a code thrown by a failing step is traced as
// "Error=%d" under the method and returned; any other exception gives
// `other`.
template <typename F>
int UnitStep(const char* method, F&& f, int other = zel::ZELERROR_UNKNOWN) {
  const int nErrCode = zel::ZelGuard(std::forward<F>(f), other);
  if (nErrCode != zel::ZELERROR_NO_ERROR) ZEL_TRACE_MSG(method, "Error=%d", nErrCode);
  return nErrCode;
}

inline std::string U8(const char16_t* s) { return s ? zel::ToUtf8(s) : std::string(); }
inline std::string U8(const std::u16string& s) { return zel::ToUtf8(s); }

// The channel's transient failures: busy, channel busy, time-out.
inline bool IsTransient(int code) {
  return code == ZELERROR_MC_REPLY_BUSY || code == ZELERROR_MC_CHANNEL_BUSY || code == ZELERROR_MC_TIMEOUT;
}

}  // namespace printhub_unit
