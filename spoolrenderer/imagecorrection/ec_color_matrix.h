#pragma once
// 3 x 3 rational colour matrices of the transforms: inversion, the RGB-to-RGB
// product, white normalisation to D50, fixed-point XYZ to Lab, and the set-up
// of a matrix-and-curve link between two RGB spaces.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_color.h"
#include "spoolrenderer/imagecorrection/ec_tone_curve.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ECMatrix3 {
  ECRational m[3][3];
} ECMatrix3;

enum { EC_MATRIX_ZERO_DENOMINATOR = -1200 };

// Denominators of the results.
#define EC_MATRIX_INVERT_ONE 0x10000
#define EC_MATRIX_LINK_ONE 0x4000
#define EC_MATRIX_WHITE_ONE 0x10000000

// 16.16 inverse; a singular matrix gives the inverse of the D50 diagonal.
int ECMatrix_Invert16(const ECMatrix3* in, ECMatrix3* out);
// destination x source in 14-bit fixed point, rows normalised to 0x4000.
int ECMatrix_Link(const ECMatrix3* source, const ECMatrix3* destination, ECMatrix3* out);
// RGB-to-XYZ rows adjusted so that R = G = B = 1 gives D50 (2^28 scale).
int ECMatrix_WhiteToD50Rows(const ECMatrix3* in, ECMatrix3* out);
// XYZ-to-RGB rows adjusted so that D50 gives R = G = B = 1 (2^28 scale).
int ECMatrix_WhiteToD50Columns(const ECMatrix3* in, ECMatrix3* out);
// XYZ scaled by 2^in_bits to Lab scaled by 2^out_bits (a, b centred).
void ECLink_XyzToLabFixed(int32_t in_bits, int32_t out_bits, const int32_t xyz[3], int32_t lab[3]);

// One RGB space of a link: its curves and its 3 x 3 matrix, RGB to XYZ for
// a source and XYZ to RGB for a destination unless `reversed` says the
// matrix is given the other way.
typedef struct ECRgbSpaceDesc {
  ECCurveSpec curves;
  ECMatrix3 matrix;
  int32_t reversed;
} ECRgbSpaceDesc;

typedef struct ECRgbLink {
  ECRgbSpaceDesc source;
  ECRgbSpaceDesc destination;
  int32_t input_bits;
} ECRgbLink;

enum { EC_LINK_MODEL_DEVICE_LINK = 0, EC_LINK_MODEL_MATRIX_CURVE = 1, EC_LINK_MODEL_CURVES = 2 };

// Transform model of a matrix-and-curve link.
typedef struct ECLinkModel {
  int32_t kind;
  ECLinkCurves input_curves;
  int32_t matrix_rows;
  int32_t matrix_cols;
  ECMatrix3 matrix;
  ECLinkCurves output_curves;
  // Device link: CLUT entry kind (0 8-bit, 1 16-bit, 2 32-bit), position
  // kind, inputs with their grid point counts, explicit grid positions (one
  // run per input in the entry kind's width, or null), outputs, output bits
  // and the entries (last input fastest).
  int32_t entry_kind;
  int32_t position_kind;
  int32_t inputs;
  int32_t grid_counts[EC_LINK_MAX_CHANNELS];
  const void* positions;
  int32_t outputs;
  int32_t out_bits;
  const void* clut;
  // Ink limits of four-channel output: flag, total and channel limits in %.
  int32_t ink_flag;
  int32_t ink_total;
  int32_t ink_limits[4];
} ECLinkModel;

// Source tables at the input bits, destination tables at 16 bits (two-way
// with option bit 1), the link matrix into the model and `out`. 0, -1200 or
// the tables' code.
int ECLink_BuildRgbLink(const ECRgbLink* link, ECLinkModel* model, int32_t options, ECMatrix3* out);

#ifdef __cplusplus
}
#endif
