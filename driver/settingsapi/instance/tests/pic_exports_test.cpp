// The PIC_ and PICPreset_ exports of the loaded StudioDriverUi64, bound by
// name as an outside application binds them, over the test printer
// "QM-8200 Photos" with the staged QM-8200 model; records live in the
// test's own memory and are read back at their documented offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settingsapi/drvdata/tests/drvdata_fixture.h"
#include "driver/settingsapi/records/pic_records.h"
#include "platform/module_loader.h"

namespace zel::test {
namespace {

using zel::pic::ItemSlotW;
using zel::pic::PrinterRecordA;
using zel::pic::PrinterRecordW;
using zel::pic::SettingsRecordW;

// The caller's instance record. The starting kind and state are deliberately wrong values, so a
// create that failed to fill them would show: the tests expect kind 1 or 2 after a create, and
// kind 0 with a null state after a dispose.
struct Instance {
  std::int32_t kind = 0x55;
  std::int32_t reserved = 0;
  void* state = reinterpret_cast<void*>(0x1);
};

using CreateFn = std::int32_t (*)(void*, std::int32_t);
using DisposeFn = void (*)(void*);
using BindWFn = std::int32_t (*)(void*, void*, const char16_t*);
using BindAFn = std::int32_t (*)(void*, void*, const char*);
using PlainFn = std::int32_t (*)(void*);
using DataWFn = std::int32_t (*)(void*, char16_t*, void*);
using DataAFn = std::int32_t (*)(void*, char*, void*);
using RangeFn = std::int32_t (*)(void*, void*);
using DevModeFn = std::int32_t (*)(void*, void*, std::int32_t*);
using StringWFn = std::int32_t (*)(void*, char16_t*, std::int32_t, std::int32_t);
using CommandFn = std::int32_t (*)(void*, std::int32_t, std::int32_t, void*, std::int32_t, void*);
using PresetSetFn = std::int32_t (*)(void*, std::int32_t, std::int32_t);

constexpr char16_t kPrinterW[] = u"QM-8200 Photos";
// These are indices into the settings record's slots, not item numbers. Paper is slot 3 but item 2
// in the range lists, media is slot 7 but item 9, and quality is slot 8 but item 10, so the two
// must not be mixed.
constexpr int kCopiesSlot = 4, kOrientationSlot = 5, kPaperSlot = 3, kMediaSlot = 7, kQualitySlot = 8;

// Binds the common exports once per test and owns the instance records. Tests reach the module
// through Make, Bound, Data and DevMode, and each instance listed in made_ is disposed in
// TearDown.
class PicExportsTest : public DrvDataTest {
 protected:
  void SetUp() override {
    DrvDataTest::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so without this check the
    // lookups below would still run on a fixture that is not ready.
    if (HasFatalFailure()) return;
    create_ = Fn<CreateFn>("PIC_CreateInstance");
    preset_create_ = Fn<CreateFn>("PICPreset_CreateInstance");
    dispose_ = Fn<DisposeFn>("PIC_DisposeInstance");
    bind_w_ = Fn<BindWFn>("PIC_PrinterSpecifiesW");
    bind_a_ = Fn<BindAFn>("PIC_PrinterSpecifies");
    set_w_ = Fn<DataWFn>("PIC_SetDataW");
    get_w_ = Fn<DataWFn>("PIC_GetDataW");
    get_a_ = Fn<DataAFn>("PIC_GetData");
    range_w_ = Fn<RangeFn>("PIC_GetRangeW");
    devmode_w_ = Fn<DevModeFn>("PIC_GetDevModeW");
    to_driver_ = Fn<PlainFn>("PIC_SetToDriver");
    string_w_ = Fn<StringWFn>("PIC_GetStringW");
    command_ = Fn<CommandFn>("PIC_ExtendedCommand");
    preset_set_ = Fn<PresetSetFn>("PICPreset_SetPresetOfIndex");
  }
  void TearDown() override {
    // Instances go before the base class tears down its part. The null check covers a dispose
    // export that was not found, which Fn reports without stopping the test.
    for (auto* inst : made_)
      if (dispose_) dispose_(inst);
    DrvDataTest::TearDown();
  }
  template <typename F>
  F Fn(const char* name) {
    // A missing export is reported under its name and comes back null. EXPECT is used because
    // ASSERT cannot return from a function that gives a value.
    F f = zel::GetModuleFunction<F>(module_, name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  Instance* Make(std::int32_t version) {
    // The next free record is the one at made_.size(), so a test has room for 8. A test that takes
    // a record by hand must push it to made_ too, or the next Make would hand out the same one.
    auto* inst = &instances_[made_.size()];
    EXPECT_EQ(create_(inst, version), 0);
    made_.push_back(inst);
    return inst;
  }
  // The default version 2600 gives interface bits 26, which is 0x1A and includes the user size
  // flag 0x10. Version 200 gives 2, without that flag.
  Instance* Bound(std::int32_t version = 2600) {
    Instance* inst = Make(version);
    PrinterRecordW printer{};
    EXPECT_EQ(bind_w_(inst, &printer, kPrinterW), 0);
    return inst;
  }
  // The text pointer is null here, which the export accepts; the record pointer is the one that
  // must be given.
  SettingsRecordW Data(Instance* inst) {
    SettingsRecordW data{};
    EXPECT_EQ(get_w_(inst, nullptr, &data), 0);
    return data;
  }
  std::vector<std::uint8_t> DevMode(Instance* inst) {
    // The first call has no buffer and asks for the size alone; the second passes that size back
    // as the capacity. A capacity below the record's size is refused with 5.
    std::int32_t size = 0;
    EXPECT_EQ(devmode_w_(inst, nullptr, &size), 0);
    std::vector<std::uint8_t> bytes(size);
    EXPECT_EQ(devmode_w_(inst, bytes.data(), &size), 0);
    return bytes;
  }
  template <typename T>
  static T At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // Copied byte by byte because a record offset need not be aligned for T. There is no bounds
    // check, so the caller keeps at + sizeof(T) within the vector.
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
  }
  // The values of an item's list in a wide range record.
  static std::vector<std::int32_t> List(const std::vector<std::uint8_t>& range, std::int32_t item) {
    // The item must be one of those in kRangeLists, since the entry found is used directly for its
    // wide offset.
    const zel::pic::RangeList* list = nullptr;
    for (const auto& l : zel::pic::kRangeLists)
      if (l.item == item) list = &l;
    // A list starts with a 48-byte header whose count is at offset 4, followed by entries of 48
    // bytes with the value first. Entry 2 therefore has its value at wide_at + 48 + 96, which is
    // wide_at + 144.
    const std::int32_t count = At<std::int32_t>(range, list->wide_at + 4);
    std::vector<std::int32_t> values;
    for (std::int32_t i = 0; i < count; ++i) values.push_back(At<std::int32_t>(range, list->wide_at + 48 + 48 * i));
    return values;
  }

  // A plain array keeps the addresses in made_ valid for the whole test, which a growing vector
  // would not.
  Instance instances_[8];
  std::vector<Instance*> made_;
  CreateFn create_ = nullptr, preset_create_ = nullptr;
  DisposeFn dispose_ = nullptr;
  BindWFn bind_w_ = nullptr;
  BindAFn bind_a_ = nullptr;
  DataWFn set_w_ = nullptr, get_w_ = nullptr;
  DataAFn get_a_ = nullptr;
  RangeFn range_w_ = nullptr;
  DevModeFn devmode_w_ = nullptr;
  PlainFn to_driver_ = nullptr;
  StringWFn string_w_ = nullptr;
  CommandFn command_ = nullptr;
  PresetSetFn preset_set_ = nullptr;
};

TEST_F(PicExportsTest, EveryExportIsThereByName) {
  const char* names[] = {"PIC_CreateInstance", "PICPreset_CreateInstance", "PIC_DisposeInstance",
                         "PIC_PrinterSpecifies", "PIC_PrinterSpecifiesW", "PIC_SetToDriver", "PIC_GetDevMode",
                         "PIC_GetDevModeW", "PIC_SetDevMode", "PIC_SetDevModeW", "PIC_GetPrintingInfo",
                         "PIC_GetPrintingInfoW", "PIC_PrintDialog", "PIC_SetData", "PIC_SetDataW", "PIC_GetData",
                         "PIC_GetDataW", "PIC_GetRange", "PIC_GetRangeW", "PIC_GetString", "PIC_GetStringW",
                         "PICPreset_PrinterSpecifies", "PICPreset_PrinterSpecifiesW", "PICPreset_SelectPreset",
                         "PICPreset_SelectPresetW", "PICPreset_GetPresetOfIndex", "PICPreset_GetPresetOfIndexW",
                         "PICPreset_SetPresetOfIndex", "PICPreset_GetPresetOfPresetID",
                         "PICPreset_GetPresetOfPresetIDW", "PICPreset_SetPresetOfPresetID", "PIC_ExtendedCommand"};
  // Pins the length of the list itself, so that dropping a name from it fails the test instead of
  // quietly checking less.
  EXPECT_EQ(std::size(names), 32u);
  for (const char* name : names) EXPECT_NE(zel::GetModuleFunction<void*>(module_, name), nullptr) << name;
}

TEST_F(PicExportsTest, BindFillsThePrinterRecordByVersion) {
  Instance* inst = Make(2600);
  PrinterRecordW wide{};
  ASSERT_EQ(bind_w_(inst, &wide, kPrinterW), 0);
  EXPECT_EQ(wide.version, 3);
  EXPECT_EQ(wide.printer_kind, 1);
  EXPECT_EQ(wide.model_number, 8200);
  // 2600 divided by 100 is 26, or 0x1A.
  EXPECT_EQ(wide.interface_flags, 0x1A);
  EXPECT_NE(wide.function_table, 0u);

  Instance* ansi_inst = Make(2600);
  std::uint8_t ansi[144];
  // The fill pattern makes the zero checks below meaningful: bytes 56 to 119 and 128 to 143 can
  // read 0 only if the bind wrote them. The flags at 120 to 123 lie between the two ranges and are
  // checked by value.
  std::memset(ansi, 0xCC, sizeof ansi);
  ASSERT_EQ(bind_a_(ansi_inst, ansi, "QM-8200 Photos"), 0);
  for (int i = 56; i < 120; ++i) EXPECT_EQ(ansi[i], 0) << i;
  for (int i = 128; i < 144; ++i) EXPECT_EQ(ansi[i], 0) << i;
  std::int32_t flags = 0;
  std::memcpy(&flags, ansi + 120, 4);
  EXPECT_EQ(flags, 0x1A);
  std::uint64_t table = 0;
  std::memcpy(&table, ansi + 32, 8);
  EXPECT_NE(table, 0u);
  EXPECT_NE(table, wide.function_table);

  // Version 100 is valid and binds, but the caller gets no function table, and its flags read 0
  // although the division gives 1.
  Instance* plain = Make(100);
  PrinterRecordW old{};
  ASSERT_EQ(bind_w_(plain, &old, kPrinterW), 0);
  EXPECT_EQ(old.interface_flags, 0);
  EXPECT_EQ(old.function_table, 0u);
}

TEST_F(PicExportsTest, ResultCodesOfTheFrame) {
  // A record without a state is refused with 5 by both calls, before any question of version or
  // binding.
  Instance empty{};
  empty.state = nullptr;
  SettingsRecordW data{};
  EXPECT_EQ(get_w_(&empty, nullptr, &data), 5);
  EXPECT_EQ(command_(&empty, 0, 1040, &data, 0, nullptr), 5);

  // Creation takes any version here; the bind is what refuses it. 150 is not a multiple of 100, so
  // it gives 14.
  Instance* odd = Make(150);
  PrinterRecordW printer{};
  EXPECT_EQ(bind_w_(odd, &printer, kPrinterW), 14);

  Instance* unbound = Make(2600);
  std::uint8_t ansi[1072] = {};
  // Two different refusals: 8 means the instance is not bound, while 11 comes from using a preset
  // export on an instance made by PIC_CreateInstance. The preset instance further down gets 8 from
  // the same call.
  EXPECT_EQ(get_a_(unbound, nullptr, ansi), 8);
  EXPECT_EQ(preset_set_(unbound, 1, 1), 11);

  // Version 0 is invalid although it divides by 100. Command numbers 6 and -1 still give 5, while
  // command 1 with its right size gets as far as the version and gives 14.
  Instance* zero = Make(0);
  EXPECT_EQ(command_(zero, 6, 1024, ansi, 0, nullptr), 5);
  EXPECT_EQ(command_(zero, -1, 1024, ansi, 0, nullptr), 5);
  EXPECT_EQ(command_(zero, 1, 2064, ansi, 0, nullptr), 14);
  EXPECT_EQ(get_w_(zero, nullptr, &data), 14);

  // A missing printer costs three tries and gives 10; the instance stays unbound.
  Instance* missing = Make(2600);
  EXPECT_EQ(bind_w_(missing, &printer, u"No Such Printer"), 10);
  EXPECT_EQ(get_w_(missing, nullptr, &data), 8);
  EXPECT_EQ(bind_w_(missing, nullptr, kPrinterW), 5);

  // This record stays out of made_ because the test disposes it itself. The second dispose must
  // accept the cleared record and leave kind 0 and a null state.
  Instance rec{};
  ASSERT_EQ(create_(&rec, 2600), 0);
  EXPECT_EQ(rec.kind, 1);
  ASSERT_EQ(bind_w_(&rec, &printer, kPrinterW), 0);
  dispose_(&rec);
  EXPECT_EQ(rec.kind, 0);
  EXPECT_EQ(rec.state, nullptr);
  dispose_(&rec);
  EXPECT_EQ(rec.kind, 0);
  EXPECT_EQ(rec.state, nullptr);

  // Kept with the fixture's instances: disposed after the test body.
  Instance& preset = instances_[made_.size()];
  ASSERT_EQ(preset_create_(&preset, 2600), 0);
  EXPECT_EQ(preset.kind, 2);
  // The kind is right this time, so the answer is 8 for the unbound instance and not 11.
  EXPECT_EQ(preset_set_(&preset, 1, 1), 8);
  made_.push_back(&preset);
}

TEST_F(PicExportsTest, SetDataChangesItemsAndEmptiesTheText) {
  Instance* inst = Bound();
  SettingsRecordW data = Data(inst);
  // The copies start at 1, so the 3 read back later can only come from this call.
  EXPECT_EQ(data.slots[kCopiesSlot].value, 1);
  data.slots[kCopiesSlot].value = 3;
  // A slot's value counts only when its apply mark is set, so each changed slot needs both fields.
  data.slots[kCopiesSlot].apply = 1;
  data.slots[kOrientationSlot].value = 2;
  data.slots[kOrientationSlot].apply = 1;
  data.slots[kPaperSlot].value = 615;
  data.slots[kPaperSlot].apply = 1;
  data.slots[kMediaSlot].value = 262;
  data.slots[kMediaSlot].apply = 1;
  char16_t text[1024] = u"left over";
  // Success also empties the caller's text, which is why the buffer starts with something in it.
  ASSERT_EQ(set_w_(inst, text, &data), 0);
  EXPECT_EQ(text[0], 0);
  const SettingsRecordW now = Data(inst);
  const struct {
    int slot;
    std::int32_t value;
  } expect[] = {{kCopiesSlot, 3}, {kOrientationSlot, 2}, {kPaperSlot, 615}, {kMediaSlot, 262}};
  // Besides the value, status and apply must read 0 afterwards, so a record from GetData can be
  // edited and sent back without applying old marks again.
  for (const auto& e : expect) {
    EXPECT_EQ(now.slots[e.slot].value, e.value) << e.slot;
    EXPECT_EQ(now.slots[e.slot].status, 0) << e.slot;
    EXPECT_EQ(now.slots[e.slot].apply, 0) << e.slot;
  }
  // The settings go to the driver first, so the checks below cover the record after its merge. The
  // offsets are those of the wide DEVMODE, whose device name takes the first 64 bytes.
  ASSERT_EQ(to_driver_(inst), 0);
  const auto devmode = DevMode(inst);
  EXPECT_EQ(At<std::int16_t>(devmode, 76), 2);   // dmOrientation
  EXPECT_EQ(At<std::int16_t>(devmode, 78), 615);  // dmPaperSize
  EXPECT_EQ(At<std::int16_t>(devmode, 86), 3);   // dmCopies
  EXPECT_EQ(At<std::uint32_t>(devmode, 196), 262u);  // dmMediaType
}

// The high quality (position 2) that the list offers reaches the record
// the driver hands out (its mode record index at 330), and another
// instance loading that record keeps it.
TEST_F(PicExportsTest, TheQualitySetReachesTheDevMode) {
  Instance* inst = Bound();
  // Taken before the change, as the mode record index at 330 is compared with it below.
  const auto before = DevMode(inst);
  SettingsRecordW data = Data(inst);
  data.slots[kQualitySlot].value = 2;
  data.slots[kQualitySlot].apply = 1;
  // The medium travels in the same record so that the second instance can be checked for it after
  // loading.
  data.slots[kMediaSlot].value = 262;
  data.slots[kMediaSlot].apply = 1;
  ASSERT_EQ(set_w_(inst, nullptr, &data), 0);
  EXPECT_EQ(Data(inst).slots[kQualitySlot].value, 2);
  ASSERT_EQ(to_driver_(inst), 0);
  EXPECT_EQ(Data(inst).slots[kQualitySlot].value, 2) << "after the driver's merge";
  const auto devmode = DevMode(inst);
  EXPECT_NE(At<std::uint16_t>(devmode, 330), At<std::uint16_t>(before, 330)) << "another mode record";
  Instance* other = Bound();
  auto load = Fn<std::int32_t (*)(void*, const void*)>("PIC_SetDevModeW");
  ASSERT_EQ(load(other, devmode.data()), 0);
  EXPECT_EQ(At<std::uint16_t>(DevMode(other), 330), At<std::uint16_t>(devmode, 330));
  EXPECT_EQ(Data(other).slots[kMediaSlot].value, 262);
}

// A refused SetData must be all or nothing. Each case compares the whole settings record and the
// whole DEVMODE with copies taken before, so a partly applied change shows in either.
TEST_F(PicExportsTest, RefusedRecordLeavesEverythingAsItWas) {
  Instance* inst = Bound();
  const SettingsRecordW before = Data(inst);
  const auto devmode_before = DevMode(inst);
  const struct {
    std::int32_t copies;
    std::int32_t copies_apply;
    // The copies 10000 and 0 lie just outside the limits, and there the orientation is valid and
    // marked, so it would stay at 2 if it were not put back. The third case has valid values but
    // no apply mark at all, which is refused too.
    std::int32_t orientation_apply;
  } cases[] = {{10000, 1, 1}, {0, 1, 1}, {3, 0, 0}};
  for (const auto& c : cases) {
    SettingsRecordW data = before;
    data.slots[kCopiesSlot].value = c.copies;
    data.slots[kCopiesSlot].apply = c.copies_apply;
    data.slots[kOrientationSlot].value = 2;
    data.slots[kOrientationSlot].apply = c.orientation_apply;
    EXPECT_EQ(set_w_(inst, nullptr, &data), 5) << c.copies;
    const SettingsRecordW after = Data(inst);
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0) << c.copies;
    EXPECT_EQ(DevMode(inst), devmode_before) << c.copies;
  }
  // 9999 is accepted, so together with the refused 10000 it fixes the upper limit as inclusive.
  SettingsRecordW most = before;
  most.slots[kCopiesSlot].value = 9999;
  most.slots[kCopiesSlot].apply = 1;
  EXPECT_EQ(set_w_(inst, nullptr, &most), 0);
  EXPECT_EQ(Data(inst).slots[kCopiesSlot].value, 9999);
}

TEST_F(PicExportsTest, RangesListPapersMediaAndQualityPositions) {
  Instance* inst = Bound();
  // The wide range export gets no size from its caller, so the buffer must have the full 18000
  // bytes.
  std::vector<std::uint8_t> range(18000);
  ASSERT_EQ(range_w_(inst, range.data()), 0);
  const auto papers = List(range, 2);
  for (std::int32_t paper : {280, 700, 701, 615, 9, 1})
    EXPECT_NE(std::find(papers.begin(), papers.end(), paper), papers.end()) << paper;
  // The user-defined size is listed only for callers of user sizes (0x10).
  EXPECT_NE(std::find(papers.begin(), papers.end(), 256), papers.end());
  // Interface bits 2 lack 0x10, so paper 256 must be absent. Finding 615 in the same list shows
  // that it was filtered and not simply empty.
  Instance* plain = Bound(200);
  std::vector<std::uint8_t> plain_range(18000);
  ASSERT_EQ(range_w_(plain, plain_range.data()), 0);
  const auto plain_papers = List(plain_range, 2);
  EXPECT_EQ(std::find(plain_papers.begin(), plain_papers.end(), 256), plain_papers.end());
  EXPECT_NE(std::find(plain_papers.begin(), plain_papers.end(), 615), plain_papers.end());
  const auto media = List(range, 9);
  EXPECT_NE(std::find(media.begin(), media.end(), 262), media.end());
  const auto quality = List(range, 10);
  ASSERT_GE(quality.size(), 2u);
  // The quality list holds positions counted from 1, not driver quality codes. A list of three
  // would read 1, 2, 3, and position 4 would then be refused below.
  for (std::size_t i = 0; i < quality.size(); ++i) EXPECT_EQ(quality[i], static_cast<std::int32_t>(i + 1));
  // A quality position beyond the list is refused.
  SettingsRecordW data = Data(inst);
  data.slots[kQualitySlot].value = static_cast<std::int32_t>(quality.size()) + 1;
  data.slots[kQualitySlot].apply = 1;
  EXPECT_EQ(set_w_(inst, nullptr, &data), 5);
}

TEST_F(PicExportsTest, DisplayTexts) {
  Instance* inst = Bound();
  char16_t text[256] = {};
  // Kind 6 is refused with 5. The kinds used below are 4 for quality, whose value is a position or
  // -1 for the current one, and 2 for paper, whose value is the paper number.
  EXPECT_EQ(string_w_(inst, text, 6, 1), 5);
  // The current quality mode's text is that of the mode at its position
  // (the shipped model resolves both levels to one mode record).
  char16_t first[256] = {}, second[256] = {};
  ASSERT_EQ(string_w_(inst, first, 4, 1), 0);
  ASSERT_EQ(string_w_(inst, second, 4, 2), 0);
  EXPECT_NE(second[0], 0);
  ASSERT_EQ(string_w_(inst, text, 4, -1), 0);
  EXPECT_TRUE(std::u16string(text) == first || std::u16string(text) == second);
  EXPECT_EQ(string_w_(inst, text, 4, 9), 5) << "a position outside the list";
  ASSERT_EQ(string_w_(inst, text, 2, 615), 0);
  EXPECT_NE(std::u16string(text), u"Unknown");
  // The same request succeeded just above, so the 5 is due to the null buffer.
  EXPECT_EQ(string_w_(inst, nullptr, 2, 615), 5);
}

// The shipped texts name the current quality (position 1, the normal mode
// of the detailed selection) and the one at position 2.
TEST_F(PicExportsTest, TheCurrentQualityHasItsText) {
  Instance* inst = Bound();
  char16_t current[256] = {}, first[256] = {}, second[256] = {};
  // Value -1 asks for the current quality, which on a freshly bound printer must have the same
  // text as position 1.
  ASSERT_EQ(string_w_(inst, current, 4, -1), 0);
  ASSERT_EQ(string_w_(inst, first, 4, 1), 0);
  ASSERT_EQ(string_w_(inst, second, 4, 2), 0);
  EXPECT_EQ(std::u16string(current), u"Standard");
  EXPECT_EQ(std::u16string(first), u"Standard");
  EXPECT_NE(second[0], 0);
  char ansi[256] = {};
  auto string_a = Fn<std::int32_t (*)(void*, char*, std::int32_t, std::int32_t)>("PIC_GetString");
  ASSERT_NE(string_a, nullptr);
  // The ANSI export must give the same text for the same request.
  ASSERT_EQ(string_a(inst, ansi, 4, -1), 0);
  EXPECT_STREQ(ansi, "Standard");
}

TEST_F(PicExportsTest, PaperWithoutTextIsUnknown) {
  // A 6x8 variant whose text id the text module does not hold.
  UseModel(ReadFile(SourceDir() / "data/driver/QM8200.model") +
           "paper: 0:s16=702 2:s16=1699 8:s32=2160 12:s32=2880 16:u32=0xF 28:s16=0 30:s16=0 32:s16=0 34:s16=0 "
           "36:s16=0 38:s16=0\n");
  // The printer is bound after the model has been replaced, so the added paper 702 is known to it.
  // A known paper without a text succeeds with a placeholder, unlike a quality position outside
  // the list, which gives 5.
  Instance* inst = Bound();
  char16_t text[256] = {};
  ASSERT_EQ(string_w_(inst, text, 2, 702), 0);
  EXPECT_EQ(std::u16string(text), u"Unknown");
}

TEST_F(PicExportsTest, ExtendedCommandsCheckSizesAndSetTheStartTag) {
  Instance* inst = Bound();
  const auto devmode = DevMode(inst);
  // dmSize and dmDriverExtra together make up the record's length, which the command's size field
  // must match exactly.
  const std::uint16_t dm_size = At<std::uint16_t>(devmode, 68), extra = At<std::uint16_t>(devmode, 70);
  // Layout of the command block: the mode at 0, here left 0, the record's size at 8 and the record
  // itself from 2064 on.
  std::vector<std::uint8_t> cmd1(2064 + devmode.size(), 0);
  std::int64_t size_field = dm_size + extra;
  std::memcpy(cmd1.data() + 8, &size_field, 8);
  std::memcpy(cmd1.data() + 2064, devmode.data(), devmode.size());
  // The size argument covers the fixed 2064-byte head alone. Passing 2064 plus the record's length
  // is refused, although the buffer really is that long.
  EXPECT_EQ(command_(inst, 1, 2064, cmd1.data(), 0, nullptr), 0);
  EXPECT_EQ(command_(inst, 1, static_cast<std::int32_t>(2064 + devmode.size()), cmd1.data(), 0, nullptr), 5);
  // One byte less than dmSize plus dmDriverExtra is enough for a refusal.
  size_field -= 1;
  std::memcpy(cmd1.data() + 8, &size_field, 8);
  EXPECT_EQ(command_(inst, 1, 2064, cmd1.data(), 0, nullptr), 5);

  std::uint8_t tag[1032] = {};
  // 0, -1 and 5 lie outside the start kinds 1 to 4. Kind 4 is within them, but ShowPropertyPage
  // takes it only while the colour mode is advanced black and white, and the command refuses it
  // here too.
  for (std::int64_t kind : {0, -1, 5, 4}) {
    std::memcpy(tag, &kind, 8);
    EXPECT_EQ(command_(inst, 2, 1032, tag, 0, nullptr), 5) << kind;
  }
  const std::int64_t basic = 1;
  std::memcpy(tag, &basic, 8);
  ASSERT_EQ(command_(inst, 2, 1032, tag, 0, nullptr), 0);
  // The tag is stored inside the DEVMODE at offset 952, so it is visible to whoever receives the
  // record until it is cleared.
  auto tagged = DevMode(inst);
  EXPECT_EQ(std::memcmp(tagged.data() + 952, "\x53\x42\x56\x4E", 4), 0);
  std::uint8_t clear[1024] = {};
  // Clearing needs a block of exactly 1024 bytes even though the block carries nothing here; a
  // null block and a size of 1032 both give 5. After the accepted call the four bytes at 952 are
  // zero again.
  EXPECT_EQ(command_(inst, 5, 1024, nullptr, 0, nullptr), 5);
  EXPECT_EQ(command_(inst, 5, 1032, clear, 0, nullptr), 5);
  ASSERT_EQ(command_(inst, 5, 1024, clear, 0, nullptr), 0);
  EXPECT_EQ(At<std::uint32_t>(DevMode(inst), 952), 0u);
}

TEST_F(PicExportsTest, KeptItemsWinOverALoadedRecord) {
  Instance* inst = Bound();
  // This record holds copies 1 and orientation 1, which differ from the values set next, so each
  // later result tells which side won.
  const auto original = DevMode(inst);
  SettingsRecordW data = Data(inst);
  data.slots[kCopiesSlot].value = 5;
  data.slots[kCopiesSlot].apply = 1;
  // Copies are marked to be kept and the orientation is not. That difference decides what survives
  // the load below.
  data.slots[kCopiesSlot].keep = 1;
  data.slots[kOrientationSlot].value = 2;
  data.slots[kOrientationSlot].apply = 1;
  ASSERT_EQ(set_w_(inst, nullptr, &data), 0);
  // Load the record from before and apply it as the dialog's result.
  std::vector<std::uint8_t> cmd(2064 + original.size(), 0);
  // Mode 1 applies the kept items again over the loaded record, so the copies return to 5 while
  // the orientation falls back to the record's 1.
  const std::int64_t mode = 1;
  const std::int64_t size = At<std::uint16_t>(original, 68) + At<std::uint16_t>(original, 70);
  std::memcpy(cmd.data(), &mode, 8);
  std::memcpy(cmd.data() + 8, &size, 8);
  std::memcpy(cmd.data() + 2064, original.data(), original.size());
  ASSERT_EQ(command_(inst, 1, 2064, cmd.data(), 0, nullptr), 0);
  const SettingsRecordW now = Data(inst);
  EXPECT_EQ(now.slots[kCopiesSlot].value, 5) << "kept";
  EXPECT_EQ(now.slots[kOrientationSlot].value, 1) << "taken from the loaded record";
  EXPECT_EQ(At<std::int16_t>(DevMode(inst), 86), 5);
  // Loaded without applying (mode 0), the record's values are taken as they are.
  const std::int64_t load = 0;
  std::memcpy(cmd.data(), &load, 8);
  // The keep mark from the earlier call does not matter in mode 0: the copies drop from 5 to the
  // record's 1.
  ASSERT_EQ(command_(inst, 1, 2064, cmd.data(), 0, nullptr), 0);
  EXPECT_EQ(At<std::int16_t>(DevMode(inst), 86), 1);
}

TEST_F(PicExportsTest, NullPointersAreRefusedBeforeAnythingIsWritten) {
  Instance* inst = Bound();
  auto range_a = Fn<RangeFn>("PIC_GetRange");
  auto info_w = Fn<RangeFn>("PIC_GetPrintingInfoW");
  auto dialog = Fn<std::int32_t (*)(void*, std::int32_t*)>("PIC_PrintDialog");
  auto set_devmode = Fn<RangeFn>("PIC_SetDevModeW");
  auto select = Fn<std::int32_t (*)(void*, std::int32_t*, const char*, const void*)>("PICPreset_SelectPreset");
  // The instance is bound for these calls, so each 5 stands for the null pointer and cannot be
  // confused with the 8 of an unbound instance.
  EXPECT_EQ(set_w_(inst, nullptr, nullptr), 5);
  EXPECT_EQ(get_w_(inst, nullptr, nullptr), 5);
  EXPECT_EQ(get_a_(inst, nullptr, nullptr), 5);
  EXPECT_EQ(range_w_(inst, nullptr), 5);
  EXPECT_EQ(range_a(inst, nullptr), 5);
  EXPECT_EQ(info_w(inst, nullptr), 5);
  EXPECT_EQ(dialog(inst, nullptr), 5);
  EXPECT_EQ(set_devmode(inst, nullptr), 5);
  EXPECT_EQ(devmode_w_(inst, nullptr, nullptr), 5);
  // The pointers are valid here, but 8 bytes cannot hold the record, so the stated capacity is
  // what gets refused.
  std::int32_t small = 8;
  std::vector<std::uint8_t> buffer(8);
  EXPECT_EQ(devmode_w_(inst, buffer.data(), &small), 5) << "a buffer too small for the record";
  // This bind comes after the other calls on inst because its failure drops the existing binding,
  // as the 8 from the next read shows.
  PrinterRecordA ansi{};
  EXPECT_EQ(bind_a_(inst, &ansi, nullptr), 5);
  SettingsRecordW after{};
  EXPECT_EQ(get_w_(inst, nullptr, &after), 8) << "a failed bind unbinds";
  // Kept with the fixture's instances: disposed after the test body.
  Instance& preset = instances_[made_.size()];
  ASSERT_EQ(preset_create_(&preset, 2600), 0);
  made_.push_back(&preset);
  auto preset_bind = Fn<BindWFn>("PICPreset_PrinterSpecifiesW");
  PrinterRecordW printer{};
  // The preset instance is bound first, so the refusals below concern the file name and the list
  // and not a missing printer.
  ASSERT_EQ(preset_bind(&preset, &printer, kPrinterW), 0);
  std::int32_t count = 0;
  std::uint8_t selection[152] = {};
  EXPECT_EQ(select(&preset, &count, nullptr, selection), 5);
  EXPECT_EQ(select(&preset, &count, "presets.txt", selection), 5) << "a user file that is not there";
  EXPECT_EQ(preset_set_(&preset, 1, 1), 8) << "no list";
  // An ANSI name longer than the wide buffer is refused.
  Instance* other = Make(2600);
  // 600 characters are refused with 5, not cut short, and not with the 10 that an unknown printer
  // name gives.
  const std::string long_name(600, 'Q');
  EXPECT_EQ(bind_a_(other, &ansi, long_name.c_str()), 5);
}

TEST_F(PicExportsTest, AnsiRecordsFollowTheWideOnes) {
  Instance* inst = Bound();
  auto set_a = Fn<DataAFn>("PIC_SetData");
  auto range_a = Fn<RangeFn>("PIC_GetRange");
  // ANSI slots are 40 bytes apart with the value at 0 and the apply mark at 4, so the copies of
  // slot 4 are at byte 160 and their mark at 164.
  std::uint8_t ansi[1072] = {};
  char text[1024] = "left over";
  ASSERT_EQ(get_a_(inst, text, ansi), 0);
  EXPECT_EQ(text[0], 0);
  std::int32_t copies = 0;
  std::memcpy(&copies, ansi + 40 * kCopiesSlot, 4);
  EXPECT_EQ(copies, 1);
  copies = 7;
  const std::int32_t apply = 1;
  std::memcpy(ansi + 40 * kCopiesSlot, &copies, 4);
  std::memcpy(ansi + 40 * kCopiesSlot + 4, &apply, 4);
  ASSERT_EQ(set_a(inst, nullptr, ansi), 0);
  // Read back through the wide export, which shows that both forms work on one set of settings in
  // the instance.
  EXPECT_EQ(Data(inst).slots[kCopiesSlot].value, 7);
  std::vector<std::uint8_t> range(10336);
  ASSERT_EQ(range_a(inst, range.data()), 0);
  std::int32_t papers = 0;
  // The paper list of the 10336-byte ANSI record starts at 1876 with its count 4 bytes in. At
  // least 6 are expected, as many as the standard papers the wide range test looks for.
  std::memcpy(&papers, range.data() + 1876 + 4, 4);
  EXPECT_GE(papers, 6);
}

TEST_F(PicExportsTest, LoadedRecordsAndTheFunctionTable) {
  Instance* inst = Make(2600);
  PrinterRecordW printer{};
  ASSERT_EQ(bind_w_(inst, &printer, kPrinterW), 0);
  // The table's first 8 bytes hold the instance state.
  void* first = nullptr;
  // The function table field is a plain number holding an address inside the instance, so it can
  // be read only while the instance lives.
  std::memcpy(&first, reinterpret_cast<const void*>(printer.function_table), sizeof first);
  EXPECT_EQ(first, inst->state);

  // A record loaded by PIC_SetDevModeW shows in the settings record.
  auto devmode = DevMode(inst);
  // The record is edited directly at dmOrientation and dmCopies, so the values read back come from
  // the load and not from SetData.
  const std::int16_t orientation = 2, copies = 4;
  std::memcpy(devmode.data() + 76, &orientation, 2);
  std::memcpy(devmode.data() + 86, &copies, 2);
  auto load = Fn<RangeFn>("PIC_SetDevModeW");
  ASSERT_EQ(load(inst, devmode.data()), 0);
  SettingsRecordW data = Data(inst);
  EXPECT_EQ(data.slots[kOrientationSlot].value, 2);
  EXPECT_EQ(data.slots[kCopiesSlot].value, 4);

  // Command 4 loads a record and clears the start tag it carries.
  const std::uint32_t tag = 0x4E564144;  // NVAD
  // The tag must be written before the record is copied into the command block, or the command
  // would have nothing to clear.
  std::memcpy(devmode.data() + 952, &tag, 4);
  std::vector<std::uint8_t> cmd(2064 + devmode.size(), 0);
  const std::int64_t mode = 1;
  const std::int64_t size = At<std::uint16_t>(devmode, 68) + At<std::uint16_t>(devmode, 70);
  std::memcpy(cmd.data(), &mode, 8);
  std::memcpy(cmd.data() + 8, &size, 8);
  std::memcpy(cmd.data() + 2064, devmode.data(), devmode.size());
  // Command 4 takes the same block layout and the same 2064-byte size argument as command 1.
  ASSERT_EQ(command_(inst, 4, 2064, cmd.data(), 0, nullptr), 0);
  EXPECT_EQ(At<std::uint32_t>(DevMode(inst), 952), 0u);

  // The printing information of the current page.
  auto info = Fn<RangeFn>("PIC_GetPrintingInfoW");
  zel::pic::PrintingInfoW wide{};
  ASSERT_EQ(info(inst, &wide), 0);
  std::int32_t info_orientation = 0;
  // The first 4 bytes of the head are the orientation. It is still 2, because command 4 loaded the
  // same edited record again.
  std::memcpy(&info_orientation, wide.head, 4);
  EXPECT_EQ(info_orientation, 2);
  EXPECT_NE(wide.model_name[0], 0);
  std::vector<std::uint8_t> ansi(960);
  auto info_a = Fn<RangeFn>("PIC_GetPrintingInfo");
  ASSERT_EQ(info_a(inst, ansi.data()), 0);
  // The ANSI form has a text at byte 572 that must be 10 characters long and start with 0x, which
  // leaves 8 characters after the prefix.
  const std::string id(reinterpret_cast<const char*>(ansi.data()) + 572);
  EXPECT_EQ(id.size(), 10u) << id;
  EXPECT_EQ(id.substr(0, 2), "0x") << id;
  EXPECT_EQ(std::memcmp(ansi.data(), wide.head, 4), 0) << "the same orientation in both forms";
}

}  // namespace
}  // namespace zel::test
