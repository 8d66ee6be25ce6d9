/*
 * Reads, writes and deletes registry values and keys that callers name by number. A number selects
 * a vocabulary row, the row's kind selects a key text, and that text is filled in with the model,
 * printer or user name. UsesModule then picks, from root and path, between the function pointers
 * of access_ and the platform's registry functions. The names have to be bound by Init first: the
 * numbered value calls refuse an object without them, while the agent calls reach the same steps
 * without that test. A few settings come from the model's application-data file instead.
 */
#include "driver/settings/reg.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "driver/settings/reg_vocabulary.h"
#include "driver/support/app_data_file.h"
#include "driver/support/debug_break.h"
#include "driver/support/safe_text.h"
#include "platform/os_version.h"
#include "platform/text.h"
#include "platform/user_account.h"

using regvocab::kCaller;
namespace reg = zel::reg;

namespace {

constexpr std::uint32_t kOk = 0;
// The Windows code for a key or value that is not found. It also answers for an unknown number, an
// object without Init and an exception, so a caller cannot tell these from a value that is simply
// absent.
constexpr std::uint32_t kMissing = 2;
// Windows uses 5 for access denied too, so after an empty-key delete a caller cannot tell a key
// that still has contents from one it was not allowed to open.
constexpr std::uint32_t kNotEmpty = 5;
// Answer of the helpers below when access_ has no function for the step. There is no fallback to
// the platform's function.
constexpr std::uint32_t kNoFunction = 13;
constexpr std::uint32_t kBadArgument = 87;
constexpr std::uint32_t kReadAccess = 0x20019;
constexpr std::uint32_t kReadWriteAccess = 0x2001F;
constexpr std::uint32_t kFullAccess = 0xF003F;

constexpr char16_t kRoot[] = u"SOFTWARE\\NORVO\\PRINTER\\";
constexpr char16_t kMaker[] = u"SOFTWARE\\NORVO";
constexpr char16_t kAgentRoot[] = u"SOFTWARE\\NORVO\\NBPrinter4";
constexpr char16_t kElevationPolicy[] = u"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\";
// Name of the maker's remote operation panel program, as its key (kind 27)
// and data-file section carry it.
constexpr char16_t kRemotePanel[] = u"RemotePanel";
// The key texts by kind (kinds 4 and 33 are made in KeyOfKind): %R the
// printers' root key, %M the model, %P the printer as a key part, %N the
// printer's name, %U the process's user, %A the status agent's key, %K the
// caller's key part (which some kinds require).
enum class KeyPart : std::uint8_t { Optional, Required, NonEmpty };
// Optional lets %K expand to nothing when no key part is given, Required refuses null but takes an
// empty text, and NonEmpty refuses both. A refusal shows as an empty path, which PlaceOf turns
// down.
struct KeyPattern {
  int kind;
  const char16_t* text;
  KeyPart part = KeyPart::Optional;
};
// Kinds 1 and 2 share one text and differ only by the root used with it; CreateKey puts 1 under
// the local machine and 2 under the current user. The %A kinds begin with the agent's key and so
// fall under the legacy rule, while 15, 16, 18 and 19 do not.
constexpr KeyPattern kKeyPatterns[] = {
    {0, u"%R%M\\%P"},
    {1, u"%R%M"},
    {2, u"%R%M"},
    {3, u"%R"},
    {5, u"%A"},
    {6, u"%A\\NBAPI4"},
    {7, u"%A\\OldNBAPIPorts"},
    {8, u"%A\\LPT4"},
    {9, u"%A\\SHARE4"},
    {10, u"%A\\SAgent4"},
    {11, u"%A\\Profile"},
    {12, u"%A\\LPT4\\Env"},
    {13, u"%A\\SHARE4\\Env"},
    {14, u"%A\\SAgent4\\Env"},
    {15, u"SOFTWARE\\NORVO\\NBProvider3\\LPT"},
    {16, u"SOFTWARE\\NORVO\\SA\\Profile"},
    {17, u"SOFTWARE\\NORVO"},
    {18, u"SOFTWARE\\NORVO\\NBProvider3"},
    {19, u"SOFTWARE\\NORVO\\SA"},
    {21, u"%R%M\\%U"},
    {22, u"Control Panel\\desktop\\ResourceLocale"},
    {23, u"%R%M PSOLVER\\%K"},
    {24, u"%R%M TS_URL\\%K"},
    {25, u"Software\\Microsoft\\Windows\\CurrentVersion"},
    {26, u"%RNORVO ColorBase\\%M\\%K"},
    {27, u"SOFTWARE\\NORVO\\RemotePanel"},
    {28, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"},
    {29, u"%R%M\\%K"},
    {30, u"System\\CurrentControlSet\\control\\Print\\Printers\\%N"},
    {32, u"SOFTWARE\\NORVO\\PreInstall\\%M"},
    {34, u"%K\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", KeyPart::Required},
    {35, u"%K\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices", KeyPart::Required},
    {36, u"SOFTWARE\\NORVO\\WebService"},
    {100, u"%K", KeyPart::NonEmpty},
    {regvocab::kKindPsolverNoPrinter, u"SOFTWARE\\NORVO\\%M PSOLVER\\%K"},
    {regvocab::kKindTsUrlNoPrinter, u"SOFTWARE\\NORVO\\%M TS_URL\\%K"},
};

bool StartsNoCase(const std::u16string& text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && zel::EqualsNoCase(std::u16string_view(text).substr(0, prefix.size()), prefix);
}

// A bounded copy of a key text; a cut runs the failure hook.
void Store(char16_t* field, std::size_t cap, const std::u16string& text) {
  zel::drv::SafeCopyW(field, cap, text.c_str());
}

// Keeps at most cap - 1 characters, which leaves room for the NUL of a fixed field: a cap of 4
// turns ABCDEF into ABC. After the hook the work goes on with the shortened text.
std::u16string Cut(std::u16string text, std::size_t cap) {
  if (text.size() >= cap) {
    text.resize(cap - 1);
    zel::drv::DebugBreakIfEnabled();
  }
  return text;
}

reg::HKey RootOf(regvocab::Root root) {
  switch (root) {
    case regvocab::Root::CurrentUser:
      return reg::kCurrentUser;
    case regvocab::Root::Users:
      return reg::kUsers;
    default:
      return reg::kLocalMachine;
  }
}

// The legacy agent rule: keys of the old status agent are handled only on
// Windows 2000, and there with the platform's functions.
enum class Legacy { Normal, Plain, Skip };
// On Skip the callers return kOk without touching the registry, so a read reports success while
// the caller's buffer is left as it was. Version 5.0 gives Plain; 5.1 or 10.0 gives Skip.
Legacy LegacyRule(const std::u16string& path) {
  if (!StartsNoCase(path, kAgentRoot)) return Legacy::Normal;
  const zel::OsVersion v = zel::GetOsVersion();
  return v.major == 5 && v.minor == 0 ? Legacy::Plain : Legacy::Skip;
}

// View bits of a read, and the view bits of each pass of a write.
std::uint32_t ReadViewBits(int view) { return static_cast<std::uint32_t>(view & 3) * 256u; }
// Code 1 gives 0x100 (the 64-bit view), code 2 gives 0x200 (the 32-bit view), and 4 asks for one
// pass in each, 64-bit first. Codes outside 0 to 4 make one pass in the default view. ReadViewBits
// keeps only the low two bits, so a read with code 4 uses the default view alone.
std::vector<std::uint32_t> WriteViews(int view) {
  if (view == 4) return {reg::kKeyWow64_64, reg::kKeyWow64_32};
  if (view >= 0 && view <= 3) return {static_cast<std::uint32_t>(view) * 256u};
  return {0};
}
int ViewCodeOf(std::uint32_t bits) { return bits == reg::kKeyWow64_64 ? 1 : bits == reg::kKeyWow64_32 ? 2 : 0; }

std::vector<std::u16string> Words(std::u16string_view text, std::u16string_view separators) {
  std::vector<std::u16string> words;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = text.find_first_of(separators, at);
    const std::u16string_view w = text.substr(at, end == std::u16string_view::npos ? text.size() - at : end - at);
    if (!w.empty()) words.emplace_back(w);
    if (end == std::u16string_view::npos) break;
    at = end + 1;
  }
  return words;
}

// Whether word is a whole word of text (split at spaces only); a text of
// 260 characters or more holds no words.
bool IsWordOf(const std::u16string& word, const std::u16string& text) {
  if (text.size() >= 260) return false;
  for (const std::u16string& w : Words(text, u" "))
    if (w == word) return true;
  return false;
}

// The match goes one way: each word of from must occur in in, which may hold more words. Case
// counts. A text without words matches nothing; without that test it would match everything.
bool AllWordsIn(const std::u16string& from, const std::u16string& in) {
  const auto words = Words(from, u" \t");
  if (words.empty()) return false;
  for (const std::u16string& w : words)
    if (!IsWordOf(w, in)) return false;
  return true;
}

}  // namespace

// The resolved target of one call. name is borrowed from the vocabulary row or from the caller, so
// a Place must not outlive the call that filled it. plain forces the platform's functions even for
// a path under the maker's key.
struct CReg::Place {
  HKey root = reg::kLocalMachine;
  std::u16string path;
  const char16_t* name = nullptr;  // null: the key's unnamed value
  bool open_only = false;
  bool plain = false;
};

bool CReg::PlaceOf(const regvocab::Row& row, const char16_t* key_part, const char16_t* value_name,
                   bool first_generation, Place* place) const {
  place->root = RootOf(row.root);
  place->path = first_generation ? FirstKeyOfKind(row.kind, key_part) : KeyOfKind(row.kind, key_part);
  // A null name addresses the key's unnamed value, so a row that takes the caller's name ends up
  // there when value_name is null.
  place->name = row.name_kind == regvocab::Name::Fixed    ? row.name
                : row.name_kind == regvocab::Name::Second ? value_name
                                                          : nullptr;
  return !place->path.empty();
}

// Runs one pass per view of a write's view code; with both views, 0 only
// when both passes succeed, else 1.
template <typename Pass>
std::uint32_t CReg::ForEachView(int view, Pass&& pass) {
  // With one view the pass's own code comes back, so a caller can still tell 2 from 5. With both
  // views the second pass runs even after the first failed, and the codes are lost: 0 and 2 give
  // 1, which may mean that one view was changed and the other was not.
  const auto views = WriteViews(view);
  int failures = 0;
  std::uint32_t last = kOk;
  for (std::uint32_t bits : views) {
    last = pass(bits);
    if (last != kOk) ++failures;
  }
  if (views.size() > 1) return failures ? 1u : kOk;
  return last;
}


CReg::CReg() = default;

CReg::~CReg() = default;

// A backslash would split the name into several key levels. The shared printer \\srv\ink becomes
// ,,srv,ink and stays a single level below the model's key.
std::u16string CReg::PrinterAsKeyPart() const {
  std::u16string p(printer_name_);
  std::replace(p.begin(), p.end(), u'\\', u',');
  return p;
}

// printer_name_ and model_name_ must be set before this runs; the texts do not follow later
// changes to them. The spooler key keeps the backslashes of the printer name, unlike the printer
// key, where they become commas.
void CReg::BuildKeys() {
  const std::u16string model(model_name_);
  Store(root_key_, kKeyCapacity, kRoot);
  Store(model_key_, kKeyCapacity, kRoot + model);
  Store(printer_key_, kKeyCapacity, kRoot + model + u"\\" + PrinterAsKeyPart());
  Store(spooler_key_, 2 * kKeyCapacity,
        u"System\\CurrentControlSet\\control\\Print\\Printers\\" + std::u16string(printer_name_) +
            u"\\PrinterDriverData");
  std::u16string user = zel::ProcessUserName();
  if (user.size() > 259) user.resize(259);
  Store(user_key_, kKeyCapacity, kRoot + model + u"\\" + user);
}

int CReg::Init(const char16_t* printer_name, const char16_t* model_name, zel::spooler::PrinterHandle printer) {
  if (!printer_name || !model_name) return 0;
  try {
    return InitWithDataFile(printer_name, model_name, printer, PrinterDataFile(printer).c_str());
  } catch (...) {
    return 0;
  }
}

// An empty text covers a null handle, a failed spooler call and an exception alike.
// InitWithDataFile takes it as no data file.
std::u16string CReg::PrinterDataFile(zel::spooler::PrinterHandle printer) {
  try {
    zel::spooler::DriverInfo driver;
    if (printer && zel::spooler::GetPrinterDriver(printer, 2, &driver)) return driver.data_file;
  } catch (...) {
  }
  return std::u16string();
}

std::u16string CReg::DriverDataFile(const std::u16string& driver_name) {
  try {
    zel::spooler::DriverInfo driver;
    if (zel::spooler::GetDriverByName(driver_name, 2, &driver)) return driver.data_file;
  } catch (...) {
  }
  return std::u16string();
}

// A result of 0 does not always mean an unusable object. The names, the key texts and initialised_
// are set before the access module is tried, so after a missing data file or a failed load, keys
// outside the maker's key can still be reached through the platform's functions. Only a null name
// or an exception can leave the object unbound.
int CReg::InitWithDataFile(const char16_t* printer_name, const char16_t* model_name,
                           zel::spooler::PrinterHandle printer, const char16_t* data_file) {
  if (!printer_name || !model_name) return 0;
  try {
    zel::drv::SafeCopyW(printer_name_, kKeyCapacity, printer_name);
    zel::drv::SafeCopyW(model_name_, kKeyCapacity, model_name);
    printer_ = printer;
    BuildKeys();
    initialised_ = 1;
    if (!printer || !data_file || !data_file[0]) return 0;
    return LoadAccessModule(data_file);
  } catch (...) {
    return 0;
  }
}

int CReg::LoadAccessModule(const char16_t* driver_data_file) {
  return access_.Load(driver_data_file) == zel::drv::kSOk ? 1 : 0;
}

// Expands the key text of a kind with the names as they are now. Kinds 4 and 33 stay outside the
// table: the spooler key may be twice as long as the others, and 33 takes the caller's text as the
// whole path. For kind 0, model AB1 and printer \\srv\ink the result is
// SOFTWARE\NORVO\PRINTER\AB1\,,srv,ink. An unknown kind or a refused key part gives an empty text.
std::u16string CReg::KeyOfKind(int kind, const char16_t* key_part) const {
  if (kind == 4)
    return Cut(u"System\\CurrentControlSet\\control\\Print\\Printers\\" + std::u16string(printer_name_) +
                   u"\\PrinterDriverData",
               2 * kKeyCapacity);
  if (kind == 33) return Cut(key_part ? std::u16string(key_part) : std::u16string(kElevationPolicy), kKeyCapacity);
  const KeyPattern* pattern = nullptr;
  for (const KeyPattern& p : kKeyPatterns)
    if (p.kind == kind) pattern = &p;
  if (!pattern) return std::u16string();
  if (pattern->part != KeyPart::Optional && !key_part) return std::u16string();
  if (pattern->part == KeyPart::NonEmpty && !*key_part) return std::u16string();
  std::u16string key;
  for (const char16_t* c = pattern->text; *c; ++c) {
    // A percent sign at the very end is copied as it is; looking for its letter would step onto
    // the NUL and past the end of the text.
    if (*c != u'%' || !c[1]) {
      key += *c;
      continue;
    }
    switch (*++c) {
      case u'R':
        key += kRoot;
        break;
      case u'M':
        key += model_name_;
        break;
      case u'P':
        key += PrinterAsKeyPart();
        break;
      case u'N':
        key += printer_name_;
        break;
      case u'A':
        key += kAgentRoot;
        break;
      case u'K':
        if (key_part) key += key_part;
        break;
      case u'U': {
        std::u16string user = zel::ProcessUserName();
        // The same cut as in BuildKeys, so that kind 21 names the same key whether the stored text
        // or this one is used.
        if (user.size() > 259) user.resize(259);
        key += user;
        break;
      }
      default:
        key += u'%';
        key += *c;
    }
  }
  return Cut(key, kKeyCapacity);
}

std::u16string CReg::FirstKeyOfKind(int kind, const char16_t* key_part) const {
  // An object that Init never bound (the remove event's) has no fixed texts.
  if (!model_key_[0]) return KeyOfKind(kind, key_part);
  // The first generation uses the texts made at Init for these kinds, while the table-driven calls
  // expand them anew each time. The other kinds are expanded on both ways.
  switch (kind) {
    case 0:
      return printer_key_;
    case 1:
    case 2:
      return model_key_;
    case 3:
      return root_key_;
    case 4:
      return spooler_key_;
    case 21:
      return user_key_;
    default:
      return KeyOfKind(kind, key_part);
  }
}

// The module serves only the local machine's keys under the maker's key, compared without regard
// to case. A handle belongs to the side that opened it, so callers work out this answer once and
// pass it to the open, the query or write, and the close.
bool CReg::UsesModule(HKey root, const std::u16string& path, bool plain) const {
  return !plain && root == reg::kLocalMachine && StartsNoCase(path, kMaker);
}

// Like the other helpers of this group, it runs one registry step on the side that module names
// and returns a Windows code. The handle is cleared first, so a caller does not see an old one
// after a failure.
std::int32_t CReg::OpenAny(HKey root, const std::u16string& path, std::uint32_t access, bool module, HKey* out) {
  *out = 0;
  if (!module) return reg::RegOpenKeyEx(root, path.c_str(), 0, access, out);
  if (!access_.open_key) return kNoFunction;
  return access_.open_key(root, path.c_str(), 0, access, out);
}

std::int32_t CReg::CreateAny(HKey root, const std::u16string& path, std::uint32_t access, bool module, HKey* out,
                             std::uint32_t* disposition) {
  *out = 0;
  if (!module) return reg::RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, access, nullptr, out, disposition);
  if (!access_.create_key) return kNoFunction;
  return access_.create_key(root, path.c_str(), 0, nullptr, 0, access, nullptr, out, disposition);
}

std::int32_t CReg::CloseAny(HKey key, bool module) {
  if (!module) return reg::RegCloseKey(key);
  if (!access_.close_key) return kNoFunction;
  return access_.close_key(key);
}

std::int32_t CReg::QueryAny(HKey key, const char16_t* name, std::uint32_t* type, void* data, std::uint32_t* size,
                            bool module) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  if (!module) return reg::RegQueryValueEx(key, name, nullptr, type, bytes, size);
  if (!access_.query_value) return kNoFunction;
  return access_.query_value(key, name, nullptr, type, bytes, size);
}

std::int32_t CReg::SetAny(HKey key, const char16_t* name, std::uint32_t type, const void* data, std::uint32_t size,
                          bool module) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Counted before the call, so changes_ tells of attempted changes, including those that fail or
  // find no function. The two delete helpers count the same way; creating a key is not counted.
  ++changes_;
  if (!module) return reg::RegSetValueEx(key, name, 0, type, bytes, size);
  if (!access_.set_value) return kNoFunction;
  return access_.set_value(key, name, 0, type, bytes, size);
}

std::int32_t CReg::DeleteValueAny(HKey key, const char16_t* name, bool module) {
  ++changes_;
  if (!module) return reg::RegDeleteValue(key, name);
  if (!access_.delete_value) return kNoFunction;
  return access_.delete_value(key, name);
}

std::int32_t CReg::DeleteKeyAny(HKey root, const std::u16string& path, std::uint32_t view_bits, bool module) {
  // The access module's delete knows no view: a key of the 32-bit view goes
  // with the platform's function for that view.
  ++changes_;
  if (!module || (view_bits & reg::kKeyWow64_32) != 0) return reg::RegDeleteKeyEx(root, path.c_str(), view_bits, 0);
  if (!access_.delete_key) return kNoFunction;
  return access_.delete_key(root, path.c_str());
}

// Without query only the key is opened, and kOk then says that the key exists, not that the value
// does. The code of the query is returned even if the close fails.
std::uint32_t CReg::Read(const Place& place, void* data, std::uint32_t* size, int view, bool query) {
  const bool module = UsesModule(place.root, place.path, place.plain);
  HKey key = 0;
  const std::int32_t open = OpenAny(place.root, place.path, kReadAccess | ReadViewBits(view), module, &key);
  if (open != 0) return static_cast<std::uint32_t>(open);
  std::int32_t rc = 0;
  if (query) rc = QueryAny(key, place.name, nullptr, data, size, module);
  CloseAny(key, module);
  return static_cast<std::uint32_t>(rc);
}

std::uint32_t CReg::WriteOneView(const Place& place, std::uint32_t type, const void* data, std::uint32_t size,
                                 std::uint32_t view_bits, bool reset_mode) {
  bool module = UsesModule(place.root, place.path, place.plain);
  HKey key = 0;
  std::int32_t rc = OpenAny(place.root, place.path, kReadWriteAccess | view_bits, module, &key);
  // Only a missing key (2) leads to its creation; other open errors go back to the caller.
  // CreateKeyWithAccessList makes the parent key and the key in this one view, and its result is
  // not tested, because the CreateAny below opens or makes the key and decides. For an object
  // without Init the first step does nothing and CreateAny does all the work.
  if (rc == 2) {
    CreateKeyWithAccessList(place.path.c_str(), nullptr, ViewCodeOf(view_bits), place.plain);
    if (reset_mode) module = UsesModule(place.root, place.path, false);
    std::uint32_t disposition = 0;
    rc = CreateAny(place.root, place.path, kFullAccess | view_bits, module, &key, &disposition);
  }
  if (rc != 0) return static_cast<std::uint32_t>(rc);
  // Null data stores no value: the call then only makes sure that the key exists.
  if (data) rc = SetAny(key, place.name, type, data, size, module);
  CloseAny(key, module);
  return static_cast<std::uint32_t>(rc);
}

std::uint32_t CReg::Write(const Place& place, std::uint32_t type, const void* data, std::uint32_t size, int view,
                          bool reset_mode) {
  return ForEachView(view, [&](std::uint32_t bits) { return WriteOneView(place, type, data, size, bits, reset_mode); });
}

// A missing key is not created here. Its open error comes back as the result, so deleting a value
// that was never written reports 2 for a single view.
std::uint32_t CReg::Delete(const Place& place, int view) {
  return ForEachView(view, [&](std::uint32_t bits) {
    const bool module = UsesModule(place.root, place.path, place.plain);
    HKey key = 0;
    std::int32_t rc = OpenAny(place.root, place.path, kReadWriteAccess | bits, module, &key);
    if (rc == 0) {
      rc = DeleteValueAny(key, place.name, module);
      CloseAny(key, module);
    }
    return static_cast<std::uint32_t>(rc);
  });
}

// ---- First generation ----

std::uint32_t CReg::ReadValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number, void* data,
                              std::uint32_t* size, int view) {
  if (!initialised_) return kMissing;
  return ReadFirst(key_part, value_name, number, data, size, view);
}

// Does the work of ReadValue without testing initialised_, which lets ReadAgentValue use objects
// that were never bound. PlaceOf comes before the legacy rule since the rule judges the finished
// path, and plain has to be set before Read picks a side.
std::uint32_t CReg::ReadFirst(const char16_t* key_part, const char16_t* value_name, std::uint32_t number, void* data,
                              std::uint32_t* size, int view) {
  try {
    const regvocab::Row* row = regvocab::FirstReadRow(number);
    if (!row) return kMissing;
    Place place;
    if (!PlaceOf(*row, key_part, value_name, true, &place)) return kMissing;
    if (LegacyRule(place.path) == Legacy::Skip) return kOk;
    place.plain = LegacyRule(place.path) == Legacy::Plain;
    // Read no more than the caller's buffer holds, nor more than the
    // value's size; a size without data tells the value's size.
    const bool query = data && size && (row->name_kind != regvocab::Name::Second || value_name);
    // For a row size of 4, a caller's 16 is lowered to 4 and a caller's 2 stays 2. Without data
    // the answer is 4 from the table, not the size of the value actually stored.
    if (size && row->size != kCaller) {
      if (!data) {
        *size = row->size;
      } else if (*size > row->size) {
        *size = row->size;
      }
    }
    // When query is false the key is still opened, so asking for a size alone fails with the
    // open's code if the key is missing.
    return Read(place, data, size, view, query);
  } catch (...) {
    return kMissing;
  }
}

std::uint32_t CReg::WriteValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                               std::uint32_t type, const void* data, std::uint32_t size, int view) {
  if (!initialised_) return kMissing;
  return WriteFirst(key_part, value_name, number, type, data, size, view);
}

std::uint32_t CReg::WriteFirst(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                               std::uint32_t type, const void* data, std::uint32_t size, int view) {
  try {
    const regvocab::Row* row = regvocab::FirstWriteRow(number);
    if (!row) return kMissing;
    Place place;
    if (!PlaceOf(*row, key_part, value_name, true, &place)) return kMissing;
    if (LegacyRule(place.path) == Legacy::Skip) return kOk;
    place.plain = LegacyRule(place.path) == Legacy::Plain;
    // The row's type wins over the caller's; the type argument counts only for rows marked
    // kCaller.
    return Write(place, row->type == kCaller ? type : row->type, data, size, view, false);
  } catch (...) {
    return kMissing;
  }
}

std::uint32_t CReg::DeleteValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number, int view) {
  if (!initialised_) return kMissing;
  return DeleteFirst(key_part, value_name, number, view);
}

std::uint32_t CReg::DeleteFirst(const char16_t* key_part, const char16_t* value_name, std::uint32_t number, int view) {
  try {
    const regvocab::Row* row = regvocab::FirstDeleteRow(number);
    if (!row) return kMissing;
    // Number 100 needs both texts from the caller. Without this test a null value name could pass
    // as the key's unnamed value.
    if (number == 100 && (!key_part || !value_name)) return kMissing;
    Place place;
    if (!PlaceOf(*row, key_part, value_name, true, &place)) return kMissing;
    if (LegacyRule(place.path) == Legacy::Skip) return kOk;
    place.plain = LegacyRule(place.path) == Legacy::Plain;
    return Delete(place, view);
  } catch (...) {
    return kMissing;
  }
}

// Gives a read handle that the caller must release with CloseKey, or 0 on any failure. The opens
// here go straight to the platform's functions, even under the maker's key, so the handle fits
// EnumSubKey and CloseKey, which use them too. For 189 the key text is also an output, so its
// buffer must hold kKeyCapacity characters.
CReg::HKey CReg::OpenKey(char16_t* key, std::uint32_t number, int view) {
  if (!initialised_ || !key) return 0;
  try {
    const std::uint32_t access = kReadAccess | ReadViewBits(view);
    std::u16string path;
    switch (number) {
      case 100:
        path = zel::U16Field(key, kKeyCapacity);
        break;
      case 132:
        path = Cut(u"SOFTWARE\\NORVO\\" + std::u16string(model_name_) + u" PSOLVER", kKeyCapacity);
        break;
      case 133:
        path = Cut(u"SOFTWARE\\NORVO\\" + std::u16string(model_name_) + u" TS_URL", kKeyCapacity);
        break;
      case 189: {
        const std::u16string given = zel::U16Field(key, kKeyCapacity);
        HKey handle = 0;
        // The exact key is tried first. Only when it does not open are the maker's subkeys
        // searched for one whose words agree, and the first match ends the search.
        if (reg::RegOpenKeyEx(reg::kLocalMachine, given.c_str(), 0, access, &handle) == 0) return handle;
        HKey maker = 0;
        if (reg::RegOpenKeyEx(reg::kLocalMachine, kMaker, 0, access, &maker) != 0) return 0;
        std::u16string found;
        for (std::uint32_t i = 0;; ++i) {
          // A registry key name has at most 255 characters, so this holds any name with its NUL.
          // The length is set anew for each subkey because the call overwrites it.
          char16_t name[256];
          std::uint32_t length = 256;
          const std::int32_t rc = reg::RegEnumKeyEx(maker, i, name, &length, nullptr, nullptr, nullptr, nullptr);
          if (rc == reg::kNoMoreItems) break;
          if (rc != 0) continue;
          const std::u16string full = u"SOFTWARE\\NORVO\\" + std::u16string(name, length);
          // Either text may be the longer one. SOFTWARE\NORVO\AB1 PSOLVER matches a given
          // SOFTWARE\NORVO\AB1 series PSOLVER, since both of its words occur there, although the
          // reverse test fails on the word series.
          if (AllWordsIn(full, given) || AllWordsIn(given, full)) {
            found = full;
            break;
          }
        }
        reg::RegCloseKey(maker);
        if (found.empty()) return 0;
        // The caller gets the name that was found in place of the one it gave, and the open below
        // uses that stored text.
        zel::drv::SafeCopyW(key, kKeyCapacity, found.c_str());
        path = zel::U16Field(key, kKeyCapacity);
        break;
      }
      default:
        return 0;
    }
    HKey handle = 0;
    return reg::RegOpenKeyEx(reg::kLocalMachine, path.c_str(), 0, access, &handle) == 0 ? handle : 0;
  } catch (...) {
    return 0;
  }
}

int CReg::EnumSubKey(HKey key, std::uint32_t index, char16_t* name, std::uint32_t* name_length, char16_t* cls,
                     std::uint32_t* class_length, std::uint64_t* last_write) {
  // name_length goes in as the room in characters with the NUL and comes out as the length without
  // it, so it must be set again before each call. The end of the list and a real failure both give
  // 0.
  return reg::RegEnumKeyEx(key, index, name, name_length, nullptr, cls, class_length, last_write) == 0 ? 1 : 0;
}

int CReg::CloseKey(HKey key) { return reg::RegCloseKey(key) == 0 ? 1 : 0; }

// ---- Table-driven ----

std::uint32_t CReg::ReadNamedValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                   void* data, std::uint32_t* size, int view) {
  if (!initialised_) return kMissing;
  try {
    const regvocab::Row* row = regvocab::TableRow(number);
    if (!row) return kMissing;
    Place place;
    // The false selects freshly expanded key texts. Unlike the first generation, the table-driven
    // calls do not ask the legacy rule, so plain stays false.
    if (!PlaceOf(*row, key_part, value_name, false, &place)) return kMissing;
    // The value is read into no more than the smaller of the caller's size
    // and the table's.
    if (size && data && row->size != kCaller && *size > row->size) *size = row->size;
    // A size without data is a real query here: the caller learns the size of the stored value,
    // where ReadFirst would answer from the table. Without a size only the key is opened.
    return Read(place, data, size, view, size != nullptr);
  } catch (...) {
    return kMissing;
  }
}

std::uint32_t CReg::WriteNamedValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                    std::uint32_t type, const void* data, std::uint32_t size, int view) {
  if (!initialised_) return kMissing;
  try {
    const regvocab::Row* row = regvocab::TableRow(number);
    if (!row) return kMissing;
    Place place;
    if (!PlaceOf(*row, key_part, value_name, false, &place)) return kMissing;
    return Write(place, row->type == kCaller ? type : row->type, data, size, view, true);
  } catch (...) {
    return kMissing;
  }
}

std::uint32_t CReg::ReadStoredValue(std::uint32_t number, void* data, std::uint32_t* size, int view) {
  // No key part and no value name are passed on, so a row whose kind requires a key part answers
  // kMissing.
  return ReadNamedValue(nullptr, nullptr, number, data, size, view);
}

std::uint32_t CReg::WriteStoredValue(std::uint32_t number, const void* data, std::uint32_t size, int view) {
  const regvocab::Row* row = regvocab::TableRow(number);
  return WriteNamedValue(nullptr, nullptr, number, row ? row->type : 0, data, size, view);
}

// ---- System values ----

std::uint32_t CReg::ReadSystemValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                    void* data, std::uint32_t* size, int view) {
  if (!initialised_) return kMissing;
  try {
    const regvocab::SystemRow* row = regvocab::SystemValueRow(number);
    // A row with a value name but no read size cannot be read. A row without a name passes, and
    // the call then only tests whether its key opens; RemoveElevationPolicy relies on such an
    // answer.
    if (!row || (row->read_size == regvocab::kNone && row->name_kind != regvocab::Name::None)) return kMissing;
    const std::u16string path = KeyOfKind(row->kind, key_part);
    if (path.empty()) return kMissing;
    HKey key = 0;
    const std::int32_t open = reg::RegOpenKeyEx(RootOf(row->root), path.c_str(), 0, kReadAccess | ReadViewBits(view), &key);
    if (open != 0) return static_cast<std::uint32_t>(open);
    std::int32_t rc = 0;
    const char16_t* name = row->name_kind == regvocab::Name::Fixed ? row->name
                           : row->name_kind == regvocab::Name::Second ? value_name
                                                                       : nullptr;
    if (name && *name) {
      // The room is the smaller of the row's size and the caller's: a row of 4 with a caller's 16
      // gives 4, with a caller's 2 gives 2. When size is null a fixed row size is used as it is,
      // so data must be that large. Afterwards size receives what the query reported, also when
      // the query failed.
      std::uint32_t room = row->read_size == kCaller ? (size ? *size : 0) : row->read_size;
      if (size && *size < room) room = *size;
      rc = reg::RegQueryValueEx(key, name, nullptr, nullptr, static_cast<std::uint8_t*>(data), &room);
      if (size) *size = room;
    }
    reg::RegCloseKey(key);
    return static_cast<std::uint32_t>(rc);
  } catch (...) {
    return kMissing;
  }
}

std::uint32_t CReg::WriteSystemValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                     std::uint32_t type, const void* data, std::uint32_t size, int view) {
  if (!initialised_) return kMissing;
  try {
    const regvocab::SystemRow* row = regvocab::SystemValueRow(number);
    if (!row || row->write_type == regvocab::kNone) return kMissing;
    const std::u16string path = KeyOfKind(row->kind, key_part);
    if (path.empty()) return kMissing;
    const char16_t* name = row->name_kind == regvocab::Name::Fixed ? row->name : value_name;
    HKey key = 0;
    // The key must exist already; unlike the numbered writes, this one does not create it. The
    // view goes through ReadViewBits, so code 4 writes once in the default view instead of once in
    // each.
    const std::int32_t open =
        reg::RegOpenKeyEx(RootOf(row->root), path.c_str(), 0, kReadWriteAccess | ReadViewBits(view), &key);
    if (open != 0) return static_cast<std::uint32_t>(open);
    ++changes_;
    const std::int32_t rc = reg::RegSetValueEx(key, name, 0, row->write_type == kCaller ? type : row->write_type,
                                               static_cast<const std::uint8_t*>(data),
                                               row->write_size == kCaller ? size : row->write_size);
    reg::RegCloseKey(key);
    return static_cast<std::uint32_t>(rc);
  } catch (...) {
    return kMissing;
  }
}

// ---- Application-data files ----

namespace {
// Builds the file object for one call and drops it afterwards, so nothing is kept between calls.
// An int thrown on the way becomes the result code, and any other exception becomes 1. The caller
// sees a return code in each case.
template <typename F>
std::uint32_t WithAppFile(const char16_t* model, F&& call) {
  try {
    CNVAppIFFile file(model);
    return call(file);
  } catch (int code) {
    return static_cast<std::uint32_t>(code);
  } catch (...) {
    return 1;
  }
}
}  // namespace

std::uint32_t CReg::ReadCcmFlag(const char16_t* name, std::int32_t* flag) {
  if (!name || !flag) return kBadArgument;
  // GetCcmFilePath builds the same folder text, so the flag and the path are looked up under one
  // name; a change here has to be made there too.
  const std::u16string folder = std::u16string(name) + u"/XXXXXXXXXXXXXXXXXX";
  return WithAppFile(model_name_, [&](CNVAppIFFile& f) { return f.GetCcmFlag(folder.c_str(), flag); });
}

std::uint32_t CReg::GetCcmFilePath(const char16_t* name, char16_t* buffer, std::uint32_t* capacity) {
  if (!name || !capacity) return kBadArgument;
  const std::u16string folder = std::u16string(name) + u"/XXXXXXXXXXXXXXXXXX";
  return WithAppFile(model_name_, [&](CNVAppIFFile& f) { return f.GetCcmPath(folder.c_str(), buffer, capacity); });
}

std::uint32_t CReg::ReadKeyFileName(std::uint16_t language, char16_t* buffer, std::uint32_t* capacity) {
  if (!capacity) return kBadArgument;
  return WithAppFile(model_name_, [&](CNVAppIFFile& f) { return f.GetSolverKeyFile(language, buffer, capacity); });
}

std::uint32_t CReg::ReadDefaultPrinterFlag(std::int32_t* flag) {
  if (!flag) return kBadArgument;
  return WithAppFile(model_name_, [&](CNVAppIFFile& f) { return f.GetDefaultPrinter(flag); });
}

std::uint32_t CReg::WriteDefaultPrinterFlag(std::int32_t flag) {
  return WithAppFile(model_name_, [&](CNVAppIFFile& f) { return f.SetDefaultPrinter(flag); });
}

std::uint32_t CReg::ReadColorBaseFlag(const char16_t* a, const char16_t* b, std::int32_t* flag) {
  if (!a || !b || !flag) return kBadArgument;
  return WithAppFile(model_name_, [&](CNVAppIFFile& f) { return f.GetCalibrationFlag(a, b, flag); });
}

std::uint32_t CReg::ReadColorBaseFile(const char16_t* a, const char16_t* b, char16_t* buffer, std::uint32_t* capacity) {
  if (!a || !b || !capacity) return kBadArgument;
  return WithAppFile(model_name_, [&](CNVAppIFFile& f) { return f.GetCalibrationFileName(a, b, buffer, capacity); });
}

std::uint32_t CReg::ReadRemotePanelValue(std::uint32_t number, char16_t* buffer, std::uint32_t* capacity) {
  // 256 asks for InstallPath and 257 for EXE, both from the section NORVO RemotePanel. The numbers
  // are tested first because the choice of key below would take any other number for 257.
  if (!capacity || (number != 256 && number != 257)) return kBadArgument;
  const std::u16string section = std::u16string(u"NORVO ") + kRemotePanel;
  const char16_t* key = number == 256 ? u"InstallPath" : u"EXE";
  return WithAppFile(model_name_,
                     [&](CNVAppIFFile& f) { return f.GetPanelString(section.c_str(), key, buffer, capacity); });
}

// ---- Keys ----

int CReg::CreateKeyWithAccessList(const char16_t* path, const char16_t* printer_name, int view, bool plain) {
  // Makes the maker's PRINTER key and then the wanted key, in each view of the code. It stops at
  // the first failure with 0, and keys made up to then stay. The printer name, if given, becomes
  // one more level below path with its backslashes turned into commas. An object without Init is
  // refused, which WriteOneView tolerates.
  if (!initialised_ || !path) return 0;
  try {
    std::u16string full(path);
    if (printer_name) {
      std::u16string p(printer_name);
      std::replace(p.begin(), p.end(), u'\\', u',');
      full = Cut(full + u"\\" + p, kKeyCapacity);
    }
    const std::u16string root_key = u"SOFTWARE\\NORVO\\PRINTER";
    for (std::uint32_t bits : WriteViews(view)) {
      HKey key = 0;
      std::uint32_t disposition = 0;
      bool module = UsesModule(reg::kLocalMachine, root_key, plain);
      if (CreateAny(reg::kLocalMachine, root_key, kFullAccess | bits, module, &key, &disposition) != 0) return 0;
      CloseAny(key, module);
      // The side is worked out again because the wanted path, unlike the PRINTER key above, may
      // lie outside the maker's key.
      module = UsesModule(reg::kLocalMachine, full, plain);
      if (CreateAny(reg::kLocalMachine, full, kFullAccess | bits, module, &key, &disposition) != 0) return 0;
      CloseAny(key, module);
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

// The numbers 5 to 16, 18 and 19 are used directly as key kinds, and 100 takes the caller's own
// path. Other numbers, 17 among them, leave the path empty and give kMissing. options and security
// have no effect, and a skipped legacy key returns kOk with disposition unchanged.
std::uint32_t CReg::CreateAgentKey(const char16_t* key_part, std::uint32_t number, std::uint32_t /*options*/,
                                   std::uint32_t access, const void* /*security*/, std::uint32_t* disposition) {
  try {
    std::u16string path;
    if ((number >= 5 && number <= 16) || number == 18 || number == 19)
      path = KeyOfKind(static_cast<int>(number), nullptr);
    else if (number == 100)
      path = KeyOfKind(100, key_part);
    if (path.empty()) return kMissing;
    const Legacy rule = LegacyRule(path);
    if (rule == Legacy::Skip) return kOk;
    const bool module = UsesModule(reg::kLocalMachine, path, rule == Legacy::Plain);
    HKey key = 0;
    std::uint32_t d = 0;
    const std::int32_t rc = CreateAny(reg::kLocalMachine, path, access, module, &key, &d);
    if (disposition) *disposition = d;
    if (rc == 0) CloseAny(key, module);
    return static_cast<std::uint32_t>(rc);
  } catch (...) {
    return kMissing;
  }
}

// Works in both directions through plain: true on entry forces the platform's functions, and on
// return it tells whether they were used. Kinds 4 and 33 force them in any case. The agent kinds
// are handed on before this and leave plain as it was. access is passed on as given, so a caller
// that wants a certain view must include its bits.
std::uint32_t CReg::CreateKey(const char16_t* key_part, int kind, std::uint32_t options, std::uint32_t access,
                              const void* security, std::uint32_t* disposition, bool* plain) {
  try {
    if ((kind >= 5 && kind <= 16) || kind == 18 || kind == 19)
      return CreateAgentKey(key_part, static_cast<std::uint32_t>(kind), options, access, security, disposition);
    HKey root = reg::kLocalMachine;
    std::u16string path;
    bool force_plain = plain && *plain;
    switch (kind) {
      case 0:
      case 1:
      case 3:
        path = KeyOfKind(kind, nullptr);
        break;
      case 2:
        root = reg::kCurrentUser;
        path = KeyOfKind(2, nullptr);
        break;
      case 4:
        path = KeyOfKind(4, nullptr);
        force_plain = true;
        break;
      case 33:
        path = key_part ? std::u16string(key_part) : std::u16string();
        force_plain = true;
        break;
      case 100:
        path = KeyOfKind(100, key_part);
        if (path.empty()) return kMissing;
        break;
      default:
        return kMissing;
    }
    const bool module = UsesModule(root, path, force_plain);
    if (plain) *plain = !module;
    HKey key = 0;
    std::uint32_t d = 0;
    const std::int32_t rc = CreateAny(root, path, access, module, &key, &d);
    if (disposition) *disposition = d;
    if (rc == 0) CloseAny(key, module);
    return static_cast<std::uint32_t>(rc);
  } catch (...) {
    return kMissing;
  }
}

// Deletes the subkeys first, depth first, because Windows does not delete a key that still has
// some. view_bits and plain stay the same all the way down, so the whole tree is handled in one
// view.
std::uint32_t CReg::DeleteTreeOneView(HKey root, const std::u16string& path, std::uint32_t view_bits, bool plain) {
  const bool module = UsesModule(root, path, plain);
  HKey key = 0;
  if (OpenAny(root, path, kFullAccess | view_bits, module, &key) == 0) {
    std::uint32_t subkeys = 0, longest = 0;
    const std::int32_t info = QueryInfoAny(key, &subkeys, &longest, nullptr, module);
    if (info == 0) {
      std::vector<char16_t> name(longest + 1);
      // Counting down keeps the remaining indexes valid: with three subkeys, deleting number 2
      // does not move 0 and 1, whereas counting up would skip one after each delete. The room is
      // longest + 1 for the NUL and is set again on each round.
      for (std::uint32_t i = subkeys; i-- > 0;) {
        std::uint32_t length = longest + 1;
        const std::int32_t rc =
            module ? (access_.enum_key ? access_.enum_key(key, i, name.data(), &length, nullptr, nullptr, nullptr,
                                                          nullptr)
                                       : kNoFunction)
                   : reg::RegEnumKeyEx(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc != 0) continue;
        DeleteTreeOneView(root, path + u"\\" + std::u16string(name.data(), length), view_bits, plain);
      }
    }
    CloseAny(key, module);
  }
  // Reached even when the key could not be opened, so the delete's code is the one returned. A
  // subkey that could not be deleted is not reported by itself; it shows when the delete of its
  // parent fails.
  return static_cast<std::uint32_t>(DeleteKeyAny(root, path, view_bits, module));
}

std::uint32_t CReg::DeleteKeyTree(HKey root, const char16_t* path, int view, bool plain) {
  // An empty path would mean the root itself, so it is refused before anything is opened.
  if (!path || !*path) return kMissing;
  try {
    const std::u16string p(path);
    const Legacy rule = LegacyRule(p);
    if (rule == Legacy::Skip) return kOk;
    return ForEachView(view, [&](std::uint32_t bits) {
      return DeleteTreeOneView(root, p, bits, plain || rule == Legacy::Plain);
    });
  } catch (...) {
    return kMissing;
  }
}

std::int32_t CReg::QueryInfoAny(HKey key, std::uint32_t* subkeys, std::uint32_t* longest, std::uint32_t* values,
                                bool module) {
  if (!module)
    return reg::RegQueryInfoKey(key, nullptr, nullptr, nullptr, subkeys, longest, nullptr, values, nullptr, nullptr,
                                nullptr, nullptr);
  if (!access_.query_info) return kNoFunction;
  return access_.query_info(key, nullptr, nullptr, nullptr, subkeys, longest, nullptr, values, nullptr, nullptr,
                            nullptr, nullptr);
}

// The unnamed value counts as contents too. The query handle is closed before the delete, and only
// a key with no subkeys and no values goes; otherwise the answer is kNotEmpty and the key stays.
std::uint32_t CReg::DeleteIfEmpty(const std::u16string& path, std::uint32_t view_bits, bool module) {
  HKey key = 0;
  std::int32_t rc = OpenAny(reg::kLocalMachine, path, kFullAccess | view_bits, module, &key);
  if (rc != 0) return static_cast<std::uint32_t>(rc);
  std::uint32_t subkeys = 0, values = 0;
  rc = QueryInfoAny(key, &subkeys, nullptr, &values, module);
  CloseAny(key, module);
  if (rc != 0) return static_cast<std::uint32_t>(rc);
  if (subkeys != 0 || values != 0) return kNotEmpty;
  return static_cast<std::uint32_t>(DeleteKeyAny(reg::kLocalMachine, path, view_bits, module));
}

std::uint32_t CReg::DeleteEmptyKeyPlain(const char16_t* path, int view) {
  if (!path || !*path) return kMissing;
  try {
    const std::u16string p(path);
    if (LegacyRule(p) == Legacy::Skip) return kOk;
    // The false keeps to the platform's functions even for paths under the maker's key, so this
    // works without a loaded access module.
    return ForEachView(view, [&](std::uint32_t bits) { return DeleteIfEmpty(p, bits, false); });
  } catch (...) {
    return kMissing;
  }
}

// ---- Status agent ----

std::uint32_t CReg::ReadAgentValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                   void* data, std::uint32_t* size, int view) {
  // Only these numbers are open to the agent calls; others give kMissing before the vocabulary is
  // asked. Reading takes the widest set, while 5 to 19 can be neither written nor deleted through
  // them.
  const bool agent = (number >= 5 && number <= 19) || number == 100 || (number >= 135 && number <= 145);
  return agent ? ReadFirst(key_part, value_name, number, data, size, view) : kMissing;
}

std::uint32_t CReg::WriteAgentPortValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                        std::uint32_t type, const void* data, std::uint32_t size, int view) {
  const bool agent = number == 100 || (number >= 135 && number <= 145);
  return agent ? WriteFirst(key_part, value_name, number, type, data, size, view) : kMissing;
}

std::uint32_t CReg::DeleteAgentValue(const char16_t* key_part, const char16_t* value_name, std::uint32_t number,
                                     int view) {
  // Narrower than the write set: 141, 142 and 143 can be written but not deleted here.
  const bool agent = number == 100 || (number >= 135 && number <= 140) || number == 144 || number == 145;
  return agent ? DeleteFirst(key_part, value_name, number, view) : kMissing;
}

std::uint32_t CReg::DeleteEmptyAgentKey(const char16_t* key_part, std::uint32_t number, int view) {
  // Kinds 12 to 14, the Env keys, and 17, the maker's own key, are left out and give kMissing. A
  // key part matters only for 100, the one accepted kind whose text uses it.
  const bool agent = (number >= 5 && number <= 11) || number == 15 || number == 16 || number == 18 || number == 19 ||
                     number == 100;
  if (!agent) return kMissing;
  try {
    const std::u16string path = KeyOfKind(static_cast<int>(number), key_part);
    if (path.empty()) return kMissing;
    const Legacy rule = LegacyRule(path);
    if (rule == Legacy::Skip) return kOk;
    const bool module = UsesModule(reg::kLocalMachine, path, rule == Legacy::Plain);
    return ForEachView(view, [&](std::uint32_t bits) { return DeleteIfEmpty(path, bits, module); });
  } catch (...) {
    return kMissing;
  }
}

std::uint32_t CReg::DeleteAgentKeyTree(const char16_t* key_part, std::uint32_t number, int view) {
  // Whole trees go only for the LPT4, SHARE4 and SAgent4 keys and for a path given with 100. The
  // false below does not bypass the legacy rule, which DeleteKeyTree applies by itself.
  if (number != 8 && number != 9 && number != 10 && number != 100) return kMissing;
  const std::u16string path = KeyOfKind(static_cast<int>(number), key_part);
  if (path.empty()) return kMissing;
  return DeleteKeyTree(reg::kLocalMachine, path.c_str(), view, false);
}

// Sets the model name and initialised_ without building the key texts or loading the access
// module. On an object never bound by Init, DeleteValue therefore takes its key from the model
// name given here. 1 means removed or nothing to remove; 0 means a bad argument or a policy key
// that could not be opened or deleted.
int CReg::RemoveElevationPolicy(const char16_t* model_name, int program) {
  if (!model_name) return 0;
  try {
    zel::drv::SafeCopyW(model_name_, kKeyCapacity, model_name);
    initialised_ = 1;
    // No name and no buffer are passed, so this only tests that the key opens. If it does not,
    // there is nothing to remove and the call counts as done.
    if (ReadSystemValue(nullptr, nullptr, 33, nullptr, nullptr, 0) != kOk) return 1;
    const char16_t* name = program == 1 ? u"APP1" : program == 2 ? u"APP2" : nullptr;
    if (!name) return 0;
    // Room for the 36 characters of a GUID text without braces, plus the NUL. The last place is
    // set to 0 after the read because a stored text need not end with one.
    char16_t id[37] = {};
    std::uint32_t size = sizeof id;
    if (ReadNamedValue(nullptr, name, 278, id, &size, 0) != kOk) return 1;
    id[36] = 0;
    const std::u16string key = Cut(std::u16string(kElevationPolicy) + u"{" + id + u"}", kKeyCapacity);
    HKey handle = 0;
    if (reg::RegOpenKeyEx(reg::kLocalMachine, key.c_str(), 0, kFullAccess, &handle) != 0) return 0;
    reg::RegCloseKey(handle);
    ++changes_;
    if (reg::RegDeleteKeyEx(reg::kLocalMachine, key.c_str(), 0, 0) != 0) return 0;
    // The stored id goes last, only after its policy key is deleted. Were it removed earlier, a
    // failed delete could not be tried again, since the key's name is built from it. Its own
    // result does not change the answer.
    DeleteValue(nullptr, name, 278, 0);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Uses backslashes because this is a registry path, where ReadCcmFlag joins the same parts with a
// slash for the data file. The result is 1 in each case, so it does not tell whether the text
// fitted into count.
int CReg::BuildCcmKeyPath(char16_t* buffer, std::size_t count, const char16_t* name) {
  zel::drv::SafePrintfW(buffer, count, u"%s%s%s", u"SOFTWARE\\NORVO\\PRINTER\\CCM\\", name ? name : u"",
                        u"\\XXXXXXXXXXXXXXXXXX");
  return 1;
}
