// A document settings record as it arrives from an application or the
// spooler: every accessor reads it within its bounds, text copies stay in
// their fields and end with a NUL, borrowing and restoring give the bytes
// back, and the record tool's printout and comparison hold for any bytes.
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/devmode.h"
#include "driver/settings/devmode_layout.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> record(kDevModeSize, 0);
  std::memcpy(record.data(), data, size < kDevModeSize ? size : kDevModeSize);
  const std::vector<std::uint8_t> original = record;

  CDevMode dm(record.data());
  char16_t out[40];
  dm.CopyDmDeviceName(out, 40);
  FUZZ_CHECK(std::char_traits<char16_t>::length(out) <= 32);
  dm.CopyDmModelName(out, 8);
  FUZZ_CHECK(std::char_traits<char16_t>::length(out) < 8);
  dm.CopyDmProfileName3(out, 40);
  FUZZ_CHECK(std::char_traits<char16_t>::length(out) <= 16);
  dm.CopyDmFormName(out, 40);
  FUZZ_CHECK(std::char_traits<char16_t>::length(out) <= 32);

  const int marker = dm.TestBits460(0x80);
  std::uint32_t at964;
  std::memcpy(&at964, record.data() + 964, 4);
  FUZZ_CHECK(marker == (at964 == kDevModeFlagMarker ? 1 : 0));
  FUZZ_CHECK(record == original);

  for (const DevModeFieldInfo& f : DevModeFields()) FUZZ_CHECK(!DevModeFieldText(record.data(), f).empty());
  FUZZ_CHECK(DevModeDifferences(record.data(), original.data()).empty());
  const std::vector<std::uint8_t> zero(kDevModeSize, 0);
  FUZZ_CHECK(DevModeDifferences(record.data(), zero.data()).empty() == (record == zero));

  // Borrow the input into a working record and restore.
  CDevMode work;
  FUZZ_CHECK(work.AllocDevmodeBuffer() == 1);
  work.SetDmModelName(u"QM-8200");
  std::vector<std::uint8_t> before(work.GetRecord(), work.GetRecord() + kDevModeSize);
  FUZZ_CHECK(work.BorrowRecord(record.data()) == 1);
  FUZZ_CHECK(std::memcmp(work.GetRecord() + 224, before.data() + 224, 64) == 0);
  work.SetDmCopies(dm.GetDmCopies());
  FUZZ_CHECK(work.GetDmCopies() >= 1 && work.GetDmCopies() <= 9999);
  FUZZ_CHECK(work.RestoreRecord(nullptr) == 1);
  FUZZ_CHECK(std::memcmp(work.GetRecord(), before.data(), kDevModeSize) == 0);
  FUZZ_CHECK(work.FreeDevmodeBuffer() == 1);
  return 0;
}
