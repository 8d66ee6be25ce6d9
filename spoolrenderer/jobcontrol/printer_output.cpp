/*
 * Sends a block of stream data to the owner's hook, or else to a spill file, the printer or both,
 * as the stream's mode bits say. StreamWrite picks the route and reports how many input bytes were
 * used up. Spilled data keeps its record framing, while record mode strips it before the printer.
 * The stream record holds the state between calls: the bytes still due of an open record and the
 * current spill file with its number and fill.
 */
#include "spoolrenderer/jobcontrol/printer_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/spooler.h"
#include "platform/text.h"

namespace zel::jc {

namespace {

// A successful call that reports 0 bytes, or more than were offered, counts as failure.
// PrinterWriteAll relies on this to make progress and never pass count.
bool PrinterWrite(PrinterStream* s, const std::uint8_t* data, std::uint32_t count, std::uint32_t* written) {
  *written = 0;
  if (count == 0) return true;
  if (!WriteToPrinter(s->lock, static_cast<std::uintptr_t>(s->printer), data, count, written)) return false;
  return *written != 0 && *written <= count;
}

// All of count bytes to the printer.
bool PrinterWriteAll(PrinterStream* s, const std::uint8_t* data, std::uint32_t count, std::uint32_t* done) {
  *done = 0;
  while (*done < count) {
    std::uint32_t n = 0;
    if (!PrinterWrite(s, data + *done, count - *done, &n)) return false;
    *done += n;
  }
  return true;
}

// A negative at writes at the file position; otherwise pwrite leaves that position alone, so a
// header can be rewritten without disturbing appends.
bool WriteAt(int fd, const void* data, std::size_t size, off_t at) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = at >= 0 ? ::pwrite(fd, p, size, at) : ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
    if (at >= 0) at += n;
  }
  return true;
}

// The path of spill file number n: the base path cut before its first
// "." (of the file name), the number and ".tmp".
bool SpillPath(const PrinterStream& s, std::uint32_t n, std::u16string* out) {
  std::u16string base(s.spill_path, U16Len(s.spill_path, 260));
  const auto slash = base.find_last_of(u"/\\");
  // The search starts after the last slash, so dots in folder names don't count: /a.b/job.x.spl
  // with n = 2 becomes /a.b/job2.tmp.
  const auto dot = base.find(u'.', slash == std::u16string::npos ? 0 : slash + 1);
  if (dot != std::u16string::npos) base.resize(dot);
  const std::string number = std::to_string(n);
  *out = base + std::u16string(number.begin(), number.end()) + u".tmp";
  return out->size() < 260;
}

bool RollOver(PrinterStream* s) {
  std::u16string next;
  const std::uint32_t count = s->spill_count + 1;
  if (!SpillPath(*s, count, &next)) return false;
  const int current = static_cast<int>(s->spill_file);
  std::uint8_t header[kSpillHeader] = {};
  if (::pread(current, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
  std::memset(header + kSpillNextPath, 0, kSpillHeader - kSpillNextPath);
  // The field has room for (556 - 36) / 2 = 260 units and SpillPath allows at most 259, so a zero
  // stays behind the path.
  std::memcpy(header + kSpillNextPath, next.data(), 2 * next.size());
  if (!WriteAt(current, header, sizeof header, 0)) return false;
  const std::string path = ToUtf8(next);
  // Opened for reading too, because the next roll-over reads the header back from this file.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::memset(header + kSpillNextPath, 0, kSpillHeader - kSpillNextPath);
  if (!WriteAt(fd, header, sizeof header, -1)) {
    ::close(fd);
    return false;
  }
  // The caller's first file stays open; it is theirs.
  if (count != 1) ::close(current);
  s->spill_count = count;
  s->spill_file = static_cast<std::uint64_t>(fd);
  s->spill_bytes = 0;
  return true;
}

}  // namespace

bool WriteToPrinter(StreamLock* lock, std::uintptr_t printer, const void* data, std::uint32_t count,
                    std::uint32_t* written) {
  if (lock) {
    std::lock_guard<StreamLock> hold(*lock);
    return spooler::WritePrinter(printer, data, count, written);
  }
  return spooler::WritePrinter(printer, data, count, written);
}

int SpillWrite(PrinterStream* s, const std::uint8_t* data, std::uint32_t count, std::uint32_t* written) {
  if (written) *written = 0;
  if (!s || s->spill_file == 0) return 0;
  // The sum is taken in 64 bits so it can't wrap. Reaching the limit exactly also rolls over:
  // 67108000 + 864 = 67108864. A block is never split between two files.
  if (static_cast<std::uint64_t>(s->spill_bytes) + count >= kSpillLimit && !RollOver(s)) return 0;
  if (!WriteAt(static_cast<int>(s->spill_file), data, count, -1)) return 0;
  s->spill_bytes += count;
  if (written) *written = count;
  return 1;
}

int RecordModeWrite(PrinterStream* s, const std::uint8_t* data, std::uint32_t count, std::uint32_t* consumed) {
  return RecordModeWrite(
      s, data, count, consumed,
      [](void* stream, const std::uint8_t* bytes, std::uint32_t n, std::uint32_t* done) {
        return PrinterWriteAll(static_cast<PrinterStream*>(stream), bytes, n, done);
      },
      s);
}

int RecordModeWrite(PrinterStream* s, const std::uint8_t* data, std::uint32_t count, std::uint32_t* consumed,
                    RecordSink sink, void* sink_context) {
  std::uint32_t i = 0;
  *consumed = 0;
  while (i < count) {
    if (s->record_due > 0) {
      const std::uint32_t n = s->record_due < count - i ? s->record_due : count - i;
      std::uint32_t done = 0;
      const bool ok = sink(sink_context, data + i, n, &done);
      // Counts what the sink took even when it failed, so a later call can resume in the middle of
      // the record.
      s->record_due -= done;
      i += done;
      *consumed = i;
      if (!ok) return 0;
      continue;
    }
    // The caller sees *consumed one short of count and has to offer that byte again with the data
    // that follows.
    if (count - i < 2) break;  // half a header stays pending
    if (data[i] == 0 && data[i + 1] == 0) {
      const bool drop_marked = (s->mode & kStreamDropMarked) && i + 2 < count && data[i + 2] == 0x0D;
      i = count - i < 4 ? count : i + 4;
      if (drop_marked) {
        // The marked block: data records up to a header of 0 and the four
        // bytes that begin with it.
        while (i + 2 <= count) {
          const std::uint32_t l = (data[i] | data[i + 1] << 8) & 0x7FFF;
          if (data[i] == 0 && data[i + 1] == 0) {
            i = count - i < 4 ? count : i + 4;
            break;
          }
          i = count - i - 2 < l ? count : i + 2 + l;
        }
        if (i + 2 > count) i = count;
      }
      *consumed = i;
      continue;
    }
    // The top bit isn't part of the length: 03 80 announces three data bytes. With 05 00 61 62 as
    // the whole input, two bytes go out and record_due keeps 3 for the next call.
    const std::uint32_t l = (data[i] | data[i + 1] << 8) & 0x7FFF;
    i += 2;
    *consumed = i;
    s->record_due = l;
  }
  *consumed = i;
  return 1;
}

int StreamWrite(PrinterStream* s, const std::uint8_t* data, std::uint32_t count, std::uint32_t* consumed) {
  *consumed = 0;
  // With a hook and its context both set, the mode bits are ignored.
  if (s->hook && s->hook_context) return s->hook(s->hook_context, data, count, consumed);
  bool ok = true;
  bool any = false;
  std::uint32_t taken = 0;
  if ((s->mode & kStreamSpill) && s->spill_allowed) {
    any = true;
    ok = SpillWrite(s, data, count, &taken) != 0;
  }
  if (s->mode & kStreamToPrinter) {
    any = true;
    std::uint32_t done = 0;
    bool printed;
    // The spill bit alone also selects record mode, even when spill_allowed is off.
    if (s->mode & (kStreamSpill | kStreamRecordMode)) printed = RecordModeWrite(s, data, count, &done) != 0;
    else printed = PrinterWrite(s, data, count, &done);
    ok = ok && printed;
    // When both destinations are on, the printer's count replaces the spill file's.
    taken = done;
  }
  *consumed = any ? taken : 0;
  return ok && any ? 1 : 0;
}

}  // namespace zel::jc
