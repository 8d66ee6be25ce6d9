/*
 * Turns a file path into a small binary record and sends it to the job's printer handle.
 * WriteSpoolRecord measures the path, has SpoolRecordSize size the buffer and MakeSendBuffer fill
 * it, then passes it to ZELWritePrinter. That loops over partial writes, and shares the stream's
 * lock with other holders when there is a stream.
 */
#include "spoolrenderer/despool/spool_file_record.h"

#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/spooler.h"
#include "spoolrenderer/jobcontrol/job_context.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/printer_stream.h"

namespace zel::despool {

namespace {

// Null when the job has no printer stream; the write loop then runs without a lock.
jc::StreamLock* LockOf(const jc::JobConContext& job) {
  const auto* stream = static_cast<const jc::PrinterStream*>(job.printer_stream);
  return stream ? stream->lock : nullptr;
}

}  // namespace

// The 5 bytes are kind, 16-bit length and terminator; a product adds a 24-byte block. 16 name
// bytes give 21 or 45.
std::size_t SpoolRecordSize(std::uint8_t kind, std::size_t name_bytes) {
  return name_bytes + (kind == kRecordProduct ? 29 : 5);
}

int MakeSendBuffer(std::uint8_t kind, const char16_t* path, std::uint16_t name_size,
                   const ProductRecordValues* values, std::uint8_t* buffer, std::size_t buffer_size) {
  if (kind < kRecordProduct || kind > kRecordPageInfo || path == nullptr || buffer == nullptr) return 0;
  if (kind == kRecordProduct && values == nullptr) return 0;
  if (name_size < 2 || (name_size & 1)) return 0;
  const std::size_t n = name_size - 2u;
  // Tested before the first store, so a refused call leaves the buffer untouched.
  if (buffer_size != SpoolRecordSize(kind, n)) return 0;
  buffer[0] = kind;
  jc::Wr<std::uint16_t>(buffer + 1, name_size);
  for (std::size_t i = 0; i < n / 2; ++i)
    jc::Wr<std::uint16_t>(buffer + 3 + 2 * i, static_cast<std::uint16_t>(path[i]));
  jc::Wr<std::uint16_t>(buffer + 3 + n, 0);
  if (kind == kRecordProduct) {
    std::uint8_t* p = buffer + 5 + n;
    // The block size counts itself: 2 + 1 + 3 * 7 = 24.
    jc::Wr<std::uint16_t>(p, 24);
    p[2] = 3;
    const std::uint32_t v[3] = {values->print_count, static_cast<std::uint32_t>(values->paper_width),
                                static_cast<std::uint32_t>(values->paper_height)};
    for (int i = 0; i < 3; ++i) {
      std::uint8_t* q = p + 3 + 7 * i;
      jc::Wr<std::uint16_t>(q, 7);
      q[2] = static_cast<std::uint8_t>(i + 1);
      jc::Wr<std::uint32_t>(q + 3, v[i]);
    }
  }
  return 1;
}

int ZELWritePrinter(jc::JobConContext* job, const void* data, std::uint32_t* count) {
  // Null data with a zero count passes and returns 1 without a write.
  if (job == nullptr || count == nullptr || (data == nullptr && *count != 0)) return 0;
  const auto handle = static_cast<spooler::PrinterHandle>(job->Get<std::uint64_t>(jc::jr::kPrinterHandle));
  jc::StreamLock* lock = LockOf(*job);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint32_t total = 0;
  while (total < *count) {
    std::uint32_t written = 0;
    bool ok;
    if (lock) {
      // Held for one call, so another holder can get in between two partial writes.
      std::lock_guard<jc::StreamLock> hold(*lock);
      ok = spooler::WritePrinter(handle, bytes + total, *count - total, &written);
    } else {
      ok = spooler::WritePrinter(handle, bytes + total, *count - total, &written);
    }
    // A write that takes nothing would loop for ever.
    if (!ok || written == 0 || written > *count - total) {
      *count = total;
      // The count now tells how many bytes were taken before the failure.
      return 0;
    }
    total += written;
  }
  return 1;
}

int WriteSpoolRecord(jc::JobConContext* job, std::uint8_t kind, const char16_t* path,
                     const ProductRecordValues* values) {
  if (path == nullptr) return 0;
  const std::size_t chars = std::u16string_view(path).size();
  // The length field has 16 bits: 32766 characters give 65534 and fit, 32767 give 65536 and do
  // not.
  if (chars * 2 + 2 > 0xFFFF) return 0;
  std::vector<std::uint8_t> buffer(SpoolRecordSize(kind, chars * 2));
  if (!MakeSendBuffer(kind, path, static_cast<std::uint16_t>(chars * 2 + 2), values, buffer.data(),
                      buffer.size()))
    return 0;
  std::uint32_t count = static_cast<std::uint32_t>(buffer.size());
  return ZELWritePrinter(job, buffer.data(), &count);
}

}  // namespace zel::despool
