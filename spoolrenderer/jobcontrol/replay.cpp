// Sheet replay onto the selected output: start page, the band passes with
// one origin move per page, pause and cancel requests, end page.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "common/trace.h"
#include "spoolrenderer/jobcontrol/job_context.h"
#include "spoolrenderer/jobcontrol/job_status.h"
#include "spoolrenderer/jobcontrol/sheet_mode.h"
#include "spoolrenderer/jobcontrol/sheet_prepare.h"
#include "spoolrenderer/jobcontrol/records/compose.h"
#include "spoolrenderer/jobcontrol/records/placement.h"

namespace zel::jc {
namespace {

std::atomic<OutputFactory> g_factory{nullptr};
constexpr std::uint32_t kJfLastPass = 0x40000;

// Ends the document on each existing output before destroying it. The active index is left alone;
// SelectOutput sets it next.
void ReleaseOutputs(JobConContext& job) {
  for (auto& output : job.outputs) {
    if (!output) continue;
    output->EndDoc(job);
    output.reset();
  }
}

using ReplaceUserData = int (*)(std::uint32_t, std::uintptr_t, void*, std::uintptr_t);

// Hands the new output's user data to the job-control block.
void OfferUserData(JobConContext& job) {
  JobControlBlock* block = job.control;
  // A block with link bit 0x1 set is left untouched. Otherwise the data goes into the first free
  // of two slots; when both are taken, the callback must return 1 before the second is
  // overwritten. Bit 0x4 records that nothing could be handed over.
  if (!block || (block->link_flags & 0x1)) return;
  if (!job.output_user_data) {
    block->link_flags |= 0x4;
  } else if (!block->output_user_data_a) {
    block->output_user_data_a = job.output_user_data;
  } else if (!block->output_user_data_b) {
    block->output_user_data_b = job.output_user_data;
  } else {
    const auto replace = reinterpret_cast<ReplaceUserData>(block->replace_callback);
    if (replace && replace(1, 0, block->output_user_data_b, 0) == 1) block->output_user_data_b = job.output_user_data;
    else block->link_flags |= 0x4;
  }
}

OutputDevice* SelectOutput(JobConContext& job, int index, bool force) {
  // Switching to another index, or force, closes all outputs first, so the device below is created
  // anew. A negative index means none has been selected yet.
  if (job.active_output >= 0 && (job.active_output != index || force)) ReleaseOutputs(job);
  auto& device = job.outputs[index];
  job.active_output = index;
  if (!device) {
    // Without a factory the device stays null, which ReplayJob treats as a failed sheet.
    if (const auto factory = CurrentOutputFactory()) device = factory(job, index);
    if (device) OfferUserData(job);
  }
  return device.get();
}

// The sheet length as the output calls see it: less the top UI margin, or
// the second-y margin, put back when the call returns.
class SheetLengthForOutput {
 public:
  // Lives only around the SelectOutput, StartPage and NextBand calls, each in its own block, so
  // composing pages between them sees the full length.
  explicit SheetLengthForOutput(JobConContext& job) : job_(job) {
    const auto features = job.Get<std::uint32_t>(jr::kFeatureFlags);
    // For orientation 2 the sheet's length lies in its width field.
    offset_ = job.Get<std::int16_t>(jr::kOrientation) == 2 ? jr::kSheetWidth : jr::kSheetHeight;
    saved_ = job.Get<std::uint32_t>(offset_);
    std::uint32_t length = saved_;
    if ((features & 0x20000) && (job.Get<std::uint16_t>(jr::kLayoutFlags) & 0x400) && !(features & 0x10000))
      length -= static_cast<std::uint32_t>(job.ui_margins[1]);
    // Replaces the length outright, so it wins over the subtraction above when both conditions
    // hold.
    if (features & (0x2000000 | 0x400000)) length = static_cast<std::uint32_t>(job.ui_margins[5]);
    job.Set(offset_, length);
  }
  ~SheetLengthForOutput() { job_.Set(offset_, saved_); }
  SheetLengthForOutput(const SheetLengthForOutput&) = delete;
  SheetLengthForOutput& operator=(const SheetLengthForOutput&) = delete;

 private:
  JobConContext& job_;
  std::size_t offset_;
  std::uint32_t saved_;
};

void DebugLine(const JobConContext& job, const char* message) {
  if (!job.Get<std::uint16_t>(jr::kTraceSwitch)) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  TraceFormatA(128, "%s, %s, %d\n", "JobCon", message, static_cast<int>(ms.count()));
}

// Reads the request; a pause waits in steps of one second for a resume or a
// cancel. True when the sheet is cancelled.
bool Cancelled(const JobConContext& job) {
  // The wait blocks the replaying thread, and a resume or cancel is noticed up to a second late.
  for (;;) {
    const auto request = ReadJobControl(job.control);
    if (request == kRequestCancel) return true;
    if (request != kRequestPause) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  }
}

// Common exit of ReplayJob once the start line is traced. An empty Suspensions is passed when the
// sheet fails before any correction was suspended.
int FinishSheet(JobConContext& job, const Suspensions& suspended, int result) {
  RestoreCorrections(job, suspended);
  if (job.red_eye) job.red_eye->flags &= ~kRedEyeNoFallback;
  DebugLine(job, "ReplayJob(JobCon)_End");
  return result;
}

}  // namespace

void SetOutputFactory(OutputFactory factory) { g_factory.store(factory); }
OutputFactory CurrentOutputFactory() { return g_factory.load(); }

int ReplayJob(JobConContext& job, unsigned cell_count, unsigned tile) {
  const bool status = job.control && job.control->status_section;
  const bool poster = job.job_flags & kJfPoster;
  int result = 1;
  bool cancelled = false;
  DebugLine(job, "ReplayJob(JobCon)_Start");
  MarkPrinterStream(job);
  if (job.pages[0]) job.pages[0]->tile = tile;
  const std::uint8_t images = SheetImageCount(job, cell_count);
  // The heap is made once and reused while it exists; a poster keeps it from tile to tile.
  if (!job.sheet_heap) {
    job.sheet_heap = JobHeap::Create(SheetHeapSize(images, AvailablePhysicalMemory()));
    if (!job.sheet_heap) return FinishSheet(job, Suspensions{}, 0);
  }
  const Suspensions suspended = SuspendHeavyCorrections(job, cell_count);
  bool force = false;
  const int mode = ChooseOutputMode(job, cell_count, &force);
  for (auto& page : job.pages)
    if (page) page->output_mode = mode;
  PlaceSheet(job, cell_count, tile);
  // A blank sheet counts as success and ends here, before an output is selected or a page started.
  if ((job.job_options & kJoBlankCheck) && SheetIsBlank(job, cell_count)) {
    for (auto& page : job.pages) page.reset();
    return FinishSheet(job, suspended, 1);
  }
  OutputDevice* device = nullptr;
  std::uint32_t unit = 0, per_band = 0;
  int bands = 0;
  {
    SheetLengthForOutput length(job);
    device = SelectOutput(job, OutputIndexOfMode(mode), force);
  }
  if (device) PrepareOutput(job, *device);
  if (device) {
    SheetLengthForOutput length(job);
    bands = device->StartPage(job, &unit, &per_band);
  }
  // Also covers a missing device, since bands is then still 0.
  if (bands <= 0) {
    job.error_bits |= kErrSheetFailed;
    result = 0;
  } else {
    job.band_count = static_cast<std::uint32_t>(bands);
    if (status) WriteJobProgress(job.control, 0, job.band_count);
    const bool banded = job.job_flags & kJfBanded;
    // Without banding the first pass is already the last one. Clearing composing stops the drawing
    // but not the loop, so the remaining bands are still fetched and the pages released in the
    // last pass.
    bool composing = true, last = !banded, ended_early = false;
    std::uint32_t done = 0;
    for (int pass = 0;; ++pass) {
      std::uint32_t pass_count = 1;
      std::int32_t band[4] = {};
      if (banded) {
        std::uint32_t size = per_band;
        // From the second pass on, this image class takes two bands at once: with per_band 128,
        // pass 0 asks for 128 and later passes for 256.
        if (pass > 0 && (job.image_class & 0x2)) {
          size *= 2;
          pass_count = 2;
        }
        int next = 0;
        {
          SheetLengthForOutput length(job);
          next = device->NextBand(job, band, size);
        }
        // NextBand returns 0 on failure and 2 for the final band; other values mean more bands
        // follow.
        if (next == 0) {
          result = 0;
          ended_early = true;
          break;
        }
        last = next == 2;
      }
      if (last) job.job_flags |= kJfLastPass;
      else job.job_flags &= ~kJfLastPass;
      for (unsigned i = 0; i < cell_count && i < job.pages.size(); ++i) {
        auto& page = job.pages[i];
        if (!page) continue;
        job.current_cell = i;
        if (banded) std::copy(band, band + 4, page->band);
        if (composing && !device->MoveOrigin(job, page->origin[0], page->origin[1])) {
          result = 0;
          composing = false;
        }
        if (composing && status && Cancelled(job)) {
          cancelled = true;
          result = 0;
          composing = false;
        }
        // A page that fails to compose makes the result 0 but does not stop the other cells or
        // bands.
        if (composing && !ComposePage(job, *page)) result = 0;
        if (status) {
          done += pass_count;
          // done counts bands per cell, so with 2 cells the progress moves on after both. Double
          // passes can overshoot: 4 bands taken as 1 + 2 + 2 make 5, which is capped at 4.
          WriteJobProgress(job.control, std::min(done / cell_count, job.band_count), job.band_count);
        }
        // Each page is freed as soon as its last band is done; a poster needs it again for the
        // next tile.
        if (last && !poster) page.reset();
      }
      if (last) break;
    }
    job.job_flags &= ~kJfLastPass;
    if (ended_early || cancelled) {
      // No cut-off page is announced: the end page learns of it as
      // cancelled and the job ends as aborted.
      device->EndPage(job, true);
      job.error_bits |= kErrSheetFailed;
      result = 0;
      if (status) {
        WriteJobProgress(job.control, 0, job.band_count);
        // A cancelled sheet still counts as done, one whose band could not be fetched does not.
        if (!ended_early) CountSheetDone(job.control);
      }
    } else {
      if (!device->EndPage(job, false)) {
        job.error_bits |= kErrSheetFailed;
        result = 0;
      }
      if (status) {
        WriteJobProgress(job.control, 0, job.band_count);
        CountSheetDone(job.control);
      }
    }
  }
  if (job.error_bits) job.error_bits |= kErrRecorded;
  // A poster keeps its pages and heap for the tiles still to be replayed.
  if (!poster) {
    for (auto& page : job.pages) page.reset();
    job.sheet_heap.reset();
  }
  return FinishSheet(job, suspended, result);
}

}  // namespace zel::jc
