// Tone and colour, noise reduction and sharpening stages.
#include "spoolrenderer/imagecorrection/ec_stage_correct.h"

#include <cstring>
#include <new>

#include "spoolrenderer/imagecorrection/ec_color_work.h"
#include "spoolrenderer/imagecorrection/ec_noise.h"
#include "spoolrenderer/imagecorrection/ec_sharpen.h"

namespace {

// Builds the tone, noise reduction and sharpening stages by filling an ECMarginSetup with margins,
// buffer sizes and callbacks and passing it to ECStage_CreateMargin. The margin stage keeps the
// window of source lines and calls back here: the prepare callback, for noise and sharpening, once
// the first window is full, then the filter callback for every output line. Kernel state travels
// in setup.user, and colour tables come from the handle's color_work. ECStage_CreateCorrection
// picks the stage by kind and reports what it needs from its producer.
ECColorWork* WorkOf(const ECHandle* h) { return h ? static_cast<ECColorWork*>(h->color_work) : nullptr; }

// The line a kernel works on: the expanded rectangle's columns without the
// right padding, at the row of the output line.
ECFilterLine ViewOf(const ECMarginStage* s) {
  ECFilterLine v{};
  v.format = 0;
  v.bits = 8;
  v.width = s->ex1 - s->ex0 + 1;
  // The counter moves on after the filter has returned, so during a filter call this is the row
  // being made: y0 = 10 and counter = 3 give row 13.
  v.row = s->y0 + s->counter;
  v.column = s->ex0;
  return v;
}

// Repeats the last filtered pixel over the line's right padding.
void PadOut(const ECMarginStage* s, uint8_t* out, int32_t filtered) {
  // Needs filtered >= 1, since the source is pixel filtered - 1. With filtered = 100 and
  // line_width = 102, pixels 100 and 101 become copies of pixel 99.
  for (int32_t i = filtered; i < s->line_width; ++i) std::memcpy(out + 3 * i, out + 3 * (filtered - 1), 3);
}

void FreeUser(void* user) { ECMem_GlobalFree(user); }

// Converts the full line_width, padding included: the input line was already padded when it was
// fetched, so no PadOut is needed. The changes go into a copy of the image info, which leaves the
// handle's own description intact.
int ToneFilter(ECMarginStage* s, uint8_t* out, int32_t*) {
  ECHandle* h = s->head.handle;
  ECImageInfo info = h->info;
  info.width = s->line_width;
  info.height = 1;
  info.bits_per_channel = 8;
  info.format = 0;
  info.output_format = 0;
  return ECColor_ConvertLine(&info, &h->params.grid, WorkOf(h), s->window[0], out);
}

int NoisePrepare(ECMarginStage* s) {
  auto* state = static_cast<ECNoiseState*>(s->setup.user);
  const ECFilterLine v = ViewOf(s);
  const uint8_t* const* lines = s->window;
  // Without its buffers or level the filter copies its lines unchanged.
  if (state->method == 1) ECNoise_Prepare1(&v, state, lines);
  else ECNoise_Prepare2(&v, state, lines);
  return EC_OK;
}

int NoiseFilter(ECMarginStage* s, uint8_t* out, int32_t*) {
  auto* state = static_cast<ECNoiseState*>(s->setup.user);
  const ECFilterLine v = ViewOf(s);
  // The choice has to match the one in NoisePrepare, because both kernels of a method share the
  // same state.
  const int rc = state->method == 1 ? ECNoise_Filter1(&v, state, s->window, out)
                                    : ECNoise_Filter2(&v, state, s->window, out);
  // The kernel was given a width without the padding, so the padding is filled here from the
  // filtered edge pixel.
  if (rc == EC_OK) PadOut(s, out, v.width);
  return rc;
}

// Lives in raw memory: built with placement new and given back by FreeUser without a destructor
// call, so members must not own resources.
struct SharpenUser {
  ECSharpenState state;
};

int SharpenPrepare(ECMarginStage* s) {
  auto* user = static_cast<SharpenUser*>(s->setup.user);
  const ECFilterLine v = ViewOf(s);
  return ECSharpen_Prepare(&v, &user->state, s->window);
}

int SharpenFilter(ECMarginStage* s, uint8_t* out, int32_t*) {
  auto* user = static_cast<SharpenUser*>(s->setup.user);
  const ECFilterLine v = ViewOf(s);
  const int rc = ECSharpen_Line(&v, &s->head.handle->params, &user->state, s->window, out);
  if (rc == EC_OK) PadOut(s, out, v.width);
  return rc;
}

// Methods other than 1 read f2_level; ECStage_NoiseWindow then turns down those that are neither 1
// nor 2. Without colour work the level is 0, which selects the smallest window.
int32_t NoiseLevel(const ECHandle* h, int32_t method) {
  const ECColorWork* work = WorkOf(h);
  if (!work) return 0;
  return method == 1 ? work->tables.noise_level : work->tables.f2_level;
}

}  // namespace

extern "C" {

// The window is 2 * down + 1 lines, the centre line plus `down` on either side. Method 2 at level
// 3 gives margins of 6 and 13 lines; from level 5 it reads 20 columns but 10 rows, so 21 lines. A
// refused method leaves both outputs unwritten.
int ECStage_NoiseWindow(int32_t method, int32_t level, int32_t* window, int32_t m[4]) {
  int32_t across = 0, down = 0;
  if (method == 1) {
    across = down = level >= 3 ? 8 : 2;
  } else if (method == 2) {
    if (level < 2) across = down = 2;
    else if (level == 2) across = down = 4;
    else if (level == 3) across = down = 6;
    else if (level == 4) across = down = 10;
    else across = 20, down = 10;
  } else {
    return 0;
  }
  if (window) *window = 2 * down + 1;
  if (m) m[0] = across, m[1] = down, m[2] = across, m[3] = down;
  return 1;
}

int ECStage_CreateTone(ECHandle* handle, void** stage, ECStageOps* ops, int32_t lines, int32_t want_int) {
  if (stage) *stage = nullptr;
  if (!handle || !stage) return EC_ERR_NULL_POINTER;
  const int32_t w = handle->source.width;
  ECMarginSetup setup{};
  setup.window = 1;
  setup.right_padding = 2;
  // The consumer holds pointers to as many lines as its window has, so that many buffers must stay
  // intact.
  setup.keep_lines = lines > 1 ? lines : 1;
  // Three bytes a pixel; the spare 32 bytes cover the two padding pixels, which take 6. An integer
  // line holds three 4-byte values a pixel, hence 12 * w below.
  setup.line_bytes = 3 * w + 32;
  setup.int_line_bytes = 12 * w + 128;
  setup.filter = ToneFilter;
  return ECStage_CreateMargin(handle, &setup, want_int, stage, ops);
}

int ECStage_CreateNoise(ECHandle* handle, void** stage, ECStageOps* ops, int32_t lines, int32_t want_int) {
  if (stage) *stage = nullptr;
  if (!handle || !stage || !handle->context) return EC_ERR_NULL_POINTER;
  const int32_t method = handle->context->settings.nr_method;
  const int32_t level = NoiseLevel(handle, method);
  int32_t window = 0, m[4];
  // An unusable method is an error here, whereas ECStage_CreateCorrection tests it beforehand and
  // answers with no stage.
  if (!ECStage_NoiseWindow(method, level, &window, m)) return EC_ERR_REFUSED;
  auto* state = static_cast<ECNoiseState*>(ECMem_GlobalAlloc(sizeof(ECNoiseState), 1));
  if (!state) return EC_ERR_NO_MEMORY;
  new (state) ECNoiseState{};
  ECColorWork* work = WorkOf(handle);
  state->tables = work ? &work->tables : nullptr;
  state->capacity = work ? work->capacity : 0;
  state->method = method;
  state->level = level;
  const int32_t w = handle->source.width;
  ECMarginSetup setup{};
  setup.window = window;
  setup.left = m[0], setup.top = m[1], setup.right = m[2], setup.bottom = m[3];
  setup.right_padding = m[2];
  setup.keep_lines = lines > 1 ? lines : 1;
  // The window count is larger than the right padding at all levels (21 against 20 at the widest),
  // so w + window pixels have room for it.
  setup.line_bytes = 3 * (w + window) + window;
  setup.int_line_bytes = 4 * setup.line_bytes;
  setup.prepare = NoisePrepare;
  setup.filter = NoiseFilter;
  setup.user = state;
  // The margin stage now owns the state: it calls this on release and also when its own
  // allocations fail, so the state must not be freed again here.
  setup.release_user = FreeUser;
  return ECStage_CreateMargin(handle, &setup, want_int, stage, ops);
}

int ECStage_CreateSharpen(ECHandle* handle, void** stage, ECStageOps* ops) {
  if (stage) *stage = nullptr;
  if (!handle || !stage) return EC_ERR_NULL_POINTER;
  auto* user = static_cast<SharpenUser*>(ECMem_GlobalAlloc(sizeof(SharpenUser), 1));
  if (!user) return EC_ERR_NO_MEMORY;
  new (user) SharpenUser{};
  ECColorWork* work = WorkOf(handle);
  ECSharpen_InitState(work ? &work->tables : nullptr, work ? work->capacity : 0, &user->state);
  const int32_t w = handle->source.width;
  ECMarginSetup setup{};
  setup.window = 5;
  setup.left = setup.top = setup.right = setup.bottom = 2;
  setup.right_padding = 2;
  // With one buffer, the next line overwrites the one handed out before it, so a consumer must
  // finish with a line before asking for another.
  setup.keep_lines = 1;
  setup.line_bytes = 3 * w + 22;
  setup.prepare = SharpenPrepare;
  setup.filter = SharpenFilter;
  setup.user = user;
  setup.release_user = FreeUser;
  return ECStage_CreateMargin(handle, &setup, 0, stage, ops);
}

int ECStage_CreateCorrection(ECHandle* handle, int kind, int32_t lines, int32_t want_int, void** stage,
                             ECStageOps* ops, int32_t* producer_lines, int32_t* producer_int) {
  if (stage) *stage = nullptr;
  if (!handle || !stage) return EC_ERR_NULL_POINTER;
  int32_t need = 1;
  int rc = EC_OK;
  switch (kind) {
    case EC_STAGE_TONE:
      rc = ECStage_CreateTone(handle, stage, ops, lines, want_int);
      break;
    case EC_STAGE_NOISE: {
      const int32_t method = handle->context ? handle->context->settings.nr_method : 0;
      // Besides deciding whether a stage exists, this call sets `need` to the window size. Without
      // a stage the result is success with *stage null, and producer_lines and producer_int keep
      // the caller's values.
      if (!ECStage_NoiseWindow(method, NoiseLevel(handle, method), &need, nullptr)) return EC_OK;  // no stage
      rc = ECStage_CreateNoise(handle, stage, ops, lines, want_int);
      break;
    }
    case EC_STAGE_SHARPEN:
      need = 5;
      rc = ECStage_CreateSharpen(handle, stage, ops);
      break;
    default:
      return EC_OK;
  }
  if (rc != EC_OK) return rc;
  // The kernels read byte lines only.
  if (producer_lines) *producer_lines = need;
  if (producer_int) *producer_int = 0;
  return EC_OK;
}

}  // extern "C"
