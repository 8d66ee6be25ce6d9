#include "platform/trace.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/named_objects.h"
#include "platform/root.h"
#include "platform/text.h"

namespace {
using Clock = std::chrono::steady_clock;

// Without a collector the channel is looked for again when one of its
// objects was made or ended since the last look, or a second passed.
constexpr std::chrono::seconds kAbsentRecheck{1};
// A writer that waited this long for the collector looks whether it still
// lives before it waits on.
constexpr long kLivenessLookMs = 100;

enum ChannelObject { kMutex, kReady, kData, kBuffer, kObjects };
using Counts = std::array<std::uint64_t, kObjects>;

// The names as the named-object functions take them, made once.
const std::string& ObjectName(int object) {
  static const std::string* names = new std::string[kObjects]{
      kTraceMutexName, kTraceBufferReadyName, kTraceDataReadyName, kTraceBufferName};  // never destroyed
  return names[object];
}
}  // namespace

CTraceChannel& CTraceChannel::GetInstance() {
  static CTraceChannel* instance = new CTraceChannel;  // never destroyed
  return *instance;
}

// The channel of one machine root as this process keeps it.
struct CTraceChannel::Side {
  explicit Side(const char* root_text) : root(root_text) {}

  // Watches of the four names, all made or none; never replaced once made.
  bool Watch() {
    for (int n = 0; n < kObjects; ++n) {
      watches[n] = zel::NamedObjectWatch::Make(ObjectName(n));
      if (!watches[n]) return false;
    }
    watched = true;
    return true;
  }
  Counts Read() const {
    Counts c;
    for (int n = 0; n < kObjects; ++n) c[n] = watches[n]->Changes();
    return c;
  }
  void MarkAbsent(const Counts& before) {
    absent = true;
    absent_counts = before;
    absent_until = Clock::now() + kAbsentRecheck;
  }

  // Opens the collector's objects unheld: they end with the collector,
  // which another may then make anew.
  bool Open() {
    opened = Read();  // before the look
    buffer_ready = zel::NamedEvent::OpenUnheld(ObjectName(kReady));
    if (buffer_ready) data_ready = zel::NamedEvent::OpenUnheld(ObjectName(kData));
    if (data_ready) buffer = zel::SharedMemory::OpenUnheld(ObjectName(kBuffer));
    if (buffer && buffer->Size() >= kTraceBufferSize) view = static_cast<TraceRecord*>(buffer->Data());
    if (!view) Close();
    return view != nullptr;
  }
  void Close() {
    view = nullptr;
    buffer.reset();
    data_ready.reset();
    buffer_ready.reset();
  }
  // True while none of the opened objects ended or was made anew: reads of
  // memory only.
  bool Current() const {
    for (int n = kReady; n < kObjects; ++n)
      if (watches[n]->Changes() != opened[n]) return false;
    return true;
  }

  const std::string root;
  // Guarded by the channel's open_mutex_.
  std::unique_ptr<zel::NamedObjectWatch> watches[kObjects];
  bool watched = false;
  std::unique_ptr<zel::NamedMutex> mutex;  // held once found, never replaced
  bool absent = false;  // the last look found no channel
  Counts absent_counts{};
  Clock::time_point absent_until{};
  // Guarded by the named mutex.
  std::unique_ptr<zel::NamedEvent> buffer_ready, data_ready;
  std::unique_ptr<zel::SharedMemory> buffer;
  Counts opened{};
  TraceRecord* view = nullptr;
};

std::shared_ptr<CTraceChannel::Side> CTraceChannel::Find() {
  std::lock_guard<std::mutex> g(open_mutex_);
  const char* root = zel::MachineRootText();
  if (!side_ || side_->root != root) side_ = std::make_shared<Side>(root);
  Side& side = *side_;
  // Where the names' lock files cannot be made no channel can be either.
  if (!side.watched && !side.Watch()) return nullptr;
  if (side.absent) {
    const Counts now = side.Read();
    if (now == side.absent_counts && Clock::now() < side.absent_until) return nullptr;
  }
  if (!side.mutex) {
    const Counts before = side.Read();
    // A look at the mutex's lock file costs a few calls; an open costs many
    // more (it also sweeps the machine's stale objects), so only a live
    // mutex is opened.
    if (zel::NamedObjectExists(ObjectName(kMutex))) side.mutex = zel::NamedMutex::Open(ObjectName(kMutex));
    if (!side.mutex) {
      side.MarkAbsent(before);
      return nullptr;
    }
  }
  return side_;
}

void CTraceChannel::Write(const char* bytes, std::size_t len) {
  const std::shared_ptr<Side> side = Find();
  if (!side) return;
  const zel::WaitResult locked = side->mutex->Lock(zel::kInfinite);
  if (locked != zel::WaitResult::Signaled && locked != zel::WaitResult::Abandoned) return;
  const bool abandoned = locked == zel::WaitResult::Abandoned;
  // The objects stay open from line to line until the collector ends them.
  auto reopen = [&] {
    side->Close();
    const bool found = side->Open();
    std::lock_guard<std::mutex> g(open_mutex_);
    if (found)
      side->absent = false;
    else
      side->MarkAbsent(side->opened);
    return found;
  };
  if (!(side->view && side->Current()) && !reopen()) {
    side->mutex->Unlock();
    return;
  }
  // A writer that died holding the mutex may have taken the collector's
  // buffer-ready signal with it; then the collector waits for data, so after
  // a short wait the buffer is ours.
  const long wait_ms = abandoned ? std::min(buffer_ready_timeout_ms_, 1000L) : buffer_ready_timeout_ms_;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(wait_ms);
  zel::WaitResult r;
  for (;;) {
    long left = wait_ms;  // below 0: no end
    if (wait_ms > kLivenessLookMs) {
      const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      left = std::max(0L, static_cast<long>(rest));
    }
    const bool last = wait_ms < 0 || left <= kLivenessLookMs;
    r = side->buffer_ready->Wait(last ? left : kLivenessLookMs);
    if (r != zel::WaitResult::Timeout || last) break;
    // A collector that ended meanwhile leaves the line to the one that
    // replaced it, if any.
    if (side->Current() && side->buffer_ready->Held()) continue;
    if (!reopen()) {
      side->mutex->Unlock();
      return;
    }
  }
  if (r == zel::WaitResult::Signaled || abandoned) {
    side->view->process_id = static_cast<unsigned int>(getpid());
    std::size_t n = len < kTraceTextMax ? len : kTraceTextMax;
    std::memcpy(side->view->text, bytes, n);
    side->view->text[n] = '\0';
    side->data_ready->Set();
  }
  side->mutex->Unlock();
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
