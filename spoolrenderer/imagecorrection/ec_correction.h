#pragma once
// Correction preparation: manual settings compiled into tone, memory-colour,
// HSB and dodging tables, an adaptive colour grid corrected once by the
// pipeline, and the filter work buffers.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct ECXformRecord;

enum {
  EC_CORR_NO_MEMORY = 1200,
  EC_CORR_BAD_ARGUMENT = 1201,
  EC_CORR_MISSING = 1202,
  EC_CORR_LOOKUP_FAILED = 1298,
  EC_CORR_LOOKUP_EXISTS = 1299,
};

enum {
  EC_GRID_MONOCHROME = 1u << 0,
  EC_GRID_HSB = 1u << 1,
  EC_GRID_BUILD = 1u << 4,
};

enum { EC_HSB_POINTS = 25, EC_PORTRAIT_SLOTS = 10, EC_DODGE_SLOTS = 10 };

// Memory-colour flag bits.
enum { EC_MEM_SKIN = 1u << 0, EC_MEM_GREEN = 1u << 1, EC_MEM_SKY = 1u << 2, EC_MEM_RED = 1u << 3 };

// Table groups of the record, four tables each (master, R, G, B).
enum { EC_TG_TONE = 0, EC_TG_GREEN = 1, EC_TG_SKY = 2, EC_TG_SKIN = 3, EC_TG_RED = 4 };

typedef struct ECHSBPoint {
  int32_t hue, saturation, brightness;
  int32_t min_h, max_h, min_s, max_s, min_b, max_b;
  int32_t inf_h1, inf_h2, inf_s1, inf_s2, inf_b1, inf_b2;
  int32_t attribute;
} ECHSBPoint;

// "[4]" fields: master, R, G, B.
typedef struct ECManualParams {
  int32_t shadow[4];
  int32_t highlight[4];
  int32_t contrast;
  int32_t brightness;
  int32_t tone_shift[4];
  int32_t tone_offset[4];
  int32_t saturation[4];
  int32_t sharpness;
  int32_t sharpness_threshold;
  int32_t green[4], sky[4], skin[4], red[4];
  int32_t gamma;
  int32_t noise_level;
  int32_t mix[4];
  int32_t hsb_counts[3];
  ECHSBPoint hsb[EC_HSB_POINTS];
  uint8_t hsb_enable;
  uint8_t portrait_counts[4];
  int32_t portrait_in[4 * EC_PORTRAIT_SLOTS];
  int32_t portrait_out[4 * EC_PORTRAIT_SLOTS];
  int32_t dodge_rotation[3];  // Z, Y, X
  int32_t dodge_offset_x, dodge_offset_y;
  int32_t radius_xb, radius_xt, radius_yb, radius_yt, radius_z;
  int32_t dodge_counts[2];
  int32_t dodge_in[2 * EC_DODGE_SLOTS];
  int32_t dodge_out[2 * EC_DODGE_SLOTS];
  uint8_t filter2_level;
} ECManualParams;

typedef struct ECGridOptions {
  uint32_t flags;
  int32_t nodes;     // 0: 17
  double threshold;  // 0.0: 0.4
} ECGridOptions;

// What the preparation reads of the image.
typedef struct ECCorrectionImage {
  int32_t bits;
  int32_t format;
  int32_t full_width, full_height;
  int32_t width, height;  // working size
} ECCorrectionImage;

typedef struct ECRowSet {
  uint8_t* block;
  uint8_t** rows;
  int32_t count;
} ECRowSet;

typedef struct ECCorrectionTables {
  int32_t sat_gain[4];
  int32_t sharp_amount, sharp_threshold, sharp_radius;
  int32_t gamma[256];
  int32_t ramp[256];
  int32_t noise_level;
  uint32_t memory_flags;
  int32_t calls;
  int32_t mix[4];
  int32_t* tables[20];  // group * 4 + channel
  // noise reduction: span, first-set rows, second-set rows, step, border
  uint8_t nr_geometry[5];
  ECRowSet nr_sets[3];
  int32_t* nr_lines[3];
  uint8_t f2_level, f2_window, f2_half;
  uint8_t f2_steps[4];
  uint8_t f2_sizes[2];
  ECRowSet f2_sets[3];
  int32_t* f2_lines[3];
  uint8_t filter_state[2];
  ECRowSet sharp_rows;  // 5 rows
  // HSB points
  int32_t dH[EC_HSB_POINTS], dS[EC_HSB_POINTS], dV[EC_HSB_POINTS];
  int32_t hue_win[EC_HSB_POINTS][4], sat_win[EC_HSB_POINTS][4], bri_win[EC_HSB_POINTS][4];
  uint8_t point_mask;
  int32_t point_count;
  int32_t attribute[EC_HSB_POINTS];
  int32_t* hue_w[EC_HSB_POINTS];  // 361
  int32_t* sat_w[EC_HSB_POINTS];  // 257
  int32_t* bri_w[EC_HSB_POINTS];  // 256
  int32_t allocated_points;
  // grid
  int32_t nodes_r, nodes_g, nodes_b;
  uint8_t* grid;
  uint8_t* node_block;  // three pointers, then the R, G, B positions
  struct ECXformRecord* lookup;
  // dodging
  uint8_t* dodge_c1;
  uint8_t* dodge_c2;
  int32_t* profile;
  int32_t offset_x, offset_y, grey_scale, radius_yb, radius_yt, radius_z;
} ECCorrectionTables;

typedef struct ECPixelRun {
  int32_t bits;
  int32_t format;
  int32_t count;
} ECPixelRun;

// Preparation and release.
int EC_BuildCorrectionTables(const ECCorrectionImage* image, ECGridOptions* options, const ECManualParams* manual,
                             ECCorrectionTables* tables);
int EC_GetSharpnessScale(const ECCorrectionImage* image, double* scale);
int EC_AllocToneTables(ECCorrectionTables* tables);
int EC_AllocFilterBuffers(const ECCorrectionImage* image, ECCorrectionTables* tables, int hsb_active,
                          const ECManualParams* manual);
int EC_AllocHSBTables(ECCorrectionTables* tables, int32_t count);
int EC_AllocRowSet(int32_t rows, int32_t row_bytes, ECRowSet* set);
int EC_FreeRowSet(ECRowSet* set);
int EC_FreeCorrectionTables(ECCorrectionTables* tables);
int EC_FreeToneTables(ECCorrectionTables* tables);
int EC_FreeGrid(ECCorrectionTables* tables);
int EC_FreeDodgeTables(ECCorrectionTables* tables);
// HSB group counts limited to their slots (8, 9, 8).
void EC_HSBGroupCounts(const ECManualParams* manual, int32_t counts[3]);
int32_t EC_PortraitCount(const ECManualParams* manual, int32_t curve);

// Tone curves and memory colours.
int EC_BuildToneCurves(const ECManualParams* manual, ECCorrectionTables* tables);
int EC_ExpandCurve10(const int32_t* curve, int32_t* table);
int EC_BuildGammaTable(int32_t g, int32_t* table);
int32_t EC_IntLog(int32_t n);
// Sorts curve points by input; repeated inputs after the first drop out.
// Returns the number of points left with inputs up to 255.
int32_t EC_SortCurvePoints(int32_t* x, int32_t* y, int32_t n);
int EC_BuildMemoryColors(const ECManualParams* manual, ECCorrectionTables* tables);
int EC_ApplyPortraitCurves(const ECCorrectionImage* image, const ECManualParams* manual, ECCorrectionTables* tables);

// HSB points and dodging.
int EC_BuildDodgeTables(const ECGridOptions* options, const ECManualParams* manual, ECCorrectionTables* tables);
int EC_BuildHSBTables(const ECCorrectionImage* image, const ECManualParams* manual, ECCorrectionTables* tables);

// Colour grid and pipeline.
int EC_BuildColorGrid(const ECGridOptions* options, const ECManualParams* manual, ECCorrectionTables* tables);
int32_t EC_SortNodes(int32_t count, int32_t* nodes);
int32_t EC_AddNode(int32_t count, int32_t* nodes, int32_t position, int32_t distance, int32_t limit);
int EC_CorrectPixels(const ECPixelRun* run, const ECGridOptions* options, ECCorrectionTables* tables,
                     const uint8_t* src, uint8_t* dst);
int32_t EC_DodgeWeight(int32_t r, int32_t g, int32_t b, const ECCorrectionTables* tables);
// Node list c (0 R, 1 G, 2 B) of the stored block, or null.
const uint8_t* EC_GridNodes(const ECCorrectionTables* tables, int32_t c);

// Pixel layout by format: bytes per pixel and the R, G, B byte positions.
int EC_GetPixelLayout(int32_t format, int32_t* bytes, int32_t positions[3]);

#ifdef __cplusplus
}
#endif
