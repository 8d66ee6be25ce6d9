// Threshold matrix tables as DotScreen's screen set-up reads them: the
// 12-bit cell format and the bit-packed format. A parsed matrix has a
// size, its thresholds lie inside the work memory, the 12-bit thresholds
// stay below 4096, and the work memory gives everything back.
//   byte 0: bit 0 the bit-packed parser; bits 1-2 the layout (0 cell,
//           1 row, 2 file order); bits 3-6 the ink count (0 to 15)
//   bytes 1-: the table
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "printdata/dotscreen/memory/work_memory.h"
#include "printdata/dotscreen/screening/threshold_matrix.h"

namespace {

using namespace zel::dotscreen;

constexpr std::size_t kMaxInput = 1 << 20;

volatile std::uint32_t g_sum = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const bool bit_packed = data[0] & 1;
  const std::uint32_t layout = (data[0] >> 1) & 3;
  const int inks = (data[0] >> 3) & 15;
  // The table in a buffer of its own, so that reads past it are seen.
  const std::size_t n = size - 1;
  auto table = std::make_unique<std::uint8_t[]>(n ? n : 1);
  if (n) std::memcpy(table.get(), data + 1, n);

  int error = 0;
  WorkMemory* memory = CreateWorkMemory(&error);
  FUZZ_CHECK(memory != nullptr);
  ThresholdMatrix m{};
  StartOffset offsets[16];
  const int rc = bit_packed ? ParseBitPackedMatrix(offsets, layout, memory, inks, table.get(), n, &m)
                            : ParseCellMatrix(layout, memory, table.get(), n, &m);
  if (rc == 0) {
    FUZZ_CHECK(m.thresholds != nullptr && m.width > 0 && m.height > 0);
    const std::uint64_t count = std::uint64_t{m.width} * m.height;
    std::uint32_t sum = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
      sum += m.thresholds[i];
      if (!bit_packed) FUZZ_CHECK(m.thresholds[i] < 4096);
    }
    if (!bit_packed && layout == kMatrixFileOrder) {
      FUZZ_CHECK(m.slots != nullptr);
      const std::uint32_t group = m.cell_width * m.cell_height;
      for (std::uint64_t i = 0; i < count; ++i) FUZZ_CHECK(m.slots[i] < group);
    }
    g_sum = g_sum + sum;
  } else {
    FUZZ_CHECK(rc == (bit_packed ? kBitPackedMatrixBad : kCellMatrixBad));
  }
  FUZZ_CHECK(DestroyWorkMemory(memory) == 0);
  return 0;
}
