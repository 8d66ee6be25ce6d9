// Rendering a rectangle of a sheet into the caller's 32-bit bitmap through
// the preview device; cancel and progress from another thread.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "spoolrenderer/device/dspl_device.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/preview/preview.h"
#include "spoolrenderer/jobcontrol/preview/preview_internal.h"
#include "spoolrenderer/jobcontrol/records/compose.h"
#include "spoolrenderer/jobcontrol/records/placement.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"
#include "spoolrenderer/jobcontrol/red_eye.h"

namespace zel::jc::preview {

namespace {

// Bytes of the caller's buffer that come before the first pixel; a smaller buffer is refused by
// RenderRect.
constexpr std::size_t kTargetHeader = 52;

// A view of the caller's bitmap, which stays the caller's to free.
struct Target {
  std::uint8_t* bits = nullptr;
  std::uint32_t size = 0;
};

// The record starts with a native pointer, followed at byte 8 by the buffer size, which includes
// the header.
Target TargetOf(const std::uint8_t* record) {
  return Target{Rd<std::uint8_t*>(record), Field<std::uint32_t>(record, 8)};
}

// Writes whole pixels with a zero top byte. A size of 64 fills the pixels at 52, 56 and 60; a tail
// shorter than four bytes is left alone.
void FillWhite(const Target& t) {
  for (std::size_t at = kTargetHeader; at + 4 <= t.size; at += 4) {
    const std::uint32_t white = 0x00FFFFFF;
    std::memcpy(t.bits + at, &white, 4);
  }
}

// CancelRender sets its bit from another thread while a render changes other bits of the same
// word. A plain read and write could lose that bit.
void AtomicOr(std::uint32_t& word, std::uint32_t bits) { std::atomic_ref<std::uint32_t>(word).fetch_or(bits); }
void AtomicAnd(std::uint32_t& word, std::uint32_t bits) { std::atomic_ref<std::uint32_t>(word).fetch_and(bits); }

// Plays the sheet's cells into the device; 1 when every cell was drawn.
int RenderCells(JCPHandle& h, dspl::DsplDevice& device, const std::vector<IndexEntry>& entries, std::uint32_t tile) {
  JobConContext& job = *h.job;
  const std::uint32_t cells = std::max<std::uint32_t>(1, h.pages_per_sheet);
  // Pages left from earlier work would otherwise be measured and drawn with this sheet.
  for (auto& p : job.pages) p.reset();
  const auto layout = job.Get<std::uint16_t>(jr::kLayoutFlags);
  const auto poster_flags = job.Get<std::uint32_t>(jr::kPosterFlags);
  const auto features = job.Get<std::uint32_t>(jr::kFeatureFlags);
  std::uint32_t flags =
      kPreviewJobFlags | kJfLastBandPass | (job.Get<std::int16_t>(jr::kLayoutKind) == 3 ? 0x10000u : 0u);
  if (job.poster_tiles > 1) flags |= kJfPoster;
  if (job.Get<std::int16_t>(jr::kCorrectionSwitch) == 2 && PreviewCorrectionApplies(job)) {
    flags |= kJfCorrection;
    if (StrongCorrection(job)) job.job_options |= 0x10;
  }
  // Borders, roll cut and frame depend on the first cell: a sheet that starts with a blank one
  // gets none of them.
  if (!entries.empty() && !entries[0].blank) {
    if (poster_flags & 0x1) flags |= kJfPosterBorders;
    if (poster_flags & 0x4) job.job_options |= 0x40;
    if (features & 0x8) flags |= kJfRollCut;
    if (layout & 0x80) flags |= kJfFrame;
  }
  AtomicOr(job.job_flags, flags);
  // Entries come in reading order, and CellOfPosition maps that order to the cell the layout gives
  // it.
  for (std::uint32_t k = 0; k < entries.size() && k < cells; ++k) {
    const unsigned cell = CellOfPosition(job, k, cells);
    if (cell >= job.pages.size()) continue;
    auto page = AllocatePage(job);
    if (!page) return 0;
    // A blank entry still gets a page, but with an empty path. It is then placed and counted, yet
    // neither measured nor composed.
    if (!entries[k].blank && !entries[k].name.empty())
      page->path = ToU16(PagePath(*h.shared, entries[k].name).string());
    h.cell_names[cell] = entries[k].name;
    job.pages[cell] = std::move(page);
  }
  h.cells_total.store(cells);
  h.cells_done.store(0);
  std::uint64_t sizes = 0, pictures = 0;
  for (auto& p : job.pages) {
    if (!p || p->path.empty()) continue;
    sizes += GetPageDataSize(job, *p);
    pictures += GetPagePictureCount(job, *p);
  }
  // The heap is sized from the cells' data, so it has to follow the measuring loop. RenderRect
  // releases it after the render.
  if (!job.sheet_heap) {
    job.sheet_heap = MakeSheetHeap(sizes);
    if (!job.sheet_heap) return 0;
  }
  // Heavy sheets are previewed without correction and red-eye removal.
  if (job.job_flags & (kJfCorrection | kJfRedEyeReady)) {
    if (pictures > 999 && (job.job_flags & kJfRedEyeReady) && job.red_eye) job.red_eye->flags |= 0x4;
    // The limits are 256 MiB of page data or 5000 pictures. The bits must go before the first
    // ComposePage, so that all cells of the sheet are treated alike.
    if (sizes > 0x10000000 || pictures > 4999) AtomicAnd(job.job_flags, ~(kJfCorrection | kJfRedEyeReady));
  }
  // Needs the pages to exist already, because it stores their origins, which MoveOrigin uses
  // below.
  PlaceSheet(job, cells, tile);
  int result = 1;
  for (std::uint32_t i = 0; i < cells && i < job.pages.size(); ++i) {
    auto& page = job.pages[i];
    // An unused cell counts as done, so progress can still reach the total.
    if (!page) {
      h.cells_done.fetch_add(1);
      continue;
    }
    job.current_cell = i;
    page->band[0] = 0, page->band[1] = 0;
    page->band[2] = device.width, page->band[3] = device.height;
    if (!device.MoveOrigin(job, page->origin[0], page->origin[1])) result = 0;
    // Cancellation is looked at before and after composing: the first test saves starting a cell,
    // the second catches a request that came while one was being drawn.
    if (result && (job.job_flags & kJfCancelled)) result = 0;
    if (result && !page->path.empty() && !ComposePage(job, *page)) result = 0;
    if (job.job_flags & kJfCancelled) result = 0;
    h.cells_done.fetch_add(1);
    if (!result) break;
  }
  for (auto& p : job.pages) p.reset();
  return result;
}

}  // namespace

// Sets up the device, plays the sheet's cells and finishes the page into the caller's bitmap, then
// undoes its changes to the job's flags and options. Returns 1 when the cells were drawn, the page
// was finished and no cancel came.
int RenderRect(JCPHandle* handle, std::uint32_t page, const std::uint8_t* target_record, std::int32_t x, std::int32_t y,
               float scale) {
  if (!handle || !handle->job || !target_record || handle->pages_per_sheet == 0) return 0;
  JCPHandle& h = *handle;
  JobConContext& job = *h.job;
  const Target target = TargetOf(target_record);
  if (!target.bits || target.size < kTargetHeader) return 0;
  // Held until the return, so renders sharing this state run one after another and page files
  // cannot be switched meanwhile. CancelRender and GetRenderProgress do not take it, which lets
  // them work during a render.
  std::lock_guard lock(h.shared->file_lock);
  // Loaded by the first render and kept in the shared state for later ones.
  if (!h.shared->raster_module.Loaded()) {
    h.shared->raster_module = dspl::LoadRasterModule(job);
    if (!h.shared->raster_module.Loaded()) return 0;
  }
  std::uint32_t tile = 0;
  const std::vector<IndexEntry> entries = EntriesOf(*h.shared, page, &tile);
  if (entries.empty()) return 0;
  // Must come before the flags are saved: a stale cancel would otherwise stop this render and be
  // put back by the restore at the end.
  AtomicAnd(job.job_flags, ~kJfCancelled);
  const std::uint32_t saved_flags = job.job_flags;
  const std::uint32_t saved_options = job.job_options;
  h.rendering.store(true);
  {
    std::lock_guard progress(h.progress_lock);
    h.reported[0] = h.reported[1] = 0;
  }
  int result = 0;
  if (job.Get<std::int16_t>(jr::kRedEyeMode) != 0 && !job.red_eye) BindRedEye(job);
  dspl::DsplDevice* device =
      dspl::CreatePreviewDevice(job, h.shared->raster_module.Handle(), target.bits, target.size, scale);
  if (device) {
    job.active_output = 1;
    PrepareOutput(job, *device);
    // Lets GetRenderProgress read the position inside the current cell. The reader holds its own
    // shared reference, so the state outlives the reset below while it is in use.
    h.walk.store(job.draw);
    if (dspl::BeginPreviewPage(job, *device, x, y)) {
      result = RenderCells(h, *device, entries, job.poster_tiles > 1 ? tile : 0);
      // Filled after the cells were played and before the page is finished, so pixels that
      // finishing leaves alone come out white. Moved after FinishBandPage, it would wipe the
      // picture.
      FillWhite(target);
      // The page and document are closed even when a cell failed or was cancelled; a failure here
      // can lower the result but not raise it.
      if (!dspl::FinishBandPage(job, *device)) result = 0;
      if (!dspl::EndBandDocument(*device)) result = 0;
      dspl::ResetCaches(*device);
    }
    if (device->object_cache) device->object_cache.reset();
    dspl::FreePreviewDevice(job);
    job.active_output = -1;
  }
  h.walk.store(std::shared_ptr<DrawState>());
  // Has to precede the restore of the flags, which removes the cancel bit.
  if (job.job_flags & kJfCancelled) result = 0;
  ReleaseRedEye(job);
  job.sheet_heap.reset();
  job.job_flags = saved_flags;
  job.job_options = saved_options;
  h.rendering.store(false);
  return result;
}

// Without fit, the rectangle's corner goes straight to RenderRect. With fit, the sheet is narrowed
// to one tile or half, the scale is made to fit the page into the rectangle, and the rectangle is
// overwritten with the page's place. The changed record fields are put back after the render,
// whether it succeeded or not.
int RenderRectEx(JCPHandle* handle, std::uint32_t page, const std::uint8_t* target, std::int32_t* rect, float scale,
                 std::int32_t fit) {
  if (!handle || !handle->job || !rect) return 0;
  if (!fit) return RenderRect(handle, page, target, rect[0], rect[1], scale);
  JobConContext& job = *handle->job;
  std::uint32_t saved_w = 0, saved_h = 0, saved_features = 0, saved_poster = 0;
  {
    std::lock_guard layout(handle->shared->layout_lock);
    saved_w = job.Get<std::uint32_t>(jr::kSheetWidth);
    saved_h = job.Get<std::uint32_t>(jr::kSheetHeight);
    saved_features = job.Get<std::uint32_t>(jr::kFeatureFlags);
    saved_poster = job.Get<std::uint32_t>(jr::kPosterFlags);
    // One tile of a poster, or one half of a two-page sheet.
    const std::uint32_t tiles = job.poster_tiles;
    const std::int64_t rx = job.Get<std::uint16_t>(jr::kResolutionX), ry = job.Get<std::uint16_t>(jr::kResolutionY);
    const bool overlap = (saved_poster & 0x6) == 0x6;
    const std::int64_t u = overlap ? rx * 196 / 360 : 0;
    std::int64_t v = overlap ? rx * 142 / 360 : (saved_poster & 0x2) ? rx * 100 / 360 : 0;
    if (saved_poster & 0x1) v += rx * 6 / 360;
    std::int64_t w = saved_w, hgt = saved_h;
    // Halves the longer side, or the width when both are equal: 5000 by 7000 becomes 5000 by 3500.
    if (tiles == 2 || (tiles <= 1 && handle->pages_per_sheet == 2)) {
      (w >= hgt ? w : hgt) /= 2;
    } else if (tiles > 1) {
      if (saved_features & 0x1000) {
        const std::int64_t tw = job.Get<std::uint32_t>(2072), th = job.Get<std::uint32_t>(2076);
        // For another orientation the two scaled sizes trade places.
        if (job.Get<std::int16_t>(jr::kOrientation) == 1)
          w = rx * tw / 360, hgt = ry * th / 360;
        else
          w = ry * th / 360, hgt = rx * tw / 360;
      } else {
        w -= u + v, hgt -= u + v;
      }
    }
    // Taking the overlaps off a small sheet can give zero or less, which would turn into a huge
    // value in the unsigned field.
    w = std::clamp<std::int64_t>(w, 1, UINT32_MAX);
    hgt = std::clamp<std::int64_t>(hgt, 1, UINT32_MAX);
    job.Set<std::uint32_t>(jr::kSheetWidth, static_cast<std::uint32_t>(w));
    job.Set<std::uint32_t>(jr::kSheetHeight, static_cast<std::uint32_t>(hgt));
    // The cell's offset on that sheet and the page size.
    JobConContext scratch;
    scratch.record = job.record;
    scratch.job_flags = job.job_flags | kJfPreview;
    scratch.poster_tiles = 1;
    scratch.pages[0] = std::make_unique<SpoolPage>();
    PlaceSheet(scratch, 1, 0);
    const auto pw = job.Get<std::int32_t>(jr::kPageWidth), ph = job.Get<std::int32_t>(jr::kPageHeight);
    const std::int64_t rw = std::int64_t{rect[2]} - rect[0], rh = std::int64_t{rect[3]} - rect[1];
    // The width decides the scale: a rectangle 600 wide for a page of 4800 multiplies it by 0.125.
    // The height serves when no width can be used, and without either the scale stays as passed.
    if (pw > 0 && rw > 0)
      scale *= static_cast<float>(rw) / static_cast<float>(pw);
    else if (ph > 0 && rh > 0)
      scale *= static_cast<float>(rh) / static_cast<float>(ph);
    auto narrow = [](std::int64_t x) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
    };
    // The corner is the negated page origin plus half the overlap, and the call below negates it
    // again. With no overlap and an origin of 120, rect[0] is -120 and the render starts at x 120.
    rect[0] = narrow(u / 2 - scratch.pages[0]->origin[0]);
    rect[1] = narrow(u / 2 - scratch.pages[0]->origin[1]);
    rect[2] = narrow(std::int64_t{rect[0]} + pw);
    rect[3] = narrow(std::int64_t{rect[1]} + ph);
    job.Set<std::uint32_t>(jr::kFeatureFlags, saved_features & ~1u);
    job.Set<std::uint32_t>(jr::kPosterFlags, saved_poster & ~4u);
  }
  const int result = RenderRect(handle, page, target, -rect[0], -rect[1], scale);
  std::lock_guard layout(handle->shared->layout_lock);
  job.Set<std::uint32_t>(jr::kSheetWidth, saved_w);
  job.Set<std::uint32_t>(jr::kSheetHeight, saved_h);
  job.Set<std::uint32_t>(jr::kFeatureFlags, saved_features);
  job.Set<std::uint32_t>(jr::kPosterFlags, saved_poster);
  return result;
}

// Sets the bit and returns without waiting; the render stops at its next test. A request made
// while nothing is rendering is dropped by the next RenderRect.
void CancelRender(JCPHandle* handle) {
  if (!handle || !handle->job) return;
  AtomicOr(handle->job->job_flags, kJfCancelled);
}

// Reports finished cells plus the part walked of the current one, as a fraction. With 4 cells, 1
// done and the walk at 500 of 1000, the result is 1500 of 4000.
int GetRenderProgress(JCPHandle* handle, std::uint32_t* progress) {
  if (!handle || !handle->job || !progress) return 0;
  JCPHandle& h = *handle;
  const std::uint32_t total_cells = h.cells_total.load();
  const std::uint32_t done_cells = std::min(h.cells_done.load(), total_cells);
  std::uint64_t unit = 1, position = 0;
  if (const std::shared_ptr<DrawState> draw = h.walk.load()) {
    unit = std::atomic_ref<std::uint64_t>(draw->walk_end).load(std::memory_order_relaxed);
    position = std::atomic_ref<std::uint64_t>(draw->walk_position).load(std::memory_order_relaxed);
    // An end of 0 means there is no length to measure against yet; 1 keeps the total from becoming
    // zero.
    if (unit == 0) unit = 1;
    position = std::min(position, unit);
  }
  while (unit > 4096) unit /= 2, position /= 2;
  std::lock_guard lock(h.progress_lock);
  if (total_cells == 0) {
    progress[0] = h.reported[0], progress[1] = h.reported[1];
    return h.reported[1] != 0;
  }
  // The unit was halved down to 4096 at most, together with the position, which keeps the cross
  // products below small while hardly changing the ratio.
  const std::uint64_t total = std::uint64_t{total_cells} * unit;
  std::uint64_t done = std::uint64_t{done_cells} * unit + (done_cells < total_cells ? position : 0);
  done = std::min(done, total);
  // Only a ratio not smaller than the last one is reported.
  const bool forward =
      h.reported[1] == 0 || done * std::uint64_t{h.reported[1]} >= std::uint64_t{h.reported[0]} * total;
  // Ratios are compared by cross multiplication, so a changed unit does no harm: after 1 of 4,
  // 1000 of 4000 is equal and accepted, while 900 of 4000 is held back and the old pair is
  // returned.
  if (forward && total <= UINT32_MAX) {
    h.reported[0] = static_cast<std::uint32_t>(done);
    h.reported[1] = static_cast<std::uint32_t>(total);
  }
  progress[0] = h.reported[0], progress[1] = h.reported[1];
  return h.reported[1] != 0;
}

}  // namespace zel::jc::preview
