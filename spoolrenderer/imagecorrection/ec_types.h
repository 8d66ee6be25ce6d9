#pragma once
// Records the despooler fills and the engine passes between its steps.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Result codes of the engine's outer functions.
enum {
  EC_OK = 0,
  EC_FAST_PATH = 0x10000,
  EC_ERR_SOURCE_KIND = 4,
  EC_ERR_TARGET_KIND = 6,
  EC_ERR_NO_MEMORY = 7,
  EC_ERR_NOT_STARTED = 10,
  EC_ERR_REFUSED = 11,
  EC_ERR_NULL_HANDLE = 12,
  EC_ERR_NULL_POINTER = 13,
  EC_ERR_BUSY = 14,
  EC_ERR_RESOLUTION = 15,
  EC_ERR_KINDS_DIFFER = 17,
  EC_ERR_NOTHING_TO_DO = 18,
  EC_ERR_SAMPLING_PENDING = 19,
  EC_ERR_CALCULATION = 20,
  EC_ERR_BAD_DESCRIPTION = 24,
  EC_ERR_RELEASE = -1,
};

// Kind word: bits 0-15 pixel kind, bit 19 rows stored bottom-up.
#define EC_KIND_MASK 0xFFFFu
#define EC_KIND_BOTTOM_UP 0x80000u

enum {
  EC_PIXEL_RGB24 = 1,
  EC_PIXEL_BGR24 = 2,
  EC_PIXEL_XRGB32 = 4,
  EC_PIXEL_BGRX32 = 8,
};

typedef struct ECImageDesc {
  int32_t width;
  int32_t height;
  int32_t bits_per_pixel;
  uint32_t kind;
  int32_t bytes_per_line;
  int32_t reserved[3];
} ECImageDesc;

// The job's correction settings; the despooler's copy begins with its size.
typedef struct ECSettings {
  int32_t size;            // 56
  int32_t mode;            // bit 15: no enlargement
  int32_t scene;           // -1, 3, 6..12
  int32_t sharp_switch;    // 0 sharpen, -1 none
  int32_t sharp_strength;  // 0, 5, 10
  int32_t nr_method;       // 0 none, 1, 2
  int32_t reserved[6];
} ECSettings;

// Correction options derived from the settings (".Control.Calculation.").
typedef struct ECOptions {
  int32_t custom_scene;
  int32_t level;
  int32_t level2;
  int32_t contrast;
  int32_t brightness;
  int32_t color_balance;
  int32_t saturation;
  int32_t sharpness;
  int32_t nr_level;
  int32_t mem_green;
  int32_t mem_sky;
  int32_t mem_skin;
  int32_t mem_red;
  int32_t color_info;
  int32_t scene_flags;
} ECOptions;

// Where the parameter data file lies and which output space is wanted.
typedef struct ECDataOptions {
  int32_t kind;  // must be 1
  int32_t match1;
  int32_t match2;
  const char* path;
  int32_t selector;  // 1 sRGB, 0 or 2 Adobe RGB (1998)
  int16_t gamma10;   // 0 means 22
  uint16_t further;
} ECDataOptions;

typedef struct ECColorSpace {
  int32_t gamma10;
  int32_t gamma10_again;
  int32_t gamma_negative;
  int32_t matrix[9];  // RGB to XYZ (D50) x 10000, row by row
} ECColorSpace;

// What the engine knows of one image (copied from the context's template).
typedef struct ECImageInfo {
  int32_t bytes_per_line;
  int32_t selector;
  int32_t bits_per_channel;
  int32_t format;
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t width2;
  int32_t height2;
  void* shooting;
  void* adjustment;
  ECColorSpace* input_space;
  ECColorSpace* output_space;
  int32_t output_format;
} ECImageInfo;

#ifdef __cplusplus
}
#endif
