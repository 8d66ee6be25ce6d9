// The reader: the first stage of the chain, which assembles its lines from
// the source bands the caller has registered. Also the band pool.
#include <algorithm>
#include <cstring>
#include <new>

#include "spoolrenderer/imagecorrection/ec_chain.h"
#include "spoolrenderer/imagecorrection/ec_stage_margin.h"

namespace {

// Serves image rows one at a time as RGB lines from a ring, copying them out of caller-owned
// bands. ECReader_Create sets up the ring, ECApi_AddBand registers bands, SetRegion picks those
// that meet the wanted rectangle, and FirstLine and NextLine then walk down its rows through
// FetchRow. Band records form one list with used records in front and free ones from next_free on;
// GrowPool and ECBand_ReleaseWithin both append at the tail to keep that split. Call SetRegion
// again after adding or releasing bands, since the active list is built there.
uint8_t* SelfBlock(void* payload) { return static_cast<uint8_t*>(payload) - EC_GLOBAL_HEADER; }

// Makes a zone-independent block and constructs T in it with its default values, or returns null.
// Such blocks go back through ECMem_GlobalFree with no destructor call, so T must not need one.
template <typename T>
T* NewBlock() {
  void* block = ECMem_GlobalAlloc(sizeof(T), 1);
  return block ? new (block) T{} : nullptr;
}

// Adds one chunk of free records to the end of the list. EC_BAND_CHUNK is both the records per
// chunk and the chunks per directory.
int GrowPool(ECReader* r) {
  ECBandDirectory* dir = r->directory;
  while (dir && dir->next) dir = dir->next;
  if (!dir || dir->count == EC_BAND_CHUNK) {
    auto* fresh = NewBlock<ECBandDirectory>();
    if (!fresh) return EC_ERR_NO_MEMORY;
    // The directory is linked before its chunk is allocated. If that allocation fails, the empty
    // directory is still reachable, so the next call reuses it and Release frees it.
    if (dir)
      dir->next = fresh;
    else
      r->directory = fresh;
    dir = fresh;
  }
  auto* chunk = static_cast<ECBandRecord*>(ECMem_GlobalAlloc(sizeof(ECBandRecord) * EC_BAND_CHUNK, 1));
  if (!chunk) return EC_ERR_NO_MEMORY;
  dir->chunks[dir->count++] = chunk;
  r->chunks += 1;
  for (int i = 0; i < EC_BAND_CHUNK; ++i) {
    ECBandRecord* rec = new (&chunk[i]) ECBandRecord{};
    if (r->tail)
      r->tail->next = rec;
    else
      r->head = rec;
    r->tail = rec;
  }
  // A null next_free means every listed record was in use, so the first new one becomes the start
  // of the free part.
  if (!r->next_free) r->next_free = &chunk[0];
  return EC_OK;
}

// Both ends count: y = 10 with height 4 covers rows 10 to 13.
bool Covers(const ECBandRecord* b, int32_t row) { return row >= b->y && row <= b->y + b->height - 1; }

// Builds row r->row in the next ring slot, so the lines - 1 rows before it stay readable. Where
// bands overlap, the one registered later overwrites the earlier.
void FetchRow(ECReader* r) {
  r->current = (r->current + 1) % r->lines;
  uint8_t* line = r->ring[r->current].bytes;
  const int32_t span = r->x1 - r->x0 + 1;
  // Pixels no band covers stay 255, white. The 6 extra bytes are the two padding pixels.
  std::memset(line, 255, static_cast<size_t>(span) * 3 + 6);
  const bool bottom_up = (r->kind & EC_KIND_BOTTOM_UP) != 0;
  ECHandle* h = r->handle;
  const ECEngineSteps* steps = ECApi_EngineSteps();
  const bool convert = h && h->convert_on && !h->correction_on && steps->convert_run;
  for (ECBandRecord* b = r->active; b; b = b->next_active) {
    if (b->not_needed || b->finished) continue;
    if (!Covers(b, r->row)) {
      // Rows are visited downwards, so a band that was used and no longer covers the row is behind
      // us and can be skipped from now on.
      if (b->touched) b->finished = 1;
      continue;
    }
    const int32_t in_band = r->row - b->y;
    // Bottom-up bands store their last row first: with height 4, row 0 of the band is stored row
    // 3.
    const int32_t stored = bottom_up ? b->height - 1 - in_band : in_band;
    const uint8_t* src = b->pixels + static_cast<int64_t>(stored) * b->bytes_per_line +
                         static_cast<int64_t>(b->column_offset) * r->source_bpp;
    uint8_t* dst = line + static_cast<int64_t>(std::max(b->x, r->x0) - r->x0) * 3;
    const int32_t bpp = r->source_bpp, pr = r->pos_r, pg = r->pos_g, pb = r->pos_b;
    if (bpp == 3 && pr == 0 && pg == 1 && pb == 2) {
      std::memcpy(dst, src, static_cast<size_t>(b->overlap) * 3);
    } else {
      for (int32_t i = 0; i < b->overlap; ++i) {
        dst[3 * i] = src[pr];
        dst[3 * i + 1] = src[pg];
        dst[3 * i + 2] = src[pb];
        src += bpp;
      }
    }
    // Converts just the pixels copied from this band, so the white background is left as it is.
    if (convert) steps->convert_run(h, dst, b->overlap);
    b->touched = 1;
  }
  // Two padding pixels repeat the last one.
  uint8_t* last = line + static_cast<int64_t>(span - 1) * 3;
  std::memcpy(last + 3, last, 3);
  std::memcpy(last + 6, last, 3);
  if (r->want_int && h && h->context && h->context->luma_tables)
    ECLine_LumaDiff(h->context->luma_tables, line, span + 2, r->ring[r->current].ints);
}

void Deliver(ECReader* r, uint8_t** line, int32_t** int_line) {
  if (line) *line = r->ring[r->current].bytes;
  if (int_line) *int_line = r->want_int ? r->ring[r->current].ints : nullptr;
}

// Selects the bands that meet the rectangle, whose corners are inclusive, and resets the row
// position. A refused region becomes the single pixel 0, 0 with no active bands, so FirstLine
// still has a white line to hand out along with its error.
int SetRegion(void* stage, int x0, int y0, int x1, int y1) {
  auto* r = static_cast<ECReader*>(stage);
  r->active = nullptr;
  // The line buffers hold the image's width: a region beyond it is refused.
  if (x1 < x0 || y1 < y0 || x0 < 0 || y0 < 0 || x1 > r->width - 1 || y1 > r->height - 1) {
    r->region_ok = 0;
    r->x0 = r->y0 = r->x1 = r->y1 = 0;
    r->row = 0;
    return EC_ERR_REFUSED;
  }
  r->region_ok = 1;
  r->x0 = x0, r->y0 = y0, r->x1 = x1, r->y1 = y1;
  r->row = y0;
  r->step = 1;
  ECBandRecord** tail = &r->active;
  // Stops at next_free, because the records from there on are free.
  for (ECBandRecord* b = r->head; b && b != r->next_free; b = b->next) {
    b->touched = b->finished = 0;
    b->next_active = nullptr;
    const int32_t left = std::max(b->x, x0);
    const int32_t right = std::min(b->x + b->width - 1, x1);
    const bool meets = b->in_use && left <= right && b->y <= y1 && b->y + b->height - 1 >= y0;
    b->not_needed = meets ? 0 : 1;
    if (!meets) continue;
    // A band at x = 100 with width 50 and a region from 120 to 200 gives left 120 and right 149:
    // skip 20 columns, copy 30.
    b->column_offset = left - b->x;
    b->overlap = right - left + 1;
    *tail = b;
    tail = &b->next_active;
  }
  return EC_OK;
}

int FirstLine(void* stage, uint8_t** line, int32_t** int_line) {
  auto* r = static_cast<ECReader*>(stage);
  const size_t clear = static_cast<size_t>(r->x1 - r->x0) * 3 + 9;
  for (int32_t i = 0; i < r->lines; ++i) std::memset(r->ring[i].bytes, 0, clear);
  // FetchRow advances before it writes, so starting at the last slot puts the first row in slot 0.
  r->current = r->lines - 1;
  FetchRow(r);
  Deliver(r, line, int_line);
  return r->region_ok ? EC_OK : EC_ERR_REFUSED;
}

int NextLine(void* stage, uint8_t** line, int32_t** int_line) {
  auto* r = static_cast<ECReader*>(stage);
  r->row += r->step;
  // Beyond the last row nothing is fetched and the caller receives the last line again.
  if (r->region_ok && r->row >= r->y0 && r->row <= r->y1) FetchRow(r);
  Deliver(r, line, int_line);
  return r->region_ok ? EC_OK : EC_ERR_REFUSED;
}

// Frees the pool, the ring and the reader, also for a reader that ECReader_Create could not
// finish. Band pixels belong to the caller and are not freed.
int Release(void* stage) {
  auto* r = static_cast<ECReader*>(stage);
  ECBandDirectory* dir = r->directory;
  while (dir) {
    ECBandDirectory* next = dir->next;
    for (int32_t i = 0; i < dir->count; ++i) ECMem_GlobalFree(dir->chunks[i]);
    ECMem_GlobalFree(dir);
    dir = next;
  }
  if (r->ring) {
    for (int32_t i = 0; i < r->lines; ++i) {
      ECMem_GlobalFree(r->ring[i].bytes);
      ECMem_GlobalFree(r->ring[i].ints);
    }
    ECMem_GlobalFree(r->ring);
  }
  ECMem_GlobalFree(r);
  return EC_OK;
}

int NoOp(void*, int32_t*, int32_t*, int32_t*, int32_t*) { return 0; }

}  // namespace

extern "C" {

int ECReader_Create(ECHandle* handle, int32_t lines, int32_t want_int, ECReader** result, ECStageOps* ops) {
  if (!handle || !result || lines < 1) return EC_ERR_NULL_POINTER;
  *result = nullptr;
  auto* r = NewBlock<ECReader>();
  if (!r) return EC_ERR_NO_MEMORY;
  r->self = SelfBlock(r);
  r->handle = handle;
  r->want_int = want_int ? 1 : 0;
  r->width = handle->source.width;
  r->height = handle->source.height;
  r->bits_per_pixel = handle->source.bits_per_pixel;
  r->kind = handle->source.kind;
  r->bytes_per_line = handle->source.bytes_per_line;
  if (EC_ChannelPositions(r->kind, &r->pos_r, &r->pos_g, &r->pos_b, &r->source_bpp) != 0) {
    r->pos_r = 0, r->pos_g = 1, r->pos_b = 2, r->source_bpp = 3;
  }
  r->lines = lines;
  const int64_t line_bytes = static_cast<int64_t>(std::max(r->width, 1)) * 3 + EC_LINE_SPARE;
  // One 32-bit value for each line byte. This is the larger size, so the limit check below covers
  // both buffers.
  const int64_t int_bytes = line_bytes * 4;
  if (int_bytes > 0x7FFFFFFF) {
    Release(r);
    return EC_ERR_NO_MEMORY;
  }
  r->line_bytes = static_cast<int32_t>(line_bytes);
  r->ring = static_cast<ECReaderLine*>(ECMem_GlobalAlloc(static_cast<uint32_t>(sizeof(ECReaderLine) * lines), 1));
  bool ok = r->ring != nullptr;
  for (int32_t i = 0; ok && i < lines; ++i) {
    r->ring[i].bytes = static_cast<uint8_t*>(ECMem_GlobalAlloc(static_cast<uint32_t>(line_bytes), 1));
    ok = r->ring[i].bytes != nullptr;
    if (ok && r->want_int) {
      r->ring[i].ints = static_cast<int32_t*>(ECMem_GlobalAlloc(static_cast<uint32_t>(int_bytes), 1));
      ok = r->ring[i].ints != nullptr;
    }
  }
  if (!ok) {
    if (!r->ring) r->lines = 0;
    Release(r);
    return EC_ERR_NO_MEMORY;
  }
  if (ops) *ops = ECStageOps{SetRegion, FirstLine, NextLine, Release, NoOp, NoOp};
  *result = r;
  return EC_OK;
}

int ECApi_AddBand(void* band_list, int32_t x, int32_t y, const ECImageDesc* band, const void* pixels) {
  auto* r = static_cast<ECReader*>(band_list);
  if (!r || !band || !pixels) return EC_ERR_NULL_POINTER;
  // The reader walks the band by these figures: refuse what cannot hold them.
  if (band->width <= 0 || band->height <= 0 ||
      static_cast<int64_t>(band->bytes_per_line) < static_cast<int64_t>(band->width) * r->source_bpp)
    return EC_ERR_REFUSED;
  if (!r->next_free) {
    const int rc = GrowPool(r);
    if (rc != EC_OK) return rc;
  }
  // Summed in 64 bits, because x plus the width may exceed the 32-bit range.
  const int64_t last_col = static_cast<int64_t>(x) + band->width - 1;
  const int64_t last_row = static_cast<int64_t>(y) + band->height - 1;
  // A band wholly outside the image is accepted but not registered.
  if (x > r->width - 1 || y > r->height - 1 || last_col < 0 || last_row < 0) return EC_OK;
  ECBandRecord* b = r->next_free;
  b->x = std::max(x, 0);
  b->y = std::max(y, 0);
  // In an image 100 wide, x = -10 with width 50 becomes x = 0 and width 40, and the pixel pointer
  // moves on 10 pixels.
  b->width = static_cast<int32_t>(std::min<int64_t>(r->width - 1, last_col) - b->x + 1);
  b->height = static_cast<int32_t>(std::min<int64_t>(r->height - 1, last_row) - b->y + 1);
  b->bytes_per_line = band->bytes_per_line;
  const auto* p = static_cast<const uint8_t*>(pixels);
  if (x < 0) p += static_cast<int64_t>(-x) * r->source_bpp;
  int64_t skip_rows = 0;
  // In bottom-up data the rows below the image come first: height 100, y = 90 and 20 rows give
  // last row 109, so 10 rows are skipped.
  if (r->kind & EC_KIND_BOTTOM_UP)
    skip_rows = last_row > r->height - 1 ? last_row - (r->height - 1) : 0;
  else if (y < 0)
    skip_rows = -static_cast<int64_t>(y);
  p += skip_rows * band->bytes_per_line;
  // The address is kept, not the data, so the pixels must stay valid while the band is registered.
  b->pixels = p;
  b->in_use = 1;
  r->bands += 1;
  r->next_free = b->next;
  return EC_OK;
}

// Releases bands whose right and bottom edges lie at or before x, y; a band reaching further stays
// whole.
int ECBand_ReleaseWithin(void* band_list, int32_t x, int32_t y) {
  auto* r = static_cast<ECReader*>(band_list);
  if (!r) return EC_OK;
  ECBandRecord* prev = nullptr;
  ECBandRecord* b = r->head;
  while (b && b != r->next_free) {
    ECBandRecord* next = b->next;
    if (b->in_use && b->x + b->width - 1 <= x && b->y + b->height - 1 <= y) {
      // Unlink, clear and append at the tail, among the free records.
      if (prev)
        prev->next = next;
      else
        r->head = next;
      if (r->tail == b) r->tail = prev;
      *b = ECBandRecord{};
      if (r->tail)
        r->tail->next = b;
      else
        r->head = b;
      r->tail = b;
      if (!r->next_free) r->next_free = b;
      r->bands -= 1;
    } else {
      prev = b;
    }
    b = next;
  }
  // The active list may still point to cleared records, so it is dropped until the next SetRegion.
  r->active = nullptr;
  return EC_OK;
}

}  // extern "C"
