#pragma once
// Preparing a sheet before it is printed: the printer stream marks, the
// sheet heap's size, corrections suspended for heavy sheets, the blank-sheet
// check.
#include <cstdint>

#include "spoolrenderer/jobcontrol/job_context.h"

namespace zel::jc {

inline constexpr std::uint32_t kJoCorrectionWhole = 0x20, kJoCorrectionSuspended = 0x20000,
                               kJoStreamMarked = 0x40000, kJoBlankCheck = 0x4000;
inline constexpr std::uint32_t kErrBlankScan = 0x100;
inline constexpr std::uint32_t kRedEyeNoFallback = 0x4;

// Free physical memory in bytes, as read at most a second ago.
std::uint64_t AvailablePhysicalMemory();
// Initial size of a sheet heap: (images + 1) MiB, less 4 MiB at a time while
// more than the free memory; 1 MiB once below 4 MiB.
std::size_t SheetHeapSize(unsigned images, std::uint64_t available);

// Record mode and the drop of marked blocks on the printer stream.
void MarkPrinterStream(JobConContext& job);

// What a heavy sheet switched off, put back after the sheet.
struct Suspensions {
  bool whole_page = false;   // job option 0x20
  bool correction = false;   // job flag 0x1000
  bool red_eye = false;      // job flag 0x40000000
};
Suspensions SuspendHeavyCorrections(JobConContext& job, unsigned n);
void RestoreCorrections(JobConContext& job, const Suspensions& s);

// True when no page of the sheet draws anything.
bool SheetIsBlank(JobConContext& job, unsigned n);

}  // namespace zel::jc
