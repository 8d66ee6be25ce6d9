// The printer's 20-byte firmware version record, parsed as the printer unit
// parses the printer's answer: every number lies within what its digits can
// give, and the record is kept as reported.
#include <cstring>
#include <memory>

#include "common/firmware_version.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size != kZELVersionRecordSize) return 0;
  // An exact-size copy, so a read past the record is caught.
  std::unique_ptr<char[]> record(new char[kZELVersionRecordSize]);
  std::memcpy(record.get(), data, kZELVersionRecordSize);
  ZELFirmwareVersion v;
  std::memset(&v, 0xCD, sizeof v);
  FUZZ_CHECK(ZELUtilParseVersionRecord(record.get(), &v) == 0);
  FUZZ_CHECK(v.struct_version == 0x40000);
  FUZZ_CHECK(v.kind == data[0] && v.flag == (data[1] != 0 ? 1 : 0));
  FUZZ_CHECK(v.year >= 2000 && v.year <= 2015);
  FUZZ_CHECK(v.month >= 0 && v.month <= 15);
  FUZZ_CHECK(v.day >= 0 && v.day <= 99);
  FUZZ_CHECK(v.number1 >= 0 && v.number1 <= 0xFF);
  FUZZ_CHECK(v.number2 >= 0 && v.number2 <= 0xFF);
  FUZZ_CHECK(v.number3 >= 0 && v.number3 <= 0xFF);
  FUZZ_CHECK(v.number4 >= 0 && v.number4 <= 0xFFFF);
  FUZZ_CHECK(v.reserved[0] == 0 && v.reserved[1] == 0);
  FUZZ_CHECK(std::memcmp(v.text, data, kZELVersionRecordSize) == 0);
  return 0;
}
