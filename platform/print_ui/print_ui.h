#pragma once
// The print UI's command interface (printui's PrintUIEntryW) over the
// spooler and device-installation stand-ins. The module is the bundle
// printui.res of the system folder (its strings 19000 and 14856 are the
// pattern of a queue's copy names); a command line is a row of fragments:
//   /ia  install the driver /m from the INF /f
//   /if  also a queue on the port /r named /b (else the model's name);
//        with /u an installed driver of that name is kept
//   /in  a connection to the printer /n
//   /dd  delete the driver /m and the files no other driver names
//   /q   quiet; /K /v <n> and /h <env> /v <version> name the driver's
//        version and environment (accepted)
// Fragments split as a command line's arguments do (double quotes group
// and are dropped); "\@" in a value is "@". Every command is
// written to <root>/EventLog/PrintUI.log as it came (one line), followed by
// an indented "error" line when it failed; an unknown fragment fails.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zel::printui {

// The loaded module (the bundle), null when printui.res is missing.
void* LoadPrintUI();
std::filesystem::path PrintUIBundle();  // <root>/Windows/System32/printui.res
std::filesystem::path PrintUILog();     // <root>/EventLog/PrintUI.log

// The copy-name pattern: string 19000 (or 14856 before version 6).
inline constexpr unsigned kCopyPatternId = 19000;
inline constexpr unsigned kCopyPatternIdBefore6 = 14856;

struct PrintUICommand {
  bool delete_driver = false, install_driver = false, install_printer = false, add_connection = false;
  bool quiet = false, use_installed = false, version_by_number = false;
  std::optional<std::u16string> model, inf, port, printer, base_name, version, environment;
};

// False (with the offending fragment in *bad) for an unknown fragment or a
// switch without its value.
bool ParsePrintUICommand(std::u16string_view line, PrintUICommand* out, std::u16string* bad);

// The model's files of the INF (an OEM INF's from its store folder) copied
// into the version-3 driver folder and the driver added under the INF's
// spelling of the model; false with the reason.
bool InstallDriverFromInf(const std::filesystem::path& inf, std::u16string_view model, std::u16string* driver_name,
                          std::string* reason);

// Runs the command; nothing is answered (the caller looks at the spooler).
void PrintUIEntryW(void* window, void* module, const char16_t* command_line, int show);

}  // namespace zel::printui
