// The print-log facts over builder-made model data, and the job
// structures' destroy functions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/support/print_log_info.h"
#include "driver/support/render_job_layout.h"
#include "platform/global_memory.h"
#include "platform/module_loader.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Source 0 plain, source 1 class A. Modes of media 5 (sub-records: colour
// at 56, grayscale at 144; class words at +8/+10, third and fourth values
// at +12/+14, flag F bit 0x1 at +18): 0 the current one, 1 skipped (mode
// flag 0x80), 2 the first other mode whose third value is 0.
const char kModel[] =
    "source: 0:s16=1\n"
    "source: 0:s16=2 8:u32=0x400000\n"
    "kind: 0:u32=5 4:u32=0xF\n"
    "mode: 0:s16=1 12:u32=5 16:u32=0xF 48:u16=0x3 "
    "64:s16=3 66:s16=1 68:s16=0 70:s16=0 74:u16=0x1 "
    "152:s16=9 154:s16=2 156:s16=3 158:s16=5 162:u16=0x0\n"
    "mode: 0:s16=2 12:u32=5 16:u32=0xF 20:u32=0x80 48:u16=0x3 68:s16=0 156:s16=0 162:u16=0x0\n"
    "mode: 0:s16=3 12:u32=5 16:u32=0xF 48:u16=0x3 68:s16=0 74:u16=0x1 156:s16=0 162:u16=0x1\n";

// Installs a driver package for the printer "Queue", builds a settings object from kModel and lets
// the tests push values into it before CPrintLogInfo reads them back as a struct of nine small
// bytes. One test goes directly through Fill, another reaches the same result through the exported
// function of the UI module, and both compare the bytes as a string of digits. The job structure
// test stands apart from this fixture: it builds trees of global memory blocks by hand and gives
// them to the destroy functions.
class PrintLogInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n", &package_));
    data_ = zel::test::BuiltSettingsObject(package_, kModel, &records_);
    ASSERT_NE(data_, nullptr);
  }

  // Members are destroyed in reverse order, so data_ goes first, while the records, the package
  // and the memory root it was built over still exist. Keep data_ last.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  std::unique_ptr<CData> data_;
};

// Shows each byte as one character, '0' plus its value, so a struct holding 3, 0, 0, 1 starts
// "3001". This reads as digits for values 0 to 9. It walks sizeof info, so a field added to the
// struct lengthens the string and breaks the expected texts.
std::string Bytes(const PrintLogInfo& info) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&info);
  std::string s;
  for (std::size_t i = 0; i < sizeof info; ++i) s += static_cast<char>('0' + p[i]);
  return s;
}

// The first digit follows the class word at +8 of the chosen sub-record: 3 for colour, while the 9
// of grayscale comes out as 0. The second digit is the source variant: 0 for the plain source, and
// for the class-A source 2 when value 476 is 1, 3 when it is 0 and 0 for the unknown 7.
TEST_F(PrintLogInfoTest, BytesByTheTable) {
  struct Case {
    std::int16_t kind;
    std::uint16_t method;
    std::uint16_t bits370;
    std::uint32_t mirror;
    std::int16_t level;
    std::int16_t source_index;
    std::uint16_t variant;
    int stored127;  // -1 none
    const char* want;
    const char* why;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0, 0, 0, -1, "300110010", "colour; class toggle from class word 2 = 1; own mode decides byte 5"},
      {0, 0, 1, 0x4, 0, 1, 1, 1, "021101111", "grayscale: class 9 kept as 0, class-A source, other mode's F differs"},
      {1, 1, 0, 0, 2, 1, 0, 0, "330010000", "chosen by print setting, level 2: toggles off, variant 3"},
      {1, 0, 0, 0, 0, 1, 7, -1, "300110010", "unknown source variant"},
  };
  // The rows share one settings object, so each setter runs in every round to replace what the row
  // before left. Stored value 127 is the exception: the last row has -1 and runs with the 0 that
  // the third row wrote.
  for (const Case& c : cases) {
    data_->Set336(5);
    data_->Set334(1);
    data_->Set340(c.kind);
    data_->SetDmSelectionMethod(c.method);
    data_->Set370(c.bits370);
    data_->Set428(c.mirror);
    // The level is written straight into the raw record as two bytes at offset 330; memcpy avoids
    // any alignment or aliasing trouble there.
    std::memcpy(data_->CDevMode::GetRecord() + 330, &c.level, 2);
    data_->SetDmSourceIndex(c.source_index);
    data_->Set476(c.variant);
    std::uint32_t v = static_cast<std::uint32_t>(c.stored127);
    // The test is on the signed field, so the 0xFFFFFFFF that -1 turns into above is never stored.
    if (c.stored127 >= 0) {
      ASSERT_EQ(data_->WriteStoredValue(127, &v, 4, 0), 0u);
    }
    PrintLogInfo info{};
    const CPrintLogInfo fill(data_.get());
    ASSERT_EQ(fill.Fill(&info), 0) << c.why;
    EXPECT_EQ(Bytes(info), c.want) << c.why;
  }
}

// A 2 marks a byte that Fill has not decided. The struct starts as zeros, so the twos after the
// call with null settings must have been written by Fill itself, while a null target is refused
// with a different code.
TEST_F(PrintLogInfoTest, FailuresLeaveTwos) {
  PrintLogInfo info{};
  EXPECT_EQ(CPrintLogInfo(data_.get()).Fill(nullptr), CPrintLogInfo::kInvalidArg);
  EXPECT_EQ(CPrintLogInfo(nullptr).Fill(&info), CPrintLogInfo::kFail);
  EXPECT_EQ(Bytes(info), "222222222");
  data_->Set336(5);
  data_->Set334(1);
  data_->Set340(0);
  data_->SetDmSourceIndex(9);
  EXPECT_EQ(CPrintLogInfo(data_.get()).Fill(&info), CPrintLogInfo::kFail) << "no such source";
  // The leading 0 is the grayscale class 9 turned into 0, which shows that the first byte is
  // settled before the source lookup fails; the other eight still hold 2.
  EXPECT_EQ(Bytes(info), "022222222");
}

// Operation 6 takes a raw record and a printer name instead of a settings object. It returns 1 on
// success and 999 for each failure tried here, so the return value does not tell a null argument
// from an unknown printer.
TEST_F(PrintLogInfoTest, OperationSixOfTheExtendedFunction) {
  using ExFunc = std::uint32_t (*)(std::int32_t, std::int32_t, void*, void*);
  auto module = zel::LoadModule(zel::test::LibDir() / "libStudioDriverUi64.so");
  ASSERT_NE(module, nullptr) << zel::LastModuleError();
  auto ex = zel::GetModuleFunction<ExFunc>(module, "DRVUIExFunc1");
  ASSERT_NE(ex, nullptr);
  // The two sizes add up to 1208 bytes, the public part of the record and the driver's private
  // part behind it.
  data_->SetDmSize(220);
  data_->SetDmDriverExtra(988);
  data_->Set336(5);
  data_->Set334(1);
  data_->Set340(0);
  data_->SetDmSelectionMethod(0);
  data_->SetDmSourceIndex(1);
  data_->Set476(1);
  // Passed as void*, so the order and types of these two pointers are the contract with the
  // module. The second request differs just in its printer name, which no installed queue has.
  struct {
    void* devmode;
    const char16_t* printer_name;
  } request{data_->CDevMode::GetRecord(), u"Queue"}, nobody{data_->CDevMode::GetRecord(), u"Nobody"};
  PrintLogInfo info{};
  EXPECT_EQ(ex(6, 0, &request, &info), 1u);
  // The direct call on the same settings gives the expected bytes, so this test needs no digit
  // string of its own.
  PrintLogInfo direct{};
  ASSERT_EQ(CPrintLogInfo(data_.get()).Fill(&direct), 0);
  EXPECT_EQ(Bytes(info), Bytes(direct));
  EXPECT_EQ(info.source_variant, 2);
  EXPECT_EQ(ex(6, 0, &request, nullptr), 999u);
  EXPECT_EQ(ex(6, 0, nullptr, &info), 999u);
  EXPECT_EQ(ex(6, 0, &nobody, &info), 999u);
  data_->Set336(77);  // no mode of that media: the mode lookup of index 0 still reads mode 0
  data_->SetDmSourceIndex(9);
  EXPECT_EQ(ex(6, 0, &request, &info), 999u) << "source lookup fails";
  EXPECT_EQ(ex(1, 0, nullptr, nullptr), 999u) << "no job description";
  // The function pointer ex points into the module, so the module is released after the last call
  // through it.
  zel::FreeModule(module);
}

// The blocks form a tree: the job owns its sub-records, and sub144, sub168 and paths own further
// blocks. A destroy function has to free those inner blocks before the record that holds their
// pointers.
TEST(RenderJobDestroy, EverySubRecordIsFreed) {
  // Leaks would fail under the leak sanitizer.
  auto* job = static_cast<JobDescription*>(zel::GlobalAllocZeroed(sizeof(JobDescription)));
  ASSERT_NE(job, nullptr);
  job->sub112 = static_cast<JobSubRecord112*>(zel::GlobalAllocZeroed(sizeof(JobSubRecord112)));
  job->text = static_cast<char*>(zel::GlobalAllocZeroed(260));
  job->sub136 = static_cast<JobSubRecord136*>(zel::GlobalAllocZeroed(sizeof(JobSubRecord136)));
  job->sub144 = static_cast<JobSubRecord144*>(zel::GlobalAllocZeroed(sizeof(JobSubRecord144)));
  job->sub144->channels = static_cast<std::uint8_t*>(zel::GlobalAllocZeroed(16));
  job->sub144->text40 = static_cast<char*>(zel::GlobalAllocZeroed(62));
  job->sub144->text56 = static_cast<char*>(zel::GlobalAllocZeroed(126));
  job->sub152 = static_cast<JobSubRecord152*>(zel::GlobalAllocZeroed(sizeof(JobSubRecord152)));
  job->sub168 = static_cast<JobSubRecord168*>(zel::GlobalAllocZeroed(sizeof(JobSubRecord168)));
  job->sub168->ink_bytes = static_cast<std::uint8_t*>(zel::GlobalAllocZeroed(9));
  job->profile_folder = static_cast<char*>(zel::GlobalAllocZeroed(520));
  job->paths = static_cast<JobPathsBlock*>(zel::GlobalAllocZeroed(sizeof(JobPathsBlock)));
  job->paths->conversion_module = static_cast<char*>(zel::GlobalAllocZeroed(520));
  job->paths->converted_file = static_cast<char*>(zel::GlobalAllocZeroed(520));
  job->status_extension = zel::GlobalAllocZeroed(40);
  zel::drv::DestroyJobDescription(job);
  // A size of 0 shows that the outer block is gone. The pointer serves here as a value to look up
  // and is not read through.
  EXPECT_EQ(zel::GlobalBlockSize(job), 0u);

  auto* params = static_cast<ImageParameters*>(zel::GlobalAllocZeroed(sizeof(ImageParameters)));
  ASSERT_NE(params, nullptr);
  params->processing = static_cast<std::uint8_t*>(zel::GlobalAllocZeroed(32));
  params->registered_file = static_cast<char*>(zel::GlobalAllocZeroed(520));
  params->ink_bytes = static_cast<std::uint8_t*>(zel::GlobalAllocZeroed(9));
  params->extra72 = zel::GlobalAllocZeroed(16);
  params->extra80 = zel::GlobalAllocZeroed(520);
  params->extra88 = zel::GlobalAllocZeroed(40);
  zel::drv::DestroyImageParameters(params);
  EXPECT_EQ(zel::GlobalBlockSize(params), 0u);

  // A job with no sub-records, and nothing at all.
  job = static_cast<JobDescription*>(zel::GlobalAllocZeroed(sizeof(JobDescription)));
  // Zeroed memory makes every sub-record pointer null, so the destroy function has to skip absent
  // parts, and a null job or null parameters as well.
  zel::drv::DestroyJobDescription(job);
  zel::drv::DestroyJobDescription(nullptr);
  zel::drv::DestroyImageParameters(nullptr);
}

}  // namespace
