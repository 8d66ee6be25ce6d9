// The settings object's region settings from the driver data file and its
// stored values, with the model defaults of values that cannot be read.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/tools/model_data_builder.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Two expected results below come straight from these lines: byte 76 is the count 3 that leads the
// default of GetIwfInfo, and byte 77 is the 5 that leads the one of GetHtInfo. The two kind
// records differ in the flag word at offset 12, which the media default searches.
const char kModel[] =
    "dat 40 u32 = 3\ndat 32 u32 = 0x20\ndat 76 u8 = 3\ndat 77 u8 = 5\nA: 0:s16=1\npaper: 0:s16=1\n"
    "kind: 0:u32=1\nkind: 0:u32=2 12:u32=16\n";

class DataStoredValuesTest : public ::testing::Test {
 protected:
  // The order matters: InstallDriverPackage fills package_, whose folder is needed to write the
  // model file, and CData::Create runs last, when the data file and the model it names by CfgFileI
  // are both in place. The name written here must stay the same as the one after CfgFileI.
  void SetUp() override {
    zel::drv::ModelDataFile file;
    std::string error;
    ASSERT_TRUE(zel::drv::BuildModelData(kModel, &file, &error)) << error;
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n", &package_));
    zel::test::WriteFile(package_.folder / "QM8200.dat", std::string(file.bytes.begin(), file.bytes.end()));
    data_.reset(CData::Create(record_.data(), package_.printer, u"Queue", u"QM-8200"));
    ASSERT_NE(data_, nullptr);
  }
  // Writes the data file anew on each call, so a region line of an earlier case does not linger.
  // CfgFileI is repeated for that reason. The object is not created again, so the tests also rely
  // on the getters seeing the new file.
  void Region(const std::string& lines) {
    zel::test::WriteFile(package_.data_file,
                         "[User Mode Printer Driver Information]\nCfgFileI=QM8200.dat\nNVAUDF0164=NVAUDF64.so\n"
                         "[Region Setting]\n" + lines);
  }

  // Members are destroyed in reverse order: data_ goes first, while the record it was given, the
  // package and the memory root still exist. Keep root_ first and data_ last.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  std::vector<std::uint8_t> record_ = std::vector<std::uint8_t>(1208, 0);
  std::unique_ptr<CData> data_;
};

TEST_F(DataStoredValuesTest, RegionCodes) {
  const struct {
    const char* region;
    // L and B share code 5, so the code alone does not tell them apart. The code must be one
    // capital letter: "a", "AB", an empty value and a missing line give 0 for the code and for
    // both groups.
    int code, wjp, al;
  } cases[] = {{"A", 1, 0, 1}, {"W", 2, 1, 0}, {"J", 3, 1, 0}, {"P", 4, 1, 0}, {"L", 5, 0, 1}, {"B", 5, 0, 1},
               {"a", 0, 0, 0}, {"", 0, 0, 0},  {"AB", 0, 0, 0}, {nullptr, 0, 0, 0}};
  for (const auto& c : cases) {
    Region(c.region ? std::string("Region=") + c.region + "\n" : "");
    EXPECT_EQ(data_->GetRegionCode(), c.code) << (c.region ? c.region : "(missing)");
    EXPECT_EQ(data_->IsRegionGroupWJP(), c.wjp);
    EXPECT_EQ(data_->IsRegionGroupAL(), c.al);
  }
  Region("Region=" + std::string(33, 'A') + "\n");
  EXPECT_EQ(data_->GetRegionCode(), 0);
  const struct {
    const char* aowsf;
    // Just the whole text "1" counts as set. "10" is still unset, so neither a prefix match nor a
    // test for a non-zero number would do.
    int unset;
  } aowsf[] = {{nullptr, 1}, {"1", 0}, {"10", 1}, {"0", 1}};
  for (const auto& c : aowsf) {
    Region(c.aowsf ? std::string("AOWSF=") + c.aowsf + "\n" : "");
    EXPECT_EQ(data_->IsAowsfUnset(), c.unset) << (c.aowsf ? c.aowsf : "(missing)");
  }
}

TEST_F(DataStoredValuesTest, DefaultsOfValuesThatCannotBeRead) {
  // "NVIWF_INFO": the model's count 3, "2" up to it.
  std::uint8_t block[8];
  // The result tells where the block came from, not whether it is usable: 0 means nothing was
  // stored and the default was filled in, 1 means the stored bytes were read, as after SetIwfInfo
  // below.
  EXPECT_EQ(data_->GetIwfInfo(block), 0);
  const std::uint8_t want[8] = {3, '2', '2', '2', 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(block, want, 8), 0);
  EXPECT_EQ(data_->GetHtInfo(block), 0);
  // Byte 0 is the model's byte 77, which is 5. The seven bytes after it must be cleared, and since
  // block still holds the '2' characters of the call before, leftovers would show.
  const std::uint8_t zeros[8] = {5, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(block, zeros, 8), 0);
  const std::uint8_t mine[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(data_->SetIwfInfo(mine), 1);
  EXPECT_EQ(data_->GetIwfInfo(block), 1);
  EXPECT_EQ(std::memcmp(block, mine, 8), 0);

  // "DUPLEXINFO": the model default, stored for the next read.
  EXPECT_EQ(data_->GetDuplexInfo(), 1u);
  std::uint32_t stored = 0, size = 4;
  // Reads past the getter to show that GetDuplexInfo wrote its default back. Here 0 is success,
  // unlike the 1 of the setters, and size goes in as the room in bytes.
  EXPECT_EQ(data_->Reg().ReadStoredValue(265, &stored, &size, 0), 0u);
  EXPECT_EQ(stored, 1u);
  // A stored 0 must win over the model default 1; a getter that took 0 for "not stored" would
  // return 1 here.
  EXPECT_EQ(data_->SetDuplexInfo(0), 1);
  EXPECT_EQ(data_->GetDuplexInfo(), 0u);

  // "AUTO_BIN_DEF_MEDIA": the first paper kind with flag 16.
  EXPECT_EQ(data_->GetStoredValue276(), 1u);
  // "NVRT_INFO" needs its model flag.
  EXPECT_EQ(data_->SetRtInfo(5), 0);
  // The refused 5 must not have been stored in spite of the result 0.
  EXPECT_EQ(data_->GetRtInfo(), 0u);
  // The value without a name of its own.
  std::uint32_t v = 9;
  // The result is a status with 0 for success, not a yes or no. 2 is the Windows code for "file
  // not found", given here because nothing was stored.
  EXPECT_EQ(data_->GetUnnamedOption(&v), 2u);

  // "TempFilePath": the Windows folder, stored when missing.
  char16_t folder[260];
  EXPECT_EQ(data_->GetTempFolder(folder, 260), 1);
  char16_t windows[260];
  data_->GetWindowsFolder(windows, 260);
  EXPECT_EQ(std::u16string(folder), std::u16string(windows));
  char16_t again[260] = {};
  // size still holds the 4 of the earlier read; without the reset the folder text would be read
  // with room for two characters.
  size = sizeof again;
  EXPECT_EQ(data_->Reg().ReadStoredValue(103, again, &size, 0), 0u);
  EXPECT_EQ(std::u16string(again), std::u16string(windows));
}

TEST_F(DataStoredValuesTest, StoredValuesRoundTrip) {
  // Starts at 7 so that the check for 0 shows the getter clearing its output even when it returns
  // 0 for a value not yet stored.
  std::uint32_t v = 7;
  EXPECT_EQ(data_->GetMessageDialogFlags(&v), 0);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(data_->SetMessageDialogFlags(0x11), 1);
  EXPECT_EQ(data_->GetMessageDialogFlags(&v), 1);
  EXPECT_EQ(v, 0x11u);
  EXPECT_EQ(data_->IsHvrdOptionOn(), 0);
  EXPECT_EQ(data_->SetHvrdOption(1), 1);
  EXPECT_EQ(data_->IsHvrdOptionOn(), 1);
  EXPECT_EQ(data_->GetPlatenInfo(&v), 0);
  EXPECT_EQ(data_->SetPlatenInfo(42), 1);
  EXPECT_EQ(data_->GetPlatenInfo(&v), 1);
  EXPECT_EQ(v, 42u);
  std::uint8_t position[16];
  std::memset(position, 0xEE, 16);
  EXPECT_EQ(data_->GetDialogPosition(position), 0);
  EXPECT_EQ(position[0], 0) << "cleared before the read";
  const std::uint8_t where[16] = {1, 0, 0, 0, 2};
  EXPECT_EQ(data_->SetDialogPosition(where), 1);
  EXPECT_EQ(data_->GetDialogPosition(position), 1);
  EXPECT_EQ(std::memcmp(position, where, 16), 0);
  std::uint32_t size = sizeof v;
  EXPECT_EQ(data_->IsStoredValueReadable(259, &v, &size, 0), 0);
  EXPECT_EQ(data_->SetStoredValue259(3), 1);
  // The size is passed by address and may have been changed by the failed read, so it is set again
  // before the next one.
  size = sizeof v;
  EXPECT_EQ(data_->IsStoredValueReadable(259, &v, &size, 0), 1);
  EXPECT_EQ(data_->GetStoredValue259(&v), 1);
  EXPECT_EQ(v, 3u);
}

}  // namespace

#include "platform/registry.h"

namespace {

// The key is created before its value is set. A failed ASSERT in this helper leaves the helper
// alone, not the calling test, which then goes on with the value missing.
void MachineValue(const std::u16string& key, const std::u16string& name, const std::u16string& text) {
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, key), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, key, name, zel::RegValue::String(text)), zel::RegResult::Ok);
}

TEST_F(DataStoredValuesTest, LanguageSubkeysPreferE) {
  const std::u16string psolver = u"SOFTWARE\\NORVO\\QM-8200 PSOLVER";
  for (const char16_t* sub : {u"D", u"\u00c4x", u"A"}) MachineValue(psolver + u"\\" + sub, u"KeyFile", sub);
  MachineValue(psolver + u"\\B", u"Other", u"no KeyFile here");
  char16_t name[32];
  // The result grades the match: 1 for subkey E, 2 for another subkey that has the value, 0 for
  // none, with the name emptied. Once E exists below, it wins over A although A sorts lower.
  EXPECT_EQ(data_->FindLanguageSubkey(psolver.c_str(), u"KeyFile", name, 0), 2);
  EXPECT_EQ(std::u16string(name), u"A") << "the lowest first character; none above \"~\"";
  char16_t out[260];
  EXPECT_EQ(data_->ReadLanguageKeyValue(u" PSOLVER", u"KeyFile", out, 260, 0), 2);
  EXPECT_EQ(std::u16string(out), u"A");
  MachineValue(psolver + u"\\E", u"KeyFile", u"english.key");
  EXPECT_EQ(data_->FindLanguageSubkey(psolver.c_str(), u"KeyFile", name, 0), 1);
  EXPECT_EQ(std::u16string(name), u"E");
  EXPECT_EQ(data_->GetProblemSolverPath(out, 260), 1);
  EXPECT_EQ(std::u16string(out), u"english.key");
  EXPECT_EQ(data_->FindLanguageSubkey(u"SOFTWARE\\NORVO\\Nobody", u"KeyFile", name, 0), 0);
  EXPECT_EQ(name[0], 0);

  // Plain maker-key values, and a support URL when there is no key file.
  MachineValue(u"SOFTWARE\\NORVO\\QM-8200 TS_URL", u"TSupportURL", u"http://support.example/");
  // The plain read takes the value from the key itself, while ReadLanguageKeyValue goes through a
  // language subkey. Both get the suffix, leading blank included, that follows the model name in
  // the key.
  EXPECT_EQ(data_->ReadMakerKeyValuePlain(u" TS_URL", u"TSupportURL", out, 260, 0), 1);
  EXPECT_EQ(std::u16string(out), u"http://support.example/");
  EXPECT_EQ(data_->ReadMakerKeyValue(u" TS_URL", u"Missing", out, 260, 0), 0);
}

// The troubleshooting target is read in the view asked for: the 32-bit
// view keeps the maker's keys under WOW6432Node.
TEST_F(DataStoredValuesTest, TheTroubleshootingTargetComesFromTheViewAskedFor) {
  char16_t out[260];
  EXPECT_EQ(data_->GetTroubleshootingTarget(out, 260, 2), 0);
  EXPECT_EQ(out[0], 0);
  MachineValue(u"SOFTWARE\\WOW6432Node\\NORVO\\QM-8200 TS_URL\\E", u"TSupportURL", u"http://support.example/32");
  EXPECT_EQ(data_->GetTroubleshootingTarget(out, 260, 1), 0) << "not in the 64-bit view";
  // The last argument picks the view, 1 for 64-bit and 2 for 32-bit. The result tells what was
  // found: 1 a key file, 2 a support address, 0 nothing, with the text emptied.
  EXPECT_EQ(data_->GetTroubleshootingTarget(out, 260, 2), 2);
  EXPECT_EQ(std::u16string(out), u"http://support.example/32");
  // A key file goes before the support address, in either view.
  MachineValue(u"SOFTWARE\\NORVO\\QM-8200 PSOLVER\\E", u"KeyFile", u"solver64.key");
  EXPECT_EQ(data_->GetTroubleshootingTarget(out, 260, 1), 1);
  EXPECT_EQ(std::u16string(out), u"solver64.key");
  // The key file just added is in the 64-bit view, so the 32-bit view must still fall back to its
  // support address.
  EXPECT_EQ(data_->GetTroubleshootingTarget(out, 260, 2), 2);
  MachineValue(u"SOFTWARE\\WOW6432Node\\NORVO\\QM-8200 PSOLVER\\E", u"KeyFile", u"solver32.key");
  EXPECT_EQ(data_->GetTroubleshootingTarget(out, 260, 2), 1);
  EXPECT_EQ(std::u16string(out), u"solver32.key");
  // The problem-solver path reads the default view.
  EXPECT_EQ(data_->GetProblemSolverPath(out, 260), 1);
  EXPECT_EQ(std::u16string(out), u"solver64.key");
  EXPECT_EQ(data_->GetTroubleshootingTarget(nullptr, 260, 2), 0);
  EXPECT_EQ(data_->GetTroubleshootingTarget(out, 0, 2), 0);
}

TEST_F(DataStoredValuesTest, PrinterDataValues) {
  const std::uint32_t v = 0x01020304;
  // Type 4 is the registry's REG_DWORD, and the results are Windows status codes, 0 for success.
  EXPECT_EQ(data_->SetPrinterDataValue(package_.printer, u"Answer", 4, &v, 4), 0u);
  EXPECT_EQ(data_->SetPrinterDataValue(package_.printer, nullptr, 1, &v, 4), 2u);
  std::uint32_t type = 0, needed = 0, got = 0;
  EXPECT_EQ(data_->GetPrinterDataValue(package_.printer, u"Answer", &type, &got, 4, &needed), 0u);
  EXPECT_EQ(got, v);
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(type, 4u);
  // Room for 2 bytes where the value has 4 gives 234, the Windows code for "more data".
  EXPECT_EQ(data_->GetPrinterDataValue(package_.printer, u"Answer", &type, &got, 2, &needed), 234u);
  EXPECT_EQ(data_->GetPrinterDataValue(package_.printer, u"Answer", nullptr, &got, 4, &needed), 2u);
  EXPECT_NE(data_->GetPrinterDataValue(package_.printer, u"Missing", &type, &got, 4, &needed), 0u);
}

}  // namespace

namespace {

TEST_F(DataStoredValuesTest, SerialNumberAndItsBackupFiles) {
  char16_t serial[260], path[260];
  EXPECT_EQ(data_->ReadStoredValue159(serial), 0);
  EXPECT_EQ(data_->GetStoredPathA(path), 0);
  const std::u16string number = u"SN12345";
  // The length is in bytes and includes the terminator: 7 characters and the zero make 2 x 8 = 16.
  ASSERT_EQ(data_->Reg().WriteStoredValue(159, number.c_str(), 2 * (number.size() + 1), 4), 0u);
  ASSERT_EQ(data_->ReadStoredValue159(serial), 1);
  EXPECT_EQ(std::u16string(serial), number);
  // The backup file names live under the model's key and the serial number,
  // in the 32-bit view.
  MachineValue(u"SOFTWARE\\WOW6432Node\\NORVO\\PRINTER\\QM-8200\\SN12345", u"BRSFileName", u"board.brs");
  ASSERT_EQ(data_->GetStoredPathA(path), 1);
  EXPECT_EQ(std::u16string(path), u"board.brs");
  // What this writes must come back through GetStoredPathB. It also needs the serial number stored
  // above, since that is part of the key.
  ASSERT_EQ(data_->WriteBrsExtractFileName(u"extract.brs"), 1);
  ASSERT_EQ(data_->GetStoredPathB(path), 1);
  EXPECT_EQ(std::u16string(path), u"extract.brs");
}

TEST_F(DataStoredValuesTest, PrinterKeyIsMadeOnce) {
  const std::u16string printers = u"SOFTWARE\\NORVO\\PRINTER";
  // Removed first, so that the key found afterwards can only come from EnsurePrinterKey. The
  // second call finds it in place and must report success as well.
  zel::RegDeleteKey(zel::RegHive::LocalMachine, printers);
  EXPECT_EQ(data_->EnsurePrinterKey(0), 1);
  EXPECT_TRUE(zel::RegKeyExists(zel::RegHive::LocalMachine, printers + u"\\Queue"));
  EXPECT_EQ(data_->EnsurePrinterKey(0), 1);
}

}  // namespace
