// The user-interface language through the outside language module: its
// numbered questions, the language change, and the fitting of narrow texts.
#include <cstring>
#include <string>

#include "driver/settings/data.h"
#include "platform/code_page.h"

namespace {

using zel::drv::kEFail;
using zel::drv::kEInvalidArg;

constexpr std::uint16_t kAutomatic = 0x7FFF;

}  // namespace

namespace {

std::int32_t Ask(CNVLMW* module, std::int32_t question, void* out, std::uint32_t* size) {
  if (!module) return kEFail;
  if (!out || !size) return kEInvalidArg;
  return module->Query(1, &question, sizeof question, out, size);
}

}  // namespace

std::int32_t CData::LmwQueryKind1(void* out, std::uint32_t* size) {
  return Ask(Flnx().LanguageModule(), 1, out, size);
}

std::int32_t CData::LmwQueryKind2(std::uint16_t* out) {
  // sizeof does not evaluate out, so a null out gets as far as Ask, which refuses it because size
  // is then null too.
  std::uint32_t size = sizeof *out;
  return Ask(Flnx().LanguageModule(), 2, out, out ? &size : nullptr);
}

std::int32_t CData::LmwQueryKind3(std::uint16_t* out) {
  std::uint32_t size = sizeof *out;
  return Ask(Flnx().LanguageModule(), 3, out, out ? &size : nullptr);
}

std::int32_t CData::GetLmwLanguage(std::uint16_t* out) {
  std::uint32_t size = sizeof *out;
  return Ask(Flnx().LanguageModule(), 5, out, out ? &size : nullptr);
}

std::int32_t CData::IsLmwKind7Set(std::uint32_t* out) {
  if (out) *out = 0;
  std::uint32_t size = sizeof *out;
  const std::int32_t hr = Ask(Flnx().LanguageModule(), 7, out, out ? &size : nullptr);
  // A failed query may have written to out, so it is zeroed again; SetUiLanguage relies on this
  // and ignores the result.
  if (out && !zel::drv::Succeeded(hr)) *out = 0;
  return hr;
}

std::int32_t CData::LmwQueryKind8(void* out, std::uint32_t* size) {
  return Ask(Flnx().LanguageModule(), 8, out, size);
}

// Changes the module's language and, on success, the one in the settings. It stops at once when
// the current language cannot be read, which includes having no module.
std::int32_t CData::SetUiLanguage(std::uint16_t language, int way) {
  std::uint16_t current = 0;
  std::int32_t result = GetLmwLanguage(&current);
  if (!zel::drv::Succeeded(result)) return result;
  const bool automatic = language == kAutomatic;
  bool change = true;
  std::uint16_t value = language;
  std::uint32_t kind7 = 0;
  IsLmwKind7Set(&kind7);
  if (kind7 != 0 && way == 2) {
    std::uint16_t second = 0;
    const std::int32_t asked = LmwQueryKind2(&second);
    // Without a second answer the settings take the language read before the change, while the
    // module still gets the requested one.
    if (!zel::drv::Succeeded(asked)) {
      value = current;
    } else {
      if (language == second) return 0;
      // The stored language is left alone in two cases: second is automatic and an explicit
      // request equals the current language, or second is explicit and the request is automatic.
      change = !((second == kAutomatic && !automatic && language == current) ||
                 (second != kAutomatic && automatic));
      value = language;
    }
  } else {
    if (language == current) return 0;
  }

  CNVLMW* module = Flnx().LanguageModule();
  if (module) {
    if (way == 1)
      result = module->SetValue(language);
    else if (way == 2)
      result = module->ChangeLanguage(language);
  }
  SetBits292(0x10000, automatic ? 1 : 0);
  if (zel::drv::Succeeded(result) && change) {
    SetDmUiLanguage(value);
    if (TestBits908(0x2)) {
      ResetWatermarkDefaults();
      Set452(5);
    }
  }
  return result;
}

// Cuts text so that its ANSI bytes and the terminator fit in limit. With limit 5, "ABCDE" needs 6
// bytes; the running total reaches 5 at E, which becomes the terminator, leaving 4 + 1 bytes. Text
// without a terminator inside capacity is left untouched.
void CData::FitAnsiLength(char16_t* text, std::uint32_t capacity, std::uint32_t limit) {
  if (!text || capacity == 0) return;
  try {
    std::size_t length = 0;
    while (length < capacity && text[length]) ++length;
    if (length == capacity) return;
    const std::u16string_view whole(text, length);
    if (zel::AnsiByteCount(whole) + 1 <= limit) return;
    std::size_t total = 0;
    for (std::size_t i = 0; i < length;) {
      // A surrogate pair is measured and cut as one character, so the cut leaves no half pair
      // behind.
      const bool pair = i + 1 < length && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
                        text[i + 1] <= 0xDFFF;
      const std::size_t units = pair ? 2 : 1;
      total += zel::AnsiByteCount(whole.substr(i, units));
      if (total >= limit) {
        text[i] = 0;
        return;
      }
      i += units;
    }
  } catch (...) {
  }
}
