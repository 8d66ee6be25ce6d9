// The job-structure exports of the loaded StudioDriverUi64, bound by name
// as the render module binds them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>
#include <memory>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/support/render_structs.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

using CreateFn = std::uintptr_t (*)(std::uint32_t, StructRequest*, void*, void*);
using DestroyFn = std::uint32_t (*)(std::uint32_t, void*, BuildContext**);

// Binds CreateStruct and DestroyStruct from a freshly loaded module for each test and keeps one
// request chain ready: a StructRequest points at context_ and source_, and source_ points at the
// settings object owned by data_.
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
    // A bare pointer into data_: a test that replaces data_ must set this again before the next
    // create call.
    source_.settings = data_.get();
  }
  // gtest runs this even when an assertion stopped SetUp, hence the check of module_. The settings
  // object goes first, while the module is still loaded.
  void TearDown() override {
    data_.reset();
    if (module_) zel::FreeModule(module_);
  }

  // Asks for kind 20 and copies the text before handing the buffer back through destroy_, as the
  // pointer must not be read afterwards. A null result becomes "(none)", so a refused request
  // shows as a failed comparison instead of a crash.
  std::u16string OutputModule() {
    StructRequest request{&context_, &source_};
    auto* path = reinterpret_cast<char16_t*>(create_(20, &request, nullptr, nullptr));
    if (!path) return u"(none)";
    std::u16string text(path);
    BuildContext* context = &context_;
    destroy_(20, path, &context);
    return text;
  }

  // Declared first, so it is constructed before the other members and destroyed after them;
  // likewise records_ outlives data_.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  zel::ModuleHandle module_ = nullptr;
  CreateFn create_ = nullptr;
  DestroyFn destroy_ = nullptr;
  std::unique_ptr<CData> data_;
  BuildContext context_{};
  JobSource source_{};
};

// With word 436 at 0 the path comes from OutputModuleI; with 0x20 it comes from
// OutputModuleI_NSCP3. Both are joined to the package folder.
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
  // Comes last because an error already in the context makes kind 20 return 0, which would hide
  // the causes checked above.
  context_.error = 2;
  EXPECT_EQ(create_(20, &request, nullptr, nullptr), 0u) << "no allocation after an error";
}

TEST_F(RenderJobExportsTest, DestroyingNothingSetsErrorOne) {
  BuildContext* context = &context_;
  destroy_(20, nullptr, &context);
  EXPECT_EQ(context_.error, 1u);
  // With no context pointer there is nowhere to record an error; the check is simply that the call
  // returns.
  destroy_(1, nullptr, nullptr);
}

// The word at 100 fills the low half and the word at 102 the high half: 0xFFFE << 16 | 0x1234 =
// 0xFFFE1234. The high word has its top bit set, so a sign-extended 64-bit result would not match.
TEST_F(RenderJobExportsTest, ModelVersionWordsArePacked) {
  data_ = zel::test::BuiltSettingsObject(package_, "dat 100 u16 = 0x1234\ndat 102 u16 = 0xFFFE\nsource: 0:s16=1\n",
                                         &records_);
  ASSERT_NE(data_, nullptr);
  source_.settings = data_.get();
  StructRequest request{&context_, &source_};
  EXPECT_EQ(create_(10, &request, nullptr, nullptr), 0xFFFE1234u);
  StructRequest no_context{nullptr, &source_};
  EXPECT_EQ(create_(10, &no_context, nullptr, nullptr), 0xFFFE1234u) << "kind 10 needs no context";
  EXPECT_EQ(create_(11, &request, nullptr, nullptr), 0u) << "other kinds";
  BuildContext* context = &context_;
  // A null pointer gives error 1 under kind 0 too, not just under kind 20.
  destroy_(0, nullptr, &context);
  EXPECT_EQ(context_.error, 1u);
}

// resource and count are pasted into the package text; want lists bare file names, and an empty
// want means a null array with a count of 0.
struct PathsCase {
  const char* name;
  const char* resource;
  const char* count;
  std::vector<std::string> want;
};

TEST(RenderJobModulePaths, PathsOfKindTwo) {
  // The character at index 5 is stepped once per entry: Res001.dat with count 3 gives 1, 2, 3
  // there. Abcde1 is the shortest name that has such a character.
  const PathsCase cases[] = {
      {"three steps of the sixth character", "Res001.dat", "3", {"Res001.dat", "Res002.dat", "Res003.dat"}},
      {"one", "OutResA.dat", "1", {"OutResA.dat"}},
      {"a name of six characters", "Abcde1", "2", {"Abcde1", "Abcde2"}},
      {"a name shorter than six: no array", "Re.d", "2", {}},
      {"a count below 0: no array", "Res001.dat", "-2", {}},
      {"no count: no array", "Res001.dat", "0", {}},
  };
  for (const PathsCase& c : cases) {
    zel::test::MemoryRoot root(zel::test::kTestRootRoom);
    zel::test::DriverPackage package;
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue",
        std::string("CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\nHalftoneEngineModule=Halftone64.so\n"
                    "MWModule=Mw64.so\nOutPutResource=") + c.resource + "\nOutPutResouceNum=" + c.count + "\n",
        &package));
    zel::ModuleHandle module = zel::LoadModule(zel::test::LibDir() / "libStudioDriverUi64.so");
    ASSERT_NE(module, nullptr);
    auto create = zel::GetModuleFunction<CreateFn>(module, "CreateStruct");
    auto destroy = zel::GetModuleFunction<DestroyFn>(module, "DestroyStruct");
    zel::test::SettingsRecords records;
    auto data = zel::test::BuiltSettingsObject(package, "count_e = 4\nsource: 0:s16=1 2:s16=1\n", &records);
    ASSERT_NE(data, nullptr);
    JobSource source{};
    source.settings = data.get();
    // Uses all 64 bits, so a copy cut to 32 bits would be noticed.
    source.value72 = 0x1122334455667788u;
    source.value80 = 42;
    BuildContext context{};
    StructRequest request{&context, &source};
    StructRequest no_context{nullptr, &source};
    // Unlike kind 10, kind 2 gives nothing without a context.
    EXPECT_EQ(create(2, &no_context, nullptr, nullptr), 0u) << c.name;
    auto* paths = reinterpret_cast<ModulePaths*>(create(2, &request, nullptr, nullptr));
    ASSERT_NE(paths, nullptr) << c.name;
    EXPECT_EQ(std::string(paths->halftone_engine), (package.folder / "Halftone64.so").string()) << c.name;
    EXPECT_EQ(std::string(paths->mw_module), (package.folder / "Mw64.so").string()) << c.name;
    EXPECT_EQ(paths->value32, 0x1122334455667788u);
    EXPECT_EQ(paths->value40, 42u);
    // Must stop the test on a mismatch, since the loop below reads as many entries as want holds.
    ASSERT_EQ(paths->count, static_cast<std::int32_t>(c.want.size())) << c.name;
    EXPECT_EQ(paths->output_resources == nullptr, c.want.empty()) << c.name;
    // Paths sit in one block, 520 bytes apart: entry 2 starts at byte 1040.
    for (std::size_t i = 0; i < c.want.size(); ++i)
      EXPECT_EQ(std::string(paths->output_resources + i * 520), (package.folder / c.want[i]).string()) << c.name;
    EXPECT_EQ(context.error, 0u) << c.name;
    BuildContext* ctx = &context;
    // The paths go back through the module that made them, so this has to precede FreeModule.
    destroy(2, paths, &ctx);
    data.reset();
    zel::FreeModule(module);
  }
}

}  // namespace
