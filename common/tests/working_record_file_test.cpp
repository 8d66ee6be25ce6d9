/*
 * Checks the working record's error ring and counters mainly through the file on disk. A writer
 * object changes the file, and the outcome is then read key by key with Key or loaded into a
 * separate reader object, which sees only what was stored. Tests that need a full ring build one
 * with WriteFullRing instead of adding 5000 errors. The last two tests kill a separate writer
 * process and check that ReadNumbers still finds an unbroken run. Sections and Latest count from
 * 1, while GetError counts from 0 with the oldest entry first.
 */
#include "common/working_record_file.h"

#include <signal.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/private_profile.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

// Reads the file directly, past the record classes. A missing key gives a marker text, which keeps
// it apart from a key stored with an empty value.
std::string Key(const fs::path& file, const char16_t* section, const char16_t* key) {
  auto v = zel::ProfileGet(file, section, key);
  return v ? zel::ToUtf8(*v) : std::string("<none>");
}

// Derives the fields from n so that an entry can be checked by its number alone: Err(3) has code
// F3 and time 1700000003. A time of 0 selects the derived time, so 0 itself cannot be requested.
WorkingErrorRecord Err(std::int32_t n, std::int64_t time = 0) {
  WorkingErrorRecord e;
  e.nErrorNo = n;
  zel::U16Copy(e.szFatalErrorCode, kFatalErrorCodeChars, zel::ToUtf16("F" + std::to_string(n)));
  e.tTime = time ? time : 1700000000 + n;
  return e;
}

// A UTF-16 record file with a full ring whose oldest entry sits at
// position `latest`; entries are numbered 1..5000 from oldest to newest.
void WriteFullRing(const fs::path& file, int latest) {
  std::string text = "[Base]\r\nCount=5000\r\nLatest=" + std::to_string(latest) +
                     "\r\n[Counter]\r\nTotalPrintCount=11\r\nPrintCount=12\r\nHeadCleaningCount=13\r\n";
  for (int s = 1; s <= kWorkingRecordMaxErrors; ++s) {
    // Maps a section to the age of its entry. With latest 4999, section 5000 gets 1, section 1
    // gets 2 and section 4999 gets 5000. Adding the ring size first keeps the left side of % from
    // going negative, since C++ would carry the sign into the result.
    const int n = (s - 1 - latest + kWorkingRecordMaxErrors) % kWorkingRecordMaxErrors + 1;
    char head[32];
    std::snprintf(head, sizeof head, "[Error%04d]\r\n", s);
    text += head;
    text += "ErrorNo=" + std::to_string(n) + "\r\nFatalErrorCode=F" + std::to_string(n) + "\r\nTime=" +
            std::to_string(1700000000 + n) + "\r\n";
  }
  std::u16string wide = zel::ToUtf16(text);
  // This is the little-endian UTF-16 byte order mark, so the loop below must append the low byte
  // of each unit first: B becomes 42 00.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : wide) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  zel::test::WriteFile(file, bytes);
}

// Every entry from oldest to newest, checked to be consecutive and whole.
std::vector<std::int32_t> ReadNumbers(const fs::path& file) {
  CZELWorkingRecordFile r;
  // EXPECT is needed here because the ASSERT macros return without a value and so compile only in
  // void functions.
  EXPECT_EQ(r.Load(U(file).c_str()), 0);
  std::vector<std::int32_t> out;
  for (int i = 0; i < r.GetErrorCount(); ++i) {
    WorkingErrorRecord e;
    EXPECT_EQ(r.GetError(i, e), 0);
    // The code repeats the number, so a mismatch reveals an entry put together from two different
    // records.
    EXPECT_EQ(zel::ToUtf8(zel::U16Field(e.szFatalErrorCode, kFatalErrorCodeChars)), "F" + std::to_string(e.nErrorNo));
    out.push_back(e.nErrorNo);
  }
  return out;
}

class WorkingRecord : public ::testing::Test {
 protected:
  fs::path File() const { return root_.path() / "Data" / "Controller" / "WorkingRecord" / "WorkingRecord_7.ini"; }
  zel::test::TempRoot root_;
};

TEST_F(WorkingRecord, InitializeCreatesAnEmptyRecord) {
  CWorkingRecordFile w;
  ASSERT_EQ(w.Initialize(U(File()).c_str()), 0);
  EXPECT_EQ(w.GetFilePath(), U(File()));
  const std::string bytes = zel::test::ReadFile(File());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Key(File(), u"Base", u"Count"), "0");
  EXPECT_EQ(Key(File(), u"Base", u"Latest"), "0");
  for (const char16_t* k : {u"TotalPrintCount", u"PrintCount", u"HeadCleaningCount"})
    EXPECT_EQ(Key(File(), u"Counter", k), "0");
  EXPECT_EQ(w.GetErrorCount(), 0);
  WorkingErrorRecord e;
  EXPECT_EQ(w.GetError(0, e), -1004);
}

TEST_F(WorkingRecord, AppendsAndReadsBackInOrder) {
  CWorkingRecordFile w;
  ASSERT_EQ(w.Initialize(U(File()).c_str()), 0);
  for (int n = 1; n <= 3; ++n) ASSERT_EQ(w.AddErrorRecord(Err(n)), 0);
  ASSERT_EQ(w.SetCounters({100, 90, 4}), 0);
  EXPECT_EQ(Key(File(), u"Base", u"Count"), "3");
  // Latest is the number of the section written last, not the next free one; 0 stands for none
  // yet.
  EXPECT_EQ(Key(File(), u"Base", u"Latest"), "3");
  EXPECT_EQ(Key(File(), u"Error0003", u"ErrorNo"), "3");
  EXPECT_EQ(Key(File(), u"Error0002", u"FatalErrorCode"), "F2");

  CZELWorkingRecordFile r;
  ASSERT_EQ(r.Load(U(File()).c_str()), 0);
  ASSERT_EQ(r.GetErrorCount(), 3);
  WorkingErrorRecord e;
  ASSERT_EQ(r.GetError(0, e), 0);
  EXPECT_EQ(e.nErrorNo, 1);
  EXPECT_EQ(e.tTime, 1700000001);
  // With three entries the valid indexes are 0 to 2. One past the end and a negative index are
  // refused with the same code as an empty record.
  EXPECT_EQ(r.GetError(3, e), -1004);
  EXPECT_EQ(r.GetError(-1, e), -1004);
  WorkingCounters c;
  EXPECT_EQ(r.GetCounters(c), 0);
  EXPECT_EQ(c.nTotalPrintCount, 100u);
  EXPECT_EQ(c.nPrintCount, 90u);
  EXPECT_EQ(c.nHeadCleaningCount, 4u);
}

TEST_F(WorkingRecord, RingWrapsAfterFiveThousand) {
  WriteFullRing(File(), 0);  // as after exactly 5000 errors
  CWorkingRecordFile w;
  ASSERT_EQ(w.Initialize(U(File()).c_str()), 0);
  ASSERT_EQ(w.GetErrorCount(), 5000);
  ASSERT_EQ(w.AddErrorRecord(Err(5001)), 0);
  EXPECT_EQ(Key(File(), u"Base", u"Count"), "5000");
  EXPECT_EQ(Key(File(), u"Base", u"Latest"), "1");
  EXPECT_EQ(Key(File(), u"Error0001", u"ErrorNo"), "5001");

  CZELWorkingRecordFile r;
  ASSERT_EQ(r.Load(U(File()).c_str()), 0);
  WorkingErrorRecord e;
  // Section 1 was overwritten by 5001, so the oldest entry is now number 2 in section 2, and index
  // 4999 comes back round to section 1.
  ASSERT_EQ(r.GetError(0, e), 0);
  EXPECT_EQ(e.nErrorNo, 2);
  ASSERT_EQ(r.GetError(4999, e), 0);
  EXPECT_EQ(e.nErrorNo, 5001);
  EXPECT_EQ(r.GetError(5000, e), -1004);
  // Counters of the old file stay.
  WorkingCounters c;
  r.GetCounters(c);
  EXPECT_EQ(c.nHeadCleaningCount, 13u);
}

TEST_F(WorkingRecord, RingWrapsFromTheLastSectionToTheFirst) {
  // The oldest entry sits in section 5000, so the first add fills the last section and the second
  // must go to section 1, not to a section 5001.
  WriteFullRing(File(), 4999);
  CWorkingRecordFile w;
  ASSERT_EQ(w.Initialize(U(File()).c_str()), 0);
  ASSERT_EQ(w.AddErrorRecord(Err(5001)), 0);
  EXPECT_EQ(Key(File(), u"Base", u"Latest"), "5000");
  EXPECT_EQ(Key(File(), u"Error5000", u"ErrorNo"), "5001");
  ASSERT_EQ(w.AddErrorRecord(Err(5002)), 0);
  EXPECT_EQ(Key(File(), u"Base", u"Latest"), "1");
  auto numbers = ReadNumbers(File());
  ASSERT_EQ(numbers.size(), 5000u);
  // Two adds pushed out entries 1 and 2, leaving 3 to 5002: index 0 holds 3 and index 4999 holds
  // 5002.
  for (std::size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], static_cast<int>(i) + 3);
}

TEST_F(WorkingRecord, KeepsTheRingAcrossRestarts) {
  {
    // The inner scope destroys this writer before the next one opens the same file, so the second
    // can know the ring only from disk.
    CWorkingRecordFile w;
    ASSERT_EQ(w.Initialize(U(File()).c_str()), 0);
    for (int n = 1; n <= 4; ++n) ASSERT_EQ(w.AddErrorRecord(Err(n)), 0);
    ASSERT_EQ(w.SetCounters({5, 6, 7}), 0);
  }
  CWorkingRecordFile again;
  ASSERT_EQ(again.Initialize(U(File()).c_str()), 0);
  EXPECT_EQ(again.GetErrorCount(), 4);
  ASSERT_EQ(again.AddErrorRecord(Err(5)), 0);
  EXPECT_EQ(ReadNumbers(File()), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  WorkingCounters c;
  again.GetCounters(c);
  EXPECT_EQ(c.nPrintCount, 6u);
}

TEST_F(WorkingRecord, ClearKeepsCountersAndDropsLatest) {
  CWorkingRecordFile w;
  ASSERT_EQ(w.Initialize(U(File()).c_str()), 0);
  ASSERT_EQ(w.AddErrorRecord(Err(1)), 0);
  ASSERT_EQ(w.SetCounters({9, 8, 7}), 0);
  ASSERT_EQ(w.ClearErrorHistory(), 0);
  EXPECT_EQ(Key(File(), u"Base", u"Count"), "0");
  // Clearing removes the Latest key instead of setting it to 0, unlike a new file, so a later add
  // has to cope with its absence.
  EXPECT_EQ(Key(File(), u"Base", u"Latest"), "<none>");
  EXPECT_EQ(Key(File(), u"Error0001", u"ErrorNo"), "<none>");
  EXPECT_EQ(Key(File(), u"Counter", u"TotalPrintCount"), "9");
  EXPECT_EQ(w.GetErrorCount(), 0);
  ASSERT_EQ(w.AddErrorRecord(Err(2)), 0);
  EXPECT_EQ(ReadNumbers(File()), (std::vector<std::int32_t>{2}));
}

TEST_F(WorkingRecord, TimesKeepAllSixtyFourBits) {
  CWorkingRecordFile w;
  ASSERT_EQ(w.Initialize(U(File()).c_str()), 0);
  ASSERT_EQ(w.AddErrorRecord(Err(1, 2240000000LL)), 0);       // after 2038
  ASSERT_EQ(w.AddErrorRecord(Err(2, 32503680000LL)), 0);      // year 3000
  EXPECT_EQ(Key(File(), u"Error0001", u"Time"), "2240000000");
  // A file written with 32-bit times still reads: a plain value as it is,
  // a wrapped one sign-extended.
  zel::ProfileWriteEntries(File(), {{u"Error0003", u"Time", u"1700000000"}, {u"Error0004", u"Time", u"-2054967296"},
                                    {u"Base", u"Count", u"4"}, {u"Base", u"Latest", u"4"}},
                           false);
  CZELWorkingRecordFile r;
  ASSERT_EQ(r.Load(U(File()).c_str()), 0);
  // The last value is 2240000000 wrapped to 32 bits (2240000000 - 4294967296). It is expected back
  // negative, as stored, and is not turned into the later date.
  std::int64_t expect[] = {2240000000LL, 32503680000LL, 1700000000LL, -2054967296LL};
  for (int i = 0; i < 4; ++i) {
    WorkingErrorRecord e;
    ASSERT_EQ(r.GetError(i, e), 0);
    EXPECT_EQ(e.tTime, expect[i]) << i;
  }
}

// Values beyond a field's range read as its nearest limit, never wrapped.
TEST_F(WorkingRecord, OutOfRangeValuesSaturate) {
  zel::test::WriteFile(File(),
                       "[Base]\nCount=2\nLatest=99999999999\n"
                       "[Counter]\nTotalPrintCount=4294967296\nPrintCount=-2147483649\nHeadCleaningCount=4294967295\n"
                       "[Error0001]\nErrorNo=2147483648\nTime=-9223372036854775809\n"
                       "[Error0002]\nErrorNo=-2147483649\nTime=99999999999999999999\n");
  CZELWorkingRecordFile r;
  ASSERT_EQ(r.Load(U(File()).c_str()), 0);
  WorkingCounters c{};
  ASSERT_EQ(r.GetCounters(c), 0);
  // 4294967296 is one above the unsigned 32-bit limit and stops at 4294967295. A negative count
  // stops at 0, the lower limit of an unsigned field.
  EXPECT_EQ(c.nTotalPrintCount, 4294967295u);
  EXPECT_EQ(c.nPrintCount, 0u);
  EXPECT_EQ(c.nHeadCleaningCount, 4294967295u);
  ASSERT_EQ(r.GetErrorCount(), 2);
  struct Want {
    std::int32_t error_no;
    std::int64_t time;
  };
  // Latest saturates at 2147483647, an odd position: index 0 is section 2.
  const Want want[] = {{-2147483647 - 1, 9223372036854775807LL}, {2147483647, -9223372036854775807LL - 1}};
  // The remainder of 2147483647 by the count of 2 is 1, which makes Error0002 the oldest. Its
  // values lie below the ErrorNo range and above the Time range, hence the lowest int and the
  // highest 64-bit time in the first pair.
  for (int i = 0; i < 2; ++i) {
    WorkingErrorRecord e;
    ASSERT_EQ(r.GetError(i, e), 0);
    EXPECT_EQ(e.nErrorNo, want[i].error_no) << i;
    EXPECT_EQ(e.tTime, want[i].time) << i;
  }
}

TEST_F(WorkingRecord, LongFatalCodeIsCutAndMissingFileRefused) {
  CWorkingRecordFile w;
  ASSERT_EQ(w.Initialize(U(File()).c_str()), 0);
  WorkingErrorRecord e = Err(1);
  // Every element is filled, so the writer must stop at the array's size by itself. The last
  // position is given up for the terminator, which leaves 15 characters in the file.
  for (int i = 0; i < kFatalErrorCodeChars; ++i) e.szFatalErrorCode[i] = u'X';  // no terminator
  ASSERT_EQ(w.AddErrorRecord(e), 0);
  EXPECT_EQ(Key(File(), u"Error0001", u"FatalErrorCode"), std::string(15, 'X'));

  CZELWorkingRecordFile r;
  EXPECT_EQ(r.Load(U(root_.path() / "none.ini").c_str()), -1002);
  // Without Initialize the writer has no file to work on, and adding is refused with the code also
  // used for a missing file.
  CWorkingRecordFile unbound;
  EXPECT_EQ(unbound.AddErrorRecord(e), -1002);
}

TEST_F(WorkingRecord, CorruptPositionsStayInsideTheRing) {
  zel::test::WriteFile(File(), "[Base]\nCount=999999\nLatest=-7\n[Error0001]\nErrorNo=1\n");
  CZELWorkingRecordFile r;
  ASSERT_EQ(r.Load(U(File()).c_str()), 0);
  EXPECT_EQ(r.GetErrorCount(), 5000);
  WorkingErrorRecord e;
  // Only Error0001 exists, so at least two of these three indexes fall on sections that are not in
  // the file. They must still read without an error.
  for (int i : {0, 1, 4999}) EXPECT_EQ(r.GetError(i, e), 0);
}

// A writer killed at any moment leaves every entry it reported as written,
// in order, and no half-written one.
void KillWhileWriting(const fs::path& file, std::int32_t first, int confirmed_before_kill) {
  // The writer has to be a separate process: SIGKILL cannot be caught, so it ends with no
  // destructor or flush run, and only what already reached the file counts.
  zel::test::Child child({(zel::test::BinDir() / "working_record_writer").string(), file.string(),
                          std::to_string(first)});
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.WaitFor("ready"));
  ASSERT_TRUE(child.WaitFor("added " + std::to_string(first + confirmed_before_kill - 1), std::chrono::seconds(60)));
  child.Signal(SIGKILL);
  // The writer may have confirmed more entries between the awaited line and the signal. The
  // remaining output is read to the end so that last is the final confirmed number, not just the
  // awaited one.
  std::int32_t last = first + confirmed_before_kill - 1;
  while (auto line = child.ReadLine(std::chrono::seconds(5)))
    if (line->rfind("added ", 0) == 0) last = std::stoi(line->substr(6));
  ASSERT_TRUE(child.Wait().has_value());

  auto numbers = ReadNumbers(file);
  ASSERT_FALSE(numbers.empty());
  // Written in one step each: the newest is the last confirmed or the one in flight.
  EXPECT_GE(numbers.back(), last);
  EXPECT_LE(numbers.back(), last + 1);
  // Each number must follow the one before it, which rules out a lost, repeated or misplaced entry
  // anywhere in the ring, also across the point where it wraps.
  for (std::size_t i = 1; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << i;
}

TEST_F(WorkingRecord, KillWhileFillingLosesNothing) {
  KillWhileWriting(File(), 1, 40);
  auto numbers = ReadNumbers(File());
  EXPECT_EQ(numbers.front(), 1);
  CZELWorkingRecordFile r;
  ASSERT_EQ(r.Load(U(File()).c_str()), 0);
  WorkingCounters c;
  r.GetCounters(c);
  // The counters may trail the entries by one step, since the kill can fall between the two
  // writes. With 41 as the newest entry, a total of 40 is still accepted.
  EXPECT_GE(c.nTotalPrintCount + 1, static_cast<std::uint32_t>(numbers.back()));
}

TEST_F(WorkingRecord, KillWhileWrappingLosesNothing) {
  // The next entry goes to section 4991, so 5001 to 5010 fill the ring's end and 5011 lands in
  // section 1. Waiting for 15 confirmations, up to 5015, puts the kill after the wrap.
  WriteFullRing(File(), 4990);
  KillWhileWriting(File(), 5001, 15);
  EXPECT_EQ(ReadNumbers(File()).size(), 5000u);
}

}  // namespace
