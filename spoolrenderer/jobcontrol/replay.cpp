// Sheet replay onto the selected output: the output slot's device is made on
// first use, each sheet is one page of it, the cells' pages go with it.
#include <atomic>

#include "spoolrenderer/jobcontrol/job_context.h"
#include "spoolrenderer/jobcontrol/job_status.h"

namespace zel::jc {
namespace {

std::atomic<OutputFactory> g_factory{nullptr};

}  // namespace

void SetOutputFactory(OutputFactory factory) { g_factory.store(factory); }
OutputFactory CurrentOutputFactory() { return g_factory.load(); }

int ReplayJob(JobConContext& job, unsigned cell_count, unsigned tile) {
  constexpr int kOutput = 1;
  auto& device = job.outputs[kOutput];
  int result = 0;
  if (!device) {
    if (const auto factory = CurrentOutputFactory()) device = factory(job, kOutput);
  }
  if (device) {
    job.active_output = kOutput;
    result = device->StartPage(job, cell_count, tile);
    if (result) {
      const bool cancelled = ReadJobControl(job.control) == kRequestCancel;
      result = device->EndPage(job, cancelled) && !cancelled ? 1 : 0;
    }
  }
  if (result) {
    ++job.sheets_done;
    if (job.control && job.control->status_section) WriteSheetsDone(job.control, job.sheets_done);
  } else {
    job.error_bits |= kErrSheetFailed | kErrRecorded;
  }
  // The cells' pages are printed with their sheet; a poster page stays for
  // its next tile.
  if (!(job.job_flags & kJfPoster))
    for (auto& page : job.pages) page.reset();
  return result;
}

}  // namespace zel::jc
