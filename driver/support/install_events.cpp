/*
 * Carries settings between the driver's data file, the printer's stored values and the helper
 * programs when a printer is installed, changed or removed. Functions that start a program first
 * build an argument vector; an empty one means the command was refused, and nothing runs. The
 * default-printer flag is shared by two functions: one raises it from 0 to 1, the other makes the
 * printer the default and sets it back to 0. Several functions catch all exceptions and answer 0
 * or an empty text, so a failure reaches the caller as a result.
 */
#include "driver/support/install_events.h"

#include <cstring>

#include "common/trace.h"
#include "driver/settings/data.h"
#include "driver/settings/driver_ini.h"
#include "driver/settings/status_command.h"
#include "driver/support/entry_settings.h"
#include "driver/support/registry_module.h"
#include "driver/support/job_prepare.h"
#include "driver/support/status_monitor.h"
#include "driver/support/status_storage.h"
#include "platform/spooler.h"
#include "platform/eventlog.h"
#include "platform/module_loader.h"
#include "platform/os_version.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"

namespace zel::drvui {

namespace {

// The maker's printer-status software's own folder.
constexpr char16_t kStatusFolder[] = u"PrinterStatus";
constexpr std::size_t kCommandLimit = 260;

// Cuts at either kind of slash. A path that ends in one gives an empty name, which StartSharing
// refuses.
std::u16string FileNameOf(const std::u16string& path) {
  const auto cut = path.find_last_of(u"/\\");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// Argument vectors whose texts together would not fit a command line of the
// Windows limit are refused, as the formatted line would be.
Arguments Bounded(Arguments arguments) {
  std::size_t total = 0;
  // Each argument counts one extra character for its separator or ending zero. A program path of
  // 250 with "/IS" and "/PN:X" makes 251 + 4 + 6 = 261 and is refused.
  for (const auto& a : arguments) total += a.size() + 1;
  if (total > kCommandLimit) return {};
  return arguments;
}

// Only the file name of the path found under the key is used; the program is started from the
// status software's folder. Answers 0 when the path is missing, the name is unusable or the
// command is too long.
int StartSharing(CData* settings, const char16_t* key, int install) {
  if (!settings) return 0;
  try {
    char16_t path[260] = {};
    if (!settings->GetDriverFilePathByKey(key, path, 260) || !path[0]) return 0;
    const std::u16string file = FileNameOf(path);
    if (file.empty() || file.size() > 256) return 0;
    const char16_t* printer = settings->GetPrinterName();
    const Arguments arguments = SharingProgramArguments(StatusSoftwareFolder() + file, install != 0,
                                                        printer ? std::u16string(printer) : std::u16string());
    return arguments.empty() ? 0 : RunProgram(arguments);
  } catch (...) {
    return 0;
  }
}

constexpr std::uint32_t kDefaultPrinterValue = 264;
constexpr std::uint32_t kRegDword = 4;

// The settings object is asked first, where 0 means success; stored value 264 is the fallback.
// False means that neither gave a flag, and the caller must then not use it.
bool ReadDefaultFlag(CData* settings, std::int32_t* flag) {
  if (settings->ReadDefaultPrinterFlag(flag) == 0) return true;
  std::uint32_t type = 0;
  std::uint32_t size = sizeof *flag;
  return GetStoredValue(settings, nullptr, nullptr, kDefaultPrinterValue, &type, flag, &size, 0) == 1;
}

// Tries the two places in the same order as ReadDefaultFlag, so the stored value is written only
// when the first write fails.
void WriteDefaultFlag(CData* settings, std::int32_t flag) {
  if (settings->WriteDefaultPrinterFlag(flag) == 0) return;
  SetStoredValue(settings, nullptr, nullptr, kDefaultPrinterValue, kRegDword, &flag, sizeof flag, 0);
}

constexpr char16_t kDriverSection[] = u"User Mode Printer Driver Information";
constexpr char16_t kPrinterDataSection[] = u"PrinterDriverData";
constexpr std::uint32_t kRegSz = 1;

}  // namespace

// Rebuilds the section as one text of "name=value" entries, each ended by a 0, the form
// ParseDriverDataSection takes apart. A file that cannot be loaded gives an empty text and length
// 0.
std::u16string ReadDriverDataSection(const std::u16string& data_file, std::size_t* length) {
  std::u16string text;
  const auto file = zel::PathFromU16(data_file);
  zel::ProfileSnapshot snapshot;
  const std::size_t limit = kDriverDataBuffer - 2;
  if (snapshot.Load(file)) {
    for (const auto& key : zel::ProfileKeys(file, kPrinterDataSection)) {
      const auto value = snapshot.Get(kPrinterDataSection, key);
      text += key + u"=" + value.value_or(u"");
      text.push_back(u'\0');
      if (text.size() >= limit) {
        // Cut to exactly the limit, a length that ParseDriverDataSection reports as too large. An
        // oversized section is therefore refused as a whole, not stored in part.
        text.resize(limit);
        break;
      }
    }
  }
  if (length) *length = text.size();
  return text;
}

namespace {

// Windows NT 4.0 and 2000 keep the bidirectional modules' file names.
bool KeepsModuleNames() {
  const zel::OsVersion v = zel::GetOsVersion();
  return v.platform == zel::kPlatformNt && ((v.major == 4 && v.minor == 0) || (v.major == 5 && v.minor == 0));
}

void PrinterText(zel::spooler::PrinterHandle printer, const std::u16string& name, const std::u16string& value) {
  // One character more than the text and filled with zeros, so the copy below leaves the ending
  // zero in place.
  std::vector<std::uint8_t> data((value.size() + 1) * sizeof(char16_t), 0);
  std::memcpy(data.data(), value.data(), value.size() * sizeof(char16_t));
  zel::spooler::SetPrinterData(printer, name, kRegSz, data);
}

// Entries that the data file lacks are skipped, and one stored name is enough for the answer 1.
int StoreOlderModuleNames(zel::spooler::PrinterHandle printer, const std::u16string& data_file) {
  static constexpr std::pair<int, const char16_t*> kNames[] = {
      {38, u"NBPMON24Name"}, {23, u"NBAPI4Name"}, {24, u"NBPLPT4Name"},
      {39, u"NCBTEGName"},   {40, u"NBPCHPName"}, {27, u"ProfileInfName"},
  };
  int written = 0;
  for (const auto& [entry, name] : kNames) {
    char16_t value[260] = {};
    if (!GetDriverIniKey(entry, value, 260, data_file.c_str())) continue;
    PrinterText(printer, name, value);
    ++written;
  }
  return written > 0 ? 1 : 0;
}

}  // namespace

// Stores the fixed list of names on the older systems and each line of the data section on others.
// The section is parsed completely before the first write, so one that is empty or too large
// changes nothing.
int StorePrinterModuleNames(zel::spooler::PrinterHandle printer, const std::u16string& data_file) {
  try {
    if (KeepsModuleNames()) return StoreOlderModuleNames(printer, data_file);
    std::size_t length = 0;
    const std::u16string section = ReadDriverDataSection(data_file, &length);
    std::vector<std::pair<std::u16string, std::u16string>> lines;
    const auto result = ParseDriverDataSection(section, length, &lines);
    if (result == DriverDataSection::kTooLarge) {
      // A message box here would hold the spooler's event thread.
      const std::string text = "VIF Read Error: The size of a section exceeded 32KByte(s).";
      TraceFormatA(500, "%s %s(%d): %s %s %s\n", "[ZEL]", "install_events", __LINE__, "", "", text.c_str());
      zel::ReportEvent("StudioDriverUi64", zel::EventType::Warning, 1, text);
      return 0;
    }
    if (result != DriverDataSection::kLines) return 0;
    for (const auto& [name, value] : lines) PrinterText(printer, name, value);
    return 1;
  } catch (...) {
    return 0;
  }
}

std::u16string HelperProgramList(const std::u16string& data_file) {
  try {
    const auto value = zel::ProfileGet(zel::PathFromU16(data_file), kDriverSection, u"ExeNameI");
    // The text "Error" counts as a missing entry, here and for the generation in RunInstallHelper.
    if (!value || *value == u"Error") return {};
    return *value;
  } catch (...) {
    return {};
  }
}

// Answers 0 without starting anything when the driver folder is unknown or the list has no
// "Stamp:" entry.
int RunStampProgram(zel::spooler::PrinterHandle printer, const std::u16string& list) {
  char16_t folder[260] = {};
  if (!GetDriverFolder(printer, folder)) return 0;
  const Arguments arguments =
      StampProgramArguments(folder, list, zel::ToUtf16(zel::SystemFolder().string()));
  return arguments.empty() ? 0 : RunProgram(arguments);
}

int RunPrinterSetProgram(zel::spooler::PrinterHandle printer, const std::u16string& list,
                         const std::u16string& printer_name) {
  char16_t folder[260] = {};
  if (!GetDriverFolder(printer, folder)) return 0;
  const Arguments arguments = SetupProgramArguments(folder, list, printer_name);
  return arguments.empty() ? 0 : RunProgram(arguments);
}

// The data file's NBAPIX entry picks the way. At initialisation a missing entry, "Error" or "3"
// installs through the program's exported function, or through a prepared command when there is no
// such function. "4" runs the program with arguments at any time, but needs the data path.
// Anything else answers 0.
int RunInstallHelper(const std::u16string& printer_name, CData* settings, zel::spooler::PrinterHandle printer,
                     bool at_initialise) {
  if (printer_name.empty() || !settings) return 0;
  try {
    zel::spooler::DriverInfo driver;
    if (!zel::spooler::GetPrinterDriver(printer, 2, &driver)) return 0;
    char16_t program[260] = {};
    if (!settings->GetDriverFilePathByKey(u"SAInstI", program, 260) || !program[0]) return 0;
    char16_t data_path[260] = {};
    const bool have_data = settings->GetDriverFilePathByKey(u"SADatI", data_path, 260) && data_path[0];
    const auto generation = zel::ProfileGet(zel::PathFromU16(driver.data_file), kDriverSection, u"NBAPIX");
    // Tested before each use of the value below, because a missing entry must not be dereferenced.
    const bool unread = !generation || *generation == u"Error";
    if (at_initialise && (unread || *generation == u"3")) {
      int started = 0;
      const zel::ModuleHandle library = zel::LoadModule(zel::PathFromU16(program));
      using InstallEx = int (*)(const char*, const char*);
      // The program file is loaded as a module to look for the function. A null result, from a
      // failed load or a missing export, leads to the command instead.
      const auto install = library ? zel::GetModuleFunction<InstallEx>(library, "PrInstallLarkEx") : nullptr;
      if (install) {
        // When the function exists but there is no data path, the answer stays 0 and the command
        // is not tried.
        if (have_data)
          started = install(zel::ToUtf8(data_path).c_str(), zel::ToUtf8(printer_name).c_str()) ? 1 : 0;
      } else {
        char16_t command[260] = {};
        Arguments arguments;
        const int prepared = PrepareStatusMonitorCommand(command, printer, kMonitorInstall, nullptr, settings,
                                                         &arguments);
        // Only results 2 to 4 of the preparation lead to a start; others leave started at 0.
        if (prepared >= 2 && prepared <= 4) started = RunProgram(arguments);
      }
      // Freed only after the call has returned, since the function's code lies in the module.
      if (library) zel::FreeModule(library);
      return started;
    }
    if (!unread && *generation == u"4" && have_data)
      return RunProgram(AgentPrinterArguments(program, data_path, printer_name));
    return 0;
  } catch (...) {
    return 0;
  }
}

namespace {

constexpr std::uint32_t kCutterInfoValue = 115;
constexpr std::uint32_t kPlatenInfoValue = 121;
constexpr std::uint32_t kPreviewOffValue = 266;

// Collects the bits of mask that the model has, asking for one at a time. Mask 0x30 asks for 0x10
// and 0x20 only.
std::uint32_t ModelWordBits(CData* settings, std::uint32_t offset, std::uint32_t mask) {
  std::uint32_t word = 0;
  // The test for 0 ends the loop when the mask includes the top bit and the shift runs out of the
  // word.
  for (std::uint32_t bit = 1; bit != 0 && bit <= mask; bit <<= 1)
    if ((mask & bit) && ModelWordHas(settings, offset, bit)) word |= bit;
  return word;
}

bool StoredValueSet(CData* settings, std::uint32_t id) {
  std::uint8_t data[8] = {};
  std::uint32_t type = 0;
  std::uint32_t size = sizeof data;
  // Fewer than two bytes count as not set, unlike in StoredValueExists, which takes any size.
  return GetStoredValue(settings, nullptr, nullptr, id, &type, data, &size, 0) == 1 && size >= 2;
}

void StoreNumber(CData* settings, std::uint32_t id, std::uint32_t value) {
  SetStoredValue(settings, nullptr, nullptr, id, kRegDword, &value, sizeof value, 0);
}

// Writes to the printer's own data through the spooler, while StoreNumber goes through the
// settings object.
void SetPrinterNumber(zel::spooler::PrinterHandle printer, const char16_t* name, std::uint32_t value) {
  std::vector<std::uint8_t> data(sizeof value);
  std::memcpy(data.data(), &value, sizeof value);
  zel::spooler::SetPrinterData(printer, name, kRegDword, data);
}

}  // namespace

// The platen value is written anew on each call, but the cutter and preview values only when not
// yet set, so earlier choices survive a refresh.
int StoreModelFeatureValues(zel::spooler::PrinterHandle printer, CData* settings) {
  if (!settings) return 0;
  try {
    if (ModelWordHas(settings, 20, 32)) SetPrinterNumber(printer, u"CBT Enable", 1);
    // The mask 0x78 holds the four bits PlatenInfo looks at, 8, 16, 32 and 64. The same goes for
    // 0x30 and CutterInfo below; change mask and function together.
    const int platen = PlatenInfo(ModelWordBits(settings, 24, 0x78));
    if (platen >= 0) StoreNumber(settings, kPlatenInfoValue, static_cast<std::uint32_t>(platen));
    const int cutter = CutterInfo(ModelWordBits(settings, 28, 0x30));
    if (cutter >= 0 && !StoredValueSet(settings, kCutterInfoValue))
      StoreNumber(settings, kCutterInfoValue, static_cast<std::uint32_t>(cutter));
    if (!StoredValueSet(settings, kPreviewOffValue)) StoreNumber(settings, kPreviewOffValue, 1);
    if (ModelWordHas(settings, 32, 0x20000)) SetPrinterNumber(printer, u"DeviceSupport", 1);
    return 1;
  } catch (...) {
    return 0;
  }
}

namespace {

constexpr std::uint32_t kTempFilePathValue = 103;
constexpr std::uint32_t kFilesPathValue = 105;
constexpr std::uint32_t kYpfParamValue = 126;
constexpr std::uint32_t kDuplexInfoValue = 265;
constexpr int kYpfEntry = 29;

bool StoredValueExists(CData* settings, std::uint32_t id) {
  std::uint8_t data[520] = {};
  std::uint32_t type = 0;
  std::uint32_t size = sizeof data;
  return GetStoredValue(settings, nullptr, nullptr, id, &type, data, &size, 0) == 1;
}

void StoreText(CData* settings, std::uint32_t id, const std::u16string& text, int kind) {
  // The size is in bytes and includes the ending zero: a text of 3 characters is stored as 8
  // bytes.
  SetStoredValue(settings, nullptr, nullptr, id, kRegSz, text.c_str(),
                 static_cast<std::uint32_t>((text.size() + 1) * sizeof(char16_t)), kind);
}

// "NVFilesPath": the model's data folder below the maker's folder of the
// common application data, made when missing, with its final separator.
void StoreFilesPath(CData* settings) {
  std::uint8_t data[520] = {};
  std::uint32_t type = 0;
  std::uint32_t size = sizeof data;
  // A path already stored is kept, so a refresh does not move the folder.
  if (GetStoredValue(settings, nullptr, nullptr, kFilesPathValue, &type, data, &size, 0) == 1 && size >= 2) return;
  const char16_t* model = settings->Flnx().GetModelName();
  if (!model || !model[0]) return;
  char16_t folder[260] = {};
  if (!settings->Flnx().CreateFilesFolder(model, folder, 260)) return;
  StoreText(settings, kFilesPathValue, std::u16string(folder) + u"/", 0);
}

}  // namespace

// Fails only when the driver cannot be read, the settings cannot be built or something throws. The
// steps between do not stop each other, so 1 does not mean that each value was stored.
int RefreshPrinterData(zel::spooler::PrinterHandle printer) {
  try {
    zel::spooler::DriverInfo driver;
    if (!zel::spooler::GetPrinterDriver(printer, 2, &driver)) return 0;
    EntrySettings settings(printer);
    if (!settings.built()) return 0;
    CData* data = settings.get();
    zel::spooler::PrinterInfo printer_info;
    zel::spooler::GetPrinter(printer, 2, &printer_info);
    // The printer's key below the driver's, in both views.
    data->CreatePrinterKey((u"SOFTWARE\\NORVO\\PRINTER\\" + driver.name).c_str(), 4);
    StoreFilesPath(data);
    char16_t ypf[260] = {};
    if (GetDriverIniKey(kYpfEntry, ypf, 260, driver.data_file.c_str()) && ypf[0]) {
      // Changes the buffer in place, so it must run before the two calls that store it.
      MakePathInDirOf(ypf, 260, driver.data_file.c_str(), 1);
      StoreText(data, kYpfParamValue, ypf, 1);
      StoreText(data, kYpfParamValue, ypf, 2);
    }
    StoreModelFeatureValues(printer, data);
    if (data->HasPaperKind(2) || data->HasPaperKind(3)) {
      // A model with paper kind 2 or 3 gets the value even when it is 0; other models get none.
      const std::uint32_t duplex = ModelWordHas(data, 32, 32) ? 1 : 0;
      SetStoredValue(data, nullptr, nullptr, kDuplexInfoValue, kRegDword, &duplex, sizeof duplex, 2);
    }
    data->CUcf::Reload();
    data->CWat::OpenRecordFile();
    return 1;
  } catch (...) {
    return 0;
  }
}

// Deletes the two stored paths where they exist. With the files path gone, StoreFilesPath sets it
// up again at the next refresh.
void RemoveStoredPaths(CData* settings) {
  if (!settings) return;
  try {
    for (const std::uint32_t id : {kTempFilePathValue, kFilesPathValue})
      if (StoredValueExists(settings, id)) settings->Reg().DeleteValue(nullptr, nullptr, id, 4);
  } catch (...) {
  }
}

void NotifyUsageData(const std::u16string& data_file) {
  try {
    CAUDFWrapper usage;
    // The function pointer may be null even after a successful load, so it is tested before the
    // call.
    if (usage.Load(data_file.c_str()) < 0 || !usage.notify) return;
    std::uint32_t granted = 0;
    std::uint32_t result = 0;
    usage.notify(0x20006, &granted, &result);
  } catch (...) {
  }
}

void PrinterEventTail(CData* settings) {
  if (!settings) return;
  try {
    DrvPrinterEventRegisterElevation(settings, 1);
    DrvPrinterEventRegisterElevation(settings, 2);
    std::vector<std::uint8_t> blob(CData::kInstallBlobSize, 0);
    std::uint32_t first = 0;
    if (settings->ReadDefaultDevmodeFile(blob.data())) {
      // Copied out, because the blob is a plain byte buffer; its first four bytes must hold 1 for
      // the setting to be written.
      std::memcpy(&first, blob.data(), sizeof first);
      if (first == 1) settings->WriteStmSetting(blob.data());
    }
  } catch (...) {
  }
}

int RaiseDefaultPrinterFlag(CData* settings) {
  if (!settings) return 0;
  try {
    // Starts at -1 so that a flag left unset cannot pass for 0.
    std::int32_t flag = -1;
    if (!ReadDefaultFlag(settings, &flag) || flag != 0) return 0;
    WriteDefaultFlag(settings, 1);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Acts only on a flag of 1, so the printer is made the default once for each time the flag is
// raised.
int ApplyDefaultPrinterFlag(CData* settings, const std::u16string& printer) {
  if (!settings || printer.empty()) return 0;
  try {
    std::int32_t flag = 0;
    if (!ReadDefaultFlag(settings, &flag) || flag != 1) return 0;
    if (!zel::spooler::SetDefaultPrinter(printer)) return 0;
    // Cleared only after the printer became the default; a failure above leaves the flag at 1 for
    // a later call.
    WriteDefaultFlag(settings, 0);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Returns the text between the entry and the next comma or the end. In "Stamp:a.exe,Setup:b.exe"
// the entry "Setup:" gives "b.exe". The first match anywhere in the list counts, and a missing
// entry gives an empty text.
std::u16string HelperListEntry(const std::u16string& list, const char16_t* entry) {
  const std::u16string name(entry);
  const auto at = list.find(name);
  if (name.empty() || at == std::u16string::npos) return {};
  const auto start = at + name.size();
  const auto end = list.find(u',', start);
  return list.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

Arguments StampProgramArguments(const std::u16string& driver_folder, const std::u16string& list,
                                const std::u16string& system_folder) {
  const std::u16string name = HelperListEntry(list, u"Stamp:");
  if (name.empty()) return {};
  // Folder and name are joined as they are, so the folder must end with its separator; the same
  // holds for the setup program.
  return Bounded({driver_folder + name, system_folder});
}

Arguments SetupProgramArguments(const std::u16string& driver_folder, const std::u16string& list,
                                const std::u16string& printer) {
  const std::u16string name = HelperListEntry(list, u"Setup:");
  // The quoted printer name and " /s" held at most 100 characters.
  if (name.empty() || printer.size() + 2 + 3 >= 100) return {};
  return Bounded({driver_folder + name, printer, u"/s"});
}

Arguments AgentInstallArguments(const std::u16string& program, const std::u16string& data_path) {
  // The space at the end is part of the argument and counts towards the limit.
  return Bounded({program, u"/IS:" + data_path + u" "});
}

Arguments AgentRemoveArguments(const std::u16string& program, const std::u16string& driver_name,
                               const std::u16string& data_file) {
  return Bounded({program, u"/RU:" + driver_name, u"/V:" + data_file});
}

Arguments AgentPrinterArguments(const std::u16string& program, const std::u16string& data_path,
                                const std::u16string& printer) {
  return Bounded({program, u"/IU:" + data_path, u"/P:" + printer});
}

Arguments SharingProgramArguments(const std::u16string& program, bool install, const std::u16string& printer) {
  return Bounded({program, install ? u"/IS" : u"/IR", u"/PN:" + printer});
}

// 1 when the printer became shared, 0 when sharing ended, -1 for no change. A caller must filter
// out -1 first, because the sharing programs take any nonzero value as an install.
int SharingChange(std::uint32_t old_attributes, std::uint32_t new_attributes) {
  const bool was = (old_attributes & kPrinterAttributeShared) != 0;
  const bool is = (new_attributes & kPrinterAttributeShared) != 0;
  if (was == is) return -1;
  return is ? 1 : 0;
}

// Splits the text of ReadDriverDataSection into pairs: "A=1", 0, "B=2", 0 gives (A, 1) and (B, 2).
// The list is cleared first, so results other than kLines leave it empty.
DriverDataSection ParseDriverDataSection(const std::u16string& section, std::size_t length,
                                         std::vector<std::pair<std::u16string, std::u16string>>* lines) {
  if (lines) lines->clear();
  if (length == 0 || section.empty()) return DriverDataSection::kEmpty;
  if (length >= kDriverDataBuffer - 2) return DriverDataSection::kTooLarge;
  const std::u16string text = section.substr(0, length);
  if (text == u"Error") return DriverDataSection::kEmpty;
  // The section read gives "name=value" lines, each ended by a 0.
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find(u'\0', start);
    // The last line may lack its ending 0.
    if (end == std::u16string::npos) end = text.size();
    const std::u16string line = text.substr(start, end - start);
    // The first equals sign separates, so "X=a=b" gives the value "a=b". Lines without a name or
    // an equals sign are dropped.
    const auto equals = line.find(u'=');
    if (equals != std::u16string::npos && equals > 0 && lines)
      lines->emplace_back(line.substr(0, equals), line.substr(equals + 1));
    start = end + 1;
  }
  // Without a list nothing is collected, and text that passed the checks above counts as lines.
  return lines && lines->empty() ? DriverDataSection::kEmpty : DriverDataSection::kLines;
}

// The bits form two pairs, 8 with 16 and 32 with 64. With none set the answer is -1, which the
// caller does not store; otherwise 16 adds 1 and 64 adds 2. So 8 + 32 gives 0, 8 + 64 gives 2 and
// 16 + 64 gives 3.
int PlatenInfo(std::uint32_t word24) {
  if ((word24 & 24) == 0 && (word24 & 96) == 0) return -1;
  return ((word24 & 24) && (word24 & 16) ? 1 : 0) + ((word24 & 96) && (word24 & 64) ? 2 : 0);
}

// Bit 32 wins over bit 16: 32 or 48 gives 1, 16 alone gives 0, and neither gives -1.
int CutterInfo(std::uint32_t word28) {
  if ((word28 & 48) == 0) return -1;
  return (word28 & 32) ? 1 : 0;
}

std::u16string PrinterRegistryKey(const std::u16string& driver_name, const std::u16string& printer) {
  std::u16string key = u"SOFTWARE\\NORVO\\PRINTER\\" + driver_name + u"\\";
  // A backslash would start a new key level, so a network printer \\host\name becomes
  // ",,host,name".
  for (const char16_t c : printer) key.push_back(c == u'\\' ? u',' : c);
  return key;
}

std::u16string StatusSoftwareFolder() {
  // Ends with a slash, because StartSharing appends the file name directly.
  return zel::ToUtf16(zel::ProgramDataFolder().string()) + u"/NORVO/" + kStatusFolder + u"/";
}

// The two sharing programs differ only in the key their file name is looked up by.
int StartSharingProgram(CData* settings, int install) { return StartSharing(settings, u"NBPPrgSrvI", install); }
int StartSharingProgram2(CData* settings, int install) { return StartSharing(settings, u"NBPNBAPISrvI", install); }

}  // namespace zel::drvui
