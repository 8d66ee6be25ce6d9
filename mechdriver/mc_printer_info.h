#pragma once
// The printer information records that the four information queries fill
// from the printer's "lb 01H 01H" to "lb 01H 04H" replies. A valid byte is 1
// when the reply held the field below it; multi-byte values are
// little-endian. These records cross to the print server in variants.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Printer status (tag 1000004).
struct SZELMCStatusInfo {
  std::uint8_t status_valid;
  std::uint8_t status;  // eStatus
  std::uint8_t error_valid;
  std::uint8_t error_count;  // at most 50
  std::uint8_t errors[50];
  std::uint8_t warning_valid;
  std::uint8_t warning_count;  // at most 50
  std::uint8_t warnings[50];
  std::uint8_t fatal_valid;
  std::uint32_t fatal_error;
  std::uint8_t startup_valid;
  std::uint8_t startup_mode;
};

// One ink cartridge of the ink information.
struct SZELMCCartridgeInfo {
  std::uint8_t valid;
  std::uint8_t color;  // m1, converted
  std::uint8_t kind;   // m2, converted
  std::uint8_t remain;  // m3 as received
  std::int32_t remain_state;  // m3, converted
};

// Ink information (tag 1000005).
struct SZELMCInkInfo {
  std::uint8_t remain_valid;
  std::uint8_t remain;  // as received: 0 to 100, or a letter code
  std::uint8_t spare1[2];
  std::int32_t remain_state;
  std::uint8_t cartridges_valid;
  std::uint8_t spare2[3];
  SZELMCCartridgeInfo cartridges[6];
  std::uint8_t job_valid;
  std::uint8_t spare3;
  std::uint16_t job_information;
  std::uint8_t replace_valid;
  std::uint8_t replace_flags[8];
  std::uint8_t ink_info2_valid;
  std::uint8_t ink_info2_low[8];
  std::uint8_t ink_info2_high[8];
  std::uint8_t spare4[2];
};

// Paper information (tag 1000006).
struct SZELMCPaperInfo {
  std::uint8_t path_valid;
  std::uint8_t path_m1;
  std::uint8_t path_m2;
  std::uint8_t width_valid;
  std::uint16_t width_m1;
  std::uint16_t width_m2;
  std::uint8_t heater_valid;
  std::uint8_t heater_m1;
  std::uint8_t form_exchange_valid;
  std::uint8_t form_exchange_bit0;
  std::uint8_t form_exchange_bit1;
  std::uint8_t kind_valid;
  std::uint8_t kind_m1;
  std::uint8_t kind_m2;
  std::uint8_t heater_mode;  // system value of the heater information m2
  std::uint8_t spare;
};

// Printer information (tag 1000007).
struct SZELMCPrtInfo {
  std::uint8_t serial_valid;
  std::uint8_t serial[10];  // as received, not terminated
  std::uint8_t option_valid;
  std::uint8_t option_absent;  // bit i: option unit i missing
  std::int8_t option_values[4];
  std::uint8_t cut_position_valid;
  std::uint8_t cut_position;
  std::uint8_t sleep_interval_valid;
  std::uint8_t sleep_interval;
  std::uint8_t overloaded_alert_valid;
  std::uint8_t overloaded_alert;
};

#pragma pack(pop)

static_assert(sizeof(SZELMCStatusInfo) == 113);
static_assert(offsetof(SZELMCStatusInfo, errors) == 4);
static_assert(offsetof(SZELMCStatusInfo, warning_valid) == 54);
static_assert(offsetof(SZELMCStatusInfo, warnings) == 56);
static_assert(offsetof(SZELMCStatusInfo, fatal_valid) == 106);
static_assert(offsetof(SZELMCStatusInfo, fatal_error) == 107);
static_assert(offsetof(SZELMCStatusInfo, startup_valid) == 111);
static_assert(offsetof(SZELMCStatusInfo, startup_mode) == 112);

static_assert(sizeof(SZELMCCartridgeInfo) == 8);
static_assert(offsetof(SZELMCCartridgeInfo, remain_state) == 4);
static_assert(sizeof(SZELMCInkInfo) == 92);
static_assert(offsetof(SZELMCInkInfo, remain_state) == 4);
static_assert(offsetof(SZELMCInkInfo, cartridges_valid) == 8);
static_assert(offsetof(SZELMCInkInfo, cartridges) == 12);
static_assert(offsetof(SZELMCInkInfo, job_valid) == 60);
static_assert(offsetof(SZELMCInkInfo, job_information) == 62);
static_assert(offsetof(SZELMCInkInfo, replace_valid) == 64);
static_assert(offsetof(SZELMCInkInfo, replace_flags) == 65);
static_assert(offsetof(SZELMCInkInfo, ink_info2_valid) == 73);
static_assert(offsetof(SZELMCInkInfo, ink_info2_low) == 74);
static_assert(offsetof(SZELMCInkInfo, ink_info2_high) == 82);
static_assert(offsetof(SZELMCInkInfo, spare4) == 90);

static_assert(sizeof(SZELMCPaperInfo) == 18);
static_assert(offsetof(SZELMCPaperInfo, width_valid) == 3);
static_assert(offsetof(SZELMCPaperInfo, width_m1) == 4);
static_assert(offsetof(SZELMCPaperInfo, width_m2) == 6);
static_assert(offsetof(SZELMCPaperInfo, heater_valid) == 8);
static_assert(offsetof(SZELMCPaperInfo, form_exchange_valid) == 10);
static_assert(offsetof(SZELMCPaperInfo, kind_valid) == 13);
static_assert(offsetof(SZELMCPaperInfo, heater_mode) == 16);

static_assert(sizeof(SZELMCPrtInfo) == 23);
static_assert(offsetof(SZELMCPrtInfo, serial) == 1);
static_assert(offsetof(SZELMCPrtInfo, option_valid) == 11);
static_assert(offsetof(SZELMCPrtInfo, option_absent) == 12);
static_assert(offsetof(SZELMCPrtInfo, option_values) == 13);
static_assert(offsetof(SZELMCPrtInfo, cut_position_valid) == 17);
static_assert(offsetof(SZELMCPrtInfo, sleep_interval_valid) == 19);
static_assert(offsetof(SZELMCPrtInfo, overloaded_alert_valid) == 21);
static_assert(offsetof(SZELMCPrtInfo, overloaded_alert) == 22);
