// OrderSdk in the test's process against a stand-in of StationAgent's SDK
// interface that records the procedures it gets: the functions' checks,
// what they send and what they leave in their outputs, the callbacks, the
// peer check of the callback server and the ordinal table.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ordersdk/order_sdk.h"
#include "ordersdk/tests/stand_in_agent.h"
#include "platform/module_loader.h"
#include "platform/root.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using sdktest::Agent;

namespace {

// The expected strings of the callback tests spell this serial out, as 7001 and as 7006 for
// kSerial + 5, so a change here has to be made there too.
constexpr std::uint32_t kSerial = 7001;

// One page request, every argument valid against the stand-in's printer.
struct Page {
  std::uint32_t task = 41;
  std::int32_t image_type = 0;
  std::u16string name = u"/photos/page-1.rgb";
  const char16_t* image = nullptr;  // set from name unless a case replaces it
  // A flag of its own, because c_str() of a string is not null even when the string is empty; the
  // two cases are tested apart.
  bool null_image = false;
  std::uint32_t copies = 2;
  std::int32_t paper_type = 0, surface = 3, quality = 1;
  std::uint32_t dpi = 360;
  SZELSize pix_input{2160, 1440}, mm{1524, 1016}, pix_output{2160, 1440};
  SZELRect rect{1, 2, 2159, 1439};
  // The pointers aim at this object's own members, so a case can null one argument and leave the
  // value alone. A copy of a Page would still point into the original, which is why cases get it
  // by reference.
  const SZELSize* pix_input_p = &pix_input;
  const SZELSize* mm_p = &mm;
  const SZELSize* pix_output_p = &pix_output;
  const SZELRect* rect_p = &rect;
  std::uint8_t borderless = 1;
  std::int32_t fitting = 2, rotate = 90;
  std::u16string back1 = u"front line", back2 = u"second line";
  const char16_t* back1_p = nullptr;
  const char16_t* back2_p = nullptr;
  bool null_back1 = false, null_back2 = false;
  std::int32_t magazine = 1, source = 127;
  std::uint32_t page_id = 0xABCD;
  std::uint32_t* page_id_p = &page_id;

  // The string pointers are taken here, at the call, so a case may still assign or clear a string
  // after the Page is made.
  int Print() {
    return ZELAPI_Print(kSerial, task, image_type, null_image ? nullptr : name.c_str(), 5, copies, paper_type, surface,
                        quality, dpi, pix_input_p, mm_p, pix_output_p, rect_p, borderless, fitting, rotate,
                        null_back1 ? nullptr : back1.c_str(), null_back2 ? nullptr : back2.c_str(), magazine, source,
                        page_id_p);
  }
};

class OrderSdkStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default page of 1524 by 1016 lies inside both ranges, so a test that changes one side
    // meets the limit of that side alone.
    SZELPrinterInfo printer{};
    printer.nSerial = kSerial;
    printer.nPaperMinWidth = 1020;
    printer.nPaperMaxWidth = 3050;
    printer.nPaperMinLength = 890;
    printer.nPaperMaxLength = 12190;
    Agent().SetPrinter(&printer);
    // The default page's kind 3 is the first entry and 7 the fifth, while 4 is in none of them;
    // the tests of loaded and not loaded kinds rest on this.
    const std::int32_t kinds[8] = {3, 5, -2, -2, 7, -2, -2, -2};
    std::memcpy(Agent().loaded_kinds, kinds, sizeof kinds);
    ASSERT_TRUE(Agent().Start());
    ASSERT_EQ(ZELAPI_Initialize(), 0);
    // Connecting is itself recorded as calls. Tests compare whole call lists, so those entries
    // have to go first.
    Agent().ClearCalls();
  }
  void TearDown() override {
    ZELAPI_Terminate();
    Agent().Stop();
  }

  zel::test::TempRoot root_;
};

// Each case spoils one argument of an otherwise valid page, so the refusal can only come from that
// argument. The expected calls also fix the order of the checks: those that need no printer data
// come before any fetch, the size limits after one call of procedure 20, and the loaded paper
// kinds after a second.
TEST_F(OrderSdkStandIn, PrintChecksRefuseWithoutReachingTheAgentBeyondItsInformationFetches) {
  struct Case {
    const char* what;
    std::function<void(Page&)> change;
    std::vector<int> calls;  // the procedures the agent gets
  };
  // Kept outside the table because its case captures it by reference and reads it when the loop
  // runs the change.
  const std::u16string long_name(1024, u'x');
  const std::vector<Case> cases = {
      {"no input image size", [](Page& p) { p.pix_input_p = nullptr; }, {}},
      {"no output paper size", [](Page& p) { p.pix_output_p = nullptr; }, {}},
      {"no output rectangle", [](Page& p) { p.rect_p = nullptr; }, {}},
      {"no millimetre size", [](Page& p) { p.mm_p = nullptr; }, {}},
      {"no first back print", [](Page& p) { p.null_back1 = true; }, {}},
      {"no second back print", [](Page& p) { p.null_back2 = true; }, {}},
      {"no image name", [](Page& p) { p.null_image = true; }, {}},
      {"an empty image name", [](Page& p) { p.name.clear(); }, {}},
      {"an image name of 1024 characters", [&](Page& p) { p.name = long_name; }, {}},
      {"paper kind unknown", [](Page& p) { p.surface = ZELPaperKind_Unknown; }, {}},
      {"paper kind mask", [](Page& p) { p.surface = ZELPaperKind_Mask; }, {}},
      {"paper kind any", [](Page& p) { p.surface = ZELPaperKind_Any; }, {}},
      {"magazine unknown", [](Page& p) { p.magazine = ZELMagazine_Unknown; }, {}},
      {"the server's quality", [](Page& p) { p.quality = ZELQuality_ServerSetting; }, {}},
      {"width below the least", [](Page& p) { p.mm.nWidth = 1019; }, {20}},
      {"width above the most", [](Page& p) { p.mm.nWidth = 3051; }, {20}},
      {"length below the least", [](Page& p) { p.mm.nHeight = 889; }, {20}},
      {"length above the most", [](Page& p) { p.mm.nHeight = 12191; }, {20}},
      {"a paper kind not loaded", [](Page& p) { p.surface = 4; }, {20, 20}},
      {"a paper kind of none", [](Page& p) { p.surface = 240 + 1; }, {20, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Agent().ClearCalls();
    // A new page for each case, so that no change carries over into the next one.
    Page p;
    c.change(p);
    EXPECT_EQ(p.Print(), ZELAPI_ERROR_PARAMETER);
    EXPECT_EQ(p.page_id, 0xABCDu) << "a refused argument leaves the page ID";
    EXPECT_EQ(Agent().Calls(), c.calls);
  }
  // A null page ID output is refused the same way.
  Agent().ClearCalls();
  Page p;
  p.page_id_p = nullptr;
  EXPECT_EQ(p.Print(), ZELAPI_ERROR_PARAMETER);
  EXPECT_TRUE(Agent().Calls().empty());
}

// The other half of the size cases in the refusal table: 1019 is refused there and 1020 accepted
// here, 3051 refused and 3050 accepted, and likewise for the lengths. Together they show that both
// ends of each range belong to it.
TEST_F(OrderSdkStandIn, PaperSizesAtEachLimitAreAccepted) {
  const std::vector<std::pair<int, int>> sizes = {{1020, 1016}, {3050, 1016}, {1524, 890}, {1524, 12190}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Agent().ClearCalls();
    Page p;
    p.mm = {w, h};
    EXPECT_EQ(p.Print(), 0);
    EXPECT_EQ(p.page_id, 77u);
    // Both fetches pass their checks before procedure 13 carries the page; a refused page in the
    // table above stops before it.
    EXPECT_EQ(Agent().Calls(), (std::vector<int>{20, 20, 13}));
    EXPECT_EQ(Agent().LastMm(), (std::pair<int, int>{w, h})) << "the size goes on in the record's unit";
  }
  // Every loaded kind is taken, whichever group it is in.
  Page p;
  // The fifth loaded kind, where the default page uses the first.
  p.surface = 7;
  EXPECT_EQ(p.Print(), 0);
}

TEST_F(OrderSdkStandIn, ThePageRecordCarriesThePageAndNothingElse) {
  Page p;
  // Longer than the record's field, to show where the line is cut.
  p.back1 = std::u16string(200, u'b');
  ASSERT_EQ(p.Print(), 0);
  const std::vector<std::uint8_t> r = Agent().LastPage();
  // Fatal on a mismatch, because the reads below index into the record up to its end: the last one
  // takes four bytes at 616, and 616 + 4 = 620.
  ASSERT_EQ(r.size(), 620u);
  // Copies four bytes out instead of casting a pointer, which keeps the read valid whatever the
  // alignment of the buffer.
  auto at = [&](std::size_t off) {
    std::int32_t v = 0;
    std::memcpy(&v, &r[off], 4);
    return v;
  };
  EXPECT_EQ(at(0), 0x40000);
  // The rectangle's four numbers all differ, so two edges stored in each other's place would show.
  EXPECT_EQ(at(4), 1);
  EXPECT_EQ(at(8), 2);
  EXPECT_EQ(at(12), 2159);
  EXPECT_EQ(at(16), 1439);
  EXPECT_EQ(at(36), 2160);
  EXPECT_EQ(at(40), 1440);
  EXPECT_EQ(at(44), 24);
  EXPECT_EQ(at(52), 2);
  EXPECT_EQ(at(580), 360);
  EXPECT_EQ(at(584), 90);
  EXPECT_EQ(r[588], 1);
  EXPECT_EQ(at(592), 2);
  // The first back-print line: its first 127 characters and a NUL.
  std::u16string back1(127, u'\0'), back2(11, u'\0');
  std::memcpy(back1.data(), &r[60], 127 * 2);
  EXPECT_EQ(back1, std::u16string(127, u'b'));
  // 127 characters of two bytes fill 254 bytes, so the NUL takes bytes 314 and 315, and the second
  // line starts right behind it at 316.
  EXPECT_EQ(r[60 + 254], 0);
  EXPECT_EQ(r[60 + 255], 0);
  std::memcpy(back2.data(), &r[316], 11 * 2);
  EXPECT_EQ(back2, u"second line");
  // The remaining fields have to be zero, so that no leftover memory or unrelated argument travels
  // with the page.
  for (std::size_t off : {20u, 24u, 28u, 32u, 48u, 56u, 576u, 596u, 600u, 604u, 608u, 612u, 616u})
    EXPECT_EQ(at(off), 0) << off;
  EXPECT_EQ(r[572], 0);
  EXPECT_EQ(Agent().LastImageName(), u"/photos/page-1.rgb");
}

// Each accepted ID is tried at its least size and, for three of them, one byte below it: 607 is
// refused and 608 taken for 1009. IDs 1014 and 999 are refused although 4096 bytes are offered, so
// there the ID decides and not the size.
TEST_F(OrderSdkStandIn, InformationIsCheckedAgainstItsLeastSize) {
  struct Case {
    std::int32_t id;
    std::uint32_t size;
    int result;
    bool reaches_agent;
  };
  const std::vector<Case> cases = {
      {1009, 607, ZELAPI_ERROR_PARAMETER, false}, {1009, 608, 0, true},  {1009, 700, 0, true},
      {1014, 4096, ZELAPI_ERROR_PARAMETER, false}, {999, 4096, ZELAPI_ERROR_PARAMETER, false},
      {1100, 159, ZELAPI_ERROR_PARAMETER, false}, {1100, 160, 0, true},  {2001, 6144, 0, true},
      {3001, 55, ZELAPI_ERROR_PARAMETER, false},  {3001, 56, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " with " + std::to_string(c.size));
    Agent().ClearCalls();
    // Eight bytes more than the SDK is told about. They keep the 0xEE fill unless something writes
    // past the given size.
    std::vector<std::uint8_t> buffer(c.size + 8, 0xEE);
    EXPECT_EQ(ZELAPI_GetPrinterInfo(kSerial, c.id, c.size, buffer.data()), c.result);
    EXPECT_EQ(Agent().Calls(), c.reaches_agent ? std::vector<int>{20} : std::vector<int>{});
    if (!c.reaches_agent) {
      EXPECT_EQ(buffer[0], 0xEE) << "a refused argument leaves the buffer";
    } else if (c.id == 1009) {
      std::int32_t serial = 0;
      std::memcpy(&serial, buffer.data(), 4);
      EXPECT_EQ(serial, static_cast<std::int32_t>(kSerial));
      // With 700 bytes given, 608 to 699 must be zero; with exactly 608 the loop has nothing to
      // check. The assertion is fatal so that one bad tail does not report every byte.
      for (std::size_t i = 608; i < c.size; ++i) ASSERT_EQ(buffer[i], 0) << "the bytes after the record, at " << i;
    }
    EXPECT_EQ(buffer[c.size], 0xEE) << "nothing beyond the size given";
  }
  EXPECT_EQ(ZELAPI_GetPrinterInfo(kSerial, 1009, 608, nullptr), ZELAPI_ERROR_PARAMETER);
  // A failed fetch clears the whole buffer.
  Agent().Answer(20, -2000);
  // The failing answer set above holds for more than one call: it serves this direct fetch and
  // then the one that Print makes by itself.
  std::vector<std::uint8_t> buffer(700, 0xEE);
  EXPECT_EQ(ZELAPI_GetPrinterInfo(kSerial, 1009, 700, buffer.data()), -2000);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 700);
  // A printer record that cannot be fetched ends a page with that result
  // and clears its page ID.
  Page p;
  EXPECT_EQ(p.Print(), -2000);
  // Unlike a refused argument, which leaves 0xABCD in place, a call that fails at the agent sets
  // the output to 0.
  EXPECT_EQ(p.page_id, 0u);
  Agent().Answer(20, 0);
}

TEST_F(OrderSdkStandIn, CountsAndListsAreCheckedAndClearedOnFailure) {
  // A count of 0 asks nothing; a negative one is refused.
  EXPECT_EQ(ZELAPI_GetPrinterList(0, nullptr), ZELAPI_ERROR_PARAMETER);
  // The null list above is refused even with a count of 0, so the pointer is checked whatever the
  // count says. The fill makes any write by the next two calls visible.
  SZELPrinterInfo list[3];
  std::memset(list, 0xEE, sizeof list);
  EXPECT_EQ(ZELAPI_GetPrinterList(0, list), 0);
  EXPECT_EQ(ZELAPI_GetPrinterList(-1, list), ZELAPI_ERROR_PARAMETER);
  EXPECT_TRUE(Agent().Calls().empty());
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(list)[0], 0xEE);

  EXPECT_EQ(ZELAPI_GetPrinterList(3, list), 0);
  EXPECT_EQ(list[2].nSerial, static_cast<std::int32_t>(kSerial + 2));
  // Index 1 is the second of three records, so the failure comes after one record has already been
  // fetched.
  Agent().FailListAt(1, -1004);
  EXPECT_EQ(ZELAPI_GetPrinterList(3, list), -1004);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(list);
  EXPECT_EQ(std::count(bytes, bytes + sizeof list, 0), static_cast<long>(sizeof list)) << "the records before too";
  Agent().FailListAt(-1, 0);

  // Starts at a value that neither success nor failure gives, so both results below must have been
  // written by the call.
  std::int32_t count = -5;
  EXPECT_EQ(ZELAPI_GetPrinterNum(nullptr), ZELAPI_ERROR_PARAMETER);
  EXPECT_EQ(ZELAPI_GetPrinterNum(&count), 0);
  EXPECT_EQ(count, 1);
  Agent().Answer(9, -1003);
  EXPECT_EQ(ZELAPI_GetPrinterNum(&count), -1003);
  EXPECT_EQ(count, 0);

  std::uint32_t task = 9;
  EXPECT_EQ(ZELAPI_BeginTask(kSerial, &task), 0);
  EXPECT_EQ(task, 41u);
  Agent().Answer(7, -2000);
  EXPECT_EQ(ZELAPI_BeginTask(kSerial, &task), -2000);
  EXPECT_EQ(task, 0u);
  EXPECT_EQ(ZELAPI_BeginTask(kSerial, nullptr), ZELAPI_ERROR_PARAMETER);

  std::int32_t a = 9, b = 9, c = 9, d = 9;
  EXPECT_EQ(ZELAPI_GetPrintCountInformation(kSerial, &a, &b, &c, &d), 0);
  // Four different numbers, so that outputs handed back in the wrong order would not pass.
  EXPECT_EQ((std::array<int, 4>{a, b, c, d}), (std::array<int, 4>{1, 2, 3, 4}));
  Agent().ClearCalls();
  // One null among the four pointers refuses the whole call before the others are written: a keeps
  // the 1 from the call before.
  EXPECT_EQ(ZELAPI_GetPrintCountInformation(kSerial, &a, &b, nullptr, &d), ZELAPI_ERROR_PARAMETER);
  EXPECT_EQ(a, 1) << "nothing written";
  EXPECT_TRUE(Agent().Calls().empty());
  Agent().Answer(11, -2000);
  EXPECT_EQ(ZELAPI_GetPrintCountInformation(kSerial, &a, &b, &c, &d), -2000);
  EXPECT_EQ((std::array<int, 4>{a, b, c, d}), (std::array<int, 4>{0, 0, 0, 0}));
}

// With a second argument of 1, EndTask sends procedure 15 first and then 8, which ends the task.
// If 15 fails, its result is returned and 8 is not sent, so the caller can end the task again.
TEST_F(OrderSdkStandIn, EndTaskWithAFailedSorterMoveLeavesTheTaskOpen) {
  Agent().Answer(15, -2000);
  EXPECT_EQ(ZELAPI_EndTask(kSerial, 1, 41), -2000);
  EXPECT_EQ(Agent().Calls(), std::vector<int>{15});
  Agent().ClearCalls();
  // Procedure 15 is still set to fail here. The result 0 shows that a second argument of 0 leaves
  // it out altogether.
  EXPECT_EQ(ZELAPI_EndTask(kSerial, 0, 41), 0);
  EXPECT_EQ(Agent().Calls(), std::vector<int>{8});
  Agent().ClearCalls();
  Agent().Answer(15, 0);
  EXPECT_EQ(ZELAPI_EndTask(kSerial, 1, 41), 0);
  EXPECT_EQ(Agent().Calls(), (std::vector<int>{15, 8}));
  Agent().ClearCalls();
  EXPECT_EQ(ZELAPI_CancelPrint(kSerial, 41), 0);
  SZELEventInfo event{};
  event.eID = 2132;
  EXPECT_EQ(ZELAPI_EventReaction(kSerial, event, SZELEventReplyInfo{2132, 39, 0}), 0);
  EXPECT_EQ(Agent().Calls(), (std::vector<int>{14, 12}));
}

// What the application's callbacks received.
struct Heard {
  // Guards lines, as a callback may add from another thread than the one on which the test takes
  // them.
  std::mutex mu;
  std::vector<std::string> lines;
  void Add(const std::string& s) {
    std::lock_guard lk(mu);
    lines.push_back(s);
  }
  // Hands the lines over and leaves the list empty, so each expectation sees just what came since
  // the one before.
  std::vector<std::string> Take() {
    std::lock_guard lk(mu);
    return std::exchange(lines, {});
  }
};
// Global because the SDK takes plain function pointers, which cannot capture anything, and the
// event callbacks have no param to carry it. It outlives a single test, so a test should take what
// it caused before it ends.
Heard g_heard;
// Only its address matters: the callbacks compare param with it to show that the registered
// pointer comes back unchanged.
int g_param_value = 0;

int Progress(uint32_t serial, uint32_t task, uint32_t page, int32_t type, void* param) {
  g_heard.Add("progress " + std::to_string(serial) + " " + std::to_string(task) + " " + std::to_string(page) + " " +
              std::to_string(type) + (param == &g_param_value ? " param" : " other"));
  // Thrown after the line is added, so the test can see that the callback was reached as well as
  // what its exception turned into.
  if (type == 99) throw std::runtime_error("the application's own failure");
  return 0;
}
int StateChange(uint32_t serial, SZELStatusInfo now, SZELStatusInfo before, void* param) {
  g_heard.Add("state " + std::to_string(serial) + " " + std::to_string(now.ePrinterStatus) + " " +
              std::to_string(before.ePrinterStatus) + " " + std::to_string(now.ePrinterInnerStatus) +
              (param == &g_param_value ? " param" : " other"));
  return 0;
}
int EventA(uint32_t serial, int32_t on, SZELEventInfo event) {
  g_heard.Add("eventA " + std::to_string(serial) + " " + std::to_string(on) + " " + std::to_string(event.eID) + " " +
              std::to_string(event.nParameters[3]));
  return 0;
}
// Differs from EventA in its label, which tells the test which of two registered callbacks was
// kept.
int EventB(uint32_t serial, int32_t, SZELEventInfo) {
  g_heard.Add("eventB " + std::to_string(serial));
  return 0;
}

// Follows a printer's callbacks through registering, calling, a throwing callback and closing. Two
// results are checked for each call: the returned value tells whether the call got through, and
// result holds what the callback answered.
TEST_F(OrderSdkStandIn, CallbacksReachThePrinterRegistrationsAndOnlyThem) {
  ASSERT_EQ(ZELAPI_OpenPrinter(kSerial, &Progress, &StateChange, &g_param_value), 0);
  Agent().ClearCalls();
  // Refused because the printer is open already. The null param passed here must not replace the
  // first one, which the lines ending in "param" confirm further down.
  EXPECT_EQ(ZELAPI_OpenPrinter(kSerial, &Progress, nullptr, nullptr), ZELAPI_ERROR_PARAMETER);
  EXPECT_TRUE(Agent().Calls().empty()) << "a printer open already asks nothing";
  EXPECT_EQ(ZELAPI_SetCallbackEvent(kSerial, &EventA), 0);
  // Answers 0 like the first registration but does not replace it: the event below is heard by
  // EventA.
  EXPECT_EQ(ZELAPI_SetCallbackEvent(kSerial, &EventB), 0);
  EXPECT_TRUE(Agent().Calls().empty());

  std::int32_t result = -1;
  ASSERT_EQ(Agent().CallProgress(kSerial, 1, 41, 77, &result), 0);
  EXPECT_EQ(result, 0);
  auto status = std::make_unique<std::array<SZELStatusInfo, 2>>();
  std::memset(status.get(), 0, sizeof *status);
  (*status)[0].ePrinterStatus = 0x10;
  (*status)[0].ePrinterInnerStatus = 5;
  (*status)[1].ePrinterStatus = 0x80000010;
  ASSERT_EQ(Agent().CallStateChange(kSerial, &(*status)[0], &(*status)[1], &result), 0);
  SZELEventInfo event{};
  event.eID = 2132;
  event.nParameters[3] = 8;
  ASSERT_EQ(Agent().CallEvent(kSerial, 1, &event, &result), 0);
  EXPECT_EQ(g_heard.Take(), (std::vector<std::string>{"progress 7001 41 77 1 param", "state 7001 16 2147483664 5 param",
                                                      "eventA 7001 1 2132 8"}))
      << "the task before the page, the type after; the new status first; the first event callback kept";

  // A callback that throws answers -1999 and changes nothing.
  ASSERT_EQ(Agent().CallProgress(kSerial, 99, 41, 77, &result), 0);
  // The exception stays inside the SDK: the call itself still succeeds and only the callback's
  // answer carries the error.
  EXPECT_EQ(result, ZELAPI_ERROR_UNKNOWN);
  ASSERT_EQ(Agent().CallProgress(kSerial, 3, 41, 0, &result), 0);
  EXPECT_EQ(result, 0);
  // One line from the callback that threw and one from the call after it, so the registration
  // survived the exception.
  EXPECT_EQ(g_heard.Take().size(), 2u);
  // The connection check answers 0 whatever it carries.
  ASSERT_EQ(Agent().CallAlive(123456, &result), 0);
  EXPECT_EQ(result, 0);

  // Other printers and closed ones hear nothing.
  ASSERT_EQ(Agent().CallProgress(kSerial + 1, 1, 41, 77, &result), 0);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(ZELAPI_ClosePrinter(kSerial), 0);
  ASSERT_EQ(Agent().CallProgress(kSerial, 1, 41, 77, &result), 0);
  // Closing drops the Event callback together with the other two, although it was registered by a
  // separate function.
  ASSERT_EQ(Agent().CallEvent(kSerial, 0, &event, &result), 0);
  EXPECT_TRUE(g_heard.Take().empty());

  // An Event callback set before the open makes the open refuse.
  EXPECT_EQ(ZELAPI_SetCallbackEvent(kSerial + 5, &EventB), 0);
  // An Event callback alone is enough to count as a registration for the printer. The refused open
  // leaves it working, as the next event shows.
  EXPECT_EQ(ZELAPI_OpenPrinter(kSerial + 5, &Progress, nullptr, nullptr), ZELAPI_ERROR_PARAMETER);
  ASSERT_EQ(Agent().CallEvent(kSerial + 5, 1, &event, &result), 0);
  EXPECT_EQ(g_heard.Take(), std::vector<std::string>{"eventB 7006"});
  // A close the agent refuses keeps the callbacks.
  ASSERT_EQ(ZELAPI_OpenPrinter(kSerial, nullptr, &StateChange, nullptr), 0);
  ASSERT_EQ(Agent().CallProgress(kSerial, 1, 41, 77, &result), 0) << "a null Progress is not called";
  Agent().Answer(5, -2000);
  EXPECT_EQ(ZELAPI_ClosePrinter(kSerial), -2000);
  // The refusal is the proof that the failed close kept the registration; after a successful close
  // this open would go through, as it did above.
  EXPECT_EQ(ZELAPI_OpenPrinter(kSerial, nullptr, nullptr, nullptr), ZELAPI_ERROR_PARAMETER);
  EXPECT_TRUE(g_heard.Take().empty());
  Agent().Answer(5, 0);
}

// A second process calls the same endpoint while the printer is open with a Progress callback, so
// a refusal cannot come from a missing registration.
TEST_F(OrderSdkStandIn, CallbacksFromAnyOtherProcessAreRefused) {
  ASSERT_EQ(ZELAPI_OpenPrinter(kSerial, &Progress, nullptr, &g_param_value), 0);
  const std::u16string endpoint = Agent().CallbackEndpoint();
  // Fatal on a mismatch because the child gets this name as a literal; with another name it would
  // fail for the wrong reason.
  ASSERT_EQ(endpoint, u"\\Pipe\\NPC_02_1");
  zel::test::Child other({(zel::test::BinDir() / "sdk_callback_caller").string(), "\\Pipe\\NPC_02_1"});
  const auto line = other.ReadLine(std::chrono::seconds(60));
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, "status 5 result 0") << "an access error";
  // The child has ended before the lines are taken, so no late call from it can slip past the
  // check.
  other.Wait();
  EXPECT_TRUE(g_heard.Take().empty());
  std::int32_t result = -1;
  ASSERT_EQ(Agent().CallProgress(kSerial, 3, 41, 0, &result), 0) << "the agent the SDK connected to is served";
  EXPECT_EQ(g_heard.Take(), std::vector<std::string>{"progress 7001 41 0 3 param"});
}

TEST_F(OrderSdkStandIn, InitializingAgainWithdrawsAndConnectsUnderANewIndex) {
  ASSERT_EQ(Agent().ConnectedIndex(), 1);
  ASSERT_EQ(ZELAPI_Initialize(), 0);
  // Procedures 3 and 2 withdraw the old connection, the same pair that Terminate sends alone
  // below; 0 and 1 then make the new one.
  EXPECT_EQ(Agent().Calls(), (std::vector<int>{3, 2, 0, 1}));
  EXPECT_EQ(Agent().CallbackEndpoint(), u"\\Pipe\\NPC_02_2");
  EXPECT_EQ(Agent().ConnectedIndex(), 2);
  Agent().ClearCalls();
  EXPECT_EQ(ZELAPI_Terminate(), 0);
  EXPECT_EQ(Agent().Calls(), (std::vector<int>{3, 2}));
  Agent().ClearCalls();
  EXPECT_EQ(ZELAPI_Terminate(), 0) << "without a connection";
  std::int32_t count = 7;
  EXPECT_EQ(ZELAPI_GetPrinterNum(&count), ZELAPI_ERROR_RPC);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(Agent().Calls().empty());
}

TEST(OrderSdk, WithoutTheAgentInitializeFailsAndEveryCallAnswersRpcFailure) {
  zel::test::TempRoot root;
  EXPECT_EQ(ZELAPI_Initialize(), ZELAPI_ERROR_UNKNOWN);
  // None of the outputs starts at 0, so the zeros expected at the end must have been written by
  // the failing calls.
  std::int32_t count = 4, a = 1, b = 1, c = 1, d = 1;
  std::uint32_t task = 3, page = 3;
  SZELPrinterInfo list[1];
  std::vector<std::uint8_t> info(608, 0xEE);
  const SZELSize size{2160, 1440}, mm{1524, 1016};
  const SZELRect rect{0, 0, 2160, 1440};
  // The arguments are valid ones, since a bad argument would be answered with the parameter error
  // before the missing connection is noticed.
  const std::vector<std::pair<const char*, std::function<int()>>> calls = {
      {"GetPrinterNum", [&] { return ZELAPI_GetPrinterNum(&count); }},
      {"GetPrinterList", [&] { return ZELAPI_GetPrinterList(1, list); }},
      {"OpenPrinter", [&] { return ZELAPI_OpenPrinter(kSerial, nullptr, nullptr, nullptr); }},
      {"ClosePrinter", [&] { return ZELAPI_ClosePrinter(kSerial); }},
      {"GetPrinterInfo", [&] { return ZELAPI_GetPrinterInfo(kSerial, 1009, 608, info.data()); }},
      {"GetPrintCountInformation", [&] { return ZELAPI_GetPrintCountInformation(kSerial, &a, &b, &c, &d); }},
      {"BeginTask", [&] { return ZELAPI_BeginTask(kSerial, &task); }},
      {"EndTask", [&] { return ZELAPI_EndTask(kSerial, 1, 1); }},
      {"Print",
       [&] {
         return ZELAPI_Print(kSerial, 1, 0, u"/a.rgb", 0, 1, 0, 3, 1, 360, &size, &mm, &size, &rect, 0, 0, 0, u"", u"", 1,
                             127, &page);
       }},
      {"CancelPrint", [&] { return ZELAPI_CancelPrint(kSerial, 1); }},
      {"EventReaction", [&] { return ZELAPI_EventReaction(kSerial, SZELEventInfo{}, SZELEventReplyInfo{}); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), ZELAPI_ERROR_RPC) << name;
  EXPECT_EQ((std::array<int, 6>{count, a, b, c, d, static_cast<int>(task)}), (std::array<int, 6>{}))
      << "a failed call clears its outputs";
  EXPECT_EQ(page, 0u);
  EXPECT_EQ(std::count(info.begin(), info.end(), 0), 608);
  // The registration is kept inside the SDK, so it succeeds without a connection.
  EXPECT_EQ(ZELAPI_SetCallbackEvent(kSerial, nullptr), 0) << "no call to the agent";
  EXPECT_EQ(ZELAPI_Terminate(), 0);
}

// Callers that bind by ordinal depend on these numbers, from 1 for BeginTask to 14 for Terminate.
// A function added in the middle of the alphabet would shift those behind it.
TEST(OrderSdk, TheOrdinalTableNamesTheFunctionsInAlphabeticalOrder) {
  zel::LoadedModule sdk(zel::test::LibDir() / "libOrderSdk.so");
  ASSERT_NE(sdk.Handle(), nullptr) << zel::LastModuleError();
  const std::vector<const char*> names = {
      "ZELAPI_BeginTask",     "ZELAPI_CancelPrint",    "ZELAPI_ClosePrinter",
      "ZELAPI_EndTask",       "ZELAPI_EventReaction",  "ZELAPI_GetPrintCountInformation",
      "ZELAPI_GetPrinterInfo", "ZELAPI_GetPrinterList", "ZELAPI_GetPrinterNum",
      "ZELAPI_Initialize",    "ZELAPI_OpenPrinter",    "ZELAPI_Print",
      "ZELAPI_SetCallbackEvent", "ZELAPI_Terminate"};
  for (unsigned i = 0; i < names.size(); ++i) {
    void* by_name = zel::GetModuleSymbol(sdk.Handle(), names[i]);
    // Without this check, a name and an ordinal that are both missing would compare as equal null
    // pointers and pass.
    ASSERT_NE(by_name, nullptr) << names[i];
    EXPECT_EQ(zel::GetModuleSymbolByOrdinal(sdk.Handle(), i + 1), by_name) << names[i];
  }
  // One past the last of the 14 functions, so an extra entry in the table would show.
  EXPECT_EQ(zel::GetModuleSymbolByOrdinal(sdk.Handle(), 15), nullptr);
  EXPECT_EQ(zel::GetModuleSymbol(sdk.Handle(), "CZELIF"), nullptr) << "only the functions are exported";
}

}  // namespace
