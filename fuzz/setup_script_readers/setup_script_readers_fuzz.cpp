// Every section reader of DriverWizard's script interface on any bytes, in
// each of the walker's four encodings (the first byte chooses the mark put
// in front and the ANSI code page, as in setup_script): the readers run by
// the keys the file holds and without a key, and what they give is well
// formed.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/script/inf_walk.h"
#include "setup/driverwizard/script/script_file_if.h"

using driverwizard::CInfWalk;

namespace {

using namespace driverwizard;

// Every reader on one name; the records only have to be well formed.
void RunReaders(CScriptFileIF& script, const std::u16string& name) {
  std::vector<KickModuleRecord> kick;
  script.GetKickModule(name, 0, &kick, false);
  script.GetKickModule(name, 0, &kick, true);
  std::vector<ShortcutGroupRecord> progman;
  for (int type = 0; type < 3; ++type) script.GetProgman(name, 0, &progman, type);
  for (const auto& g : progman) FUZZ_CHECK(g.shortcuts.size() < 64 * 1024);
  std::vector<PrinterDataRecord> data;
  script.GetPrinterSetData(name, 0, &data);
  // The type fixes the size: 4 bytes for a DWORD, whole 16-bit units for a string, where even an
  // empty one takes 2 bytes, and none for type 0.
  for (const auto& r : data) {
    if (r.type == kScriptRegDword) FUZZ_CHECK(r.data.size() == 4);
    if (r.type == kScriptRegSz) FUZZ_CHECK(r.data.size() >= 2 && r.data.size() % 2 == 0);
    if (r.type == 0) FUZZ_CHECK(r.data.empty());
  }
  CPtrArrayEx list;
  script.GetDriverStore(name, 0, &list);
  std::u16string text;
  script.GetLicenseAgreement(name, 0, &text);
  FUZZ_CHECK(text.size() < 260);
  script.GetPreUninstall(name, 0, &text);
  CPtrArrayEx restore;
  // The list has to end with the marker string, so it holds at least one entry. The size is tested
  // first because GetSize() - 1 is no valid index for an empty list.
  if (!name.empty()) {
    FUZZ_CHECK(script.GetRestoreValName(name, 0, &restore));
    FUZZ_CHECK(restore.GetSize() >= 1 && restore.StringAt(restore.GetSize() - 1) == u"SimplePrintDummy");
  }
  script.GetLCIDs(name, 0, &text, &list);
  std::vector<AddRegRecord> add;
  script.GetAddReg(name, 0, &add);
  for (const auto& r : add) {
    // These are the values of HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE. The uninstall settings
    // further down may also have root 0, which is not accepted here.
    FUZZ_CHECK(r.root == 0x80000001u || r.root == 0x80000002u);
    FUZZ_CHECK(r.type == 1 || r.type == 3 || r.type == 4);
  }
  std::vector<UninstallFileRecord> files;
  script.GetUninstallFiles(name, 0, &files);
  std::vector<UninstallSettingRecord> settings;
  script.GetUninstallSettings(name, 0, &settings);
  for (const auto& r : settings) FUZZ_CHECK(r.root == 0 || r.root == 0x80000001u || r.root == 0x80000002u);
  // The name as an application key.
  AppRecord app;
  script.GetSetupApp(&app, name, 0);
  std::vector<InstallFileRecord> install;
  script.GetApplication(name, nullptr, 0, &install);
  script.GetApplication(name, u"QM-8200", 0, &install);
  script.GetAppRename(name, nullptr, 0, &install);
  CPtrArrayEx keys, paths;
  script.EnumAppSectionKey(name, 0, &keys);
  std::uint32_t mode = 0;
  script.GetAppConFileExist(name, nullptr, 0, &paths, &mode);
  script.GetAppCopyMode(name, 0, &mode);
  script.GetAppDepDriver(name, 0, &list);
  script.GetAppExpress(name, 0, &text);
  script.GetSingleAppExpress(name, 0, &text);
}

// Runs the interface in the order it needs: file name, open, language and OS tables, then the
// readers. A file that does not open ends the run without a finding.
void RunScriptInterface(const std::string& path, std::uint8_t choice) {
  // Declared before script, which gets its address, so that it is destroyed after it.
  CSetupOptions options;
  options.switch_flags = kSwNoDisp | kSwPNoValue;
  options.program_path = u"/nonexistent/DriverWizard";
  CScriptFileIF script(&options, nullptr);
  // Each byte becomes one UTF-16 unit, which is right only for an ASCII path.
  script.SetEifFile(std::u16string(path.begin(), path.end()));
  if (!script.OpenEifFile()) return;
  static const std::uint16_t kLanguages[] = {0x0409, 0x0411, 0x0C04, 0x0401};
  const OsRecord os{2, 6, static_cast<std::uint32_t>(choice >> 7), 7601, 1};
  // Bits 5 and 6 pick the language: a choice of 0xA1 gives 5 & 3 = 1, so 0x0411, and its top bit
  // sets the third OS field to 1.
  script.MakeLangOptTbl(kLanguages[(choice >> 5) & 3]);
  script.MakeOsOptTbl(&os);
  SetupUninstallRecord uninstall;
  script.GetSetupUninstall(&uninstall);
  // Needs the call before it, which fills the entry name looked up here.
  script.GetSetupUninstall2(uninstall.entry_name, &uninstall);
  std::u16string text;
  script.GetSetupOemDriver(&text);
  script.GetSetupOptions(&text);
  script.GetSetupCopyRight(&text);
  script.GetSetupExtendMessage(&text);
  script.IsCustom(&text);
  script.IsSetupCustom();
  EifVersion version;
  script.GetSetupEifVersion(&version);
  CPtrArrayEx apps;
  script.EnumSetupAppKey(&apps, 0);
  std::uint32_t mode = 0, flag = 0;
  script.GetSetupCopyMode(0, &mode);
  script.GetSetupColorProfile(&mode, 0);
  script.GetSetupInfDir(&text, 6, 1, 0, 260, &flag);
  for (std::uint8_t disk : {0, 1, 11}) script.GetDiskSection(0, disk, &text);
  // A message may be reported as not found only if the text is still not empty.
  for (std::uint16_t n : {1000, 2005}) FUZZ_CHECK(script.GetScriptMsg(n, &text) || !text.empty());
  RunReaders(script, u"");
  // The keys of the first lines of the first sections.
  CInfWalk* walk = script.GetEifWalk(0);
  const auto headers = walk->SectionHeaders();
  std::vector<std::u16string> names;
  // Takes the first field of each section's first line, so that the readers get keys the file
  // really holds. Sections without one add nothing and do not count towards the 8.
  for (std::size_t h = 0; h < headers.size() && names.size() < 8; ++h) {
    std::u16string key;
    if (walk->FindFirstLineOfHeader(h) && walk->GetStringField(0, &key)) names.push_back(key);
  }
  // Application keys fill up to 12 names in all: after 8 section keys at most 4 fit, after 3 up to
  // 9. This bounds the cost of one input, as each name runs every reader.
  for (std::size_t i = 0; i < apps.GetSize() && names.size() < 12; ++i) names.emplace_back(apps.StringAt(i));
  for (const auto& n : names) RunReaders(script, n);
  for (const auto& n : names) {
    // The path is changed in place, so a copy is passed.
    std::u16string p = n;
    script.ChangeDefinePath(&p);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 16384) return 0;
  static const std::vector<std::uint8_t> kMarks[] = {{}, {0xEF, 0xBB, 0xBF}, {0xFF, 0xFE}, {0xFE, 0xFF}};
  // Only the low two bits count here; 0 puts no mark in front, so a one-byte input then gives an
  // empty file.
  std::vector<std::uint8_t> bytes = kMarks[data[0] & 3];
  bytes.insert(bytes.end(), data + 1, data + size);
  // The interface opens its script by path, so the bytes have to be on disk before it runs.
  const std::string path = zel::fuzz::WriteInput("script.eif", bytes.data(), bytes.size()).string();
  RunScriptInterface(path, data[0]);
  return 0;
}
