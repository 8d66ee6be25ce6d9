// The readers of the setup script's sections: [setup], the application
// sections, the printer sections and the registry and uninstall sections.
#include <algorithm>
#include <cstring>

#include "platform/registry.h"
#include "platform/text.h"
#include "platform/ui/window/messages.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/text_functions.h"
#include "setup/driverwizard/log/log_file.h"
#include "setup/driverwizard/script/script_file_if.h"

namespace driverwizard {
namespace {

constexpr const char* kClass = "CScriptFileIF";
// The main window's answer to it is the handle text after "/W32".
constexpr unsigned kMsgGetW32Handle = 11068;

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }

// "0x" hexadecimal, otherwise decimal; unreadable gives 0.
std::uint32_t Number(std::u16string_view text) {
  const std::uint32_t v = ParseNumber(0, text);
  return v == kBadNumber ? 0 : v;
}

// Hexadecimal with or without "0x".
std::uint32_t HexNumber(std::u16string_view text) {
  const std::uint32_t v = ParseNumber(16, text);
  return v == kBadNumber ? 0 : v;
}

// Elements of a comma list, double quotes protecting commas; a quoted
// element loses its quotes.
std::vector<std::u16string> Elements(std::u16string_view text) {
  std::vector<std::u16string> out;
  auto parts = SplitString(text, u',', u'"');
  if (!parts) return out;
  for (std::size_t i = 0; i < parts->GetSize(); ++i) {
    std::u16string e(parts->StringAt(i));
    if (e.size() >= 2 && e.front() == u'"' && e.back() == u'"') e = e.substr(1, e.size() - 2);
    out.push_back(std::move(e));
  }
  return out;
}

// REG_SZ data: UTF-16LE with the terminating zero.
std::vector<std::uint8_t> TextBytes(const std::u16string& text) { return zel::RegValue::String(text).data; }

std::vector<std::uint8_t> DwordBytes(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// 1 for "1", 0 for "0", 2 for anything else.
std::uint32_t CopyModeOf(std::u16string_view text) {
  if (text == u"1") return 1;
  if (text == u"0") return 0;
  return 2;
}

std::uint32_t TypeOf(std::u16string_view text) {
  if (text == u"1") return kScriptRegSz;
  if (text == u"3") return kScriptRegBinary;
  if (text == u"4") return kScriptRegDword;
  return 0;
}

}  // namespace

bool CScriptFileIF::FirstLine(CInfWalk* walk, const char16_t* base, const std::u16string& key) {
  last_section_.clear();
  std::u16string section = base;
  std::u16string k = key;
  if (!BestSectionKey(walk, &section, &k, u"strings")) return false;
  last_section_ = section;
  return true;
}

template <class Line>
bool CScriptFileIF::ForEachLine(CInfWalk* walk, const char16_t* base, const std::u16string& key, Line line) {
  last_section_.clear();
  if (walk == nullptr) return false;
  std::u16string section = base;
  if (key.empty()) {
    if (!BestSectionKey(walk, &section, nullptr, u"strings")) return false;
    last_section_ = section;
    bool more = true;
    for (; more; more = walk->FindNextLine()) line(walk);
    return true;
  }
  std::u16string k = key;
  if (!BestSectionKey(walk, &section, &k, u"strings")) return false;
  last_section_ = section;
  bool more = true;
  for (; more; more = walk->FindNextMatchLineW(k.c_str())) line(walk);
  return true;
}

bool CScriptFileIF::SetupField(const char16_t* key, std::u16string* text, bool text_field) {
  if (text == nullptr) return false;
  std::u16string section = u"setup";
  CInfWalk* walk = FindBestEifSection(&section, key, nullptr);
  if (walk == nullptr) return false;
  last_section_ = section;
  std::u16string value;
  const bool ok = text_field ? GetTextField(walk, &value, 1, u"strings", false)
                             : GetStringFieldEx(walk, &value, 1, u"strings");
  if (ok) *text = value;
  return ok;
}

void CScriptFileIF::SetW32Handle(std::u16string* text) {
  if (text == nullptr) return;
  const std::size_t at = text->find(u"/W32");
  if (at == std::u16string::npos) return;
  const auto answer = options_->main_window
                          ? zel::ui::SendMessageW(static_cast<zel::ui::HWND>(options_->main_window),
                                                  kMsgGetW32Handle, 0, 0)
                          : 0;
  text->insert(at + 4, u":" + zel::ToUtf16(std::to_string(static_cast<long long>(answer))));
}

// [setup] ------------------------------------------------------------------

bool CScriptFileIF::EnumSetupAppKey(CPtrArrayEx* list, std::uint16_t index) {
  CInfWalk* walk = GetEifWalk(index);
  if (walk == nullptr || list == nullptr || !FirstLine(walk, u"setup", u"application")) return false;
  bool any = false;
  for (int i = 1; i <= walk->GetFieldCount(); ++i) {
    std::u16string v;
    if (!GetStringFieldEx(walk, &v, i, u"strings") || zel::EqualsNoCase(v, u"custom")) continue;
    list->AddUniqueString(v);
    any = true;
  }
  return any;
}

bool CScriptFileIF::IsSetupCustom() {
  for (auto& walk : scripts_) {
    if (!FirstLine(walk.get(), u"setup", u"application")) continue;
    for (int i = 1; i <= walk->GetFieldCount(); ++i) {
      std::u16string v;
      if (GetStringFieldEx(walk.get(), &v, i, u"strings") && zel::EqualsNoCase(v, u"custom")) return true;
    }
  }
  return false;
}

bool CScriptFileIF::IsCustom(std::u16string* caption) { return SetupField(u"caption", caption, false); }

bool CScriptFileIF::GetSetupCopyMode(std::uint16_t index, std::uint32_t* mode) {
  CInfWalk* walk = GetEifWalk(index);
  std::u16string v;
  if (mode == nullptr || !FirstLine(walk, u"setup", u"copymode")) return false;
  GetStringFieldEx(walk, &v, 1, u"strings");
  *mode = CopyModeOf(v);
  return true;
}

bool CScriptFileIF::GetSetupInfDir(std::u16string* folder, std::uint32_t major, std::uint32_t minor,
                                   std::uint16_t index, std::size_t size, std::uint32_t* file_flag) {
  if (folder == nullptr || major < 5) return false;
  const std::uint32_t v = ScriptVersion();
  const char16_t* key = u"nt5printer.inf";
  if (v >= 550) {
    if (major == 5) {
      key = minor == 0 ? u"nt5printer.inf" : u"nt51printer.inf";
    } else if (v < 700) {
      key = u"nt51printer.inf";
    } else if (v < 760) {
      key = u"nt60printer.inf";
    } else {
      key = (major == 6 && minor == 0) ? u"nt60printer.inf" : u"nt61printer.inf";
    }
  }
  CInfWalk* walk = GetEifWalk(index);
  if (!FirstLine(walk, u"setup", key)) return false;
  std::u16string dir, file;
  if (!GetStringFieldEx(walk, &dir, 1, u"strings")) return false;
  std::uint32_t flag = 0;
  if (GetStringFieldEx(walk, &file, 2, u"strings")) {
    PathAppendRelative(&dir, file);
    flag = 1;
  }
  if (dir.size() >= size) return false;
  *folder = dir;
  if (file_flag) *file_flag = flag;
  return true;
}

bool CScriptFileIF::GetSetupUninstall(SetupUninstallRecord* record) {
  if (record == nullptr) return false;
  if (log_) log_->PublicIn(kClass, "GetSetupUninstall");
  std::u16string section = u"setup";
  CInfWalk* walk = FindBestEifSection(&section, u"uninstall", nullptr);
  std::u16string f[5];
  bool ok = walk != nullptr;
  for (int i = 1; ok && i <= 4; ++i) ok = GetTextField(walk, &f[i], i, u"strings", false) && !f[i].empty();
  if (ok) {
    last_section_ = section;
    ReplaceAll(&f[3], u"'", u"\"");
    *record = {f[1], f[2], f[3], f[4]};
  }
  if (log_) log_->PublicOut(kClass, "GetSetupUninstall", "%d", ok ? 1 : 0);
  return ok;
}

bool CScriptFileIF::GetSetupUninstall2(const std::u16string& entry_name, SetupUninstallRecord* record) {
  if (record == nullptr) return false;
  for (auto& walk : scripts_) {
    if (!FirstLine(walk.get(), u"setup", u"uninstall")) continue;
    std::u16string f[5];
    if (!GetTextField(walk.get(), &f[1], 1, u"strings", false) || f[1] != entry_name) continue;
    for (int i = 2; i <= 4; ++i) GetTextField(walk.get(), &f[i], i, u"strings", false);
    ReplaceAll(&f[3], u"'", u"\"");
    *record = {f[1], f[2], f[3], f[4]};
    return true;
  }
  return false;
}

bool CScriptFileIF::GetSetupOemDriver(std::u16string* text) {
  if (log_) log_->PublicIn(kClass, "GetSetupOemDriver");
  const bool ok = SetupField(u"oemdriver", text, false);
  if (log_) log_->PublicOut(kClass, "GetSetupOemDriver", "%d:%s", ok ? 1 : 0, ok ? U8(*text).c_str() : "");
  return ok;
}

bool ParseEifVersion(std::u16string_view t, EifVersion* version) {
  *version = {};
  // A decimal number: optional "-", digits, at most one "." that is neither
  // first nor last.
  const std::size_t start = !t.empty() && t[0] == u'-' ? 1 : 0;
  const std::size_t dot = t.find(u'.');
  if (start >= t.size() || dot == start || dot + 1 == t.size()) return false;
  for (std::size_t k = start; k < t.size(); ++k)
    if (!(t[k] >= u'0' && t[k] <= u'9') && k != dot) return false;
  version->major = static_cast<std::uint32_t>(ParseNumberText(t.substr(0, dot)));
  if (dot != std::u16string_view::npos) version->minor = static_cast<std::uint32_t>(ParseNumberText(t.substr(dot + 1)));
  return true;
}

bool CScriptFileIF::GetSetupEifVersion(EifVersion* version) {
  std::u16string t;
  if (version == nullptr || !SetupField(u"eifversion", &t, false)) return false;
  return ParseEifVersion(t, version);
}

bool CScriptFileIF::GetSetupOptions(std::u16string* text) {
  if (log_) log_->PublicIn(kClass, "GetSetupOptions");
  const bool ok = SetupField(u"options", text, false);
  if (ok) ReplaceAll(text, u"'", u"\"");
  if (log_) log_->PublicOut(kClass, "GetSetupOptions", "%d:%s", ok ? 1 : 0, ok ? U8(*text).c_str() : "");
  return ok;
}

bool CScriptFileIF::GetSetupCopyRight(std::u16string* text) { return SetupField(u"copyright", text, false); }

bool CScriptFileIF::GetSetupColorProfile(std::uint32_t* mode, std::uint16_t index) {
  CInfWalk* walk = GetEifWalk(index);
  std::u16string v;
  if (mode == nullptr || !FirstLine(walk, u"setup", u"associateicm") || !GetStringFieldEx(walk, &v, 1, u"strings"))
    return false;
  if (zel::EqualsNoCase(v, u"on")) {
    *mode = 1;
  } else if (zel::EqualsNoCase(v, u"off")) {
    *mode = 2;
  } else {
    return false;
  }
  return true;
}

bool CScriptFileIF::GetSetupExtendMessage(std::u16string* text) { return SetupField(u"extendmessage", text, true); }

bool CScriptFileIF::GetSetupApp(AppRecord* record, const std::u16string& app, std::uint16_t index) {
  CInfWalk* walk = GetEifWalk(index);
  if (record == nullptr || app.empty() || !FirstLine(walk, u"setup", app)) return false;
  record->mode = kAppModeDefault;
  std::u16string f[9];
  for (int i = 1; i <= 8; ++i) GetStringFieldEx(walk, &f[i], i, u"strings");
  record->caption = f[1];
  if (!f[2].empty()) {
    const std::u16string word = Elements(f[2]).front();
    struct {
      const char16_t* word;
      std::uint16_t mode;
    } const kWords[] = {{u"no", kAppModeNo},
                        {u"ever", kAppModeEver},
                        {u"never", kAppModeNever},
                        {u"invisible", kAppModeInvisible},
                        {u"independ", kAppModeIndepend}};
    for (const auto& w : kWords)
      if (zel::EqualsNoCase(word, w.word)) record->mode = w.mode;
  }
  std::u16string folder = f[3];
  if (!folder.empty() && folder[0] == u'!') {
    record->mode |= kAppModeFolderFixed;
    folder.erase(0, 1);
  }
  ChangeDefinePath(&folder);
  record->folder = folder;
  record->description_key = f[4];
  record->registry_name = f[5];
  record->registry_path = f[6];
  record->field7 = f[7];
  if (!f[8].empty()) {
    const auto e = Elements(f[8]);
    record->pre_uninstall = std::make_pair(e[0], e.size() > 1 ? e[1] : std::u16string());
  }
  return true;
}

// Application sections -------------------------------------------------------

bool CScriptFileIF::GetApplication(const std::u16string& app, const char16_t* item, std::uint16_t index,
                                   std::vector<InstallFileRecord>* list) {
  CInfWalk* walk = GetEifWalk(index);
  if (walk == nullptr || list == nullptr || app.empty()) return false;
  auto read = [&](CInfWalk* w) {
    InstallFileRecord r;
    GetStringFieldEx(w, &r.source, 1, u"strings");
    std::u16string dest;
    if (GetStringFieldEx(w, &dest, 2, u"strings") && ChangeDefinePath(&dest)) r.destination = dest;
    const int count = w->GetFieldCount();
    for (int i = 3; i <= count; ++i) {
      std::u16string field;
      GetStringFieldEx(w, &field, i, u"strings");
      InstallItem it;
      it.file = field;
      const std::size_t colon = field.find(u':');
      if (colon != std::u16string::npos) {
        const std::uint32_t disk = ParseNumber(36, std::u16string_view(field).substr(0, colon));
        if (disk != kBadNumber) {
          it.disk = disk & 0xFF;
          it.file = field.substr(colon + 1);
        }
      }
      r.items.push_back(std::move(it));
    }
    list->push_back(std::move(r));
  };
  if (item != nullptr && *item != 0) return ForEachLine(walk, app.c_str(), item, read);
  std::u16string section = app;
  if (!FindFirstNoKeyLine(walk, &section)) return false;
  last_section_ = section;
  for (bool more = true; more; more = FindNextNoKeyLine(walk)) read(walk);
  return true;
}

bool CScriptFileIF::EnumAppSectionKey(const std::u16string& app, std::uint16_t index, CPtrArrayEx* list) {
  CInfWalk* walk = GetEifWalk(index);
  if (walk == nullptr || list == nullptr || app.empty()) return false;
  ForEachLine(walk, app.c_str(), u"", [&](CInfWalk* w) {
    std::u16string key;
    if (GetStringFieldEx(w, &key, 0, u"strings")) list->AddUniqueString(key);
  });
  return !list->IsEmpty();
}

bool CScriptFileIF::GetAppRename(const std::u16string& app, const char16_t* item, std::uint16_t index,
                                 std::vector<InstallFileRecord>* list) {
  CInfWalk* walk = GetEifWalk(index);
  if (walk == nullptr || list == nullptr || app.empty()) return false;
  const std::u16string base = app + u".rename";
  std::size_t n = 0;
  // Lines beyond the list's records and fields beyond a record's items are ignored.
  auto read = [&](CInfWalk* w) {
    if (n < list->size()) {
      auto& items = (*list)[n].items;
      for (int k = 1; k <= w->GetFieldCount() && static_cast<std::size_t>(k - 1) < items.size(); ++k) {
        std::u16string name;
        if (GetStringFieldEx(w, &name, k, u"strings")) items[k - 1].rename = name;
      }
    }
    ++n;
  };
  if (item != nullptr && *item != 0) return ForEachLine(walk, base.c_str(), item, read);
  std::u16string section = base;
  if (!FindFirstNoKeyLine(walk, &section)) return false;
  last_section_ = section;
  for (bool more = true; more; more = FindNextNoKeyLine(walk)) read(walk);
  return true;
}

bool CScriptFileIF::GetAppConFileExist(const std::u16string& app, const char16_t* item, std::uint16_t index,
                                       CPtrArrayEx* paths, std::uint32_t* mode) {
  CInfWalk* walk = GetEifWalk(index);
  if (walk == nullptr || paths == nullptr || mode == nullptr || app.empty()) return false;
  std::u16string section = app + u".condition.fileexist";
  if (item != nullptr && *item != 0) {
    std::u16string k = item;
    if (!BestSectionKey(walk, &section, &k, u"strings")) return false;
  } else if (!FindFirstNoKeyLine(walk, &section)) {
    return false;
  }
  last_section_ = section;
  std::u16string m;
  GetStringFieldEx(walk, &m, 1, u"strings");
  const std::uint32_t v = ParseNumber(0, m);
  *mode = m.empty() || (v == 0 && m.find_first_of(u"0") == std::u16string::npos) ? 0x80000000u : v;
  for (int i = 2; i <= walk->GetFieldCount(); ++i) {
    std::u16string p;
    if (!GetStringFieldEx(walk, &p, i, u"strings")) continue;
    std::u16string changed = p;
    if (ChangeDefinePath(&changed)) p = changed;
    paths->AddString(p);
  }
  return true;
}

bool CScriptFileIF::GetAppCopyMode(const std::u16string& app, std::uint16_t index, std::uint32_t* mode) {
  CInfWalk* walk = GetEifWalk(index);
  std::u16string v;
  if (mode == nullptr || app.empty() || !FirstLine(walk, u"copymode", app)) return false;
  GetStringFieldEx(walk, &v, 1, u"strings");
  *mode = CopyModeOf(v);
  return true;
}

bool CScriptFileIF::GetAppDepDriver(const std::u16string& app, std::uint16_t index, CPtrArrayEx* list) {
  CInfWalk* walk = GetEifWalk(index);
  if (list == nullptr || app.empty() || !FirstLine(walk, u"dependentdrivers", app)) return false;
  bool any = false;
  for (int i = 1; i <= walk->GetFieldCount(); ++i) {
    std::u16string v;
    if (GetStringFieldEx(walk, &v, i, u"strings")) any = list->AddString(v) || any;
  }
  return any;
}

bool CScriptFileIF::GetAppExpress(const std::u16string& key, std::uint16_t index, std::u16string* text) {
  CInfWalk* walk = GetEifWalk(index);
  if (text == nullptr || key.empty() || !FirstLine(walk, u"express", key)) return false;
  return GetTextField(walk, text, 1, u"strings", false);
}

bool CScriptFileIF::GetSingleAppExpress(const std::u16string& name, std::uint16_t index, std::u16string* text) {
  CInfWalk* walk = GetEifWalk(index);
  if (text == nullptr || name.empty() || !FirstLine(walk, u"singleapp.express", name)) return false;
  return GetTextField(walk, text, 1, u"strings", false);
}

bool CScriptFileIF::GetDiskSection(std::uint16_t index, std::uint8_t disk, std::u16string* text) {
  CInfWalk* walk = GetEifWalk(index);
  if (text == nullptr || !FirstLine(walk, u"disks", zel::ToUtf16(std::to_string(disk)))) return false;
  return GetTextField(walk, text, 2, u"strings", false);
}

// Printer sections ----------------------------------------------------------

bool CScriptFileIF::GetKickModule(const std::u16string& name, std::uint16_t index,
                                  std::vector<KickModuleRecord>* list, bool pre) {
  if (list == nullptr) return false;
  return ForEachLine(GetEifWalk(index), pre ? u"prekickmodule" : u"kickmodule", name, [&](CInfWalk* w) {
    KickModuleRecord r;
    std::u16string flags;
    GetStringFieldEx(w, &flags, 1, u"strings");
    r.flags = Number(flags) & 0xFF;
    for (int i = 2; i <= w->GetFieldCount(); ++i) {
      std::u16string field;
      GetStringFieldEx(w, &field, i, u"strings");
      const auto e = Elements(field);
      ModuleEntry m;
      if (!e.empty()) {
        std::u16string folder = e[0];
        if (folder.empty()) {
          folder = options_->program_folder;
        } else {
          ChangeDefinePath(&folder);
        }
        m.folder = folder;
      }
      if (e.size() > 1) {
        const std::size_t colon = e[1].find(u':');
        m.file = colon == std::u16string::npos ? e[1] : e[1].substr(colon + 1);
      }
      if (e.size() > 2) {
        std::u16string cmd = e[2];
        ReplaceAll(&cmd, u"'", u"\"");
        if (IsMacro(cmd)) {
          ReplaceAll(&cmd, u"%WinDir%", options_->windows_folder);
          ReplaceAll(&cmd, u"%SystemRoot%", options_->windows_folder);
          ReplaceAll(&cmd, u"%ProgramFiles%", options_->program_files_folder);
        }
        SetW32Handle(&cmd);
        m.command_line = cmd;
      }
      if (e.size() > 3) {
        std::u16string msg = e[3];
        ReplaceAll(&msg, u"\\n", u"\r\n");
        ReplaceAll(&msg, u"\\\\", u",");
        m.message = msg;
      }
      if (e.size() > 4) m.app_key = e[4];
      r.modules.push_back(std::move(m));
    }
    list->push_back(std::move(r));
  });
}

bool CScriptFileIF::GetProgman(const std::u16string& name, std::uint16_t index,
                               std::vector<ShortcutGroupRecord>* list, int type) {
  if (list == nullptr || type < 0 || type > 2) return false;
  static const char16_t* const kSections[] = {u"progman", u"progman.final", u"progman.url"};
  // The folders asked for so far (lines mostly name the same few): each
  // looked up once per call.
  struct Folder {
    int csidl;
    bool found;
    std::u16string path;
  };
  std::vector<Folder> folders;
  return ForEachLine(GetEifWalk(index), kSections[type], name, [&](CInfWalk* w) {
    ShortcutGroupRecord r;
    std::u16string f1;
    GetStringFieldEx(w, &f1, 1, u"strings");
    const auto e = Elements(f1);
    if (!e.empty()) r.group = e[0];
    const int csidl = e.size() > 1 && !e[1].empty() ? ParseNumberText(e[1]) : 23;
    auto folder = std::find_if(folders.begin(), folders.end(), [&](const Folder& f) { return f.csidl == csidl; });
    if (folder == folders.end()) {
      Folder f{csidl, false, {}};
      f.found = GetSpecialFolderPath(&f.path, csidl) != 0;
      folder = folders.insert(folders.end(), std::move(f));
    }
    if (folder->found) r.base_folder = folder->path;
    std::u16string second;
    if (GetStringFieldEx(w, &second, 2, u"strings")) r.second = second;
    const int count = w->GetFieldCount();
    const int groups = count > 2 ? (count - 2 + 5) / 6 : 0;
    for (int g = 0; g < groups; ++g) {
      ShortcutEntry s;
      std::optional<std::u16string>* members[] = {&s.app_key, &s.target, &s.name, &s.description, &s.icon_file};
      for (int k = 0; k < 6; ++k) {
        std::u16string v;
        if (!GetStringFieldEx(w, &v, 3 + g * 6 + k, u"strings")) continue;
        if (k < 5) {
          *members[k] = v;
        } else {
          s.icon_index = Number(v);
        }
      }
      r.shortcuts.push_back(std::move(s));
    }
    list->push_back(std::move(r));
  });
}

bool CScriptFileIF::GetPrinterSetData(const std::u16string& name, std::uint16_t index,
                                      std::vector<PrinterDataRecord>* list) {
  if (list == nullptr) return false;
  return ForEachLine(GetEifWalk(index), u"setprinterdata", name, [&](CInfWalk* w) {
    PrinterDataRecord r;
    GetStringFieldEx(w, &r.value_name, 1, u"strings");
    std::u16string type, v;
    GetStringFieldEx(w, &type, 2, u"strings");
    r.type = TypeOf(type);
    if (r.type == kScriptRegSz) {
      GetStringFieldEx(w, &v, 3, u"strings");
      r.data = TextBytes(v);
    } else if (r.type == kScriptRegBinary) {
      for (int i = 3; i <= w->GetFieldCount(); ++i) {
        v.clear();
        GetStringFieldEx(w, &v, i, u"strings");
        r.data.push_back(static_cast<std::uint8_t>(Number(v)));
      }
    } else if (r.type == kScriptRegDword) {
      GetStringFieldEx(w, &v, 3, u"strings");
      r.data = DwordBytes(static_cast<std::uint32_t>(ParseNumberText(v)));
    }
    list->push_back(std::move(r));
  });
}

bool CScriptFileIF::GetDriverStore(const std::u16string& name, std::uint16_t index, CPtrArrayEx* list) {
  CInfWalk* walk = GetEifWalk(index);
  if (list == nullptr || !FirstLine(walk, u"driverstore", name)) return false;
  for (int i = 1; i <= walk->GetFieldCount(); ++i) {
    std::u16string v;
    if (GetStringFieldEx(walk, &v, i, u"strings")) list->AddString(v);
  }
  return true;
}

bool CScriptFileIF::GetLicenseAgreement(const std::u16string& name, std::uint16_t index, std::u16string* path) {
  CInfWalk* walk = GetEifWalk(index);
  if (walk == nullptr || path == nullptr) return false;
  std::u16string chosen = u"licenseagreement";
  if (!BestSectionKey(walk, &chosen, nullptr, u"strings")) return false;
  last_section_ = chosen;
  std::u16string k = name;
  if (!name.empty() && BestSectionKey(walk, &chosen, &k, u"strings")) {
    std::u16string v;
    if (GetTextField(walk, &v, 1, u"strings", false)) *path = v.substr(0, kMaxPath - 1);
  }
  return true;
}

bool CScriptFileIF::GetPreUninstall(const std::u16string& name, std::uint16_t index, std::u16string* text) {
  CInfWalk* walk = GetEifWalk(index);
  if (text == nullptr || !FirstLine(walk, u"preuninstall", name)) return false;
  return GetStringFieldEx(walk, text, 1, u"strings");
}

bool CScriptFileIF::GetRestoreValName(const std::u16string& name, std::uint16_t index, CPtrArrayEx* list) {
  if (name.empty() || list == nullptr) return false;
  ForEachLine(GetEifWalk(index), u"restorevalname", name, [&](CInfWalk* w) {
    for (int i = 1; i <= w->GetFieldCount(); ++i) {
      std::u16string v;
      if (GetStringFieldEx(w, &v, i, u"strings")) list->AddString(v);
    }
  });
  list->AddString(std::u16string_view(u"SimplePrintDummy"));
  return true;
}

bool CScriptFileIF::GetLCIDs(const std::u16string& name, std::uint16_t index, std::u16string* store,
                             CPtrArrayEx* list) {
  if (list == nullptr) return false;
  CInfWalk* walk = GetEifWalk(index);
  const bool found = ForEachLine(walk, u"lcidslist", name, [&](CInfWalk* w) {
    for (int i = 1; i <= w->GetFieldCount(); ++i) {
      std::u16string v;
      if (GetStringFieldEx(w, &v, i, u"strings")) list->AddString(v);
    }
  });
  if (store != nullptr && FirstLine(walk, u"lcidstore", name)) GetStringFieldEx(walk, store, 1, u"strings");
  return found;
}

// Registry and uninstall sections ------------------------------------------

bool CScriptFileIF::GetAddReg(const std::u16string& key, std::uint16_t index, std::vector<AddRegRecord>* list) {
  if (list == nullptr) return false;
  return ForEachLine(GetEifWalk(index), u"addregistry", key, [&](CInfWalk* w) {
    std::u16string f[7];
    for (int i = 1; i <= 6; ++i) GetStringFieldEx(w, &f[i], i, u"strings");
    for (int i = 1; i <= 5; ++i)
      if (f[i].empty()) return;
    AddRegRecord r;
    r.root = HexNumber(f[1]);
    r.type = TypeOf(f[2]);
    if ((r.root != 0x80000001u && r.root != 0x80000002u) || r.type == 0) return;
    r.subkey = f[3];
    r.value_name = f[4];
    if (r.type == kScriptRegSz) {
      ReplaceAll(&f[5], u"'", u"\"");
      ChangeDefinePath(&f[5]);
      r.data = TextBytes(f[5]);
    } else if (r.type == kScriptRegBinary) {
      for (const auto& e : Elements(f[5])) r.data.push_back(static_cast<std::uint8_t>(Number(e)));
    } else {
      r.data = DwordBytes(static_cast<std::uint32_t>(ParseNumberText(f[5])));
    }
    r.timing = !f[6].empty() && Number(f[6]) == 1 ? 1 : 0;
    list->push_back(std::move(r));
  });
}

bool CScriptFileIF::GetUninstallFiles(const std::u16string& key, std::uint16_t index,
                                      std::vector<UninstallFileRecord>* list) {
  if (list == nullptr) return false;
  return ForEachLine(GetEifWalk(index), u"uninstall.files.ex", key, [&](CInfWalk* w) {
    UninstallFileRecord r;
    std::u16string f3, f4;
    GetStringFieldEx(w, &r.profile_path, 1, u"strings");
    std::u16string changed = r.profile_path;
    if (ChangeDefinePath(&changed)) r.profile_path = changed;
    GetStringFieldEx(w, &r.file_spec, 2, u"strings");
    GetStringFieldEx(w, &f3, 3, u"strings");
    GetStringFieldEx(w, &f4, 4, u"strings");
    if (zel::EqualsNoCase(f3, u"yes")) r.flags |= kUninstFileYes;
    if (zel::EqualsNoCase(f3, u"no")) r.flags |= kUninstFileNo;
    if (zel::EqualsNoCase(f4, u"delete")) r.flags |= kUninstFileDelete;
    if (zel::EqualsNoCase(f4, u"keep")) r.flags |= kUninstFileKeep;
    GetTextField(w, &r.text_spec, 5, u"strings", false);
    list->push_back(std::move(r));
  });
}

bool CScriptFileIF::GetUninstallSettings(const std::u16string& key, std::uint16_t index,
                                         std::vector<UninstallSettingRecord>* list) {
  if (list == nullptr) return false;
  return ForEachLine(GetEifWalk(index), u"uninstall.settings", key, [&](CInfWalk* w) {
    UninstallSettingRecord r;
    std::u16string f1, f4, f5;
    GetStringFieldEx(w, &f1, 1, u"strings");
    const auto e1 = Elements(f1);
    if (!e1.empty()) r.name = e1[0];
    if (e1.size() > 1) {
      const std::uint32_t root = HexNumber(e1[1]);
      r.root = root == 0x80000001u || root == 0x80000002u ? root : 0;
    }
    GetStringFieldEx(w, &r.subkey, 2, u"strings");
    GetStringFieldEx(w, &r.value_to_delete, 3, u"strings");
    GetStringFieldEx(w, &f4, 4, u"strings");
    const auto e4 = Elements(f4);
    if (!e4.empty()) r.value_to_set = e4[0];
    if (e4.size() > 1) r.value_text = e4[1];
    r.keep_unless_empty = GetStringFieldEx(w, &f5, 5, u"strings") && f5 != u"0" ? 1 : 0;
    list->push_back(std::move(r));
  });
}

}  // namespace driverwizard
