// A settings record as the spooler's files hold it (a job's or a printer's):
// taken as far as it goes, converted into a full record and merged into a
// settings object. Nothing is read or written beyond the records, and the
// target and the settings' record keep their own header words.
#include <cstring>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/record_convert.h"
#include "fuzz/fuzz_support.h"

namespace {

std::uint16_t Word(const std::vector<std::uint8_t>& r, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, r.data() + at, 2);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::vector<std::uint8_t> held = HeldRecord(bytes);
  FUZZ_CHECK(held.size() == 1208);
  FUZZ_CHECK(std::size_t{Word(held, 68)} + Word(held, 70) <= 1208);
  std::vector<std::uint8_t> target(1208, 0);
  const std::uint16_t header[4] = {0x401, Word(held, 66), 220, 988};
  std::memcpy(target.data() + 64, header, 8);
  const std::int32_t copied = ConvertSettingsRecord(held.data(), target.data());
  FUZZ_CHECK(copied >= 0 && copied <= 1208);
  FUZZ_CHECK(Word(target, 68) == 220 && Word(target, 70) == 988);
  std::vector<std::uint8_t> own(1208, 0);
  const std::uint16_t own_header[4] = {0x401, 0x520, 220, 988};
  std::memcpy(own.data() + 64, own_header, 8);
  CData settings(own.data(), 0, nullptr, nullptr);
  const int merged = MergeApplicationRecord(&settings, held.data());
  FUZZ_CHECK(merged == (Word(held, 68) > 64 ? 1 : 0));
  FUZZ_CHECK(std::memcmp(own.data() + 64, own_header, 8) == 0);
  return 0;
}
