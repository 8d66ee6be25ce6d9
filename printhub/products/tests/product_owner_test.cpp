// The product owner: orders made from their product files in the work
// folder, the long-print decision, and removal with the work folder.
#include "printhub/products/product_owner.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "common/file_utility.h"
#include "common/tests/end_wait.h"
#include "platform/text.h"
#include "printhub/products/product.h"
#include "printhub/tests/helper/test_printer.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using printhub_test::DataFolder;
using printhub_test::WriteProductFile;

namespace {

class ProductOwner : public ::testing::Test {
 protected:
  fs::path Work(const std::u16string& id) { return DataFolder(3) / zel::ToUtf8(id); }

  zel::test::TempRoot root_;
  CProductOwner& owner_ = CProductOwner::get();
};

TEST_F(ProductOwner, LongPrintDecisionFollowsThePaperLength) {
  struct Case {
    int height, resolution, mode;
    bool speed_up, long_print;
  } cases[] = {
      {14400, 1200, 1, false, false},  // 3048
      {14410, 1200, 1, false, false},  // 3050.2
      {14412, 1200, 1, false, true},   // 3050.54 rounds to 3051
      {21590, 1200, 0, false, false},  // 4570
      {21595, 1200, 0, false, true},   // 4571
      {21595, 1200, 0, true, false},   // sped up: never
      {6480, 0, 0, false, true},       // resolution 0 counts as 360: 4572
      {6477, 0, 0, false, false},      // 4569.9 rounds to 4570
  };
  int n = 0;
  for (const auto& c : cases) {
    std::u16string id = u"L" + zel::ToUtf16(std::to_string(n++));
    WriteProductFile(Work(id), id, 1, c.height, c.resolution);
    ASSERT_EQ(owner_.AddProduct(id.c_str(), c.mode, c.speed_up), 0);
    CProduct* p = owner_.FindProduct(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->IsLongPrint(), c.long_print) << c.height << "@" << c.resolution << " mode " << c.mode;
    EXPECT_EQ(p->GetStatus(), CProduct::kWaiting);
  }
}

TEST_F(ProductOwner, SecondAddOfARegisteredIdIsRefusedAndKeepsTheFirst) {
  WriteProductFile(Work(u"A1"), u"A1");
  ASSERT_EQ(owner_.AddProduct(u"A1", 0, false), 0);
  CProduct* first = owner_.FindProduct(u"A1");
  first->SetStatus(CProduct::kPrinting);
  EXPECT_EQ(owner_.AddProduct(u"A1", 0, false), -1004);
  EXPECT_EQ(owner_.FindProduct(u"A1"), first);
  EXPECT_EQ(first->GetStatus(), CProduct::kPrinting);
}

TEST_F(ProductOwner, RefusedAddsRegisterNothing) {
  // A file that names another product.
  WriteProductFile(Work(u"B1"), u"B2");
  fs::rename(Work(u"B1") / "B2.pdct", Work(u"B1") / "B1.pdct");
  EXPECT_EQ(owner_.AddProduct(u"B1", 0, false), -1004);
  EXPECT_EQ(owner_.FindProduct(u"B1"), nullptr);
  // IDs that would name another folder.
  for (const char16_t* id : {u"..", u"a/b", u"", u"x.y"}) EXPECT_EQ(owner_.AddProduct(id, 0, false), -1004);
  EXPECT_EQ(owner_.AddProduct(nullptr, 0, false), -1004);
  EXPECT_TRUE(fs::exists(Work(u"B1") / "B1.pdct"));
}

TEST_F(ProductOwner, MissingProductFileIsAReadError) {
  fs::create_directories(Work(u"C1"));
  // The reader gives up on the missing file after a fifth of a second, not
  // the five seconds it waits for a file still being written.
  ShortEndWait short_wait;
  EXPECT_EQ(owner_.AddProduct(u"C1", 0, false), -1002);
  EXPECT_EQ(owner_.FindProduct(u"C1"), nullptr);
}

TEST_F(ProductOwner, RemoveTakesTheWorkFolderWithIt) {
  WriteProductFile(Work(u"D1"), u"D1");
  printhub_test::WritePage(Work(u"D1"), u"D1", {});
  WriteProductFile(Work(u"D2"), u"D2");
  ASSERT_EQ(owner_.AddProduct(u"D1", 0, false), 0);
  ASSERT_EQ(owner_.AddProduct(u"D2", 0, false), 0);
  EXPECT_EQ(owner_.RemoveProduct(u"D1"), 0);
  EXPECT_FALSE(fs::exists(Work(u"D1")));
  EXPECT_EQ(owner_.FindProduct(u"D1"), nullptr);
  EXPECT_TRUE(fs::exists(Work(u"D2")));
  EXPECT_TRUE(fs::exists(DataFolder(3)));
  EXPECT_EQ(owner_.RemoveProduct(u"D1"), -8008);
  EXPECT_EQ(owner_.RemoveProductBody(u"nobody"), -8008);
  EXPECT_EQ(owner_.RemoveAllProducts(), 0);
  EXPECT_FALSE(fs::exists(Work(u"D2")));
  EXPECT_EQ(owner_.FindProduct(u"D2"), nullptr);
  EXPECT_EQ(owner_.FindProduct(static_cast<const char16_t*>(nullptr)), nullptr);
}

// Sets the product file's completion mark (written as a plain key: the
// close-after flag would mark the file finished).
void MarkFinished(const fs::path& file, bool finished) {
  CZELFileUtility f;
  ASSERT_EQ(f.ZEL_SetFilePath(zel::ToUtf16(file.string()).c_str(), ZEL_FILE_READWRITEMODE, 0), 0);
  ASSERT_EQ(f.WriteBool(u"FileInfo", u"End", finished, 0), 0);
}

TEST_F(ProductOwner, AnUnfinishedProductFileHoldsUpNoOtherOrder) {
  const fs::path unfinished = WriteProductFile(Work(u"E1"), u"E1");
  MarkFinished(unfinished, false);
  WriteProductFile(Work(u"E2"), u"E2");
  // Seen when the waiting reader opens the file.
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, unfinished.c_str(), IN_OPEN), 0);

  auto waiting = std::async(std::launch::async, [&] { return owner_.AddProduct(u"E1", 0, false); });
  pollfd pfd{watch, POLLIN, 0};
  ASSERT_EQ(poll(&pfd, 1, 30000), 1);  // the reader waits for the mark
  close(watch);
  // Another order is registered and found while the first file is unfinished.
  EXPECT_EQ(owner_.AddProduct(u"E2", 0, false), 0);
  EXPECT_NE(owner_.FindProduct(u"E2"), nullptr);
  EXPECT_EQ(owner_.FindProduct(u"E1"), nullptr);
  EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  MarkFinished(unfinished, true);
  EXPECT_EQ(waiting.get(), 0);
  EXPECT_NE(owner_.FindProduct(u"E1"), nullptr);
  EXPECT_EQ(owner_.RemoveAllProducts(), 0);
}

}  // namespace
