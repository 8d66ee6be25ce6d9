// Photo pages through the band render device into the rasterising module
// and a band callback that does nothing: one 24-bit image filling the page
// and a line of text, 6 x 4 and 8 x 10 inch at 360 and 720 dpi, unbanded
// (page mode 3) and banded (page mode 2, the image cut to each band as the
// page records cut it). Reported as pages per minute.
#include <chrono>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "spoolrenderer/device/dspl_device.h"

namespace {

using zel::dspl::DsplDevice;
namespace jr = zel::jc::jr;

int Discard(std::uint16_t, std::uint16_t, std::uint8_t*, std::uintptr_t, void*, const RasterArea*) { return 1; }

std::vector<std::uint8_t> Photo(std::int32_t w, std::int32_t h) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(w) * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> p(28 + static_cast<std::size_t>(stride) * h);
  const std::uint16_t kind = 5, compression = 0;
  const std::uint32_t zero = 0, bytes = stride * static_cast<std::uint32_t>(h);
  std::memcpy(p.data(), &kind, 2);
  std::memcpy(p.data() + 2, &compression, 2);
  std::memcpy(p.data() + 4, &w, 4);
  const std::int32_t top_down = -h;
  std::memcpy(p.data() + 8, &top_down, 4);
  std::memcpy(p.data() + 12, &stride, 4);
  std::memcpy(p.data() + 16, &zero, 4);
  std::memcpy(p.data() + 20, &bytes, 4);
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* row = p.data() + 28 + static_cast<std::size_t>(y) * stride;
    for (std::int32_t x = 0; x < w; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(x);
      row[3 * x + 1] = static_cast<std::uint8_t>(y);
      row[3 * x + 2] = static_cast<std::uint8_t>(x + y);
    }
  }
  return p;
}

void PhotoPage(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const bool large = state.range(1) != 0;
  const bool banded = state.range(2) != 0;
  const std::int32_t w = (large ? 8 : 6) * dpi, h = (large ? 10 : 4) * dpi;
  zel::jc::JobConContext job;
  job.Set<std::uint16_t>(jr::kOutputOptions, 0x4000);
  job.Set<std::uint32_t>(jr::kSheetWidth, static_cast<std::uint32_t>(w));
  job.Set<std::uint32_t>(jr::kSheetHeight, static_cast<std::uint32_t>(h));
  job.Set<std::int16_t>(jr::kOrientation, 1);
  job.Set<std::uint16_t>(jr::kResolutionX, static_cast<std::uint16_t>(dpi));
  job.Set<std::uint16_t>(jr::kResolutionY, static_cast<std::uint16_t>(dpi));
  if (banded) job.job_flags = zel::jc::kJfBanded;
  DsplDevice* d = zel::dspl::CreateBandDevice(job, zel::LoadedModule(ZEL_BENCH_LIB_DIR "/libQmRaster64.so"), &Discard);
  if (d == nullptr) {
    state.SkipWithError("no rasterising module");
    return;
  }
  const std::vector<std::uint8_t> photo = Photo(w, h);
  std::uint8_t image[20] = {66, 0x80, 0xCC, 0xCC};
  // A text line: 40 glyphs of 24 x 32 pixels.
  std::vector<std::uint8_t> glyph(8 + 3 * 32, 0x5A);
  const std::uint16_t head[4] = {0, 3 * 32, 24, 32};
  std::memcpy(glyph.data(), head, 8);
  std::uint8_t glyph_record[8] = {35, 0, 0, 0};
  const std::int16_t text_y = static_cast<std::int16_t>(h / 2);
  auto draw = [&](std::int32_t top, std::int32_t bottom) {
    const std::int32_t dest[4] = {0, top, w, bottom}, source[4] = {0, top, w, bottom};
    std::memcpy(image + 4, dest, 16);
    if (d->entries.image32(&job, image, photo.data(), source, nullptr, d) == 0) state.SkipWithError("image");
    if (text_y + 32 <= top || text_y >= bottom) return;
    for (int i = 0; i < 40; ++i) {
      const std::int16_t pos[2] = {static_cast<std::int16_t>(dpi / 4 + i * 28), text_y};
      std::memcpy(glyph_record + 4, pos, 4);
      d->entries.glyph16(&job, glyph_record, glyph.data(), d);
    }
  };
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::uint32_t unit = 0, units = 0;
    if (d->StartPage(job, &unit, &units) == 0) {
      state.SkipWithError("start page");
      break;
    }
    if (!banded) {
      d->MoveOrigin(job, 0, 0);
      draw(0, h);
    } else {
      for (;;) {
        std::int32_t band[4];
        const int r = d->NextBand(job, band, units);
        if (r == 0) {
          state.SkipWithError("band");
          break;
        }
        d->MoveOrigin(job, 0, 0);
        draw(band[1], band[3]);
        if (r == 2) break;
      }
    }
    d->EndPage(job, false);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (seconds > 0) state.counters["pages_per_minute"] = 60.0 * static_cast<double>(state.iterations()) / seconds;
  d->EndDoc(job);
}

}  // namespace

BENCHMARK(PhotoPage)
    ->ArgNames({"dpi", "8x10", "banded"})
    ->ArgsProduct({{360, 720}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
