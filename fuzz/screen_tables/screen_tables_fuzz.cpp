// The halftone tables DotScreen reads from its resources: the packed table
// container and the parameter table. An unpacked table lies within the
// decoder's buffer and the work memory gives everything back; a parameter
// row read gives texts that end within their fields.
//   byte 0: bit 0 the parameter table instead of a packed table
//   parameter table: bytes 1-8 the job's selectors, then the table text
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "printdata/dotscreen/memory/work_memory.h"
#include "printdata/dotscreen/tables/parameter_table.h"
#include "printdata/dotscreen/tables/table_unpacker.h"

namespace {

using namespace zel::dotscreen;

constexpr std::size_t kMaxInput = 1 << 20;
// Tables that unpack to more than this only take time: a run would spend
// its seconds writing megabytes. Sizes above the unpacker's limit still go
// in, to be refused.
constexpr std::uint32_t kMaxFuzzUnpacked = 1u << 20;

volatile std::uint32_t g_sum = 0;
void Touch(const std::uint8_t* p, std::size_t n) {
  std::uint32_t s = 0;
  for (std::size_t i = 0; i < n; ++i) s += p[i];
  g_sum = g_sum + s;
}

void Unpack(const std::uint8_t* data, std::size_t size) {
  if (size >= 16) {
    const std::uint32_t unpacked = data[12] | data[13] << 8 | data[14] << 16 | static_cast<std::uint32_t>(data[15]) << 24;
    if (unpacked > kMaxFuzzUnpacked && unpacked <= kMaxUnpackedSize) return;
  }
  int error = 0;
  WorkMemory* memory = CreateWorkMemory(&error);
  FUZZ_CHECK(memory != nullptr);
  auto decoder = std::make_unique<TableDecoder>();
  std::memset(decoder.get(), 0, sizeof(TableDecoder));
  // The resource in a buffer of its own, so that reads past it are seen.
  auto resource = std::make_unique<std::uint8_t[]>(size ? size : 1);
  if (size) std::memcpy(resource.get(), data, size);
  const std::uint8_t* out = nullptr;
  std::size_t out_size = 0;
  const int rc = UnpackTable(resource.get(), size, *decoder, memory, &out, &out_size);
  if (rc == 0) {
    if (out == resource.get()) {
      FUZZ_CHECK(out_size == size);
    } else {
      FUZZ_CHECK(out == decoder->output && out_size <= decoder->capacity && out_size <= kMaxUnpackedSize);
      Touch(out, out_size);
    }
  } else {
    FUZZ_CHECK(rc == kUnpackFailed || rc == kReorderFailed);
  }
  if (decoder->output) FUZZ_CHECK(WorkFree(memory, decoder->output) == 0);
  FUZZ_CHECK(WorkSize(memory) == kSlotTableSize);
  FUZZ_CHECK(DestroyWorkMemory(memory) == 0);
}

void Parameters(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return;
  static constexpr std::int32_t kResolutions[] = {360, 720, 1440, 2880};
  const ParameterSelectors s{data[0] % 4,          data[1],     data[2] % 24, data[3] % 12, data[4] % 8,
                             kResolutions[data[5] % 4], kResolutions[data[6] % 4], data[7] % 4};
  auto text = std::make_unique<std::uint8_t[]>(size - 8 ? size - 8 : 1);
  if (size > 8) std::memcpy(text.get(), data + 8, size - 8);
  ParameterBlock block;
  const int rc = ParseParameterTable(text.get(), size - 8, s, &block);
  if (rc != 0) {
    FUZZ_CHECK(rc == kParameterTableMalformed || rc == kParameterRowMissing);
    return;
  }
  FUZZ_CHECK(std::memchr(block.ink_set, 0, sizeof block.ink_set) != nullptr);
  FUZZ_CHECK(std::memchr(block.micro, 0, sizeof block.micro) != nullptr);
  FUZZ_CHECK(block.halftone_table != 0 && block.row_key != 0);
  FUZZ_CHECK(block.fourth_column == -1 && block.source_profile == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  if (data[0] & 1) {
    Parameters(data + 1, size - 1);
  } else {
    Unpack(data + 1, size - 1);
  }
  return 0;
}
