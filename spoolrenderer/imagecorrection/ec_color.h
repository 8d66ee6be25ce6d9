#pragma once
// Colour-space converter of the correction engine: RGB, Lab, HSB, YCC, HLS
// and XYZ, one pixel or a run at a time, in doubles on values within 0..1.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ECRational {
  int32_t num;
  int32_t den;
} ECRational;

// Space codes; 2, 6 and 7 have no pixel formulas.
enum {
  EC_SPACE_RGB = 0,
  EC_SPACE_LAB = 1,
  EC_SPACE_HSB = 3,
  EC_SPACE_YCC = 4,
  EC_SPACE_HLS = 5,
  EC_SPACE_XYZ = 8,
  EC_SPACE_COUNT = 9,
};

// Pixel kinds: 8 bytes, 16 words, -2 hue 0..359 with 0..255, -1 hue 0..359
// with 0..100; every kind but 8 takes three 16-bit values.
enum { EC_KIND_HUE255 = -2, EC_KIND_HUE100 = -1, EC_KIND_8 = 8, EC_KIND_16 = 16 };

enum {
  EC_COLOR_NO_MEMORY = -2000,
  EC_COLOR_BAD_SPACE = -2400,
  EC_COLOR_BAD_ARGUMENT = -2600,
  EC_COLOR_NO_FORMULAS = -1000,
};

// Colour-space model (also the converter parameter block): an RGB-to-XYZ
// matrix in rows of four rationals, its size, the gamma, the white (1 D50,
// 2 D65, else *white), the invert flag, a preset (1..3) or 0 for the model's
// own values, and extra parameters.
typedef struct ECConverterParams {
  ECRational matrix[4][4];
  int32_t rows;
  int32_t cols;
  ECRational gamma;
  int32_t white_choice;
  int32_t inverse;
  int32_t preset;
  const ECRational* white;
  const void* extra;
} ECConverterParams;
typedef ECConverterParams ECColorModel;

typedef struct ECColorDesc {
  int32_t src_space;
  int32_t src_kind;
  int32_t dst_space;
  int32_t dst_kind;
} ECColorDesc;

typedef struct ECColorConverter {
  const ECColorModel* model;
  int32_t src_space;
  int32_t dst_space;
  int32_t src_kind;
  int32_t dst_kind;
  const void* extra;
  ECRational white[3];
  ECRational matrix[3][4];
  int32_t rows;
  int32_t cols;
  ECRational gamma;
} ECColorConverter;

// Matrix description of the caller: rows x cols doubles, row by row.
typedef struct ECMatrixDesc {
  int32_t rows;
  int32_t cols;
  const double* values;
} ECMatrixDesc;

// sRGB primaries adapted to D50 and gamma 2.2. 0, or 1001 for a null output.
int EC_SetSRGBD50(double* matrix9, double* gamma);
// Fills the parameter block from the description (default sRGB D50 when
// null). 0, or 1001 for more than 4 rows or columns.
int EC_InitConverterParams(const ECMatrixDesc* desc, double gamma, int32_t inverse, ECConverterParams* out);

// Set-up mode of a pair of spaces (0: no model needed); -1 outside 0..8.
int ECColor_SetupMode(int32_t src_space, int32_t dst_space);

int ECColor_Create(const ECColorModel* model, const ECColorDesc* desc, ECColorConverter** out);
int ECColor_Convert(ECColorConverter* converter, int32_t count, const void* source, void* target);
int ECColor_Destroy(ECColorConverter* converter);

ECColorConverter* ECColor_NewConverter(const ECColorModel* model, const ECColorDesc* desc);
void ECColor_SetRgbModel(ECColorConverter* converter, const ECColorModel* model);
// In place on a block of 3 rows of 4 rationals with its row and column count.
int ECColor_InvertMatrix3(ECRational (*matrix)[4], int32_t rows, int32_t cols);
double ECColor_Gamma(double v, const ECRational* p);
int ECColor_ConvertPixel(const ECColorConverter* converter, const void* source, void* target);
// One pixel of values within 0..1 from the named space to the converter's
// target space.
void ECColor_FromRgb(const ECColorConverter* converter, const double in[3], double out[3]);
void ECColor_FromLab(const ECColorConverter* converter, const double in[3], double out[3]);
void ECColor_FromHsb(const ECColorConverter* converter, const double in[3], double out[3]);
void ECColor_FromYcc(const ECColorConverter* converter, const double in[3], double out[3]);
void ECColor_FromHls(const ECColorConverter* converter, const double in[3], double out[3]);
void ECColor_FromXyz(const ECColorConverter* converter, const double in[3], double out[3]);

// Converts a run of YCC pixels of 8 or 16 bits to RGB.
int ECPix_YccToRgb(void* target, const void* source, int32_t count, int32_t bits);

#ifdef __cplusplus
}
#endif
