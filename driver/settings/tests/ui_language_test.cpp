// The user-interface language through the language module double, and the
// fitting of narrow texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/tests/status_fixture.h"
#include "driver/support/hresult.h"

namespace {

using zel::test::StatusFixture;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;

// Drives the language setters of the settings object against a module double that is steered by an
// ini file and leaves a log. A test writes the ini first, puts marker values in the record, asks
// for a language and then compares the return value, the record's language word and the logged
// calls. The last test needs neither object nor module and checks how a text is cut to a byte
// limit.
class UiLanguageTest : public StatusFixture {
 protected:
  // Writing again replaces the whole text, so a section left out the second time, such as [Fail],
  // stops having effect.
  void Module(const std::string& text) { zel::test::WriteFile(root_.path() / "fixtures" / "LanguageModule.ini", text); }
  // rfind with position 0 can match at the start of the line alone, so a bare function name finds
  // the call whatever its arguments were.
  bool Called(const std::string& prefix) {
    for (const auto& line : LogLines("LanguageModule.log"))
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

TEST_F(UiLanguageTest, TheCurrentLanguageChangesNothing) {
  Module("[Module]\nLanguage=1033\n");
  // 7 is none of the languages asked for, so finding it afterwards shows that the record was not
  // even rewritten with an equal value.
  data_->SetDmUiLanguage(7);
  EXPECT_EQ(data_->SetUiLanguage(1033, 2), 0);
  EXPECT_EQ(data_->SetUiLanguage(1033, 1), 0);
  EXPECT_EQ(data_->GetDmUiLanguage(), 7);
  EXPECT_FALSE(Called("LMWChangeLanguage"));
  EXPECT_EQ(data_->TestBits292(0x10000), 0);
}

TEST_F(UiLanguageTest, AnotherLanguageChangesModuleAndRecord) {
  Module("[Module]\nLanguage=1033\n");
  EXPECT_EQ(data_->SetUiLanguage(1041, 2), kSOk);
  EXPECT_EQ(data_->GetDmUiLanguage(), 1041);
  EXPECT_TRUE(Called("LMWChangeLanguage 1041"));
  // Starts at 0 so that 1041 can come only from the module's answer.
  std::uint16_t now = 0;
  EXPECT_EQ(data_->GetLmwLanguage(&now), kSOk);
  EXPECT_EQ(now, 1041);
  // Way 1 starts the module again for the language.
  EXPECT_EQ(data_->SetUiLanguage(1031, 1), kSOk);
  EXPECT_TRUE(Called("LMWInitialize 1 language=1031"));
  EXPECT_EQ(data_->GetDmUiLanguage(), 1031);
}

TEST_F(UiLanguageTest, AutomaticChoiceSetsTheFlagEvenWhenTheModuleFails) {
  Module("[Module]\nLanguage=1033\n[Fail]\nLMWChangeLanguage=-1\n");
  data_->SetDmUiLanguage(1033);
  // The module's -1 comes back as a negative result, yet the automatic flag 0x10000 must be set by
  // then.
  EXPECT_LT(data_->SetUiLanguage(0x7FFF, 2), 0);
  EXPECT_EQ(data_->TestBits292(0x10000), 1);
  EXPECT_EQ(data_->GetDmUiLanguage(), 1033) << "the language word changes only on success";
  Module("[Module]\nLanguage=1033\n");
  EXPECT_EQ(data_->SetUiLanguage(0x7FFF, 2), kSOk);
  // The record keeps the automatic code itself, not the language the module ended up with.
  EXPECT_EQ(data_->GetDmUiLanguage(), 0x7FFF);
  // Naming a language ends the automatic choice, so the flag goes away again.
  EXPECT_EQ(data_->SetUiLanguage(1041, 2), kSOk);
  EXPECT_EQ(data_->TestBits292(0x10000), 0);
}

TEST_F(UiLanguageTest, SecondLanguageOfTheModule) {
  const struct {
    const char* second;
    std::uint16_t language;
    std::int32_t result;
    std::uint16_t record;  // 7: unchanged
  } cases[] = {
      {"1041", 1041, 0, 7},        // the module's second language already
      {"1041", 1033, kSOk, 1033},  // the current one, but not the second
      {"32767", 1033, kSOk, 7},    // automatic second, the current one asked
      {"1041", 0x7FFF, kSOk, 7},   // automatic asked while a second is set
      {"32767", 1031, kSOk, 1031},
  };
  for (const auto& c : cases) {
    // Key 2 gives the second language. With 1041 there, asking for 1041 leaves the record at 7,
    // while asking for the current 1033 now writes 1033.
    Module(std::string("[Module]\nLanguage=1033\n[Selector]\n7=1\n2=") + c.second + "\n");
    // Set on every turn, because the previous case or its closing reset may have written a
    // language here.
    data_->SetDmUiLanguage(7);
    EXPECT_EQ(data_->SetUiLanguage(c.language, 2), c.result) << c.second << " " << c.language;
    EXPECT_EQ(data_->GetDmUiLanguage(), c.record) << c.second << " " << c.language;
    data_->SetUiLanguage(1033, 2);  // back to the start for the next case
  }
}

TEST_F(UiLanguageTest, ChangeResetsAnActiveWatermark) {
  Module("[Module]\nLanguage=1033\n");
  data_->Set908(0x3);
  data_->Set904(4);
  data_->Set932(80);
  data_->Set452(1);
  // Asserted because the values below are reset by a change that succeeds; the module starts at
  // 1033, so 1041 is a real change.
  ASSERT_EQ(data_->SetUiLanguage(1041, 2), kSOk);
  EXPECT_EQ(data_->Get904(), 0);
  EXPECT_EQ(data_->Get932(), 50);
  EXPECT_EQ(data_->Get934(), 20);
  EXPECT_EQ(data_->Get908(), 0u);
  EXPECT_EQ(data_->Get452(), 5);
}

TEST_F(UiLanguageTest, QuestionsNeedTheirOutputs) {
  Module("[Module]\nLanguage=1036\n[Selector]\n3=12\n1=text\n");
  EXPECT_EQ(data_->GetLmwLanguage(nullptr), kEInvalidArg);
  EXPECT_EQ(data_->LmwQueryKind1(nullptr, nullptr), kEInvalidArg);
  std::uint16_t v = 0;
  EXPECT_EQ(data_->LmwQueryKind3(&v), kSOk);
  EXPECT_EQ(v, 12);
  char16_t text[16] = {};
  // The size is in bytes: 16 characters of two bytes make 32.
  std::uint32_t size = sizeof text;
  EXPECT_EQ(data_->LmwQueryKind1(text, &size), kSOk);
  EXPECT_EQ(std::u16string(text), u"text");
  // Starts at 5 so that the 0 must have been written by the failing call; this ini has no key 7 to
  // answer it.
  std::uint32_t flag = 5;
  EXPECT_LT(data_->IsLmwKind7Set(&flag), 0);
  EXPECT_EQ(flag, 0u) << "0 when the question fails";
}

// The limit has to leave room for the terminator: six bytes fit a limit of 7, but at 6 the last
// letter goes.
TEST(FitAnsiLength, CutsWhereTheBytesReachTheLimit) {
  const struct {
    std::u16string text;
    std::uint32_t limit;
    std::u16string expected;
  } cases[] = {
      {u"abcdef", 6, u"abcde"},  // exactly N bytes without the terminator
      {u"abcdef", 7, u"abcdef"},
      {u"abcdef", 3, u"ab"},
      {u"a\u00e9b", 3, u"a"},  // two bytes for the accented letter (UTF-8 code page)
      {u"", 1, u""},
  };
  for (const auto& c : cases) {
    // Zero filled, so the copied text is terminated without copying a terminator.
    char16_t buffer[16] = {};
    std::copy(c.text.begin(), c.text.end(), buffer);
    CData::FitAnsiLength(buffer, 16, c.limit);
    EXPECT_EQ(std::u16string(buffer), c.expected);
  }
  CData::FitAnsiLength(nullptr, 16, 1);
}

}  // namespace
