// The settings handler, the conversion context and the keyword-handler base
// on the staged driver as scripts/demo installs it with zeldrv: the
// printer's stored record through the spooler, the settings object's
// record, the print-ticket texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/printticket/handler/keyword_handler.h"
#include "driver/printticket/handler/nvink_handler.h"
#include "driver/printticket/handler/pt_context.h"
#include "driver/printticket/query/query_matching.h"
#include "driver/printticket/utility/nvink_utility.h"
#include "driver/settings/data.h"
#include "driver/support/nv_res.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "driver/printticket/handler/tests/demo_printer.h"
#include "testsupport/memory_root.h"
#include "testsupport/staged_root.h"

namespace {

namespace fs = std::filesystem;
using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;

using pttest::DemoPrinter;
using pttest::DemoRecord;
using pttest::Get;
using pttest::Put;
using pttest::kDemoMedia;
using pttest::kDemoPaper;

// Compares the handler's copy byte for byte with what the spooler itself returns for the printer.
// Offset 78 is dmPaperSize in the public part of the record, checked so that two equal but
// meaningless buffers would not pass.
TEST_F(DemoPrinter, PrinterDevModeIsTheRecordTheSpoolerKeeps) {
  zel::spooler::PrinterInfo info;
  ASSERT_TRUE(zel::spooler::GetPrinter(photos_, 2, &info));
  ASSERT_EQ(info.devmode.size(), 1208u);

  CNVInkHandler h;
  ASSERT_EQ(h.Init(photos_, 0, nullptr), kSOk);
  std::uint32_t size = 0;
  void* devmode = nullptr;
  ASSERT_EQ(h.GetPrinterDevMode(&size, &devmode), kSOk);
  ASSERT_NE(devmode, nullptr);
  EXPECT_EQ(size, 1208u);
  EXPECT_EQ(std::memcmp(devmode, info.devmode.data(), 1208), 0);
  EXPECT_EQ(Get(static_cast<std::uint8_t*>(devmode), 78, 2), kDemoPaper);
  // GetPrinterDevMode allocates the copy and the caller owns it; it has to be released with free.
  std::free(devmode);

  // Both outputs are required, and leaving out either one gives kEInvalidArg.
  EXPECT_EQ(h.GetPrinterDevMode(nullptr, &devmode), kEInvalidArg);
  EXPECT_EQ(h.GetPrinterDevMode(&size, nullptr), kEInvalidArg);
}

// Uses a printer that may have no record of its own, so the test skips itself when the
// installation has stored one.
TEST_F(DemoPrinter, PrinterWithoutStoredRecordGivesFailAndLeavesTheOutput) {
  zel::spooler::PrinterInfo info;
  ASSERT_TRUE(zel::spooler::GetPrinter(plain_, 2, &info));
  if (!info.devmode.empty()) GTEST_SKIP() << "the installation gave the printer a record";
  CNVInkHandler h;
  ASSERT_EQ(h.Init(plain_, 0, nullptr), kSOk);
  // Recognisable start values: a failing call that wrote zero or null to its outputs would be
  // noticed.
  std::uint32_t size = 77;
  void* devmode = &size;
  EXPECT_EQ(h.GetPrinterDevMode(&size, &devmode), kEFail);
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(devmode, &size);
}

// This printer's stored record is only 300 bytes long although its own size fields state more. The
// handler must compare the two before copying, or it would read past the end; it fails and leaves
// the output pointer alone.
TEST_F(DemoPrinter, StoredRecordShorterThanItsStatedSizeIsNotCopied) {
  zel::spooler::PrinterHandle printer = 0;
  ASSERT_TRUE(zel::spooler::OpenPrinter(u"QM-8200 Short", &printer));
  zel::spooler::PrinterInfo info;
  ASSERT_TRUE(zel::spooler::GetPrinter(printer, 2, &info));
  EXPECT_EQ(info.devmode.size(), 300u);
  CNVInkHandler h;
  ASSERT_EQ(h.Init(printer, 0, nullptr), kSOk);
  std::uint32_t size = 77;
  void* devmode = &size;
  EXPECT_EQ(h.GetPrinterDevMode(&size, &devmode), kEFail);
  EXPECT_EQ(devmode, &size);
  zel::spooler::ClosePrinter(printer);
}

TEST_F(DemoPrinter, CopyDevModeCopiesTheSettingsRecordAndNoMore) {
  CNVInkHandler h;
  ASSERT_EQ(h.Init(photos_, 0, nullptr), kSOk);
  EXPECT_EQ(h.GetDevModeSize(), 1208u);
  // Filled with 0xAB so that a write beyond the 1208 bytes of the record shows up in the loop
  // below, even though the caller said there was room for 4000.
  std::vector<std::uint8_t> buffer(4000, 0xAB);
  ASSERT_EQ(h.CopyDevMode(4000, buffer.data()), kSOk);
  CData* settings = nullptr;
  ASSERT_EQ(h.GetSettings(&settings), kSOk);
  EXPECT_EQ(std::memcmp(buffer.data(), settings->CDevMode::GetRecord(), 1208), 0);
  for (std::size_t i = 1208; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAB) << i;
  // The two 16-bit size fields, dmSize at 68 and dmDriverExtra at 70, must add up to the whole
  // record.
  EXPECT_EQ(Get(buffer.data(), 68, 2) + Get(buffer.data(), 70, 2), 1208u);
  EXPECT_EQ(std::u16string(settings->GetPrinterName()), u"QM-8200 Photos");
  // A short buffer takes what fits.
  std::vector<std::uint8_t> small(100, 0xAB);
  // Truncation is not an error: 64 bytes are copied, kSOk is returned and byte 64 keeps its
  // filler. Callers who need the whole record should ask GetDevModeSize first.
  ASSERT_EQ(h.CopyDevMode(64, small.data()), kSOk);
  EXPECT_EQ(std::memcmp(small.data(), settings->CDevMode::GetRecord(), 64), 0);
  EXPECT_EQ(small[64], 0xAB);
  // A zero size and a null buffer give kEFail here, not the kEInvalidArg that GetPrinterDevMode
  // uses for missing outputs.
  EXPECT_EQ(h.CopyDevMode(0, buffer.data()), kEFail);
  EXPECT_EQ(h.CopyDevMode(10, nullptr), kEFail);
  EXPECT_NE(h.GetDevModeFlags(), 0u);
  EXPECT_EQ(h.GetShimOptions(), 0u);
}

// Follows one field, the orientation at offset 76, through both ways into the settings: the record
// given to Init and a later MergeDevMode. It goes from 1 to 2 and back to 1, so each merge has to
// make a visible change.
TEST_F(DemoPrinter, IncomingRecordIsMergedIntoTheSettings) {
  // The settings object's own record, turned to landscape.
  std::vector<std::uint8_t> record(1208);
  {
    // The handler lives only in this block, so the record is a plain copy by the time the second
    // handler starts.
    CNVInkHandler first;
    ASSERT_EQ(first.Init(photos_, 0, nullptr), kSOk);
    ASSERT_EQ(first.CopyDevMode(1208, record.data()), kSOk);
  }
  // The record has to start as portrait, otherwise writing 2 would prove nothing.
  ASSERT_EQ(Get(record.data(), 76, 2), 1u);
  Put(record, 76, 2, 2);
  CNVInkHandler h;
  ASSERT_EQ(h.Init(photos_, 1208, record.data()), kSOk);
  std::vector<std::uint8_t> out(1208);
  ASSERT_EQ(h.CopyDevMode(1208, out.data()), kSOk);
  EXPECT_EQ(Get(out.data(), 76, 2), 2u);
  // And back through MergeDevMode.
  Put(record, 76, 2, 1);
  ASSERT_EQ(h.MergeDevMode(record.data()), kSOk);
  ASSERT_EQ(h.CopyDevMode(1208, out.data()), kSOk);
  EXPECT_EQ(Get(out.data(), 76, 2), 1u);
  EXPECT_EQ(h.MergeDevMode(nullptr), kEFail);

  // A record whose stated sizes pass the bytes given is read no further.
  std::vector<std::uint8_t> shortened(record.begin(), record.begin() + 300);
  CNVInkHandler cut;
  // The first 300 bytes still state a size of 1208. Init is told the real length, accepts the
  // record without reading beyond it, and the settings can still be copied out in full.
  ASSERT_EQ(cut.Init(photos_, 300, shortened.data()), kSOk);
  EXPECT_EQ(cut.CopyDevMode(1208, out.data()), kSOk);
}

// Size and pointer have to come together: both absent or both given. A size without a record
// fails, and so does a record without a size. A single byte is accepted by Init although it is far
// too short to hold the size fields.
TEST_F(DemoPrinter, InitArgumentsTable) {
  std::uint8_t byte = 0;
  const struct {
    std::uint32_t size;
    const void* devmode;
    zel::drv::HResult result;
  } cases[] = {{0, nullptr, kSOk}, {0, &byte, kEFail}, {1208, nullptr, kEFail}, {1, &byte, kSOk}};
  for (const auto& c : cases) {
    CNVInkHandler h;
    EXPECT_EQ(h.Init(photos_, c.size, c.devmode), c.result) << c.size;
  }
}

TEST_F(DemoPrinter, ResourcesGiveThePrintTicketTexts) {
  CNVInkHandler h;
  ASSERT_EQ(h.Init(photos_, 0, nullptr), kSOk);
  CNVRes* res = nullptr;
  ASSERT_EQ(h.GetResources(&res), kSOk);
  ASSERT_NE(res->PrintTicketResource(), nullptr);
  const struct {
    std::uint32_t id;
    const char16_t* text;
  } texts[] = {{18011, u"Paper Size"}, {18012, u"Paper Type"}, {18013, u"Paper Source"}, {18030, u"Copies"},
               {18014, u"Orientation"}};
  for (const auto& t : texts) {
    char16_t buffer[260] = {};
    // LoadString returns the number of characters, so a result above zero means the text was
    // found; the buffer is cleared for each id so that no earlier text can remain in it.
    EXPECT_GT(res->PrintTicketResource()->LoadString(t.id, buffer, 260), 0) << t.id;
    EXPECT_EQ(std::u16string(buffer), t.text) << t.id;
  }
  CNVRes* again = nullptr;
  ASSERT_EQ(h.GetResources(&again), kSOk);
  // The second call returns the same object, so the resources are loaded once and shared by those
  // who ask for them.
  EXPECT_EQ(again, res);
}

// Checks the two valid kinds, two invalid ones and the state after a failed Init. A context can be
// made without a ticket (null document); it then still has both of its handlers.
TEST_F(DemoPrinter, ContextHandsOutItsTwoHandlers) {
  CPTContext context;
  ASSERT_EQ(context.Init(nullptr, photos_, 0, nullptr), kSOk);
  // Starts as the context's own address, so the checks can tell an output left alone from one set
  // to null.
  void* out = &context;
  EXPECT_EQ(context.GetHandler(3, &out), kEFail);
  EXPECT_EQ(out, &context);
  EXPECT_EQ(context.GetHandler(0, &out), kEFail);
  EXPECT_EQ(out, &context);
  ASSERT_EQ(context.GetHandler(CPTContext::kXmlHandler, &out), kSOk);
  EXPECT_EQ(out, context.XmlHandler());
  ASSERT_EQ(context.GetHandler(CPTContext::kSettingsHandler, &out), kSOk);
  EXPECT_EQ(out, context.SettingsHandler());
  // The pointer comes back as void*, so the cast must name the interface type under which it was
  // handed out.
  EXPECT_EQ(static_cast<IOemHandler*>(out)->GetDevModeSize(), 1208u);

  // A ticket that cannot be attached fails the context and drops both.
  CXMLDocument* empty = CXMLDocument::Create();
  CPTContext failed;
  EXPECT_EQ(failed.Init(empty, photos_, 0, nullptr), kEFail);
  EXPECT_EQ(failed.XmlHandler(), nullptr);
  EXPECT_EQ(failed.SettingsHandler(), nullptr);
  out = &failed;
  // After a failed Init this still returns kSOk but writes nothing to the output. The result alone
  // does not show that there is a handler, so callers should start with a null pointer and test
  // it.
  EXPECT_EQ(failed.GetHandler(1, &out), kSOk);
  EXPECT_EQ(out, &failed);
  empty->Release();
  // So does a record without its size.
  std::uint8_t byte = 0;
  // The same rule as in InitArgumentsTable, now seen through the context: a failure in the
  // settings handler fails the whole Init.
  EXPECT_EQ(failed.Init(nullptr, photos_, 0, &byte), kEFail);
}

// Every paper, media and source of the shipped model is named in the
// print ticket by its table row: applications choose by these names.
TEST_F(DemoPrinter, ShippedModelIdsHaveTheirOptionNames) {
  // The expected maps and the model are compared in both number and content. A row added to the
  // model fails the count, and an id without an entry fails the contains check, so a new paper,
  // media or source needs a name here and in the option tables.
  CNVInkHandler h;
  ASSERT_EQ(h.Init(photos_, 0, nullptr), kSOk);
  CData* settings = nullptr;
  CNVInkQueryMatching* q = nullptr;
  ASSERT_EQ(h.GetSettings(&settings), kSOk);
  ASSERT_EQ(h.GetQueryMatching(&q), kSOk);
  const std::map<std::int32_t, std::u16string> papers = {
      {280, u"NorthAmerica4x6"}, {700, u"PaperOEM1"}, {701, u"PaperOEM2"}, {615, u"NorthAmerica8x10"},
      {9, u"ISOA4"},            {1, u"NorthAmericaLetter"}, {256, u"CustomMediaSize"}};
  const std::map<std::int32_t, std::u16string> media = {{257, u"Glossy"},   {260, u"Luster"},   {262, u"Matte"},
                                                        {264, u"USGlossy"}, {271, u"USLuster"}, {276, u"USSemiMatte"}};
  const std::map<std::int32_t, std::u16string> sources = {{700, u"BinOEM1"}, {701, u"BinOEM2"}};

  std::uint32_t count = 0;
  ASSERT_TRUE(settings->CCfgDat::GetPaperCount(&count));
  EXPECT_EQ(count, papers.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t id = 0;
    ASSERT_TRUE(settings->GetPaper56Word0(static_cast<std::uint16_t>(i), &id));
    NVInkKey key;
    ASSERT_EQ(q->GetMediaSizeName(id, &key), kSOk) << "paper " << id;
    // Checked before at(), which would throw on a missing id and hide which one it was.
    ASSERT_TRUE(papers.contains(id)) << "paper " << id;
    EXPECT_EQ(key.name, papers.at(id)) << "paper " << id;
  }
  ASSERT_TRUE(settings->GetPaperKindCount(&count));
  EXPECT_EQ(count, media.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t id = 0;
    // Media ids are read as unsigned while the name lookup and the map use signed ids, hence the
    // casts in this loop.
    ASSERT_TRUE(settings->GetPaperKindDword0(static_cast<std::uint16_t>(i), &id));
    NVInkKey key;
    ASSERT_EQ(q->GetMediaTypeName(static_cast<std::int32_t>(id), &key), kSOk) << "media " << id;
    ASSERT_TRUE(media.contains(static_cast<std::int32_t>(id))) << "media " << id;
    EXPECT_EQ(key.name, media.at(static_cast<std::int32_t>(id))) << "media " << id;
  }
  ASSERT_TRUE(settings->CCfgDat::GetSourceCount(&count));
  EXPECT_EQ(count, sources.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t id = 0;
    ASSERT_TRUE(settings->GetTable72Word0(static_cast<std::uint16_t>(i), &id));
    NVInkKey key;
    ASSERT_EQ(q->GetInputBinName(id, &key), kSOk) << "source " << id;
    ASSERT_TRUE(sources.contains(id)) << "source " << id;
    EXPECT_EQ(key.name, sources.at(id)) << "source " << id;
  }
}

// Implements the settings-handler interface without being a CNVInkHandler. Each method just
// returns 0, so a refusal of this object can only be due to its type.
class StrangeHandler : public IOemHandler {
 public:
  zel::drv::HResult Init(zel::spooler::PrinterHandle, std::uint32_t, const void*) override { return 0; }
  std::uint32_t GetDevModeSize() override { return 0; }
  zel::drv::HResult CopyDevMode(std::uint32_t, void*) override { return 0; }
  zel::drv::HResult GetPrinterDevMode(std::uint32_t*, void**) override { return 0; }
  zel::drv::HResult MergeDevMode(const void*) override { return 0; }
  std::uint32_t GetDevModeFlags() override { return 0; }
  std::uint32_t GetShimOptions() override { return 0; }
};

// The keyword handler keeps no settings of its own: it returns the very pointers the settings
// handler holds, so a change made through one is seen through the other. The settings handler
// therefore has to outlive it, which holds here because h is declared first and destroyed last.
TEST_F(DemoPrinter, KeywordHandlerBorrowsTheSettingsHandlersObjects) {
  CNVInkHandler h;
  ASSERT_EQ(h.Init(photos_, 0, nullptr), kSOk);
  CNVInkKeywordHandler k;
  EXPECT_EQ(k.AttachHandler(nullptr), kEInvalidArg);
  ASSERT_EQ(k.AttachHandler(&h), kSOk);
  CData* mine = nullptr;
  CData* theirs = nullptr;
  ASSERT_EQ(k.GetSettings(&mine), kSOk);
  ASSERT_EQ(h.GetSettings(&theirs), kSOk);
  EXPECT_EQ(mine, theirs);
  CNVInkPaperSizeUtility* paper = nullptr;
  CNVInkPaperSizeUtility* paper_theirs = nullptr;
  ASSERT_EQ(k.GetPaperSizeUtility(&paper), kSOk);
  ASSERT_EQ(h.GetPaperSizeUtility(&paper_theirs), kSOk);
  EXPECT_EQ(paper, paper_theirs);
  CNVInkBinUtility* bin = nullptr;
  CNVInkMediaUtility* media = nullptr;
  EXPECT_EQ(k.GetBinUtility(&bin), kSOk);
  EXPECT_EQ(k.GetMediaUtility(&media), kSOk);
  CNVInkQueryPrintTicket* query = nullptr;
  EXPECT_EQ(k.GetQueryPrintTicket(&query), kSOk);
  NVInkKey key;
  ASSERT_EQ(k.GetSelectionTypeName(1, &key), kSOk);
  EXPECT_EQ(key.name, u"PickOne");
  ASSERT_EQ(k.GetConstrainedName(1, &key), kSOk);
  EXPECT_EQ(key.name, u"None");
  // Ids outside the table give kEFail, not an empty name.
  EXPECT_EQ(k.GetConstrainedName(9, &key), kEFail);

  // Attached to another kind of settings handler, everything fails.
  StrangeHandler strange;
  CNVInkKeywordHandler other;
  // A null handler is kEInvalidArg, a handler of the wrong type kEFail. After such a failure
  // nothing is attached, and each getter tried below fails, even the one given a null output.
  EXPECT_EQ(other.AttachHandler(&strange), kEFail);
  EXPECT_EQ(other.GetSettings(&mine), kEFail);
  EXPECT_EQ(other.GetQueryMatching(nullptr), kEFail);
  EXPECT_EQ(other.GetSelectionTypeName(1, &key), kEFail);
  EXPECT_EQ(other.GetBinUtility(&bin), kEFail);
}

// Init succeeds even with printer handle 0, so its result does not prove that a printer was bound.
// The failure appears later, as a size and flags of 0 or as kEFail.
TEST(SettingsHandler, PrinterThatCannotBeBoundFailsEveryStep) {
  // Stands in for the DemoPrinter fixture, which this test does not use, and stays in place until
  // the handler is gone.
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  CNVInkHandler h;
  ASSERT_EQ(h.Init(0, 0, nullptr), kSOk);
  EXPECT_EQ(h.GetDevModeSize(), 0u);
  std::uint8_t buffer[16] = {};
  EXPECT_EQ(h.CopyDevMode(16, buffer), kEFail);
  EXPECT_EQ(h.GetDevModeFlags(), 0u);
  EXPECT_EQ(h.GetResources(nullptr), kEFail);
  EXPECT_EQ(h.GetBinUtility(nullptr), kEFail);
  std::uint32_t size = 0;
  void* devmode = nullptr;
  EXPECT_EQ(h.GetPrinterDevMode(&size, &devmode), kEFail);
  CNVInkQueryMatching* q = nullptr;
  // Name matching does not depend on the printer, so it is available even here.
  EXPECT_EQ(h.GetQueryMatching(&q), kSOk);
  EXPECT_NE(q, nullptr);
}

}  // namespace
