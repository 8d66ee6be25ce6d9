/*
 * Finds the paths of the files that belong to a printer driver: modules, help, watermark and
 * configuration files. Init comes first, as it stores the printer handle and model name and
 * creates the lmw_ helper. Most getters then get the data file's path from DataFile, read a
 * numbered entry from that file and place the value in its folder; a few ask lmw_ first. Files
 * that users may change go instead to a folder per name under the program data folder, whose path
 * is remembered through reg_.
 */
#include "driver/settings/flnx.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "driver/settings/driver_ini.h"
#include "driver/support/profile_text.h"
#include "driver/support/safe_text.h"
#include "platform/number_text.h"
#include "platform/path_contain.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/user_locale.h"

namespace fs = std::filesystem;
using zel::drv::SafeCopyW;

namespace {

// Folders of the model files are writable for the suite's users (the
// owner and the group) only.
constexpr mode_t kFilesFolderMode = 02770;

// Accepts both kinds of separator: "C:\a\b.dll" and "/a/b.dll" both give "b.dll". A path that ends
// in a separator gives an empty name.
std::u16string FileNamePart(const char16_t* path) {
  const std::u16string p(path);
  const auto cut = p.find_last_of(u"/\\");
  return cut == std::u16string::npos ? p : p.substr(cut + 1);
}

// Cuts at the last dot only: "a.b.dll" becomes "a.b".
std::u16string WithoutExtension(const std::u16string& name) {
  const auto dot = name.find_last_of(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

std::u16string WithSeparator(std::u16string folder) {
  if (folder.empty() || (folder.back() != u'/' && folder.back() != u'\\')) folder += u'/';
  return folder;
}

// A model or driver name names one folder: no separators, not "." or "..".
bool IsFolderName(const std::u16string& name) {
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"/\\") == std::u16string::npos &&
         name.find(u'\0') == std::u16string::npos;
}

// Serves both as the parent of new folders and as the boundary for stored paths in GetFilesFolder,
// so the two uses must stay on the same folder.
fs::path MakerFolder() { return zel::ProgramDataFolder() / "NORVO"; }

}  // namespace

// Frees the helper before the other members are destroyed.
CFlnx::~CFlnx() { lmw_.reset(); }

// Returns 0 only for a null name. An exception still gives 1, so 1 does not prove that a data file
// was found.
int CFlnx::Init(const char16_t* printer_name, const char16_t* model_name, zel::spooler::PrinterHandle printer) {
  if (!printer_name || !model_name) return 0;
  try {
    return InitWithDataFile(printer_name, model_name, printer, CReg::PrinterDataFile(printer).c_str());
  } catch (...) {
    return 1;
  }
}

int CFlnx::InitWithDataFile(const char16_t* printer_name, const char16_t* model_name,
                            zel::spooler::PrinterHandle printer, const char16_t* data_file) {
  if (!printer_name || !model_name) return 0;
  try {
    SafeCopyW(printer_name_, kPathCapacity, printer_name);
    SafeCopyW(model_name_, kPathCapacity, model_name);
    printer_ = printer;
    reg_.InitWithDataFile(printer_name, model_name, printer, data_file);
    // A path that is already set is kept. Without a printer handle the given path is not taken
    // over.
    if (!data_path_[0] && printer && data_file && data_file[0]) SafeCopyW(data_path_, kPathCapacity, data_file);
    // Starts empty because DataFile leaves its argument untouched when it fails; the helper then
    // gets an empty path.
    char16_t data[kPathCapacity] = {};
    DataFile(data);
    // A failed allocation leaves lmw_ null, which is why its users test it and fall back to the
    // data file.
    lmw_.reset(new (std::nothrow) CNVLMW);
    if (lmw_) lmw_->Init(model_name_, data);
    return 1;
  } catch (...) {
    return 1;
  }
}

// Asks the spooler on first need and keeps the answer. A failure is not remembered, so the next
// call asks again. The caller's buffer must hold kPathCapacity characters.
bool CFlnx::DataFile(char16_t* path) {
  if (!data_path_[0]) {
    if (!printer_) return false;
    try {
      zel::spooler::DriverInfo driver;
      if (!zel::spooler::GetPrinterDriver(printer_, 2, &driver) || driver.data_file.empty()) return false;
      SafeCopyW(data_path_, kPathCapacity, driver.data_file.c_str());
    } catch (...) {
      return false;
    }
  }
  SafeCopyW(path, kPathCapacity, data_path_);
  return true;
}

int CFlnx::GetDataFilePath(char16_t* buffer, std::uint32_t count) {
  char16_t path[kPathCapacity];
  if (!buffer || !DataFile(path)) return 0;
  SafeCopyW(buffer, count, path);
  return 1;
}

// Reads an entry and puts the data file's folder in front of it. If the entry is missing the
// result is 0 and the buffer may hold "Error", so callers must check the result before using the
// text.
int CFlnx::PlacedEntry(int entry, char16_t* buffer, std::uint32_t count) {
  char16_t data[kPathCapacity];
  if (!DataFile(data)) return 0;
  if (!GetDriverIniKey(entry, buffer, count, data)) return 0;
  return MakePathInDirOf(buffer, count, data, 1);
}

// Picks between two entries by language: the first if the driver's language suits the user, else
// the second. The other one is the fallback, so a data file with just one of the two still works.
int CFlnx::EntryPair(int first, int second, char16_t* buffer, std::uint32_t count) {
  char16_t data[kPathCapacity];
  if (!DataFile(data)) return 0;
  const bool own = IsDriverLanguage(printer_) != 0;
  const int chosen = own ? first : second;
  const int other = own ? second : first;
  if (!GetDriverIniKey(chosen, buffer, count, data) && !GetDriverIniKey(other, buffer, count, data)) return 0;
  return MakePathInDirOf(buffer, count, data, 1);
}

// Compares language numbers whose low 10 bits are the primary language and whose higher bits are
// the variant. A driver value of 1033 (1024 + 9) does not match a user's 2057 (2048 + 9), but a
// plain 9, being below 1024, matches both.
int CFlnx::IsDriverLanguage(zel::spooler::PrinterHandle /*printer*/) {
  char16_t value[kPathCapacity];
  std::uint32_t language = 0;
  // PlacedEntry puts a folder in front of the number, so it has to be cut off again before
  // conversion. A missing entry leaves language 0.
  if (PlacedEntry(3, value, kPathCapacity)) language = static_cast<std::uint32_t>(zel::TextToInt32(FileNamePart(value)));
  const std::uint32_t user = zel::UserLanguageId();
  if ((language & 0x3FFu) != (user & 0x3FFu)) return 0;
  return ((language >> 10) == (user >> 10) || language < 1024) ? 1 : 0;
}

int CFlnx::GetWatermarkFilePath(char16_t* buffer, std::uint32_t count, int /*kind*/) {
  if (!buffer || count == 0) return 0;
  bool found = false;
  if (lmw_) {
    // This query counts bytes, unlike GetIniString below, which is given a character count: 260
    // characters are passed as 520.
    std::uint32_t size = count * static_cast<std::uint32_t>(sizeof(char16_t));
    found = lmw_->Query(4, nullptr, 0, buffer, &size) == zel::drv::kSOk;
    // Ends the text inside the buffer whatever the query wrote.
    if (found) buffer[count - 1] = 0;
  }
  if (!found && !PlacedEntry(9, buffer, count)) return 0;
  // Whichever source gave the path, only its file name is kept; the folder is the one for the
  // driver name, not the model name.
  char16_t driver[kPathCapacity];
  if (!GetDriverName(driver)) return 0;
  return PlaceInFilesFolder(driver, buffer, count);
}

namespace {

// 0 means no override: the width then follows the size of a pointer in this build.
int g_key_width = 0;

// The driver ini keys of the module's pointer width.
struct KeySet {
  // The texts are keys for lmw_, while the numbers are data file entries for EntryPair, the driver
  // language's entry first. Both must name the same thing: entry 51 is "UIRESModuleI64" in the key
  // table.
  const char16_t* resource;
  int resource_first, resource_second;
  const char16_t* ticket;
  int ticket_first, ticket_second;
  const char16_t* registry;
};
constexpr KeySet kKeys64{u"UIRESModuleI64", 51, 52, u"UIRESPTModuleI64", 61, 62, u"NVAUDF0164"};
constexpr KeySet kKeys32{u"UIRESModuleI", 5, 6, u"UIRESPTModuleI", 59, 60, u"NVAUDF01"};

// Chosen anew on each call, so a change of width takes effect at once for every object.
const KeySet& Keys() { return DriverIniKeyWidth() == 32 ? kKeys32 : kKeys64; }

}  // namespace

int DriverIniKeyWidth() { return g_key_width != 0 ? g_key_width : static_cast<int>(sizeof(void*) * 8); }

// A value other than 32 or 64 removes the override.
void SetDriverIniKeyWidth(int bits) { g_key_width = bits == 32 || bits == 64 ? bits : 0; }

const char16_t* RegistryModuleKeyName() { return Keys().registry; }

// Text from lmw_ is returned as it comes; only the fallback puts the data file's folder in front.
int CFlnx::GetUiResourceModule(char16_t* buffer, std::uint32_t count) {
  const KeySet& keys = Keys();
  if (lmw_) {
    // The call takes the size by pointer, so a copy keeps count intact for the fallback.
    std::uint32_t size = count;
    if (lmw_->GetIniString(keys.resource, buffer, &size) >= 0) return 1;
  }
  return EntryPair(keys.resource_first, keys.resource_second, buffer, count);
}

int CFlnx::GetHelpFile(char16_t* buffer, std::uint32_t count) { return EntryPair(7, 8, buffer, count); }

int CFlnx::GetLanguageHelpFile(char16_t* buffer, std::uint32_t count) {
  if (lmw_) {
    std::uint32_t size = count;
    if (lmw_->GetIniString(u"HelpFile", buffer, &size) >= 0) return 1;
  }
  return GetHelpFile(buffer, count);
}

// The value is a name and not a file, so no folder is added.
int CFlnx::GetIniModelName(char16_t* buffer, std::uint32_t count) {
  char16_t data[kPathCapacity];
  return DataFile(data) && GetDriverIniKey(32, buffer, count, data) ? 1 : 0;
}

// Reports success even when there is no place to write the 0.
int CFlnx::GetBlankWord(std::uint16_t* value) {
  if (value) *value = 0;
  return 1;
}

int CFlnx::GetUiModule(char16_t* buffer, std::uint32_t count, int full_path) {
  if (!PlacedEntry(4, buffer, count)) return 0;
  // FileNamePart returns its own string, so the buffer can be overwritten with a part of itself.
  if (!full_path) SafeCopyW(buffer, count, FileNamePart(buffer).c_str());
  return 1;
}

int CFlnx::GetStatusMonitorModule(char16_t* buffer, std::uint32_t count) { return PlacedEntry(53, buffer, count); }

// The result ends in a separator, ready for a file name. On an exception the buffer keeps its old
// content, and the caller is not told.
void CFlnx::GetSystemFolder(char16_t* buffer, std::uint32_t count) {
  try {
    SafeCopyW(buffer, count, WithSeparator(zel::ToUtf16(zel::SystemFolder().string())).c_str());
  } catch (...) {
  }
}

void CFlnx::GetWindowsFolder(char16_t* buffer, std::uint32_t count) {
  try {
    SafeCopyW(buffer, count, WithSeparator(zel::ToUtf16((zel::MachineRoot() / "Windows").string())).c_str());
  } catch (...) {
  }
}

int CFlnx::GetUtilityModule(char16_t* buffer, std::uint32_t count) { return PlacedEntry(33, buffer, count); }

int CFlnx::GetAuxProgramName(char16_t* buffer, std::uint32_t count) {
  char16_t data[kPathCapacity];
  if (!buffer || !DataFile(data)) return 0;
  // The fixed name replaces the "Error" that a failed read leaves behind. Either way the text gets
  // no folder here.
  if (!GetDriverIniKey(41, buffer, count, data)) SafeCopyW(buffer, count, u"NVIBSR30.EXE");
  return 1;
}

int CFlnx::GetOutputModule(char16_t* buffer, std::uint32_t count) { return PlacedEntry(11, buffer, count); }

int CFlnx::GetWatermarkModule(char16_t* buffer, std::uint32_t count) { return PlacedEntry(16, buffer, count); }

// Takes no count: the buffer must hold kPathCapacity characters.
int CFlnx::GetPrintTicketResourceModule(char16_t* buffer) {
  if (lmw_) {
    std::uint32_t size = kPathCapacity;
    if (lmw_->GetIniString(Keys().ticket, buffer, &size) >= 0) return 1;
  }
  return EntryPair(Keys().ticket_first, Keys().ticket_second, buffer, kPathCapacity);
}

int CFlnx::GetPreviewModule(char16_t* buffer, std::uint32_t count) { return EntryPair(19, 20, buffer, count); }

int CFlnx::FindHelpFile(zel::spooler::PrinterHandle, char16_t* buffer, std::uint32_t count) {
  return EntryPair(7, 8, buffer, count);
}

// Works like GetUiResourceModule but goes straight to the data file, without asking lmw_.
int CFlnx::FindUiResourceModule(char16_t* buffer, std::uint32_t count) {
  return EntryPair(Keys().resource_first, Keys().resource_second, buffer, count);
}

int CFlnx::GetDriverIniValue(zel::spooler::PrinterHandle, char16_t* buffer, std::uint32_t count, int entry) {
  return PlacedEntry(entry, buffer, count);
}

// Asks the spooler on each call, unlike DataFile. The buffer must hold kPathCapacity characters.
int CFlnx::GetDriverName(char16_t* buffer) {
  if (!buffer) return 0;
  try {
    zel::spooler::DriverInfo driver;
    if (!printer_ || !zel::spooler::GetPrinterDriver(printer_, 2, &driver)) return 0;
    SafeCopyW(buffer, kPathCapacity, driver.name.c_str());
    return 1;
  } catch (...) {
    return 0;
  }
}

// Gives the folder of the driver file itself, which is looked up apart from the data file's path.
int CFlnx::GetDriverFolder(char16_t* buffer) {
  if (!buffer) return 0;
  try {
    zel::spooler::DriverInfo driver;
    if (!printer_ || !zel::spooler::GetPrinterDriver(printer_, 2, &driver)) return 0;
    SafeCopyW(buffer, kPathCapacity, zel::drv::DriveAndFolder(driver.driver_path.c_str()).c_str());
    return 1;
  } catch (...) {
    return 0;
  }
}

int CFlnx::GetCfgFilePath(char16_t* buffer, std::uint32_t count, const char16_t* suffix) {
  if (!buffer) return 0;
  // Only the path without a suffix is cached, since each suffix can lead to another file.
  if (!suffix && cfg_path_[0]) {
    SafeCopyW(buffer, count, cfg_path_);
    return 1;
  }
  char16_t data[kPathCapacity];
  if (!DataFile(data)) return 0;
  char16_t path[kPathCapacity];
  const int ok = suffix ? GetDriverIniKeyWithSuffix(1, path, kPathCapacity, data, 1, suffix)
                        : (GetDriverIniKey(1, path, kPathCapacity, data) && MakePathInDirOf(path, kPathCapacity, data, 1));
  if (!ok) return 0;
  // Cached from the full-size local buffer, so a caller with a small count cannot leave a
  // shortened path for later calls.
  if (!suffix) SafeCopyW(cfg_path_, kPathCapacity, path);
  SafeCopyW(buffer, count, path);
  return 1;
}

int CFlnx::GetUcfFilePath(char16_t* buffer, const char16_t* suffix) {
  char16_t data[kPathCapacity];
  if (!buffer || !DataFile(data)) return 0;
  char16_t value[kPathCapacity];
  // The folder flag is 0 because this file belongs in the model's files folder and not beside the
  // data file.
  const int ok = suffix ? GetDriverIniKeyWithSuffix(2, value, kPathCapacity, data, 0, suffix)
                        : GetDriverIniKey(2, value, kPathCapacity, data);
  if (!ok) return 0;
  if (!GetFilesFolder(model_name_, buffer)) return 0;
  // The buffer already holds the folder and is also the target, so the join needs separate space.
  char16_t joined[kPathCapacity];
  zel::drv::SafePrintfW(joined, kPathCapacity, u"%s%s", buffer, value);
  SafeCopyW(buffer, kPathCapacity, joined);
  return 1;
}

// Makes sure of the folder level by level, parents first, and returns its path without a closing
// separator. The name is checked before anything is created.
int CFlnx::CreateFilesFolder(const char16_t* name, char16_t* buffer, std::uint32_t count) {
  if (!name || !buffer) return 0;
  try {
    const std::u16string n(name);
    if (!IsFolderName(n)) return 0;
    const fs::path common = zel::ProgramDataFolder();
    if (!zel::EnsureFolder(common)) return 0;
    const fs::path maker = MakerFolder();
    if (!zel::EnsureFolder(maker)) return 0;
    const fs::path folder = maker / zel::ToUtf8(n);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      // Another process may create the folder between the test and this call, so a failure counts
      // only if there is still no folder. The chmod that follows is needed because mkdir's mode is
      // reduced by the process's umask.
      if (::mkdir(folder.c_str(), kFilesFolderMode) != 0 && !fs::is_directory(folder, ec)) return 0;
      ::chmod(folder.c_str(), kFilesFolderMode);
    }
    SafeCopyW(buffer, count, zel::ToUtf16(folder.string()).c_str());
    return 1;
  } catch (...) {
    return 0;
  }
}

// Returns the folder remembered in value 105 if it is acceptable; otherwise creates the folder for
// the name and stores its path. The buffer must hold kPathCapacity characters.
int CFlnx::GetFilesFolder(const char16_t* name, char16_t* buffer) {
  if (!name || !buffer) return 0;
  try {
    // A nonzero result means that value 17 could not be read. The key is then created, and the
    // stored path is not looked at.
    if (reg_.ReadStoredValue(17, nullptr, nullptr, 0) != 0) {
      const std::u16string key = u"SOFTWARE\\NORVO\\PRINTER\\" + std::u16string(name);
      if (!reg_.CreateKeyWithAccessList(key.c_str(), nullptr, 4, false)) return 0;
    } else {
      std::uint32_t size = 520;
      char16_t stored[kPathCapacity] = {};
      if (reg_.ReadStoredValue(105, stored, &size, 0) == 0) {
        // Stored text may lack a terminator, so one is forced before the text is used as a string.
        stored[kPathCapacity - 1] = 0;
        // "NVFilesPath" is anyone's to change: follow it only into our own folder.
        if (stored[0] && zel::IsStrictlyInside(zel::PathFromU16(stored), MakerFolder())) {
          SafeCopyW(buffer, kPathCapacity, stored);
          return 1;
        }
      }
    }
    if (!CreateFilesFolder(name, buffer, kPathCapacity)) return 0;
    char16_t with[kPathCapacity];
    // The closing separator matters: GetUcfFilePath and PlaceInFilesFolder append the file name
    // directly.
    zel::drv::SafePrintfW(with, kPathCapacity, u"%s/", buffer);
    SafeCopyW(buffer, kPathCapacity, with);
    // Size in bytes with the terminator: 20 characters give 42.
    const std::uint32_t bytes = static_cast<std::uint32_t>(2 * zel::U16Len(buffer, kPathCapacity) + 2);
    // The result is not checked: the folder is usable even if its path was not stored, and a later
    // call can find it again by name.
    reg_.WriteStoredValue(105, buffer, bytes, 4);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Replaces the folder of path and keeps its file name: "/x/a.wat" becomes the files folder
// followed by "a.wat". On failure path is unchanged.
int CFlnx::PlaceInFilesFolder(const char16_t* name, char16_t* path, std::uint32_t count) {
  if (!path) return 0;
  const std::u16string file = FileNamePart(path);
  char16_t folder[kPathCapacity];
  if (!GetFilesFolder(name, folder)) return 0;
  char16_t joined[kPathCapacity];
  zel::drv::SafePrintfW(joined, kPathCapacity, u"%s%s", folder, file.c_str());
  SafeCopyW(path, count, joined);
  return 1;
}

zel::drv::HResult CFlnx::QueryLanguageModule(const char16_t* first, const char16_t* second, void* out,
                                             std::uint32_t* out_size) {
  if (!first || !second || !out || !out_size) return zel::drv::kEInvalidArg;
  if (!lmw_) return zel::drv::kEFail;
  // Holds only pointers to the caller's texts, which must stay valid during the query.
  const LmwTextPair pair{first, second};
  return lmw_->Query(3, &pair, sizeof pair, out, out_size);
}

// Reads from the file it is given, not from the object's own data path. A value of "sub/abc.dll"
// gives "abc". The buffer must hold kPathCapacity characters.
int CFlnx::GetEntryBaseName(int entry, char16_t* buffer, const char16_t* data_file) {
  if (!buffer) return 0;
  if (!GetDriverIniKey(entry, buffer, kPathCapacity, data_file)) return 0;
  SafeCopyW(buffer, kPathCapacity, WithoutExtension(FileNamePart(buffer)).c_str());
  return 1;
}
