// The job-structure exports of the loaded StudioDriverUi64, bound by name
// as the render module binds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/support/render_job.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace {

using CreateFn = std::uintptr_t (*)(std::uint32_t, StructRequest*, void*, void*);
using DestroyFn = std::uint32_t (*)(std::uint32_t, void*, BuildContext**);

class RenderJobExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue",
        "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\nOutputModuleI=RenderOut64.so\n"
        "OutputModuleI_NSCP3=RenderOutN64.so\n",
        &package_));
    module_ = zel::LoadModule(zel::test::LibDir() / "libStudioDriverUi64.so");
    ASSERT_NE(module_, nullptr) << zel::LastModuleError();
    create_ = zel::GetModuleFunction<CreateFn>(module_, "CreateStruct");
    destroy_ = zel::GetModuleFunction<DestroyFn>(module_, "DestroyStruct");
    ASSERT_TRUE(create_ && destroy_);
    data_ = zel::test::BuiltSettingsObject(package_, "count_e = 4\nsource: 0:s16=1 2:s16=1\n", &records_);
    ASSERT_NE(data_, nullptr);
    source_.settings = data_.get();
  }
  void TearDown() override {
    data_.reset();
    if (module_) zel::FreeModule(module_);
  }

  std::u16string OutputModule() {
    StructRequest request{&context_, &source_};
    auto* path = reinterpret_cast<char16_t*>(create_(20, &request, nullptr, nullptr));
    if (!path) return u"(none)";
    std::u16string text(path);
    BuildContext* context = &context_;
    destroy_(20, path, &context);
    return text;
  }

  zel::test::TempRoot root_;
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  zel::ModuleHandle module_ = nullptr;
  CreateFn create_ = nullptr;
  DestroyFn destroy_ = nullptr;
  std::unique_ptr<CData> data_;
  BuildContext context_{};
  JobSource source_{};
};

TEST_F(RenderJobExportsTest, OutputModulePathByTheSettingsWord) {
  data_->Set436(0);
  EXPECT_EQ(zel::ToUtf8(OutputModule()), (package_.folder / "RenderOut64.so").string());
  data_->Set436(0x20);
  EXPECT_EQ(zel::ToUtf8(OutputModule()), (package_.folder / "RenderOutN64.so").string());
  EXPECT_EQ(context_.error, 0u);
}

TEST_F(RenderJobExportsTest, RequestsWithoutAJobSourceGiveNothing) {
  EXPECT_EQ(create_(20, nullptr, nullptr, nullptr), 0u);
  StructRequest no_source{&context_, nullptr};
  EXPECT_EQ(create_(20, &no_source, nullptr, nullptr), 0u);
  JobSource empty{};
  StructRequest no_settings{&context_, &empty};
  EXPECT_EQ(create_(20, &no_settings, nullptr, nullptr), 0u);
  StructRequest request{&context_, &source_};
  EXPECT_EQ(create_(99, &request, nullptr, nullptr), 0u) << "unknown kind";
  context_.error = 2;
  EXPECT_EQ(create_(20, &request, nullptr, nullptr), 0u) << "no allocation after an error";
}

TEST_F(RenderJobExportsTest, DestroyingNothingSetsErrorOne) {
  BuildContext* context = &context_;
  destroy_(20, nullptr, &context);
  EXPECT_EQ(context_.error, 1u);
  destroy_(1, nullptr, nullptr);
}

}  // namespace
