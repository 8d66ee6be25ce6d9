// Compressed resource containers and dot LUT resources. First byte even:
// the rest is a held resource, expanded when it is a container (to exactly
// its announced size) and then parsed as a dot LUT. First byte odd: the
// rest is parsed as a dot LUT resource directly and, with bit 1 set, also
// has its colour table interleaved.
#include <cstring>
#include <memory>
#include <vector>

#include "calibration/calibbuilder/lutresource/resource_decompressor.h"
#include "calibration/calibbuilder/lutresource/smb_lut_resource_data.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::uint32_t kMaxExpanded = 1u << 20;

void CheckResource(const SmbLutResource* resource) {
  if (const auto* r = dynamic_cast<const SmbLutResourceV3*>(resource)) {
    FUZZ_CHECK(r->dotQuantities_.size() == r->numOfDots_ && r->dotAddresses_.size() == r->numOfDots_);
    for (const QuantityCurve& c : r->dotQuantities_) FUZZ_CHECK(c.size() == r->numOfGrids_);
    FUZZ_CHECK(r->fullScale_ != 0);
  } else if (const auto* r4 = dynamic_cast<const SmbLutResourceV4*>(resource)) {
    FUZZ_CHECK(r4->dotQuantities_.size() == std::size_t{r4->numOfInks_} * r4->numOfDots_);
    FUZZ_CHECK(r4->inkAddresses_.size() == r4->numOfInks_);
  } else if (const auto* r5 = dynamic_cast<const SmbLutResourceV5*>(resource)) {
    FUZZ_CHECK(r5->inks_.size() == r5->numOfInks_);
    for (const SmbLutResourceV5::Ink& ink : r5->inks_) {
      FUZZ_CHECK(ink.dotSet < r5->numOfDotSets_);
      FUZZ_CHECK(ink.a.size() == ink.curves.size() && ink.b.size() == ink.curves.size());
      for (const QuantityCurve& c : ink.curves) FUZZ_CHECK(c.size() == r5->numOfGrids_);
    }
  } else {
    FUZZ_CHECK(false);
  }
}

void ParseDotLut(const std::uint8_t* data, std::uint32_t size) {
  std::unique_ptr<SmbLutResourceParserEngine> engine;
  std::unique_ptr<SmbLutResource> result;
  const int code = ParseSmbLutResource(data, size, &engine, &result);
  FUZZ_CHECK(code == kRrOk || code == kRrMalformed || code == kRrBadArgument);
  FUZZ_CHECK((code == kRrOk) == (result != nullptr));
  if (result) CheckResource(result.get());
}

void Container(const std::uint8_t* data, std::uint32_t size) {
  int kind = 0;
  std::uint32_t expanded = 0;
  if (DetectContainer(data, size, &kind) != kRrOk) return;
  if (kind != kPlainResource) {
    if (GetExpandedSize(data, size, &expanded) != kRrOk || expanded > kMaxExpanded) return;
  }
  RrBinaryResourceData held;
  if (held.Allocate(size) != kRrOk) return;
  std::memcpy(held.ptr(), data, size);
  const int code = ExpandResourceData(held);
  if (code != kRrOk) {
    // The held bytes stay as they were.
    FUZZ_CHECK(held.size() == size && std::memcmp(held.ptr(), data, size) == 0);
    return;
  }
  if (kind != kPlainResource) FUZZ_CHECK(held.size() == expanded);
  ParseDotLut(held.ptr(), held.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const std::uint8_t mode = data[0];
  std::vector<std::uint8_t> rest(data + 1, data + size);
  const auto n = static_cast<std::uint32_t>(rest.size());
  if ((mode & 1) == 0) {
    Container(rest.data(), n);
    return 0;
  }
  ParseDotLut(rest.data(), n);
  if (mode & 2) {
    const int code = InterleaveLutPlanes(rest.data(), n);
    FUZZ_CHECK(code == kRrOk || code == kRrMalformed || code == kRrBadArgument);
  }
  return 0;
}
