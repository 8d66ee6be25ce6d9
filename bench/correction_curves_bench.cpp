// CalibBuilder's correction curves: the generator and the finishing for six
// inks of 33 levels (the host's chart), beside a plain loop over the same
// number of squared Lab distances (6 x 4094 x 4095) in the same run: the
// generator's search gives the plain scan's positions while looking only
// at a window of candidates, so it stays well below that loop. Beside them the two
// exports of the plug-in end to end, with the texts in memory references,
// and the build with the total ink limit (ScreenTables' glossy colour table
// and dot LUT) and with the extended file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration/calibbuilder/correction_curves.h"
#include "calibration/calibbuilder/curve_interpolation.h"
#include "calibration/include/ncb_requests.h"
#include "platform/text.h"
#include "printdata/screentables/colour_tables.h"
#include "printdata/screentables/parameter_rows.h"
#include "printdata/screentables/screen_tables.h"

// Both exports return 0 on success, and the benchmarks below count anything else as a failure.
// NCBCreateCalib writes to the UTF-16 path it is given, while NCBCheckCalib hands its answer back
// through result.
extern "C" int NCBCreateCalib(const NCBCalibRequest* request, const char16_t* output_path);
extern "C" int NCBCheckCalib(const NCBCheckRequest* request, double* result);

namespace {

// Paper, then 32 levels of each of six inks; the measured printer is darker.
CBWorkRecord Work() {
  // Lab of the full tone of each ink, in the column order of the gradation rows. Rows five and six
  // repeat a and b of the first two inks at a much higher L, so they act as light versions of
  // them.
  static const double solid[6][3] = {{45.44, -31.47, -60.71}, {42.44, 80.32, 0.54}, {86.58, 7.88, 115.52},
                                     {3.5, -0.24, -4.18},     {86.34, -31.47, -60.71}, {80.44, 80.32, 0.54}};
  const double paper[3] = {95, 0.5, -2.5};
  CBWorkRecord w;
  w.ink_count = 6;
  w.output_channel_count = 6;
  // Appends one patch to all three lists, which keeps them in step: six ink levels, three target
  // values, three measured values. Ink -1 means bare paper: no column matches it, so the whole
  // gradation row is zero.
  auto add = [&](int ink, int level) {
    for (int i = 0; i < 6; ++i) w.gradation.push_back(i == ink ? level : 0);
    for (double gain : {0.15, 0.30}) {
      double c = level / 255.0;
      // The gain term vanishes at c = 0 and c = 1, so paper and solids agree in both charts and
      // only the tones between differ. Level 128 gives c = 0.502, which becomes 0.539 in the
      // target and 0.577 in the measurement; for the first ink that is L 68.3 against 66.4.
      c = ink < 0 ? 0 : c + gain * c * (1 - c);
      auto& out = gain < 0.2 ? w.target_lab : w.measured_lab;
      // For paper, row 0 only keeps the index valid, since c is 0 and the result is the paper
      // colour itself.
      for (int k = 0; k < 3; ++k) out.push_back(paper[k] + (solid[ink < 0 ? 0 : ink][k] - paper[k]) * c);
    }
  };
  add(-1, 0);
  // Levels run 8, 16, ... 248; the last step would be 256, so it is set to 255 to reach the solid
  // within 8 bits.
  for (int ink = 0; ink < 6; ++ink)
    for (int k = 1; k <= 32; ++k) add(ink, k == 32 ? 255 : 8 * k);
  // 1 paper patch + 6 x 32 tones = 193 patches, from 1158 gradation values.
  w.patch_count = static_cast<std::uint16_t>(w.gradation.size() / 6);
  // The single paper patch counts as the first level of each ink: 1 + 32 = 33.
  for (auto& s : w.step_counts) s = 33;
  return w;
}

void BM_GeneratorAndFinishing(benchmark::State& state) {
  const CBWorkRecord w = Work();
  const std::int32_t ids[6] = {1, 2, 3, 0, 4, 5};
  std::vector<std::uint16_t> tables(6 * 256);
  for (auto _ : state) {
    // The capacity is given in bytes, not entries: 1536 values of two bytes are 3072.
    const int rc = BuildCorrectionTables(w, ids, tables.data(), tables.size() * 2);
    if (rc != 0) state.SkipWithError("generator failed");
    benchmark::DoNotOptimize(tables.data());
  }
}
BENCHMARK(BM_GeneratorAndFinishing)->Unit(benchmark::kMillisecond);

// The floor: the same squared distances, nearest kept, no interpolation.
void BM_PlainSquaredDistances(benchmark::State& state) {
  // c starts at 2 and i at 1, so the 4094 x 4095 distances per ink stated at the top correspond to
  // P = 4096.
  constexpr int P = calib::kCurvePositions;
  std::vector<double> t(3 * P), m(3 * P);
  for (int p = 0; p < P; ++p)
    for (int c = 0; c < 3; ++c) {
      // Both curves are stored as planes: all L, then all a, then all b. The measured one falls 5%
      // faster, so the nearest position lies below the one searched for: target 2100 (L = 95 - 42)
      // meets measured position 2000 (95 - 0.021 x 2000).
      t[c * P + p] = 95 - 0.02 * p + c;
      m[c * P + p] = 95 - 0.021 * p + c;
    }
  std::vector<std::int32_t> out(P);
  for (auto _ : state) {
    // The six passes repeat the same search and overwrite the same results; only the amount of
    // work has to match six inks.
    for (int ink = 0; ink < 6; ++ink)
      for (int c = 2; c < P; ++c) {
        double best = 1e300;
        int pos = 1;
        for (int i = 1; i < P; ++i) {
          const double dL = m[i] - t[c], da = m[P + i] - t[P + c], db = m[2 * P + i] - t[2 * P + c];
          const double sq = dL * dL + da * da + db * db;
          // The strict comparison keeps the lowest position when two distances are equal.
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

// The texts of Work(): gradation, target and measured Lab files.
struct Texts {
  std::u16string grad, target, measured;
  Texts() {
    const CBWorkRecord w = Work();
    std::string g = "NUMBER_OF_SETS\t" + std::to_string(w.patch_count) +
                    "\nINK_NUM\t6\nBEGIN_DATA_FORMAT\nCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm\n"
                    "END_DATA_FORMAT\nBEGIN_DATA\n";
    std::string t = "NUMBER_OF_SETS\t" + std::to_string(w.patch_count) +
                    "\nBEGIN_DATA_FORMAT\nSampleID\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    // The copy has to come before the loop: it takes the header only, and each text then gets its
    // own rows.
    std::string m = t;
    for (int p = 0; p < w.patch_count; ++p) {
      for (int i = 0; i < 6; ++i) g += std::to_string(w.gradation[p * 6 + i]) + (i < 5 ? "\t" : "\n");
      char line[128];
      // Sample numbers start at 1, so the paper row reads 1, 95.0000, 0.5000, -2.5000 with tabs
      // between.
      std::snprintf(line, sizeof line, "%d\t%.4f\t%.4f\t%.4f\n", p + 1, w.target_lab[3 * p], w.target_lab[3 * p + 1],
                    w.target_lab[3 * p + 2]);
      t += line;
      std::snprintf(line, sizeof line, "%d\t%.4f\t%.4f\t%.4f\n", p + 1, w.measured_lab[3 * p],
                    w.measured_lab[3 * p + 1], w.measured_lab[3 * p + 2]);
      m += line;
    }
    grad = zel::ToUtf16(g + "END_DATA\n");
    target = zel::ToUtf16(t + "END_DATA\n");
    measured = zel::ToUtf16(m + "END_DATA\n");
  }
  static NCBDataRef Ref(const std::u16string& s) {
    // A first field of 0 goes with data in memory. The length is in bytes, two per UTF-16 unit,
    // and leaves out the terminator.
    return NCBDataRef{0, 0, static_cast<std::uint32_t>(s.size() * 2), s.data()};
  }
  void Fill(NCBCalibData& d) const {
    for (int i = 0; i < 6; ++i) d.InkStepCounts[i] = 33;
    d.ChartVariant = 3;
    d.ChartSubVariant = 1;
    d.GradationRef = Ref(grad);
    d.TargetLabRef = Ref(target);
    d.MeasuredLabRef = Ref(measured);
    d.ColorimetryMethod = 1;
  }
};

void BM_CreateCalib(benchmark::State& state) {
  const Texts texts;
  // Zeroing leaves InkLimitEnabled and ExtendedEnabled at 0, so this measures the build without
  // either option.
  NCBCalibRequest req{};
  texts.Fill(req.CalibData);
  req.MinStepCount = 8;
  std::vector<std::uint8_t> extra(1024);
  req.HeaderExtraLength = 1024;
  req.HeaderExtraData = extra.data();
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "bench-CorrectionBase.clb";
  const std::u16string path = zel::ToUtf16(out.string());
  for (auto _ : state)
    if (NCBCreateCalib(&req, path.c_str()) != 0) state.SkipWithError("NCBCreateCalib failed");
  std::filesystem::remove(out);
}
BENCHMARK(BM_CreateCalib)->Unit(benchmark::kMillisecond);

// The plain request of BM_CreateCalib, with its buffers.
struct CreateRequest {
  Texts texts;
  // A default member initialiser can't use plain parentheses, and {1024} would mean a list of one
  // element, hence the spelled-out vector of 1024 zero bytes.
  std::vector<std::uint8_t> extra = std::vector<std::uint8_t>(1024);
  std::vector<std::uint8_t> clut, dots, params;
  std::u16string ext_path;
  NCBCalibRequest req{};
  CreateRequest() {
    texts.Fill(req.CalibData);
    req.MinStepCount = 8;
    req.HeaderExtraLength = 1024;
    req.HeaderExtraData = extra.data();
  }
  // Sets only fields that Extended leaves alone, so the two can be combined in either order before
  // the run.
  void InkLimit(int limit) {
    // The shipped glossy table, as the ink-limit calibration reads it.
    clut = zel::screentables::ColourTable(zel::screentables::ColourModel(zel::screentables::kColourGlossy));
    const auto set = zel::screentables::DotSizeSets().front();
    dots = zel::screentables::DotSizeTable(set.tables, set.curves,
                                           {{1, 0}, {2, 0}, {3, 0}, {0, 0}, {4, 1}, {5, 1}});
    req.InkLimitEnabled = 1;
    req.LutInputScale = 100;
    req.TotalInkLimit = static_cast<std::uint16_t>(limit);
    req.DotAmountDivisor = 1.0;
    for (auto& w : req.DotAmountWeights) w[0] = 0.25, w[1] = 0.5, w[2] = 1.0;
    // These tables are byte vectors, so size() is already the length in bytes, unlike the texts in
    // Ref.
    req.ColorLutRef = NCBDataRef{0, 0, static_cast<std::uint32_t>(clut.size()), clut.data()};
    req.DotLutRef = NCBDataRef{0, 0, static_cast<std::uint32_t>(dots.size()), dots.data()};
  }
  // Factors of 0.9 for all six tables.
  void Extended(const std::filesystem::path& out) {
    // A 48-byte header, then 6 x 256 doubles: 12336 bytes. Zeroing first matters, because the
    // lines below set only some header bytes.
    params.assign(48 + 8 * 6 * 256, 0);
    params[5] = 1, params[8] = 6, params[11] = 1, params[12] = 1;
    // Table numbers 0 to 5 go to bytes 16, 18, ... 26; the bytes between them stay zero.
    for (int k = 0; k < 6; ++k) params[16 + 2 * k] = static_cast<std::uint8_t>(k);
    const double f = 0.9;
    // memcpy writes doubles into a byte buffer without alignment or aliasing trouble. The last one
    // starts at 48 + 8 x 1535 = 12328 and ends exactly at the buffer's end.
    for (int e = 0; e < 6 * 256; ++e) std::memcpy(params.data() + 48 + 8 * e, &f, 8);
    ext_path = zel::ToUtf16(out.string());
    req.ExtendedEnabled = 1;
    // Here the first field is 1 and the data is a path, with length 0, so its end is marked only
    // by the terminator from c_str(). ext_path is a member to keep that pointer valid during the
    // run.
    req.ExtendedOutputRef = NCBDataRef{1, 0, 0, ext_path.c_str()};
    req.ConvertParamRef = NCBDataRef{0, 0, static_cast<std::uint32_t>(params.size()), params.data()};
  }
};

// Removes only the base file after the timed loop; a caller that used Extended must delete the
// second file itself.
void RunCreate(benchmark::State& state, CreateRequest& r) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "bench-CorrectionBase.clb";
  const std::u16string path = zel::ToUtf16(out.string());
  for (auto _ : state)
    if (NCBCreateCalib(&r.req, path.c_str()) != 0) state.SkipWithError("NCBCreateCalib failed");
  std::filesystem::remove(out);
}

void BM_CreateCalibInkLimit(benchmark::State& state) {
  CreateRequest r;
  r.InkLimit(180);
  RunCreate(state, r);
}
BENCHMARK(BM_CreateCalibInkLimit)->Unit(benchmark::kMillisecond);

void BM_CreateCalibExtended(benchmark::State& state) {
  CreateRequest r;
  // The name differs from the one in RunCreate, so the two outputs of one call don't collide.
  const auto ext = std::filesystem::temp_directory_path() / "bench-CorrectionBaseEx.clb";
  r.Extended(ext);
  RunCreate(state, r);
  std::filesystem::remove(ext);
}
BENCHMARK(BM_CreateCalibExtended)->Unit(benchmark::kMillisecond);

// The extended step with the ink limit applied to both files.
void BM_CreateCalibExtendedInkLimit(benchmark::State& state) {
  CreateRequest r;
  r.InkLimit(180);
  const auto ext = std::filesystem::temp_directory_path() / "bench-CorrectionBaseEx.clb";
  r.Extended(ext);
  RunCreate(state, r);
  std::filesystem::remove(ext);
}
BENCHMARK(BM_CreateCalibExtendedInkLimit)->Unit(benchmark::kMillisecond);

// The check takes the same chart data but no output path, so no file needs removing afterwards.
void BM_CheckCalib(benchmark::State& state) {
  const Texts texts;
  NCBCheckRequest req{};
  texts.Fill(req.CalibData);
  req.DeltaEMethod = 1;
  double result = 0;
  for (auto _ : state)
    if (NCBCheckCalib(&req, &result) != 0) state.SkipWithError("NCBCheckCalib failed");
  benchmark::DoNotOptimize(result);
}
BENCHMARK(BM_CheckCalib)->Unit(benchmark::kMillisecond);

}  // namespace

// Stays outside the unnamed namespace, because the main it defines must be the global one.
BENCHMARK_MAIN();
