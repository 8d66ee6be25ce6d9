/*
 * Runs the registry API and the zelreg program against hive files kept under a temporary root, so
 * each test starts from an empty registry. Tests create a key first, then set values and read them
 * back through the same calls. Several go behind the API and rewrite HKLM.reg itself, to prove
 * that reads follow the file and that a damaged file is refused unchanged. The last two add
 * threads and zelreg processes, which share no state with the test other than the hive files.
 */
#include "platform/registry.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/root.h"
#include "testsupport/settle_period.h"
#include "testsupport/temp_root.h"

using namespace zel;
using zel::test::TempRoot;

namespace {

// Four levels deep, so creating it also has to create its parents.
constexpr std::u16string_view kKey = u"Software\\Norvo\\Norvo QM-8200\\Installer";

// Writes every value before reading any back, so a write that disturbs an earlier value is noticed
// as well as one that stores wrongly.
TEST(Registry, TypedValuesRoundTrip) {
  TempRoot root;
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, kKey), RegResult::Ok);
  // The set leans on edge cases: text with a tab, a percent sign and non-ASCII letters, data of
  // zero length, the largest 32-bit number, bytes such as 0 and newline, and the unnamed default
  // value.
  const std::vector<std::pair<std::u16string, RegValue>> values = {
      {u"Text", RegValue::String(u"D:\\ Ünïcode ドライブ\ttab%")},
      {u"Empty", RegValue::String(u"")},
      {u"Count", RegValue::DWord(0xFFFFFFFFu)},
      {u"Big", RegValue::QWord(0x1234567890ABCDEFull)},
      {u"Blob", RegValue::Binary({0, 1, 0xFE, 0xFF, '\n'})},
      {u"NoBytes", RegValue::Binary({})},
      {u"List", RegValue::MultiString({u"one", u"", u"zwei\nlines", u"三"})},
      {u"", RegValue::String(u"default value")},
  };
  for (const auto& [name, v] : values)
    ASSERT_EQ(RegSetValue(RegHive::LocalMachine, kKey, name, v), RegResult::Ok);
  for (const auto& [name, v] : values) {
    RegValue got;
    ASSERT_EQ(RegGetValue(RegHive::LocalMachine, kKey, name, &got), RegResult::Ok);
    EXPECT_EQ(got, v);
  }
  RegValue v;
  RegGetValue(RegHive::LocalMachine, kKey, u"Text", &v);
  // The data is UTF-16 with its terminator, so its size is the character count plus one, times two
  // bytes.
  EXPECT_EQ(v.data.size(), (std::u16string(u"D:\\ Ünïcode ドライブ\ttab%").size() + 1) * 2)
      << "strings keep their terminator";
  EXPECT_EQ(*v.AsString(), u"D:\\ Ünïcode ドライブ\ttab%");
  RegGetValue(RegHive::LocalMachine, kKey, u"List", &v);
  // Four strings went in and three come out: the accessor drops the empty one, although the stored
  // value compared equal above.
  EXPECT_EQ(*v.AsMultiString(), (std::vector<std::u16string>{u"one", u"zwei\nlines", u"三"}));
  // v still holds the list here. An accessor for another type returns an empty optional instead of
  // converting.
  EXPECT_FALSE(v.AsString().has_value());
  RegGetValue(RegHive::LocalMachine, kKey, u"Big", &v);
  EXPECT_EQ(*v.AsQWord(), 0x1234567890ABCDEFull);
  // A 64-bit value is not narrowed to 32 bits either.
  EXPECT_FALSE(v.AsDWord().has_value());
}

TEST(Registry, NamesIgnoreCaseAndKeepTheirSpelling) {
  TempRoot root;
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, u"Software\\Norvo\\Norvo QM-8200"), RegResult::Ok);
  // The parents exist in another spelling, so this must find them and add only Installer. A
  // case-sensitive lookup would create a second branch, which the listings below would show.
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, u"SOFTWARE\\NORVO\\NORVO QM-8200\\Installer"),
            RegResult::Ok);
  ASSERT_EQ(RegSetValue(RegHive::LocalMachine, u"software\\norvo\\norvo qm-8200\\installer",
                        u"WorkDrive", RegValue::String(u"/a/")),
            RegResult::Ok);
  // Overwrites the value set just before, because the names differ only in case. The data becomes
  // /b/ while the name keeps its first spelling.
  ASSERT_EQ(RegSetValue(RegHive::LocalMachine, kKey, u"WORKDRIVE", RegValue::String(u"/b/")),
            RegResult::Ok);
  RegValue v;
  // Leading, doubled and trailing backslashes make no difference to a path.
  ASSERT_EQ(RegGetValue(RegHive::LocalMachine, u"\\SOFTWARE\\norvo\\\\Norvo QM-8200\\INSTALLER\\",
                        u"workdrive", &v),
            RegResult::Ok);
  EXPECT_EQ(*v.AsString(), u"/b/");

  std::vector<std::u16string> names;
  ASSERT_EQ(RegListSubKeys(RegHive::LocalMachine, u"software\\norvo", &names), RegResult::Ok);
  EXPECT_EQ(names, std::vector<std::u16string>{u"Norvo QM-8200"});
  // names still holds the previous result, so the comparison also shows that a listing replaces
  // the vector's contents instead of adding to them.
  ASSERT_EQ(RegListSubKeys(RegHive::LocalMachine, u"Software\\Norvo\\Norvo QM-8200", &names),
            RegResult::Ok);
  EXPECT_EQ(names, std::vector<std::u16string>{u"Installer"});
  ASSERT_EQ(RegListValues(RegHive::LocalMachine, kKey, &names), RegResult::Ok);
  EXPECT_EQ(names, std::vector<std::u16string>{u"WorkDrive"});
}

TEST(Registry, MissingKeysAndValuesAreToldApart) {
  TempRoot root;
  RegValue v;
  // A missing key is reported as NoKey even though the value is missing too. NoValue, further
  // down, needs an existing key.
  EXPECT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"X", &v), RegResult::NoKey);
  EXPECT_FALSE(RegKeyExists(RegHive::LocalMachine, kKey));
  EXPECT_EQ(RegSetValue(RegHive::LocalMachine, kKey, u"X", RegValue::DWord(1)), RegResult::NoKey)
      << "values are set on keys that exist";
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, kKey), RegResult::Ok);
  // An intermediate key made on the way to kKey exists in its own right.
  EXPECT_TRUE(RegKeyExists(RegHive::LocalMachine, u"Software\\Norvo"));
  EXPECT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"X", &v), RegResult::NoValue);
  EXPECT_EQ(RegDeleteValue(RegHive::LocalMachine, kKey, u"X"), RegResult::NoValue);
  EXPECT_EQ(RegGetValue(RegHive::CurrentUser, kKey, u"X", &v), RegResult::NoKey)
      << "the hives are separate";
}

TEST(Registry, DeletingAKeyTakesItsSubtree) {
  TempRoot root;
  ASSERT_EQ(RegCreateKey(RegHive::CurrentUser, u"A\\B\\C"), RegResult::Ok);
  // A\BB begins with the same characters as A\B, so a subtree match on plain text without the
  // separator would delete it too.
  ASSERT_EQ(RegCreateKey(RegHive::CurrentUser, u"A\\BB"), RegResult::Ok);
  ASSERT_EQ(RegSetValue(RegHive::CurrentUser, u"A\\B\\C", u"v", RegValue::DWord(3)), RegResult::Ok);
  // The lower-case path must reach the key and everything below it.
  ASSERT_EQ(RegDeleteKey(RegHive::CurrentUser, u"a\\b"), RegResult::Ok);
  EXPECT_FALSE(RegKeyExists(RegHive::CurrentUser, u"A\\B\\C"));
  EXPECT_FALSE(RegKeyExists(RegHive::CurrentUser, u"A\\B"));
  EXPECT_TRUE(RegKeyExists(RegHive::CurrentUser, u"A\\BB")) << "a sibling with a longer name stays";
  EXPECT_EQ(RegDeleteKey(RegHive::CurrentUser, u"A\\B"), RegResult::NoKey);
  // The empty path stands for the hive itself, which cannot be deleted.
  EXPECT_EQ(RegDeleteKey(RegHive::CurrentUser, u""), RegResult::Failed);
}

// Appends one bad line at a time to a good hive. The lines hold an unknown type, numbers one past
// their range (4294967296 is 2^32, 18446744073709551616 is 2^64), and signs or blanks that lenient
// number parsers accept, also inside percent escapes.
TEST(Registry, DamagedHiveIsRefusedAndLeftAlone) {
  for (const char* line : {"V\tName\tnot-a-type\t1", "V\tName\tdword\t4294967296", "V\tName\tdword\t+1",
                           "V\tName\tqword\t-0", "V\tName\tqword\t18446744073709551616",
                           "V\tName\tbinary\t-1", "V\tName\tbinary\t+f", "V\tName\tbinary\t 1",
                           "V\tName\tsz\tA%-1", "V\tName\tsz\tA% f", "V\tNa%+fme\tsz\tA"}) {
    SCOPED_TRACE(line);
    // Declared inside the loop so that each bad line meets a fresh hive.
    TempRoot root;
    ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, kKey), RegResult::Ok);
    auto file = RegistryFolder() / "HKLM.reg";
    // The key's own entry comes last in the file, so an appended value line belongs to kKey.
    std::string damaged = zel::test::ReadFile(file) + line + "\n";
    zel::test::WriteFile(file, damaged);
    RegValue v;
    // Failed, not NoValue: one bad line makes the whole hive unreadable, and the caller can tell
    // that from an absent value.
    EXPECT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"Name", &v), RegResult::Failed);
    EXPECT_EQ(RegSetValue(RegHive::LocalMachine, kKey, u"Other", RegValue::DWord(1)),
              RegResult::Failed);
    EXPECT_EQ(zel::test::ReadFile(file), damaged) << "a writer never replaces what it cannot read";
  }
  // The same values well formed are read.
  TempRoot root;
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, kKey), RegResult::Ok);
  auto file = RegistryFolder() / "HKLM.reg";
  // The accepted side of the same limits: 4294967295 is the largest dword, hex digits may be of
  // either case, and %2f decodes to a slash.
  zel::test::WriteFile(file, zel::test::ReadFile(file) +
                                 "V\tD\tdword\t4294967295\nV\tB\tbinary\t0aFf\nV\tS\tsz\tA%2fB\n");
  RegValue v;
  ASSERT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"D", &v), RegResult::Ok);
  EXPECT_EQ(v.AsDWord(), 4294967295u);
  ASSERT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"B", &v), RegResult::Ok);
  EXPECT_EQ(v.data, (std::vector<std::uint8_t>{0x0a, 0xff}));
  ASSERT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"S", &v), RegResult::Ok);
  EXPECT_EQ(*v.AsString(), u"A/B");
}

// The hive file with N = 1 as written, and the same bytes with N = 2.
void HiveOfNOneAndTwo(const std::filesystem::path& file, std::string* one, std::string* two) {
  // A failed ASSERT leaves only this helper, not the test, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, kKey), RegResult::Ok);
  ASSERT_EQ(RegSetValue(RegHive::LocalMachine, kKey, u"N", RegValue::DWord(1)), RegResult::Ok);
  *one = zel::test::ReadFile(file);
  *two = *one;
  // The match starts at the d of dword. Five letters and a tab put the digit at offset 6, and
  // replacing that one byte keeps the file size unchanged.
  const auto at = two->find("dword\t1");
  ASSERT_NE(at, std::string::npos);
  (*two)[at + 6] = '2';
}

// Every read answers from the hive as it is now: a change of the same size
// made behind the API's back, between reads, is seen at once, and so is a
// return to the bytes read before.
TEST(Registry, ReadsFollowEveryChangeOfTheFile) {
  TempRoot root;
  const auto file = RegistryFolder() / "HKLM.reg";
  std::string one, two;
  ASSERT_NO_FATAL_FAILURE(HiveOfNOneAndTwo(file, &one, &two));
  RegValue v;
  // Repeating the pair makes the file return to bytes that were already read in an earlier round.
  for (int round = 0; round < 3; ++round) {
    for (const auto& [bytes, expected] : {std::pair<const std::string*, unsigned>{&one, 1u}, {&two, 2u}}) {
      zel::test::WriteFile(file, *bytes);
      // The second read finds the file unchanged since the first, so both a fresh parse and a
      // repeated read are checked.
      for (int read = 0; read < 2; ++read) {
        ASSERT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"N", &v), RegResult::Ok);
        EXPECT_EQ(v.AsDWord(), expected);
      }
    }
  }
  // Another root's hive with the same bytes reads alike; a removed one is empty.
  {
    // While this root lives, RegistryFolder points into it. The variable file was computed earlier
    // and still names the outer root's hive.
    TempRoot other;
    EXPECT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"N", &v), RegResult::NoKey);
    ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, kKey), RegResult::Ok);
    zel::test::WriteFile(RegistryFolder() / "HKLM.reg", two);
    ASSERT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"N", &v), RegResult::Ok);
    EXPECT_EQ(v.AsDWord(), 2u);
  }
  std::filesystem::remove(file);
  // A missing hive file counts as an empty hive, so the answer is NoKey and not Failed.
  EXPECT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"N", &v), RegResult::NoKey);
}

// A hive left alone for a while is answered from what was parsed of it;
// a change behind the API's back (same size, or the file replaced or
// removed) is still seen at the next read.
TEST(Registry, ReadsOfASettledHiveFollowAChangeOfTheFile) {
  TempRoot root;
  const auto file = RegistryFolder() / "HKLM.reg";
  std::string one, two;
  ASSERT_NO_FATAL_FAILURE(HiveOfNOneAndTwo(file, &one, &two));
  // Stays in scope for the whole test, because Past() gives the time to sleep before a hive counts
  // as settled.
  const zel::test::ShortSettle settle;
  RegValue v;
  // The file starts out with N = 1, so the version with 2 is written first. Otherwise the first
  // write would change nothing.
  for (const auto& [bytes, expected] : {std::pair<const std::string*, unsigned>{&two, 2u}, {&one, 1u}}) {
    std::this_thread::sleep_for(settle.Past());
    for (int read = 0; read < 2; ++read) {
      ASSERT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"N", &v), RegResult::Ok);
      // These reads come before the write, so they still see the other number: 1 when 2 is about
      // to be written, and 2 when 1 is.
      EXPECT_EQ(v.AsDWord(), expected == 2u ? 1u : 2u);
    }
    zel::test::WriteFile(file, *bytes);
    ASSERT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"N", &v), RegResult::Ok);
    EXPECT_EQ(v.AsDWord(), expected);
  }
  // Lets the hive settle and reads it once more, so that the removal happens while a parsed copy
  // may be in use.
  std::this_thread::sleep_for(settle.Past());
  ASSERT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"N", &v), RegResult::Ok);
  std::filesystem::remove(file);
  EXPECT_EQ(RegGetValue(RegHive::LocalMachine, kKey, u"N", &v), RegResult::NoKey);
}

TEST(Registry, ConcurrentWritersLoseNothing) {
  TempRoot root;
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, kKey), RegResult::Ok);
  // Threads of this process and separate processes write different values.
  std::vector<std::thread> threads;
  // Thread t writes the names T, a letter and a digit, from Ta0 to Td9. No two writers share a
  // name, so a missing one can only be a lost update.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 10; ++i) {
        std::u16string name = u"T" + std::u16string(1, static_cast<char16_t>(u'a' + t)) +
                              std::u16string(1, static_cast<char16_t>(u'0' + i));
        // The result is not checked here. A failed write shows up in the count at the end.
        RegSetValue(RegHive::LocalMachine, kKey, name, RegValue::DWord(static_cast<std::uint32_t>(i)));
      }
    });
  }
  std::vector<pid_t> children;
  for (int p = 0; p < 4; ++p) {
    std::vector<std::string> argv = {(zel::test::BinDir() / "zelreg").string(), "set-strings", "HKLM",
                                     "Software\\Norvo\\Norvo QM-8200\\Installer"};
    // Process p adds P00=x to P04=x for p = 0, and so on up to P34=x, five values in one command.
    for (int i = 0; i < 5; ++i) argv.push_back("P" + std::to_string(p) + std::to_string(i) + "=x");
    children.push_back(SpawnProcess(argv));
  }
  for (auto& th : threads) th.join();
  for (pid_t c : children) EXPECT_EQ(WaitProcess(c, std::chrono::seconds(30)), 0);
  std::vector<std::u16string> names;
  ASSERT_EQ(RegListValues(RegHive::LocalMachine, kKey, &names), RegResult::Ok);
  // 40 values from the threads and 20 from the processes make 60. A writer that saved a hive read
  // before another's update would leave fewer.
  EXPECT_EQ(names.size(), 4u * 10u + 4u * 5u);
}

TEST(Zelreg, ABatchRunsItsLinesInOneProcessAndStopsAtTheFirstFailure) {
  TempRoot root;
  const std::string zelreg = (zel::test::BinDir() / "zelreg").string();
  SpawnOptions in;
  // Fields are separated by tabs. Only the first equals sign splits name from data, so One becomes
  // "a b=c", and the carriage return before the newline is not part of Two, which stays empty.
  in.stdin_data = std::string("set-strings\tHKLM\tSoftware\\A\tOne=a b=c\tTwo=\r\n") +
                  "\n"  // blank lines are passed over
                  "set\tHKCU\tSoftware\\B\tN\tdword\t7\n"
                  "create\tHKLM\tSOFTWARE\\WOW6432Node\n";
  ASSERT_EQ(RunProcess({zelreg, "batch"}, nullptr, std::chrono::seconds(30), in), 0);
  RegValue v;
  ASSERT_EQ(RegGetValue(RegHive::LocalMachine, u"Software\\A", u"One", &v), RegResult::Ok);
  EXPECT_EQ(*v.AsString(), u"a b=c");
  ASSERT_EQ(RegGetValue(RegHive::LocalMachine, u"Software\\A", u"Two", &v), RegResult::Ok);
  EXPECT_EQ(*v.AsString(), u"");
  ASSERT_EQ(RegGetValue(RegHive::CurrentUser, u"Software\\B", u"N", &v), RegResult::Ok);
  EXPECT_EQ(*v.AsDWord(), 7u);
  std::vector<std::u16string> names;
  // A key that was created without values lists as Ok, not as NoKey.
  EXPECT_EQ(RegListValues(RegHive::LocalMachine, u"SOFTWARE\\WOW6432Node", &names), RegResult::Ok);

  // A bad line ends the batch with its code; the lines after it are not run.
  in.stdin_data = std::string("set\tHKLM\tSoftware\\C\tX\tdword\tseven\n") +
                  "set-strings\tHKLM\tSoftware\\C\tY=1\n";
  // Exit code 2 reports a line that cannot be understood, here a dword that is not a number.
  EXPECT_EQ(RunProcess({zelreg, "batch"}, nullptr, std::chrono::seconds(30), in), 2);
  // NoKey proves more than a missing Y: neither the bad line nor the one after it created the key.
  EXPECT_EQ(RegGetValue(RegHive::LocalMachine, u"Software\\C", u"Y", &v), RegResult::NoKey);
  in.stdin_data = std::string("get\tHKLM\tSoftware\\A\tMissing\nget\tHKLM\tSoftware\\A\tOne\n");
  std::string out;
  // Exit code 1 reports a value that was not found. The second get would have succeeded, so the
  // empty output shows that it was never run.
  EXPECT_EQ(RunProcess({zelreg, "batch"}, &out, std::chrono::seconds(30), in), 1);
  EXPECT_EQ(out, "");
}

}  // namespace
