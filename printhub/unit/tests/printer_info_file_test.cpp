// The printer and control-PC records read from the printer information file.
#include "printhub/unit/printer_info_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/file_utility.h"
#include "platform/text.h"
#include "printhub/tests/helper/test_printer.h"
#include "testsupport/temp_root.h"

namespace {

TEST(PrinterInfoFile, RecordsComeFromTheFileCutToTheirFields) {
  zel::test::TempRoot root;
  CPrinterInfoFile file;
  PSPrinterBlock printer;
  PSControlPcRecord pc;
  // Filled with garbage so that the zeros checked below prove that GetPrinterInfo clears the
  // record even when there is no file to read.
  std::memset(&printer, 0xAB, sizeof printer);
  EXPECT_EQ(file.GetPrinterInfo(0, &printer), -1002);
  EXPECT_EQ(printer.nPrinterID, 0);
  EXPECT_EQ(printer.szTexts[0][0], 0);
  EXPECT_EQ(file.GetControlPcInfo(&pc), -1002);

  printhub_test::WritePrinterInfo(1234);
  std::u16string path = zel::ToUtf16((printhub_test::DataFolder(2) / "ZELPrinterInfo.ini").string());
  CZELFileUtility ini;
  ini.ZEL_SetFilePath(path.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
  // Twenty letters, of which the record keeps the first 15. The name below is cut from 100
  // characters to 63 in the same way, and both remain terminated strings.
  ini.WriteString(u"Printer", u"SerialNo", u"ABCDEFGHIJKLMNOPQRST");
  ini.WriteString(u"Printer", u"PrinterName", std::u16string(100, u'N').c_str());
  ini.WriteString(u"Printer", u"USBPort", u"USB001");
  EXPECT_EQ(file.GetPrinterCount(), 1);
  // The argument is 3 but the record comes back with the file's own number 1234, so the argument
  // does not select or set the ID.
  ASSERT_EQ(file.GetPrinterInfo(3, &printer), 0);
  EXPECT_EQ(printer.nPrinterID, 1234);
  EXPECT_EQ(std::u16string(printer.szSerialNo), u"ABCDEFGHIJKLMNO");
  EXPECT_EQ(std::u16string(printer.szTexts[0]), std::u16string(63, u'N'));
  EXPECT_EQ(std::u16string(printer.szTexts[1]), u"QM-8200");
  EXPECT_EQ(std::u16string(printer.szTexts[2]), u"QM-8200 Queue");
  EXPECT_EQ(std::u16string(printer.szTexts[3]), u"USB001");
  // The value is 2^32 + 100; reading it through a 32-bit integer would leave just 100.
  EXPECT_EQ(printer.llValue, 4294967396LL);  // all 64 bits of the setup time
  for (int fixed : printer.nBorderless) EXPECT_EQ(fixed, 28);
  EXPECT_EQ(printer.nValues[0], 1020);
  EXPECT_EQ(printer.nValues[3], 12190);

  ASSERT_EQ(file.GetControlPcInfo(&pc), 0);
  EXPECT_EQ(pc.byFlag, 1);
  // The same text as the USBPort key written above, which the printer record returns in
  // szTexts[3].
  EXPECT_EQ(std::u16string(pc.szName), u"USB001");
  EXPECT_EQ(pc.nValues[0], 1234);
}

TEST(PrinterInfoFile, SingleKeysAreRewrittenInAnExistingFileOnly) {
  zel::test::TempRoot root;
  CPrinterInfoFile file;
  // 5 * 2^32 + 123 = 21474836603, chosen with both halves nonzero so that losing either one shows
  // up in the comparison below.
  const std::int64_t date = (std::int64_t{5} << 32) + 123;
  EXPECT_EQ(file.SetSetupDate(0, &date), -1002);
  EXPECT_EQ(file.SetSerialNo(0, u"QM82A0001"), -1002);
  EXPECT_EQ(file.SetPrinterName(0, u"Lab 1"), -1002);
  // The refused setters must not leave a new file behind, since one holding a single key would
  // make later reads succeed with an incomplete record.
  EXPECT_FALSE(std::filesystem::exists(printhub_test::DataFolder(2) / "ZELPrinterInfo.ini"));

  printhub_test::WritePrinterInfo(55);
  // Again the number passed, 9, differs from the file's 55, and the check below shows that the
  // stored ID survives all three writes.
  EXPECT_EQ(file.SetSetupDate(9, &date), 0);
  EXPECT_EQ(file.SetSerialNo(9, u"QM82A0001"), 0);
  EXPECT_EQ(file.SetPrinterName(9, u"Lab 1"), 0);
  PSPrinterBlock printer{};
  ASSERT_EQ(file.GetPrinterInfo(0, &printer), 0);
  EXPECT_EQ(printer.nPrinterID, 55);
  EXPECT_EQ(printer.llValue, date);  // the setup time keeps all 64 bits
  EXPECT_EQ(std::u16string(printer.szSerialNo), u"QM82A0001");
  EXPECT_EQ(std::u16string(printer.szTexts[0]), u"Lab 1");
}

}  // namespace
