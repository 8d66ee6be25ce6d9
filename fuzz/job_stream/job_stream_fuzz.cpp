// A job stream as the emulated printer reads it: fed in pieces as they
// arrive, then finished. The pieces' sizes come from the input; the
// summary must not depend on them (the same stream read whole gives the
// same summary), and it accounts for every byte and page.
#include <vector>

#include "emulator/job_interpreter.h"
#include "emulator/update_stream.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

bool Same(const qm_emu::JobSummary& a, const qm_emu::JobSummary& b) {
  return a.kind == b.kind && a.bytes == b.bytes && a.packet_mode == b.packet_mode && a.markers == b.markers &&
         a.job_name == b.job_name && a.remote == b.remote && a.pages == b.pages &&
         a.unknown_bytes == b.unknown_bytes && a.cut_short == b.cut_short && a.trailing_data == b.trailing_data &&
         a.update == b.update;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  // First byte: the seed of the piece sizes.
  std::uint32_t seed = data[0] * 2654435761u + 1;
  ++data;
  --size;

  std::vector<qm_emu::PageInfo> seen;
  qm_emu::JobInterpreter pieces([&](const qm_emu::PageInfo& page) { seen.push_back(page); });
  std::size_t at = 0;
  while (at < size) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>(size - at, 1 + (seed >> 16) % 97);
    // Each piece in its own buffer, so a read past a piece is caught.
    std::vector<std::uint8_t> piece(data + at, data + at + n);
    pieces.Feed(piece.data(), piece.size());
    at += n;
  }
  const qm_emu::JobSummary a = pieces.Finish();

  qm_emu::JobInterpreter whole;
  whole.Feed(data, size);
  const qm_emu::JobSummary b = whole.Finish();

  FUZZ_CHECK(Same(a, b));
  FUZZ_CHECK(a.bytes == size);
  FUZZ_CHECK(seen == a.pages);
  std::uint64_t page_bytes = 0;
  for (std::size_t i = 0; i < a.pages.size(); ++i) {
    FUZZ_CHECK(a.pages[i].number == i + 1);
    page_bytes += a.pages[i].stream_bytes;
  }
  FUZZ_CHECK(page_bytes <= size);
  FUZZ_CHECK(a.unknown_bytes <= size);
  FUZZ_CHECK(a.remote.size() <= qm_emu::JobInterpreter::kMaxRemote);
  FUZZ_CHECK(a.update.size() <= size);
  if (a.kind == qm_emu::JobKind::kUpdate) {
    // What the printer does next with an update document.
    qm_emu::UpdateDocument doc;
    std::string problem;
    if (!qm_emu::ParseUpdate(a.update, &doc, &problem)) FUZZ_CHECK(!problem.empty());
  }
  return 0;
}
