#pragma once
// The call into the language-selection module: its export
// DriverInstallExtensionW(module, 1, record, in/out language) answers 0
// when the user chose a language.
#include <cstdint>

namespace driverwizard {

struct LanguageDialogRecord {
  std::uint32_t one;
  std::uint32_t window;  // the main window's handle
  std::uint32_t current;
  const char16_t* source;
  std::uint32_t mode;
  std::uint32_t count;
  const std::uint32_t* languages;
  std::uint32_t text_count;  // 4: caption, title, label, button
  const char16_t* const* texts;
};

using DriverInstallExtensionFn = std::uint32_t (*)(void* module, std::uint32_t one, const LanguageDialogRecord* record,
                                                   std::uint32_t* language);

}  // namespace driverwizard
