// The printer's stored record through the spooler stand-in: written by the
// settings object and read back with the colour-matching fix-up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "platform/spooler.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

class PrinterRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package_));
    data_ = zel::test::BuiltSettingsObject(package_, "source: 0:s16=1\npaper: 0:s16=9 16:u32=0x3\n", &records_);
    ASSERT_NE(data_, nullptr);
  }

  // Builds a full record of 1208 bytes, 220 public plus 988 private. The three arguments are the
  // inputs of the fix-up on reading; the other fields are the same in each record.
  static std::vector<std::uint8_t> Record(std::uint32_t colour_detail, std::uint32_t method, std::uint32_t w456) {
    std::vector<std::uint8_t> r(1208, 0);
    // m works directly on r's bytes, so the setters below fill the vector that is returned.
    CDevMode m(r.data());
    m.SetDmSpecVersion(0x401);
    m.SetDmSize(220);
    m.SetDmDriverExtra(988);
    m.SetDmCopies(3);
    m.Set344(colour_detail);
    m.SetDmICMMethod(method);
    m.Set456(w456);
    // Marks the last private byte, so a transfer that stops short of 1208 bytes shows up in the
    // tests.
    r[1207] = 0x5A;
    return r;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  // Declared last and so destroyed first, while the record bytes in records_ still exist.
  std::unique_ptr<CData> data_;
};

TEST_F(PrinterRecordTest, WriteThenReadRoundTrips) {
  // Filled with 0xEE so that bytes a read leaves untouched cannot pass for the expected values.
  std::vector<std::uint8_t> out(1208, 0xEE);
  zel::spooler::PrinterInfo info;
  ASSERT_TRUE(zel::spooler::GetPrinter(package_.printer, 2, &info));
  if (info.devmode.empty()) {
    EXPECT_EQ(data_->ReadPrinterRecord(out.data(), 1208), 0) << "no stored record";
  }

  const struct {
    const char* name;
    // Method 2 changes only with colour detail 0: to 1 if w456 has 0x4000, otherwise to 3.
    std::uint32_t detail, method, w456, want;
  } rows[] = {
      {"method 2 becomes 3", 0, 2, 0, 3},
      {"method 2 becomes 1 with bit 0x4000", 0, 2, 0x4000, 1},
      {"colour detail 1 keeps method 2", 1, 2, 0x4000, 2},
      {"other methods stay", 0, 3, 0x4000, 3},
  };
  for (const auto& row : rows) {
    const std::vector<std::uint8_t> record = Record(row.detail, row.method, row.w456);
    ASSERT_EQ(data_->WritePrinterRecord(record.data(), 1208), 1) << row.name;
    ASSERT_TRUE(zel::spooler::GetPrinter(package_.printer, 2, &info));
    // Comparing the spooler's raw bytes shows that the fix-up happens on reading: the first row is
    // stored with method 2 and read back as 3.
    EXPECT_EQ(info.devmode, record) << "the spooler keeps the record as written: " << row.name;
    ASSERT_EQ(data_->ReadPrinterRecord(out.data(), 1208), 1) << row.name;
    CDevMode read(out.data());
    EXPECT_EQ(read.GetDmICMMethod(), row.want) << row.name;
    EXPECT_EQ(read.GetDmCopies(), 3) << row.name;
    EXPECT_EQ(out[1207], 0x5A) << row.name;
  }

  // A shorter write replaces only the first bytes.
  std::vector<std::uint8_t> head(220, 0);
  CDevMode(head.data()).SetDmCopies(7);
  // Goes over the last row's full record: the copies change from 3 to 7, while byte 1207, past the
  // 220 written, keeps its mark.
  ASSERT_EQ(data_->WritePrinterRecord(head.data(), 220), 1);
  ASSERT_EQ(data_->ReadPrinterRecord(out.data(), 1208), 1);
  EXPECT_EQ(CDevMode(out.data()).GetDmCopies(), 7);
  EXPECT_EQ(out[1207], 0x5A) << "the private part stays";
}

TEST_F(PrinterRecordTest, AnUnknownPrinterTakesNothing) {
  const std::vector<std::uint8_t> record = Record(0, 2, 0);
  // The name is accepted although no such printer is installed; the failure appears only when a
  // record is written.
  ASSERT_EQ(data_->SetPrinterName(u"Nobody"), 1);
  EXPECT_EQ(data_->WritePrinterRecord(record.data(), 1208), 0);
  EXPECT_EQ(data_->WritePrinterRecord(nullptr, 1208), 0);
  EXPECT_EQ(data_->ReadPrinterRecord(nullptr, 1208), 0);
}

}  // namespace
