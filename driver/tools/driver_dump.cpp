#include "driver/tools/driver_dump.h"

#include <cstdint>
#include <cstdio>

#include "platform/registry_api.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace zel::drv {

namespace {

constexpr std::size_t kMaxBytesShown = 64;

std::string Hex(const std::uint8_t* p, std::size_t n) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < n && i < kMaxBytesShown; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", p[i]);
    s += buf;
  }
  if (n > kMaxBytesShown) s += "... (" + std::to_string(n) + " bytes)";
  return s;
}

std::string Number(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", v);
  return buf;
}

std::u16string WideText(const std::uint8_t* p, std::size_t n) {
  std::u16string s;
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    char16_t c = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// A value as "type: content".
std::string Value(std::uint32_t type, const std::vector<std::uint8_t>& d) {
  switch (type) {
    case reg::kRegSz:
    case reg::kRegExpandSz: return "sz: " + ToUtf8(WideText(d.data(), d.size()));
    case reg::kRegDword:
      if (d.size() == 4) return "dword: " + Number(d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24));
      break;
    case reg::kRegMultiSz: {
      std::string s = "multi_sz:";
      std::size_t i = 0;
      while (i + 1 < d.size()) {
        std::u16string item = WideText(d.data() + i, d.size() - i);
        if (item.empty()) break;
        s += " [" + ToUtf8(item) + "]";
        i += (item.size() + 1) * 2;
      }
      return s;
    }
    default: break;
  }
  return "type " + std::to_string(type) + ": " + Hex(d.data(), d.size());
}

void DumpKey(reg::HKey key, const std::string& path, std::string* out) {
  *out += "  [" + path + "]\n";
  for (std::uint32_t i = 0;; ++i) {
    char16_t name[16384];
    std::uint32_t len = 16384, type = 0, size = 0;
    if (reg::RegEnumValue(key, i, name, &len, nullptr, &type, nullptr, &size) != reg::kOk) break;
    std::vector<std::uint8_t> data(size);
    len = 16384;
    if (reg::RegEnumValue(key, i, name, &len, nullptr, &type, data.data(), &size) != reg::kOk) break;
    data.resize(size);
    std::string n = len ? ToUtf8(std::u16string_view(name, len)) : "(default)";
    *out += "    " + n + " = " + Value(type, data) + "\n";
  }
  for (std::uint32_t i = 0;; ++i) {
    char16_t name[256];
    std::uint32_t len = 256;
    if (reg::RegEnumKeyEx(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != reg::kOk) break;
    reg::HKey sub = 0;
    if (reg::RegOpenKeyEx(key, name, 0, reg::kKeyRead, &sub) != reg::kOk) continue;
    DumpKey(sub, path + "\\" + ToUtf8(std::u16string_view(name, len)), out);
    reg::RegCloseKey(sub);
  }
}

void DumpRegistry(const std::string& spec, std::string* out) {
  std::size_t bs = spec.find('\\');
  std::string root = spec.substr(0, bs);
  std::u16string path = bs == std::string::npos ? u"" : ToUtf16(spec.substr(bs + 1));
  reg::HKey hroot = 0;
  if (EqualsNoCase(root, "HKLM")) hroot = reg::kLocalMachine;
  else if (EqualsNoCase(root, "HKCU")) hroot = reg::kCurrentUser;
  else if (EqualsNoCase(root, "HKU")) hroot = reg::kUsers;
  if (!hroot) {
    *out += "registry " + spec + ": unknown root\n";
    return;
  }
  const int views = hroot == reg::kLocalMachine ? 2 : 1;
  for (int v = 0; v < views; ++v) {
    std::uint32_t access = reg::kKeyRead | (views == 2 ? (v == 0 ? reg::kKeyWow64_64 : reg::kKeyWow64_32) : 0);
    *out += "registry " + spec + (views == 2 ? (v == 0 ? " (64-bit view)" : " (32-bit view)") : "") + "\n";
    reg::HKey key = 0;
    if (reg::RegOpenKeyEx(hroot, path.c_str(), 0, access, &key) != reg::kOk) {
      *out += "  (missing)\n";
      continue;
    }
    DumpKey(key, spec, out);
    reg::RegCloseKey(key);
  }
}

}  // namespace

std::string Dump(const DumpOptions& options) {
  std::string out;
  out += "drivers\n";
  for (const auto& d : spooler::EnumPrinterDrivers()) {
    out += "  [" + ToUtf8(d.name) + "] version " + std::to_string(d.version) + ", " + ToUtf8(d.environment) + "\n";
    out += "    driver: " + ToUtf8(d.driver_path) + "\n";
    out += "    data file: " + ToUtf8(d.data_file) + "\n";
    out += "    configuration file: " + ToUtf8(d.config_file) + "\n";
    if (!d.help_file.empty()) out += "    help file: " + ToUtf8(d.help_file) + "\n";
    for (const auto& f : d.dependent_files) out += "    dependent file: " + ToUtf8(f) + "\n";
  }
  out += "ports\n";
  for (const auto& p : spooler::EnumPorts())
    out += "  " + ToUtf8(p.name) + " -> " + ToUtf8(p.address) +
           (p.monitor.empty() ? std::string() : " (monitor " + ToUtf8(p.monitor) + ")") + "\n";
  const auto monitors = spooler::EnumMonitors();
  if (!monitors.empty()) {
    out += "monitors\n";
    for (const auto& m : monitors) out += "  " + ToUtf8(m.name) + ": " + ToUtf8(m.dll_name) + "\n";
  }
  std::u16string def;
  out += "default printer: " + (spooler::GetDefaultPrinter(&def) ? ToUtf8(def) : std::string("(none)")) + "\n";
  out += "printers\n";
  for (const auto& listed : spooler::EnumPrinters()) {
    spooler::PrinterHandle h = 0;
    if (!spooler::OpenPrinter(listed.name, &h)) continue;
    spooler::PrinterInfo p;
    if (spooler::GetPrinter(h, 2, &p)) {
      out += "  [" + ToUtf8(p.name) + "]\n";
      out += "    driver: " + ToUtf8(p.driver_name) + "\n";
      out += "    ports: " + ToUtf8(p.port_name) + "\n";
      out += "    attributes: " + Number(p.attributes) + "\n";
      out += "    settings record: " + (p.devmode.empty() ? std::string("(none)") : Hex(p.devmode.data(), p.devmode.size())) + "\n";
      std::vector<std::u16string> names;
      spooler::EnumPrinterData(h, &names);
      for (const auto& n : names) {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> data;
        if (spooler::GetPrinterData(h, n, &type, &data) == 0)
          out += "    data " + ToUtf8(n) + " = " + Value(type, data) + "\n";
      }
      std::vector<spooler::JobInfo> jobs;
      spooler::EnumJobs(h, &jobs);
      for (const auto& j : jobs) {
        spooler::JobInfo full;
        if (!spooler::GetJob(h, j.id, 2, &full)) continue;
        out += "    job " + std::to_string(full.id) + " \"" + ToUtf8(full.document) + "\" status " + Number(full.status) +
               ", " + std::to_string(full.size) + " bytes, settings record " + std::to_string(full.devmode.size()) +
               " bytes\n";
      }
    }
    spooler::ClosePrinter(h);
  }
  std::vector<std::string> keys = options.keys;
  if (keys.empty())
    keys = {"HKLM\\SOFTWARE\\NORVO", "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows",
            "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices"};
  for (const auto& k : keys) DumpRegistry(k, &out);
  return out;
}

}  // namespace zel::drv
