/*
 * Plays an instrument from the files in its folder. Open() resets all state, parses the control
 * file and loads one sheet; options, events and positions are then answered from that state. The
 * record file is a log and also a counter, because Open() counts the earlier openings in it to
 * pick the sheet. positions_ points into sheet_, so the two change together in Open(). The methods
 * take no lock themselves: the caller holds Lock() around them.
 */
#include "calibration/meterbridge/instruments/sim_instrument.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace zel::meter::sim {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxControlBytes = 64 * 1024;
constexpr std::size_t kMaxText = 64;

std::optional<std::string> Value(const ProfileSnapshot& p, std::u16string_view section, std::u16string_view key) {
  const auto v = p.Get(section, key);
  if (!v) return std::nullopt;
  return zel::ToUtf8(*v);
}

// An absent key is no error and keeps the value already in *out. The whole text must be a number,
// so "12ms" fails, as does one outside lo to hi.
bool IntValue(const ProfileSnapshot& p, std::u16string_view key, int lo, int hi, int* out) {
  const auto v = Value(p, u"Instrument", key);
  if (!v) return true;
  int x = 0;
  const auto r = std::from_chars(v->data(), v->data() + v->size(), x);
  if (r.ec != std::errc() || r.ptr != v->data() + v->size() || x < lo || x > hi) return false;
  *out = x;
  return true;
}

bool TextValue(const ProfileSnapshot& p, std::u16string_view key, std::string* out) {
  const auto v = Value(p, u"Instrument", key);
  if (!v) return true;
  if (v->size() > kMaxText) return false;
  *out = *v;
  return true;
}

// Stops soon after the cap is passed, so a huge file is never loaded whole; on false *out may hold
// a part of it.
bool ReadBounded(const fs::path& path, std::size_t cap, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->clear();
  char buf[4096];
  // The last block is usually short and makes read() fail, so gcount() decides whether there are
  // bytes still to append.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    out->append(buf, static_cast<std::size_t>(in.gcount()));
    if (out->size() > cap) return false;
  }
  return true;
}

}  // namespace

bool ParseControl(std::string_view bytes, Control* out) {
  if (out == nullptr || bytes.size() > kMaxControlBytes) return false;
  ProfileSnapshot p;
  p.LoadBytes(bytes);
  // Parsing works on a copy that starts from the caller's defaults; a bad value returns false with
  // *out untouched.
  Control c = *out;
  int connected = c.connected ? 1 : 0, fail = 0, no_chart = 0;
  constexpr int kHour = 3600 * 1000;
  if (!IntValue(p, u"Connected", 0, 1, &connected) || !IntValue(p, u"AutoButtonMs", -1, kHour, &c.auto_button_ms) ||
      !IntValue(p, u"LostAfter", -1, 1 << 20, &c.lost_after) || !IntValue(p, u"ShortStrip", 0, 1 << 20, &c.short_strip) ||
      !IntValue(p, u"FailCalibration", 0, 1, &fail) || !IntValue(p, u"NoChart", 0, 1, &no_chart) ||
      !IntValue(p, u"ChartAfterMs", -1, kHour, &c.chart_after_ms) || !TextValue(p, u"DeviceType", &c.device_type) ||
      !TextValue(p, u"Version", &c.version) || !TextValue(p, u"SerialNumber", &c.serial) ||
      !TextValue(p, u"PhysicalFilter", &c.filter))
    return false;
  c.connected = connected != 0;
  c.fail_calibration = fail != 0;
  c.no_chart = no_chart != 0;
  if (const auto refuse = Value(p, u"Instrument", u"Refuse")) {
    std::string_view list = *refuse;
    while (!list.empty()) {
      // Splits at commas and skips empty items, but trims nothing: "a,,b" refuses a and b, while
      // "a, b" refuses a and " b".
      const std::size_t comma = list.find(',');
      const std::string_view key = list.substr(0, comma);
      if (!key.empty()) c.refused.emplace(key);
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
  }
  c.sheets.clear();
  for (int i = 1; i <= chartsim::kSheetMaxPages; ++i) {
    const auto sheet = Value(p, u"Sheets", u"Sheet" + zel::ToUtf16(std::to_string(i)));
    // The numbering must have no gap: with Sheet1 and Sheet3 only the first is taken.
    if (!sheet) break;
    if (sheet->empty() || sheet->size() > 4096) return false;
    c.sheets.push_back(*sheet);
  }
  *out = std::move(c);
  return true;
}

Instrument::Instrument(const char* name, const char* default_type) : name_(name), default_type_(default_type) {}

void Instrument::Record(const std::string& line) {
  const fs::path folder = zel::MachineRoot() / "instruments" / name_;
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::ofstream(folder / "record.txt", std::ios::app) << line << "\n";
}

int Instrument::Open() {
  const fs::path folder = zel::MachineRoot() / "instruments" / name_;
  control_ = Control{};
  // Set before parsing, so the default type stands when the control file names none.
  control_.device_type = default_type_;
  sheet_ = chartsim::ChartSheet{};
  positions_.clear();
  options_.clear();
  readings_ = 0;
  waiting_ = false;
  opened_ = false;
  std::string bytes;
  if (!ReadBounded(folder / "control.ini", kMaxControlBytes, &bytes) || !ParseControl(bytes, &control_)) {
    // Without a usable control file there is no instrument.
    control_.connected = false;
    // This line begins with "open " too, so it counts as an opening when the next sheet is chosen.
    Record("open unconfigured");
    return 1;
  }
  // The openings so far, as the record counts them.
  int openings = 0;
  {
    std::string record;
    if (ReadBounded(folder / "record.txt", 16u << 20, &record)) {
      for (std::size_t at = 0; at < record.size();) {
        if (record.compare(at, 5, "open ") == 0) ++openings;
        const std::size_t nl = record.find('\n', at);
        at = nl == std::string::npos ? record.size() : nl + 1;
      }
    }
  }
  Record("open " + std::to_string(openings + 1));
  if (!control_.sheets.empty()) {
    // With two sheets, the first opening (openings 0) takes index 0, the second index 1, and the
    // third min(2, 1) = 1, the last again.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(openings), control_.sheets.size() - 1);
    fs::path sheet = control_.sheets[n];
    if (sheet.is_relative()) sheet = folder / sheet;
    // An unreadable sheet leaves no positions but does not stop the instrument from connecting.
    if (!chartsim::ReadSheet(sheet.string(), &sheet_)) sheet_ = chartsim::ChartSheet{};
    for (const auto& [page, cells] : sheet_.pages)
      for (const auto& [cell, p] : cells) positions_.push_back(&p);
  }
  opened_ = true;
  return control_.connected ? 0 : 1;
}

// Recorded before the tests, so refused options show in the record as well.
int Instrument::SetOption(const char* key, const char* value) {
  if (key == nullptr || value == nullptr) return 1;
  Record(std::string("option ") + key + "=" + value);
  if (!opened_ || control_.refused.count(key) != 0) return 1;
  options_[key] = value;
  return 0;
}

// The four identity keys are answered from the control file first, so setting an option of the
// same name does not change them.
const char* Instrument::GetOption(const char* key) {
  static const char kEmpty[] = "";
  if (key == nullptr) return kEmpty;
  const std::string k = key;
  if (k == "DeviceType") return control_.device_type.c_str();
  if (k == "Version") return control_.version.c_str();
  if (k == "SerialNumber") return control_.serial.c_str();
  if (k == "PhysicalFilter") return control_.filter.c_str();
  const auto it = options_.find(k);
  return it == options_.end() ? kEmpty : it->second.c_str();
}

bool Instrument::EventDue(int delay_ms) {
  const fs::path press = zel::MachineRoot() / "instruments" / name_ / "press";
  std::error_code ec;
  // Removing the file is the test itself: one file gives one event, whatever the delay.
  if (fs::remove(press, ec)) {
    waiting_ = false;
    return true;
  }
  if (delay_ms < 0) return false;
  const auto now = std::chrono::steady_clock::now();
  // The delay runs from the first poll, not from opening: with 500 ms the first poll is false,
  // with 0 it is true at once.
  if (!waiting_) {
    waiting_ = true;
    wait_start_ = now;
  }
  if (now - wait_start_ >= std::chrono::milliseconds(delay_ms)) {
    waiting_ = false;
    return true;
  }
  return false;
}

const std::map<int, chartsim::SheetPosition>* Instrument::Page(int page) const {
  const auto it = sheet_.pages.find(page);
  return it == sheet_.pages.end() ? nullptr : &it->second;
}

}  // namespace zel::meter::sim
