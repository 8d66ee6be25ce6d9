// Driver ini values read with a default, over files on disk: the value
// follows the file as it is now, kept or not.
#include "driver/support/profile_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/text.h"
#include "testsupport/settle_period.h"
#include "testsupport/memory_root.h"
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

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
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
  // Read while the file is fresh (not kept), then just below the settle
  // period (still not kept), then once it has settled (kept), each time
  // followed by a rewrite.
  const zel::test::ShortSettle settle;
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"first");
  zel::test::WriteFile(ini_, "[Info]\nName=second\n");
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"second");
  std::this_thread::sleep_for(settle.Past() / 3);
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"second");
  zel::test::WriteFile(ini_, "[Info]\nName=secund\n");
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"secund");
  std::this_thread::sleep_for(settle.Past());
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"secund");
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"secund");
  zel::test::WriteFile(ini_, "[Info]\nName=third\nMore=1\n");
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"third");
  EXPECT_EQ(Read(path_, u"Info", u"More"), u"1");
  std::filesystem::remove(ini_);
  EXPECT_EQ(Read(path_, u"Info", u"Name"), u"Error");
}

TEST_F(ProfileTextTest, QuickRewritesBackAndForthAreEachReadAsTheyAre) {
  // Fresh files rewritten at once, with bytes of the same size that come
  // back again, and a second file with the same bytes as the first.
  const std::filesystem::path twin = root_.path() / "twin.ini";
  const std::u16string twin_path = zel::ToUtf16(twin.string());
  struct Case {
    const char* bytes;
    const char16_t* name;
  } const cases[] = {
      {"[Info]\nName=aaaa\n", u"aaaa"}, {"[Info]\nName=bbbb\n", u"bbbb"}, {"[Info]\nName=aaaa\n", u"aaaa"},
      {"[Info]\nNeme=aaaa\n", u"Error"}, {"[Info]\nName=bbbb\n", u"bbbb"}, {"[Info]\nName=cc\n", u"cc"},
  };
  for (const auto& c : cases) {
    zel::test::WriteFile(ini_, c.bytes);
    EXPECT_EQ(Read(path_, u"Info", u"Name"), c.name) << c.bytes;
    EXPECT_EQ(Read(path_, u"Info", u"Name"), c.name) << c.bytes;
    zel::test::WriteFile(twin, c.bytes);
    EXPECT_EQ(Read(twin_path, u"Info", u"Name"), c.name) << c.bytes;
    EXPECT_EQ(Read(path_, u"INFO", u"NAME"), c.name) << c.bytes;
  }
}

}  // namespace
