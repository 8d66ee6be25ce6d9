/*
 * Reads, writes and deletes the setup's records in the registry: applications under the maker's
 * key, and files, settings, linked applications and created folders under an uninstall key. The
 * record methods build a path, open it through OpenSubKey or MakeSubKey and leave the closing to a
 * KeyHolder. Writers and readers of a record must agree on its path and text form, as neither is
 * stored elsewhere. Lists are mostly kept as values or subkeys named by rising decimal numbers,
 * which NextNumber hands out. An uninstall key is a path below the local machine root, and the
 * methods that build on it give up when it is empty. DeleteEmptyUninstallKey comes last in a
 * removal, since remaining records make it keep the key.
 */
#include "setup/driverwizard/registry/registry_if.h"

#include <fnmatch.h>

#include <filesystem>

#include "platform/spooler.h"
#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/common/text_functions.h"
#include "setup/driverwizard/log/log_file.h"

namespace driverwizard {
namespace {

namespace reg = zel::reg;
constexpr const char* kClass = "CRegistryIF";
// Opening and creating use the same 64-bit view, so that what MakeSubKey writes is what OpenSubKey
// finds.
constexpr std::uint32_t kAccess = reg::kKeyAllAccess | reg::kKeyWow64_64;
constexpr const char16_t* kUninstallRoot = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

// Closes a key handle at the end of its scope.
struct KeyHolder {
  HKey key = 0;
  ~KeyHolder() {
    if (key) reg::RegCloseKey(key);
  }
};

// REG_SZ bytes as the store keeps them: UTF-16LE with the terminating zero.
std::vector<std::uint8_t> TextData(const std::u16string& text) { return zel::RegValue::String(text).data; }

// Data that cannot be read as text gives an empty string, so callers need no error path of their
// own.
std::u16string DataText(const std::vector<std::uint8_t>& data) {
  zel::RegValue v{zel::RegType::String, data};
  return v.AsString().value_or(std::u16string());
}

// Splits at commas; a quote of 0 means that no quote character is used. Empty text gives an empty
// list, not one empty item. An item with the quote at both ends loses that one pair, so "\"abc\""
// comes out as abc.
std::vector<std::u16string> Split(std::u16string_view text, char16_t quote) {
  std::vector<std::u16string> out;
  if (text.empty()) return out;
  auto parts = SplitString(text, u',', quote);
  for (std::size_t i = 0; parts && i < parts->GetSize(); ++i) {
    std::u16string p(parts->StringAt(i));
    if (quote && p.size() >= 2 && p.front() == quote && p.back() == quote) p = p.substr(1, p.size() - 2);
    out.push_back(std::move(p));
  }
  return out;
}

bool StartsNoCase(std::u16string_view text, std::u16string_view prefix) {
  // An empty prefix matches nothing. Otherwise an empty maker name would claim the uninstall keys
  // and drivers of other makers.
  return !prefix.empty() && text.size() >= prefix.size() && zel::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// A command line that starts the program: case and the two separators
// ignored, as the script's folder macros join with backslashes.
bool StartsWithProgram(std::u16string_view command, std::u16string_view program) {
  if (program.empty() || command.size() < program.size()) return false;
  std::u16string a(command.substr(0, program.size())), b(program);
  for (std::u16string* t : {&a, &b})
    for (char16_t& c : *t)
      if (c == u'\\') c = u'/';
  return zel::EqualsNoCase(a, b);
}

bool ContainsNoCase(const std::vector<std::u16string>& list, std::u16string_view text) {
  for (const auto& s : list)
    if (zel::EqualsNoCase(s, text)) return true;
  return false;
}

// The counterpart of Split with a quote of 0. Nothing is quoted here, so an item with a comma in
// it would come back as two.
std::u16string Join(const std::vector<std::u16string>& list) {
  std::u16string out;
  for (std::size_t i = 0; i < list.size(); ++i) out += (i ? u"," : u"") + list[i];
  return out;
}

// The branch below the uninstall key. Writers and readers both take it from here, so a record must
// be read with the same application flag it was written with.
std::u16string Kind(bool application) { return application ? u"Applications" : u"PrinterDrivers"; }

std::u16string Dec(std::uint32_t v) { return zel::ToUtf16(std::to_string(v)); }

}  // namespace

// Primitives ---------------------------------------------------------------

int CRegistryIF::OpenSubKey(HKey key, const std::u16string& path, HKey* out) {
  // Turns the registry's result code into 1 for success and 0 for failure, the convention of these
  // primitives. The caller owns the opened key.
  return reg::RegOpenKeyEx(key, path.c_str(), 0, kAccess, out) == reg::kOk ? 1 : 0;
}

int CRegistryIF::MakeSubKey(HKey key, const std::u16string& path, HKey* out) {
  return reg::RegCreateKeyEx(key, path.c_str(), 0, nullptr, 0, kAccess, nullptr, out, nullptr) == reg::kOk ? 1 : 0;
}

// Sets the type with no data, which also empties a value that is already there. It prepares the
// ground for SetValue, which needs an existing value to take the type from.
int CRegistryIF::MakeEntry(HKey key, const std::u16string& name, std::uint32_t type) {
  return reg::RegSetValueEx(key, name.c_str(), 0, type, nullptr, 0) == reg::kOk ? 1 : 0;
}

int CRegistryIF::SetValueEx(HKey key, const std::u16string& name, std::uint32_t type, const void* data,
                            std::uint32_t size) {
  if (log_) log_->PrivateIn(kClass, "SetValueEx", "lpszEntry=%s, dwType=%u", U8(name).c_str(), type);
  const std::int32_t rc =
      reg::RegSetValueEx(key, name.c_str(), 0, type, static_cast<const std::uint8_t*>(data), size);
  // The log gets the registry's own code, while the caller sees just 1 or 0.
  if (log_) log_->PrivateOut(kClass, "SetValueEx", "%d", rc);
  return rc == reg::kOk ? 1 : 0;
}

// Replaces the data and keeps the type already stored. A missing value is a failure, not a reason
// to create one: use MakeEntry first, or SetValueEx.
int CRegistryIF::SetValue(HKey key, const std::u16string& name, const void* data, std::uint32_t size) {
  std::uint32_t type = 0;
  if (reg::RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, nullptr) != reg::kOk) return 0;
  return SetValueEx(key, name, type, data, size);
}

int CRegistryIF::GetValue(HKey key, const std::u16string& name, std::vector<std::uint8_t>* data,
                          std::uint32_t* type) {
  std::uint32_t t = 0, size = 0;
  // Asks for the size first. A value without data counts as not found, so callers may read the
  // first byte after a success.
  if (reg::RegQueryValueEx(key, name.c_str(), nullptr, &t, nullptr, &size) != reg::kOk || size == 0) return 0;
  // Two zero bytes more than stored, so that text is terminated even if it was written without its
  // zero.
  std::vector<std::uint8_t> buffer(size + 2, 0);
  if (reg::RegQueryValueEx(key, name.c_str(), nullptr, &t, buffer.data(), &size) != reg::kOk) return 0;
  // Text keeps the two extra bytes and other types get their exact size: a REG_DWORD stays at 4
  // bytes, while 4 stored bytes of text become 6.
  buffer.resize(t == reg::kRegSz || t == reg::kRegExpandSz ? size + 2 : size);
  if (data) *data = std::move(buffer);
  if (type) *type = t;
  return 1;
}

// 0 stands for a missing value, which is how the callers test whether a value exists.
std::uint32_t CRegistryIF::GetValueType(HKey key, const std::u16string& name) {
  std::uint32_t type = 0;
  return reg::RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, nullptr) == reg::kOk ? type : 0;
}

// A failed query gives 0 as well, the same as a key without subkeys.
std::uint32_t CRegistryIF::GetSubKeyCnt(HKey key) {
  std::uint32_t n = 0;
  return reg::RegQueryInfoKey(key, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr) == reg::kOk
             ? n
             : 0;
}

std::uint32_t CRegistryIF::GetEntryCnt(HKey key) {
  std::uint32_t n = 0;
  return reg::RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &n, nullptr, nullptr,
                              nullptr, nullptr) == reg::kOk
             ? n
             : 0;
}

// Appends to the list and keeps what it already holds; the result tells whether this call added
// something. The names are gathered before the caller acts on them, so later changes to the keys
// do not shift the index.
int CRegistryIF::EnumSubKey(HKey key, std::vector<std::u16string>* list) {
  if (list == nullptr) return 0;
  const std::size_t before = list->size();
  for (std::uint32_t i = 0;; ++i) {
    char16_t name[1025];
    std::uint32_t length = 1025;
    if (reg::RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != reg::kOk) break;
    list->emplace_back(name, length);
  }
  return list->size() > before ? 1 : 0;
}

// Appends names and data in step, so that the same index belongs to the same value in both lists.
// Unlike EnumSubKey, the result looks at the complete names list, including what was there before.
int CRegistryIF::EnumEntry(HKey key, std::vector<std::u16string>* names,
                           std::vector<std::vector<std::uint8_t>>* data) {
  if (names == nullptr) return 0;
  for (std::uint32_t i = 0;; ++i) {
    char16_t name[256];
    std::uint32_t length = 256, type = 0, size = 2048;
    std::vector<std::uint8_t> bytes(2048 + 2, 0);
    const std::int32_t rc = reg::RegEnumValue(key, i, name, &length, nullptr, &type, bytes.data(), &size);
    // Data that does not fit the 2048 bytes does not end the listing: the name is kept and its
    // data is left empty.
    if (rc == reg::kNoMoreItems || (rc != reg::kOk && rc != reg::kMoreData)) break;
    // Skipping it keeps the root that EntryUninstallSettings stores in the default value from
    // being taken for a record.
    if (length == 0) continue;  // the default value
    names->emplace_back(name, length);
    if (data) {
      bytes.resize(rc == reg::kOk ? size : 0);
      // Ends the text with a zero even if it was stored without one.
      if (type == reg::kRegSz) bytes.push_back(0), bytes.push_back(0);
      data->push_back(std::move(bytes));
    }
  }
  return names->empty() ? 0 : 1;
}

// Deletes a key with everything below it. The key is opened first to see whether it exists, and
// that handle is closed again before the deletion; a missing key gives 0.
int CRegistryIF::DeleteKey(HKey root, const std::u16string& path) {
  if (log_) log_->PrivateIn(kClass, "DeleteKey", "hKey=%#lx, lpszEntry=%s", static_cast<unsigned long>(root),
                            U8(path).c_str());
  HKey key = 0;
  if (reg::RegOpenKeyEx(root, path.c_str(), 0, reg::kKeyRead | reg::kKeyWow64_64, &key) != reg::kOk) {
    if (log_) log_->PrivateOut(kClass, "DeleteKey", "0");
    return 0;
  }
  const bool empty = GetSubKeyCnt(key) == 0 && GetEntryCnt(key) == 0;
  reg::RegCloseKey(key);
  std::int32_t rc;
  // An empty key goes through the registry call, and one with content through the store, which
  // takes the subtree. A failure on the second way is noted as access denied, whatever its cause.
  if (empty) {
    rc = reg::RegDeleteKey(root, path.c_str());
  } else {
    // The whole tree, as the store's own delete does.
    zel::reg::StoreKey where;
    rc = reg::MapKey(root, path, 1, &where) && zel::RegDeleteKey(where.hive, where.path) == zel::RegResult::Ok
             ? reg::kOk
             : reg::kAccessDenied;
  }
  if (log_) log_->PrivateOut(kClass, "DeleteKey", "%d", rc == reg::kOk ? 1 : 0);
  return rc == reg::kOk ? 1 : 0;
}

int CRegistryIF::DeleteEntry(HKey key, const std::u16string& name) {
  return reg::RegDeleteValue(key, name.c_str()) == reg::kOk ? 1 : 0;
}

// Accepts plain and expandable text. On failure *text is left as it was, so callers set a default
// beforehand; a null text just asks whether the value is there.
int CRegistryIF::GetText(HKey key, const std::u16string& name, std::u16string* text) {
  std::vector<std::uint8_t> data;
  std::uint32_t type = 0;
  if (!GetValue(key, name, &data, &type) || (type != reg::kRegSz && type != reg::kRegExpandSz)) return 0;
  if (text) *text = DataText(data);
  return 1;
}

int CRegistryIF::SetText(HKey key, const std::u16string& name, const std::u16string& text) {
  const auto data = TextData(text);
  return SetValueEx(key, name, reg::kRegSz, data.data(), static_cast<std::uint32_t>(data.size()));
}

// Gives the highest number in use plus one and does not fill gaps: "0", "2" and "abc" give 3.
// Counting the names instead would give a number that may already be taken.
std::uint32_t CRegistryIF::NextNumber(const std::vector<std::u16string>& names) {
  bool any = false;
  std::uint32_t best = 0;
  for (const auto& n : names) {
    if (n.empty() || IsNumericText(n.c_str()) == 0) continue;
    const std::uint32_t v = ParseNumber(10, n);
    if (v == kBadNumber) continue;
    if (!any || v > best) best = v;
    // Tells a highest number of 0 from no number at all: a lone "0" gives 1, an empty list gives
    // 0.
    any = true;
  }
  return any ? best + 1 : 0;
}

// The company from the options counts only with its switch bit set and a name that is not empty;
// without options the built-in name is used.
std::u16string CRegistryIF::Maker() const {
  if (options_ && (options_->switch_flags & kSwK) && !options_->company.empty()) return options_->company;
  return u"NORVO";
}

std::u16string CRegistryIF::ApplicationKey(const std::u16string& app) const {
  return u"SOFTWARE\\" + Maker() + u"\\" + app;
}

// Stores paths without the machine's Windows folder. With C:\Windows as that folder,
// C:\Windows\inf\a.inf becomes 0:inf\a.inf, and FromWindowsToken turns it back. If the folder is
// not known, both leave the path alone.
std::u16string CRegistryIF::ToWindowsToken(const std::u16string& path) const {
  std::u16string out = path;
  if (options_ && !options_->windows_folder.empty()) ReplaceAll(&out, options_->windows_folder + u"\\", u"0:");
  return out;
}

std::u16string CRegistryIF::FromWindowsToken(const std::u16string& path) const {
  std::u16string out = path;
  if (options_ && !options_->windows_folder.empty()) ReplaceAll(&out, u"0:", options_->windows_folder + u"\\");
  return out;
}

// Records --------------------------------------------------------------------

int CRegistryIF::EntryAddReg(const AddRegRecord& r) {
  KeyHolder k;
  // MakeEntry must come before SetValue: it sets the record's type, which SetValue then looks up
  // and keeps.
  if (!MakeSubKey(r.root, r.subkey, &k.key) || !MakeEntry(k.key, r.value_name, r.type)) return 0;
  return SetValue(k.key, r.value_name, r.data.data(), static_cast<std::uint32_t>(r.data.size()));
}

// Writes each record to a numbered subkey of Files\Extension. The result is 0 on success too, so
// it says nothing about the outcome.
int CRegistryIF::EntryUninstallFiles(const std::vector<UninstallFileRecord>& list, const std::u16string& name,
                                     const std::u16string& uninstall_key, bool application) {
  if (uninstall_key.empty()) return 0;
  if (log_) log_->PublicIn(kClass, "EntryUninstallFiles", "lpszName=%s", U8(name).c_str());
  const std::u16string path = uninstall_key + u"\\" + Kind(application) + u"\\" + name + u"\\Files\\Extension";
  KeyHolder ext;
  if (!MakeSubKey(reg::kLocalMachine, path, &ext.key)) return 0;
  std::vector<UninstFileInfo> existing;
  // Read before writing, so that a record with the same folder and file spec reuses its subkey
  // instead of getting a new number.
  GetUninstallFiles(&existing, name, uninstall_key, application);
  std::vector<std::u16string> names;
  EnumSubKey(ext.key, &names);
  std::uint32_t next = NextNumber(names);
  for (const UninstallFileRecord& r : list) {
    std::u16string entry;
    for (const auto& e : existing)
      if (zel::EqualsNoCase(e.record.profile_path, r.profile_path) && zel::EqualsNoCase(e.record.file_spec, r.file_spec))
        entry = e.entry_name;
    if (entry.empty()) entry = Dec(next++);
    KeyHolder k;
    if (!MakeSubKey(ext.key, entry, &k.key)) continue;
    // Empty texts are not written, so an update leaves the earlier text of that field in place.
    if (!r.profile_path.empty()) SetText(k.key, u"ProfilePath", r.profile_path);
    if (!r.file_spec.empty()) SetText(k.key, u"FileSpec", r.file_spec);
    if (!r.text_spec.empty()) SetText(k.key, u"TextSpec", r.text_spec);
    // A Flags byte of 0 means keep and 1 means delete. Type carries the other choice as 256, which
    // is the bit 0x100 that GetUninstallFiles tests.
    const std::uint8_t flags = (r.flags & kUninstFileKeep) ? 0 : 1;
    SetValueEx(k.key, u"Flags", reg::kRegBinary, &flags, 1);
    const std::uint32_t type = (r.flags & kUninstFileNo) ? 256 : 0;
    SetValueEx(k.key, u"Type", reg::kRegDword, &type, 4);
  }
  if (log_) log_->PublicOut(kClass, "EntryUninstallFiles", "0");
  return 0;
}

// Reads the records back and lists the files that match them on disk now. A record is returned
// even if no file matches, and the result tells whether records were added.
int CRegistryIF::GetUninstallFiles(std::vector<UninstFileInfo>* list, const std::u16string& name,
                                   const std::u16string& uninstall_key, bool application) {
  if (list == nullptr || uninstall_key.empty()) return 0;
  const std::u16string path = uninstall_key + u"\\" + Kind(application) + u"\\" + name + u"\\Files\\Extension";
  KeyHolder ext;
  if (!OpenSubKey(reg::kLocalMachine, path, &ext.key)) return 0;
  std::vector<std::u16string> entries;
  EnumSubKey(ext.key, &entries);
  const std::size_t before = list->size();
  for (const auto& entry : entries) {
    KeyHolder k;
    if (!OpenSubKey(ext.key, entry, &k.key)) continue;
    UninstFileInfo info;
    info.entry_name = entry;
    GetText(k.key, u"ProfilePath", &info.record.profile_path);
    GetText(k.key, u"FileSpec", &info.record.file_spec);
    GetText(k.key, u"TextSpec", &info.record.text_spec);
    std::vector<std::uint8_t> flags, type;
    // flags[0] can be read because GetValue fails on a value without data. A missing value counts
    // as delete.
    info.record.flags = GetValue(k.key, u"Flags", &flags) && flags[0] == 0 ? kUninstFileKeep : kUninstFileDelete;
    if (GetValue(k.key, u"Type", &type) && type.size() >= 4) {
      // Puts the number together with the lowest byte first: the bytes 00 01 00 00 give 0x100.
      const std::uint32_t t = type[0] | (type[1] << 8) | (type[2] << 16) | (static_cast<std::uint32_t>(type[3]) << 24);
      info.record.flags |= (t & 0x100) ? kUninstFileNo : kUninstFileYes;
    } else {
      info.record.flags = kUninstFileYes;
    }
    // Only files inside ProfilePath: a part with a separator or ".." lists nothing.
    const std::filesystem::path folder = FsPath(info.record.profile_path);
    // A file spec can hold several patterns with commas between them, such as *.ini,*.dat, and
    // each is searched on its own.
    for (const auto& part : Split(info.record.file_spec, 0)) {
      if (part.empty() || part.find_first_of(u"\\/") != std::u16string::npos || part.find(u"..") != std::u16string::npos)
        continue;
      std::error_code ec;
      // As the system's file search reads it, "*.*" also takes names without a dot.
      const std::string pattern = part == u"*.*" ? std::string("*") : zel::ToUtf8(part);
      // With the error code, a folder that is missing gives no files instead of an exception.
      for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code ec2;
        if (!e.is_regular_file(ec2)) continue;
        const std::string file = e.path().filename().string();
        // Names are matched without regard to case, as on Windows, although the file system here
        // may tell the cases apart.
        if (fnmatch(pattern.c_str(), file.c_str(), FNM_CASEFOLD) == 0)
          info.files.push_back(info.record.profile_path + u"\\" + zel::ToUtf16(file));
      }
    }
    list->push_back(std::move(info));
  }
  return list->size() > before ? 1 : 0;
}

// Keeps one subkey for each setting name, with a numbered text value for each registry path the
// setting touches. Like EntryUninstallFiles, it returns 0 on success too.
int CRegistryIF::EntryUninstallSettings(const std::vector<UninstallSettingRecord>& list, const std::u16string& name,
                                        const std::u16string& uninstall_key, bool application) {
  if (uninstall_key.empty()) return 0;
  if (log_) log_->PublicIn(kClass, "EntryUninstallSettings", "lpszName=%s", U8(name).c_str());
  const std::u16string path = uninstall_key + u"\\" + Kind(application) + u"\\" + name + u"\\Settings";
  KeyHolder settings;
  if (!MakeSubKey(reg::kLocalMachine, path, &settings.key)) return 0;
  for (const UninstallSettingRecord& r : list) {
    KeyHolder k;
    if (r.name.empty() || !MakeSubKey(settings.key, r.name, &k.key)) continue;
    // The setting's root as the default value, so that a removal knows it.
    if (r.root != 0) SetValueEx(k.key, u"", reg::kRegDword, &r.root, 4);
    std::vector<std::u16string> names;
    std::vector<std::vector<std::uint8_t>> data;
    EnumEntry(k.key, &names, &data);
    // Four quoted fields, the third holding a pair. The path Software\A\B with the value Mode to
    // be set to 1 becomes "Software\A\B","","Mode,1","0". GetUninstallSettingEntries takes the
    // fields by position, so their order must not change.
    const std::u16string text = u"\"" + r.subkey + u"\",\"" + r.value_to_delete + u"\",\"" + r.value_to_set + u"," +
                                r.value_text + u"\",\"" + (r.keep_unless_empty ? u"1" : u"0") + u"\"";
    const auto bytes = TextData(text);
    std::u16string same;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto fields = Split(DataText(data[i]), u'"');
      // The path alone decides whether a record is already there, so a second record for the same
      // path and setting replaces the first.
      if (!fields.empty() && zel::EqualsNoCase(fields[0], r.subkey)) same = names[i];
    }
    if (!same.empty()) {
      SetValue(k.key, same, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    } else {
      SetValueEx(k.key, Dec(NextNumber(names)), reg::kRegSz, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
  }
  if (log_) log_->PublicOut(kClass, "EntryUninstallSettings", "0");
  return 0;
}

// The root is accepted as a number or as base 16 text, so "80000002" gives 0x80000002. 0 means
// that no root is known, and DeleteUninstallSettingsKey then refuses to act.
std::uint32_t CRegistryIF::GetUninstallSettingRootKey(HKey key) {
  std::vector<std::uint8_t> data;
  std::uint32_t type = 0;
  if (!GetValue(key, u"", &data, &type)) return 0;
  if (type == reg::kRegDword && data.size() >= 4)
    return data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  if (type == reg::kRegSz) return ParseNumber(16, DataText(data));
  return 0;
}

int CRegistryIF::GetUninstallSettingEntries(std::vector<UninstallSettingRecord>* list, const std::u16string& name,
                                            const std::u16string& uninstall_key, bool application) {
  if (list == nullptr || uninstall_key.empty()) return 0;
  const std::u16string path = uninstall_key + u"\\" + Kind(application) + u"\\" + name + u"\\Settings";
  KeyHolder settings;
  if (!OpenSubKey(reg::kLocalMachine, path, &settings.key)) return 0;
  std::vector<std::u16string> subkeys;
  EnumSubKey(settings.key, &subkeys);
  const std::size_t before = list->size();
  for (const auto& setting : subkeys) {
    KeyHolder k;
    if (!OpenSubKey(settings.key, setting, &k.key)) continue;
    const std::uint32_t root = GetUninstallSettingRootKey(k.key);
    std::vector<std::u16string> names;
    std::vector<std::vector<std::uint8_t>> data;
    EnumEntry(k.key, &names, &data);
    // Each value becomes a record of its own, and they share the root and name of their subkey.
    // Fields missing at the end of a text keep the record's defaults.
    for (const auto& d : data) {
      const auto f = Split(DataText(d), u'"');
      UninstallSettingRecord r;
      r.root = root;
      r.name = setting;
      if (f.size() > 0) r.subkey = f[0];
      if (f.size() > 1) r.value_to_delete = f[1];
      // The third field is split once more: "Mode,1" gives the value Mode and the text 1.
      if (f.size() > 2) {
        const auto pair = Split(f[2], 0);
        if (pair.size() > 0) r.value_to_set = pair[0];
        if (pair.size() > 1) r.value_text = pair[1];
      }
      if (f.size() > 3) r.keep_unless_empty = ParseNumber(0, f[3]) == 1 ? 1 : 0;
      list->push_back(std::move(r));
    }
  }
  return list->size() > before ? 1 : 0;
}

int CRegistryIF::DeleteUninstallSettingsKey(const UninstallSettingRecord& r) {
  if (log_) log_->PublicIn(kClass, "DeleteUninstallSettingsKey", "hKey=%#x, lpszEntry=%s", r.root, U8(r.subkey).c_str());
  // A root such as "Software" or an empty path is never deleted.
  const auto parts = SplitString(r.subkey, u'\\', 0);
  std::size_t named = 0;
  for (std::size_t i = 0; parts && i < parts->GetSize(); ++i) named += parts->StringAt(i).empty() ? 0 : 1;
  if (named < 2 || r.root == 0) {
    if (log_) log_->Step(kClass, "DeleteUninstallSettingsKey", "skipped:%s", U8(r.subkey).c_str());
    if (log_) log_->PublicOut(kClass, "DeleteUninstallSettingsKey", "0");
    return 0;
  }
  int result = 0;
  // With no value named, the record means the key itself; otherwise just the named values are
  // changed and the key stays.
  if (r.value_to_delete.empty() && r.value_to_set.empty() && r.value_text.empty()) {
    bool remove = true;
    if (r.keep_unless_empty) {
      KeyHolder k;
      // Only subkeys count as content here, so a key that holds nothing but values is still
      // deleted. A key that cannot be opened is left alone.
      remove = OpenSubKey(r.root, r.subkey, &k.key) && GetSubKeyCnt(k.key) == 0;
    }
    if (remove) result = DeleteKey(r.root, r.subkey);
  } else {
    KeyHolder k;
    if (OpenSubKey(r.root, r.subkey, &k.key)) {
      if (!r.value_to_delete.empty()) DeleteEntry(k.key, r.value_to_delete);
      if (!r.value_to_set.empty()) {
        // Creates the value as empty text, or resets it to that. SetValue needs this to find the
        // type, and without a text the value stays empty.
        MakeEntry(k.key, r.value_to_set, reg::kRegSz);
        if (!r.value_text.empty()) {
          const auto bytes = TextData(r.value_text);
          SetValue(k.key, r.value_to_set, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        }
      }
    }
  }
  if (log_) log_->PublicOut(kClass, "DeleteUninstallSettingsKey", "%d", result);
  return result;
}

// Applications ---------------------------------------------------------------

int CRegistryIF::EntryApplication(const AppRegInfo& r, const std::u16string& uninstall_key) {
  if (log_) log_->PublicIn(kClass, "EntryApplication", "lpszApp=%s, lpszUninstallKey=%s", U8(r.key_name).c_str(),
                           U8(uninstall_key).c_str());
  const std::u16string a = ApplicationKey(r.key_name);
  KeyHolder k;
  if (!MakeSubKey(reg::kLocalMachine, a, &k.key)) return 0;
  if (!r.caption.empty()) SetText(k.key, u"caption", r.caption);
  if (!r.description.empty()) SetText(k.key, u"Description", r.description);
  // The third of the four numbers is left out: 7, 5, 0, 12 is stored as "7.5.12".
  // GetApplicationInfo puts the parts back into the places 0, 1 and 3.
  if (r.has_version)
    SetText(k.key, u"Installer Version",
            Dec(r.version[0]) + u"." + Dec(r.version[1]) + u"." + Dec(r.version[3]));
  if (GetValueType(k.key, u"Invisible") == reg::kRegSz) DeleteEntry(k.key, u"Invisible");
  SetValueEx(k.key, u"Invisible", reg::kRegDword, &r.invisible, 4);
  SetValueEx(k.key, u"Flags", reg::kRegDword, &r.flags, 4);
  // The path lives in a subkey with a name of its own. GetApplicationInfo finds it as the first
  // subkey that is not "Installed Files".
  if (!r.path_key.empty()) {
    KeyHolder p;
    if (MakeSubKey(k.key, r.path_key, &p.key)) SetText(p.key, u"Path", r.path);
  }
  std::u16string compatible;
  // "Installed Files" exists twice: as a value with a comma list and as a subkey with numbered
  // values. Files known just from the value are carried over to the subkey before the new ones are
  // added to both.
  if (GetText(k.key, u"Installed Files", &compatible)) {
    std::vector<std::u16string> files;
    for (const auto& f : Split(compatible, 0)) files.push_back(FromWindowsToken(f));
    EntryInstalledFiles(a, files);
  }
  if (!r.installed_files.empty()) {
    EntryInstalledFiles(a, r.installed_files);
    EntryInstalledFilesForCompatible(a, r.installed_files);
  }
  if (!r.uninstall_string.empty()) SetText(k.key, u"UninstallString", r.uninstall_string);
  if (log_) log_->PublicOut(kClass, "EntryApplication", "0");
  return 0;
}

int CRegistryIF::EntryInstalledFiles(const std::u16string& app_key, const std::vector<std::u16string>& files) {
  KeyHolder k;
  if (!MakeSubKey(reg::kLocalMachine, app_key + u"\\Installed Files", &k.key)) return 0;
  std::vector<std::u16string> names;
  std::vector<std::vector<std::uint8_t>> data;
  EnumEntry(k.key, &names, &data);
  std::vector<std::u16string> stored;
  // The stored texts are in token form, so each new path is converted before it is compared.
  for (const auto& d : data) stored.push_back(DataText(d));
  std::uint32_t next = NextNumber(names);
  int written = 0;
  for (const auto& f : files) {
    const std::u16string t = ToWindowsToken(f);
    if (ContainsNoCase(stored, t)) continue;
    if (SetText(k.key, Dec(next++), t)) ++written;
    // Added to the known texts at once, so that a file named twice in the same call is stored
    // once.
    stored.push_back(t);
  }
  return written > 0 ? 1 : 0;
}

// Keeps the comma list in the value up to date. The key is opened and not created, so it must
// exist already. 0 also means that there was nothing to add.
int CRegistryIF::EntryInstalledFilesForCompatible(const std::u16string& app_key,
                                                  const std::vector<std::u16string>& files) {
  KeyHolder k;
  if (!OpenSubKey(reg::kLocalMachine, app_key, &k.key)) return 0;
  std::u16string text;
  GetText(k.key, u"Installed Files", &text);
  std::vector<std::u16string> list = Split(text, 0);
  bool appended = false;
  for (const auto& f : files) {
    const std::u16string t = ToWindowsToken(f);
    if (ContainsNoCase(list, t)) continue;
    list.push_back(t);
    appended = true;
  }
  return appended ? SetText(k.key, u"Installed Files", Join(list)) : 0;
}

// Fills the record from what is there and returns 1 once the key could be opened, even if values
// are missing. Fields without a value keep what the caller passed in, and files are appended, so
// start with a fresh record.
int CRegistryIF::GetApplicationInfo(const std::u16string& oem, const std::u16string& app, AppRegInfo* r) {
  if (r == nullptr) return 0;
  KeyHolder k;
  if (!OpenSubKey(reg::kLocalMachine, u"SOFTWARE\\" + oem + u"\\" + app, &k.key)) return 0;
  r->key_name = app;
  GetText(k.key, u"caption", &r->caption);
  GetText(k.key, u"Description", &r->description);
  std::u16string compatible;
  // The comma list comes first; the numbered values of the subkey are read just when that list is
  // missing.
  if (GetText(k.key, u"Installed Files", &compatible)) {
    for (const auto& f : Split(compatible, 0)) r->installed_files.push_back(FromWindowsToken(f));
  } else {
    KeyHolder files;
    if (OpenSubKey(k.key, u"Installed Files", &files.key)) {
      std::vector<std::u16string> names;
      std::vector<std::vector<std::uint8_t>> data;
      EnumEntry(files.key, &names, &data);
      for (const auto& d : data) r->installed_files.push_back(DataText(d));
    }
  }
  GetText(k.key, u"UninstallString", &r->uninstall_string);
  std::vector<std::u16string> subkeys;
  EnumSubKey(k.key, &subkeys);
  for (const auto& s : subkeys) {
    if (zel::EqualsNoCase(s, u"Installed Files")) continue;
    r->path_key = s;
    KeyHolder p;
    if (OpenSubKey(k.key, s, &p.key)) GetText(p.key, u"Path", &r->path);
    break;
  }
  std::u16string version;
  if (GetText(k.key, u"Installer Version", &version)) {
    r->has_version = true;
    const auto parts = SplitString(version, u'.', 0);
    // The places of the stored parts: "7.5.12" fills version[0], version[1] and version[3]. A part
    // that is no number becomes 0.
    const int slots[] = {0, 1, 3};
    for (std::size_t i = 0; parts && i < 3 && i < parts->GetSize(); ++i) {
      const std::uint32_t v = ParseNumber(10, parts->StringAt(i));
      r->version[slots[i]] = v == kBadNumber ? 0 : v;
    }
  }
  std::vector<std::uint8_t> data;
  std::uint32_t type = 0;
  if (GetValue(k.key, u"Invisible", &data, &type)) {
    if (type == reg::kRegSz) r->invisible = ParseNumber(0, DataText(data)) == 1 ? 1 : 0;
    // Only the exact number 1 hides the application: the bytes 01 00 00 00 give 1, while 02 00 00
    // 00 gives 0.
    if (type == reg::kRegDword && data.size() >= 4) r->invisible = data[0] == 1 && !data[1] && !data[2] && !data[3];
  }
  if (GetValue(k.key, u"Flags", &data, &type) && data.size() >= 4)
    r->flags = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  return 1;
}

int CRegistryIF::EnumApplicationName(const std::u16string& oem, std::vector<std::u16string>* list, bool skip) {
  if (list == nullptr) return 0;
  KeyHolder k;
  if (!OpenSubKey(reg::kLocalMachine, u"SOFTWARE\\" + oem, &k.key)) return 0;
  std::vector<std::u16string> apps;
  EnumSubKey(k.key, &apps);
  const std::size_t before = list->size();
  for (const auto& app : apps) {
    KeyHolder a;
    std::u16string version;
    // A key without a version text is not taken for an application and is passed over.
    if (!OpenSubKey(k.key, app, &a.key) || !GetText(a.key, u"Installer Version", &version)) continue;
    std::uint32_t part[3] = {0, 0, 0};
    const auto parts = SplitString(version, u'.', 0);
    for (std::size_t i = 0; parts && i < 3 && i < parts->GetSize(); ++i) {
      const std::uint32_t v = ParseNumber(10, parts->StringAt(i));
      part[i] = v == kBadNumber ? 0 : v;
    }
    // Lets through major version 4 and above: 3.65535 is 0x3FFFF and is left out, 4.0 is 0x40000
    // and stays. The 64-bit product cannot overflow for a large major number.
    if (static_cast<std::uint64_t>(part[0]) * 65536 + part[1] <= 0x3FFFF) continue;
    // On request exactly 7.5.0 is left out too. A stored "7.5" is the same, as missing parts count
    // as 0.
    if (skip && part[0] == 7 && part[1] == 5 && part[2] == 0) continue;
    list->push_back(app);
  }
  return list->size() > before ? 1 : 0;
}

int CRegistryIF::RemoveApplication(const std::u16string& oem, const std::u16string& app) {
  return DeleteKey(reg::kLocalMachine, u"SOFTWARE\\" + oem + u"\\" + app);
}

// Linked applications, folders, removals ----------------------------------

int CRegistryIF::EntryLinkedApp(const std::u16string& app, const std::u16string& driver,
                                const std::u16string& uninstall_key) {
  if (uninstall_key.empty()) return 0;
  KeyHolder k;
  if (!MakeSubKey(reg::kLocalMachine, uninstall_key + u"\\PrinterDrivers\\" + driver, &k.key)) return 0;
  std::u16string linked;
  GetText(k.key, u"LinkedAppName", &linked);
  // A name already listed is a success, so repeated calls do not lengthen the list.
  if (ContainsNoCase(Split(linked, u'"'), app)) return 1;
  // The first name creates the value as text. Later ones are added after a comma, from "A" to
  // "A,B", through SetValue, which keeps the stored type.
  if (linked.empty()) return SetText(k.key, u"LinkedAppName", app);
  const auto bytes = TextData(linked + u"," + app);
  return SetValue(k.key, u"LinkedAppName", bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

int CRegistryIF::GetLinkedApp(const std::u16string& driver, const std::u16string& uninstall_key,
                              std::vector<std::u16string>* list) {
  if (uninstall_key.empty() || list == nullptr) return 0;
  KeyHolder k;
  std::u16string linked;
  if (!OpenSubKey(reg::kLocalMachine, uninstall_key + u"\\PrinterDrivers\\" + driver, &k.key) ||
      !GetText(k.key, u"LinkedAppName", &linked))
    return 0;
  const auto items = Split(linked, u'"');
  list->insert(list->end(), items.begin(), items.end());
  return items.empty() ? 0 : 1;
}

// Takes away just the list; the driver's key and its other records stay. 0 means that there was no
// list to delete, or no key.
int CRegistryIF::RemoveLinkedApp(const std::u16string& driver, const std::u16string& uninstall_key) {
  if (uninstall_key.empty()) return 0;
  KeyHolder k;
  return OpenSubKey(reg::kLocalMachine, uninstall_key + u"\\PrinterDrivers\\" + driver, &k.key) &&
                 DeleteEntry(k.key, u"LinkedAppName")
             ? 1
             : 0;
}

int CRegistryIF::EntryCreatedDirectory(const std::u16string& folder, const std::u16string& uninstall_key) {
  if (uninstall_key.empty()) return 0;
  std::vector<std::u16string> existing;
  EnumCreatedDirectory(&existing, uninstall_key);
  // A folder already recorded gives 0, the same as a failure, so 1 means that this call added it.
  if (ContainsNoCase(existing, folder)) return 0;
  KeyHolder k;
  if (!MakeSubKey(reg::kLocalMachine, uninstall_key + u"\\CreatedDirectory", &k.key)) return 0;
  std::vector<std::u16string> names;
  // The names alone are needed to find the next number, so no data is asked for.
  EnumEntry(k.key, &names, nullptr);
  return SetText(k.key, Dec(NextNumber(names)), folder);
}

int CRegistryIF::EnumCreatedDirectory(std::vector<std::u16string>* list, const std::u16string& uninstall_key) {
  if (uninstall_key.empty() || list == nullptr) return 0;
  KeyHolder k;
  if (!OpenSubKey(reg::kLocalMachine, uninstall_key + u"\\CreatedDirectory", &k.key)) return 0;
  std::vector<std::u16string> names;
  std::vector<std::vector<std::uint8_t>> data;
  EnumEntry(k.key, &names, &data);
  for (const auto& d : data) list->push_back(DataText(d));
  return data.empty() ? 0 : 1;
}

// Deletes the application's files and settings records along with its key. The check for an empty
// uninstall key keeps the path from starting at the root.
int CRegistryIF::RemoveUninstallApplication(const std::u16string& app, const std::u16string& uninstall_key) {
  if (uninstall_key.empty()) return 0;
  return DeleteKey(reg::kLocalMachine, uninstall_key + u"\\Applications\\" + app);
}

int CRegistryIF::RemoveUninstallPrinter(const std::u16string& driver, const std::u16string& uninstall_key) {
  if (uninstall_key.empty()) return 0;
  return DeleteKey(reg::kLocalMachine, uninstall_key + u"\\PrinterDrivers\\" + driver);
}

int CRegistryIF::EnumDriverUninstallStrings(const std::u16string& driver, const std::u16string& uninstall_key,
                                            std::vector<std::u16string>* list) {
  if (uninstall_key.empty() || list == nullptr) return 0;
  KeyHolder k;
  if (!OpenSubKey(reg::kLocalMachine, uninstall_key + u"\\PrinterDrivers\\" + driver + u"\\0", &k.key)) return 0;
  std::vector<std::u16string> subkeys;
  EnumSubKey(k.key, &subkeys);
  // Becomes 1 as soon as one subkey opens, even without an uninstall string, so a result of 1 can
  // come with an empty list.
  int opened = 0;
  for (const auto& s : subkeys) {
    KeyHolder e;
    if (!OpenSubKey(k.key, s, &e.key)) continue;
    opened = 1;
    std::u16string text;
    if (GetText(e.key, u"UninstallString", &text)) list->push_back(text);
  }
  return opened;
}

// Finds the uninstall key that belongs to this maker and program. The name must start with the
// maker and the command with the program, and the first key that meets both wins. The path
// returned is the uninstall_key the other methods expect; without a match *out stays unchanged.
int CRegistryIF::GetUninstallKeyName(const std::u16string& oem, const std::u16string& program_path,
                                     std::u16string* out) {
  KeyHolder k;
  if (out == nullptr || !OpenSubKey(reg::kLocalMachine, kUninstallRoot, &k.key)) return 0;
  std::vector<std::u16string> subkeys;
  EnumSubKey(k.key, &subkeys);
  for (const auto& s : subkeys) {
    if (!StartsNoCase(s, oem)) continue;
    KeyHolder e;
    std::u16string command;
    if (OpenSubKey(k.key, s, &e.key) && GetText(e.key, u"UninstallString", &command) &&
        StartsWithProgram(command, program_path)) {
      *out = std::u16string(kUninstallRoot) + u"\\" + s;
      return 1;
    }
  }
  return 0;
}

int CRegistryIF::GetUninstallCaption(const std::u16string& uninstall_key, std::u16string* caption) {
  KeyHolder k;
  if (uninstall_key.empty() || !OpenSubKey(reg::kLocalMachine, uninstall_key, &k.key)) return 0;
  return GetText(k.key, u"caption", caption);
}

int CRegistryIF::ReplaceUninstallerStore(const SetupUninstallRecord& r) {
  KeyHolder k;
  if (r.entry_name.empty() ||
      !OpenSubKey(reg::kLocalMachine, std::u16string(kUninstallRoot) + u"\\" + r.entry_name, &k.key))
    return 0;
  // Texts are replaced only where a value already exists, so a key never gains new ones here. The
  // result is 1 if at least one was written.
  int written = 0;
  if (!r.display_name.empty() && GetValueType(k.key, u"DisplayName") != 0)
    written |= SetText(k.key, u"DisplayName", r.display_name);
  if (!r.caption.empty() && GetValueType(k.key, u"caption") != 0) written |= SetText(k.key, u"caption", r.caption);
  return written;
}

// Deletes the uninstall key with its subtree, but only when nothing depends on it any more. The
// checks run from the key's owner over driver records and installed drivers to applications, and
// the first hit keeps the key and logs the reason.
int CRegistryIF::DeleteEmptyUninstallKey(const std::u16string& oem, const std::u16string& program_path,
                                         const std::u16string& uninstall_key) {
  if (uninstall_key.empty()) return 0;
  if (log_) log_->PublicIn(kClass, "DeleteEmptyUninstallKey", "lpszUninstallKey=%s", U8(uninstall_key).c_str());
  auto keep = [&](const char* why) {
    if (log_) log_->Step(kClass, "DeleteEmptyUninstallKey", "kept:%s", why);
    if (log_) log_->PublicOut(kClass, "DeleteEmptyUninstallKey", "0");
    return 0;
  };
  {
    // The block closes the handle before the key is deleted further down.
    KeyHolder k;
    std::u16string command;
    if (!OpenSubKey(reg::kLocalMachine, uninstall_key, &k.key) || !GetText(k.key, u"UninstallString", &command) ||
        !StartsWithProgram(command, program_path))
      return keep("another program");
  }
  const std::uint32_t sw = options_ ? options_->switch_flags : 0;
  // Needs three of the switch bits set and kSwNdi clear. In this mode just the drivers in the
  // options' list can keep the key; other drivers and the applications are not considered.
  const bool selective = (sw & kSwR) && (sw & kSwApd) && !(sw & kSwNdi) && (sw & kSwPValues);
  auto in_p = [&](std::u16string_view name) { return options_ && options_->InPList(name); };
  {
    KeyHolder k;
    std::vector<std::u16string> drivers;
    if (OpenSubKey(reg::kLocalMachine, uninstall_key + u"\\PrinterDrivers", &k.key)) EnumSubKey(k.key, &drivers);
    for (const auto& d : drivers)
      if (!selective || in_p(d)) return keep("driver records");
  }
  // Asks the spooler as well, since a driver may still be installed although its record is gone.
  for (const auto& d : zel::spooler::EnumPrinterDrivers()) {
    const std::u16string& name = d.name;
    if (StartsNoCase(name, oem) && (!selective || in_p(name))) return keep("installed driver");
  }
  if (!selective) {
    std::vector<std::u16string> apps;
    // Passing true leaves version 7.5.0 out, so that version alone does not keep the key.
    if (EnumApplicationName(oem, &apps, true)) return keep("applications");
  }
  // Whatever is still recorded below goes too, such as the created folders and, in selective mode,
  // the records of drivers outside the list.
  const int result = DeleteKey(reg::kLocalMachine, uninstall_key);
  if (log_) log_->PublicOut(kClass, "DeleteEmptyUninstallKey", "%d", result);
  return result;
}

}  // namespace driverwizard
