// CreateStruct kinds 0, 1 and 2 of the loaded StudioDriverUi64 over the
// authored model's built-in settings record, dumped field by field and
// compared with the golden dumps (ZEL_WRITE_GOLDEN=1 writes them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/support/render_structs.h"
#include "driver/tools/render_job_dump.h"
#include "platform/module_loader.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

using CreateFn = std::uintptr_t (*)(std::uint32_t, StructRequest*, void*, void*);
using DestroyFn = std::uint32_t (*)(std::uint32_t, void*, BuildContext**);

// The structure versions and the model version value the render module of
// the authored model expects.
const char kVersions[] =
    "\ndat 104 u16 = 10\ndat 106 u16 = 3\ndat 108 u16 = 1\ndat 110 u16 = 2\ndat 112 u16 = 1\n"
    "dat 114 u16 = 1\ndat 116 u16 = 1\ndat 118 u16 = 1\ndat 66 s16 = 1\n";

// Shared setup for the tests of CreateStruct: a staged package, the module loaded from the library
// directory, and one settings object that source_ points at. A test adjusts data_ and source_,
// then calls Build and ExpectGolden, or calls create_ directly when it needs the raw result.
class RenderJobGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue",
        "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\nHalftoneEngineModule=Halftone64.so\nMWModule=Mw64.so\n"
        "OutPutResource=Res001.dat\nOutPutResouceNum=2\n",
        &package_));
    module_ = zel::LoadModule(zel::test::LibDir() / "libStudioDriverUi64.so");
    ASSERT_NE(module_, nullptr) << zel::LastModuleError();
    create_ = zel::GetModuleFunction<CreateFn>(module_, "CreateStruct");
    destroy_ = zel::GetModuleFunction<DestroyFn>(module_, "DestroyStruct");
    ASSERT_TRUE(create_ && destroy_);
    const std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
    // Appending kVersions to the model text supplies the structure versions. The range test below
    // builds its settings with other lines in their place.
    data_ = zel::test::BuiltSettingsObject(package_, model + kVersions, &records_);
    ASSERT_NE(data_, nullptr);
    const std::string record =
        zel::test::ReadFile(zel::test::SourceDir() / "driver/settings/tests/golden/builtin_us.devmode");
    // The copy below takes its length from the file, so a golden record of any other size has to
    // stop the setup here.
    ASSERT_EQ(record.size(), 1208u);
    std::memcpy(data_->CDevMode::GetRecord(), record.data(), record.size());
    // The record was overwritten as raw bytes, past the object's setters, so the geometry is
    // computed again from the new contents.
    data_->RecomputeGeometry();
    source_.settings = data_.get();
  }
  // Runs even when an assertion in SetUp stopped it early, hence the null check on the module.
  void TearDown() override {
    data_.reset();
    if (module_) zel::FreeModule(module_);
  }

  // Creates one structure, dumps it, destroys it and returns the text. The context must show no
  // error after either call, and after the destroy it must hold neither a settings copy nor the
  // caller's settings.
  std::string Build(std::uint32_t kind) {
    BuildContext context{};
    StructRequest request{&context, &source_};
    void* structure = reinterpret_cast<void*>(create_(kind, &request, nullptr, nullptr));
    EXPECT_NE(structure, nullptr) << kind;
    EXPECT_EQ(context.error, 0u) << kind;
    std::string dump = kind == 1   ? zel::drv::DumpJobDescription(structure)
                       : kind == 0 ? zel::drv::DumpImageParameters(structure)
                                   : zel::drv::DumpModulePaths(structure);
    // The dump and the job flags are both taken before DestroyStruct, which ends the structure's
    // life and also receives the context.
    dump = "context job flags " + std::to_string(context.job_flags) + "\n" + dump;
    BuildContext* ctx = &context;
    destroy_(kind, structure, &ctx);
    EXPECT_EQ(context.error, 0u) << kind;
    EXPECT_EQ(context.devmode_copy, nullptr);
    EXPECT_EQ(context.caller_settings, nullptr);
    const std::string root = root_.path().string();
    // The memory root's path is replaced wherever it occurs, so the golden text does not depend on
    // where the root lies.
    for (std::size_t at = dump.find(root); at != std::string::npos; at = dump.find(root))
      dump.replace(at, root.size(), "<root>");
    return dump;
  }

  // Only the exact value "1" writes. That run returns before comparing, so it passes whatever the
  // dump holds; a second run without the variable does the checking.
  static void ExpectGolden(const std::string& dump, const std::string& name) {
    const fs::path path = zel::test::SourceDir() / "driver/ui/tests/golden" / name;
    const char* write = std::getenv("ZEL_WRITE_GOLDEN");
    if (write != nullptr && std::string(write) == "1") {
      fs::create_directories(path.parent_path());
      zel::test::WriteFile(path, dump);
      return;
    }
    EXPECT_EQ(dump, zel::test::ReadFile(path)) << name;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  zel::ModuleHandle module_ = nullptr;
  CreateFn create_ = nullptr;
  DestroyFn destroy_ = nullptr;
  std::unique_ptr<CData> data_;
  // Holds a plain pointer to the object data_ owns, so it must be set again whenever data_ is
  // replaced.
  JobSource source_{};
};

// A 4x6 inch page at 360 dpi with 0.1 inch margins and a borderless
// extension of 18 pixels a side.
void PageOf4x6(CData& d) {
  std::uint8_t* r = d.CDevMode::GetRecord();
  // At 360 dpi, 4 inches are 1440 and 6 inches 2160; the 36 added to each is the extension of 18
  // on both sides. The four 36s are the 0.1 inch margins.
  const std::int32_t values[] = {1440 + 36, 2160 + 36, 36, 36, 36, 36, 18, 18, 18, 18};
  // The three copies fill bytes 808 to 847 without a gap: two sizes, four margins, four
  // extensions, each 4 bytes.
  std::memcpy(r + 808, values, 8);
  std::memcpy(r + 816, values + 2, 16);
  std::memcpy(r + 832, values + 6, 16);
}

TEST_F(RenderJobGoldenTest, JobDescriptionOfTheCallersOwnSettings) {
  PageOf4x6(*data_);
  // Bit 0 is what sets this case apart from the private copy test, which leaves the flags as
  // initialised.
  source_.flags = 0x1;
  source_.text = "Order 1234 print 1";
  source_.text40 = "Operator";
  source_.text56 = "Front desk";
  ExpectGolden(Build(1), "job_description_own.txt");
}

TEST_F(RenderJobGoldenTest, JobDescriptionOnAPrivateCopy) {
  data_->SetDmCopies(3);
  // A snapshot of all 1208 bytes taken after the copies are set, so the later comparison sees only
  // what Build changed.
  const std::vector<std::uint8_t> before(data_->CDevMode::GetRecord(), data_->CDevMode::GetRecord() + 1208);
  ExpectGolden(Build(1), "job_description_copy.txt");
  EXPECT_EQ(std::vector<std::uint8_t>(data_->CDevMode::GetRecord(), data_->CDevMode::GetRecord() + 1208), before)
      << "the caller's settings are not touched";
}

TEST_F(RenderJobGoldenTest, ImageParameters) { ExpectGolden(Build(0), "image_parameters.txt"); }

TEST_F(RenderJobGoldenTest, ModulePaths) {
  source_.value72 = 7;
  source_.value80 = 8;
  ExpectGolden(Build(2), "module_paths.txt");
}

TEST_F(RenderJobGoldenTest, ExtendedFunctionFreesAJobDescription) {
  using ExFunc = std::uint32_t (*)(std::int32_t, std::int32_t, void*, void*);
  auto ex = zel::GetModuleFunction<ExFunc>(module_, "DRVUIExFunc1");
  ASSERT_NE(ex, nullptr);
  source_.flags = 0x1;
  source_.text = "x";
  source_.text40 = "y";
  BuildContext context{};
  StructRequest request{&context, &source_};
  void* job = reinterpret_cast<void*>(create_(1, &request, nullptr, nullptr));
  ASSERT_NE(job, nullptr);
  // The same job on both sides of the pair; the comparison has to come before the call that frees
  // it.
  void* pair[2] = {job, job};
  EXPECT_EQ(ex(2, 0, pair, nullptr), 3u) << "equal to itself without sub-record 152";
  // This call takes the place of DestroyStruct, so the job must not be used or destroyed
  // afterwards.
  EXPECT_EQ(ex(1, 0, job, nullptr), 1u);  // every block freed (the leak check)
}

TEST_F(RenderJobGoldenTest, VersionsOutsideTheirRangeGiveNothing) {
  struct Case {
    const char* lines;
    std::uint32_t kind;
  };
  // Kind 1 is refused for value 104 at 11 and at 0, kind 0 for value 106 at 4 and at 0. The other
  // tests run with 10 and 3.
  for (const Case& c : {Case{"\ndat 104 u16 = 11\ndat 106 u16 = 3\n", 1}, Case{"\ndat 104 u16 = 0\n", 1},
                        Case{"\ndat 104 u16 = 1\ndat 106 u16 = 4\n", 0}, Case{"\ndat 106 u16 = 0\n", 0}}) {
    const std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
    data_ = zel::test::BuiltSettingsObject(package_, model + c.lines, &records_);
    ASSERT_NE(data_, nullptr);
    // Assigning data_ destroyed the previous settings object, so the pointer from SetUp or the
    // last round is no longer valid.
    source_.settings = data_.get();
    BuildContext context{};
    StructRequest request{&context, &source_};
    EXPECT_EQ(create_(c.kind, &request, nullptr, nullptr), 0u) << c.lines;
    EXPECT_EQ(context.error, 1u) << c.lines;
    // Reuses the context on purpose: its error is still 1 from the call before.
    EXPECT_EQ(create_(c.kind, &request, nullptr, nullptr), 0u) << "an error set before stops every call";
  }
  // With no context there is nowhere to report an error, so the zero result is all there is to
  // check.
  StructRequest no_context{nullptr, &source_};
  EXPECT_EQ(create_(1, &no_context, nullptr, nullptr), 0u);
  EXPECT_EQ(create_(0, &no_context, nullptr, nullptr), 0u);
}

}  // namespace
