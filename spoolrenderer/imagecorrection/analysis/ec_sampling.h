#pragma once
// Scene sampling: the reducer that shrinks the image into the sampling image,
// the statistic items read from ".Sampling", their per-area figures and the
// writers of those figures into the parameter tree.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_color.h"
#include "spoolrenderer/imagecorrection/ec_param_tree.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  EC_SMP_OK = 0,
  EC_SMP_NO_MEMORY = -2,
  EC_SMP_BAD_CONFIG = -3,
  EC_SMP_STAT_FAILED = -4,
  EC_SMP_BAD_REDUCER = -100001,
  EC_SMP_REFUSED = -100002,
  EC_SMP_NO_CONVERTER = -100003,
};

// Pixel format descriptors.
enum {
  EC_PIX_RGB24 = 0x13010120,
  EC_PIX_RGB48 = 0x23010120,
  EC_PIX_BGR24 = 0x13012100,
  EC_PIX_BGR48 = 0x23012100,
  EC_PIX_RGBX32 = 0x14410120,
  EC_PIX_RGBX64 = 0x24410120,
  EC_PIX_BGRX32 = 0x14412103,
  EC_PIX_BGRX64 = 0x24412103,
  EC_PIX_XRGB32 = 0x14111230,
  EC_PIX_XRGB64 = 0x24111230,
  EC_PIX_XBGR32 = 0x14113213,
  EC_PIX_XBGR64 = 0x24113213,
  EC_PIX_YCC24 = 0x13004560,
  EC_PIX_YCC48 = 0x23004560,
  EC_PIX_GRAY8 = 0x11000000,
  EC_PIX_GRAY16 = 0x21000000,
  EC_PIX_FAMILY_RGB = 1 << 16,
  EC_PIX_FAMILY_YCC = 1 << 14,
};

// 0 with the descriptor and bits per pixel, -1 for an unknown name.
int ECSmp_ParsePixelFormat(const char* name, uint32_t* descriptor, int32_t* bits_per_pixel);
int32_t ECPix_BytesPerComponent(uint32_t descriptor);
int32_t ECPix_Components(uint32_t descriptor);
int32_t ECPix_BytesPerPixel(uint32_t descriptor);
// Byte-free position (0..3) of colour component 0, 1 or 2 inside a pixel.
int32_t ECPix_ComponentPosition(uint32_t descriptor, int component);
// A run of 3-byte pixels into RGB24: 0, or -1 for another source or target.
int ECPix_ConvertLine(uint32_t source_format, uint32_t target_format, int32_t count, const void* source,
                      void* target);

// ---- Reducer ----

typedef struct ECSmpGeometry {
  int32_t width;
  int32_t height;
  uint32_t format;
  int32_t top;
  int32_t bottom;
  int32_t left;
  int32_t right;
} ECSmpGeometry;

typedef struct ECSmpReducer {
  struct ECSmpReducer* self;
  ECSmpGeometry source;
  ECSmpGeometry target;
  int32_t copy;
  int32_t scaling;
  void* conversion;
  ECColorConverter* converter;
} ECSmpReducer;

typedef struct ECSmpLineResult {
  uint8_t* first;
  int32_t column;
  int32_t line;
  int32_t count;
} ECSmpLineResult;

typedef struct ECSmpPoint {
  int32_t x;
  int32_t y;
} ECSmpPoint;

int ECSmp_FitAspect(ECSmpGeometry* source, int32_t target_width, int32_t target_height);
int ECSmp_ReducerInit(ECSmpReducer* reducer, const ECSmpGeometry* source, const ECSmpGeometry* target);
int ECSmp_ReducerAttach(ECSmpReducer* reducer, void* conversion);
// 1 produced pixels, 0 line not used, negative on error.
int ECSmp_ReducerFeedLine(ECSmpReducer* reducer, const void* pixels, uint8_t* target, int32_t line,
                          int32_t first_column, int32_t count, ECSmpLineResult* result);
int ECSmp_MapPoint(const ECSmpReducer* reducer, const ECSmpPoint* sampling, ECSmpPoint* image);
// Lets go of the converter; the reducer's own block stays with its owner.
void ECSmp_ReducerRelease(ECSmpReducer* reducer);

// ---- Statistic items ----

enum {
  EC_STAT_MAX = 0x1,
  EC_STAT_MIN = 0x2,
  EC_STAT_AVE = 0x10,
  EC_STAT_MED = 0x20,
  EC_STAT_MODE = 0x40,
  EC_STAT_STD = 0x80,
  EC_STAT_LAB_MAX = 0x100,
  EC_STAT_LAB_MIN = 0x200,
  EC_STAT_LAB_AVE = 0x1000,
  EC_STAT_LAB_MED = 0x2000,
  EC_STAT_LAB_MODE = 0x4000,
  EC_STAT_PIXEL_NUM = 0x10000,
  EC_STAT_AREA_PIXEL_NUM = 0x20000,
  EC_STAT_TOTAL_PIXEL_NUM = 0x40000,
  EC_STAT_BAR_COUNT = 0x100000,
  EC_STAT_EXTREMUM = 0x1000000,
};

enum {
  EC_ITEM_RGB = 0,
  EC_ITEM_Y = 1,
  EC_ITEM_HSB = 2,
  EC_ITEM_ABSOLUTE = 3,
  EC_ITEM_CONDITION = 4,
};

enum { EC_RANGE_R, EC_RANGE_G, EC_RANGE_B, EC_RANGE_Y, EC_RANGE_HUE, EC_RANGE_SAT, EC_RANGE_BRI, EC_RANGE_COUNT };

typedef struct ECSmpTail {
  int32_t numerator;
  int32_t denominator;  // 0: a percentage
  uint32_t tone;
} ECSmpTail;

typedef struct ECSmpArea {
  uint32_t histogram[256];
  uint32_t min_count;
  ECSmpTail* min_tails;
  uint32_t max_count;
  ECSmpTail* max_tails;
  uint32_t ave;
  uint32_t std;
  uint32_t med;
  uint32_t mode;
  uint32_t pixel_num;
  uint32_t area_pixel_num;
  uint32_t bar_count;
} ECSmpArea;

typedef struct ECSmpRange {
  int32_t set;
  int32_t min;
  int32_t max;
} ECSmpRange;

typedef struct ECSmpItem {
  int32_t type;
  int32_t area_x;
  int32_t area_y;
  int32_t data_type;
  int32_t channel;
  const char* family;
  int32_t entry;
  uint32_t total_pixel_num;
  ECSmpArea* areas;
  ECSmpRange ranges[EC_RANGE_COUNT];
  int32_t smt_level;
  int32_t amp_thres;
  int32_t max_num;
  int32_t maxima;
  int32_t* maxima_tones;
  uint32_t* maxima_counts;
  int32_t minima;
  int32_t* minima_tones;
  uint32_t* minima_counts;
  uint32_t flags;
} ECSmpItem;

enum { EC_SMP_MATRIX_VALUES = 16 };

typedef struct ECSmpContext {
  uint32_t image_width;
  uint32_t image_height;
  uint32_t format;
  int32_t source_bits;
  int32_t sampling_bits;
  uint32_t sampling_width;
  uint32_t sampling_height;
  uint8_t* image;
  uint32_t bytes_per_line;
  uint32_t image_flags;  // bit 0 matrix given, bit 1 gamma given
  uint32_t matrix_cols;
  uint32_t matrix_rows;
  double matrix[EC_SMP_MATRIX_VALUES];
  double gamma;
  int32_t item_count;
  ECSmpItem* items;
  ECSmpReducer* reducer;
  void* conversion;
  ECParamNode* root;
} ECSmpContext;

// View of one area for the statistics.
typedef struct ECSmpAreaView {
  int32_t width;
  int32_t height;
  const uint8_t* work;
  const uint8_t* pixels;
  int32_t bytes_per_line;
  int32_t bytes_per_pixel;
  const uint8_t* mask;
  uint32_t mask_index;
  uint32_t mask_stride;  // image width in pixels
} ECSmpAreaView;

// Configuration.
int ECSmp_ReadImageInfo(ECParamNode* root, ECSmpContext* context);
int ECSmp_ReadConfig(ECParamNode* root, ECSmpContext* context);
int32_t ECSmp_CountItems(ECParamNode* root, const char* family);
int32_t ECSmp_ReadFamily(ECParamNode* root, ECSmpContext* context, int32_t type, const char* family, int32_t first,
                         ECZone* zone, int* status);
int ECSmp_ReadTailList(ECParamNode* entry, const char* name, uint32_t* count, ECSmpTail** pairs);
uint32_t ECSmp_ReadStatFlags(ECParamNode* entry, int32_t type);
ECSmpTail* ECSmp_NewTailTable(uint32_t count, ECZone* zone);
// Frees the items and everything they hold.
void ECSmp_FreeItems(ECSmpContext* context);

// Work images (sampling size, sampling bytes per line).
int ECSmp_CopyRGB(const ECSmpContext* context, uint8_t* work);
int ECSmp_MakeY(const ECSmpContext* context, uint8_t* work);
int ECSmp_MakeHSB(const ECSmpContext* context, uint8_t* work, uint8_t* mask);

int ECSmp_AreaStats(const ECSmpAreaView* view, ECSmpItem* item, int32_t area);
// Every area of the item's grid over a work image; adds up TotalPixelNum.
int ECSmp_ItemStats(const ECSmpContext* context, ECSmpItem* item, const uint8_t* work, const uint8_t* mask);
// Whether two items count the same pixels of the same areas (type, grid and,
// for conditions, data type and ranges), so that one pass serves both.
int ECSmp_SharePass(const ECSmpItem* a, const ECSmpItem* b);
// As ECSmp_ItemStats for up to EC_SMP_GROUP_MAX items that share a pass (the
// channels of one entry), over the work image once.
enum { EC_SMP_GROUP_MAX = 3 };
int ECSmp_GroupStats(const ECSmpContext* context, ECSmpItem* items, int32_t count, const uint8_t* work,
                     const uint8_t* mask);

// Writers, called in this order.
int ECSmp_WriteStats(ECSmpContext* context, ECParamNode* root);
int ECSmp_WriteLab(ECSmpContext* context, ECParamNode* root, int32_t type);
int ECSmp_WriteLabFromHsb(ECSmpContext* context, ECParamNode* root);
int ECSmp_WriteHsb(ECSmpContext* context, ECParamNode* root);

#ifdef __cplusplus
}
#endif
