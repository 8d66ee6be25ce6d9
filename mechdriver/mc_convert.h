#pragma once
// Conversions between the printer's values and the system's: the channel
// library's results and the values inside commands and replies. An input
// outside a table gives the table's default and one trace line.
#include <cstdint>

// A channel library result (negative) as a system result code.
int NBAPResult2ZEL_ERROR(int result);

class CMCConvert {
 public:
  // System to printer.
  static std::uint8_t Step2MC(std::int32_t value);
  static std::uint8_t EcoSetting2MC(std::int32_t value);
  static bool BuzzerMode2MC(std::int32_t value);
  static bool AIDMode2MC(std::int32_t value);
  static std::uint8_t HeaterMode2MC(std::int32_t value);
  static std::uint8_t HeadMaintenanceMode2MC(std::int32_t value);
  static std::uint8_t OverstackBuzzerDuration2MC(std::int32_t value);
  // Printer to system; only the low 8 bits of the input count.
  static std::int32_t Step2System(std::uint32_t value);
  static std::int32_t CartridgeM1ToSystem(std::uint32_t value);
  static std::int32_t CartridgeM2ToSystem(std::uint32_t value);
  static std::int32_t ErrorCode2System(std::uint32_t value);
  static std::int32_t WarningCode2System(std::uint32_t value);
  static std::int32_t InkRemain2System(std::uint32_t value);
  static std::int32_t AIDMode2System(std::uint32_t value);
  static std::int32_t HeaterMode2System(std::uint32_t value);
};
