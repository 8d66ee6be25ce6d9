#include "common/firmware_version.h"

#include <cstring>
#include <string_view>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/number_text.h"

namespace {

// The number of `len` characters at `at` in the given base; the conversion
// stops at the first character that is not a digit (a blank field gives 0).
std::int32_t Digits(const char* record, std::size_t at, std::size_t len, int base) {
  char field[8] = {};
  std::memcpy(field, record + at, len);
  return zel::LeadingInteger<std::int32_t>(std::string_view(field), base);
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
