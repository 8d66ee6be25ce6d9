// The instance state bound by name to the test printer "Queue" over the
// staged QM-8200 model and a fixture model with the two-sided layout unit
// (capability kind 3): rebinding, the layout modes and the second set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/tests/wrapper_fixture.h"

namespace {

using zel::pic::PrinterRecordW;
using zel::pic::SettingsRecordW;

// Capability kind 3: the two-sided layout unit (fourth model flag word, 8).
constexpr char kKind3[] = "dat 32 u32 = 0x8\n";
constexpr int kCopiesSlot = 4, kOrientationSlot = 5, kColourSlot = 6;
// The stored value that item 72 reads (1 gives 2: two sets allowed).
constexpr std::uint32_t kLayoutReadyValue = 265;

class EngineTest : public wraptest::WrapperTest {
 protected:
  // Writes the model and binds a new instance to the printer by name.
  std::unique_ptr<PicInstance> Bound(const std::string& more, std::uint32_t version = 2600) {
    Object(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model") + more);
    auto pic = std::make_unique<PicInstance>(version);
    PrinterRecordW record{};
    EXPECT_EQ(pic->PrinterSpecifies(&record, u"Queue"), 0);
    return pic;
  }
  static std::int32_t SetCopies(PicInstance& pic, std::int32_t copies) {
    SettingsRecordW data{};
    EXPECT_EQ(pic.GetData(&data), 0);
    data.slots[kCopiesSlot].value = copies;
    data.slots[kCopiesSlot].apply = 1;
    return pic.SetData(data);
  }
  static std::int32_t Copies(PicInstance& pic) {
    SettingsRecordW data{};
    pic.GetData(&data);
    return data.slots[kCopiesSlot].value;
  }
  static std::int32_t Mode(PicInstance& pic, std::int32_t item) {
    std::int32_t v = -9;
    EXPECT_EQ(pic.GetModeItem(item, &v), 0);
    return v;
  }
};

TEST_F(EngineTest, SecondBindToTheSameNameKeepsTheFirst) {
  auto pic = Bound("");
  ASSERT_EQ(SetCopies(*pic, 3), 0);
  PrinterRecordW record{};
  ASSERT_EQ(pic->PrinterSpecifies(&record, u"Queue"), 0);
  EXPECT_EQ(Copies(*pic), 3) << "the binding and its records were kept";
  EXPECT_EQ(record.model_number, 8200);

  // Interface bit 0x20 rebinds from the install defaults every time.
  auto fresh = Bound("", 3200);
  ASSERT_EQ(SetCopies(*fresh, 3), 0);
  ASSERT_EQ(fresh->PrinterSpecifies(&record, u"Queue"), 0);
  EXPECT_EQ(Copies(*fresh), 1);
  EXPECT_EQ(record.interface_flags & 0x20, 0x20);

  // A failed bind leaves the instance unbound.
  EXPECT_EQ(pic->PrinterSpecifies(&record, u"No Such Printer"), 10);
  EXPECT_FALSE(pic->IsBound());
}

TEST_F(EngineTest, EmptyNameBindsTheDefaultPrinter) {
  Object(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"));
  PicInstance pic(2600);
  PicInstance::SetSleeper([](std::uint32_t) {});
  PrinterRecordW record{};
  EXPECT_EQ(pic.PrinterSpecifies(&record, u""), 10) << "no default printer";
  EXPECT_FALSE(pic.IsBound());
  ASSERT_TRUE(zel::spooler::SetDefaultPrinter(u"Queue"));
  ASSERT_EQ(pic.PrinterSpecifies(&record, u""), 0);
  EXPECT_TRUE(pic.IsBound());
  EXPECT_EQ(record.model_number, 8200);
  // An empty name always binds anew.
  EXPECT_EQ(pic.IsSamePrinter(u""), 1);
  EXPECT_EQ(pic.IsSamePrinter(u"Queue"), 1) << "the requested name was empty";
  std::u16string name;
  std::uint32_t size = 3;
  EXPECT_EQ(pic.GetDefaultPrinterName(&name, &size), 7) << "a buffer shorter than the name";
  EXPECT_EQ(size, 6u);
  size = 260;
  ASSERT_EQ(pic.GetDefaultPrinterName(&name, &size), 0);
  EXPECT_EQ(name, u"Queue");
  PicInstance::SetSleeper([](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
}

TEST_F(EngineTest, OpeningRetriesThreeTimesOnTheClock) {
  auto pic = Bound("");
  std::vector<std::uint32_t> waits;
  PicInstance::SetSleeper([&](std::uint32_t ms) { waits.push_back(ms); });
  zel::spooler::PrinterHandle h = 0;
  EXPECT_EQ(pic->OpenPrinterRetry(u"No Such Printer", &h), 10);
  EXPECT_EQ(waits, (std::vector<std::uint32_t>{200, 200, 200}));
  waits.clear();
  ASSERT_EQ(pic->OpenPrinterRetry(u"Queue", &h), 0);
  EXPECT_TRUE(waits.empty());
  zel::spooler::ClosePrinter(h);
  PicInstance::SetSleeper([](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
}

TEST_F(EngineTest, LayoutModeNeedsTheUnitAndItem72) {
  auto shipped = Bound("");
  EXPECT_EQ(shipped->SetLayoutMode(3), 13);
  EXPECT_EQ(shipped->SetLayoutMode(1), 0);
  EXPECT_EQ(shipped->SetLayoutMode(2), 5);

  auto unit = Bound(kKind3);
  EXPECT_TRUE(unit->HasTwoSidedLayout());
  EXPECT_EQ(Mode(*unit, 72), 1);
  EXPECT_EQ(unit->SetLayoutMode(3), 19);
  EXPECT_FALSE(unit->HasSecondSet());
  EXPECT_EQ(unit->SetLayoutMode(1), 0) << "already one set";
}

TEST_F(EngineTest, TwoSetsAreWrittenAndTheSideStays) {
  auto pic = Bound(kKind3);
  const std::uint32_t one = 1;
  pic->Wrapper()->Settings()->WriteStoredValue(kLayoutReadyValue, &one, sizeof one, 0);
  ASSERT_EQ(Mode(*pic, 72), 2);
  ASSERT_EQ(pic->SetLayoutMode(3), 0);
  EXPECT_TRUE(pic->HasSecondSet());
  EXPECT_TRUE(pic->IsSecondSetActive());
  const std::int32_t side = Mode(*pic, 71);
  EXPECT_EQ(side, 1);
  // Copies are not applied per side; the colour mode is.
  ASSERT_EQ(SetCopies(*pic, 4), 0);
  EXPECT_EQ(Copies(*pic), 1);
  SettingsRecordW data{};
  pic->GetData(&data);
  data.slots[kColourSlot].value = 2;
  data.slots[kColourSlot].apply = 1;
  ASSERT_EQ(pic->SetData(data), 0);
  ASSERT_EQ(Mode(*pic, 70), 3);
  // The other side keeps its own settings.
  ASSERT_EQ(pic->SwapSettingsSets(), 0);
  EXPECT_EQ(pic->Settings().slots[kColourSlot].value, 1);
  ASSERT_EQ(pic->SwapSettingsSets(), 0);
  EXPECT_EQ(pic->Settings().slots[kColourSlot].value, 2);
  EXPECT_EQ(pic->ChangeActiveSet(3), 5);

  // The driver's merge ends with the side that was current.
  ASSERT_EQ(pic->SetToDriver(), 0);
  EXPECT_EQ(Mode(*pic, 71), side);
  EXPECT_EQ(pic->Settings().slots[kColourSlot].value, 2);
}

TEST_F(EngineTest, LeavingTwoSetsDropsTheSecondSet) {
  auto pic = Bound(kKind3);
  const std::uint32_t one = 1;
  pic->Wrapper()->Settings()->WriteStoredValue(kLayoutReadyValue, &one, sizeof one, 0);
  ASSERT_EQ(pic->SetLayoutMode(3), 0);
  ASSERT_TRUE(pic->HasSecondSet());
  ASSERT_EQ(pic->SetLayoutMode(1), 0);
  EXPECT_FALSE(pic->HasSecondSet());
  EXPECT_EQ(Mode(*pic, 70), 1);
}

TEST_F(EngineTest, SwapWithoutSecondSetChangesNothing) {
  auto pic = Bound(kKind3);
  ASSERT_EQ(SetCopies(*pic, 2), 0);
  const SettingsRecordW before = pic->Settings();
  EXPECT_EQ(pic->SwapSettingsSets(), 8);
  EXPECT_EQ(std::memcmp(&before, &pic->Settings(), sizeof before), 0);
}

TEST_F(EngineTest, FailedApplyPutsEverythingBack) {
  auto pic = Bound("");
  ASSERT_EQ(SetCopies(*pic, 2), 0);
  const SettingsRecordW before = pic->Settings();
  const std::vector<std::uint8_t> range(pic->RangeRecord(), pic->RangeRecord() + zel::pic::kRangeRecordW);
  const auto values = pic->ValueMap();
  std::vector<std::uint8_t> devmode;
  ASSERT_EQ(pic->SnapshotDevMode(&devmode), 0);
  // Orientation applies first, then the copies fail.
  SettingsRecordW data = before;
  data.slots[kOrientationSlot].value = 2;
  data.slots[kOrientationSlot].apply = 1;
  data.slots[kCopiesSlot].value = 10000;
  data.slots[kCopiesSlot].apply = 1;
  EXPECT_EQ(pic->SetData(data), 5);
  EXPECT_EQ(std::memcmp(&before, &pic->Settings(), sizeof before), 0);
  EXPECT_EQ(std::memcmp(range.data(), pic->RangeRecord(), range.size()), 0);
  EXPECT_EQ(pic->ValueMap().size(), values.size());
  std::vector<std::uint8_t> after;
  ASSERT_EQ(pic->SnapshotDevMode(&after), 0);
  EXPECT_EQ(after, devmode);
  std::vector<std::uint8_t> full;
  EXPECT_EQ(pic->SnapshotDevMode(&after), 5) << "the out buffer must be empty";
}

// The settings dialog's document-properties call, standing in for the
// sheets: it sees the record with its start tag, takes another orientation
// and copies into the returned record and answers as the user did.
struct DialogAnswer {
  std::int32_t button = 1;
  std::uint32_t tag_seen = 0;
  std::uint32_t mode = 0;
};
DialogAnswer g_dialog;

std::int32_t FakeDocumentProperties(void*, zel::spooler::PrinterHandle, const char16_t*, void* output,
                                    const void* input, std::uint32_t mode) {
  g_dialog.mode = mode;
  std::memcpy(&g_dialog.tag_seen, static_cast<const std::uint8_t*>(input) + 952, 4);
  auto* out = static_cast<std::uint8_t*>(output);
  const std::int16_t orientation = 2, copies = 6;
  std::memcpy(out + 76, &orientation, 2);
  std::memcpy(out + 86, &copies, 2);
  return g_dialog.button;
}

TEST_F(EngineTest, SettingsDialogResultIsLoadedAndKeptItemsWin) {
  auto pic = Bound("");
  PicInstance::SetDocumentProperties(&FakeDocumentProperties);
  SettingsRecordW data{};
  pic->GetData(&data);
  data.slots[kCopiesSlot].value = 2;
  data.slots[kCopiesSlot].apply = 1;
  data.slots[kCopiesSlot].keep = 1;
  ASSERT_EQ(pic->SetData(data), 0);

  std::int32_t result = -1;
  g_dialog.button = 1;
  ASSERT_EQ(pic->PrintDialogApply(&result), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_dialog.mode, 14u);
  EXPECT_EQ(g_dialog.tag_seen, CDataWrapperForPic::kTagBasic);
  EXPECT_EQ(pic->Settings().slots[kOrientationSlot].value, 2) << "the user's choice";
  EXPECT_EQ(pic->Settings().slots[kCopiesSlot].value, 2) << "kept over the dialog";
  std::vector<std::uint8_t> devmode;
  ASSERT_EQ(pic->SnapshotDevMode(&devmode), 0);
  std::uint32_t tag = 1;
  std::memcpy(&tag, devmode.data() + 952, 4);
  EXPECT_EQ(tag, 0u) << "the start tag is cleared after the dialog";

  g_dialog.button = 2;
  result = -1;
  EXPECT_EQ(pic->PrintDialogApply(&result), 0) << "the code of loading the returned record";
  EXPECT_EQ(result, 2);
  g_dialog.button = -1;
  EXPECT_EQ(pic->PrintDialogApply(&result), 10);
  EXPECT_EQ(result, 2);
  PicInstance::SetDocumentProperties(nullptr);
}

// On a fixture model whose first roll fixes the print direction, the
// driver answers a bidirectional change with success and changes nothing:
// the slot shows the driver's value, marked not applied.
TEST_F(EngineTest, BidirectionalTheDriverCannotChangeIsMarkedNotApplied) {
  std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  const std::string line = "source: 0:s16=700 2:s16=1 8:u32=0x80000";
  const auto at = model.find(line);
  ASSERT_NE(at, std::string::npos);
  model.replace(at, line.size(), line + " 12:u32=0x200");
  Object(model);
  PicInstance pic(2600);
  PrinterRecordW record{};
  ASSERT_EQ(pic.PrinterSpecifies(&record, u"Queue"), 0);
  constexpr int kBidirectionalSlot = 13;
  SettingsRecordW data{};
  pic.GetData(&data);
  data.slots[0].value = 700;
  data.slots[0].apply = 1;
  ASSERT_EQ(pic.SetData(data), 0);
  pic.GetData(&data);
  const std::int32_t held = data.slots[kBidirectionalSlot].value;
  ASSERT_TRUE(held == 1 || held == 2) << held;
  data.slots[kBidirectionalSlot].value = held == 1 ? 2 : 1;
  data.slots[kBidirectionalSlot].apply = 1;
  data.slots[kCopiesSlot].value = 2;
  data.slots[kCopiesSlot].apply = 1;
  ASSERT_EQ(pic.SetData(data), 0);
  EXPECT_EQ(pic.Settings().slots[kBidirectionalSlot].value, held);
  EXPECT_EQ(pic.Settings().slots[kBidirectionalSlot].status, 2);
  EXPECT_EQ(pic.Settings().slots[kCopiesSlot].value, 2);
}

// The 8x10 paper of a fixture model fits only the first roll (700).
class EngineReevaluation : public EngineTest {
 protected:
  std::unique_ptr<PicInstance> BoundNarrow() {
    std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
    const std::string line = "paper: 0:s16=615 2:s16=1603 8:s32=2880 12:s32=3600 16:u32=0xF";
    const auto at = model.find(line);
    EXPECT_NE(at, std::string::npos);
    model.replace(at, line.size(), "paper: 0:s16=615 2:s16=1603 8:s32=2880 12:s32=3600 16:u32=0x1");
    Object(model);
    auto pic = std::make_unique<PicInstance>(200);
    PrinterRecordW record{};
    EXPECT_EQ(pic->PrinterSpecifies(&record, u"Queue"), 0);
    return pic;
  }
};

constexpr int kSourceSlot = 0, kPaperSlot = 3;

TEST_F(EngineReevaluation, ANewSourceReplacesAPaperItCannotTake) {
  auto pic = BoundNarrow();
  SettingsRecordW data{};
  pic->GetData(&data);
  data.slots[kSourceSlot].value = 700;
  data.slots[kSourceSlot].apply = 1;
  data.slots[kPaperSlot].value = 615;
  data.slots[kPaperSlot].apply = 1;
  ASSERT_EQ(pic->SetData(data), 0);
  ASSERT_EQ(pic->Settings().slots[kPaperSlot].value, 615);

  std::vector<std::uint8_t> range(pic->RangeRecord(), pic->RangeRecord() + zel::pic::kRangeRecordW);
  pic->GetData(&data);
  data.slots[kSourceSlot].value = 701;
  data.slots[kSourceSlot].apply = 1;
  ASSERT_EQ(pic->SetData(data), 0);
  const auto& paper = pic->Settings().slots[kPaperSlot];
  EXPECT_NE(paper.value, 615);
  EXPECT_NE(paper.value, -1);
  EXPECT_EQ(paper.status, 1) << "changed as a consequence";
  EXPECT_EQ(pic->Settings().slots[kSourceSlot].value, 701);
  EXPECT_EQ(pic->Settings().slots[kSourceSlot].status, 0);
  // The first paper the new source takes.
  std::vector<std::uint8_t> now(zel::pic::kRangeRecordW);
  ASSERT_EQ(pic->GetRange(now.data()), 0);
  const auto* list = zel::pic::kRangeLists + 3;
  ASSERT_EQ(list->item, 2);
  std::int32_t first = -1;
  for (int i = 0; i < 200 && first == -1; ++i) {
    zel::pic::RangeEntryW entry;
    std::memcpy(&entry, now.data() + list->wide_at + 48 + 48 * i, sizeof entry);
    if (entry.enabled == 1) first = entry.value;
  }
  EXPECT_EQ(paper.value, first);

  // Asking for the paper the source cannot take is refused and changes nothing.
  const SettingsRecordW before = pic->Settings();
  pic->GetData(&data);
  data.slots[kPaperSlot].value = 615;
  data.slots[kPaperSlot].apply = 1;
  EXPECT_EQ(pic->SetData(data), 5);
  EXPECT_EQ(pic->Settings().slots[kPaperSlot].value, before.slots[kPaperSlot].value);
}

}  // namespace
