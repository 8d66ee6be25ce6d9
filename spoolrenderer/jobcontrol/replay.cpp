// Sheet replay onto the selected output: start page, the band passes with
// one origin move per page, pause and cancel requests, end page.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "spoolrenderer/jobcontrol/job_context.h"
#include "spoolrenderer/jobcontrol/job_status.h"
#include "spoolrenderer/jobcontrol/sheet_mode.h"
#include "spoolrenderer/jobcontrol/records/compose.h"
#include "spoolrenderer/jobcontrol/records/placement.h"

namespace zel::jc {
namespace {

std::atomic<OutputFactory> g_factory{nullptr};
constexpr std::uint32_t kJfLastPass = 0x40000;

void ReleaseOutputs(JobConContext& job) {
  for (auto& output : job.outputs) {
    if (!output) continue;
    output->EndDoc(job);
    output.reset();
  }
}

OutputDevice* SelectOutput(JobConContext& job, int index, bool force) {
  if (job.active_output >= 0 && (job.active_output != index || force)) ReleaseOutputs(job);
  auto& device = job.outputs[index];
  if (!device) {
    if (const auto factory = CurrentOutputFactory()) device = factory(job, index);
  }
  job.active_output = index;
  return device.get();
}

// Reads the request; a pause waits in steps of one second for a resume or a
// cancel. True when the sheet is cancelled.
bool Cancelled(const JobConContext& job) {
  for (;;) {
    const auto request = ReadJobControl(job.control);
    if (request == kRequestCancel) return true;
    if (request != kRequestPause) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  }
}

}  // namespace

void SetOutputFactory(OutputFactory factory) { g_factory.store(factory); }
OutputFactory CurrentOutputFactory() { return g_factory.load(); }

int ReplayJob(JobConContext& job, unsigned cell_count, unsigned tile) {
  const bool status = job.control && job.control->status_section;
  const bool poster = job.job_flags & kJfPoster;
  int result = 1;
  bool cancelled = false;
  if (job.pages[0]) job.pages[0]->tile = tile;
  SheetImageCount(job, cell_count);
  bool force = false;
  const int mode = ChooseOutputMode(job, cell_count, &force);
  for (auto& page : job.pages)
    if (page) page->output_mode = mode;
  PlaceSheet(job, cell_count, tile);
  OutputDevice* device = SelectOutput(job, OutputIndexOfMode(mode), force);
  if (device) PrepareOutput(job, *device);
  std::uint32_t unit = 0, per_band = 0;
  const int bands = device ? device->StartPage(job, &unit, &per_band) : 0;
  if (bands <= 0) {
    job.error_bits |= kErrSheetFailed;
    result = 0;
  } else {
    job.band_count = static_cast<std::uint32_t>(bands);
    if (status) WriteJobProgress(job.control, 0, job.band_count);
    const bool banded = job.job_flags & kJfBanded;
    bool composing = true, last = !banded, ended_early = false;
    std::uint32_t done = 0;
    for (int pass = 0;; ++pass) {
      std::uint32_t pass_count = 1;
      std::int32_t band[4] = {};
      if (banded) {
        std::uint32_t size = per_band;
        if (pass > 0 && (job.image_class & 0x2)) {
          size *= 2;
          pass_count = 2;
        }
        const int next = device->NextBand(job, band, size);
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
        if (composing && !ComposePage(job, *page)) result = 0;
        if (status) {
          done += pass_count;
          WriteJobProgress(job.control, std::min(done / cell_count, job.band_count), job.band_count);
        }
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
  if (!poster)
    for (auto& page : job.pages) page.reset();
  return result;
}

}  // namespace zel::jc
