#pragma once
// CScriptFileIF: the setup's interface to its settings file and its setup
// scripts: the script set, the section variant for the system and the
// language, macro expansion and the message texts.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "setup/driverwizard/common/ptr_array_ex.h"
#include "setup/driverwizard/script/inf_walk.h"
#include "setup/driverwizard/script/script_records.h"

namespace driverwizard {

class CSetupOptions;
class CLogFile;
struct OsRecord;

// "0x" hexadecimal, "0o" octal, otherwise decimal.
std::int32_t ParseNumberText(std::u16string_view text);
// [setup] eifversion: "major[.minor]", decimal; false (and 0.0) otherwise.
bool ParseEifVersion(std::u16string_view text, EifVersion* version);

class CScriptFileIF {
 public:
  CScriptFileIF(CSetupOptions* options, CLogFile* log) : options_(options), log_(log) {}

  // Opens the settings file beside the program (in a removal run without it,
  // the program's own SETUPDAT resource); a message box and false without.
  bool InitScriptIF();
  bool OpenDatFile(const std::u16string& path);
  std::uint32_t GetLogLv();
  void SetEifFile(const std::u16string& path);
  // The scripts: the one of switch F, else nvsetup.eif and every other
  // *.eif beside the program; true when one opened.
  bool OpenEifFile();
  void MakeDiscriminationTbl();
  void MakeLangOptTbl(std::uint16_t language);
  void MakeOsOptTbl(const OsRecord* record);

  CInfWalk* GetEifWalk(std::size_t index);
  std::size_t ScriptCount() const { return scripts_.size(); }
  const std::vector<std::u16string>& ScriptList() const { return script_list_; }
  CInfWalk& SettingsWalk() { return settings_; }
  CSetupOptions* Options() const { return options_; }
  const std::u16string& SettingsPath() const { return settings_path_; }
  const std::vector<std::u16string>& LangTable() const { return lang_table_; }
  const std::vector<std::u16string>& OsTable() const { return os_table_; }

  bool FindBestSection(CInfWalk* walk, std::u16string* section, const char16_t* key, bool save,
                       const char16_t* string_section);
  // The first script, by index, whose best section has the key; null when none.
  CInfWalk* FindBestEifSection(std::u16string* section, const char16_t* key, std::uint16_t* index);
  bool FindFirstLineEx(CInfWalk* walk, const std::u16string& section, std::u16string* key,
                       const char16_t* string_section);
  // Lines without a key (field 0 missing or empty) of the best section.
  bool FindFirstNoKeyLine(CInfWalk* walk, std::u16string* section);
  bool FindNextNoKeyLine(CInfWalk* walk);
  bool FindMacro(CInfWalk* walk, const std::u16string& value, std::u16string* name, const char16_t* string_section);
  static bool IsMacro(std::u16string_view text);
  bool GetMacroVal(CInfWalk* walk, std::u16string* text, const char16_t* string_section);
  // GetMacroVal with "strings" on each script until one changes the text.
  bool FindMacroValueEx(std::u16string* text);
  // The expansion of "%MDL%" in the script's own strings.
  bool GetMdlMacro(std::uint16_t index, std::u16string* text);
  // At most kMaxExpansionPasses expansions: a macro naming itself stops there.
  static constexpr int kMaxExpansionPasses = 32;
  // An expansion longer than a script's longest string (4,096 characters)
  // is refused and the text stays as it was: a macro naming itself twice
  // would double at each pass.
  static constexpr std::size_t kMaxExpandedLength = 4096;
  bool GetStringFieldEx(CInfWalk* walk, std::u16string* value, int index, const char16_t* string_section);
  bool GetTextField(CInfWalk* walk, std::u16string* text, int index, const char16_t* string_section, bool quote);
  // Replaces a leading folder prefix ("@@n", "0:", "\@0xBFFF", "\@n", "@n",
  // "@") by its folder; false when a prefix names no folder.
  bool ChangeDefinePath(std::u16string* path);
  // The text of a message number; the number itself when nothing has it.
  bool GetScriptMsg(std::uint16_t number, std::u16string* text);
  // Inserts ":<answer of the main window>" after the first "/W32".
  void SetW32Handle(std::u16string* text);

  // [setup] readers; those without a script index read the first script
  // that has the key.
  bool EnumSetupAppKey(CPtrArrayEx* list, std::uint16_t index);
  bool IsSetupCustom();
  bool IsCustom(std::u16string* caption);
  bool GetSetupCopyMode(std::uint16_t index, std::uint32_t* mode);
  bool GetSetupInfDir(std::u16string* folder, std::uint32_t major, std::uint32_t minor, std::uint16_t index,
                      std::size_t size, std::uint32_t* file_flag);
  bool GetSetupUninstall(SetupUninstallRecord* record);
  bool GetSetupUninstall2(const std::u16string& entry_name, SetupUninstallRecord* record);
  bool GetSetupOemDriver(std::u16string* text);
  bool GetSetupEifVersion(EifVersion* version);
  bool GetSetupOptions(std::u16string* text);
  bool GetSetupCopyRight(std::u16string* text);
  bool GetSetupColorProfile(std::uint32_t* mode, std::uint16_t index);
  bool GetSetupExtendMessage(std::u16string* text);
  bool GetSetupApp(AppRecord* record, const std::u16string& app, std::uint16_t index);

  // Application sections.
  bool GetApplication(const std::u16string& app, const char16_t* item, std::uint16_t index,
                      std::vector<InstallFileRecord>* list);
  bool EnumAppSectionKey(const std::u16string& app, std::uint16_t index, CPtrArrayEx* list);
  bool GetAppRename(const std::u16string& app, const char16_t* item, std::uint16_t index,
                    std::vector<InstallFileRecord>* list);
  bool GetAppConFileExist(const std::u16string& app, const char16_t* item, std::uint16_t index, CPtrArrayEx* paths,
                          std::uint32_t* mode);
  bool GetAppCopyMode(const std::u16string& app, std::uint16_t index, std::uint32_t* mode);
  bool GetAppDepDriver(const std::u16string& app, std::uint16_t index, CPtrArrayEx* list);
  bool GetAppExpress(const std::u16string& key, std::uint16_t index, std::u16string* text);
  bool GetSingleAppExpress(const std::u16string& name, std::uint16_t index, std::u16string* text);
  bool GetDiskSection(std::uint16_t index, std::uint8_t disk, std::u16string* text);

  // Printer sections, keyed by the printer or driver name.
  bool GetKickModule(const std::u16string& name, std::uint16_t index, std::vector<KickModuleRecord>* list, bool pre);
  bool GetProgman(const std::u16string& name, std::uint16_t index, std::vector<ShortcutGroupRecord>* list,
                  int type);
  bool GetPrinterSetData(const std::u16string& name, std::uint16_t index, std::vector<PrinterDataRecord>* list);
  bool GetDriverStore(const std::u16string& name, std::uint16_t index, CPtrArrayEx* list);
  bool GetLicenseAgreement(const std::u16string& name, std::uint16_t index, std::u16string* path);
  bool GetPreUninstall(const std::u16string& name, std::uint16_t index, std::u16string* text);
  bool GetRestoreValName(const std::u16string& name, std::uint16_t index, CPtrArrayEx* list);
  bool GetLCIDs(const std::u16string& name, std::uint16_t index, std::u16string* store, CPtrArrayEx* list);

  // Registry and uninstall sections; an empty key takes every line.
  bool GetAddReg(const std::u16string& key, std::uint16_t index, std::vector<AddRegRecord>* list);
  bool GetUninstallFiles(const std::u16string& key, std::uint16_t index, std::vector<UninstallFileRecord>* list);
  bool GetUninstallSettings(const std::u16string& key, std::uint16_t index,
                            std::vector<UninstallSettingRecord>* list);

  // The section variant the last reader read (for the dump tool).
  const std::u16string& LastSection() const { return last_section_; }

  // Script version V of the first script with [setup] eifversion (0 without).
  std::uint32_t ScriptVersion();

 private:
  CSetupOptions* options_;
  CLogFile* log_;
  CInfWalk settings_;
  std::u16string settings_path_;
  std::vector<std::unique_ptr<CInfWalk>> scripts_;
  std::vector<std::u16string> script_list_;
  bool list_given_ = false;
  std::vector<std::u16string> lang_table_;
  std::vector<std::u16string> os_table_;
  std::u16string last_section_;
  // FindMacro's answers by walker (and its lines), strings section, value
  // and the name searched from, for the tables as they are; no answer when
  // nothing was found. The keys are compared as their bytes.
  std::unordered_map<std::u16string, std::optional<std::u16string>, std::hash<std::u16string>, SameUnits> macro_memo_;
  std::u16string macro_key_;  // the key looked up, its buffer kept
  // The variants of a section (its name with each suffix of its table) that
  // a walker has a header for, in table order, by walker (for the lines of
  // the generation kept) and section, for the tables as they are: a lookup
  // skips the others.
  struct SectionVariants {
    std::vector<std::u16string> present;
    bool last_missing = false;  // the table's last variant has no header
    // The first of them whose first header has a line (what a lookup
    // without a key finds); present.size() when none has.
    std::size_t first_with_lines = 0;
  };
  struct WalkVariants {
    std::uint64_t generation = 0;
    std::unordered_map<std::u16string, SectionVariants, std::hash<std::u16string>, SameUnits> sections;
  };
  std::unordered_map<const CInfWalk*, WalkVariants> variant_memo_;
  const SectionVariants& VariantsOf(CInfWalk* walk, const std::u16string& section);

  // Calls line() on every line of the best variant of base matching key (an
  // empty key: every line of the first variant with lines); false when none.
  template <class Line>
  bool ForEachLine(CInfWalk* walk, const char16_t* base, const std::u16string& key, Line line);
  // The first line of the best variant with the key; the walker stays there.
  bool FirstLine(CInfWalk* walk, const char16_t* base, const std::u16string& key);
  // Field 1 of [setup] key in the first script that has it.
  bool SetupField(const char16_t* key, std::u16string* text, bool text_field);
  bool BestSectionKey(CInfWalk* walk, std::u16string* section, std::u16string* key, const char16_t* string_section);
  // The "%name%" forms of the strings whose value is a key, in FindMacro's
  // order, made as far as asked for: the same for every section tried.
  struct MacroRefs {
    std::vector<std::u16string> refs;
    std::u16string name;
    std::set<std::u16string> tried;
    bool done = false;
  };
  bool NextMacroRef(CInfWalk* walk, const std::u16string& key, const char16_t* string_section, MacroRefs* refs);
  bool FindFirstLineEx(CInfWalk* walk, const std::u16string& section, std::u16string* key,
                       const char16_t* string_section, MacroRefs* refs);
};

}  // namespace driverwizard
