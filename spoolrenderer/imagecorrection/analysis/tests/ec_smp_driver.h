/*
 * Drives a whole sampling pass over a parameter tree for tests. Prepare reads the tree, sizes the
 * RGB24 sampling image and sets up the reducer; Feed then passes source lines that the reducer
 * turns into rows of that image; Run computes the statistics from it and writes the results back
 * into the tree. The calls have to come in that order, since each relies on the context, reducer
 * and image left by the one before. A separate helper fills a tree with a broad configuration for
 * such a pass.
 */
#pragma once
// Test driver that does the engine core's sampling steps: set-up, feeding
// every line and the run of statistics and writers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "spoolrenderer/imagecorrection/analysis/ec_sampling.h"

namespace ecsmp_test {

struct Sampling {
  ECSmpContext ctx{};
  ECSmpReducer reducer{};
  std::vector<uint8_t> image;
  std::vector<uint8_t> conversion;
  // Counts the calls that produced output, not the source lines offered; with one full-width call
  // per line it equals the sampling rows filled.
  int fed = 0;

  // Reads ".BasicInfo" and ".Sampling", sizes the sampling image, makes the reducer.
  int Prepare(ECParamNode* root) {
    ctx.root = root;
    // Cleared first so that a failure at a later step leaves the tree marked as not complete; only
    // a fully successful Run sets it to 1.
    ECParam_SetUInt(root, ".Sampling.Status.CalcCompletion", 0);
    if (ECSmp_ReadImageInfo(root, &ctx) != 0) return -3;
    // One missing dimension is enough to replace both with defaults. A 200 x 1000 image is tall
    // and gets 200 x 320, because each side is capped at the image's own; a square one counts as
    // not tall and gets at most 320 x 240.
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
    // The sampling image is always RGB24 without row padding, whatever the source format is.
    image.assign(static_cast<size_t>(ctx.bytes_per_line) * ctx.sampling_height, 0);
    ctx.image = image.data();
    const ECSmpGeometry src{static_cast<int32_t>(ctx.image_width), static_cast<int32_t>(ctx.image_height), ctx.format,
                            0, 0, 0, 0};
    const ECSmpGeometry dst{static_cast<int32_t>(ctx.sampling_width), static_cast<int32_t>(ctx.sampling_height),
                            EC_PIX_RGB24, 0, 0, 0, 0};
    if (ECSmp_ReducerInit(&reducer, &src, &dst) != 0) return -3;
    // Only YCC sources need room for conversion, one pixel's worth per sampling pixel. For RGB
    // sources the vector stays empty and Attach is given null.
    if ((ctx.format & EC_PIX_FAMILY_YCC) != 0) {
      conversion.resize(static_cast<size_t>(std::max(ECPix_BytesPerPixel(ctx.format), 3)) * ctx.sampling_width *
                        ctx.sampling_height);
    }
    if (ECSmp_ReducerAttach(&reducer, conversion.empty() ? nullptr : conversion.data()) != 0) return -3;
    ctx.reducer = &reducer;
    return 0;
  }

  // x and count describe the span of source pixels that line points to. A result of 1 means that
  // pixels were written to the image, 0 that the line was accepted but not needed, and a negative
  // value that it was refused.
  int Feed(const uint8_t* line, int32_t y, int32_t x, int32_t count) {
    ECSmpLineResult result{};
    const int rc = ECSmp_ReducerFeedLine(&reducer, line, image.data(), y, x, count, &result);
    if (rc == 1) ++fed;
    return rc;
  }

  // Statistics and writers in the engine core's order.
  int Run(ECParamNode* root) {
    std::vector<uint8_t> work(image.size());
    // One bit per sampling pixel, rounded up to whole bytes: 320 x 240 pixels take 9600 bytes.
    std::vector<uint8_t> mask((static_cast<size_t>(ctx.sampling_width) * ctx.sampling_height + 7) / 8);
    int rc = 0;
    int32_t type = -1;
    for (int32_t i = 0; i < ctx.item_count && rc == 0; ++i) {
      ECSmpItem& item = ctx.items[i];
      // The work plane is rebuilt only when the type changes, so consecutive items of one type
      // share it. Items of mixed order would still work but would repeat the preparation.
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
        // Leaves the item loop, so that ECSmp_ItemStats cannot replace the error code with its own
        // result.
        if (rc != 0) break;
      }
      rc = ECSmp_ItemStats(&ctx, &item, work.data(), mask.data());
    }
    // The first failure skips all remaining writers and the completion flag. With no items the
    // loop above is passed over and the writers still run.
    if (rc == 0) rc = ECSmp_WriteStats(&ctx, root);
    if (rc == 0) rc = ECSmp_WriteLab(&ctx, root, EC_ITEM_CONDITION);
    if (rc == 0) rc = ECSmp_WriteLabFromHsb(&ctx, root);
    if (rc == 0) rc = ECSmp_WriteLab(&ctx, root, EC_ITEM_ABSOLUTE);
    if (rc == 0) rc = ECSmp_WriteHsb(&ctx, root);
    if (rc == 0) ECParam_SetUInt(root, ".Sampling.Status.CalcCompletion", 1);
    return rc;
  }

  // This body runs before the members are destroyed, so the image and conversion buffers still
  // exist while the reducer is released.
  ~Sampling() {
    ECSmp_FreeItems(&ctx);
    ECSmp_ReducerRelease(&reducer);
  }
};

// A configuration shaped like the engine's own: every family, 1 x 1 and
// 5 x 5 grids, tails, extrema, colour ranges and both condition data types.
inline void WriteEngineLikeConfig(ECParamNode* root) {
  ECZone* zone = ECParam_Zone(root);
  auto node = [&](const std::string& key) { ECParam_FindOrCreate(root, key.c_str()); };
  auto num = [&](const std::string& key, uint32_t v) { ECParam_SetUInt(root, key.c_str(), v); };
  // The two bounds live in a block taken from the tree's own zone, which is why nothing here frees
  // it.
  auto range = [&](const std::string& key, int32_t lo, int32_t hi) {
    auto* block = static_cast<int32_t*>(ECMem_ZoneAlloc(zone, 8, 1));
    block[0] = lo;
    block[1] = hi;
    ECParam_SetIntArrayByKey(root, key.c_str(), block);
  };
  // Makes an n x n grid and creates the requested statistics as nodes without a value. The list
  // may be empty, as for the entries that only ask for extrema.
  auto grid = [&](const std::string& entry, uint32_t n, std::initializer_list<const char*> paths) {
    num(entry + ".AreaNumX", n);
    num(entry + ".AreaNumY", n);
    for (const char* p : paths) node(entry + "." + p);
  };
  auto extremum = [&](const std::string& entry, uint32_t smt, uint32_t amp, uint32_t max) {
    num(entry + ".Extremum.SmtLevel", smt);
    num(entry + ".Extremum.AmpThres", amp);
    num(entry + ".Extremum.MaxNum", max);
  };
  const std::string s = ".Sampling.";
  grid(s + "AbsoluteColorValue.0", 1, {"Max.5/1000", "Min.2/1000", "TotalPixelNum"});
  grid(s + "AbsoluteColorValue.1", 5, {"Ave", "Med"});
  grid(s + "Histogram.0", 1, {"BarCount"});
  extremum(s + "Histogram.0", 2, 10, 5);
  grid(s + "Histogram.1", 1, {});
  extremum(s + "Histogram.1", 0, 5, 20);
  // The last pair has its low bound above its high one, unlike the others.
  const int32_t hues[5][2] = {{0, 255}, {50, 110}, {120, 170}, {5, 35}, {235, 10}};
  for (int i = 0; i < 5; ++i) {
    const std::string e = s + "ConditionHistogram." + std::to_string(i);
    grid(e, 1, {"LabAve"});
    if (i) node(e + ".TotalPixelNum");
    range(e + ".ColorRange.Y", 10, 245);
    range(e + ".ColorRange.Hue", hues[i][0], hues[i][1]);
    range(e + ".ColorRange.Saturation", 30, 255);
    range(e + ".ColorRange.Brightness", 40, 255);
  }
  // These entries start with just a Y range and a pixel count; the lines after the loop add to
  // some of them. Entry 8 keeps only this base, and entry 10 alone uses the 5 x 5 grid.
  for (int i = 5; i <= 13; ++i) {
    const std::string e = s + "ConditionHistogram." + std::to_string(i);
    grid(e, i == 10 ? 5 : 1, {"TotalPixelNum"});
    range(e + ".ColorRange.Y", 10, 245);
  }
  node(s + "ConditionHistogram.5.LabAve");
  node(s + "ConditionHistogram.5.BarCount");
  // Set to 1 for entries 5, 6 and 11; the other condition entries leave the key out.
  num(s + "ConditionHistogram.5.DataType", 1);
  range(s + "ConditionHistogram.5.ColorRange.Saturation", 60, 255);
  num(s + "ConditionHistogram.6.DataType", 1);
  range(s + "ConditionHistogram.6.ColorRange.Saturation", 160, 255);
  range(s + "ConditionHistogram.7.ColorRange.R", 200, 255);
  range(s + "ConditionHistogram.7.ColorRange.G", 200, 255);
  range(s + "ConditionHistogram.7.ColorRange.B", 200, 255);
  range(s + "ConditionHistogram.9.ColorRange.Saturation", 0, 20);
  node(s + "ConditionHistogram.10.LabAve");
  node(s + "ConditionHistogram.10.LabMed");
  num(s + "ConditionHistogram.11.DataType", 1);
  node(s + "ConditionHistogram.11.Max.0/1000");
  node(s + "ConditionHistogram.11.Min.0/1000");
  node(s + "ConditionHistogram.11.BarCount");
  range(s + "ConditionHistogram.12.ColorRange.Hue", 0, 20);
  range(s + "ConditionHistogram.13.ColorRange.Hue", 200, 255);
  grid(s + "HSBHistogram.0", 5, {"Max.0", "Min.0", "Ave"});
  grid(s + "YHistogram.0", 1, {"Max.0", "Std", "BarCount"});
  extremum(s + "YHistogram.0", 2, 10, 5);
  grid(s + "YHistogram.1", 1, {});
  extremum(s + "YHistogram.1", 0, 5, 20);
}

}  // namespace ecsmp_test
