// The wrapper object: building and releasing, records in and out in both
// forms, the checks of an incoming record, the start tag.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/settingsapi/wrapper/tests/wrapper_fixture.h"

namespace {

using wraptest::WrapperTest;
using zel::drv::ReadField;
using zel::drv::WriteField;

// Checks the life of a wrapper object and the ways a record or a language enters and leaves it.
// Init must succeed before the other operations work, and a second Init is refused until Release.
// An import can release and rebuild the object, so several tests change a setting first and then
// check which record survived. Tests that need special languages or a broken package write those
// files before the step that loads them. Offsets are those of the DEVMODE structure: the private
// part starts at 220 in the wide form and at 156 in the ANSI form.
class WrapperObject : public WrapperTest {};

TEST_F(WrapperObject, InitNeedsOneSourceAndOneForm) {
  // The model must exist before Init. It is built directly here because Bind would also create and
  // initialise the fixture's own wrapper.
  ASSERT_NE(Object(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model")), nullptr);
  std::vector<std::uint8_t> wide(1208, 0), ansi(1144, 0);
  CDataWrapperForPic w;
  EXPECT_EQ(w.Init(wide.data(), ansi.data(), package_.printer, 0), 5) << "both forms";
  EXPECT_EQ(w.Init(nullptr, nullptr, 0, 0), 5) << "nothing at all";
  // A refused Init leaves no half-built object behind, so the next Init can succeed without a
  // Release.
  EXPECT_EQ(w.Settings(), nullptr);
  ASSERT_EQ(w.Init(nullptr, nullptr, package_.printer, 0), 0);
  EXPECT_NE(w.Settings(), nullptr);
  EXPECT_NE(w.TextModule(), nullptr);
  EXPECT_NE(w.TextModule()->Module(), nullptr);
  EXPECT_EQ(w.DevModeCopy(), nullptr) << "built from the printer alone";
  // Initialising twice is refused with 11, and the object must be released before it can be built
  // again.
  EXPECT_EQ(w.Init(nullptr, nullptr, package_.printer, 0), 11) << "built already";
  EXPECT_EQ(w.Release(), 0);
  EXPECT_EQ(w.Settings(), nullptr);
  EXPECT_EQ(w.TextModule(), nullptr);
  ASSERT_EQ(w.Init(nullptr, nullptr, package_.printer, 0), 0) << "built again after the release";
}

// The wrapper here never had an Init call. Each operation must notice that before it uses the
// settings object, and 8 is the code kept for this state.
TEST_F(WrapperObject, EveryOperationWithoutSettingsObjectAnswers8) {
  CDataWrapperForPic w;
  std::int32_t v = 0;
  std::uint32_t size = 0;
  CDataWrapperForPic::IntList list;
  std::u16string text;
  std::uint8_t block[520] = {};
  EXPECT_EQ(w.GetItem(6, &v, nullptr, 0, 0), 8);
  // GetItem sets its output to -1 even when it fails, so a caller never reads its own old value
  // back.
  EXPECT_EQ(v, -1);
  EXPECT_EQ(w.GetValueList(6, &list, nullptr, 0), 8);
  EXPECT_EQ(w.SetItem(6, 1, 0, 0), 8);
  EXPECT_EQ(w.ExportDevModeW(nullptr, &size, 1), 8);
  EXPECT_EQ(w.ImportDevModeW(block, 0), 8);
  EXPECT_EQ(w.SetStartTag(1), 8);
  EXPECT_EQ(w.ClearStartTag(), 8);
  EXPECT_EQ(w.GetStringW(7, &text, 1), 8);
  EXPECT_EQ(w.SetTextBlockW(block), 8);
  EXPECT_EQ(w.GetBidiModuleW(&text), 8);
  EXPECT_EQ(w.GetUnsupportedFileW(&text), 8);
  EXPECT_EQ(w.MergeCurrentDevMode(), 8);
  EXPECT_EQ(w.RestoreAutoFlag(1), 8);
}

TEST_F(WrapperObject, ExportSizesAndForms) {
  BindStaged();
  std::uint32_t wide_size = 0, ansi_size = 0;
  // A null buffer turns the export into a size query; the real export follows with buffers of the
  // reported sizes.
  ASSERT_EQ(wrapper_->ExportDevModeW(nullptr, &wide_size, 1), 0);
  ASSERT_EQ(wrapper_->ExportDevModeA(nullptr, &ansi_size, 1), 0);
  EXPECT_EQ(wide_size, 220u + 988u);
  // The public part shrinks from 220 to 156 because the device name and form name, 32 characters
  // each, take one byte less per character. The private part keeps its 988 bytes.
  EXPECT_EQ(ansi_size, 156u + 988u);
  std::vector<std::uint8_t> wide(wide_size), ansi(ansi_size);
  ASSERT_EQ(wrapper_->ExportDevModeW(wide.data(), &wide_size, 1), 0);
  ASSERT_EQ(wrapper_->ExportDevModeA(ansi.data(), &ansi_size, 1), 0);
  EXPECT_EQ(std::memcmp(wide.data(), Record(), 1208), 0);
  // Fields between the two names lie 32 bytes lower in the ANSI form, so dmSize moves from 68 to
  // 36.
  EXPECT_EQ(ReadField<std::uint16_t>(ansi.data(), 36), 156) << "dmSize of the ANSI form";
  EXPECT_EQ(ReadField<std::uint16_t>(ansi.data(), 38), 988) << "dmDriverExtra";
  EXPECT_EQ(std::memcmp(ansi.data() + 32, wide.data() + 64, 4), 0) << "dmSpecVersion, dmDriverVersion";
  EXPECT_EQ(std::memcmp(ansi.data() + 40, wide.data() + 72, 30), 0) << "dmFields to dmCollate";
  // Past the form name the shift grows to 64 bytes: 166 becomes 102, and the private part moves
  // from 220 to 156.
  EXPECT_EQ(std::memcmp(ansi.data() + 102, wide.data() + 166, 54), 0) << "dmLogPixels to dmPanningHeight";
  EXPECT_EQ(std::memcmp(ansi.data() + 156, wide.data() + 220, 988), 0) << "the private part";
  EXPECT_STREQ(reinterpret_cast<const char*>(ansi.data()), "Queue") << "device name";
}

TEST_F(WrapperObject, DeviceNameOf32CharactersFillsTheAnsiField) {
  BindStaged();
  const std::u16string name(32, u'P');
  // The 64 bytes fill the whole wide name field and leave no terminator in it, which is the edge
  // case for the conversion.
  std::memcpy(Record(), name.data(), 64);
  // The 0xEE fill would show through in any name byte that the export leaves unwritten.
  std::vector<std::uint8_t> ansi(1144, 0xEE);
  std::uint32_t size = 0;
  ASSERT_EQ(wrapper_->ExportDevModeA(ansi.data(), &size, 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ansi.data()), 32), std::string(32, 'P'));
  EXPECT_EQ(ReadField<std::uint16_t>(ansi.data(), 32), ReadField<std::uint16_t>(Record(), 64))
      << "no terminator: dmSpecVersion follows at once";
}

TEST_F(WrapperObject, CheckDevModeComparesVersionSizeAndName) {
  BindStaged();
  std::vector<std::uint8_t> given(Record(), Record() + 1208);
  EXPECT_EQ(wrapper_->CheckDevMode(given.data(), nullptr, 1), 0);
  EXPECT_EQ(wrapper_->CheckDevMode(given.data(), given.data(), 1), 5) << "both forms";
  EXPECT_EQ(wrapper_->CheckDevMode(nullptr, nullptr, 1), 5) << "no form";
  // A prefix of the current name passes: the comparison stops at the end
  // of either name.
  std::vector<std::uint8_t> prefix = given;
  // Byte 6 is the fourth character, so "Queue" becomes "Que", which still agrees up to its end.
  WriteField<char16_t>(prefix.data(), 6, 0);
  EXPECT_EQ(wrapper_->CheckDevMode(prefix.data(), nullptr, 1), 0);
  std::vector<std::uint8_t> other = given;
  WriteField<char16_t>(other.data(), 0, u'X');
  EXPECT_EQ(wrapper_->CheckDevMode(other.data(), nullptr, 1), 5);
  // The third argument switches the name comparison on. The version and size checks below run with
  // it off, so their refusals cannot come from the name.
  EXPECT_EQ(wrapper_->CheckDevMode(other.data(), nullptr, 0), 0) << "without the name check";
  std::vector<std::uint8_t> version = given;
  // Offset 66 is dmDriverVersion; a difference of one is enough for a refusal.
  WriteField<std::uint16_t>(version.data(), 66, ReadField<std::uint16_t>(given.data(), 66) + 1);
  EXPECT_EQ(wrapper_->CheckDevMode(version.data(), nullptr, 0), 5);
  std::vector<std::uint8_t> extra = given;
  // Offset 70 is dmDriverExtra. A private part of 900 bytes instead of 988 does not fit this
  // driver's record.
  WriteField<std::uint16_t>(extra.data(), 70, 900);
  EXPECT_EQ(wrapper_->CheckDevMode(extra.data(), nullptr, 0), 5);
}

TEST_F(WrapperObject, ImportTakesTheRecordAndARefusalKeepsTheOldOne) {
  BindStaged();
  std::uint32_t size = 0;
  ASSERT_EQ(wrapper_->ExportDevModeW(nullptr, &size, 1), 0);
  std::vector<std::uint8_t> given(size);
  ASSERT_EQ(wrapper_->ExportDevModeW(given.data(), &size, 1), 0);
  // Three copies asked for through dmFields.
  WriteField<std::int16_t>(given.data(), 86, 3);
  // Bit 0x100 of dmFields is DM_COPIES, which marks dmCopies at offset 86 as set by the caller.
  WriteField<std::uint32_t>(given.data(), 72, ReadField<std::uint32_t>(given.data(), 72) | 0x100);
  ASSERT_EQ(wrapper_->ImportDevModeW(given.data(), 1), 0);
  EXPECT_EQ(Item(6), 3);
  ASSERT_NE(wrapper_->DevModeCopy(), nullptr) << "built from the merged record";
  // The application's next setting, then a refused record.
  ASSERT_EQ(wrapper_->SetItem(6, 42, 0, 0), 0);
  std::vector<std::uint8_t> refused = given;
  WriteField<std::uint16_t>(refused.data(), 70, 900);
  EXPECT_EQ(wrapper_->ImportDevModeW(refused.data(), 1), 5);
  EXPECT_EQ(Item(6), 42) << "a refused check changes nothing";
  EXPECT_EQ(wrapper_->ImportDevModeW(nullptr, 1), 5);
}

TEST_F(WrapperObject, AnsiImportRoundTrip) {
  BindStaged();
  std::uint32_t size = 0;
  ASSERT_EQ(wrapper_->ExportDevModeA(nullptr, &size, 1), 0);
  std::vector<std::uint8_t> ansi(size);
  ASSERT_EQ(wrapper_->ExportDevModeA(ansi.data(), &size, 1), 0);
  // In the ANSI form dmCopies lies at 86 - 32 = 54 and dmFields at 72 - 32 = 40.
  WriteField<std::int16_t>(ansi.data(), 54, 9999);  // dmCopies of the ANSI form
  WriteField<std::uint32_t>(ansi.data(), 40, ReadField<std::uint32_t>(ansi.data(), 40) | 0x100);
  ASSERT_EQ(wrapper_->ImportDevModeA(ansi.data(), 1), 0);
  EXPECT_EQ(Item(6), 9999);
  // Offset 34 is dmDriverVersion in the ANSI form, so the version check covers both forms.
  WriteField<std::uint16_t>(ansi.data(), 34, ReadField<std::uint16_t>(ansi.data(), 34) + 1);
  EXPECT_EQ(wrapper_->ImportDevModeA(ansi.data(), 1), 5) << "another dmDriverVersion";
  EXPECT_EQ(Item(6), 9999);
}

TEST_F(WrapperObject, StartTags) {
  BindStaged();
  const struct {
    std::int32_t kind;
    std::uint32_t tag;
  } cases[] = {{1, 0x4E564253}, {2, 0x4E564144}, {3, 0x4E565554}, {4, 0x4E564157}};
  for (const auto& c : cases) {
    ASSERT_EQ(wrapper_->SetStartTag(c.kind), 0) << c.kind;
    EXPECT_EQ(At<std::uint32_t>(952), c.tag) << c.kind;
    // "NVBS": the first letter in the highest byte.
    EXPECT_EQ(Record()[955], static_cast<std::uint8_t>(c.tag >> 24));
  }
  // These cases rely on the tag that the last case of the loop above left in the record. A refused
  // kind must neither clear nor replace it.
  for (std::int32_t kind : {0, 5, -1}) {
    EXPECT_EQ(wrapper_->SetStartTag(kind), 5) << kind;
    EXPECT_EQ(At<std::uint32_t>(952), 0x4E564157u) << "byte 952 as it was";
  }
  ASSERT_EQ(wrapper_->ClearStartTag(), 0);
  EXPECT_EQ(At<std::uint32_t>(952), 0u);
}

}  // namespace

namespace {

// A record refused after the wrapper was released (here: the rebuild from
// the printer cannot load the text module) leaves the application's
// settings in place, not the printer's.
TEST_F(WrapperObject, ImportFailingAfterTheReleaseKeepsTheHeldRecord) {
  BindStaged();
  // The copies are changed only in memory. If the recovery rebuilt the settings from the printer,
  // 42 would be lost.
  ASSERT_EQ(wrapper_->SetItem(6, 42, 0, 0), 0);
  std::uint32_t size = 0;
  ASSERT_EQ(wrapper_->ExportDevModeW(nullptr, &size, 1), 0);
  std::vector<std::uint8_t> given(size);
  ASSERT_EQ(wrapper_->ExportDevModeW(given.data(), &size, 1), 0);
  // The given record asks for 3 copies, so the final check can tell the held record from the
  // incoming one.
  WriteField<std::int16_t>(given.data(), 86, 3);
  std::string lines = zel::test::ReadFile(package_.data_file);
  const std::string key = "UIRESModuleI64=DriverUiText64.res";
  ASSERT_NE(lines.find(key), std::string::npos);
  lines.replace(lines.find(key), key.size(), "UIRESModuleI64=Missing64.res");
  // This must happen after the bind, which needs the module to load. The new name takes effect
  // only when the import rebuilds the wrapper.
  zel::test::WriteFile(package_.data_file, lines);
  // The code 9 tells the failed load of the text module apart from a refused record, which answers
  // 5.
  EXPECT_EQ(wrapper_->ImportDevModeW(given.data(), 1), 9);
  ASSERT_NE(wrapper_->Settings(), nullptr);
  EXPECT_EQ(Item(6), 42) << "rebuilt from the record it held";
}

}  // namespace

namespace {

TEST_F(WrapperObject, LanguageMatchByPrimaryLanguage) {
  // The module offers English (United States) and Japanese; its default is
  // French.
  zel::test::WriteFile(root_.path() / "fixtures" / "LanguageModule.ini",
                       "[Module]\nLanguage=1033\n[Selector]\n1=\xD0\x89\xD0\x91\n3=1036\n");
  // The bind comes after the module description is written, because it is the bind that loads the
  // text module.
  BindStaged();
  const struct {
    std::int32_t wanted, match;
  } cases[] = {
      {0x0409, 0x0409},  // offered
      {0x0809, 0x0409},  // English (United Kingdom): the first English offered
      {0x0411, 0x0411},
      {0x0407, 1036},    // German: none, the module's default
  };
  // The primary language is the low ten bits of the identifier: 0x0809 and 0x0409 both give 0x09
  // and so match. 0x0407 gives 0x07, which neither offered language has, so the answer is the
  // default 1036.
  for (const auto& c : cases) {
    std::int32_t match = 0;
    ASSERT_EQ(wrapper_->MatchUiLanguage(&match, c.wanted), 0);
    EXPECT_EQ(match, c.match) << c.wanted;
  }
}

TEST_F(WrapperObject, ApplyingALanguageWithAWatermarkResetsItWhenTheMatchDiffers) {
  zel::test::WriteFile(root_.path() / "fixtures" / "LanguageModule.ini",
                       "[Module]\nLanguage=1033\n[Selector]\n1=\xD0\x89\xD0\x91\n3=1036\n");
  BindStaged();
  Put<std::uint16_t>(222, 0x0409);
  Put<std::uint32_t>(908, 1);
  // The value 0 at offset 452 differs from the default 5, so a reset of the watermark can be seen.
  Put<std::int16_t>(452, 0);
  // The decision compares the matched languages, not the identifiers: 0x0409 and 0x0809 both
  // resolve to 0x0409. The record still stores the identifier that was asked for.
  ASSERT_EQ(wrapper_->ApplyUiLanguage(0x0809), 0);
  EXPECT_EQ(At<std::uint16_t>(222), 0x0809);
  EXPECT_EQ(At<std::int16_t>(452), 0) << "both match English: the watermark stays";
  // 0x0411 is offered itself and matches another language than English, so the watermark fields go
  // back to their defaults.
  ASSERT_EQ(wrapper_->ApplyUiLanguage(0x0411), 0);
  EXPECT_EQ(At<std::uint16_t>(222), 0x0411);
  EXPECT_EQ(At<std::int16_t>(452), 5) << "another language: the watermark's defaults";
}

}  // namespace

namespace {

TEST_F(WrapperObject, ResetTakesTheInstallDefaultsAndKeepsTwoFlags) {
  BindStaged();
  std::uint32_t size = 0;
  std::vector<std::uint8_t> given(1208);
  ASSERT_EQ(wrapper_->ExportDevModeW(given.data(), &size, 1), 0);
  WriteField<std::int16_t>(given.data(), 86, 7);
  // Bit 0x4000 at offset 456 is one of the flags that a reset must carry over from the given
  // record.
  WriteField<std::uint32_t>(given.data(), 456, ReadField<std::uint32_t>(given.data(), 456) | 0x4000);
  ASSERT_EQ(wrapper_->Release(), 0);
  // The last argument 0 keeps the given record as it is; with 1, further down, the same record is
  // replaced by the install defaults. The Release before each call is needed because a built
  // wrapper refuses Init.
  ASSERT_EQ(wrapper_->Init(given.data(), nullptr, package_.printer, 0), 0);
  EXPECT_EQ(Item(6), 7) << "built from the record";
  ASSERT_NE(wrapper_->DevModeCopy(), nullptr);
  ASSERT_EQ(wrapper_->Release(), 0);
  ASSERT_EQ(wrapper_->Init(given.data(), nullptr, package_.printer, 1), 0);
  EXPECT_EQ(Item(6), 1) << "the install defaults";
  EXPECT_EQ(Settings()->TestBits456(0x4000), 1) << "kept over the defaults";
  // The start value 9 proves that the 0 was read from the store, and bytes gives the size of the
  // buffer.
  std::uint32_t stored = 9, bytes = 4;
  ASSERT_EQ(Settings()->ReadStoredValue(266, &stored, &bytes, 0), 0u);
  EXPECT_EQ(stored, 0u) << "stored value 266 reset";
}

TEST_F(WrapperObject, ChangingTheLanguageReloadsTheTextModule) {
  zel::test::WriteFile(root_.path() / "fixtures" / "LanguageModule.ini",
                       "[Module]\nLanguage=1033\n[Selector]\n1=\xD0\x89\xD0\x91\n3=1033\n");
  BindStaged();
  std::int32_t changed = 0;
  // 0x0809 resolves to the offered 0x0409, which is already in use, so the call succeeds, reports
  // no change and leaves the current language at 0x0409.
  ASSERT_EQ(wrapper_->ChangeUiLanguage(&changed, 0x0809), 0);
  EXPECT_EQ(changed, 0) << "English is the current language already";
  EXPECT_EQ(wrapper_->UiLanguage(), 0x0409);
  ASSERT_EQ(wrapper_->ChangeUiLanguage(&changed, 0x0411), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(wrapper_->UiLanguage(), 0x0411);
  // The change replaces the text module, so a lookup must still work through the new one. A
  // pointer from TextModule taken before the change should not be kept across it.
  ASSERT_NE(wrapper_->TextModule(), nullptr);
  std::u16string text;
  ASSERT_EQ(wrapper_->GetStringW(7, &text, 1), 0);
  EXPECT_EQ(text, u"Color");
}

}  // namespace
