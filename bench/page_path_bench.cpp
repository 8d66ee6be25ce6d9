// The page path of the print job, per page: the page image mapped from its
// file, fitted (scaled) to the paper, gray-adjusted with the linked
// PhotoTune, and handed band by band (512 lines, as the renderer does) to a
// band-output library that does nothing. A 6x4-inch and an 8x10-inch page,
// sent at 300 dpi and printed at 360 dpi. Besides the time per page, the
// peak resident memory during the run (the high-water mark is reset before
// each benchmark).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/file_utility.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "printhub/imaging/image_data.h"
#include "printhub/imaging/phototune_binding.h"
#include "printdata/bandfeeder/band_records.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBandHeight = 512;

struct Library {
  zel::LoadedModule module{fs::path(ZEL_BENCH_LIB_DIR) / "libNullBandOutput.so"};
  BandInitJobFn init_job = module.Function<BandInitJobFn>("ZEL_QM_InitJob");
  BandInitPageFn init_page = module.Function<BandInitPageFn>("ZEL_QM_InitPage");
  BandOutFn band_out = module.Function<BandOutFn>("ZEL_QM_BandOut");
  BandTerminatePageFn end_page = module.Function<BandTerminatePageFn>("ZEL_QM_TerminatePage");
  BandDestroyJobFn destroy_job = module.Function<BandDestroyJobFn>("ZEL_QM_DestroyJob");
};

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

// The peak resident set in kibibytes since the last reset.
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

struct Page {
  fs::path folder, info, image, gray;
};

// A page of w x h pixels at 300 dpi, as a client sends it, and a gray
// adjustment file.
Page WritePage(const std::string& name, int w, int h) {
  Page p;
  p.folder = fs::temp_directory_path() / ("page_path_bench_" + name + "_" + std::to_string(::getpid()));
  fs::create_directories(p.folder);
  p.info = p.folder / "P_1.imf";
  p.image = p.folder / "P_1.img";
  p.gray = p.folder / "gray.dat";
  {
    CZELFileUtility f(U(p.info).c_str(), ZEL_FILE_WRITEMODE, 0);
    const std::pair<const char16_t*, int> keys[] = {
        {u"Version", 0x40000}, {u"BandRectL", 0},   {u"BandRectT", 0},      {u"BandRectR", w},
        {u"BandRectB", h},     {u"ClipRectL", 0},   {u"ClipRectT", 0},      {u"ClipRectR", w},
        {u"ClipRectB", h},     {u"ImageSizeH", h},  {u"ImageSizeW", w},     {u"ColorDepth", 24},
        {u"ColorModel", 0},    {u"PrintCount", 1},  {u"PageNo", 1},         {u"Resolution", 300},
        {u"FittingType", 0},   {u"RotateAngle", 0}};
    for (const auto& [key, value] : keys) f.WriteInt(u"PageInfo", key, value);
    f.WriteBool(u"PageInfo", u"Borderless", false);
    f.WriteInt(u"FileInfo", u"End", 1);
  }
  std::vector<char> row(static_cast<std::size_t>(w) * 3);
  std::ofstream out(p.image, std::ios::binary);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) row[(static_cast<std::size_t>(x)) * 3 + c] = static_cast<char>((x * 3 + y * 5 + c * 70) & 0xFF);
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  // Balance, density and a gradation per component.
  const unsigned char block[26] = {'G', 'G', 0,  0,   6,   0xFA, 2,   3,   64,  128, 191, 64,  128,
                                   191, 64,  128, 191, 80,  140, 200, 60,  120, 185, 64,  128, 191};
  std::ofstream(p.gray, std::ios::binary).write(reinterpret_cast<const char*>(block), sizeof block);
  return p;
}

// One page: load, fit to the paper, gray adjustment, bands, unload.
void RenderOnce(const Library& lib, void* job, const Page& page, int paper_w, int paper_h) {
  CImageData d;
  if (d.LoadPageInfo(U(page.info)) != 0) throw std::runtime_error("page record");
  d.SetImageFileName(U(page.image));
  d.SetInfoFileName(U(page.info));
  if (d.LoadImageData() != 0) throw std::runtime_error("page image");
  d.AdjustGray(U(page.gray));
  if (d.ConvertImage(paper_w, paper_h, 0, 0, 0, 0) != 0) throw std::runtime_error("conversion");
  HTSTRUCT3 record{};
  lib.init_page(job, &record);
  const SZELRect b = d.GetBandRect();
  const std::int32_t w = b.nRight - b.nLeft;
  const std::int32_t h = b.nBottom - b.nTop;
  const std::int32_t bytes = d.GetColorDepth() / 8;
  const std::uint8_t* p = d.GetImagePointer();
  std::uint16_t number = 0;
  for (std::int32_t top = 0; top < h; top += kBandHeight) {
    const std::int32_t lines = std::min(kBandHeight, h - top);
    BandRect band{0, top, w, top + lines};
    BandRect clip{0, 0, w, lines};
    BandBitmap bitmap{w * bytes, p + static_cast<std::size_t>(top) * w * bytes};
    BandNumber n{number++, 0, 0, 0};
    lib.band_out(job, &clip, &bitmap, nullptr, &band, &n);
  }
  PageEndRecord end{1, 0, 1};
  lib.end_page(job, &end);
  d.UnloadImageData();
}

void PagePath(benchmark::State& state, const char* name, int sent_w, int sent_h, int paper_w, int paper_h) {
  static const Library lib;
  if (!lib.band_out) {
    state.SkipWithError("no band-output library");
    return;
  }
  BindLinkedPhotoTune();
  const Page page = WritePage(name, sent_w, sent_h);
  void* job = nullptr;
  PRTSTRUCT3 job_record{};
  OPTSTRUCT options{};
  lib.init_job(&job, &job_record, &options);
  RenderOnce(lib, job, page, paper_w, paper_h);  // warm the page cache
  ResetPeak();
  const long before = PeakKiB();
  for (auto _ : state) RenderOnce(lib, job, page, paper_w, paper_h);
  const long peak = PeakKiB();
  lib.destroy_job(job);
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
  state.counters["peak_over_start_MiB"] = static_cast<double>(peak - before) / 1024.0;
  state.SetItemsProcessed(state.iterations());
  std::error_code ec;
  fs::remove_all(page.folder, ec);
  BindPhotoTune(nullptr);
}

// 6x4 inches: 1800 x 1200 sent, 2160 x 1440 printed.
BENCHMARK_CAPTURE(PagePath, page_6x4, "6x4", 1800, 1200, 2160, 1440)->Unit(benchmark::kMillisecond)->UseRealTime();
// 8x10 inches: 2400 x 3000 sent, 2880 x 3600 printed.
BENCHMARK_CAPTURE(PagePath, page_8x10, "8x10", 2400, 3000, 2880, 3600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
