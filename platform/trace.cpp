#include "platform/trace.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/named_objects.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {
constexpr std::chrono::seconds kAbsentRecheck{1};

// The mutex's name as the named-object functions take it, made once.
const std::string& TraceMutexName() {
  static const std::string* name = new std::string(kTraceMutexName);  // never destroyed
  return *name;
}
}  // namespace

CTraceChannel& CTraceChannel::GetInstance() {
  static CTraceChannel* instance = new CTraceChannel;  // never destroyed
  return *instance;
}

CTraceChannel::LockState CTraceChannel::Lock() {
  zel::NamedMutex* mutex;
  {
    std::lock_guard<std::mutex> g(open_mutex_);
    if (!mutex_) {
      const std::int64_t stamp = zel::NamedObjectStamp(TraceMutexName());  // before the look
      const auto now = std::chrono::steady_clock::now();
      const char* root = zel::MachineRootText();
      if (stamp != -1 && stamp == absent_stamp_ && now < absent_until_ && absent_root_ == root)
        return LockState::None;
      // A look at the mutex's lock file costs a few calls; an open costs many
      // more (it also sweeps the machine's stale objects), so only a live
      // mutex is opened.
      if (zel::NamedObjectExists(TraceMutexName())) mutex_ = zel::NamedMutex::Open(TraceMutexName());
      if (!mutex_) {
        absent_stamp_ = stamp;
        absent_root_ = root;
        absent_until_ = now + kAbsentRecheck;
      }
    }
    mutex = mutex_.get();  // set once, never replaced
  }
  if (!mutex) return LockState::None;
  zel::WaitResult r = mutex->Lock(zel::kInfinite);
  if (r == zel::WaitResult::Signaled) return LockState::Held;
  if (r == zel::WaitResult::Abandoned) return LockState::Abandoned;
  return LockState::None;
}

bool CTraceChannel::Open(LockState* state) {
  *state = Lock();
  // Without the mutex the channel is not there; touching the shared fields
  // unlocked would race with other threads.
  if (*state == LockState::None) return false;
  buffer_ready_ = zel::NamedEvent::Open(kTraceBufferReadyName);
  if (!buffer_ready_) return false;
  data_ready_ = zel::NamedEvent::Open(kTraceDataReadyName);
  if (!data_ready_) return false;
  mapping_ = zel::SharedMemory::Open(kTraceBufferName);
  if (!mapping_ || mapping_->Size() < kTraceBufferSize) return false;
  view_ = static_cast<TraceRecord*>(mapping_->Data());
  return view_ != nullptr;
}

void CTraceChannel::Close(LockState state) {
  // The shared fields belong to the holder of the mutex; without it Open
  // touched none of them.
  if (state == LockState::None) return;
  view_ = nullptr;
  mapping_.reset();
  data_ready_.reset();
  buffer_ready_.reset();
  mutex_->Unlock();
}

void CTraceChannel::Write(const char* bytes, std::size_t len) {
  LockState state;
  if (Open(&state)) {
    // A writer that died holding the mutex may have taken the collector's
    // buffer-ready signal with it; then the collector waits for data, so after
    // a short wait the buffer is ours.
    long wait_ms = state == LockState::Abandoned ? std::min(buffer_ready_timeout_ms_, 1000L)
                                                 : buffer_ready_timeout_ms_;
    zel::WaitResult r = buffer_ready_->Wait(wait_ms);
    if (r == zel::WaitResult::Signaled || state == LockState::Abandoned) {
      view_->process_id = static_cast<unsigned int>(getpid());
      std::size_t n = len < kTraceTextMax ? len : kTraceTextMax;
      std::memcpy(view_->text, bytes, n);
      view_->text[n] = '\0';
      data_ready_->Set();
    }
  }
  Close(state);
}

void CTraceChannel::WriteA(const char* text) {
  if (!text) text = "";
  Write(text, std::strlen(text));
}

void CTraceChannel::WriteW(const char16_t* text) {
  std::string s = zel::ToUtf8(text ? std::u16string_view(text) : std::u16string_view());
  Write(s.data(), s.size());
}

void CTraceChannel::WriteW(const wchar_t* text) {
  std::u16string u;
  if (text) {
    for (const wchar_t* p = text; *p; ++p) {
      char32_t c = static_cast<char32_t>(*p);
      if (c >= 0x10000) {
        c -= 0x10000;
        u.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        u.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
      } else {
        u.push_back(static_cast<char16_t>(c));
      }
    }
  }
  WriteW(u.c_str());
}

static constexpr int kAllocChars = 512;

char* AllocFormatA(const char* format, ...) {
  if (!format) return nullptr;
  char* buf = static_cast<char*>(std::malloc(kAllocChars));
  if (!buf) return nullptr;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, kAllocChars, format, ap);
  va_end(ap);
  return buf;
}

wchar_t* AllocFormatW(const wchar_t* format, ...) {
  if (!format) return nullptr;
  wchar_t* buf = static_cast<wchar_t*>(std::malloc(kAllocChars * sizeof(wchar_t)));
  if (!buf) return nullptr;
  va_list ap;
  va_start(ap, format);
  if (std::vswprintf(buf, kAllocChars, format, ap) < 0) buf[kAllocChars - 1] = L'\0';
  va_end(ap);
  return buf;
}

int TraceFormatA(int size, const char* format, ...) {
  if (!format || size < 1) return 0;
  // The usual line sizes fit on the stack.
  char local[kAllocChars];
  char* buf = size <= kAllocChars ? local : static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
  if (!buf) return 0;
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, static_cast<std::size_t>(size), format, ap);
  va_end(ap);
  if (n >= size) n = -1;
  if (n < 0) buf[size - 1] = '\0';
  CTraceChannel::GetInstance().WriteA(buf);
  if (buf != local) std::free(buf);
  return n;
}

int TraceFormatW(int size, const wchar_t* format, ...) {
  if (!format || size < 1) return 0;
  wchar_t* buf = static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(size) * sizeof(wchar_t)));
  if (!buf) return 0;
  va_list ap;
  va_start(ap, format);
  int n = std::vswprintf(buf, static_cast<std::size_t>(size), format, ap);
  va_end(ap);
  if (n < 0) buf[size - 1] = L'\0';
  CTraceChannel::GetInstance().WriteW(buf);
  std::free(buf);
  return n;
}

namespace zel::trace_detail {

void Message(const char* file, int line, const char* method, const char* fmt, ...) {
  bool outside = method == nullptr || *method == '\0';
  // Head and text formatted once into the line: the text's own cut at
  // kAllocChars - 1 characters lies past the line's cut, so the line is the
  // same as with the text formatted apart.
  char out[kAllocChars];
  const int head = std::snprintf(out, sizeof out, "%s %s(%d): %s %s ", "[ZEL]", BaseName(file), line,
                                 outside ? "" : method, outside ? "" : "in: ");
  va_list ap;
  if (head >= 0 && head < kAllocChars - 1) {
    va_start(ap, fmt);
    const int n = std::vsnprintf(out + head, sizeof out - static_cast<std::size_t>(head), fmt, ap);
    va_end(ap);
    if (n >= 0) {
      if (head + n + 1 < kAllocChars) {
        out[head + n] = '\n';
        out[head + n + 1] = '\0';
      }
      CTraceChannel::GetInstance().WriteA(out);
      return;
    }
  }
  char text[kAllocChars];
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  TraceFormatA(512, "%s %s(%d): %s %s %s\n", "[ZEL]", BaseName(file), line,
               outside ? "" : method, outside ? "" : "in: ", text);
}

}  // namespace zel::trace_detail
