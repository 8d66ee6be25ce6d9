#pragma once
// Enlargement factor of an image and the interpolation tables of the
// enlargement stages.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_engine.h"
#include "spoolrenderer/imagecorrection/ec_types.h"

#ifdef __cplusplus
extern "C" {
#endif

int EC_ChooseZoom(uint32_t resolution, uint32_t source_width, uint32_t source_height, uint32_t target_height,
                  uint32_t* width, uint32_t* height, int32_t* factor, uint32_t* effective);
int EC_ZoomDescriptor(uint32_t resolution, const ECImageDesc* source, const ECImageDesc* target,
                      ECImageDesc* working, int32_t* factor, uint32_t* effective);
int EC_CopyDesc(const ECImageDesc* source, ECImageDesc* target);
// Tables for the handle's interpolation kind, kept by its context: factor 2
// fills two table pointers (outer, inner), factor 3 four; 256 entries each.
int EC_MakeZoomTables(ECHandle* handle, int factor, const int32_t* tables[4]);
// Interpolation kind of settings: 0 without sharpening, else 2, 3, 4.
int32_t EC_InterpolationKind(int32_t sharp_switch, int32_t strength);

#ifdef __cplusplus
}
#endif
