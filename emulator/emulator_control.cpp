/*
 * Turns the text of a control file into ControlSettings and back, and gives tests and tools
 * setters that edit the file in place. Parsing starts from default settings and overwrites a field
 * only when its value reads, so one bad value costs only its own key. Formatting uses the same
 * section and key names, so a new setting needs its line in both functions. EmulatorControl keeps
 * nothing but the folder: each setter goes through Update, which reads the file, changes the
 * settings in memory and writes the file anew.
 */
#include "emulator/emulator_control.h"

#include <algorithm>
#include <cstdlib>

#include "platform/root.h"
#include "platform/text.h"
#include "platform/atomic_file.h"

namespace qm_emu {

namespace {

// Collects the unreadable values in one string, such as "Busy=maybe; PageMs=-5". The section is
// not named. A null pointer means the caller does not want them.
void Note(std::string* problems, std::string_view key, const std::string& value) {
  if (!problems) return;
  if (!problems->empty()) *problems += "; ";
  *problems += std::string(key) + "=" + value;
}

// Returns false both for a missing key and for a value that does not read, but only the second is
// noted; *out is untouched in both cases. A number other than 0 or 1, such as 2, falls through to
// the words, matches none and is noted.
bool ReadBool(const IniDoc& ini, std::string_view section, std::string_view key, bool* out,
              std::string* problems) {
  auto v = ini.Get(section, key);
  if (!v) return false;
  auto n = ParseNumber(*v);
  if (n && (*n == 0 || *n == 1)) {
    *out = *n == 1;
    return true;
  }
  if (zel::EqualsNoCase(*v, "true") || zel::EqualsNoCase(*v, "yes") || zel::EqualsNoCase(*v, "on")) {
    *out = true;
    return true;
  }
  if (zel::EqualsNoCase(*v, "false") || zel::EqualsNoCase(*v, "no") || zel::EqualsNoCase(*v, "off")) {
    *out = false;
    return true;
  }
  Note(problems, key, *v);
  return false;
}

// The range is checked on the 64-bit number before the cast, so lo and hi must fit T or the cast
// would cut the value. A number out of range is not clamped: PageMs=86400001 is noted and page_ms
// stays 20.
template <typename T>
void ReadInt(const IniDoc& ini, std::string_view section, std::string_view key, T* out,
             std::int64_t lo, std::int64_t hi, std::string* problems) {
  auto v = ini.Get(section, key);
  if (!v) return;
  auto n = ParseNumber(*v);
  if (n && *n >= lo && *n <= hi)
    *out = static_cast<T>(*n);
  else
    Note(problems, key, *v);
}

// An empty value counts as not given and is no problem; FormatControl relies on this when it
// writes an unset Status as an empty value.
void ReadOptInt(const IniDoc& ini, std::string_view section, std::string_view key,
                std::optional<int>* out, std::int64_t lo, std::int64_t hi, std::string* problems) {
  auto v = ini.Get(section, key);
  if (!v || v->empty()) return;
  auto n = ParseNumber(*v);
  if (n && *n >= lo && *n <= hi)
    *out = static_cast<int>(*n);
  else
    Note(problems, key, *v);
}

void ReadList(const IniDoc& ini, std::string_view section, std::string_view key, Bytes* out,
              std::string* problems) {
  auto v = ini.Get(section, key);
  if (!v) return;
  auto list = ParseByteList(*v);
  if (list)
    *out = *list;
  else
    Note(problems, key, *v);
}

// Takes any text that is not empty, so there is nothing to note; an empty value leaves the
// override unset.
void ReadText(const IniDoc& ini, std::string_view section, std::string_view key,
              std::optional<std::string>* out) {
  auto v = ini.Get(section, key);
  if (v && !v->empty()) *out = *v;
}

// A comma-separated list of `count` numbers up to `max` (with `up_to`, of
// 1 to `count` numbers).
std::optional<std::vector<std::uint32_t>> ParseNumberList(const std::string& text, std::size_t count,
                                                          unsigned long max, bool up_to = false) {
  std::vector<std::uint32_t> values;
  std::size_t pos = 0;
  // "<=" gives the text after a last comma a turn of its own: "1,2," yields "1", "2" and an empty
  // piece, which is refused. For "1,2" pos ends at 4, past the size of 3, and the loop stops.
  while (pos <= text.size()) {
    std::size_t end = text.find(',', pos);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(pos, end - pos);
    char* stop = nullptr;
    // Base 0 takes decimal, 0x hexadecimal and octal with a leading zero, so "010" is 8. Blanks
    // before a number are skipped, so "1, 2" reads, while "1 ,2" stops at the blank and is
    // refused.
    const unsigned long n = std::strtoul(piece.c_str(), &stop, 0);
    // The empty test is needed because strtoul gives 0 for an empty piece with stop at its end,
    // which would pass as a number. One bad piece refuses the whole list.
    if (piece.empty() || !stop || *stop != '\0' || n > max) return std::nullopt;
    values.push_back(static_cast<std::uint32_t>(n));
    pos = end + 1;
  }
  // The condition splits as up_to ? (empty or too many) : (not exactly count).
  if (up_to ? values.empty() || values.size() > count : values.size() != count) return std::nullopt;
  return values;
}

// A comma-separated list of exactly `count` 16-bit numbers.
std::optional<std::vector<std::uint32_t>> ParseWordList(const std::string& text, std::size_t count) {
  return ParseNumberList(text, count, 0xFFFF);
}

// Writes decimal numbers with bare commas, the form ParseNumberList reads. It also serves the
// 32-bit sensor words and the 0 or 1 sensor answers, as it sets no limit of its own.
std::string FormatWordList(const std::vector<std::uint32_t>& values) {
  std::string list;
  for (std::uint32_t v : values) list += (list.empty() ? "" : ",") + std::to_string(v);
  return list;
}

// These words must match the ones ParseControl compares with. A new enumerator without a case here
// would be written as "none".
const char* PaperEndText(PaperEnd p) {
  switch (p) {
    case PaperEnd::kUpper: return "upper";
    case PaperEnd::kLower: return "lower";
    case PaperEnd::kBoth: return "both";
    default: return "none";
  }
}

}  // namespace

// Does not fail as a whole: the result is usable whatever the text holds. Problems come in the
// order of the reads below, not in the order of the file.
ControlSettings ParseControl(std::string_view text, std::string* problems) {
  IniDoc ini;
  ini.Parse(text);
  ControlSettings s;
  ReadBool(ini, "Faults", "Busy", &s.busy, problems);
  ReadBool(ini, "Faults", "NotAvailable", &s.not_available, problems);
  ReadBool(ini, "Faults", "Lost", &s.lost, problems);
  // An empty value means "none" and is not noted; an unknown word is noted and leaves the default,
  // kNone.
  if (auto v = ini.Get("Faults", "PaperEnd")) {
    if (zel::EqualsNoCase(*v, "upper"))
      s.paper_end = PaperEnd::kUpper;
    else if (zel::EqualsNoCase(*v, "lower"))
      s.paper_end = PaperEnd::kLower;
    else if (zel::EqualsNoCase(*v, "both"))
      s.paper_end = PaperEnd::kBoth;
    else if (!zel::EqualsNoCase(*v, "none") && !v->empty())
      Note(problems, "PaperEnd", *v);
  }
  ReadList(ini, "Faults", "CoverOpen", &s.cover_open, problems);
  ReadList(ini, "Faults", "Errors", &s.errors, problems);
  ReadInt(ini, "Faults", "ErrorStatus", &s.error_status, 0, 255, problems);
  ReadList(ini, "Faults", "Warnings", &s.warnings, problems);
  ReadInt(ini, "Faults", "FatalError", &s.fatal_error, 0, 0xFFFFFFFFll, problems);
  ReadOptInt(ini, "Faults", "Status", &s.status, 0, 255, problems);
  ReadBool(ini, "Faults", "HeaterCold", &s.heater_cold, problems);

  // Up to a day: long enough for a printer that never finishes its page.
  constexpr std::int64_t kMaxMs = 86400000;
  ReadInt(ini, "Timing", "PageMs", &s.page_ms, 0, kMaxMs, problems);
  ReadInt(ini, "Timing", "CheckupMs", &s.checkup_ms, 0, kMaxMs, problems);
  ReadInt(ini, "Timing", "OperationMs", &s.operation_ms, 0, kMaxMs, problems);
  ReadInt(ini, "Timing", "CancelMs", &s.cancel_ms, 0, kMaxMs, problems);
  ReadInt(ini, "Timing", "UpdateMs", &s.update_ms, 0, kMaxMs, problems);
  ReadInt(ini, "Timing", "ReplyDelayMs", &s.reply_delay_ms, 0, kMaxMs, problems);
  // Optional, so that a given 0 stays distinct from no value, which falls back to operation_ms.
  ReadOptInt(ini, "Timing", "ShutdownMs", &s.shutdown_ms, 0, kMaxMs, problems);
  ReadBool(ini, "Timing", "SettledWaits", &s.settled_waits, problems);
  ReadBool(ini, "Timing", "HoldBusy", &s.hold_busy, problems);

  ReadText(ini, "Printer", "Serial", &s.serial);
  ReadText(ini, "Printer", "FirmwareVersion", &s.firmware_version);
  ReadText(ini, "Printer", "IchVersion", &s.ich_version);
  ReadOptInt(ini, "Printer", "FrontRoll", &s.front_roll, 0, 1, problems);
  ReadOptInt(ini, "Printer", "Options", &s.options, 0, 255, problems);

  ReadOptInt(ini, "Paper", "UpperWidth", &s.upper_width, 0, 0x7FFF, problems);
  ReadOptInt(ini, "Paper", "LowerWidth", &s.lower_width, 0, 0x7FFF, problems);
  ReadOptInt(ini, "Paper", "UpperMedia", &s.upper_media, 0, 255, problems);
  ReadOptInt(ini, "Paper", "LowerMedia", &s.lower_media, 0, 255, problems);
  // Takes exactly six levels or none; a shorter or longer list is noted and the printer's own
  // levels stay.
  if (auto v = ini.Get("Ink", "Levels"); v && !v->empty()) {
    auto list = ParseByteList(*v);
    if (list && list->size() == 6)
      s.ink_levels = *list;
    else
      Note(problems, "Levels", *v);
  }
  ReadOptInt(ini, "Ink", "Tank", &s.tank_remain, 0, 100, problems);
  // A motor gets a map entry only when its six readings parse, so a missing or bad list leaves
  // that motor out of the map instead of giving it an empty list.
  for (int motor = 1; motor <= 3; ++motor) {
    const std::string key = "Motor" + std::to_string(motor);
    auto v = ini.Get("Motors", key);
    if (!v || v->empty()) continue;
    if (auto readings = ParseWordList(*v, 6))
      s.motor_readings[motor] = *readings;
    else
      Note(problems, key, *v);
  }
  // Both keys hold twelve 16-bit numbers, so one loop fills the two fields through pointers. A
  // failed parse assigns nullopt, which is then what the test for a problem looks at.
  for (auto [key, out] : {std::pair{"Results", &s.aid_results}, std::pair{"NotFiring", &s.aid_not_firing}}) {
    auto v = ini.Get("Aid", key);
    if (!v || v->empty()) continue;
    *out = ParseWordList(*v, 12);
    if (!*out) Note(problems, key, *v);
  }
  ReadOptInt(ini, "Aid", "Drive", &s.aid_drive, 0, 255, problems);
  // Calls ParseNumberList directly because ParseWordList would refuse numbers above 0xFFFF and
  // lists of fewer than four words.
  if (auto v = ini.Get("Sensors", "Words"); v && !v->empty()) {
    s.sensor_words = ParseNumberList(*v, 4, 0xFFFFFFFFul, true);
    if (!s.sensor_words) Note(problems, "Words", *v);
  }
  ReadOptInt(ini, "Sensors", "Heater", &s.heater_temperature, -128, 127, problems);
  // The sensor number is part of the key, so the section's keys are walked instead of asking for
  // 256 names. "Answer12=0,1,1" gives sensor_answers[12] = {0, 1, 1}; "Answer300" is noted.
  for (const std::string& key : ini.Keys("Sensors")) {
    // Passes over the section's other keys, such as Words and Heads, and a bare "Answer" with no
    // number.
    if (key.size() <= 6 || !zel::EqualsNoCase(key.substr(0, 6), "Answer")) continue;
    const std::string number = key.substr(6);
    const auto v = ini.Get("Sensors", key);
    // Must come before std::stoi, which throws on text that is no number or is too large. Three
    // digits give at most 999, which the test against 255 then narrows.
    const bool digits = number.size() <= 3 && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    auto answers = v && digits && std::stoi(number) <= 255 ? ParseNumberList(*v, 16, 1, true) : std::nullopt;
    // Answers are set only when the digit test held, so the second std::stoi cannot throw.
    if (answers)
      s.sensor_answers[std::stoi(number)] = *answers;
    else
      Note(problems, key, v.value_or(""));
  }
  if (auto v = ini.Get("Sensors", "Heads"); v && !v->empty()) {
    s.head_temperatures = ParseWordList(*v, 6);
    if (!s.head_temperatures) Note(problems, "Heads", *v);
  }
  return s;
}

// Faults and the basic timings are written even at their defaults; optional overrides appear only
// when set, so that "not given" survives a write and a read.
std::string FormatControl(const ControlSettings& s) {
  IniDoc ini;
  ini.Set("Faults", "Busy", s.busy ? "1" : "0");
  ini.Set("Faults", "NotAvailable", s.not_available ? "1" : "0");
  ini.Set("Faults", "Lost", s.lost ? "1" : "0");
  ini.Set("Faults", "PaperEnd", PaperEndText(s.paper_end));
  ini.Set("Faults", "CoverOpen", FormatByteList(s.cover_open));
  ini.Set("Faults", "Errors", FormatByteList(s.errors));
  ini.Set("Faults", "ErrorStatus", std::to_string(s.error_status));
  ini.Set("Faults", "Warnings", FormatByteList(s.warnings));
  ini.Set("Faults", "FatalError", std::to_string(s.fatal_error));
  // The key stays in the file with an empty value when no status is forced, and ReadOptInt takes
  // that as unset.
  ini.Set("Faults", "Status", s.status ? std::to_string(*s.status) : "");
  ini.Set("Faults", "HeaterCold", s.heater_cold ? "1" : "0");
  ini.Set("Timing", "PageMs", std::to_string(s.page_ms));
  ini.Set("Timing", "CheckupMs", std::to_string(s.checkup_ms));
  ini.Set("Timing", "OperationMs", std::to_string(s.operation_ms));
  ini.Set("Timing", "CancelMs", std::to_string(s.cancel_ms));
  ini.Set("Timing", "UpdateMs", std::to_string(s.update_ms));
  ini.Set("Timing", "ReplyDelayMs", std::to_string(s.reply_delay_ms));
  if (s.shutdown_ms) ini.Set("Timing", "ShutdownMs", std::to_string(*s.shutdown_ms));
  // Written only when on: a missing key reads back as false, the default.
  if (s.settled_waits) ini.Set("Timing", "SettledWaits", "1");
  if (s.hold_busy) ini.Set("Timing", "HoldBusy", "1");
  if (s.serial) ini.Set("Printer", "Serial", *s.serial);
  if (s.firmware_version) ini.Set("Printer", "FirmwareVersion", *s.firmware_version);
  if (s.ich_version) ini.Set("Printer", "IchVersion", *s.ich_version);
  if (s.front_roll) ini.Set("Printer", "FrontRoll", std::to_string(*s.front_roll));
  if (s.options) ini.Set("Printer", "Options", std::to_string(*s.options));
  auto opt = [&](const char* key, const std::optional<int>& v) {
    if (v) ini.Set("Paper", key, std::to_string(*v));
  };
  opt("UpperWidth", s.upper_width);
  opt("LowerWidth", s.lower_width);
  opt("UpperMedia", s.upper_media);
  opt("LowerMedia", s.lower_media);
  if (s.ink_levels) ini.Set("Ink", "Levels", FormatByteList(*s.ink_levels));
  if (s.tank_remain) ini.Set("Ink", "Tank", std::to_string(*s.tank_remain));
  for (const auto& [motor, readings] : s.motor_readings) {
    ini.Set("Motors", "Motor" + std::to_string(motor), FormatWordList(readings));
  }
  if (s.aid_results) ini.Set("Aid", "Results", FormatWordList(*s.aid_results));
  if (s.aid_not_firing) ini.Set("Aid", "NotFiring", FormatWordList(*s.aid_not_firing));
  if (s.aid_drive) ini.Set("Aid", "Drive", std::to_string(*s.aid_drive));
  if (s.sensor_words) ini.Set("Sensors", "Words", FormatWordList(*s.sensor_words));
  if (s.heater_temperature) ini.Set("Sensors", "Heater", std::to_string(*s.heater_temperature));
  if (s.head_temperatures) ini.Set("Sensors", "Heads", FormatWordList(*s.head_temperatures));
  for (const auto& [sensor, answers] : s.sensor_answers)
    ini.Set("Sensors", "Answer" + std::to_string(sensor), FormatWordList(answers));
  return ini.Format();
}

EmulatorControl::EmulatorControl(std::filesystem::path state_folder) : folder_(std::move(state_folder)) {}

// The folder is worked out once, here; the object does not follow a later change of the machine
// root.
EmulatorControl EmulatorControl::ForPrinter(std::u16string_view printer) {
  return EmulatorControl(DefaultStateFolder(printer));
}

// A file that cannot be read gives the defaults just as a missing one does, and values that do not
// parse are dropped without a report.
ControlSettings EmulatorControl::Read() const {
  std::string text;
  if (!zel::ReadWholeFile(File(), &text)) return ControlSettings{};
  return ParseControl(text);
}

// The folder is made first, so a test can set faults before the printer has ever run. The file is
// replaced in one go because a printer may read it at any step and must not meet half of it.
bool EmulatorControl::Write(const ControlSettings& settings) const {
  return zel::EnsureFolder(folder_) && zel::WriteFileAtomic(File(), FormatControl(settings), false);
}

// The file is rebuilt from the settings alone: comments, unknown keys and values that did not read
// are gone after an update. The change runs before this returns, so the setters' lambdas can
// capture their arguments by reference.
bool EmulatorControl::Update(const std::function<void(ControlSettings&)>& change) const {
  ControlSettings s = Read();
  change(s);
  return Write(s);
}

bool EmulatorControl::SetBusy(bool on) const {
  return Update([&](ControlSettings& s) { s.busy = on; });
}

bool EmulatorControl::SetNotAvailable(bool on) const {
  return Update([&](ControlSettings& s) { s.not_available = on; });
}

bool EmulatorControl::SetLost(bool on) const {
  return Update([&](ControlSettings& s) { s.lost = on; });
}

bool EmulatorControl::SetPaperEnd(PaperEnd which) const {
  return Update([&](ControlSettings& s) { s.paper_end = which; });
}

bool EmulatorControl::SetCoverOpen(const Bytes& codes) const {
  return Update([&](ControlSettings& s) { s.cover_open = codes; });
}

// Codes and status change in one write, so the printer does not see new codes with the old status.
// The status must be 0 to 255: 300 would be written, but refused on reading, leaving kStatusError.
bool EmulatorControl::SetErrors(const Bytes& codes, int status) const {
  return Update([&](ControlSettings& s) {
    s.errors = codes;
    s.error_status = status;
  });
}

bool EmulatorControl::SetWarnings(const Bytes& codes) const {
  return Update([&](ControlSettings& s) { s.warnings = codes; });
}

// Passing nullopt lets the printer report its own status again. A number outside 0 to 255 is
// refused on reading and acts as unset.
bool EmulatorControl::SetStatus(std::optional<int> status) const {
  return Update([&](ControlSettings& s) { s.status = status; });
}

bool EmulatorControl::ClearFaults() const {
  return Update([](ControlSettings& s) {
    // Fresh settings supply the values to return to, since a default need not be zero:
    // error_status goes back to kStatusError (2), where 0 would be kStatusIdle.
    ControlSettings defaults;
    s.busy = defaults.busy;
    s.not_available = defaults.not_available;
    s.lost = defaults.lost;
    s.paper_end = defaults.paper_end;
    s.cover_open.clear();
    s.errors.clear();
    s.error_status = defaults.error_status;
    s.warnings.clear();
    s.fatal_error = 0;
    s.status.reset();
  });
}

}  // namespace qm_emu
