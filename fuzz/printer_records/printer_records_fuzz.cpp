// The render module's printer stream in record mode: byte 0 picks the
// drop-marked bit and where the input is split into two buffers; the rest
// is the stream. Whatever the bytes, the walk consumes each buffer whole
// (but for half a header), hands on only bytes of the buffer, and never
// more data than the headers announced.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "spoolrenderer/jobcontrol/printer_output.h"

namespace {

struct Sink {
  const std::uint8_t* begin;
  const std::uint8_t* end;
  std::size_t taken = 0;
};

bool Take(void* context, const std::uint8_t* data, std::uint32_t n, std::uint32_t* done) {
  auto* sink = static_cast<Sink*>(context);
  FUZZ_CHECK(data >= sink->begin && data + n <= sink->end);
  sink->taken += n;
  *done = n;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  zel::jc::PrinterStream stream{};
  stream.mode = zel::jc::kStreamToPrinter | zel::jc::kStreamRecordMode | ((data[0] & 1) ? zel::jc::kStreamDropMarked : 0);
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  const std::size_t split = bytes.empty() ? 0 : (data[0] >> 1) % (bytes.size() + 1);
  std::size_t offered = 0;
  for (const auto& part : {std::make_pair(std::size_t{0}, split), std::make_pair(split, bytes.size())}) {
    const std::uint32_t n = static_cast<std::uint32_t>(part.second - part.first);
    Sink sink{bytes.data() + part.first, bytes.data() + part.second};
    std::uint32_t consumed = 0;
    FUZZ_CHECK(zel::jc::RecordModeWrite(&stream, bytes.data() + part.first, n, &consumed, &Take, &sink) == 1);
    FUZZ_CHECK(consumed <= n && n - consumed <= 1);
    FUZZ_CHECK(sink.taken <= n);
    offered += n;
  }
  FUZZ_CHECK(offered == bytes.size());
  FUZZ_CHECK(stream.record_due <= 0x7FFF);
  return 0;
}
