// The status-monitor helper over the status doubles beside the test
// driver: the status-monitor library names the status library (both
// interfaces with the ink functions, or the one-function build), whose
// answers come from its fixture file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/tests/status_fixture.h"
#include "driver/settingsapi/status/stm_wrapper.h"
#include "platform/text.h"

namespace zel::test {
namespace {

// Byte strides of the caller-side arrays: entry i of an ink array starts at i * 1072, with its
// name pointer at offset 0 and its numbers from offset 8.
constexpr std::size_t kInkEntry = 1072, kPairEntry = 1032;

// Reads through memcpy, since the buffers are plain bytes. The caller keeps at + sizeof(T) inside
// the vector, as nothing here checks it.
template <typename T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  T v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

template <typename T>
void Put(std::vector<std::uint8_t>* bytes, std::size_t at, T v) {
  std::memcpy(bytes->data() + at, &v, sizeof v);
}

class StmWrapperTest : public StatusFixture {
 protected:
  // Rewrites the whole fixture file, so keys from an earlier call are gone unless they are given
  // again. A test can thus change the library's answers after the wrapper is bound.
  void Stm(const std::string& lines, const std::string& library = "Length=8\n") {
    WriteFile(root_.path() / "fixtures" / "StatusLibrary.ini", "[Library]\n" + library + "[Stm]\n" + lines);
  }
  std::u16string Module() const { return ToUtf16((package_.folder / "NSM64.so").string()); }
  std::int32_t Bind(CStmWrapper* stm, std::int32_t* mask) { return stm->Init(Module().c_str(), u"Queue", u"QM-8200", mask); }
  // Counts log lines that hold the needle, not occurrences. The log grows through a test, so
  // expected counts are running totals.
  std::size_t Count(const std::string& needle) {
    std::size_t n = 0;
    for (const auto& line : LogLines("StatusLibrary.log"))
      if (line.find(needle) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(StmWrapperTest, TheMaskNamesTheLibrarysFunctions) {
  MonitorInfo("Result=1\nStatusLibrary=NSMStatus64.so\n");
  CStmWrapper full;
  // Starts at -1, so that the mask seen below must have been written by Init.
  std::int32_t mask = -1;
  ASSERT_EQ(Bind(&full, &mask), 0);
  // All seven availability bits: 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127.
  EXPECT_EQ(mask, 0x7F);

  MonitorInfo("Result=1\nStatusLibrary=NSMStatusOld64.so\n");
  CStmWrapper old;
  ASSERT_EQ(Bind(&old, &mask), 0);
  EXPECT_EQ(mask, 0x40) << "the one-function library";
  std::vector<std::uint8_t> record(40, 0);
  std::int32_t length = 0, first = 0, second = 0;
  // Only the kPrinterStatus bit was set, so each of the other calls must answer 11 from its
  // unbound function pointer.
  EXPECT_EQ(old.GetStmSpecW(record.data()), 11);
  EXPECT_EQ(old.GetInkNameW(1, 0, nullptr, &length), 11);
  EXPECT_EQ(old.GetStaticInkInfoW(record.data()), 11);
  EXPECT_EQ(old.GetMonitorTimer(&first, &second, nullptr), 11);
  EXPECT_EQ(old.GetInkStatusW(record.data()), 11);
  EXPECT_EQ(old.GetInkStatusExW(record.data()), 11);
}

TEST_F(StmWrapperTest, LibrariesThatCannotBeFound) {
  const struct {
    const char* what;
    std::string info;
  } cases[] = {{"the monitor answers 2", "Result=2\nStatusLibrary=NSMStatus64.so\n"},
               {"no such library", "Result=1\nStatusLibrary=NoSuch64.so\n"}};
  // A fresh wrapper and a mask of -1 for each case show that a failed Init itself resets the mask
  // to 0.
  for (const auto& c : cases) {
    MonitorInfo(c.info);
    CStmWrapper stm;
    std::int32_t mask = -1;
    EXPECT_EQ(Bind(&stm, &mask), 9) << c.what;
    EXPECT_EQ(mask, 0) << c.what;
  }
  CStmWrapper stm;
  std::int32_t mask = -1;
  // A path that leads nowhere is a loading failure (9), while a null path is an argument error
  // (5).
  EXPECT_EQ(stm.Init(u"/no/such/NSM64.so", u"Queue", u"QM-8200", &mask), 9);
  EXPECT_EQ(stm.Init(nullptr, u"Queue", u"QM-8200", &mask), 5);
}

class BoundStm : public StmWrapperTest {
 protected:
  // The fixtures have to be written before Bind, because Init looks up the status library through
  // them. A fatal assertion here keeps the test body from running on an unbound wrapper.
  void SetUp() override {
    StmWrapperTest::SetUp();
    MonitorInfo("Result=1\nStatusLibrary=NSMStatus64.so\n");
    Stm("Inks=4\nPairs=2\nSpecKind=2\nSpecText1=QM-8200\nSpecText2=Photo inks\n");
    std::int32_t mask = 0;
    ASSERT_EQ(Bind(&stm_, &mask), 0);
  }
  CStmWrapper stm_;
};

TEST_F(BoundStm, SpecRecordAndAProbeWithoutData) {
  // The probe brings no data, so the call must end in 13 and leave the cache empty. A failure that
  // was cached would hide the good answer written further down.
  Stm("SpecProbe=0\nInks=4\n");
  std::vector<std::uint8_t> record(40, 0xEE);
  Put<void*>(&record, 24, nullptr);
  Put<void*>(&record, 32, nullptr);
  EXPECT_EQ(stm_.GetStmSpecW(record.data()), 13);
  EXPECT_FALSE(stm_.SpecCached());
  EXPECT_EQ(Count("Spec kind=0"), 1u);
  Stm("Inks=4\nPairs=2\nSpecKind=2\nSpecText1=QM-8200\nSpecText2=Photo inks\n");
  // 260 characters for each text, the capacity that the wide record reports at offset 12.
  char16_t first[260], second[260];
  Put<void*>(&record, 24, first);
  Put<void*>(&record, 32, second);
  ASSERT_EQ(stm_.GetStmSpecW(record.data()), 0);
  EXPECT_EQ(Count("Spec kind=0"), 2u) << "probed again";
  EXPECT_EQ(At<std::int32_t>(record, 0), 3);
  EXPECT_EQ(At<std::int32_t>(record, 4), 4);
  EXPECT_EQ(At<std::int32_t>(record, 8), 2);
  EXPECT_EQ(At<std::int32_t>(record, 12), 260);
  EXPECT_EQ(At<std::int32_t>(record, 16), 10);
  EXPECT_EQ(std::u16string(first), u"QM-8200");
  EXPECT_EQ(std::u16string(second), u"Photo inks");
  char ansi[260];
  Put<void*>(&record, 24, ansi);
  // A null text pointer is allowed: the numbers and the other text are still delivered.
  Put<void*>(&record, 32, nullptr);
  ASSERT_EQ(stm_.GetStmSpecA(record.data()), 0);
  EXPECT_EQ(At<std::int32_t>(record, 12), 520);
  EXPECT_STREQ(ansi, "QM-8200");
  // Two successful record calls, wide and then ANSI, but one data request. The second is served
  // from the cached description.
  EXPECT_EQ(Count("Spec kind=1"), 1u) << "the cached printer description";
  EXPECT_EQ(stm_.GetStmSpecW(nullptr), 5);
}

TEST_F(BoundStm, InkNames) {
  Stm("Inks=4\nInk0Name=Photo Black\nInk1Name=Cyan\n");
  std::int32_t length = 0;
  // A null buffer asks for the needed length: "Photo Black" has 11 characters, and the terminator
  // makes 12.
  ASSERT_EQ(stm_.GetInkNameW(1, 0, nullptr, &length), 0);
  EXPECT_EQ(length, 12);
  ASSERT_EQ(stm_.GetInkNameA(1, 0, nullptr, &length), 0);
  EXPECT_EQ(length, 24) << "twice the wide length";
  char16_t wide[32] = {};
  length = 32;
  ASSERT_EQ(stm_.GetInkNameW(1, 0, wide, &length), 0);
  EXPECT_EQ(std::u16string(wide), u"Photo Black");
  EXPECT_EQ(length, 32) << "the caller's length stays";
  char ansi[32] = {};
  length = 32;
  ASSERT_EQ(stm_.GetInkNameA(1, 1, ansi, &length), 0);
  EXPECT_STREQ(ansi, "Cyan");
  // "Cyan" needs 5 places with its terminator, so a length of 4 is one short.
  length = 4;
  EXPECT_EQ(stm_.GetInkNameA(1, 1, ansi, &length), 7) << "the library asks for more";
  wide[0] = 0;
  length = 3;
  EXPECT_EQ(stm_.GetInkNameW(1, 0, wide, &length), 7);
  EXPECT_EQ(stm_.GetInkNameW(2, 0, wide, &length), 5) << "request kind";
  EXPECT_EQ(stm_.GetInkNameW(1, 0, wide, nullptr), 5);
}

TEST_F(BoundStm, StaticInksAreWrittenUpToThePrintersInkCount) {
  // The library offers three static inks while the printer has two. The smaller number must win,
  // or the third entry would be overwritten.
  Stm("Inks=2\nStaticInks=3\nInk0Name=Photo Black\nInk0Value=80\nInk1Name=Cyan\nInk1Value=81\nInk2Name=Extra\n");
  std::vector<std::uint8_t> entries(3 * kInkEntry, 0xEE);
  char16_t names[3][260];
  for (int i = 0; i < 3; ++i) Put<void*>(&entries, i * kInkEntry, names[i]);
  ASSERT_EQ(stm_.GetStaticInkInfoW(entries.data()), 0);
  EXPECT_EQ(std::u16string(names[0]), u"Photo Black");
  EXPECT_EQ(At<std::int32_t>(entries, 8), 80);
  EXPECT_EQ(At<std::int32_t>(entries, kInkEntry + 8), 81);
  // Offsets 12 to 36 are seven 32-bit fields which static ink information does not supply, and
  // each is set to -2.
  for (std::size_t at = 12; at <= 36; at += 4) EXPECT_EQ(At<std::int32_t>(entries, at), -2) << at;
  EXPECT_EQ(At<std::uint32_t>(entries, 2 * kInkEntry + 8), 0xEEEEEEEEu) << "no entry beyond the printer's inks";
}

TEST_F(BoundStm, InkStatusWithinTheCallersCapacity) {
  // Values at and past the limits: level 101 must become 0 while 100 stays, and state bytes of 255
  // must become -1. State 2,3,4 is expected as 3,4,4, so the first two are raised by one and the
  // third is not.
  Stm("Inks=4\nPairs=2\nStatusByte=3\nStatusFirst=1234567890123\nStatusSecond=77\n"
      "Ink0Name=Photo Black\nInk0Value=10\nInk0Level=101\nInk0State=0,255,255\n"
      "Ink1Name=Cyan\nInk1Value=11\nInk1Level=100\nInk1State=2,3,4\n"
      "Ink2Level=50\nInk3Level=50\nPair0=255,0\nPair1=4,5\n");
  std::vector<std::uint8_t> inks(4 * kInkEntry, 0xEE), pairs(2 * kPairEntry, 0xEE), values(16, 0);
  char16_t names[2][260];
  for (int i = 0; i < 2; ++i) Put<void*>(&inks, i * kInkEntry, names[i]);
  std::vector<std::uint8_t> record(40, 0);
  // Capacities go in at offset 4 for inks and 16 for pairs. The arrays have room for four inks,
  // but the call may fill just the two announced.
  Put<std::int32_t>(&record, 4, 2);
  Put<void*>(&record, 8, inks.data());
  Put<std::int32_t>(&record, 16, 2);
  Put<void*>(&record, 24, pairs.data());
  Put<void*>(&record, 32, values.data());
  ASSERT_EQ(stm_.GetInkStatusW(record.data()), 0);
  // Offset 0 reports the printer's full ink count, even though fewer entries were written.
  EXPECT_EQ(At<std::int32_t>(record, 0), 4);
  EXPECT_EQ(std::u16string(names[0]), u"Photo Black");
  const struct {
    std::size_t entry, at;
    std::int32_t value;
  } fields[] = {{0, 8, 10}, {0, 12, 0},  {0, 16, 1}, {0, 20, -1}, {0, 24, -1}, {0, 28, -2}, {0, 32, -2},
                {0, 36, -2}, {1, 12, 100}, {1, 16, 3}, {1, 20, 4},  {1, 24, 4}};
  for (const auto& f : fields)
    EXPECT_EQ(At<std::int32_t>(inks, f.entry * kInkEntry + f.at), f.value) << f.entry << " at " << f.at;
  EXPECT_EQ(At<std::uint32_t>(inks, 2 * kInkEntry + 8), 0xEEEEEEEEu) << "capacity 2 of 4 inks";
  // In a pair the first number stays (4) or turns from 255 into -1, and the second is raised by
  // one: 0 gives 1, 5 gives 6.
  EXPECT_EQ(At<std::int32_t>(pairs, 0), -1);
  EXPECT_EQ(At<std::int32_t>(pairs, 4), 1);
  EXPECT_EQ(At<std::int32_t>(pairs, kPairEntry), 4);
  EXPECT_EQ(At<std::int32_t>(pairs, kPairEntry + 4), 6);
  // The first value does not fit 32 bits, which proves that it is carried as 64 bits; the second
  // is a 16-bit value behind it.
  EXPECT_EQ(At<std::int64_t>(values, 0), 1234567890123);
  EXPECT_EQ(At<std::int16_t>(values, 8), 77);
}

TEST_F(BoundStm, ExtendedInkStatus) {
  // Three limits meet here: the library claims 5 entries, the caller offers room for 10 and the
  // printer has 3 inks. The smallest decides.
  Stm("Inks=3\nExCount=5\nInk0Name=Photo Black\nInk0Text2=PK-82\nInk0Position=0\nInk0Value=7\n"
      "Ink1Name=Cyan\nInk1Year=25\nInk1Month=6\nInk1Position=1\nInk2Text2=XXXXXXXXXXXXXXXXXXXX\n");
  std::vector<std::uint8_t> inks(3 * kInkEntry, 0);
  char16_t first[3][260], second[3][260];
  for (int i = 0; i < 3; ++i) {
    Put<void*>(&inks, i * kInkEntry, first[i]);
    Put<void*>(&inks, i * kInkEntry + 40, second[i]);
  }
  std::vector<std::uint8_t> record(16, 0);
  Put<std::int32_t>(&record, 0, 10);
  Put<void*>(&record, 8, inks.data());
  ASSERT_EQ(stm_.GetInkStatusExW(record.data()), 0);
  EXPECT_EQ(At<std::int32_t>(record, 4), 3) << "never more than the printer's inks";
  EXPECT_EQ(std::u16string(first[0]), u"Photo Black");
  EXPECT_EQ(std::u16string(second[0]), u"PK-82");
  EXPECT_EQ(At<std::int32_t>(inks, 8), 7);
  EXPECT_EQ(At<std::int32_t>(inks, 20), 1);
  EXPECT_EQ(At<std::int32_t>(inks, 28), -1) << "byte 88 255";
  EXPECT_EQ(At<std::int32_t>(inks, 32), -1) << "byte 89 255";
  EXPECT_EQ(At<std::int32_t>(inks, 36), 1);
  // The year arrives as a byte counted from 2000, so 25 is reported as 2025.
  EXPECT_EQ(At<std::int32_t>(inks, kInkEntry + 28), 2025);
  EXPECT_EQ(At<std::int32_t>(inks, kInkEntry + 32), 6);
  EXPECT_EQ(At<std::int32_t>(inks, kInkEntry + 36), -1) << "no second text";
  // A second text that fills its 20 characters without an end is treated like a missing one.
  EXPECT_EQ(At<std::int32_t>(inks, 2 * kInkEntry + 36), -1) << "20 characters without a terminator";
  // With room for one entry the caller's capacity is now the smallest limit, and the count at
  // offset 4 follows it.
  Put<std::int32_t>(&record, 0, 1);
  ASSERT_EQ(stm_.GetInkStatusExA(record.data()), 0);
  EXPECT_EQ(At<std::int32_t>(record, 4), 1) << "the caller's capacity";
}

TEST_F(BoundStm, ResultsOfThePrinterStatusAndTheOtherFunctions) {
  // The two columns differ on purpose: -50 and -51 swap their meaning between the printer-status
  // function and the others, so passing the wrong flag gives a plausible but wrong code.
  const struct {
    std::int32_t raw, printer, other;
  } cases[] = {{0, 0, 0},      {5, 0, 0},      {-1, 21, 21},   {-49, 21, 21}, {-50, 10, 5}, {-51, 5, 10},
               {-53, 9, 10},   {-54, 9, 10},   {-56, 4, 10},   {-57, 10, 7},  {-59, 10, 4}, {-68, 10, 5},
               {-72, 10, 22},  {-99, 10, 10}};
  for (const auto& c : cases) {
    EXPECT_EQ(MapStatusResult(c.raw, true), c.printer) << c.raw;
    EXPECT_EQ(MapStatusResult(c.raw, false), c.other) << c.raw;
  }
  Reply("bin_complete.bin");
  // Both functions now fail with raw -51, which the printer-status column maps to 5 and the other
  // column to 10.
  Stm("TimerResult=-51\nTimer1=4\nTimer2=9\n", "Length=-51\n");
  std::uint8_t value[8] = {};
  std::int32_t raw = 0;
  EXPECT_EQ(stm_.GetPrinterStatus(value, &raw), 5);
  // The unmapped result is handed out as well, even when the call fails.
  EXPECT_EQ(raw, -51);
  std::int32_t first = -1, second = -1;
  EXPECT_EQ(stm_.GetMonitorTimer(&first, &second, nullptr), 10) << "the same result from another function";
  // The output goes from -1 to 0 on failure, so the caller is not left with its old value.
  EXPECT_EQ(first, 0);
  Stm("Timer1=4\nTimer2=9\n");
  ASSERT_EQ(stm_.GetMonitorTimer(&first, &second, nullptr), 0);
  // The first timer value is reported one higher than the library gives it (4 becomes 5), the
  // second unchanged.
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 9);
  EXPECT_EQ(stm_.GetPrinterStatus(nullptr, &raw), 5);
}

}  // namespace
}  // namespace zel::test
