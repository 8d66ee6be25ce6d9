// The settings data and the scripts as the start reads them: the settings
// file or the program's own resource, the message texts by language and
// the scripts' own messages, the section variants.
#include "setup/driverwizard/script/script_file_if.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/window.h"
#include "setup/driverwizard/app/setup_options.h"
#include "setup/driverwizard/common/cmn_func.h"
#include "setup/driverwizard/common/fs_path.h"
#include "setup/driverwizard/log/log_file.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace fs = std::filesystem;

// A script file in one of the four encodings a lab's scripts come in.
enum class Enc { kAnsi, kUtf8, kUtf16Le, kUtf16Be };
void WriteScript(const fs::path& path, const std::string& utf8, Enc enc) {
  std::string bytes;
  if (enc == Enc::kAnsi) {
    bytes = utf8;
  } else if (enc == Enc::kUtf8) {
    bytes = "\xEF\xBB\xBF" + utf8;
  } else {
    bytes = enc == Enc::kUtf16Le ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : zel::ToUtf16(utf8)) {
      const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
      if (enc == Enc::kUtf16Le) bytes += lo, bytes += hi;
      else bytes += hi, bytes += lo;
    }
  }
  zel::test::WriteFile(path, bytes);
}
constexpr Enc kEncodings[] = {Enc::kAnsi, Enc::kUtf8, Enc::kUtf16Le, Enc::kUtf16Be};

class ScriptFileIfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media_ = root_.path() / "Media";
    fs::create_directories(media_);
    // The program file itself is not read; its bundle and settings are.
    zel::test::WriteFile(media_ / "DriverWizard", "");
    fs::copy_file(zel::test::BinDir() / "DriverWizard.res", media_ / "DriverWizard.res");
    options_.switch_flags = kSwNoDisp | kSwPNoValue;  // no box in a test
    options_.program_path = PathText(media_ / "DriverWizard");
  }
  void WithSettings() { fs::copy_file(zel::test::BinDir() / "DriverWizard.dat", media_ / "DriverWizard.dat"); }
  std::u16string Msg(std::uint16_t n, bool* found = nullptr) {
    std::u16string t;
    const bool f = script_.GetScriptMsg(n, &t);
    if (found) *found = f;
    return t;
  }

  zel::test::TempRoot root_;
  fs::path media_;
  int level_ = 0;
  CSetupOptions options_;
  CLogFile log_{&level_, &options_.switch_flags};
  CScriptFileIF script_{&options_, &log_};
};

TEST_F(ScriptFileIfTest, MessagesByLanguage) {
  WithSettings();
  ASSERT_TRUE(script_.InitScriptIF());
  EXPECT_EQ(script_.GetLogLv(), 3u);
  EXPECT_EQ(options_.state_flags & kStSettingsFromResource, 0u);
  struct Case {
    std::uint16_t language;
    std::uint16_t number;
    std::u16string text;
  } cases[] = {
      {0x0409, 400, u"Setup"},
      {0x0C04, 1101, u"Source file cannot be read or recognized."},
      {0x0411, 400, u"%1 セットアップ ユーティリティー"},
      {0x0411, 405, u"JA"},
      {0x0811, 401, u"%1 アンインストール ユーティリティー"},
      {0x3801, 405, u"AR"},
      {0x0401, 501, u"إلغاء"},
      {0x0409, 1103, u"Access is denied.\r\nYou must be logged on as a member of the Administrators group to carry out "
                     u"this operation."},
      {0x0409, 570, u"NV_DLSDLG.so"},
      {0x0409, 406, u"All Rights Reserved."},
      {0x0409, 561, u"Please read the following License Agreement. You must accept the terms and conditions of this "
                    u"Agreement to continue Setup."},
  };
  for (const Case& c : cases) {
    script_.MakeLangOptTbl(c.language);
    bool found = false;
    EXPECT_EQ(Msg(c.number, &found), c.text) << c.language << " " << c.number;
    EXPECT_TRUE(found);
  }
  // Every language: key 1125 is empty; 1128 exists nowhere.
  for (std::uint16_t language : {0x0409, 0x0411, 0x0401}) {
    script_.MakeLangOptTbl(language);
    bool found = false;
    EXPECT_EQ(Msg(1125, &found), u"");
    EXPECT_TRUE(found);
    EXPECT_EQ(Msg(1128, &found), u"1128");
    EXPECT_FALSE(found);
  }
}

TEST_F(ScriptFileIfTest, EveryLanguageHoldsTheSameKeys) {
  WithSettings();
  ASSERT_TRUE(script_.InitScriptIF());
  CInfWalk& walk = script_.SettingsWalk();
  for (const char16_t* section : {u"stringid", u"stringid.0011", u"stringid.0001"}) {
    EXPECT_EQ(walk.GetSectionLineCountW(section), 103) << zel::ToUtf8(section);
  }
  for (bool more = walk.FindFirstLineW(u"stringid", nullptr); more; more = walk.FindNextLine()) {
    std::u16string key;
    ASSERT_TRUE(walk.GetStringField(0, &key));
    for (const char16_t* other : {u"stringid.0011", u"stringid.0001"}) {
      walk.SavePosition(true);
      EXPECT_TRUE(walk.FindFirstLineW(other, key.c_str())) << zel::ToUtf8(key);
      walk.SavePosition(false);
    }
  }
}

TEST_F(ScriptFileIfTest, RemovalFallsBackOnTheProgramsResource) {
  // Installation without the settings file: the start fails.
  EXPECT_FALSE(script_.InitScriptIF());
  // Removal: the resource is written beside the program, read and removed.
  options_.switch_flags |= kSwR;
  ASSERT_TRUE(script_.InitScriptIF());
  EXPECT_NE(options_.state_flags & kStSettingsFromResource, 0u);
  EXPECT_FALSE(fs::exists(media_ / "DriverWizard.dat"));
  script_.MakeLangOptTbl(0x0409);
  EXPECT_EQ(Msg(401), u"%1 Uninstall Utility");
  // With the file beside the program the resource is not used.
  CSetupOptions options;
  options.switch_flags = kSwR | kSwNoDisp | kSwPNoValue;
  options.program_path = options_.program_path;
  CScriptFileIF script(&options, &log_);
  WithSettings();
  ASSERT_TRUE(script.InitScriptIF());
  EXPECT_EQ(options.state_flags & kStSettingsFromResource, 0u);
  EXPECT_TRUE(fs::exists(media_ / "DriverWizard.dat"));
}

TEST_F(ScriptFileIfTest, ProfileDirNamesTheLogFolder) {
  const fs::path logs = root_.path() / "setup logs";
  fs::create_directories(logs);
  zel::test::WriteFile(media_ / "DriverWizard.dat",
                       "[ini]\r\nPROFILE_LEVEL=0x4\r\nPROFILE_DIR=\"" + logs.string() + "\"\r\n[stringid]\r\n400=\"Setup\"\r\n");
  ASSERT_TRUE(script_.InitScriptIF());
  EXPECT_EQ(script_.GetLogLv(), 4u);
  EXPECT_EQ(options_.log_folder, PathText(logs));
  EXPECT_NE(options_.state_flags & kStLogFolderGiven, 0u);
  // A folder that does not exist is not taken.
  CSetupOptions options;
  options.switch_flags = options_.switch_flags;
  options.program_path = options_.program_path;
  zel::test::WriteFile(media_ / "DriverWizard.dat", "[ini]\r\nPROFILE_DIR=\"" + (logs / "none").string() + "\"\r\n");
  CScriptFileIF script(&options, &log_);
  ASSERT_TRUE(script.InitScriptIF());
  EXPECT_TRUE(options.log_folder.empty());
  EXPECT_EQ(options.state_flags & kStLogFolderGiven, 0u);
  EXPECT_EQ(script.GetLogLv(), 0u);
}

TEST_F(ScriptFileIfTest, ScriptsGiveTheirOwnMessagesAndVariants) {
  WithSettings();
  ASSERT_TRUE(script_.InitScriptIF());
  zel::test::WriteFile(media_ / "nvsetup.eif",
                       "[setup]\r\neifversion=7.6\r\n[strings]\r\nMDL=\"QM-8200\"\r\n"
                       "[message]\r\n1000=\"%MDL% is ready.\\nEnjoy\\\\ printing.\"\r\n1001=\"not taken\"\r\n");
  zel::test::WriteFile(media_ / "extra.eif", "[message.winnt61]\r\n2000=\"Only here\"\r\n[message]\r\n1004=\"x\"\r\n");
  zel::test::WriteFile(media_ / "notes.txt", "[message]\r\n1100=\"no\"\r\n");
  ASSERT_TRUE(script_.OpenEifFile());
  ASSERT_EQ(script_.ScriptCount(), 2u);
  EXPECT_EQ(fs::path(zel::ToUtf8(script_.ScriptList()[0])).filename(), "nvsetup.eif");
  EXPECT_EQ(script_.ScriptVersion(), 760u);
  script_.MakeDiscriminationTbl();
  const std::vector<std::u16string> os{u".winnt61", u".winnt6x", u".winnt", u""};
  EXPECT_EQ(script_.OsTable(), os);
  script_.MakeLangOptTbl(0x0409);
  EXPECT_EQ(Msg(1000), u"QM-8200 is ready.\r\nEnjoy, printing.");
  EXPECT_EQ(Msg(1001), u"Uninstall complete.");
  EXPECT_EQ(Msg(2000), u"Only here");
  // The second script's variant is chosen without the key: its [message]
  // is never read on this system, so 1004 comes from the settings.
  EXPECT_EQ(Msg(1004), u"Setup cancelled.");
  bool found = true;
  EXPECT_EQ(Msg(2005, &found), u"2005");
  EXPECT_FALSE(found);
}

TEST_F(ScriptFileIfTest, OsTableFollowsTheScriptVersion) {
  struct Case {
    const char* version;
    OsRecord os;
    std::vector<std::u16string> table;
  } cases[] = {
      {"7.60", {2, 6, 2, 9200, 0}, {u".winnt61", u".winnt6x", u".winnt", u""}},
      {"7.00", {2, 6, 1, 7601, 1}, {u".winnt60", u".winnt6x", u".winnt", u""}},
      {"6.00", {2, 6, 1, 7601, 1}, {u".winnt51", u".winnt5x", u".winnt", u""}},
      {"5.00", {2, 6, 1, 7601, 1}, {u".winnt50", u".winnt5x", u".winnt", u""}},
      {"7.60", {1, 4, 10, 0, 0}, {u".windows410", u".windows4x", u".windows", u""}},
  };
  for (const Case& c : cases) {
    zel::test::WriteFile(media_ / "nvsetup.eif", std::string("[setup]\r\neifversion=") + c.version + "\r\n");
    ASSERT_TRUE(script_.OpenEifFile());
    script_.MakeOsOptTbl(&c.os);
    EXPECT_EQ(script_.OsTable(), c.table) << c.version;
  }
}

TEST_F(ScriptFileIfTest, VariantsAndMacrosInEveryEncoding) {
  const std::string first =
      "[setup]\r\neifversion=7.60\r\n"
      "[strings]\r\nMDL=\"QM-8200\"\r\nVENDOR=\"Acme\"\r\nSELF=\"x%SELF%\"\r\n"
      "[strings.0011]\r\nMDL=\"QM-8200J\"\r\n"
      "[kickmodule.winnt61]\r\nother=\"a.exe\"\r\n"
      "[kickmodule.winnt6x]\r\nQM-8200=\"six.exe\"\r\n"
      "[kickmodule.winnt60]\r\nQM-8200=\"vista.exe\"\r\n"
      "[prekickmodule]\r\n%MDL%=\"pre %VENDOR% %OTHER%.exe\"\r\n"
      "[progman]\r\nkeyed=1\r\n,\"first\"\r\n=\"second\"\r\nkey2=2\r\n,\"third\"\r\n";
  const std::string second = "[setup]\r\noemdriver=\"ACME\"\r\n[strings.0411]\r\nMDL=\"J\"\r\n";
  for (Enc enc : kEncodings) {
    WriteScript(media_ / "nvsetup.eif", first, enc);
    WriteScript(media_ / "b.eif", second, enc);
    WriteScript(media_ / "a.eif", "[setup]\r\noemdriver=\"FIRST\"\r\n", enc);
    CScriptFileIF script(&options_, &log_);
    ASSERT_TRUE(script.OpenEifFile());
    // The further scripts in name order.
    ASSERT_EQ(script.ScriptCount(), 3u);
    EXPECT_EQ(fs::path(zel::ToUtf8(script.ScriptList()[1])).filename(), "a.eif");
    EXPECT_EQ(fs::path(zel::ToUtf8(script.ScriptList()[2])).filename(), "b.eif");
    const OsRecord win7{2, 6, 1, 7601, 1};
    script.MakeOsOptTbl(&win7);
    script.MakeLangOptTbl(0x0409);
    // A [setup] key only in a later script.
    std::u16string section = u"setup";
    std::uint16_t index = 99;
    CInfWalk* walk = script.FindBestEifSection(&section, u"oemdriver", &index);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(index, 1u);
    section = u"kickmodule";
    walk = script.FindBestEifSection(&section, u"QM-8200", &index);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(section, u"kickmodule.winnt6x");
    std::u16string value;
    EXPECT_TRUE(script.GetStringFieldEx(walk, &value, 1, u"strings"));
    EXPECT_EQ(value, u"six.exe");
    // A line keyed by the model macro, found by the model name; a macro no
    // section defines stays.
    section = u"prekickmodule";
    walk = script.FindBestEifSection(&section, u"QM-8200", &index);
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(script.GetStringFieldEx(walk, &value, 1, u"strings"));
    EXPECT_EQ(value, u"pre Acme %OTHER%.exe");
    // A macro naming itself grows for a bounded number of passes.
    std::u16string self = u"%SELF%";
    EXPECT_TRUE(script.FindMacroValueEx(&self));
    EXPECT_EQ(self, u"x%SELF%");
    EXPECT_TRUE(script.GetMdlMacro(0, &value));
    EXPECT_EQ(value, u"QM-8200");
    // Japanese: [strings.0011] of the first script, [strings.0411] of the third.
    script.MakeLangOptTbl(0x0411);
    EXPECT_TRUE(script.GetMdlMacro(0, &value));
    EXPECT_EQ(value, u"QM-8200J");
    EXPECT_TRUE(script.GetMdlMacro(2, &value));
    EXPECT_EQ(value, u"J");
    // Lines without a key.
    section = u"progman";
    walk = script.GetEifWalk(0);
    std::vector<std::u16string> unkeyed;
    for (bool more = script.FindFirstNoKeyLine(walk, &section); more; more = script.FindNextNoKeyLine(walk)) {
      unkeyed.emplace_back(walk->CurrentLine());
    }
    EXPECT_EQ(unkeyed, (std::vector<std::u16string>{u",\"first\"", u"=\"second\"", u",\"third\""}));
  }
  // With eifversion 7.00 the 6.1 sections are never read.
  zel::test::WriteFile(media_ / "nvsetup.eif",
                       "[setup]\r\neifversion=7.00\r\n[kickmodule.winnt61]\r\nQM-8200=\"a\"\r\n"
                       "[kickmodule.winnt60]\r\nQM-8200=\"vista\"\r\n");
  CScriptFileIF script(&options_, &log_);
  ASSERT_TRUE(script.OpenEifFile());
  const OsRecord win7{2, 6, 1, 7601, 1};
  script.MakeOsOptTbl(&win7);
  std::u16string section = u"kickmodule";
  ASSERT_NE(script.FindBestEifSection(&section, u"QM-8200", nullptr), nullptr);
  EXPECT_EQ(section, u"kickmodule.winnt60");
}

// A macro naming itself twice doubles at each pass: the expansion stops
// before it outgrows a script's longest string, in every encoding.
TEST_F(ScriptFileIfTest, AMacroThatDoublesItselfStopsAtTheLongestString) {
  const std::string text =
      "[setup]\r\neifversion=7.60\r\n"
      "[strings]\r\nTWICE=\"ab%TWICE%%TWICE%\"\r\n"
      "[prekickmodule]\r\nQM-8200=\"%TWICE%\"\r\n";
  for (Enc enc : kEncodings) {
    WriteScript(media_ / "nvsetup.eif", text, enc);
    CScriptFileIF script(&options_, &log_);
    ASSERT_TRUE(script.OpenEifFile());
    std::u16string section = u"prekickmodule";
    CInfWalk* walk = script.FindBestEifSection(&section, u"QM-8200", nullptr);
    ASSERT_NE(walk, nullptr);
    std::u16string value;
    EXPECT_TRUE(script.GetStringFieldEx(walk, &value, 1, u"strings"));
    // Eight passes give 9 * 2^8 - 2 = 2,302 characters; the ninth would
    // give 4,606 and is refused.
    EXPECT_EQ(value.size(), 2302u);
    EXPECT_EQ(value.substr(0, 4), u"abab");
    EXPECT_NE(value.find(u"%TWICE%"), std::u16string::npos);
  }
}

// A key found through the strings' macros of its value, in the strings'
// order: each next macro is looked for from the last one's name, so a
// duplicate name turns the chain back (B, A, B, ...); such a chain ends as
// not found once it comes round, and a later section's macro is still found.
TEST_F(ScriptFileIfTest, MacroChainsThatComeRoundEnd) {
  zel::test::WriteFile(media_ / "nvsetup.eif",
                       "[setup]\r\neifversion=7.60\r\n"
                       "[strings]\r\nA=\"x\"\r\nB=\"QM-8200\"\r\nA=\"QM-8200\"\r\nC=\"QM-8200\"\r\n"
                       "[none]\r\nother=1\r\n"
                       "[viaa]\r\n%A%=2\r\n"
                       "[viab]\r\n%A%=3\r\n%B%=4\r\n"
                       "[viac]\r\n%C%=5\r\n");
  CScriptFileIF script(&options_, &log_);
  ASSERT_TRUE(script.OpenEifFile());
  const OsRecord win7{2, 6, 1, 7601, 1};
  script.MakeOsOptTbl(&win7);
  script.MakeLangOptTbl(0x0409);
  CInfWalk* walk = script.GetEifWalk(0);
  ASSERT_NE(walk, nullptr);
  const struct {
    const char16_t* section;
    bool found;
    const char16_t* key;
  } cases[] = {
      {u"none", false, u"QM-8200"},
      {u"viaa", true, u"%A%"},
      {u"viab", true, u"%B%"},  // B comes first in the chain
      {u"viac", false, u"QM-8200"},  // C lies past the turn: never reached
  };
  for (const auto& c : cases) {
    std::u16string key = u"QM-8200";
    EXPECT_EQ(script.FindFirstLineEx(walk, c.section, &key, u"strings"), c.found) << zel::ToUtf8(c.section);
    EXPECT_EQ(key, c.key) << zel::ToUtf8(c.section);
  }
}

// The macro a key is found by follows the language of the strings and the
// lines the script holds now: asked again after the language changed, the
// scripts were opened anew or a walker read another file, the answer is
// that of the new strings.
TEST_F(ScriptFileIfTest, MacrosFollowTheLanguageAndTheLinesRead) {
  const std::string english =
      "[setup]\r\neifversion=7.60\r\n"
      "[strings]\r\nA=\"QM-8200\"\r\n[strings.0011]\r\nJ=\"QM-8200\"\r\n"
      "[kick]\r\n%A%=1\r\n%J%=2\r\n%B%=3\r\n";
  const std::string other = "[setup]\r\neifversion=7.60\r\n[strings]\r\nB=\"QM-8200\"\r\n[kick]\r\n%B%=3\r\n";
  zel::test::WriteFile(media_ / "nvsetup.eif", english);
  zel::test::WriteFile(media_ / "other.txt", other);
  CScriptFileIF script(&options_, &log_);
  ASSERT_TRUE(script.OpenEifFile());
  const OsRecord win7{2, 6, 1, 7601, 1};
  script.MakeOsOptTbl(&win7);
  auto key_of = [&](CInfWalk* walk) {
    std::u16string key = u"QM-8200";
    return script.FindFirstLineEx(walk, u"kick", &key, u"strings") ? key : u"";
  };
  const struct {
    std::uint16_t language;
    const char16_t* key;
  } languages[] = {{0x0409, u"%A%"}, {0x0411, u"%J%"}, {0x0409, u"%A%"}};
  for (const auto& l : languages) {
    script.MakeLangOptTbl(l.language);
    EXPECT_EQ(key_of(script.GetEifWalk(0)), l.key) << l.language;
  }
  // The same walker on another file.
  CInfWalk* walk = script.GetEifWalk(0);
  ASSERT_TRUE(walk->OpenW(PathText(media_ / "other.txt").c_str(), 0, 0));
  EXPECT_EQ(key_of(walk), u"%B%");
  // The scripts opened anew.
  ASSERT_TRUE(script.OpenEifFile());
  EXPECT_EQ(key_of(script.GetEifWalk(0)), u"%A%");
}

TEST_F(ScriptFileIfTest, FolderPrefixesOfPaths) {
  options_.windows_folder = PathText(root_.path() / "Windows");
  CmnContext context{&log_, &options_};
  auto dir = [&](int n) {
    std::u16string f;
    EXPECT_TRUE(GetDirIdPath(&f, &context, n)) << n;
    return f;
  };
  std::u16string app_data;
  ASSERT_TRUE(GetSpecialFolderPath(&app_data, 35));
  const std::u16string win = options_.windows_folder;
  struct Case {
    std::u16string in;
    bool ok;
    std::u16string out;
  } cases[] = {
      {u"@@35\\A", true, app_data + u"\\A"},
      {u"\\@@35\\A", true, app_data + u"\\A"},
      {u"0:B", true, win + u"\\B"},
      {u"0:\\B", true, win + u"\\B"},
      {u"@C", true, u"\\C"},
      {u"@\\C", true, u"\\C"},
      {u"\\@0xBFFF\\x.dll", true, dir(52) + u"\\x.dll"},
      {u"\\@0xbfff\\x.dll", false, u"\\@0xbfff\\x.dll"},
      {u"\\@17\\a.inf", true, dir(17) + u"\\a.inf"},
      {u"\\@66000\\a", true, dir(66000) + u"\\a"},
      {u"\\@66001\\a", false, u"\\@66001\\a"},
      {u"\\@0x17\\a", true, dir(23) + u"\\a"},
      {u"@23\\p.icc", true, dir(23) + u"\\p.icc"},
      {u"@99\\p", true, u"\\99\\p"},
      {u"\\@zz\\a", false, u"\\@zz\\a"},
      {u"@@9999\\a", false, u"@@9999\\a"},
      {u"plain\\file", true, u"plain\\file"},
  };
  for (const Case& c : cases) {
    std::u16string path = c.in;
    EXPECT_EQ(script_.ChangeDefinePath(&path), c.ok) << zel::ToUtf8(c.in);
    EXPECT_EQ(path, c.out) << zel::ToUtf8(c.in);
  }
}

// The setup window answers 11068 with the number a started program gets.
zel::ui::LRESULT HandleProc(zel::ui::HWND h, zel::ui::UINT m, zel::ui::WPARAM w, zel::ui::LPARAM l) {
  if (m == 11068) return 4242;
  return zel::ui::DefWindowProcW(h, m, w, l);
}

TEST_F(ScriptFileIfTest, CommandLinesGetTheSetupWindow) {
  zel::ui::WNDCLASSEXW c{};
  c.lpfnWndProc = HandleProc;
  c.lpszClassName = u"SetupHandleWindow";
  zel::ui::RegisterClassExW(&c);
  zel::ui::HWND window = zel::ui::CreateWindowExW(0, u"SetupHandleWindow", u"setup", zel::ui::WS_POPUP, 0, 0, 10,
                                                  10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  options_.main_window = window;
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"tool.exe /W32 /s", u"tool.exe /W32:4242 /s"},
      {u"/W32/W32", u"/W32:4242/W32"},
      {u"tool.exe /w32", u"tool.exe /w32"},
      {u"tool.exe", u"tool.exe"},
  };
  for (const Case& k : cases) {
    std::u16string t = k.in;
    script_.SetW32Handle(&t);
    EXPECT_EQ(t, k.out);
  }
  zel::ui::DestroyWindow(window);
}

}  // namespace
}  // namespace driverwizard
