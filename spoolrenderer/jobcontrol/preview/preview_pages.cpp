// Sheet geometry, page-print and watermark switches of the analysed pages.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/preview/preview.h"
#include "spoolrenderer/jobcontrol/preview/preview_internal.h"
#include "spoolrenderer/jobcontrol/records/placement.h"

namespace zel::jc::preview {

namespace {

bool Bit(std::uint32_t v, unsigned b) { return (v >> b) & 1u; }

// Sums of record values wrap as the record's 32-bit fields do.
using W = std::int64_t;
// Going through unsigned makes a sum outside the 32-bit range wrap instead of saturating:
// 2147483647 + 1 becomes -2147483648.
std::int32_t N(W v) { return static_cast<std::int32_t>(static_cast<std::uint64_t>(v)); }
// Negates in 64 bits, so the smallest 32-bit value does not overflow on the way; N then wraps it
// back to itself, which leaves that one result negative.
std::int32_t Magnitude(std::int32_t v) { return N(v < 0 ? -W{v} : W{v}); }

// Scales amounts counted in 1/360 units by the resolution. The product is formed in 64 bits before
// the division and the fraction is dropped: resolution 600 and amount 142 give 236.
std::int32_t Inch360(std::uint32_t resolution, std::int32_t amount) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(resolution) * amount / 360);
}

bool TwoUpNup(const JobConContext& job) {
  return (job.Get<std::uint16_t>(jr::kLayoutFlags) & 0x8) && job.Get<std::int16_t>(jr::kNupKind) == 2;
}

}  // namespace

// A range that ends beyond the settings block is refused before the file is opened. A short read
// counts as failure, and by then the buffer may already hold part of the bytes.
bool ReadHead(const std::filesystem::path& file, std::size_t offset, void* out, std::size_t size) {
  if (offset + size > kPageHeadSize) return false;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = pread(fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
  close(fd);
  return ok;
}

// The file is opened without a create flag, so a missing page file is a failure and is not made
// anew. An error from close also counts, because a delayed write error can surface there.
bool WriteHead(const std::filesystem::path& file, std::size_t offset, const void* data, std::size_t size) {
  if (offset + size > kPageHeadSize) return false;
  const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = pwrite(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
  if (close(fd) != 0) ok = false;
  return ok;
}

// Builds the geometry in numbered stages, where later ones rely on earlier ones: the orientation
// bits steer the margin swap, and the margins feed the size and the cells. A page without index
// entries still gets a full record and returns 1; 0 is kept for unusable arguments.
int GetPageData(JCPHandle* handle, std::uint32_t n, SheetRecord* out, std::int32_t* binding) {
  if (!handle || !handle->job || !out || handle->pages_per_sheet == 0) return 0;
  JCPHandle& h = *handle;
  JobConContext& job = *h.job;
  std::uint32_t t = 0;
  std::vector<IndexEntry> entries;
  // Starting from the page's own number gives a blank or unlisted page, which has no count to
  // read, the parity of its position.
  std::int32_t counter = static_cast<std::int32_t>(n);
  {
    // The lock keeps the index and the page file from changing between the lookup and the read of
    // the count.
    std::lock_guard lock(h.shared->file_lock);
    entries = EntriesOf(*h.shared, n, &t);
    if (!entries.empty() && !entries[0].blank)
      ReadHead(PagePath(*h.shared, entries[0].name), kHeadPrintedCount, &counter, 4);
  }
  const auto layout = job.Get<std::uint16_t>(jr::kLayoutFlags);
  const auto features = job.Get<std::uint32_t>(jr::kFeatureFlags);
  const auto switches = job.Get<std::uint32_t>(jr::kJobSwitches);
  const auto poster_flags = job.Get<std::uint32_t>(jr::kPosterFlags);
  const auto side = job.Get<std::int16_t>(jr::kBindingSideB);
  const auto side2 = job.Get<std::int16_t>(jr::kBindingSideA);
  const bool two_up = TwoUpNup(job);
  const bool landscape = h.sheet_orientation == 2;
  const bool even = n % 2 == 0;
  const bool counter_odd = counter % 2 != 0;
  const std::uint32_t rx = job.Get<std::uint16_t>(jr::kResolutionX);
  std::int32_t margin_m = 0;
  {
    std::int32_t x = 0;
    if (!entries.empty() && !entries[0].blank)
      ReadHead(PagePath(*h.shared, entries[0].name), kHeadBindingOffset, &x, 4);
    // SetPagePrint may store the offset negated, so the sign is dropped here and the side is
    // worked out again below from page parity and binding side.
    margin_m = Magnitude(x);
  }
  std::memset(out, 0, sizeof *out);
  // 1. Orientation bits.
  std::uint32_t r = (layout & 0x10) ? 2 : 0;
  // With this feature, orientation follows the count of printed pages and replaces the bit taken
  // from the layout. For orientation value 1, an even count sets bit 2 and an odd count clears it.
  if (Bit(features, 23)) {
    const bool one = (job.Get<std::int16_t>(jr::kOrientation) == 1) != counter_odd;
    r = (r & ~2u) | ((one && !entries.empty()) ? 2u : 0u);
  }
  // The two flips cancel out when both apply, so the mirrored layout (0x2000) leaves bit 2 as it
  // was on a portrait sheet that is not a two-tile poster.
  if (layout & 0x40) {
    r |= 4;
    if (!landscape && job.poster_tiles != 2) r ^= 2;
    if (layout & 0x2000) r ^= 2;
  }
  if (landscape) r = (r | 1) ^ 2;
  // Flips both low bits after the landscape step. Bit 1 therefore ends up set when exactly one of
  // landscape and two pages per sheet holds, and the tests below depend on that.
  if (h.pages_per_sheet == 2) r ^= 3;
  // Switch 12 takes the decision away from the page side: switch 13 alone then says whether to
  // flip. Otherwise the flip is for back sides, told by the page number or, with feature 23, by
  // the printed count.
  if (Bit(switches, 12)) {
    if (Bit(switches, 13)) r ^= 2;
  } else if ((even && (layout & 0x4) && !Bit(features, 23)) || (Bit(features, 23) && !counter_odd)) {
    if (!two_up) {
      // Flips when bit 1 and "binding on side 1" disagree with a plain turn: bit 1 set with
      // another side, or clear with side 1. The two-up branch makes the like test on the other
      // side field, against value 3.
      if (((r & 1) && side != 1) || (!(r & 1) && side == 1)) r ^= 2;
    } else if ((!(r & 1) && side2 == 3) || ((r & 1) && side2 != 3)) {
      r ^= 2;
    }
  }
  out->orientation_bits = static_cast<std::int32_t>(r);
  // 2. Margins, with the binding margin on its side.
  std::copy(std::begin(h.sheet_margins), std::end(h.sheet_margins), out->margin);
  // Margins are ordered left, top, right, bottom. On even pages the pair across the binding is
  // swapped, so the back of a sheet mirrors its front; two-up sheets take their binding shift in
  // stage 5 instead.
  if ((layout & 0x4) && !two_up) {
    if (even && !(r & 1) && side == 1) std::swap(out->margin[1], out->margin[3]);
    if (even && (r & 1) && side != 1) std::swap(out->margin[0], out->margin[2]);
    if (Bit(features, 24)) {
      const bool one_or_four = h.pages_per_sheet != 2;
      if (((side == 0 || side == 2) && (landscape ? one_or_four : !one_or_four)) ||
          (side == 1 && (landscape ? !one_or_four : one_or_four)))
        r ^= 2;
      out->orientation_bits = static_cast<std::int32_t>(r);
    }
    // The count replaces the page number when feature 23 is on and the two differ, as after an
    // earlier page was switched off.
    const bool by_counter = Bit(features, 23) && counter != static_cast<std::int32_t>(n);
    const bool odd = by_counter ? counter_odd : !even;
    // Side 0 binds odd pages left and even pages right, side 1 top and bottom, other values right
    // and left. With side 0, page 3 widens margin[0]; if its count is 2, it widens margin[2].
    const int index = side == 0 ? (odd ? 0 : 2) : side == 1 ? (odd ? 1 : 3) : (odd ? 2 : 0);
    if (by_counter) {
      out->margin[index] = N(W{out->margin[index]} + margin_m);
    } else {
      const int page_index = side == 0 ? (even ? 2 : 0) : side == 1 ? (even ? 3 : 1) : (even ? 0 : 2);
      out->margin[page_index] = N(W{out->margin[page_index]} + margin_m);
    }
  }
  // 3. Sheet size.
  {
    // RenderRectEx rewrites width and height under this lock, so the pair cannot be read half
    // changed. The size uses the sheet's own margins and not out->margin, so the binding margin
    // does not enlarge the sheet.
    std::lock_guard layout_lock(h.shared->layout_lock);
    out->width = N(W{h.sheet_margins[0]} + h.sheet_margins[2] + job.Get<std::int32_t>(jr::kSheetWidth));
    out->height = N(W{h.sheet_margins[1]} + h.sheet_margins[3] + job.Get<std::int32_t>(jr::kSheetHeight));
  }
  if (h.sheet_length != 0) {
    if (h.pages_per_sheet == 2 || job.poster_tiles == 2)
      out->height = h.sheet_length;
    else
      out->width = h.sheet_length;
  }
  // Runs after the sheet length, so for these features it also replaces a height set from that
  // length.
  if (Bit(features, 22) || Bit(features, 25)) out->height = landscape ? job.ui_margins[4] : job.ui_margins[5];
  // 4. Binding margins of posters.
  if ((poster_flags & 0x6) == 0x6) {
    // At a resolution of 600 these come to 236 and 163.
    out->binding_margin[0] = Inch360(rx, 142);
    out->binding_margin[1] = Inch360(rx, 98);
  }
  // 5. Cells placed as the sheet replay places them.
  const bool poster = job.poster_tiles > 1;
  std::int32_t tile_dx = 0, tile_dy = 0;
  // Tiles and poster cells measure the job's sheet, inside the margins.
  const auto job_w = job.Get<std::int32_t>(jr::kSheetWidth), job_h = job.Get<std::int32_t>(jr::kSheetHeight);
  if (poster) {
    // u and v are what neighbouring tiles share, and are taken off the step from one tile to the
    // next. At 600 with both flags, u is 326 and v is 236, or 246 with the extra 6 units.
    const std::int32_t u = (poster_flags & 0x6) == 0x6 ? Inch360(rx, 196) : 0;
    std::int32_t v = (poster_flags & 0x6) == 0x6 ? Inch360(rx, 142) : (poster_flags & 0x2) ? Inch360(rx, 100) : 0;
    if (poster_flags & 0x1) v += Inch360(rx, 6);
    // Two tiles split along one axis, the shorter side of the job's sheet; tile 0 keeps a zero
    // shift.
    if (job.poster_tiles == 2) {
      if (t == 1) {
        if (job_h < job_w)
          tile_dy = N(W{job_h} - u - v);
        else
          tile_dx = N(W{job_w} - u - v);
      }
    } else {
      // Larger posters are treated as a square grid numbered row by row. With 9 tiles the side is
      // 3, so tile 5 lies in column 2, row 1 and is shifted by two steps across and one down.
      const auto w = static_cast<std::uint32_t>(std::lround(std::sqrt(static_cast<double>(job.poster_tiles))));
      tile_dx = N((W{job_w} - u - v) * W{t % w});
      tile_dy = N((W{job_h} - u - v) * W{t / w});
    }
  }
  {
    // PlaceSheet fills in the origin and clip of the pages in its context. Running it on a scratch
    // context with fresh pages leaves the job's own pages as they are.
    JobConContext scratch;
    scratch.record = job.record;
    scratch.job_flags = job.job_flags | kJfPreview;
    scratch.poster_tiles = job.poster_tiles;
    scratch.ui_margins = job.ui_margins;
    for (std::uint32_t i = 0; i < h.pages_per_sheet && i < 4; ++i) scratch.pages[i] = std::make_unique<SpoolPage>();
    PlaceSheet(scratch, h.pages_per_sheet, poster ? t : 0);
    const std::int32_t pw = job.Get<std::int32_t>(jr::kPageWidth), ph = job.Get<std::int32_t>(jr::kPageHeight);
    for (std::uint32_t i = 0; i < h.pages_per_sheet && i < 4; ++i) {
      const SpoolPage& p = *scratch.pages[i];
      std::int32_t* place = out->image_place[i];
      std::int32_t* box = out->cell_box[i];
      place[1] = N(W{p.origin[1]} + out->margin[1] - tile_dy);
      place[3] = N(W{place[1]} + ph);
      if (layout & 0x2000) {
        // A mirrored layout measures from the right edge, so the right side is found first, the
        // left follows from the page width, and the tile shift changes sign.
        place[2] = N(W{h.sheet_margins[0]} + h.sheet_margins[2] - out->margin[2] - p.origin[0] + out->width + tile_dx);
        place[0] = N(W{place[2]} - pw);
      } else {
        place[0] = N(W{out->margin[0]} + p.origin[0] - tile_dx);
        place[2] = N(W{place[0]} + pw);
      }
      if (poster) {
        box[0] = out->margin[0], box[1] = out->margin[1];
        box[2] = N(W{out->margin[0]} + job_w), box[3] = N(W{out->margin[1]} + job_h);
      } else {
        // The clip is relative to the cell's origin, so the origin and the margin are added to
        // bring it to sheet coordinates.
        box[0] = N(W{p.clip[0]} + p.origin[0] + out->margin[0]);
        box[1] = N(W{p.clip[1]} + p.origin[1] + out->margin[1]);
        box[2] = N(W{p.clip[2]} + p.origin[0] + out->margin[0]);
        box[3] = N(W{p.clip[3]} + p.origin[1] + out->margin[1]);
        if (layout & 0x2000) {
          // Mirroring exchanges the edges, so both are computed before either is stored. With
          // width 5000, a box from 100 to 2400 becomes 2600 to 4900.
          const std::int32_t l = N(W{out->width} - box[2]), rr = N(W{out->width} - box[0]);
          box[0] = l, box[2] = rr;
        }
      }
      // In a two-up layout the second cell moves away from the first by the binding margin, along
      // x for sides 0 and 1 and along y otherwise. Box and image shift together, so the clip still
      // fits the picture.
      if (i == 1 && two_up) {
        const W m = (layout & 0x2000) ? -W{margin_m} : W{margin_m};
        const int a = (side2 == 0 || side2 == 1) ? 0 : 1;
        for (std::int32_t* v : {&box[a], &box[a + 2], &place[a], &place[a + 2]}) *v = N(*v + m);
      }
    }
  }
  // 6. The first cell of a blank page is empty; the print flag.
  if (!entries.empty() && entries[0].blank) std::fill(std::begin(out->cell_box[0]), std::end(out->cell_box[0]), 0);
  // A poster takes the bit of its own tile: mask 5 prints tiles 0 and 2 but not tile 1. Other
  // sheets report 1 here; their switch is read with GetPagePrint.
  out->print_flag = poster ? static_cast<std::int32_t>(Bit(job.Get<std::uint32_t>(jr::kPosterTileMask), t)) : 1;
  // 7. Binding offset.
  if (binding) {
    std::fill(binding, binding + 4, 0);
    const bool none = ((layout & 0x1) && !(layout & 0x2)) || two_up;
    if (!none) {
      // The difference is negative when the binding margin lies right or bottom: a sheet margin of
      // 100 grown to 340 gives -240. Mirrored layouts replace the x value with the plain margin or
      // 0.
      binding[0] = N(W{h.sheet_margins[2]} - out->margin[2]);
      binding[1] = N(W{h.sheet_margins[3]} - out->margin[3]);
      if (layout & 0x2000) {
        const bool by_counter = Bit(features, 23) && counter != static_cast<std::int32_t>(n);
        const bool odd = by_counter ? counter_odd : !even;
        binding[0] = (side == 0 && odd) || (side == 2 && !odd) ? margin_m : 0;
      }
    }
  }
  return 1;
}

// Answers from the first listed page that has a file, since SetWatermark gives the listed files
// the same record. Both reads finish before the caller's buffer is touched, so a failure leaves it
// unchanged.
int GetWatermark(JCPHandle* handle, std::uint8_t* record) {
  if (!handle || !handle->job || !record) return 0;
  std::lock_guard lock(handle->shared->file_lock);
  for (const IndexEntry& e : ReadIndex(*handle->shared)) {
    if (e.name.empty()) continue;
    std::uint8_t block[kWatermarkRecordSize];
    std::int32_t present = 0;
    const auto file = PagePath(*handle->shared, e.name);
    if (!ReadHead(file, kHeadWatermark, block, sizeof block) || !ReadHead(file, kHeadWatermarkFlag, &present, 4))
      return 0;
    std::memcpy(record, block, sizeof block);
    // Without a watermark the rest of the record is still returned, but its leading 16-bit id is
    // forced to -1, the same mark SetWatermark takes as "none".
    if (present != 1) {
      const std::int16_t none = -1;
      std::memcpy(record, &none, 2);
    }
    return 1;
  }
  return 0;
}

int SetWatermark(JCPHandle* handle, const std::uint8_t* record) {
  if (!handle || !handle->job || !record) return 0;
  std::lock_guard lock(handle->shared->file_lock);
  const std::int16_t id = Rd<std::int16_t>(record);
  const std::int32_t present = id == -1 ? 0 : 1;
  std::u16string last;
  int result = 0;
  for (const IndexEntry& e : ReadIndex(*handle->shared)) {
    // Neighbouring entries with one name share a file, which needs a single write.
    if (e.name.empty() || e.name == last) continue;
    last = e.name;
    const auto file = PagePath(*handle->shared, e.name);
    if (!WriteHead(file, kHeadWatermark, record, kWatermarkRecordSize) ||
        !WriteHead(file, kHeadWatermarkFlag, &present, 4))
      return 0;
    result = 1;
  }
  return result;
}

// Reads the first cell's file to speak for the sheet; SetPagePrint keeps the cells' files alike by
// writing to them all.
int GetPagePrint(JCPHandle* handle, std::uint32_t page, std::int32_t* flag) {
  if (!handle || !handle->job || !flag) return 0;
  std::lock_guard lock(handle->shared->file_lock);
  std::uint32_t tile = 0;
  const auto entries = EntriesOf(*handle->shared, page, &tile);
  if (entries.empty() || entries[0].name.empty()) return 0;
  std::uint32_t mask = 0;
  if (!ReadHead(PagePath(*handle->shared, entries[0].name), kHeadPrintMask, &mask, 4)) return 0;
  *flag = static_cast<std::int32_t>((mask >> (tile & 31)) & 1u);
  return 1;
}

// Holds the file lock throughout, so it waits for a running render, which holds the same lock.
// Setting a state that is already in place returns 1 without a write.
int SetPagePrint(JCPHandle* handle, std::uint32_t page, std::int32_t flag) {
  if (!handle || !handle->job) return 0;
  JobConContext& job = *handle->job;
  std::lock_guard lock(handle->shared->file_lock);
  std::uint32_t tile = 0;
  const auto entries = EntriesOf(*handle->shared, page, &tile);
  if (entries.empty()) return 0;
  bool changed = false;
  for (const IndexEntry& e : entries) {
    if (e.name.empty()) continue;
    const auto file = PagePath(*handle->shared, e.name);
    std::uint32_t mask = 0;
    if (!ReadHead(file, kHeadPrintMask, &mask, 4)) return 0;
    const std::uint32_t bit = 1u << (tile & 31);
    const std::uint32_t next = flag ? (mask | bit) : (mask & ~bit);
    // An unchanged mask must not count as a change, or a repeated call with the same flag would
    // move the counters below a second time.
    if (next == mask) continue;
    if (!WriteHead(file, kHeadPrintMask, &next, 4)) return 0;
    changed = true;
  }
  if (!changed || !(job.Get<std::uint32_t>(jr::kFeatureFlags) & (1u << 23))) return 1;
  // Printed-page counters and binding offsets of the pages from here on.
  const auto layout = job.Get<std::uint16_t>(jr::kLayoutFlags);
  const auto side = job.Get<std::int16_t>(jr::kBindingSideB);
  const bool parity13 = layout & 0x2000;
  std::u16string last;
  for (const IndexEntry& e : ReadIndex(*handle->shared)) {
    // The switched page itself is included. Skipping neighbouring repeats matters here, because a
    // file visited twice would have its count moved by two.
    if (e.page < page || e.name.empty() || e.name == last) continue;
    last = e.name;
    const auto file = PagePath(*handle->shared, e.name);
    std::int32_t counter = 0, offset = 0;
    if (!ReadHead(file, kHeadPrintedCount, &counter, 4) || !ReadHead(file, kHeadBindingOffset, &offset, 4)) return 0;
    const std::int32_t margin = Magnitude(offset);
    counter = N(W{counter} + (flag ? 1 : -1));
    // Comparing with 0 and not with 1 keeps the parity right for a negative count, whose remainder
    // is -1.
    const bool odd = counter % 2 != 0;
    bool on = false;
    if (side == 0)
      on = odd != parity13;
    else if (side == 1)
      on = odd;
    else if (side == 2)
      on = odd == parity13;
    std::int32_t value = on ? margin : 0;
    // Off the binding side, the offset is stored negated unless the layout rules it out, the same
    // condition under which GetPageData reports none. With side 0, no mirroring and margin 240, a
    // count going from 5 to 4 turns the value into -240.
    if (!on && (!(layout & 0x1) || (layout & 0x2)) && !TwoUpNup(job)) value = N(W{value} - margin);
    if (!WriteHead(file, kHeadPrintedCount, &counter, 4) || !WriteHead(file, kHeadBindingOffset, &value, 4)) return 0;
  }
  return 1;
}

}  // namespace zel::jc::preview
