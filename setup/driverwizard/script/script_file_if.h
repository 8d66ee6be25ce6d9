#pragma once
// CScriptFileIF: the setup's interface to its settings file and its setup
// scripts: the script set, the section variant for the system and the
// language, macro expansion and the message texts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup/driverwizard/script/inf_walk.h"

namespace driverwizard {

class CSetupOptions;
class CLogFile;
struct OsRecord;

// "0x" hexadecimal, "0o" octal, otherwise decimal.
std::int32_t ParseNumberText(std::u16string_view text);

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
  bool GetStringFieldEx(CInfWalk* walk, std::u16string* value, int index, const char16_t* string_section);
  bool GetTextField(CInfWalk* walk, std::u16string* text, int index, const char16_t* string_section, bool quote);
  // Replaces a leading folder prefix ("@@n", "0:", "\@0xBFFF", "\@n", "@n",
  // "@") by its folder; false when a prefix names no folder.
  bool ChangeDefinePath(std::u16string* path);
  // The text of a message number; the number itself when nothing has it.
  bool GetScriptMsg(std::uint16_t number, std::u16string* text);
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
};

}  // namespace driverwizard
