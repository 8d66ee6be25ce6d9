// A whole A4 chart at 720 pixels per inch (six 8-bit samples, about 300 MB):
// the base chart read, 200 patches and 200 frames drawn (with argument 1
// also a title and a two-line information text), the output written as LZW;
// beside it `tiffcp -c lzw` of the same base chart. Counters give
// the peak resident size of this process and the image size; the two texts
// are also timed alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_paths.h"
#include "calibration/chartmaker/chart_maker.h"
#include "calibration/chartmaker/make_tiff.h"
#include "calibration/chartmaker/text_render.h"
#include "calibration/chartmaker/tiff_binding.h"
#include "platform/text.h"

namespace {

// Measures chart rendering at three depths: a whole render from a job of rectangles and texts, the
// texts alone on a chart already read, and the chart maker's entry driven by a request of file
// references. An external copy of the same base chart gives the yardstick. Base charts are made on
// first use, before the timed loops, in a folder named after the process, which a static object
// removes at exit. The first two benchmarks bind the TIFF library themselves and hold its lock
// from before the binding until after the release.
constexpr uint32_t kWidth = 5953;   // 210 mm
// Millimetres over 25.4 times 720, rounded: 297 mm gives 8418.9 and so 8419 rows, 210 mm gives
// 5952.8 and so 5953 columns.
constexpr uint32_t kLength = 8419;  // 297 mm
constexpr uint16_t kSamples = 6;

std::filesystem::path Dir() {
  static std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("chart_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

const std::filesystem::path& BaseChart() {
  static std::filesystem::path path = [] {
    auto p = Dir() / "base.tif";
    TIFF* t = TIFFOpen(p.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kLength);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, kSamples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 720.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 720.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // One interleaved scanline, 5953 x 6 = 35718 bytes, reused for every row.
    std::vector<uint8_t> row(size_t{kWidth} * kSamples);
    for (uint32_t y = 0; y < kLength; ++y) {
      // White paper with a faint grid, as a printed base chart has.
      for (uint32_t x = 0; x < kWidth; ++x)
        for (uint16_t s = 0; s < kSamples; ++s)
          row[size_t{x} * kSamples + s] = (x % 283 == 0 || y % 283 == 0) ? 40 : 0;
      TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
    return p;
  }();
  return path;
}

// The title (0) and the two-line information text (1) of a page.
std::unique_ptr<zel::chart::CInfoText> ChartText(int i) {
  const char16_t* texts[2] = {u"CalibChart 3310111",
                              u"Printer QM-8200 S/N 345678  Instrument i1Pro2\nPreset P001 Glossy photo paper"};
  auto t = std::make_unique<zel::chart::CInfoText>();
  t->unit = zel::chart::kUnitMillimetre;
  t->x = 10;
  // The title takes 270 to 280 mm and the information text 280 to 292 mm: clear of each other, of
  // the patches and frames, which end at 265 mm, and within the 297 mm page.
  t->y = i == 0 ? 270 : 280;
  t->width = 180;
  t->height = i == 0 ? 10 : 12;
  t->size = i == 0 ? 16 : 10;
  t->value_count = kSamples;
  t->text = texts[i];
  return t;
}

void BM_RenderChart(benchmark::State& state) {
  const auto& base = BaseChart();
  // The binding is shared state, so the lock is held for the whole benchmark, the release
  // included.
  std::lock_guard<std::mutex> lock(zel::chart::TiffBindingLock());
  if (!zel::chart::BindTiffLibrary(zel::ToUtf16((zel::bench::BuildDir() / CHART_TIFF_SHIM).string()).c_str())) {
    state.SkipWithError("no TIFF shim");
    return;
  }
  for (auto _ : state) {
    // The job and the maker are built anew in each pass, so every pass reads the base chart again
    // and nothing drawn earlier carries over.
    zel::chart::ChartImageJob job;
    zel::U16Copy(job.input_path, 1024, zel::ToUtf16(base.string()));
    zel::U16Copy(job.output_path, 1024, zel::ToUtf16((Dir() / "chart.tif").string()));
    // A grid of 20 x 20 cells, filled patches in the first ten rows and frames in the last ten.
    // Item 237 falls in column 17 and row 11, so it is a frame at x = 10 + 17 x 9 = 163 and y = 10
    // + 11 x 13 = 153 mm.
    for (int i = 0; i < 400; ++i) {
      auto r = std::make_unique<zel::chart::CInfoRect>();
      r->unit = zel::chart::kUnitMillimetre;
      r->x = 10 + (i % 20) * 9;
      r->y = 10 + (i / 20) * 13;
      r->width = 8;
      r->height = 8;
      r->filled = i < 200 ? 1 : 0;
      r->thickness = 0.5;
      r->value_count = kSamples;
      r->supplied_count = kSamples;
      // The remainders keep each value within an 8-bit sample: item 237 gets 237, 711 % 256 = 199
      // and 1659 % 256 = 123. The last three inks stay empty.
      r->values = {i % 256, (i * 3) % 256, (i * 7) % 256, 0, 0, 0};
      job.items.push_back(std::move(r));
    }
    if (state.range(0) == 1) {
      for (int i = 0; i < 2; ++i) job.items.push_back(ChartText(i));
    }
    zel::chart::CNCBMakeTiff maker;
    if (maker.Render(job) != 0) state.SkipWithError("render failed");
  }
  zel::chart::ReleaseTiffLibrary();
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // Linux gives ru_maxrss in kilobytes. It is the peak since the process started, so a later case
  // never shows less than an earlier one; run a case alone to get its own figure.
  state.counters["peak_rss_mb"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  // 5953 x 8419 x 6 bytes come to 286.8 here, as the divisor is 1024 x 1024.
  state.counters["image_mb"] = double(kWidth) * kLength * kSamples / (1024.0 * 1024.0);
}
BENCHMARK(BM_RenderChart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Only the two texts of BM_RenderChart/1 drawn into the read chart: their
// share of the whole render.
void BM_ChartTexts(benchmark::State& state) {
  std::lock_guard<std::mutex> lock(zel::chart::TiffBindingLock());
  zel::chart::CNCBMakeTiff maker;
  // The order matters: the chart is read only once the library is bound, and a failed binding
  // skips the read.
  if (!zel::chart::BindTiffLibrary(zel::ToUtf16((zel::bench::BuildDir() / CHART_TIFF_SHIM).string()).c_str()) ||
      maker.file().Read(zel::ToUtf16(BaseChart().string()).c_str()) != 0) {
    state.SkipWithError("no base chart");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      // Each text is made anew and prepared before it is drawn. The image is not read again
      // between passes, so the texts land on top of those of the pass before and only their own
      // cost is timed.
      auto t = ChartText(i);
      maker.PrepareText(*t);
      if (zel::chart::DrawTextItem(*t, maker.file()) != 0) state.SkipWithError("text failed");
    }
  }
  zel::chart::ReleaseTiffLibrary();
}
BENCHMARK(BM_ChartTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

// A white base chart of the installed files' page size at 1440 pixels per
// inch (twice as wide and high).
const std::filesystem::path& BaseChart1440() {
  static std::filesystem::path path = [] {
    auto p = Dir() / "base1440.tif";
    // 6 inches x 1440 = 8640 pixels a side, about 448 MB at six samples.
    const uint32_t side = 8640;
    TIFF* t = TIFFOpen(p.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, kSamples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 1440.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 1440.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // The page is blank, so a single row of zeros is written for every line.
    std::vector<uint8_t> row(size_t{side} * kSamples, 0);
    for (uint32_t y = 0; y < side; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    TIFFClose(t);
    return p;
  }();
  return path;
}

// One page of the installed "i1Pro2" chart files through the chart maker's
// entry, on their base chart (720) or on one made here (1440).
void BM_MakeChart(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const std::filesystem::path files = zel::bench::BuildDir() / CHART_FILES_DIR;
  // Only a resolution other than 720 has the large chart made, and that happens here, ahead of the
  // timed loop.
  const std::u16string base = zel::ToUtf16(
      (dpi == 720 ? files / "i1Pro2_BaseChart_C5_Samp.tif" : BaseChart1440()).string());
  const std::u16string grad = zel::ToUtf16((files / "i1Pro2_Gradation_C5_Samp.txt").string());
  const std::u16string settings = zel::ToUtf16((files / "i1Pro2_TiffSettings_C5_Samp.ini").string());
  const std::u16string shim = zel::ToUtf16((zel::bench::BuildDir() / CHART_TIFF_SHIM).string());
  const std::u16string out = zel::ToUtf16((Dir() / "page.tif").string());
  const std::u16string info =
      u"Ver.1.01, Model:QM-8200, SN:345678, Spectrometer:i1Pro2, PrintTime:2026/01/01 00:00:00\n"
      u"PresetID:P001, PresetName:QM-8200, Resolution:Standard, Surface:Glossy";
  // The length is in bytes, two per UTF-16 unit and without the terminator: a path of 40 units
  // gives 80. The reference only borrows the characters, so each string passed in must be a named
  // one that outlives the request.
  auto ref = [](const std::u16string& p) {
    return NCBDataRef{1, 0, static_cast<uint32_t>(p.size() * 2), p.c_str()};
  };
  NCBChartRequest req{};
  req.ChartInfo.ChartType = 0;
  req.ChartInfo.ChartVariant = 3;
  req.ChartInfo.ChartSubVariant = 1;
  req.ChartInfo.ChartKind = 3;
  req.ChartInfo.ResolutionX = req.ChartInfo.ResolutionY = static_cast<uint16_t>(dpi);
  zel::U16Copy(req.ChartInfo.DeviceName, 64, u"i1Pro2");
  req.ChartInfo.PageNumber = 1;
  req.ChartInfo.Copies = 1;
  req.BaseChartRef = ref(base);
  req.GradationRef = ref(grad);
  req.TiffSettingsRef = ref(settings);
  // The library goes in by path; unlike the benchmarks above, this one does not bind it itself.
  req.TiffLibraryRef = ref(shim);
  zel::U16Copy(req.PrinterSerial, 33, u"SN345678");
  zel::U16Copy(req.PresetId, 32, u"P001");
  req.InfoText = info.c_str();
  for (auto _ : state) {
    if (zel::chart::MakeChart(&req, out.c_str()) != 0) state.SkipWithError("chart failed");
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // Also a peak over the whole process, so in a full run it includes what the earlier renders
  // took.
  state.counters["peak_rss_mb"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_MakeChart)->Arg(720)->Arg(1440)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_TiffcpLzw(benchmark::State& state) {
  const auto& base = BaseChart();
  // The quotes keep a temporary folder with spaces in its name in one piece for the shell.
  std::string cmd = "tiffcp -c lzw '" + base.string() + "' '" + (Dir() / "copy.tif").string() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("tiffcp failed (libtiff-tools)");
  }
}
// Wall time is needed here, as tiffcp runs in a child process whose CPU time is not counted as
// this one's. The figure includes starting the shell and the tool.
BENCHMARK(BM_TiffcpLzw)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Removes the folder with the charts after main has returned. The constructor calls Dir so that
// its static path is complete before this object is; statics are destroyed in reverse order, so
// the path still exists when the destructor needs it.
struct Cleanup {
  Cleanup() { Dir(); }
  ~Cleanup() {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(Dir(), ec);
  }
} cleanup;

}  // namespace
BENCHMARK_MAIN();
