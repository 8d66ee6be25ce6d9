// eifdump records <script or folder> [--model <name>] [--app <key>]
//   [--msg <number>]... [/OSID:p.ma.mi.b.sp] [/LID:<language>]
// builds the script set and the variant tables as DriverWizard does and
// prints every record the section readers fill, each with the section
// variant it came from. Without --model and --app only [setup] is read.
#include "setup/tools/eifdump/records_dump.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/root.h"
#include "platform/text.h"
#include "platform/user_locale.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/common/text_functions.h"
#include "setup/driverwizard/script/script_file_if.h"

namespace eifdump {
namespace {

using namespace driverwizard;

std::string U8(std::u16string_view t) { return zel::ToUtf8(t); }
// Keeps an absent value apart from an empty one: no value prints as (none) without quotes, an
// empty string as "".
std::string Opt(const std::optional<std::u16string>& t) { return t ? "\"" + U8(*t) + "\"" : "(none)"; }
std::string Q(std::u16string_view t) { return "\"" + U8(t) + "\""; }

// Decimal bytes with single spaces between them: {1, 16, 255} becomes "1 16 255", and an empty
// vector gives an empty string.
std::string Bytes(const std::vector<std::uint8_t>& data) {
  std::string out;
  for (std::uint8_t b : data) out += (out.empty() ? "" : " ") + std::to_string(b);
  return out;
}

std::string List(const CPtrArrayEx& list) {
  std::string out;
  for (std::size_t i = 0; i < list.GetSize(); ++i) out += (i ? " " : "") + Q(list.StringAt(i));
  return out;
}

// An empty entry still prints as "", so the plain section name without a suffix stays visible in
// the variant tables.
std::string Table(const std::vector<std::u16string>& table) {
  std::string out;
  for (const auto& s : table) out += (out.empty() ? "" : " ") + Q(s);
  return out;
}

// Prints one reader's result together with the section it came from. The section is asked of the
// script at the time of printing, so Line has to follow its reader before another reader runs, or
// the wrong section is shown. The script is held by reference and must outlive the printer.
struct Printer {
  CScriptFileIF& script;
  void Line(const std::string& what, bool ok, const std::string& value) {
    // On failure neither the value nor the section is shown, so whatever the reader left in its
    // buffers does not reach the output.
    if (!ok) {
      std::printf("%s: FALSE\n", what.c_str());
      return;
    }
    // A reader can succeed without naming a section; the brackets are then left out instead of
    // being printed empty.
    if (script.LastSection().empty()) {
      std::printf("%s: %s\n", what.c_str(), value.c_str());
    } else {
      std::printf("%s [%s]: %s\n", what.c_str(), U8(script.LastSection()).c_str(), value.c_str());
    }
  }
};

void DumpSetup(CScriptFileIF& script, Printer& p) {
  // One buffer serves the text readers in turn. It is cleared before each call because a reader
  // may report success without writing to it, and the previous reader's text would then be printed
  // under the wrong label.
  std::u16string text;
  SetupUninstallRecord u;
  // The reader is called in its own statement, here and below. Inside the argument list of Line
  // its order against the reading of u would be unspecified, and the value could be built from the
  // record before it is filled.
  bool ok = script.GetSetupUninstall(&u);
  p.Line("setup.uninstall", ok, Q(u.entry_name) + " " + Q(u.display_name) + " " + Q(u.command) + " " + Q(u.caption));
  text.clear();
  ok = script.GetSetupOemDriver(&text);
  p.Line("setup.oemdriver", ok, Q(text));
  text.clear();
  ok = script.GetSetupOptions(&text);
  p.Line("setup.options", ok, Q(text));
  EifVersion v;
  ok = script.GetSetupEifVersion(&v);
  p.Line("setup.eifversion", ok, std::to_string(v.major) + "." + std::to_string(v.minor));
  text.clear();
  ok = script.GetSetupCopyRight(&text);
  p.Line("setup.copyright", ok, Q(text));
  text.clear();
  ok = script.GetSetupExtendMessage(&text);
  p.Line("setup.extendmessage", ok, Q(text));
  text.clear();
  ok = script.IsCustom(&text);
  p.Line("setup.caption", ok, Q(text));
  // This is a yes or no answer and not the success of a read, so it bypasses Line: FALSE here is
  // the answer itself.
  std::printf("setup.custom: %s\n", script.IsSetupCustom() ? "TRUE" : "FALSE");
  // The readers above answer for the script set as a whole, while those in this loop take a
  // script's index. Their lines therefore start with "script 0", "script 1" and so on.
  for (std::uint16_t i = 0; i < script.ScriptCount(); ++i) {
    const std::string s = "script " + std::to_string(i) + " ";
    CPtrArrayEx apps;
    ok = script.EnumSetupAppKey(&apps, i);
    p.Line(s + "setup.application", ok, List(apps));
    std::uint32_t mode = 0;
    ok = script.GetSetupCopyMode(i, &mode);
    p.Line(s + "setup.copymode", ok, std::to_string(mode));
    ok = script.GetSetupColorProfile(&mode, i);
    p.Line(s + "setup.associateicm", ok, std::to_string(mode));
    const OsRecord& os = script.Options()->GetOsVersion();
    std::uint32_t file_flag = 0;
    text.clear();
    // The folder is looked up for the OS version in the options, which /OSID can replace. The flag
    // is shown beside the path as "file=".
    ok = script.GetSetupInfDir(&text, os.major, os.minor, i, kMaxPath, &file_flag);
    p.Line(s + "setup.infdir", ok, Q(text) + " file=" + std::to_string(file_flag));
  }
}

void DumpModel(CScriptFileIF& script, Printer& p, std::uint16_t i, const std::u16string& model) {
  const std::string s = "script " + std::to_string(i) + " ";
  // Both passes use the same reader; the last argument alone selects the section, and the label
  // follows it.
  for (bool pre : {true, false}) {
    std::vector<KickModuleRecord> list;
    const bool ok = script.GetKickModule(model, i, &list, pre);
    p.Line(s + (pre ? "prekickmodule" : "kickmodule"), ok, std::to_string(list.size()) + " record(s)");
    // The loop does not test ok. It prints the records that are in the list, so after a failed
    // read the FALSE line stands alone as long as the reader added none.
    for (const auto& r : list) {
      std::printf("  flags=%u modules=%zu\n", r.flags, r.modules.size());
      for (const auto& m : r.modules)
        std::printf("    folder=%s file=%s command=%s message=%s app=%s\n", Opt(m.folder).c_str(), Opt(m.file).c_str(),
                    Opt(m.command_line).c_str(), Opt(m.message).c_str(), Opt(m.app_key).c_str());
    }
  }
  // The order is the numbering GetProgman takes: the index is passed as its type and also picks
  // the label, so the two must be changed together.
  static const char* const kProgman[] = {"progman", "progman.final", "progman.url"};
  for (int type = 0; type < 3; ++type) {
    std::vector<ShortcutGroupRecord> list;
    const bool ok = script.GetProgman(model, i, &list, type);
    p.Line(s + kProgman[type], ok, std::to_string(list.size()) + " record(s)");
    for (const auto& r : list) {
      std::printf("  group=%s base=%s second=%s shortcuts=%zu\n", Q(r.group).c_str(), Q(r.base_folder).c_str(),
                  Opt(r.second).c_str(), r.shortcuts.size());
      for (const auto& e : r.shortcuts)
        std::printf("    app=%s target=%s name=%s description=%s icon=%s index=%u\n", Opt(e.app_key).c_str(),
                    Opt(e.target).c_str(), Opt(e.name).c_str(), Opt(e.description).c_str(), Opt(e.icon_file).c_str(),
                    e.icon_index);
    }
  }
  {
    // The block keeps this vector's name local, since the array declared after it is also called
    // list.
    std::vector<PrinterDataRecord> list;
    const bool ok = script.GetPrinterSetData(model, i, &list);
    p.Line(s + "setprinterdata", ok, std::to_string(list.size()) + " record(s)");
    for (const auto& r : list)
      std::printf("  name=%s type=%u size=%zu data=%s\n", Q(r.value_name).c_str(), r.type, r.data.size(),
                  Bytes(r.data).c_str());
  }
  CPtrArrayEx list;
  bool ok = script.GetDriverStore(model, i, &list);
  p.Line(s + "driverstore", ok, List(list));
  // A marker instead of an empty string. If the reader returns TRUE but leaves the buffer alone,
  // the output shows "(unchanged)", which an empty text read from the script could not be told
  // from otherwise.
  std::u16string text = u"(unchanged)";
  ok = script.GetLicenseAgreement(model, i, &text);
  p.Line(s + "licenseagreement", ok, Q(text));
  text.clear();
  ok = script.GetPreUninstall(model, i, &text);
  p.Line(s + "preuninstall", ok, Q(text));
  // The array is shared by three readers and emptied between them, so entries of an earlier one
  // cannot appear under a later label.
  list.RemoveAll();
  ok = script.GetRestoreValName(model, i, &list);
  p.Line(s + "restorevalname", ok, List(list));
  list.RemoveAll();
  text.clear();
  ok = script.GetLCIDs(model, i, &text, &list);
  p.Line(s + "lcids", ok, List(list) + " store=" + Q(text));
}

// The key is a printer model or an application key; the readers are used the same way for both.
// The labels do not say which it was, so when both are given the model's lines come first and the
// application's follow after its own records.
void DumpRegistry(CScriptFileIF& script, Printer& p, std::uint16_t i, const std::u16string& key) {
  const std::string s = "script " + std::to_string(i) + " ";
  std::vector<AddRegRecord> add;
  bool ok = script.GetAddReg(key, i, &add);
  p.Line(s + "addregistry", ok, std::to_string(add.size()) + " record(s)");
  // Roots print in hexadecimal so that the predefined registry keys can be recognized: 0x80000001
  // is HKEY_CURRENT_USER, 0x80000002 is HKEY_LOCAL_MACHINE. The data prints as raw bytes, strings
  // included.
  for (const auto& r : add)
    std::printf("  root=0x%08x subkey=%s type=%u name=%s size=%zu data=%s timing=%u\n", r.root, Q(r.subkey).c_str(),
                r.type, Q(r.value_name).c_str(), r.data.size(), Bytes(r.data).c_str(), r.timing);
  std::vector<UninstallFileRecord> files;
  ok = script.GetUninstallFiles(key, i, &files);
  p.Line(s + "uninstall.files.ex", ok, std::to_string(files.size()) + " record(s)");
  for (const auto& r : files)
    std::printf("  flags=0x%x profile=%s spec=%s text=%s\n", r.flags, Q(r.profile_path).c_str(), Q(r.file_spec).c_str(),
                Q(r.text_spec).c_str());
  std::vector<UninstallSettingRecord> settings;
  ok = script.GetUninstallSettings(key, i, &settings);
  p.Line(s + "uninstall.settings", ok, std::to_string(settings.size()) + " record(s)");
  for (const auto& r : settings)
    std::printf("  root=0x%08x keep=%u name=%s subkey=%s delete=%s set=%s text=%s\n", r.root, r.keep_unless_empty,
                Q(r.name).c_str(), Q(r.subkey).c_str(), Q(r.value_to_delete).c_str(), Q(r.value_to_set).c_str(),
                Q(r.value_text).c_str());
}

void DumpApp(CScriptFileIF& script, Printer& p, std::uint16_t i, const std::u16string& app,
             const std::u16string& model) {
  const std::string s = "script " + std::to_string(i) + " ";
  // This record is needed beyond its own line: its description key and caption are the lookup keys
  // for the two express texts further down. It must be read first, and if that read fails those
  // lookups run with the record's initial values.
  AppRecord a;
  bool ok = script.GetSetupApp(&a, app, i);
  // The lambda is there because std::to_string writes decimal only: a mode of 38 has to appear as
  // 0x26. Sixteen characters are ample for the eight digits of a 32-bit value.
  p.Line(s + "setup.app", ok,
         Q(a.caption) + " mode=0x" + [&] {
           char b[16];
           std::snprintf(b, sizeof b, "%x", a.mode);
           return std::string(b);
         }() + " folder=" + Q(a.folder) + " express=" + Q(a.description_key) + " registry=" + Q(a.registry_name) +
             " path=" + Q(a.registry_path) + " preuninstall=" +
             (a.pre_uninstall ? Q(a.pre_uninstall->first) + "," + Q(a.pre_uninstall->second) : "(none)"));
  std::vector<InstallFileRecord> files;
  if (!model.empty()) {
    // With a model the reader is asked for that model's files and only the number is printed. The
    // call below passes a null model, and the records listed in detail come from there.
    ok = script.GetApplication(app, model.c_str(), i, &files);
    p.Line(s + "application(model)", ok, std::to_string(files.size()) + " record(s)");
  }
  ok = script.GetApplication(app, nullptr, i, &files);
  p.Line(s + "application", ok, std::to_string(files.size()) + " record(s)");
  // The rename reader gets the list that GetApplication has just filled, so it has to run after
  // it. The files are printed only once both calls are done and therefore show the renames as
  // well.
  ok = script.GetAppRename(app, nullptr, i, &files);
  p.Line(s + "rename", ok, "");
  for (const auto& r : files) {
    std::printf("  source=%s destination=%s\n", Q(r.source).c_str(), Opt(r.destination).c_str());
    for (const auto& it : r.items)
      std::printf("    disk=%u file=%s rename=%s\n", it.disk, Q(it.file).c_str(), Opt(it.rename).c_str());
  }
  CPtrArrayEx keys;
  ok = script.EnumAppSectionKey(app, i, &keys);
  p.Line(s + "keys", ok, List(keys));
  CPtrArrayEx paths;
  std::uint32_t mode = 0;
  // An empty model means that none was given and is passed as null, not as an empty name.
  ok = script.GetAppConFileExist(app, model.empty() ? nullptr : model.c_str(), i, &paths, &mode);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", mode);
  p.Line(s + "condition.fileexist", ok, std::string("mode=") + hex + " " + List(paths));
  ok = script.GetAppCopyMode(app, i, &mode);
  p.Line(s + "copymode", ok, std::to_string(mode));
  CPtrArrayEx drivers;
  ok = script.GetAppDepDriver(app, i, &drivers);
  p.Line(s + "dependentdrivers", ok, List(drivers));
  std::u16string text;
  // The two texts are found by different keys: this one by the description key of the
  // application's record, the single application text by its caption.
  ok = script.GetAppExpress(a.description_key, i, &text);
  p.Line(s + "express", ok, Q(text));
  text.clear();
  ok = script.GetSingleAppExpress(a.caption, i, &text);
  p.Line(s + "singleapp.express", ok, Q(text));
  // Disk numbers are probed from a fixed list and not enumerated. A number without an entry prints
  // FALSE, which is an ordinary result.
  for (std::uint8_t disk : {1, 2, 11}) {
    text.clear();
    ok = script.GetDiskSection(i, disk, &text);
    p.Line(s + "disk " + std::to_string(disk), ok, Q(text));
  }
}

}  // namespace

// Returns 0 after a dump, 2 for wrong arguments and 1 when no script opens. Here argv[1] is the
// word "records" and argv[2] the target, so the options start at argv[3].
int RunRecords(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: eifdump records <script or folder> [--model <name>] [--app <key>] [--msg <n>]... "
                 "[/OSID:..] [/LID:..]\n");
    return 2;
  }
  CSetupOptions options;
  options.switch_flags = kSwNoDisp | kSwPNoValue;
  std::u16string model, app;
  std::vector<std::uint16_t> messages;
  // The user's language is only the default; /LID replaces it.
  std::uint16_t language = zel::UserLanguageId();
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that stands last without its value fails the test on i and falls through to the
    // unknown argument branch, so "--model" alone ends with status 2. A repeated --model or --app
    // keeps the last value, while --msg collects its numbers in order.
    if ((a == "--model" || a == "--app" || a == "--msg") && i + 1 < argc) {
      const std::u16string v = zel::ToUtf16(argv[++i]);
      if (a == "--model") model = v;
      if (a == "--app") app = v;
      if (a == "--msg") messages.push_back(static_cast<std::uint16_t>(ParseNumberText(v)));
    } else if (a.rfind("/LID:", 0) == 0) {
      // The text after the five characters of "/LID:" is parsed as a number, so hexadecimal such
      // as 0x0409 works, and is cut to 16 bits.
      language = static_cast<std::uint16_t>(ParseNumberText(zel::ToUtf16(a.substr(5))));
    } else if (a.rfind("/OSID:", 0) == 0) {
      OsRecord r;
      // The parts fill the record in this order: 2.6.1.7601.1 gives platform 2, version 6.1, build
      // 7601 and service pack 1. Missing parts leave their fields as they were initialized, and
      // parts after the fifth are ignored.
      std::uint32_t* parts[] = {&r.platform, &r.major, &r.minor, &r.build, &r.service_pack_major};
      auto split = SplitString(zel::ToUtf16(a.substr(6)), u'.', 0);
      for (std::size_t k = 0; k < 5 && split && k < split->GetSize(); ++k)
        *parts[k] = static_cast<std::uint32_t>(ParseNumberText(split->StringAt(k)));
      options.SetOsOverride(&r);
    } else {
      std::fprintf(stderr, "eifdump: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  const std::filesystem::path given = argv[2];
  std::error_code ec;
  // The overload with an error code gives false for a missing path where the other would throw.
  // Such a path is then handled as a file, and the failure comes out below as status 1.
  const bool folder = std::filesystem::is_directory(given, ec);
  const std::filesystem::path dir = folder ? given : given.parent_path();
  // The script folder takes the place of the folder DriverWizard would run from.
  options.program_path = PathText(dir / "DriverWizard");
  options.program_folder = PathText(dir);
  GetDirIdPath(&options.windows_folder, nullptr, 10);
  GetSpecialFolderPath(&options.program_files_folder, 38);
  // The script object gets a pointer to the options. They are declared earlier in this function
  // and so outlive it.
  CScriptFileIF script(&options, nullptr);
  // A single file is named outright. For a folder nothing is set, and OpenEifFile finds the
  // scripts from the options.
  if (!folder) script.SetEifFile(PathText(given));
  if (!script.OpenEifFile()) {
    std::fprintf(stderr, "eifdump: no script opens at %s\n", argv[2]);
    return 1;
  }
  // The tables list the section name suffixes to try, so they must be built before a reader runs.
  // They must also come after the opening, because the script's version limits the OS table: a
  // 7.00 script treats version 6.1 as 6.0.
  script.MakeLangOptTbl(language);
  script.MakeOsOptTbl(&options.GetOsVersion());
  // Only the file name is printed, which keeps this line the same wherever the set lies.
  for (std::size_t i = 0; i < script.ScriptCount(); ++i)
    std::printf("script %zu: %s\n", i, std::filesystem::path(U8(script.ScriptList()[i])).filename().c_str());
  std::printf("version: %u\nos: %s\nlanguage: %s\n", script.ScriptVersion(), Table(script.OsTable()).c_str(),
              Table(script.LangTable()).c_str());
  Printer p{script};
  DumpSetup(script, p);
  // Unlike Line, this prints the text on failure too, since the reader leaves a text there: for an
  // unknown 2005 the output is FALSE "2005".
  for (std::uint16_t n : messages) {
    std::u16string text;
    const bool ok = script.GetScriptMsg(n, &text);
    std::printf("message %u: %s %s\n", n, ok ? "TRUE" : "FALSE", Q(text).c_str());
  }
  // The application dump also gets the model, which may be empty. With both options given, a
  // script's model records come before its application records.
  for (std::uint16_t i = 0; i < script.ScriptCount(); ++i) {
    if (!model.empty()) {
      DumpModel(script, p, i, model);
      DumpRegistry(script, p, i, model);
    }
    if (!app.empty()) {
      DumpApp(script, p, i, app, model);
      DumpRegistry(script, p, i, app);
    }
  }
  return 0;
}

}  // namespace eifdump
