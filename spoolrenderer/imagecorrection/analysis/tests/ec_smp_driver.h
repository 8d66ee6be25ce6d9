#pragma once
// Test driver that does the engine core's sampling steps: set-up, feeding
// every line and the run of statistics and writers.
#include <algorithm>
#include <cstring>
#include <vector>

#include "spoolrenderer/imagecorrection/analysis/ec_sampling.h"

namespace ecsmp_test {

struct Sampling {
  ECSmpContext ctx{};
  ECSmpReducer reducer{};
  std::vector<uint8_t> image;
  std::vector<uint8_t> conversion;
  int fed = 0;

  // Reads ".BasicInfo" and ".Sampling", sizes the sampling image, makes the reducer.
  int Prepare(ECParamNode* root) {
    ctx.root = root;
    ECParam_SetUInt(root, ".Sampling.Status.CalcCompletion", 0);
    if (ECSmp_ReadImageInfo(root, &ctx) != 0) return -3;
    if (ctx.sampling_width == 0 || ctx.sampling_height == 0) {
      const bool tall = ctx.image_width < ctx.image_height;
      ctx.sampling_width = std::min<uint32_t>(tall ? 240 : 320, ctx.image_width);
      ctx.sampling_height = std::min<uint32_t>(tall ? 320 : 240, ctx.image_height);
    } else if (ctx.sampling_width > ctx.image_width || ctx.sampling_height > ctx.image_height) {
      return -3;
    }
    int rc = ECSmp_ReadConfig(root, &ctx);
    if (rc != 0) return rc;
    ctx.bytes_per_line = ctx.sampling_width * 3;
    image.assign(static_cast<size_t>(ctx.bytes_per_line) * ctx.sampling_height, 0);
    ctx.image = image.data();
    const ECSmpGeometry src{static_cast<int32_t>(ctx.image_width), static_cast<int32_t>(ctx.image_height), ctx.format,
                            0, 0, 0, 0};
    const ECSmpGeometry dst{static_cast<int32_t>(ctx.sampling_width), static_cast<int32_t>(ctx.sampling_height),
                            EC_PIX_RGB24, 0, 0, 0, 0};
    if (ECSmp_ReducerInit(&reducer, &src, &dst) != 0) return -3;
    if ((ctx.format & EC_PIX_FAMILY_YCC) != 0) {
      conversion.resize(static_cast<size_t>(std::max(ECPix_BytesPerPixel(ctx.format), 3)) * ctx.sampling_width *
                        ctx.sampling_height);
    }
    if (ECSmp_ReducerAttach(&reducer, conversion.empty() ? nullptr : conversion.data()) != 0) return -3;
    ctx.reducer = &reducer;
    return 0;
  }

  int Feed(const uint8_t* line, int32_t y, int32_t x, int32_t count) {
    ECSmpLineResult result{};
    const int rc = ECSmp_ReducerFeedLine(&reducer, line, image.data(), y, x, count, &result);
    if (rc == 1) ++fed;
    return rc;
  }

  // Statistics and writers in the engine core's order.
  int Run(ECParamNode* root) {
    std::vector<uint8_t> work(image.size());
    std::vector<uint8_t> mask((static_cast<size_t>(ctx.sampling_width) * ctx.sampling_height + 7) / 8);
    int rc = 0;
    int32_t type = -1;
    for (int32_t i = 0; i < ctx.item_count && rc == 0; ++i) {
      ECSmpItem& item = ctx.items[i];
      if (item.type != type) {
        type = item.type;
        std::fill(mask.begin(), mask.end(), 0);
        switch (type) {
          case EC_ITEM_RGB:
          case EC_ITEM_HSB:
          case EC_ITEM_ABSOLUTE: rc = ECSmp_CopyRGB(&ctx, work.data()); break;
          case EC_ITEM_Y: rc = ECSmp_MakeY(&ctx, work.data()); break;
          case EC_ITEM_CONDITION: rc = ECSmp_MakeHSB(&ctx, work.data(), mask.data()); break;
          default: rc = -3;
        }
        if (rc != 0) break;
      }
      rc = ECSmp_ItemStats(&ctx, &item, work.data(), mask.data());
    }
    if (rc == 0) rc = ECSmp_WriteStats(&ctx, root);
    if (rc == 0) rc = ECSmp_WriteLab(&ctx, root, EC_ITEM_CONDITION);
    if (rc == 0) rc = ECSmp_WriteLabFromHsb(&ctx, root);
    if (rc == 0) rc = ECSmp_WriteLab(&ctx, root, EC_ITEM_ABSOLUTE);
    if (rc == 0) rc = ECSmp_WriteHsb(&ctx, root);
    if (rc == 0) ECParam_SetUInt(root, ".Sampling.Status.CalcCompletion", 1);
    return rc;
  }

  ~Sampling() {
    ECSmp_FreeItems(&ctx);
    ECSmp_ReducerRelease(&reducer);
  }
};

}  // namespace ecsmp_test
