// The gray data block at the head of a colour information file, as PhotoTune
// reads it for the maintenance panel: its parameters and paper kind, and a
// corrector made from what was read, which corrects pixels and writes the
// block back. A block starting with "G" gives its bytes as values, any other
// head gives the defaults, a short one an error with the outputs untouched;
// values the corrector takes are written back as they were read.
//
// Input: the file's bytes (after the first 26, the first 48 are also the
// pixels corrected).
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "printdata/phototune/phototune.h"

namespace {

constexpr std::size_t kMaxInput = 4096;
constexpr std::int32_t kUntouched = 0x5A5A5A5A;

struct Values {
  std::int32_t balance[3];
  std::int32_t density;
  std::int32_t gradation[18];
  Values() {
    for (auto& v : balance) v = kUntouched;
    density = kUntouched;
    for (auto& v : gradation) v = kUntouched;
  }
  bool Untouched() const { return Values().Same(*this); }
  bool Same(const Values& o) const {
    return std::memcmp(balance, o.balance, sizeof balance) == 0 && density == o.density &&
           std::memcmp(gradation, o.gradation, sizeof gradation) == 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::u16string path = [] {
    const std::string p = (zel::fuzz::Root() / "colorinfo.dat").string();
    return std::u16string(p.begin(), p.end());
  }();
  zel::fuzz::WriteInput("colorinfo.dat", data, size);

  std::int32_t kind = kUntouched;
  const std::int32_t kind_rc = ZELPTN_GetPaperKind(&kind, path.c_str());
  if (size >= 2)
    FUZZ_CHECK(kind_rc == ZELPTN_SUCCESS && kind == static_cast<std::int8_t>(data[1]));
  else
    FUZZ_CHECK(kind_rc == ZELPTN_ERROR_READ && kind == kUntouched);

  Values read;
  const std::int32_t rc = ZELPTN_GetParameter(read.balance, &read.density, read.gradation, path.c_str());
  if (size == 0 || data[0] != 'G') {
    FUZZ_CHECK(rc == ZELPTN_ERROR_PARAMETER_NOTFOUND);
    FUZZ_CHECK(read.balance[0] == 0 && read.density == 0 && read.gradation[0] == 64 && read.gradation[5] == 191);
    return 0;
  }
  if (size < 26) {
    FUZZ_CHECK(rc == ZELPTN_ERROR_READ && read.Untouched());
    return 0;
  }
  FUZZ_CHECK(rc == ZELPTN_SUCCESS);
  for (int c = 0; c < 3; ++c) {
    FUZZ_CHECK(read.balance[c] == static_cast<std::int8_t>(data[4 + c]));
    for (int k = 0; k < 3; ++k) {
      FUZZ_CHECK(read.gradation[6 * c + k] == data[8 + 3 * c + k]);
      FUZZ_CHECK(read.gradation[6 * c + 3 + k] == data[17 + 3 * c + k]);
    }
  }
  FUZZ_CHECK(read.density == static_cast<std::int8_t>(data[7]));

  ZELPTN_HANDLE handle = nullptr;
  const std::int32_t init = ZELPTN_Init(read.balance, &read.density, read.gradation, &handle);
  if (init != ZELPTN_SUCCESS) {
    FUZZ_CHECK(handle == nullptr);
    FUZZ_CHECK(init == ZELPTN_ERROR_BALANCE || init == ZELPTN_ERROR_DENSITY || init == ZELPTN_ERROR_GRADATION);
    return 0;
  }
  std::uint8_t pixels[48] = {};
  std::memcpy(pixels, data + 26, std::min<std::size_t>(sizeof pixels, size - 26));
  FUZZ_CHECK(ZELPTN_DoEnhance(handle, 16, pixels, pixels) == ZELPTN_SUCCESS);
  FUZZ_CHECK(ZELPTN_ColorBaseUpdate(handle, static_cast<char>(data[1]), path.c_str()) == ZELPTN_SUCCESS);
  ZELPTN_Exit(handle);
  Values again;
  FUZZ_CHECK(ZELPTN_GetParameter(again.balance, &again.density, again.gradation, path.c_str()) == ZELPTN_SUCCESS);
  FUZZ_CHECK(again.Same(read));
  return 0;
}
