// CalibBuilder's correction curves: the generator and the finishing for six
// inks of 33 levels (the host's chart), beside a plain loop over the same
// number of squared Lab distances (6 x 4094 x 4095) in the same run. The
// generator's search dominates; compare the two times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "calibration/calibbuilder/correction_curves.h"
#include "calibration/calibbuilder/curve_interpolation.h"

namespace {

// Paper, then 32 levels of each of six inks; the measured printer is darker.
CBWorkRecord Work() {
  static const double solid[6][3] = {{45.44, -31.47, -60.71}, {42.44, 80.32, 0.54}, {86.58, 7.88, 115.52},
                                     {3.5, -0.24, -4.18},     {86.34, -31.47, -60.71}, {80.44, 80.32, 0.54}};
  const double paper[3] = {95, 0.5, -2.5};
  CBWorkRecord w;
  w.ink_count = 6;
  w.output_channel_count = 6;
  auto add = [&](int ink, int level) {
    for (int i = 0; i < 6; ++i) w.gradation.push_back(i == ink ? level : 0);
    for (double gain : {0.15, 0.30}) {
      double c = level / 255.0;
      c = ink < 0 ? 0 : c + gain * c * (1 - c);
      auto& out = gain < 0.2 ? w.target_lab : w.measured_lab;
      for (int k = 0; k < 3; ++k) out.push_back(paper[k] + (solid[ink < 0 ? 0 : ink][k] - paper[k]) * c);
    }
  };
  add(-1, 0);
  for (int ink = 0; ink < 6; ++ink)
    for (int k = 1; k <= 32; ++k) add(ink, k == 32 ? 255 : 8 * k);
  w.patch_count = static_cast<std::uint16_t>(w.gradation.size() / 6);
  for (auto& s : w.step_counts) s = 33;
  return w;
}

void BM_GeneratorAndFinishing(benchmark::State& state) {
  const CBWorkRecord w = Work();
  const std::int32_t ids[6] = {1, 2, 3, 0, 4, 5};
  std::vector<std::uint16_t> tables(6 * 256);
  for (auto _ : state) {
    const int rc = BuildCorrectionTables(w, ids, tables.data(), tables.size() * 2);
    if (rc != 0) state.SkipWithError("generator failed");
    benchmark::DoNotOptimize(tables.data());
  }
}
BENCHMARK(BM_GeneratorAndFinishing)->Unit(benchmark::kMillisecond);

// The floor: the same squared distances, nearest kept, no interpolation.
void BM_PlainSquaredDistances(benchmark::State& state) {
  constexpr int P = calib::kCurvePositions;
  std::vector<double> t(3 * P), m(3 * P);
  for (int p = 0; p < P; ++p)
    for (int c = 0; c < 3; ++c) {
      t[c * P + p] = 95 - 0.02 * p + c;
      m[c * P + p] = 95 - 0.021 * p + c;
    }
  std::vector<std::int32_t> out(P);
  for (auto _ : state) {
    for (int ink = 0; ink < 6; ++ink)
      for (int c = 2; c < P; ++c) {
        double best = 1e300;
        int pos = 1;
        for (int i = 1; i < P; ++i) {
          const double dL = m[i] - t[c], da = m[P + i] - t[P + c], db = m[2 * P + i] - t[2 * P + c];
          const double sq = dL * dL + da * da + db * db;
          if (sq < best) {
            best = sq;
            pos = i;
          }
        }
        out[c] = pos;
      }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PlainSquaredDistances)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
