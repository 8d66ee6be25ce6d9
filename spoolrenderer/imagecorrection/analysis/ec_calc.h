#pragma once
// Correction calculation: the records read from the tree after sampling, the
// photo check, the scene classifier and the tone calculators.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_param_tree.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  EC_CALC_OK = 0,
  EC_CALC_BAD_ARG = 1001,
  EC_CALC_NO_MEMORY = 1002,
  EC_CALC_NOT_PHOTO = 1004,
  EC_CALC_NO_TOTAL = 1005,
  EC_CALC_FLAT = 1006,
  EC_CALC_NOT_READY = 1007,
  EC_CALC_FAILED = 1099,
  EC_CALC_AREAS = 25,
  EC_CALC_MAX_FACES = 35,
  EC_CALC_MAX_EXTREMA = 32,
};

// Scene switches and classes.
enum { EC_SCENE_NORMAL = 1, EC_SCENE_PORTRAIT = 2, EC_SCENE_SCENERY = 4, EC_SCENE_NIGHT = 8 };
enum { EC_CLASS_NORMAL = 0, EC_CLASS_PORTRAIT = 1, EC_CLASS_SCENERY = 2, EC_CLASS_NIGHT = 3 };

typedef struct ECCalcImage {
  int32_t org_width, org_height, width, height;
  const char* pixel_format;
  int32_t matrix_cols, matrix_rows;
  double matrix[16];
  double gamma;
} ECCalcImage;

// Working colour space: rows x cols matrix and gamma.
typedef struct ECCalcSpace {
  int32_t rows, cols;
  double matrix[16];
  double gamma;
} ECCalcSpace;

typedef struct ECCalcFace {
  int32_t width, height, size, confidence, direction;
  int32_t position[8];
  int32_t color[4];  // Y, R, G, B
} ECCalcFace;

typedef struct ECCalcExtrema {
  int32_t max_count;
  int32_t max_tone[EC_CALC_MAX_EXTREMA];
  uint32_t max_pixels[EC_CALC_MAX_EXTREMA];
  int32_t min_count;
  int32_t min_tone[EC_CALC_MAX_EXTREMA];
  uint32_t min_pixels[EC_CALC_MAX_EXTREMA];
} ECCalcExtrema;

// Scene summary; every colour is {Y, R, G, B} in 0..255.
typedef struct ECCalcSummary {
  int32_t state;
  int32_t correctable;
  uint32_t total;
  int32_t highlight[4];
  int32_t shadow[4];
  int32_t y_deviation;
  int32_t area_mean[EC_CALC_AREAS][4];
  int32_t area_median[EC_CALC_AREAS][4];
  int32_t memory[5][4];  // condition entries 0 to 4, Y kept 0
  int32_t entry5_saturation;
  int32_t share[14];  // condition entries' shares (entry 8: its complement)
  int32_t y_tones;
  int32_t rgb_tones[3];
  int32_t entry5_tones;
  int32_t hue_top, hue_bottom, entry11_tones;
  int32_t confident_faces;
  int32_t face_count;
  ECCalcFace* faces;
  int32_t classes[4];                // normal, portrait, scenery, night
  ECCalcExtrema* extrema;            // [entry 0..1][channel Y, R, G, B]
} ECCalcSummary;

typedef struct ECCalcPreset {
  int32_t ystd_limit, high_low, s_curve, cb_coefficient, satu_std;
  int32_t sharpness_level_std, sharpness_thres_std;
  int32_t face_brightness_min, face_brightness_max, face_cb_min, face_cb_max;
  int32_t face_brightness_coefficient, face_cb_low_coefficient;
  int32_t okao_confidence_thres, gamma_level;
  int32_t y_min_limit, y_max_limit, wb_coefficient;
  int32_t movie_mode;
  int32_t standard[4][4];   // green, sky, skin, red: {0, R, G, B}
  int32_t coefficient[4];   // green, sky, skin, red
  int32_t film[4][4];       // green, sky, skin, red
  int32_t face_white[4];    // {0, R, G, B}
  int32_t attr_base[40][3];    // HSB, hue in degrees
  int32_t attr_target[40][3];  // HSB
  int32_t hsb_coefficient[3][40];
  int32_t face_rgb_target[7][3];  // RGB
  int32_t face_hsl_base[7][3];    // HSB
  int32_t face_rgb_dist[7][4];
  int32_t face_rgb_coefficient[7];
  int32_t color_area[4][6];  // hue, saturation, brightness: start, end each
} ECCalcPreset;

typedef struct ECCalcControl {
  int32_t custom_scene;
  int32_t scene_switches;
  int32_t level;
  int32_t contrast, brightness, color_balance, saturation, sharpness;
  int32_t mem_green, mem_sky, mem_skin, mem_red;
  int32_t color_info;
  int32_t white_mode;
  double exposure;
  int32_t portrait_mode;
  ECCalcSpace space;
} ECCalcControl;

typedef struct ECCalcContext {
  ECCalcImage* image;
  ECCalcSummary* summary;
  ECCalcPreset* preset;
  ECCalcControl* control;
  ECParamNode* root;
} ECCalcContext;

// Hue point of the HSB correction (16 values as written below ".Manual.HSB.Param").
typedef struct ECCalcHuePoint {
  int32_t hue, saturation, brightness;
  int32_t min_h, max_h, min_s, max_s, min_b, max_b;
  int32_t inf_h1, inf_h2, inf_s1, inf_s2, inf_b1, inf_b2;
  int32_t attribute;
} ECCalcHuePoint;

// Dodging record: rotation Z, Y, X; offsets; radii; two curves of ten points.
typedef struct ECCalcDodging {
  int32_t rotation[3];
  int32_t offset_x, offset_y;
  int32_t radius_xb, radius_xt, radius_yb, radius_yt, radius_z;
  int32_t counts[2];
  int32_t input[2][10];
  int32_t output[2][10];
} ECCalcDodging;

// Classifier network: 38 x 41 and 2 x 39 signed byte weights and the two
// activation divisors.
enum { EC_SCENE_INPUTS = 41, EC_SCENE_HIDDEN = 38, EC_SCENE_OUTPUTS = 2 };
typedef struct ECSceneNet {
  const int8_t* hidden;  // EC_SCENE_HIDDEN x EC_SCENE_INPUTS
  const int8_t* output;  // EC_SCENE_OUTPUTS x (EC_SCENE_HIDDEN + 1)
  int32_t hidden_divisor;
  int32_t output_divisor;
} ECSceneNet;
// The engine's tables (generated at build time) and all-zero tables.
const ECSceneNet* ECCalc_BuiltInSceneNet(void);
const ECSceneNet* ECCalc_ZeroSceneNet(void);

// Records.
int ECCalc_ReadBasicInfo(ECParamNode* root, ECCalcImage* image);
int ECCalc_ReadColorSpace(ECParamNode* root, ECCalcSpace* space);
int ECCalc_ReadSummary(ECParamNode* root, const ECCalcSpace* space, ECCalcSummary* summary);
int ECCalc_ReadFaces(ECParamNode* root, const ECCalcSpace* space, ECCalcSummary* summary);
int ECCalc_ReadExtrema(ECParamNode* root, ECCalcSummary* summary);
int ECCalc_ReadPreset(ECParamNode* root, const ECCalcSpace* space, ECCalcPreset* preset);
int ECCalc_ReadControl(ECParamNode* root, ECCalcControl* control);
int ECCalc_CheckPhoto(const ECCalcContext* context);

// Prepares the records: 0, 1001, 1007 or 1002 (nothing kept).
int ECCalc_Prepare(ECParamNode* root, ECCalcContext* context);
// Photo check over a prepared context: 0, 1001, 1007, 1004, 1005, 1006, 1099.
int ECCalc_CheckStep(ECCalcContext* context);
void ECCalc_Release(ECCalcContext* context);

// Scene classifier: {normal, portrait, scenery, night}; 0 or -1.
int ECCalc_ClassifyScene(const ECCalcContext* context, int32_t* classes);
int ECCalc_ClassifySceneWith(const ECCalcContext* context, const ECSceneNet* net, int32_t* classes,
                             int32_t* outputs);

// Tone calculators: 0, 1001 or 1099.
int32_t ECCalc_KeyTone(const ECCalcContext* context);
int32_t ECCalc_KeyToneWide(const ECCalcContext* context);
int ECCalc_PrepareLevels(ECCalcContext* context);
int ECCalc_Level(ECCalcContext* context, int32_t* shadow, int32_t* highlight);
int ECCalc_ApplyLevel(ECCalcContext* context, const int32_t* shadow, const int32_t* highlight);
int ECCalc_Contrast(ECCalcContext* context, int32_t* contrast);
int ECCalc_ApplyContrast(ECCalcContext* context, int32_t contrast);
int ECCalc_Brightness(ECCalcContext* context, int32_t* brightness);
int ECCalc_ApplyBrightness(ECCalcContext* context, int32_t brightness);
int ECCalc_ColorBalance(ECCalcContext* context, int32_t* highlight);
int ECCalc_ApplyColorBalance(ECCalcContext* context, const int32_t* highlight);
int ECCalc_ToneShift(ECCalcContext* context, int32_t* shift, int32_t* offset, int32_t* work);
int ECCalc_ApplyToneShift(ECCalcContext* context, const int32_t* shift, const int32_t* offset);
int ECCalc_Gamma(ECCalcContext* context, int32_t* gamma);
int ECCalc_ApplyGamma(ECCalcContext* context, int32_t gamma);


// Colour and detail calculators (0, 1001 or 1099).
int EC_PolarToXY(int32_t hue, int32_t radius, int32_t* x, int32_t* y);
int ECCalc_Saturation(ECCalcContext* context, int32_t* saturation);
int ECCalc_ChannelMix(ECCalcContext* context, int32_t* mix);
int ECCalc_MemGreen(ECCalcContext* context, int32_t* green);
int ECCalc_MemSky(ECCalcContext* context, int32_t* sky);
int ECCalc_MemSkin(ECCalcContext* context, int32_t* skin);
int ECCalc_MemRed(ECCalcContext* context, int32_t* red);
int ECCalc_SkyPoint(ECCalcContext* context, ECCalcHuePoint* point);
int ECCalc_GreenPoint(ECCalcContext* context, ECCalcHuePoint* point);
// count: three values (points, 0, 0); points: room for two.
int ECCalc_HuePoints(ECCalcContext* context, int32_t* count, ECCalcHuePoint* points);
// Skin weight (0..100) of a face colour's hue in degrees and saturation.
int32_t ECCalc_SkinWeight(int32_t hue, int32_t saturation);
int ECCalc_Dodging(ECCalcContext* context, ECCalcDodging* dodging, int32_t* green, int32_t* sky, int32_t* red);
int ECCalc_ApplyDodging(ECCalcContext* context, const ECCalcDodging* dodging);
// Four curves (Y, R, G, B) of up to ten points each, ten slots per curve.
int ECCalc_PortraitCurve(ECCalcContext* context, int32_t* counts, int32_t* inputs, int32_t* outputs);
int ECCalc_Sharpness(ECCalcContext* context, int32_t* sharpness, int32_t* threshold);

#ifdef __cplusplus
}
#endif
