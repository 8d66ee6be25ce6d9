// Base chart TIFF files read through the TIFF shim: a read either fails with
// one of the reader's codes or yields an image of exactly width x samples x
// bytes per sample x rows, all of it readable.
#include <tiffio.h>

#include <cstring>

#include "calibration/chartmaker/make_tiff_file.h"
#include "calibration/chartmaker/tiff_binding.h"
#include "fuzz/fuzz_paths.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/tiff_size.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;
constexpr std::uint64_t kMaxImageBytes = 1 << 24;


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool bound = zel::chart::BindTiffLibrary(zel::ToUtf16((zel::fuzz::BuildDir() / CHART_TIFF_SHIM).string()).c_str());
  FUZZ_CHECK(bound);
  if (size > kMaxInput) return 0;
  std::filesystem::path path = zel::fuzz::WriteInput("base.tif", data, size);
  if (!zel::fuzz::TiffSmallEnough(path, kMaxImageBytes)) return 0;
  zel::chart::CMakeTiffFile file;
  int code = file.Read(zel::ToUtf16(path.string()).c_str());
  if (code != 0) {
    FUZZ_CHECK(code >= 3 && code <= 22);
    FUZZ_CHECK(file.image() == nullptr || code == 17 || code == 22);
    return 0;
  }
  const auto& info = file.info();
  FUZZ_CHECK(info.bits_per_sample == 8 || info.bits_per_sample == 16);
  FUZZ_CHECK(info.photometric == 2 || info.photometric == 5);
  FUZZ_CHECK(info.planar == 1);
  FUZZ_CHECK(info.extra_count <= info.samples_per_pixel);
  FUZZ_CHECK(info.row_size == std::uint64_t{info.width} * info.samples_per_pixel * info.bytes_per_sample);
  FUZZ_CHECK(file.image_size() == std::uint64_t{info.row_size} * info.length);
  volatile std::uint8_t sum = 0;
  for (std::uint64_t i = 0; i < file.image_size(); i += 4096) sum = sum + file.image()[i];
  sum = sum + file.image()[file.image_size() - 1];
  return 0;
}
