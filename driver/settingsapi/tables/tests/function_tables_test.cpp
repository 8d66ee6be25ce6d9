// The function tables of the loaded StudioDriverUi64 as an outside
// application reaches them: through the table address of the printer
// record of a bound instance, over the test printer "QM-8200 Photos" with
// the staged QM-8200 model, and with the status doubles beside the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/settingsapi/drvdata/tests/drvdata_fixture.h"
#include "driver/settingsapi/records/pic_records.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "testsupport/build_output_link.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;
using zel::pic::PrinterRecordW;

// The block an application passes by address to create, bind and dispose: two 32-bit fields, then
// the pointer at byte 8, 16 bytes in a 64-bit build. It starts zeroed, and the tests pass it on
// without touching its fields.
struct Instance {
  std::int32_t kind = 0;
  std::int32_t reserved = 0;
  void* state = nullptr;
};

using CreateFn = std::int32_t (*)(void*, std::int32_t);
using DisposeFn = void (*)(void*);
using BindWFn = std::int32_t (*)(void*, void*, const char16_t*);
using BindAFn = std::int32_t (*)(void*, void*, const char*);
using DriverTextFn = std::int32_t (*)(void**, void*, std::int32_t, std::int32_t);
using MediaProfileFn = std::int32_t (*)(void**, std::int32_t*, void*, std::int32_t, std::int32_t);
using UserListFn = std::int32_t (*)(void*, void*);
using DeletePaperFn = std::int32_t (*)(void*, std::int32_t);
using RegisterPaperFn = std::int32_t (*)(void*, const char16_t*, const void*, std::int32_t*, std::int32_t);
using SetByCodeFn = std::int32_t (*)(std::int32_t, const void*, void*);
using GetByCodeFn = std::int32_t (*)(std::int32_t, void*, void*);
using QueryFn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, const void*, std::int32_t, void*, void*);
using StatusFn = std::int32_t (*)(void*, std::int32_t*, void*);
using RecordFn = std::int32_t (*)(void*, void*);
using RangeByCodeFn = std::int32_t (*)(std::int32_t, void*, void**, void*);
using SummaryFn = std::int32_t (*)(void**, std::int32_t*, void*, std::int32_t);
using DevModeFn = std::int32_t (*)(void*, void*, std::int32_t*);

// Adds bound instances to the driver fixture. SetUp finds the three exports, Table makes and binds
// an instance, Slot reads a function out of its table, and TearDown disposes whatever was made. A
// test that needs the status library calls StatusDoubles before Table, because the status slots
// are filled during the bind.
class FunctionTables : public DrvDataTest {
 protected:
  void SetUp() override {
    DrvDataTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // lookups below would go on with a module that may not be loaded.
    if (HasFatalFailure()) return;
    create_ = zel::GetModuleFunction<CreateFn>(module_, "PIC_CreateInstance");
    dispose_ = zel::GetModuleFunction<DisposeFn>(module_, "PIC_DisposeInstance");
    bind_ = zel::GetModuleFunction<BindWFn>(module_, "PIC_PrinterSpecifiesW");
    ASSERT_TRUE(create_ && dispose_ && bind_);
  }
  void TearDown() override {
    // Instances go first, while the base fixture's set-up still stands, since dispose_ points into
    // the loaded module. The null check covers a SetUp that ended before the lookup.
    for (auto& i : made_)
      if (dispose_) dispose_(&i);
    DrvDataTest::TearDown();
  }
  // A bound instance's wide table (null when the record carries none).
  std::uint8_t* Table(std::int32_t version = 2600, PrinterRecordW* out = nullptr) {
    // The instance is created in place and its address goes to the driver. Growing the vector
    // would move earlier instances, so tests reserve room up front to keep those addresses, and
    // pointers such as &made_.back(), valid.
    made_.emplace_back();
    Instance& inst = made_.back();
    EXPECT_EQ(create_(&inst, version), 0);
    // Zeroed first, so a bind that writes no table address yields null here rather than a stray
    // pointer. The checks are EXPECTs because a function that returns a value cannot use ASSERT.
    PrinterRecordW record{};
    EXPECT_EQ(bind_(&inst, &record, u"QM-8200 Photos"), 0);
    if (out) *out = record;
    return reinterpret_cast<std::uint8_t*>(record.function_table);
  }
  // Reads one pointer-sized slot as the wanted function or data pointer; slot 12, for example,
  // lies at byte 96. F must be 8 bytes wide, and the caller must pick the signature that belongs
  // to the slot, as nothing checks it.
  template <typename F>
  static F Slot(const std::uint8_t* table, std::size_t slot) {
    F f;
    std::memcpy(&f, table + slot * 8, sizeof f);
    return f;
  }
  // Slot 0 holds the instance, which the table's functions take as their context argument. That
  // argument comes last in some signatures and first or in the middle in others.
  static void* Context(const std::uint8_t* table) { return Slot<void*>(table, 0); }
  // The status doubles beside the driver: the status-monitor module named
  // by the data file and the library it names.
  void StatusDoubles(const char* library) {
    // The lookup runs in a chain: the data file's key names NSM64.so, whose ini names
    // NSMStatus64.so. The chosen library is placed under that fixed second name, so a test swaps
    // the implementation without changing either setting.
    zel::test::PlaceBuildOutput(LibDir() / "libStatusMonitor64.so", package_.folder / "NSM64.so");
    zel::test::PlaceBuildOutput(LibDir() / library, package_.folder / "NSMStatus64.so");
    const std::u16string key = u"STM3ModuleI64", value = u"NSM64.so";
    ASSERT_TRUE(zel::ProfileWrite(package_.data_file, u"User Mode Printer Driver Information", &key, &value));
    fs::create_directories(root_.path() / "fixtures");
    WriteFile(root_.path() / "fixtures" / "StatusMonitor.ini", "[Info]\nResult=1\nStatusLibrary=NSMStatus64.so\n");
  }

  // Owns the instances until TearDown; tests reserve capacity before taking addresses of elements.
  std::vector<Instance> made_ = std::vector<Instance>();
  CreateFn create_ = nullptr;
  DisposeFn dispose_ = nullptr;
  BindWFn bind_ = nullptr;
};

TEST_F(FunctionTables, TheTableTravelsOnlyWithInterfaceFlag8) {
  // Four instances are made below: versions 200, 2600 and 800 through Table, and one more for the
  // ANSI bind.
  made_.reserve(4);
  EXPECT_EQ(Table(200), nullptr) << "version 200 hands out no address";
  PrinterRecordW record{};
  const std::uint8_t* table = Table(2600, &record);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(record.interface_flags & 8, 8);
  EXPECT_NE(Context(table), nullptr);
  for (std::size_t slot : {1, 2, 4, 5, 6, 8, 10, 11, 12, 23}) EXPECT_NE(Slot<void*>(table, slot), nullptr) << slot;
  for (std::size_t slot = 16; slot <= 22; ++slot) EXPECT_EQ(Slot<void*>(table, slot), nullptr) << "no status library";
  // Without the user-size flag (0x10) the user-paper slot stays empty.
  const std::uint8_t* plain = Table(800);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Slot<void*>(plain, 8), nullptr);
  // The ANSI bind hands out the ANSI table.
  made_.emplace_back();
  ASSERT_EQ(create_(&made_.back(), 2600), 0);
  zel::pic::PrinterRecordA ansi{};
  auto bind_a = zel::GetModuleFunction<BindAFn>(module_, "PIC_PrinterSpecifies");
  ASSERT_EQ(bind_a(&made_.back(), &ansi, "QM-8200 Photos"), 0);
  std::uint64_t ansi_table = 0;
  // The ANSI record is read as raw bytes here: the table address is the 8 bytes at offset 32 of
  // its head.
  std::memcpy(&ansi_table, ansi.head + 32, 8);
  EXPECT_NE(ansi_table, 0u);
  EXPECT_NE(ansi_table, record.function_table);
}

TEST_F(FunctionTables, DriverTextsAndVersions) {
  made_.reserve(2);
  const std::uint8_t* table = Table();
  auto text = Slot<DriverTextFn>(table, 1);
  void* record = nullptr;
  // Two refusals are told apart here: 13 for a text that is not to be had, 5 for arguments that
  // are not accepted. File 3 gets 13 with type 1001 but 5 with type 6.
  EXPECT_EQ(text(&record, Context(table), 1001, 3), 13) << "the unsupported file";
  EXPECT_EQ(text(&record, Context(table), 1, 1), 13) << "no correction module named";
  EXPECT_EQ(text(&record, Context(table), 1, 4), 5);
  EXPECT_EQ(text(&record, Context(table), 6, 3), 5);
  EXPECT_EQ(text(&record, Context(table), 7, 1), 5);
  for (std::int32_t type = 2; type <= 5; ++type) EXPECT_EQ(text(&record, Context(table), type, 1), 5) << type;
  EXPECT_EQ(text(&record, nullptr, 6, 1), 5) << "no context";
}

TEST_F(FunctionTables, UserSettingsAndPapers) {
  made_.reserve(2);
  const std::uint8_t* table = Table();
  auto list = Slot<UserListFn>(table, 4);
  // The 0xEE fill ensures that a zero read back was written by the call and is not left over from
  // the buffer.
  std::vector<std::uint8_t> first(1040, 0xEE), second(1040, 0xEE);
  ASSERT_EQ(list(first.data(), Context(table)), 0);
  // The first call reports the list and the second finds it as it was, so only the second record's
  // leading 32-bit change mark is checked for 0.
  ASSERT_EQ(list(second.data(), Context(table)), 0);
  std::int32_t changed = -1;
  std::memcpy(&changed, second.data(), 4);
  EXPECT_EQ(changed, 0) << "nothing changed in between";
  auto summary = Slot<SummaryFn>(table, 5);
  // Neither start value is a plausible result, so the null and 0 checked below prove that the
  // outputs are cleared even when the call is refused.
  void* entries = reinterpret_cast<void*>(0x1);
  std::int32_t count = -1;
  EXPECT_EQ(summary(&entries, &count, Context(table), -1), 5);
  EXPECT_EQ(entries, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(summary(&entries, &count, Context(table), 999), 5) << "no such saved setting";
  auto remove = Slot<DeletePaperFn>(table, 8);
  // User paper ids start at 768. 767 therefore lies below the range, while 768 lies inside it but
  // has not been registered; both answer 5.
  EXPECT_EQ(remove(Context(table), 767), 5);
  EXPECT_EQ(remove(Context(table), 768), 5) << "no such user paper";
}

TEST_F(FunctionTables, AUserPaperIsRegisteredListedAndRemoved) {
  made_.reserve(2);
  const std::uint8_t* table = Table();
  Instance* inst = &made_.back();
  auto range_w = zel::GetModuleFunction<RecordFn>(module_, "PIC_GetRangeW");
  // Asks for the range afresh on each call, so it shows the paper list as it stands after a
  // registration or a removal. It goes through the exported function and the instance, not through
  // the table.
  auto papers = [&] {
    std::vector<std::uint8_t> range(18000);
    EXPECT_EQ(range_w(inst, range.data()), 0);
    std::int32_t count = 0;
    // The paper list's header begins at byte 3216 with its count 4 bytes in. Entries follow 48
    // bytes after the header, 48 bytes each, with the value first: entry 2 is read at 3216 + 48 +
    // 96 = 3360.
    std::memcpy(&count, range.data() + 3216 + 4, 4);
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < count; ++i) {
      std::int32_t v = 0;
      std::memcpy(&v, range.data() + 3216 + 48 + 48 * i, 4);
      ids.push_back(v);
    }
    return ids;
  };
  auto add = Slot<RegisterPaperFn>(table, 7);
  auto remove = Slot<DeletePaperFn>(table, 8);
  ASSERT_NE(add, nullptr);
  // 200 x 250 mm, within the custom limits of the model's rolls.
  const std::int32_t size[2] = {2000, 2500};
  // Only the second measure is out of bounds, at 9,999,999.9 mm in tenths of a millimetre, so one
  // bad side is enough for a refusal.
  const std::int32_t huge[2] = {2000, 99999999};
  std::int32_t id = -1;
  EXPECT_EQ(add(Context(table), u"Roll9", huge, &id, 0), 5) << "beyond the user size's limits";
  EXPECT_EQ(add(Context(table), u"", size, &id, 0), 5);
  // The text is exactly 32 characters long, and that length is already refused.
  EXPECT_EQ(add(Context(table), u"A name of thirty-two characters!", size, &id, 0), 5);
  // The three refusals above must leave the caller's id untouched.
  EXPECT_EQ(id, -1);
  ASSERT_EQ(add(Context(table), u"Roll9", size, &id, 0), 0);
  EXPECT_GE(id, 768);
  auto listed = papers();
  EXPECT_NE(std::find(listed.begin(), listed.end(), id), listed.end()) << "the range lists it";
  // A duplicate name has its own answer, 18, apart from the 5 for bad arguments. The size is the
  // one accepted before, so the name alone decides.
  EXPECT_EQ(add(Context(table), u"Roll9", size, nullptr, 0), 18) << "the name is taken";
  ASSERT_EQ(remove(Context(table), id), 0);
  listed = papers();
  EXPECT_EQ(std::find(listed.begin(), listed.end(), id), listed.end());
  EXPECT_EQ(remove(Context(table), id), 5) << "gone";
}

TEST_F(FunctionTables, ItemsByExternalCode) {
  made_.reserve(2);
  const std::uint8_t* table = Table();
  auto set = Slot<SetByCodeFn>(table, 10);
  auto get = Slot<GetByCodeFn>(table, 11);
  zel::pic::ItemSlotA slot{};
  slot.value = 1;
  EXPECT_EQ(set(90, &slot, Context(table)), 5) << "no two-sided layout";
  EXPECT_EQ(set(999, &slot, Context(table)), 5);
  // 615 is one of the paper sizes in the range checked further down. It is written through an ANSI
  // slot and read back through a wide one, which is how slots 10 and 11 take their records.
  slot.value = 615;
  ASSERT_EQ(set(5, &slot, Context(table)), 0) << "code 5: the paper size";
  zel::pic::ItemSlotW back{};
  // A non-zero fill makes the later check of a reserved byte meaningful: it can only be 0 if the
  // call cleared it.
  std::memset(&back, 0x55, sizeof back);
  ASSERT_EQ(get(5, &back, Context(table)), 0);
  EXPECT_EQ(back.value, 615);
  EXPECT_EQ(back.reserved[27], 0) << "the wide slot is cleared first";
  EXPECT_EQ(get(92, &back, Context(table)), 5) << "no two-sided layout";

  // The paper sizes' range, its entries kept for the caller.
  auto range = Slot<RangeByCodeFn>(table, 12);
  zel::pic::RangeHeaderA header{};
  void* entries = nullptr;
  ASSERT_EQ(range(5, &header, &entries, Context(table)), 0);
  // The count is asserted before the loop because it bounds the reads from an array the driver
  // owns. The caller neither allocates nor frees the entries.
  ASSERT_EQ(header.count, 7);
  ASSERT_NE(entries, nullptr);
  std::vector<std::int32_t> papers;
  for (int i = 0; i < header.count; ++i) {
    std::int32_t v = 0;
    std::memcpy(&v, static_cast<std::uint8_t*>(entries) + 48 * i, 4);
    papers.push_back(v);
  }
  // Comparing whole vectors fixes the order of the list as well as its contents.
  EXPECT_EQ(papers, (std::vector<std::int32_t>{280, 700, 701, 615, 9, 1, 256}));
  EXPECT_EQ(range(90, &header, &entries, Context(table)), 5) << "only the code table";
}

using Item12Fn = std::int32_t (*)(void*, std::int32_t, const void*);

// Finds the position of an item in the fixed settings record, or -1 when the item has no slot
// there. The callers use the answer directly as an index, so they may only ask for items that are
// listed.
int SlotOf(std::int32_t item) {
  for (std::size_t i = 0; i < zel::pic::kSettingSlots; ++i)
    if (zel::pic::kSlotItems[i] == item) return static_cast<int>(i);
  return -1;
}

// Slot 9 writes item 12 (colour management) into both of its copies
// without re-evaluating the others; slots 11 and 12 read the map copies.
TEST_F(FunctionTables, Item12WrittenDirectlyAndReadByCode) {
  made_.reserve(2);
  const std::uint8_t* table = Table();
  Instance* inst = &made_.back();
  // Slot 9 serves item 12 alone and takes no item number, only a kind, of which 1 is accepted
  // here. Slots 11 and 12 reach the same item under external code 1.
  auto write = Slot<Item12Fn>(table, 9);
  auto get = Slot<GetByCodeFn>(table, 11);
  auto range = Slot<RangeByCodeFn>(table, 12);
  ASSERT_NE(write, nullptr);
  zel::pic::ItemSlotA slot{};
  slot.value = 1;
  EXPECT_EQ(write(Context(table), 2, &slot), 5) << "kind 2";
  EXPECT_EQ(write(Context(table), 1, nullptr), 5) << "no slot";
  EXPECT_EQ(write(nullptr, 1, &slot), 5) << "no context";

  zel::pic::RangeHeaderA header{};
  void* entries = nullptr;
  ASSERT_EQ(range(1, &header, &entries, Context(table)), 0);
  ASSERT_GE(header.count, 1);
  zel::pic::ItemSlotW now{};
  ASSERT_EQ(get(1, &now, Context(table)), 0);
  // The shipped model offers the driver's default (1) alone.
  std::int32_t other = -1;
  // Takes the first enabled entry and stops, with -1 meaning none found yet. Picking the value
  // from the list keeps the write below valid whatever choices the model offers.
  for (int i = 0; i < header.count && other == -1; ++i) {
    zel::pic::RangeEntryA e{};
    std::memcpy(&e, static_cast<std::uint8_t*>(entries) + 48 * i, sizeof e);
    if (e.enabled == 1) other = e.value;
  }
  ASSERT_NE(other, -1) << "a colour-management choice";

  using DataFn = std::int32_t (*)(void*, char16_t*, void*);
  // Looks the export up once and keeps it in the closure; the text argument in the middle is
  // passed as null, as only the settings record matters here.
  auto data_w = [fn = zel::GetModuleFunction<DataFn>(module_, "PIC_GetDataW")](void* record, void* settings) {
    return fn(record, nullptr, settings);
  };
  const int at = SlotOf(12);
  zel::pic::SettingsRecordW before{};
  ASSERT_EQ(data_w(inst, &before), 0);
  slot.value = 999;
  EXPECT_EQ(write(Context(table), 1, &slot), 5) << "not in the list";
  zel::pic::SettingsRecordW after{};
  ASSERT_EQ(data_w(inst, &after), 0);
  // The whole record is compared, so a refused write that altered any other item would show up
  // too. Both records start out zeroed.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "nothing written";

  slot.value = other;
  // Set on purpose: the write must drop this mark, and the read below expects 0.
  slot.keep = 1;
  ASSERT_EQ(write(Context(table), 1, &slot), 0);
  ASSERT_EQ(get(1, &now, Context(table)), 0);
  EXPECT_EQ(now.value, other) << "the map copy";
  EXPECT_EQ(now.keep, 0) << "a direct write keeps nothing";
  EXPECT_EQ(now.apply, 0);
  ASSERT_EQ(data_w(inst, &after), 0);
  EXPECT_EQ(after.slots[at].value, other) << "the fixed copy";
  // Item 6 serves as the witness that writing item 12 left another item's value alone.
  EXPECT_EQ(after.slots[SlotOf(6)].value, before.slots[SlotOf(6)].value);
}

// Slot 12 hands out an item's map list once and then marks it unchanged;
// the quality list comes as positions.
TEST_F(FunctionTables, RangesByCodeAreMarkedSeen) {
  made_.reserve(2);
  const std::uint8_t* table = Table();
  auto range = Slot<RangeByCodeFn>(table, 12);
  zel::pic::RangeHeaderA header{};
  void* entries = nullptr;
  // The change mark belongs to the item, not to the table. This first call reports 1 and clears
  // it, the repeat reports 0, and code 7, not asked before, still reports 1.
  ASSERT_EQ(range(8, &header, &entries, Context(table)), 0) << "code 8: the quality mode";
  EXPECT_EQ(header.changed, 1) << "new since the bind";
  ASSERT_EQ(header.count, 2);
  for (int i = 0; i < header.count; ++i) {
    std::int32_t v = 0;
    std::memcpy(&v, static_cast<std::uint8_t*>(entries) + 48 * i, 4);
    EXPECT_EQ(v, i + 1) << "positions";
  }
  ASSERT_EQ(range(8, &header, &entries, Context(table)), 0);
  EXPECT_EQ(header.changed, 0) << "seen";
  ASSERT_EQ(range(7, &header, &entries, Context(table)), 0) << "code 7: the media type";
  EXPECT_EQ(header.changed, 1) << "another item's list stays new";
}

TEST_F(FunctionTables, FeatureQueriesAndTheTextBlock) {
  made_.reserve(2);
  const std::uint8_t* table = Table();
  auto query = Slot<QueryFn>(table, 23);
  std::int32_t out = 0;
  // For query 2000 the second argument is a set of flags: 2 writes the text block, 4 reads it, 1
  // selects the ANSI form and 8 stamps a DEVMODE. Exactly one of write and read has to be given.
  EXPECT_EQ(query(2000, 2 | 4, 0, nullptr, 0, nullptr, Context(table)), 5) << "both";
  EXPECT_EQ(query(2000, 0, 0, nullptr, 0, nullptr, Context(table)), 5) << "neither";
  EXPECT_EQ(query(3, 0, 0, nullptr, 4, &out, Context(table)), 11);
  ASSERT_EQ(query(2, 5, 0, nullptr, 4, &out, Context(table)), 0);
  EXPECT_EQ(out, 1);
  ASSERT_EQ(query(2, 4, 0, nullptr, 4, &out, Context(table)), 0);
  EXPECT_EQ(out, 2);
  EXPECT_EQ(query(1, 50, 0, nullptr, 4, &out, Context(table)), 5) << "a map item";
  // The answer is a 32-bit number, so an output size of 3 is refused where the calls above succeed
  // with 4.
  EXPECT_EQ(query(1, 5, 0, nullptr, 3, &out, Context(table)), 5) << "size out";
  // The wide text block: written, then read back.
  std::uint8_t block[520] = {};
  const std::uint32_t flags = 0x23;
  std::memcpy(block, &flags, 4);
  const std::u16string text = u"Order 4711";
  std::memcpy(block + 8, text.data(), text.size() * 2);
  // One byte short is refused, so the size must be given in full.
  EXPECT_EQ(query(2000, 2, 519, block, 0, nullptr, Context(table)), 5) << "size in";
  ASSERT_EQ(query(2000, 2, 520, block, 0, nullptr, Context(table)), 0);
  std::uint8_t back[520] = {};
  ASSERT_EQ(query(2000, 4, 0, nullptr, 520, back, Context(table)), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(back + 8)), text);
  // The ANSI block reads the same text.
  std::uint8_t ansi[264] = {};
  ASSERT_EQ(query(2000, 4 | 1, 0, nullptr, 264, ansi, Context(table)), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(ansi + 8), "Order 4711");
}

TEST_F(FunctionTables, ADevModeStampedWithTheTwoTexts) {
  made_.reserve(2);
  const std::uint8_t* table = Table();
  auto query = Slot<QueryFn>(table, 23);
  auto devmode = zel::GetModuleFunction<DevModeFn>(module_, "PIC_GetDevModeW");
  std::int32_t size = 0;
  // Called without a buffer, the export only reports the size; the second call then fills a buffer
  // of that size.
  ASSERT_EQ(devmode(&made_.back(), nullptr, &size), 0);
  // The input is two text fields of 256 bytes each, at 0 and 256, with the DEVMODE behind them at
  // 512. The output is the DEVMODE alone, hence the two different sizes.
  std::vector<std::uint8_t> in(512 + size, 0), out(size, 0);
  ASSERT_EQ(devmode(&made_.back(), in.data() + 512, &size), 0);
  const std::u16string first = u"Order 4711", second = u"Lab 2";
  std::memcpy(in.data(), first.data(), first.size() * 2);
  std::memcpy(in.data() + 256, second.data(), second.size() * 2);
  // Stamping cannot be combined with the write flag, even when both sizes are right.
  EXPECT_EQ(query(2000, 8 | 2, 512 + size, in.data(), size, out.data(), Context(table)), 5);
  EXPECT_EQ(query(2000, 8, 511 + size, in.data(), size, out.data(), Context(table)), 5);
  ASSERT_EQ(query(2000, 8, 512 + size, in.data(), size, out.data(), Context(table)), 0);
  std::uint32_t flags = 0;
  // The stamped block starts at byte 1016 with its flags, bit 0 being set by the call. The texts
  // follow at 1020 and 1104, which leaves the first one 84 bytes, or 42 UTF-16 units.
  std::memcpy(&flags, out.data() + 1016, 4);
  EXPECT_EQ(flags & 1, 1u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.data() + 1020)), first);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.data() + 1104)), second);
  EXPECT_EQ(std::memcmp(out.data(), in.data() + 512, 1016), 0) << "the record before the block";
}

TEST_F(FunctionTables, ThePropertyPageRefusesBadRequests) {
  made_.reserve(2);
  const std::uint8_t* table = Table();
  auto page = Slot<RecordFn>(table, 3);
  ASSERT_NE(page, nullptr);
  const struct {
    const char* what;
    void* window;
    std::int32_t kind;
  } cases[] = {{"no window", nullptr, 1},
               {"kind 0", reinterpret_cast<void*>(0x1234), 0},
               {"kind 5", reinterpret_cast<void*>(0x1234), 5},
               {"kind 4 without colour 4", reinterpret_cast<void*>(0x1234), 4}};
  for (const auto& c : cases) {
    std::uint8_t request[16] = {};
    // The request is 16 bytes: the window at 0, the kind at 8 and the outcome at 12. The outcome
    // starts as 0, so the 2 read afterwards was written by the refusal.
    std::memcpy(request, &c.window, 8);
    std::memcpy(request + 8, &c.kind, 4);
    EXPECT_EQ(page(request, Context(table)), 5) << c.what;
    std::int32_t state = 0;
    std::memcpy(&state, request + 12, 4);
    EXPECT_EQ(state, 2) << c.what;
  }
  // With no request there is nowhere to put an outcome, and only the return value tells of the
  // refusal.
  EXPECT_EQ(page(nullptr, Context(table)), 5);
}

TEST_F(FunctionTables, MediaProfilesNeedTheProfileFlag) {
  made_.reserve(2);
  PrinterRecordW record{};
  const std::uint8_t* table = Table(2600, &record);
  auto profile = Slot<MediaProfileFn>(table, 2);
  void* entries = reinterpret_cast<void*>(0x1);
  std::int32_t count = -1;
  // The answer depends on the model's record: 13 when it carries no media profiles, otherwise 5
  // for a media number outside the list. Both paths must clear the two outputs.
  if (record.profile_media == 0) {
    EXPECT_EQ(profile(&entries, &count, Context(table), 1, -1), 13);
  } else {
    EXPECT_EQ(profile(&entries, &count, Context(table), 1, 999), 5) << "not a media of the list";
  }
  EXPECT_EQ(entries, nullptr) << "cleared first";
  EXPECT_EQ(count, 0);
  EXPECT_EQ(profile(&entries, &count, Context(table), 2, -1), 5);
}

TEST_F(FunctionTables, StatusSlotsFollowTheLibrarysFunctions) {
  StatusDoubles("libStatusLibrary64.so");
  made_.reserve(2);
  const std::uint8_t* table = Table();
  for (std::size_t slot = 16; slot <= 22; ++slot) EXPECT_NE(Slot<void*>(table, slot), nullptr) << slot;
  // Written after the bind, so the 6 inks read below can only come from the library at the time of
  // the call, not from something kept at bind.
  WriteFile(root_.path() / "fixtures" / "StatusLibrary.ini", "[Stm]\nInks=6\nSpecKind=1\nSpecText1=QM-8200\n");
  auto spec = Slot<RecordFn>(table, 16);
  std::vector<std::uint8_t> record(40, 0);
  ASSERT_EQ(spec(record.data(), Context(table)), 0);
  std::int32_t inks = 0;
  std::memcpy(&inks, record.data() + 4, 4);
  EXPECT_EQ(inks, 6);
}

TEST_F(FunctionTables, TheOneFunctionLibraryFillsOnlyThePrinterStatusSlot) {
  StatusDoubles("libStatusLibraryOld64.so");
  made_.reserve(2);
  const std::uint8_t* table = Table();
  // The loop stops at 21 because slot 22 is the one this library does fill.
  for (std::size_t slot = 16; slot <= 21; ++slot) EXPECT_EQ(Slot<void*>(table, slot), nullptr) << slot;
  auto status = Slot<StatusFn>(table, 22);
  ASSERT_NE(status, nullptr);
  std::uint8_t value[8] = {};
  // Starts at -1 so that the 0 checked below is known to have been written by the call.
  std::int32_t raw = -1;
  EXPECT_EQ(status(value, &raw, Context(table)), 0) << "no reply: the library answers 0";
  EXPECT_EQ(raw, 0);
}

}  // namespace
}  // namespace zel::test
