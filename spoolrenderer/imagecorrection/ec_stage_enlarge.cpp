// The enlargement stages: by 2 through the separable kernels, by 3 through
// the edge-directed ones. Each kernel call makes f target lines at once from
// a window of source rows.
#include <algorithm>
#include <cstring>
#include <new>

#include "spoolrenderer/imagecorrection/ec_chain.h"
#include "spoolrenderer/imagecorrection/ec_zoom.h"

namespace {

// Pulls source lines from a producer stage, keeps a sliding window of them and hands out enlarged
// lines one at a time. Create builds the stage, ECStage_SetProducer links the producer, and
// SetRegion must accept a target rectangle before FirstLine fills the window and NextLine moves it
// down. One structure serves both factors, which differ in margin, window size, kernel and column
// offsets, and the exported functions are thin entries into the shared ones. Two mapping functions
// convert rectangles between target and source coordinates.
struct EnlargeStage {
  ECStageHead head;
  int32_t factor;
  int32_t margin;  // source columns and rows the kernel reads before x0, y0
  int32_t window_rows;
  int32_t out_width, out_height, out_bpp;
  int32_t src_width, src_height;
  int32_t off2, off1, off0;
  ECZoomKernel kernel;
  const int32_t* tables[4];
  // Owned by the stage, one buffer per target line of a kernel call; factor 2 leaves the third
  // null.
  uint8_t* out[3];
  // Borrowed from the producer, which must keep window_rows lines intact at a time.
  const uint8_t* window[5];
  // Byte offsets into a window line of the neighbouring columns around sx0.
  int32_t offsets[5];
  int32_t region_ok;
  int32_t sx0, sy0, sx1;
  // phase and column_phase skip the part of the first enlarged cell that lies before y0 and x0;
  // counter is the next target row, counted from the top of that cell.
  int32_t phase, column_phase, wanted, counter;
  int32_t px0, py0, px1, py1;
};

int Release(void* stage) {
  auto* s = static_cast<EnlargeStage*>(stage);
  int rc = EC_OK;
  // Each stage releases its own producer, so releasing the last stage takes down the chain behind
  // it. When Create gives up early no producer is linked and this is skipped.
  if (s->head.producer && s->head.producer_ops.release) rc = s->head.producer_ops.release(s->head.producer);
  for (uint8_t*& line : s->out) {
    if (line && ECMem_GlobalFree(line) != 0) rc = EC_ERR_RELEASE;
    line = nullptr;
  }
  // The block goes last because the fields above are read from it. A failed free replaces an error
  // reported by the producer.
  if (ECMem_GlobalFree(s) != 0) rc = EC_ERR_RELEASE;
  return rc;
}

int SetRegion(void* stage, int x0, int y0, int x1, int y1) {
  auto* s = static_cast<EnlargeStage*>(stage);
  const int f = s->factor;
  // Cleared first, so that after a refused rectangle FirstLine and NextLine refuse as well instead
  // of working on an older region.
  s->region_ok = 0;
  // Lines are as wide as the enlarged image plus a small spare.
  const int64_t reach = static_cast<int64_t>(s->src_width) * f;
  if (x1 < x0 || y1 < y0 || x0 < 0 || y0 < 0 || x1 >= reach || y1 >= static_cast<int64_t>(s->src_height) * f)
    return EC_ERR_REFUSED;
  // The kernel starts on whole source cells. With factor 3, x0 = 7 and y0 = 4 give sx0 = 2 and sy0
  // = 1, so output begins at target column 6 and row 3, and both phases skip one pixel or row.
  s->sx0 = x0 / f;
  s->sy0 = y0 / f;
  // Factor 3 runs one source column further: x1 = 8 lies in source column 2, but sx1 becomes 3.
  s->sx1 = f == 3 ? x1 / f + 1 : x1 / f;
  s->phase = y0 % f;
  s->column_phase = (x0 % f) * s->out_bpp;
  s->wanted = y1 - y0 + 1;
  s->px0 = std::max(x0 / f - s->margin, 0);
  s->py0 = std::max(y0 / f - s->margin, 0);
  s->px1 = std::min(x1 / f + 3, s->src_width - 1);
  s->py1 = std::min(y1 / f + 2, s->src_height - 1);
  if (f == 2) {
    const int32_t last = s->src_width - 1;
    for (int i = 0; i < 4; ++i) {
      // Columns outside the image fall back to the edge column. sx0 = 5 gives px0 = 4 and offsets
      // 0, 3, 6, 9; sx0 = 0 gives 0, 0, 3, 6.
      const int32_t col = std::clamp(s->sx0 - 1 + i, 0, last);
      s->offsets[i] = (col - s->px0) * 3;
    }
  } else {
    // The left edge repeats the first column. On the right the two columns
    // are clamped to the image only (past its last column the line holds
    // the repeated last pixel): a region one source column wide gets the
    // same neighbours as a wider one.
    const int32_t c = std::min(s->sx0, 2);
    const int32_t last = s->src_width - 1;
    // With a margin of 2, c equals sx0 - px0. sx0 = 5 gives px0 = 3 and offsets 0, 3, 6, 9, 12;
    // sx0 = 0 gives 0, 0, 0, 3, 6.
    s->offsets[0] = 0;
    s->offsets[1] = c >= 1 ? 3 * (c - 1) : 0;
    s->offsets[2] = 3 * c;
    s->offsets[3] = 3 * (std::min(s->sx0 + 1, last) - s->px0);
    s->offsets[4] = 3 * (std::min(s->sx0 + 2, last) - s->px0);
  }
  s->region_ok = 1;
  if (!s->head.producer_ops.set_region) return EC_OK;
  return s->head.producer_ops.set_region(s->head.producer, s->px0, s->py0, s->px1, s->py1);
}

// One source column fills factor * out_bpp bytes of a target line, for example 6 with factor 2 and
// 3-byte pixels.
void RunKernel(EnlargeStage* s, uint8_t* const* out) {
  s->kernel(s->sx1 - s->sx0 + 1, s->sx0, s->sx1, s->window, s->offsets, s->sx0, s->sx1, out, s->factor,
            s->factor * s->out_bpp, s->out_bpp, s->off2, s->off1, s->off0, s->tables);
}

// Output rows for one kernel call of the edge stage: rows outside the wanted
// ones are skipped.
void EdgeRows(EnlargeStage* s, int32_t first, int32_t remaining, uint8_t* rows[3]) {
  // With y0 = 4 and y1 = 5, first = 1 and remaining = 2, so row 0 is null and rows 1 and 2 are
  // made.
  for (int r = 0; r < 3; ++r) rows[r] = (r >= first && r - first < remaining) ? s->out[r] : nullptr;
}

// Fills the window so that slot `margin` holds source row sy0. Factor 3 with sy0 = 1 has one row
// missing above, so the slots hold rows 0, 0, 1, 2, 3.
int FetchFirst(EnlargeStage* s) {
  uint8_t* line = nullptr;
  auto& ops = s->head.producer_ops;
  int rc = ops.first_line(s->head.producer, &line, nullptr);
  if (rc != EC_OK) return rc;
  s->window[0] = line;
  int slot = 1;
  // Rows above the image repeat the first row.
  for (int32_t missing = s->margin - s->sy0; missing > 0 && slot < s->window_rows; --missing) s->window[slot++] = line;
  // Rows below the image are not repeated here. The producer is asked for them too, so its
  // next_line has to go on answering after the last row of its region.
  for (; slot < s->window_rows; ++slot) {
    rc = ops.next_line(s->head.producer, &line, nullptr);
    if (rc != EC_OK) return rc;
    s->window[slot] = line;
  }
  return EC_OK;
}

int FirstLine(void* stage, uint8_t** line, int32_t** int_line) {
  auto* s = static_cast<EnlargeStage*>(stage);
  if (int_line) *int_line = nullptr;
  if (!s->region_ok) {
    // Even a refused call gives the caller a pointer to a real buffer.
    if (line) *line = s->out[0];
    return EC_ERR_REFUSED;
  }
  const int rc = FetchFirst(s);
  if (rc != EC_OK) return rc;
  if (s->factor == 3) {
    uint8_t* rows[3];
    EdgeRows(s, s->phase, s->wanted, rows);
    RunKernel(s, rows);
  } else {
    RunKernel(s, s->out);
  }
  // Starts at the phase rather than 0, so rows of the first cell above y0 are passed over and the
  // next kernel call falls on a cell boundary.
  s->counter = s->phase;
  if (line) *line = s->out[s->counter % s->factor] + s->column_phase;
  s->counter += 1;
  return EC_OK;
}

int NextLine(void* stage, uint8_t** line, int32_t** int_line) {
  auto* s = static_cast<EnlargeStage*>(stage);
  if (int_line) *int_line = nullptr;
  if (!s->region_ok) {
    if (line) *line = s->out[0];
    return EC_ERR_REFUSED;
  }
  const int32_t k = s->counter;
  // A multiple of the factor means the lines of the last kernel call are used up and the window
  // must move down one source row. In between, lines come straight from the buffers.
  if (k % s->factor == 0) {
    for (int i = 0; i + 1 < s->window_rows; ++i) s->window[i] = s->window[i + 1];
    uint8_t* fresh = nullptr;
    const int rc = s->head.producer_ops.next_line(s->head.producer, &fresh, nullptr);
    if (rc != EC_OK) return rc;
    s->window[s->window_rows - 1] = fresh;
    if (s->factor == 3) {
      uint8_t* rows[3];
      // wanted + phase is the counter value just past the last row. For y0 = 4 and y1 = 9 that is
      // 7: at k = 3 four rows remain and three are made, at k = 6 one remains and rows 1 and 2 are
      // skipped.
      EdgeRows(s, 0, s->wanted + s->phase - k, rows);
      RunKernel(s, rows);
    } else {
      RunKernel(s, s->out);
    }
  }
  if (line) *line = s->out[k % s->factor] + s->column_phase;
  s->counter += 1;
  return EC_OK;
}

// Widens a target rectangle to the source pixels its kernels read, clamped to the image. With
// factor 2 and a source 100 wide, columns 10 to 19 become 4 to 12: 5 - 1 on the left, 9 + 3 on the
// right.
int MapToProducer(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  auto* s = static_cast<EnlargeStage*>(stage);
  if (!x0 || !y0 || !x1 || !y1) return EC_ERR_RELEASE;
  const int f = s->factor;
  const int32_t last_col = s->src_width - 1;
  const int32_t last_row = s->src_height - 1;
  const int32_t left = std::max(*x0 / f - s->margin, 0);
  const int32_t top = std::max(*y0 / f - s->margin, 0);
  int32_t right = *x1 / f + 1 == last_col ? *x1 / f + 2 : *x1 / f + 3;
  int32_t bottom = *y1 / f + 2 == s->src_height ? *y1 / f + 2 : *y1 / f + 3;
  right = std::min(right, last_col);
  bottom = std::min(bottom, last_row);
  *x0 = left, *y0 = top, *x1 = right, *y1 = bottom;
  return 0;
}

int MapFromProducer(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  auto* s = static_cast<EnlargeStage*>(stage);
  if (!x0 || !y0 || !x1 || !y1) return EC_ERR_RELEASE;
  // The producer converts first, so the rectangle is in this stage's source coordinates before the
  // arithmetic below.
  if (s->head.producer_ops.map_from_producer &&
      s->head.producer_ops.map_from_producer(s->head.producer, x0, y0, x1, y1) != 0)
    return EC_ERR_RELEASE;
  const int f = s->factor, m = s->margin;
  const int32_t px0 = *x0, py0 = *y0, px1 = *x1, py1 = *y1;
  // Example for the result below: with factor 2, source columns 4 to 12 leave 5 to 10 usable,
  // which are target columns 10 to 21. Once the last source column is usable, the end comes from
  // out_width instead.
  const int32_t last_col = s->src_width - 1;
  const int32_t last_row = s->src_height - 1;
  // The first usable source column is px0 + m and the last px1 - 2, as the kernel needs neighbours
  // on both sides. px0 may be negative by up to the margin; a rectangle with no usable column or
  // row is refused.
  if (px0 + m < 0 || py0 + m < 0 || px1 - 2 > last_col || py1 - 2 > last_row || px1 - 2 < px0 + m ||
      py1 - 2 < py0 + m)
    return EC_ERR_RELEASE;
  *x0 = (px0 + m) * f;
  *y0 = (py0 + m) * f;
  *x1 = px1 - 2 >= last_col ? s->out_width - 1 : (px1 - 1) * f - 1;
  *y1 = py1 - 2 >= last_row ? s->out_height - 1 : (py1 - 1) * f - 1;
  return 0;
}

int Create(ECHandle* handle, int factor, void** result, ECStageOps* ops) {
  if (!result) return EC_ERR_NULL_POINTER;
  *result = nullptr;
  if (!handle) return EC_ERR_NULL_HANDLE;
  void* block = ECMem_GlobalAlloc(sizeof(EnlargeStage), 1);
  if (!block) return EC_ERR_NO_MEMORY;
  auto* s = new (block) EnlargeStage{};
  s->head.self = static_cast<uint8_t*>(block) - EC_GLOBAL_HEADER;
  s->head.handle = handle;
  s->factor = factor;
  s->margin = factor == 2 ? 1 : 2;
  s->window_rows = factor == 2 ? 4 : 5;
  s->out_width = handle->working.width;
  s->out_height = handle->working.height;
  s->src_width = handle->source.width;
  s->src_height = handle->source.height;
  // Has to run before the buffer size is worked out, which depends on out_bpp.
  ECZoom_GetChannelOffsets(handle->target.kind, &s->off2, &s->off1, &s->off0, &s->out_bpp);
  // Computed in 64 bits so that a wide image cannot wrap; a size beyond the int32 range ends as
  // out of memory. The 20 spare pixels leave room past the image's last column.
  const int64_t bytes = (static_cast<int64_t>(std::max(s->out_width, 0)) + 20) * s->out_bpp;
  bool ok = bytes <= 0x7FFFFFFF;
  for (int i = 0; ok && i < factor; ++i) {
    s->out[i] = static_cast<uint8_t*>(ECMem_GlobalAlloc(static_cast<uint32_t>(bytes), 1));
    ok = s->out[i] != nullptr;
  }
  if (!ok) {
    // Works on a half-built stage because the structure was zeroed: missing buffers and the
    // producer are null and are skipped.
    Release(s);
    return EC_ERR_NO_MEMORY;
  }
  s->kernel = factor == 2 ? ECZoom_SeparableKernel(handle->interp_kind) : ECZoom_EdgeKernel(handle->interp_kind);
  // The stage keeps these table pointers but Release does not free them.
  const int rc = EC_MakeZoomTables(handle, factor, s->tables);
  if (rc != 0) {
    Release(s);
    return rc;
  }
  if (ops)
    *ops = factor == 2 ? ECStageOps{ECZoom_SeparableSetRegion, ECZoom_SeparableFirstRow, ECZoom_SeparableNextRow,
                                    ECZoom_SeparableClose, ECZoom_SeparableMapRegion, ECZoom_SeparableUnmapRegion}
                       : ECStageOps{ECZoom_EdgeSetRegion, ECZoom_EdgeFirstRow, ECZoom_EdgeNextRow, ECZoom_EdgeClose,
                                    ECZoom_EdgeMapRegion, ECZoom_EdgeUnmapRegion};
  *result = s;
  return EC_OK;
}

}  // namespace

extern "C" {

// The row drivers of the two stages share one implementation.
int ECZoom_SeparableSetRegion(void* stage, int x0, int y0, int x1, int y1) { return SetRegion(stage, x0, y0, x1, y1); }
int ECZoom_SeparableFirstRow(void* stage, uint8_t** line, int32_t** int_line) { return FirstLine(stage, line, int_line); }
int ECZoom_SeparableNextRow(void* stage, uint8_t** line, int32_t** int_line) { return NextLine(stage, line, int_line); }
int ECZoom_SeparableClose(void* stage) { return Release(stage); }
int ECZoom_SeparableMapRegion(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  return MapToProducer(stage, x0, y0, x1, y1);
}
int ECZoom_SeparableUnmapRegion(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  return MapFromProducer(stage, x0, y0, x1, y1);
}
int ECZoom_EdgeSetRegion(void* stage, int x0, int y0, int x1, int y1) { return SetRegion(stage, x0, y0, x1, y1); }
int ECZoom_EdgeFirstRow(void* stage, uint8_t** line, int32_t** int_line) { return FirstLine(stage, line, int_line); }
int ECZoom_EdgeNextRow(void* stage, uint8_t** line, int32_t** int_line) { return NextLine(stage, line, int_line); }
int ECZoom_EdgeClose(void* stage) { return Release(stage); }
int ECZoom_EdgeMapRegion(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  return MapToProducer(stage, x0, y0, x1, y1);
}
int ECZoom_EdgeUnmapRegion(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  return MapFromProducer(stage, x0, y0, x1, y1);
}

int ECZoom_BindSeparable(ECHandle* handle, void** stage, ECStageOps* ops) { return Create(handle, 2, stage, ops); }

int ECZoom_BindEdge(ECHandle* handle, void** stage, ECStageOps* ops) { return Create(handle, 3, stage, ops); }

int ECStage_CreateEnlarge2(ECHandle* handle, void** stage, ECStageOps* ops) {
  return ECZoom_BindSeparable(handle, stage, ops);
}

int ECStage_CreateEnlarge3(ECHandle* handle, void** stage, ECStageOps* ops) { return ECZoom_BindEdge(handle, stage, ops); }

// Relies on the head being the first member of a stage, as in EnlargeStage. Linking hands over
// ownership, since releasing the stage releases its producer; a producer linked earlier is
// replaced without being released. Must come before set_region, which is passed on to the
// producer.
void ECStage_SetProducer(void* stage, void* producer, const ECStageOps* ops) {
  auto* head = static_cast<ECStageHead*>(stage);
  if (!head) return;
  head->producer = producer;
  head->producer_ops = ops ? *ops : ECStageOps{};
}

}  // extern "C"
