#pragma once
// The printer stream record of the render module: its buffered printer data,
// mode bits and output hook. The job controller borrows it for the job.
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace zel::jc {

inline constexpr std::uint32_t kStreamPending = 0x1, kStreamRecordMode = 0x10, kStreamDropMarked = 0x20,
                               kStreamToPrinter = 0x40000000, kStreamSpill = 0x80000000;

// The stream's lock, initialised by its owner.
using StreamLock = std::recursive_mutex;
// Takes the bytes; nonzero on success with *consumed set.
using StreamHook = int (*)(void* context, const void* data, std::uint32_t count, std::uint32_t* consumed);

struct PrinterStream {
  std::uint64_t printer;            // 0: spooler printer handle
  std::uint8_t reserved8[4];
  std::uint32_t pending;            // 12: pending bytes of the buffer
  std::uint8_t reserved16[4];
  std::uint32_t mode;               // 20
  std::uint8_t* buffer;             // 24
  std::uint8_t reserved32[2760];
  StreamHook hook;                  // 2792
  void* hook_context;               // 2800
  std::uint64_t spill_allowed;      // 2808
  std::uint8_t reserved2816[16];
  std::uint32_t record_due;         // 2832
  std::uint8_t reserved2836[4];
  StreamLock* lock;                 // 2840
  std::uint8_t reserved2848[8];
  std::uint64_t spill_file;         // 2856
  std::uint32_t spill_bytes;        // 2864
  std::uint32_t spill_count;        // 2868
  char16_t spill_path[260];         // 2872
};
static_assert(offsetof(PrinterStream, pending) == 12);
static_assert(offsetof(PrinterStream, mode) == 20);
static_assert(offsetof(PrinterStream, buffer) == 24);
static_assert(offsetof(PrinterStream, hook) == 2792);
static_assert(offsetof(PrinterStream, hook_context) == 2800);
static_assert(offsetof(PrinterStream, spill_allowed) == 2808);
static_assert(offsetof(PrinterStream, record_due) == 2832);
static_assert(offsetof(PrinterStream, lock) == 2840);
static_assert(offsetof(PrinterStream, spill_file) == 2856);
static_assert(offsetof(PrinterStream, spill_bytes) == 2864);
static_assert(offsetof(PrinterStream, spill_count) == 2868);
static_assert(offsetof(PrinterStream, spill_path) == 2872);
static_assert(sizeof(PrinterStream) == 3392);

// Hands the pending bytes on; 1 when none are left.
int StreamFlush(PrinterStream* stream);
// Flushes, then sets or clears the bits; the bits as they were before.
std::uint32_t StreamSetMode(PrinterStream* stream, std::uint32_t bits, bool on);

}  // namespace zel::jc
