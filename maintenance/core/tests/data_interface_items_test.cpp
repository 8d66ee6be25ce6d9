// The bridge's orders as the client library receives them, and the reply
// shapes the print server does not give, on a client library whose answers
// the test sets.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "maintenance/core/data_interface.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

using SetFn = void (*)(int, std::uint32_t, std::int32_t, std::int32_t, const void*);
using LastFn = std::uint32_t (*)(std::uint32_t*, std::uint32_t*, std::int32_t*, std::int32_t*, std::uint8_t*,
                                 std::int32_t, int*, int*);

// Drives CDataInterface against a scripted client library, so that both the orders it sends and
// its handling of odd replies can be checked exactly. The fixture binds the bridge to that library
// and takes the script functions from the very module the bridge loaded, so both sides work on the
// same library state. A test sets an answer with Reply, calls the bridge, then reads the recorded
// order and the running order count with Last. An answer stays in force for later orders until the
// next Reply.
struct Sent {
  std::uint32_t printer = 0, id = 0, tag = 0;
  std::int32_t size = 0, count = 0;
  Bytes bytes;
  bool callback = false;
  int orders = 0;
};

// Writes the low byte first whatever the host's byte order: 0x0A0B0C0D becomes 0D 0C 0B 0A.
Bytes Le32(std::uint32_t v) { return Bytes{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}; }

class Items : public ::testing::Test {
 protected:
  void SetUp() override {
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(7, path), 0);
    // Copied out at once, because the next path call reuses the same buffer.
    const std::u16string settings = zel::U16Field(path, kZELPathChars);
    ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 13, 1, path), 0);
    const std::u16string resource = zel::U16Field(path, kZELPathChars);
    const std::u16string library = zel::ToUtf16((zel::test::LibDir() / "libscripted_client_api.so").string());
    bridge_ = std::make_unique<CDataInterface>(settings.c_str(), resource.c_str(), library.c_str());
    ASSERT_NE(bridge_->m_hClientModule, nullptr);
    set_ = zel::GetModuleFunction<SetFn>(bridge_->m_hClientModule, "Script_Set");
    last_ = zel::GetModuleFunction<LastFn>(bridge_->m_hClientModule, "Script_Last");
    ASSERT_TRUE(set_ && last_);
    // Every test starts from a successful order with an empty reply; a test that needs data sets
    // its own.
    Reply(0, 0, 0, 0, nullptr);
  }
  // Result, element size and count are set independently here, which allows failed orders and
  // shapes such as five one-byte elements.
  void Reply(int result, std::uint32_t tag, std::int32_t size, std::int32_t count, const void* data) {
    set_(result, tag, size, count, data);
  }
  // Without a size the data is one single element; with one, the count follows from the length:
  // 1216 bytes at 608 give 2. The data must not be empty when the size is left out, since its
  // length is then the divisor.
  void Reply(std::uint32_t tag, const Bytes& data, std::int32_t size = 0) {
    const std::int32_t element = size ? size : static_cast<std::int32_t>(data.size());
    set_(0, tag, element, static_cast<std::int32_t>(data.size()) / element, data.data());
  }
  Sent Last() {
    Sent s;
    // Room for the largest request of these tests, the 10324 bytes of CalibrationSetData; the
    // buffer is cut to size times count below, which leaves it empty for an order without data.
    s.bytes.resize(16384);
    int callback = 0;
    s.id = last_(&s.printer, &s.tag, &s.size, &s.count, s.bytes.data(), static_cast<std::int32_t>(s.bytes.size()),
                 &callback, &s.orders);
    s.bytes.resize(static_cast<std::size_t>(std::max(0, s.size * s.count)));
    s.callback = callback != 0;
    return s;
  }

  zel::test::StagedRoot root_;
  // Declared after the staged root, so the bridge is destroyed first, while its files still exist.
  std::unique_ptr<CDataInterface> bridge_;
  // Both pointers lead into the module the bridge loaded and are usable only while it stays
  // loaded.
  SetFn set_ = nullptr;
  LastFn last_ = nullptr;
};

TEST_F(Items, EveryKindOfItemSendsItsOrder) {
  SOrderContext ctx{};
  ctx.nMessageParam = 1026;
  // Longer than any record the bridge takes from it here; the value 0x11 marks bytes that came
  // from the caller.
  const Bytes rec(10400, 0x11);
  char16_t name[80];
  for (auto& c : name) c = u'n';
  // 79 characters and a terminator, more than the 64 that fit the 128-byte name request.
  name[79] = 0;
  struct Case {
    const char* what;
    std::function<int()> call;
    std::uint32_t id, tag;
    std::int32_t size;
    bool callback;
    Bytes head;  // the request's first bytes
  };
  // Numbers are expected low byte first, so the install date 0x0102030405 starts 5, 4, 3, 2, 1, 0.
  // The record of GetErrorHistoryPath begins with three 32-bit values: 1060 (0x24, 0x04), 0x40000
  // and printer 5. Only the value 1 makes RebootPrinter send 1050; 0 and 2 both send 1001. For
  // OutputCheck the context decides whether a callback goes along.
  const Case cases[] = {
      {"SetSorterUnit", [&] { return bridge_->SetSorterUnit(5, 1); }, 30, 7119, 1, false, {1}},
      {"SetMoistureControlUnit", [&] { return bridge_->SetMoistureControlUnit(5, 0); }, 29, 7118, 1, false, {0}},
      {"SetPrinterName", [&] { return bridge_->SetPrinterName(5, name); }, 5, 7100, 128, false, {'n', 0}},
      {"SetPrinterInstallDate", [&] { return bridge_->SetPrinterInstallDate(5, 0x0102030405LL); }, 6, 7101, 8, false,
       {5, 4, 3, 2, 1, 0}},
      {"SetPaperRemain", [&] { return bridge_->SetPaperRemain(5, 7); }, 17, 7110, 8, false, {7, 0}},
      {"SetLongPrintSpeed", [&] { return bridge_->SetLongPrintSpeed(5, 2); }, 150, 7201, 4, false, Le32(2)},
      {"SetDateFormat", [&] { return bridge_->SetDateFormat(5, 1); }, 44, 7200, 4, false, Le32(1)},
      {"SetDoorSensor", [&] { return bridge_->SetDoorSensor(5); }, 1054, 7163, 1, false, {1}},
      {"SetCountInfo", [&] { return bridge_->SetCountInfo(5, rec.data()); }, 1039, 7155, 112, false, {0x11}},
      {"ClearMovementHistoryHelper", [&] { return bridge_->ClearMovementHistoryHelper(5, 3); }, 1035, 7153, 4, false,
       Le32(3)},
      {"MechanismShutDown", [&] { return bridge_->MechanismShutDown(5); }, 2, 0, 0, false, {}},
      {"SystemShutDownSS", [&] { return bridge_->SystemShutDownSS(5); }, 39, 0, 0, false, {}},
      {"DoPrintServerUpdate", [&] { return bridge_->DoPrintServerUpdate(5, 2); }, 32, 7122, 4, false, Le32(2)},
      {"HeadCleaningStrong", [&] { return bridge_->HeadCleaningStrong(5, rec.data(), &ctx); }, 23, 7114, 6, true,
       {0x11}},
      {"CalibrationSetData", [&] { return bridge_->CalibrationSetData(5, rec.data(), &ctx); }, 1028, 7149, 10324, true,
       {0x11}},
      {"RebootPrinter 1", [&] { return bridge_->RebootPrinter(5, 9, &ctx, 1); }, 1050, 7140, 4, true, Le32(9)},
      {"RebootPrinter 0", [&] { return bridge_->RebootPrinter(5, 9, &ctx, 0); }, 1001, 7140, 4, true, Le32(9)},
      {"RebootPrinter 2", [&] { return bridge_->RebootPrinter(5, 9, &ctx, 2); }, 1001, 7140, 4, true, Le32(9)},
      {"PrintAdjustPattern", [&] { return bridge_->PrintAdjustPattern(1004, 5, &ctx); }, 1004, 7159, 4, true, Le32(1)},
      {"PrintAdjustPattern other", [&] { return bridge_->PrintAdjustPattern(1047, 5, &ctx); }, 1047, 7159, 4, true,
       Le32(1)},
      {"CalibrationPreChartStart", [&] { return bridge_->CalibrationPreChartStart(5, &ctx); }, 1026, 0, 0, true, {}},
      {"OutputCheck async", [&] { return bridge_->OutputCheck(1033, 5, rec.data(), &ctx); }, 1033, 7152, 512, true,
       {0x11}},
      {"OutputCheck sync", [&] { return bridge_->OutputCheck(1032, 5, rec.data(), nullptr); }, 1032, 7152, 512, false,
       {0x11}},
      {"GetPrinterDataFile", [&] {
         char16_t out[512];
         return bridge_->GetPrinterDataFile(5, out);
       }, 25, 7120, 4, false, Le32(3)},
      {"GetErrorHistoryPath", [&] {
         char16_t out[512];
         return bridge_->GetErrorHistoryPath(5, out);
       }, 0x10000001, 10000, 1060, false, {0x24, 0x04, 0, 0, 0, 0, 4, 0, 5, 0, 0, 0}},
      {"GetDebugLogFile", [&] {
         char16_t out[1024];
         return bridge_->GetDebugLogFile(5, out);
       }, 0x10000002, 10002, 2080, false, {0x24, 0x04, 0, 0, 0, 0, 4, 0, 5, 0, 0, 0}},
      {"GetPrinterInitialSettingInfo", [&] {
         std::uint8_t out[160];
         return bridge_->GetPrinterInitialSettingInfo(5, out);
       }, 0x10000014, 10021, 192, false, {192, 0, 0, 0, 0, 0, 4, 0, 5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bridge_->GetLongPrintMessage(0, nullptr);  // nothing sent
    const int before = Last().orders;
    // The result is not looked at: the reply is empty, and only the order that went out matters
    // here.
    c.call();
    const Sent s = Last();
    // Exactly one more order, so a call that sends nothing cannot pass on the previous order's
    // record.
    EXPECT_EQ(s.orders, before + 1);
    EXPECT_EQ(s.printer, 5u);
    EXPECT_EQ(s.id, c.id);
    EXPECT_EQ(s.tag, c.tag);
    EXPECT_EQ(s.size, c.size);
    // An order without data has size 0 and count 0, not one empty element.
    EXPECT_EQ(s.count, c.size ? 1 : 0);
    EXPECT_EQ(s.callback, c.callback);
    // Must stop the test here, because the next line slices that many bytes off the front.
    ASSERT_GE(s.bytes.size(), c.head.size());
    EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + c.head.size()), c.head);
  }
  // The error-history record names file kind 1 at byte 32.
  char16_t out[512];
  bridge_->GetErrorHistoryPath(5, out);
  const Sent history = Last();
  EXPECT_EQ(Bytes(history.bytes.begin() + 32, history.bytes.begin() + 36), Le32(1));
  // The quality adjustment: the caller's 1076 bytes, then 24 bytes 0.
  bridge_->SetQualityAdjustData(5, rec.data(), &ctx);
  Sent q = Last();
  ASSERT_EQ(q.size, 1100);
  EXPECT_EQ(q.bytes[1075], 0x11);
  // The caller's buffer holds 0x11 beyond byte 1076 too, so zeros here prove that the bridge fills
  // the tail itself.
  EXPECT_EQ(Bytes(q.bytes.begin() + 1076, q.bytes.end()), Bytes(24, 0));
  // PFEX: 52 bytes of the caller, the value, then zeros.
  bridge_->PFEXSetData(5, rec.data(), 0x0A0B0C0D, &ctx);
  q = Last();
  // 52 bytes of the caller, 4 of the value and 12 zeros make 68.
  ASSERT_EQ(q.size, 68);
  EXPECT_EQ(q.bytes[51], 0x11);
  EXPECT_EQ(Bytes(q.bytes.begin() + 52, q.bytes.begin() + 56), Le32(0x0A0B0C0D));
  EXPECT_EQ(Bytes(q.bytes.begin() + 56, q.bytes.end()), Bytes(12, 0));
}

TEST_F(Items, AMissingContextOrBufferSendsNothing) {
  // A real buffer, so that in the calls using it the context is the only thing missing.
  const Bytes rec(2200, 0);
  std::int32_t value = 0;
  const int before = Last().orders;
  // The last two calls leave out first both outputs of GetMovementHistoryPath, then only the path,
  // so each pointer is needed.
  const std::function<int()> refused[] = {
      [&] { return bridge_->HeadCleaningStrong(5, rec.data(), nullptr); },
      [&] { return bridge_->HeadCleaningNormal(5, rec.data(), nullptr); },
      [&] { return bridge_->TestBackPrint(5, 1, nullptr); },
      [&] { return bridge_->InputCheck(5, rec.data(), nullptr); },
      [&] { return bridge_->SetQualityAdjustData(5, rec.data(), nullptr); },
      [&] { return bridge_->AdjustSetDataWithFile(5, u"/tmp/x", nullptr); },
      [&] { return bridge_->PrintAdjustPattern(1004, 5, nullptr); },
      [&] { return bridge_->CalibrationPreChartStart(5, nullptr); },
      [&] { return bridge_->SetBackPrintThickness(5, nullptr); },
      [&] { return bridge_->GetBackPrintThickness(5, nullptr); },
      [&] { return bridge_->GetCoverSensorInfo(5, nullptr); },
      [&] { return bridge_->GetLongPrintSpeed(5, nullptr); },
      [&] { return bridge_->GetSoftwareUpdateType(5, nullptr); },
      [&] { return bridge_->GetFatalErrorCode(5, nullptr); },
      [&] { return bridge_->GetMovementHistoryPath(5, nullptr, nullptr); },
      [&] { return bridge_->GetMovementHistoryPath(5, &value, nullptr); },
  };
  for (const auto& call : refused) EXPECT_EQ(call(), -1999);
  // Compared once after the whole list: a single order sent by any refused call would raise the
  // count.
  EXPECT_EQ(Last().orders, before);
  // Items without a required context go out without one.
  EXPECT_EQ(bridge_->CalibrationPrintPreChart(5, rec.data(), nullptr), 0);
  EXPECT_EQ(Last().orders, before + 1);
  // The callback is passed even though there is no context, unlike OutputCheck, which drops it.
  EXPECT_TRUE(Last().callback);
}

TEST_F(Items, ReplyShapesOfTheReaders) {
  // A 2-byte reply to a 4-byte reader.
  std::int32_t speed = 77;
  Reply(7000, Bytes{1, 2});
  EXPECT_EQ(bridge_->GetLongPrintSpeed(5, &speed), -6000);
  // A refused reply leaves the caller's value alone, so the 77 is still there.
  EXPECT_EQ(speed, 77);
  Reply(7201, Le32(3));
  EXPECT_EQ(bridge_->GetLongPrintSpeed(5, &speed), 0);
  EXPECT_EQ(speed, 3);
  // The panel block: 191 bytes refused, 192 bytes give bytes 32 to 191.
  std::uint8_t panel[160];
  // The fill differs from 0, so the zeros found after the refused reply show that the reader
  // clears the output even when it fails.
  std::memset(panel, 0xEE, sizeof panel);
  Bytes info(192);
  // Each byte holds its own index, so a copy from the wrong offset shows: panel[0] must be 32 and
  // panel[159] must be 191.
  for (std::size_t i = 0; i < info.size(); ++i) info[i] = static_cast<std::uint8_t>(i);
  Reply(10021, Bytes(info.begin(), info.end() - 1));
  EXPECT_EQ(bridge_->GetPrinterInitialSettingInfo(5, panel), -1999);
  EXPECT_EQ(Bytes(panel, panel + 160), Bytes(160, 0));
  Reply(10021, info);
  EXPECT_EQ(bridge_->GetPrinterInitialSettingInfo(5, panel), 0);
  EXPECT_EQ(Bytes(panel, panel + 160), Bytes(info.begin() + 32, info.end()));
  // Record readers: a larger reply is not copied and the result is 0.
  Bytes counts(112, 0x33);
  Reply(7155, Bytes(113, 0x44));
  // The result 0 says only that the order succeeded. A caller that must know whether the record
  // was filled has to prepare its buffer and compare, as done here with 0x33.
  EXPECT_EQ(bridge_->GetCountInfo(5, counts.data()), 0);
  EXPECT_EQ(counts, Bytes(112, 0x33));
  Reply(7155, Bytes(112, 0x44));
  EXPECT_EQ(bridge_->GetCountInfo(5, counts.data()), 0);
  EXPECT_EQ(counts, Bytes(112, 0x44));
  Bytes nozzle(48, 0);
  Reply(7112, Bytes(49, 1));
  EXPECT_EQ(bridge_->CheckNozzle(5, nozzle.data()), 0);
  EXPECT_EQ(nozzle, Bytes(48, 0));
  // The fatal error code: 1 to 4 one-byte elements.
  struct Fatal {
    std::int32_t size, count;
    int result;
  };
  // Element size and count are both checked: 4x1 and 2x2 also carry four bytes but are refused,
  // and 1x5 would not fit the four-byte code.
  for (const Fatal f : {Fatal{1, 3, 0}, Fatal{1, 4, 0}, Fatal{1, 5, -6000}, Fatal{4, 1, -6000}, Fatal{2, 2, -6000}}) {
    SCOPED_TRACE(std::to_string(f.size) + "x" + std::to_string(f.count));
    const Bytes reply{9, 8, 7, 6, 5};
    std::uint8_t code[4] = {0, 0, 0, 0};
    Reply(0, 7001, f.size, f.count, reply.data());
    EXPECT_EQ(bridge_->GetFatalErrorCode(5, code), f.result);
    // Only the delivered bytes are compared; with three elements the fourth byte of the code is
    // not part of the reply.
    if (f.result == 0) EXPECT_EQ(Bytes(code, code + f.count), Bytes(reply.begin(), reply.begin() + f.count));
  }
  Reply(0, 0, 0, 0, nullptr);
  std::uint8_t code[4];
  // The order itself succeeded; the reader still reports a failure because there is no code to
  // return.
  EXPECT_EQ(bridge_->GetFatalErrorCode(5, code), -6000) << "an empty reply";
  // An order error comes back unchanged.
  Reply(-8004, 0, 0, 0, nullptr);
  // The library's code passes through all three kinds of call: a reader, a synchronous setter and
  // an order with a context.
  EXPECT_EQ(bridge_->GetLongPrintSpeed(5, &speed), -8004);
  EXPECT_EQ(bridge_->SetSorterUnit(5, 1), -8004);
  SOrderContext ctx{};
  EXPECT_EQ(bridge_->HeadCleaningNormal(5, counts.data(), &ctx), -8004);
}

TEST_F(Items, ReplyPathsEndWithinTheirFieldOrAreEmpty) {
  struct Case {
    const char* what;
    std::function<int(char16_t*)> call;
    std::uint32_t tag;
    std::size_t record, offset, chars;
  };
  // In each row the offset plus two bytes per character gives the record size: 36 + 2 * 512 =
  // 1060, 32 + 2 * 1024 = 2080 and 0 + 2 * 512 = 1024.
  const Case cases[] = {
      {"GetErrorHistoryPath", [&](char16_t* o) { return bridge_->GetErrorHistoryPath(5, o); }, 10000, 1060, 36, 512},
      {"GetDebugLogFile", [&](char16_t* o) { return bridge_->GetDebugLogFile(5, o); }, 10002, 2080, 32, 1024},
      {"GetPrinterDataFile", [&](char16_t* o) { return bridge_->GetPrinterDataFile(5, o); }, 7116, 1024, 0, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One unit more than the longest field of 1024, so that the unit just past the field can be
    // inspected in every case.
    std::vector<char16_t> out(1025, u'#');
    Bytes record(c.record, 0);
    const std::u16string path = u"/data/Temporary/a.ini";
    // Copied without its terminator; the zeros already in the record end the string.
    std::memcpy(record.data() + c.offset, path.data(), path.size() * 2);
    Reply(c.tag, record);
    EXPECT_EQ(c.call(out.data()), 0);
    EXPECT_EQ(zel::U16Field(out.data(), c.chars), path);
    // A path that fills its field without a terminator.
    for (std::size_t i = 0; i < c.chars; ++i) std::memcpy(record.data() + c.offset + 2 * i, u"x", 2);
    Reply(c.tag, record);
    std::fill(out.begin(), out.end(), u'#');
    EXPECT_EQ(c.call(out.data()), 0);
    // An unterminated path comes back empty instead of cut short, and the result is still 0, so
    // callers have to test the first character as well.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[c.chars], u'#') << "nothing written past the field";
    // A reply of another size leaves the output as it was.
    if (c.record != 1024) {
      Reply(c.tag, Bytes(c.record - 4, 0x41));
      std::fill(out.begin(), out.end(), u'#');
      // Again 0, although nothing was copied; the untouched fill is the only sign of it.
      EXPECT_EQ(c.call(out.data()), 0);
      EXPECT_EQ(out[0], u'#');
    }
  }
}

TEST_F(Items, SavedPrinterListsAndStatusRecordsAreTakenOnlyWhenTheyFit) {
  // Builds n records of 608 bytes that are zero except for the ID in the first four, counting up
  // from first.
  auto records = [](int n, std::int32_t first) {
    Bytes b(static_cast<std::size_t>(n) * 608, 0);
    for (int i = 0; i < n; ++i) {
      const std::int32_t id = first + i;
      std::memcpy(b.data() + 608 * i, &id, 4);
    }
    return b;
  };
  // Printers 10 and 11 are the known contents that the refused lists below must leave in place.
  Reply(1009, records(2, 10), 608);
  ASSERT_NE(bridge_->GetSavedPrinters(), nullptr);
  EXPECT_EQ(bridge_->m_iSavedPrinterCount, 2);
  EXPECT_NE(bridge_->FindSavedPrinter(11), nullptr);
  struct Case {
    Bytes list;
    int element;
    int count;   // afterwards
    std::int32_t first;
  };
  // The rows run in order on one bridge, each building on the last. The two refused lists keep the
  // count 2 and the first ID 10; the second has only three entries, so its element size is what
  // rules it out. Then ten records fill every slot with 200 to 209, and the single record 300
  // replaces slot 0 alone.
  const Case cases[] = {
      {records(11, 100), 608, 2, 10},  // more than the table holds
      {Bytes(600 * 3, 0), 600, 2, 10},  // not a 608-byte record
      {records(10, 200), 608, 10, 200},
      {records(1, 300), 608, 1, 300},  // later slots keep their contents
  };
  for (const Case& c : cases) {
    Reply(1009, c.list, c.element);
    bridge_->GetSavedPrinters();
    EXPECT_EQ(bridge_->m_iSavedPrinterCount, c.count);
    std::int32_t id;
    std::memcpy(&id, bridge_->m_SavedPrinters[0], 4);
    EXPECT_EQ(id, c.first);
  }
  std::int32_t id;
  std::memcpy(&id, bridge_->m_SavedPrinters[9], 4);
  // Slot 9 still holds 209 from the ten-record list although the count is now 1; the two lookups
  // below differ on exactly this leftover.
  EXPECT_EQ(id, 209);
  EXPECT_EQ(FindPrinterSecondText(bridge_.get(), 209), nullptr) << "beyond the listed count";
  EXPECT_NE(FindPrinterIdText(209, bridge_.get()), nullptr) << "among all slots";
  // A new-printer search gives an array of the caller's.
  Reply(1009, records(3, 400), 608);
  std::int32_t count = 0;
  // The array is the caller's to free with delete[], unlike GetSavedPrinters, whose list lives in
  // the bridge.
  std::unique_ptr<std::uint8_t[]> found(bridge_->SearchNewPrinter(2, &count));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(count, 3);
  Reply(1009, Bytes(600, 0), 600);
  EXPECT_EQ(bridge_->SearchNewPrinter(2, &count), nullptr);
  // The count is reset from 3, so a refused search cannot pass off the earlier number as its own.
  EXPECT_EQ(count, 0);
  // A status reply larger than its buffer leaves it and still returns it.
  Reply(1000, Bytes(2992, 0x21));
  // Uses printer 300, the one still listed, since an unsaved printer gets null. The result points
  // at the bridge's own buffer, so a later status reply overwrites what a caller still holds.
  ASSERT_EQ(bridge_->GetClientInfo(300, 1000), bridge_->m_PrinterStatus);
  EXPECT_EQ(bridge_->m_PrinterStatus[2991], 0x21);
  Reply(1000, Bytes(2993, 0x22));
  EXPECT_EQ(bridge_->GetClientInfo(300, 1000), bridge_->m_PrinterStatus);
  // The old 0x21 remains, so a non-null pointer does not prove that the record is fresh.
  EXPECT_EQ(bridge_->m_PrinterStatus[0], 0x21);
  EXPECT_EQ(bridge_->GetClientInfo(300, 1003), nullptr) << "a kind the bridge does not serve";
  // Paper sources: two 52-byte entries, an absent one cleared.
  Reply(1011, Bytes(52, 0x31), 52);
  EXPECT_EQ(bridge_->GetPaperSourceInfo(300), &bridge_->m_PaperSourceInfo[0][0]);
  EXPECT_EQ(bridge_->m_PaperSourceInfo[0][51], 0x31);
  // The reply held one entry, so the second is zeroed rather than left with the data of an earlier
  // roll.
  EXPECT_EQ(bridge_->m_PaperSourceInfo[1][0], 0);
  // Two entries of 48 bytes would fit the table, but the element size has to be 52.
  Reply(1011, Bytes(48 * 2, 0x41), 48);
  bridge_->GetPaperSourceInfo(300);
  EXPECT_EQ(bridge_->m_PaperSourceInfo[0][0], 0x31) << "entries of another size are not read";
}

}  // namespace
