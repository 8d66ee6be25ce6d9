#include "platform/locale_names.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

TEST(LocaleNames, ShippedLanguagesHaveTheirCodesOthersAreEnUs) {
  const struct {
    std::uint32_t lcid;
    const char16_t* language;
    const char16_t* country;
  } cases[] = {{0x0409, u"en", u"US"}, {0x0407, u"de", u"DE"}, {0x0411, u"ja", u"JP"}, {0x040C, u"fr", u"FR"},
               {0x0404, u"zh", u"TW"}, {0x0804, u"zh", u"CN"}, {0x0412, u"ko", u"KR"}, {0x041F, u"tr", u"TR"},
               {0x0419, u"en", u"US"}, {0, u"en", u"US"}};
  for (const auto& c : cases) {
    const LocaleIsoNames n = IsoNamesOfLocale(c.lcid);
    EXPECT_EQ(n.language, c.language) << c.lcid;
    EXPECT_EQ(n.country, c.country) << c.lcid;
  }
}

TEST(LocaleNames, TheUsersLocaleIsRead) {
  test::TempRoot root;
  EXPECT_EQ(UserLocaleIsoNames().language, u"en");
  const std::u16string_view intl = u"Control Panel\\International";
  ASSERT_EQ(RegCreateKey(RegHive::CurrentUser, intl), RegResult::Ok);
  ASSERT_EQ(RegSetValue(RegHive::CurrentUser, intl, u"Locale", RegValue::String(u"00000407")), RegResult::Ok);
  EXPECT_EQ(UserLocaleIsoNames().language, u"de");
  EXPECT_EQ(UserLocaleIsoNames().country, u"DE");
}

}  // namespace
}  // namespace zel
