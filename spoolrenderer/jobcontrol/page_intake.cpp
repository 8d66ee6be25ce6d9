// Page intake: pages into the cells of a sheet, poster tiles, the job's end.
#include <array>
#include <new>

#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/red_eye.h"

namespace zel::jc {
namespace {

// Indexed by order, then by arrival position, giving the cell: under order 0 the second page goes
// to cell 2. Row 2 is a placeholder that CellOfPosition never reads.
constexpr std::array<std::array<unsigned, 4>, 4> kFourUpOrders{{{0, 2, 1, 3}, {2, 0, 3, 1}, {}, {2, 3, 0, 1}}};
constexpr std::size_t kMaxPathChars = 259;

bool NupOn(const JobConContext& job) { return job.Get<std::uint16_t>(jr::kLayoutFlags) & 0x8; }
unsigned CellsPerSheet(const JobConContext& job) { return job.Get<std::uint16_t>(jr::kNupKind) == 3 ? 4 : 2; }

// The data is copied, so the caller's buffer is not needed afterwards. When both data and a path
// are given, the data wins.
std::unique_ptr<SpoolPage> MakePage(JobConContext& job, const std::uint8_t* data, std::uint32_t length,
                                    const char16_t* path, bool last_page) {
  std::unique_ptr<SpoolPage> page(new (std::nothrow) SpoolPage);
  if (!page) return nullptr;
  // A page without data (or with a path that is too long) still takes its
  // cell; its readers find it empty.
  if (data && length) {
    page->data.assign(data, data + length);
  } else if (path) {
    // The scan stops at 260, so n = 260 marks a path over the limit while 259 characters still
    // fit.
    std::size_t n = 0;
    while (n <= kMaxPathChars && path[n]) ++n;
    if (n <= kMaxPathChars) page->path.assign(path, n);
  }
  page->last_page = last_page;
  page->rotation = RotationCode(job);
  page->serial = ++job.page_objects_made;
  return page;
}

}  // namespace

// position must be below cells_per_sheet. With two cells, order 5 swaps them: position 0 goes to
// cell 1. Unlisted orders keep the arrival order.
unsigned CellOfPosition(const JobConContext& job, unsigned position, unsigned cells_per_sheet) {
  const auto order = job.Get<std::int16_t>(jr::kNupOrder);
  if (cells_per_sheet == 4) return (order == 0 || order == 1 || order == 3) ? kFourUpOrders[order][position] : position;
  return order == 5 ? 1 - position : position;
}

// Gives 1 to 4. Without bit 0x10, portrait and landscape give 1 and 4, or 3 and 1 when the sheet
// rotation is set; with the bit they give 2 and 3, or 4 and 2.
int RotationCode(const JobConContext& job) {
  if (job.job_flags & kJfPreview) return 1;
  const int r = (job.Get<std::uint16_t>(jr::kLayoutFlags) & 0x10) ? 1 : 0;
  const bool portrait = job.Get<std::int16_t>(jr::kOrientation) == 1;
  if (job.Get<std::uint16_t>(jr::kSheetRotation) != 0) return portrait ? r + 3 : r + 1;
  return portrait ? r + 1 : 4 - r;
}

int SendPage(JobConContext* job, const std::uint8_t* data, std::uint32_t length, const char16_t* path,
             std::uint32_t last_page, std::uint32_t tile_mask, const void* job_info) {
  if (!job) return 1;
  ++job->pages_received;
  job->current_cell = 0;
  job->job_info = job_info;
  if (NupOn(*job)) {
    const unsigned cells = CellsPerSheet(*job);
    // The count already includes this page, hence the - 1: the fifth page of a four-cell job gets
    // position 4 % 4 = 0 and starts a new sheet. Nothing is replayed until the last position
    // arrives.
    const unsigned position = (job->pages_received - 1) % cells;
    const unsigned cell = CellOfPosition(*job, position, cells);
    job->pages[cell] = MakePage(*job, data, length, path, last_page != 0);
    job->current_cell = cell;
    return position == cells - 1 ? ReplayJob(*job, cells, 0) : 1;
  }
  if (job->job_flags & kJfPoster) {
    const bool reverse = job->Get<std::uint16_t>(jr::kLayoutFlags) & 0x800;
    const int count = static_cast<int>(job->poster_tiles);
    const int final_tile = reverse ? 0 : count - 1;
    int result = 1;
    for (int i = 0; i < count; ++i) {
      const int tile = reverse ? count - 1 - i : i;
      // Shifting by 32 or more is undefined, so such tiles are skipped before the mask is tested.
      // If no tile is selected, the result stays 1.
      if (tile >= 32 || !(tile_mask & (1u << tile))) continue;
      if (!job->pages[0]) job->pages[0] = MakePage(*job, data, length, path, last_page == 1 && tile == final_tile);
      result = ReplayJob(*job, 1, static_cast<unsigned>(tile));
      if (!result) break;
    }
    job->pages[0].reset();
    return result;
  }
  job->pages[0] = MakePage(*job, data, length, path, last_page != 0);
  return ReplayJob(*job, 1, 0);
}

// Takes ownership of the job: the pointer is dead on return, whatever the result.
int EndJob(JobConContext* job, bool abort) {
  if (!job) return 1;
  std::unique_ptr<JobConContext> owned(job);
  if (job->error_bits & kErrSheetFailed) abort = true;
  int result = 1;
  if (NupOn(*job)) {
    const unsigned cells = CellsPerSheet(*job);
    // Six pages in four cells give position 1, so the partly filled sheet is still replayed. With
    // no page received the unsigned subtraction wraps, and the remainder is the last position, so
    // nothing is replayed.
    const unsigned position = (job->pages_received - 1u) % cells;
    job->current_cell = CellOfPosition(*job, position, cells);
    if (position != cells - 1) result = ReplayJob(*job, cells, 0);
  }
  // Tested again because replaying the leftover sheet may have set the bit.
  if (job->error_bits & kErrSheetFailed) abort = true;
  // An output that cannot end (or abort) its document fails the job.
  for (auto& output : job->outputs) {
    if (!output) continue;
    const int ended = abort ? output->AbortDoc(*job) : output->EndDoc(*job);
    // A failure is remembered, but the remaining outputs are still ended and released.
    if (ended == 0) result = 0;
    output.reset();
  }
  for (auto& page : job->pages) page.reset();
  ReleaseRedEye(*job);
  return result;
}

}  // namespace zel::jc
