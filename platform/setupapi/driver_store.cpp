#include "platform/setupapi/driver_store.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/setupapi/inf_file.h"
#include "platform/root.h"
#include "platform/text.h"

namespace zel::setupapi {

namespace fs = std::filesystem;

fs::path InfFolder() { return MachineRoot() / "Windows" / "inf"; }
fs::path DriverStoreFolder() { return SystemFolder() / "DriverStore" / "FileRepository"; }
fs::path CatRootFolder() { return SystemFolder() / "CatRoot"; }

fs::path DriverCopySettingsFile() { return SystemFolder() / "DriverStore" / "copies.ini"; }

bool DriverCopiesFlushed() { return ProfileGet(DriverCopySettingsFile(), u"Disk", u"FlushCopies") != u"0"; }

bool IsOemInf(const fs::path& inf) {
  const std::string name = inf.filename().string();
  if (name.size() < 7 || !EqualsNoCase(std::string_view(name).substr(0, 3), "oem") ||
      !EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".inf"))
    return false;
  std::error_code ec;
  return fs::equivalent(inf.parent_path(), InfFolder(), ec);
}

fs::path PnfOf(const fs::path& inf) {
  fs::path p = inf;
  p.replace_extension(".PNF");
  return p;
}

fs::path OemInfStoreFolder(const fs::path& oem_inf) {
  const auto store = ProfileGet(PnfOf(oem_inf), u"PNF", u"StoreFolder");
  if (!store || store->empty() || *store == u"." || *store == u".." ||
      store->find_first_of(u"/\\") != std::u16string::npos)
    return {};
  return DriverStoreFolder() / PathFromU16(*store);
}


namespace {

thread_local std::uint32_t g_setup_error = 0;

// The whole file; *ok false when it cannot be read.
std::string ReadAll(const fs::path& file, bool* ok) {
  std::string bytes;
  *ok = ReadWholeFile(file, &bytes);
  return bytes;
}

std::string Hex(const unsigned char* d, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += digits[d[i] >> 4], out += digits[d[i] & 15];
  return out;
}

std::u16string LowerName(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

bool PlainFileName(const std::u16string& name) {
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"/\\") == std::u16string::npos;
}

// Every file the package's install sections copy, its INF and its catalog.
std::vector<std::u16string> PackageFiles(const InfFile& inf, const fs::path& package_inf) {
  std::vector<std::u16string> files = {package_inf.filename().u16string()};
  auto add = [&](const std::u16string& f) {
    if (!f.empty() && std::none_of(files.begin(), files.end(), [&](const std::u16string& x) { return EqualsNoCase(x, f); }))
      files.push_back(f);
  };
  // The package's own catalog goes along when it has one; the store's
  // catalog is made anew either way.
  const std::u16string catalog = ReadVersion(inf).catalog_file;
  std::error_code ec;
  if (PlainFileName(catalog) && fs::is_regular_file(package_inf.parent_path() / ToUtf8(catalog), ec)) add(catalog);
  for (const auto& m : ReadModels(inf)) {
    InfInstall install;
    if (!ReadInstall(inf, m.install_section, &install)) continue;
    for (const auto* f : {&install.driver_file, &install.data_file, &install.config_file, &install.help_file}) add(*f);
    for (const auto& f : install.copy_files) add(f);
  }
  return files;
}

fs::path FlagsFile() { return RunFolder() / "setupapi-global-flags"; }

std::u16string DeviceKey(std::u16string_view instance) { return std::u16string(kEnumKey) + u"\\" + std::u16string(instance); }

void WalkDevices(const std::u16string& key, const std::u16string& instance, int depth, std::vector<DeviceRecord>* out) {
  RegValue v;
  if (!instance.empty() && RegGetValue(RegHive::LocalMachine, key, u"HardwareID", &v) == RegResult::Ok) {
    DeviceRecord d;
    d.instance_id = instance;
    d.hardware_ids = v.AsMultiString().value_or(std::vector<std::u16string>{});
    if (RegGetValue(RegHive::LocalMachine, key, u"ConfigFlags", &v) == RegResult::Ok) d.config_flags = v.AsDWord().value_or(0);
    if (RegGetValue(RegHive::LocalMachine, key, u"Present", &v) == RegResult::Ok) d.present = v.AsDWord().value_or(0) != 0;
    if (RegGetValue(RegHive::LocalMachine, key + u"\\Device Parameters", u"PortName", &v) == RegResult::Ok)
      d.port_name = v.AsString().value_or(u"");
    out->push_back(std::move(d));
  }
  if (depth >= 3) return;
  std::vector<std::u16string> subkeys;
  if (RegListSubKeys(RegHive::LocalMachine, key, &subkeys) != RegResult::Ok) return;
  for (const auto& s : subkeys) {
    if (EqualsNoCase(s, u"Device Parameters")) continue;
    WalkDevices(key + u"\\" + s, instance.empty() ? s : instance + u"\\" + s, depth + 1, out);
  }
}

}  // namespace

std::u16string StoreFolderName(const fs::path& package_inf) {
  const std::string digest = Sha1Hex(package_inf);
  if (digest.empty()) return {};
  return LowerName(package_inf.filename().u16string()) + u"_" + ToUtf16(digest.substr(0, 16));
}

std::vector<PublishedPackage> PublishedPackages() {
  std::vector<PublishedPackage> out;
  std::error_code ec;
  std::vector<fs::path> infs;
  for (const auto& e : fs::directory_iterator(InfFolder(), ec))
    if (IsOemInf(e.path())) infs.push_back(e.path());
  std::sort(infs.begin(), infs.end());
  for (const auto& inf : infs) {
    const fs::path store = OemInfStoreFolder(inf);
    if (store.empty()) continue;
    out.push_back({inf, store, ProfileGet(PnfOf(inf), u"PNF", u"OriginalInf").value_or(u"")});
  }
  return out;
}

std::optional<PublishedPackage> FindPublished(const fs::path& package_inf) {
  const std::u16string name = StoreFolderName(package_inf);
  if (name.empty()) return std::nullopt;
  for (auto& p : PublishedPackages())
    if (p.store_folder.filename().u16string() == name) return p;
  return std::nullopt;
}

std::uint32_t PublishPackage(const fs::path& package_inf, PublishedPackage* out, bool* existed) {
  if (existed) *existed = false;
  auto inf = InfFile::Load(package_inf);
  const std::u16string store_name = StoreFolderName(package_inf);
  if (!inf || store_name.empty()) return 13;
  if (auto found = FindPublished(package_inf)) {
    if (existed) *existed = true;
    if (out) *out = *found;
    return 0;
  }
  const fs::path source = package_inf.parent_path();
  const fs::path store = DriverStoreFolder() / ToUtf8(store_name);
  const std::vector<std::u16string> files = PackageFiles(*inf, package_inf);
  std::error_code ec;
  for (const auto& f : files)
    if (!PlainFileName(f) || !fs::is_regular_file(source / ToUtf8(f), ec)) return 2;
  if (!EnsureFolder(store) || !EnsureFolder(InfFolder()) || !EnsureFolder(CatRootFolder())) return 5;
  const bool flush = DriverCopiesFlushed();
  for (const auto& f : files)
    if (!CopyFileAtomic(source / ToUtf8(f), store / ToUtf8(f), flush)) return 5;
  // The next free number; a name taken by any file of the folder stays taken.
  fs::path oem;
  for (int n = 0; n < 10000; ++n) {
    const fs::path candidate = InfFolder() / ("oem" + std::to_string(n) + ".inf");
    if (!fs::exists(candidate, ec) && !fs::exists(PnfOf(candidate), ec)) {
      oem = candidate;
      break;
    }
  }
  if (oem.empty()) return 5;
  std::string catalog;
  for (const auto& f : files) {
    const std::string digest = Sha1Hex(store / ToUtf8(f));
    if (digest.empty()) return 5;
    catalog += digest + " " + ToUtf8(f) + "\n";
  }
  const std::vector<ProfileEntry> pnf = {{u"PNF", u"OriginalInf", package_inf.filename().u16string()},
                                         {u"PNF", u"StoreFolder", store_name}};
  if (!CopyFileAtomic(package_inf, oem) || !ProfileWriteEntries(PnfOf(oem), pnf, true) ||
      !WriteFileAtomic(CatalogOf(oem), catalog))
    return 5;
  if (out) *out = {oem, store, package_inf.filename().u16string()};
  return 0;
}

bool SetupUninstallOEMInfW(const char16_t* inf_file_name, std::uint32_t flags) {
  (void)flags;
  const std::u16string name = inf_file_name ? std::u16string(inf_file_name) : std::u16string();
  if (!PlainFileName(name)) return g_setup_error = 87, false;
  const fs::path oem = InfFolder() / ToUtf8(name);
  std::error_code ec;
  if (!IsOemInf(oem) || !fs::exists(oem, ec)) return g_setup_error = 2, false;
  const fs::path store = OemInfStoreFolder(oem);
  fs::remove(CatalogOf(oem), ec);
  fs::remove(PnfOf(oem), ec);
  if (!fs::remove(oem, ec)) return g_setup_error = 5, false;
  if (!store.empty()) {
    bool named = false;
    for (const auto& p : PublishedPackages()) named = named || p.store_folder == store;
    if (!named) fs::remove_all(store, ec);
  }
  g_setup_error = 0;
  return true;
}

std::uint32_t SetupLastError() { return g_setup_error; }

std::string Sha1Hex(const fs::path& file) {
  // Hashed block by block: a package's libraries run to hundreds of
  // megabytes, which need not be held whole.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1;
  std::string block(std::size_t{1} << 18, '\0');
  while (ok) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = EVP_DigestUpdate(ctx, block.data(), static_cast<std::size_t>(n)) == 1;
  }
  ::close(fd);
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ok = ok && EVP_DigestFinal_ex(ctx, d, &length) == 1;
  EVP_MD_CTX_free(ctx);
  std::error_code ec;
  if (!ok || !fs::is_regular_file(file, ec)) return {};
  return Hex(d, length);
}

fs::path CatalogOf(const fs::path& oem_inf) {
  return CatRootFolder() / (oem_inf.stem().string() + ".cat");
}

fs::path FindCatalogByHash(const std::string& sha1) {
  if (sha1.empty()) return {};
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(CatRootFolder(), ec)) {
    if (e.path().extension() != ".cat") continue;
    std::ifstream in(e.path());
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, sha1.size(), sha1) == 0 && line.size() > sha1.size() && line[sha1.size()] == ' ')
        return e.path();
  }
  return {};
}

std::uint32_t pSetupGetGlobalFlags() {
  bool ok = false;
  const std::string text = ReadAll(FlagsFile(), &ok);
  return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

void pSetupSetGlobalFlags(std::uint32_t flags) {
  if (EnsureFolder(RunFolder())) WriteFileAtomic(FlagsFile(), std::to_string(flags), false);
}

bool AddDevice(const DeviceRecord& d) {
  if (d.instance_id.empty()) return false;
  const std::u16string key = DeviceKey(d.instance_id);
  return RegCreateKey(RegHive::LocalMachine, key + u"\\Device Parameters") == RegResult::Ok &&
         RegSetValue(RegHive::LocalMachine, key, u"HardwareID", RegValue::MultiString(d.hardware_ids)) == RegResult::Ok &&
         RegSetValue(RegHive::LocalMachine, key, u"ConfigFlags", RegValue::DWord(d.config_flags)) == RegResult::Ok &&
         RegSetValue(RegHive::LocalMachine, key, u"Present", RegValue::DWord(d.present ? 1 : 0)) == RegResult::Ok &&
         (d.port_name.empty() || RegSetValue(RegHive::LocalMachine, key + u"\\Device Parameters", u"PortName",
                                             RegValue::String(d.port_name)) == RegResult::Ok);
}

std::vector<DeviceRecord> EnumDevices() {
  std::vector<DeviceRecord> out;
  WalkDevices(kEnumKey, u"", 0, &out);
  return out;
}

bool SetDeviceConfigFlags(std::u16string_view instance_id, std::uint32_t flags) {
  const std::u16string key = DeviceKey(instance_id);
  if (!RegKeyExists(RegHive::LocalMachine, key)) return false;
  return RegSetValue(RegHive::LocalMachine, key, u"ConfigFlags", RegValue::DWord(flags)) == RegResult::Ok;
}

std::uint32_t CM_Get_DevNode_Status(std::u16string_view instance_id) {
  RegValue v;
  if (RegGetValue(RegHive::LocalMachine, DeviceKey(instance_id), u"Present", &v) != RegResult::Ok) return kCrNoSuchDevnode;
  return v.AsDWord().value_or(0) ? kCrSuccess : kCrNoSuchDevnode;
}

std::u16string_view LastComponent(std::u16string_view id) {
  const std::size_t cut = id.find_last_of(u"\\/:");
  return cut == std::u16string_view::npos ? id : id.substr(cut + 1);
}

}  // namespace zel::setupapi
