/*
 * Installs or removes a package, which is a profile file with a payload folder beside it.
 * RunInstallerPackage parses the arguments, hands over to Install or Remove and logs the outcome.
 * Both read properties and services from the profile and keep the product's state in the local
 * machine's registry. The uninstall entry there is the mark QueryProductState goes by: Install
 * writes it after the payload is copied, and Remove deletes it as its last step. Neither takes
 * back finished steps when a later one fails.
 */
#include "platform/installer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>

#include "platform/private_profile.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/service_control.h"
#include "platform/system_control.h"
#include "platform/text.h"

namespace zel {

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kUninstallList = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

struct Command {
  bool install = true;
  fs::path package;
  bool force_restart = false;
  std::vector<std::pair<std::string, std::string>> properties;
};

// Expects /i or /x, then the package, then switches and NAME=value pairs in any order. The quiet
// switches are accepted without effect. A pair is split at its first equals sign, so "A=b=c" gives
// A and "b=c"; an empty name or an unknown switch fails the whole command.
bool ParseCommand(const std::vector<std::string>& args, Command* c) {
  if (args.size() < 2) return false;
  if (EqualsNoCase(args[0], "/i"))
    c->install = true;
  else if (EqualsNoCase(args[0], "/x"))
    c->install = false;
  else
    return false;
  c->package = args[1];
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (EqualsNoCase(a, "/quiet") || EqualsNoCase(a, "/qb") || EqualsNoCase(a, "/qb!")) continue;
    if (EqualsNoCase(a, "/forcerestart")) {
      c->force_restart = true;
      continue;
    }
    const auto eq = a.find('=');
    if (a.empty() || a[0] == '/' || eq == std::string::npos || eq == 0) return false;
    c->properties.emplace_back(a.substr(0, eq), a.substr(eq + 1));
  }
  return true;
}

// Adds one line for a run: the arguments, each followed by a tab, then the code. Errors in writing
// the log do not change the outcome.
void AppendLog(const std::vector<std::string>& args, int code) {
  EnsureFolder(TempFolder());
  std::ofstream log(TempFolder() / "zelmsi.log", std::ios::app | std::ios::binary);
  for (const std::string& a : args) log << a << '\t';
  log << code << '\n';
}

std::optional<std::u16string> Property(const fs::path& package, std::u16string_view name) {
  return ProfileGet(package, u"Property", name);
}

// Copies one file so that a running program's file is replaced, never written into.
bool PlaceFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // Looks at a symbolic link itself and not at its target, so that links are placed as links
  // below.
  const fs::file_status st = fs::symlink_status(from, ec);
  if (ec) return false;
  fs::create_directories(to.parent_path(), ec);
  fs::path tmp = to;
  // Lies in the target's own folder, so the rename stays within one file system; the process ID
  // keeps two installers from using the same name.
  tmp += ".~zelmsi" + std::to_string(::getpid());
  // Neither a hard link nor a symbolic link can be made over a name that a broken-off run left
  // behind.
  fs::remove(tmp, ec);
  // Programs and libraries are linked where the payload lies on the same
  // file system: they are only ever replaced, never written into.
  const bool program = (st.permissions() & fs::perms::owner_exec) != fs::perms::none ||
                       from.extension() == ".so";
  bool linked = false;
  if (fs::is_symlink(st)) {
    fs::copy_symlink(from, tmp, ec);
    linked = true;
  } else if (program) {
    fs::create_hard_link(from, tmp, ec);
    linked = !ec;
    // A refused hard link, as between two file systems, is no failure: linked stays false and the
    // file is copied instead.
    ec.clear();
  }
  if (!linked) {
    fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(tmp, st.permissions(), ec);
  }
  if (!ec) fs::rename(tmp, to, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

// Mirrors the payload below root by relative path, so payload/a/b lands at root/a/b, and merges it
// with what is there. A link to a folder is placed as a link and not walked into. Files placed
// before a failure stay.
bool CopyPayload(const fs::path& payload, const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(payload, ec)) return false;
  for (auto it = fs::recursive_directory_iterator(payload, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path target = root / it->path().lexically_relative(payload);
    if (fs::is_directory(it->symlink_status(ec))) {
      fs::create_directories(target, ec);
      if (ec) return false;
    } else if (!PlaceFile(it->path(), target)) {
      return false;
    }
  }
  return !ec;
}

// Walks the payload and not the installed tree, so it removes just the paths the package brought
// and needs the payload folder to be still there. What cannot be removed is passed over.
void RemovePayload(const fs::path& payload, const fs::path& root) {
  std::error_code ec;
  std::vector<fs::path> folders;
  for (auto it = fs::recursive_directory_iterator(payload, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path target = root / it->path().lexically_relative(payload);
    // An error code of its own, so that one entry that fails does not end the walk.
    std::error_code rec;
    if (fs::is_directory(it->symlink_status(rec)))
      folders.push_back(target);
    else
      fs::remove(target, rec);
  }
  // Folders the payload made go when nothing else lies in them.
  std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
    // A folder's path is longer than its parent's, so /a/b/c is tried before /a/b, which can then
    // be empty in its turn.
    return a.native().size() > b.native().size();
  });
  for (const fs::path& f : folders) {
    std::error_code rec;
    if (fs::is_directory(f, rec) && fs::is_empty(f, rec)) fs::remove(f, rec);
  }
}

std::optional<std::u16string> RegString(std::u16string_view key, std::u16string_view name) {
  RegValue v;
  if (RegGetValue(RegHive::LocalMachine, key, name, &v) != RegResult::Ok) return std::nullopt;
  return v.AsString();
}

bool SetString(std::u16string_view key, std::u16string_view name, std::u16string_view value) {
  return RegSetValue(RegHive::LocalMachine, key, name, RegValue::String(value)) == RegResult::Ok;
}

// With a work drive the path ends in an extra Data folder; the default place below the program
// data folder has none.
fs::path DataArea(std::u16string_view work_drive) {
  if (!work_drive.empty()) return fs::path(ToUtf8(work_drive)) / "Norvo" / "Norvo QM-8200" / "Data";
  return ProgramDataFolder() / "Norvo" / "Norvo QM-8200";
}

// Other options still get files, data folders and registry entries, but no services are set up.
bool ControlPcOption(std::u16string_view option) { return option == u"11" || option == u"12"; }

// The package's services that run are stopped before their files change.
void StopServices(const std::vector<PackageService>& services) {
  // The result is not looked at, so a service that does not exist yet, as on a first installation,
  // does not end the run.
  for (const PackageService& s : services) StopServiceAndWait(s.name);
}

// Takes each service through registration, creation, enabling and start, in that order. The first
// failure ends the loop, and services set up before it stay. A program with a registration switch
// has to exit with 0 within 120 seconds.
bool SetUpServices(const std::vector<PackageService>& services) {
  for (const PackageService& s : services) {
    const fs::path program = InstallFolder() / s.program;
    if (!s.registration_switch.empty() && RunProcess({program.string(), s.registration_switch}, nullptr,
                                                     std::chrono::seconds(120)) != 0)
      return false;
    ServiceDefinition d;
    d.name = s.name;
    d.description = "QM-8200 " + s.name;
    d.argv = {program.string()};
    if (CreateService(d) != 0 || EnableService(s.name) != 0) return false;
    const int started = StartService(s.name);
    // EALREADY means that the service is running, which is the state wanted.
    if (started != 0 && started != EALREADY) return false;
  }
  return true;
}

// The order matters: services stop before their files are replaced, and start only after the
// registry values and data folders are in place.
int Install(const Command& c) {
  const auto version = Property(c.package, u"ProductVersion");
  const auto code = Property(c.package, u"ProductCode");
  const auto key = Property(c.package, u"InstallerKey");
  // The version may be empty, but an empty product code would make the uninstall entry the list of
  // all products itself.
  if (!version || !code || !key || code->empty() || key->empty()) return kInstallFailure;
  std::vector<PackageService> services;
  if (!ReadPackageServices(c.package, &services)) return kInstallFailure;
  StopServices(services);
  // The payload folder carries the package's name without its extension: dir/setup.msi goes with
  // dir/setup.
  if (!CopyPayload(c.package.parent_path() / c.package.stem(), MachineRoot())) return kInstallFailure;

  if (RegCreateKey(RegHive::LocalMachine, *key) != RegResult::Ok) return kInstallFailure;
  // An option already in the registry wins over the package's own, and 11 is used when neither
  // gives one. Installing again thus keeps the machine's earlier choice.
  std::u16string option = RegString(*key, u"InstallOption").value_or(u"");
  if (option.empty()) option = Property(c.package, u"InstallOption").value_or(u"11");
  const std::u16string work_drive = RegString(*key, u"WorkDrive").value_or(u"");
  if (!SetString(*key, u"Version", *version) || !SetString(*key, u"InstallOption", option) ||
      !SetString(*key, u"WorkDrive", work_drive))
    return kInstallFailure;

  const fs::path data = DataArea(work_drive);
  const auto folders = ProfileGet(c.package, u"DataFolders", u"Count");
  // A missing or non-numeric count becomes 0 and makes no folders. Entries are numbered from 1,
  // and a gap is skipped.
  const int count = folders ? std::atoi(ToUtf8(*folders).c_str()) : 0;
  for (int i = 1; i <= count; ++i) {
    const auto f = ProfileGet(c.package, u"DataFolders", ToUtf16("Folder" + std::to_string(i)));
    if (f && !f->empty() && !EnsureFolder(data / ToUtf8(*f))) return kInstallFailure;
  }

  const std::u16string entry = UninstallKey(*code);
  if (RegCreateKey(RegHive::LocalMachine, entry) != RegResult::Ok ||
      !SetString(entry, u"DisplayName", Property(c.package, u"ProductName").value_or(u"NORVO QM-8200")) ||
      !SetString(entry, u"DisplayVersion", *version) ||
      !SetString(entry, u"InstallLocation", ToUtf16(InstallFolder().string())))
    return kInstallFailure;

  // The uninstall entry exists by now, so a product whose services fail to start still counts as
  // installed and can be removed.
  if (ControlPcOption(option) && !SetUpServices(services)) return kInstallFailure;
  return kInstallSuccess;
}

int Remove(const Command& c) {
  const auto code = Property(c.package, u"ProductCode");
  const auto key = Property(c.package, u"InstallerKey");
  if (!code || !key || code->empty() || key->empty()) return kInstallFailure;
  // Without the uninstall entry nothing is touched, not even files that would match the payload.
  if (QueryProductState(*code) != kInstallStateDefault) return kInstallFailure;
  std::vector<PackageService> services;
  if (!ReadPackageServices(c.package, &services)) return kInstallFailure;
  for (const PackageService& s : services) {
    const int rc = DeleteService(s.name);
    // ENOENT is accepted so that a removal that stopped halfway can be run again.
    if (rc != 0 && rc != ENOENT) return kInstallFailure;
  }
  RemovePayload(c.package.parent_path() / c.package.stem(), MachineRoot());
  std::error_code ec;
  // Also takes files that were created in the installation folder later and are not in the
  // payload. A folder that is already gone is no error.
  fs::remove_all(InstallFolder(), ec);
  if (ec) return kInstallFailure;
  // Only these three values go; the key stays with whatever else it holds.
  for (const char16_t* name : {u"InstallOption", u"WorkDrive", u"Version"}) RegDeleteValue(RegHive::LocalMachine, *key, name);
  // Deleted last: after an earlier failure the product still counts as installed, and Remove can
  // be repeated.
  if (RegDeleteKey(RegHive::LocalMachine, UninstallKey(*code)) != RegResult::Ok) return kInstallFailure;
  return kInstallSuccess;
}

}  // namespace

std::u16string UninstallKey(std::u16string_view product_code) {
  return std::u16string(kUninstallList) + std::u16string(product_code);
}

// The presence of the uninstall entry alone decides. An empty code is turned away first, since its
// key would be the list shared by all products.
int QueryProductState(std::u16string_view product_code) {
  if (product_code.empty()) return kInstallStateUnknown;
  return RegKeyExists(RegHive::LocalMachine, UninstallKey(product_code)) ? kInstallStateDefault : kInstallStateUnknown;
}

std::optional<std::u16string> ReadPackageProperty(const fs::path& package, std::u16string_view name) {
  return Property(package, name);
}

// Reads Name, Program and Switch entries numbered from 1 up to Count. No count means no services
// and is a success, while a gap in the numbering or an empty name or program fails. On failure
// *out may hold the services read before the bad one.
bool ReadPackageServices(const fs::path& package, std::vector<PackageService>* out) {
  out->clear();
  std::error_code ec;
  if (!fs::is_regular_file(package, ec)) return false;
  const auto count = ProfileGet(package, u"Services", u"Count");
  const int n = count ? std::atoi(ToUtf8(*count).c_str()) : 0;
  for (int i = 1; i <= n; ++i) {
    const std::string k = std::to_string(i);
    const auto name = ProfileGet(package, u"Services", ToUtf16("Name" + k));
    const auto program = ProfileGet(package, u"Services", ToUtf16("Program" + k));
    if (!name || !program || name->empty() || program->empty()) return false;
    PackageService s;
    s.name = ToUtf8(*name);
    s.program = ToUtf8(*program);
    s.registration_switch = ToUtf8(ProfileGet(package, u"Services", ToUtf16("Switch" + k)).value_or(u""));
    // A program stays below the installation folder.
    const fs::path p = fs::path(s.program).lexically_normal();
    // Normalizing leaves ".." only at the front of a relative path, so looking at the first part
    // is enough: "bin/../../x" becomes "../x" and is refused, "bin/../x" becomes "x" and passes.
    if (p.is_absolute() || p.empty() || *p.begin() == "..") return false;
    out->push_back(std::move(s));
  }
  return true;
}

int RunInstallerPackage(const std::vector<std::string>& args) {
  Command c;
  // Stays the result when the arguments cannot be parsed.
  int code = kInstallBadArguments;
  if (ParseCommand(args, &c)) {
    std::error_code ec;
    if (!fs::is_regular_file(c.package, ec)) {
      code = kInstallFailure;
    } else {
      // Made absolute so that the payload folder derived from it does not depend on the working
      // directory.
      c.package = fs::absolute(c.package, ec);
      code = c.install ? Install(c) : Remove(c);
      // A restart is asked for only after success; when the request fails, the code says that a
      // restart is still required.
      if (code == kInstallSuccess && c.force_restart) code = RebootSystem(false) == 0 ? kInstallRebootInitiated : kInstallRebootRequired;
    }
  }
  AppendLog(args, code);
  return code;
}

}  // namespace zel
