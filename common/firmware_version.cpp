#include "common/firmware_version.h"

#include <cctype>
#include <cstring>

#include "common/errors.h"
#include "common/trace.h"

namespace {

// The number of `len` characters at `at` in the given base, after leading
// blanks; the conversion stops at the first character that is not a digit
// (a blank field gives 0, and so does a sign: a field is never negative).
std::int32_t Digits(const char* record, std::size_t at, std::size_t len, int base) {
  std::size_t i = 0;
  while (i < len && std::isspace(static_cast<unsigned char>(record[at + i]))) ++i;
  std::int32_t value = 0;
  for (; i < len; ++i) {
    const char c = record[at + i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0 || d >= base) break;
    value = value * base + d;
  }
  return value;
}

}  // namespace

int ZELUtilParseVersionRecord(const char* record, ZELFirmwareVersion* output) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK((record != nullptr) && (output != nullptr), zel::ZELERROR_PARAMETER);
    std::memset(output, 0, sizeof *output);
    output->struct_version = 0x40000;
    output->kind = static_cast<std::uint8_t>(record[0]);
    output->flag = record[1] != 0 ? 1 : 0;
    output->year = Digits(record, 4, 1, 16) + 2000;
    output->month = Digits(record, 5, 1, 16);
    output->day = Digits(record, 2, 2, 10);
    output->number1 = Digits(record, 6, 2, 16);
    output->number2 = Digits(record, 8, 2, 16);
    output->number3 = Digits(record, 10, 2, 16);
    output->number4 = Digits(record, 12, 4, 16);
    std::memcpy(output->text, record, kZELVersionRecordSize);
    return zel::ZELERROR_NO_ERROR;
  });
}
