// CData::GetMediaSupportFlags over builder-made model data.
#include <gtest/gtest.h>

#include <string>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Builds settings objects from short model texts and compares the flags they report. The flags of
// all modes are joined, so 0x1 and 0x2 give 0x3, but some bits are held back: 0xFF alone gives
// 0xB, without 0x4. With 0x800 in the model's own field at 24, bit 0x1 is dropped too, and 0x3
// becomes 0x2.
TEST(MediaSupportFlags, ColourFlagsOfAllModes) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  zel::test::DriverPackage package;
  ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package));
  const struct {
    const char* model;
    std::uint32_t want;
  } kCases[] = {
      {"", 0},
      {"mode: 0:s16=1 12:u32=1 48:u16=0x1\nmode: 0:s16=2 12:u32=2 48:u16=0x2\n", 0x3},
      {"mode: 0:s16=1 12:u32=1 48:u16=0xFF\n", 0xB},
      {"mode: 0:s16=1 12:u32=1 24:u32=0x80 48:u16=0x8\nmode: 0:s16=2 12:u32=2 48:u16=0x4\n", 0x8},
      {"dat 24 u32 = 0x800\nmode: 0:s16=1 12:u32=1 48:u16=0x3\n", 0x2},
      {"dat 24 u32 = 0x800\nmode: 0:s16=1 12:u32=1 48:u16=0x1\n", 0},
  };
  for (const auto& c : kCases) {
    zel::test::SettingsRecords records;
    auto data = zel::test::BuiltSettingsObject(package, c.model, &records);
    ASSERT_NE(data, nullptr) << c.model;
    // A copy and not a pointer, since the record is compared with itself after the call.
    const std::vector<std::uint8_t> before(data->CDevMode::GetRecord(), data->CDevMode::GetRecord() + 1208);
    EXPECT_EQ(data->GetMediaSupportFlags(), c.want) << c.model;
    EXPECT_EQ(std::vector<std::uint8_t>(data->CDevMode::GetRecord(), data->CDevMode::GetRecord() + 1208), before)
        << "nothing changes";
  }
}

}  // namespace
