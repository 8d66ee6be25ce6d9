#pragma once
// Trace output: every process hands its diagnostic lines to the machine-wide
// trace channel, which the trace collector empties into log files. Writing
// never fails towards the caller; without a collector the text is dropped.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace zel {
class NamedMutex;
class NamedEvent;
class SharedMemory;
}  // namespace zel

inline constexpr const char* kTraceMutexName = "Global\\ZELE01_DBWIN_MUTEX";
inline constexpr const char* kTraceBufferReadyName = "Global\\ZELE01_DBWIN_BUFFER_READY";
inline constexpr const char* kTraceDataReadyName = "Global\\ZELE01_DBWIN_DATA_READY";
inline constexpr const char* kTraceBufferName = "Global\\ZELE01_DBWIN_BUFFER";
inline constexpr std::size_t kTraceBufferSize = 4096;
inline constexpr std::size_t kTraceTextMax = 4091;

// The record in the trace buffer.
struct TraceRecord {
  unsigned int process_id;
  char text[4092];
};
static_assert(sizeof(TraceRecord) == 4096);

class CTraceChannel {
 public:
  static CTraceChannel& GetInstance();

  void WriteA(const char* text);
  void WriteW(const char16_t* text);
  void WriteW(const wchar_t* text);

  // Time a writer waits for the collector; tests shorten it.
  void SetBufferReadyTimeout(long ms) { buffer_ready_timeout_ms_ = ms; }

 private:
  CTraceChannel() = default;
  struct Side;
  std::shared_ptr<Side> Find();
  void Write(const char* bytes, std::size_t len);

  // Guards side_ and what a side keeps of its lookups.
  std::mutex open_mutex_;
  // The channel of the present machine root; a writer keeps the side it
  // found while it writes, so a change of root replaces it safely.
  std::shared_ptr<Side> side_;
  long buffer_ready_timeout_ms_ = 10000;
};

// Front ends. Narrow buffers are freed with free().
char* AllocFormatA(const char* format, ...) __attribute__((format(printf, 1, 2)));
wchar_t* AllocFormatW(const wchar_t* format, ...);
int TraceFormatA(int size, const char* format, ...) __attribute__((format(printf, 2, 3)));
int TraceFormatW(int size, const wchar_t* format, ...);

namespace zel::trace_detail {
constexpr const char* BaseName(const char* path) {
  const char* b = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') b = p + 1;
  return b;
}
void Message(const char* file, int line, const char* method, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
}  // namespace zel::trace_detail

// The line shapes every component writes.
#define ZEL_TRACE_IN(method)                                                                 \
  TraceFormatA(512, "%s %s(%d): %s %s\n", "[ZEL]", ::zel::trace_detail::BaseName(__FILE__), \
               __LINE__, method, "in: ")
#define ZEL_TRACE_MSG(method, ...) \
  ::zel::trace_detail::Message(__FILE__, __LINE__, method, __VA_ARGS__)
#define ZEL_TRACE_CHECK(cond_text, code) \
  TraceFormatA(512, "%s %s(%d): %s, %d\n", "[ZEL]", __FILE__, __LINE__, cond_text, (int)(code))
#define ZEL_TRACE_WORD(cond_text, word) \
  TraceFormatA(512, "%s %s(%d): %s, %s\n", "[ZEL]", __FILE__, __LINE__, cond_text, word)
