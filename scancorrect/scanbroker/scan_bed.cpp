#include "scancorrect/scanbroker/scan_bed.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace scanbroker {
namespace {

constexpr std::size_t kMaxValue = 255;

}  // namespace

const zel::ProfileSnapshot* BedReader::Snapshot() const {
  if (!read_) {
    read_ = true;
    zel::ProfileSnapshot s;
    if (s.Load(file_)) snapshot_ = std::move(s);
  }
  return snapshot_ ? &*snapshot_ : nullptr;
}

std::optional<std::string> BedReader::Text(const char* section, const char* key) {
  // A section's keys are read one after another: its name is converted once.
  if (section_ != section) {
    section_ = section;
    section16_ = zel::ToUtf16(section);
  }
  const std::u16string key16 = zel::ToUtf16(key);
  std::optional<std::u16string> read;
  std::optional<std::u16string_view> v;
  // A file that could not be read whole is asked key by key.
  if (const zel::ProfileSnapshot* snapshot = Snapshot()) {
    v = snapshot->Find(section16_, key16);
  } else if ((read = zel::ProfileGet(file_, section16_, key16))) {
    v = *read;
  }
  if (!v) return std::nullopt;
  if (v->size() > kMaxValue) {
    ok_ = false;
    return std::nullopt;
  }
  return zel::ToUtf8(*v);
}

void BedReader::U32(const char* section, const char* key, std::uint32_t* out) {
  auto t = Text(section, key);
  if (!t) return;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(t->c_str(), &end, 0);
  if (t->empty() || *end != 0 || errno != 0 || v > 0xFFFFFFFFull || (*t)[0] == '-') {
    ok_ = false;
    return;
  }
  *out = std::uint32_t(v);
}

void BedReader::List(const char* section, const char* key, std::vector<double>* out) {
  auto t = Text(section, key);
  if (!t) return;
  out->clear();
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = t->find(',', pos);
    const std::string item = t->substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(item.c_str(), &end);
    if (item.empty() || *end != 0 || errno != 0 || v != v || v > 1e6 || v < -1e6) {
      ok_ = false;
      return;
    }
    out->push_back(v);
    if (comma == std::string::npos) return;
    pos = comma + 1;
  }
}

void BedReader::Double(const char* section, const char* key, double* out) {
  auto t = Text(section, key);
  if (!t) return;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(t->c_str(), &end);
  if (t->empty() || *end != 0 || errno != 0 || v != v || v > 1e9 || v < -1e9) {
    ok_ = false;
    return;
  }
  *out = v;
}

std::vector<std::pair<std::uint32_t, std::string>> BedReader::ScanSections() const {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  const zel::ProfileSnapshot* snapshot = Snapshot();
  for (const auto& section : snapshot != nullptr ? snapshot->Sections() : zel::ProfileSections(file_)) {
    const std::string s = zel::ToUtf8(section);
    if (s.size() < 5 || s.size() > 14 || s.compare(0, 4, "Scan") != 0) continue;
    char* end = nullptr;
    errno = 0;
    const unsigned long n = std::strtoul(s.c_str() + 4, &end, 10);
    if (*end != 0 || errno != 0 || n > 0xFFFFFFFFul || !std::isdigit(static_cast<unsigned char>(s[4]))) continue;
    out.emplace_back(std::uint32_t(n), s);
  }
  return out;
}

bool PlainName(const std::string& name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos;
}

std::optional<std::filesystem::path> BedFolder(const char* device_name) {
  if (device_name == nullptr) return std::nullopt;
  const std::string name(device_name, strnlen(device_name, 256));
  if (!PlainName(name)) return std::nullopt;
  return zel::ProgramDataFolder() / "ScanBeds" / name;
}

std::optional<BedConfig> LoadBedConfig(const std::filesystem::path& folder) {
  const auto file = folder / "scanbed.ini";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  BedReader r(file);
  BedConfig c;
  r.U32("Bed", "ResXMin", &c.res_x_min);
  r.U32("Bed", "ResXMax", &c.res_x_max);
  r.U32("Bed", "ResYMin", &c.res_y_min);
  r.U32("Bed", "ResYMax", &c.res_y_max);
  r.U32("Bed", "Sources", &c.sources);
  r.U32("Bed", "SourceState", &c.source_state);
  for (const auto& [n, s] : r.ScanSections()) {
    BedScan scan;
    auto page = r.Text(s.c_str(), "Page");
    if (!page || !PlainName(*page)) return std::nullopt;
    scan.page = *page;
    r.Double(s.c_str(), "PageDpi", &scan.page_dpi);
    c.scans[n] = scan;
  }
  if (!r.ok()) return std::nullopt;
  return c;
}

}  // namespace scanbroker
