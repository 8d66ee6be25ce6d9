/*
 * Checks the ini file class through the file on disk, which is the only link between its writers
 * and readers. An object is first bound to a path and a mode, then used to write or to read typed
 * values; a call that does not fit the mode gets -1000. A writer ends with Close, which sets End
 * in section FileInfo, and a reader bound with ZEL_FILE_OPTION_WAIT_END polls for that mark. Two
 * tests start a helper program, so that several processes work on one file, and tests that wait
 * shorten the polling through ShortEndWait where they can.
 */
#include "common/file_utility.h"

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/tests/end_wait.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using zel::test::Child;
using zel::test::ReadFile;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }
// The helper's first argument chooses its work: "finish" for a whole file with its mark, "keys"
// for a run of numbered keys.
std::string Writer() { return (zel::test::BinDir() / "ini_test_writer").string(); }

TEST(FileUtility, ModesGuardReadsAndWrites) {
  zel::test::TempRoot root;
  auto path = U(root.path() / "a.ini");
  char16_t buf[16];
  int v = 0;
  CZELFileUtility unbound;
  // An object without a path refuses both directions with the same code as one in the wrong mode.
  EXPECT_EQ(unbound.WriteInt(u"S", u"K", 1), -1000);
  EXPECT_EQ(unbound.GetInt(u"S", u"K", 0, v), -1000);

  CZELFileUtility w(path.c_str(), ZEL_FILE_WRITEMODE, 0);
  EXPECT_EQ(w.GetString(u"S", u"K", u"", buf, 16), -1000);
  CZELFileUtility r(path.c_str(), ZEL_FILE_READMODE, 0);
  EXPECT_EQ(r.WriteInt(u"S", u"K", 1), -1000);
  CZELFileUtility bad;
  // 7 is not a known mode. The failed call leaves the object unbound, so the write below gets
  // -1000, not -1004.
  EXPECT_EQ(bad.ZEL_SetFilePath(path.c_str(), 7, 0), -1004);
  EXPECT_EQ(bad.WriteInt(u"S", u"K", 1), -1000);
}

TEST(FileUtility, WriteModeCreatesFoldersAndByteOrderMark) {
  zel::test::TempRoot root;
  // Neither x nor y exists yet. Binding in write mode creates both, and a file of just the two
  // mark bytes, before any key is written.
  fs::path file = root.path() / "x" / "y" / "z.ini";
  CZELFileUtility w;
  ASSERT_EQ(w.ZEL_SetFilePath(U(file).c_str(), ZEL_FILE_WRITEMODE, 0), 0);
  EXPECT_EQ(ReadFile(file), std::string("\xFF\xFE"));
  ASSERT_EQ(w.WriteInt(u"S", u"K", 5), 0);
  // Existing file and no option: unchanged; with the option: emptied.
  CZELFileUtility again;
  ASSERT_EQ(again.ZEL_SetFilePath(U(file).c_str(), ZEL_FILE_WRITEMODE, 0), 0);
  // More than two bytes means that the key written above survived the second binding.
  EXPECT_GT(ReadFile(file).size(), 2u);
  ASSERT_EQ(again.ZEL_SetFilePath(U(file).c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW), 0);
  EXPECT_EQ(ReadFile(file), std::string("\xFF\xFE"));
}

TEST(FileUtility, TypedValuesRoundTrip) {
  zel::test::TempRoot root;
  auto path = U(root.path() / "t.ini");
  CZELFileUtility f;
  ASSERT_EQ(f.ZEL_SetFilePath(path.c_str(), ZEL_FILE_WRITEMODE, 0), 0);
  ASSERT_EQ(f.WriteString(u"Sec", u"Name", u"Fotoabzüge 写真"), 0);
  ASSERT_EQ(f.WriteInt(u"Sec", u"Count", -17), 0);
  ASSERT_EQ(f.WriteBool(u"Sec", u"Flag", true), 0);
  ASSERT_EQ(f.WriteInt64(u"Sec", u"Big", -1), 0);
  ASSERT_EQ(f.WriteString(u"Sec", u"Mixed", u"12abc"), 0);
  ASSERT_EQ(f.WriteString(u"Sec", u"Word", u"abc"), 0);
  std::string raw = ReadFile(root.path() / "t.ini");
  // WriteInt64 stores hexadecimal, so -1 starts with 0xff, which is 30 00 78 00 66 00 66 00 on
  // disk. The length 8 is given because the string would otherwise end at its first zero byte.
  EXPECT_NE(raw.find(std::string("0\0x\0f\0f\0", 8)), std::string::npos);

  CZELFileUtility r(path.c_str(), ZEL_FILE_READMODE, 0);
  char16_t text[64];
  ASSERT_EQ(r.GetString(u"SEC", u"name", u"", text, 64), 0);  // names without case
  EXPECT_EQ(std::u16string(text), u"Fotoabzüge 写真");
  int i = 0;
  struct IntCase { const char16_t* key; int want; };
  // Leading digits count, so 12abc reads as 12. Word has no digits and gives 0, while Missing
  // gives the default, which is also 0 here; the call after the loop uses 9 to tell the two apart.
  for (auto c : {IntCase{u"Count", -17}, IntCase{u"Mixed", 12}, IntCase{u"Word", 0}, IntCase{u"Missing", 0}}) {
    EXPECT_EQ(r.GetInt(u"Sec", c.key, 0, i), 0);
    EXPECT_EQ(i, c.want);
  }
  EXPECT_EQ(r.GetInt(u"Sec", u"Missing", 9, i), 0);
  EXPECT_EQ(i, 9);
  bool b = false;
  EXPECT_EQ(r.GetBool(u"Sec", u"Flag", false, b), 0);
  EXPECT_TRUE(b);
  long long big = 0;
  EXPECT_EQ(r.GetInt64(u"Sec", u"Big", 0, big), 0);
  EXPECT_EQ(big, -1);
  EXPECT_EQ(r.GetInt64(u"Sec", u"Missing", 77, big), 0);
  EXPECT_EQ(big, 77);
  // The size includes the terminator, so 4 leaves room for three characters. Cutting is not an
  // error, but a null buffer is.
  EXPECT_EQ(r.GetString(u"Sec", u"Name", u"", text, 4), 0);  // cut to the buffer
  EXPECT_EQ(std::u16string(text), u"Fot");
  EXPECT_EQ(r.GetString(u"Sec", u"Name", u"", nullptr, 4), -1004);
}

// Numbers beyond the field's range read as its nearest limit, never wrapped.
TEST(FileUtility, OutOfRangeNumbersSaturate) {
  zel::test::TempRoot root;
  auto path = U(root.path() / "n.ini");
  CZELFileUtility w(path.c_str(), ZEL_FILE_WRITEMODE, 0);
  struct IntCase {
    const char16_t* text;
    int want;
  };
  // The values lie just past each limit, on the lower limit, and far beyond 64 bits: 2147483648 is
  // one too many and reads as 2147483647. The minimum is written as a subtraction because the
  // literal 2147483648 does not fit an int.
  const IntCase ints[] = {
      {u"-2147483649", -2147483647 - 1}, {u"2147483648", 2147483647},  {u"9999999999", 2147483647},
      {u"-99999999999999999999999", -2147483647 - 1}, {u"-2147483648", -2147483647 - 1}, {u" 7", 7},
  };
  struct Int64Case {
    const char16_t* text;
    long long want;
  };
  // Hexadecimal is taken as a bit pattern: sixteen f digits give -1, but one digit more overflows
  // and stops at the maximum. Decimal follows its value, so 18446744073709551615, the same 64 bits
  // as -1, reads as the maximum. A leading zero means octal, so 010 is 8.
  const Int64Case int64s[] = {
      {u"0xffffffffffffffff", -1},  // the pattern WriteInt64 writes
      {u"0x8000000000000000", -9223372036854775807LL - 1},
      {u"0x1ffffffffffffffff", 9223372036854775807LL},
      {u"9223372036854775808", 9223372036854775807LL},
      {u"18446744073709551615", 9223372036854775807LL},
      {u"-9223372036854775809", -9223372036854775807LL - 1},
      {u"4102444800", 4102444800LL},
      {u"010", 8},
      {u"-5", -5},
  };
  // The row number makes the key, so the reading loops find each text again by the same index.
  auto key = [](std::size_t i) { return zel::ToUtf16("K" + std::to_string(i)); };
  for (std::size_t i = 0; i < std::size(ints); ++i)
    ASSERT_EQ(w.WriteString(u"Int", key(i).c_str(), ints[i].text), 0);
  for (std::size_t i = 0; i < std::size(int64s); ++i)
    ASSERT_EQ(w.WriteString(u"Int64", key(i).c_str(), int64s[i].text), 0);
  CZELFileUtility r(path.c_str(), ZEL_FILE_READMODE, 0);
  for (std::size_t i = 0; i < std::size(ints); ++i) {
    int v = 0;
    EXPECT_EQ(r.GetInt(u"Int", key(i).c_str(), 0, v), 0);
    EXPECT_EQ(v, ints[i].want) << zel::ToUtf8(ints[i].text);
  }
  for (std::size_t i = 0; i < std::size(int64s); ++i) {
    long long v = 0;
    EXPECT_EQ(r.GetInt64(u"Int64", key(i).c_str(), 0, v), 0);
    EXPECT_EQ(v, int64s[i].want) << zel::ToUtf8(int64s[i].text);
  }
}

TEST(FileUtility, TextsALineCannotHoldAreRefused) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "l.ini";
  auto path = U(file);
  CZELFileUtility w(path.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
  ASSERT_EQ(w.WriteString(u"S", u"K", u"kept"), 0);
  // The whole file is kept for comparison, so even a partly written refused text would be noticed.
  const std::string before = ReadFile(file);
  struct Case {
    std::u16string section, key, value;
  };
  // Written as it stands, the fourth value would add a FileInfo section with End=1, and an
  // unfinished file would look complete. Section and key names could do the same, so they are
  // refused too.
  const Case cases[] = {
      {u"S", u"K", u"a\nb"},
      {u"S", u"K", u"a\r\nb"},
      {u"S", u"K", u"a\rb"},
      {u"S", u"K", u"x\r\n[FileInfo]\r\nEnd=1"},
      {u"S", u"K\nEnd", u"1"},
      {u"S\r\n[FileInfo]", u"End", u"1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.section + u"/" + c.key + u"=" + c.value));
    // The close-after flag must not write the mark after a refused write.
    EXPECT_EQ(w.WriteString(c.section.c_str(), c.key.c_str(), c.value.c_str(), 1), -1004);
    EXPECT_EQ(ReadFile(file), before);
  }
  CZELFileUtility r(path.c_str(), ZEL_FILE_READMODE, 0);
  char16_t text[16];
  ASSERT_EQ(r.GetString(u"S", u"K", u"", text, 16), 0);
  EXPECT_EQ(std::u16string(text), u"kept");
  // Starts true, so the false below shows that the read ran and found no mark.
  bool end = true;
  ASSERT_EQ(r.GetBool(u"FileInfo", u"End", false, end), 0);
  EXPECT_FALSE(end);
}

TEST(FileUtility, CloseWritesTheMarkAndReaderWaitsForIt) {
  // Limits the wait to 20 looks, 0.2 seconds at 10 ms each. As the first object declared it is
  // destroyed last, after the readers and writers.
  const ShortEndWait given;
  zel::test::TempRoot root;
  fs::path file = root.path() / "p.ini";
  auto path = U(file);
  CZELFileUtility w(path.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
  ASSERT_EQ(w.WriteInt(u"S", u"K", 1), 0);
  ASSERT_EQ(w.Close(), 0);
  CZELFileUtility r;
  EXPECT_EQ(r.ZEL_SetFilePath(path.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_WAIT_END), 0);
  // A reader-only object cannot write the mark of an unfinished file.
  fs::path other = root.path() / "q.ini";
  // A file with only its byte-order mark stands for one whose writer has not finished.
  zel::test::WriteFile(other, "\xFF\xFE");
  CZELFileUtility ro(U(other).c_str(), ZEL_FILE_READMODE, 0);
  EXPECT_EQ(ro.Close(), -1002);
}

TEST(FileUtility, ReaderInAnotherProcessSeesTheWritersEnd) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "order" / "prod.pdct";
  Child writer({Writer(), "finish", file.string(), "800"});
  // Wait until the file exists, then wait for its mark.
  for (int i = 0; i < 200 && !fs::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop above gives the child up to 200 x 10 ms = 2 s to create the file. The reader then
  // waits with the normal number of looks, as another process may be slow to finish.
  CZELFileUtility r;
  EXPECT_EQ(r.ZEL_SetFilePath(U(file).c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_WAIT_END), 0);
  char16_t name[16];
  EXPECT_EQ(r.GetString(u"ProductInfo", u"Name", u"", name, 16), 0);
  EXPECT_EQ(std::u16string(name), u"order");
  EXPECT_EQ(writer.Wait(), 0);
}

// The reader looks for the mark 500 times 10 ms apart, unless given another
// count: a file without it is refused after those looks, and a mark
// written while it looks is found.
TEST(FileUtility, ReaderGivesUpAfterFiveSeconds) {
  // Must come before ShortEndWait, which changes the value that EndPolls returns.
  EXPECT_EQ(CZELFileUtility::EndPolls(), CZELFileUtility::kEndPolls);
  EXPECT_EQ(CZELFileUtility::kEndPolls * CZELFileUtility::kEndPollInterval, std::chrono::seconds(5));
  const int polls = 60;
  const ShortEndWait given(polls);
  zel::test::TempRoot root;
  fs::path file = root.path() / "never.ini";
  zel::test::WriteFile(file, "\xFF\xFE");
  CZELFileUtility r;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(r.ZEL_SetFilePath(U(file).c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_WAIT_END), -1002);
  // Only a lower bound is checked, 60 x 10 ms = 600 ms, because a busy machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, polls * CZELFileUtility::kEndPollInterval);

  fs::path later = root.path() / "later.ini";
  auto path = U(later);
  CZELFileUtility w(path.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
  ASSERT_EQ(w.WriteInt(u"S", u"K", 1), 0);
  // Marks the file after 600 / 6 = 100 ms, well within the reader's 600 ms. Only this thread uses
  // w until the join.
  std::thread writer([&] {
    std::this_thread::sleep_for(polls * CZELFileUtility::kEndPollInterval / 6);
    EXPECT_EQ(w.WriteBool(u"FileInfo", u"End", true), 0);
  });
  CZELFileUtility waiting;
  // EXPECT and not ASSERT: returning before the join would destroy a running std::thread, which
  // ends the program.
  EXPECT_EQ(waiting.ZEL_SetFilePath(path.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_WAIT_END), 0)
      << "marked while the reader looked";
  writer.join();
}

TEST(FileUtility, ConcurrentWritersOfDifferentKeysLoseNothing) {
  zel::test::TempRoot root;
  fs::path file = root.path() / "shared.ini";
  // Creates the file and its mark before the children start, so the loop below can rely on both
  // from its first look.
  CZELFileUtility init(U(file).c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
  // a and b write to one section and c to another, so an update lost within a section or between
  // sections shows up as a missing key.
  Child a({Writer(), "keys", file.string(), "Shared", "a", "60"});
  Child b({Writer(), "keys", file.string(), "Shared", "b", "60"});
  Child c({Writer(), "keys", file.string(), "Other", "c", "60"});
  // A reader meanwhile never sees a broken file: the byte-order mark is always there.
  for (int i = 0; i < 50; ++i) {
    // A writer that emptied the file or rewrote it in place could be caught here with fewer than
    // two bytes.
    std::string raw = ReadFile(file);
    ASSERT_GE(raw.size(), 2u);
    ASSERT_EQ(raw.substr(0, 2), "\xFF\xFE");
  }
  // The writers have to be finished before the keys are counted; a key still to come would look
  // like a lost one.
  ASSERT_EQ(a.Wait(), 0);
  ASSERT_EQ(b.Wait(), 0);
  ASSERT_EQ(c.Wait(), 0);
  CZELFileUtility r(U(file).c_str(), ZEL_FILE_READMODE, 0);
  for (int i = 0; i < 60; ++i) {
    // The default is -1, which no writer stores, so a lost key cannot pass for the value 0 of a0,
    // b0 or c0.
    int v = -1;
    auto ka = zel::ToUtf16("a" + std::to_string(i));
    auto kb = zel::ToUtf16("b" + std::to_string(i));
    auto kc = zel::ToUtf16("c" + std::to_string(i));
    EXPECT_EQ(r.GetInt(u"Shared", ka.c_str(), -1, v), 0);
    EXPECT_EQ(v, i);
    EXPECT_EQ(r.GetInt(u"Shared", kb.c_str(), -1, v), 0);
    EXPECT_EQ(v, i);
    EXPECT_EQ(r.GetInt(u"Other", kc.c_str(), -1, v), 0);
    EXPECT_EQ(v, i);
  }
}

TEST(FileUtility, WrittenKeysAreVisibleToOtherObjectsAtOnce) {
  zel::test::TempRoot root;
  auto path = U(root.path() / "v.ini");
  CZELFileUtility w(path.c_str(), ZEL_FILE_WRITEMODE, 0);
  // Bound before any key exists and not bound again, so each value it returns must come from the
  // file at the time of the call.
  CZELFileUtility r(path.c_str(), ZEL_FILE_READMODE, 0);
  int v = 0;
  ASSERT_EQ(w.WriteInt(u"S", u"K", 3), 0);
  EXPECT_EQ(r.GetInt(u"S", u"K", 0, v), 0);
  EXPECT_EQ(v, 3);
  // The second write is the real check: a reader that kept the content of its first read would
  // still return 3.
  ASSERT_EQ(w.WriteInt(u"S", u"K", 4), 0);
  EXPECT_EQ(r.GetInt(u"S", u"K", 0, v), 0);
  EXPECT_EQ(v, 4);
}

}  // namespace
