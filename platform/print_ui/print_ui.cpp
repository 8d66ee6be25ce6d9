#include "platform/print_ui/print_ui.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/setupapi/driver_store.h"
#include "platform/setupapi/inf_file.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/resources/resources.h"

namespace zel::printui {

namespace fs = std::filesystem;

namespace {

std::mutex g_log_mutex;

void Log(const std::string& line) {
  std::lock_guard<std::mutex> g(g_log_mutex);
  if (!EnsureFolder(EventLogFolder())) return;
  if (FILE* f = std::fopen(PrintUILog().c_str(), "ae")) {
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

bool Blank(char16_t c) { return c == u' ' || c == u'\t'; }

// The next token, as a command line's argument: a double quote opens or
// closes a quoted part (the quote itself is dropped), a blank outside quotes
// ends the token, and "\@" is "@". *quoted tells whether the token had a
// quote; false at the end of the line.
bool NextToken(std::u16string_view line, std::size_t* at, std::u16string* token, bool* quoted) {
  std::size_t i = *at;
  while (i < line.size() && Blank(line[i])) ++i;
  if (i >= line.size()) return false;
  token->clear();
  *quoted = false;
  bool inside = false;
  for (; i < line.size(); ++i) {
    const char16_t c = line[i];
    if (c == u'"') {
      inside = !inside;
      *quoted = true;
      continue;
    }
    if (!inside && Blank(c)) break;
    if (c == u'\\' && i + 1 < line.size() && line[i + 1] == u'@') continue;
    token->push_back(c);
  }
  *at = i;
  return true;
}

bool PlainName(const std::u16string& name) {
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"/\\") == std::u16string::npos;
}

bool PortKnown(const std::u16string& port) {
  if (port.empty()) return false;
  if (port.front() == u'/' || port.rfind(u"unix:", 0) == 0) return true;
  const auto ports = spooler::EnumPorts();
  return std::any_of(ports.begin(), ports.end(), [&](const spooler::PortInfo& p) { return EqualsNoCase(p.name, port); });
}

std::optional<spooler::DriverInfo> InstalledDriver(const std::u16string& name) {
  spooler::DriverInfo d;
  if (!spooler::GetDriverByName(name, 3, &d)) return std::nullopt;
  return d;
}

// The model's files copied from the package into the version-3 folder and
// the driver added; the driver's name is the INF's spelling.
bool InstallDriver(const PrintUICommand& c, std::u16string* driver_name, std::string* reason) {
  if (!c.model || !c.inf) return *reason = "a driver install needs /m and /f", false;
  return InstallDriverFromInf(PathFromU16(*c.inf), *c.model, driver_name, reason);
}

}  // namespace

bool InstallDriverFromInf(const fs::path& inf_path, std::u16string_view wanted, std::u16string* driver_name,
                          std::string* reason) {
  auto inf = setupapi::InfFile::Load(inf_path);
  if (!inf) return *reason = "cannot read " + inf_path.string(), false;
  const auto models = setupapi::ReadModels(*inf);
  auto model = std::find_if(models.begin(), models.end(),
                            [&](const setupapi::InfModel& m) { return EqualsNoCase(m.description, wanted); });
  if (model == models.end()) return *reason = "the INF has no model " + ToUtf8(wanted), false;
  setupapi::InfInstall install;
  if (!setupapi::ReadInstall(*inf, model->install_section, &install))
    return *reason = "the INF lacks the section " + ToUtf8(model->install_section), false;
  fs::path source = inf_path.parent_path();
  if (setupapi::IsOemInf(inf_path)) {
    source = setupapi::OemInfStoreFolder(inf_path);
    if (source.empty()) return *reason = "the OEM INF names no store folder", false;
  }
  std::vector<std::u16string> files = install.copy_files;
  for (const auto* f : {&install.driver_file, &install.data_file, &install.config_file, &install.help_file})
    if (!f->empty() && std::none_of(files.begin(), files.end(), [&](const std::u16string& x) { return EqualsNoCase(x, *f); }))
      files.push_back(*f);
  if (install.driver_file.empty() || install.data_file.empty() || install.config_file.empty())
    return *reason = "the install section lacks its driver, data or config file", false;
  const fs::path target = spooler::PrinterDriverDirectory() / "3";
  if (!EnsureFolder(target)) return *reason = "cannot make " + target.string(), false;
  const bool flush = setupapi::DriverCopiesFlushed();
  for (const auto& f : files) {
    if (!PlainName(f)) return *reason = "not a file name: " + ToUtf8(f), false;
    if (!CopyFileAtomic(source / ToUtf8(f), target / ToUtf8(f), flush))
      return *reason = "cannot copy " + (source / ToUtf8(f)).string(), false;
  }
  auto full = [&](const std::u16string& f) { return f.empty() ? std::u16string() : (target / ToUtf8(f)).u16string(); };
  spooler::DriverInfo d;
  d.version = 3;
  d.name = model->description;
  d.driver_path = full(install.driver_file);
  d.data_file = full(install.data_file);
  d.config_file = full(install.config_file);
  d.help_file = full(install.help_file);
  d.monitor_name = install.language_monitor;
  for (const auto& f : files)
    if (!EqualsNoCase(f, install.driver_file) && !EqualsNoCase(f, install.data_file) &&
        !EqualsNoCase(f, install.config_file) && !EqualsNoCase(f, install.help_file))
      d.dependent_files.push_back(full(f));
  if (!spooler::AddPrinterDriver(d))
    return *reason = "the spooler refused the driver (" + std::to_string(spooler::SpoolerLastError()) + ")", false;
  if (driver_name) *driver_name = d.name;
  return true;
}

namespace {

std::vector<std::u16string> FilesOf(const spooler::DriverInfo& d) {
  std::vector<std::u16string> out = {d.driver_path, d.data_file, d.config_file, d.help_file};
  out.insert(out.end(), d.dependent_files.begin(), d.dependent_files.end());
  out.erase(std::remove(out.begin(), out.end(), std::u16string()), out.end());
  return out;
}

bool DeleteDriver(const PrintUICommand& c, std::string* reason) {
  if (!c.model) return *reason = "/dd needs /m", false;
  auto d = InstalledDriver(*c.model);
  if (!d) return *reason = "no driver " + ToUtf8(*c.model), false;
  if (c.version_by_number && c.version && *c.version != ToUtf16(std::to_string(d->version)))
    return *reason = "the driver is not of version " + ToUtf8(*c.version), false;
  if (!spooler::DeletePrinterDriver(d->name))
    return *reason = "the spooler kept the driver (" + std::to_string(spooler::SpoolerLastError()) + ")", false;
  std::vector<std::u16string> kept;
  for (const auto& other : spooler::EnumPrinterDrivers()) {
    spooler::DriverInfo full;
    if (spooler::GetDriverByName(other.name, 3, &full))
      for (auto& f : FilesOf(full)) kept.push_back(f);
  }
  for (const auto& f : FilesOf(*d)) {
    if (std::find(kept.begin(), kept.end(), f) != kept.end()) continue;
    std::error_code ec;
    fs::remove(PathFromU16(f), ec);
  }
  return true;
}

bool InstallPrinter(const PrintUICommand& c, std::string* reason) {
  if (!c.model) return *reason = "/if needs /m", false;
  if (!c.port || !PortKnown(*c.port)) return *reason = "no such port", false;
  std::u16string driver;
  if (auto d = c.use_installed ? InstalledDriver(*c.model) : std::nullopt) {
    driver = d->name;
  } else if (!InstallDriver(c, &driver, reason)) {
    return false;
  }
  auto d = InstalledDriver(driver);
  if (!d) return *reason = "the driver is gone", false;
  spooler::PrinterInfo p;
  p.name = c.base_name ? *c.base_name : driver;
  p.driver_name = driver;
  p.port_name = *c.port;
  p.driver_path = d->driver_path;
  p.attributes = spooler::kAttributeLocal;
  if (!spooler::AddPrinter(p))
    return *reason = "the spooler refused the printer (" + std::to_string(spooler::SpoolerLastError()) + ")", false;
  return true;
}

}  // namespace

fs::path PrintUIBundle() { return SystemFolder() / "printui.res"; }
fs::path PrintUILog() { return EventLogFolder() / "PrintUI.log"; }

void* LoadPrintUI() {
  std::error_code ec;
  if (!fs::is_regular_file(PrintUIBundle(), ec)) return nullptr;
  return ui::LoadResourceModule(PrintUIBundle());
}

bool ParsePrintUICommand(std::u16string_view line, PrintUICommand* out, std::u16string* bad) {
  *out = PrintUICommand{};
  std::size_t at = 0;
  std::u16string token;
  bool quoted = false;
  auto value = [&](std::optional<std::u16string>* field, const std::u16string& sw) {
    bool q = false;
    if (!NextToken(line, &at, &token, &q)) return *bad = sw, false;
    *field = token;
    return true;
  };
  while (NextToken(line, &at, &token, &quoted)) {
    const std::u16string sw = token;
    if (quoted) return *bad = sw, false;
    if (sw == u"/dd") out->delete_driver = true;
    else if (sw == u"/ia") out->install_driver = true;
    else if (sw == u"/if") out->install_printer = true;
    else if (sw == u"/in") out->add_connection = true;
    else if (sw == u"/q") out->quiet = true;
    else if (sw == u"/u") out->use_installed = true;
    else if (sw == u"/K") out->version_by_number = true;
    else if (sw == u"/m") { if (!value(&out->model, sw)) return false; }
    else if (sw == u"/f") { if (!value(&out->inf, sw)) return false; }
    else if (sw == u"/r") { if (!value(&out->port, sw)) return false; }
    else if (sw == u"/n") { if (!value(&out->printer, sw)) return false; }
    else if (sw == u"/b") { if (!value(&out->base_name, sw)) return false; }
    else if (sw == u"/v") { if (!value(&out->version, sw)) return false; }
    else if (sw == u"/h") { if (!value(&out->environment, sw)) return false; }
    else return *bad = sw, false;
  }
  return true;
}

void PrintUIEntryW(void* window, void* module, const char16_t* command_line, int show) {
  (void)window;
  (void)module;
  (void)show;
  const std::u16string line = command_line ? std::u16string(command_line) : std::u16string();
  Log(ToUtf8(line));
  PrintUICommand c;
  std::u16string bad;
  std::string reason;
  bool ok = false;
  if (!ParsePrintUICommand(line, &c, &bad)) {
    reason = "unknown or incomplete fragment " + ToUtf8(bad);
  } else if (c.add_connection) {
    ok = c.printer && spooler::AddPrinterConnection(*c.printer);
    if (!ok) reason = "no connection (" + std::to_string(spooler::SpoolerLastError()) + ")";
  } else if (c.install_printer) {
    ok = InstallPrinter(c, &reason);
  } else if (c.install_driver) {
    std::u16string driver;
    ok = InstallDriver(c, &driver, &reason);
  } else if (c.delete_driver) {
    ok = DeleteDriver(c, &reason);
  } else {
    reason = "no command";
  }
  if (!ok) Log("  error: " + reason);
}

}  // namespace zel::printui
