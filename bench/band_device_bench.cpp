// Photo pages replayed by the job controller (placement, composition and
// the page records) through the band render device into the rasterising
// module and a band callback that does nothing: one 24-bit image filling
// the page and a line of text, 6 x 4 and 8 x 10 inch at 360 and 720 dpi,
// unbanded (page mode 3) and banded (page mode 2, the image records cut to
// each band). Reported as pages per minute.
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "spoolrenderer/device/dspl_device.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/records/page_builder.h"

namespace {

namespace jr = zel::jc::jr;

int Discard(std::uint16_t, std::uint16_t, std::uint8_t*, std::uintptr_t, void*, const RasterArea*) { return 1; }

std::unique_ptr<zel::jc::OutputDevice> BandOutput(zel::jc::JobConContext& job, int index) {
  if (index != 1) return nullptr;
  if (zel::dspl::CreateBandDevice(job, zel::LoadedModule(ZEL_BENCH_LIB_DIR "/libQmRaster64.so"), &Discard) == nullptr)
    return nullptr;
  return std::move(job.outputs[1]);
}

std::vector<std::uint8_t> PhotoPageRecords(std::int32_t w, std::int32_t h, int dpi) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(w) * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * h);
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * stride;
    for (std::int32_t x = 0; x < w; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(x);
      row[3 * x + 1] = static_cast<std::uint8_t>(y);
      row[3 * x + 2] = static_cast<std::uint8_t>(x + y);
    }
  }
  zel::jc::PageBuilder b;
  zel::jc::PageBuilder::ImageSpec image;
  image.dest = {0, 0, w, h};
  image.source = zel::jc::Rect32{0, 0, w, h};
  image.picture = zel::jc::MakePicture(5, w, -h, stride, {}, pixels);
  pixels = {};
  b.Image(image);
  image.picture = {};
  // A text line: 40 glyphs of 24 x 32 pixels.
  const std::vector<std::uint8_t> glyph = zel::jc::MakeGlyph(0, 24, 32, std::vector<std::uint8_t>(3 * 32, 0x5A));
  b.TextColour(0x202020);
  for (int i = 0; i < 40; ++i) b.Glyph(false, {dpi / 4 + i * 28, h / 2}, glyph);
  return b.Page();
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
  job.Set<std::uint32_t>(jr::kPageWidth, static_cast<std::uint32_t>(w));
  job.Set<std::uint32_t>(jr::kPageHeight, static_cast<std::uint32_t>(h));
  job.Set<std::int16_t>(jr::kOrientation, 1);
  job.Set<std::uint16_t>(jr::kResolutionX, static_cast<std::uint16_t>(dpi));
  job.Set<std::uint16_t>(jr::kResolutionY, static_cast<std::uint16_t>(dpi));
  job.Set<std::uint8_t>(jr::kOutputFlags, 0x2);  // output slot 1
  job.Set<std::int16_t>(1364, 1);
  if (banded) job.job_flags = zel::jc::kJfBanded;
  const std::vector<std::uint8_t> page = PhotoPageRecords(w, h, dpi);
  zel::jc::SetOutputFactory(&BandOutput);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The page's bytes are shared, not copied, by every replay.
    job.pages[0] = std::make_unique<zel::jc::SpoolPage>();
    job.pages[0]->page_data =
        zel::jc::PageData::FromMemory(job, page.data(), static_cast<std::uint32_t>(page.size()));
    if (zel::jc::ReplayJob(job, 1, 0) != 1 || job.error_bits != 0) {
      state.SkipWithError("replay");
      break;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (seconds > 0) state.counters["pages_per_minute"] = 60.0 * static_cast<double>(state.iterations()) / seconds;
  state.counters["bands"] = job.band_count;
  zel::jc::SetOutputFactory(nullptr);
  for (auto& o : job.outputs) o.reset();
}

}  // namespace

BENCHMARK(PhotoPage)
    ->ArgNames({"dpi", "8x10", "banded"})
    ->ArgsProduct({{360, 720}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
