// CReg on a root with a driver package and a printer: every value number of
// the table-driven vocabulary lands at its root, key, name and type; the
// first generation's own vocabulary; the access module, views, the legacy
// agent keys, model keys by approximate name and the size protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/settings/reg.h"
#include "driver/settings/reg_vocabulary.h"
#include "driver/settings/tests/driver_package.h"
#include "platform/os_version.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/user_account.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using zel::RegHive;
using zel::RegValue;

const std::u16string kModel = u"QM-8200 Studio";
const std::u16string kPrinter = u"\\\\srv\\Queue";
const std::u16string M = u"SOFTWARE\\NORVO\\PRINTER\\QM-8200 Studio";
// Backslashes separate registry keys, so the printer name \\srv\Queue appears here as ,,srv,Queue
// and stays one key level. P and A are compared with the keys CReg builds, so they have to match
// its spelling exactly.
const std::u16string P = M + u"\\,,srv,Queue";
const std::u16string A = u"SOFTWARE\\NORVO\\NBPrinter4";

// Every byte of the registry store, to show that nothing changed.
std::map<std::string, std::string> StoreBytes() {
  std::map<std::string, std::string> files;
  // Iterating over a folder that does not exist would throw, so no store yet counts as an empty
  // one.
  if (!fs::exists(zel::RegistryFolder())) return files;
  // The map is ordered by path, so two snapshots compare equal whatever order the folder is listed
  // in. A file added, removed or rewritten makes them differ; folders by themselves are not
  // recorded.
  for (const auto& e : fs::recursive_directory_iterator(zel::RegistryFolder()))
    if (e.is_regular_file()) files[e.path().string()] = zel::test::ReadFile(e.path());
  return files;
}

class RegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in spooler holds local queues only; the key texts take the
    // printer name as given.
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "", &package_));
    // Init gets the printer handle of the package just installed, so the installation has to come
    // first. A failed assertion here keeps the test body from running.
    ASSERT_EQ(reg_.Init(kPrinter.c_str(), kModel.c_str(), package_.printer), 1) << "the access module loads";
  }
  // Two tests set the Windows version for the whole process. It is put back here, because TearDown
  // also runs after an assertion has ended a test early, and later tests would otherwise take the
  // Windows 2000 paths.
  void TearDown() override { zel::ResetOsVersion(); }

  // Declared first and therefore destroyed last: the package and reg_ go away while the root they
  // were made on still exists.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  CReg reg_;
};

// What one value number should lead to. The type is the Windows registry number: 1 for a string, 3
// for binary, 4 for a 32-bit number and 7 for a list of strings.
struct Where {
  std::uint32_t number;
  RegHive hive;
  std::u16string key;
  std::u16string name;  // empty: the unnamed value
  std::uint32_t type;
};

// A function and not a constant, so the user name is asked for while a test runs, not during
// static initialisation before the fixture has set up its root.
std::u16string User() { return M + u"\\" + zel::ProcessUserName(); }

// The expected places are written out by hand instead of being taken from the table under test.
// Numbers below 100 stand for a key's unnamed value, those from 100 for named ones. "Part" and
// "Named" are the key part and value name that the tests pass in, so a row containing them shows
// where the caller's texts end up: 23 gives the model key with " PSOLVER\Part" added.
std::vector<Where> TableExpectations() {
  // The spooler's key takes the printer name with its own backslashes, unlike P, where commas
  // replace them.
  const std::u16string spool = u"System\\CurrentControlSet\\control\\Print\\Printers\\" + kPrinter;
  const auto L = RegHive::LocalMachine;
  const auto U = RegHive::CurrentUser;
  std::vector<Where> w = {
      {0, L, P, u"", 1}, {1, L, M, u"", 1}, {2, U, M, u"", 1}, {3, L, u"SOFTWARE\\NORVO\\PRINTER", u"", 1},
      {4, L, spool + u"\\PrinterDriverData", u"", 1}, {5, L, A, u"", 1}, {6, L, A + u"\\NBAPI4", u"", 1},
      {7, L, A + u"\\OldNBAPIPorts", u"", 1}, {8, L, A + u"\\LPT4", u"", 1}, {9, L, A + u"\\SHARE4", u"", 1},
      {10, L, A + u"\\SAgent4", u"", 1}, {11, L, A + u"\\Profile", u"", 1}, {12, L, A + u"\\LPT4\\Env", u"", 1},
      {13, L, A + u"\\SHARE4\\Env", u"", 1}, {14, L, A + u"\\SAgent4\\Env", u"", 1},
      {15, L, u"SOFTWARE\\NORVO\\NBProvider3\\LPT", u"", 1}, {16, L, u"SOFTWARE\\NORVO\\SA\\Profile", u"", 1},
      {17, L, u"SOFTWARE\\NORVO", u"", 1}, {18, L, u"SOFTWARE\\NORVO\\NBProvider3", u"", 1},
      {19, L, u"SOFTWARE\\NORVO\\SA", u"", 1}, {21, L, User(), u"", 1},
      {22, L, u"Control Panel\\desktop\\ResourceLocale", u"", 1}, {23, L, M + u" PSOLVER\\Part", u"", 1},
      {24, L, M + u" TS_URL\\Part", u"", 1}, {25, L, u"Software\\Microsoft\\Windows\\CurrentVersion", u"", 1},
      {26, L, u"SOFTWARE\\NORVO\\PRINTER\\NORVO ColorBase\\QM-8200 Studio\\Part", u"", 1},
      {28, L, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", u"", 1},
      {29, L, M + u"\\Part", u"", 1}, {30, L, spool, u"", 1}, {32, L, u"SOFTWARE\\NORVO\\PreInstall\\QM-8200 Studio", u"", 1},
      {33, L, u"Part", u"", 1}, {34, L, u"Part\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", u"", 1},
      {35, L, u"Part\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices", u"", 1},
      {100, L, u"Part", u"Named", 7},
      {101, L, P, u"NB_TIME", 3}, {102, L, P, u"NB_STATUS", 3}, {103, L, User(), u"TempFilePath", 1},
      {104, L, P, u"NB_HVRDOPTION", 3}, {105, L, M, u"NVFilesPath", 1}, {107, L, M, u"PMFlag", 4},
      {108, L, P, u"INKINF", 3}, {109, L, P, u"INKCHECK", 4}, {110, L, P, u"NBPaperFlag", 4},
      {111, L, M, u"PaperCheck", 4}, {112, L, P, u"NB_PRNSTATUS", 3}, {113, L, P, u"NB_FLAG", 3},
      {114, L, User(), u"TempFilePath", 1}, {115, L, P, u"CUTTERINFO", 4}, {116, L, P, u"NB_HEADID", 3},
      {120, U, M, u"MESDLG_FLAG", 4}, {121, L, M, u"PLATENINF", 4}, {125, L, User(), u"TempFilePathUser", 1},
      {126, L, M, u"YPFParamFile", 1}, {127, L, M, u"Silent", 4}, {128, L, P, u"NB_STACKER", 4},
      {129, L, P, u"NB_PGPOS", 4}, {130, L, P, u"NB_OVTEMP", 4}, {131, L, P, u"NV_BININFO", 4},
      {132, L, M + u" PSOLVER\\Part", u"KeyFile", 1}, {133, L, M + u" TS_URL\\Part", u"TSupportURL", 1},
      {134, L, P, u"NV_INKLEVEL", 4}, {135, L, A + u"\\NBAPI4", u"Path", 1}, {136, L, A + u"\\LPT4", u"Path", 1},
      {137, L, A + u"\\SHARE4", u"Path", 1}, {138, L, A + u"\\SAgent4", u"Path", 1},
      {139, L, A + u"\\SAgent4", u"AllowMonitoring", 4}, {140, L, A + u"\\Profile", u"Named", 1},
      {141, L, A + u"\\LPT4\\Env", u"DevIDNoChkTime", 4}, {142, L, A + u"\\SHARE4\\Env", u"StatusNoChkTime", 4},
      {143, L, A + u"\\SAgent4\\Env", u"SS_NBRcvCmdTimeOut", 4},
      {144, L, u"SOFTWARE\\NORVO\\NBProvider3\\LPT", u"LPTSA", 1},
      {145, L, u"SOFTWARE\\NORVO\\SA\\Profile", u"Named", 1}, {146, L, P, u"NVIWF_INFO", 3},
      {147, L, P, u"NVHT_INFO", 3}, {150, L, P, u"NVRT_INFO", 4}, {151, L, M, u"STMSetting", 4},
      {156, L, P, u"HPIInfo", 4}, {157, L, P, u"HighPrecisionID", 3}, {158, L, P, u"CRIInfo", 4},
      {159, L, P, u"SerialNo", 1}, {160, L, u"SOFTWARE\\NORVO\\PRINTER\\NORVO ColorBase\\QM-8200 Studio\\Part", u"Flag", 4},
      {161, L, u"SOFTWARE\\NORVO\\PRINTER\\NORVO ColorBase\\QM-8200 Studio\\Part", u"CalFN", 1},
      {162, L, P, u"PaperRemain", 4}, {184, U, M, u"DLGPOS", 3}, {185, L, M, u"PMSetting", 4},
      {258, U, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", u"Personal", 1},
      {259, L, P, u"BRSInfo", 4}, {260, L, M + u"\\Part", u"BRSResult", 4}, {261, L, M + u"\\Part", u"BRSFileName", 1},
      {262, L, M + u"\\Part", u"BRSExtractFileName", 1}, {263, L, P, u"PPCK", 4},
      {264, L, u"SOFTWARE\\NORVO\\PreInstall\\QM-8200 Studio", u"DefaultPrinter", 4}, {265, L, P, u"DUPLEXINFO", 4},
      {266, L, P, u"PRINTPREVIEWOFF", 4}, {276, L, P, u"AUTO_BIN_DEF_MEDIA", 4}, {277, L, P, u"AUTO_BIN_DEF_SIZE", 4},
      {278, L, M, u"Named", 1}, {279, L, u"Part", u"Named", 1}, {280, L, u"Part", u"Named", 4},
      {281, L, P, u"IKInfo", 3}, {284, L, P, u"ColorInkSave", 4},
  };
  return w;
}

TEST_F(RegTest, EveryTableNumberLandsAtItsRootKeyNameAndType) {
  const auto expected = TableExpectations();
  std::set<std::uint32_t> known;
  for (const Where& w : expected) known.insert(w.number);
  // The two numbers of the remote operation panel program lie in a key of our naming.
  known.insert(27);
  known.insert(256);
  known.insert(257);
  std::size_t count = 0;
  const regvocab::Row* rows = regvocab::TableRows(&count);
  // The check in the other direction: a number added to the table without an expected place above
  // fails here, where the loop below would pass it by. 27, 256 and 257 are let through without
  // their place being compared.
  for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(known.count(rows[i].number)) << rows[i].number;

  // The last two bytes are zero, so the same eight bytes also form a terminated UTF-16 text for
  // the string values.
  const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 0, 0};
  for (const Where& w : expected) {
    // Type 7 is passed for each number, yet 100 is the one row expecting it back. For the others
    // the stored type has to come from the table, so 101 must end up as 3 and 107 as 4.
    ASSERT_EQ(reg_.WriteNamedValue(u"Part", u"Named", w.number, 7, data, 8, 0), 0u) << w.number;
    RegValue v;
    ASSERT_EQ(zel::RegGetValue(w.hive, w.key, w.name, &v), zel::RegResult::Ok) << w.number;
    EXPECT_EQ(static_cast<std::uint32_t>(v.type), w.type) << w.number;
    EXPECT_EQ(v.data.size(), 8u) << "the caller's size is written: " << w.number;
    std::uint8_t back[8] = {};
    std::uint32_t size = 8;
    // Read back into no more than the value's own size: 8 bytes do not fit a 4-byte value.
    const regvocab::Row* row = regvocab::TableRow(w.number);
    ASSERT_NE(row, nullptr);
    // A 4-byte row limits the read to 4 bytes even though the caller offers 8. As 8 bytes were
    // stored, the answer is then 234, the Windows code for more data, with size still telling the
    // 8 bytes that are there. Rows that leave the size to the caller read all eight and answer 0.
    const bool fits = row->size == regvocab::kCaller || row->size >= 8;
    EXPECT_EQ(reg_.ReadNamedValue(u"Part", u"Named", w.number, back, &size, 0), fits ? 0u : 234u) << w.number;
    EXPECT_EQ(size, 8u);
  }
}

TEST_F(RegTest, TheFirstGenerationWritesAndReadsItsOwnNumbers) {
  std::map<std::uint32_t, Where> where;
  // Starts from the table-driven places and then changes those where the first generation differs,
  // so a number missing from these changes is expected at the same key and name in both
  // vocabularies.
  for (const Where& w : TableExpectations()) where.emplace(w.number, w);
  where.erase(190);
  where.emplace(190, Where{190, RegHive::LocalMachine, P, u"4150_SUPORT_MEDIA_CNT", 3});
  where.emplace(191, Where{191, RegHive::LocalMachine, P, u"4150_SUPORT_MEDIA", 3});
  where[107].type = 3;  // "PMFlag" binary here
  const std::uint8_t data[4] = {1, 2, 3, 4};
  int written = 0;
  for (std::uint32_t n = 0; n < 300; ++n) {
    // The row tells whether the number can be written at all. Without one the write must answer 2,
    // the Windows code for something not found, and there is no place to look at.
    const regvocab::Row* row = regvocab::FirstWriteRow(n);
    const std::uint32_t rc = reg_.WriteValue(u"Part", u"Named", n, 7, data, 4, 0);
    if (!row) {
      EXPECT_EQ(rc, 2u) << n;
      continue;
    }
    ASSERT_EQ(rc, 0u) << n;
    // at() throws when a writable number has no expected place, so a new row cannot slip through
    // unchecked.
    const Where& w = where.at(n);
    RegValue v;
    // True when the key begins with A, which covers the numbers 5 to 14 and 135 to 143. Their
    // write answers 0, but the key must not come into being: NoKey is expected, not merely
    // NoValue. Reading and deleting are skipped for them because nothing was stored.
    const bool legacy = w.key.rfind(A, 0) == 0;
    EXPECT_EQ(zel::RegGetValue(w.hive, w.key, w.name, &v), legacy ? zel::RegResult::NoKey : zel::RegResult::Ok) << n;
    if (legacy) continue;
    ++written;
    EXPECT_EQ(static_cast<std::uint32_t>(v.type), w.type) << n;
    std::uint8_t back[4] = {};
    std::uint32_t size = 4;
    if (const regvocab::Row* read = regvocab::FirstReadRow(n)) {
      // 104 and "PMFlag" (107) read 2 bytes here: a 4-byte value does not fit.
      const bool fits = read->size == regvocab::kCaller || read->size >= 4;
      EXPECT_EQ(reg_.ReadValue(u"Part", u"Named", n, back, &size, 0), fits ? 0u : 234u) << n;
      if (fits) {
        // The last of the four bytes shows that the whole value came back.
        EXPECT_EQ(back[3], 4) << n;
      }
    }
    if (regvocab::FirstDeleteRow(n)) {
      EXPECT_EQ(reg_.DeleteValue(u"Part", u"Named", n, 0), 0u) << n;
      // NoValue and not NoKey: the deletion takes the value and leaves its key standing.
      EXPECT_EQ(zel::RegGetValue(w.hive, w.key, w.name, &v), zel::RegResult::NoValue) << n;
    }
  }
  // Guards against a loop that passes because nearly every number was refused or skipped.
  EXPECT_GT(written, 30);
  std::uint32_t size = 4;
  // Reading, writing and deleting each have their own set of numbers, so the three lists differ.
  // 132 is refused for writing here although the first generation can read it.
  for (std::uint32_t n : {20u, 22u, 106u, 114u, 132u, 184u, 189u, 192u, 264u, 278u})
    EXPECT_EQ(reg_.ReadValue(nullptr, nullptr, n, nullptr, &size, 0), 2u) << n;
  for (std::uint32_t n : {0u, 101u, 132u, 133u, 188u, 264u, 278u})
    EXPECT_EQ(reg_.WriteValue(nullptr, nullptr, n, 4, data, 4, 0), 2u) << n;
  for (std::uint32_t n : {0u, 101u, 102u, 141u, 142u, 143u, 146u, 264u})
    EXPECT_EQ(reg_.DeleteValue(nullptr, nullptr, n, 0), 2u) << n;
  EXPECT_EQ(reg_.DeleteValue(u"Part", nullptr, 100, 0), 2u) << "100 needs both texts";
}

TEST_F(RegTest, NumbersWithoutMeaningAnswer2AndTouchNothing) {
  std::set<std::uint32_t> meaningful;
  std::size_t count = 0;
  const regvocab::Row* rows = regvocab::TableRows(&count);
  for (std::size_t i = 0; i < count; ++i) meaningful.insert(rows[i].number);
  // Fixed numbers checked against the table itself. The loop below takes its gaps from the table
  // and would follow along without complaint if one of these were given a row.
  for (std::uint32_t n : {20u, 31u, 36u, 99u, 106u, 117u, 119u, 122u, 124u, 148u, 149u, 152u, 155u, 163u, 183u, 186u,
                          255u, 267u, 275u, 282u, 283u, 285u, 1000u})
    EXPECT_FALSE(meaningful.count(n)) << n;
  // Taken before the loop and compared once after it, so a single stray write by one of the
  // refused numbers shows up.
  const auto before = StoreBytes();
  const std::uint32_t value = 1;
  for (std::uint32_t n = 0; n < 400; ++n) {
    if (meaningful.count(n)) continue;
    std::uint32_t size = 4;
    EXPECT_EQ(reg_.WriteNamedValue(u"Part", u"Named", n, 4, &value, 4, 4), 2u) << n;
    EXPECT_EQ(reg_.ReadNamedValue(u"Part", u"Named", n, nullptr, &size, 0), 2u) << n;
  }
  EXPECT_EQ(StoreBytes(), before);
}

TEST_F(RegTest, AWriteInView4LandsInBothViewsAndAReadUsesTheDefault) {
  const char16_t path[] = u"/files/";
  // sizeof counts bytes and includes the NUL: seven characters and the terminator make 16.
  ASSERT_EQ(reg_.WriteStoredValue(105, path, sizeof path, 4), 0u);
  RegValue v64, v32;
  ASSERT_EQ(zel::RegGetValue(RegHive::LocalMachine, M, u"NVFilesPath", &v64), zel::RegResult::Ok);
  // The 32-bit view of a SOFTWARE key lies under WOW6432Node, so reading this path directly shows
  // the second copy without going through CReg.
  ASSERT_EQ(zel::RegGetValue(RegHive::LocalMachine, u"SOFTWARE\\WOW6432Node\\NORVO\\PRINTER\\QM-8200 Studio",
                             u"NVFilesPath", &v32),
            zel::RegResult::Ok);
  EXPECT_EQ(v64.AsString(), std::u16string(u"/files/"));
  EXPECT_EQ(v32.AsString(), std::u16string(u"/files/"));
  // Change the 32-bit copy: a read in view 4 still reads the default view.
  ASSERT_EQ(zel::RegSetValue(RegHive::LocalMachine, u"SOFTWARE\\WOW6432Node\\NORVO\\PRINTER\\QM-8200 Studio",
                             u"NVFilesPath", RegValue::String(u"/other/")),
            zel::RegResult::Ok);
  char16_t out[32] = {};
  std::uint32_t size = sizeof out;
  ASSERT_EQ(reg_.ReadStoredValue(105, out, &size, 4), 0u);
  EXPECT_EQ(std::u16string(out), u"/files/");
  // The read before has set size to the length it found, so the full room is stated again.
  size = sizeof out;
  // View 2 reads the 32-bit copy. The two copies now differ, which is what makes it visible which
  // one a read has used.
  ASSERT_EQ(reg_.ReadStoredValue(105, out, &size, 2), 0u);
  EXPECT_EQ(std::u16string(out), u"/other/");
}

TEST_F(RegTest, TheTwoVocabulariesDifferOnPurpose) {
  // 132: the first generation reads without the "PRINTER" level.
  ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, u"SOFTWARE\\NORVO\\QM-8200 Studio PSOLVER\\J"), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(RegHive::LocalMachine, u"SOFTWARE\\NORVO\\QM-8200 Studio PSOLVER\\J", u"KeyFile",
                             RegValue::String(u"old.key")),
            zel::RegResult::Ok);
  const char16_t key_file[] = u"new.key";
  ASSERT_EQ(reg_.WriteNamedValue(u"J", nullptr, 132, 1, key_file, sizeof key_file, 0), 0u);
  char16_t out[32] = {};
  std::uint32_t size = sizeof out;
  ASSERT_EQ(reg_.ReadValue(u"J", nullptr, 132, out, &size, 0), 0u);
  EXPECT_EQ(std::u16string(out), u"old.key");
  size = sizeof out;
  ASSERT_EQ(reg_.ReadNamedValue(u"J", nullptr, 132, out, &size, 0), 0u);
  EXPECT_EQ(std::u16string(out), u"new.key");

  // "PMFlag": binary with the caller's size in the first generation, a 32-bit number table-driven.
  const std::uint8_t two[2] = {1, 0};
  // Type 4 is passed and Binary is stored; further down type 3 is passed and DWord is stored. The
  // vocabulary decides the type, and the caller's argument is overruled both times.
  ASSERT_EQ(reg_.WriteValue(nullptr, nullptr, 107, 4, two, 2, 0), 0u);
  RegValue v;
  ASSERT_EQ(zel::RegGetValue(RegHive::LocalMachine, M, u"PMFlag", &v), zel::RegResult::Ok);
  EXPECT_EQ(v.type, zel::RegType::Binary);
  EXPECT_EQ(v.data.size(), 2u);
  const std::uint32_t one = 1;
  ASSERT_EQ(reg_.WriteNamedValue(nullptr, nullptr, 107, 3, &one, 4, 0), 0u);
  // The same key and name as above, so the second write replaces both the type and the size left
  // by the first.
  ASSERT_EQ(zel::RegGetValue(RegHive::LocalMachine, M, u"PMFlag", &v), zel::RegResult::Ok);
  EXPECT_EQ(v.type, zel::RegType::DWord);

  // 190 and 191 only in the first generation, binary in the printer key.
  const std::uint8_t media[3] = {7, 8, 9};
  // The table has no row for 190, so its write ends with 2, while the first generation takes the
  // neighbouring 191.
  EXPECT_EQ(reg_.WriteNamedValue(nullptr, nullptr, 190, 3, media, 3, 0), 2u);
  ASSERT_EQ(reg_.WriteValue(nullptr, nullptr, 191, 1, media, 3, 0), 0u);
  ASSERT_EQ(zel::RegGetValue(RegHive::LocalMachine, P, u"4150_SUPORT_MEDIA", &v), zel::RegResult::Ok);
  EXPECT_EQ(v.type, zel::RegType::Binary);
  std::uint8_t back[3] = {};
  size = 3;
  ASSERT_EQ(reg_.ReadValue(nullptr, nullptr, 191, back, &size, 0), 0u);
  EXPECT_EQ(back[2], 9);
  ASSERT_EQ(reg_.DeleteValue(nullptr, nullptr, 191, 0), 0u);
  EXPECT_EQ(zel::RegGetValue(RegHive::LocalMachine, P, u"4150_SUPORT_MEDIA", &v), zel::RegResult::NoValue);
}

TEST_F(RegTest, ReadsKeepToTheCallersBufferAndTellTheSizeNeeded) {
  std::vector<std::uint8_t> status(256);
  // Ascending bytes, so the stored block has contents of its own and is not one repeated value.
  for (std::size_t i = 0; i < status.size(); ++i) status[i] = static_cast<std::uint8_t>(i);
  ASSERT_EQ(reg_.WriteStoredValue(102, status.data(), 256, 0), 0u);
  // A size but no data: the table's size.
  std::uint32_t size = 1;
  EXPECT_EQ(reg_.ReadValue(nullptr, nullptr, 102, nullptr, &size, 0), 0u);
  EXPECT_EQ(size, 256u);
  // A smaller buffer is not overrun: 234 with the size needed.
  std::vector<std::uint8_t> small(16 + 8, 0xEE);
  size = 16;
  EXPECT_EQ(reg_.ReadValue(nullptr, nullptr, 102, small.data(), &size, 0), 234u);
  EXPECT_EQ(size, 256u);
  for (std::size_t i = 16; i < small.size(); ++i) EXPECT_EQ(small[i], 0xEE) << i;
  // The refused read has just put 256 into size. Passed on unchanged, it would tell the next
  // reader that this 24-byte buffer has room for the whole value.
  size = 16;
  EXPECT_EQ(reg_.ReadNamedValue(nullptr, nullptr, 102, small.data(), &size, 0), 234u);
  for (std::size_t i = 16; i < small.size(); ++i) EXPECT_EQ(small[i], 0xEE) << i;
  // "PMFlag" reads 2 bytes in the first generation.
  const std::uint32_t flag = 0x00010001;
  ASSERT_EQ(reg_.WriteNamedValue(nullptr, nullptr, 107, 4, &flag, 4, 0), 0u);
  std::uint8_t pm[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  size = 4;
  EXPECT_EQ(reg_.ReadValue(nullptr, nullptr, 107, pm, &size, 0), 234u);
  EXPECT_EQ(pm[2], 0xEE);
  std::uint32_t dword = 0;
  size = 4;
  EXPECT_EQ(reg_.ReadNamedValue(nullptr, nullptr, 107, &dword, &size, 0), 0u);
  EXPECT_EQ(dword, flag);
}

TEST_F(RegTest, LegacyAgentKeysAnswer0AndChangeNothing) {
  // Compared after a write, a read, a key creation, a tree deletion and an empty-key deletion
  // below the old agent's key. Each answers 0, so the store's bytes are what shows that nothing
  // was done.
  const auto before = StoreBytes();
  const char16_t path[] = u"C:/x";
  EXPECT_EQ(reg_.WriteValue(nullptr, nullptr, 135, 1, path, sizeof path, 4), 0u);
  char16_t out[8];
  std::uint32_t size = sizeof out;
  EXPECT_EQ(reg_.ReadValue(nullptr, nullptr, 136, out, &size, 0), 0u);
  EXPECT_EQ(reg_.DeleteValue(nullptr, nullptr, 137, 0), 0u);
  // 8 is the number of the LPT4 key. The same call is repeated after the version change, and then
  // the key must exist.
  EXPECT_EQ(reg_.CreateAgentKey(nullptr, 8, 0, 0xF003F, nullptr, nullptr), 0u);
  EXPECT_EQ(reg_.DeleteKeyTree(zel::reg::kLocalMachine, (A + u"\\LPT4").c_str(), 0, false), 0u);
  EXPECT_EQ(reg_.DeleteEmptyKeyPlain(A.c_str(), 0), 0u);
  EXPECT_EQ(StoreBytes(), before);
  // On Windows 2000 they are handled, with the platform's functions.
  zel::SetOsVersion({5, 0, 2195, zel::kPlatformNt});
  EXPECT_EQ(reg_.CreateAgentKey(nullptr, 8, 0, 0xF003F, nullptr, nullptr), 0u);
  EXPECT_TRUE(zel::RegKeyExists(RegHive::LocalMachine, A + u"\\LPT4"));
}

TEST_F(RegTest, AMissingAccessModuleFunctionGives13) {
  CReg bare;
  // Init answers 0 without a printer handle, but the object keeps the names it was given: the
  // write with number 120 below still lands in the key of kModel.
  ASSERT_EQ(bare.Init(kPrinter.c_str(), kModel.c_str(), 0), 0) << "no printer handle, no module";
  const std::uint32_t v = 1;
  std::uint32_t size = 4;
  // 151 lies in the model key of the local machine, which is reached through the access module.
  // Without the module both directions stop with 13 instead of falling back to the platform's
  // functions.
  EXPECT_EQ(bare.WriteStoredValue(151, &v, 4, 0), 13u);
  EXPECT_EQ(bare.ReadStoredValue(151, nullptr, &size, 0), 13u);
  // Keys elsewhere use the platform's functions.
  EXPECT_EQ(bare.WriteStoredValue(120, &v, 4, 0), 0u) << "the current user's key";
  zel::RegValue stored;
  EXPECT_EQ(zel::RegGetValue(RegHive::CurrentUser, M, u"MESDLG_FLAG", &stored), zel::RegResult::Ok);
  // The key of number 22 is also reached without the module; it does not exist on this root, hence
  // 2 and not 13.
  EXPECT_EQ(bare.ReadNamedValue(nullptr, nullptr, 22, nullptr, &size, 0), 2u);
  CReg uninitialised;
  // Without any Init the answer is 2, before the lack of a module comes into it.
  EXPECT_EQ(uninitialised.ReadStoredValue(151, nullptr, &size, 0), 2u);
  char16_t key[260] = u"SOFTWARE\\NORVO";
  // OpenKey returns a handle and not a result code, so this 0 means that no key was opened.
  EXPECT_EQ(uninitialised.OpenKey(key, 100, 0), 0u);
  EXPECT_EQ(uninitialised.CreateKeyWithAccessList(M.c_str(), nullptr, 0, false), 0);
}

TEST_F(RegTest, OpenKey189FindsAModelKeyByItsWords) {
  // The keys lie directly below NORVO, without the "PRINTER" level, and the plain "QM-8200 Studio"
  // is not among them. The first case therefore has to find a longer name and the second a shorter
  // one. The lower-case spelling finds nothing, so letter case counts here.
  ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, u"SOFTWARE\\NORVO\\QM-8200 Studio Pro"), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, u"SOFTWARE\\NORVO\\QX-9"), zel::RegResult::Ok);
  struct Case {
    std::u16string given;
    std::u16string found;  // empty: none
  };
  for (const Case& c : {Case{u"SOFTWARE\\NORVO\\QM-8200 Studio", u"SOFTWARE\\NORVO\\QM-8200 Studio Pro"},
                        Case{u"SOFTWARE\\NORVO\\QM-8200 Studio Pro Max", u"SOFTWARE\\NORVO\\QM-8200 Studio Pro"},
                        Case{u"SOFTWARE\\NORVO\\QX-9", u"SOFTWARE\\NORVO\\QX-9"},
                        Case{u"SOFTWARE\\NORVO\\qm-8200 studio", u""}, Case{u"SOFTWARE\\NORVO\\Other", u""}}) {
    // The buffer goes in with the wanted key and comes back with the key found, so each case needs
    // a fresh copy with room for a longer name: "QM-8200 Studio" returns with " Pro" added.
    char16_t key[260] = {};
    zel::U16Copy(key, 260, c.given);
    const CReg::HKey h = reg_.OpenKey(key, 189, 0);
    if (c.found.empty()) {
      EXPECT_EQ(h, 0u) << zel::ToUtf8(c.given);
      continue;
    }
    ASSERT_NE(h, 0u) << zel::ToUtf8(c.given);
    EXPECT_EQ(std::u16string(key), c.found);
    // A successful OpenKey leaves the handle to the caller, who has to close it.
    EXPECT_EQ(reg_.CloseKey(h), 1);
  }
}

TEST_F(RegTest, SystemValuesUseTheUsersRootAndExistingKeysOnly) {
  const std::u16string sid = u"S-1-5-21-0-0-0-4242";
  const std::u16string devices = sid + u"\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
  // Only the Devices key is made at this point. The missing Windows key is what the refused write
  // further down depends on, so its creation must stay after that check.
  ASSERT_EQ(zel::RegCreateKey(RegHive::Users, devices), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(RegHive::Users, devices, kPrinter, RegValue::String(u"winspool,QMPORT1")),
            zel::RegResult::Ok);
  char16_t out[260] = {};
  std::uint32_t size = sizeof out;
  // The first text selects the user's branch below Users and the second names the value, which for
  // 283 is the printer. The name is used with its backslashes, because a value name, unlike a key,
  // may contain them.
  ASSERT_EQ(reg_.ReadSystemValue(sid.c_str(), kPrinter.c_str(), 283, out, &size, 0), 0u);
  EXPECT_EQ(std::u16string(out), u"winspool,QMPORT1");
  const char16_t device[] = u"Queue,winspool,QMPORT1";
  EXPECT_EQ(reg_.WriteSystemValue(sid.c_str(), nullptr, 282, 1, device, sizeof device, 0), 2u) << "the key must exist";
  const std::u16string windows = sid + u"\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
  ASSERT_EQ(zel::RegCreateKey(RegHive::Users, windows), zel::RegResult::Ok);
  // The same call as above succeeds once the key is there, so the earlier 2 was due to the key and
  // not to the arguments.
  ASSERT_EQ(reg_.WriteSystemValue(sid.c_str(), nullptr, 282, 1, device, sizeof device, 0), 0u);
  RegValue v;
  ASSERT_EQ(zel::RegGetValue(RegHive::Users, windows, u"Device", &v), zel::RegResult::Ok);
  EXPECT_EQ(v.AsString(), std::u16string(device));
  EXPECT_EQ(reg_.WriteSystemValue(nullptr, nullptr, 132, 1, device, sizeof device, 0), 2u) << "never written";
}

TEST_F(RegTest, ElevationPolicyEntriesAreRemovedWithTheirIdentifier) {
  const std::u16string policy = u"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\";
  CReg remover;
  // Run before the policy key is created. A missing key counts as done and answers 1, even on an
  // object that has had neither Init nor a module.
  EXPECT_EQ(remover.RemoveElevationPolicy(kModel.c_str(), 1), 1) << "no policy key: nothing to remove";
  const std::u16string id = u"12345678-1234-1234-1234-123456789ABC";
  ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, policy + u"{" + id + u"}"), zel::RegResult::Ok);
  // The identifier has 36 characters; with its NUL that makes 37 of two bytes each, hence 74. It
  // is stored without the braces, while the policy key's name carries them.
  ASSERT_EQ(reg_.WriteNamedValue(nullptr, u"APP1", 278, 1, (id + u'\0').c_str(), 74, 0), 0u);
  // This object was not initialised, so the module is loaded by itself from the package's data
  // file. The stored identifier lies in the model key, which is reached through that module.
  ASSERT_TRUE(remover.LoadAccessModule(package_.data_file.u16string().c_str()));
  // The refused call with 3 comes first and must leave the entry in place for the call with 1,
  // which then removes both the policy key and the stored value.
  EXPECT_EQ(remover.RemoveElevationPolicy(kModel.c_str(), 3), 0);
  EXPECT_EQ(remover.RemoveElevationPolicy(kModel.c_str(), 1), 1);
  EXPECT_FALSE(zel::RegKeyExists(RegHive::LocalMachine, policy + u"{" + id + u"}"));
  RegValue v;
  EXPECT_EQ(zel::RegGetValue(RegHive::LocalMachine, M, u"APP1", &v), zel::RegResult::NoValue);
}

TEST_F(RegTest, KeyTreesAndEmptyKeysAreDeletedAsAsked) {
  const std::u16string base = u"SOFTWARE\\NORVO\\Tree";
  ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, base + u"\\a\\b"), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, base + u"\\c"), zel::RegResult::Ok);
  // With the subkeys a and c still present the plain deletion is refused with 5, access denied in
  // Windows terms, and the tree stays for the next call to remove.
  EXPECT_EQ(reg_.DeleteEmptyKeyPlain(base.c_str(), 0), 5u);
  EXPECT_EQ(reg_.DeleteKeyTree(zel::reg::kLocalMachine, base.c_str(), 0, false), 0u);
  EXPECT_FALSE(zel::RegKeyExists(RegHive::LocalMachine, base));
  // Made again without subkeys, so the same call that was refused above now succeeds.
  ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, base), zel::RegResult::Ok);
  EXPECT_EQ(reg_.DeleteEmptyKeyPlain(base.c_str(), 0), 0u);
  EXPECT_FALSE(zel::RegKeyExists(RegHive::LocalMachine, base));
}

TEST_F(RegTest, WritesAndDeletionsAreCountedAndReadsAreNot) {
  const std::u16string tree = u"SOFTWARE\\NORVO\\Counted";
  const char16_t path[] = u"/files/";
  const struct {
    const char* name;
    std::function<void()> run;
    bool counted;
  } cases[] = {
      {"read",
       [&] {
         char16_t out[32] = {};
         std::uint32_t size = sizeof out;
         reg_.ReadStoredValue(105, out, &size, 0);
       },
       false},
      {"missing read",
       [&] {
         std::uint32_t v = 0, size = sizeof v;
         reg_.ReadStoredValue(266, &v, &size, 0);
       },
       false},
      {"write", [&] { ASSERT_EQ(reg_.WriteStoredValue(105, path, sizeof path, 0), 0u); }, true},
      {"key tree deletion",
       [&] {
         // The tree is created inside the step, so that the deletion has something to remove when
         // it is counted.
         ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, tree + u"\\a"), zel::RegResult::Ok);
         ASSERT_EQ(reg_.DeleteKeyTree(zel::reg::kLocalMachine, tree.c_str(), 0, false), 0u);
       },
       true},
  };
  for (const auto& c : cases) {
    // Read afresh for each case, so one case's writes do not count for the next. The comparison
    // asks whether the number moved and not by how much, which leaves open how many steps one
    // operation adds. A failed assertion inside a step leaves that lambda only, and the remaining
    // cases still run.
    const std::uint64_t before = reg_.Changes();
    c.run();
    EXPECT_EQ(reg_.Changes() != before, c.counted) << c.name;
  }
}

TEST_F(RegTest, ApplicationDataValuesGoThroughTheDataFiles) {
  const fs::path maker = zel::ProgramDataFolder() / "NORVO";
  fs::create_directories(maker / "QM-8200 Studio");
  // 20 characters, chosen against the 21-character buffer below so that the terminator decides
  // whether the text fits.
  zel::test::WriteFile(maker / "QM-8200 Studio" / "PSOLVER.DAT", "[J]\nKeyFile=" + std::string(20, 'k') + "\n");
  zel::test::WriteFile(maker / "RPANEL.DAT", "[NORVO RemotePanel]\nInstallPath=/opt/panel\nEXE=panel\n");
  char16_t buf[21];
  std::uint32_t cap = 20;
  // A capacity of 20 holds the characters but not the NUL, so the answer is 234 and cap becomes
  // 21. The second call passes that 21 straight back and must succeed: the size reported is
  // exactly the size needed.
  EXPECT_EQ(reg_.ReadKeyFileName(3, buf, &cap), 234u);
  EXPECT_EQ(cap, 21u);
  EXPECT_EQ(reg_.ReadKeyFileName(3, buf, &cap), 0u) << "length plus one equal to the capacity is copied";
  // The capacity is required even when a buffer is given; without it the answer is 87, the Windows
  // code for an invalid parameter.
  EXPECT_EQ(reg_.ReadKeyFileName(3, buf, nullptr), 87u);
  cap = 21;
  EXPECT_EQ(reg_.ReadRemotePanelValue(256, buf, &cap), 0u);
  EXPECT_EQ(std::u16string(buf), u"/opt/panel");
  // 258 has a row in the value table but is not a number of the remote panel, so it is refused as
  // a bad argument before any file matters.
  EXPECT_EQ(reg_.ReadRemotePanelValue(258, buf, &cap), 87u);
  std::int32_t flag = 0;
  EXPECT_EQ(reg_.ReadDefaultPrinterFlag(&flag), 2u);
  // Writing does not create the file. A missing PreInstall.DAT answers 2 as it does for reading,
  // and the check below makes sure that none was left behind.
  EXPECT_EQ(reg_.WriteDefaultPrinterFlag(1), 2u);
  EXPECT_FALSE(fs::exists(maker / "QM-8200 Studio" / "PreInstall.DAT"));
  // A missing name is an invalid argument, 87, while a name that is given but not found gives 2.
  EXPECT_EQ(reg_.ReadCcmFlag(nullptr, &flag), 87u);
  EXPECT_EQ(reg_.ReadCcmFlag(u"Cal", &flag), 2u);
}

TEST_F(RegTest, AnApplicationDataFileObjectThatCannotBeMadeEndsTheOperationWithItsCode) {
  // A file where the application-data folder should be: the object's
  // construction fails with 1, and the operation answers it.
  fs::remove_all(zel::ProgramDataFolder());
  zel::test::WriteFile(zel::ProgramDataFolder(), "not a folder");
  std::int32_t flag = 0;
  // The same two calls answer 2 when the folder is fine and the file is missing. The 1 here shows
  // that they ended earlier, at the file object, and passed its code on.
  EXPECT_EQ(reg_.ReadDefaultPrinterFlag(&flag), 1u);
  EXPECT_EQ(reg_.WriteDefaultPrinterFlag(1), 1u);
  char16_t buf[8];
  std::uint32_t cap = 8;
  EXPECT_EQ(reg_.ReadColorBaseFile(u"a", u"b", buf, &cap), 1u);
}

TEST_F(RegTest, AgentValuesAndKeys) {
  const char16_t lpt[] = u"LPT1";
  ASSERT_EQ(reg_.WriteAgentPortValue(nullptr, nullptr, 144, 1, lpt, sizeof lpt, 0), 0u);
  char16_t out[16] = {};
  std::uint32_t size = sizeof out;
  ASSERT_EQ(reg_.ReadAgentValue(nullptr, nullptr, 144, out, &size, 0), 0u);
  EXPECT_EQ(std::u16string(out), u"LPT1");
  // 15 is the number of the key that holds value 144. While the value is there the key is not
  // empty and the deletion answers 5, so the value has to be deleted before the key can go.
  EXPECT_EQ(reg_.DeleteEmptyAgentKey(nullptr, 15, 0), 5u) << "it holds a value";
  ASSERT_EQ(reg_.DeleteAgentValue(nullptr, nullptr, 144, 0), 0u);
  EXPECT_EQ(reg_.DeleteEmptyAgentKey(nullptr, 15, 0), 0u);
  EXPECT_FALSE(zel::RegKeyExists(RegHive::LocalMachine, u"SOFTWARE\\NORVO\\NBProvider3\\LPT"));
  // Numbers outside each operation's set.
  EXPECT_EQ(reg_.ReadAgentValue(nullptr, nullptr, 102, out, &size, 0), 2u);
  EXPECT_EQ(reg_.WriteAgentPortValue(nullptr, nullptr, 5, 1, lpt, sizeof lpt, 0), 2u);
  EXPECT_EQ(reg_.DeleteAgentValue(nullptr, nullptr, 141, 0), 2u);
  EXPECT_EQ(reg_.DeleteEmptyAgentKey(nullptr, 12, 0), 2u);
  EXPECT_EQ(reg_.DeleteAgentKeyTree(nullptr, 11, 0), 2u);
  // On Windows 2000 the old agent's trees are deleted with the platform's functions.
  zel::SetOsVersion({5, 0, 2195, zel::kPlatformNt});
  ASSERT_EQ(zel::RegCreateKey(RegHive::LocalMachine, A + u"\\SHARE4\\Env"), zel::RegResult::Ok);
  // 9 stands for the SHARE4 key. It goes together with its Env subkey, which a plain deletion
  // would trip over, and the parent key A has to remain.
  EXPECT_EQ(reg_.DeleteAgentKeyTree(nullptr, 9, 0), 0u);
  EXPECT_FALSE(zel::RegKeyExists(RegHive::LocalMachine, A + u"\\SHARE4"));
  EXPECT_TRUE(zel::RegKeyExists(RegHive::LocalMachine, A));
}

TEST_F(RegTest, AStoredModelNameRedirectsOnlyTheTableDrivenOperations) {
  // Called for its side effect: the model name "Other" stays in reg_ although there was nothing to
  // remove. Init's name is still used by WriteValue, so the same number 151 lands in M from there
  // and below PRINTER\Other from WriteNamedValue.
  EXPECT_EQ(reg_.RemoveElevationPolicy(u"Other", 7), 1) << "no policy key: nothing to remove";
  const std::uint32_t one = 1;
  ASSERT_EQ(reg_.WriteValue(nullptr, nullptr, 151, 4, &one, 4, 0), 0u);
  ASSERT_EQ(reg_.WriteNamedValue(nullptr, nullptr, 151, 4, &one, 4, 0), 0u);
  zel::RegValue v;
  EXPECT_EQ(zel::RegGetValue(RegHive::LocalMachine, M, u"STMSetting", &v), zel::RegResult::Ok);
  EXPECT_EQ(zel::RegGetValue(RegHive::LocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\Other", u"STMSetting", &v),
            zel::RegResult::Ok);
}

}  // namespace
