#include "scancorrect/scanbroker/scan_bed.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace scanbroker {
namespace {

constexpr std::size_t kMaxValue = 255;

class Reader {
 public:
  explicit Reader(std::filesystem::path file) : file_(std::move(file)) {}
  bool ok() const { return ok_; }

  std::optional<std::string> Text(const char* section, const char* key) {
    auto v = zel::ProfileGet(file_, zel::ToUtf16(section), zel::ToUtf16(key));
    if (!v) return std::nullopt;
    if (v->size() > kMaxValue) {
      ok_ = false;
      return std::nullopt;
    }
    return zel::ToUtf8(*v);
  }
  void U32(const char* section, const char* key, std::uint32_t* out) {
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
  void List(const char* section, const char* key, std::vector<double>* out) {
    auto t = Text(section, key);
    if (!t) return;
    out->clear();
    std::size_t pos = 0;
    for (;;) {
      const std::size_t comma = t->find(',', pos);
      const std::string item = t->substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      double v = 0;
      errno = 0;
      char* end = nullptr;
      v = std::strtod(item.c_str(), &end);
      if (item.empty() || *end != 0 || errno != 0 || v != v || v > 1e6 || v < -1e6) {
        ok_ = false;
        return;
      }
      out->push_back(v);
      if (comma == std::string::npos) return;
      pos = comma + 1;
    }
  }
  void Double(const char* section, const char* key, double* out) {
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

 private:
  std::filesystem::path file_;
  bool ok_ = true;
};

constexpr const char* kOperations[] = {"InitDevice", "ClaimDevice", "FeedPaper",   "ClearPaper",
                                       "Scan",       "StopScan",    "GetProperty", "SetProperty",
                                       "GetCapabilityCurrent", "CreateControl"};

bool PlainName(const std::string& name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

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
  Reader r(file);
  BedConfig c;
  r.U32("Bed", "ResXMin", &c.res_x_min);
  r.U32("Bed", "ResXMax", &c.res_x_max);
  r.U32("Bed", "ResYMin", &c.res_y_min);
  r.U32("Bed", "ResYMax", &c.res_y_max);
  r.U32("Bed", "Sources", &c.sources);
  r.U32("Bed", "SourceState", &c.source_state);
  r.U32("Bed", "ReadBackResX", &c.read_back_x);
  r.U32("Bed", "ReadBackResY", &c.read_back_y);
  for (const char* op : kOperations) {
    std::uint32_t code = 0;
    r.U32("Fail", op, &code);
    if (code != 0) c.fail[op] = code;
  }
  r.U32("Fail", "BusyCalls", &c.busy_calls);
  r.U32("Fail", "ErrorAtPercent", &c.error_at_percent);
  r.U32("Fail", "ErrorCode", &c.error_code);
  std::uint32_t never = 0;
  r.U32("Fail", "NeverFinish", &never);
  c.never_finish = never != 0;
  for (const auto& section : zel::ProfileSections(file)) {
    const std::string s = zel::ToUtf8(section);
    if (s.size() < 5 || s.size() > 14 || s.compare(0, 4, "Scan") != 0) continue;
    char* end = nullptr;
    errno = 0;
    const unsigned long n = std::strtoul(s.c_str() + 4, &end, 10);
    if (*end != 0 || errno != 0 || n > 0xFFFFFFFFul || !std::isdigit(static_cast<unsigned char>(s[4]))) continue;
    BedScan scan;
    auto page = r.Text(s.c_str(), "Page");
    if (!page || !PlainName(*page)) return std::nullopt;
    scan.page = *page;
    r.Double(s.c_str(), "PageDpi", &scan.page_dpi);
    r.U32(s.c_str(), "Busy", &scan.busy);
    auto& m = scan.model;
    r.Double(s.c_str(), "Skew", &m.skew_deg);
    r.Double(s.c_str(), "ScaleX", &m.scale_x);
    r.Double(s.c_str(), "ScaleY", &m.scale_y);
    r.Double(s.c_str(), "OffsetX", &m.offset_x_mm);
    r.Double(s.c_str(), "OffsetY", &m.offset_y_mm);
    r.Double(s.c_str(), "Travel", &m.travel_amplitude);
    r.Double(s.c_str(), "TravelPeriod", &m.travel_period_mm);
    r.Double(s.c_str(), "Lamp", &m.lamp_shading);
    r.Double(s.c_str(), "BedWidth", &m.bed_width_mm);
    r.Double(s.c_str(), "Noise", &m.noise_sigma);
    r.U32(s.c_str(), "Dust", &m.dust_count);
    r.Double(s.c_str(), "DustRadius", &m.dust_radius_px);
    r.U32(s.c_str(), "Seed", &m.seed);
    r.List(s.c_str(), "HeadGain", &scan.print.head_gain);
    r.Double(s.c_str(), "Feed", &scan.print.feed_constant);
    r.U32(s.c_str(), "DivisionRows", &scan.print.division_rows);
    r.List(s.c_str(), "DivisionShift", &scan.print.division_shift);
    if (m.scale_x <= 0 || m.scale_y <= 0 || m.dust_count > 100000 || m.dust_radius_px > 1000) return std::nullopt;
    c.scans[std::uint32_t(n)] = scan;
  }
  if (!r.ok()) return std::nullopt;
  return c;
}

}  // namespace scanbroker
