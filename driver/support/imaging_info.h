#pragma once
// The imaging-library info record: a snapshot of a job's settings with a
// live settings object, handed to a module outside the suite by
// CreateBryceInfo and taken apart by DestroyBryceInfo. 64-bit layouts.
#include <cstddef>
#include <cstdint>

#include "platform/spooler.h"

class CData;

struct BryceInfoRequest {
  void* devmode;                  // 1208 bytes
  void* options;                  // may be null: 8-byte value at 0, u32 bits at 8
  const char16_t* first_text;
  const char16_t* second_text;
  std::uint64_t caller_value;
  const char16_t* printer_name;
};
static_assert(sizeof(BryceInfoRequest) == 48);
static_assert(offsetof(BryceInfoRequest, options) == 8 && offsetof(BryceInfoRequest, first_text) == 16 &&
              offsetof(BryceInfoRequest, second_text) == 24 && offsetof(BryceInfoRequest, caller_value) == 32 &&
              offsetof(BryceInfoRequest, printer_name) == 40);

struct BryceJobInfo {
  std::uint32_t reserved0;
  CData* data;
  std::uint32_t flags;
  std::uint32_t reserved20;
  std::uint8_t* status;           // size + 1 bytes, or null
  std::uint32_t status_size;
  char16_t* first_text;
  std::uint32_t first_length;
  char16_t* second_text;
  std::uint32_t second_length;
  std::uint64_t caller_value;
  std::uint64_t option_value;
  std::uint32_t color;            // dmColor after the option handling
  std::int32_t rendering;         // 0 no profile, -1 none carried
  std::uint32_t reserved96;
  std::uint32_t reserved100;
};
static_assert(sizeof(BryceJobInfo) == 104);
static_assert(offsetof(BryceJobInfo, data) == 8 && offsetof(BryceJobInfo, flags) == 16 &&
              offsetof(BryceJobInfo, status) == 24 && offsetof(BryceJobInfo, status_size) == 32 &&
              offsetof(BryceJobInfo, first_text) == 40 && offsetof(BryceJobInfo, first_length) == 48 &&
              offsetof(BryceJobInfo, second_text) == 56 && offsetof(BryceJobInfo, second_length) == 64 &&
              offsetof(BryceJobInfo, caller_value) == 72 && offsetof(BryceJobInfo, option_value) == 80 &&
              offsetof(BryceJobInfo, color) == 88 && offsetof(BryceJobInfo, rendering) == 92 &&
              offsetof(BryceJobInfo, reserved96) == 96 && offsetof(BryceJobInfo, reserved100) == 100);

struct BryceInfo {
  void* work;                     // 72 bytes, all 0
  BryceJobInfo* job;
  zel::spooler::PrinterHandle printer;
  std::uint32_t reserved24;
  std::uint32_t padding28;
  std::uint32_t reserved32;
  std::uint32_t padding36;
};
static_assert(sizeof(BryceInfo) == 40);
static_assert(offsetof(BryceInfo, job) == 8 && offsetof(BryceInfo, printer) == 16 &&
              offsetof(BryceInfo, reserved24) == 24 && offsetof(BryceInfo, reserved32) == 32);

namespace zel::drv {

inline constexpr std::size_t kBryceWorkSize = 72;

// Flags of the job info from the option bits, dmDuplex and the duplex
// flags at 896 (start value 1; the profile's 0x800 is not among them).
std::uint32_t BryceFlags(std::uint32_t options, std::int32_t duplex, std::uint32_t duplex_flags);

// The rendering value of the settings' output profile: 0 when none was
// opened (bit 0x200 at 748 clear, a name that is no plain file name, no
// file), -1 when it carries none, else the value, *has_value set.
std::int32_t ProfileRenderingValue(CData& data, bool* has_value);

}  // namespace zel::drv
