#pragma once
// BandFeeder loaded from the build with the print server's records for a
// small photo page and a sink that collects the job stream.
#include <string>
#include <vector>

#include <algorithm>
#include <array>
#include <span>

#include "emulator/job_decoder.h"
#include "platform/module_loader.h"
#include "platform/resource_bundle.h"
#include "printdata/bandfeeder/band_records.h"
#include "printdata/bandfeeder/tests/photo_job_records.h"
#include "printdata/rasterwriter/mode_layout.h"
#include "testsupport/temp_root.h"

namespace bandfeeder_test {

using zel::test::LibDir;

struct Library {
  Library() {
    module = zel::LoadedModule(LibDir() / "libBandFeeder.so");
    init_job = module.Function<BandInitJobFn>(kBandInitJobName);
    init_page = module.Function<BandInitPageFn>(kBandInitPageName);
    band_out = module.Function<BandOutFn>(kBandOutName);
    terminate_page = module.Function<BandTerminatePageFn>(kBandTerminatePageName);
    destroy_job = module.Function<BandDestroyJobFn>(kBandDestroyJobName);
  }
  zel::LoadedModule module;
  BandInitJobFn init_job = nullptr;
  BandInitPageFn init_page = nullptr;
  BandOutFn band_out = nullptr;
  BandTerminatePageFn terminate_page = nullptr;
  BandDestroyJobFn destroy_job = nullptr;
};

struct Sink {
  std::vector<std::string> blocks;
  int refuse_from = -1;
  std::string All() const {
    std::string s;
    for (const std::string& b : blocks) s += b;
    return s;
  }
};

inline std::uint8_t Collect(void* param, const void* data, std::uint32_t length) {
  auto* sink = static_cast<Sink*>(param);
  if (sink->refuse_from >= 0 && static_cast<int>(sink->blocks.size()) >= sink->refuse_from) return 0;
  sink->blocks.emplace_back(static_cast<const char*>(data), length);
  return 1;
}

inline std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// The print server's records for a 4 x 3 pixel photo page at 360 dpi,
// printed at 720 x 720.
struct Records {
  std::string ht_path = (LibDir() / "libFakeDotScreen.so").string();
  std::string mw_path = (LibDir() / "libFakeRasterWriter.so").string();
  std::string rsc_path = (LibDir() / "libScreenTables.so").string();
  char* rsc[1] = {rsc_path.data()};
  ML_INFOSTRUCT info{1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, -1, -1};
  PRTSTRUCT3 job{};
  ML_PAGEINFOSTRUCT page_info{1, 7200, -1, nullptr};
  HTSTRUCT3 page{};
  OPTSTRUCT options{};
  Sink sink;

  Records() {
    FillPhotoRecords(360, 720, 4, 3, &info, &job, &page);
    page.lpML_PageInfoStruct = &page_info;
    options = {ht_path.data(), mw_path.data(), rsc, 1, Collect, &sink};
  }
};

// Sends an RGB picture of `width` x `height` pixels to the open page in
// bands of `band_lines` lines; the first result other than 0.
inline std::int32_t SendPicture(const Library& lib, void* job, const std::vector<std::uint8_t>& px, int width,
                                int height, int band_lines) {
  std::int32_t rc = 0;
  for (int top = 0; top < height && rc == 0; top += band_lines) {
    const int lines = std::min(band_lines, height - top);
    BandBitmap bitmap{width * 3, px.data() + static_cast<std::size_t>(top) * width * 3};
    BandRect band{0, top, width, top + lines}, clip{0, 0, width, lines};
    BandNumber number{static_cast<std::uint16_t>(top / band_lines), 0, 0, 0};
    rc = lib.band_out(job, &clip, &bitmap, nullptr, &band, &number);
  }
  return rc;
}

// Runs one job of flat pages, one per RGB colour, `width` x `height` pixels
// at the job's source resolution, sent in bands of 64 lines; the job
// stream, or the first result other than 0 in `rc`.
inline std::string RunFlatJob(Records& rec, const std::vector<std::array<std::uint8_t, 3>>& colours, int width,
                              int height, std::int32_t* rc) {
  Library lib;
  rec.job.src_paper_size = {width, 2692914};
  rec.job.src_print_area = {width, height};
  *rc = -1;
  if (!lib.module.Loaded()) return {};
  void* job = nullptr;
  if ((*rc = lib.init_job(&job, &rec.job, &rec.options)) != 0) return {};
  for (const auto& colour : colours) {
    if ((*rc = lib.init_page(job, &rec.page)) != 0) break;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * 3 * height);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = colour[i % 3];
    *rc = SendPicture(lib, job, px, width, height, 64);
    if (*rc == 0) *rc = lib.terminate_page(job, nullptr);
    if (*rc != 0) break;
  }
  const std::int32_t end = lib.destroy_job(job);
  if (*rc == 0) *rc = end;
  return rec.sink.All();
}

// A job stream read back into dot planes by the emulator's decoder, laid
// out as RasterWriter's print set-up of `mode` (PrintHub's job kind 3)
// places the nozzles. Decoded line n is raster line n + top_margin.
struct DecodedStream {
  bool loaded = false;
  std::int32_t top_margin = 0;
  qm_emu::DecodedJob job;
};

inline DecodedStream DecodeStream(const std::string& stream, int mode) {
  DecodedStream out;
  zel::rstr::ModeLayout layout;
  if (zel::rstr::LoadModeLayout(LibDir() / "libScreenTables.so", mode, &layout) != 0) return out;
  out.job = qm_emu::DecodeJobPlanes(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(), layout.layout);
  out.top_margin = layout.top_margin;
  out.loaded = true;
  return out;
}

}  // namespace bandfeeder_test
