// HeadQuality: the BRS module of the staged media modes. BandFeeder opens it
// with the print-correction file and the raster job when a mode asks for
// print correction; it keeps the correction data with the job, counts the
// pages and changes nothing in the raster data.
#include <cstdint>
#include <new>
#include <vector>

#include "platform/module_loader.h"
#include "printdata/bandfeeder/brs_api.h"

namespace {

struct HeadQualityJob {
  std::vector<std::uint8_t> correction;
  std::int32_t media_class = 0;
  std::int32_t pages = 0;
  bool page_open = false;
};

constexpr std::int32_t kBadArgument = 1;
constexpr std::int32_t kNoMemory = 2;
constexpr std::int32_t kNoPage = 3;

}  // namespace

extern "C" {

ZEL_EXPORT std::int32_t HeadQualityOpen(const BrsOpenRecord* record, void** out) {
  if (!record || !out) return kBadArgument;
  *out = nullptr;
  auto* job = new (std::nothrow) HeadQualityJob;
  if (!job) return kNoMemory;
  if (record->calibration && record->calibration_size)
    job->correction.assign(record->calibration, record->calibration + record->calibration_size);
  job->media_class = record->media_class;
  *out = job;
  return 0;
}

ZEL_EXPORT std::int32_t HeadQualityClose(void* handle) {
  delete static_cast<HeadQualityJob*>(handle);
  return 0;
}

ZEL_EXPORT std::int32_t HeadQualityPage(void* handle, std::int32_t) {
  auto* job = static_cast<HeadQualityJob*>(handle);
  if (!job) return kBadArgument;
  ++job->pages;
  job->page_open = true;
  return 0;
}

ZEL_EXPORT std::int32_t HeadQualityEndPage(void* handle) {
  auto* job = static_cast<HeadQualityJob*>(handle);
  if (!job) return kBadArgument;
  if (!job->page_open) return kNoPage;
  job->page_open = false;
  return 0;
}

ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {501, "HeadQualityOpen", reinterpret_cast<void*>(&HeadQualityOpen)},
    {502, "HeadQualityClose", reinterpret_cast<void*>(&HeadQualityClose)},
    {503, "HeadQualityPage", reinterpret_cast<void*>(&HeadQualityPage)},
    {504, "HeadQualityEndPage", reinterpret_cast<void*>(&HeadQualityEndPage)},
    {0, nullptr, nullptr},
};

}  // extern "C"
