// A language-selection module of our own for the setup (the real one lies
// outside the suite). It answers the language of
// <root>/fixtures/LanguageDialog.ini ([Dialog] Language, a number; without
// it the current language stays, [Dialog] Fail gives the answer code) and
// logs every call to <root>/fixtures/LanguageDialog.log, one line a call.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"
#include "setup/driverwizard/install/language_dialog.h"

namespace {

std::filesystem::path FixtureFolder() { return zel::MachineRoot() / "fixtures"; }

std::optional<std::u16string> Fixture(const std::u16string& key) {
  try {
    return zel::ProfileGet(FixtureFolder() / "LanguageDialog.ini", u"Dialog", key);
  } catch (...) {
    return std::nullopt;
  }
}

std::string Text(const char16_t* s) { return s ? zel::ToUtf8(s) : std::string("(null)"); }

void Log(const std::string& line) {
  try {
    zel::EnsureFolder(FixtureFolder());
    std::ofstream log(FixtureFolder() / "LanguageDialog.log", std::ios::app);
    log << line << '\n';
  } catch (...) {
  }
}

std::uint32_t Number(const std::u16string& text) {
  const std::string t = zel::ToUtf8(text);
  try {
    return static_cast<std::uint32_t>(std::stoul(t, nullptr, 0));
  } catch (...) {
    return 0;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t DriverInstallExtensionW(
    void*, std::uint32_t one, const driverwizard::LanguageDialogRecord* record, std::uint32_t* language) {
  std::string line = "DriverInstallExtensionW " + std::to_string(one);
  if (record != nullptr) {
    line += " current=" + std::to_string(record->current) + " source=" + Text(record->source) +
            " mode=" + std::to_string(record->mode) + " languages=";
    for (std::uint32_t i = 0; i < record->count && record->languages; ++i)
      line += (i ? "," : "") + std::to_string(record->languages[i]);
    line += " texts=";
    for (std::uint32_t i = 0; i < record->text_count && record->texts; ++i)
      line += (i ? "|" : "") + Text(record->texts[i]);
  }
  Log(line);
  if (auto fail = Fixture(u"Fail")) return Number(*fail);
  if (record == nullptr || language == nullptr) return 87;
  if (auto chosen = Fixture(u"Language")) *language = Number(*chosen);
  return 0;
}
