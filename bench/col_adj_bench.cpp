// One colour-adjustment preview apply on a picture of the dialog's sample
// size (109 x 146, 24 bits, rows padded to 4 bytes) with every adjustment
// set, beside a plain copy of the same bytes: the preview is redrawn on every
// slider movement.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/ui/draw/col_adj.h"
#include "platform/global_memory.h"

namespace {

constexpr int kWidth = 109, kHeight = 146, kStride = (kWidth * 3 + 3) / 4 * 4;

std::vector<std::uint8_t> Sample() {
  std::vector<std::uint8_t> bytes(static_cast<size_t>(kStride) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth * 3; ++x) bytes[static_cast<size_t>(y) * kStride + x] = static_cast<std::uint8_t>(x * 7 + y * 3);
  return bytes;
}

void BM_ColAdjExecuteColour(benchmark::State& state) {
  const std::vector<std::uint8_t> src = Sample();
  std::vector<std::uint8_t> dst(src.size());
  const ColAdjImage image{kWidth, kHeight, 24, 0x80002, kStride};
  ColAdjWork* work = nullptr;
  if (ColAdjPrepare(&image, src.data(), &work) != 0) {
    state.SkipWithError("prepare failed");
    return;
  }
  const ColAdjParam p{1, 20, -30, 220, 10, -12, 8, -5, -3, 15};
  for (auto _ : state) {
    if (ColAdjExecute(&p, &image, dst.data(), work) != 0) state.SkipWithError("apply failed");
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  zel::GlobalFreeBlock(work->self);
}
BENCHMARK(BM_ColAdjExecuteColour)->Unit(benchmark::kMicrosecond);

void BM_CopySampleBytes(benchmark::State& state) {
  const std::vector<std::uint8_t> src = Sample();
  std::vector<std::uint8_t> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopySampleBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
