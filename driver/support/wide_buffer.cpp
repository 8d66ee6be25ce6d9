#include "driver/support/wide_buffer.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "driver/support/safe_text.h"

namespace zel::drv {

CWBuf::CWBuf(std::size_t capacity) {
  if (capacity == 0 || capacity > kMaxTextCapacity) return;
  text_ = new (std::nothrow) char16_t[capacity]();
  if (!text_) return;
  capacity_ = capacity;
  bytes_ = capacity * sizeof(char16_t);
}

CWBuf::~CWBuf() { Free(); }

void CWBuf::Free() {
  delete[] text_;
  text_ = nullptr;
  bytes_ = 0;
  capacity_ = 0;
}

int CWBuf::Set(const char16_t* text) {
  if (!text_) return 0;
  std::memset(text_, 0, bytes_);
  return SafeCopyW(text_, capacity_, text) == kSOk ? 1 : 0;
}

int CWBuf::Format(const char16_t* format, ...) {
  if (!text_ || capacity_ < 2) return 0;
  std::memset(text_, 0, bytes_);
  std::va_list args;
  va_start(args, format);
  const HResult hr = SafeVPrintfW(text_, capacity_ - 1, format, args);
  va_end(args);
  text_[capacity_ - 1] = 0;
  return hr == kSOk ? 1 : 0;
}

}  // namespace zel::drv
