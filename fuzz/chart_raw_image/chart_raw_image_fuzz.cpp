// Chart TIFF files turned into the printer's raw image by the chart step:
// either one of the step's codes, or a raw file of exactly scanline size x
// rows bytes with the size the TIFF declares.
#include <tiffio.h>

#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/tiff_size.h"
#include "maintenance/calibration/steps/make_color_chart.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;
constexpr std::uint64_t kMaxImageBytes = 1 << 24;


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::filesystem::path tif = zel::fuzz::WriteInput("Chart.tif", data, size);
  if (!zel::fuzz::TiffSmallEnough(tif, kMaxImageBytes)) return 0;
  const std::filesystem::path raw = zel::fuzz::Root() / "Chart.img";
  std::error_code ec;
  std::filesystem::remove(raw, ec);
  zel::calib::CMakeColorChart chart;
  std::int32_t width = -1, height = -1;
  const int rc = chart.MakeRawFile(zel::ToUtf16(tif.string()).c_str(), zel::ToUtf16(raw.string()).c_str(), &width,
                                   &height);
  if (rc != 0) {
    FUZZ_CHECK(rc == -1002 || rc == -1999);
    return 0;
  }
  TIFF* t = TIFFOpen(tif.c_str(), "r");
  FUZZ_CHECK(t != nullptr);
  uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  const std::uint64_t line = static_cast<std::uint64_t>(TIFFScanlineSize(t));
  TIFFClose(t);
  FUZZ_CHECK(static_cast<std::uint32_t>(width) == w && static_cast<std::uint32_t>(height) == h);
  FUZZ_CHECK(std::filesystem::file_size(raw) == line * h);
  return 0;
}
