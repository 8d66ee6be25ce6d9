// The image owner: registered pages, page cancels, the page files on disk
// and the count of received prints.
#include "printhub/products/image_owner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/tests/end_wait.h"
#include "platform/text.h"
#include "printhub/products/product_owner.h"
#include "printhub/tests/helper/test_printer.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using printhub_test::DataFolder;
using printhub_test::TestPage;
using printhub_test::WritePage;

namespace {

std::u16string U(const fs::path& p) { return zel::ToUtf16(p.string()); }

// Each test gets a new fixture, but the owners come from get() and live outside it. The page tests
// each use product ids of their own, so pages one test leaves registered do not enter another's
// counts.
class ImageOwner : public ::testing::Test {
 protected:
  fs::path Work(const std::u16string& id) { return DataFolder(3) / zel::ToUtf8(id); }
  // A requested product with its folder.
  void Request(const std::u16string& id) {
    printhub_test::WriteProductFile(Work(id), id);
    ASSERT_EQ(CProductOwner::get().AddProduct(id.c_str(), 0, false), 0);
  }

  zel::test::TempRoot root_;
  CImageOwner& owner_ = CImageOwner::get();
};

// Page numbers count from 1 and file names from 0: page 2 is P1_1, with _End added because it is
// the last page.
TEST_F(ImageOwner, AddImageRegistersThePageAndNamesItsImageFile) {
  fs::path info = WritePage(Work(u"P1"), u"P1", {.page = 2, .last = true});
  EXPECT_EQ(owner_.AddImage(u"", U(info)), -1004);
  EXPECT_EQ(owner_.CountImages(u""), 0);
  // The page file is already on disk, yet this gives 0: the end page is known only from registered
  // pages, and P1 has none so far.
  EXPECT_EQ(owner_.GetEndPageNumber(u"P1"), 0);
  ASSERT_EQ(owner_.AddImage(u"P1", U(info)), 0);
  EXPECT_EQ(owner_.CountImages(u"P1"), 1);
  CImageData* page = owner_.FindImage(u"P1", 2);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(owner_.FindImage(u"P1", 1), nullptr);
  EXPECT_EQ(page->GetInfoFileName(), U(info));
  EXPECT_EQ(page->GetImageFileName(), U(Work(u"P1") / "P1_1_End.img"));
  EXPECT_EQ(owner_.GetEndPageNumber(u"P1"), 2);
  // Product and file name decide, not the folder: a path elsewhere still matches, while the exact
  // path under P2 does not.
  EXPECT_TRUE(owner_.IsImageReceived(u"P1", u"elsewhere/P1_1_End.imf"));
  EXPECT_FALSE(owner_.IsImageReceived(u"P2", U(info)));
  // A file that is not there registers nothing. The reader gives up on it
  // after a fifth of a second, not the five seconds it waits for a file
  // still being written.
  {
    ShortEndWait short_wait;
    EXPECT_EQ(owner_.AddImage(u"P1", U(Work(u"P1") / "P1_9.imf")), -1002);
  }
  EXPECT_EQ(owner_.CountImages(u"P1"), 1);
}

// A cancel names the image file, whose number is one below the page's, so Q1_0.img is page 1.
// CancelPage returns 0 even with no such page registered; the request is kept and applied when
// AddImage brings the page.
TEST_F(ImageOwner, PageCancelledBeforeItArrivesIsMarkedOnArrival) {
  EXPECT_EQ(owner_.CancelPage(u"", u"Q1_0.img"), -1004);
  EXPECT_EQ(owner_.CancelPage(u"Q1", u"Q1_0.img"), 0);
  ASSERT_EQ(owner_.AddImage(u"Q1", U(WritePage(Work(u"Q1"), u"Q1", {.page = 1}))), 0);
  ASSERT_EQ(owner_.AddImage(u"Q1", U(WritePage(Work(u"Q1"), u"Q1", {.page = 2}))), 0);
  ASSERT_EQ(owner_.AddImage(u"Q1", U(WritePage(Work(u"Q1"), u"Q1", {.page = 3, .client_cancel = true}))), 0);
  // Page 1 was cancelled by name, page 3 by the client_cancel flag written with it; page 2 shows
  // that neither mark spreads.
  EXPECT_TRUE(owner_.FindImage(u"Q1", 1)->IsCancelRequested());
  EXPECT_FALSE(owner_.FindImage(u"Q1", 2)->IsCancelRequested());
  EXPECT_TRUE(owner_.FindImage(u"Q1", 3)->IsCancelRequested());
  // A registered page is marked at once.
  EXPECT_EQ(owner_.CancelPage(u"Q1", u"Q1_1.img"), 0);
  EXPECT_TRUE(owner_.FindImage(u"Q1", 2)->IsCancelRequested());
}

// A product without a registered first page counts as an error retry, so the answer for R1 turns
// from true to false once its page 1 is added without the flag.
TEST_F(ImageOwner, FirstPageErrorRetryAndRemoval) {
  EXPECT_TRUE(owner_.IsFirstPageErrorRetry(u"R1"));
  ASSERT_EQ(owner_.AddImage(u"R1", U(WritePage(Work(u"R1"), u"R1", {.page = 1}))), 0);
  ASSERT_EQ(owner_.AddImage(u"R2", U(WritePage(Work(u"R2"), u"R2", {.page = 1, .error_retry = 1}))), 0);
  EXPECT_FALSE(owner_.IsFirstPageErrorRetry(u"R1"));
  EXPECT_TRUE(owner_.IsFirstPageErrorRetry(u"R2"));
  EXPECT_EQ(owner_.RemoveImagesOfProduct(u"R1"), 0);
  EXPECT_EQ(owner_.CountImages(u"R1"), 0);
  EXPECT_EQ(owner_.CountImages(u"R2"), 1);
  EXPECT_EQ(owner_.ClearImages(), 0);
  EXPECT_EQ(owner_.CountImages(u"R2"), 0);
}

// The index is the number in the file name, not the page number: 0 reads S1_0 and 1 finds
// S1_1_End. The print counts 4 and 6 tell which file was read.
TEST_F(ImageOwner, GetImageFromFolderReadsThePlainOrTheLastPageName) {
  WritePage(Work(u"S1"), u"S1", {.page = 1, .print_count = 4});
  WritePage(Work(u"S1"), u"S1", {.page = 2, .last = true, .print_count = 6});
  CZELPageInfo page;
  EXPECT_TRUE(owner_.GetImageFromFolder(u"S1", 0, &page));
  EXPECT_EQ(page.GetPrintCount(), 4);
  EXPECT_TRUE(owner_.GetImageFromFolder(u"S1", 1, &page));
  EXPECT_EQ(page.GetPrintCount(), 6);
  // No file carries index 2. The call after it names an existing page, so only the null output can
  // be the cause of its refusal.
  EXPECT_FALSE(owner_.GetImageFromFolder(u"S1", 2, &page));
  EXPECT_FALSE(owner_.GetImageFromFolder(u"S1", 0, nullptr));
}

// The total adds up print counts, not files: 2 + 3 for AB and 5 for XAB make 10, and the 7 of
// NOREQ stay out.
TEST_F(ImageOwner, ReceivedPrintsAreCountedOncePerFileOfRequestedProducts) {
  Request(u"AB");
  Request(u"XAB");
  WritePage(Work(u"AB"), u"AB", {.page = 1, .print_count = 2});
  WritePage(Work(u"AB"), u"AB", {.page = 2, .print_count = 3});
  WritePage(Work(u"XAB"), u"XAB", {.page = 1, .print_count = 5});
  WritePage(Work(u"NOREQ"), u"NOREQ", {.page = 1, .print_count = 7});  // not requested
  EXPECT_EQ(owner_.GetTotalReceivedImages(), 10);
  // The same files add nothing the second time; counting them again would give 20.
  EXPECT_EQ(owner_.GetTotalReceivedImages(), 10);
  WritePage(Work(u"AB"), u"AB", {.page = 3, .last = true, .print_count = 1});
  EXPECT_EQ(owner_.GetTotalReceivedImages(), 11);
  // Once reset, every file is counted afresh.
  EXPECT_EQ(owner_.ResetReceivedImages(), 0);
  EXPECT_EQ(owner_.GetTotalReceivedImages(), 11);
}

TEST_F(ImageOwner, RemoveReceivedImagesDropsEveryNameHoldingTheId) {
  Request(u"AB");
  Request(u"XAB");
  Request(u"CD");
  WritePage(Work(u"AB"), u"AB", {.page = 1, .print_count = 2});
  WritePage(Work(u"XAB"), u"XAB", {.page = 1, .print_count = 5});
  WritePage(Work(u"CD"), u"CD", {.page = 1, .print_count = 4});
  EXPECT_EQ(owner_.GetTotalReceivedImages(), 11);
  // "XAB" holds "AB" too: both are dropped from the count.
  EXPECT_EQ(owner_.RemoveReceivedImages(u"AB"), 0);
  // Both products are still requested, so their files go too; otherwise the next total could take
  // them in again as new.
  fs::remove_all(Work(u"AB"));
  fs::remove_all(Work(u"XAB"));
  EXPECT_EQ(owner_.GetTotalReceivedImages(), 4);
}

TEST_F(ImageOwner, RemoveAllImageDataFileDeletesOnlyPageFiles) {
  fs::path info = WritePage(Work(u"T1"), u"T1", {.page = 1});
  printhub_test::WriteProductFile(Work(u"T1"), u"T1");
  fs::create_directories(Work(u"T1") / "sub");
  WritePage(Work(u"T1") / "sub", u"T1", {.page = 2});
  EXPECT_EQ(owner_.RemoveAllImageDataFile(u"T1"), 0);
  EXPECT_FALSE(fs::exists(info));
  EXPECT_FALSE(fs::exists(Work(u"T1") / "T1_0.img"));
  EXPECT_TRUE(fs::exists(Work(u"T1") / "T1.pdct"));
  EXPECT_TRUE(fs::exists(Work(u"T1") / "sub" / "T1_1.imf"));
  EXPECT_EQ(owner_.RemoveAllImageDataFile(u"NOFOLDER"), -1999);
  EXPECT_EQ(owner_.RemoveAllImageDataFile(u""), -1004);
  // ".." would lead from the product's folder to its parent, so it is refused with the code of an
  // empty id, not the -1999 of a missing folder.
  EXPECT_EQ(owner_.RemoveAllImageDataFile(u".."), -1004);
}

}  // namespace
