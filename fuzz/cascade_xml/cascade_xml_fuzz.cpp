// A cascade file as the table converter reads it: converted or refused with
// a reason; a converted cascade's tables hold together (codes name
// rectangles that exist, one threshold and two leaves per feature, stage
// sizes add up to the feature count) and its source can be written.
#include "fuzz/fuzz_support.h"
#include "tools/cascade2ec/cascade_convert.h"

namespace {
constexpr std::size_t kMaxInput = 64 * 1024;
const std::vector<int32_t> kClasses = {0, -1023, 1024, 2048, 3072, 1792, 9216};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  cascade2ec::Tables t;
  std::string error;
  if (cascade2ec::ConvertCascadeText(text, kClasses, &t, &error) != 0) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(t.side >= 3 && t.side <= 255);
  FUZZ_CHECK(t.stage_sizes.size() == t.stage_thresholds.size());
  size_t features = 0;
  for (uint16_t n : t.stage_sizes) features += n;
  FUZZ_CHECK(features == t.feature_thresholds.size() && 2 * features == t.leaves.size());
  FUZZ_CHECK(t.rects.size() % 4 == 0);
  size_t word = 0;
  for (size_t f = 0; f < features; ++f) {
    FUZZ_CHECK(word < t.codes.size());
    const unsigned n = t.codes[word] >> 13;
    FUZZ_CHECK(n == 2 || n == 3);
    for (unsigned r = 0; r < n; ++r) {
      FUZZ_CHECK(word + r < t.codes.size());
      const size_t rect = t.codes[word + r] & 0x1FFF;
      FUZZ_CHECK(4 * rect + 3 < t.rects.size());
      FUZZ_CHECK(t.rects[4 * rect] + t.rects[4 * rect + 2] <= t.side);
      FUZZ_CHECK(t.rects[4 * rect + 1] + t.rects[4 * rect + 3] <= t.side);
    }
    word += n;
  }
  FUZZ_CHECK(word == t.codes.size());
  FUZZ_CHECK(!cascade2ec::WriteSource({{"Fuzz", t}}, "fuzz").empty());
  return 0;
}
