/*
 * Turns the shortcut items listed in the driver's data file into link files, and takes them away
 * again. Both directions need Init and a loaded language module, settle the language first, and
 * then let BuildShortcutList expand the items into entries_ and profile_path_. Creation writes
 * each entry out; removal deletes it and then the folders it leaves empty. A language value in the
 * driver's registry key marks the shortcuts as made and tells removal which language to set, so
 * that the rebuilt list names the same links.
 */
#include "driver/support/shortcuts.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "driver/support/registry_module.h"
#include "driver/support/profile_text.h"
#include "platform/path_contain.h"
#include "platform/pending_removal.h"
#include "platform/private_profile.h"
#include "platform/registry_api.h"
#include "platform/shell_folders.h"
#include "platform/shell_link.h"
#include "platform/text.h"

using zel::drv::HResult;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kEOutOfMemory;
using zel::drv::kSFalse;
using zel::drv::kSOk;

namespace {

namespace fs = std::filesystem;
namespace reg = zel::reg;

constexpr char16_t kInfoSection[] = u"ShortcutInfo";
constexpr char16_t kStringsSection[] = u"ShortcutInfo.Strings";
// Default handed to the profile reader; a result equal to it is treated as an absent key.
constexpr char16_t kMissing[] = u"error";
constexpr char16_t kShortcutLanguage[] = u"ShortcutLangID";
constexpr char16_t kInstallLanguage[] = u"InstallDefaultLang";
constexpr std::uint32_t kRegDword = 4;
constexpr std::size_t kTextCapacity = 260;
constexpr std::size_t kFolderCapacity = 259;
// The folder of the driver's data file.
constexpr int kDataFileFolder = 40000;
constexpr int kShellFolderBase = 16384;
// How often, and how far apart, a folder that still holds a folder is
// listed again before its removal gives up.
constexpr int kFolderRetries = 5;
constexpr std::chrono::milliseconds kFolderRetryWait{1000};

std::u16string DriverKey(const std::u16string& driver_name) { return u"SOFTWARE\\NORVO\\PRINTER\\" + driver_name; }

std::u16string IniText(const std::u16string& ini, const char16_t* section, const std::u16string& key) {
  return zel::drv::ProfileStringOr(ini.c_str(), section, key.c_str(), kMissing, kTextCapacity);
}

// Expects the number with kShellFolderBase already taken off: 16407 arrives here as 23 and is
// accepted, 16410 arrives as 26 and is refused.
bool IsShellFolderId(int id) {
  return (id >= 22 && id <= 25) || id == 31 || id == 35 || id == 38 || (id >= 41 && id <= 46);
}

// Strips repeated separators as well, but leaves a text of one unit alone, so the root "/" does
// not become empty.
std::u16string WithoutFinalSeparator(std::u16string text) {
  while (text.size() > 1 && (text.back() == u'\\' || text.back() == u'/')) text.pop_back();
  return text;
}

// The folder part of a path (without its final separator).
std::u16string FolderOf(const std::u16string& path) {
  // The separator is kept in the cut so that the root survives: "/a/x.lnk" gives "/a", "/x.lnk"
  // gives "/". A path without a separator gives an empty text, which ends the walk in
  // RemoveEmptyFolders at once.
  const auto cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : WithoutFinalSeparator(path.substr(0, cut + 1));
}

// Compares text only, after folding "." and ".." parts; links in the file system are not followed.
bool SamePath(const std::u16string& a, const std::u16string& b) {
  return zel::PathFromU16(a).lexically_normal() == zel::PathFromU16(b).lexically_normal();
}

// Makes the parents first by calling itself: with only "/a" present, "/a/b/c" makes "/a/b" and
// then "/a/b/c". The test against parent_path stops the recursion at a root, which is its own
// parent.
HResult MakeFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return kSOk;
  if (folder.has_parent_path() && folder.parent_path() != folder && MakeFolder(folder.parent_path()) < 0) return kEFail;
  fs::create_directory(folder, ec);
  // The folder's presence decides, not the error of the creation, so a folder that another process
  // made in the meantime counts as success.
  return fs::is_directory(folder, ec) ? kSOk : kEFail;
}

void DeleteLater(const fs::path& path) { zel::ScheduleRemovalAtRestart(path); }

// "ShortcutLangID" through the usage-data module's registry functions.
bool ReadShortcutLanguage(CAUDFWrapper& usage, const std::u16string& driver_name, std::uint32_t* language) {
  // The functions are pointers held by the wrapper; without them the value counts as not stored.
  // The output is written only on success, so the caller's default survives a failure.
  if (!usage.open_key || !usage.query_value || !usage.close_key) return false;
  reg::HKey key = 0;
  if (usage.open_key(reg::kLocalMachine, DriverKey(driver_name).c_str(), 0, reg::kKeyRead, &key) != 0) return false;
  std::uint32_t type = 0;
  std::uint32_t value = 0;
  std::uint32_t size = sizeof value;
  const bool read = usage.query_value(key, kShortcutLanguage, nullptr, &type,
                                      reinterpret_cast<std::uint8_t*>(&value), &size) == 0;
  usage.close_key(key);
  if (read) *language = value;
  return read;
}

// Creates the driver's key when it is absent. The value doubles as the mark that CreateShortcuts
// looks for, so it must be written after the links and not before.
bool WriteShortcutLanguage(CAUDFWrapper& usage, const std::u16string& driver_name, std::uint32_t language) {
  if (!usage.create_key || !usage.set_value || !usage.close_key) return false;
  reg::HKey key = 0;
  std::uint32_t disposition = 0;
  constexpr std::uint32_t kReadWrite = 0x2001F;
  if (usage.create_key(reg::kLocalMachine, DriverKey(driver_name).c_str(), 0, nullptr, 0, kReadWrite, nullptr, &key,
                       &disposition) != 0)
    return false;
  const bool written = usage.set_value(key, kShortcutLanguage, 0, kRegDword,
                                       reinterpret_cast<const std::uint8_t*>(&language), sizeof language) == 0;
  usage.close_key(key);
  return written;
}

}  // namespace

// ---- CNVShortcutHelper ----

CNVShortcutHelper::CNVShortcutHelper() {
  // The link files are plain descriptor files here: nothing to initialise.
  ready_ = 1;
  com_initialised_ = 0;
}

CNVShortcutHelper::~CNVShortcutHelper() = default;

// Exceptions from the path and text conversions end here as result codes, so a caller looping over
// entries can go on with the next one.
HResult CNVShortcutHelper::CreateShortcut(const ShortcutEntry* entry) {
  if (!entry) return kEInvalidArg;
  if (!ready_) return kEFail;
  try {
    const fs::path link = zel::PathFromU16(entry->link_path);
    if (link.empty() || !link.has_parent_path() || MakeFolder(link.parent_path()) < 0) return kEFail;
    zel::ShellLink descriptor;
    descriptor.target = zel::PathFromU16(entry->target).string();
    descriptor.arguments = zel::ToUtf8(entry->arguments);
    if (!zel::WriteShellLink(link, descriptor)) return kEFail;
    return kSOk;
  } catch (const std::bad_alloc&) {
    return kEOutOfMemory;
  } catch (...) {
    return kEFail;
  }
}

// ---- CNVMLManager ----

CNVMLManager::~CNVMLManager() = default;

// The base class checks and takes the names first; the copies are made only after it succeeds.
// BuildShortcutList, Resolve and the registry functions work from these copies.
HResult CNVMLManager::Init(const char16_t* driver_name, const char16_t* ini_path) {
  const HResult hr = CNVLMW::Init(driver_name, ini_path);
  if (hr < 0) return hr;
  try {
    driver_ = driver_name;
    ini_ = ini_path;
    return kSOk;
  } catch (...) {
    return kEOutOfMemory;
  }
}

// The output is set to 0xFFFF before anything can fail, so each failure after the null check
// leaves that value and not the caller's own.
HResult CNVMLManager::GetInstallDefaultLang(std::uint16_t* language) {
  if (!language) return kEInvalidArg;
  *language = 0xFFFF;
  const HResult hr = Loaded() ? kSOk : Load();
  if (hr < 0) return hr;
  reg::HKey key = 0;
  if (reg::RegOpenKeyEx(reg::kLocalMachine, DriverKey(driver_).c_str(), 0, reg::kKeyRead, &key) != 0)
    return kEFail;
  std::uint32_t type = 0;
  std::uint32_t value = 0;
  std::uint32_t size = sizeof value;
  const bool read =
      reg::RegQueryValueEx(key, kInstallLanguage, nullptr, &type, reinterpret_cast<std::uint8_t*>(&value), &size) == 0;
  reg::RegCloseKey(key);
  // Only the low 16 bits are the language: a stored 0x00010409 gives 0x0409.
  if (!read) return kEFail;
  *language = static_cast<std::uint16_t>(value & 0xFFFF);
  return kSOk;
}

// Tries the name as a key of the strings section first, and then as a folder number. A listed name
// for which the module yields no text still goes on to the number test. The output is written only
// on success.
HResult CNVMLManager::Resolve(const std::u16string& name, std::u16string* out) {
  const auto listed = zel::ProfileGet(zel::PathFromU16(ini_), kStringsSection, name);
  if (listed) {
    const LmwTextPair pair{kStringsSection, name.c_str()};
    std::uint32_t size = 0;
    // The first query has no buffer and only asks for the size, which kSFalse reports; the second
    // fetches the text. The buffer is zeroed and one unit longer than that size, so the text read
    // back from it ends in a NUL.
    if (Query(5, &pair, sizeof pair, nullptr, &size) == kSFalse && size > 0) {
      std::vector<char16_t> buffer(size + 1, u'\0');
      std::uint32_t given = size;
      if (Query(5, &pair, sizeof pair, buffer.data(), &given) >= 0) {
        *out = buffer.data();
        return kSOk;
      }
    }
  }
  // A folder by its number.
  if (name.empty() || name.size() > 9) return kEInvalidArg;
  int number = 0;
  for (const char16_t c : name) {
    if (c < u'0' || c > u'9') return kEInvalidArg;
    number = number * 10 + (c - u'0');
  }
  // Stays empty for a number with no folder, and also when the folder lookup gives nothing; both
  // end in kEInvalidArg. The data file's number, 40000, also lies above kShellFolderBase, but its
  // difference of 23616 is no accepted id, so it reaches its own branch.
  std::optional<fs::path> folder;
  if (number == 10)
    folder = zel::ShellFolderPath(zel::kFolderWindows);
  else if (number == 11)
    folder = zel::ShellFolderPath(zel::kFolderSystem);
  else if (number >= kShellFolderBase && IsShellFolderId(number - kShellFolderBase))
    folder = zel::ShellFolderPath(number - kShellFolderBase);
  else if (number == kDataFileFolder)
    folder = zel::PathFromU16(FolderOf(ini_));
  if (!folder) return kEInvalidArg;
  std::u16string text = WithoutFinalSeparator(zel::ToUtf16(folder->string()));
  // A folder that is too long is cut and not refused.
  if (text.size() > kFolderCapacity) text.resize(kFolderCapacity);
  *out = text;
  return kSOk;
}

// Goes through the text once: "%10%\a" takes the name "10" from between the signs, appends the
// Windows folder, and continues at "\a". Inserted values are not scanned again, so a percent sign
// inside one stays as it is. The first name that cannot be resolved fails the whole text and
// leaves the output untouched.
HResult CNVMLManager::Expand(const std::u16string& text, std::u16string* out) {
  if (!out) return kEInvalidArg;
  std::u16string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto open = text.find(u'%', at);
    if (open == std::u16string::npos) {
      result += text.substr(at);
      break;
    }
    const auto close = text.find(u'%', open + 1);
    // A percent sign without a partner is ordinary text and is copied with the rest.
    if (close == std::u16string::npos) {
      result += text.substr(at);
      break;
    }
    result += text.substr(at, open - at);
    std::u16string value;
    const HResult hr = Resolve(text.substr(open + 1, close - open - 1), &value);
    if (hr < 0) return hr;
    result += value;
    at = close + 1;
  }
  *out = result;
  return kSOk;
}

// Starts from an empty list, so a second run does not add to the first. The profile path is
// expanded before any item, because RemoveEmptyFolders needs it as its upper bound; have_profile_
// turns true only once that has worked. A failure further on keeps the entries already added.
HResult CNVMLManager::BuildShortcutList() {
  entries_.clear();
  profile_path_.clear();
  have_profile_ = false;
  const std::u16string items = IniText(ini_, kInfoSection, u"ProfileItems");
  const std::u16string profile = IniText(ini_, kInfoSection, u"ProfilePath");
  if (items == kMissing || profile == kMissing) return kEFail;
  HResult hr = Expand(profile, &profile_path_);
  if (hr < 0) return hr;
  have_profile_ = true;
  std::size_t at = 0;
  while (at <= items.size()) {
    const auto comma = items.find(u',', at);
    const std::u16string item = items.substr(at, comma == std::u16string::npos ? std::u16string::npos : comma - at);
    // After the last item the position moves past the end, which stops the loop. With "a,,b" the
    // items are "a", an empty one that is skipped, and "b".
    at = comma == std::u16string::npos ? items.size() + 1 : comma + 1;
    if (item.empty()) continue;
    const std::u16string sub = IniText(ini_, item.c_str(), u"SubDir");
    const std::u16string name = IniText(ini_, item.c_str(), u"Name");
    const std::u16string app = IniText(ini_, item.c_str(), u"AppName");
    const std::u16string line = IniText(ini_, item.c_str(), u"CmdLine");
    // An incomplete item ends the list; the entries before it stay.
    if (sub == kMissing || name == kMissing || app == kMissing || line == kMissing) return kEFail;
    ShortcutEntry entry;
    // The parts are joined before they are expanded, so folder and name may carry placeholders as
    // well as the profile path.
    if ((hr = Expand(profile + u"\\" + sub + u"\\" + name + u".lnk", &entry.link_path)) < 0) return hr;
    if ((hr = Expand(app, &entry.target)) < 0) return hr;
    if ((hr = Expand(line, &entry.arguments)) < 0) return hr;
    entries_.push_back(std::move(entry));
  }
  return kSOk;
}

HResult CNVMLManager::CreateShortcuts() {
  try {
    HResult hr = Loaded() ? kSOk : Load();
    if (hr < 0) return hr;
    CAUDFWrapper usage;
    hr = usage.Load(ini_.c_str());
    if (hr < 0) return hr;
    std::uint32_t made = 0;
    // A stored language means the links were made before; nothing is written a second time.
    if (ReadShortcutLanguage(usage, driver_, &made)) return kSFalse;

    std::uint16_t language = 0xFFFF;
    bool have_language = GetInstallDefaultLang(&language) >= 0;
    // Without an install language in the registry, the language module is asked for one. If that
    // fails too, the module keeps the language it has.
    if (!have_language) {
      const std::int32_t selector = 6;
      std::uint16_t asked = 0;
      std::uint32_t size = sizeof asked;
      if (Query(1, &selector, sizeof selector, &asked, &size) >= 0) {
        language = asked;
        have_language = true;
      }
    }
    // Must come before the list is built, because Resolve takes the names from the module.
    if (have_language) SetValue(language);

    // The result is not looked at: when an item is incomplete, the entries before it are still
    // made.
    BuildShortcutList();
    {
      CNVShortcutHelper helper;
      for (const auto& entry : entries_) helper.CreateShortcut(&entry);
    }

    // Asks the module for the language to store. When this query fails no mark is written, so a
    // later call makes the shortcuts again.
    const std::int32_t selector = 5;
    std::uint16_t current = 0;
    std::uint32_t size = sizeof current;
    hr = Query(1, &selector, sizeof selector, &current, &size);
    if (hr >= 0) WriteShortcutLanguage(usage, driver_, current);
    return hr;
  } catch (const std::bad_alloc&) {
    return kEOutOfMemory;
  } catch (...) {
    return kEFail;
  }
}

// Climbs from the link's folder towards the profile path, removing each folder found empty. With
// the profile "/p" and the link "/p/a/b/x.lnk" it removes "/p/a/b", then "/p/a", and stops at "/p"
// itself. A folder still in use is a normal end and gives kSOk.
HResult CNVMLManager::RemoveEmptyFolders(const std::u16string& path) {
  if (!have_profile_) return kEFail;
  const fs::path profile = zel::PathFromU16(profile_path_);
  fs::path folder = zel::PathFromU16(FolderOf(path));
  std::error_code ec;
  while (!folder.empty() && !SamePath(zel::ToUtf16(folder.string()), profile_path_)) {
    // Only folders below the profile path are ever removed.
    if (!zel::IsStrictlyInside(folder, profile)) return kSOk;
    bool occupied = true;
#if ZEL_DRIVER_QUEUE
    constexpr int kScans = 1;  // the queue gives up on an occupied folder at once
#else
    // Five listings have four waits of one second between them, so one occupied folder can hold
    // the caller for about four seconds.
    constexpr int kScans = kFolderRetries;
#endif
    for (int attempt = 0; attempt < kScans && occupied; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(kFolderRetryWait);
      occupied = false;
      for (const auto& item : fs::directory_iterator(folder, ec)) {
        // A file ends the walk at once, while a subfolder may be on its way out and is worth
        // another listing.
        if (!item.is_directory(ec)) return kSOk;
        occupied = true;
      }
      // A folder that cannot be listed, such as one already gone, ends the walk without an error.
      if (ec) return kSOk;
    }
    if (occupied) return kSOk;
    // The walk stops here because the parent still holds this folder and could not be removed
    // either.
    if (!fs::remove(folder, ec) || ec) {
      DeleteLater(folder);
      return kEFail;
    }
    folder = folder.parent_path();
  }
  return kSOk;
}

// A failed load of the usage module does not stop the removal; the links are then looked for in
// the module's present language, and the load's result is returned at the end.
HResult CNVMLManager::RemoveShortcuts() {
  try {
    HResult hr = Loaded() ? kSOk : Load();
    if (hr < 0) return hr;
    std::unique_ptr<CAUDFWrapper> usage(new (std::nothrow) CAUDFWrapper());
    if (!usage) return kEOutOfMemory;
    const HResult loaded = usage->Load(ini_.c_str());
    if (loaded >= 0) {
      std::uint32_t language = 0;
      // Sets the language stored at creation before the list is built; with another one the names
      // could differ and the links would not be found.
      if (ReadShortcutLanguage(*usage, driver_, &language)) SetValue(static_cast<std::uint16_t>(language & 0xFFFF));
    }
    BuildShortcutList();
    for (const auto& entry : entries_) {
      const fs::path link = zel::PathFromU16(entry.link_path);
      std::error_code ec;
      // A link that is already gone sets no error, so only a real failure is put off to the
      // restart.
      fs::remove(link, ec);
      if (ec) DeleteLater(link);
      // Runs after the link is deleted, since a remaining file would keep its folder. Its result
      // is ignored so that the other entries still get their turn.
      RemoveEmptyFolders(entry.link_path);
    }
    return loaded;
  } catch (const std::bad_alloc&) {
    return kEOutOfMemory;
  } catch (...) {
    return kEFail;
  }
}

namespace zel::drvui {

HResult InstallShortcuts(const std::u16string& driver_name, const std::u16string& data_file) {
  CNVMLManager manager;
  HResult hr = manager.Init(driver_name.c_str(), data_file.c_str());
  if (hr < 0) return hr;
  // Loads the module only when it is not loaded, so it can stand before each step whatever the
  // step before left behind.
  auto ready = [&] { return manager.Loaded() || manager.Load() >= 0; };
  if (ready()) manager.CleanUp();
  std::uint16_t language = 1033;
  if (ready()) manager.GetInstallDefaultLang(&language);
  if (ready()) manager.CreateLangInformation(language);
  if (!ready()) return kEFail;
  return manager.CreateShortcuts();
}

// CleanUp comes last because the removal needs the module's texts to rebuild the names. It runs
// after a failed removal too, and the removal's result is the one returned.
HResult RemoveShortcuts(const std::u16string& driver_name, const std::u16string& data_file) {
  CNVMLManager manager;
  HResult hr = manager.Init(driver_name.c_str(), data_file.c_str());
  if (hr < 0) return hr;
  hr = manager.RemoveShortcuts();
  manager.CleanUp();
  return hr;
}

}  // namespace zel::drvui
