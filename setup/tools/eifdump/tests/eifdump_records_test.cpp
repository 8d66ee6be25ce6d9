// eifdump records as a program on script sets written for the section
// readers, each script in the walker's four encodings: the records shown,
// with the variant each came from, follow the script rules.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using zel::test::ReadFile;
using zel::test::WriteFile;

// The numeric value appears in failure messages, so "encoding 0" is the ANSI run and "encoding 3"
// the big-endian one.
enum class Enc { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

// The scripts are kept as UTF-8 in this test and turned into the bytes a file in the given
// encoding would hold. The three Unicode forms begin with a byte order mark; the ANSI form has
// none, so its reading depends on the code page.
std::string Encode(const std::string& utf8, Enc enc) {
  const std::u16string wide = zel::ToUtf16(utf8);
  if (enc == Enc::kAnsi) {
    std::string out;
    // A fatal assertion cannot be used in a function that returns a value, so a character missing
    // from code page 932 is reported here and the run goes on.
    EXPECT_TRUE(zel::WideToAnsi(wide, 932, &out));
    return out;
  }
  if (enc == Enc::kUtf8) return "\xEF\xBB\xBF" + utf8;
  std::string out = enc == Enc::kUtf16Be ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : wide) {
    // Each UTF-16 unit is split by hand, independent of the machine's byte order: U+5199 is
    // written as 51 99 big-endian and 99 51 little-endian, matching the mark put in front.
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += enc == Enc::kUtf16Be ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

class EifDumpRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // The system's ANSI code page is Japanese: the ANSI scripts are CP932.
    constexpr std::u16string_view kNls = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
    // These are fatal assertions: if the code page cannot be set, the test body is skipped,
    // because the ANSI scripts would be decoded with some other page.
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kNls), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kNls, u"ACP", zel::RegValue::String(u"932")),
              zel::RegResult::Ok);
  }
  // The data files are read from the source tree as UTF-8 and go through Encode before they are
  // written out for the program.
  static std::string Data(const char* name) {
    return ReadFile(zel::test::SourceDir() / "setup" / "tools" / "eifdump" / "tests" / "data" / name);
  }
  // The output's lines, the machine root shown as "<root>".
  std::vector<std::string> Records(const fs::path& target, std::vector<std::string> args, int* rc) {
    std::vector<std::string> argv{(zel::test::BinDir() / "eifdump").string(), "records", target.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    *rc = zel::RunProcess(argv, &out, std::chrono::seconds(30));
    const std::string root = zel::MachineRoot().string();
    // The search starts over after each replacement and ends because "<root>" does not contain the
    // path. Without it the expected lines would depend on the temporary folder's name. Only the
    // root itself is replaced, so mixed separators such as "<root>/Windows\system32" remain.
    for (std::size_t at; (at = out.find(root)) != std::string::npos;) out.replace(at, root.size(), "<root>");
    std::vector<std::string> lines;
    std::istringstream in(out);
    // Lines are split at the line feed only, and a carriage return stays in place. A value that
    // holds a CR LF therefore becomes two entries, the first ending in "\r", and the expected
    // lists write such values as two neighbouring strings.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Checks that each expected line is present as a whole. Order, repetition and additional lines
  // are not checked, so a case names just the lines it is about. The complete output is joined for
  // the failure message, as a missing line is mostly explained by a similar one.
  void ExpectLines(const std::vector<std::string>& lines, const std::vector<std::string>& expected,
                   const std::string& what) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    for (const auto& e : expected)
      EXPECT_NE(std::find(lines.begin(), lines.end(), e), lines.end()) << what << ": no line\n" << e << "\nin\n" << all;
  }

  // A member is constructed before SetUp runs, so the temporary root is in place when the registry
  // value is written and when the scripts are created.
  zel::test::TempRoot root_;
};

constexpr Enc kEncodings[] = {Enc::kAnsi, Enc::kUtf8, Enc::kUtf16Le, Enc::kUtf16Be};

TEST_F(EifDumpRecords, EveryReaderOnAScriptSet) {
  // Version 6.1 gives the suffixes .winnt61, .winnt6x, .winnt and the empty one, tried from the
  // most to the least specific. Language 0x0409 gives .0409, then .0009 from its primary language
  // in the low ten bits, then the empty one.
  const std::vector<std::string> windows7{"/OSID:2.6.1.7601.1", "/LID:0x0409"};
  // Five argument lists run on one script set. Registry and printer data are expected as bytes:
  // the string "ab" is 97 0 98 0 0 0, UTF-16 little-endian with its terminator and so 6 bytes; the
  // number 15 is 15 0 0 0; and the quoted path of six characters takes 14 bytes with its
  // terminator.
  struct Case {
    // The second element is used to name the case in failure messages, so a case here needs at
    // least two arguments.
    std::vector<std::string> args;
    std::vector<std::string> lines;
  } cases[] = {
      {{"--msg", "1000", "--msg", "2000", "--msg", "2005"},
       {"script 0: nvsetup.eif", "script 1: b.eif", "version: 760", "os: \".winnt61\" \".winnt6x\" \".winnt\" \"\"",
        "language: \".0409\" \".0009\" \"\"",
        "setup.uninstall [setup]: \"NORVO QM\" \"QM Printer Driver\" \"\"C:\\u.exe\" /R\" \"Remove\"",
        // Keys only in the second script.
        "setup.oemdriver [setup]: \"ACME\"", "setup.options [setup]: \"/LOG:1 /NOLA\"",
        "setup.eifversion [setup]: 7.60", "setup.caption [setup]: \"Photo QM-8200\"", "setup.custom: TRUE",
        "setup.copyright: FALSE", "script 0 setup.application [setup]: \"app1\" \"app2\"",
        "script 0 setup.copymode [setup]: 0", "script 0 setup.associateicm [setup]: 1",
        "script 0 setup.infdir [setup]: \"drv\\x64\\qm8200.inf\" file=1", "script 1 setup.application: FALSE",
        // The first script's [message.winnt61] is chosen without the key.
        "message 1000: TRUE \"From two\"", "message 2000: TRUE \"Only 2000\"", "message 2005: FALSE \"2005\""}},
      {{"--model", "QM-8200"},
       {"script 0 prekickmodule: FALSE",
        // [kickmodule.winnt61] lacks the key; the line is keyed %MDL%.
        "script 0 kickmodule [kickmodule.winnt6x]: 1 record(s)", "  flags=1 modules=1",
        "    folder=\"<root>/Windows\\system32\" file=\"tool.exe\" command=\"\"/s\"\" message=(none) app=(none)",
        "script 0 progman [progman]: 2 record(s)",
        "  group=\"Norvo\" base=\"<root>/Users/root/AppData/Roaming/Microsoft/Windows/Start Menu/Programs\" "
        "second=\"second\" shortcuts=0",
        "  group=\"g\" base=\"<root>/ProgramData/Microsoft/Windows/Start Menu/Programs\" second=\"s\" shortcuts=2",
        "    app=\"a1\" target=\"t1\" name=\"n1\" description=\"d1\" icon=\"progman.exe\" index=3",
        "    app=\"a2\" target=(none) name=(none) description=(none) icon=(none) index=0",
        "script 0 setprinterdata [setprinterdata]: 3 record(s)", "  name=\"Val\" type=3 size=3 data=1 16 255",
        "  name=\"Sz\" type=1 size=6 data=97 0 98 0 0 0", "  name=\"Dw\" type=4 size=4 data=15 0 0 0",
        "script 0 driverstore [driverstore]: \"qm.inf\" \"qm2.inf\"",
        // The chosen variant lacks the printer: TRUE, the buffer unchanged.
        "script 0 licenseagreement [licenseagreement.winnt61]: \"(unchanged)\"",
        "script 0 restorevalname: \"SimplePrintDummy\"", "script 1 restorevalname: \"SimplePrintDummy\"",
        "script 0 lcids [lcidstore]: \"0409\" \"0411\" store=\"store\"",
        // HKEY_CLASSES_ROOT, type 2 and an empty value name are skipped.
        "script 0 addregistry [addregistry]: 2 record(s)",
        "  root=0x80000001 subkey=\"Software\\X\" type=3 name=\"B\" size=3 data=1 32 44 timing=1",
        "  root=0x80000002 subkey=\"Software\\Y\" type=1 name=\"S\" size=14 data=34 0 67 0 58 0 92 0 120 0 34 0 0 0 "
        "timing=0",
        "script 0 uninstall.files.ex [uninstall.files.ex]: 2 record(s)",
        "  flags=0x9 profile=\"<root>/ProgramData\\A\" spec=\"*.log\" text=\"a\r", "b\"",
        "  flags=0x4 profile=\"<root>/ProgramData\\B\" spec=\"*.tmp\" text=\"\"",
        "script 0 uninstall.settings [uninstall.settings]: 2 record(s)",
        "  root=0x80000001 keep=1 name=\"N\" subkey=\"Software\\X\" delete=\"\" set=\"\" text=\"\"",
        "  root=0x00000000 keep=0 name=\"M\" subkey=\"Software\\Z\" delete=\"Old\" set=\"New\" text=\"Text\""}},
      {{"--app", "app1", "--model", "QM-8200"},
       {"script 0 setup.app [setup]: \"Photo Tool\" mode=0x26 folder=\"<root>/Program Files\\App\" express=\"ex1\" "
        "registry=\"PhotoTool\" path=\"Path\" preuninstall=\"unins.exe\",\"/q\"",
        "script 0 application(model) [app1]: 1 record(s)", "script 0 application [app1]: 2 record(s)",
        "  source=\"src\" destination=\"\\C\"", "    disk=11 file=\"setup.ini\" rename=\"a.ini\"",
        "    disk=0 file=\"setup.ini\" rename=\"b.ini\"", "  source=\"common\" destination=\"<root>/Windows\\dest\"",
        "    disk=0 file=\"*.*\" rename=\"extra.ini\"", "script 0 keys [app1]: \"QM-8200\"",
        "script 0 condition.fileexist [app1.condition.fileexist]: mode=0x2 \"<root>/ProgramData\\A\" \"\\@zz\\b\"",
        "script 0 copymode [copymode]: 1", "script 0 dependentdrivers [dependentdrivers]: \"QM-8200\" \"QM-8200\"",
        "script 0 express [express]: \"Edits\r", "photos, fast\"", "script 0 singleapp.express [singleapp.express]: \"Alone\"",
        "script 0 disk 11 [disks]: \"Disk B\"", "script 0 disk 1: FALSE"}},
      {{"--app", "app2"},
       {"script 0 setup.app [setup]: \"Second\" mode=0x1 folder=\"<root>/Windows\\B\" express=\"ex2\" registry=\"\" "
        "path=\"\" preuninstall=(none)"}},
      {{"--app", "app3"},
       {"script 0 setup.app [setup]: \"Third\" mode=0x3 folder=\"\\C\" express=\"\" registry=\"\" path=\"\" "
        "preuninstall=(none)"}},
  };
  const std::string one = Data("records.eif"), two = Data("records-b.eif");
  for (Enc enc : kEncodings) {
    const fs::path set = root_.path() / "set";
    // The folder is reused for each encoding and emptied first, so a run sees only scripts written
    // in its own encoding.
    fs::remove_all(set);
    fs::create_directories(set);
    // This script is expected as number 0 although b.eif sorts before it: the numbering puts
    // nvsetup.eif first. The expected lines for "script 0" and "script 1" rest on that.
    WriteFile(set / "nvsetup.eif", Encode(one, enc));
    WriteFile(set / "b.eif", Encode(two, enc));
    for (const Case& c : cases) {
      // The arguments are copied because the cases are used again for the next encoding; appending
      // to the original would make its list grow with each round.
      std::vector<std::string> args = c.args;
      args.insert(args.end(), windows7.begin(), windows7.end());
      int rc = -1;
      const auto lines = Records(set, args, &rc);
      EXPECT_EQ(rc, 0);
      ExpectLines(lines, c.lines, "encoding " + std::to_string(static_cast<int>(enc)) + " " + c.args[1]);
    }
  }
}

TEST_F(EifDumpRecords, LanguageAndVersionVariants) {
  // Each case has a small script of its own. Japanese 0x0411 falls back to .0011, and the section
  // found there is used alone: its MDL wins over the one in [strings]. Under 0x0409 only [strings]
  // matches, so %TITLE%, which it lacks, stays as written. The macro that names itself is filled
  // 32 times, each round adding one x, and then left. A version with three parts is refused and
  // counts as 0.
  struct Case {
    std::string script;
    std::vector<std::string> args;
    std::vector<std::string> lines;
  } cases[] = {
      {"[setup]\r\neifversion=7.60\r\ncaption=\"%TITLE% %MDL%\"\r\n[strings]\r\nMDL=\"QM-8200\"\r\n"
       "[strings.0011]\r\nMDL=\"QM-8200J\"\r\nTITLE=\"写真\"\r\n",
       {"/LID:0x0411"},
       {"language: \".0411\" \".0011\" \"\"", "setup.caption [setup]: \"写真 QM-8200J\""}},
      {"[setup]\r\neifversion=7.60\r\ncaption=\"%TITLE% %MDL%\"\r\n[strings]\r\nMDL=\"QM-8200\"\r\n"
       "[strings.0011]\r\nMDL=\"QM-8200J\"\r\nTITLE=\"写真\"\r\n",
       {"/LID:0x0409"},
       {"setup.caption [setup]: \"%TITLE% QM-8200\""}},
      // [strings.0411] is the only string section consulted: MDL stays.
      {"[setup]\r\ncaption=\"%MDL% %T%\"\r\n[strings]\r\nMDL=\"QM-8200\"\r\n[strings.0411]\r\nT=\"J\"\r\n",
       {"/LID:0x0411"},
       {"setup.caption [setup]: \"%MDL% J\""}},
      // Version 7.00 caps Windows 7 at 6.0.
      {"[setup]\r\neifversion=7.00\r\n[kickmodule.winnt61]\r\nQM-8200=1,\",a.exe\"\r\n"
       "[kickmodule.winnt60]\r\nQM-8200=2,\",b.exe\"\r\n",
       {"--model", "QM-8200", "/OSID:2.6.1.7601.1"},
       {"os: \".winnt60\" \".winnt6x\" \".winnt\" \"\"", "script 0 kickmodule [kickmodule.winnt60]: 1 record(s)",
        "  flags=2 modules=1"}},
      // A macro naming itself stops growing.
      {"[setup]\r\ncaption=\"%SELF%\"\r\n[strings]\r\nSELF=\"x%SELF%\"\r\n",
       {},
       {"setup.caption [setup]: \"" + std::string(32, 'x') + "%SELF%\""}},
      {"[setup]\r\neifversion=7.6.1\r\nassociateicm=yes\r\n",
       {},
       {"setup.eifversion: FALSE", "version: 0", "script 0 setup.associateicm: FALSE"}},
  };
  for (Enc enc : kEncodings) {
    for (const Case& c : cases) {
      // The target is a file and not a folder here, so the program is told which script to open.
      // The same file is overwritten for each case.
      const fs::path script = root_.path() / "one.eif";
      WriteFile(script, Encode(c.script, enc));
      int rc = -1;
      const auto lines = Records(script, c.args, &rc);
      EXPECT_EQ(rc, 0);
      ExpectLines(lines, c.lines, "encoding " + std::to_string(static_cast<int>(enc)));
    }
  }
}

// Only the exit status is looked at. A path that does not exist gives 1, the status for a script
// that cannot be opened.
TEST_F(EifDumpRecords, BadArguments) {
  int rc = -1;
  Records(root_.path() / "none.eif", {}, &rc);
  EXPECT_EQ(rc, 1);
  // The script itself is valid, so the status 2 can come only from the unknown option. Arguments
  // are parsed before the script is opened.
  WriteFile(root_.path() / "a.eif", "[setup]\r\n");
  Records(root_.path() / "a.eif", {"--bogus"}, &rc);
  EXPECT_EQ(rc, 2);
}

}  // namespace
