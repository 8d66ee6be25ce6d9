// BandFeeder's print parameter chains (type-3000 resources of the resource
// libraries): walking them with any bytes ends, gathers fewer than 100
// items per chain and fails only by its own codes.
//   bytes 0-11: job values (media type, paper, bin, mw_type bits, ex_option
//               bits, prt_format), then resources: u16 id, u16 length, bytes
#include <map>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/resource_bundle.h"
#include "printdata/bandfeeder/band_error.h"
#include "printdata/bandfeeder/print_parameters.h"

namespace {

using namespace zel::bandfeeder;

constexpr std::size_t kMaxInput = 1 << 16;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 12 || size > kMaxInput) return 0;
  PRTSTRUCT3 job{};
  job.version = 100;
  job.media_type = data[0];
  job.paper_ID = data[1];
  job.bin_ID = data[2];
  job.mw_type = U16(data + 3);
  job.ex_option = 0x80000000u | U16(data + 5) | static_cast<std::uint32_t>(data[7]) << 16;
  job.prt_format = data[8] % 16;
  job.src_resolution = {360, 360};
  job.prt_resolution = {data[9] & 1 ? 1440 : 720, 720};
  job.bit_p_color = 2;
  job.lut_format = job.prt_format;
  zel::ResourceBundleWriter writer;
  std::size_t at = 12;
  while (at + 4 <= size) {
    const std::uint16_t id = U16(data + at);
    std::size_t length = U16(data + at + 2);
    at += 4;
    if (length > size - at) length = size - at;
    writer.Add(kParameterType, id, std::span<const std::uint8_t>(data + at, length));
    at += length;
  }
  ResourceLibraries libraries;
  auto bundle = zel::ResourceBundle::FromBytes(writer.Bytes());
  FUZZ_CHECK(bundle != nullptr);
  libraries.Add(std::move(bundle));
  try {
    const JobParameters p = ParameterReader(libraries, job).Read();
    FUZZ_CHECK(p.planes > 0);
    FUZZ_CHECK(p.sn_codes.size() <= 16 && p.pairs1.size() <= 16 && p.pairs2.size() <= 16);
  } catch (const BandFailure& e) {
    FUZZ_CHECK(e.code == kRaised);
  }
  ParameterReader reader(libraries, job);
  std::vector<ParameterItem> items;
  for (std::uint16_t chain : {20000, 20050, 20500, 21000, 26000}) {
    try {
      reader.Walk(chain, &items);
      FUZZ_CHECK(items.size() < kMaxItems);
    } catch (const BandFailure& e) {
      FUZZ_CHECK(e.code == kRaised);
    }
  }
  return 0;
}
