#pragma once
// Engine contexts, image handles and the steps that later layers of the
// engine (chain, sampling, parameter data, colour work) plug in.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_correction.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"
#include "spoolrenderer/imagecorrection/ec_param_tree.h"
#include "spoolrenderer/imagecorrection/ec_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ECContext ECContext;
typedef struct ECHandle ECHandle;

// What every handle copies of its context to reach the tree.
typedef struct ECParamBlock {
  void* presets;
  ECParamNode* root;
  // Flags of the correction: bit 0 monochrome (a colour mode is set),
  // bit 4 the colour work was made.
  ECGridOptions grid;
} ECParamBlock;

// One stage of the processing chain: six operations on the stage's object.
typedef struct ECStageOps {
  int (*set_region)(void* stage, int x0, int y0, int x1, int y1);
  int (*first_line)(void* stage, uint8_t** line, int32_t** int_line);
  int (*next_line)(void* stage, uint8_t** line, int32_t** int_line);
  int (*release)(void* stage);
  // The producer rectangle a rectangle of this stage needs, and the
  // rectangle of this stage a producer rectangle can supply (0 or -1).
  int (*map_to_producer)(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
  int (*map_from_producer)(void* stage, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
} ECStageOps;

typedef struct ECChain {
  void* self;
  ECHandle* handle;
  void* first_stage;
  int32_t target_width, target_height, target_bpp;
  uint32_t target_kind;
  int32_t output_width, output_height, output_bpp;
  uint32_t output_kind;
  int (*band_output)(struct ECChain* chain, const ECImageDesc* band, void* pixels, int32_t x, int32_t y);
  ECStageOps first_ops;
} ECChain;

typedef int (*ECLineSampler)(ECHandle* handle, const ECImageInfo* band, const uint8_t* row, int32_t row_number);
typedef int (*ECSamplingFinisher)(ECHandle* handle);

// Steps that live in other layers of the engine. A null step does nothing
// and reports success.
typedef struct ECEngineSteps {
  int (*read_param_data)(ECContext* context);  // result not checked
  void (*release_param_data)(ECContext* context);
  int (*write_basic_info)(ECHandle* handle);  // 1002: image description refused
  ECLineSampler sample_line;
  ECSamplingFinisher sampling_finish;
  int (*finish_sampling_object)(ECHandle* handle);  // non-zero: missing or failed
  int (*noise_levels)(const ECHandle* handle, int32_t* method1_level, int32_t* method2_level);
  int (*build_chain)(ECHandle* handle, ECChain** chain, void** band_list);
  void (*release_color_work)(ECHandle* handle);
  int (*release_bands)(ECHandle* handle, int32_t x, int32_t y);
  int (*convert_line)(ECHandle* handle, const uint8_t* source, const ECImageDesc* source_desc, uint8_t* target,
                      const ECImageDesc* target_desc);
  // The correction calculation of a handle before its chain is built; 1 for
  // exhausted memory, other non-zero results for other failures.
  int (*calculate)(ECHandle* handle);
  // Converts a run of R, G, B pixels in place to the output colour space.
  int (*convert_run)(ECHandle* handle, uint8_t* rgb, int32_t pixels);
  // Creates a correction stage (EC_STAGE_TONE, _NOISE, _SHARPEN) for a
  // consumer that keeps `lines` lines; answers the lines and integer lines it
  // needs of its producer. Null: the chain is built without that stage.
  int (*create_stage)(ECHandle* handle, int kind, int32_t lines, int32_t want_int, void** stage, ECStageOps* ops,
                      int32_t* producer_lines, int32_t* producer_int);
  // Frees what the calculation left with the handle (on close).
  void (*release_calculation)(ECHandle* handle);
} ECEngineSteps;

enum { EC_STAGE_TONE = 1, EC_STAGE_NOISE = 2, EC_STAGE_SHARPEN = 3 };

// Replaces the steps (null: none); returns the ones in place before.
ECEngineSteps ECApi_SetEngineSteps(const ECEngineSteps* steps);
const ECEngineSteps* ECApi_EngineSteps(void);
// The steps this library brings: parameter data, the processing chain, its
// band release, the colour work's conversions and release.
ECEngineSteps ECApi_DefaultEngineSteps(void);

struct ECContext {
  void* self;
  int32_t correction_allowed;
  int32_t enlargement_allowed;
  ECSettings settings;
  int32_t data_kind;
  int32_t data_match1;
  int32_t data_match2;
  char data_path[260];
  const char* data_path_ptr;
  int32_t selector;
  int16_t gamma10;
  uint16_t further;
  int32_t convert_wanted;
  ECOptions options;
  ECParamBlock params;
  ECZone* zone;
  ECImageInfo info_template;
  void* param_data;
  // Interpolation tables by factor (2, 3) and interpolation kind (0, 2, 3, 4).
  int32_t* zoom_tables[2][5];
  int32_t* luma_tables;  // 3 x 256: R x 38, G x 76, B x 14
  int32_t open_handles;
  int32_t close_pending;
};

struct ECHandle {
  void* self;
  ECContext* context;
  ECChain* chain;
  void* band_list;
  int32_t started;
  int32_t enlarged;
  int32_t correction_on;
  int32_t stage;
  int32_t sampling_needed;
  int32_t convert_on;
  void* sample_temp;
  uint32_t sample_temp_size;
  ECImageDesc source;
  int32_t source_bpp;
  ECImageDesc target;
  int32_t target_desc_bpp;
  ECImageDesc working;
  int32_t working_bpp;
  int32_t margin_left, margin_top, margin_right, margin_bottom;
  int32_t factor;
  ECOptions options;
  ECParamBlock params;
  void* color_work;
  void* sampling_object;
  ECImageInfo info;
  ECImageInfo band_info;
  int32_t nr_level1;
  int32_t nr_level2;
  int32_t pos_r, pos_g, pos_b;
  int32_t target_bpp;
  int32_t sharp_switch;
  int32_t scene;
  int32_t interp_kind;  // 0 no sharpening, 2/3/4 for strength 0/5/10
  int32_t fast_path;
  ECLineSampler line_sampler;
  ECSamplingFinisher sampling_finisher;
  void* calculation;  // sampling results, manual record and colour work of the calculation
};

// Luminance tables of the context, made when missing; 0 or 7.
int EC_MakeLumaTables(ECContext* context);
// Byte positions of R, G, B and bytes per pixel of a pixel kind; -1 for others.
int EC_ChannelPositions(uint32_t kind, int32_t* r, int32_t* g, int32_t* b, int32_t* bytes);
// Format code of a pixel kind (0 to 3), -1 for others.
int EC_FormatCode(uint32_t kind);

#ifdef __cplusplus
}
#endif
