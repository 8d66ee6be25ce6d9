/*
 * Builds a settings object from model text with a few fields preset, and lets a test copy its
 * 1208-byte record before a step and list what that step changed in it afterwards.
 */
#pragma once
// The settings object over builder-made model data that the mode matching
// and mode option tests start from: paper kind 5, quality 1, colour.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/devmode_layout.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::test {

class ModeSettingsTest : public ::testing::Test {
 protected:
  std::unique_ptr<CData> Object(const std::string& model) {
    // The package is installed on the first call; later calls in the same test reuse it and pass
    // the same records_ for another model text.
    if (!installed_) {
      EXPECT_TRUE(InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n", &package_));
      installed_ = true;
    }
    std::unique_ptr<CData> data = BuiltSettingsObject(package_, model, &records_);
    if (data) {
      data->Set336(5);
      data->Set334(1);
      data->Set340(1);
      data->SetDmColor(2);
    }
    // Null when the build fails, with none of the four fields set, so a test checks the pointer
    // before use.
    return data;
  }
  static std::vector<std::uint8_t> Snapshot(const CData& data) {
    return std::vector<std::uint8_t>(data.CDevMode::GetRecord(), data.CDevMode::GetRecord() + 1208);
  }
  static std::vector<std::string> Changes(const std::vector<std::uint8_t>& before, const CData& data) {
    return DevModeDifferences(before.data(), data.CDevMode::GetRecord());
  }

  MemoryRoot root_{kTestRootRoom};
  DriverPackage package_;
  bool installed_ = false;
  SettingsRecords records_;
};

}  // namespace zel::test
