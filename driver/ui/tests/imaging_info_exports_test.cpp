// CreateBryceInfo and DestroyBryceInfo of the loaded StudioDriverUi64,
// bound by name, over a test printer with builder-made model data and
// profiles in the colour directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/support/imaging_info.h"
#include "platform/color/color_profile.h"
#include "platform/module_loader.h"
#include "platform/process.h"
#include "platform/text.h"
#include "testsupport/build_folder.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

using CreateFn = BryceInfo* (*)(const BryceInfoRequest*);
using DestroyFn = int (*)(BryceInfo*);

const fs::path kFixtures = zel::test::BuildDir() / ZEL_ICC_FIXTURES;

// Caller's option block as the request passes it: the 8-byte value at 0 comes back as
// job.option_value and the word at 8 carries the option bits that decide the job's flags and
// colour.
struct Options {
  std::uint64_t value;
  std::uint32_t bits;
  std::uint32_t padding;
};
// The request takes this block through an untyped pointer, so no shared type would catch a moved
// field. The bit word has to stay at byte 8.
static_assert(offsetof(Options, bits) == 8);

// gtest builds a new fixture for each test, so each one gets its own driver package, module load
// and settings object. Settings written by one test never reach the next.
class ImagingInfoExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n", &package_));
    module_ = zel::LoadModule(zel::test::LibDir() / "libStudioDriverUi64.so");
    ASSERT_NE(module_, nullptr) << zel::LastModuleError();
    create_ = zel::GetModuleFunction<CreateFn>(module_, "CreateBryceInfo");
    destroy_ = zel::GetModuleFunction<DestroyFn>(module_, "DestroyBryceInfo");
    ASSERT_TRUE(create_ && destroy_);
    data_ = zel::test::BuiltSettingsObject(package_, "kind: 0:u32=1 4:u32=0xF 16:s16=1\n", &records_);
    ASSERT_NE(data_, nullptr);
    dir_ = zel::color::ColorDirectory();
  }
  // The settings object goes first and the module after it, while the temporary root still exists.
  // The handle is tested because SetUp may have stopped before the module was loaded.
  void TearDown() override {
    data_.reset();
    if (module_) zel::FreeModule(module_);
  }

  // Points the request at the record inside data_, not at a copy of it. Setters called on data_
  // before create_ therefore count, even when the request was built earlier. Texts and the caller
  // value start out null or zero.
  BryceInfoRequest Request(Options* options) {
    BryceInfoRequest r{};
    r.devmode = data_->CDevMode::GetRecord();
    r.options = options;
    r.printer_name = u"Queue";
    return r;
  }

  // Writes a printer profile into the colour directory by running the zel_icc_fixture tool, with
  // args after the output path. The assertion leaves only this helper, so the calling test goes on
  // after a failure.
  void Printer(const std::string& name, std::vector<std::string> args) {
    std::vector<std::string> argv = {(zel::test::BinDir() / "zel_icc_fixture").string(), "printer",
                                     (dir_ / name).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(zel::RunProcess(argv, nullptr, std::chrono::seconds(120)), 0) << name;
  }

  // Declared first and so destroyed last: the package, the records and the settings object below
  // are gone before the temporary root is.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  std::unique_ptr<CData> data_;
  fs::path dir_;
  zel::ModuleHandle module_ = nullptr;
  CreateFn create_ = nullptr;
  DestroyFn destroy_ = nullptr;
};

// Bit 1 is in each result. With duplex 2 or 3, option 0x4 adds 8, plus 2 if option 0x1 is set or 4
// if not. So 0x5 with duplex 2 gives 1+2+8, and feed 0x4 takes the 2 away again. Options 0x780
// pass through unchanged, while 0x800 becomes 0x1000 and 0x20 becomes 0x10.
TEST(BryceFlags, OptionBitsDuplexAndFeedFlags) {
  const struct {
    std::uint32_t options;
    std::int32_t duplex;
    std::uint32_t feed;
    std::uint32_t want;
  } kCases[] = {
      {0x5, 2, 0, 1 | 0x2 | 0x8},   {0x4, 2, 0, 1 | 0x4 | 0x8},  {0x5, 3, 0, 1 | 0x2 | 0x8},
      {0x5, 2, 0x4, 1 | 0x8},       {0x1, 2, 0x20, 1},           {0x5, 1, 0, 1},
      {0x800, 1, 0, 1 | 0x1000},    {0x20, 1, 0, 1 | 0x10},       {0x780, 1, 0, 1 | 0x780},
      {0x10 | 0x40 | 0x2, 1, 0, 1},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(zel::drv::BryceFlags(c.options, c.duplex, c.feed), c.want)
        << std::hex << c.options << " " << c.duplex << " " << c.feed;
}

// The same flag rules seen through the loaded export, plus the colour: the record asks for 2, and
// only option 0x10 turns the job's colour into 1.
TEST_F(ImagingInfoExportsTest, FlagsAndColourFollowTheOptions) {
  const struct {
    std::uint32_t options;
    std::int16_t duplex;
    std::uint32_t feed;
    std::uint32_t want_flags;
    std::uint32_t want_color;
  } kCases[] = {
      {0x5, 2, 0, 1 | 0x2 | 0x8, 2},
      {0x1, 2, 0x20, 1, 2},
      {0x800, 1, 0, 1 | 0x1000, 2},
      {0x10, 1, 0, 1, 1},
  };
  for (const auto& c : kCases) {
    // One settings object serves all cases, so each field a case depends on is set again here.
    data_->SetDmColor(2);
    data_->CDevMode::SetDmDuplex(c.duplex);
    data_->SetDmDuplexFlags(c.feed);
    // Seeds that differ from what option 0x10 leaves behind: the job's copy must then show
    // selection method 0 and 5 at 452 instead of 7 and 1.
    data_->SetDmSelectionMethod(7);
    data_->Set452(1);
    // Eight different bytes, so a value cut to 32 bits or with swapped halves would not compare
    // equal below.
    Options options{0x1122334455667788ull, c.options, 0};
    BryceInfoRequest request = Request(&options);
    request.caller_value = 0xCAFE;
    BryceInfo* info = create_(&request);
    ASSERT_NE(info, nullptr) << std::hex << c.options;
    ASSERT_NE(info->job, nullptr);
    ASSERT_NE(info->work, nullptr);
    EXPECT_NE(info->printer, 0u);
    const BryceJobInfo& job = *info->job;
    EXPECT_EQ(job.flags, c.want_flags) << std::hex << c.options;
    EXPECT_EQ(job.color, c.want_color) << std::hex << c.options;
    EXPECT_EQ(job.caller_value, 0xCAFEu);
    EXPECT_EQ(job.option_value, 0x1122334455667788ull);
    EXPECT_EQ(job.rendering, 0) << "bit 0x200 at 748 clear: no profile";
    ASSERT_NE(job.data, nullptr);
    EXPECT_NE(job.data->CDevMode::GetRecord(), data_->CDevMode::GetRecord()) << "the settings work on a copy";
    if (c.options & 0x10) {
      EXPECT_EQ(job.data->GetDmSelectionMethod(), 0);
      EXPECT_EQ(job.data->Get452(), 5u);
    }
    EXPECT_EQ(data_->GetDmColor(), 2) << "the caller's record is not written";
    const auto* work = static_cast<const std::uint8_t*>(info->work);
    // Exactly 72 bytes of the work block may be zero; the rest of its kBryceWorkSize bytes must
    // have been filled.
    EXPECT_EQ(std::count(work, work + zel::drv::kBryceWorkSize, 0), 72);
    EXPECT_EQ(destroy_(info), 1);
  }
}

TEST_F(ImagingInfoExportsTest, TextsAndTheStoredStatusAreCopied) {
  // No stored status, no texts.
  BryceInfoRequest request = Request(nullptr);
  BryceInfo* info = create_(&request);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->job, nullptr);
  EXPECT_EQ(info->job->status, nullptr);
  EXPECT_EQ(info->job->status_size, 0u);
  EXPECT_EQ(info->job->first_text, nullptr);
  EXPECT_EQ(info->job->first_length, 0u);
  EXPECT_EQ(info->job->second_text, nullptr);
  EXPECT_EQ(destroy_(info), 1);

  const std::vector<std::uint8_t> stored = {'@', 'B', 'D', 'C', ' ', 'S', 'T', 0x0D, 0x0A, 'S', 'T', ':', '0', '1', ';'};
  // The status is kept with the printer, not in the request, so the next create_ finds it although
  // the request names no status.
  ASSERT_EQ(data_->WriteStoredValue(102, stored.data(), static_cast<std::uint32_t>(stored.size()), 4), 0u);
  // Longer than the job keeps: of 300 characters 259 are copied, and second_length counts the
  // shortened text.
  const std::u16string longer(300, u'x');
  request.first_text = u"Job 12";
  request.second_text = longer.c_str();
  info = create_(&request);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->job, nullptr);
  const BryceJobInfo& job = *info->job;
  EXPECT_EQ(job.flags, 1u);
  EXPECT_EQ(job.option_value, 0u);
  ASSERT_NE(job.first_text, nullptr);
  EXPECT_EQ(std::u16string(job.first_text), u"Job 12");
  EXPECT_EQ(job.first_length, 6u);
  ASSERT_NE(job.second_text, nullptr);
  EXPECT_EQ(job.second_length, 259u);
  EXPECT_EQ(std::u16string(job.second_text), longer.substr(0, 259));
  ASSERT_NE(job.status, nullptr);
  ASSERT_EQ(job.status_size, stored.size());
  EXPECT_EQ(std::memcmp(job.status, stored.data(), stored.size()), 0);
  // The status buffer is one byte longer than status_size says, and that extra byte is a zero
  // terminator.
  EXPECT_EQ(job.status[stored.size()], 0);
  EXPECT_EQ(destroy_(info), 1);
}

// A usable profile gives its rendering value and flag 0x800, here 2 or 99. A file that exists but
// cannot be used gives -1. With bit 0x200 clear, a missing file, or a name that leaves the colour
// directory, the value stays 0. Only the first group sets the flag.
TEST_F(ImagingInfoExportsTest, ProfileRenderingValue) {
  fs::copy_file(kFixtures / "QM8200 Standard.icc", dir_ / "lut.icc");
  fs::copy_file(kFixtures / "Other Printer.icc", dir_ / "drvn.icc");
  Printer("both.icc", {"--driver", "Norvo QM-8200", "--media", "1,2"});
  Printer("plain.icc", {});
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // export reads it.
  std::ofstream(dir_ / "broken.icc") << "not a profile";
  std::ofstream(dir_.parent_path() / "up.icc") << "outside";
  // A valid profile one level above the colour directory. If the name with ../ were followed, the
  // result would be 2, so the expected 0 shows that the path was refused and not merely
  // unreadable.
  fs::copy_file(kFixtures / "QM8200 Standard.icc", dir_.parent_path() / "outside.icc");

  const struct {
    const char16_t* name;
    std::uint32_t bits748;
    std::int32_t want;
    bool flag;
  } kCases[] = {
      {u"lut.icc", 0x200, 2, true},       {u"drvn.icc", 0x200, 99, true},  {u"both.icc", 0x200, -1, false},
      {u"plain.icc", 0x200, -1, false},  {u"broken.icc", 0x200, -1, false}, {u"missing.icc", 0x200, 0, false},
      {u"lut.icc", 0, 0, false},         {u"../outside.icc", 0x200, 0, false}, {u"..", 0x200, 0, false},
  };
  for (const auto& c : kCases) {
    data_->Set748(c.bits748);
    data_->SetDmProfileName4(c.name);
    BryceInfoRequest request = Request(nullptr);
    BryceInfo* info = create_(&request);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->job, nullptr);
    EXPECT_EQ(info->job->rendering, c.want) << zel::ToUtf8(c.name);
    EXPECT_EQ((info->job->flags & 0x800) != 0, c.flag) << zel::ToUtf8(c.name);
    EXPECT_EQ(destroy_(info), 1);
  }
}

// An unknown printer name, a null name and a null request each give no info at all, not a partly
// filled one. Destroying null answers 0, where a real info answers 1.
TEST_F(ImagingInfoExportsTest, NothingWithoutARequestOrAPrinter) {
  EXPECT_EQ(create_(nullptr), nullptr);
  BryceInfoRequest request = Request(nullptr);
  request.printer_name = u"No Such Printer";
  EXPECT_EQ(create_(&request), nullptr);
  request.printer_name = nullptr;
  EXPECT_EQ(create_(&request), nullptr);
  EXPECT_EQ(destroy_(nullptr), 0);
}

}  // namespace
