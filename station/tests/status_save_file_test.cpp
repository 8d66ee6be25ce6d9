// The printer list file: its sections, appends in place, whole saves that
// replace the file, and what a reader in another process finds meanwhile.
#include "station/status_save_file.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_utility.h"
#include "common/variant.h"
#include "station/client_types.h"
#include "station/tests/status_test_records.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using namespace statustest;

namespace {

// Checks the printer list file by writing it through the serializer and reading it back, both as
// 496-byte records and key by key through the file utility. Records are built here at fixed
// offsets: byte 366 says whether the printer has a control PC, and the port text at 368 is filled
// in either way, though the file keeps it only without one. Several records are packed into one
// variant for a whole save, while an append takes a single bare record. Two tests fork, so that
// another process reads during saves or is killed while saving.
std::vector<std::uint8_t> Serialized(std::int32_t printer, bool has_pc, const std::u16string& name) {
  std::vector<std::uint8_t> r(496, 0);
  Put<std::int32_t>(r.data(), 0, printer);
  PutText(r.data(), 4, u"SN-" + name.substr(0, 4));
  PutText(r.data(), 36, name);
  Put<std::int32_t>(r.data(), 164, 2);
  PutText(r.data(), 168, u"QM-8200");
  PutText(r.data(), 296, has_pc ? u"10.0.0.9" : u"127.0.0.1");
  for (int i = 0; i < 6; ++i) r[360 + i] = static_cast<std::uint8_t>(0xA0 + i);
  r[366] = has_pc ? 1 : 0;
  PutText(r.data(), 368, u"USB00" + std::u16string(1, static_cast<char16_t>(u'0' + printer % 10)));
  return r;
}

// The tag is set before any record is added, so an empty list carries it too; Save refuses a
// variant with another tag.
CZELVariant List(const std::vector<std::vector<std::uint8_t>>& records) {
  CZELVariant v;
  v.SetTag(ZELTag_StatusModule_SerializedPrinterInfo);
  for (const auto& r : records) EXPECT_EQ(v.Add(ZELTag_StatusModule_SerializedPrinterInfo, 496, 1, r.data()), 0);
  return v;
}

class SaveFile : public ::testing::Test {
 protected:
  std::u16string Path() const { return (root_.path() / "Operator" / "PrinterList.ini").u16string(); }
  // Gives names without their folder, so a working file left behind by a save shows up as an extra
  // entry.
  std::vector<fs::path> Folder() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(fs::path(Path()).parent_path())) out.push_back(e.path().filename());
    return out;
  }
  std::u16string Key(const char16_t* section, const char16_t* key) {
    CZELFileUtility f(Path().c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    char16_t out[128] = {};
    f.GetString(section, key, u"<none>", out, 128);
    return out;
  }

  zel::test::TempRoot root_;
};

TEST_F(SaveFile, SaveThenLoadGivesTheRecordsBack) {
  CZELStatusSerializationWin file(Path().c_str());
  const auto a = Serialized(11, true, u"Printer A");
  const auto b = Serialized(12, false, u"Printer B");
  CZELVariant list = List({a, b});
  ASSERT_EQ(file.Save(&list), 0);
  EXPECT_EQ(Key(u"PRN_LIST", u"PrinterNum"), u"2");
  EXPECT_EQ(Key(u"1", u"IPAddress"), u"10.0.0.9");
  // Printer 11 has a control PC, so no port is written for it. Printer 12 has none, and 12 % 10
  // gives its port "USB002".
  EXPECT_EQ(Key(u"1", u"Port"), u"<none>");
  EXPECT_EQ(Key(u"2", u"Port"), u"USB002");
  // The address bytes are written in decimal: the sixth is 0xA0 + 5, which is 165.
  EXPECT_EQ(Key(u"1", u"MACAddress5"), u"165");
  CZELVariant back;
  ASSERT_EQ(file.Load(&back), 0);
  ASSERT_EQ(back.GetDataCount(), 2);
  const auto* r = static_cast<const std::uint8_t*>(back.GetData());
  std::vector<std::uint8_t> a_without_port = a;
  std::memset(a_without_port.data() + 368, 0, 128);  // not kept for a printer with a control PC
  EXPECT_EQ(std::vector<std::uint8_t>(r, r + 496), a_without_port);
  EXPECT_EQ(std::vector<std::uint8_t>(r + 496, r + 992), b);
  // Only the file itself is left beside it.
  EXPECT_EQ(Folder(), std::vector<fs::path>{"PrinterList.ini"});
}

TEST_F(SaveFile, AnEmptyListWritesOnlyTheCount) {
  CZELStatusSerializationWin file(Path().c_str());
  CZELVariant list = List({});
  ASSERT_EQ(file.Save(&list), 0);
  EXPECT_EQ(Key(u"PRN_LIST", u"PrinterNum"), u"0");
  CZELVariant back;
  // Filled beforehand, so the checks below show that loading an empty list clears both the old
  // data and the old tag.
  ASSERT_EQ(back.Set(ZELTag_PrinterStatus_ALL, 4, 1, "abcd"), 0);
  ASSERT_EQ(file.Load(&back), 0);
  EXPECT_EQ(back.GetTag(), 0u);
  EXPECT_EQ(back.GetDataCount(), 0);
  CZELVariant wrong;
  ASSERT_EQ(wrong.Set(ZELTag_PrinterStatus_ALL, 4, 1, "abcd"), 0);
  EXPECT_EQ(file.Save(&wrong), -1004);
}

TEST_F(SaveFile, AppendAddsASectionAndLeavesTheOthers) {
  CZELStatusSerializationWin file(Path().c_str());
  CZELVariant list = List({Serialized(1, true, u"A"), Serialized(2, true, u"B"), Serialized(3, true, u"C")});
  ASSERT_EQ(file.Save(&list), 0);
  // The new section takes the next number, 4, and the count must rise with it, since a load reads
  // only as many sections as the count says.
  ASSERT_EQ(file.Append(Serialized(4, false, u"D").data()), 0);
  EXPECT_EQ(Key(u"PRN_LIST", u"PrinterNum"), u"4");
  EXPECT_EQ(Key(u"4", u"PrinterName"), u"D");
  EXPECT_EQ(Key(u"3", u"PrinterName"), u"C");
  CZELVariant back;
  ASSERT_EQ(file.Load(&back), 0);
  EXPECT_EQ(back.GetDataCount(), 4);
  // Appending to no file makes one.
  fs::remove(fs::path(Path()));
  ASSERT_EQ(file.Append(Serialized(9, false, u"Z").data()), 0);
  ASSERT_EQ(file.Load(&back), 0);
  ASSERT_EQ(back.GetDataCount(), 1);
  EXPECT_EQ(Get<std::int32_t>(back.GetData(), 0), 9);
}

TEST_F(SaveFile, ASectionWithoutItsMandatoryKeysFailsTheLoad) {
  struct Case {
    const char* what;
    const char16_t* key;
  };
  for (const Case& c : {Case{"printer ID", u"PrinterID"}, Case{"model type", u"ModelType"}}) {
    CZELStatusSerializationWin file(Path().c_str());
    CZELVariant list = List({Serialized(1, true, u"A"), Serialized(2, true, u"B")});
    ASSERT_EQ(file.Save(&list), 0);
    CZELFileUtility f(Path().c_str(), ZEL_FILE_READWRITEMODE, ZEL_FILE_OPTION_NONE);
    // A null value removes the key from section 2 while the count still says 2.
    ASSERT_EQ(f.WriteString(u"2", c.key, nullptr), 0);
    CZELVariant back;
    EXPECT_EQ(file.Load(&back), -1002) << c.what;
    // Section 1 is intact, yet none of it is handed out: a failed load leaves no records.
    EXPECT_EQ(back.GetDataCount(), 0) << c.what;
  }
}

TEST_F(SaveFile, AReaderInAnotherProcessFindsAWholeListOrNone) {
  CZELStatusSerializationWin file(Path().c_str());
  CZELVariant one = List({Serialized(1, true, u"A")});
  CZELVariant three = List({Serialized(1, true, u"A"), Serialized(2, false, u"B"), Serialized(3, true, u"C")});
  ASSERT_EQ(file.Save(&one), 0);
  // Both contents are taken before the fork, so the child can compare each read with them byte for
  // byte. This needs equal lists to be saved as equal bytes.
  const std::string small = zel::test::ReadFile(fs::path(Path()));
  ASSERT_EQ(file.Save(&three), 0);
  const std::string large = zel::test::ReadFile(fs::path(Path()));
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  // The child leaves through _exit, so neither the test framework's nor the fixture's cleanup runs
  // there and the temporary folder stays for the parent. Its verdict travels in the exit status.
  if (reader == 0) {
    int partial = 0;
    int seen = 0;
    for (int i = 0; i < 4000 && seen < 400; ++i) {
      std::ifstream in(fs::path(Path()), std::ios::binary);
      // A file that cannot be opened counts as no list, not as a partial one. The limit of 4000
      // tries ends the loop even if no open succeeds.
      if (!in) continue;
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ++seen;
      if (text != small && text != large) ++partial;
    }
    _exit(partial == 0 ? 0 : 1);
  }
  // The lists alternate, starting with the long one, so each save changes the content.
  for (int i = 0; i < 24; ++i) ASSERT_EQ(file.Save(i % 2 ? &one : &three), 0);
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  // The exit status below has a meaning only if the child ended by itself and not by a signal.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Folder(), std::vector<fs::path>{"PrinterList.ini"});
}

TEST_F(SaveFile, AWriterKilledAtAnyPointLeavesAWholeList) {
  const CZELVariant one = List({Serialized(1, true, u"A")});
  const CZELVariant three = List({Serialized(1, true, u"A"), Serialized(2, false, u"B"), Serialized(3, true, u"C")});
  {
    // A whole list must exist before the first round, because the writer may be killed before it
    // has finished a single save.
    CZELStatusSerializationWin file(Path().c_str());
    ASSERT_EQ(file.Save(&one), 0);
  }
  const fs::path list(Path());
  // The fixed seed repeats the same delays in each run, though where in a save a kill lands still
  // depends on timing.
  std::mt19937 random(12345);
  // Kills from before the first save is through to several saves in (a
  // save forces each key to disk, some ten milliseconds).
  std::uniform_int_distribution<int> delay_us(0, 300000);
  for (int round = 0; round < 40; ++round) {
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      CZELStatusSerializationWin file(Path().c_str());
      // The loop has no end, so the child never gets back into the test's code; only the kill
      // stops it.
      for (int i = 0;; ++i) file.Save(i % 2 ? &one : &three);
    }
    // Meanwhile the list is always there.
    int missing = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(delay_us(random));
    while (std::chrono::steady_clock::now() < end)
      if (!fs::exists(list)) ++missing;
    ::kill(writer, SIGKILL);
    int status = 0;
    // Waiting here makes sure the writer is gone before the file is loaded, so the load sees what
    // the kill left.
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_EQ(missing, 0) << "round " << round;

    CZELStatusSerializationWin file(Path().c_str());
    CZELVariant loaded;
    ASSERT_EQ(file.Load(&loaded), 0) << "round " << round;
    // Either list may be the last one finished. Both number their printers from 1, so the first
    // byte of each record, the low byte of its ID, must be its index plus one.
    ASSERT_TRUE(loaded.GetDataCount() == 1 || loaded.GetDataCount() == 3) << "round " << round;
    const auto* data = static_cast<const std::uint8_t*>(loaded.GetData());
    for (int i = 0; i < loaded.GetDataCount(); ++i) EXPECT_EQ(data[static_cast<std::size_t>(i) * 496], i + 1);
  }
  // The next save starts afresh from whatever a killed one left, and no
  // copy of an older list stays behind under another name.
  CZELStatusSerializationWin file(Path().c_str());
  ASSERT_EQ(file.Save(&three), 0);
  // This accepts names that begin with the list's own, and the ".save" name does so as well, which
  // is why it is checked separately below.
  for (const fs::path& name : Folder()) EXPECT_EQ(name.string().rfind("PrinterList.ini", 0), 0u) << name;
  EXPECT_FALSE(fs::exists(fs::path(Path() + u".save")));
}

TEST_F(SaveFile, AListOfManyPrintersComesBackWhole) {
  CZELStatusSerializationWin file(Path().c_str());
  std::vector<std::vector<std::uint8_t>> records;
  // Each third printer has a control PC, so records with and without a kept port are mixed. Names
  // repeat after 26 printers; the IDs tell the records apart.
  for (int i = 1; i <= 400; ++i) records.push_back(Serialized(i, i % 3 == 0, u"Printer " + std::u16string(1, u'A' + i % 26)));
  CZELVariant list = List(records);
  ASSERT_EQ(file.Save(&list), 0);
  EXPECT_EQ(Key(u"PRN_LIST", u"PrinterNum"), u"400");
  EXPECT_EQ(Key(u"400", u"PrinterID"), u"400");
  CZELVariant back;
  ASSERT_EQ(file.Load(&back), 0);
  ASSERT_EQ(back.GetDataCount(), 400);
  const auto* r = static_cast<const std::uint8_t*>(back.GetData());
  for (int i = 0; i < 400; ++i) {
    std::vector<std::uint8_t> want = records[static_cast<std::size_t>(i)];
    if (want[366]) std::memset(want.data() + 368, 0, 128);  // no port kept beside a control PC
    ASSERT_EQ(std::vector<std::uint8_t>(r + i * 496, r + (i + 1) * 496), want) << i;
  }
}

TEST_F(SaveFile, ACountBeyondTheSectionsFailsAtTheFirstMissingOne) {
  // Only sections 1 and 2 exist, so both counts must fail at section 3. With the largest int, a
  // load that trusted the count for its loop or its memory would run far past the file.
  for (const char* count : {"3", "2147483647"}) {
    zel::test::WriteFile(fs::path(Path()), std::string("[PRN_LIST]\nPrinterNum=") + count +
                                                "\n[1]\nPrinterID=5\nModelType=2\n[2]\nPrinterID=6\nModelType=2\n");
    CZELStatusSerializationWin file(Path().c_str());
    CZELVariant back;
    EXPECT_EQ(file.Load(&back), -1002) << count;
    EXPECT_EQ(back.GetDataCount(), 0) << count;
  }
}

TEST_F(SaveFile, ATextTheFileCannotHoldIsRefusedAndTheListStays) {
  CZELStatusSerializationWin file(Path().c_str());
  CZELVariant list = List({Serialized(1, true, u"A"), Serialized(2, false, u"B")});
  ASSERT_EQ(file.Save(&list), 0);
  const std::string before = zel::test::ReadFile(fs::path(Path()));
  // A line break inside a value would split it over two lines of the file.
  for (const char16_t* name : {u"Two\nlines", u"Back\rto start"}) {
    CZELVariant bad = List({Serialized(1, true, u"A"), Serialized(3, false, name)});
    // The first record is good, but one bad text refuses the whole save, and the comparison below
    // shows that the good record did not reach the file either.
    EXPECT_EQ(file.Save(&bad), -1004);
    // Nothing of the refused record lands in the file, not even its first keys.
    EXPECT_EQ(file.Append(Serialized(4, false, name).data()), -1004);
    EXPECT_EQ(zel::test::ReadFile(fs::path(Path())), before);
    EXPECT_EQ(Folder(), std::vector<fs::path>{"PrinterList.ini"});
  }
  CZELVariant back;
  ASSERT_EQ(file.Load(&back), 0);
  EXPECT_EQ(back.GetDataCount(), 2);
}

}  // namespace
