// Location data files: whatever the bytes, reading gives a code and no data,
// or data of at least one position that the file holds whole; such data
// write back to the same bytes (the reserved word as 0) and correct an image
// without reading outside it.
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "scancorrect/chartscanner/location.h"
#include "scancorrect/common/bmp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256 * 1024) return 0;
  const auto path = zel::fuzz::WriteInput("location.dat", data, size);
  scancorrect::CLocation location;
  const int rc = location.ReadFile(path.c_str());
  if (rc != 0) {
    FUZZ_CHECK(rc == scancorrect::kLocationReadFailed || rc == scancorrect::kLocationNoMemory);
    FUZZ_CHECK(location.Data() == nullptr);
    return 0;
  }
  const scancorrect::LocationData* d = location.Data();
  FUZZ_CHECK(d != nullptr && d->count >= 1 && 16 + 8 * std::uint64_t(d->count) <= size);
  const auto back = zel::fuzz::Root() / "back.dat";
  FUZZ_CHECK(location.WriteFile(back.c_str()) == 0);
  std::ifstream in(back, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FUZZ_CHECK(bytes.size() == 16 + 8 * std::size_t(d->count));
  FUZZ_CHECK(std::memcmp(bytes.data(), data, 12) == 0);
  FUZZ_CHECK(std::memcmp(bytes.data() + 16, data + 16, bytes.size() - 16) == 0);
  location.HeadCheck(5);
  location.PitchCheck(5, 10);
  if (d->resolution != 0) {
    scancorrect::CBmpFile img;
    if (img.Create(3, 40, 0) == scancorrect::kBmpOk) {
      for (std::uint32_t y = 0; y < 40; ++y) std::memset(img.GetPixelAddress(0, y), int(y * 6), 3);
      std::unique_ptr<scancorrect::CBmpFile> out(location.CreateCorrectImage(&img, d->resolution, d->head_row / 2));
      FUZZ_CHECK(out != nullptr && out->GetWidth() == 3 && out->GetHeight() == 40);
    }
  }
  return 0;
}
