/*
 * Works out what stands in the way of installing a printer driver package, and carries out parts
 * of its removal. An INF is read into driver records, which are matched against the INF files of
 * the system's folder by description or by device ID. QueryPreuninstallState ties this together:
 * it takes a first state from the oem INF files, then adjusts it by the installed drivers, the
 * print queues and, on request, the prn INF files. Other methods build backup paths, delete an INF
 * with its companion files and flag devices for reinstallation. Some failures leave last_error_
 * untouched, so callers must go by the return value first.
 */
#include "setup/driverwizard/spooler/device_mgr.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/registry.h"
#include "platform/setupapi/driver_store.h"
#include "platform/setupapi/inf_file.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/log/log_file.h"

namespace driverwizard {

namespace fs = std::filesystem;
namespace sa = zel::setupapi;
namespace sp = zel::spooler;

// The maker's page printers of the time the suite shipped with: their
// drivers are named by series, and one universal driver serves them all.
const char16_t* const kFamilyDriverNames[4] = {u"NORVO PP-3000 Series", u"NORVO PP-4000 Series",
                                               u"NORVO PL-5100 Series", u"NORVO Page Printer Universal"};

namespace {

constexpr char kClass[] = "CDeviceMgr";
constexpr std::size_t kChunk = 0x8000;

// Returns a temporary that lives until the end of the calling statement, so its c_str() may be
// passed straight to a log call but must not be kept.
std::string U8(std::u16string_view s) { return zel::ToUtf8(s); }

// An empty ID matches nothing, not even another empty one; otherwise two models without IDs would
// count as the same device.
bool SameComponent(std::u16string_view a, std::u16string_view b) {
  return !a.empty() && !b.empty() && zel::EqualsNoCase(sa::LastComponent(a), sa::LastComponent(b));
}

// Gives one record per model entry, so an INF that lists a description under two hardware IDs
// yields two records. Provider, date and version come from the INF as a whole and repeat in each.
// A file that cannot be loaded gives an empty list, which callers see as "no such driver".
std::vector<DriverRecord> DriversOf(const fs::path& inf) {
  std::vector<DriverRecord> out;
  auto file = sa::InfFile::Load(inf);
  if (!file) return out;
  const sa::InfVersion v = sa::ReadVersion(*file);
  for (auto& m : sa::ReadModels(*file)) {
    DriverRecord r;
    r.description = m.description;
    r.manufacturer = m.manufacturer;
    r.provider = v.provider;
    r.year = v.year, r.month = v.month, r.day = v.day;
    r.version = v.version;
    r.inf_path = inf.u16string();
    r.section = m.install_section;
    r.hardware_id = m.hardware_id;
    r.compatible_ids = m.compatible_ids;
    out.push_back(std::move(r));
  }
  return out;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && zel::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// An INF folder that cannot be opened gives an empty list, because the iterator reports through ec
// instead of throwing.
std::vector<fs::path> CDeviceMgr::InfFolderFiles(const char* prefix) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(sa::InfFolder(), ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string name = e.path().filename().string();
    const std::string p(prefix);
    // At least one character must stand between prefix and extension: with "oem", "oem1.inf" (8 >
    // 7) is taken and "oem.inf" (7 > 7) is not. The size test also keeps both substr calls in
    // range.
    if (name.size() > p.size() + 4 && zel::EqualsNoCase(std::string_view(name).substr(0, p.size()), p) &&
        zel::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".inf"))
      out.push_back(e.path());
  }
  // Directory order is unspecified, and several callers stop at the first match, so sorting makes
  // their answer repeatable. The order is by text: "oem10.inf" comes before "oem2.inf".
  std::sort(out.begin(), out.end());
  return out;
}

int CDeviceMgr::EnumDriverInfFiles(const char16_t* inf_or_folder, std::u16string_view description,
                                   std::vector<std::u16string>* out) {
  return EnumDriverInfFilesOfClass(nullptr, inf_or_folder, description, out);
}

// The class name is checked up front, so an unknown class is reported by its own error number and
// not as an empty search.
int CDeviceMgr::EnumDriverInfFilesByClassName(std::u16string_view class_name, const char16_t* inf_or_folder,
                                              std::u16string_view description, std::vector<std::u16string>* out) {
  if (sa::ClassGuidOfName(class_name).empty()) {
    last_error_ = 0xE0000209;  // no such class
    return 0;
  }
  const std::u16string name(class_name);
  return EnumDriverInfFilesOfClass(&name, inf_or_folder, description, out);
}

// Shared by both public searches; a null class_name switches the class filter off. A null or empty
// inf_or_folder means the system's INF folder. Results are appended to out, so what the caller
// already has there stays.
int CDeviceMgr::EnumDriverInfFilesOfClass(const std::u16string* class_name, const char16_t* inf_or_folder,
                                          std::u16string_view description, std::vector<std::u16string>* out) {
  const fs::path where = inf_or_folder && inf_or_folder[0] ? FsPath(inf_or_folder) : sa::InfFolder();
  std::vector<fs::path> files;
  std::error_code ec;
  if (fs::is_directory(where, ec)) {
    for (const auto& e : fs::directory_iterator(where, ec))
      if (e.path().extension() == ".inf" || e.path().extension() == ".INF") files.push_back(e.path());
    std::sort(files.begin(), files.end());
  } else {
    // Anything that is not a folder is taken as a single INF. If it does not exist, it fails to
    // load later and the search ends as nothing found.
    files.push_back(where);
  }
  std::vector<std::u16string> found;
  for (const auto& f : files) {
    if (class_name) {
      auto inf = sa::InfFile::Load(f);
      if (!inf) continue;
      const sa::InfVersion v = sa::ReadVersion(*inf);
      // The class GUID decides when the INF states one; the class name is compared only for an INF
      // without a GUID.
      const bool of_class = v.class_guid.empty() ? zel::EqualsNoCase(v.class_name, *class_name)
                                                 : zel::EqualsNoCase(v.class_guid, sa::ClassGuidOfName(*class_name));
      if (!of_class) continue;
    }
    // The path is added once per matching model entry, so one INF can appear several times in the
    // result.
    for (const auto& d : DriversOf(f))
      if (zel::EqualsNoCase(d.description, description)) found.push_back(d.inf_path);
  }
  if (found.empty()) {
    last_error_ = 259;
    return 0;
  }
  // A null out is reported only after something was found; a search without a hit gives 259 even
  // then.
  if (!out) {
    last_error_ = 1784;
    return 0;
  }
  out->insert(out->end(), found.begin(), found.end());
  last_error_ = 0;
  return 1;
}

// The first entry with this description wins, compared without case. With a null out this is a
// plain existence test. last_error_ is not set on failure.
int CDeviceMgr::FindDriverInInf(std::u16string_view inf, std::u16string_view description, DriverRecord* out) {
  for (auto& d : DriversOf(FsPath(inf)))
    if (zel::EqualsNoCase(d.description, description)) {
      if (out) *out = std::move(d);
      return 1;
    }
  return 0;
}

// Recognizes a model whatever its description says. Two entries are the same model if their
// hardware IDs agree, if a compatible ID of the candidate agrees with the reference's hardware ID,
// or if the two share a compatible ID. A reference without a hardware ID matches nothing, even if
// it has compatible IDs.
int CDeviceMgr::IsSameModelInInf(std::u16string_view inf, const DriverRecord& ref, DriverRecord* out) {
  if (ref.hardware_id.empty()) return 0;
  for (auto& d : DriversOf(FsPath(inf))) {
    bool same = SameComponent(d.hardware_id, ref.hardware_id);
    for (const auto& c : d.compatible_ids) same = same || SameComponent(c, ref.hardware_id);
    for (const auto& rc : ref.compatible_ids)
      for (const auto& c : d.compatible_ids) same = same || SameComponent(rc, c);
    if (same) {
      if (out) *out = std::move(d);
      return 1;
    }
  }
  return 0;
}

// Returns 0 for equal contents and 1 for a difference; a file that cannot be opened counts as
// different.
int CDeviceMgr::CompareFileContents(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return 1;
  std::vector<char> ba(kChunk), bb(kChunk);
  for (;;) {
    fa.read(ba.data(), kChunk);
    fb.read(bb.data(), kChunk);
    const std::streamsize na = fa.gcount(), nb = fb.gcount();
    if (na != nb || !std::equal(ba.begin(), ba.begin() + na, bb.begin())) return 1;
    // For two equal files of 40,000 bytes the second read returns 7,232 bytes and sets eof on
    // both, which ends the loop. At exactly 32,768 bytes the first read does not reach eof, so a
    // further read of 0 bytes ends it.
    if (na == 0 || (fa.eof() && fb.eof())) return fa.eof() == fb.eof() ? 0 : 1;
  }
}

// Goes from the cheapest test to the dearest and stops at the first difference. 0 means equal; -1
// arises only under kCompareTimes, when the source is older than the destination. Equal times do
// not settle the matter: size and, unless kCompareSizeOnly is set, contents are still compared.
// Only a missing file sets last_error_.
int CDeviceMgr::CompareFile(std::u16string_view source, std::u16string_view destination, std::uint32_t flags) {
  if (log_) log_->PrivateIn(kClass, "CompareFile", "%s, %s, %#x", U8(source).c_str(), U8(destination).c_str(), flags);
  const fs::path s = FsPath(source), d = FsPath(destination);
  std::error_code ec;
  int r = 0;
  if (!fs::is_regular_file(s, ec) || !fs::is_regular_file(d, ec)) {
    last_error_ = 2;
    r = 1;
  } else if ((flags & kCompareTimes) && fs::last_write_time(s, ec) != fs::last_write_time(d, ec)) {
    r = fs::last_write_time(s, ec) < fs::last_write_time(d, ec) ? -1 : 1;
  } else if (fs::file_size(s, ec) != fs::file_size(d, ec)) {
    r = 1;
    if (log_) log_->Message("ファイルサイズ比較の結果:%d", r);
  } else if (flags & kCompareSizeOnly) {
    r = 0;
  } else {
    r = CompareFileContents(s, d);
  }
  if (log_) log_->PrivateOut(kClass, "CompareFile", "%d", r);
  return r;
}

// One differing INF is enough: if oem1.inf equals the package's INF and oem2.inf differs, the
// answer is kStateDiffers. kStateNothingFirst means that every INF with this description matched,
// kStateNoInf that there was none.
std::uint32_t CDeviceMgr::QueryRequiredPreuninstallOEMInf(const DriverRecord& package, std::u16string_view inf,
                                                          std::u16string_view description, std::uint32_t flags) {
  bool any = false;
  for (const auto& oem : InfFolderFiles("oem")) {
    DriverRecord found;
    if (!FindDriverInInf(oem.u16string(), description, &found)) continue;
    any = true;
    // By version, the records already read suffice. Otherwise the files are compared, and the same
    // flags word is passed on to choose how.
    const bool differs = (flags & kCompareByVersion) ? found.version != package.version
                                                     : CompareFile(inf, oem.u16string(), flags) != 0;
    if (log_) log_->Message(differs ? "相違するOEMINF:%s" : "同一のOEMINF:%s", oem.string().c_str());
    if (differs) return kStateDiffers;
  }
  return any ? kStateNothingFirst : kStateNoInf;
}

// Matches by device ID, since the system's own INF may describe the same model under another name.
// The first hit in name order is the one handed out.
std::uint32_t CDeviceMgr::QueryRequiredPreuninstallInboxInf(const DriverRecord& package, DriverRecord* out) {
  for (const auto& prn : InfFolderFiles("prn")) {
    DriverRecord hit;
    if (!IsSameModelInInf(prn.u16string(), package, &hit)) continue;
    if (log_)
      log_->Message("同一機種が記述されたInboxINF:Model=%s:Mfg=%s:Pvd=%s:Inf=%s", U8(hit.description).c_str(),
                    U8(hit.manufacturer).c_str(), U8(hit.provider).c_str(), prn.string().c_str());
    if (out) *out = hit;
    return kStateDiffers;
  }
  return kStateNoInf;
}

// Looks for the package's model installed under another description. The first oem INF holding the
// same model decides: if its description equals the package's, the answer is kStateNoInf and later
// files are not looked at.
std::uint32_t CDeviceMgr::QueryAlternativeOEMInf(std::u16string_view inf, std::u16string_view description,
                                                 DriverRecord* record) {
  DriverRecord package;
  if (!FindDriverInInf(inf, description, &package)) return kStateNoDriver;
  for (const auto& oem : InfFolderFiles("oem")) {
    DriverRecord hit;
    if (!IsSameModelInInf(oem.u16string(), package, &hit)) continue;
    if (log_)
      log_->Message("同一機種が記述されたInboxINF:Model=%s:Mfg=%s:Pvd=%s:Inf=%s", U8(hit.description).c_str(),
                    U8(hit.manufacturer).c_str(), U8(hit.provider).c_str(), oem.string().c_str());
    if (!zel::EqualsNoCase(hit.description, package.description)) {
      if (record) *record = hit;
      return kStateDiffers;
    }
    return kStateNoInf;
  }
  return kStateNoInf;
}

// The order of the steps matters, as each later one may override the state before it. The optional
// outputs driver_name and hardware_id are written only when a queue is matched by model, so
// callers should initialize them; record is cleared at the start.
std::uint32_t CDeviceMgr::QueryPreuninstallState(std::u16string_view inf, std::u16string_view description,
                                                 std::uint32_t flags, std::u16string* driver_name,
                                                 std::u16string* hardware_id, DriverRecord* record,
                                                 const char16_t* model) {
  if (log_)
    log_->PublicIn(kClass, "QueryPreuninstallState", "lpszInfPath=%s, lpszDesc=%s, dwFlags=%#x", U8(inf).c_str(),
                   U8(description).c_str(), flags);
  if (record) *record = DriverRecord{};
  DriverRecord package;
  if (!FindDriverInInf(inf, description, &package)) {
    last_error_ = kStateNoDriver;
    if (log_) log_->PublicOut(kClass, "QueryPreuninstallState", "%u", kStateNoDriver);
    return kStateNoDriver;
  }
  std::uint32_t state = QueryRequiredPreuninstallOEMInf(package, inf, description, flags);
  const bool forced = (flags & kPreuninstallForced) != 0;
  // Drivers and queues are listed once, so all tests below judge the same snapshot.
  const auto drivers = sp::EnumPrinterDrivers();
  const auto queues = sp::EnumPrinters();
  auto installed = [&](std::u16string_view name) {
    return std::any_of(drivers.begin(), drivers.end(), [&](const sp::DriverInfo& d) { return zel::EqualsNoCase(d.name, name); });
  };
  auto queued = [&](std::u16string_view name) {
    return std::any_of(queues.begin(), queues.end(),
                       [&](const sp::PrinterInfo& q) { return zel::EqualsNoCase(q.driver_name, name); });
  };
  // An INF identical to the package's normally leaves the state alone even if the driver is
  // installed; only kPreuninstallForced opens that case. The queue test comes second so that a
  // queue outranks a mere installed driver.
  if (installed(description) && (state == kStateDiffers || state == kStateNoInf || (state == 0 && forced)))
    state = kStateDriverInstalled;
  if (queued(description) &&
      (state == kStateDiffers || state == kStateNoInf || state == kStateDriverInstalled || (state == 0 && forced)))
    state = kStateQueueExists;
  // Records the state reached so far; the steps below change only the returned state.
  last_error_ = state;
  bool inbox_hit = false;
  // Needs record, as the caller must learn which other driver is meant. A hit that is neither
  // installed nor used by a queue leaves state and record as they are, but inbox_hit still
  // suppresses the search by model below.
  if (state == kStateNoInf && (flags & kPreuninstallInbox) && record) {
    DriverRecord inbox;
    if (QueryRequiredPreuninstallInboxInf(package, &inbox) == kStateDiffers) {
      inbox_hit = true;
      if (installed(inbox.description)) state = kStateDriverInstalled, *record = inbox;
      if (queued(inbox.description)) state = kStateQueueExists, *record = inbox;
    }
  }
  if (state == kStateNoInf && !inbox_hit && model && model[0]) {
    const std::u16string component(sa::LastComponent(package.hardware_id));
    for (const auto& q : queues) {
      // The queue's device ID names the model.
      sp::PrinterHandle h = 0;
      std::u16string id;
      if (sp::OpenPrinter(q.name, &h)) {
        std::vector<std::uint8_t> data;
        // The value is read as little-endian 16-bit units up to the first zero unit; a trailing
        // odd byte is ignored. If the queue cannot be opened or has no such value, id stays empty
        // and only the family test below can match.
        if (sp::GetPrinterData(h, u"NorvoDeviceID", nullptr, &data) == 0)
          for (std::size_t i = 0; i + 1 < data.size() && (data[i] | data[i + 1]); i += 2)
            id.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        sp::ClosePrinter(h);
      }
      const std::size_t at = id.find(u"MDL:");
      if (at != std::u16string::npos) {
        // In "MFG:x;MDL:AB-12;" the tag is at 6, the value starts at 10 and the semicolon is at
        // 15, so 15 - 6 - 4 = 5 characters are taken. Without a semicolon the value runs to the
        // end.
        const std::size_t end = id.find(u';', at + 4);
        const std::u16string field = id.substr(at + 4, end == std::u16string::npos ? std::u16string::npos : end - at - 4);
        if (zel::EqualsNoCase(field, std::u16string_view(model))) {
          if (driver_name) *driver_name = q.driver_name;
          state = kStateQueueExists;
          break;
        }
      }
      // Reached when the device ID did not name the model, as one family driver can serve many
      // models and its name alone does not tell which.
      if (IsFamilyQueueOfDevice(component, q.name, q.driver_name, model)) {
        if (driver_name) *driver_name = q.driver_name;
        if (hardware_id) *hardware_id = component;
        state = kStateQueueExists;
        break;
      }
    }
  }
  // kStateNoInf is internal and becomes kStateNothingFirst here. Because of the else, forcing
  // turns only an identical installed INF into kStateDiffers, not the case where no INF was found.
  if (state == kStateNoInf) state = kStateNothingFirst;
  else if (state == kStateNothingFirst && forced) state = kStateDiffers;
  if (log_) log_->PublicOut(kClass, "QueryPreuninstallState", "%u", state);
  return state;
}

// The driver name only admits a queue to the test; the queue's PnPData in the registry must then
// tie it to the device, by hardware ID or by instance ID.
bool CDeviceMgr::IsFamilyQueueOfDevice(std::u16string_view component, std::u16string_view queue,
                                       std::u16string_view driver, std::u16string_view model) {
  if (component.empty() || queue.empty() || driver.empty() || model.empty()) return false;
  // The driver name is the prefix here, so a shortened family name passes, while one with text
  // added after the full name does not.
  if (std::none_of(std::begin(kFamilyDriverNames), std::end(kFamilyDriverNames),
                   [&](const char16_t* entry) { return StartsWithNoCase(entry, driver); }))
    return false;
  const std::u16string key = std::u16string(sp::kPrintersKey) + u"\\" + std::u16string(queue) + u"\\PnPData";
  if (!zel::RegKeyExists(zel::RegHive::LocalMachine, key)) return false;
  zel::RegValue v;
  if (zel::RegGetValue(zel::RegHive::LocalMachine, key, u"HardwareID", &v) == zel::RegResult::Ok) {
    const std::u16string hw = v.AsString().value_or(u"");
    const std::u16string_view last = sa::LastComponent(hw);
    // The queue's ID may be shorter than the component: "AB12" fits "AB12C4". The empty test is
    // needed because an empty prefix would fit everything.
    if (!last.empty() && component.size() >= last.size() && zel::EqualsNoCase(component.substr(0, last.size()), last))
      return true;
  }
  if (zel::RegGetValue(zel::RegHive::LocalMachine, key, u"DeviceInstanceId", &v) == zel::RegResult::Ok) {
    const std::u16string instance = v.AsString().value_or(u"");
    const std::size_t slash = instance.find(u'\\');
    const std::u16string wanted = u"NORVO" + std::u16string(model);
    // Only the part after the first backslash is compared, and only its beginning, so whatever
    // follows the model name does not matter.
    if (slash != std::u16string::npos && StartsWithNoCase(std::u16string_view(instance).substr(slash + 1), wanted))
      return true;
  }
  return false;
}

// Only composes the path; no folder is created. Hyphens become underscores, so "AB-12" gives a
// folder "AB_12".
int CDeviceMgr::MakeBackupDirectory(std::u16string_view id, std::u16string* out) {
  std::u16string last(sa::LastComponent(id));
  std::replace(last.begin(), last.end(), u'-', u'_');
  const std::u16string path = sp::PrinterDriverDirectory().u16string() + u"\\" + last;
  // The longest path accepted has 259 characters, which leaves room for a terminating zero in a
  // 260-character buffer.
  if (path.size() >= 260) {
    last_error_ = 122;
    return 0;
  }
  if (out) *out = path;
  return 1;
}

// The folder for the hardware ID comes first and is required. Compatible IDs are extras: one whose
// path is too long is left out and the call still succeeds.
int CDeviceMgr::GetDriverBackupDirectories(std::u16string_view inf, std::u16string_view description,
                                           std::vector<std::u16string>* out) {
  DriverRecord d;
  if (!out || !FindDriverInInf(inf, description, &d)) return 0;
  std::u16string folder;
  if (!MakeBackupDirectory(d.hardware_id, &folder)) return 0;
  out->push_back(folder);
  // A compatible ID equal to the hardware ID would name the same folder again.
  for (const auto& c : d.compatible_ids)
    if (!SameComponent(c, d.hardware_id) && MakeBackupDirectory(c, &folder)) out->push_back(folder);
  return 1;
}

// Without a file name the folder itself is returned. An absolute path replaces the folder, as the
// path operator /= does.
std::u16string CDeviceMgr::GetInfDirectoryPath(const char16_t* file) {
  fs::path p = sa::InfFolder();
  if (file && file[0]) p /= FsPath(file);
  return p.u16string();
}

int CDeviceMgr::DeletePnfFile(std::u16string_view inf) {
  std::error_code ec;
  return fs::remove(sa::PnfOf(FsPath(inf)), ec) ? 1 : 0;
}

// The catalog is looked up by the hash of the INF's contents, not by its name, so the INF must
// still exist unchanged.
int CDeviceMgr::DeleteCatalogFile(std::u16string_view inf) {
  const fs::path catalog = sa::FindCatalogByHash(sa::Sha1Hex(FsPath(inf)));
  std::error_code ec;
  return !catalog.empty() && fs::remove(catalog, ec) ? 1 : 0;
}

// Works either through the setup API or by deleting the files directly, as setupapi_uninstall_
// says. Both ways return 1 on success and set last_error_.
int CDeviceMgr::UninstallOEMInf(std::u16string_view oem_inf) {
  if (log_) log_->PublicIn(kClass, "UninstallOEMInf", "lpszInfPath=%s", U8(oem_inf).c_str());
  const fs::path inf = FsPath(oem_inf);
  std::error_code ec;
  // A read-only INF could otherwise resist deletion or replacement; a failure here is ignored and
  // shows in the removal itself.
  fs::permissions(inf, fs::perms::owner_write, fs::perm_options::add, ec);
  int r = 0;
  if (setupapi_uninstall_) {
    const std::u16string name = inf.filename().u16string();
    r = sa::SetupUninstallOEMInfW(name.c_str(), sa::kSuoiForceDelete) ? 1 : 0;
    last_error_ = sa::SetupLastError();
  } else {
    DeleteCatalogFile(oem_inf);  // while the INF is there to be hashed
    DeletePnfFile(oem_inf);
    // Only the INF's removal decides the result; a catalog or PNF that was absent does not count
    // as failure.
    r = fs::remove(inf, ec) ? 1 : 0;
    last_error_ = r ? 0 : 2;
  }
  if (log_) log_->PublicOut(kClass, "UninstallOEMInf", "%d", r);
  return r;
}

// Does nothing if the INF lacks the description or the entry has no hardware ID. One matching
// hardware ID is enough to select a device.
void CDeviceMgr::SetConfigFlagReinstall(std::u16string_view inf, std::u16string_view description) {
  DriverRecord d;
  if (!FindDriverInInf(inf, description, &d) || d.hardware_id.empty()) return;
  const std::u16string component(sa::LastComponent(d.hardware_id));
  for (const auto& device : sa::EnumDevices()) {
    if (std::none_of(device.hardware_ids.begin(), device.hardware_ids.end(),
                     [&](const std::u16string& id) { return SameComponent(id, component); }))
      continue;
    // Only devices without a live node are flagged, that is, those known to the system but not
    // present now.
    if (sa::CM_Get_DevNode_Status(device.instance_id) != sa::kCrNoSuchDevnode) continue;
    if (device.config_flags & sa::kConfigFlagReinstall) continue;
    // The flag is added to the existing ones, so the device's other settings survive.
    const bool ok = sa::SetDeviceConfigFlags(device.instance_id, device.config_flags | sa::kConfigFlagReinstall);
    if (log_) log_->Message("Set CONFIGFLAG_REINSTALL (%s) ret = %d ", U8(component).c_str(), ok ? 1 : 0);
  }
}

}  // namespace driverwizard
