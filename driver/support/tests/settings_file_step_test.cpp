// The settings-file step before a job description is built: the printer's
// settings file converted through the doubles of the maker's modules, by
// job flag and stored state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/support/render_structs.h"
#include "driver/support/render_job_layout.h"
#include "driver/support/render_job_settings_file.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using namespace zel::drv;

// Feature word 2 bit 0x200000 (the model converts); versions 1 with the
// paths block; mode 0 allows conversion (mode flag 0x40), mode 1 not.
const char kModel[] =
    "dat 24 u32 = 0x200000\ndat 104 u16 = 1\ndat 106 u16 = 1\ndat 118 u16 = 1\n"
    "source: 0:s16=1\n"
    "kind: 0:u32=1 4:u32=0xF\n"
    "mode: 0:s16=1 12:u32=1 16:u32=0xF 20:u32=0x40 30:s16=1 48:u16=0x3\n"
    "mode: 0:s16=2 12:u32=1 16:u32=0xF 48:u16=0x3\n";

const char16_t kSerial[] = u"SN0042";

class SettingsFileStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue", std::string(zel::test::kModelDataLines) + zel::test::kBrsModuleLines + "ModelNameI=QM-8200 Series\n",
        &package_));
    zel::test::CopyIntoPackage(package_, {"libBrsUtility64.so", "libBrsConvert64.so"});
    fs::create_directories(zel::SystemFolder());
    fs::copy_file(zel::test::LibDir() / "libSpoolerSupport64.so", zel::SystemFolder() / "NVISPL20.DLL",
                  fs::copy_options::overwrite_existing);
    data_ = zel::test::BuiltSettingsObject(package_, kModel, &records_);
    ASSERT_NE(data_, nullptr);
    data_->Set336(1);
    data_->Set334(1);
    data_->SetDmSourceIndex(0);
    source_.settings = data_.get();
    source_.flags = 0x1;
    folder_ = zel::MachineRoot() / "brs";
    fs::create_directories(folder_);
  }

  void Serial() {
    ASSERT_EQ(data_->WriteStoredValue(159, kSerial, sizeof kSerial, 0), 0u);
  }
  void Named(std::uint32_t number, std::uint32_t type, const void* data, std::uint32_t size) {
    ASSERT_EQ(data_->Reg().WriteNamedValue(kSerial, nullptr, number, type, data, size, 4), 0u);
  }
  // A settings file of the double's format, registered as value 261.
  fs::path SettingsFile(const std::string& name, bool write = true) {
    const fs::path path = folder_ / name;
    if (write) {
      std::ofstream out(path, std::ios::binary);
      out.write("\x03\x00\x00\x00\x10\x20\x30", 7);
    }
    const std::u16string wide = zel::ToUtf16(path.string());
    Named(261, 1, wide.c_str(), static_cast<std::uint32_t>((wide.size() + 1) * 2));
    return path;
  }
  std::uint32_t Run(std::uint32_t flags, JobDescription** out = nullptr) {
    BuildContext context{};
    context.job_flags = flags;
    StructRequest request{&context, &source_};
    auto* job = reinterpret_cast<JobDescription*>(CreateStruct(1, &request));
    EXPECT_NE(job, nullptr);
    EXPECT_EQ(context.settings_file, nullptr);
    EXPECT_EQ(context.converted_file, nullptr);
    if (out) {
      *out = job;
    } else {
      DestroyJobDescription(job);
    }
    return context.job_flags;
  }
  std::vector<std::string> Calls() {
    std::ifstream in(zel::MachineRoot() / "fixtures" / "BrsModules.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find(' ')));
    fs::remove(zel::MachineRoot() / "fixtures" / "BrsModules.log");
    return lines;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  std::unique_ptr<CData> data_;
  JobSource source_{};
  fs::path folder_;
};

TEST(ConvertedFileName, FourthCharacterOfTheExtension) {
  EXPECT_EQ(ConvertedFileName(u"C:\\a\\Queue.brs"), u"C:\\a\\Queue.br2");
  EXPECT_EQ(ConvertedFileName(u"/x/Queue.brsx"), u"/x/Queue.br2x");
  EXPECT_EQ(ConvertedFileName(u"/x/Queue.br"), u"") << "two characters after the dot";
  EXPECT_EQ(ConvertedFileName(u"/x.d/Queue"), u"") << "no extension";
  EXPECT_EQ(ConvertedFileName(u""), u"");
}

TEST_F(SettingsFileStepTest, ConvertsTheSettingsFileOnce) {
  Serial();
  const fs::path file = SettingsFile("Queue.brs");
  JobDescription* job = nullptr;
  const std::uint32_t flags = Run(0x1, &job);
  EXPECT_EQ(flags, 0x1u | kJobNotConverted | kJobConverted | kJobPathsFilled);
  const fs::path converted = folder_ / "Queue.br2";
  std::ifstream in(converted, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("BRS2\x03\x00\x00\x00\xEF\xDF\xCF", 11));
  ASSERT_NE(job->paths, nullptr);
  EXPECT_EQ(std::string(job->paths->converted_file), converted.string());
  EXPECT_EQ(std::string(job->paths->conversion_module), (package_.folder / "libBrsConvert64.so").string());
  DestroyJobDescription(job);
  char16_t stored[260] = {};
  ASSERT_EQ(data_->GetStoredPathB(stored), 1);
  EXPECT_EQ(zel::ToUtf8(stored), converted.string());
  std::uint32_t kept = 0;
  ASSERT_EQ(data_->GetStoredValue259(&kept), 1);
  EXPECT_EQ(kept, flags) << "the job flags are stored";
  EXPECT_EQ(Calls(), (std::vector<std::string>{"convert", "convert"}));

  // The next job finds the converted file.
  EXPECT_EQ(Run(0x1), 0x1u | kJobConverted | kJobPathsFilled);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SettingsFileStepTest, OutcomesByState) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    bool serial, settings_file, locked;
    const char* file_name;
    std::int16_t quality;
    std::uint32_t want;
  };
  const Case cases[] = {
      {"no printer identification", 0x1, false, true, false, "A.brs", 1, 0x1},
      {"bit 31 disables the step", 0x80000001u, true, true, false, "B.brs", 1, 0x80000001u},
      {"the mode does not allow conversion", 0x1, true, true, false, "C.brs", 2, 0x1 | kJobModeNoConversion},
      {"neither 0x1 nor 0x8", 0x0, true, true, false, "D.brs", 1, 0x0},
      {"identification locked", 0x8, true, true, true, "E.brs", 1, 0x8 | kJobIdentification},
      {"settings file missing", 0x8, true, false, false, "F.brs", 1,
       0x8 | kJobNotConverted | kJobNoSettingsFile | kJobReadFailed},
      {"extension too short", 0x1, true, true, false, "G.br", 1, 0x1 | kJobNotConverted | kJobWriteFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(zel::MachineRoot() / "fixtures");
    if (c.serial) Serial();
    if (c.serial) SettingsFile(c.file_name, c.settings_file);
    const std::uint32_t lock = c.locked ? 1 : 0;
    if (c.serial) Named(260, 4, &lock, 4);
    data_->Set334(c.quality);
    EXPECT_EQ(Run(c.flags), c.want);
    if (c.serial) data_->Reg().WriteNamedValue(kSerial, nullptr, 262, 1, u"", 2, 4);
  }
  source_.flags = 0;
  data_->Set334(1);
  EXPECT_EQ(data_->WriteStoredValue(159, u"", 2, 0), 0u);
}

TEST_F(SettingsFileStepTest, ResponseFirstWithTheSpoolerSupport) {
  Serial();
  SettingsFile("Queue.brs");
  source_.flags = 0;  // a private copy; the spooler support around the response
  EXPECT_EQ(Run(0x1 | 0x40), 0x1u | 0x40 | kJobNotConverted | kJobConverted | kJobPathsFilled);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"support", "response", "support", "convert", "convert"}));

  data_->Reg().WriteNamedValue(kSerial, nullptr, 262, 1, u"", 2, 4);
  fs::remove(folder_ / "Queue.br2");
  source_.flags = 0x1;  // the caller's own settings: no spooler support
  char16_t folder[] = u"C:\\NV";
  ASSERT_EQ(data_->WriteStoredValue(105, folder, sizeof folder, 0), 0u);
  EXPECT_EQ(Run(0x1 | 0x80) & ~(0x80u), 0x1u | kJobNotConverted | kJobConverted | kJobPathsFilled);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"response", "convert", "convert"}));
}

TEST_F(SettingsFileStepTest, FailedResponseOrConversion) {
  Serial();
  SettingsFile("Queue.brs", false);
  EXPECT_EQ(Run(0x1 | 0x40), 0x1u | 0x40 | kJobNotConverted | kJobNoSettingsFile | kJobResponseFailed)
      << "the re-check finds no settings file";
  SettingsFile("Queue.brs");
  fs::create_directories(zel::MachineRoot() / "fixtures");
  std::ofstream(zel::MachineRoot() / "fixtures" / "BrsModules.switches") << "convert-fails";
  EXPECT_EQ(Run(0x1), 0x1u | kJobNotConverted | kJobReadFailed);
  EXPECT_FALSE(fs::exists(folder_ / "Queue.br2"));
}

TEST_F(SettingsFileStepTest, CallersReselectRequestEndsTheStep) {
  Serial();
  SettingsFile("Queue.brs");
  source_.flags = 0;
  const std::uint32_t flags = Run(0x1 | kJobConverted);
  EXPECT_EQ(flags & (kJobNotConverted | kJobConverted | kJobReselected), kJobNotConverted | kJobReselected);
  EXPECT_TRUE(Calls().empty()) << "no conversion";
}

TEST_F(SettingsFileStepTest, DiscSourceSkipsToTheModeWithItsOwnResolution) {
  // Source second flags 0x2 with mode flag 0x200: no file step; the private
  // copy takes the media's mode with mode flag 0x400 (values 100 and 200).
  data_ = zel::test::BuiltSettingsObject(
      package_,
      "dat 24 u32 = 0x200000\ndat 104 u16 = 1\n"
      "source: 0:s16=1 12:u32=0x2\n"
      "kind: 0:u32=1 4:u32=0xF\n"
      "mode: 0:s16=1 12:u32=1 16:u32=0xF 20:u32=0x240 48:u16=0x3 144:u32=100\n"
      "mode: 0:s16=2 12:u32=1 16:u32=0xF 20:u32=0x400 40:s16=720 42:s16=720 48:u16=0x3 144:u32=200\n",
      &records_);
  ASSERT_NE(data_, nullptr);
  data_->Set336(1);
  data_->Set334(1);
  data_->SetDmSourceIndex(0);
  source_.settings = data_.get();
  source_.flags = 0;
  Serial();
  SettingsFile("Queue.brs");
  JobDescription* job = nullptr;
  EXPECT_EQ(Run(0x1, &job), 0x1u) << "no file step";
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->mode_value0, 200u);
  EXPECT_EQ(job->mode_resolution[0], 720u);
  DestroyJobDescription(job);
  EXPECT_EQ(data_->Get334(), 1) << "the caller's settings keep their mode";
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
