#pragma once
// Stage chains of the colour transforms: evaluation in 28-bit fixed point,
// the adaptive 17-point grids, and the colour table sampled from a chain.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_color.h"
#include "spoolrenderer/imagecorrection/ec_tone_curve.h"

#ifdef __cplusplus
extern "C" {
#endif

// Stage spaces and their channel counts.
enum {
  EC_LSPACE_GRAY = 0,
  EC_LSPACE_RGB = 1,
  EC_LSPACE_LAB = 2,
  EC_LSPACE_XYZ = 3,
  EC_LSPACE_YCC = 5,
};

enum {
  EC_STAGE_MATRIX = 0,
  EC_STAGE_CLUT = 1,
  EC_STAGE_CURVES = 2,
  EC_STAGE_PARAM_CURVES = 3,
  EC_STAGE_SCALE = 4,
  EC_STAGE_LIFT = 5,
};

enum { EC_LINK_NO_MEMORY = -1800, EC_LINK_BAD_ENTRY_KIND = -1600, EC_LINK_GRID_POINTS = 17, EC_LINK_MAX_VECTOR = 15,
       EC_LINK_MAX_CLUT_INPUTS = 9 };

#define EC_LINK_ONE (1 << 28)

// One stage; only the fields of its type are read.
typedef struct ECLinkStage {
  int32_t type;
  int32_t in_space;
  int32_t out_space;
  // matrix: rows x cols rationals, optional offsets (one per row)
  int32_t rows;
  int32_t cols;
  const ECRational* matrix;
  const ECRational* offsets;
  int32_t invert;
  // colour table: entries in order, the last input fastest; positions are
  // 8-bit, one run of grid_counts[i] bytes per input, or null
  int32_t entry_kind;
  int32_t inputs;
  const int32_t* grid_counts;
  int32_t out_bits;
  int32_t outputs;
  const uint8_t* positions;
  const void* table;
  // sampled curves: one table of entry_count entries per channel
  int32_t entry_count;
  const void* const* curve_tables;
  // parametric curves
  int32_t channels;
  const ECToneCurve* curves;
  // scaling, lightness lift
  ECRational scale[3];
  ECRational lift;
} ECLinkStage;

typedef struct ECLinkChain {
  int32_t count;
  const ECLinkStage* stages;
} ECLinkChain;

typedef struct ECLinkWork ECLinkWork;

// Grid of a colour table: positions per channel, 0..255 (x 257 in 16- and
// 32-bit entry kinds); `uniform` marks evenly spread grids.
typedef struct ECLinkGrid {
  int32_t entry_kind;
  int32_t channels;
  int32_t bits;
  int32_t uniform;
  int32_t positions[EC_LINK_MAX_VECTOR][EC_LINK_GRID_POINTS];
} ECLinkGrid;

// Colour table sampled from a chain; `positions` holds 8-bit positions per
// input (null for a uniform grid).
typedef struct ECLinkClut {
  int32_t inputs;
  int32_t grid_counts[3];
  uint8_t* positions;
  int32_t entry_kind;
  int32_t outputs;
  int32_t out_bits;
  void* entries;
  int32_t in_space;
  int32_t out_space;
} ECLinkClut;

int32_t ECLink_SpaceChannels(int32_t space);

// Per-stage work data. 0, -1800 or -1200 (matrix).
int ECLink_PrepareChain(const ECLinkChain* chain, ECLinkWork** work);
void ECLink_ReleaseChain(ECLinkWork* work);
// Runs the chain on one vector of 28-bit values (up to 15 channels).
void ECLink_EvalChain(const ECLinkChain* chain, const ECLinkWork* work, int32_t options, const int32_t* in,
                      int32_t* out);
// Lab (28-bit, a and b centred) to XYZ at half scale.
void ECLink_LabToXyz(const int32_t lab[3], int32_t xyz[3]);
// Output k at level i in tables[k * levels + i], 16-bit.
void ECLink_SampleChain(const ECLinkChain* chain, const ECLinkWork* work, int32_t levels, int32_t channels,
                        uint16_t* tables);

void ECLink_AdaptiveGrid(int32_t count, const uint16_t* curve, int32_t* positions);
void ECLink_UniformGrid(int32_t count, int32_t* positions);

// Grid builders: 0, -1800 or -1600; `entry_kind` is that of the grid.
int ECLink_GridAllAdaptive(const ECLinkChain* chain, int32_t entry_kind, ECLinkGrid* grid);
int ECLink_GridAdaptiveFromFirst(const ECLinkChain* chain, int32_t entry_kind, ECLinkGrid* grid);
int ECLink_GridAverageFirst(const ECLinkChain* chain, int32_t entry_kind, ECLinkGrid* grid);
int ECLink_GridFirstAdaptive(const ECLinkChain* chain, int32_t entry_kind, ECLinkGrid* grid);
int ECLink_GridUniform(const ECLinkChain* chain, int32_t entry_kind, ECLinkGrid* grid);

// Samples the chain at every grid point into a 17^3 table of `entry_kind`
// entries with `out_bits` bits. 0, -1800 or -1600.
int ECLink_FillClut(const ECLinkGrid* grid, const ECLinkChain* chain, int32_t options, int32_t entry_kind,
                    int32_t out_bits, ECLinkClut* clut);
void ECLink_FreeClut(ECLinkClut* clut);
// Gray-axis balance of a three-in, three-out table.
void ECLink_BalanceGray(ECLinkClut* clut);
// Balance of 8-bit entries: n grid points per input.
void ECLink_BalanceGray8(uint8_t* entries, int32_t n);

#ifdef __cplusplus
}
#endif
