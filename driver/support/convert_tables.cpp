#include "driver/support/convert_tables.h"

#include <string>

#include "driver/support/profile_text.h"
#include "driver/support/safe_text.h"
#include "platform/private_profile.h"

namespace zel::drv {
namespace {

constexpr std::size_t kValueCapacity = 260;

struct Keyword {
  const char16_t* text;
  int code;
};

bool SameIgnoringCase(const std::u16string& a, const char16_t* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

// The section's value for the number, bounded as a 260-character read.
std::u16string ReadValue(const char16_t* section, int number, const char16_t* ini_path) {
  if (!ini_path) return {};
  try {
    const std::string digits = std::to_string(number);
    const std::u16string key(digits.begin(), digits.end());
    auto value = zel::drv::KeptProfileGet(PathFromU16(ini_path), section, key);
    if (!value) return {};
    if (value->size() > kValueCapacity - 1) value->resize(kValueCapacity - 1);
    return *value;
  } catch (...) {
    return {};
  }
}

int Convert(const std::u16string& value, const Keyword* keywords, std::size_t count, int missing) {
  for (std::size_t i = 0; i < count; ++i)
    if (SameIgnoringCase(value, keywords[i].text)) return keywords[i].code;
  if (value.empty()) return missing;
  return DecimalValue(value.c_str());
}

constexpr Keyword kMedia[] = {{u"Glossy", 0},    {u"Luster", 16},    {u"Matte", 32},
                              {u"US_Glossy", 48}, {u"US_Luster", 64}, {u"US_SemiMatte", 80}};
constexpr Keyword kSource[] = {{u"AutoBorder", 127}, {u"Auto4Trim", 127},  {u"UpperBorder", 0},
                               {u"Upper4Trim", 0},   {u"LowerBorder", 1}, {u"Lower4Trim", 1}};
constexpr Keyword kQuality[] = {{u"Normal", 1}, {u"HighQuality", 2}};

}  // namespace

int DecimalValue(const char16_t* text) {
  if (!text) return 0;
  while (*text == u' ' || (*text >= u'\t' && *text <= u'\r')) ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  std::int64_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    if (value > 0x80000000LL) value = 0x80000000LL;
  }
  if (negative) value = -value;
  if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  return static_cast<int>(value);
}

int ConvertPaperKind(int number, int* code, char16_t* buffer, int capacity, const char16_t* ini_path) {
  const std::u16string value = ReadValue(u"ZELMediaConvertInfo", number, ini_path);
  if (code) *code = Convert(value, kMedia, std::size(kMedia), -1);
  if (buffer && capacity >= 1) SafeCopyW(buffer, static_cast<std::size_t>(capacity), value.c_str());
  return 0;
}

int ConvertPaperSource(int number, int* code, const char16_t* ini_path) {
  const std::u16string value = ReadValue(u"ZELPaperSourceConvertInfo", number, ini_path);
  if (code) *code = Convert(value, kSource, std::size(kSource), 127);
  return 0;
}

int ConvertPrintQuality(int number, int* code, const char16_t* ini_path) {
  const std::u16string value = ReadValue(u"ZELQualityConvertInfo", number, ini_path);
  if (code) *code = Convert(value, kQuality, std::size(kQuality), 0);
  return 0;
}

}  // namespace zel::drv
