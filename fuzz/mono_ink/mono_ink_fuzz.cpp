// The gray-to-ink resource of monochrome jobs: the parser stays inside the
// resource and within the record's ten inks and 256 levels, and a parsed
// record takes the tone curve, toning, ink limit and scaling.
//   bytes 0-35: nine tone parameters (signed 32-bit), then the resource
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "printdata/dotscreen/mono/mono_ink.h"

namespace {

using namespace zel::dotscreen::mono;

constexpr std::size_t kToneBytes = 36;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kToneBytes || size > (1u << 20)) return 0;
  std::int32_t t[9];
  std::memcpy(t, data, sizeof(t));
  // The resource in a buffer of its own, so that reads past it are seen.
  const std::size_t n = size - kToneBytes;
  auto resource = std::make_unique<std::uint8_t[]>(n ? n : 1);
  if (n) std::memcpy(resource.get(), data + kToneBytes, n);
  auto record = std::make_unique<MonoInkRecord>();
  std::memset(record.get(), 0, sizeof(MonoInkRecord));
  MonoInkSetup setup{};
  const int rc = ParseInkResource(resource.get(), n, record.get(), &setup);
  FUZZ_CHECK(rc == 0 || rc == kInkResourceBad);
  if (rc != 0) return 0;
  FUZZ_CHECK(record->ink_count <= kMaxInks && record->level_count <= kMaxLevels);
  // Tone parameters clipped to small values keep a run short.
  const ToneParameters tone{t[0] % 80, t[1] % 80, 1 + (t[2] & 0x3FF), t[3] % 30, t[4] % 30,
                            t[5] % 30, t[6] % 30,  t[7] % 60,          t[8] & 1};
  const int built = BuildToneCurve(record.get(), setup, tone);
  FUZZ_CHECK(built == 0 || built == kToneOutOfRange || built == kInkResourceBad || built == kToningOutside);
  ScaleInkTable(record.get(), t[2] & 0xFFF);
  FUZZ_CHECK(record->ink_count <= kMaxInks && record->level_count <= kMaxLevels);
  return 0;
}
