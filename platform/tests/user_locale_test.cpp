#include "platform/user_locale.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

constexpr std::u16string_view kIntl = u"Control Panel\\International";

void Set(std::u16string_view name, std::u16string_view text) {
  ASSERT_EQ(RegCreateKey(RegHive::CurrentUser, kIntl), RegResult::Ok);
  ASSERT_EQ(RegSetValue(RegHive::CurrentUser, kIntl, name, RegValue::String(text)), RegResult::Ok);
}

TEST(UserLocale, DefaultsAreThoseOfAnEnUsInstallation) {
  test::TempRoot root;
  EXPECT_EQ(UserLocaleId(), 0x0409u);
  EXPECT_EQ(UserLanguageId(), 0x0409u);
  EXPECT_EQ(UserMeasureSystem(), 1);
  EXPECT_EQ(UserDateOrder(), 0);
  EXPECT_EQ(UserGeoId(), kGeoIdNotAvailable);
}

TEST(UserLocale, TheUsersValuesAreFollowed) {
  test::TempRoot root;
  const struct {
    const char16_t* name;
    const char16_t* text;
    int locale, measure, date;
  } cases[] = {
      {u"Locale", u"00000411", 0x0411, 1, 0},
      {u"iMeasure", u"0", 0x0411, 0, 0},
      {u"iDate", u"2", 0x0411, 0, 2},
      {u"iDate", u"1", 0x0411, 0, 1},
      {u"iDate", u"7", 0x0411, 0, 0},      // out of range: the default
      {u"iMeasure", u"x", 0x0411, 1, 0},   // not a number: the default
      {u"Locale", u"0000080c", 0x080c, 1, 0},
      {u"Locale", u"zz", 0x0409, 1, 0},
  };
  for (const auto& c : cases) {
    Set(c.name, c.text);
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(UserLocaleId(), static_cast<std::uint32_t>(c.locale));
    EXPECT_EQ(UserMeasureSystem(), c.measure);
    EXPECT_EQ(UserDateOrder(), c.date);
  }
}

}  // namespace
}  // namespace zel
