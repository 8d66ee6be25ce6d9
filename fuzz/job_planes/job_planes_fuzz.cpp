// A job stream rebuilt into dot planes: the first bytes choose the layout
// (nozzle pitch, dot step, origin), the rest is the stream. Watching the
// reading must not change it, the planes stay within their bounds, and the
// page-start reader of JobDecode takes the same bytes.
#include <vector>

#include "emulator/job_decoder.h"
#include "emulator/job_interpreter.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > kMaxInput) return 0;
  qm_emu::DecodeLayout layout;
  layout.nozzle_pitch = 1 + data[0] % 8;
  layout.dot_step = 1 + data[1] % 16;
  layout.origin = static_cast<std::int8_t>(data[2]) * 16;
  layout.colour_offsets[0x01] = -static_cast<std::int32_t>(data[0] % 3);
  layout.max_page_bytes = std::size_t{1} << 24;

  data += 3;
  size -= 3;

  const qm_emu::DecodedJob job = qm_emu::DecodeJobPlanes(data, size, layout);
  // The raster mode's page start, as JobDecode reads it to find the layout.
  zel::rstr::StreamModeUnits units;
  if (qm_emu::ReadStreamModeUnits(data, size, &units)) FUZZ_CHECK(units.base_resolution < 65536);
  qm_emu::JobInterpreter plain;
  plain.Feed(data, size);
  const qm_emu::JobSummary s = plain.Finish();
  FUZZ_CHECK(job.summary.pages == s.pages);
  FUZZ_CHECK(job.summary.unknown_bytes == s.unknown_bytes);
  FUZZ_CHECK(job.summary.bad_blocks == s.bad_blocks);
  FUZZ_CHECK(job.summary.cut_short == s.cut_short);
  FUZZ_CHECK(job.pages.size() <= s.pages.size() + 1);
  for (const auto& page : job.pages) {
    std::size_t bytes = 0;
    for (const auto& [code, plane] : page.planes) {
      FUZZ_CHECK(plane.overprinted <= plane.dots_set);
      for (const auto& [n, line] : plane.lines) {
        FUZZ_CHECK(line.dots.size() == line.hits.size());
        bytes += line.dots.Bytes() + line.hits.Bytes();
      }
    }
    FUZZ_CHECK(bytes <= layout.max_page_bytes);
  }
  return 0;
}
