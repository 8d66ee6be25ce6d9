#pragma once
// The processing chain: a pull pipeline from the reader (the registered
// source bands) through the stages to the band writer.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_engine.h"
#include "spoolrenderer/imagecorrection/zoom/ec_zoom_kernels.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { EC_BAND_CHUNK = 256, EC_LINE_SPARE = 768 };

typedef struct ECBandRecord {
  int32_t in_use;
  int32_t x, y, width, height;
  int32_t bytes_per_line;
  const uint8_t* pixels;  // first visible pixel
  int32_t not_needed, touched, finished;
  int32_t column_offset;  // pixels into the band
  int32_t overlap;        // pixels shared with the region
  struct ECBandRecord* next;
  struct ECBandRecord* next_active;
} ECBandRecord;

// A directory of chunk blocks; chains to a further one when full.
typedef struct ECBandDirectory {
  ECBandRecord* chunks[EC_BAND_CHUNK];
  int32_t count;
  struct ECBandDirectory* next;
} ECBandDirectory;

typedef struct ECReaderLine {
  uint8_t* bytes;
  int32_t* ints;
} ECReaderLine;

typedef struct ECReader {
  void* self;
  ECHandle* handle;
  int32_t want_int;
  int32_t width, height, bits_per_pixel;
  uint32_t kind;
  int32_t bytes_per_line;
  int32_t x0, y0, x1, y1;
  int32_t row, step;
  int32_t region_ok;
  int32_t source_bpp;
  int32_t pos_r, pos_g, pos_b;
  // Band pool: every record in one list; the ones from next_free on are free.
  ECBandDirectory* directory;
  int32_t chunks;
  ECBandRecord* head;
  ECBandRecord* tail;
  ECBandRecord* next_free;
  int32_t bands;
  ECBandRecord* active;
  // Ring of line buffers.
  int32_t lines;
  int32_t current;
  int32_t line_bytes;
  ECReaderLine* ring;
} ECReader;

int ECApi_BuildChain(ECHandle* handle, ECChain** chain, void** band_list);
int ECApi_AddBand(void* band_list, int32_t x, int32_t y, const ECImageDesc* band, const void* pixels);
int ECBand_ReleaseWithin(void* band_list, int32_t x, int32_t y);
// Band output function of a chain.
int ECChain_BandOutput(ECChain* chain, const ECImageDesc* band, void* pixels, int32_t x, int32_t y);

// Reader for a consumer that keeps `lines` lines at once.
int ECReader_Create(ECHandle* handle, int32_t lines, int32_t want_int, ECReader** reader, ECStageOps* ops);

// Enlargement stages (factor 2 separable, factor 3 edge-directed); the
// producer is linked afterwards with ECStage_SetProducer.
int ECZoom_BindSeparable(ECHandle* handle, void** stage, ECStageOps* ops);
int ECZoom_BindEdge(ECHandle* handle, void** stage, ECStageOps* ops);
int ECStage_CreateEnlarge2(ECHandle* handle, void** stage, ECStageOps* ops);
// Their operations: region, first and next target line, close, and the
// mapping of regions to and from the source.
int ECZoom_SeparableSetRegion(void* stage, int x0, int y0, int x1, int y1);
int ECZoom_SeparableFirstRow(void* stage, uint8_t** line, int32_t** int_line);
int ECZoom_SeparableNextRow(void* stage, uint8_t** line, int32_t** int_line);
int ECZoom_SeparableClose(void* stage);
int ECZoom_SeparableMapRegion(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
int ECZoom_SeparableUnmapRegion(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
int ECZoom_EdgeSetRegion(void* stage, int x0, int y0, int x1, int y1);
int ECZoom_EdgeFirstRow(void* stage, uint8_t** line, int32_t** int_line);
int ECZoom_EdgeNextRow(void* stage, uint8_t** line, int32_t** int_line);
int ECZoom_EdgeClose(void* stage);
int ECZoom_EdgeMapRegion(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
int ECZoom_EdgeUnmapRegion(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
int ECStage_CreateEnlarge3(ECHandle* handle, void** stage, ECStageOps* ops);
// Every stage object starts with ECStageHead.
void ECStage_SetProducer(void* stage, void* producer, const ECStageOps* ops);

typedef struct ECStageHead {
  void* self;
  ECHandle* handle;
  void* producer;
  ECStageOps producer_ops;
} ECStageHead;

#ifdef __cplusplus
}
#endif
