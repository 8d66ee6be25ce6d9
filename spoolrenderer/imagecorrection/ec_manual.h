#pragma once
// The manual parameter record: read from the ".Manual" results of the
// calculation, finished (noise levels, limits, adjustment record) and
// completed by the parameter data record's adjustments.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_correction.h"
#include "spoolrenderer/imagecorrection/ec_engine.h"
#include "spoolrenderer/imagecorrection/ec_param_data.h"

#ifdef __cplusplus
extern "C" {
#endif

// Optional shooting information of an image (ECImageInfo.shooting).
typedef struct ECShootingInfo {
  uint8_t present;
  uint8_t marker1;
  uint16_t marker2;
  uint8_t noise_mode_valid;
  uint16_t noise_mode;  // 1 or 2
  uint8_t noise_value_valid;
  uint16_t noise_value;
  uint8_t white_valid;
  uint8_t white_bits;
  uint8_t exposure_valid;
  int32_t exposure_num, exposure_den;
} ECShootingInfo;

typedef struct ECAdjustPortrait {
  int32_t pairs[EC_PORTRAIT_SLOTS][2];  // input, output
  int32_t count;                        // low byte
} ECAdjustPortrait;

// Optional adjustment record of an image (ECImageInfo.adjustment); deltas of
// channels 1 to 3 unless said otherwise.
typedef struct ECAdjustment {
  int32_t unused1[5];
  int32_t shadow[4];
  int32_t highlight[4];
  int32_t contrast, brightness;
  int32_t tone[3][2];  // shift, offset
  ECAdjustPortrait portrait[3];
  int32_t saturation[3];
  int32_t sharpness, sharpness_threshold;
  int32_t memory[4][3];  // green, sky, skin, red
  // hue, saturation, brightness, then per component: outer start, inner
  // start, inner end, outer end
  int32_t hsb[8][15];
  int32_t hsb_count;
  int32_t unused2[18];
  int32_t nr_flag, nr_guard, nr_level;
  int32_t mix[3];
} ECAdjustment;

// Noise levels of the two methods for an image of dim1 x dim2; 0 or -1.
int ECCalc_NoiseLevel(int32_t dim1, int32_t dim2, const ECOptions* options, const ECShootingInfo* shooting,
                      int32_t mode, int32_t* level);
int ECCalc_SizeLevel(int32_t dim1, int32_t dim2, const ECOptions* options, int32_t* level);

// Reads the ".Manual" keys of the tree into a cleared record, then finishes
// it (EC_ClampManualParams). 0; 1102, 1103, 1105 for a null image
// information, parameter block (or tree) or options.
int EC_ReadManualParams(const ECImageInfo* info, const ECParamBlock* params, const ECOptions* options,
                        ECManualParams* manual);
// Noise levels, limits, then the image's adjustment record. 0, or -1 for
// null options or record. The grid options are not read.
int EC_ClampManualParams(const ECImageInfo* info, const ECGridOptions* grid, const ECOptions* options,
                         ECManualParams* manual);
// Adds the parameter data record's adjustments; 0, 1106 for a null record.
int ECCalc_AddParamData(ECManualParams* manual, const ECParamData* record);

#ifdef __cplusplus
}
#endif
