/*
 * Keeps one fixed-size block of wide text. A null text_ marks a buffer that was refused, ran out
 * of memory or was freed, and the writers then answer 0. Otherwise they clear the block before
 * writing.
 */
#include "driver/support/wide_buffer.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "driver/support/debug_break.h"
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
  // The block is cleared before the copy, so text must not point into this buffer.
  std::memset(text_, 0, bytes_);
  return SafeCopyW(text_, capacity_, text) == kSOk ? 1 : 0;
}

int CWBuf::Format(const char16_t* format, ...) {
  if (!text_ || capacity_ < 2) return 0;
  std::memset(text_, 0, bytes_);
  std::va_list args;
  va_start(args, format);
  // The formatter gets one unit less than the block and the last unit is set to 0 afterwards.
  const HResult hr = SafeVPrintfW(text_, capacity_ - 1, format, args);
  va_end(args);
  text_[capacity_ - 1] = 0;
  return hr == kSOk ? 1 : 0;
}

int CWBuf::Join(std::initializer_list<std::u16string_view> parts) {
  if (!text_ || capacity_ < 2) return 0;
  std::memset(text_, 0, bytes_);
  // Room for capacity - 2 characters, as Format leaves.
  const std::size_t room = capacity_ - 2;
  std::size_t n = 0;
  bool cut = false;
  for (const std::u16string_view part : parts) {
    // With capacity 10 the room is 8: after 6 characters, a part of 5 gives 2 and sets cut.
    const std::size_t take = part.size() < room - n ? part.size() : room - n;
    std::memcpy(text_ + n, part.data(), take * sizeof(char16_t));
    n += take;
    cut = cut || take < part.size();
  }
  if (!cut) return 1;
  DebugBreakIfEnabled();
  return 0;
}

}  // namespace zel::drv
