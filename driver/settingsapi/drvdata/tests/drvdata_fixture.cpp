/*
 * Builds application records in memory and prepares the driver package and library that the tests
 * call. SetUp installs the package, writes its model data and only then loads the library and
 * binds the exports, which DefaultBlock needs to fill a record. A block is one buffer, the
 * application record followed by 1208 bytes of settings, and the size word at 130 is what locates
 * the second part.
 */
#include "driver/settingsapi/drvdata/tests/drvdata_fixture.h"

#include <algorithm>

#include "driver/tools/model_data_builder.h"
#include "platform/module_loader.h"
#include "platform/text.h"

namespace zel::test {

// Bytes not set here keep 0xEE, so a field that was never filled does not pass for zero. A model
// name of 32 bytes or more fills its field without a terminator.
AppBlock::AppBlock(std::uint16_t size, const std::string& model, const std::string& printer)
    : bytes(std::size_t{size} + 1208, 0xEE) {
  std::memcpy(bytes.data() + 130, &size, 2);
  std::memset(bytes.data() + 136, 0, 32);
  std::memcpy(bytes.data() + 136, model.data(), std::min<std::size_t>(model.size(), 32));
  SetPrinterName(printer);
  // The cache handle starts as null; the 0xEE filling would read as a handle.
  std::memset(bytes.data() + 912, 0, 8);
}

std::uint16_t AppBlock::Size() const {
  std::uint16_t size;
  std::memcpy(&size, bytes.data() + 130, 2);
  return size;
}

void AppBlock::SetPrinterName(const std::string& name) {
  // Clearing the whole field keeps the tail of a longer earlier name from showing behind a shorter
  // one.
  std::memset(bytes.data() + 646, 0, 260);
  std::memcpy(bytes.data() + 646, name.data(), std::min<std::size_t>(name.size(), 260));
}

void DrvDataTest::SetUp() {
  ASSERT_TRUE(InstallDriverPackage(u"QM-8200 Photos", std::string(kModelDataLines) + kUiBundleLines, &package_));
  CopyIntoPackage(package_, {"DriverUiText64.res"});
  UseModel("");
  module_ = zel::LoadModule(LibDir() / "libStudioDriverUi64.so");
  ASSERT_NE(module_, nullptr) << zel::LastModuleError();
  open_ = zel::GetModuleFunction<NvddRecordFn>(module_, "NVDD_Open");
  close_ = zel::GetModuleFunction<NvddRecordFn>(module_, "NVDD_Close");
  org_ = zel::GetModuleFunction<NvddPairFn>(module_, "NVDD_GetOrgDevMode");
  info_ = zel::GetModuleFunction<NvddPairFn>(module_, "NVDD_GetDrivInfo");
  level_ = zel::GetModuleFunction<NvddLevelFn>(module_, "NVDD_GetCmdLevel");
  get_ = zel::GetModuleFunction<NvddDataFn>(module_, "NVDD_GetData");
  set_ = zel::GetModuleFunction<NvddDataFn>(module_, "NVDD_SetData");
  range_ = zel::GetModuleFunction<NvddDataFn>(module_, "NVDD_GetRange");
  query_ = zel::GetModuleFunction<DevQueryFn>(module_, "DevQueryPrintEx");
  ASSERT_TRUE(open_ && close_ && org_ && info_ && level_ && get_ && set_ && range_ && query_);
}

void DrvDataTest::TearDown() {
  if (module_) zel::FreeModule(static_cast<zel::ModuleHandle>(module_));
}

// Replaces QM8200.dat in the package, so a test calls it before making the block that is to use
// the new model.
void DrvDataTest::UseModel(const std::string& description) {
  zel::drv::ModelDataFile file;
  std::string error;
  const std::string text = description.empty() ? ReadFile(SourceDir() / "data/driver/QM8200.model") : description;
  ASSERT_TRUE(zel::drv::BuildModelData(text, &file, &error)) << error;
  WriteFile(package_.folder / "QM8200.dat", std::string(file.bytes.begin(), file.bytes.end()));
}

AppBlock DrvDataTest::DefaultBlock(std::uint16_t size) {
  AppBlock block(size, "QM-8200", kPrinterName);
  EXPECT_EQ(org_(block.Record(), block.Settings()), 1);
  return block;
}

}  // namespace zel::test
