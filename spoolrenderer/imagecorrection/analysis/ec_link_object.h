#pragma once
// Transform object: runs a device link (input cell tables and a CLUT) or a
// matrix-and-curve transform over runs of pixels in the caller's layout.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_color_matrix.h"

#ifdef __cplusplus
extern "C" {
#endif

// Internal codes; callers see them through ECLink_MapCode.
enum {
  EC_LINK_ERR_OBJECT_MEMORY = -1000,
  EC_LINK_ERR_DENOMINATOR = -1200,
  EC_LINK_ERR_BAD_OBJECT = -1400,
  EC_LINK_ERR_UNSUPPORTED = -1600,
  EC_LINK_ERR_POSITIONS = -1601,
  EC_LINK_ERR_TABLES = -1800,
  EC_LINK_ERR_CURVES = -2000,
  EC_LINK_ERR_REQUEST = -2200,
  EC_LINK_ERR_NO_PIXELS = -2400,
};

// Layouts: 0..5 RGB orders with or without an extra sample, 6 and 9 plain,
// 7 four ink channels (ink limits), 8 YCC, 10 gray, 11..15 five to nine.
enum { EC_LAYOUT_INK = 7, EC_LAYOUT_YCC = 8 };

typedef struct ECLinkRequest {
  int32_t pixels;
  int32_t lines;
  int32_t in_bits;
  int32_t in_bytes;
  int32_t in_layout;
  int32_t in_order;  // 1 big-endian samples
  int32_t out_bits;
  int32_t out_bytes;
  int32_t out_layout;
  int32_t out_order;
} ECLinkRequest;

typedef struct ECLinkObject {
  ECLinkModel model;
  ECLinkRequest request;
  int32_t dither;
  uint32_t dither_state;
  uint32_t runs;
  // matrix and curve
  uint16_t* in_tables[2][3];  // [1]: samples of 0 and below (curve kind 3)
  int32_t matrix[3][3];
  int32_t shift;
  uint16_t* out_tables[3];
  // device link
  uint8_t* cells[3];
  uint32_t* fracs[3];
  int32_t corners[8];
  // buffers
  void* swap;
  int32_t* ycc;
  uint32_t swap_bytes;
} ECLinkObject;

// Option bit 0 turns dithering off. 0 or the engine code of the first
// failing check (ECLink_MapCode).
int ECLink_Create(ECLinkObject** object, const ECLinkRequest* request, const ECLinkModel* model, int32_t options);
// Transforms request.pixels pixels; 0 or an internal code.
int ECLink_Run(ECLinkObject* object, int32_t count, const void* in, void* out);
void ECLink_Free(ECLinkObject* object);
int ECLink_MapCode(int code);
int32_t ECLink_LayoutCode(int32_t pixel_type);

#ifdef __cplusplus
}
#endif
