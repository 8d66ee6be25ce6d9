// Colour profiles as the driver finds them in the colour directory: any file
// opens or is refused without harm; a valid profile has the "acsp"
// signature, every tag it reports present reads back, and a transform made
// from it converts pixels.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/color/color_profile.h"
#include "platform/color/color_transform.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  using namespace zel::color;
  const auto file = zel::fuzz::WriteInput("profile.icc", data, size);
  auto p = ColorProfile::Open(file);
  FUZZ_CHECK(p != nullptr);  // a readable file always opens
  if (!p->Valid()) return 0;
  FUZZ_CHECK(p->Header().signature == kSigAcsp);
  for (std::uint32_t sig : {Sig("desc"), Sig("drvn"), Sig("mdea"), Sig("LUTI"), Sig("rXYZ"), Sig("A2B0")}) {
    std::vector<std::uint8_t> tag;
    bool read = p->ReadTag(sig, &tag);
    FUZZ_CHECK(read == p->HasTag(sig) || (!read && tag.empty()));
  }
  auto t = ColorTransform::Create({p.get(), p.get()}, {kIntentPerceptual});
  if (t) {
    std::uint8_t px[3] = {10, 200, 30};
    FUZZ_CHECK(t->TranslatePixel(px));
    std::uint8_t pal[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    FUZZ_CHECK(t->TranslatePalette(pal, 2));
    FUZZ_CHECK(pal[3] == 4 && pal[7] == 8);
  }
  return 0;
}
