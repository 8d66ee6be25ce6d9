// Building the processing chain of an image handle, and the band writer that
// stores the chain's lines into the caller's band.
#include <algorithm>
#include <cstring>
#include <new>

#include "spoolrenderer/imagecorrection/ec_chain.h"

namespace {

// A stage together with the operations that drive it; a null stage means the link is empty.
struct Link {
  void* stage = nullptr;
  ECStageOps ops{};
};

void ReleaseLink(Link& link) {
  if (link.stage && link.ops.release) link.ops.release(link.stage);
  link = Link{};
}

}  // namespace

extern "C" {

// Pulls the requested lines through the first stage one at a time. An error part way returns at
// once and leaves the rows already stored in the band.
int ECChain_BandOutput(ECChain* chain, const ECImageDesc* band, void* pixels, int32_t x, int32_t y) {
  if (!chain || !band || !pixels) return EC_ERR_NULL_POINTER;
  ECHandle* handle = chain->handle;
  if (!handle || !chain->first_stage || !chain->first_ops.set_region) return EC_ERR_NULL_POINTER;
  const int32_t bpp = chain->target_bpp > 0 ? chain->target_bpp : 3;
  // Computed in 64 bits so that a large width cannot overflow; a negative line size is refused as
  // well.
  if (band->width <= 0 || band->height <= 0 ||
      static_cast<int64_t>(band->bytes_per_line) < static_cast<int64_t>(band->width) * bpp)
    return EC_ERR_REFUSED;
  // Only the part of the band that lies on the output image is produced.
  const int64_t x0 = std::max<int64_t>(x, 0);
  const int64_t y0 = std::max<int64_t>(y, 0);
  // Both ends are inclusive. A band at x = -10 of width 100 on an output 50 wide gives columns 0
  // to 49, and at 3 bytes per pixel the first one is stored 30 bytes into the band line.
  const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + band->width - 1, chain->output_width - 1);
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + band->height - 1, chain->output_height - 1);
  if (x1 < x0 || y1 < y0) return EC_ERR_REFUSED;

  int rc = chain->first_ops.set_region(chain->first_stage, static_cast<int>(x0), static_cast<int>(y0),
                                       static_cast<int>(x1), static_cast<int>(y1));
  if (rc != EC_OK) return rc;
  const bool bottom_up = (chain->target_kind & EC_KIND_BOTTOM_UP) != 0;
  const bool whole_lines = handle->factor == 2 || handle->factor == 3;
  const int64_t columns = x1 - x0 + 1;
  const int64_t skip = (x0 - x) * bpp;
  auto* base = static_cast<uint8_t*>(pixels);
  for (int64_t row = y0; row <= y1; ++row) {
    uint8_t* line = nullptr;
    // The first row has to come from first_line and the following ones from next_line, in order,
    // after the region is set.
    rc = row == y0 ? chain->first_ops.first_line(chain->first_stage, &line, nullptr)
                   : chain->first_ops.next_line(chain->first_stage, &line, nullptr);
    if (rc != EC_OK) return rc;
    const int64_t index = row - y;
    const int64_t stored = bottom_up ? band->height - 1 - index : index;
    uint8_t* to = base + stored * band->bytes_per_line + skip;
    // With enlargement the lines are copied as they are. Otherwise they hold three bytes per
    // pixel, which are placed by the handle's colour positions; a fourth byte in the target pixel
    // is left untouched.
    if (whole_lines) {
      std::memcpy(to, line, static_cast<size_t>(columns * bpp));
    } else {
      const int32_t pr = handle->pos_r, pg = handle->pos_g, pb = handle->pos_b;
      for (int64_t i = 0; i < columns; ++i) {
        to[pr] = line[3 * i];
        to[pg] = line[3 * i + 1];
        to[pb] = line[3 * i + 2];
        to += bpp;
      }
    }
  }
  return EC_OK;
}

// Builds the chain from the output end towards the reader. The handle and the result are set only
// after every stage exists, so a failure leaves both pointing at what they had before.
int ECApi_BuildChain(ECHandle* handle, ECChain** result, void** band_list) {
  if (!handle || !result) return EC_ERR_NULL_POINTER;
  void* block = ECMem_GlobalAlloc(sizeof(ECChain), 1);
  if (!block) return EC_ERR_NO_MEMORY;
  auto* chain = new (block) ECChain{};
  chain->self = static_cast<uint8_t*>(block) - EC_GLOBAL_HEADER;
  chain->handle = handle;
  const ECEngineSteps* steps = ECApi_EngineSteps();

  if (handle->correction_on || handle->convert_on || handle->options.sharpness != 0 ||
      handle->options.nr_level != 0) {
    const int calc = steps->calculate ? steps->calculate(handle) : 0;
    if (calc != 0) {
      ECMem_GlobalFree(chain);
      return calc == 1 ? EC_ERR_NO_MEMORY : EC_ERR_CALCULATION;
    }
  }

  // Stages from the output end: `first` is next to the writer, `last` the
  // stage that still waits for its producer.
  Link first, last;
  // What the stage appended last asks of its producer. Each new stage is created with these two
  // values and then replaces them with its own needs.
  int32_t lines = 1;
  int32_t want_int = 1;
  int rc = EC_OK;
  // The new stage becomes the producer of the one before it. With sharpening, tone and reader
  // appended in that order, `first` is the sharpening and `last` the reader.
  auto append = [&](void* stage, const ECStageOps& ops) {
    if (!first.stage) {
      first.stage = stage;
      first.ops = ops;
    } else {
      ECStage_SetProducer(last.stage, stage, &ops);
    }
    last.stage = stage;
    last.ops = ops;
  };
  auto correction_stage = [&](int kind) -> int {
    if (!steps->create_stage) return EC_OK;
    void* stage = nullptr;
    ECStageOps ops{};
    int32_t need = 1, need_int = 1;
    const int code = steps->create_stage(handle, kind, lines, want_int, &stage, &ops, &need, &need_int);
    if (code != EC_OK) return code;
    // Success without a stage means the step is left out; `lines` and `want_int` then still
    // describe the previous consumer.
    if (!stage) return EC_OK;
    append(stage, ops);
    lines = need;
    want_int = need_int;
    return EC_OK;
  };

  // Enlarging takes its output size from the working image and adds no sharpening stage; otherwise
  // the size is that of the source.
  if (handle->factor == 2 || handle->factor == 3) {
    void* stage = nullptr;
    ECStageOps ops{};
    rc = handle->factor == 2 ? ECStage_CreateEnlarge2(handle, &stage, &ops)
                             : ECStage_CreateEnlarge3(handle, &stage, &ops);
    if (rc == EC_OK) {
      append(stage, ops);
      lines = handle->factor == 2 ? 4 : 5;
      want_int = 0;
    }
    chain->output_width = handle->working.width;
    chain->output_height = handle->working.height;
    chain->output_bpp = handle->working_bpp;
    chain->output_kind = handle->working.kind;
  } else {
    if (handle->correction_on && handle->options.sharpness != 0) rc = correction_stage(EC_STAGE_SHARPEN);
    chain->output_width = handle->source.width;
    chain->output_height = handle->source.height;
    chain->output_bpp = handle->source_bpp;
    chain->output_kind = handle->source.kind;
  }
  // Appended from the output end, so image data passes noise reduction before tone correction.
  if (rc == EC_OK && handle->correction_on) {
    if (handle->options.contrast != 0) rc = correction_stage(EC_STAGE_TONE);
    if (rc == EC_OK && handle->options.nr_level != 0) rc = correction_stage(EC_STAGE_NOISE);
  }
  ECReader* reader = nullptr;
  if (rc == EC_OK) {
    ECStageOps ops{};
    // The reader goes last because it has to supply as many lines as the final consumer needs, for
    // example 4 directly behind the twofold enlargement.
    rc = ECReader_Create(handle, lines, want_int, &reader, &ops);
    if (rc == EC_OK) append(reader, ops);
  }
  if (rc != EC_OK) {
    ReleaseLink(first);
    ECMem_GlobalFree(chain);
    return rc;
  }
  chain->first_stage = first.stage;
  chain->first_ops = first.ops;
  chain->target_width = handle->target.width;
  chain->target_height = handle->target.height;
  // 24 bits give 3 bytes per pixel, 32 bits give 4.
  chain->target_bpp = handle->target.bits_per_pixel / 8;
  chain->target_kind = handle->target.kind;
  chain->band_output = ECChain_BandOutput;
  *result = chain;
  handle->chain = chain;
  handle->band_list = reader;
  if (band_list) *band_list = reader;
  return EC_OK;
}

}  // extern "C"
