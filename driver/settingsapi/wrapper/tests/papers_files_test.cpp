// User papers by name, the option text block, the driver's file keys and
// the colour profile of a media type.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settingsapi/wrapper/tests/wrapper_fixture.h"
#include "platform/color/color_profile.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

using wraptest::WrapperTest;
using zel::drv::ReadField;
using zel::drv::WriteField;

// Uses the driver file text that the base fixture supplies by default, which names no
// bidirectional module. WrapperFiles below passes its own text instead.
class WrapperPapers : public WrapperTest {};

TEST_F(WrapperPapers, AStandardPaperNameIsTakenBeforeAnythingIsSaved) {
  BindStaged();
  const std::int32_t size[2] = {1200, 1800};
  // An unlikely starting value, so the check after the call shows that a refused paper leaves the
  // caller's id alone.
  std::int32_t id = -5;
  EXPECT_EQ(wrapper_->AddUserPaperW(Settings(), u"4x6", size, 0, &id), 18);
  EXPECT_EQ(id, -5);
  std::uint32_t count = 9;
  // The qualified name calls CUcf's own GetPaperCount, whatever a derived class declares under
  // that name.
  Settings()->CUcf::GetPaperCount(&count);
  EXPECT_EQ(count, 0u) << "nothing saved";
  EXPECT_EQ(wrapper_->AddUserPaperW(Settings(), u"", size, 0, &id), 5) << "an empty name";
  // A missing settings object has its own result, 8, apart from the 5 for an empty name and the 18
  // for a name in use.
  EXPECT_EQ(wrapper_->AddUserPaperW(nullptr, u"Mine", size, 0, &id), 8);
}

TEST_F(WrapperPapers, SavedPapersGetIdsAndAFullTableIs15) {
  BindStaged();
  const std::int32_t size[2] = {1200, 1800};
  std::int32_t first = -1;
  ASSERT_EQ(wrapper_->AddUserPaperW(Settings(), u"Square 1", size, 0, &first), 0);
  EXPECT_GE(first, 768) << "user paper ids start at 768";
  std::int32_t again = -1;
  EXPECT_EQ(wrapper_->AddUserPaperW(Settings(), u"Square 1", size, 0, &again), 18) << "the name is taken";
  // The fourth argument allows overwriting. The existing entry is reused and keeps its id, so no
  // further place in the table is taken.
  ASSERT_EQ(wrapper_->AddUserPaperW(Settings(), u"Square 1", size, 1, &again), 0) << "overwritten";
  EXPECT_EQ(again, first);
  std::int32_t found = -1;
  ASSERT_EQ(wrapper_->FindPaperByName(u"Square 1", &found, 1), 0);
  EXPECT_EQ(found, first);
  // The model's table has room for ten user papers.
  std::int32_t id = -1;
  // Nine more papers join "Square 1" and make ten. The digit is i % 10, so the last name is
  // "Square 0x", and the trailing x keeps all of them apart from the first.
  for (int i = 2; i <= 10; ++i) {
    const std::u16string name = u"Square " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"x";
    ASSERT_EQ(wrapper_->AddUserPaperW(Settings(), name.c_str(), size, 0, &id), 0) << i;
  }
  // The name is new, so the refusal can come only from the full table.
  EXPECT_EQ(wrapper_->AddUserPaperW(Settings(), u"One too many", size, 0, &id), 15);
  std::int32_t ansi_id = -1;
  // The table is still full here, yet the answer is 18 and not 15: the name is checked before the
  // room for it.
  EXPECT_EQ(wrapper_->AddUserPaperA(Settings(), "4x6", size, 0, &ansi_id), 18);
}

TEST_F(WrapperPapers, TextBlockLimitsAndOptionWord) {
  BindStaged();
  // The narrow record is 264 bytes: an option word at 0, lengths at 4 and 6, then two texts of 128
  // bytes each at 8 and 136.
  std::uint8_t record[264] = {};
  WriteField<std::uint32_t>(record, 0, 0xFF);
  std::memset(record + 8, 'a', 40);
  std::memset(record + 136, 'b', 10);
  ASSERT_EQ(wrapper_->SetTextBlockA(record), 0) << "40 characters";
  EXPECT_EQ(At<std::uint32_t>(1016), 0x1Fu) << "the option word keeps bits 0 to 4";
  // In the devmode record the texts are wide and have 42 characters of room each: 1020 + 84 is
  // 1104, and 1104 + 84 is 1188. Building a string from the pointer reads up to the terminator, so
  // the comparison also proves that one was stored.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Record() + 1020)), std::u16string(40, u'a'));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Record() + 1104)), std::u16string(10, u'b'));
  for (std::size_t b = 1188; b < 1204; ++b) EXPECT_EQ(Record()[b], 0);
  // 41 characters: refused, the block as it was.
  std::uint8_t longer[264] = {};
  std::memset(longer + 8, 'c', 41);
  EXPECT_EQ(wrapper_->SetTextBlockA(longer), 5);
  // The older text must survive the refusal, so the length has to be checked before the block is
  // overwritten.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Record() + 1020)), std::u16string(40, u'a'));
  // No terminator within 128 bytes.
  std::uint8_t unterminated[264] = {};
  // Fills 136 to 263, the whole of the second text. The first text is empty, so the refusal must
  // come from the second.
  std::memset(unterminated + 136, 'd', 128);
  EXPECT_EQ(wrapper_->SetTextBlockA(unterminated), 5);
  // 40 double-byte characters (80 bytes) of a double-byte code page fit.
  const char16_t* key = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, key), zel::RegResult::Ok);
  // The narrow text is converted with the system's ANSI code page, so this value must be in place
  // before the next SetTextBlockA call.
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, key, u"ACP", zel::RegValue::String(u"932")),
            zel::RegResult::Ok);
  std::uint8_t wide_chars[264] = {};
  for (int i = 0; i < 40; ++i) {
    // 0x82 0xA0 is one character in code page 932, U+3042. Forty of them take 80 bytes and must
    // pass, because the limit counts characters and not bytes.
    wide_chars[8 + 2 * i] = 0x82;
    wide_chars[9 + 2 * i] = 0xA0;
  }
  ASSERT_EQ(wrapper_->SetTextBlockA(wide_chars), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Record() + 1020)), std::u16string(40, u'\u3042'));
  wide_chars[8 + 80] = 'x';
  EXPECT_EQ(wrapper_->SetTextBlockA(wide_chars), 5) << "41 characters";
  // Takes the extra character out again, so that this buffer can serve as the expected text for
  // the read below.
  wide_chars[8 + 80] = 0;
  std::uint8_t back[264] = {};
  ASSERT_EQ(wrapper_->GetTextBlockA(back), 0);
  EXPECT_EQ(ReadField<std::uint16_t>(back, 4), 40);
  // The length at 6 is in bytes with the terminator, 80 + 1. The one at 4 counts characters
  // without it.
  EXPECT_EQ(ReadField<std::uint16_t>(back, 6), 81);
  EXPECT_EQ(std::memcmp(back + 8, wide_chars + 8, 81), 0);
  // The wide record.
  std::uint8_t wide[520] = {};
  // 0x23 is cut down to the low five bits, which leaves 0x03.
  WriteField<std::uint32_t>(wide, 0, 0x23);
  for (int i = 0; i < 40; ++i) WriteField<char16_t>(wide, 8 + 2 * i, u'x');
  ASSERT_EQ(wrapper_->SetTextBlockW(wide), 0);
  EXPECT_EQ(At<std::uint32_t>(1016), 0x03u);
  WriteField<char16_t>(wide, 8 + 80, u'y');
  EXPECT_EQ(wrapper_->SetTextBlockW(wide), 5) << "41 characters";
  std::uint8_t wide_back[520] = {};
  ASSERT_EQ(wrapper_->GetTextBlockW(wide_back), 0);
  EXPECT_EQ(ReadField<std::uint32_t>(wide_back, 0), 0x03u);
  // In the wide record the byte length is 41 characters of two bytes, terminator included, so 82.
  EXPECT_EQ(ReadField<std::uint16_t>(wide_back, 6), 82);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide_back + 8)), std::u16string(40, u'x'));
  // A stored block whose text has no terminator within 42 characters.
  for (int i = 0; i < 42; ++i) WriteField<char16_t>(Record(), 1104 + 2 * i, u'z');
  EXPECT_EQ(wrapper_->GetTextBlockW(wide_back), 5);
}

class WrapperFiles : public WrapperTest {
 protected:
  // The last key stands in a section of its own, so the preset path is found only when the lookup
  // goes to that section. The others come before any section heading.
  WrapperFiles()
      : WrapperTest("YPFOKA0164=correct64.so\nYPFOKA01=correct.dll\nYPFRES=correct.res\nNBAPII=bidi.so\n"
                    "[ExportAPI]\nPICPreset=presets.txt\n") {}
};

TEST_F(WrapperFiles, DriverFileKeys) {
  BindStaged();
  // Old text is put in on purpose: each call must replace it, and a call that finds nothing must
  // clear it.
  std::u16string text = u"stale";
  ASSERT_EQ(wrapper_->GetCorrectionModule64W(&text), 0);
  EXPECT_EQ(text, u"correct64.so");
  ASSERT_EQ(wrapper_->GetCorrectionModuleW(&text), 0);
  EXPECT_EQ(text, u"correct.dll");
  ASSERT_EQ(wrapper_->GetCorrectionResourceW(&text), 0);
  EXPECT_EQ(text, u"correct.res");
  ASSERT_EQ(wrapper_->GetBidiModuleW(&text), 0);
  EXPECT_EQ(text, u"bidi.so");
  ASSERT_EQ(wrapper_->GetPresetFilePath(&text), 0);
  EXPECT_EQ(text, u"presets.txt");
  std::string ansi;
  ASSERT_EQ(wrapper_->GetBidiModuleA(&ansi), 0);
  EXPECT_EQ(ansi, "bidi.so");
  EXPECT_EQ(wrapper_->GetUnsupportedFileW(&text), 10);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(wrapper_->GetUnsupportedFileA(&ansi), 10);
}

// A key that the driver file lacks gives the same result, 10, as the unsupported file above, and
// the caller's string is emptied as well.
TEST_F(WrapperPapers, MissingDriverFileKeyIs10) {
  BindStaged();
  std::u16string text = u"stale";
  EXPECT_EQ(wrapper_->GetBidiModuleW(&text), 10);
  EXPECT_TRUE(text.empty());
}

TEST_F(WrapperPapers, ModelWithoutProfileMediaIs13) {
  BindStaged();
  // The list starts with entries in it, to show that a failing call empties it and leaves none of
  // the caller's old ones behind.
  std::vector<CDataWrapperForPic::ProfileEntry> list(2);
  EXPECT_EQ(wrapper_->GetIccProfileW(Settings(), 257, &list), 13);
  EXPECT_TRUE(list.empty());
  std::vector<CDataWrapperForPic::ProfileEntryA> ansi(1);
  EXPECT_EQ(wrapper_->GetIccProfileA(Settings(), 257, &ansi), 13);
  EXPECT_TRUE(ansi.empty());
  int has = 1;
  // Having no such media is a normal answer and not an error: the result is 0 and the flag goes
  // from 1 to 0.
  EXPECT_EQ(wrapper_->HasProfileMedia(&has), 0);
  EXPECT_EQ(has, 0);
}

TEST_F(WrapperPapers, ProfileMediaGiveOneEntry) {
  std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  const std::string luster = "kind: 0:u32=260 4:u32=0xF";
  // Adds the word at 8 to the line of media 260 and leaves the rest of that line in place. The
  // 0x800 is what gives this media a profile of its own, and it must be in the text before Bind.
  model.replace(model.find(luster), luster.size(), luster + " 8:u32=0x800");
  Bind(model);
  // No colour profile is installed: the media's own is missing, and there
  // is no default either.
  std::vector<CDataWrapperForPic::ProfileEntry> list;
  // The call succeeds even though no profile is found. The entry tells the cases apart: missing 1
  // means the media should have its own profile, source 0 means that no path was found.
  ASSERT_EQ(wrapper_->GetIccProfileW(Settings(), 260, &list), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].missing, 1);
  EXPECT_EQ(list[0].source, 0);
  EXPECT_TRUE(list[0].path.empty());
  // A media without a profile of its own asks for the default only.
  ASSERT_EQ(wrapper_->GetIccProfileW(Settings(), 257, &list), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].missing, 0);
  EXPECT_EQ(list[0].source, 0);
  std::vector<CDataWrapperForPic::ProfileEntryA> ansi;
  ASSERT_EQ(wrapper_->GetIccProfileA(Settings(), 260, &ansi), 0);
  ASSERT_EQ(ansi.size(), 1u);
  EXPECT_EQ(ansi[0].missing, 1);
  int has = 0;
  ASSERT_EQ(wrapper_->HasProfileMedia(&has), 0);
  EXPECT_EQ(has, 1);
}

// Printer profiles written by the fixture tool into the colour directory:
// one for the Luster media, one without media.
TEST_F(WrapperPapers, ProfilePathsOfTheMediaAndTheDefault) {
  const auto dir = zel::color::ColorDirectory();
  for (const auto& [name, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"Luster.icc", {"--driver", "QM-8200", "--media", "260"}}, {"Plain.icc", {"--driver", "QM-8200", "--luti", "1"}}}) {
    std::vector<std::string> argv = {(zel::test::BinDir() / "zel_icc_fixture").string(), "printer", (dir / name).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // The profiles have to be in the colour directory before the lookups below, so a fixture tool
    // that fails or takes longer than two minutes ends the test here.
    ASSERT_EQ(zel::RunProcess(argv, nullptr, std::chrono::seconds(120)), 0) << name;
  }
  std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  const std::string luster = "kind: 0:u32=260 4:u32=0xF";
  model.replace(model.find(luster), luster.size(), luster + " 8:u32=0x800");
  Bind(model);
  std::vector<CDataWrapperForPic::ProfileEntry> list;
  ASSERT_EQ(wrapper_->GetIccProfileW(Settings(), 260, &list), 0);
  ASSERT_EQ(list.size(), 1u);
  // Source 1 stands for the media's own profile and 2 for the default. Media 257 has none of its
  // own, so it falls back to Plain.icc.
  EXPECT_EQ(list[0].source, 1) << "the media's own profile";
  EXPECT_EQ(list[0].missing, 0);
  EXPECT_EQ(zel::ToUtf8(list[0].path), (dir / "Luster.icc").string());
  ASSERT_EQ(wrapper_->GetIccProfileW(Settings(), 257, &list), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].source, 2) << "the driver's default profile";
  EXPECT_EQ(zel::ToUtf8(list[0].path), (dir / "Plain.icc").string());
  std::vector<CDataWrapperForPic::ProfileEntryA> ansi;
  ASSERT_EQ(wrapper_->GetIccProfileA(Settings(), 260, &ansi), 0);
  ASSERT_EQ(ansi.size(), 1u);
  EXPECT_EQ(ansi[0].path, (dir / "Luster.icc").string());
}

}  // namespace

// A user size taken in while the user's unit is hundredths of an inch is
// kept in that unit, rounded, for sizes of any magnitude.
TEST_F(WrapperPapers, UserSizeInInchesConvertsEverySize) {
  struct Case {
    std::int32_t width, length;
  };
  // Sizes are in tenths of a millimetre, so 254 is one inch and becomes 100. The third pair
  // straddles a limit: 21474836 * 100 still fits into 32 signed bits, 21474837 * 100 does not. The
  // last pair is the largest size that can be passed.
  const Case cases[] = {{2100, 2970}, {254, 127}, {21474836, 21474837}, {892679477, 30000}, {0x7FFFFFFF, 0x7FFFFFFF}};
  for (const Case& c : cases) {
    BindStaged();
    // 2 selects hundredths of an inch. It is set before the size is applied, and the check after
    // the call makes sure that the unit has not been switched.
    Put<std::uint16_t>(776, 2);
    const std::int32_t size[2] = {c.width, c.length};
    ASSERT_EQ(wrapper_->ApplyUserDefinedSize(size), 0) << c.width;
    ASSERT_EQ(At<std::uint16_t>(776), 2) << c.width;
    std::int32_t width = -1, length = -1;
    Settings()->GetDmUserPaperSize(&width, &length);
    // The product is formed in 64 bits because a width above 21474836 would overflow 32. Adding
    // 127, half of 254, rounds to the nearest unit: 2100 gives 210127 / 254, which is 827.
    EXPECT_EQ(width, static_cast<std::int32_t>((std::int64_t{c.width} * 100 + 127) / 254)) << c.width;
    EXPECT_EQ(length, static_cast<std::int32_t>((std::int64_t{c.length} * 100 + 127) / 254)) << c.width;
  }
}
