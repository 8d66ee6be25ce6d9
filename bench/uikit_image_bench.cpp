// The toolkit's image work beside a plain block transfer of the same size:
// the region of a 512 x 512 shape's opaque pixels (one run at a time), and
// a nine-slice resize to full HD.
#include <benchmark/benchmark.h>

#include "maintenance/uikit/dib.h"
#include "maintenance/uikit/mem_dc.h"
#include "platform/ui/gdi/raster.h"

namespace {

using namespace zel;

// A ring with a hole and speckles: many runs per row.
uikit::Dib Shape(int side) {
  uikit::Dib d;
  d.Create(side, side, 24);
  const int c = side / 2;
  for (int r = 0; r < side; ++r) {
    std::uint8_t* row = d.GetRow(r);
    for (int x = 0; x < side; ++x) {
      const int dx = x - c, dy = r - c, q = dx * dx + dy * dy;
      const bool on = (q < c * c && q > (c / 3) * (c / 3)) || ((x * 7 + r * 13) % 29 == 0);
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = on ? 0xC0 : 0;
    }
  }
  return d;
}

void BM_RegionFromDib512(benchmark::State& state) {
  const uikit::Dib d = Shape(512);
  for (auto _ : state) {
    ui::HRGN rgn = uikit::CreateRegionFromDib(d, 0);
    benchmark::DoNotOptimize(rgn);
    ui::DeleteObject(rgn);
  }
}
BENCHMARK(BM_RegionFromDib512);

void BM_SrcCopy512(benchmark::State& state) {
  uikit::CMemDC src(nullptr, 512, 512), dest(nullptr, 512, 512);
  for (auto _ : state) {
    ui::BitBlt(dest, 0, 0, 512, 512, src, 0, 0, ui::SRCCOPY);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SrcCopy512);

void BM_NineSliceFullHd(benchmark::State& state) {
  const uikit::Dib d = Shape(96);
  for (auto _ : state) {
    uikit::Dib copy = d;
    benchmark::DoNotOptimize(copy.NineSlice(1920, 1080, 16, 40, 16, 40));
  }
}
BENCHMARK(BM_NineSliceFullHd);

void BM_SrcCopyFullHd(benchmark::State& state) {
  uikit::CMemDC src(nullptr, 1920, 1080), dest(nullptr, 1920, 1080);
  for (auto _ : state) {
    ui::BitBlt(dest, 0, 0, 1920, 1080, src, 0, 0, ui::SRCCOPY);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SrcCopyFullHd);

}  // namespace

BENCHMARK_MAIN();
