#pragma once
// A settings object over a fresh 1208-byte record of the test printer, with
// model data built from a readable description and written as the driver
// package's "QM8200.dat" (replacing the one before). The model data are
// loaded at once, so the next object may replace the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/driver_package.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::test {

using SettingsRecords = std::vector<std::unique_ptr<std::vector<std::uint8_t>>>;

// The record is kept in records (it must outlive the object); a model that
// does not build or load fails the test.
std::unique_ptr<CData> BuiltSettingsObject(const DriverPackage& package, const std::string& model,
                                           SettingsRecords* records, const char16_t* model_name = u"QM-8200");

// A test over the test printer's driver package, whose data file lines
// name the model and user custom files (and more), with settings objects
// on builder-made models or on the staged QM-8200 model.
class BuiltSettingsTest : public ::testing::Test {
 protected:
  explicit BuiltSettingsTest(std::string package_lines = "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n")
      : package_lines_(std::move(package_lines)) {}
  void SetUp() override { ASSERT_TRUE(InstallDriverPackage(u"Queue", package_lines_, &package_)); }
  std::unique_ptr<CData> Object(const std::string& model) { return BuiltSettingsObject(package_, model, &records_); }
  // data/driver/QM8200.model with more lines after it.
  std::unique_ptr<CData> StagedObject(const std::string& more = "");

  MemoryRoot root_{kTestRootRoom};
  DriverPackage package_;
  SettingsRecords records_;

 private:
  std::string package_lines_;
};

}  // namespace zel::test
