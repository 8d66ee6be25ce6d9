// DriverWizard's script walker on any bytes, in each of its four encodings
// (the first byte chooses the mark put in front and the ANSI code page): the
// line list ends with its end mark, no line is empty but the separators, a
// header follows a separator, and every section, line, field and
// substitution can be asked for without harm. Then every section reader of
// the script interface runs on the file, by the keys it holds and without a
// key.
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
  if (!name.empty()) {
    FUZZ_CHECK(script.GetRestoreValName(name, 0, &restore));
    FUZZ_CHECK(restore.GetSize() >= 1 && restore.StringAt(restore.GetSize() - 1) == u"SimplePrintDummy");
  }
  script.GetLCIDs(name, 0, &text, &list);
  std::vector<AddRegRecord> add;
  script.GetAddReg(name, 0, &add);
  for (const auto& r : add) {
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

void RunScriptInterface(const std::string& path, std::uint8_t choice) {
  CSetupOptions options;
  options.switch_flags = kSwNoDisp | kSwPNoValue;
  options.program_path = u"/nonexistent/DriverWizard";
  CScriptFileIF script(&options, nullptr);
  script.SetEifFile(std::u16string(path.begin(), path.end()));
  if (!script.OpenEifFile()) return;
  static const std::uint16_t kLanguages[] = {0x0409, 0x0411, 0x0C04, 0x0401};
  const OsRecord os{2, 6, static_cast<std::uint32_t>(choice >> 7), 7601, 1};
  script.MakeLangOptTbl(kLanguages[(choice >> 5) & 3]);
  script.MakeOsOptTbl(&os);
  SetupUninstallRecord uninstall;
  script.GetSetupUninstall(&uninstall);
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
  for (std::uint16_t n : {1000, 2005}) FUZZ_CHECK(script.GetScriptMsg(n, &text) || !text.empty());
  RunReaders(script, u"");
  // The keys of the first lines of the first sections.
  CInfWalk* walk = script.GetEifWalk(0);
  const auto headers = walk->SectionHeaders();
  std::vector<std::u16string> names;
  for (std::size_t h = 0; h < headers.size() && names.size() < 8; ++h) {
    std::u16string key;
    if (walk->FindFirstLineOfHeader(h) && walk->GetStringField(0, &key)) names.push_back(key);
  }
  for (std::size_t i = 0; i < apps.GetSize() && names.size() < 12; ++i) names.emplace_back(apps.StringAt(i));
  for (const auto& n : names) RunReaders(script, n);
  for (const auto& n : names) {
    std::u16string p = n;
    script.ChangeDefinePath(&p);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 16384) return 0;
  static const std::vector<std::uint8_t> kMarks[] = {{}, {0xEF, 0xBB, 0xBF}, {0xFF, 0xFE}, {0xFE, 0xFF}};
  static const std::uint32_t kCodePages[] = {932, 1252, 65001, 1256};
  std::vector<std::uint8_t> bytes = kMarks[data[0] & 3];
  bytes.insert(bytes.end(), data + 1, data + size);
  const std::uint32_t code_page = kCodePages[(data[0] >> 2) & 3];
  const bool compact = (data[0] & 0x10) == 0;
  const CInfWalk::LineBuffer lines = CInfWalk::ParseBytes(bytes.data(), bytes.size(), compact, code_page);
  if (bytes.empty()) {
    FUZZ_CHECK(lines.empty());
    return 0;
  }
  FUZZ_CHECK(lines.size() >= 3);
  FUZZ_CHECK(lines.back() == std::u16string(1, CInfWalk::kEndMark));
  FUZZ_CHECK(lines[lines.size() - 2].empty() && lines[lines.size() - 3].empty());
  for (std::size_t i = 1; i + 3 < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i][0] == u'[') FUZZ_CHECK(lines[i - 1].empty());
    if (lines[i].empty()) FUZZ_CHECK(i + 1 < lines.size() && !lines[i + 1].empty());
  }

  // The walker over the same bytes as a file of its own.
  const std::string path = zel::fuzz::WriteInput("script.eif", bytes.data(), bytes.size()).string();
  CInfWalk walk;
  const std::u16string wpath(path.begin(), path.end());
  if (!walk.OpenW(wpath.c_str(), compact ? 0 : driverwizard::kInfNoCompaction, code_page)) return 0;
  const auto headers = walk.SectionHeaders();
  std::u16string first_section = headers.empty() ? u"" : headers[0];
  std::size_t steps = 0;
  // Every reader clears what it fills: the texts share their buffers.
  std::u16string text, key, rest, field, again, out;
  for (std::size_t h = 0; h < headers.size() && steps < 4096; ++h) {
    for (bool more = walk.FindFirstLineOfHeader(h); more && steps < 4096; more = walk.FindNextLine(), ++steps) {
      FUZZ_CHECK(walk.GetLineText(&text));
      walk.GetLineKeyAndText(&key, &rest);
      const int count = walk.GetFieldCount();
      FUZZ_CHECK(count >= 0);
      for (int i = 0; i <= count + 1 && i < 64; ++i) {
        const bool got = walk.GetStringField(i, &field);
        FUZZ_CHECK(!got || !field.empty());
        CInfWalk::GetLineStringField(walk.CurrentLine(), i, &again);
        FUZZ_CHECK(again == field);
      }
      walk.SavePosition(true);
      walk.Substitute(text, first_section.c_str(), &out);
      walk.FindFirstLineW(headers[h].c_str(), key.empty() ? nullptr : key.c_str());
      FUZZ_CHECK(walk.SavePosition(false));
    }
  }
  RunScriptInterface(path, data[0]);
  return 0;
}
