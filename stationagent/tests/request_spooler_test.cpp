// A printer's request spooler with its tasks, products, pages and sorter
// requests, driven as the worker threads drive it, against the client
// module's functions; completion notices are caught where they would leave
// for the SDK client.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/error_ctrl_tbl.h"
#include "common/variant.h"
#include "platform/text.h"
#include "stationagent/client_notice.h"
#include "stationagent/cps_printer.h"
#include "stationagent/request_spooler.h"
#include "stationagent/request_status.h"
#include "stationagent/tests/fake_client_module.h"
#include "stationagent/tests/quality_reader.h"
#include "testsupport/temp_root.h"

namespace {

using fakecore::Calls;
using fakecore::CountCalls;

constexpr std::uint32_t kPrinter = 11;
constexpr std::int32_t kClient = 1;

// One notice that CatchNotice accepted. A page of 0 means the notice is about the task as a whole,
// and Story then prints the task number instead.
struct Notice {
  std::int32_t connection;
  std::int16_t type;
  std::int32_t task;
  std::int32_t page;
};

// Guards both vectors below. They are globals because the notice hook is a plain function pointer
// and cannot reach the fixture.
std::mutex g_lock;
std::vector<Notice> g_notices;
// Scripted return codes for the coming notices, used up from the front, one for each notice. Once
// the list is empty, notices succeed.
std::vector<int> g_notice_results;

// Stands in for the call that would deliver a notice. A nonzero scripted code is returned and the
// notice is not recorded, so a notice that fails twice and then succeeds appears once in Story, at
// the place of the successful attempt.
int CatchNotice(std::int32_t connection, std::int32_t, std::int16_t type, std::int32_t task, std::int32_t page) {
  std::lock_guard lk(g_lock);
  int rc = 0;
  if (!g_notice_results.empty()) {
    rc = g_notice_results.front();
    g_notice_results.erase(g_notice_results.begin());
  }
  if (rc == 0) g_notices.push_back(Notice{connection, type, task, page});
  return rc;
}

// Returns a copy taken under the lock, so callers can walk it without holding g_lock.
std::vector<Notice> Notices() {
  std::lock_guard lk(g_lock);
  return g_notices;
}

// "page:type" for every notice, in order.
std::vector<std::string> Story() {
  std::vector<std::string> out;
  for (const Notice& n : Notices())
    out.push_back((n.page ? std::to_string(n.page) : "task" + std::to_string(n.task)) + ":" + std::to_string(n.type));
  return out;
}

// The page settings the tests vary; Print fixes the others. Two pages with equal defaults belong
// to the same product, so a test changes one field to see whether it splits them.
struct PageArgs {
  std::int32_t quality = 1;
  std::u16string back_print = u"";
  std::int32_t rotate = 0;
  bool borderless = false;
  std::int32_t width = 1200;
  std::int32_t copies = 1;
  std::int32_t error_retry = 0;
};

class Spooler : public ::testing::Test {
 protected:
  // The fake client module and the notice vectors outlive a single test, so both are emptied
  // before the printer connects; otherwise counts and stories would include the calls of an
  // earlier test.
  void SetUp() override {
    fakecore::Reset();
    fakecore::AddPrinter(kPrinter);
    {
      std::lock_guard lk(g_lock);
      g_notices.clear();
      g_notice_results.clear();
    }
    cpsnotice::SetCallForTest(&CatchNotice);
    ASSERT_EQ(printer_.Connect(kClient, false), 0);
  }
  // The notice hook and the diagnostic switch are shared by the whole program. Leaving either set
  // would change the tests that run afterwards.
  void TearDown() override {
    cpsnotice::SetCallForTest(nullptr);
    cpsdiag::SetOn(false);
  }

  // Queues one page through the printer's public entry. The image path is made from the page ID,
  // so page 11 has /images/11.img. Returns the printer's own code, since some tests expect a
  // refusal.
  int Print(std::int32_t task, std::int32_t page_id, const PageArgs& a = {}) {
    SZELPagePrintInfo page{};
    page.nStructureVersion = 0x40000;
    page.nPrintCount = a.copies;
    page.eRotateAngle = a.rotate;
    page.bBorderless = a.borderless ? 1 : 0;
    page.eErrorRetry = a.error_retry;
    // Copies no terminator: the record was zeroed above, so a text shorter than the field is
    // already terminated. A test text has to leave room for that last zero.
    std::memcpy(page.strBackPrint1, a.back_print.data(), a.back_print.size() * sizeof(char16_t));
    const std::u16string image = u"/images/" + zel::ToUtf16(std::to_string(page_id)) + u".img";
    return printer_.PrintPage(kClient, task, page_id, 1, 0, a.quality, 2, 0, a.width, 1800, 102, 152, &page, 0,
                              image.c_str(), 0);
  }
  // Request-monitor and sender rounds until nothing more leaves.
  void Pump(int rounds = 30) {
    for (int i = 0; i < rounds; ++i) {
      printer_.SendRequestToServer();
      printer_.SendPageDataAsync();
    }
  }
  // Runs the completion check several times, because one round need not settle everything. A test
  // passes a small count when it wants to see the state after a failed attempt.
  void Complete(int rounds = 30) {
    for (int i = 0; i < rounds; ++i) printer_.DeleteCompletedTask();
  }
  // Hands a record to the printer the way the client module reports server events: wrapped in a
  // variant under its tag. The size has to match the record, as the variant is given only a raw
  // pointer.
  int Notify(std::uint32_t tag, const void* data, int size) {
    CZELVariant v;
    v.Set(tag, size, 1, data);
    return printer_.CallBackClientIFReplyNotify(&v);
  }
  // Reports that the server started a product. Only the product ID is filled in, and the rest
  // stays zero.
  int ProductStart(const std::u16string& product) {
    SZELPrintProgressInfo r{};
    std::memcpy(r.szProductID, product.data(), product.size() * sizeof(char16_t));
    return Notify(5000, &r, sizeof r);
  }
  // Reports that a number of a page's copies have been printed. The record is built from the
  // captured send call, so it names the same product and page the spooler sent. The canceled flag
  // marks a page that came out while its product was being canceled.
  int Progress(const fakecore::Call& sent, std::int32_t printed, std::int32_t copies, bool canceled = false) {
    SZELPrintProgressInfo r = fakecore::ProgressRecord(sent, printed, copies);
    r.byMark = canceled ? 1 : 0;
    return Notify(5001, &r, sizeof r);
  }
  // Cancels a whole product from the server's side; a target of 1 with an image name would mean a
  // single page, as the tests further down build by hand.
  int ServerCancel(const std::u16string& product) {
    SZELPrintCancelInfo r{};
    std::memcpy(r.szProductID, product.data(), product.size() * sizeof(char16_t));
    r.eTarget = 0;
    return Notify(5005, &r, sizeof r);
  }
  // The return code is dropped. For an unknown page the spooler sets the status to 0, so 0 here
  // means "not found" rather than a real state.
  std::int32_t PageStatus(std::int32_t page_id) {
    std::int32_t status = -1;
    printer_.Spooler()->GetPageStatus(page_id, &status);
    return status;
  }

  // Declared before the printer so that it is built first and destroyed last; the printer does not
  // outlive the temporary root.
  zel::test::TempRoot root_;
  CZELCPSPrinter printer_{kPrinter};
};

// A page joins the current product only while its paper and layout settings match the page before
// it. Settings are compared with the neighbor, not with all earlier products: plain, q2, plain
// gives three products, although the first and third pages are equal.
TEST_F(Spooler, PagesGroupIntoProductsByPaperAndLayout) {
  struct Case {
    const char* what;
    std::vector<PageArgs> pages;  // a quality of -1 stands for a sorter request
    std::vector<int> pages_per_product;
  };
  PageArgs plain;
  PageArgs q2 = plain;
  q2.quality = 2;
  PageArgs back = plain;
  back.back_print = u"2026-12-18 No.7";
  PageArgs rotated = plain;
  rotated.rotate = 90;
  PageArgs borderless = plain;
  borderless.borderless = true;
  PageArgs wide = plain;
  wide.width = 1500;
  PageArgs sorter = plain;
  sorter.quality = -1;
  // Back-print text is the one difference in the table that does not split a product. A sorter
  // request splits one even between equal pages, since it has to reach the server between the two
  // groups.
  const Case cases[] = {
      {"equal pages", {plain, plain, plain}, {3}},
      {"print quality only", {plain, q2}, {1, 1}},
      {"back-print text only", {plain, back, plain}, {3}},
      {"rotation", {plain, rotated}, {1, 1}},
      {"borderless", {plain, borderless}, {1, 1}},
      {"paper size", {plain, wide}, {1, 1}},
      {"sorter between equal pages", {plain, sorter, plain}, {1, 1}},
      {"quality back and forth", {plain, q2, plain}, {1, 1, 1}},
  };
  std::int32_t task = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same printer serves all cases, so the call log is cleared to let each case count only
    // its own calls. Tasks are not completed in between, and the rising task number keeps their
    // IDs apart.
    fakecore::With([](fakecore::State& s) { s.calls.clear(); });
    ++task;
    ASSERT_EQ(printer_.LockPrinterQue(kClient, task), 0);
    // Page IDs stay unique across cases: the eighth case prints pages 801 to 803. A sorter request
    // takes no page ID.
    int page_id = task * 100;
    for (const PageArgs& p : c.pages) {
      if (p.quality < 0)
        ASSERT_EQ(printer_.MoveUpSorterTray(kClient, task), 0);
      else
        ASSERT_EQ(Print(task, ++page_id, p), 0);
    }
    ASSERT_EQ(printer_.UnLockPrinterQue(kClient, task), 0);
    Pump();
    const auto products = Calls("SendProductData");
    ASSERT_EQ(products.size(), c.pages_per_product.size());
    const auto sent = Calls("SendPrintData");
    // Counts the sent pages of each product by matching product IDs. For plain, q2 this gives {1,
    // 1}; for three equal pages {3}. Page numbers restart at 0 in each product.
    std::vector<int> per_product;
    for (const auto& product : products) {
      EXPECT_EQ(product.extra, task) << "order ID";
      std::vector<fakecore::Call> pages;
      for (const auto& s : sent)
        if (s.product == product.product) pages.push_back(s);
      per_product.push_back(static_cast<int>(pages.size()));
      for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].extra, static_cast<int>(i)) << "page number";
        EXPECT_EQ(pages[i].flag, i + 1 == pages.size()) << "only the last page is the end page";
      }
    }
    EXPECT_EQ(per_product, c.pages_per_product);
    EXPECT_EQ(CountCalls("Lock"), 1);
    EXPECT_EQ(CountCalls("Unlock"), 1);
    EXPECT_EQ(CountCalls("PrinterRequestEx"), c.what == std::string("sorter between equal pages") ? 1 : 0);
  }
}

// Follows one task from queueing to deletion: two products with a sorter request between them,
// where page 12 asks for two copies.
TEST_F(Spooler, ATaskPrintsAndCompletesWithItsNoticesInOrder) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  PageArgs two;
  two.copies = 2;
  ASSERT_EQ(Print(1, 11), 0);
  ASSERT_EQ(Print(1, 12, two), 0);
  ASSERT_EQ(printer_.MoveUpSorterTray(kClient, 1), 0);
  ASSERT_EQ(Print(1, 13), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  Pump();

  // What went to the print server, in order.
  std::vector<std::string> order;
  // Keeps only the calls that reach the server in a meaningful order. The sorter request gets its
  // argument appended, so the expected entry is "PrinterRequestEx1".
  fakecore::With([&](fakecore::State& s) {
    for (const auto& c : s.calls)
      if (c.name == "Lock" || c.name == "Unlock" || c.name == "SendProductData" || c.name == "SendPrintData" ||
          c.name == "PrinterRequestEx")
        order.push_back(c.name == "PrinterRequestEx" ? c.name + std::to_string(c.extra) : c.name);
  });
  // Pages 11 and 12 share the first product; the sorter request closes it, and page 13 opens a
  // second. One reservation covers both products and is released only after the last page.
  EXPECT_EQ(order, (std::vector<std::string>{"Lock", "SendProductData", "SendPrintData", "SendPrintData",
                                             "PrinterRequestEx1", "SendProductData", "SendPrintData", "Unlock"}));
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:0", "12:0", "13:0"}));

  // The print server starts and prints each product.
  const auto products = Calls("SendProductData");
  const auto pages = Calls("SendPrintData");
  ASSERT_EQ(pages.size(), 3u);
  Complete();
  EXPECT_EQ(Notices().size(), 3u) << "nothing is complete before the print server reports";
  ASSERT_EQ(ProductStart(products[0].product), 0);
  ASSERT_EQ(Progress(pages[0], 1, 1), 0);
  ASSERT_EQ(Progress(pages[1], 1, 2), 0);
  ASSERT_EQ(Progress(pages[1], 2, 2), 0);
  ASSERT_EQ(ProductStart(products[1].product), 0);
  ASSERT_EQ(Progress(pages[2], 1, 1), 0);
  EXPECT_TRUE(printer_.HasTasks());
  Complete();
  // Page 12 is told printed once for each copy. Its first copy comes ahead of 11:1 although the
  // progress of page 11 arrived earlier, so a page's final printed notice is not sent as its
  // progress comes in. The task notice comes last, after all its pages.
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:0", "12:0", "13:0", "12:1", "11:1", "12:1", "13:1", "task1:3"}));
  EXPECT_FALSE(printer_.HasTasks()) << "the completed task is deleted";
}

// Both tasks are fully sent before anything prints. Progress for task 2 is accepted at once, but
// 20:1 and task2:3 are held until task 1 is complete, so the client hears of its tasks in the
// order it queued them.
TEST_F(Spooler, TasksCompleteStrictlyInOrder) {
  for (std::int32_t task : {1, 2}) {
    ASSERT_EQ(printer_.LockPrinterQue(kClient, task), 0);
    ASSERT_EQ(Print(task, task * 10), 0);
    ASSERT_EQ(printer_.UnLockPrinterQue(kClient, task), 0);
    Pump();
  }
  const auto products = Calls("SendProductData");
  const auto pages = Calls("SendPrintData");
  ASSERT_EQ(pages.size(), 2u);
  // The second task's page prints first: it waits for the first task.
  ASSERT_EQ(ProductStart(products[1].product), 0);
  ASSERT_EQ(Progress(pages[1], 1, 1), 0);
  Complete();
  EXPECT_EQ(Story(), (std::vector<std::string>{"10:0", "20:0"}));
  ASSERT_EQ(ProductStart(products[0].product), 0);
  ASSERT_EQ(Progress(pages[0], 1, 1), 0);
  Complete();
  EXPECT_EQ(Story(), (std::vector<std::string>{"10:0", "20:0", "10:1", "task1:3", "20:1", "task2:3"}));
}

// The print server's boot notice (StationCore's tag 4004): the task whose
// pages were at the old server ends abnormally at once, a page already
// reported printed stays printed; a task with nothing there yet goes on
// and prints on the new server.
TEST_F(Spooler, TheBootNoticeEndsOnlyTheTaskWhosePagesTheOldServerHad) {
  // Task 1 is entirely at the server with page 11 printed, while task 2 is queued but not pumped.
  // That gives the notice one task to end and one to leave alone.
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  for (std::int32_t page : {11, 12, 13}) ASSERT_EQ(Print(1, page), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  Pump();
  const auto products = Calls("SendProductData");
  const auto pages = Calls("SendPrintData");
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_EQ(ProductStart(products[0].product), 0);
  ASSERT_EQ(Progress(pages[0], 1, 1), 0);
  // The second task waits here: the server takes no request meanwhile.
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 2), 0);
  ASSERT_EQ(Print(2, 21), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 2), 0);

  std::uint8_t control_pc[172] = {};
  control_pc[0] = 1;
  control_pc[3] = 0x7F;
  ASSERT_EQ(Notify(4004, control_pc, sizeof control_pc), 0);
  Complete();
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:0", "12:0", "13:0", "11:1", "12:7", "13:7", "task1:9"}));

  Pump();
  const auto later = Calls("SendPrintData");
  // Three pages of task 1 and one of task 2 make four, so nothing from task 1 was sent again. The
  // last product in the log is therefore the one of task 2.
  ASSERT_EQ(later.size(), 4u) << "the second task goes to the new server";
  const auto all_products = Calls("SendProductData");
  ASSERT_EQ(ProductStart(all_products.back().product), 0);
  ASSERT_EQ(Progress(later.back(), 1, 1), 0);
  Complete();
  EXPECT_EQ(Story().back(), "task2:3");
  EXPECT_FALSE(printer_.HasTasks());
}

// With no page and no sorter request there is nothing to send, so the reservation is skipped, yet
// the client still gets its completion notice.
TEST_F(Spooler, AnEmptyTaskCompletesAtOnceWithoutReservingTheServer) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 5), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 5), 0);
  Pump();
  Complete();
  EXPECT_EQ(Story(), (std::vector<std::string>{"task5:3"}));
  EXPECT_EQ(CountCalls("Lock"), 0);
  EXPECT_FALSE(printer_.HasTasks());
}

// The last page is held back because its record must say whether it is the end page of its
// product, and that is known only when the next request or the unlock arrives. With pages 11 and
// 12 queued, only 11 goes out until the task is unlocked.
TEST_F(Spooler, AnOpenTaskKeepsTheServerReservedAndNeverCompletes) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  ASSERT_EQ(Print(1, 11), 0);
  ASSERT_EQ(Print(1, 12), 0);
  Pump();
  EXPECT_EQ(CountCalls("Lock"), 1);
  EXPECT_EQ(CountCalls("SendPrintData"), 1) << "the last page waits for the next request";
  Complete();
  EXPECT_EQ(CountCalls("Unlock"), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  Pump();
  EXPECT_EQ(CountCalls("SendPrintData"), 2);
  EXPECT_EQ(CountCalls("Unlock"), 1);
}

TEST_F(Spooler, AFailedNoticeIsRetriedAndAGoneClientsNoticesCountAsSent) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  {
    std::lock_guard lk(g_lock);
    // Two failures against two rounds: each completion check tries the notice once and keeps the
    // task. The third round finds the list empty, succeeds and deletes the task, so the story
    // holds the notice once.
    g_notice_results = {-1009, -1009};
  }
  Complete(2);
  EXPECT_TRUE(printer_.HasTasks()) << "kept while its notice fails";
  Complete(1);
  EXPECT_FALSE(printer_.HasTasks());
  EXPECT_EQ(Story(), (std::vector<std::string>{"task1:3"}));

  // A client no longer connected: its task completes all the same.
  ASSERT_EQ(printer_.Connect(2, false), 0);
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 2), 0);
  ASSERT_EQ(Print(2, 21), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 2), 0);
  Pump();
  ASSERT_EQ(printer_.Disconnect(kClient, true), 0);
  // Index 0 is the product of task 2, because the empty task before it sent nothing to the server.
  ASSERT_EQ(ProductStart(Calls("SendProductData")[0].product), 0);
  ASSERT_EQ(Progress(Calls("SendPrintData")[0], 1, 1), 0);
  {
    std::lock_guard lk(g_lock);
    // Would keep the task alive, as in the first half, if completion still depended on the notice
    // reaching its client.
    g_notice_results = {-1009};
  }
  Complete();
  EXPECT_FALSE(printer_.HasTasks());
}

// The three pages are in three different places when the cancel comes: 11 in the send list, 12
// waiting in the spooler, 13 held as the working page. None has been taken by the sender, so all
// of them can be ended locally without waiting for the server, while the product record already
// sent is canceled there.
TEST_F(Spooler, CancelOfAWholeTaskEndsPagesLocallyOrAtTheServer) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  for (std::int32_t id : {11, 12, 13}) ASSERT_EQ(Print(1, id), 0);
  // Product record sent, page 11 queued; its record still waits.
  printer_.SendRequestToServer();
  printer_.SendRequestToServer();
  ASSERT_EQ(printer_.SendPageDataCount(), 1u);
  // A page ID of 0 addresses the whole task. The cancel goes out at once, so nothing is left in
  // the list of cancels to send later.
  ASSERT_EQ(printer_.PrintCancel(kClient, 1, 0, true), 0);
  EXPECT_EQ(printer_.CancelCount(), 0u);
  auto cancels = Calls("CtrlPrintStatus");
  ASSERT_EQ(cancels.size(), 1u) << "the product at the server is canceled there";
  EXPECT_EQ(cancels[0].extra, 0) << "whole product";
  EXPECT_EQ(cancels[0].product, Calls("SendProductData")[0].product);
  Pump();
  EXPECT_EQ(CountCalls("SendPrintData"), 0) << "the queued record is dropped unsent";
  EXPECT_EQ(printer_.SendPageDataCount(), 0u);
  Complete();
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:4", "12:4", "13:4"})) << "the open task does not complete";
  EXPECT_EQ(Print(1, 14), -1004) << "a canceled task takes no pages";
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  Pump();
  Complete();
  EXPECT_EQ(Story().back(), "task1:6");
  // Canceling does not leave the server reserved: the reservation taken for the product record is
  // released once.
  EXPECT_EQ(CountCalls("Unlock"), 1);
  EXPECT_FALSE(printer_.HasTasks());
}

// Differs from the previous test in one point: the sender has already tried this record. The
// server may know the page, so it cannot be dropped locally and stays open until the server's own
// cancel notice arrives.
TEST_F(Spooler, APageTheSenderHasTakenWaitsForTheServersCancelNotice) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  ASSERT_EQ(Print(1, 11), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  printer_.SendRequestToServer();
  printer_.SendRequestToServer();
  // A network failure leaves the record first in the list, taken.
  fakecore::With([](fakecore::State& s) { s.send_results = {-7010}; });
  printer_.SendPageDataAsync();
  ASSERT_EQ(printer_.SendPageDataCount(), 1u);
  ASSERT_EQ(printer_.PrintCancel(kClient, 1, 0, true), 0);
  EXPECT_EQ(PageStatus(11), 0x24) << "started, canceled: the server's notice finishes it";
  Complete();
  EXPECT_TRUE(Story().empty());
  ASSERT_EQ(ServerCancel(Calls("SendProductData")[0].product), 0);
  Pump();
  Complete();
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:4", "task1:6"}));
}

// Cancels pages at two stages. Page 12 is at the server and is canceled there directly; page 14 is
// still the working page with no image name yet, so its cancel is filed and sent later.
TEST_F(Spooler, CancelOfOnePage) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  for (std::int32_t id : {11, 12, 13, 14}) ASSERT_EQ(Print(1, id), 0);

  // The page held back as the working page: filed, answered 0.
  ASSERT_EQ(printer_.PrintCancel(kClient, 1, 14, true), 0);
  EXPECT_EQ(printer_.CancelCount(), 1u);

  Pump();
  const auto product = Calls("SendProductData")[0].product;
  // A page at the server is canceled there by its image file name.
  ASSERT_EQ(printer_.PrintCancel(kClient, 1, 12, true), 0);
  auto cancels = Calls("CtrlPrintStatus");
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(cancels[0].extra, 1) << "one image";
  EXPECT_EQ(cancels[0].product, product);
  // The name is the product ID, the page number counted from 0, and "_End" for the last page.
  // Pages 11 to 14 have numbers 0 to 3, so page 12 is "_1.img" and page 14 becomes "_3_End.img".
  EXPECT_EQ(cancels[0].name2, product + u"_1.img");
  EXPECT_EQ(PageStatus(12), 0x24);

  // The filed cancel goes out once the page is at the server.
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  Pump();
  EXPECT_EQ(CountCalls("SendPrintDataInfoOnly"), 1) << "the canceled page goes without its image";
  // The filed cancel is sent by its own call, not by Pump, and only now can it name the image.
  ASSERT_EQ(printer_.SendCancelAsync(), 0);
  EXPECT_EQ(printer_.CancelCount(), 0u);
  cancels = Calls("CtrlPrintStatus");
  ASSERT_EQ(cancels.size(), 2u);
  EXPECT_EQ(cancels[1].name2, product + u"_3_End.img");

  // The server prints pages 11 and 13, passing over 12, and reports the
  // canceled image 14.
  const auto pages = Calls("SendPrintData");
  // Pages 11, 12 and 13 went with their images; page 14 went as information only and is logged
  // under another name. So pages[2] is page 13.
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_EQ(ProductStart(product), 0);
  ASSERT_EQ(Progress(pages[0], 1, 1), 0);
  ASSERT_EQ(Progress(pages[2], 1, 1), 0);
  Complete();
  // Progress on page 13 shows that the server has passed page 12, which settles 12 as canceled.
  // Page 14 has no later page to prove the same, so it stays open until its own notice.
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:0", "12:0", "13:0", "14:0", "11:1", "12:4", "13:1"}));
  SZELPrintCancelInfo notice{};
  std::memcpy(notice.szProductID, product.data(), product.size() * sizeof(char16_t));
  notice.eTarget = 1;
  const std::u16string image = product + u"_3_End.img";
  std::memcpy(notice.szImageName, image.data(), image.size() * sizeof(char16_t));
  ASSERT_EQ(Notify(5005, &notice, sizeof notice), 0);
  Complete();
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:0", "12:0", "13:0", "14:0", "11:1", "12:4", "13:1", "14:4",
                                               "task1:6"}));
}

// Canceled pages are normally settled by a later page printing or by a cancel notice. The end page
// here gets neither, so the printer's state has to decide; without that the task would stay in the
// queue.
TEST_F(Spooler, ACanceledLastPageIsSettledOnceTheServerStopsPrinting) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  ASSERT_EQ(Print(1, 11), 0);
  ASSERT_EQ(Print(1, 12), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  Pump();
  const auto product = Calls("SendProductData")[0].product;
  const auto pages = Calls("SendPrintData");
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(ProductStart(product), 0);
  // The end page is canceled at the server, which prints the first page
  // and then reports nothing more: no later page, no notice for an image.
  ASSERT_EQ(printer_.PrintCancel(kClient, 1, 12, true), 0);
  ASSERT_EQ(Progress(pages[0], 1, 1), 0);
  Complete();
  EXPECT_EQ(PageStatus(12), 0x24);

  // Reports a change of printer state, the new state first and the previous one second.
  auto state = [&](std::uint32_t now, std::uint32_t before) {
    SZELStatusInfo a{}, b{};
    a.ePrinterStatus = now;
    b.ePrinterStatus = before;
    printer_.CallBackClientIFStateChange(a, b);
  };
  // States in which the page may still be in the printer settle nothing.
  const struct {
    const char* what;
    std::uint32_t state;
  } busy[] = {{"printing", 0x50}, {"force printing", 0x90}, {"paused", 0x110}, {"an event", 0x80000010u},
              {"off line", 0}};
  for (const auto& c : busy) {
    state(c.state, 0x50);
    Complete();
    EXPECT_EQ(PageStatus(12), 0x24) << c.what;
  }
  EXPECT_TRUE(printer_.HasTasks());
  // Printable again (another reservation may be open): passed over.
  state(0x30, 0x50);
  Complete();
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:0", "12:0", "11:1", "12:4", "task1:6"}));
  EXPECT_FALSE(printer_.HasTasks());
}

// The counterpart of the test above: the cancel was for the whole product, not for one image. An
// idle printer is then not enough to settle the page, because the server still owes a cancel
// notice for the product.
TEST_F(Spooler, APageCanceledWithItsProductWaitsForTheServersNoticeEvenWhenItIsIdle) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  ASSERT_EQ(Print(1, 11), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  Pump();
  const auto product = Calls("SendProductData")[0].product;
  ASSERT_EQ(ProductStart(product), 0);
  ASSERT_EQ(printer_.PrintCancel(kClient, 1, 0, true), 0);
  ASSERT_EQ(PageStatus(11), 0x24);
  SZELStatusInfo idle{}, printing{};
  idle.ePrinterStatus = 0x10;
  printing.ePrinterStatus = 0x50;
  printer_.CallBackClientIFStateChange(idle, printing);
  Complete();
  EXPECT_EQ(PageStatus(11), 0x24) << "the print server's cancel notice settles it";
  ASSERT_EQ(ServerCancel(product), 0);
  Complete();
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:0", "11:4", "task1:6"}));
}

// The print server gives up on a task's only page, by a cancel of its
// product or of its image: the page ends canceled and so does the task.
// A cancel that comes after the page printed changes nothing.
TEST_F(Spooler, APageThePrintServerCancelsEndsItsTaskCanceled) {
  struct Case {
    std::int32_t target;  // 0 product, 1 image
    bool printed_first;
    std::string page_end, task_end;
  };
  const Case cases[] = {
      {0, false, "4", "6"},
      {1, false, "4", "6"},
      {0, true, "1", "3"},
      {1, true, "1", "3"},
  };
  std::int32_t task = 0;
  for (const Case& c : cases) {
    ++task;
    const std::int32_t page = task * 10;
    SCOPED_TRACE("target " + std::to_string(c.target) + (c.printed_first ? " after printing" : ""));
    // Notices pile up over the cases, so only those added after this point are compared. Case 3,
    // for example, uses page 30 and expects 30:0, 30:1 and task3:3.
    const std::size_t told = Story().size();
    ASSERT_EQ(printer_.LockPrinterQue(kClient, task), 0);
    ASSERT_EQ(Print(task, page), 0);
    ASSERT_EQ(printer_.UnLockPrinterQue(kClient, task), 0);
    Pump();
    // The log is not cleared between cases here, so the newest entry is the one that belongs to
    // this task.
    const auto product = Calls("SendProductData").back().product;
    const auto sent = Calls("SendPrintData").back();
    ASSERT_EQ(ProductStart(product), 0);
    if (c.printed_first) {
      ASSERT_EQ(Progress(sent, 1, 1), 0);
      Complete();
    }
    SZELPrintCancelInfo notice{};
    std::memcpy(notice.szProductID, product.data(), product.size() * sizeof(char16_t));
    notice.eTarget = c.target;
    // A product's only page is both number 0 and the end page, hence "_0_End".
    const std::u16string image = product + u"_0_End.img";
    if (c.target == 1) std::memcpy(notice.szImageName, image.data(), image.size() * sizeof(char16_t));
    const int rc = Notify(5005, &notice, sizeof notice);
    // After printing, the task has already been completed and deleted, so the return code for its
    // product is left open; only the unchanged notices matter.
    if (!c.printed_first) {
      EXPECT_EQ(rc, 0);
    }
    Complete();
    const std::vector<std::string> story = Story();
    const std::string p = std::to_string(page);
    EXPECT_EQ(std::vector<std::string>(story.begin() + static_cast<std::ptrdiff_t>(told), story.end()),
              (std::vector<std::string>{p + ":0", p + ":" + c.page_end, "task" + std::to_string(task) + ":" + c.task_end}));
    EXPECT_FALSE(printer_.HasTasks());
  }
}

// The task is canceled while its second page is on its way out: the print
// server reports that page printed with the product's canceled flag, then
// the product's cancel. Whether the completion check runs between the two
// (parameter) or not, the page that came out is reported printed and the
// rest canceled.
class SpoolerLateCancel : public Spooler, public ::testing::WithParamInterface<bool> {};

TEST_P(SpoolerLateCancel, APageThatComesOutWhileItsTaskIsCanceledIsReportedPrinted) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  for (std::int32_t id : {11, 12, 13}) ASSERT_EQ(Print(1, id), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  Pump();
  const auto product = Calls("SendProductData")[0].product;
  const auto pages = Calls("SendPrintData");
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_EQ(ProductStart(product), 0);
  ASSERT_EQ(Progress(pages[0], 1, 1), 0);
  Complete();
  ASSERT_EQ(printer_.PrintCancel(kClient, 1, 0, true), 0);
  ASSERT_EQ(PageStatus(12), 0x24);
  // The canceled flag does not stop this page from counting as printed, because its task was
  // canceled beforehand. For a page that was not canceled, the same flag makes the progress
  // ignored.
  ASSERT_EQ(Progress(pages[1], 1, 1, true), 0);
  if (GetParam()) Complete();
  ASSERT_EQ(ServerCancel(product), 0);
  Complete();
  // Page 13 never printed and ends with 4. The task ends with 6, even though two of its three
  // pages came out.
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:0", "12:0", "13:0", "11:1", "12:1", "13:4", "task1:6"}));
  EXPECT_FALSE(printer_.HasTasks());
}

INSTANTIATE_TEST_SUITE_P(CompletionCheckBetween, SpoolerLateCancel, ::testing::Bool());

TEST_F(Spooler, APageNotYetAtTheServerIsFiledAndAPrintedPageStaysPrinted) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  ASSERT_EQ(Print(1, 11), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  printer_.SendRequestToServer();
  printer_.SendRequestToServer();
  // The spooler itself refuses, since the page is queued but not yet at the server. PrintCancel
  // turns that refusal into a filed cancel and answers 0.
  EXPECT_EQ(printer_.Spooler()->SetRequestToCancel(kClient, 1, 11), -2009);
  EXPECT_EQ(printer_.PrintCancel(kClient, 1, 11, true), 0);
  EXPECT_EQ(printer_.CancelCount(), 1u);
  Pump();
  ASSERT_EQ(printer_.SendCancelAsync(), 0);
  EXPECT_EQ(PageStatus(11), 0x24);
  // Printed despite the late cancel: reported as printed.
  ASSERT_EQ(ProductStart(Calls("SendProductData")[0].product), 0);
  // The page was sent without its image because a cancel was already filed, so its call is found
  // under the information-only name.
  ASSERT_EQ(Progress(Calls("SendPrintDataInfoOnly")[0], 1, 1), 0);
  Complete();
  // Page and task end differently: the page is reported as it really ended, printed, while the
  // task keeps its canceled ending.
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:0", "11:1", "task1:6"}));
}

// Each notice must leave the page's status untouched: 0x12 before the product starts and 0x14
// after. A record that was accepted wrongly would change the status or print the page too early.
TEST_F(Spooler, ProgressNoticesThatDoNotFitAreIgnored) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  ASSERT_EQ(Print(1, 11), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  Pump();
  const auto page = Calls("SendPrintData")[0];
  EXPECT_EQ(Progress(page, 1, 1), 0) << "not started: ignored";
  EXPECT_EQ(PageStatus(11), 0x12);
  ASSERT_EQ(ProductStart(page.product), 0);
  EXPECT_EQ(Progress(page, 1, 1, true), 0) << "canceled flag: ignored";
  EXPECT_EQ(Progress(page, 1, 3), 0) << "other copy count: ignored";
  EXPECT_EQ(PageStatus(11), 0x14);
  fakecore::Call other = page;
  other.product = u"0000-unknown";
  // Progress for an unknown product is an error, whereas the start of an unknown product is not.
  EXPECT_EQ(Progress(other, 1, 1), -2006);
  EXPECT_EQ(ProductStart(u"0000-unknown"), 0) << "an unknown product is a mismatch, not an error";
}

TEST_F(Spooler, APageWhoseDataCannotBeSentEndsAbnormally) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  ASSERT_EQ(Print(1, 11), 0);
  ASSERT_EQ(Print(1, 12), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  // Unlike the network failure used earlier, this code ends the page instead of keeping its
  // record, so the sender moves on to page 12.
  fakecore::With([](fakecore::State& s) { s.send_results = {-5003}; });
  Pump();
  ASSERT_EQ(ProductStart(Calls("SendProductData")[0].product), 0);
  // The failed attempt for page 11 is logged as well, so page 12 is at index 1.
  ASSERT_EQ(Progress(Calls("SendPrintData")[1], 1, 1), 0);
  Complete();
  // Page 11 gets no data-sent notice. Its failure does not stop page 12 from printing, but one
  // abnormal page is enough to end the task with 9.
  EXPECT_EQ(Story(), (std::vector<std::string>{"12:0", "11:7", "12:1", "task1:9"}));
}

TEST_F(Spooler, AFailedReservationOrProductSendIsTriedAgain) {
  fakecore::With([](fakecore::State& s) {
    // Each list holds one failure, so the second try succeeds. The fake logs a failed call under a
    // name ending in "Failed", which keeps the success counts at 1.
    s.results["Lock"] = {-7001};
    s.results["SendProductData"] = {-7000};
  });
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  ASSERT_EQ(Print(1, 11), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  Pump();
  EXPECT_EQ(CountCalls("LockFailed"), 1);
  EXPECT_EQ(CountCalls("SendProductDataFailed"), 1);
  EXPECT_EQ(CountCalls("SendProductData"), 1);
  EXPECT_EQ(CountCalls("SendPrintData"), 1);
  EXPECT_EQ(CountCalls("Unlock"), 1);
}

TEST_F(Spooler, CountsFollowThePagesOnTheirWay) {
  fakecore::With([](fakecore::State& s) {
    // The fake server's own progress figures, which the printer uses to split the unprinted pages
    // between server and printer.
    s.status[kPrinter].stProgress.nReceivedImageCount = 1;
    s.status[kPrinter].stProgress.nSentImageCount = 1;
  });
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  PageArgs two;
  two.copies = 2;
  ASSERT_EQ(Print(1, 11, two), 0);
  ASSERT_EQ(Print(1, 12, two), 0);
  std::int32_t unsent = 0, server = 0, in_printer = 0, total = 0;
  ASSERT_EQ(printer_.GetPrintCountInformation(kClient, &unsent, &server, &in_printer, &total), 0);
  // Two pages of two copies each: 2 + 2 = 4, although page 12 is still held as the working page.
  EXPECT_EQ(unsent, 4) << "the working page counts too";
  EXPECT_EQ(total, 4);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  Pump();
  ASSERT_EQ(ProductStart(Calls("SendProductData")[0].product), 0);
  ASSERT_EQ(Progress(Calls("SendPrintData")[0], 1, 2), 0);
  ASSERT_EQ(printer_.GetPrintCountInformation(kClient, &unsent, &server, &in_printer, &total), 0);
  EXPECT_EQ(unsent, 0);
  // One of four copies is printed, which leaves 3. One of those is counted in the printer, so 3 -
  // 1 = 2 remain at the server, and the total is 2 + 1 = 3.
  EXPECT_EQ(server, 3 - 1) << "unprinted 3, received 1, sent 1";
  EXPECT_EQ(in_printer, 1);
  EXPECT_EQ(total, 3);
}

TEST_F(Spooler, PageStatusFindsTheWorkingPageAndUnknownPagesFail) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  ASSERT_EQ(Print(1, 11), 0);
  EXPECT_EQ(PageStatus(11), 0x1);
  // Starts at a value other than 0, so the check below proves that a failed lookup clears the
  // output.
  std::int32_t status = 7;
  EXPECT_EQ(printer_.Spooler()->GetPageStatus(99, &status), -2008);
  EXPECT_EQ(status, 0);
}

TEST_F(Spooler, TheDiagnosticOutputsAreWrittenWhenSwitchedOn) {
  cpsdiag::SetOn(true);
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 3), 0);
  ASSERT_EQ(Print(3, 31), 0);
  // Splits the task into two products, so the loop at the end checks two directories.
  ASSERT_EQ(printer_.MoveUpSorterTray(kClient, 3), 0);
  ASSERT_EQ(Print(3, 32), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 3), 0);
  Pump();
  const std::string report = zel::test::ReadFile(root_.path() / "ZELPSInputRequest.txt");
  ASSERT_GE(report.size(), 2u);
  // The report is UTF-16 with a byte order mark. The mark takes two bytes, which is why the text
  // is read from offset 2 and its length is halved.
  EXPECT_EQ(static_cast<unsigned char>(report[0]), 0xFF);
  const std::string text = zel::ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(report.data() + 2),
                                                      (report.size() - 2) / 2));
  EXPECT_NE(text.find("Task ID[3]"), std::string::npos);
  EXPECT_NE(text.find("<Sorter>"), std::string::npos);
  for (const auto& product : Calls("SendProductData")) {
    const std::string id = zel::ToUtf8(product.product);
    EXPECT_TRUE(std::filesystem::exists(root_.path() / "ZELCPS-ToServer" / id / (id + ".pdct"))) << id;
  }
}

// Relies on the diagnostic switch being off at the start, which TearDown restores after the test
// that turns it on.
TEST_F(Spooler, TheDiagnosticOutputsStayOffByDefault) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 3), 0);
  ASSERT_EQ(Print(3, 31), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 3), 0);
  Pump();
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "ZELPSInputRequest.txt"));
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "ZELCPS-ToServer"));
}

// The error control table for the event rules.
class SpoolerEvents : public Spooler {
 protected:
  void SetUp() override {
    Spooler::SetUp();
    const auto file = root_.path() / "ErrorControlTable.txt";
    // Event 9001 carries InvalidAutoRetry=1 and 9002 does not. That single key decides whether all
    // tasks end or only the pages marked for it are dropped.
    zel::test::WriteFile(file, "[9001]\nInvalidAutoRetry=1\nHelpFile=a.htm\n\n[9002]\nHelpFile=b.htm\n");
    // The table is one instance for the whole program, so entries from an earlier load are removed
    // first.
    CZELErrorCtrlTbl::GetInstance()->Clear();
    const std::u16string path(file.u16string());
    ASSERT_EQ(CZELErrorCtrlTbl::GetInstance()->Load(path.c_str()), 0);
  }
  void TearDown() override {
    CZELErrorCtrlTbl::GetInstance()->Clear();
    Spooler::TearDown();
  }
  // Sets the event the server's status shows as active. The other slots are zeroed, and an ID of 0
  // leaves no active event.
  void SetActiveEvent(std::int32_t id) {
    fakecore::With([&](fakecore::State& s) {
      auto& st = s.status[kPrinter];
      std::memset(st.stEvent, 0, sizeof st.stEvent);
      st.stEvent[0].eID = id;
      st.nEventCount = id ? 1 : 0;
    });
  }
  int Event(std::int32_t id) {
    SZELEventInfo event{};
    event.eID = id;
    return printer_.CallBackClientIFPrinterEvent(event, true);
  }
};

TEST_F(SpoolerEvents, AnErrorWithoutAutoRetryEndsEveryTaskAbnormally) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  for (std::int32_t id : {11, 12, 13}) ASSERT_EQ(Print(1, id), 0);
  // Three steps: the reservation with the product record, then page 11, then page 12. Page 13
  // stays behind as the working page, so the event meets pages in both places.
  printer_.SendRequestToServer();
  printer_.SendRequestToServer();
  printer_.SendRequestToServer();
  ASSERT_EQ(printer_.SendPageDataCount(), 2u);
  // The status must show the event as well as the callback reporting it; the task queued later has
  // to find the error still active.
  SetActiveEvent(9001);
  Event(9001);  // the fan-out to the client fails here; the update has run
  EXPECT_EQ(printer_.SendPageDataCount(), 0u) << "queued page data is dropped";
  EXPECT_EQ(CountCalls("Unlock"), 1) << "the reservation is released";
  Pump();
  EXPECT_EQ(CountCalls("SendPrintData"), 0);
  Complete();
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:7", "12:7"})) << "the open task waits for its unlock";
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  Complete();
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:7", "12:7", "13:7", "task1:9"}));

  // A task begun while the error is active is never sent.
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 2), 0);
  ASSERT_EQ(Print(2, 21), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 2), 0);
  Pump();
  Complete();
  EXPECT_EQ(CountCalls("Lock"), 1);
  EXPECT_EQ(CountCalls("SendProductData"), 1);
  EXPECT_EQ(Story().back(), "task2:9");
  EXPECT_FALSE(printer_.HasTasks());
}

TEST_F(SpoolerEvents, AnErrorThatNeedsARetryDropsOnlyPagesMarkedForIt) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  PageArgs retry;
  retry.error_retry = 1;
  ASSERT_EQ(Print(1, 11), 0);
  ASSERT_EQ(Print(1, 12, retry), 0);
  ASSERT_EQ(Print(1, 13), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  // One step only, so no page is in the send list yet and the dropped page can still be taken out
  // of the numbering.
  printer_.SendRequestToServer();  // reserve and send the product record
  Event(9002);
  Pump();
  const auto pages = Calls("SendPrintData");
  // Page 12 is gone, so page 13 moves from number 2 to 1 and stays the end page. Without
  // renumbering the product would have a gap.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].extra, 0);
  EXPECT_EQ(pages[1].extra, 1) << "renumbered";
  EXPECT_TRUE(pages[1].flag) << "the end page";
  ASSERT_EQ(ProductStart(pages[0].product), 0);
  ASSERT_EQ(Progress(pages[0], 1, 1), 0);
  ASSERT_EQ(Progress(pages[1], 1, 1), 0);
  Complete();
  // The unmarked pages print normally, but the dropped page still makes the task end with 9.
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:0", "13:0", "11:1", "12:7", "13:1", "task1:9"}));
}


// A printer whose send list refuses the first records.
class RefusingPrinter : public CZELCPSPrinter {
 public:
  RefusingPrinter() : CZELCPSPrinter(kPrinter) {}
  int AddSendPageDataInfoAsync(const SZELSendPageDataInfo& record) override {
    if (refusals > 0) {
      --refusals;
      return -1999;
    }
    return CZELCPSPrinter::AddSendPageDataInfoAsync(record);
  }
  int refusals = 2;
};

// Sets up its own printer instead of the fixture's, so it also installs and removes the notice
// hook itself. The steps run: product sent, refused, refused, queued. The page must not be marked
// as queued on a refusal, or it would be lost and the server would stay reserved.
TEST(SpoolerSendList, APageTheListRefusesStaysUnqueuedAndIsTriedAgain) {
  zel::test::TempRoot root;
  fakecore::Reset();
  fakecore::AddPrinter(kPrinter);
  cpsnotice::SetCallForTest(&CatchNotice);
  RefusingPrinter printer;
  ASSERT_EQ(printer.Connect(kClient, false), 0);
  ASSERT_EQ(printer.LockPrinterQue(kClient, 1), 0);
  SZELPagePrintInfo page{};
  page.nPrintCount = 1;
  ASSERT_EQ(printer.PrintPage(kClient, 1, 11, 1, 0, 1, 2, 0, 1200, 1800, 102, 152, &page, 0, u"/images/11.img", 0), 0);
  ASSERT_EQ(printer.UnLockPrinterQue(kClient, 1), 0);
  EXPECT_EQ(printer.SendRequestToServer(), 0) << "reservation and product record";
  EXPECT_NE(printer.SendRequestToServer(), 0) << "the refused record fails the step";
  EXPECT_EQ(printer.SendPageDataCount(), 0u);
  EXPECT_NE(printer.SendRequestToServer(), 0);
  EXPECT_EQ(printer.SendRequestToServer(), 0);
  EXPECT_EQ(printer.SendPageDataCount(), 1u);
  EXPECT_EQ(printer.SendPageDataAsync(), 0);
  EXPECT_EQ(CountCalls("SendPrintData"), 1);
  EXPECT_EQ(CountCalls("Unlock"), 1);
  cpsnotice::SetCallForTest(nullptr);
}


// The exception to strict task order: task 2 has nothing at the server, so its end does not depend
// on task 1, and it may finish while page 11 is still printing.
TEST_F(Spooler, ACanceledWaitingTaskCompletesBeforeAnEarlierTaskStillPrinting) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  ASSERT_EQ(Print(1, 11), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  Pump();
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 2), 0);
  ASSERT_EQ(Print(2, 21), 0);
  ASSERT_EQ(printer_.PrintCancel(kClient, 2, 0, true), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 2), 0);
  Complete();
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:0", "21:4", "task2:6"}));
  EXPECT_EQ(printer_.Spooler()->TaskCount(), 1u) << "the first task still prints";
  EXPECT_EQ(CountCalls("Lock"), 1) << "the canceled task never reserved the server";
}

// A printer whose paper supports only some print qualities.
class QualityPrinter : public CZELCPSPrinter {
 public:
  QualityPrinter() : CZELCPSPrinter(kPrinter), reader_({1, 3}, 0) {}
  // The reader stays owned by the printer; callers get a plain pointer that is valid as long as
  // the printer is.
  CMediaProperty* GetMediaProperty() override { return &reader_; }

 private:
  cpstest::QualityReader reader_;
};

TEST(SpoolerQuality, AnUnsupportedQualityIsReplacedBeforeThePagesAreGrouped) {
  zel::test::TempRoot root;
  struct Case {
    std::int32_t first;
    std::int32_t second;
    std::vector<std::int32_t> product_qualities;
  };
  // Only 1 and 3 are supported, and 2 becomes 3. So 2 and 3 end up in one product, which shows
  // that the replacement comes before the comparison, while 1 and 2 give products of quality 1 and
  // 3.
  const Case cases[] = {{1, 3, {1, 3}}, {2, 3, {3}}, {3, 3, {3}}, {1, 2, {1, 3}}};
  std::int32_t task = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.second));
    fakecore::Reset();
    fakecore::AddPrinter(kPrinter);
    QualityPrinter printer;
    ASSERT_EQ(printer.Connect(kClient, false), 0);
    ++task;
    ASSERT_EQ(printer.LockPrinterQue(kClient, task), 0);
    SZELPagePrintInfo page{};
    page.nPrintCount = 1;
    ASSERT_EQ(printer.PrintPage(kClient, task, 1, 1, 0, c.first, 2, 0, 1200, 1800, 102, 152, &page, 0, u"/i/1.img", 0), 0);
    ASSERT_EQ(printer.PrintPage(kClient, task, 2, 1, 0, c.second, 2, 0, 1200, 1800, 102, 152, &page, 0, u"/i/2.img", 0),
              0);
    ASSERT_EQ(printer.UnLockPrinterQue(kClient, task), 0);
    for (int i = 0; i < 10; ++i) {
      printer.SendRequestToServer();
      printer.SendPageDataAsync();
    }
    std::vector<std::int32_t> qualities;
    for (const auto& p : Calls("SendProductData")) qualities.push_back(p.value);
    EXPECT_EQ(qualities, c.product_qualities);
  }
}


// A data-sent notice that fails is not repeated, unlike a task's completion notice: 11:0 is absent
// from the story. The end page must still be noted as sent, or the server would stay reserved and
// the task could not complete.
TEST_F(Spooler, AFailedDataSentNoticeDoesNotHoldTheProductBack) {
  ASSERT_EQ(printer_.LockPrinterQue(kClient, 1), 0);
  ASSERT_EQ(Print(1, 11), 0);
  ASSERT_EQ(printer_.UnLockPrinterQue(kClient, 1), 0);
  {
    std::lock_guard lk(g_lock);
    g_notice_results = {-1009};
  }
  Pump();
  EXPECT_EQ(CountCalls("Unlock"), 1) << "the end page was taken note of";
  ASSERT_EQ(ProductStart(Calls("SendProductData")[0].product), 0);
  ASSERT_EQ(Progress(Calls("SendPrintData")[0], 1, 1), 0);
  Complete();
  EXPECT_EQ(Story(), (std::vector<std::string>{"11:1", "task1:3"}));
}

}  // namespace
