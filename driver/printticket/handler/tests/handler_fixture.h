#pragma once
// A conversion context on the test printer of a driver package whose model
// data come from a description, with the print-ticket and language texts
// and the status-monitor double, so that keyword handlers can be tried on
// models made for the case.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/printticket/handler/pt_context.h"
#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/printticket/handler/nvink_handler.h"
#include "testsupport/temp_root.h"

namespace pttest {

inline constexpr char kHandlerPackageLines[] =
    "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n"
    "UIRESModuleI64=DriverUiText64.res\nUIRES2ModuleI64=DriverUiText64.res\nUIRESModuleCommon64=DriverUiArt64.res\n"
    "UIRESPTModuleI64=DriverUiText64.res\nUIRES2PTModuleI64=DriverUiText64.res\n"
    "STM3ModuleI64=libStatusMonitor64.so\n";

// The ids a handler offers after BuildOptions, in order.
template <class H>
std::vector<std::int32_t> OptionIds(H& h) {
  EXPECT_EQ(h.BuildOptions(), 0);
  std::vector<std::int32_t> ids;
  for (const auto& o : h.options) ids.push_back(o.id);
  return ids;
}

class HandlerFixture : public zel::test::BuiltSettingsTest {
 protected:
  HandlerFixture() : BuiltSettingsTest(kHandlerPackageLines) {}
  void SetUp() override {
    BuiltSettingsTest::SetUp();
    zel::test::CopyIntoPackage(package_, {"DriverUiText64.res", "DriverUiArt64.res", "libStatusMonitor64.so"});
    std::filesystem::create_directories(root_.path() / "fixtures");
    MonitorInfo("OptionState=0\n");
  }
  // [Info] of the status-monitor double.
  void MonitorInfo(const std::string& lines) {
    zel::test::WriteFile(root_.path() / "fixtures" / "StatusMonitor.ini", "[Info]\n" + lines);
  }
  // A fresh context on the model: its settings object, on source index
  // source with the source's id as dmDefaultSource.
  CData* Use(const std::string& model, std::int16_t source = 0) {
    context_ = std::make_unique<CPTContext>();
    EXPECT_NE(Object(model), nullptr);
    EXPECT_EQ(context_->Init(nullptr, package_.printer, 0, nullptr), 0);
    CData* data = nullptr;
    auto* handler = dynamic_cast<CNVInkHandler*>(context_->SettingsHandler());
    EXPECT_NE(handler, nullptr);
    if (handler) EXPECT_EQ(handler->GetSettings(&data), 0);
    if (data) OnSource(data, source);
    return data;
  }
  // The same on the staged QM-8200 model with more lines after it, filled
  // with the model's defaults.
  CData* UseStaged(const std::string& more = "", std::int16_t source = 0) {
    CData* data = Use(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model") + more, source);
    if (data) EXPECT_EQ(data->LoadDefaultSettings(), 1);
    return data;
  }
  static void OnSource(CData* data, std::int16_t source) {
    std::int32_t id = 0;
    data->GetTable72Word0(static_cast<std::uint16_t>(source), &id);
    data->SetDmSourceIndex(source);
    data->SetDmDefaultSource(static_cast<std::int16_t>(id));
  }
  template <class H>
  void Attach(H& h) {
    ASSERT_EQ(h.AttachHandler(context_->SettingsHandler()), 0);
  }

  std::unique_ptr<CPTContext> context_;
};

}  // namespace pttest
