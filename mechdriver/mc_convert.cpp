#include "mechdriver/mc_convert.h"

#include <utility>

#include "common/trace.h"

namespace {

template <typename T, std::size_t N>
bool Lookup(const std::pair<int, T> (&table)[N], int key, T& out) {
  for (const auto& [k, v] : table) {
    if (k == key) {
      out = v;
      return true;
    }
  }
  return false;
}

// A system-side input outside its table.
template <typename T>
T SystemDefault(const char* method, std::int32_t value, T def) {
  ZEL_TRACE_MSG(method, "ASSERT in_nSystemDefine :%d", value);
  return def;
}

// A printer-side input outside its table.
std::int32_t PrinterDefault(const char* method, std::uint32_t value, std::int32_t def) {
  ZEL_TRACE_MSG(method, "ASSERT in_nMCDefine :%d", static_cast<int>(value));
  return def;
}

constexpr std::pair<int, std::uint8_t> kStep[] = {{-2, 0xE4}, {-1, 0xEB}, {0, 0xF2}, {1, 0xF9},
                                                  {2, 0x00},  {3, 0x07},  {4, 0x0E}};
constexpr std::pair<int, std::int32_t> kCartridge[] = {{0, 0}, {1, 3}, {3, 1}, {4, 2}, {5, 5}, {6, 6}, {7, 7}};
constexpr std::pair<int, std::int32_t> kWarning[] = {{1, 3}, {2, 1}, {3, 50}, {4, 51}, {5, 2},   {6, 5},
                                                     {7, 6}, {50, 52}, {51, 53}};
constexpr std::pair<int, std::int32_t> kInkLetters[] = {{119, 1}, {114, 2}, {110, 3}, {105, 4},
                                                        {117, 5}, {115, 6}, {102, 7}};
constexpr std::pair<int, std::uint8_t> kEco[] = {{0, 255}, {1, 0}, {2, 1},  {3, 2},  {4, 5},
                                                 {5, 11},  {6, 23}, {7, 47}, {8, 95}};
constexpr std::pair<int, std::uint8_t> kOverstack[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 6}, {5, 12}, {6, 24}, {7, 36}};

bool Within(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }

}  // namespace

int NBAPResult2ZEL_ERROR(int result) {
  static constexpr std::pair<int, int> kMap[] = {{-30, -9005}, {-16, -9007}, {-15, -1004}, {-13, -1005}, {-9, -9009},
                                                 {-7, -1000},  {-6, -9005},  {-5, -9008},  {-3, -9008}};
  int code = 0;
  if (Lookup(kMap, result, code)) return code;
  ZEL_TRACE_MSG("NBAPResult2ZEL_ERROR", "NBAPResult2ZEL_ERROR Not define NbapiError(%d)", result);
  return -1999;
}

std::uint8_t CMCConvert::Step2MC(std::int32_t value) {
  std::uint8_t out = 0;
  return Lookup(kStep, value, out) ? out : SystemDefault<std::uint8_t>("CMCConvert::Step2MC", value, 0xF2);
}

std::int32_t CMCConvert::Step2System(std::uint32_t value) {
  const std::uint8_t b = static_cast<std::uint8_t>(value);
  for (const auto& [sys, mc] : kStep)
    if (mc == b) return sys;
  return PrinterDefault("CMCConvert::Step2System", b, 0);
}

std::int32_t CMCConvert::CartridgeM1ToSystem(std::uint32_t value) {
  std::int32_t out = 0;
  return Lookup(kCartridge, static_cast<int>(value & 0xFF), out)
             ? out
             : PrinterDefault("CMCConvert::CartridgeM1ToSystem", value & 0xFF, 255);
}

std::int32_t CMCConvert::CartridgeM2ToSystem(std::uint32_t value) {
  std::int32_t out = 0;
  return Lookup(kCartridge, static_cast<int>(value & 0xFF), out)
             ? out
             : PrinterDefault("CMCConvert::CartridgeM2ToSystem", value & 0xFF, 255);
}

std::int32_t CMCConvert::ErrorCode2System(std::uint32_t value) {
  const std::uint32_t v = value & 0xFF;
  if (v == 0 || Within(v, 16, 30) || Within(v, 32, 40) || Within(v, 48, 55) || Within(v, 64, 66) || Within(v, 80, 83) ||
      v == 96)
    return static_cast<std::int32_t>(v);
  return PrinterDefault("CMCConvert::ErrorCode2System", v, 255);
}

std::int32_t CMCConvert::WarningCode2System(std::uint32_t value) {
  const std::uint32_t v = value & 0xFF;
  std::int32_t out = 0;
  if (Lookup(kWarning, static_cast<int>(v), out)) return out;
  if (Within(v, 8, 13) || Within(v, 32, 37) || v == 48 || v == 49) return static_cast<std::int32_t>(v);
  return PrinterDefault("CMCConvert::WarningCode2System", v, 255);
}

std::int32_t CMCConvert::InkRemain2System(std::uint32_t value) {
  const std::uint32_t v = value & 0xFF;
  if (v <= 100) return 0;  // a remaining level in percent
  std::int32_t out = 0;
  if (Lookup(kInkLetters, static_cast<int>(v), out)) return out;
  ZEL_TRACE_MSG("CMCConvert::InkRemain2System", "ASSERT in_nInkRemain :%d", static_cast<int>(v));
  return 0;
}

std::uint8_t CMCConvert::EcoSetting2MC(std::int32_t value) {
  std::uint8_t out = 0;
  return Lookup(kEco, value, out) ? out : SystemDefault<std::uint8_t>("CMCConvert::EcoSetting2MC", value, 0);
}

bool CMCConvert::BuzzerMode2MC(std::int32_t value) {
  if (value >= 0 && value <= 2) return value != 0;
  return SystemDefault("CMCConvert::BuzzerMode2MC", value, true);
}

bool CMCConvert::AIDMode2MC(std::int32_t value) {
  if (value >= 0 && value <= 2) return value != 0;
  return SystemDefault("CMCConvert::AIDMode2MC", value, true);
}

std::int32_t CMCConvert::AIDMode2System(std::uint32_t value) {
  const std::uint32_t v = value & 0xFF;
  if (v <= 1) return static_cast<std::int32_t>(v);
  return PrinterDefault("CMCConvert::AIDMode2System", v, 1);
}

std::uint8_t CMCConvert::HeaterMode2MC(std::int32_t value) {
  if (value >= 1 && value <= 11) return static_cast<std::uint8_t>(value - 1);
  return SystemDefault<std::uint8_t>("CMCConvert::HeaterMode2MC", value, 0);
}

std::int32_t CMCConvert::HeaterMode2System(std::uint32_t value) {
  const std::uint32_t v = value & 0xFF;
  if (v <= 10) return static_cast<std::int32_t>(v + 1);
  return PrinterDefault("CMCConvert::HeaterMode2System", v, 0);
}

std::uint8_t CMCConvert::HeadMaintenanceMode2MC(std::int32_t value) {
  ZEL_TRACE_IN("CMCConvert::HeadMaintenanceMode2MC");
  if (value >= 0 && value <= 2) return static_cast<std::uint8_t>(value);
  return SystemDefault<std::uint8_t>("CMCConvert::HeadMaintenanceMode2MC", value, 0);
}

std::uint8_t CMCConvert::OverstackBuzzerDuration2MC(std::int32_t value) {
  std::uint8_t out = 0;
  return Lookup(kOverstack, value, out) ? out
                                        : SystemDefault<std::uint8_t>("CMCConvert::OverstackBuzzerDuration2MC", value, 0);
}
