#include "driver/tools/driver_manifest.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/temp_files.h"
#include "platform/text.h"

namespace zel::drv {

namespace fs = std::filesystem;

namespace {

int Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return 1;
}

std::vector<std::u16string> SplitCommas(std::u16string_view s) {
  std::vector<std::u16string> out;
  std::size_t pos = 0;
  while (pos <= s.size()) {
    std::size_t c = s.find(u',', pos);
    if (c == std::u16string_view::npos) c = s.size();
    std::u16string item(s.substr(pos, c - pos));
    while (!item.empty() && item.front() == u' ') item.erase(item.begin());
    while (!item.empty() && item.back() == u' ') item.pop_back();
    if (!item.empty()) out.push_back(std::move(item));
    pos = c + 1;
  }
  return out;
}

// A bare file name of the package: no folder part, not "." or "..".
bool PlainFileName(const std::u16string& name) {
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"/\\") == std::u16string::npos;
}

std::vector<std::uint8_t> WideBytes(std::u16string_view text) {
  std::vector<std::uint8_t> b;
  for (char16_t c : text) {
    b.push_back(static_cast<std::uint8_t>(c & 0xFF));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

// "sz:text", "dword:n" or "binary:hex".
bool ParseData(const std::u16string& spec, std::uint32_t* type, std::vector<std::uint8_t>* data) {
  std::size_t colon = spec.find(u':');
  if (colon == std::u16string::npos) return false;
  std::u16string kind = spec.substr(0, colon);
  std::u16string body = spec.substr(colon + 1);
  data->clear();
  if (kind == u"sz") {
    *type = spooler::kRegSz;
    *data = WideBytes(body);
    return true;
  }
  if (kind == u"dword") {
    std::uint32_t n = 0;
    if (!ParseInteger(std::u16string_view(body), n, 0) || body.empty() || body[0] == u'-') return false;
    *type = spooler::kRegDword;
    for (int i = 0; i < 4; ++i) data->push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    return true;
  }
  if (kind == u"binary") {
    if (body.size() % 2) return false;
    for (std::size_t i = 0; i < body.size(); i += 2) {
      std::uint8_t b = 0;
      if (!ParseInteger(std::u16string_view(body).substr(i, 2), b, 16)) return false;
      data->push_back(b);
    }
    *type = spooler::kRegBinary;
    return true;
  }
  return false;
}

// A package file that is a hard link already (a program or library a
// staged root shares with the build) is linked into place, as the staged
// root has it: such files are replaced, never written into. Every other
// file is copied.
bool InstallFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::hard_link_count(from, ec) > 1 && !ec) {
    const fs::path linked = to.string() + ".~link";
    fs::remove(linked, ec);
    fs::create_hard_link(from, linked, ec);
    if (!ec) {
      fs::rename(linked, to, ec);
      // A rename onto a link of the same file leaves both names.
      std::error_code left;
      fs::remove(linked, left);
      if (!ec) return true;
    }
  }
  return CopyFileAtomic(from, to);
}

bool ReadBytes(const fs::path& file, std::vector<std::uint8_t>* out) {
  std::string raw;
  if (!ReadWholeFile(file, &raw)) return false;
  out->assign(raw.begin(), raw.end());
  return true;
}

int InstallDriver(const fs::path& manifest, const ProfileSnapshot& m, std::u16string* driver_path,
                  std::string* error) {
  auto get = [&](const char16_t* key) { return m.Get(u"Driver", key).value_or(u""); };
  spooler::DriverInfo d;
  d.name = get(u"Name");
  if (d.name.empty()) return Fail(error, "the manifest names no driver ([Driver] Name)");
  fs::path source = manifest.parent_path() / PathFromU16(get(u"Source"));
  fs::path target = spooler::PrinterDriverDirectory() / "3";
  if (!CreateSuiteFolders(target)) return Fail(error, "cannot make the driver folder " + target.string());
  // Copies one file of the package and gives its installed path.
  auto install = [&](const std::u16string& name, std::u16string* path) -> bool {
    if (name.empty()) return true;
    if (!PlainFileName(name)) {
      *error = "not a file name of the package: " + ToUtf8(name);
      return false;
    }
    fs::path from = source / PathFromU16(name);
    fs::path to = target / PathFromU16(name);
    if (!InstallFile(from, to)) {
      *error = "cannot copy " + from.string() + " to " + to.string();
      return false;
    }
    *path = ToUtf16(to.string());
    return true;
  };
  if (get(u"DriverPath").empty() || get(u"DataFile").empty() || get(u"ConfigFile").empty())
    return Fail(error, "[Driver] needs DriverPath, DataFile and ConfigFile");
  if (!install(get(u"DriverPath"), &d.driver_path) || !install(get(u"DataFile"), &d.data_file) ||
      !install(get(u"ConfigFile"), &d.config_file) || !install(get(u"HelpFile"), &d.help_file))
    return 1;
  for (const auto& f : SplitCommas(get(u"DependentFiles"))) {
    std::u16string path;
    if (!install(f, &path)) return 1;
    d.dependent_files.push_back(path);
  }
  d.monitor_name = get(u"MonitorName");
  d.default_datatype = get(u"DefaultDataType");
  if (std::u16string v = get(u"Version"); !v.empty() && !ParseInteger(std::u16string_view(v), d.version))
    return Fail(error, "[Driver] Version is no number");
  if (!spooler::AddPrinterDriver(d))
    return Fail(error, "cannot add the driver (" + std::to_string(spooler::SpoolerLastError()) + ")");
  *driver_path = d.driver_path;
  return 0;
}

int InstallPrinter(const fs::path& manifest, const ProfileSnapshot& m, const std::u16string& section,
                   const std::u16string& driver, const std::u16string& driver_path, std::string* error) {
  spooler::PrinterInfo p;
  p.name = section.substr(8);  // after "Printer:"
  p.driver_name = driver;
  p.driver_path = driver_path;
  std::vector<std::u16string> ports = SplitCommas(m.Get(section, u"Ports").value_or(u""));
  if (ports.empty()) return Fail(error, "printer " + ToUtf8(p.name) + " names no port");
  for (const auto& port : ports) {
    if (!p.port_name.empty()) p.port_name += u",";
    p.port_name += port;
  }
  if (auto a = m.Get(section, u"Attributes"); a && !a->empty() && !ParseInteger(std::u16string_view(*a), p.attributes, 0))
    return Fail(error, "printer " + ToUtf8(p.name) + ": Attributes is no number");
  if (auto rec = m.Get(section, u"SettingsRecord"); rec && !rec->empty()) {
    fs::path file = manifest.parent_path() / PathFromU16(*rec);
    if (!ReadBytes(file, &p.devmode)) return Fail(error, "cannot read the settings record " + file.string());
  }
  spooler::PrinterHandle h = 0;
  if (spooler::OpenPrinter(p.name, &h)) {
    spooler::ClosePrinter(h);
    if (!spooler::DeletePrinter(p.name)) return Fail(error, "cannot replace printer " + ToUtf8(p.name));
  }
  if (!spooler::AddPrinter(p))
    return Fail(error, "cannot add printer " + ToUtf8(p.name) + " (" + std::to_string(spooler::SpoolerLastError()) + ")");
  if (!spooler::OpenPrinter(p.name, &h)) return Fail(error, "cannot open printer " + ToUtf8(p.name));
  std::string why;
  fs::path spool_dir = MachineRoot() / "Windows" / "System32" / "spool" / "PRINTERS";
  CreateSuiteFolders(spool_dir);
  if (spooler::SetPrinterData(h, u"DefaultSpoolDirectory", spooler::kRegSz, WideBytes(ToUtf16(spool_dir.string()))))
    why = "cannot set DefaultSpoolDirectory";
  for (const auto& key : ProfileKeys(manifest, section)) {
    if (!why.empty()) break;
    if (key.size() <= 5 || !EqualsNoCase(std::u16string_view(key).substr(0, 5), std::u16string_view(u"Data."))) continue;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (!ParseData(m.Get(section, key).value_or(u""), &type, &data))
      why = "bad printer data value " + ToUtf8(key);
    else if (spooler::SetPrinterData(h, key.substr(5), type, data))
      why = "cannot set printer data value " + ToUtf8(key);
  }
  spooler::ClosePrinter(h);
  if (!why.empty()) return Fail(error, "printer " + ToUtf8(p.name) + ": " + why);
  if (m.Get(section, u"Default").value_or(u"") == u"1" && !spooler::SetDefaultPrinter(p.name))
    return Fail(error, "cannot make " + ToUtf8(p.name) + " the default printer");
  return 0;
}

}  // namespace

int SetPrinterSettings(const std::u16string& printer, const fs::path& record, std::string* error) {
  try {
    spooler::PrinterInfo p;
    if (!ReadBytes(record, &p.devmode) || p.devmode.empty())
      return Fail(error, "cannot read the settings record " + record.string());
    spooler::PrinterHandle h = 0;
    if (!spooler::OpenPrinter(printer, &h)) return Fail(error, "no printer " + ToUtf8(printer));
    spooler::PrinterInfo now;
    bool ok = spooler::GetPrinter(h, 2, &now);
    if (ok) {
      now.devmode = std::move(p.devmode);
      ok = spooler::SetPrinter(h, 2, now);
    }
    const std::uint32_t why = spooler::SpoolerLastError();
    spooler::ClosePrinter(h);
    if (!ok) return Fail(error, "cannot set the settings of " + ToUtf8(printer) + " (" + std::to_string(why) + ")");
    return 0;
  } catch (const std::exception& e) {
    return Fail(error, e.what());
  }
}

int InstallManifest(const fs::path& manifest, std::string* error) {
  try {
    ProfileSnapshot m;
    if (!m.Load(manifest)) return Fail(error, "cannot read the manifest " + manifest.string());
    const auto sections = ProfileSections(manifest);
    auto is = [](const std::u16string& s, std::u16string_view prefix) {
      return s.size() > prefix.size() && EqualsNoCase(std::u16string_view(s).substr(0, prefix.size()), prefix);
    };
    bool has_driver = false, has_printers = false;
    for (const auto& s : sections) {
      has_driver = has_driver || EqualsNoCase(std::u16string_view(s), std::u16string_view(u"Driver"));
      has_printers = has_printers || is(s, u"Printer:");
    }
    // Without [Driver] the manifest adds ports only.
    if (!has_driver && has_printers) return Fail(error, "printers need the manifest's driver ([Driver])");
    std::u16string driver_path;
    if (has_driver)
      if (int r = InstallDriver(manifest, m, &driver_path, error)) return r;
    const std::u16string driver = m.Get(u"Driver", u"Name").value_or(u"");
    for (const auto& s : sections) {
      if (s.size() <= 5 || !EqualsNoCase(std::u16string_view(s).substr(0, 5), std::u16string_view(u"Port:"))) continue;
      if (!spooler::AddPort(s.substr(5), m.Get(s, u"Address").value_or(u"")))
        return Fail(error, "cannot add port " + ToUtf8(s.substr(5)));
    }
    for (const auto& s : sections) {
      if (s.size() <= 8 || !EqualsNoCase(std::u16string_view(s).substr(0, 8), std::u16string_view(u"Printer:")))
        continue;
      if (int r = InstallPrinter(manifest, m, s, driver, driver_path, error)) return r;
    }
    return 0;
  } catch (const std::exception& e) {
    return Fail(error, e.what());
  }
}

}  // namespace zel::drv
