// A spooled page's record stream replayed by the job controller onto the
// band render device and the rasterising module: whatever the bytes, the
// device's entries read only what the records hold and the module's units
// come back whole, whole page or banded, upright or mirrored.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_paths.h"
#include "fuzz/fuzz_support.h"
#include "spoolrenderer/device/dspl_device.h"
#include "spoolrenderer/jobcontrol/page_data.h"

#ifndef ZEL_FUZZ_LIB_DIR
#define ZEL_FUZZ_LIB_DIR "."
#endif
#ifndef ZEL_FUZZ_RASTER_MODULE
#define ZEL_FUZZ_RASTER_MODULE "libQmRaster64.so"
#endif

namespace {

using namespace zel::jc;

constexpr std::uint32_t kWidth = 256, kHeight = 320;
int g_bands = 0;

int TouchUnit(std::uint16_t, std::uint16_t unit, std::uint8_t* pixels, std::uintptr_t, void*, const RasterArea*) {
  FUZZ_CHECK(pixels != nullptr && unit < (kHeight + 63) / 64);
  volatile std::uint8_t last = pixels[static_cast<std::size_t>(kWidth) * 4 * 64 - 1];
  (void)last;
  return 1;
}

std::unique_ptr<OutputDevice> Device(JobConContext& job, int index) {
  if (index != 1) return nullptr;
  zel::dspl::DsplDevice* d =
      zel::dspl::CreateBandDevice(job, zel::LoadedModule(zel::fuzz::BuildDir() / ZEL_FUZZ_LIB_DIR / ZEL_FUZZ_RASTER_MODULE), &TouchUnit);
  FUZZ_CHECK(d != nullptr);
  if (g_bands) d->band_count = g_bands;
  return std::move(job.outputs[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  JobConContext job;
  job.Set<std::uint32_t>(jr::kSheetWidth, kWidth);
  job.Set<std::uint32_t>(jr::kSheetHeight, kHeight);
  job.Set<std::uint32_t>(jr::kPageWidth, kWidth);
  job.Set<std::uint32_t>(jr::kPageHeight, kHeight);
  job.Set<std::int16_t>(jr::kOrientation, 1);
  job.Set<std::uint16_t>(jr::kResolutionX, 720);
  job.Set<std::uint16_t>(jr::kResolutionY, 720);
  job.Set<std::uint16_t>(jr::kLayoutFlags, (mode & 0x2) ? 0x10 : 0);
  job.Set<std::uint32_t>(jr::kObjectCacheSize, 64);
  job.Set<std::uint8_t>(jr::kOutputFlags, 0x2);  // output slot 1
  job.Set<std::int16_t>(1364, 1);
  g_bands = 0;
  if (mode & 0x1) {
    job.job_flags |= kJfBanded;
    g_bands = 5;
  }
  std::vector<std::uint8_t> page(kPageHeadSize, 0);
  page.insert(page.end(), data + 1, data + size);
  job.pages[0] = std::make_unique<SpoolPage>();
  job.pages[0]->data = std::move(page);
  SetOutputFactory(&Device);
  ReplayJob(job, 1, 0);
  SetOutputFactory(nullptr);
  for (auto& o : job.outputs) o.reset();
  return 0;
}
