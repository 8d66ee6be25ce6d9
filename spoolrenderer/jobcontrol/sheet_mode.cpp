// Per sheet: the image count class and the output mode from the pages'
// summaries and the job record.
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/sheet_mode.h"

namespace zel::jc {
namespace {

constexpr std::uint32_t kJfMonoOnly = 0x10000000, kJfNotMono = 0x20000000;

// Null covers a page that cannot be opened, a stream shorter than min_stream and a page without a
// summary; callers cannot tell them apart.
const std::uint8_t* SummaryOf(JobConContext& job, SpoolPage& page, std::uint64_t min_stream) {
  if (!OpenPageData(job, page) || page.stream_length < min_stream) return nullptr;
  return page.page_data->Summary();
}

// The summary must have bit 0x2 set and 0x4 clear, so flags 0x2 pass and 0x6 fail. A page without
// a summary never qualifies.
bool PageQualifiesMono(JobConContext& job, SpoolPage& page) {
  if (job.job_options & 0x40) return false;
  const auto* summary = SummaryOf(job, page, 5);
  if (!summary) return false;
  if ((job.job_flags & kJfWatermark) && job.Get<std::int16_t>(1926) != 0 &&
      ((job.Get<std::int16_t>(1386) == 0 && !(job.Get<std::uint8_t>(jr::kWatermarkFlags) & 0x2)) ||
       job.record[1916] != job.record[1917] || job.record[1917] != job.record[1918]))
    return false;
  return (summary[1] & 0x2) && !(summary[1] & 0x4);
}

// Empty cells are skipped, so a sheet without pages qualifies.
bool AllQualifyMono(JobConContext& job, unsigned n) {
  for (unsigned i = 0; i < n; ++i)
    if (job.pages[i] && !PageQualifiesMono(job, *job.pages[i])) return false;
  return true;
}

}  // namespace

std::uint8_t SheetImageCount(JobConContext& job, unsigned n) {
  std::uint8_t count = 0;
  for (unsigned i = 0; i < n; ++i)
    if (job.pages[i])
      if (const auto* summary = SummaryOf(job, *job.pages[i], 5)) count = static_cast<std::uint8_t>(count + summary[2]);
  // Bits are only added here: a sheet of 5 images sets 0x2, and a later one of 2 images adds 0x1,
  // leaving 0x3.
  if (count > 8) job.image_class |= 0x3;
  else if (count >= 3) job.image_class |= 0x2;
  else if (count >= 1) job.image_class |= 0x1;
  return count;
}

int ChooseOutputMode(JobConContext& job, unsigned n, bool* force) {
  *force = false;
  if (job.Get<std::int16_t>(jr::kLayoutKind) == 3) {
    if (job.job_flags & kJfMonoTest) {
      const bool all = AllQualifyMono(job, n);
      // Bit 0x800 holds the answer of the sheet before, so the output is selected again only when
      // this sheet's answer differs from it.
      if (all != ((job.job_options & 0x800) != 0)) *force = true;
      job.job_options = all ? job.job_options | 0x800 : job.job_options & ~0x800u;
    }
    bool blank_check = false;
    if (job.job_options & 0x2000)
      for (unsigned i = 0; i < n; ++i)
        if (job.pages[i])
          if (const auto* s = SummaryOf(job, *job.pages[i], 5); s && (s[1] & 0x60) == 0x60) blank_check = true;
    // The bit is rewritten for each sheet of this layout; one page with both 0x20 and 0x40 in its
    // summary flags is enough to set it.
    job.job_options = blank_check ? job.job_options | 0x4000 : job.job_options & ~0x4000u;
    return 4;
  }
  if (job.Get<std::int16_t>(jr::kMode1Switch) == 1) return 1;
  if (job.job_flags & kJfMonoTest) {
    if (AllQualifyMono(job, n)) return 1;
    // The first sheet that fails ends the test for the rest of the job, since later sheets find
    // the flag clear.
    job.job_flags &= ~kJfMonoTest;
  } else if (job.job_flags & kJfMonoOnly) {
    // This branch only records the answer in kJfNotMono; the mode still comes from the checks
    // below.
    if (AllQualifyMono(job, n)) job.job_flags &= ~kJfNotMono;
    else job.job_flags |= kJfNotMono;
  }
  if (((job.job_flags & kJfWatermark) && job.Get<std::int16_t>(1386) == 1) ||
      !(job.Get<std::uint8_t>(jr::kOutputFlags) & 0x2) || job.Get<std::int16_t>(1364) != 1)
    return 3;
  return 2;
}

int OutputIndexOfMode(int mode) { return mode == 1 ? 2 : mode == 3 ? 0 : 1; }

}  // namespace zel::jc
