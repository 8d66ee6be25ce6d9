#pragma once
// The common pattern of the stages that filter a window of producer lines
// with margins around the requested rectangle (tone and colour, noise
// reduction, sharpening): the stage keeps the window, pads the right image
// edge, repeats rows above the image and hands its lines to the consumer.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_chain.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ECMarginStage ECMarginStage;

// Runs once after the window has been filled for a region.
typedef int (*ECStagePrepare)(ECMarginStage* stage);
// Writes one output line from the window, starting at the expanded
// rectangle's first column (out_int is reserved and passed as null); the
// stage makes the integer form when its consumer wants it.
typedef int (*ECStageFilter)(ECMarginStage* stage, uint8_t* out, int32_t* out_int);

typedef struct ECMarginSetup {
  int32_t window;                    // producer lines kept at once
  int32_t left, top, right, bottom;  // margins
  int32_t right_padding;             // pixels repeated past the image's last column
  int32_t keep_lines;                // output ring slots; 0: a single line
  int32_t line_bytes;                // bytes of an output line
  int32_t int_line_bytes;            // bytes of an output integer line (0: none)
  int32_t producer_int;              // the filter reads the producer's integer lines
  ECStagePrepare prepare;            // may be null
  ECStageFilter filter;
  void* user;
  void (*release_user)(void* user);  // may be null; runs when the stage is released
} ECMarginSetup;

struct ECMarginStage {
  ECStageHead head;
  ECMarginSetup setup;
  int32_t want_int;  // the consumer wants integer lines
  int32_t width, height;
  ECImageInfo info;  // the handle's, widened by the right padding
  // Window of producer lines (pointers into the producer's buffers).
  uint8_t** window;
  int32_t** window_int;
  // Output lines: a ring of keep_lines slots (or one line).
  int32_t slots;
  int32_t used;
  uint8_t** out;
  int32_t** out_int;
  int32_t region_ok;
  int32_t x0, y0, x1, y1;
  int32_t ex0, ey0, ex1, ey1;
  int32_t column_offset;  // bytes
  int32_t row_offset;
  int32_t line_width;  // pixels, padding included
  int32_t counter;
};

// Creates a stage for a consumer that wants integer lines or not; 7 when
// memory is refused (nothing is kept then).
int ECStage_CreateMargin(ECHandle* handle, const ECMarginSetup* setup, int32_t want_int, void** stage,
                         ECStageOps* ops);

// Y, R - Y, B - Y of `pixels` R, G, B pixels through the context's tables.
void ECLine_LumaDiff(const int32_t* luma_tables, const uint8_t* line, int32_t pixels, int32_t* out);

#ifdef __cplusplus
}
#endif
