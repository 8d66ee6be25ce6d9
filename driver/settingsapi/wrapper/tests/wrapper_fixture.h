#pragma once
// A settings wrapper bound to the test printer of a driver package whose
// data file names the model data, the user papers and the user-interface
// text module; the model is built from a description (or the staged
// QM-8200 model with more lines) before the bind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"

namespace wraptest {

inline constexpr char kWrapperLines[] =
    "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\nUIRESModuleI64=DriverUiText64.res\n";

class WrapperTest : public zel::test::BuiltSettingsTest {
 protected:
  explicit WrapperTest(std::string more = "") : BuiltSettingsTest(std::string(kWrapperLines) + more) {}
  void SetUp() override {
    BuiltSettingsTest::SetUp();
    zel::test::CopyIntoPackage(package_, {"DriverUiText64.res"});
  }
  // Writes the model and binds a new wrapper to the printer alone.
  void Bind(const std::string& model) {
    wrapper_ = std::make_unique<CDataWrapperForPic>();
    ASSERT_NE(Object(model), nullptr);
    ASSERT_EQ(wrapper_->Init(nullptr, nullptr, package_.printer, 0), 0);
  }
  void BindStaged(const std::string& more = "") {
    Bind(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model") + more);
  }
  CData* Settings() { return wrapper_->Settings(); }
  std::uint8_t* Record() { return Settings()->CDevMode::GetRecord(); }
  template <typename T>
  void Put(std::size_t at, T v) {
    zel::drv::WriteField<T>(Record(), at, v);
  }
  template <typename T>
  T At(std::size_t at) {
    return zel::drv::ReadField<T>(Record(), at);
  }
  std::int32_t Item(std::int32_t item, std::int32_t* result = nullptr, int default_flag = 0) {
    std::int32_t value = -7, extra = 0;
    const std::int32_t r = wrapper_->GetItem(item, &value, &extra, default_flag, item == 17 || item == 22);
    if (result) *result = r;
    return value;
  }
  CDataWrapperForPic::IntList List(std::int32_t item, int all = 0, std::int32_t* result = nullptr) {
    CDataWrapperForPic::IntList list{-99};
    std::int32_t extra = 0;
    const std::int32_t r = wrapper_->GetValueList(item, &list, &extra, all);
    if (result) *result = r;
    return list;
  }

  std::unique_ptr<CDataWrapperForPic> wrapper_;
};

}  // namespace wraptest
