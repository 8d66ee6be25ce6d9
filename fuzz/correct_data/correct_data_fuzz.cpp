// The correct data block from the keys of a correction file and the
// post-processing a correction scan runs on it: whatever the keys and
// values, the table is refused with a code or its block holds exactly the
// header's size with its parts inside it, every operation stays within the
// block, and the result handed out is the block with consistent checksums.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "scancorrect/chartscanner/correct_table.h"

namespace {

struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  std::uint32_t U32() {
    std::uint32_t v = 0;
    const std::size_t k = n < 4 ? n : 4;
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
};

bool Zero203(int rc) { return rc == 0 || rc == scancorrect::kTableInvalid; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace scancorrect;
  if (size > 64 * 1024) return 0;
  Reader in{data, size};
  std::uint32_t sampling[8], colours[16];
  CorrectTableSetup s{};
  for (int p = 0; p < 3; ++p) s.stored[p] = in.U32() & 1;
  for (int p = 0; p < 3; ++p) s.valid[p] = in.U32();
  for (int p = 0; p < 3; ++p) s.rasters[p] = in.U32() % 4096;
  s.ink_count = in.U32() % 20;
  s.sampling_count = in.U32() % 10;
  s.in_out_resolution = in.U32() % 300;
  for (auto& v : sampling) v = in.U32();
  for (auto& v : colours) v = in.U32();
  s.sampling = sampling;
  s.color_codes = colours;
  CCorrectTable t;
  const int rc = t.CorrectDataNew(s);
  if (rc != 0) {
    FUZZ_CHECK(rc == kTableInvalid || rc == kTableNoMemory);
    FUZZ_CHECK(!t.HasBlock());
    return 0;
  }
  const std::uint8_t* b = t.Block();
  std::uint32_t stated = 0;
  std::memcpy(&stated, b, 4);
  FUZZ_CHECK(stated == t.BlockSize() && stated >= sizeof(CorrectDataHeader));
  std::uint64_t sum = sizeof(CorrectDataHeader);
  for (int p = 0; p < 3; ++p) {
    std::uint32_t offset = 0;
    std::memcpy(&offset, b + 20 + 4 * p, 4);
    FUZZ_CHECK((offset != 0) == (t.PartData(p) != nullptr));
    if (offset == 0) continue;
    const std::uint64_t bytes = std::uint64_t(t.Rasters(p)) * t.InkCount() * t.SamplingCount();
    FUZZ_CHECK(offset == sum);
    sum += bytes;
  }
  FUZZ_CHECK(sum == t.BlockSize());
  // The values, then the post-processing with the rest of the input.
  for (std::size_t k = sizeof(CorrectDataHeader); k < t.BlockSize() && in.n > 0; ++k) {
    const std::uint32_t v = in.U32();
    for (int p = 0; p < 3; ++p)
      if (t.PartData(p) && t.Rasters(p) && t.InkCount() && t.SamplingCount())
        *t.Cell(p, v % t.Rasters(p), (v >> 12) % t.InkCount(), (v >> 20) % t.SamplingCount()) = std::uint8_t(v >> 24);
  }
  const std::uint32_t op = in.U32();
  const std::uint32_t a = in.U32() % 5000, c = in.U32() % 5000, rate = in.U32() % 101;
  if (op & 1) t.ShiftUpperLower(a, std::int32_t(in.U32() % 256), std::int32_t(in.U32() % 256));
  if (op & 2) FUZZ_CHECK(Zero203(t.CreateMwSwCorrectData(a)));
  if (op & 4) FUZZ_CHECK(Zero203(t.DecreaseUpperLower(op >> 8 & 1, a, rate, op >> 9 & 1, c, 100 - rate)));
  if (op & 8) FUZZ_CHECK(Zero203(t.ComposeNormal(op >> 10 & 1, a, op >> 11 & 1, c)));
  if (op & 16) t.BorderCorrectOff(a, op >> 12 & 1);
  if (op & 32) t.ClearInkCorrectData(a, c);
  CorrectRangeBounds bounds{1, {a % 256, a % 256, a % 256}, {c % 256, c % 256, c % 256},
                            {rate, rate, rate}, {200, 200, 200}, op >> 16};
  const int range = t.CheckCorrectDataRange(bounds);
  FUZZ_CHECK(range == 0 || range == kTableOutOfRange);
  t.SetCheckSum();
  t.FixResultSize();
  std::vector<std::uint8_t> out(t.ResultSize());
  FUZZ_CHECK(t.GetCorrectData(out.data(), std::uint32_t(out.size())) == 0);
  unsigned header = 0;
  for (int k = 0; k < 83; ++k) header += out[k];
  FUZZ_CHECK(std::uint8_t(header) == out[83]);
  return 0;
}
