// The server's product object and a printer unit's product queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "printhub/products/product.h"
#include "printhub/products/product_queue.h"
#include "printhub/products/sorter.h"

namespace {

// The caller keeps ownership and hands the queue only the raw pointer, so the returned object has
// to outlive its use there. A state given here does not survive queuing, because Push sets a
// product back to waiting.
std::unique_ptr<CProduct> MakeProduct(const std::u16string& id, int state = CProduct::kWaiting) {
  auto p = std::make_unique<CProduct>();
  p->SetProductID(id);
  p->SetStatus(state);
  return p;
}

// Tests pass the sorter on with release(), which makes the queue its owner. A sorter the queue
// hands back belongs to the caller again, who must delete it.
std::unique_ptr<CSorter> MakeSorter(int order_id) {
  auto s = std::make_unique<CSorter>();
  s->SetOrderID(order_id);
  return s;
}

TEST(Product, NewProductReadsItsDefaults) {
  CProduct p;
  EXPECT_EQ(p.GetStatus(), CProduct::kWaiting);
  EXPECT_EQ(p.GetPaperOutput(), 0);
  // The starting values 0, 0, 0 and 9 all differ from the expected -1, 127, -1 and 0, so a value
  // the getter failed to write would show.
  std::int32_t magazine = 0, source = 0, rotation = 0, kind = 9;
  p.GetFixedPaperValues(magazine, source, rotation, kind);
  EXPECT_EQ(std::vector<int>({magazine, source, rotation, kind}), std::vector<int>({-1, 127, -1, 0}));
  EXPECT_FALSE(p.HasFixedPaperValues());
  EXPECT_EQ(p.GetPausedPrintedPage(), -1);
  EXPECT_EQ(p.GetPrintedTotal(), 0);
  EXPECT_EQ(p.GetFlags(), 0u);
}

TEST(Product, SetJoinStoresThePausedCountOnlyWhenJoiningWithACount) {
  CProduct p;
  // The paused count 7 is stored even though the resume flag is false, which gives the next call
  // something it could wrongly overwrite.
  p.SetResume(false, 0, 7);
  p.SetJoin(false, 0, -1);
  EXPECT_FALSE(p.IsJoin());
  EXPECT_EQ(p.GetStartPage(), 0);
  EXPECT_EQ(p.GetPausedPrintedPage(), 7);
  p.SetJoin(true, 5, 3);
  EXPECT_TRUE(p.IsJoin());
  EXPECT_EQ(p.GetStartPage(), 5);
  EXPECT_EQ(p.GetPausedPrintedPage(), 3);
  // A count of -1 means no count is given, so the 3 from the join before stays.
  p.SetJoin(true, 5, -1);
  EXPECT_EQ(p.GetPausedPrintedPage(), 3);
}

TEST(Product, ResetPaperChoicePutsOnlyStoredFixedValuesBack) {
  CProduct p;
  p.SetMagazineID(11);
  p.SetPaperSource(1);
  p.SetPaperKind(2);
  p.SetForcedSourceFlag(true);
  p.SetForcedSource(32);
  p.SetPaperChoice(4);
  // No fixed values are stored yet, so magazine 11, source 1 and kind 2 stay, while the forced
  // source and the paper choice are cleared.
  p.ResetPaperChoice();
  EXPECT_EQ(p.GetMagazineID(), 11);
  EXPECT_EQ(p.GetPaperSource(), 1);
  EXPECT_EQ(p.GetPaperKind(), 2);
  EXPECT_FALSE(p.IsForcedSourceFlag());
  EXPECT_EQ(p.GetForcedSource(), 0);
  EXPECT_EQ(p.GetPaperChoice(), 0);
  // The order is magazine, source, rotation, kind. From here on a reset overwrites the current
  // choice with 21, 0 and 5.
  p.SetFixedPaperValues(21, 0, 90, 5);
  p.ResetPaperChoice();
  EXPECT_EQ(p.GetMagazineID(), 21);
  EXPECT_EQ(p.GetPaperSource(), 0);
  EXPECT_EQ(p.GetPaperKind(), 5);
}

// In the first case the pixel widths are three apart, yet the equal milli sizes decide. A zero
// milli size on one side is enough to fall back to pixels, where 4960 against 4962 passes and 4963
// does not. A page turned by 90 is measured by its height, so 100x4960 matches a width of 4960.
TEST(Product, IsSamePaperComparesMilliSizesWhenAllArePresentElsePixelsWithinTwo) {
  struct Case {
    const char* name;
    SZELSize milli_self, milli_other, px_self, px_other;
    int other_sender;
    int rotate_self;
    bool same;
  } cases[] = {
      {"milli sizes decide", {1520, 1020}, {1520, 1020}, {4960, 100}, {4963, 100}, 1, -1, true},
      {"milli sizes differ", {1520, 1020}, {1530, 1020}, {4960, 100}, {4960, 100}, 1, -1, false},
      {"pixels within two", {0, 0}, {1520, 1020}, {4960, 100}, {4962, 100}, 1, -1, true},
      {"pixels three apart", {0, 0}, {1520, 1020}, {4960, 100}, {4963, 100}, 1, -1, false},
      {"turned page compares height", {0, 0}, {0, 0}, {100, 4960}, {4960, 100}, 1, 90, true},
      {"other client", {1520, 1020}, {1520, 1020}, {4960, 100}, {4960, 100}, 2, -1, false},
  };
  for (const auto& c : cases) {
    CProduct p;
    p.SetSenderIP(1);
    p.SetPaperSize(c.px_self, c.milli_self);
    SZELProductInfo other{};
    other.nSenderIP = c.other_sender;
    other.stPaperSize = c.px_other;
    other.stPaperSizeMilli = c.milli_other;
    // Kind and magazine are copied from the product so that only the fields of the case can make
    // the papers differ.
    other.ePaperKind = p.GetPaperKind();
    other.eMagazineID = p.GetMagazineID();
    SZELPageInfo mine{}, theirs{};
    mine.eRotateAngle = c.rotate_self;
    theirs.eRotateAngle = -1;
    EXPECT_EQ(p.IsSamePaper(&other, &mine, &theirs), c.same) << c.name;
  }
  CProduct p;
  EXPECT_FALSE(p.IsSamePaper(nullptr, nullptr, nullptr));
}

// The total adds the first number of each record, 2 + 1 = 3; adding the second ones would give 6.
TEST(Product, PrintedTotalSumsThePageRecordsUntilReset) {
  CProduct p;
  p.SetPagePrint(1, {2, 3});
  p.SetPagePrint(2, {1, 3});
  EXPECT_EQ(p.GetPrintedTotal(), 3);
  // For a page without a record the getter leaves the output alone, which the preset -5 values
  // reveal.
  CProduct::PagePrint out{-5, -5};
  p.GetPagePrint(3, out);
  EXPECT_EQ(out, (CProduct::PagePrint{-5, -5}));
  p.GetPagePrint(2, out);
  EXPECT_EQ(out, (CProduct::PagePrint{1, 3}));
  p.SetResume(true, 4, 9);
  p.ResetPrintProgress();
  EXPECT_EQ(p.GetPrintedTotal(), 0);
  EXPECT_EQ(p.GetPausedPage(), 0);
  EXPECT_EQ(p.GetPausedPrintedPage(), -1);
}

TEST(Product, FlagsAreSetClearedAndTestedByMask) {
  CProduct p;
  p.SetFlags(1, 0);
  EXPECT_TRUE(p.TestFlags(1, 0));
  // The second argument holds the upper 32 bits, so 0x80000000 becomes bit 63. The low bit set
  // before stays, since setting adds to the flags.
  p.SetFlags(0, 0x80000000u);
  EXPECT_EQ(p.GetFlags(), 0x8000000000000001ull);
  p.ClearFlags(1, 0);
  EXPECT_FALSE(p.TestFlags(1, 0));
  EXPECT_TRUE(p.TestFlags(0, 0x80000000u));
}

TEST(ProductQueue, PushGivesStatesAndRefusesNull) {
  auto a = MakeProduct(u"A", CProduct::kPrinting);
  auto s = MakeSorter(1);
  CProductQueue q;
  EXPECT_EQ(q.Push(nullptr), -1004);
  EXPECT_EQ(q.Push(a.get()), 0);
  EXPECT_EQ(q.Push(s.release()), 0);
  EXPECT_EQ(a->GetStatus(), CProduct::kWaiting);
  std::vector<std::u16string> ids;
  EXPECT_EQ(q.GetProductIDs(ids), 0);
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"A"}));
}

TEST(ProductQueue, RemoveWithMarkNextMarksTheNextProductOrTheNextOneAdded) {
  auto a = MakeProduct(u"A"), b = MakeProduct(u"B"), c = MakeProduct(u"C");
  {
    CProductQueue q;
    q.Push(a.get());
    q.Push(MakeSorter(1).release());
    q.Push(b.get());
    // The sorter between A and B is passed over: the mark goes to the next product, not the next
    // item.
    EXPECT_EQ(q.RemoveProduct(u"A", true), 0);
    EXPECT_TRUE(b->IsNoJoin());
    EXPECT_EQ(q.FindProduct(u"A"), nullptr);
  }
  b->SetNoJoin(false);
  CProductQueue q;
  q.Push(b.get());
  q.Push(a.get());
  EXPECT_EQ(q.RemoveProduct(u"X", true), 0);  // not queued: nothing changes
  // A was last, so the queue keeps the mark for a later arrival; B, which stands before it, is not
  // touched.
  EXPECT_EQ(q.RemoveProduct(u"A", true), 0);
  EXPECT_FALSE(b->IsNoJoin());
  q.Push(MakeSorter(2).release());  // the mark waits for a product
  q.Push(c.get());
  EXPECT_TRUE(c->IsNoJoin());
}

TEST(ProductQueue, GetPrintingProductHandsOutSortersAndWaitingProducts) {
  auto printing = MakeProduct(u"P1"), waiting = MakeProduct(u"P2");
  CProductQueue q;
  q.Push(printing.get());
  // The status has to be set after Push, which would reset it to waiting.
  printing->SetStatus(CProduct::kPrinting);
  auto* sorter = MakeSorter(5).release();
  q.Push(sorter);
  q.Push(waiting.get());
  CZELPrintBaseItem* first = q.GetPrintingProduct();
  EXPECT_EQ(first, sorter);
  // A sorter leaves the queue when handed out, so it is deleted here. A product stays queued and
  // only turns to printing, which is why the call after the next finds nothing.
  delete first;
  EXPECT_EQ(q.GetPrintingProduct(), waiting.get());
  EXPECT_EQ(waiting->GetStatus(), CProduct::kPrinting);
  EXPECT_EQ(q.GetPrintingProduct(), nullptr);
  // A cancel asked before anything was sent is handed out as it is.
  waiting->SetStatus(CProduct::kCancelRequested);
  EXPECT_EQ(q.GetPrintingProduct(), waiting.get());
  PSPrintProgress progress{};
  // One sent image is enough to stop the cancelled product from being handed out again; its status
  // stays as it was.
  progress.nSentImageCount = 1;
  waiting->SetPrintProgress(progress);
  EXPECT_EQ(q.GetPrintingProduct(), nullptr);
  EXPECT_EQ(waiting->GetStatus(), CProduct::kCancelRequested);
}

TEST(ProductQueue, BackToWaitingTurnsOnlyLaterPrintingProducts) {
  auto a = MakeProduct(u"A"), b = MakeProduct(u"B"), c = MakeProduct(u"C"), d = MakeProduct(u"D"),
       e = MakeProduct(u"E");
  CProductQueue q;
  for (auto* p : {a.get(), b.get(), c.get(), d.get(), e.get()}) q.Push(p);
  for (auto* p : {a.get(), b.get(), c.get(), e.get()}) p->SetStatus(CProduct::kPrinting);
  c->SetCancelReserve(true);
  e->SetHoldCancelRequest(true);
  b->SetJoin(true, 3, -1);
  b->SetPagePrint(1, {1, 1});
  // Only products behind A are looked at. B goes back to waiting and loses its join and page
  // records, C keeps printing because its cancel is reserved, and the true argument also spares E
  // with its held cancel.
  EXPECT_EQ(q.TurnPrintingProductBackToWaiting(u"A", true), 0);
  EXPECT_EQ(a->GetStatus(), CProduct::kPrinting);
  EXPECT_EQ(b->GetStatus(), CProduct::kWaiting);
  EXPECT_FALSE(b->IsJoin());
  EXPECT_EQ(b->GetPrintedTotal(), 0);
  EXPECT_EQ(c->GetStatus(), CProduct::kPrinting);
  EXPECT_EQ(d->GetStatus(), CProduct::kWaiting);
  EXPECT_EQ(e->GetStatus(), CProduct::kPrinting);  // its cancel is held
  EXPECT_EQ(q.TurnPrintingProductBackToWaiting(u"A", false), 0);
  EXPECT_EQ(e->GetStatus(), CProduct::kWaiting);
}

TEST(ProductQueue, SorterDirectlyBehindTheProductWithItsOrderIsTaken) {
  auto a = MakeProduct(u"A"), b = MakeProduct(u"B");
  a->SetOrderID(7);
  b->SetOrderID(8);
  CProductQueue q;
  q.Push(a.get());
  q.Push(MakeSorter(8).release());  // another order
  q.Push(b.get());
  auto* mine = MakeSorter(8).release();
  q.Push(mine);
  // The sorter behind A carries order 8 while A has order 7, so it is left in the queue.
  EXPECT_EQ(q.TakeSorterAfterProduct(u"A"), nullptr);
  CSorter* taken = q.TakeSorterAfterProduct(u"B");
  EXPECT_EQ(taken, mine);
  delete taken;
  EXPECT_EQ(q.TakeSorterAfterProduct(u"B"), nullptr);
  EXPECT_EQ(q.FindProductByStatus(CProduct::kWaiting), a.get());
  // The products are still owned by the test, so reading A after the clear is valid.
  EXPECT_EQ(q.Clear(), 0);  // deletes the other sorter, leaves the products
  EXPECT_EQ(q.FindProductByStatus(CProduct::kWaiting), nullptr);
  EXPECT_EQ(a->GetOrderID(), 7);
}

}  // namespace
