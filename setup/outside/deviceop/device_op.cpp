// A device-operation kick module of our own for the setup (the real one
// lies outside the suite). It appends its argument vector to
// <root>/fixtures/deviceop.log (one argument a line, then an empty line)
// and, started with /W32:<window>, posts the setup window 0x7FF1 with
// [Completion] WParam and LParam of <root>/fixtures/deviceop.ini (numbers;
// without the file 1 and 0: done). [Completion] Exit gives its exit code.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window_types.h"

namespace {

namespace ui = zel::ui;

constexpr ui::UINT kMsgModuleCompletion = 0x7FF1;

std::filesystem::path FixtureFolder() { return zel::MachineRoot() / "fixtures"; }

std::int64_t Fixture(const char16_t* key, std::int64_t otherwise) {
  try {
    const std::optional<std::u16string> text = zel::ProfileGet(FixtureFolder() / "deviceop.ini", u"Completion", key);
    std::int64_t v = 0;
    if (text && zel::ParseInteger(std::u16string_view(*text), v, 0)) return v;
  } catch (...) {
  }
  return otherwise;
}

void Record(int argc, char** argv) {
  try {
    zel::EnsureFolder(FixtureFolder());
    std::ofstream log(FixtureFolder() / "deviceop.log", std::ios::app);
    for (int i = 0; i < argc; ++i) log << argv[i] << '\n';
    log << '\n';
  } catch (...) {
  }
}

// The window of "/W32:<number>" ("%#x" or decimal); 0 without one.
std::uint32_t SetupWindow(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.size() > 5 && a.substr(0, 5) == "/W32:") {
      std::uint32_t id = 0;
      if (zel::ParseInteger(a.substr(5), id, 0)) return id;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Record(argc, argv);
  if (const std::uint32_t window = SetupWindow(argc, argv); window != 0) {
    const auto w = static_cast<ui::WPARAM>(Fixture(u"WParam", 1));
    const auto l = static_cast<ui::LPARAM>(Fixture(u"LParam", 0));
    ui::PostMessageW(ui::HandleFromId(window), kMsgModuleCompletion, w, l);
  }
  return static_cast<int>(Fixture(u"Exit", 0));
}
