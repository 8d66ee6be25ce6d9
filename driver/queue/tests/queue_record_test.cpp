// The queue's settings model: the 1016-byte record and the sizes that follow
// from it, the stored and merged records, the model data without the
// installed-paper filter, the duplex rules that never look at the
// orientation and the stored two-sided information.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/cfg_dat.h"
#include "driver/settings/data.h"
#include "driver/settings/devmode_record.h"
#include "driver/settings/record_bytes.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/settings/ucf.h"
#include "driver/support/driver_ui_abi.h"
#include "driver/tools/model_data_builder.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

using zel::drv::ReadField;
using zel::drv::WriteField;

// Id of the stored two-sided information, used to read the value directly and so see past whatever
// GetDuplexInfo answers.
constexpr std::uint32_t kDuplexInfo = 265;

// The expected sizes are written out as literals, so changing a constant or the structure's layout
// fails here. They hang together: 220 public plus 796 private bytes make 1016, and the two-byte
// final word at 1014 ends exactly there.
TEST(QueueRecord, SizesOfTheRecordAndWhatFollowsFromIt) {
  const struct {
    const char* what;
    std::size_t value, want;
  } rows[] = {
      {"record", kDevModeSize, 1016},
      {"public part", kDevModePublicSize, 220},
      {"private part", kDevModePrivateSize, 796},
      {"record structure", sizeof(DevModeRecord), 1016},
      {"final word", offsetof(DevModeRecord, f1014), 1014},
      {"user custom setting", ucf::kSetting, 2064},
      {"install-default blob", CData::kInstallBlobSize, 2040},
      {"exported record size", zel::drvui::kRecordSize, 1016},
      {"exported private size", zel::drvui::kPrivateSize, 796},
  };
  for (const auto& row : rows) EXPECT_EQ(row.value, row.want) << row.what;
}

// Each accessor is checked against raw bytes, the setter first and then the getter. A plain
// set-and-get round trip would also pass if both used the same wrong offset. The record works
// directly on the caller's buffer, so the second raw write is visible without rebuilding it.
TEST(QueueRecord, FinalWordLivesAtByte1014) {
  std::vector<std::uint8_t> bytes(kDevModeSize, 0);
  CDevMode record(bytes.data());
  record.SetDmPrivateTail(0x1234);
  EXPECT_EQ(ReadField<std::uint16_t>(bytes.data(), 1014), 0x1234);
  WriteField<std::uint16_t>(bytes.data(), 1014, 4096);
  EXPECT_EQ(record.GetDmPrivateTail(), 4096);
}

class QueueSettingsTest : public zel::test::BuiltSettingsTest {
 protected:
  // Every call builds a new object, so a record written to the printer in between is seen by the
  // next one.
  std::unique_ptr<CData> Owned() {
    return std::unique_ptr<CData>(CData::Create(nullptr, package_.printer, u"Queue", u"QM-8200"));
  }
  // An object over its own record, on the staged model's defaults.
  std::unique_ptr<CData> Staged() {
    // Staging has to succeed before Owned is called. The staged object itself is not handed out,
    // and a null result lets the test stop at its assertion.
    if (StagedObject() == nullptr) return nullptr;
    return Owned();
  }
  // Returns a copy, so later changes to the object do not alter the snapshot.
  static std::vector<std::uint8_t> Bytes(const CData& data) {
    return std::vector<std::uint8_t>(data.CDevMode::GetRecord(), data.CDevMode::GetRecord() + kDevModeSize);
  }
  // The record as the client build writes it: the same bytes, 988 private
  // bytes, the client's final word at 1206.
  static std::vector<std::uint8_t> ClientRecord(const std::vector<std::uint8_t>& own) {
    // 220 public plus 988 private bytes give 1208, and the client's final word takes the last two,
    // 1206 and 1207.
    std::vector<std::uint8_t> client(1208, 0);
    std::memcpy(client.data(), own.data(), kDevModeSize);
    // Offset 70 is dmDriverExtra, the private size by which a reader tells the two kinds of record
    // apart.
    WriteField<std::uint16_t>(client.data(), 70, 988);
    // In the longer layout byte 1014 is ordinary private data, so the final word copied from the
    // queue's record is cleared here.
    WriteField<std::uint16_t>(client.data(), 1014, 0);
    WriteField<std::uint16_t>(client.data(), 1206, 4096);
    return client;
  }
};

TEST_F(QueueSettingsTest, DefaultsCarryTheQueueSizes) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetDmSize(), 220u);
  EXPECT_EQ(data->GetDmDriverExtra(), 796u);
  EXPECT_EQ(data->GetDmSpecVersion(), 0x401u);
  EXPECT_EQ(data->GetDmDriverVersion(), 0x520u);
}

TEST_F(QueueSettingsTest, StoredRecordTakenOnlyWithTheQueueSizes) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  auto built = Owned();
  ASSERT_NE(built, nullptr);
  std::vector<std::uint8_t> own = Bytes(*built);
  // Five differs from the default of one, so the copy count alone shows whether a new object used
  // the stored record.
  WriteField<std::int16_t>(own.data(), 86, 5);  // dmCopies
  ASSERT_EQ(data->WritePrinterRecord(own.data(), kDevModeSize), 1);
  auto taken = Owned();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->GetDmCopies(), 5) << "the queue's own record is taken";

  const std::vector<std::uint8_t> client = ClientRecord(own);
  // This replaces the record stored above. The client record still carries five copies, so reading
  // one copy below means the defaults were used, not part of the stored record.
  ASSERT_EQ(data->WritePrinterRecord(client.data(), static_cast<std::uint32_t>(client.size())), 1);
  auto refused = Owned();
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->GetDmCopies(), 1) << "a client record (988 private bytes) is not taken";
  EXPECT_EQ(refused->GetDmDriverExtra(), 796u);
}

TEST_F(QueueSettingsTest, ClientRecordMergesItsPublicFieldsAndFirst796PrivateBytes) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  std::vector<std::uint8_t> client = ClientRecord(Bytes(*data));
  // dmFields at offset 72 states which public members are valid, so the copies bit is set along
  // with the value at offset 86.
  WriteField<std::uint32_t>(client.data(), 72, ReadField<std::uint32_t>(client.data(), 72) | 0x100u);  // DM_COPIES
  WriteField<std::int16_t>(client.data(), 86, 7);
  // Bytes of the unnamed block before the final word, and beyond 1016.
  for (std::size_t i = 980; i < 1000; ++i) client[i] = static_cast<std::uint8_t>(i);
  // These bytes lie past the end of the queue's 1016-byte record. A merge that trusted the
  // incoming size of 988 would write them beyond it.
  for (std::size_t i = 1016; i < 1204; ++i) client[i] = 0xAB;
  ASSERT_EQ(data->MergeDevModeAndResolve(client.data()), 1);
  EXPECT_EQ(data->GetDmCopies(), 7);
  const std::uint8_t* record = data->CDevMode::GetRecord();
  // The pattern differs at each position, for example 980 truncates to 212 and 981 to 213, so a
  // copy shifted by a byte would fail too.
  for (std::size_t i = 980; i < 1000; ++i) EXPECT_EQ(record[i], static_cast<std::uint8_t>(i)) << i;
  EXPECT_EQ(data->GetDmDriverExtra(), 796u) << "the record keeps its own size";
  // The copied range is bytes 220 to 1015, which includes this word. It becomes the 0 that
  // ClientRecord put at 1014, not the 4096 at 1206.
  EXPECT_EQ(ReadField<std::uint16_t>(record, 1014), ReadField<std::uint16_t>(client.data(), 1014))
      << "the last private bytes come from the incoming record";
}

TEST_F(QueueSettingsTest, ShorterPrivatePartCopiedOnlyUpToItsSize) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  std::vector<std::uint8_t> own = Bytes(*data);
  std::vector<std::uint8_t> incoming = own;
  // Only the declared size shrinks; the buffer keeps all 1016 bytes. Copying too much therefore
  // shows up as 0x5A at 980 to 999 instead of reading out of bounds.
  WriteField<std::uint16_t>(incoming.data(), 70, 700);  // private part ends at byte 920
  for (std::size_t i = 980; i < 1000; ++i) incoming[i] = 0x5A;
  ASSERT_EQ(data->MergeDevModeAndResolve(incoming.data()), 1);
  const std::uint8_t* record = data->CDevMode::GetRecord();
  for (std::size_t i = 980; i < 1000; ++i) EXPECT_EQ(record[i], own[i]) << i;
}

TEST_F(QueueSettingsTest, BindingDecidesTheDuplexValueInEitherOrientation) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  const struct {
    std::int32_t orientation;
    std::uint16_t binding;
    std::int32_t duplex;
    std::uint16_t word;
  } rows[] = {{1, 0, 2, 0}, {2, 0, 2, 0}, {1, 1, 2, 1}, {2, 1, 2, 1}, {1, 2, 3, 2}, {2, 2, 3, 2}};
  // Bindings 0 and 1 both give duplex value 2 and differ only in the binding word, while binding 2
  // gives 3. Each is tried with both orientations, which must come through unchanged.
  for (const auto& row : rows) {
    data->SetDmOrientation(row.orientation);
    // The qualified call picks the base class setter. Each row starts one-sided and uncollated, so
    // the two-sided value and the collation must come from the binding call.
    data->CDevMode::SetDmDuplex(1);
    data->SetDmCollate(0);
    if (row.binding == 0) data->SetBindingEdge0();
    if (row.binding == 1) data->SetBindingEdge1();
    if (row.binding == 2) data->SetBindingEdge2();
    const std::string what = "orientation " + std::to_string(row.orientation) + " binding " + std::to_string(row.binding);
    EXPECT_EQ(data->GetDmDuplex(), row.duplex) << what;
    EXPECT_EQ(data->GetDmBindingEdge(), row.word) << what;
    EXPECT_EQ(data->GetDmOrientation(), row.orientation) << what;
    EXPECT_EQ(data->GetDmCollate(), 1) << what;
    EXPECT_TRUE(data->TestBitsDmDuplexFlags(0x80)) << what;
  }
}

TEST_F(QueueSettingsTest, SettingTheDuplexValueStoresOneTwoOrThree) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  const struct {
    std::int32_t value, stored;
    bool on;
  } rows[] = {{1, 1, false}, {2, 2, true}, {3, 3, true}, {0, 1, false}, {4, 1, false}, {-1, 1, false}};
  // Values outside 1 to 3 are stored as 1, which is one-sided: 0, 4 and -1 all end that way with
  // the on bit clear.
  for (const auto& row : rows) {
    // Overwriting the flags clears 0x80 left by the previous row and plants 0x200 as a bit that
    // must survive.
    data->SetDmDuplexFlags(0x200);
    data->SetDmDuplex(row.value);
    EXPECT_EQ(data->GetDmDuplex(), row.stored) << row.value;
    EXPECT_EQ(data->TestBitsDmDuplexFlags(0x80) != 0, row.on) << row.value;
    EXPECT_TRUE(data->TestBitsDmDuplexFlags(0x200)) << "only the on bit changes, " << row.value;
  }
}

TEST_F(QueueSettingsTest, TwoSidedOffClearsItsBitsAndCollation) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  data->CDevMode::SetDmDuplex(1);
  // The flags start as 0x165. The rules remove 0x40, 0x20, 0x04 and 0x01 and leave 0x100, which is
  // outside their set.
  data->SetDmDuplexFlags(0x65 | 0x100);
  data->SetDmCollate(1);
  data->ApplyDuplexRules();
  EXPECT_EQ(data->GetDmDuplexFlags(), 0x100u);
  EXPECT_EQ(data->GetDmCollate(), 0);

  // On: collated, no reverse order, the binding word from the value.
  const struct {
    std::int32_t duplex;
    std::uint16_t before, after;
  } rows[] = {{2, 1, 1}, {2, 0, 0}, {2, 2, 0}, {3, 0, 2}, {3, 1, 2}};
  // Value 2 accepts binding words 0 and 1 and turns 2 into 0, whereas value 3 forces the word to 2
  // whatever it was.
  for (const auto& row : rows) {
    data->CDevMode::SetDmDuplex(row.duplex);
    data->SetDmBindingEdge(row.before);
    data->SetDmCollate(0);
    // The bit is switched on first so that its clearing by the rules can be observed.
    data->SetBits456(128, 1);
    data->ApplyDuplexRules();
    EXPECT_EQ(data->GetDmCollate(), 1) << row.duplex;
    EXPECT_FALSE(data->TestBits456(128)) << row.duplex;
    EXPECT_EQ(data->GetDmBindingEdge(), row.after) << row.duplex << " from " << row.before;
  }
}

TEST_F(QueueSettingsTest, ReChoosingTheDuplexValueInForce) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  const struct {
    std::int32_t duplex;
    std::uint16_t before, after;
    std::uint32_t flags_after;
  } rows[] = {{2, 2, 0, 0x265}, {2, 1, 1, 0x265}, {3, 0, 2, 0x265}, {1, 1, 1, 0x200}};
  for (const auto& row : rows) {
    data->CDevMode::SetDmDuplex(row.duplex);
    data->SetDmBindingEdge(row.before);
    data->SetDmDuplexFlags(0x265);
    data->SetDmCollate(0);
    // The value passed is already in force, yet the call must still bring the dependent settings
    // into line. With value 2 and binding word 2, for instance, the word becomes 0 and collation
    // comes on.
    data->SetDuplex(row.duplex);
    EXPECT_EQ(data->GetDmDuplex(), row.duplex);
    EXPECT_EQ(data->GetDmBindingEdge(), row.after) << row.duplex << " from " << row.before;
    // Two-sided values keep 0x265 whole, and value 1 drops 0x65 and keeps 0x200. The mask leaves
    // other bits, such as 0x80, out of the comparison.
    EXPECT_EQ(data->GetDmDuplexFlags() & 0x265u, row.flags_after & 0x265u) << row.duplex;
    EXPECT_EQ(data->GetDmCollate(), row.duplex == 1 ? 0 : 1) << row.duplex;
  }
}

TEST_F(QueueSettingsTest, TwoSidedInformationOnlyWhenStoredAsOne) {
  // The model has capability 32, from which the client derives a missing value.
  auto data = Object("paper: 0:s16=9 16:u32=0x3\nsource: 0:s16=1\ndat 32 u32 = 0x20\n");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetDuplexInfo(), 0u);
  std::uint32_t stored = 0, size = 4;
  // A nonzero result means the value was not read. Asking after GetDuplexInfo shows that the
  // answer of 0 was not written back as a stored value.
  EXPECT_NE(data->ReadStoredValue(kDuplexInfo, &stored, &size, 0), 0u) << "nothing is stored by the check";
  const struct {
    std::uint32_t value, answer;
  } rows[] = {{1, 1}, {0, 0}, {2, 0}};
  // The 0 after the 1 shows that an earlier answer does not stick. The 2 is accepted for storing
  // but still answers 0, so the test is for exactly one, not for nonzero.
  for (const auto& row : rows) {
    ASSERT_EQ(data->SetDuplexInfo(row.value), 1);
    EXPECT_EQ(data->GetDuplexInfo(), row.answer) << row.value;
  }
}

// Two papers' kinds that the conversion settings map to kinds the printer
// does not all have loaded: the client keeps the loaded ones only.
const char kModel[] = R"(
A: 0:s16=1 8:u32=1
A: 0:s16=2 8:u32=2
A: 0:s16=3 8:u32=3
paper: 0:s16=1 2:s16=10
source: 0:s16=1
kind: 0:u32=1 16:s16=0
kind: 0:u32=2 16:s16=1
kind: 0:u32=3 16:s16=2
mode: 0:s16=1 12:u32=1
mode: 0:s16=2 12:u32=2
mode: 0:s16=3 12:u32=3
)";

// Stands in for a printer that has only kinds 2 and 5 loaded, and counts attempts to bind the
// status link.
class LoadedKinds : public CCfgDat {
 public:
  int BindClientStatusLink(const char16_t*) override {
    ++binds;
    return 1;
  }
  std::uint32_t GetLoadedPaperKinds(std::int32_t* list) override {
    // The list has twelve slots; those beyond the two returned kinds hold -1.
    std::fill(list, list + 12, -1);
    list[0] = 2;
    list[1] = 5;
    return 2;
  }
  int binds = 0;
};

// The settings map kind 1 to 2, kind 2 to 7 and kind 3 to 5. As 7 is not loaded, filtering would
// drop kind 2 and leave two kinds, so a count of three proves that no filter ran.
TEST(QueueModelData, EveryPaperKindStaysWithoutTheInstalledFilter) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  zel::drv::ModelDataFile file;
  std::string error;
  ASSERT_TRUE(zel::drv::BuildModelData(kModel, &file, &error)) << error;
  zel::test::DriverPackage package;
  ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n[ZELMediaConvertInfo]\n1=2\n2=7\n3=5\n",
                                              &package));
  // The file name must match the CfgFileI entry in the package settings, which is what ties the
  // built model data to this queue.
  zel::test::WriteFile(package.folder / "QM8200.dat", std::string(file.bytes.begin(), file.bytes.end()));
  LoadedKinds data;
  ASSERT_EQ(data.Init(u"Queue", u"QM-8200", package.printer), 1);
  ASSERT_EQ(data.EnsureLoaded(), 1);
  std::uint32_t v = 0;
  EXPECT_EQ(data.GetPaperKindCount(&v), 1);
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(data.GetModeCount(&v), 1);
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(data.GetCountA(&v), 1);
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(data.binds, 0) << "the printer's loaded kinds are never asked for";
}

}  // namespace
