// A printer's status reply as the status library hands it over (or as it
// was stored): the input's first byte picks the model's ink layout, the
// rest is the reply. Parsing stays within the reply, an accepted reply has
// a status, and every question answers within its record.
#include <cstring>
#include <memory>

#include "driver/settings/status_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

CStatusReader& ReaderFor(std::uint8_t pick) {
  // No layout, 4 slots in a row, 3 slots in two rows, 12 slots in two rows.
  static const std::uint8_t kLayouts[3][16] = {
      {4, 0, 0, 0, 4, 0, 0, 0, 1, 0}, {6, 0, 0, 0, 3, 0, 0, 0, 2, 0}, {24, 0, 0, 0, 12, 0, 0, 0, 2, 0}};
  static std::unique_ptr<CStatusReader> readers[4];
  const std::size_t i = pick % 4;
  if (!readers[i]) {
    readers[i] = std::make_unique<CStatusReader>();
    readers[i]->Init(u"QM-8200", u"Fuzz", i == 0 ? nullptr : kLayouts[i - 1], 0);
  }
  return *readers[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  CStatusReader& reader = ReaderFor(data[0]);
  FUZZ_CHECK(reader.SetReply(data + 1, static_cast<std::uint32_t>(size - 1)) == 1);
  const int rc = reader.ParseReply();
  FUZZ_CHECK(rc == 0 || rc == -1);
  if (rc == 0) FUZZ_CHECK(reader.GetByteField(1, nullptr) == 1);
  reader.GetInkStateFlags();
  InkLevelRecord levels;
  std::memset(&levels, 0, sizeof levels);
  reader.GetInkLevels(&levels);
  std::uint8_t block[8];
  if (reader.CopyField21(block)) FUZZ_CHECK(block[0] <= 7);
  if (reader.CopyField27(block)) FUZZ_CHECK(block[0] <= 7);
  std::uint32_t length = 0;
  if (reader.GetRawInkField(nullptr, &length)) {
    FUZZ_CHECK(length >= 2 && length <= size);
    std::unique_ptr<std::uint8_t[]> raw(new std::uint8_t[length]);
    FUZZ_CHECK(reader.GetRawInkField(raw.get(), nullptr) == 1);
    FUZZ_CHECK(raw[0] == 15);
  }
  if (const auto* codes = reader.GetInkCodes()) FUZZ_CHECK(!codes->empty() && (*codes)[0] + 1 == codes->size());
  if (const auto* kinds = reader.GetInkKinds()) {
    FUZZ_CHECK(!kinds->empty() && (*kinds)[0] + 1 == kinds->size());
    FUZZ_CHECK(reader.GetInkLevelList()->size() + 1 == kinds->size());
  }
  return 0;
}
