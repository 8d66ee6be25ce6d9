#include "setup/driverwizard/script/script_file_if.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/text.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/resources/resources.h"
#include "platform/user_locale.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/common/text_functions.h"
#include "setup/driverwizard/log/log_file.h"

namespace driverwizard {
namespace {

constexpr const char* kClass = "CScriptFileIF";

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

std::u16string Hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04x", v & 0xFFFF);
  return zel::ToUtf16(b);
}

std::u16string Decimal(unsigned v) { return zel::ToUtf16(std::to_string(v)); }

bool IsLanguageSection(std::u16string_view name) {
  return zel::EqualsNoCase(name, u"strings") || zel::EqualsNoCase(name, u"stringid");
}

bool HasNoVariants(std::u16string_view name) {
  return zel::EqualsNoCase(name, u"setup") || zel::EqualsNoCase(name, u"copymode") ||
         zel::EqualsNoCase(name, u"disks");
}

// Numbers a setup script's [message] may give.
bool ScriptMayOverride(std::uint16_t n) {
  return n == 402 || n == 1000 || n == 1002 || n == 1004 || n == 1013 || n == 1100 || (n >= 2000 && n <= 2019);
}

}  // namespace

std::int32_t ParseNumberText(std::u16string_view t) {
  auto digit = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return -1;
  };
  if (t.size() >= 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X' || t[1] == u'o' || t[1] == u'O')) {
    const unsigned base = (t[1] == u'x' || t[1] == u'X') ? 16 : 8;
    std::uint32_t v = 0;
    for (std::size_t i = 2; i < t.size(); ++i) {
      const int d = digit(t[i]);
      if (d < 0 || static_cast<unsigned>(d) >= base) break;
      v = v * base + static_cast<unsigned>(d);
    }
    return static_cast<std::int32_t>(v);
  }
  std::size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
  std::uint32_t v = 0;
  for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) v = v * 10 + (t[i] - u'0');
  return static_cast<std::int32_t>(negative ? 0u - v : v);
}

bool CScriptFileIF::OpenDatFile(const std::u16string& path) {
  return settings_.OpenW(path.c_str(), 0, 0);
}

bool CScriptFileIF::InitScriptIF() {
  if (log_) log_->PublicIn(kClass, "InitScriptIF");
  std::u16string path = options_->program_path;
  ReplaceExtension(&path, u".dat");
  bool ok = false;
  std::error_code ec;
  const std::filesystem::path fs = FsPath(path);
  if (std::filesystem::is_regular_file(fs, ec)) {
    ok = OpenDatFile(path);
  } else if (!std::filesystem::exists(fs, ec) && options_->Removal()) {
    // The program's own settings: written beside it, read, deleted again.
    ResourceHolder holder;
    if (LoadModuleResource(options_->program_path, u"SETUPDAT", zel::ui::MAKEINTRESOURCEW(128), &holder)) {
      const bool written = WriteResourceToFile(path, holder) != 0;
      if (log_) log_->Step(kClass, "InitScriptIF", "WriteResourceToFile=%d", written ? 1 : 0);
      if (written && OpenDatFile(path)) {
        options_->state_flags |= kStSettingsFromResource;
        if (log_) log_->Step(kClass, "InitScriptIF", "SETUPDAT loaded");
        ok = true;
      }
      if (written) FileRemoveEx(path, nullptr, true);
    }
  }
  if (ok) {
    settings_path_ = path;
    std::u16string folder;
    if (settings_.FindFirstLineW(u"ini", u"PROFILE_DIR") && settings_.GetStringField(1, &folder) &&
        PathExists(folder, true)) {
      options_->log_folder = folder;
      options_->state_flags |= kStLogFolderGiven;
    }
  } else if (!options_->Silent()) {
    std::u16string caption;
    GetVersionComments(options_->program_path, nullptr, &caption);
    std::u16string text = u"%1 is missing.";
    ReplaceAll(&text, u"%1", path);
    zel::ui::MessageBoxW(nullptr, text.c_str(), caption.c_str(), zel::ui::MB_ICONWARNING);
  }
  if (log_) log_->PublicOut(kClass, "InitScriptIF", "%d", ok ? 1 : 0);
  return ok;
}

std::uint32_t CScriptFileIF::GetLogLv() {
  std::u16string value;
  if (!settings_.FindFirstLineW(u"ini", u"PROFILE_LEVEL") || !settings_.GetStringField(1, &value)) return 0;
  return static_cast<std::uint32_t>(ParseNumber(0, value) == kBadNumber ? 0 : ParseNumber(0, value));
}

void CScriptFileIF::SetEifFile(const std::u16string& path) {
  script_list_.assign(1, path);
  list_given_ = true;
}

bool CScriptFileIF::OpenEifFile() {
  if (log_) log_->PublicIn(kClass, "OpenEifFile");
  if (!list_given_) {
    script_list_.clear();
    std::u16string folder;
    GetFolderOfPath(options_->program_path, &folder);
    const std::filesystem::path dir = FsPath(folder);
    std::error_code ec;
    if (std::filesystem::is_regular_file(dir / "nvsetup.eif", ec)) script_list_.push_back(PathText(dir / "nvsetup.eif"));
    // The further scripts in name order: the folder's own order is not stable.
    std::vector<std::filesystem::path> further;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      std::error_code ec2;
      if (e.is_directory(ec2)) continue;
      const std::u16string name = e.path().filename().u16string();
      if (name.size() < 4 || !zel::EqualsNoCase(std::u16string_view(name).substr(name.size() - 4), u".eif")) continue;
      if (zel::EqualsNoCase(name, u"nvsetup.eif")) continue;
      further.push_back(e.path());
    }
    std::sort(further.begin(), further.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    for (const auto& p : further) script_list_.push_back(PathText(p));
  }
  scripts_.clear();
  macro_memo_.clear();
  variant_memo_.clear();
  bool any = false;
  for (const std::u16string& path : script_list_) {
    auto walk = std::make_unique<CInfWalk>();
    const bool opened = walk->OpenW(path.c_str(), 0, 0);
    if (log_) log_->Step(kClass, "OpenEifFile", "%s:%d", U8(path).c_str(), opened ? 1 : 0);
    any = any || opened;
    scripts_.push_back(std::move(walk));
  }
  if (log_) log_->PublicOut(kClass, "OpenEifFile", "%d", any ? 1 : 0);
  return any;
}

CInfWalk* CScriptFileIF::GetEifWalk(std::size_t index) {
  return index < scripts_.size() ? scripts_[index].get() : nullptr;
}

void CScriptFileIF::MakeDiscriminationTbl() {
  const std::uint16_t language =
      (options_->switch_flags & kSwLid) ? options_->language : zel::UserLanguageId();
  MakeLangOptTbl(language);
  MakeOsOptTbl(&options_->GetOsVersion());
}

void CScriptFileIF::MakeLangOptTbl(std::uint16_t language) {
  if (language == 0) language = zel::UserLanguageId();
  lang_table_ = {u"." + Hex4(language), u"." + Hex4(language & 0x3FF), u""};
  macro_memo_.clear();
  variant_memo_.clear();
}

std::uint32_t CScriptFileIF::ScriptVersion() {
  for (auto& walk : scripts_) {
    std::u16string text;
    if (!walk->FindFirstLineW(u"setup", u"eifversion") || !walk->GetStringField(1, &text)) continue;
    EifVersion v;
    if (!ParseEifVersion(text, &v)) return 0;
    return v.major * 100 + (v.minor < 10 ? v.minor * 10 : v.minor);
  }
  return 0;
}

void CScriptFileIF::MakeOsOptTbl(const OsRecord* given) {
  const OsRecord r = given ? *given : options_->GetOsVersion();
  std::uint32_t major = r.major, minor = r.minor;
  if (major == 5 && minor >= 2) minor = 1;
  if (major == 6 && minor >= 1) minor = 1;
  if (!options_->Removal()) {
    const std::uint32_t v = ScriptVersion();
    if (v < 550) {
      if (major >= 5) major = 5, minor = 0;
    } else if (v < 700) {
      if (major >= 6) major = 5, minor = 1;
    } else if (v < 760) {
      if (major >= 6) major = 6, minor = 0;
    } else if (major >= 6) {
      minor = minor == 0 ? 0 : 1;
      major = 6;
    }
  }
  const std::u16string prefix = r.platform == 2 ? u"winnt" : u"windows";
  os_table_ = {u"." + prefix + Decimal(major) + Decimal(minor), u"." + prefix + Decimal(major) + u"x", u"." + prefix,
               u""};
  macro_memo_.clear();
  variant_memo_.clear();
}

bool CScriptFileIF::FindBestSection(CInfWalk* walk, std::u16string* section, const char16_t* key, bool save,
                                    const char16_t* string_section) {
  if (walk == nullptr || section == nullptr) return false;
  if (save) walk->SavePosition(true);
  std::u16string k = key ? key : u"";
  const bool found = BestSectionKey(walk, section, key ? &k : nullptr, string_section);
  if (save) walk->SavePosition(false);
  return found;
}

const CScriptFileIF::SectionVariants& CScriptFileIF::VariantsOf(CInfWalk* walk, const std::u16string& section) {
  WalkVariants& known = variant_memo_[walk];
  if (known.generation != walk->Generation()) {
    known.sections.clear();
    known.generation = walk->Generation();
  }
  const auto memo = known.sections.find(section);
  if (memo != known.sections.end()) return memo->second;
  const std::vector<std::u16string>* table = nullptr;
  if (IsLanguageSection(section)) {
    table = &lang_table_;
  } else if (!HasNoVariants(section)) {
    table = &os_table_;
  }
  static const std::vector<std::u16string> kNone{u""};
  if (table == nullptr || table->empty()) table = &kNone;
  SectionVariants variants;
  for (const std::u16string& suffix : *table) {
    std::u16string candidate = section + suffix;
    variants.last_missing = !walk->HasSection(candidate);
    if (!variants.last_missing) variants.present.push_back(std::move(candidate));
  }
  variants.first_with_lines = 0;
  while (variants.first_with_lines < variants.present.size() &&
         !walk->SectionHasLines(variants.present[variants.first_with_lines].c_str()))
    ++variants.first_with_lines;
  return known.sections.emplace(section, std::move(variants)).first->second;
}

bool CScriptFileIF::BestSectionKey(CInfWalk* walk, std::u16string* section, std::u16string* key,
                                   const char16_t* string_section) {
  if (walk == nullptr || section == nullptr) return false;
  // Only the variants the file has are looked up: the others would find
  // nothing, the last of them leaving the walker at its end.
  const SectionVariants& variants = VariantsOf(walk, *section);
  std::u16string k;
  MacroRefs refs;
  for (const std::u16string& candidate : variants.present) {
    bool found = false;
    if (key) {
      k.assign(*key);
      found = FindFirstLineEx(walk, candidate, &k, string_section, &refs);
      if (found) *key = k;
    } else {
      found = walk->FindFirstLineW(candidate.c_str(), nullptr);
    }
    if (found) {
      *section = candidate;
      return true;
    }
  }
  if (variants.last_missing) walk->MoveToEnd();
  return false;
}

bool CScriptFileIF::FindFirstLineEx(CInfWalk* walk, const std::u16string& section, std::u16string* key,
                                    const char16_t* string_section) {
  MacroRefs refs;
  return FindFirstLineEx(walk, section, key, string_section, &refs);
}

bool CScriptFileIF::NextMacroRef(CInfWalk* walk, const std::u16string& key, const char16_t* string_section,
                                 MacroRefs* refs) {
  // Each macro is looked for from the last one's name, so a name met again
  // starts the same round over: nothing further can be found.
  if (refs->done || refs->refs.size() >= 10000 || !FindMacro(walk, key, &refs->name, string_section) ||
      !refs->tried.insert(refs->name).second) {
    refs->done = true;
    return false;
  }
  refs->refs.push_back(u"%" + refs->name + u"%");
  return true;
}

bool CScriptFileIF::FindFirstLineEx(CInfWalk* walk, const std::u16string& section, std::u16string* key,
                                    const char16_t* string_section, MacroRefs* refs) {
  if (walk == nullptr || key == nullptr) return false;
  bool has_lines = false;
  if (walk->FindFirstLineW(section.c_str(), key->c_str(), &has_lines)) return true;
  if (!has_lines) return false;
  for (std::size_t i = 0; i < refs->refs.size() || NextMacroRef(walk, *key, string_section, refs); ++i) {
    if (walk->FindFirstLineW(section.c_str(), refs->refs[i].c_str())) {
      *key = refs->refs[i];
      return true;
    }
  }
  return false;
}

CInfWalk* CScriptFileIF::FindBestEifSection(std::u16string* section, const char16_t* key, std::uint16_t* index) {
  if (section == nullptr) return nullptr;
  for (std::size_t i = 0; i < scripts_.size(); ++i) {
    std::u16string name = *section;
    if (!FindBestSection(scripts_[i].get(), &name, key, false, u"strings")) continue;
    *section = name;
    if (index) *index = static_cast<std::uint16_t>(i);
    return scripts_[i].get();
  }
  return nullptr;
}

namespace {
bool IsNoKeyLine(std::u16string_view line) {
  if (line.empty() || line[0] == u'=') return true;
  const std::size_t sep = line.find_first_of(u",=");
  return sep == std::u16string_view::npos || line[sep] == u',';
}
}  // namespace

bool CScriptFileIF::FindFirstNoKeyLine(CInfWalk* walk, std::u16string* section) {
  if (!FindBestSection(walk, section, nullptr, false, nullptr)) return false;
  if (!walk->FindFirstLineW(section->c_str(), nullptr)) return false;
  if (IsNoKeyLine(walk->CurrentLine())) return true;
  return FindNextNoKeyLine(walk);
}

bool CScriptFileIF::FindNextNoKeyLine(CInfWalk* walk) {
  if (walk == nullptr) return false;
  while (walk->FindNextLine())
    if (IsNoKeyLine(walk->CurrentLine())) return true;
  return false;
}

bool CScriptFileIF::FindMacroValueEx(std::u16string* text) {
  if (text == nullptr) return false;
  for (auto& walk : scripts_)
    if (GetMacroVal(walk.get(), text, u"strings")) return true;
  return false;
}

bool CScriptFileIF::GetMdlMacro(std::uint16_t index, std::u16string* text) {
  CInfWalk* walk = GetEifWalk(index);
  if (walk == nullptr || text == nullptr) return false;
  std::u16string value = u"%MDL%";
  if (!GetMacroVal(walk, &value, u"strings")) return false;
  *text = value;
  return true;
}

namespace {

// The folder number after a prefix: the text up to the next "\", "0x" hex
// or decimal; false when it is no number.
bool ReadFolderNumber(std::u16string_view text, std::u16string_view* digits, std::uint32_t* number) {
  const std::size_t end = text.find(u'\\');
  *digits = text.substr(0, end);
  std::u16string_view d = *digits;
  unsigned base = 10;
  if (d.size() > 2 && d[0] == u'0' && (d[1] == u'x' || d[1] == u'X')) {
    base = 16;
    d.remove_prefix(2);
  }
  if (d.empty() || d.size() > 8) return false;
  std::uint32_t v = 0;
  for (char16_t c : d) {
    int x = -1;
    if (c >= u'0' && c <= u'9') x = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') x = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') x = c - u'A' + 10;
    if (x < 0) return false;
    v = v * base + static_cast<unsigned>(x);
  }
  *number = v;
  return true;
}

bool StartsNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && zel::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool CScriptFileIF::ChangeDefinePath(std::u16string* path) {
  if (path == nullptr) return false;
  if (log_) log_->PublicIn(kClass, "ChangeDefinePath", "%s", U8(*path).c_str());
  const std::u16string before = *path;
  bool ok = true;
  CmnContext context{log_, options_};
  // Replaces every occurrence of the prefix text by the folder.
  auto replace = [&](std::u16string_view prefix_text, const std::u16string& folder) {
    ReplaceAll(path, std::u16string(prefix_text), folder);
  };
  auto dir_id = [&](std::uint32_t n, std::u16string* folder) {
    return n <= 66000 && GetDirIdPath(folder, &context, static_cast<int>(n)) != 0;
  };
  std::u16string_view p = *path;
  std::u16string folder;
  std::u16string_view digits;
  std::uint32_t n = 0;
  if (StartsNoCase(p, u"@@") || StartsNoCase(p, u"\\@@")) {
    const std::size_t skip = p[0] == u'\\' ? 3 : 2;
    ok = ReadFolderNumber(p.substr(skip), &digits, &n) && GetSpecialFolderPath(&folder, static_cast<int>(n));
    if (ok) replace(p.substr(0, skip + digits.size()), folder);
  } else if (StartsNoCase(p, u"0:")) {
    folder = options_->windows_folder;
    ok = !folder.empty() || GetDirIdPath(&folder, &context, 10);
    if (ok) {
      const std::u16string rest(p.substr(2));
      *path = folder + (rest.empty() || rest[0] != u'\\' ? u"\\" : u"") + rest;
    }
  } else if (p.substr(0, 8) == u"\\@0xBFFF") {
    ok = dir_id(52, &folder);
    if (ok) replace(u"\\@0xBFFF", folder);
  } else if (StartsNoCase(p, u"\\@")) {
    ok = ReadFolderNumber(p.substr(2), &digits, &n) && dir_id(n, &folder);
    if (ok) replace(p.substr(0, 2 + digits.size()), folder);
  } else if (StartsNoCase(p, u"@")) {
    if (ReadFolderNumber(p.substr(1), &digits, &n) && dir_id(n, &folder)) {
      replace(p.substr(0, 1 + digits.size()), folder);
    } else {
      // "@x" and "@\x" both become "\x".
      const std::u16string rest(p.substr(1));
      *path = (rest.empty() || rest[0] != u'\\' ? u"\\" : u"") + rest;
    }
  }
  if (!ok) *path = before;
  if (log_) log_->PublicOut(kClass, "ChangeDefinePath", "%d:%s", ok ? 1 : 0, U8(*path).c_str());
  return ok;
}

bool CScriptFileIF::FindMacro(CInfWalk* walk, const std::u16string& value, std::u16string* name,
                              const char16_t* string_section) {
  if (walk == nullptr || name == nullptr || string_section == nullptr) return false;
  // The same search on the same lines and tables gives the same name:
  // readers ask for one key in many sections.
  std::u16string& memo_key = macro_key_;
  memo_key.clear();
  {
    const auto number = [&](std::uint64_t v) {
      for (int k = 0; k < 4; ++k) memo_key.push_back(static_cast<char16_t>(v >> (16 * k)));
    };
    const auto text = [&](std::u16string_view t) {
      number(t.size());
      memo_key.append(t);
    };
    number(reinterpret_cast<std::uintptr_t>(walk));
    number(walk->Generation());
    text(string_section);
    text(value);
    text(*name);
  }
  const auto memo = macro_memo_.find(memo_key);
  if (memo != macro_memo_.end()) {
    if (memo->second) *name = *memo->second;
    return memo->second.has_value();
  }
  walk->SavePosition(true);
  std::u16string section = string_section;
  bool found = false;
  bool more = false;
  if (FindBestSection(walk, &section, nullptr, false, nullptr)) {
    if (name->empty()) {
      more = walk->FindFirstLineW(section.c_str(), nullptr);
    } else {
      more = walk->FindFirstLineW(section.c_str(), name->c_str()) && walk->FindNextLine();
    }
    // The fields read into the same buffers line after line.
    std::u16string v, n;
    for (; more; more = walk->FindNextLine()) {
      walk->GetStringField(1, &v);
      if (SameUnits()(v, value) && walk->GetStringField(0, &n)) {
        *name = n;
        found = true;
        break;
      }
    }
  }
  walk->SavePosition(false);
  macro_memo_.emplace(memo_key, found ? std::optional<std::u16string>(*name) : std::nullopt);
  return found;
}

bool CScriptFileIF::IsMacro(std::u16string_view text) {
  const std::size_t first = zel::FindAscii(text, u'%');
  return first != std::u16string_view::npos && zel::FindAscii(text, u'%', first + 1) != std::u16string_view::npos;
}

bool CScriptFileIF::GetMacroVal(CInfWalk* walk, std::u16string* text, const char16_t* string_section) {
  if (walk == nullptr || text == nullptr || string_section == nullptr) return false;
  // The best section without a key, as FindBestSection finds it (the
  // walker stays where it is).
  const SectionVariants& variants = VariantsOf(walk, string_section);
  if (variants.first_with_lines == variants.present.size()) return false;
  const std::u16string& section = variants.present[variants.first_with_lines];
  std::u16string out;
  if (!walk->Substitute(*text, section.c_str(), &out) || SameUnits()(out, *text) || out.size() > kMaxExpandedLength)
    return false;
  *text = std::move(out);
  return true;
}

bool CScriptFileIF::GetStringFieldEx(CInfWalk* walk, std::u16string* value, int index,
                                     const char16_t* string_section) {
  if (walk == nullptr || value == nullptr || !walk->GetStringField(index, value)) return false;
  for (int guard = 0; guard < kMaxExpansionPasses && IsMacro(*value) && GetMacroVal(walk, value, string_section); ++guard) {
  }
  return true;
}

bool CScriptFileIF::GetTextField(CInfWalk* walk, std::u16string* text, int index, const char16_t* string_section,
                                 bool quote) {
  if (!GetStringFieldEx(walk, text, index, string_section)) return false;
  ReplaceAll(text, u"\\n", u"\r\n");
  ReplaceAll(text, u"\\\\", u",");
  if (quote) ReplaceAll(text, u"'", u"\"");
  return true;
}

bool CScriptFileIF::GetScriptMsg(std::uint16_t number, std::u16string* text) {
  if (text == nullptr) return false;
  *text = Decimal(number);
  const std::u16string key = Decimal(number);
  if (ScriptMayOverride(number)) {
    for (auto& walk : scripts_) {
      std::u16string section = u"message";
      if (!FindBestSection(walk.get(), &section, nullptr, false, nullptr)) continue;
      if (walk->FindFirstLineW(section.c_str(), key.c_str())) {
        std::u16string t;
        GetTextField(walk.get(), &t, 1, u"strings", false);
        *text = t;
        return true;
      }
    }
  }
  std::u16string section = u"stringid";
  if (FindBestSection(&settings_, &section, key.c_str(), false, u"stringid") &&
      settings_.FindFirstLineW(section.c_str(), key.c_str())) {
    std::u16string t;
    GetTextField(&settings_, &t, 1, u"stringid", false);
    *text = t;
    return true;
  }
  return false;
}

}  // namespace driverwizard
