// The settings API of the loaded QueueDriverUi64, bound by name as an outside
// program binds it, over the queue's package with the shipped model whose
// Matte media carries the code 355 on a source with the drying notice: the
// notice in the message buffer, the queue's record size, and the feature
// queries of the instance's function table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/queue/tests/queue_package.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/tools/model_data_builder.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using zel::pic::PrinterRecordW;
using zel::pic::SettingsRecordW;

// The caller owns this block and the module fills it: PIC_CreateInstance comes first, then a bind
// to a printer, then the data calls, and PIC_DisposeInstance ends it while the module is still
// loaded.
struct Instance {
  std::int32_t kind = 0;
  std::int32_t reserved = 0;
  void* state = nullptr;
};

using CreateFn = std::int32_t (*)(void*, std::int32_t);
using DisposeFn = void (*)(void*);
using BindWFn = std::int32_t (*)(void*, void*, const char16_t*);
using DataWFn = std::int32_t (*)(void*, char16_t*, void*);
using DevModeFn = std::int32_t (*)(void*, void*, std::int32_t*);
using QueryFn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, const void*, std::int32_t, void*, void*);
using DriverTextFn = std::int32_t (*)(void**, void*, std::int32_t, std::int32_t);
using SetDevModeFn = std::int32_t (*)(void*, const void*);

// Index of the media in the slots of the settings record; the slot's value is the media code
// itself, such as 355 or 257.
constexpr int kMediaSlot = 7;

// Changes every match and goes on behind the inserted text, so a replacement that contains the
// searched text does not loop. The searched text must not be empty, and no match leaves the text
// as it was without a report.
void Replace(std::string* text, const std::string& from, const std::string& to) {
  for (std::size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// SetUp goes from the installed package over the rewritten model data to the loaded module and a
// bound instance. Derived fixtures change the model through AdjustModel; tests that need another
// model call WriteModel and then bind an instance of their own.
class QueuePic : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::test::queue::InstallQueuePackage("QMPORT1");
    // A failed ASSERT inside a called function leaves only that function, so SetUp has to look for
    // the failure and stop itself.
    if (HasFatalFailure()) return;
    // The shipped model with Matte as media 355, the first source carrying
    // the drying notice and the model data's flag word bit 64.
    std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
    // The code stands in the media's own record and in the mode records that refer to it, so both
    // are changed together. The blank at the end of the searched text keeps longer numbers that
    // begin with 262 out.
    Replace(&model, "kind: 0:u32=262 ", "kind: 0:u32=355 ");
    Replace(&model, "12:u32=262 ", "12:u32=355 ");
    // The new word is the old 0x80000 with 0x8000000 added, so the source keeps the flag it had.
    Replace(&model, "source: 0:s16=700 2:s16=1 8:u32=0x80000 ", "source: 0:s16=700 2:s16=1 8:u32=0x8080000 ");
    model += "dat 72 u32 = 64\n";
    // Kept without the changes of AdjustModel, as the base from which tests derive their own
    // models.
    model_ = model;
    WriteModel(AdjustModel(model));
    if (HasFatalFailure()) return;
    module_ = zel::LoadModule(zel::test::LibDir() / "libQueueDriverUi64.so");
    ASSERT_NE(module_, nullptr) << zel::LastModuleError();
    create_ = zel::GetModuleFunction<CreateFn>(module_, "PIC_CreateInstance");
    dispose_ = zel::GetModuleFunction<DisposeFn>(module_, "PIC_DisposeInstance");
    bind_ = zel::GetModuleFunction<BindWFn>(module_, "PIC_PrinterSpecifiesW");
    get_ = zel::GetModuleFunction<DataWFn>(module_, "PIC_GetDataW");
    set_ = zel::GetModuleFunction<DataWFn>(module_, "PIC_SetDataW");
    devmode_ = zel::GetModuleFunction<DevModeFn>(module_, "PIC_GetDevModeW");
    ASSERT_TRUE(create_ && dispose_ && bind_ && get_ && set_ && devmode_);
    ASSERT_EQ(create_(&instance_, 2600), 0);
    // Set after the creation has succeeded, so TearDown does not dispose an instance that was
    // never made.
    made_ = true;
    ASSERT_EQ(bind_(&instance_, &printer_, u"Queue"), 0);
  }
  void TearDown() override {
    // The instance goes before the module, because dispose_ points into the module's code.
    if (made_) dispose_(&instance_);
    if (module_) zel::FreeModule(module_);
  }
  // A further change of the model description before it is built.
  virtual std::string AdjustModel(const std::string& model) { return model; }
  // Builds the model description into the queue's model data file.
  void WriteModel(const std::string& model) {
    zel::drv::ModelDataFile file;
    std::string error;
    ASSERT_TRUE(zel::drv::BuildModelData(model, &file, &error)) << error;
    zel::spooler::PrinterHandle printer = 0;
    zel::spooler::DriverInfo driver;
    // The spooler is asked where the installed driver keeps its data file, and the model data is
    // written beside it, in the driver's folder and not in the package folder it was installed
    // from.
    ASSERT_TRUE(zel::spooler::OpenPrinter(u"Queue", &printer));
    ASSERT_TRUE(zel::spooler::GetPrinterDriver(printer, 2, &driver));
    zel::spooler::ClosePrinter(printer);
    zel::test::WriteFile(zel::PathFromU16(driver.data_file).parent_path() / "QM8200.dat",
                         std::string(file.bytes.begin(), file.bytes.end()));
  }

  std::string model_;

  // Made with the fixture, so the root stands before SetUp installs anything, and it is destroyed
  // after TearDown.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  void* module_ = nullptr;
  CreateFn create_ = nullptr;
  DisposeFn dispose_ = nullptr;
  BindWFn bind_ = nullptr;
  DataWFn get_ = nullptr, set_ = nullptr;
  DevModeFn devmode_ = nullptr;
  Instance instance_;
  bool made_ = false;
  // Filled by the bind call; its function_table is the way to the functions that have no exported
  // name.
  PrinterRecordW printer_{};
};

TEST_F(QueuePic, DryingNoticeAfterSettingMedia355) {
  SettingsRecordW data{};
  // Filled with marks, so reading back an empty text proves that the call wrote a terminator even
  // without a notice.
  std::u16string text(1024, u'#');
  ASSERT_EQ(get_(&instance_, text.data(), &data), 0);
  EXPECT_EQ(std::u16string(text.c_str()), u"") << "no notice before";
  // The record just read is handed back with the media slot changed, so the other slots carry the
  // values in force.
  data.slots[kMediaSlot].value = 355;
  data.slots[kMediaSlot].apply = 1;
  ASSERT_EQ(set_(&instance_, text.data(), &data), 0);
  EXPECT_EQ(std::u16string(text.c_str()),
            u"[Matte] has been set. Let each print dry well before stacking or framing it.");
  // The notice stands while the media does.
  ASSERT_EQ(get_(&instance_, text.data(), &data), 0);
  EXPECT_EQ(data.slots[kMediaSlot].value, 355);
  EXPECT_NE(std::u16string(text.c_str()).find(u"[Matte]"), std::u16string::npos);
  data.slots[kMediaSlot].value = 257;
  data.slots[kMediaSlot].apply = 1;
  ASSERT_EQ(set_(&instance_, text.data(), &data), 0);
  EXPECT_EQ(std::u16string(text.c_str()), u"");
}

TEST_F(QueuePic, DevModeIsTheQueuesRecord) {
  std::int32_t size = 0;
  // A call without a buffer gives the size; the second call fills a buffer of that size.
  ASSERT_EQ(devmode_(&instance_, nullptr, &size), 0);
  EXPECT_EQ(size, 1016);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  ASSERT_EQ(devmode_(&instance_, bytes.data(), &size), 0);
  std::uint16_t extra = 0;
  // Offset 70 of a wide DEVMODE holds dmDriverExtra, the length of the private part. The public
  // part has 220 bytes, and 220 + 796 makes the 1016.
  std::memcpy(&extra, bytes.data() + 70, 2);
  EXPECT_EQ(extra, 796u);
}

TEST_F(QueuePic, FeatureQueriesOfTheFunctionTable) {
  const auto* table = reinterpret_cast<const std::uint8_t*>(printer_.function_table);
  ASSERT_NE(table, nullptr);
  QueryFn query = nullptr;
  void* context = nullptr;
  // The table consists of 8-byte entries. Entry 0 is the context that goes in as the last argument
  // of each table function, and entry 23, at byte 184, is the query.
  std::memcpy(&query, table + 23 * 8, sizeof query);
  std::memcpy(&context, table, sizeof context);
  ASSERT_NE(query, nullptr);
  const struct {
    // The call succeeds for an unknown feature too and answers 2 in out; a refusal by result code
    // is kept for malformed questions, as in the calls below.
    std::int32_t feature, supported;
  } rows[] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {0, 2}};
  for (const auto& row : rows) {
    std::int32_t out = 0;
    ASSERT_EQ(query(2, row.feature, 0, nullptr, 4, &out, context), 0) << row.feature;
    EXPECT_EQ(out, row.supported) << row.feature;
  }
  std::int32_t out = 0;
  EXPECT_EQ(query(2000, 4, 0, nullptr, 520, &out, context), 11) << "no text block in the queue";
  EXPECT_EQ(query(2, 1, 0, nullptr, 3, &out, context), 5) << "a size other than 4";
  EXPECT_EQ(query(2, 1, 1, nullptr, 4, &out, context), 5) << "a third argument";
}

// A further instance of the given interface version bound to the queue.
struct Bound {
  Instance instance;
  PrinterRecordW printer{};
  void* context = nullptr;
  DriverTextFn text = nullptr;
};

class QueuePicTexts : public QueuePic {
 protected:
  void TearDown() override {
    // The further instances must go before the base class frees the module that dispose_ points
    // into.
    for (auto& b : bound_) dispose_(&b.instance);
    QueuePic::TearDown();
  }
  // Failures are recorded with EXPECT, because ASSERT cannot be used in a function that returns a
  // value. Without a table the text pointer stays null, so callers check it before the first call.
  Bound& Bind(std::int32_t version) {
    bound_.emplace_back();
    Bound& b = bound_.back();
    EXPECT_EQ(create_(&b.instance, version), 0);
    EXPECT_EQ(bind_(&b.instance, &b.printer, u"Queue"), 0);
    const auto* table = reinterpret_cast<const std::uint8_t*>(b.printer.function_table);
    EXPECT_NE(table, nullptr);
    if (table) {
      std::memcpy(&b.context, table, sizeof b.context);
      std::memcpy(&b.text, table + 8, sizeof b.text);
    }
    return b;
  }
  // Bind returns references into this vector, and a growing vector moves its elements. Room for
  // four keeps references valid while a test holds two at once; a test that binds more often must
  // not use a reference from an earlier round.
  std::vector<Bound> bound_ = [] {
    std::vector<Bound> v;
    v.reserve(4);
    return v;
  }();
};

// A text record begins with a pointer to its text. The text is copied out, and a null pointer
// becomes a readable word that fails the comparison instead of crashing it.
std::u16string WideOf(void* record) {
  const char16_t* text = nullptr;
  std::memcpy(&text, record, sizeof text);
  return text ? std::u16string(text) : u"(null)";
}

std::string AnsiOf(void* record) {
  const char* text = nullptr;
  std::memcpy(&text, record, sizeof text);
  return text ? std::string(text) : "(null)";
}

std::int32_t ThirdOf(void* record) {
  std::int32_t v = 0;
  // The field follows the 8-byte text pointer, hence offset 8.
  std::memcpy(&v, static_cast<std::uint8_t*>(record) + 8, sizeof v);
  return v;
}

TEST_F(QueuePicTexts, DetailModeTextsOnlyWithTheServerOption) {
  // 2600: interface bits 0x1A, no 0x40; 7200: 0x48.
  Bound& plain = Bind(2600);
  Bound& server = Bind(7200);
  ASSERT_TRUE(plain.text && server.text);
  void* record = nullptr;
  // Types 7, 8 and 9 depend on the interface bit 0x40, so this instance is refused all three with
  // 5.
  for (std::int32_t type : {7, 8, 9}) EXPECT_EQ(plain.text(&record, plain.context, type, 1), 5) << type;
  const struct {
    std::int32_t mode;
    const char16_t* text;
  } rows[] = {{1, u"Detailed..."}, {2, u"Speed Priority"}, {3, u"Quality Priority"}};
  for (const auto& row : rows) {
    // Cleared in each round, so a pointer left by the round before cannot pass for a new answer.
    record = nullptr;
    ASSERT_EQ(server.text(&record, server.context, 9, row.mode), 0) << row.mode;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(WideOf(record), row.text) << row.mode;
  }
  for (std::int32_t mode : {0, 4, -1}) EXPECT_EQ(server.text(&record, server.context, 9, mode), 5) << mode;
  EXPECT_EQ(server.text(nullptr, server.context, 9, 1), 5) << "no out pointer";
  // The ANSI table gives the ANSI form.
  Instance narrow;
  ASSERT_EQ(create_(&narrow, 7200), 0);
  // This instance is not in bound_, so TearDown does not know it. The destructor disposes it on
  // every way out, a failed ASSERT included, and before the module is freed.
  struct Disposer {
    DisposeFn dispose;
    Instance* instance;
    ~Disposer() { dispose(instance); }
  } disposer{dispose_, &narrow};
  zel::pic::PrinterRecordA ansi{};
  using BindAFn = std::int32_t (*)(void*, void*, const char*);
  auto bind_a = zel::GetModuleFunction<BindAFn>(module_, "PIC_PrinterSpecifies");
  ASSERT_NE(bind_a, nullptr);
  ASSERT_EQ(bind_a(&narrow, &ansi, "Queue"), 0);
  std::uint8_t* table = nullptr;
  // The ANSI printer record is read as bytes here: its table pointer stands 32 bytes into head.
  // From there on the entries are used as in the wide table, context first and the text function
  // second.
  std::memcpy(&table, ansi.head + 32, sizeof table);
  ASSERT_NE(table, nullptr);
  void* context = nullptr;
  DriverTextFn text_a = nullptr;
  std::memcpy(&context, table, sizeof context);
  std::memcpy(&text_a, table + 8, sizeof text_a);
  ASSERT_EQ(text_a(&record, context, 9, 3), 0);
  EXPECT_EQ(AnsiOf(record), "Quality Priority");
}

TEST_F(QueuePicTexts, CorrectionModuleTellsAFeedModeAboveTwo) {
  // The data file names the correction modules.
  zel::spooler::PrinterHandle printer = 0;
  zel::spooler::DriverInfo driver;
  ASSERT_TRUE(zel::spooler::OpenPrinter(u"Queue", &printer));
  ASSERT_TRUE(zel::spooler::GetPrinterDriver(printer, 2, &driver));
  zel::spooler::ClosePrinter(printer);
  // Both keys are written before any instance is bound. Type 1 later answers with the module named
  // under the key ending in 64, type 1001 with the one under the key without it.
  for (const auto& [key, value] : {std::pair<std::u16string, std::u16string>{u"YPFOKA0164", u"correct64.so"},
                                   {u"YPFOKA01", u"correct.so"}})
    ASSERT_TRUE(zel::ProfileWrite(driver.data_file, u"User Mode Printer Driver Information", &key, &value));
  auto set_devmode = zel::GetModuleFunction<SetDevModeFn>(module_, "PIC_SetDevModeW");
  ASSERT_NE(set_devmode, nullptr);
  // The private word at 348 (its low 15 bits) against the third field of
  // the correction modules' text records.
  const struct {
    // The top bit plays no part in the answer: 0x8004 counts as 4 and gives 1, 0x8006 counts as 6
    // and gives 3. Among these rows the answer changes between 5 and 6.
    std::uint16_t word;
    std::int32_t third;
  } rows[] = {{0, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 3}, {7, 3}, {9, 3}, {0x8004, 1}, {0x8006, 3}};
  for (const auto& row : rows) {
    Bound& b = Bind(2600);
    ASSERT_TRUE(b.text);
    std::int32_t size = 0;
    ASSERT_EQ(devmode_(&b.instance, nullptr, &size), 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    ASSERT_EQ(devmode_(&b.instance, bytes.data(), &size), 0);
    // Only this word of the instance's own record is changed, so the record handed back is
    // complete and valid in everything else.
    std::memcpy(bytes.data() + 348, &row.word, 2);
    ASSERT_EQ(set_devmode(&b.instance, bytes.data()), 0) << row.word;
    ASSERT_EQ(devmode_(&b.instance, bytes.data(), &size), 0);
    std::uint16_t kept = 0;
    // The whole word is compared, so the top bit has to survive the round trip although the text
    // records ignore it.
    std::memcpy(&kept, bytes.data() + 348, 2);
    ASSERT_EQ(kept, row.word) << "the record keeps the word";
    void* record = nullptr;
    ASSERT_EQ(b.text(&record, b.context, 1, 1), 0) << row.word;
    EXPECT_EQ(WideOf(record), u"correct64.so");
    EXPECT_EQ(ThirdOf(record), row.third) << row.word;
    ASSERT_EQ(b.text(&record, b.context, 1001, 1), 0) << row.word;
    EXPECT_EQ(WideOf(record), u"correct.so");
    EXPECT_EQ(ThirdOf(record), row.third) << row.word;
  }
}

}  // namespace

// The single-item functions of the instance's wide function table.
struct ItemFunctions {
  using SetFn = std::int32_t (*)(std::int32_t, const void*, void*);
  using GetFn = std::int32_t (*)(std::int32_t, void*, void*);
  SetFn set = nullptr;
  GetFn get = nullptr;
  void* context = nullptr;
};

// Entry 0 is the context, and entries 10 and 11, at bytes 80 and 88, are the single-item write and
// read. Without a table all three stay null, which callers must check before using them.
ItemFunctions ItemsOf(const PrinterRecordW& printer) {
  ItemFunctions f;
  const auto* table = reinterpret_cast<const std::uint8_t*>(printer.function_table);
  if (!table) return f;
  std::memcpy(&f.context, table, sizeof f.context);
  std::memcpy(&f.set, table + 10 * 8, sizeof f.set);
  std::memcpy(&f.get, table + 11 * 8, sizeof f.get);
  return f;
}

zel::pic::ItemSlotW Read(const ItemFunctions& f, std::int32_t code, std::int32_t* result) {
  zel::pic::ItemSlotW slot{};
  // A start value that no test expects, so a read that succeeds without filling the slot is
  // noticed.
  slot.value = -7;
  *result = f.get(code, &slot, f.context);
  return slot;
}

// Only the value is filled in, the rest of the slot is zero. The result is 0 for a value taken and
// 5 for a code or value refused.
std::int32_t Write(const ItemFunctions& f, std::int32_t code, std::int32_t value) {
  zel::pic::ItemSlotA slot{};
  slot.value = value;
  return f.set(code, &slot, f.context);
}

// Interface version 2600 has flag 2: code 1 is item 12.
constexpr std::int32_t kCodeItem12 = 1;

// The model's mode records offering no colour correction (item 12's 2)
// beside the media-and-quality selection.
class QueuePicItems : public QueuePic {
 protected:
  std::string AdjustModel(const std::string& model) override {
    std::string out;
    std::size_t at = 0;
    while (at < model.size()) {
      std::size_t end = model.find('\n', at);
      // The last line may lack its line break; it is then taken up to the end of the text and gets
      // one in the output.
      if (end == std::string::npos) end = model.size();
      std::string line = model.substr(at, end - at);
      // The fields go onto each mode line, whatever its media and quality, so item 12 can take the
      // value 2 with any selection the test starts from.
      if (line.rfind("mode:", 0) == 0) line += " 78:u16=0x100 84:u16=0";
      out += line + "\n";
      at = end + 1;
    }
    return out;
  }
};

TEST_F(QueuePicItems, Item210FollowsItem12AndTellsAChange) {
  const ItemFunctions f = ItemsOf(printer_);
  ASSERT_TRUE(f.set && f.get);
  std::int32_t r = -1;
  ASSERT_NE(Read(f, kCodeItem12, &r).value, 2);
  ASSERT_EQ(r, 0);
  // Code 230 reads item 210. Its value is 1 unless item 12 is 2, and its status is 1 just for the
  // first read after the value has changed, so every read here also resets what the next one
  // compares with.
  zel::pic::ItemSlotW slot = Read(f, 230, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(slot.value, 1);
  EXPECT_EQ(slot.status, 0) << "the first read has nothing to differ from";
  EXPECT_EQ(Read(f, 230, &r).status, 0);
  // Item 12 at 2 (no colour correction): item 210 becomes 0, once changed.
  ASSERT_EQ(Write(f, kCodeItem12, 2), 0);
  ASSERT_EQ(Read(f, kCodeItem12, &r).value, 2);
  slot = Read(f, 230, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(slot.value, 0);
  EXPECT_EQ(slot.status, 1);
  slot = Read(f, 230, &r);
  EXPECT_EQ(slot.value, 0);
  EXPECT_EQ(slot.status, 0) << "unchanged since the last read";
  ASSERT_EQ(Write(f, kCodeItem12, 1), 0);
  ASSERT_NE(Read(f, kCodeItem12, &r).value, 2);
  slot = Read(f, 230, &r);
  EXPECT_EQ(slot.value, 1);
  EXPECT_EQ(slot.status, 1);
  // It takes no value of its own.
  EXPECT_EQ(Write(f, 230, 0), 5);
  EXPECT_EQ(Read(f, 230, &r).value, 1);
}

TEST_F(QueuePicItems, Code210IsRedEyeCorrection) {
  const ItemFunctions f = ItemsOf(printer_);
  ASSERT_TRUE(f.set && f.get);
  std::int32_t r = -1;
  // Fetches the current record anew at each call, so the checks see what a write has stored and
  // not an older copy.
  auto word422 = [&] {
    std::int32_t size = 0;
    EXPECT_EQ(devmode_(&instance_, nullptr, &size), 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    EXPECT_EQ(devmode_(&instance_, bytes.data(), &size), 0);
    std::int16_t v = -1;
    std::memcpy(&v, bytes.data() + 422, 2);
    return v;
  };
  EXPECT_EQ(Read(f, 210, &r).value, 1);
  EXPECT_EQ(r, 0);
  ASSERT_EQ(Write(f, 210, 2), 0);
  EXPECT_EQ(Read(f, 210, &r).value, 2);
  // The record holds the code's value less one: 2 is stored as 1 and 1 as 0.
  EXPECT_EQ(word422(), 1);
  ASSERT_EQ(Write(f, 210, 2), 0) << "the value in force";
  EXPECT_EQ(word422(), 1);
  for (std::int32_t bad : {0, 3, -1}) EXPECT_EQ(Write(f, 210, bad), 5) << bad;
  ASSERT_EQ(Write(f, 210, 1), 0);
  EXPECT_EQ(word422(), 0);
  // No red-eye correction while item 12 is 2.
  ASSERT_EQ(Write(f, kCodeItem12, 2), 0);
  // While item 12 is 2, even the value already in force is refused, and the stored word stays as
  // it was.
  EXPECT_EQ(Write(f, 210, 2), 5);
  EXPECT_EQ(Write(f, 210, 1), 5);
  EXPECT_EQ(word422(), 0);
}

TEST_F(QueuePic, OutsideCodesOfTheSingleItemWrite) {
  const ItemFunctions f = ItemsOf(printer_);
  ASSERT_TRUE(f.set && f.get);
  // 190 is the automatic flag (170): -1 keeps, 1 and 2 set, others refused.
  EXPECT_EQ(Write(f, 190, -1), 0);
  EXPECT_EQ(Write(f, 190, 1), 0);
  EXPECT_EQ(Write(f, 190, 3), 5);
  // Codes the queue does not translate.
  for (std::int32_t code : {130, 170, 231, 92}) EXPECT_EQ(Write(f, code, 1), 5) << code;
  // 90 and 91 need interface flag 2: version 2400 has no flag 2.
  Instance plain;
  ASSERT_EQ(create_(&plain, 2400), 0);
  struct Disposer {
    DisposeFn dispose;
    Instance* instance;
    ~Disposer() { dispose(instance); }
  } disposer{dispose_, &plain};
  PrinterRecordW printer{};
  ASSERT_EQ(bind_(&plain, &printer, u"Queue"), 0);
  const ItemFunctions g = ItemsOf(printer);
  ASSERT_TRUE(g.set);
  for (std::int32_t code : {90, 91}) {
    EXPECT_EQ(Write(g, code, 1), 5) << code;
    // This asks just that the code is known under flag 2; whether the value 1 is taken depends on
    // the model and is left open.
    EXPECT_NE(Write(f, code, 1), 5) << code << " taken as a two-sided item under flag 2";
  }
}

TEST_F(QueuePic, AvailabilityQueryHoldsOnlyTheCodeTable) {
  const auto* table = reinterpret_cast<const std::uint8_t*>(printer_.function_table);
  ASSERT_NE(table, nullptr);
  QueryFn query = nullptr;
  void* context = nullptr;
  std::memcpy(&query, table + 23 * 8, sizeof query);
  std::memcpy(&context, table, sizeof context);
  std::int32_t out = 0;
  ASSERT_EQ(query(1, kCodeItem12, 0, nullptr, 4, &out, context), 0);
  EXPECT_EQ(out, 1) << "item 12 under flag 2";
  // The quality by code, item 210, red-eye correction and the automatic
  // flag are not reported as available items.
  for (std::int32_t code : {130, 230, 210, 190}) EXPECT_EQ(query(1, code, 0, nullptr, 4, &out, context), 5) << code;
}

// The model's mode lines of media 257 changed by edit (the line and its
// quality id).
std::string EditModes257(std::string model, const std::function<std::string(const std::string&, int)>& edit) {
  std::string out;
  std::size_t at = 0;
  while (at < model.size()) {
    std::size_t end = model.find('\n', at);
    if (end == std::string::npos) end = model.size();
    std::string line = model.substr(at, end - at);
    if (line.rfind("mode:", 0) == 0 && line.find(" 12:u32=257 ") != std::string::npos)
      line = edit(line, line.find("mode: 0:s16=1 ") == 0 ? 1 : 2);
    out += line + "\n";
    at = end + 1;
  }
  return out;
}

// Media 257's second mode record copied for the qualities 3 to 6 with
// their own levels.
std::string SixLevels(const std::string& model) {
  return EditModes257(model, [](const std::string& line, int quality) {
    // The line of quality 1 stays alone. The line of quality 2 is returned with four copies behind
    // it, which gives the media six mode records in rising order.
    if (quality != 2) return line;
    std::string more = line;
    for (int q = 3; q <= 6; ++q) {
      // Each copy starts from the unchanged line, so the searched 2 is still there in every round.
      std::string copy = line;
      const std::string n = std::to_string(q);
      for (const char* field : {"0:s16=", "50:s16=", "52:s16=", "54:s16="})
        Replace(&copy, std::string(" ") + field + "2", std::string(" ") + field + n);
      Replace(&copy, "mode: 0:s16=2 ", "mode: 0:s16=" + n + " ");
      for (const char* field : {"116:u16=", "204:u16=", "292:u16="})
        Replace(&copy, std::string(" ") + field + "2", std::string(" ") + field + n);
      more += "\n" + copy;
    }
    return more;
  });
}

TEST_F(QueuePic, QualityLevelNames) {
  using GetStringWFn = std::int32_t (*)(void*, char16_t*, std::int32_t, std::int32_t);
  auto get_string = zel::GetModuleFunction<GetStringWFn>(module_, "PIC_GetStringW");
  ASSERT_NE(get_string, nullptr);
  auto flagged = [](std::set<int> qualities) {
    // The set is captured by value, because the parameter is gone once flagged has returned and
    // the edit runs later.
    return [qualities](const std::string& line, int quality) {
      return qualities.count(quality) ? line + " 24:u32=0x8000" : line;
    };
  };
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> model;
    std::vector<std::u16string> names;  // of levels 1, 2, ...
  } rows[] = {
      {"no record flagged", [](const std::string& m) { return m; }, {u"Standard", u"Fine"}},
      {"both flagged", [&](const std::string& m) { return EditModes257(m, flagged({1, 2})); }, {u"Level 1", u"Level 2"}},
      {"the second flagged", [&](const std::string& m) { return EditModes257(m, flagged({2})); },
       {u"Standard", u"Level 2"}},
      {"six levels, all flagged: the sixth by its quality number",
       [&](const std::string& m) { return EditModes257(SixLevels(m), [](const std::string& l, int) {
           return l + " 24:u32=0x8000";
         }); },
       {u"Level 1", u"Level 2", u"Level 3", u"Level 4", u"Level 5", u"Fine"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row starts again from model_, not from the row before. The instance is made after the
    // file is written, as the fixture's own was bound to the earlier model.
    WriteModel(row.model(model_));
    Instance instance;
    ASSERT_EQ(create_(&instance, 2600), 0);
    struct Disposer {
      DisposeFn dispose;
      Instance* instance;
      ~Disposer() { dispose(instance); }
    } disposer{dispose_, &instance};
    PrinterRecordW printer{};
    ASSERT_EQ(bind_(&instance, &printer, u"Queue"), 0);
    // Media 257 is the default media.
    SettingsRecordW data{};
    std::u16string message(1024, u'\0');
    ASSERT_EQ(get_(&instance, message.data(), &data), 0);
    // The names belong to the media in force, so the row means something only if that is media
    // 257, whose records were edited.
    ASSERT_EQ(data.slots[kMediaSlot].value, 257);
    for (std::size_t i = 0; i < row.names.size(); ++i) {
      std::u16string text(256, u'#');
      ASSERT_EQ(get_string(&instance, text.data(), 4, static_cast<std::int32_t>(i + 1)), 0) << i + 1;
      EXPECT_EQ(std::u16string(text.c_str()), row.names[i]) << "level " << i + 1;
    }
    std::u16string text(256, u'#');
    // One level past the last is refused, which also proves that the list has no more names than
    // the row gives.
    EXPECT_EQ(get_string(&instance, text.data(), 4, static_cast<std::int32_t>(row.names.size() + 1)), 5);
  }
}

TEST_F(QueuePicTexts, LevelNamesOfTheModelAndOfTheMedia) {
  // Media 257 with six levels, all its records flagged for the default
  // names; media 260 keeps two levels named by their quality numbers.
  WriteModel(EditModes257(SixLevels(model_), [](const std::string& l, int) { return l + " 24:u32=0x8000"; }));
  Bound& plain = Bind(2600);
  Bound& server = Bind(7200);
  ASSERT_TRUE(plain.text && server.text);
  void* record = nullptr;
  for (std::int32_t type : {7, 8}) EXPECT_EQ(plain.text(&record, plain.context, type, 1), 5) << type;
  // A refusal is turned into a text with its result code, so names and refusals can be compared in
  // the same way and a failure shows the code.
  auto name = [&](std::int32_t type, std::int32_t level) -> std::u16string {
    void* out = nullptr;
    const std::int32_t r = server.text(&out, server.context, type, level);
    if (r != 0) return u"result " + zel::ToUtf16(std::to_string(r));
    return WideOf(out);
  };
  const std::u16string refused = u"result 5";
  // Media 257 in force: both lists are media 257's.
  const std::u16string both[] = {u"Level 1", u"Level 2", u"Level 3", u"Level 4", u"Level 5", u"Fine"};
  for (std::int32_t level = 1; level <= 6; ++level) {
    EXPECT_EQ(name(7, level), both[level - 1]) << level;
    EXPECT_EQ(name(8, level), both[level - 1]) << level;
  }
  // Levels count from 1, so 0 and -1 are refused just as the level after the sixth.
  for (std::int32_t level : {0, 7, -1}) {
    EXPECT_EQ(name(7, level), refused) << level;
    EXPECT_EQ(name(8, level), refused) << level;
  }
  // Media 260 in force: the media's list has two levels of its own names;
  // the model's list stays.
  SettingsRecordW data{};
  std::u16string text(1024, u'\0');
  ASSERT_EQ(get_(&server.instance, text.data(), &data), 0);
  data.slots[kMediaSlot].value = 260;
  data.slots[kMediaSlot].apply = 1;
  ASSERT_EQ(set_(&server.instance, text.data(), &data), 0);
  // The read confirms that the media was really changed; without it, two unchanged lists could
  // hide a write that was not taken.
  ASSERT_EQ(get_(&server.instance, text.data(), &data), 0);
  ASSERT_EQ(data.slots[kMediaSlot].value, 260);
  EXPECT_EQ(name(8, 1), u"Standard");
  EXPECT_EQ(name(8, 2), u"Fine");
  EXPECT_EQ(name(8, 3), refused);
  // Type 7 still reaches level 3 while type 8 now stops after 2, so the two lists no longer agree
  // once the media differs.
  EXPECT_EQ(name(7, 1), u"Level 1");
  EXPECT_EQ(name(7, 3), u"Level 3");
  EXPECT_EQ(server.text(nullptr, server.context, 7, 1), 5) << "no out pointer";
}

TEST_F(QueuePicTexts, TheServerOptionStandsInThePrinterRecord) {
  // 7200: bits 0x48; 2600: 0x1A; 15200: 0x98 (0x80 and 0x10 with 8).
  const struct {
    std::int32_t version, flags;
  } rows[] = {{7200, 0x48}, {2600, 0x1A}, {15200, 0x98}};
  for (const auto& row : rows) {
    Bound& b = Bind(row.version);
    // The sums are 0x40 + 0x08, 0x10 + 0x08 + 0x02 and 0x80 + 0x10 + 0x08. Just the first contains
    // 0x40, the bit the text types 7 to 9 depend on.
    EXPECT_EQ(b.printer.interface_flags, row.flags) << row.version;
  }
}
