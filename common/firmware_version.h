#pragma once
// The printer's firmware version: the 20-byte text record the printer
// reports and the 56-byte parsed record kept per printer, stored in the
// version file and handed to clients.
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kZELVersionRecordSize = 20;

struct ZELFirmwareVersion {
  std::uint32_t struct_version;  // 0x40000
  std::uint8_t kind;             // record byte 0
  std::uint8_t flag;             // 1 when record byte 1 is not 0
  std::uint8_t reserved[2];
  std::int32_t year;             // hex digit at byte 4, plus 2000
  std::int32_t month;            // hex digit at byte 5
  std::int32_t day;              // decimal digits at bytes 2 and 3
  std::int32_t number1;          // hex digits at bytes 6 and 7
  std::int32_t number2;          // hex digits at bytes 8 and 9
  std::int32_t number3;          // hex digits at bytes 10 and 11
  std::int32_t number4;          // hex digits at bytes 12 to 15
  char text[kZELVersionRecordSize];  // the record as reported
};
static_assert(sizeof(ZELFirmwareVersion) == 56);
static_assert(offsetof(ZELFirmwareVersion, kind) == 4);
static_assert(offsetof(ZELFirmwareVersion, flag) == 5);
static_assert(offsetof(ZELFirmwareVersion, year) == 8);
static_assert(offsetof(ZELFirmwareVersion, number1) == 20);
static_assert(offsetof(ZELFirmwareVersion, number4) == 32);
static_assert(offsetof(ZELFirmwareVersion, text) == 36);

// Parses the 20-byte record. -1004 when record or output is null.
int ZELUtilParseVersionRecord(const char* record, ZELFirmwareVersion* output);
