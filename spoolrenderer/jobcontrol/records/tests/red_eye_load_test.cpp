// Loading the red-eye module named by the driver ini: a module that lacks
// DRVRedEye_InitializeJob fails with 3, is let go again and hears nothing
// more, whether loaded alone or at the job start.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/red_eye.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel::jc {
namespace {

class RedEyeLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = root_.path() / "driver";
    std::filesystem::create_directories(folder_);
    std::filesystem::create_symlink(zel::test::LibDir() / "libRegistryAccess64.so", folder_ / "NVAUDF64.so");
    std::filesystem::create_symlink(zel::test::LibDir() / "libjc_red_eye_recorder_no_init.so",
                                    folder_ / "RedEyeNoInit64.so");
    std::filesystem::create_symlink(zel::test::LibDir() / "libjc_red_eye_recorder.so", folder_ / "RedEye64.so");
    const std::string ini = (folder_ / "QM8200.ini").string();
    ini_.assign(ini.begin(), ini.end());
    // The test's own hold on the module without the function, to read its calls.
    recorder_ = LoadedModule(zel::test::LibDir() / "libjc_red_eye_recorder_no_init.so");
    ASSERT_TRUE(recorder_.Loaded());
    log_ = recorder_.Function<const char* (*)()>("RecRedEye_Log");
    clear_ = recorder_.Function<void (*)()>("RecRedEye_Clear");
    ASSERT_NE(log_, nullptr);
    ASSERT_NE(clear_, nullptr);
    clear_();
  }
  void NameModule(const std::string& file) {
    zel::test::WriteFile(folder_ / "QM8200.ini", "[User Mode Printer Driver Information]\nNVAUDF0164=NVAUDF64.so\n"
                                                 "RedEyeModule=" + file + "\n");
  }
  // A job record of the driver ini with that red-eye mode.
  std::vector<std::uint8_t> Record(std::int16_t mode) const {
    std::vector<std::uint8_t> r(kJobCopyArea, 0);
    auto put = [&](std::size_t at, auto v) { std::memcpy(r.data() + at, &v, sizeof v); };
    put(jr::kPageWidth, std::uint32_t{1000});
    put(jr::kPageHeight, std::uint32_t{1500});
    put(jr::kSheetWidth, std::uint32_t{1000});
    put(jr::kSheetHeight, std::uint32_t{1500});
    put(jr::kOrientation, std::int16_t{1});
    put(jr::kExtensionSize, static_cast<std::uint16_t>(kJobExtensionMax));
    for (std::size_t i = 0; i < ini_.size(); ++i) put(jr::kDriverIniPath + 2 * i, ini_[i]);
    put(jr::kRedEyeMode, mode);
    return r;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  std::filesystem::path folder_;
  std::u16string ini_;
  LoadedModule recorder_;
  const char* (*log_)() = nullptr;
  void (*clear_)() = nullptr;
};

TEST_F(RedEyeLoading, AModuleWithoutInitializeJobFailsWithThreeAndIsFreed) {
  EXPECT_EQ(recorder_.Function<void (*)()>("DRVRedEye_InitializeJob"), nullptr);
  EXPECT_NE(recorder_.Function<void (*)()>("DRVRedEye_Start"), nullptr);
  // The same ini and mode load the complete module: only the missing function fails the other.
  NameModule("RedEye64.so");
  {
    RedEyeBinding whole;
    EXPECT_EQ(RedEyeLoad(whole, ini_.c_str(), 1), 0);
    EXPECT_EQ(whole.flags, 0x3u);
    EXPECT_EQ(RedEyeUnload(whole), 0);
  }
  NameModule("RedEyeNoInit64.so");
  struct Case {
    std::int16_t mode;
    const char* calls;  // LoadDLL ran in mode 1, so unloading calls FreeDLL; mode 2 calls neither
  };
  for (const Case c : {Case{1, "DRVRedEye_LoadDLL\nDRVRedEye_FreeDLL\n"}, Case{2, ""}}) {
    SCOPED_TRACE(c.mode);
    clear_();
    RedEyeBinding binding;
    EXPECT_EQ(RedEyeLoad(binding, ini_.c_str(), c.mode), 3);
    EXPECT_FALSE(binding.module.Loaded());
    EXPECT_EQ(binding.mode, 0);
    EXPECT_EQ(binding.flags, 0u);
    EXPECT_EQ(std::string(log_()), c.calls);
    // Nothing reaches the module afterwards.
    std::uint64_t handle = 0;
    std::uint8_t pixels[12] = {};
    EXPECT_EQ(RedEyeStart(binding, &handle, 1000, 600), 3);
    EXPECT_EQ(RedEyeSetImage(binding, handle, 0, 0, 4, 1, 12, pixels), 3);
    EXPECT_EQ(RedEyeUnload(binding), 0);
    EXPECT_EQ(std::string(log_()), c.calls);
  }
  // At the job start: the job runs without red-eye removal and its end calls nothing.
  for (const Case c : {Case{1, "DRVRedEye_LoadDLL\nDRVRedEye_FreeDLL\n"}, Case{2, ""}}) {
    SCOPED_TRACE(c.mode);
    clear_();
    const std::vector<std::uint8_t> record = Record(c.mode);
    JobConContext* job = StartJob(record.data(), nullptr, nullptr, nullptr, 0);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->red_eye, nullptr);
    EXPECT_FALSE(job->job_flags & kJfRedEyeReady);
    EXPECT_EQ(std::string(log_()), c.calls);
    EXPECT_EQ(EndJob(job, false), 1);
    EXPECT_EQ(std::string(log_()), c.calls);
  }
}

}  // namespace
}  // namespace zel::jc
