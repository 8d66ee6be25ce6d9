#pragma once
// The handle's colour work: correction tables and the transform from the
// input to the output colour space through the corrected grid; line
// conversion and the luminance line transforms the stages share.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/analysis/ec_xform.h"
#include "spoolrenderer/imagecorrection/ec_correction.h"
#include "spoolrenderer/imagecorrection/ec_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { EC_WORK_BAD_FORMAT = 1204 };

typedef struct ECColorWork {
  ECCorrectionTables tables;  // tables.lookup is the converter set
  ECXformLayout layout;       // what the set is configured for
  int32_t capacity;           // widest line its buffers hold
} ECColorWork;

// Converter layout code and line bytes of a format code; 1204 for others.
int ECColor_LayoutCode(int32_t format, int32_t bits, int32_t width, int32_t* code, int32_t* line_bytes);
// Matrix-and-curve slot of a colour space record (input: RGB to XYZ; output:
// XYZ to RGB). Null or empty records take sRGB (input) or Adobe RGB (output).
void ECColor_SpaceSlot(const ECColorSpace* space, int output, ECXformSlot* slot);

// The look-up object: input space, output space and the corrected grid.
int ECColor_CreateSet(const ECXformSlot* input, const ECXformSlot* output, const ECCorrectionTables* tables,
                      int32_t mode, const ECXformLayout* layout, ECXformRecord** set);
int ECColor_ReconfigureSet(ECXformRecord* set, const ECXformLayout* layout);

// Preparation of the colour work (sets the build-grid flag of `options`).
int ECColor_MakeWork(const ECImageInfo* info, ECGridOptions* options, const ECManualParams* manual,
                     ECColorWork* work);
int ECColor_ReleaseWork(ECColorWork* work);
// Converts one line of info->width pixels (format/bits of info, output
// format info->output_format); source and target may be the same line.
int ECColor_ConvertLine(const ECImageInfo* info, const ECGridOptions* options, ECColorWork* work, const void* source,
                        void* target);

// Line transforms over info->width pixels of info->format / bits.
int ECLine_ToLuminance(const ECImageInfo* info, const void* source, void* target);
int ECLine_ToLumaDiff(const ECImageInfo* info, const void* source, int32_t* target);
int ECLine_ToLumaDiffRB(const ECImageInfo* info, const void* source, int32_t* target);

// Engine steps that convert through the handle's colour work.
int ECColor_ConvertRun(ECHandle* handle, uint8_t* rgb, int32_t pixels);
int ECColor_ConvertBandLine(ECHandle* handle, const uint8_t* source, const ECImageDesc* source_desc, uint8_t* target,
                            const ECImageDesc* target_desc);

#ifdef __cplusplus
}
#endif
