/*
 * Settles, sheet by sheet, how the printer stream treats marked blocks, how large the sheet's heap
 * starts, which costly corrections are left out and whether the sheet draws at all. The steps work
 * on the bits of the JobConContext; only the memory reading is kept apart, in function statics
 * behind a lock. Suspending and restoring form a pair: the caller keeps the returned Suspensions
 * while the sheet prints and hands it back, because it tells which bits to set again. The weighing
 * of a sheet needs the page summaries, while the blank check walks the records of each page from
 * offset 0.
 */
#include "spoolrenderer/jobcontrol/sheet_prepare.h"

#include <sys/sysinfo.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/job_status.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/printer_stream.h"
#include "platform/named_objects.h"

namespace zel::jc {
namespace {

constexpr std::uint64_t kMiB = 0x100000;
constexpr std::uint64_t kHeavyData = 0x10000000;
constexpr std::uint32_t kStatusSheetsExpected = 32;

// Sheets done and expected of the job status section; false without one.
bool SheetsOfSection(const JobControlBlock* block, std::uint32_t* done, std::uint32_t* expected) {
  if (!block || !block->status_section) return false;
  const auto* ref = reinterpret_cast<const NamedObjectRef*>(static_cast<std::uintptr_t>(block->status_section));
  // The length is bounded by the field, so a name that fills it without a terminator is still read
  // correctly.
  const auto view = SharedMemory::Open(std::string(ref->name, strnlen(ref->name, sizeof ref->name)));
  if (!view || view->Size() < kStatusSheetsExpected + 4) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(view->Data());
  std::memcpy(done, bytes + kStatusSheetsDone, 4);
  std::memcpy(expected, bytes + kStatusSheetsExpected, 4);
  return true;
}

// Length of a record that draws nothing (settings, markers, clips); 0 for
// any other kind.
std::uint64_t SilentRecordLength(const std::uint8_t* r, std::uint64_t available) {
  switch (r[0]) {
    case 17:
    case 18: {
      // The extension size is the two bytes at 1228, so 1230 bytes must be present before it can
      // be read.
      if (available < 1230) return 0;
      const std::uint16_t settings = Field<std::uint16_t>(r, 2), extension = Field<std::uint16_t>(r, 1228);
      // Rounded up to a multiple of 4: settings 221 and extension 100 make 1549 bytes, which gives
      // a length of 1552.
      return (std::uint64_t{settings} + extension + 1228 + 3) & ~std::uint64_t{3};
    }
    case 19: case 20: case 21: case 22: case 82: return 4;
    case 81:
      if (available < 2) return 0;
      // The second byte adds the payload: 0x01 gives 12 bytes in all, 0x81 gives 20, and 0x80
      // alone stays at 4.
      return 4 + ((r[1] & 0x1) ? ((r[1] & 0x80) ? 16 : 8) : 0);
    default: return 0;
  }
}

bool PageIsBlank(JobConContext& job, SpoolPage& page) {
  // A page that cannot be read counts as not blank, so it is not taken for an empty one.
  if (!OpenPageData(job, page) || page.stream_length < 5) return false;
  PageData& data = *page.page_data;
  for (std::uint64_t offset = 0; offset < page.stream_length;) {
    std::uint64_t available = 0;
    const std::uint8_t* r = data.Record(offset, &available);
    if (!r || available == 0) return false;
    const std::uint64_t length = SilentRecordLength(r, available);
    if (length == 0) {
      job.record_state = 0;  // a drawable record
      return false;
    }
    // A record that runs past the available bytes also makes the page not blank, and the offset
    // never moves beyond data that was there.
    if (length > available) return false;
    offset += length;
  }
  return true;
}

}  // namespace

namespace {

std::uint64_t ReadAvailablePhysicalMemory() {
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[128];
    unsigned long long kib = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
        found = true;
        break;
      }
    std::fclose(f);
    if (found) return kib * 1024;
  }
  // Reached when the file is missing or has no such line; freeram counts in units of mem_unit
  // bytes. Zero means that both sources failed.
  struct sysinfo info {};
  if (sysinfo(&info) == 0) return std::uint64_t{info.freeram} * info.mem_unit;
  return 0;
}

}  // namespace

std::uint64_t AvailablePhysicalMemory() {
  // Sheets and previews come faster than the figure changes: a reading
  // serves for a second.
  static std::mutex lock;
  static std::uint64_t available = 0;
  static std::chrono::steady_clock::time_point read_at;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> hold(lock);
  // Zero doubles as "nothing read yet", so the first call and any call after a failed reading read
  // again. The time was taken before the lock; if another thread has read since, the age is
  // negative and its figure serves.
  if (available == 0 || now - read_at >= std::chrono::seconds(1)) {
    available = ReadAvailablePhysicalMemory();
    read_at = now;
  }
  return available;
}

std::size_t SheetHeapSize(unsigned images, std::uint64_t available) {
  std::int64_t size = (static_cast<std::int64_t>(images) + 1) * static_cast<std::int64_t>(kMiB);
  // With 9 images the size starts at 10 MiB: 7 MiB available gives 6 MiB, while 5 MiB available
  // leads to 6, then 2, and so to 1 MiB. The size is signed because the subtraction can go below
  // zero.
  while (static_cast<std::uint64_t>(size) > available) {
    size -= 4 * static_cast<std::int64_t>(kMiB);
    if (size < 4 * static_cast<std::int64_t>(kMiB)) return kMiB;
  }
  return static_cast<std::size_t>(size);
}

void MarkPrinterStream(JobConContext& job) {
  if (!job.control) return;
  auto* stream = static_cast<PrinterStream*>(job.printer_stream);
  if (job.Get<std::uint32_t>(jr::kJobSwitches) & 0x800) {
    job.job_options |= kJoStreamMarked;
    StreamSetMode(stream, kStreamRecordMode, true);
    std::uint32_t done = 0, expected = 0;
    // With 3 sheets expected, 1 done leaves another after this one, while 2 done makes this the
    // last. Without a section or an expected count there is no more to come, and the drop is
    // switched on.
    const bool more = SheetsOfSection(job.control, &done, &expected) && expected != 0 && done + 1 < expected;
    StreamSetMode(stream, kStreamDropMarked, !more);
  } else {
    job.job_options &= ~kJoStreamMarked;
    StreamSetMode(stream, kStreamRecordMode, false);
  }
}

Suspensions SuspendHeavyCorrections(JobConContext& job, unsigned n) {
  Suspensions s;
  const bool red_eye = job.job_flags & kJfRedEyeReady;
  if ((job.job_options & kJoCorrectionWhole) || (job.job_flags & kJfCorrection) || red_eye) {
    std::uint64_t size = 0;
    std::uint32_t weight = 0;
    bool heavy = false;
    // Sizes and weights add up over the sheet, and the loop stops at the first page that makes it
    // heavy. Pages that cannot be opened count for nothing.
    for (unsigned i = 0; i < n && i < job.pages.size() && !heavy; ++i) {
      auto& page = job.pages[i];
      if (!page || !OpenPageData(job, *page)) continue;
      size += page->stream_length;
      const std::uint8_t* summary = page->page_data->Summary();
      // A summary value of 2 gives 1000 and one of 10 gives 5000, the two limits tested below.
      if (summary) weight += summary[3] * 500u;
      if (weight >= 1000 && red_eye && job.red_eye) job.red_eye->flags |= kRedEyeNoFallback;
      heavy = size > kHeavyData || (summary && (summary[1] & 0x10)) || weight >= 5000;
    }
    if (heavy) {
      if (job.job_options & kJoCorrectionWhole) {
        job.job_options = (job.job_options & ~kJoCorrectionWhole) | kJoCorrectionSuspended;
        s.whole_page = true;
      }
      if (job.job_flags & kJfCorrection) {
        job.job_flags &= ~kJfCorrection;
        job.job_options |= kJoCorrectionSuspended;
        s.correction = true;
      }
      if (red_eye) {
        job.job_flags &= ~kJfRedEyeReady;
        s.red_eye = true;
      }
    }
  }
  // Independent of the sheet's weight: layout flag 0x400 without job switch 0x40 is enough. If the
  // correction was suspended above, its flag is already clear and this does nothing.
  if ((job.job_flags & kJfCorrection) && (job.Get<std::uint16_t>(jr::kLayoutFlags) & 0x400) &&
      !(job.Get<std::uint32_t>(jr::kJobSwitches) & 0x40)) {
    job.job_flags &= ~kJfCorrection;
    job.job_options |= kJoCorrectionSuspended;
    s.correction = true;
  }
  return s;
}

// Sets only what the matching suspension cleared, so a correction that was off before the sheet
// stays off. An untouched Suspensions changes nothing.
void RestoreCorrections(JobConContext& job, const Suspensions& s) {
  if (s.whole_page) job.job_options = (job.job_options | kJoCorrectionWhole) & ~kJoCorrectionSuspended;
  if (s.correction) {
    job.job_flags |= kJfCorrection;
    job.job_options &= ~kJoCorrectionSuspended;
  }
  if (s.red_eye) job.job_flags |= kJfRedEyeReady;
}

bool SheetIsBlank(JobConContext& job, unsigned n) {
  // The bit is set only while the pages are scanned and then gets its earlier value back, whatever
  // the result. A sheet without pages comes out blank.
  const std::uint32_t scan_bit = job.error_bits & kErrBlankScan;
  job.error_bits |= kErrBlankScan;
  bool blank = true;
  for (unsigned i = 0; i < n && i < job.pages.size() && blank; ++i)
    if (job.pages[i]) blank = PageIsBlank(job, *job.pages[i]);
  job.error_bits = (job.error_bits & ~kErrBlankScan) | scan_bit;
  return blank;
}

}  // namespace zel::jc
