// Composing a page of 100 000 mixed records into 8 bands through the record
// objects and the band filter (time per record per band), and the glyph
// cache's hit rate on a text page of 2 000 glyph uses of 300 glyphs.
#include <chrono>

#include <benchmark/benchmark.h>

#include "spoolrenderer/jobcontrol/records/compose.h"
#include "spoolrenderer/jobcontrol/records/page_builder.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"

namespace {

using namespace zel::jc;

class NullDevice : public OutputDevice {
 public:
  int StartPage(JobConContext&, std::uint32_t*, std::uint32_t*) override { return 8; }
  int NextBand(JobConContext&, std::int32_t[4], std::uint32_t) override { return 2; }
  int MoveOrigin(JobConContext&, std::int32_t, std::int32_t) override { return 1; }
  int EndPage(JobConContext&, bool) override { return 1; }
  void EndDoc(JobConContext&) override {}
  void AbortDoc(JobConContext&) override {}
};

struct Job {
  JobConContext job;
  NullDevice* device;
  Job() {
    job.Set<std::uint32_t>(jr::kSheetWidth, 4800);
    job.Set<std::uint32_t>(jr::kSheetHeight, 4800);
    job.Set<std::uint32_t>(jr::kPageWidth, 4800);
    job.Set<std::uint32_t>(jr::kPageHeight, 4800);
    job.Set<std::uint16_t>(jr::kResolutionX, 720);
    job.Set<std::uint16_t>(jr::kResolutionY, 720);
    job.Set<std::uint32_t>(jr::kObjectCacheSize, 1000);
    auto d = std::make_unique<NullDevice>();
    device = d.get();
    job.outputs[1] = std::move(d);
    job.active_output = 1;
    job.band_count = 8;
    PrepareOutput(job, *device);
  }
  SpoolPage& Page(const PageBuilder& b) {
    job.pages[0] = std::make_unique<SpoolPage>();
    job.pages[0]->data = b.Page();
    const std::int32_t r[4] = {0, 0, 4800, 4800};
    std::copy(r, r + 4, job.pages[0]->clip);
    std::copy(r, r + 4, job.pages[0]->page_rect);
    return *job.pages[0];
  }
};

PageBuilder MixedPage(int records) {
  PageBuilder b;
  int n = 0;
  for (int i = 0; n < records; ++i) {
    const std::int16_t x = static_cast<std::int16_t>((i * 37) % 4700), y = static_cast<std::int16_t>((i * 53) % 4700);
    switch (i % 6) {
      case 0: b.Pen(0, 1, 2, 0x102030); break;
      case 1: b.FillRect(false, {x, y, x + 50, y + 20}, 0x405060); break;
      case 2: b.PathBegin(Rect32{x, y, x + 80, y + 80}).Graphic(1, {{x, y}, {x + 40, y + 80}, {x + 80, y}}).PathEnd(0x4); n += 2; break;
      case 3: b.Graphic(256, {{x, y}}); break;
      case 4: b.Clip(Rect32{0, 0, 4800, 4800}); break;
      default: b.Glyph(false, {x, y}, MakeGlyph(static_cast<std::uint16_t>(1 + i % 300), 16, 16, Bytes(32, 0x5A))); break;
    }
    ++n;
  }
  return b;
}

void BM_ComposeEightBands(benchmark::State& state) {
  const PageBuilder page = MixedPage(100000);
  std::uint64_t records = 0;
  double seconds = 0;
  for (auto _ : state) {
    Job j;
    SpoolPage& p = j.Page(page);
    j.job.job_flags |= kJfBanded;
    const auto start = std::chrono::steady_clock::now();
    for (int band = 0; band < 8; ++band) {
      const std::int32_t b[4] = {0, band * 600, 4800, band * 600 + 600};
      std::copy(b, b + 4, p.band);
      if (band == 7) j.job.job_flags |= kJfLastBandPass;
      benchmark::DoNotOptimize(ComposePage(j.job, p));
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    records += p.objects ? p.objects->Count() * 8ull : 0;
  }
  state.counters["us_per_record_band"] = records ? seconds * 1e6 / static_cast<double>(records) : 0;
}
BENCHMARK(BM_ComposeEightBands)->Unit(benchmark::kMillisecond);

void BM_GlyphCacheHitRate(benchmark::State& state) {
  PageBuilder text;
  // 2 000 uses of 300 glyphs: each glyph carried once, later uses by id.
  std::vector<bool> sent(301, false);
  for (int i = 0; i < 2000; ++i) {
    const std::uint16_t id = static_cast<std::uint16_t>(1 + (i * 7919 + i / 3) % 300);
    const Point32 at{(i % 100) * 40, (i / 100) * 60};
    if (!sent[id]) text.Glyph(false, at, MakeGlyph(id, 24, 32, Bytes(96, 0x3C)));
    else text.GlyphRef(false, at, id);
    sent[id] = true;
  }
  double rate = 0;
  for (auto _ : state) {
    Job j;
    SpoolPage& p = j.Page(text);
    benchmark::DoNotOptimize(BuildObjectList(j.job, p));
    benchmark::DoNotOptimize(ComposePage(j.job, p));
    const auto& cache = *j.device->object_cache;
    rate = static_cast<double>(cache.hits) / static_cast<double>(cache.hits + cache.misses);
  }
  state.counters["hit_rate"] = rate;
}
BENCHMARK(BM_GlyphCacheHitRate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
