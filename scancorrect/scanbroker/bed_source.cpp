#include "scancorrect/scanbroker/bed_source.h"

#include <atomic>
#include <new>

#include "scancorrect/scanbroker/bed_picture.h"

namespace scanbroker {
namespace {

std::atomic<BedSourceFactory> g_factory{nullptr};

// The bed's page files: each a scan of the bed at its resolution, served as
// the requested area at the resolution set.
class PageBedSource final : public IBedSource {
 public:
  std::uint32_t Intercept(const char*) override { return kOk; }
  std::uint32_t ScanStarting(std::uint32_t) override { return kOk; }
  std::uint32_t ReadBack(std::uint32_t, std::uint32_t value) override { return value; }
  std::uint32_t Render(const BedScanRequest& r, BedProgress progress, void* context,
                       std::vector<std::uint8_t>* pixels) override {
    GreyPicture page;
    if (!ReadGreyPicture(r.page.string(), &page)) return kErrFile;
    return ResamplePageArea(page, r.dpi_x / r.page_dpi, r.dpi_y / r.page_dpi, r.left, r.top, r.right, r.bottom,
                            pixels, progress, context);
  }
  bool Finishing(const BedScanRequest&) override { return true; }
};

}  // namespace

void SetBedSourceFactory(BedSourceFactory factory) { g_factory.store(factory); }

std::uint32_t MakeBedSource(const std::filesystem::path& folder, std::unique_ptr<IBedSource>* source) {
  if (const BedSourceFactory factory = g_factory.load()) return factory(folder, source);
  source->reset(new (std::nothrow) PageBedSource);
  return *source ? kOk : kErrNoMemory;
}

}  // namespace scanbroker
