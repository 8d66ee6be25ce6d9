#include "mechdriver/mc_convert.h"

#include <gtest/gtest.h>

namespace {

TEST(Convert, ChannelResults) {
  const std::pair<int, int> cases[] = {{-30, -9005}, {-16, -9007}, {-15, -1004}, {-13, -1005}, {-9, -9009},
                                       {-7, -1000},  {-6, -9005},  {-5, -9008},  {-3, -9008},  {-4, -1999},
                                       {-1, -1999}};
  for (auto [in, out] : cases) EXPECT_EQ(NBAPResult2ZEL_ERROR(in), out) << in;
}

TEST(Convert, SystemToPrinter) {
  struct Case {
    const char* what;
    int (*f)(int);
    int in, out;
  } cases[] = {
      {"step", [](int v) -> int { return CMCConvert::Step2MC(v); }, -2, 0xE4},
      {"step", [](int v) -> int { return CMCConvert::Step2MC(v); }, 4, 0x0E},
      {"step default", [](int v) -> int { return CMCConvert::Step2MC(v); }, 5, 0xF2},
      {"eco", [](int v) -> int { return CMCConvert::EcoSetting2MC(v); }, 0, 255},
      {"eco", [](int v) -> int { return CMCConvert::EcoSetting2MC(v); }, 8, 95},
      {"eco default", [](int v) -> int { return CMCConvert::EcoSetting2MC(v); }, 9, 0},
      {"buzzer", [](int v) -> int { return CMCConvert::BuzzerMode2MC(v); }, 0, 0},
      {"buzzer", [](int v) -> int { return CMCConvert::BuzzerMode2MC(v); }, 2, 1},
      {"buzzer default", [](int v) -> int { return CMCConvert::BuzzerMode2MC(v); }, 3, 1},
      {"aid", [](int v) -> int { return CMCConvert::AIDMode2MC(v); }, 0, 0},
      {"aid default", [](int v) -> int { return CMCConvert::AIDMode2MC(v); }, -1, 1},
      {"heater", [](int v) -> int { return CMCConvert::HeaterMode2MC(v); }, 1, 0},
      {"heater", [](int v) -> int { return CMCConvert::HeaterMode2MC(v); }, 11, 10},
      {"heater default", [](int v) -> int { return CMCConvert::HeaterMode2MC(v); }, 12, 0},
      {"head maintenance", [](int v) -> int { return CMCConvert::HeadMaintenanceMode2MC(v); }, 2, 2},
      {"head maintenance default", [](int v) -> int { return CMCConvert::HeadMaintenanceMode2MC(v); }, 3, 0},
      {"overstack", [](int v) -> int { return CMCConvert::OverstackBuzzerDuration2MC(v); }, 3, 4},
      {"overstack", [](int v) -> int { return CMCConvert::OverstackBuzzerDuration2MC(v); }, 7, 36},
      {"overstack default", [](int v) -> int { return CMCConvert::OverstackBuzzerDuration2MC(v); }, 8, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.what << " " << c.in;
}

TEST(Convert, PrinterToSystem) {
  struct Case {
    const char* what;
    std::int32_t (*f)(std::uint32_t);
    std::uint32_t in;
    std::int32_t out;
  } cases[] = {
      {"step", CMCConvert::Step2System, 0xE4, -2},
      {"step low byte only", CMCConvert::Step2System, 0x107, 3},
      {"step default", CMCConvert::Step2System, 0x01, 0},
      {"cartridge 1", CMCConvert::CartridgeM1ToSystem, 1, 3},
      {"cartridge 1", CMCConvert::CartridgeM1ToSystem, 3, 1},
      {"cartridge 1 default", CMCConvert::CartridgeM1ToSystem, 2, 255},
      {"cartridge 2", CMCConvert::CartridgeM2ToSystem, 4, 2},
      {"error", CMCConvert::ErrorCode2System, 30, 30},
      {"error", CMCConvert::ErrorCode2System, 96, 96},
      {"error default", CMCConvert::ErrorCode2System, 31, 255},
      {"warning", CMCConvert::WarningCode2System, 3, 50},
      {"warning", CMCConvert::WarningCode2System, 50, 52},
      {"warning kept", CMCConvert::WarningCode2System, 13, 13},
      {"warning default", CMCConvert::WarningCode2System, 14, 255},
      {"ink level", CMCConvert::InkRemain2System, 100, 0},
      {"ink beyond levels", CMCConvert::InkRemain2System, 101, 0},
      {"ink letter w", CMCConvert::InkRemain2System, 119, 1},
      {"ink letter f", CMCConvert::InkRemain2System, 102, 7},
      {"aid", CMCConvert::AIDMode2System, 0, 0},
      {"aid default", CMCConvert::AIDMode2System, 2, 1},
      {"heater", CMCConvert::HeaterMode2System, 0, 1},
      {"heater", CMCConvert::HeaterMode2System, 10, 11},
      {"heater default", CMCConvert::HeaterMode2System, 11, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.what << " " << c.in;
}

}  // namespace
