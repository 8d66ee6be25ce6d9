/*
 * Turns a model description into a loaded settings object by building its bytes, writing them into
 * the package folder and calling the loader, with each failure reported to the running test.
 */
#include "driver/settings/tests/built_settings.h"

#include <gtest/gtest.h>

#include "driver/tools/model_data_builder.h"
#include "testsupport/temp_root.h"

namespace zel::test {

std::unique_ptr<CData> BuiltSettingsObject(const DriverPackage& package, const std::string& model,
                                           SettingsRecords* records, const char16_t* model_name) {
  zel::drv::ModelDataFile file;
  std::string error;
  EXPECT_TRUE(zel::drv::BuildModelData(model, &file, &error)) << error;
  WriteFile(package.folder / "QM8200.dat", std::string(file.bytes.begin(), file.bytes.end()));
  // Each record has its own heap vector, so its bytes keep their address when the list grows and
  // earlier objects still point at valid memory.
  records->emplace_back(std::make_unique<std::vector<std::uint8_t>>(kDevModeSize, 0));
  std::unique_ptr<CData> data(CData::Create(records->back()->data(), package.printer, u"Queue", model_name));
  EXPECT_NE(data, nullptr);
  if (data) {
    EXPECT_EQ(data->CCfgDat::EnsureLoaded(), 1);
  }
  return data;
}

std::unique_ptr<CData> BuiltSettingsTest::StagedObject(const std::string& more) {
  return Object(ReadFile(SourceDir() / "data/driver/QM8200.model") + more);
}

}  // namespace zel::test
