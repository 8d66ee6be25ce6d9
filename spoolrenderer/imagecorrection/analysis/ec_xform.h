#pragma once
// Colour transform entry points of the engine: request checks, the two
// chains through the engine's colour table, and the single device-link part
// that runs the image line by line.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/analysis/ec_link_chain.h"
#include "spoolrenderer/imagecorrection/analysis/ec_link_object.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  EC_XFORM_NO_MEMORY = -72000,
  EC_XFORM_NO_MEMORY_TABLE = -72200,
  EC_XFORM_BAD_TABLE = -72400,
  EC_XFORM_BAD_VALUE = -72600,
  EC_XFORM_BAD_LAYOUT = -72800,
  EC_XFORM_BAD_REQUEST = -73000,
  EC_XFORM_FAILED = -73200,
};

enum { EC_XFORM_RUN_BAD_ARGUMENT = 1201, EC_XFORM_RUN_FAILED = 1298 };

// Slot space codes: 0 and 2..5 device RGB, 6 YCC, 7 Lab, 8 XYZ.
enum { EC_XSPACE_RGB = 0, EC_XSPACE_YCC = 6, EC_XSPACE_LAB = 7, EC_XSPACE_XYZ = 8 };
enum { EC_SLOT_MATRIX_CURVE = 0, EC_SLOT_TABLE = 1 };

// Curves of a matrix-and-curve slot: kind 0 one gamma per channel, 1 a gamma
// and a second exponent for negative values, 2 as 0 without checks.
typedef struct ECXformCurves {
  int32_t kind;
  ECRational gamma[3];
  ECRational second[3];
} ECXformCurves;

typedef struct ECXformSlot {
  int32_t kind;  // 1
  int32_t in_space;
  int32_t out_space;
  int32_t type;
  // matrix and curve
  ECXformCurves curves;
  ECRational matrix[9];  // row by row
  int32_t inverse;       // the slot describes the reverse direction
  // colour table: entries of entry_kind, grid_counts[inputs] points, 8-bit
  // positions per input (or null)
  int32_t entry_kind;
  int32_t inputs;
  const int32_t* grid_counts;
  int32_t out_bits;
  int32_t outputs;
  const void* table;
  const uint8_t* positions;
} ECXformSlot;

// Pixel types: 6 YCC; the others map through ECLink_LayoutCode.
typedef struct ECXformLayout {
  int32_t width;
  int32_t height;
  int32_t in_bits;
  int32_t in_bytes;
  int32_t in_type;
  int32_t out_bits;
  int32_t out_bytes;
  int32_t out_type;
} ECXformLayout;

typedef struct ECXformRecord {
  ECLinkObject* part;
  ECLinkClut* table;
  ECLinkChain* chain;
  int32_t parts;
  int32_t chained;
} ECXformRecord;

int ECXform_CheckGamma(const ECXformCurves* curves);
int ECXform_CheckProfiles(const ECXformSlot* slots, int32_t count);
int32_t ECXform_StageKind(int32_t space_code);
int32_t ECXform_SpaceCode(int32_t stage_space);
int ECXform_MapCode(int code);

void* ECXform_Alloc(uint32_t count, uint32_t size);
void* ECXform_AllocRaw(uint32_t bytes);
void ECXform_FreeRaw(void* block);

void ECXform_FixedInputStage(ECLinkStage* stage);
// Stage count of the slots with the YCC ends.
int32_t ECXform_StageCount(const ECXformSlot* slots, int32_t count, int32_t src_type, int32_t dst_type);
// Fills `stages`; `curves` receives three curve records per matrix-and-curve
// slot (stage data points into the slots and `curves`).
void ECXform_FillStages(ECLinkStage* stages, ECToneCurve* curves, const ECXformSlot* slots, int32_t count,
                        int32_t src_type, int32_t dst_type);
int ECXform_PickGrid(const ECLinkChain* chain, ECLinkGrid* grid);
int ECXform_BuildStages(ECLinkClut** table, ECLinkChain** chain, const ECXformSlot* slots, int32_t count,
                        int32_t src_type, int32_t dst_type, int32_t options);
void ECXform_FreeStages(ECLinkClut* table, ECLinkChain* chain);
// Gray-axis balance of an 8-bit three-in, three-out table (other entry kinds
// are left as they are).
void ECXform_BalanceGray(ECXformSlot* slot);
void ECXform_PrepareTable(ECLinkModel* model, ECXformSlot* slot);
int ECXform_CreatePart(ECLinkObject** part, const ECXformLayout* layout, ECXformSlot* slot, int32_t options);
int ECXform_FreePart(ECLinkObject* part, ECLinkObject* same);
int ECXform_Build(const ECXformSlot* slots, const ECXformLayout* layout, int32_t options, ECXformRecord* record);

// The engine core's transform: create (three slots), run one line, destroy.
int ECXform_Create(const ECXformSlot* slots, const ECXformLayout* layout, int32_t options, ECXformRecord** record);
int ECXform_RunLine(ECXformRecord* record, const void* in, void* out);
void ECXform_Destroy(ECXformRecord* record);

#ifdef __cplusplus
}
#endif
