// The stage pattern of the filtering stages: window, margins, right padding,
// rows repeated above the image, the output ring and the region mapping.
#include "spoolrenderer/imagecorrection/ec_stage_margin.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Runs a filter callback over a sliding window of producer lines and hands out one filtered line
// per call. SetRegion widens the wanted rectangle by the margins and passes it to the producer,
// FirstLine fills the window, and NextLine shifts it by one; both get lines through Fetch and
// finish in Produce, which picks a buffer from the output ring. ECStage_CreateMargin allocates the
// stage from an ECMarginSetup, and Release frees it with its producer and the filter's state. The
// mapping functions apply the same margins to rectangles alone.
void PadRight(ECMarginStage* s, uint8_t* line, int32_t* ints) {
  // Padding is for the image's right edge. A region that ends earlier already has real pixels
  // there.
  if (s->ex1 != s->width - 1 || s->setup.right_padding <= 0) return;
  const int32_t last = s->ex1 - s->ex0;
  for (int32_t p = 1; p <= s->setup.right_padding; ++p) {
    // Writes into the line the producer handed out, past the region's last column.
    if (line) std::memcpy(line + 3 * (last + p), line + 3 * last, 3);
    if (ints) std::memcpy(ints + 3 * (last + p), ints + 3 * last, 3 * sizeof(int32_t));
  }
}

int Fetch(ECMarginStage* s, bool first, int32_t slot) {
  uint8_t* line = nullptr;
  int32_t* ints = nullptr;
  // Integer lines are requested from the producer when the setup asks for them; otherwise it gets
  // a null pointer.
  int32_t** want = s->setup.producer_int ? &ints : nullptr;
  auto& ops = s->head.producer_ops;
  const int rc = first ? ops.first_line(s->head.producer, &line, want) : ops.next_line(s->head.producer, &line, want);
  if (rc != EC_OK) return rc;
  PadRight(s, line, ints);
  // The pointer is kept, not the pixels, so the producer must leave the line intact while it stays
  // in the window.
  s->window[slot] = line;
  if (s->window_int) s->window_int[slot] = ints;
  return EC_OK;
}

// Runs the filter into the next output slot and hands it out.
int Produce(ECMarginStage* s, uint8_t** line, int32_t** int_line) {
  int32_t slot = 0;
  if (s->slots > 1) {
    if (s->used < s->slots) {
      slot = s->used++;
    } else {
      // The oldest buffer becomes the last slot; the others keep their lines.
      uint8_t* oldest = s->out[0];
      int32_t* oldest_int = s->out_int ? s->out_int[0] : nullptr;
      for (int32_t i = 0; i + 1 < s->slots; ++i) {
        s->out[i] = s->out[i + 1];
        if (s->out_int) s->out_int[i] = s->out_int[i + 1];
      }
      s->out[s->slots - 1] = oldest;
      if (s->out_int) s->out_int[s->slots - 1] = oldest_int;
      slot = s->slots - 1;
    }
  }
  uint8_t* out = s->out[slot];
  int32_t* out_int = s->out_int ? s->out_int[slot] : nullptr;
  const int rc = s->setup.filter ? s->setup.filter(s, out, nullptr) : EC_OK;
  if (rc != EC_OK) return rc;
  if (out_int && s->want_int) {
    const ECContext* context = s->head.handle ? s->head.handle->context : nullptr;
    if (context && context->luma_tables) ECLine_LumaDiff(context->luma_tables, out, s->line_width, out_int);
  }
  // Skips the left margin columns. The offset counts three elements per pixel, so it fits byte and
  // integer lines alike.
  const int32_t offset = s->column_offset;
  if (line) *line = out + offset;
  if (int_line) *int_line = (out_int && s->want_int) ? out_int + offset : nullptr;
  // Raised after the filter, which reads the counter as the index of the line it is making.
  s->counter += 1;
  return EC_OK;
}

int SetRegion(void* stage, int x0, int y0, int x1, int y1) {
  auto* s = static_cast<ECMarginStage*>(stage);
  s->region_ok = 0;
  if (x1 < x0 || y1 < y0 || x0 < 0 || y0 < 0 || x1 > s->width - 1 || y1 > s->height - 1) return EC_ERR_REFUSED;
  const ECMarginSetup& m = s->setup;
  s->x0 = x0, s->y0 = y0, s->x1 = x1, s->y1 = y1;
  // With width 100 and margins of 2, columns 10 to 19 widen to 8 to 21, giving a column_offset of
  // 6 and a line_width of 14. Columns 0 to 99 stay as they are, and line_width becomes 100 plus
  // the right padding.
  s->ex0 = std::max(x0 - m.left, 0);
  s->ey0 = std::max(y0 - m.top, 0);
  s->ex1 = std::min(x1 + m.right, s->width - 1);
  s->ey1 = std::min(y1 + m.bottom, s->height - 1);
  s->column_offset = 3 * (x0 - s->ex0);
  s->row_offset = y0 - s->ey0;
  s->line_width = s->ex1 - s->ex0 + 1 + (s->ex1 == s->width - 1 ? m.right_padding : 0);
  // The ring and the row counter restart here and not in FirstLine, so a new pass over the lines
  // has to begin with SetRegion.
  s->used = 0;
  s->counter = 0;
  s->region_ok = 1;
  if (!s->head.producer_ops.set_region) return EC_OK;
  return s->head.producer_ops.set_region(s->head.producer, s->ex0, s->ey0, s->ex1, s->ey1);
}

int FirstLine(void* stage, uint8_t** line, int32_t** int_line) {
  auto* s = static_cast<ECMarginStage*>(stage);
  if (int_line) *int_line = nullptr;
  if (!s->region_ok) {
    if (line) *line = s->out[0];
    return EC_ERR_REFUSED;
  }
  // Builds the window so that slot `top` holds row y0. With top = 4 and y0 = 1 the producer starts
  // at row 0, three rows are missing, and slots 0 to 3 share row 0 while slot 4 gets row 1.
  int rc = Fetch(s, true, 0);
  if (rc != EC_OK) return rc;
  int32_t slot = 1;
  // Rows above the image repeat the first one.
  for (int32_t missing = s->setup.top - s->row_offset; missing > 0 && slot < s->setup.window; --missing, ++slot) {
    s->window[slot] = s->window[slot - 1];
    if (s->window_int) s->window_int[slot] = s->window_int[slot - 1];
  }
  for (; slot < s->setup.window; ++slot)
    if ((rc = Fetch(s, false, slot)) != EC_OK) return rc;
  // Runs after the window is complete and before the first filter call; NextLine does not repeat
  // it.
  if (s->setup.prepare && (rc = s->setup.prepare(s)) != EC_OK) return rc;
  return Produce(s, line, int_line);
}

int NextLine(void* stage, uint8_t** line, int32_t** int_line) {
  auto* s = static_cast<ECMarginStage*>(stage);
  if (int_line) *int_line = nullptr;
  if (!s->region_ok) {
    if (line) *line = s->out[0];
    return EC_ERR_REFUSED;
  }
  const int32_t n = s->setup.window;
  for (int32_t i = 0; i + 1 < n; ++i) {
    s->window[i] = s->window[i + 1];
    if (s->window_int) s->window_int[i] = s->window_int[i + 1];
  }
  // Near the bottom this asks for rows below the image, so the producer has to go on answering
  // next_line after the last row of its region.
  const int rc = Fetch(s, false, n - 1);
  if (rc != EC_OK) return rc;
  return Produce(s, line, int_line);
}

int Release(void* stage) {
  auto* s = static_cast<ECMarginStage*>(stage);
  int rc = EC_OK;
  // Releasing a stage releases its producer as well, and so on back through the chain.
  if (s->head.producer && s->head.producer_ops.release) rc = s->head.producer_ops.release(s->head.producer);
  if (s->out) {
    for (int32_t i = 0; i < s->slots; ++i) ECMem_GlobalFree(s->out[i]);
    ECMem_GlobalFree(s->out);
  }
  if (s->out_int) {
    for (int32_t i = 0; i < s->slots; ++i) ECMem_GlobalFree(s->out_int[i]);
    ECMem_GlobalFree(s->out_int);
  }
  ECMem_GlobalFree(s->window);
  ECMem_GlobalFree(s->window_int);
  // The filter's state belongs to the stage, and its own callback knows how to free it. It must
  // run before the stage block, which holds both pointers, is freed.
  if (s->setup.release_user) s->setup.release_user(s->setup.user);
  if (ECMem_GlobalFree(s) != 0) rc = EC_ERR_RELEASE;
  return rc;
}

int MapToProducer(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  auto* s = static_cast<ECMarginStage*>(stage);
  if (!x0 || !y0 || !x1 || !y1) return EC_ERR_RELEASE;
  *x0 = std::max(*x0 - s->setup.left, 0);
  *y0 = std::max(*y0 - s->setup.top, 0);
  *x1 = std::min(*x1 + s->setup.right, s->width - 1);
  *y1 = std::min(*y1 + s->setup.bottom, s->height - 1);
  return 0;
}

int MapFromProducer(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  auto* s = static_cast<ECMarginStage*>(stage);
  if (!x0 || !y0 || !x1 || !y1) return EC_ERR_RELEASE;
  // The producer converts first, so the checks below see the rectangle in this stage's
  // coordinates.
  if (s->head.producer_ops.map_from_producer &&
      s->head.producer_ops.map_from_producer(s->head.producer, x0, y0, x1, y1) != 0)
    return EC_ERR_RELEASE;
  const ECHandle* h = s->head.handle;
  const int32_t px0 = *x0, py0 = *y0, px1 = *x1, py1 = *y1;
  // The rectangle may reach outside the image by the handle's margins, so with margin_left = 2 a
  // px0 of -2 is accepted.
  if (px0 < -h->margin_left || py0 < -h->margin_top || px1 > s->width - 1 + h->margin_right ||
      py1 > s->height - 1 + h->margin_bottom)
    return EC_ERR_RELEASE;
  // Takes off the columns and rows the filter uses up as neighbours, without clamping: with
  // margins of 2, columns 0 to 99 shrink to 2 to 97. A rectangle too small to leave a pixel is
  // refused.
  const int32_t rx0 = px0 + s->setup.left, ry0 = py0 + s->setup.top;
  const int32_t rx1 = px1 - s->setup.right, ry1 = py1 - s->setup.bottom;
  if (rx1 < rx0 || ry1 < ry0) return EC_ERR_RELEASE;
  *x0 = rx0, *y0 = ry0, *x1 = rx1, *y1 = ry1;
  return 0;
}

// Allocates the pointer array and, when bytes is positive, a buffer per entry. It either succeeds
// completely or frees what it had and returns null, so a caller never holds a partly filled array.
template <typename T>
T** LineArray(int32_t count, int32_t bytes) {
  auto** lines = static_cast<T**>(ECMem_GlobalAlloc(static_cast<uint32_t>(sizeof(T*) * count), 1));
  if (!lines || bytes <= 0) return lines;
  for (int32_t i = 0; i < count; ++i) {
    lines[i] = static_cast<T*>(ECMem_GlobalAlloc(static_cast<uint32_t>(bytes), 1));
    if (!lines[i]) {
      for (int32_t j = 0; j < i; ++j) ECMem_GlobalFree(lines[j]);
      ECMem_GlobalFree(lines);
      return nullptr;
    }
  }
  return lines;
}

}  // namespace

extern "C" {

// t holds three tables of 256 entries, one per byte of the pixel, and their sum is scaled down by
// 128. Each pixel becomes y and the differences of bytes 0 and 2 from it: a sum of 12800 gives y =
// 100, and bytes 130 and 80 then store 30 and -20.
void ECLine_LumaDiff(const int32_t* t, const uint8_t* line, int32_t pixels, int32_t* out) {
  for (int32_t i = 0; i < pixels; ++i) {
    const uint8_t* px = line + 3 * i;
    const int32_t y = (t[px[0]] + t[256 + px[1]] + t[512 + px[2]]) >> 7;
    out[3 * i] = y;
    out[3 * i + 1] = px[0] - y;
    out[3 * i + 2] = px[2] - y;
  }
}

int ECStage_CreateMargin(ECHandle* handle, const ECMarginSetup* setup, int32_t want_int, void** result,
                         ECStageOps* ops) {
  if (!result) return EC_ERR_NULL_POINTER;
  *result = nullptr;
  if (!handle || !setup || setup->window < 1 || setup->line_bytes <= 0) return EC_ERR_NULL_POINTER;
  void* block = ECMem_GlobalAlloc(sizeof(ECMarginStage), 1);
  if (!block) {
    // The caller has already handed over its filter state, and there is no stage yet for Release
    // to work on, so the state is freed directly.
    if (setup->release_user) setup->release_user(setup->user);
    return EC_ERR_NO_MEMORY;
  }
  auto* s = new (block) ECMarginStage{};
  s->head.self = static_cast<uint8_t*>(block) - EC_GLOBAL_HEADER;
  s->head.handle = handle;
  s->setup = *setup;
  s->want_int = want_int ? 1 : 0;
  // Margin stages stand before any enlargement: they work at the source size.
  s->width = handle->source.width;
  s->height = handle->source.height;
  s->info = handle->info;
  s->info.width += setup->right_padding;
  // Set before the buffers are allocated, because Release uses it to walk the line arrays.
  s->slots = setup->keep_lines > 1 ? setup->keep_lines : 1;
  bool ok = true;
  s->window = static_cast<uint8_t**>(ECMem_GlobalAlloc(static_cast<uint32_t>(sizeof(uint8_t*) * setup->window), 1));
  ok = s->window != nullptr;
  if (ok && setup->producer_int) {
    s->window_int =
        static_cast<int32_t**>(ECMem_GlobalAlloc(static_cast<uint32_t>(sizeof(int32_t*) * setup->window), 1));
    ok = s->window_int != nullptr;
  }
  // An allocation is tried only if those before it succeeded, so after a failure the later
  // pointers are still null and Release can take the stage apart.
  if (ok) ok = (s->out = LineArray<uint8_t>(s->slots, setup->line_bytes)) != nullptr;
  // A setup with int_line_bytes of 0 gets no integer buffers, and Produce then hands out a null
  // integer line even if one was wanted.
  if (ok && want_int && setup->int_line_bytes > 0)
    ok = (s->out_int = LineArray<int32_t>(s->slots, setup->int_line_bytes)) != nullptr;
  if (!ok) {
    Release(s);
    return EC_ERR_NO_MEMORY;
  }
  if (ops) *ops = ECStageOps{SetRegion, FirstLine, NextLine, Release, MapToProducer, MapFromProducer};
  *result = s;
  return EC_OK;
}

}  // extern "C"
