// The job description's fields, words and sub-records over builder-made
// model data.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/support/render_structs.h"
#include "driver/support/render_job_layout.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

using namespace zel::drv;

// Versions: job 2, image 3, every sub-record 1; model version value 1.
// Feature word 1 bit 0x4000 (sub-record 144), four inks. Source 1 is a
// class-A source. Mode 0: values 11 and 12 and sub-record flags 0x209 for
// colour, 21 and 22 and 0x9 for grayscale; mode flags 0x1000, mode flags 2
// 0x4000, mode flags 3 0x4.
const char kModel[] =
    "dat 104 u16 = 2\ndat 106 u16 = 3\ndat 108 u16 = 1\ndat 110 u16 = 1\ndat 112 u16 = 1\ndat 114 u16 = 1\n"
    "dat 116 u16 = 1\ndat 66 s16 = 1\ndat 20 u32 = 0x4000\ndat 36 u32 = 4\ndat 124 u32 = 0x5\n"
    "source: 0:s16=1 8:u32=0x400000 48:s32=100000\n"
    "paper: 0:s16=300 8:s32=1440 12:s32=2160 16:u32=0xF 28:s16=0 30:s16=0 32:s16=1 34:s16=0\n"
    "table1: 0:s32=36 4:s32=36 8:s32=36 12:s32=36\n"
    "table1: 0:s32=18 4:s32=18 8:s32=18 12:s32=18\n"
    "kind: 0:u32=1 4:u32=0xF\n"
    "mode: 0:s16=1 12:u32=1 16:u32=0xF 20:u32=0x1000 24:u32=0x4000 44:u32=0x4 48:u16=0x3 50:s16=1 52:s16=1 "
    "56:u32=11 60:u32=12 108:u32=0x209 144:u32=21 148:u32=22 196:u32=0x9\n";

// Prepares settings and a job source, then has CreateStruct build either a job description (kind
// 1) or image parameters (kind 0) from them. The settings come from the model text and from
// setters, the job source adds flags and texts, and the build context carries flags in and an
// error out. Tests change one of these inputs, build again and compare fields or whole flag words.
// What CreateStruct returns belongs to the test and goes back through the matching destroy
// function.
class RenderJobDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n", &package_));
    data_ = zel::test::BuiltSettingsObject(package_, kModel, &records_);
    ASSERT_NE(data_, nullptr);
    data_->Set336(1);
    data_->Set334(1);
    data_->Set340(1);
    data_->SetDmColor(2);
    data_->SetDmSourceIndex(0);
    data_->SetDmDefaultSource(1);
    data_->SetDmOutputPaper(300);
    data_->SetDmPaperSize(300);
    data_->SetDmCopies(2);
    data_->SetDmResolution(360, 360);
    std::uint8_t* r = data_->CDevMode::GetRecord();
    // The first two numbers are the paper's 1440 and 2160 plus 18 on either side: 1440 + 36 = 1476
    // and 2160 + 36 = 2196. The tests expect the first image to be 1440 by 2160 again.
    const std::int32_t page[] = {1476, 2196, 18, 18, 18, 18};
    std::memcpy(r + 808, page, sizeof page);
    // A plain pointer without ownership. A test that replaces data_ must set it again, or it
    // points at the destroyed object.
    source_.settings = data_.get();
    source_.flags = 0x1;
  }
  // Builds, hands the description to check, frees it.
  void Build(const std::function<void(const JobDescription&)>& check) {
    // The description lives just for the call of check, so check must not keep pointers into it. A
    // failed ASSERT inside check returns from the lambda alone, and the description is still
    // freed.
    BuildContext context{};
    StructRequest request{&context, &source_};
    auto* job = reinterpret_cast<JobDescription*>(CreateStruct(1, &request));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(context.error, 0u);
    check(*job);
    DestroyJobDescription(job);
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  std::unique_ptr<CData> data_;
  JobSource source_{};
};

// Builds three times on the same settings, each step adding to the one before: colour, colour with
// bit 0x8 allowed, then grayscale.
TEST_F(RenderJobDescriptionTest, FieldsAndSubRecords) {
  source_.text40 = "Operator";
  source_.text56 = "Front desk";
  Build([](const JobDescription& job) {
    EXPECT_EQ(job.version, 2);
    EXPECT_EQ(job.colour_class, 7u) << "the caller's own settings";
    EXPECT_EQ(job.mode_value0, 11u);
    EXPECT_EQ(job.mode_value1, 12u);
    EXPECT_EQ(job.pass_kind, 2u);
    EXPECT_EQ(job.copies, 2u);
    EXPECT_EQ(job.source_id, 1u);
    EXPECT_EQ(job.paper_id, 300u);
    EXPECT_EQ(job.first_image[0], 1440);
    EXPECT_EQ(job.first_image[1], 2160);
    EXPECT_EQ(job.minus_one, -1);
    EXPECT_NE(job.job_class & 0x400, 0u) << "mode flag 0x1000";
    ASSERT_NE(job.sub112, nullptr);
    EXPECT_EQ(job.sub112->version, 1);
    EXPECT_EQ(job.text, nullptr) << "no text";
    ASSERT_NE(job.sub136, nullptr);
    EXPECT_EQ(job.sub136->version, 1);
    // The mode gives 0x209 for colour; without bit 0x8 in value 460 that leaves 0x201.
    EXPECT_EQ(job.sub136->flags, 0x201u) << "bit 0x8 only when the settings allow it";
    EXPECT_EQ(job.sub136->scale, 1024u);
    ASSERT_NE(job.sub144, nullptr);
    EXPECT_EQ(job.sub144->channel_count, 2);
    // The strings are cut by their stored lengths, so the check does not depend on a terminator.
    EXPECT_EQ(std::string(job.sub144->text40, static_cast<std::size_t>(job.sub144->text40_length)), "Operator");
    EXPECT_EQ(std::string(job.sub144->text56, static_cast<std::size_t>(job.sub144->text56_length)), "Front desk");
    ASSERT_NE(job.sub152, nullptr) << "a class-A source";
    EXPECT_EQ(job.sub152->values[0], 0);
    EXPECT_EQ(job.sub152->values[2], 1440);
    ASSERT_NE(job.sub168, nullptr);
    EXPECT_EQ(job.sub168->model_version, 1);
    ASSERT_NE(job.sub168->ink_bytes, nullptr);
    // The first byte is the number of inks, from the data file's ink word 4.
    EXPECT_EQ(job.sub168->ink_bytes[0], 4);
    EXPECT_EQ(job.paths, nullptr) << "nothing converted";
    EXPECT_NE(job.profile_folder, nullptr);
  });
  data_->SetBits460(0x8, 1);
  Build([](const JobDescription& job) { EXPECT_EQ(job.sub136->flags, 0x209u); });
  // Grayscale takes both the colour setting and the kind in value 340. Bit 0x8 of value 460 is
  // still set, so the flags come out as the mode's full 0x9.
  data_->SetDmColor(1);
  data_->Set340(0);
  Build([](const JobDescription& job) {
    EXPECT_EQ(job.mode_value0, 21u) << "the grayscale values";
    EXPECT_EQ(job.mode_value1, 22u);
    EXPECT_EQ(job.sub136->flags, 0x9u);
  });
}

// Source flag 0x1 gives 7 whatever the other two inputs are. Without it the class is 2 for colour,
// or for black with mirror bit 0x400, and 0 for black without that bit.
TEST_F(RenderJobDescriptionTest, ColourClass) {
  struct Case {
    std::uint32_t source_flags;
    std::int16_t colour;
    std::uint32_t mirror;
    std::uint32_t want;
  };
  for (const Case& c : {Case{0x1, 2, 0, 7}, Case{0x1, 1, 0x400, 7}, Case{0, 2, 0, 2}, Case{0, 1, 0x400, 2},
                        Case{0, 1, 0, 0}}) {
    source_.flags = c.source_flags;
    data_->SetDmColor(c.colour);
    data_->Set428(c.mirror);
    Build([&](const JobDescription& job) {
      EXPECT_EQ(job.colour_class, c.want) << c.source_flags << " " << c.colour << " " << c.mirror;
    });
  }
}

// Bit 0x80000000 is present in every row, and the rest is what the named input adds. Output bit
// 0x200 has several origins: layout 0x1 with 0x100, edge bit 0x10, or job source 0x200. Adding
// layout bit 0x20 to 0x101 replaces 0x200 by 0x800, so 0x121 gives 0x80000801.
TEST_F(RenderJobDescriptionTest, JobFlagsWord) {
  struct Case {
    const char* name;
    std::uint32_t layout, edge, option;
    std::int16_t colour;
    std::uint32_t source_flags;
    std::uint32_t want;
  };
  const Case cases[] = {
      {"nothing set", 0, 0, 0, 2, 0x1, 0x80000000u},
      {"layout bit 0x1", 0x1, 0, 0, 2, 0x1, 0x80000001u},
      {"layout bit 0x8", 0x8, 0, 0, 2, 0x1, 0x80000400u},
      {"layout 0x1 and 0x100: 0x200", 0x101, 0, 0, 2, 0x1, 0x80000201u},
      {"layout 0x1, 0x100 and 0x20: 0x800", 0x121, 0, 0, 2, 0x1, 0x80000821u & ~0x20u},
      {"edge bit 0x4", 0, 0x4, 0, 2, 0x1, 0x80010010u},
      {"edge bit 0x10 without layout 0x1", 0, 0x10, 0, 2, 0x1, 0x80000200u},
      {"layout bit 0x2", 0x2, 0, 0, 2, 0x1, 0x80000040u},
      {"option bit 0x1", 0, 0, 0x1, 2, 0x1, 0x80000004u},
      {"job source 0x400", 0, 0, 0, 2, 0x401, 0x80000002u},
      {"job source 0x200", 0, 0, 0, 2, 0x201, 0x88000202u},
      {"black: mode flags 3 bit 0x4", 0, 0, 0, 1, 0x1, 0x80040000u},
  };
  // All five inputs are written in each round, so no bit of an earlier row can leak into the next.
  for (const Case& c : cases) {
    data_->Set468(c.layout);
    data_->Set456(c.edge);
    data_->Set460(c.option);
    data_->SetDmColor(c.colour);
    source_.flags = c.source_flags;
    Build([&](const JobDescription& job) { EXPECT_EQ(job.job_flags, c.want) << c.name; });
  }
}

}  // namespace

namespace {

// Version 3 with the third colour kind: feature word 2 bits 0x8000, 0x10000
// and 0x20000; the ink word with bit 0x100 and four inks.
TEST_F(RenderJobDescriptionTest, ImageParametersOfVersionThree) {
  // The added lines come after those of kModel and win: the ink word goes from 4 to 0x104, which
  // is bit 0x100 plus the same four inks. The new object has none of the values from SetUp, so
  // they are set again below.
  data_ = zel::test::BuiltSettingsObject(
      package_, std::string(kModel) + "dat 24 u32 = 0x38000\ndat 36 u32 = 0x104\n", &records_);
  ASSERT_NE(data_, nullptr);
  data_->Set336(1);
  data_->Set334(1);
  data_->Set340(2);
  data_->SetDmColor(2);
  data_->SetDmSourceIndex(0);
  std::uint8_t* r = data_->CDevMode::GetRecord();
  // Nine 16-bit values, 10 to 18, go to offsets 372 to 388 of the record. They return widened to
  // 32 bits in extra88, behind a leading 1, so values[1] is 10 and values[9] is 18.
  for (int i = 0; i < 9; ++i) {
    const std::int16_t v = static_cast<std::int16_t>(10 + i);
    std::memcpy(r + 372 + 2 * i, &v, 2);
  }
  source_.settings = data_.get();
  source_.flags = 0x1;
  const std::uint32_t on = 1, two = 2;
  ASSERT_EQ(data_->WriteStoredValue(156, &on, 4, 0), 0u);
  ASSERT_EQ(data_->WriteStoredValue(157, "ABCDEFGH", 8, 0), 0u);
  ASSERT_EQ(data_->WriteStoredValue(158, &two, 4, 0), 0u);
  // The serial stored here is also the first part of the key below, under which the calibration
  // values are written; the two must agree.
  const char16_t serial[] = u"SN7";
  ASSERT_EQ(data_->WriteStoredValue(159, serial, sizeof serial, 0), 0u);
  const std::filesystem::path cal = root_.path() / "cal.dat";
  zel::test::WriteFile(cal, "x");
  const std::u16string wide = zel::ToUtf16(cal.string());
  const char16_t key[] = u"SN7\\000000";
  ASSERT_EQ(data_->Reg().WriteNamedValue(key, nullptr, 160, 4, &on, 4, 4), 0u);
  // The length counts bytes and includes the terminator, hence one more unit and two bytes for
  // each.
  ASSERT_EQ(data_->Reg().WriteNamedValue(key, nullptr, 161, 1, wide.c_str(),
                                         static_cast<std::uint32_t>((wide.size() + 1) * 2), 4),
            0u);

  BuildContext context{};
  StructRequest request{&context, &source_};
  auto* p = reinterpret_cast<ImageParameters*>(CreateStruct(0, &request));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->version, 3);
  EXPECT_EQ(p->colour_mode_class, 3u);
  ASSERT_NE(p->processing, nullptr);
  // Four header bytes, one '2' for each of the four inks and two closing bytes make 10. The
  // literal is split because "\x012222" would be read as one long hex escape.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p->processing), 10), std::string("CW:\x01" "2222\xFE\xFF", 10));
  ASSERT_NE(p->ink_bytes, nullptr);
  // The ink count 4 comes first, then one byte for each ink, 0x32 being the character '2'.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p->ink_bytes), 5), std::string("\x04\x32\x32\x32\x32", 5));
  ASSERT_NE(p->extra72, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(p->extra72), 8), "ABCDEFGH");
  ASSERT_NE(p->extra80, nullptr);
  // The path was stored as UTF-16 and comes back as narrow text.
  EXPECT_EQ(std::string(static_cast<char*>(p->extra80)), cal.string());
  ASSERT_NE(p->extra88, nullptr);
  const auto* values = static_cast<const std::int32_t*>(p->extra88);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 10);
  EXPECT_EQ(values[9], 18);
  DestroyImageParameters(p);

  // The calibration file missing: no copy.
  std::filesystem::remove(cal);
  p = reinterpret_cast<ImageParameters*>(CreateStruct(0, &request));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->extra80, nullptr);
  DestroyImageParameters(p);
}

}  // namespace

namespace {

// Mirror bits 0x1, 0x2 and 0x4 pass straight into the word. Bit 0x400 adds 0x30 and 0x800 adds
// 0x50, but both together add just 0x10, so 0xC00 gives 0x410. Bit 0x2 of the context flags adds
// 0x100.
TEST_F(RenderJobDescriptionTest, JobClassWord) {
  data_ = zel::test::BuiltSettingsObject(package_, std::string(kModel) + "dat 24 u32 = 0x400\n", &records_);
  ASSERT_NE(data_, nullptr);
  data_->Set336(1);
  data_->Set334(1);
  data_->Set340(1);
  data_->SetDmColor(2);
  data_->SetDmSourceIndex(0);
  data_->SetDmOutputPaper(300);
  source_.settings = data_.get();
  struct Case {
    std::uint32_t mirror;
    std::uint32_t context_flags;
    std::uint32_t want;
  };
  // Mode flag 0x1000 gives 0x400 in every case.
  const Case cases[] = {{0, 0, 0x400},          {0x1, 0, 0x401},   {0x2, 0, 0x402},
                        {0x4, 0, 0x404},        {0x3, 0, 0x403},   {0x400, 0, 0x430},
                        {0x800, 0, 0x450},      {0xC00, 0, 0x410}, {0, 0x2, 0x500}};
  for (const Case& c : cases) {
    data_->Set428(c.mirror);
    // A fresh context for each case, so neither flags nor an error carry over.
    BuildContext context{};
    context.job_flags = c.context_flags;
    StructRequest request{&context, &source_};
    auto* job = reinterpret_cast<JobDescription*>(CreateStruct(1, &request));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->job_class, c.want) << c.mirror << " " << c.context_flags;
    DestroyJobDescription(job);
  }
}

TEST_F(RenderJobDescriptionTest, StatusExtensionCopiedWhenValid) {
  // The first four bytes are the block's own size in little-endian order, 12, which equals the
  // number of bytes stored. With 40 in the first byte the two disagree and no extension is
  // attached.
  std::uint8_t block[12] = {12, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(data_->WriteStoredValue(281, block, sizeof block, 0), 0u);
  Build([&](const JobDescription& job) {
    ASSERT_NE(job.status_extension, nullptr);
    EXPECT_EQ(std::memcmp(job.status_extension, block, sizeof block), 0);
  });
  block[0] = 40;  // a size that does not match
  ASSERT_EQ(data_->WriteStoredValue(281, block, sizeof block, 0), 0u);
  Build([](const JobDescription& job) { EXPECT_EQ(job.status_extension, nullptr); });
}

}  // namespace

namespace {

// Value 452 and source flag 0x80 together make a black job use the colour mode values, 11 instead
// of the grayscale 21. The colour class and the black bits of the flag word still follow the
// caller's settings.
TEST_F(RenderJobDescriptionTest, ForcedColourOnAPrivateCopy) {
  data_->SetDmColor(1);
  data_->Set340(0);
  data_->Set452(1);
  // A copy of all 1208 bytes, not a pointer, so the comparison after the build can detect a change
  // made to the caller's record.
  const std::vector<std::uint8_t> before(data_->CDevMode::GetRecord(), data_->CDevMode::GetRecord() + 1208);
  source_.flags = 0x80;
  Build([](const JobDescription& job) {
    EXPECT_EQ(job.mode_value0, 11u) << "colour printing on the private copy";
    EXPECT_EQ(job.colour_class, 0u) << "the caller's own settings print in black";
    EXPECT_EQ(job.job_flags & 0x80040000u, 0x80040000u) << "black by the caller's settings";
  });
  EXPECT_EQ(std::vector<std::uint8_t>(data_->CDevMode::GetRecord(), data_->CDevMode::GetRecord() + 1208), before);
  source_.flags = 0x80 | 0x1;
  // With source flag 0x1 added the colour class becomes 7, yet the black bits stay set.
  source_.value88 = 1;
  Build([](const JobDescription& job) {
    EXPECT_EQ(job.colour_class, 7u);
    EXPECT_EQ(job.job_flags & 0x80040000u, 0x80040000u) << "value 88 of the job source";
  });
}

}  // namespace

namespace {

TEST_F(RenderJobDescriptionTest, ProcessingBlocksTakeChannelsFromTheHeadRecord) {
  // Twelve inks, two blocks (feature word 1 bit 0x2000): block 2 reads the
  // record from byte 72 on, and its channels past the 112 bytes keep "2".
  data_ = zel::test::BuiltSettingsObject(
      package_, std::string(kModel) + "dat 36 u32 = 0x10C\ndat 20 u32 = 0x6000\n", &records_);
  ASSERT_NE(data_, nullptr);
  source_.settings = data_.get();
  // Byte 0 is 1, bytes 1 to 7 are 0, and letters start at byte 8. They run through the alphabet by
  // offset, so a channel taken from the wrong place shows up as a different letter: byte 8 is 'i'
  // and byte 72 is 'u'.
  std::uint8_t head[112] = {1};
  for (int i = 8; i < 112; ++i) head[i] = static_cast<std::uint8_t>('a' + (i % 26));
  ASSERT_EQ(data_->WriteStoredValue(116, head, sizeof head, 4), 0u);
  BuildContext context{};
  StructRequest request{&context, &source_};
  auto* p = reinterpret_cast<ImageParameters*>(CreateStruct(0, &request));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->processing, nullptr);
  std::string want = "CW:\x01";
  // Channels lie four bytes apart, so the first block reads bytes 8, 12 and so on up to 52.
  for (int j = 0; j < 12; ++j) want += static_cast<char>(head[8 + 4 * j]);
  // The literal is split because the C after \xFE would otherwise count as another hex digit.
  want += "\xFE" "CW:\x01";
  // Channel 9 reads byte 108, the last one inside the record; channel 10 would be byte 112, so it
  // and channel 11 fall back to '2'.
  for (int j = 0; j < 12; ++j) want += j < 10 ? static_cast<char>(head[72 + 4 * j]) : '2';
  // The text has 33 characters by now: 17 for the first block with its closing byte and 16 for the
  // second. Cutting to 32 drops the last '2'.
  want.resize(32);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p->processing), 32), want) << "cut at 32 bytes";
  DestroyImageParameters(p);
}

}  // namespace

namespace {

// Bit 0x800000 needs a command that is present and not empty. The settings object stays the same
// while the file changes, so the build has to look at the data file as it is at that moment.
TEST_F(RenderJobDescriptionTest, PrePrintCommandOfTheDataFile) {
  Build([](const JobDescription& job) { EXPECT_EQ(job.job_flags & 0x800000, 0u); });
  // Both rewrites start from this saved text, so the section occurs once in the file instead of
  // piling up.
  const std::string original = zel::test::ReadFile(package_.data_file);
  zel::test::WriteFile(package_.data_file, original + "\n[ModelDependentCommand]\nPrePrintJS0=\n");
  Build([](const JobDescription& job) { EXPECT_EQ(job.job_flags & 0x800000, 0u) << "empty"; });
  zel::test::WriteFile(package_.data_file, original + "\n[ModelDependentCommand]\nPrePrintJS0=JS0 ON\n");
  Build([](const JobDescription& job) { EXPECT_EQ(job.job_flags & 0x800000, 0x800000u); });
}

}  // namespace
