#include "common/registry_string.h"

#include <cstring>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "platform/byte_view.h"
#include "platform/registry.h"
#include "platform/text.h"

using namespace zel;

namespace {

std::u16string_view View(const char16_t* s) { return std::u16string_view(s, U16Len(s)); }

}  // namespace

int ZELUtilWriteRegistryString(const char16_t* key, const char16_t* name, const char16_t* text,
                               std::uint32_t /*access_flags: one registry view*/) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK((key != nullptr) && (name != nullptr) && (text != nullptr), ZELERROR_PARAMETER);
    ZEL_CHECK(RegKeyExists(RegHive::LocalMachine, View(key)), kErrRegistryKey);
    RegResult r = RegSetValue(RegHive::LocalMachine, View(key), View(name),
                              RegValue::String(View(text)));
    ZEL_CHECK(r != RegResult::NoKey, kErrRegistryKey);
    ZEL_CHECK(r == RegResult::Ok, kErrRegistryWrite);
    return ZELERROR_NO_ERROR;
  });
}

int ZELUtilReadRegistryString(const char16_t* key, const char16_t* name, char16_t* output,
                              std::uint32_t /*access_flags: one registry view*/) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK((key != nullptr) && (name != nullptr), ZELERROR_PARAMETER);
    ZEL_CHECK(output != nullptr, ZELERROR_PARAMETER);
    std::memset(output, 0, kZELRegistryStringChars * sizeof(char16_t));
    RegValue v;
    RegResult r = RegGetValue(RegHive::LocalMachine, View(key), View(name), &v);
    ZEL_CHECK(r != RegResult::NoKey && r != RegResult::Failed, kErrRegistryKey);
    ZEL_CHECK(r == RegResult::Ok, kErrRegistryValue);
    ZEL_CHECK(v.data.size() <= kZELRegistryStringChars * sizeof(char16_t), kErrRegistryValue);
    // Only a string value is text; it is read up to its terminator and must
    // leave room for one in the buffer.
    ZEL_CHECK(v.type == RegType::String, kErrRegistryValue);
    std::u16string text;
    const ByteView data(v.data.data(), v.data.size());
    for (std::size_t i = 0; i + 1 < v.data.size(); i += 2) {
      const auto c = static_cast<char16_t>(data.U16At(i));
      if (c == 0) break;
      text.push_back(c);
    }
    ZEL_CHECK(text.size() < static_cast<std::size_t>(kZELRegistryStringChars), kErrRegistryValue);
    U16Copy(output, kZELRegistryStringChars, text);
    return ZELERROR_NO_ERROR;
  });
}
