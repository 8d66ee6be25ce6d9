// The settings object's shorthands and forwarders, row by row.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/tools/model_data_builder.h"
#include "driver/tools/resource_script.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Drives one settings object over a small model built from a text script and an installed driver
// package. The object works on a 1208-byte record owned by the fixture, so setters are checked in
// the bytes and getters are fed through them. The model questions are answered from the script's
// rows, the remaining reads from the driver data file and the registry. Each test gets a new
// record and object, but the steps inside one test build on the words, stored values and keys that
// earlier steps left.
const char kModel[] =
    "dat 28 u32 = 0x30\n"
    "A: 0:s16=1 6:s16=3 8:u32=1\nA: 0:s16=2 6:s16=4 8:u32=1\nA: 0:s16=3 6:s16=7 8:u32=2\n"
    "C: 0:s16=30 6:s16=9 8:u32=1\n"
    "paper: 0:s16=9 4:s16=2\npaper: 0:s16=5 4:s16=1 20:u32=0x8 46:u8=7\n"
    "kind: 0:u32=1\n"
    "mode: 0:s16=5 4:s16=3 12:u32=1 24:u32=0x80\nmode: 0:s16=6 4:s16=4 12:u32=1\n";

class DataShorthandsTest : public ::testing::Test {
 protected:
  // Writes the model and data files before it creates the object, so they are in place for its
  // first read. A failed ASSERT here keeps the test body from running, so no test meets a null
  // data_.
  void SetUp() override {
    zel::drv::ModelDataFile file;
    std::string error;
    ASSERT_TRUE(zel::drv::BuildModelData(kModel, &file, &error)) << error;
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package_));
    zel::test::WriteFile(package_.folder / "QM8200.dat", std::string(file.bytes.begin(), file.bytes.end()));
    // Holds the entries that DriverDataFileReads asks for, including the awkward ones: a number
    // with a leading blank and a trailing letter, a word where a number is expected, and a path of
    // "Error".
    zel::test::WriteFile(package_.data_file,
                         "[User Mode Printer Driver Information]\nCfgFileI=QM8200.dat\nNVAUDF0164=NVAUDF64.so\n"
                         "STM3ModuleI64=NVSTM64.so\nMWModule=mw.so\nOutPutResouceNum=res/0042.bin\n"
                         "OutPutResource=out.res\nTuned=Error\n"
                         "[VersionInformation]\nDriverVersion=1.2.3.4\n[AvoidClip]\nLcid=0411,JP\n"
                         "[Numbers]\nPlain=42\nSigned= -7x\nWord=abc\n");
    data_.reset(CData::Create(record_.data(), package_.printer, u"Queue", u"QM-8200"));
    ASSERT_NE(data_, nullptr);
  }
  // Copies four bytes out instead of casting the pointer, which avoids alignment and aliasing
  // trouble. There is no range check: byte must be at most 1204.
  std::uint32_t Word(std::size_t byte) const {
    std::uint32_t v = 0;
    std::memcpy(&v, record_.data() + byte, 4);
    return v;
  }

  // Members are destroyed in reverse order: the object goes first, then the record it points into,
  // then the package and the root. Keep data_ last.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  // Written with parentheses because {1208, 0} would be read as a list of two bytes. The vector
  // must not be resized once the object holds its data pointer.
  std::vector<std::uint8_t> record_ = std::vector<std::uint8_t>(1208, 0);
  std::unique_ptr<CData> data_;
};

TEST_F(DataShorthandsTest, NamedBitsLandInTheirWords) {
  const struct {
    void (CData::*set)(int);
    std::size_t byte;
    std::uint32_t bit;
  } rows[] = {{&CData::SetSourceOption1, 472, 0x01}, {&CData::SetSourceOption2, 472, 0x02},
              {&CData::SetSourceOption8, 472, 0x08}, {&CData::SetRollOption2, 468, 0x02},
              {&CData::SetRollOption4, 468, 0x04},   {&CData::SetRollOption40, 468, 0x40},
              {&CData::SetRollOption20, 468, 0x20},  {&CData::SetPageFlag40, 456, 0x40},
              {&CData::SetDuplexKindBit4, 896, 0x04}, {&CData::SetFlag8OfWord944, 944, 0x08}};
  // Compares the whole word, not just the bit, so a setter that touches a neighbour fails. Four
  // rows share word 468, and each has to leave it at 0 for the next.
  for (const auto& row : rows) {
    (data_.get()->*row.set)(1);
    EXPECT_EQ(Word(row.byte), row.bit) << row.byte << " " << row.bit;
    (data_.get()->*row.set)(0);
    EXPECT_EQ(Word(row.byte), 0u) << row.byte << " " << row.bit;
  }
  const struct {
    int (CData::*test)();
    std::size_t byte;
    std::uint32_t bit;
  } tests[] = {{&CData::TestPageFlag40, 456, 0x40}, {&CData::TestPageFlag10, 456, 0x10},
               {&CData::TestPageFlag20, 456, 0x20}, {&CData::TestPageFlag80, 456, 0x80},
               {&CData::TestOption460Bit100, 460, 0x100}, {&CData::IsWatermarkOn, 908, 0x01},
               {&CData::IsFlag32OfWord436, 436, 0x20}};
  for (const auto& t : tests) {
    std::memcpy(record_.data() + t.byte, &t.bit, 4);
    EXPECT_EQ((data_.get()->*t.test)(), 1) << t.byte << " " << t.bit;
    // With all bits but the tested one set, a test using too wide a mask would still answer 1. For
    // 0x40 the word is 0xFFFFFFBF and the answer must be 0.
    const std::uint32_t others = ~t.bit;
    std::memcpy(record_.data() + t.byte, &others, 4);
    EXPECT_EQ((data_.get()->*t.test)(), 0) << t.byte << " " << t.bit;
    std::memset(record_.data() + t.byte, 0, 4);
  }
  // The answer is the exclusive or of bits 0x800 and 0x100: either alone gives 1, both together
  // (0x900) cancel out.
  const struct {
    std::uint32_t word;
    int swap;
  } swaps[] = {{0, 0}, {0x800, 1}, {0x100, 1}, {0x900, 0}};
  for (const auto& s : swaps) {
    data_->Set456(s.word);
    EXPECT_EQ(data_->TestColourMatchingSwap(), s.swap) << s.word;
  }

  // The inverted roll option clears 0x20 and 0x40 only when it changes.
  data_->Set468(0x60);
  // Bit 0x100 holds the inverse of the argument. From 0x60, argument 0 sets it and drops 0x60,
  // giving 0x100. From 0x160 it is already set, so nothing is touched. Argument 1 then clears it
  // along with 0x60, giving 0.
  data_->SetRollOptionInverted(0);
  EXPECT_EQ(Word(468), 0x100u);
  data_->Set468(0x160);
  data_->SetRollOptionInverted(0);
  EXPECT_EQ(Word(468), 0x160u);
  data_->SetRollOptionInverted(1);
  EXPECT_EQ(Word(468), 0u);
}

TEST_F(DataShorthandsTest, ValueShorthands) {
  // The two codes know only -4 to -1, while the poster test also accepts -5. That row therefore
  // has codes of 0 but still counts as a poster.
  const struct {
    std::int32_t layout;
    int code, code2, poster;
  } layouts[] = {{-4, 2, 1, 1}, {-3, 0x10, 4, 1}, {-2, 9, 3, 1}, {-1, 4, 2, 1}, {1, 0, 0, 0}, {-5, 0, 0, 1}};
  for (const auto& l : layouts) {
    data_->SetDmLayout(l.layout);
    EXPECT_EQ(data_->GetLayoutCode(), l.code) << l.layout;
    EXPECT_EQ(data_->GetLayoutCode2(), l.code2) << l.layout;
    EXPECT_EQ(data_->IsPosterLayout(), l.poster) << l.layout;
  }

  const struct {
    void (CData::*set)();
    std::int32_t state;
  } states[] = {{&CData::MarkPresetModified, 5}, {&CData::SetPresetStateNone, 0}, {&CData::SetPresetStateModel, 1},
                {&CData::SetPresetStateUcf, 2},   {&CData::SetPresetStateKind4, 4}, {&CData::SetPresetStateKind3, 3}};
  // Neighbouring rows differ in state, so a setter that did nothing would leave the previous value
  // and fail.
  for (const auto& s : states) {
    (data_.get()->*s.set)();
    EXPECT_EQ(data_->Get452(), s.state);
    EXPECT_EQ(data_->IsPresetStateNone(), s.state == 0 ? 1 : 0);
    EXPECT_EQ(data_->IsPresetStateModelOr4(), s.state == 1 || s.state == 4 ? 1 : 0);
    EXPECT_EQ(data_->IsPresetModified(), s.state == 5 ? 1 : 0);
    EXPECT_EQ(data_->IsPresetStateUcf(), s.state == 2 ? 1 : 0);
  }

  // Colour 1 gives 6, and 0x100 joins it only in some rows. ICM method 1 is not enough for that,
  // as the rows with 3, 9 or 10 in word 346 show. In these rows the class is 2 for 8 or 9 in word
  // 346 or 6 in word 344, 0 for 6 or 10 in word 346, and otherwise 1.
  const struct {
    std::int32_t colour;
    std::uint32_t w344, w346, icm;
    std::uint32_t bits;
    int cls;
  } colours[] = {{0, 0, 0, 1, 3, 1},     {2, 0, 0, 1, 6, 1},     {1, 0, 0, 1, 0x106, 1}, {1, 2, 6, 1, 0x106, 0},
                 {1, 2, 8, 2, 6, 2},     {1, 0, 9, 1, 6, 2},     {1, 6, 0, 1, 6, 2},     {1, 5, 0, 1, 6, 1},
                 {1, 0, 10, 1, 6, 0},    {1, 0, 3, 1, 6, 1}};
  for (const auto& c : colours) {
    data_->Set340(c.colour);
    data_->Set344(c.w344);
    data_->Set346(c.w346);
    // The qualified name calls the CDevMode version even if CData has a method of the same name.
    data_->CDevMode::SetDmICMMethod(c.icm);
    EXPECT_EQ(data_->GetColourOptionBits(), c.bits) << c.colour << " " << c.w344 << " " << c.w346;
    EXPECT_EQ(data_->GetColourModeClass(), c.cls) << c.colour << " " << c.w344 << " " << c.w346;
  }
  data_->Set346(8);
  EXPECT_EQ(data_->IsFeedMode689(), 1);
  data_->Set346(7);
  EXPECT_EQ(data_->IsFeedMode689(), 0);
  EXPECT_EQ(CData::IsTwo(2), 1);
  EXPECT_EQ(CData::OneOrTwoToTwo(1), 2);
  EXPECT_EQ(CData::OneOrTwoToTwo(3), 1);

  data_->SetDmPrintSettingId(0x8005);
  EXPECT_EQ(data_->GetPrintSettingIdLow(), 5u);
  data_->SetDmCollate(1);
  EXPECT_EQ(data_->IsCollateOn(), 1);
  data_->Set364(3);
  EXPECT_EQ(data_->HasValue364(), 1);

  // Channels 0 to 11 in their order; the value at 384 has none.
  const std::size_t bytes[] = {372, 374, 376, 378, 380, 382, 390, 392, 394, 386, 388, 396};
  // The slots do not ascend with the channel: channel 8 is at 394, channel 9 back at 386. Each
  // channel gets its own value, such as -106 for channel 6 at byte 390, so two swapped slots would
  // show.
  for (int ch = 0; ch < 12; ++ch) {
    data_->SetAdjustmentChannel(ch, -100 - ch);
    std::int16_t v = 0;
    std::memcpy(&v, record_.data() + bytes[ch], 2);
    EXPECT_EQ(v, -100 - ch) << ch;
    EXPECT_EQ(data_->GetAdjustmentChannel(ch), -100 - ch) << ch;
  }
  // Channels outside 0 to 11 are ignored on writing, proved by comparing the entire record, and
  // read as 0.
  const std::vector<std::uint8_t> before = record_;
  data_->SetAdjustmentChannel(12, 5);
  data_->SetAdjustmentChannel(-1, 5);
  EXPECT_EQ(record_, before);
  EXPECT_EQ(data_->GetAdjustmentChannel(12), 0);
}

TEST_F(DataShorthandsTest, ModelQuestions) {
  // Word 336 selects the rows whose mask at offset 8 (groups A and C) or 12 (modes) matches. A
  // quality found among them is returned unchanged, otherwise the first one that counts. With 1,
  // group A offers 3 and 4, so 7 becomes 3.
  data_->Set336(1);
  EXPECT_EQ(data_->ValidateGroupAQuality(4), 4);
  EXPECT_EQ(data_->ValidateGroupAQuality(7), 3) << "7 belongs to another paper kind";
  EXPECT_EQ(data_->ValidateGroupCQuality(9), 9);
  EXPECT_EQ(data_->ValidateGroupCQuality(3), 9);
  EXPECT_EQ(data_->ValidateModeQuality(5), 6) << "the hidden mode does not count";
  data_->SetAllModes(1);
  EXPECT_EQ(data_->ValidateModeQuality(5), 5);
  data_->SetAllModes(0);
  // No row has bit 8 in its mask, so there is no quality to fall back on and the answer is 0.
  data_->Set336(8);
  EXPECT_EQ(data_->ValidateGroupAQuality(4), 0);
  EXPECT_EQ(data_->ValidateModeQuality(6), 0);

  // Kind 1 has to be put back, since the current mode is looked up by kind and quality together.
  // Quality 6 is the second mode row, index 1.
  data_->Set336(1);
  data_->Set334(6);
  EXPECT_EQ(data_->GetLevelRecordIndex(), 4);
  EXPECT_EQ(data_->GetCurrentModeIndexAlias(), 1);

  // The second argument is a mask, not a value to equal: the word at offset 4 of paper 1 is 1, and
  // 1 & 3 is enough. Paper 0 holds 2, and 2 & 1 is nothing.
  EXPECT_EQ(data_->IsPaperOption(0, 2), 1);
  EXPECT_EQ(data_->IsPaperOption(0, 1), 0);
  EXPECT_EQ(data_->IsPaperOption(1, 3), 1);
  EXPECT_EQ(data_->PaperIndexHasId(5, 1), 1);
  EXPECT_EQ(data_->PaperIndexHasId(9, 1), 0);
  // The model has papers 0 and 1, so index 2 is the first one past them and means a user paper.
  data_->SetDmPaperIndex(2);
  EXPECT_EQ(data_->IsUserPaperInUse(), 1);
  data_->SetDmPaperIndex(1);
  EXPECT_EQ(data_->IsUserPaperInUse(), 0);

  data_->SetDmOutputPaper(5);
  EXPECT_EQ(data_->GetOutputPaperFlag(0x8), 1);
  EXPECT_EQ(data_->GetOutputPaperShading(), 7u);
  // No paper has id 77, so the flag reads as 0 and not as that of the paper set before.
  data_->SetDmOutputPaper(77);
  EXPECT_EQ(data_->GetOutputPaperFlag(0x8), 0);

  // Model defaults of values that are not stored: flag C 0x10 and 0x20.
  std::uint32_t cutter = 9;
  EXPECT_EQ(data_->GetCutterSetting(&cutter), 1);
  EXPECT_EQ(cutter, 1u);
  // A stored 0 must win over the model default of 1, so being stored is what counts, not being
  // nonzero.
  const std::uint32_t stored = 0;
  ASSERT_EQ(data_->Reg().WriteStoredValue(115, &stored, 4, 4), 0u);
  EXPECT_EQ(data_->GetCutterSetting(&cutter), 1);
  EXPECT_EQ(cutter, 0u);
  EXPECT_EQ(data_->HasModelFlagC20(), 1);
  EXPECT_EQ(data_->HasModelFlagB4000(), 0);

  EXPECT_EQ(data_->IsPmSettingOn(), 1) << "unreadable";
  ASSERT_EQ(data_->Reg().WriteStoredValue(185, &stored, 4, 4), 0u);
  EXPECT_EQ(data_->IsPmSettingOn(), 0);

  EXPECT_EQ(data_->GetSilentSetting(1), 0u);
  EXPECT_EQ(data_->SetSilentSetting(3), 1);
  EXPECT_EQ(data_->GetSilentSetting(2), 3u);
  EXPECT_EQ(data_->ResetSilentSetting(1), 1);
  EXPECT_EQ(data_->GetSilentSetting(1), 0u);
}

TEST_F(DataShorthandsTest, DriverDataFileReads) {
  char16_t buffer[260];
  EXPECT_EQ(data_->GetDriverVersion(buffer, 260), 1);
  EXPECT_EQ(std::u16string(buffer), u"1.2.3.4");
  EXPECT_EQ(data_->IsAvoidClipLcid(u"ja-JP"), 1);
  EXPECT_EQ(data_->IsAvoidClipLcid(u"1033"), 0);
  EXPECT_EQ(data_->IsAvoidClipLcid(u"0411"), 1);

  // The result counts the characters copied without the terminator: 13 for "ERROR_DEFAULT", 1 for
  // "x". A null default brings in the former text.
  EXPECT_EQ(data_->ReadIniString(u"VersionInformation", u"Missing", buffer, 260, nullptr, nullptr), 13u);
  EXPECT_EQ(std::u16string(buffer), u"ERROR_DEFAULT");
  EXPECT_EQ(data_->ReadIniString(u"VersionInformation", u"Missing", buffer, 260, u"x", nullptr), 1u);
  // Parsing skips the leading blank and stops at the first character that is no digit, so " -7x"
  // gives -7. "abc" gives 0, since the default of 5 is only for a missing key. A null last
  // argument means the driver's own data file.
  EXPECT_EQ(data_->ReadIniInt(u"Numbers", u"Plain", 5, nullptr), 42);
  EXPECT_EQ(data_->ReadIniInt(u"Numbers", u"Signed", 5, nullptr), -7);
  EXPECT_EQ(data_->ReadIniInt(u"Numbers", u"Word", 5, nullptr), 0);
  EXPECT_EQ(data_->ReadIniInt(u"Numbers", u"Missing", 5, nullptr), 5);
  const auto other = root_.path() / "other.ini";
  zel::test::WriteFile(other, "[Numbers]\nPlain=8\n");
  EXPECT_EQ(data_->ReadIniInt(u"Numbers", u"Plain", 5, zel::ToUtf16(other.string()).c_str()), 8);

  EXPECT_EQ(data_->GetDriverFilePath13(buffer, 260), 1);
  EXPECT_EQ(zel::PathFromU16(buffer), package_.folder / "mw.so");
  EXPECT_EQ(data_->GetDriverFilePath12(buffer, 260), 0);
  EXPECT_EQ(data_->GetDriverFilePathByKey(u"Tuned", buffer, 260), 0) << "\"Error\" counts as missing";
  EXPECT_EQ(data_->GetDriverIniValue53(buffer, 260), 1);
  EXPECT_EQ(std::u16string(buffer), u"NVSTM64.so") << "the raw value";
  // The number comes from the file name in "res/0042.bin" and is read as decimal, so the leading
  // zeros do not make it octal.
  EXPECT_EQ(data_->GetOutputResourceNumber(), 42);
  EXPECT_EQ(data_->GetOutputResourcePath(buffer, 260), 1);
  EXPECT_EQ(zel::PathFromU16(buffer), package_.folder / "out.res");

  // Forwarders answer what their targets answer.
  char16_t direct[260];
  ASSERT_EQ(data_->Flnx().GetDataFilePath(direct, 260), 1);
  EXPECT_EQ(data_->GetDataFilePath(buffer, 260), 1);
  EXPECT_EQ(std::u16string(buffer), std::u16string(direct));
  const std::uint32_t v = 0x1234;
  EXPECT_EQ(data_->WriteStoredValue(162, &v, 4, 4), 0u);
  std::uint32_t back = 0, size = 4;
  EXPECT_EQ(data_->ReadStoredValue(162, &back, &size, 0), 0u);
  EXPECT_EQ(back, v);
  EXPECT_EQ(data_->ReadStoredValue(999, &back, &size, 0), 2u);
  const std::uint32_t check = 7;
  EXPECT_EQ(data_->WriteNamedValue(nullptr, nullptr, 109, 4, &check, 4, 0), 0u);
  // Clearing back keeps the value of an earlier read from passing for a new one, and size is set
  // again to the buffer's capacity before the read.
  back = 0;
  size = 4;
  EXPECT_EQ(data_->ReadNamedValue(nullptr, nullptr, 109, &back, &size, 0), 0u);
  EXPECT_EQ(back, check);
  back = 0;
  size = 4;
  EXPECT_EQ(data_->ReadStoreValue(nullptr, nullptr, 109, &back, &size, 0), 0u) << "the first generation";
  EXPECT_EQ(back, check);
}

TEST_F(DataShorthandsTest, AgentKeysByKind) {
  const auto lm = zel::RegHive::LocalMachine;
  ASSERT_EQ(zel::RegCreateKey(lm, u"SOFTWARE\\NORVO\\Empty"), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegCreateKey(lm, u"SOFTWARE\\NORVO\\Tree\\Leaf"), zel::RegResult::Ok);
  EXPECT_EQ(data_->DeleteAgentValues(12, nullptr, 0), 2u);
  EXPECT_EQ(data_->DeleteAgentValues(100, nullptr, 0), 2u) << "kind 100 needs a key name";
  // The two calls differ for kind 100: DeleteAgentValues refuses a key that has subkeys, with 5,
  // and leaves it in place, while AgentLptOperation later removes the same key with its leaf. The
  // refusal has to be tested first, while the tree still exists.
  EXPECT_EQ(data_->DeleteAgentValues(100, u"SOFTWARE\\NORVO\\Tree", 0), 5u) << "not empty";
  EXPECT_TRUE(zel::RegKeyExists(lm, u"SOFTWARE\\NORVO\\Tree"));
  EXPECT_EQ(data_->DeleteAgentValues(100, u"SOFTWARE\\NORVO\\Empty", 0), 0u);
  EXPECT_FALSE(zel::RegKeyExists(lm, u"SOFTWARE\\NORVO\\Empty"));
  EXPECT_EQ(data_->AgentLptOperation(11, nullptr, 0), 2u);
  EXPECT_EQ(data_->AgentLptOperation(100, u"SOFTWARE\\NORVO\\Tree", 0), 0u);
  EXPECT_FALSE(zel::RegKeyExists(lm, u"SOFTWARE\\NORVO\\Tree"));
  EXPECT_EQ(data_->AgentLptOperation(8, nullptr, 0), 0u) << "the legacy agent keys answer 0";
  // The name passed to ReadCcmFlagValue is the level below CCM, and the value sits one fixed level
  // further down. "Other" has no such key, so its read must fail.
  const std::u16string ccm = u"SOFTWARE\\NORVO\\PRINTER\\CCM\\Paper\\XXXXXXXXXXXXXXXXXX";
  ASSERT_EQ(zel::RegCreateKey(lm, ccm), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(lm, ccm, u"Flag", zel::RegValue::DWord(3)), zel::RegResult::Ok);
  std::uint32_t flag = 0;
  EXPECT_EQ(data_->ReadCcmFlagValue(u"Paper", &flag), 0u);
  EXPECT_EQ(flag, 3u);
  EXPECT_NE(data_->ReadCcmFlagValue(u"Other", &flag), 0u);
  CData unbound(nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(unbound.DeleteAgentValues(5, nullptr, 0), 2u);
}

TEST_F(DataShorthandsTest, UiLanguageFromTheResourceModule) {
  // Starts from a value that neither step expects, so the fallback to 1033 is seen to be written.
  data_->SetDmUiLanguage(0x7FFF);
  data_->SetUiLanguageFromResources();
  EXPECT_EQ(data_->GetDmUiLanguage(), 1033u) << "no resource module";

  std::vector<std::uint8_t> bundle;
  std::string error;
  ASSERT_TRUE(zel::drv::CompileResourceScript("version 1.0.0.0 1041 932\nstring 1 \"x\"\n", package_.folder,
                                              &bundle, &error))
      << error;
  zel::test::WriteFile(package_.folder / "Lang.res", std::string(bundle.begin(), bundle.end()));
  // The object created in SetUp is kept, so this shows that the module entries are looked up at
  // the call and not just at creation. The language 1041 comes from the version line of the
  // compiled script.
  zel::test::WriteFile(package_.data_file,
                       "[User Mode Printer Driver Information]\nCfgFileI=QM8200.dat\nNVAUDF0164=NVAUDF64.so\n"
                       "UIRESModuleI64=Lang.res\nUIRES2ModuleI64=Lang.res\n");
  data_->SetUiLanguageFromResources();
  EXPECT_EQ(data_->GetDmUiLanguage(), 1041u);
}

}  // namespace
