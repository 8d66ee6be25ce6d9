// Building the correction units of a page: 1000 strip pieces of one photo,
// beside 1000 unrelated images (milliseconds per page).
#include <benchmark/benchmark.h>

#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/records/compose.h"
#include "spoolrenderer/jobcontrol/records/page_builder.h"
#include "spoolrenderer/jobcontrol/records/picture_correction.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"

namespace {

using namespace zel::jc;

// Measures how long BuildPageCorrectionUnits takes on a page of 1000 small images. BuildUnits
// describes a job, lets PageBuilder make the page bytes, and turns them into an object list with
// OpenPageData and then BuildObjectList, all before timing starts. The device here accepts calls
// and draws nothing, so that the job has an active output. The two benchmarks differ only in where
// the images lie and in their picture id.
class NullDevice : public OutputDevice {
 public:
  int StartPage(JobConContext&, std::uint32_t*, std::uint32_t*) override { return 1; }
  int NextBand(JobConContext&, std::int32_t[4], std::uint32_t) override { return 2; }
  int MoveOrigin(JobConContext&, std::int32_t, std::int32_t) override { return 1; }
  int EndPage(JobConContext&, bool) override { return 1; }
  void EndDoc(JobConContext&) override {}
  void AbortDoc(JobConContext&) override {}
};

Bytes Strip(std::int32_t w, std::int32_t h, std::uint32_t id) {
  // Rows are padded to a multiple of 4 bytes: width 400 gives 1200 as it is, while 401 would give
  // 1203 and be rounded up to 1204.
  const std::uint32_t bpr = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
  return MakePicture(5, w, h, bpr, {}, Bytes(bpr * static_cast<std::uint32_t>(h), 0x80), id);
}

void Add(PageBuilder& b, Rect32 dest, std::int32_t w, std::int32_t h, std::uint32_t id) {
  PageBuilder::ImageSpec s;
  s.wide = true;
  s.dest = dest;
  s.source = Rect32{0, 0, w, h};
  s.picture = Strip(w, h, id);
  b.Image(s);
}

void BuildUnits(benchmark::State& state, bool one_photo) {
  JobConContext job;
  job.Set<std::uint32_t>(jr::kSheetWidth, 20000);
  job.Set<std::uint32_t>(jr::kSheetHeight, 20000);
  job.Set<std::uint32_t>(jr::kPageWidth, 20000);
  job.Set<std::uint32_t>(jr::kPageHeight, 20000);
  job.Set<std::uint16_t>(jr::kResolutionX, 300);
  job.Set<std::uint16_t>(jr::kResolutionY, 300);
  job.Set<std::uint32_t>(jr::kObjectCacheSize, 1000);
  job.outputs[1] = std::make_unique<NullDevice>();
  job.active_output = 1;
  PageBuilder b;
  for (int i = 0; i < 1000; ++i) {
    // Strips share id 7 and touch, each starting on the row where the one before ends. The others
    // have id 0 and lie apart in 40 columns, 500 apart: i = 41 goes to (500, 500)-(900, 504). Both
    // cases use 400 x 4 pictures, so only the relation between the images differs.
    if (one_photo) Add(b, {0, 4 * i, 400, 4 * (i + 1)}, 400, 4, 7);
    else Add(b, {(i % 40) * 500, (i / 40) * 500, (i % 40) * 500 + 400, (i / 40) * 500 + 4}, 400, 4, 0);
  }
  SpoolPage page;
  page.data = b.Page();
  if (!OpenPageData(job, page) || !BuildObjectList(job, page)) {
    state.SkipWithError("page");
    return;
  }
  std::vector<RecordObject*> images;
  // These pointers are borrowed from page.objects, so page has to outlive the loop.
  for (std::uint32_t i = 0; i < page.objects->Count(); ++i) images.push_back(page.objects->Get(i));
  for (auto _ : state) {
    state.PauseTiming();
    // Each round needs a new processor, since the units gather in it. Creating it is not timed,
    // but its destruction at the end of the round is.
    CorrectionProcessor p = CreateCorrectionProcessor(300, 0, 0, 0, 2, 0, 0);
    state.ResumeTiming();
    BuildPageCorrectionUnits(p, images, nullptr, 0);
    benchmark::DoNotOptimize(p.units.size());
  }
}

void BM_CorrectionUnitsOnePhotoOf1000Strips(benchmark::State& state) { BuildUnits(state, true); }
void BM_CorrectionUnits1000UnrelatedImages(benchmark::State& state) { BuildUnits(state, false); }
BENCHMARK(BM_CorrectionUnitsOnePhotoOf1000Strips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrectionUnits1000UnrelatedImages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
