#pragma once
// Failing steps of the deliverables: a check traces its condition on the
// trace channel and throws the code, which the public surface turns back
// into its int result.
#include <new>

#include "platform/trace.h"

// Failing step: trace the condition and throw the code (caught at the public
// surface by ZelGuard).
#define ZEL_CHECK(cond, code)                   \
  do {                                          \
    if (!(cond)) {                              \
      const int zel_code_ = (code);             \
      ZEL_TRACE_CHECK(#cond, zel_code_);        \
      throw ::zel::ZelError{zel_code_};         \
    }                                           \
  } while (0)

// Check that a result equals 0, else trace and throw it.
#define ZEL_CHECK_OK(expr)                                   \
  do {                                                       \
    const int zel_rc_ = (expr);                              \
    if (zel_rc_ != 0) {                                      \
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == " #expr, zel_rc_); \
      throw ::zel::ZelError{zel_rc_};                        \
    }                                                        \
  } while (0)

namespace zel {

struct ZelError {
  int code;
};

// Runs f at a public surface: an int code thrown inside comes back as the
// result, out of memory as -1003, anything else as `other`.
template <typename F>
int ZelGuard(F&& f, int other = -1999) noexcept {
  try {
    return f();
  } catch (const ZelError& e) {
    return e.code;
  } catch (int code) {
    return code;
  } catch (const std::bad_alloc&) {
    return -1003;
  } catch (...) {
    return other;
  }
}

}  // namespace zel
