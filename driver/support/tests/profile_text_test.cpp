// Driver ini values read with a default, over files on disk: the value
// follows the file as it is now, kept or not.
#include "driver/support/profile_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace {

class ProfileTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_ = root_.path() / "driver.ini";
    zel::test::WriteFile(ini_, "[Info]\nName=first\nWidth = 12\n[Other]\nName=other\n");
    path_ = zel::ToUtf16(ini_.string());
  }
  std::u16string Read(const std::u16string& file, const char16_t* section, const char16_t* key,
                      std::size_t capacity = 260) {
    return zel::drv::ProfileStringOr(file.c_str(), section, key, u"Error", capacity);
  }

  zel::test::TempRoot root_;
  std::filesystem::path ini_;
  std::u16string path_;
};

TEST_F(ProfileTextTest, NamesAndPathSpellingsFindTheSameValue) {
  std::u16string backslashed = path_;
  for (char16_t& c : backslashed)
    if (c == u'/') c = u'\\';
  struct Case {
    const std::u16string* file;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  } const cases[] = {
      {&path_, u"Info", u"Name", u"first"},       {&path_, u"INFO", u"nAME", u"first"},
      {&backslashed, u"info", u"name", u"first"}, {&path_, u"Info", u"Width", u"12"},
      {&path_, u"Other", u"Name", u"other"},      {&path_, u"Info", u"Missing", u"Error"},
      {&path_, u"Missing", u"Name", u"Error"},
  };
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases)
      EXPECT_EQ(Read(*c.file, c.section, c.key), c.value) << zel::ToUtf8(c.section) << "/" << zel::ToUtf8(c.key);
  EXPECT_EQ(Read(path_, u"Info", u"Name", 3), u"fi");
  EXPECT_EQ(Read(path_ + u".none", u"Info", u"Name"), u"Error");
  EXPECT_EQ(zel::drv::KeptProfileGet(ini_, u"info", u"NAME"), std::optional<std::u16string>(u"first"));
}

TEST_F(ProfileTextTest, ARewrittenFileIsReadAgainWhetherItWasKeptOrNot) {
  // Read while the file is fresh (not kept), then once it has settled
  // (kept), each time followed by a rewrite.
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"first");
  zel::test::WriteFile(ini_, "[Info]\nName=second\n");
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"second");
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"second");
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"second");
  zel::test::WriteFile(ini_, "[Info]\nName=third\nMore=1\n");
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"third");
  EXPECT_EQ(Read(path_, u"Info", u"More"), u"1");
  std::filesystem::remove(ini_);
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"Error");
}

}  // namespace
