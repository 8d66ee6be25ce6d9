// DriverWizard's uninstall records on a private machine root, read back by
// the interface itself and by zelreg, the store's independent reader.
#include "setup/driverwizard/registry/registry_if.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/fs_path.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;
constexpr std::u16string_view kU = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NORVO QM Test";

class RegistryIfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.windows_folder = PathText(root_.path() / "Windows");
    fs::create_directories(root_.path() / "Windows");
  }
  // zelreg get: the value as text, "" with its exit code when missing.
  std::string Get(const char* hive, std::u16string_view key, const char* name, int* rc = nullptr) {
    std::string out;
    const int code = zel::RunProcess({(zel::test::BinDir() / "zelreg").string(), "get", hive, zel::ToUtf8(key), name},
                                     &out, std::chrono::seconds(30));
    if (rc) *rc = code;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  bool KeyExists(zel::RegHive hive, std::u16string_view key) { return zel::RegKeyExists(hive, key); }

  zel::test::TempRoot root_;
  CSetupOptions options_;
  CRegistryIF reg_{&options_, nullptr};
  const std::u16string u_{kU};
};

TEST_F(RegistryIfTest, FileRecordsKeepTheirNumbers) {
  const fs::path logs = root_.path() / "ProgramData" / "Logs";
  fs::create_directories(logs / "sub");
  zel::test::WriteFile(logs / "a.log", "x");
  zel::test::WriteFile(logs / "B.LOG", "x");
  zel::test::WriteFile(root_.path() / "ProgramData" / "outside.log", "x");
  const std::u16string profile = PathText(logs);
  std::vector<UninstallFileRecord> files{{kUninstFileYes | kUninstFileKeep, profile, u"*.log", u"logs"},
                                         {kUninstFileNo | kUninstFileDelete, profile, u"..\\*.log,sub/x,*.tmp", u""}};
  reg_.EntryUninstallFiles(files, u"QM-8200", u_, false);
  const std::u16string ext = u_ + u"\\PrinterDrivers\\QM-8200\\Files\\Extension";
  EXPECT_EQ(Get("HKLM", ext + u"\\0", "ProfilePath"), zel::ToUtf8(profile));
  EXPECT_EQ(Get("HKLM", ext + u"\\0", "FileSpec"), "*.log");
  EXPECT_EQ(Get("HKLM", ext + u"\\0", "TextSpec"), "logs");
  EXPECT_EQ(Get("HKLM", ext + u"\\0", "Flags"), "00");
  EXPECT_EQ(Get("HKLM", ext + u"\\0", "Type"), "0");
  EXPECT_EQ(Get("HKLM", ext + u"\\1", "Flags"), "01");
  EXPECT_EQ(Get("HKLM", ext + u"\\1", "Type"), "256");
  // The same ProfilePath and FileSpec again: rewritten in place.
  files[0].text_spec = u"again";
  reg_.EntryUninstallFiles({files[0]}, u"QM-8200", u_, false);
  EXPECT_EQ(Get("HKLM", ext + u"\\0", "TextSpec"), "again");
  int rc = 0;
  Get("HKLM", ext + u"\\2", "FileSpec", &rc);
  EXPECT_EQ(rc, 1);
  // "0", "1" and "x" make the next "2".
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, ext + u"\\x"), zel::RegResult::Ok);
  reg_.EntryUninstallFiles({{kUninstFileYes, profile, u"*.txt", u""}}, u"QM-8200", u_, false);
  EXPECT_EQ(Get("HKLM", ext + u"\\2", "FileSpec"), "*.txt");

  std::vector<UninstFileInfo> read;
  ASSERT_EQ(reg_.GetUninstallFiles(&read, u"QM-8200", u_, false), 1);
  ASSERT_EQ(read.size(), 4u);
  std::map<std::u16string, const UninstFileInfo*> by;
  for (const auto& r : read) by[r.entry_name] = &r;
  EXPECT_EQ(by[u"0"]->record.flags, kUninstFileKeep | kUninstFileYes);
  EXPECT_EQ(by[u"1"]->record.flags, kUninstFileDelete | kUninstFileNo);
  std::vector<std::u16string> found = by[u"0"]->files;
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::u16string>{profile + u"\\B.LOG", profile + u"\\a.log"}));
  // Parts that leave ProfilePath list nothing.
  EXPECT_TRUE(by[u"1"]->files.empty());
  EXPECT_EQ(by[u"x"]->record.flags, kUninstFileYes);
  // "*.*" is every file of the folder, also one without an extension.
  zel::test::WriteFile(logs / "README", "x");
  reg_.EntryUninstallFiles({{kUninstFileYes, profile, u"*.*", u""}}, u"Every", u_, true);
  std::vector<UninstFileInfo> every;
  ASSERT_EQ(reg_.GetUninstallFiles(&every, u"Every", u_, true), 1);
  ASSERT_EQ(every.size(), 1u);
  EXPECT_EQ(every[0].files.size(), 3u);
  EXPECT_EQ(Get("HKLM", u_ + u"\\Applications\\Every\\Files\\Extension\\0", "FileSpec"), "*.*");
  // Without an uninstall key nothing happens.
  EXPECT_EQ(reg_.GetUninstallFiles(&read, u"QM-8200", u"", false), 0);
}

TEST_F(RegistryIfTest, SettingRecordsAndTheirRemoval) {
  const std::u16string x = u"Software\\X";
  struct Case {
    std::uint8_t flag;
    bool with_subkey;
    bool removed;
  } cases[] = {{1, true, false}, {1, false, true}, {0, true, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, x), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, x, u"Keep", zel::RegValue::String(u"1")), zel::RegResult::Ok);
    if (c.with_subkey) ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, x + u"\\Child"), zel::RegResult::Ok);
    UninstallSettingRecord s;
    s.root = 0x80000001u;
    s.keep_unless_empty = c.flag;
    s.name = u"XSetting";
    s.subkey = x;
    reg_.EntryUninstallSettings({s}, u"QM-8200", u_, false);
    const std::u16string key = u_ + u"\\PrinterDrivers\\QM-8200\\Settings\\XSetting";
    EXPECT_EQ(Get("HKLM", key, "0"), std::string("\"Software\\X\",\"\",\",\",\"") + (c.flag ? "1" : "0") + "\"");
    EXPECT_EQ(Get("HKLM", key, ""), "2147483649");  // the root, 0x80000001
    std::vector<UninstallSettingRecord> read;
    ASSERT_EQ(reg_.GetUninstallSettingEntries(&read, u"QM-8200", u_, false), 1);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].root, 0x80000001u);
    EXPECT_EQ(read[0].subkey, x);
    EXPECT_EQ(read[0].keep_unless_empty, c.flag);
    EXPECT_EQ(reg_.DeleteUninstallSettingsKey(read[0]), c.removed ? 1 : 0);
    EXPECT_EQ(KeyExists(zel::RegHive::CurrentUser, x), !c.removed) << int(c.flag) << c.with_subkey;
    zel::RegDeleteKey(zel::RegHive::CurrentUser, x);
    zel::RegDeleteKey(zel::RegHive::LocalMachine, u_);
  }
  // A setting that deletes one value and sets another touches only those.
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, x + u"\\Child"), zel::RegResult::Ok);
  zel::RegSetValue(zel::RegHive::CurrentUser, x, u"Old", zel::RegValue::String(u"o"));
  zel::RegSetValue(zel::RegHive::CurrentUser, x, u"Keep", zel::RegValue::String(u"k"));
  UninstallSettingRecord v{0x80000001u, 0, u"Values", x, u"Old", u"New", u"Text"};
  reg_.EntryUninstallSettings({v}, u"QM-8200", u_, false);
  std::vector<UninstallSettingRecord> read;
  ASSERT_EQ(reg_.GetUninstallSettingEntries(&read, u"QM-8200", u_, false), 1);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].value_to_delete, u"Old");
  EXPECT_EQ(read[0].value_to_set, u"New");
  EXPECT_EQ(read[0].value_text, u"Text");
  reg_.DeleteUninstallSettingsKey(read[0]);
  int rc = 0;
  Get("HKCU", x, "Old", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(Get("HKCU", x, "Keep"), "k");
  EXPECT_EQ(Get("HKCU", x, "New"), "Text");
  EXPECT_TRUE(KeyExists(zel::RegHive::CurrentUser, x + u"\\Child"));
  // A value written in the plain four-field form still reads.
  const std::u16string plain = u_ + u"\\PrinterDrivers\\QM-8200\\Settings\\Plain";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, plain), zel::RegResult::Ok);
  zel::RegSetValue(zel::RegHive::LocalMachine, plain, u"0", zel::RegValue::String(u"\"Software\\P\",\"\",\"\",\"1\""));
  zel::RegSetValue(zel::RegHive::LocalMachine, plain, u"", zel::RegValue::String(u"80000001"));
  read.clear();
  reg_.GetUninstallSettingEntries(&read, u"QM-8200", u_, false);
  bool seen = false;
  for (const auto& r : read) {
    if (r.name != u"Plain") continue;
    seen = true;
    EXPECT_EQ(r.subkey, u"Software\\P");
    EXPECT_EQ(r.root, 0x80000001u);
    EXPECT_EQ(r.keep_unless_empty, 1);
    EXPECT_TRUE(r.value_to_delete.empty() && r.value_to_set.empty() && r.value_text.empty());
  }
  EXPECT_TRUE(seen);
  // A root alone or an empty path is never deleted.
  for (const char16_t* path : {u"Software", u"", u"\\Software\\"}) {
    UninstallSettingRecord r{0x80000001u, 0, u"R", path, u"", u"", u""};
    EXPECT_EQ(reg_.DeleteUninstallSettingsKey(r), 0);
  }
  EXPECT_TRUE(KeyExists(zel::RegHive::CurrentUser, u"Software"));
}

TEST_F(RegistryIfTest, ApplicationsRoundTrip) {
  const std::u16string win = options_.windows_folder;
  AppRegInfo a;
  a.key_name = u"PhotoTool";
  a.caption = u"Photo Tool";
  a.description = u"Edits photos";
  a.path_key = u"Setup";
  a.path = u"C:\\Program Files\\Photo";
  a.uninstall_string = u"unins.exe,/q";
  a.installed_files = {win + u"\\system32\\pt.dll", u"C:\\Program Files\\Photo\\pt.exe"};
  a.has_version = true;
  a.version[0] = 7, a.version[1] = 5, a.version[3] = 1;
  a.invisible = 1;
  a.flags = 0x4000;
  reg_.EntryApplication(a, u_);
  const std::u16string key = u"SOFTWARE\\NORVO\\PhotoTool";
  EXPECT_EQ(Get("HKLM", key, "Installer Version"), "7.5.1");
  EXPECT_EQ(Get("HKLM", key, "Invisible"), "1");
  EXPECT_EQ(Get("HKLM", key, "Flags"), "16384");
  EXPECT_EQ(Get("HKLM", key, "Installed Files"), "0:system32\\pt.dll,C:\\Program Files\\Photo\\pt.exe");
  EXPECT_EQ(Get("HKLM", key + u"\\Installed Files", "0"), "0:system32\\pt.dll");
  EXPECT_EQ(Get("HKLM", key + u"\\Installed Files", "1"), "C:\\Program Files\\Photo\\pt.exe");
  EXPECT_EQ(Get("HKLM", key + u"\\Setup", "Path"), "C:\\Program Files\\Photo");
  // Writing again adds nothing.
  reg_.EntryApplication(a, u_);
  int rc = 0;
  Get("HKLM", key + u"\\Installed Files", "2", &rc);
  EXPECT_EQ(rc, 1);
  AppRegInfo back;
  ASSERT_EQ(reg_.GetApplicationInfo(u"NORVO", u"PhotoTool", &back), 1);
  EXPECT_EQ(back.installed_files, a.installed_files);
  EXPECT_EQ(back.caption, a.caption);
  EXPECT_EQ(back.path_key, u"Setup");
  EXPECT_EQ(back.path, a.path);
  EXPECT_EQ(back.version[0], 7u);
  EXPECT_EQ(back.version[3], 1u);
  EXPECT_EQ(back.invisible, 1u);
  EXPECT_EQ(back.flags, 0x4000u);

  // Which applications count.
  for (const auto& [name, version] : std::vector<std::pair<std::u16string, std::u16string>>{
           {u"Four", u"4.0.0"}, {u"Old", u"3.9.9"}, {u"Skip", u"7.5.0"}}) {
    zel::RegCreateKey(zel::RegHive::LocalMachine, u"SOFTWARE\\NORVO\\" + name);
    zel::RegSetValue(zel::RegHive::LocalMachine, u"SOFTWARE\\NORVO\\" + name, u"Installer Version",
                     zel::RegValue::String(version));
  }
  std::vector<std::u16string> all, skipped;
  reg_.EnumApplicationName(u"NORVO", &all, false);
  reg_.EnumApplicationName(u"NORVO", &skipped, true);
  std::sort(all.begin(), all.end());
  std::sort(skipped.begin(), skipped.end());
  EXPECT_EQ(all, (std::vector<std::u16string>{u"Four", u"PhotoTool", u"Skip"}));
  EXPECT_EQ(skipped, (std::vector<std::u16string>{u"Four", u"PhotoTool"}));

  // Linked applications and created folders.
  reg_.EntryLinkedApp(u"PhotoTool", u"QM-8200", u_);
  reg_.EntryLinkedApp(u"Other", u"QM-8200", u_);
  reg_.EntryLinkedApp(u"phototool", u"QM-8200", u_);
  EXPECT_EQ(Get("HKLM", u_ + u"\\PrinterDrivers\\QM-8200", "LinkedAppName"), "PhotoTool,Other");
  std::vector<std::u16string> linked;
  EXPECT_EQ(reg_.GetLinkedApp(u"QM-8200", u_, &linked), 1);
  EXPECT_EQ(linked, (std::vector<std::u16string>{u"PhotoTool", u"Other"}));
  EXPECT_EQ(reg_.EntryCreatedDirectory(u"C:\\Photo", u_), 1);
  EXPECT_EQ(reg_.EntryCreatedDirectory(u"c:\\photo", u_), 0);
  EXPECT_EQ(reg_.EntryCreatedDirectory(u"C:\\Photo\\Data", u_), 1);
  EXPECT_EQ(Get("HKLM", u_ + u"\\CreatedDirectory", "1"), "C:\\Photo\\Data");
}

TEST_F(RegistryIfTest, ScriptRegistryLinesAreWritten) {
  struct Case {
    AddRegRecord record;
    const char* hive;
    std::string shown;
  } cases[] = {
      {{0x80000001u, u"Software\NORVO\QM", kScriptRegBinary, u"B", {1, 32, 44}, 1}, "HKCU", "01202c"},
      {{0x80000002u, u"SOFTWARE\NORVO\QM", kScriptRegDword, u"D", {15, 0, 0, 0}, 0}, "HKLM", "15"},
      {{0x80000002u, u"SOFTWARE\NORVO\QM", kScriptRegSz, u"S",
        zel::RegValue::String(u"\"C:\\x\"").data, 0},
       "HKLM", "\"C:\\x\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reg_.EntryAddReg(c.record), 1);
    EXPECT_EQ(Get(c.hive, c.record.subkey, zel::ToUtf8(c.record.value_name).c_str()), c.shown);
  }
}

TEST_F(RegistryIfTest, EmptyUninstallKeyRemoval) {
  const std::u16string program = u"C:\\Media\\DriverWizard.exe";
  auto make = [&](const std::u16string& command) {
    zel::RegDeleteKey(zel::RegHive::LocalMachine, u_);
    zel::RegCreateKey(zel::RegHive::LocalMachine, u_);
    zel::RegSetValue(zel::RegHive::LocalMachine, u_, u"UninstallString", zel::RegValue::String(command));
  };
  make(u"C:\\Other\\remove.exe /R");
  EXPECT_EQ(reg_.DeleteEmptyUninstallKey(u"NORVO", program, u_), 0);
  EXPECT_TRUE(KeyExists(zel::RegHive::LocalMachine, u_));
  make(program + u" /R");
  zel::RegCreateKey(zel::RegHive::LocalMachine, u_ + u"\\PrinterDrivers\\QM-8200");
  EXPECT_EQ(reg_.DeleteEmptyUninstallKey(u"NORVO", program, u_), 0);
  EXPECT_TRUE(KeyExists(zel::RegHive::LocalMachine, u_));
  // Selective removal of another printer: the record does not keep it.
  options_.switch_flags = kSwR | kSwApd | kSwPValues;
  options_.p_list.AddString(u"QM-8300");
  EXPECT_EQ(reg_.DeleteEmptyUninstallKey(u"NORVO", program, u_), 1);
  EXPECT_FALSE(KeyExists(zel::RegHive::LocalMachine, u_));
  options_.switch_flags = 0;
  make(program + u" /R");
  std::u16string name;
  EXPECT_EQ(reg_.GetUninstallKeyName(u"NORVO", program, &name), 1);
  EXPECT_EQ(name, u_);
  EXPECT_EQ(reg_.DeleteEmptyUninstallKey(u"NORVO", program, u_), 1);
  EXPECT_FALSE(KeyExists(zel::RegHive::LocalMachine, u_));
}

// The entry's command as a folder macro joins it (backslashes) names the
// program whose path the file system spells with slashes.
TEST_F(RegistryIfTest, UninstallEntryFoundWhateverTheSeparators) {
  const std::u16string program = u"/root/Program Files/NORVO/Setup/DriverWizard";
  struct Case {
    const char16_t* command;
    int found;
  } cases[] = {
      {u"/root/Program Files\\NORVO\\Setup\\DriverWizard /R", 1},
      {u"/ROOT/program files/norvo/setup/DriverWizard /R", 1},
      {u"/root/Program Files\\NORVO\\Other\\DriverWizard /R", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.command));
    zel::RegDeleteKey(zel::RegHive::LocalMachine, u_);
    zel::RegCreateKey(zel::RegHive::LocalMachine, u_);
    zel::RegSetValue(zel::RegHive::LocalMachine, u_, u"UninstallString", zel::RegValue::String(c.command));
    std::u16string name;
    EXPECT_EQ(reg_.GetUninstallKeyName(u"NORVO", program, &name), c.found);
    EXPECT_EQ(reg_.DeleteEmptyUninstallKey(u"NORVO", program, u_), c.found);
    EXPECT_EQ(KeyExists(zel::RegHive::LocalMachine, u_), c.found == 0);
  }
}

}  // namespace
}  // namespace driverwizard
