// The printer unit's small operations that need no printer: text marks,
// the last printed order, the product-print working copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/page_info.h"
#include "common/product.h"
#include "printhub/unit/magazine_info_manager.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/tests/helper/started_unit.h"
#include "testsupport/temp_root.h"

namespace {

TEST(UnitOperations, TextMarksOfARecord) {
  struct Case {
    const char* text;
    std::uint8_t flag, count;
    bool a, b;
  } cases[] = {
      {"AB1", 1, 3, false, true},     {"x y", 1, 3, true, false},  {"%1", 1, 2, true, true},
      {"1 ", 0, 2, false, false},     // no marks without the flag
      {"AB 1", 1, 2, false, false},   // only the counted characters
      {"&'()", 1, 4, false, false},   // past '%'
  };
  CPrinterUnitCtrl unit;
  for (const auto& c : cases) {
    std::uint8_t record[128] = {};
    record[54] = c.flag;
    record[55] = c.count;
    std::memcpy(record + 56, c.text, std::strlen(c.text));
    bool a = true, b = true;
    EXPECT_EQ(unit.ScanPrintTextMarks(record, &a, &b), 0);
    EXPECT_EQ(a, c.a) << c.text;
    EXPECT_EQ(b, c.b) << c.text;
  }
  // At most 50 characters are read, whatever the count says.
  std::uint8_t record[128] = {};
  record[54] = 1;
  record[55] = 60;
  std::memset(record + 56, 'A', 50);
  record[56 + 50] = '1';
  bool a = false, b = false;
  unit.ScanPrintTextMarks(record, &a, &b);
  EXPECT_FALSE(b);
}

TEST(UnitOperations, OrdersPagesAndFlags) {
  CPrinterUnitCtrl unit;
  EXPECT_FALSE(unit.IsWorkStarted());  // off line
  unit.SetPrintedByOrderID(12);
  EXPECT_TRUE(unit.IsPrintedByOrderID(12));
  EXPECT_FALSE(unit.IsPrintedByOrderID(13));
  unit.IncrementSentPageCount();
  unit.IncrementSentPageCount();
  unit.IncrementPrintedPageCount();
  EXPECT_EQ(unit.GetSentPageCount(), 2);
  EXPECT_EQ(unit.GetPrintedPageCount(), 1);
  unit.ResetSentPageCount();
  EXPECT_EQ(unit.GetSentPageCount(), 0);
  std::uint8_t panel[CPrinterUnitCtrl::kPanelMediaBlockSize];
  std::memset(panel, 0x55, sizeof panel);
  unit.GetPanelMediaInfo(panel);
  std::int32_t first = 0;
  std::memcpy(&first, panel, 4);
  EXPECT_EQ(first, -2);  // no panel media known yet
  EXPECT_EQ(panel[159], 0);
}

TEST(UnitOperations, ProductPrintWorkingCopies) {
  zel::test::TempRoot root;
  CPrinterUnitCtrl unit;
  CZELProduct product(false);
  ASSERT_EQ(product.SetProductID(u"P-1"), 0);
  CZELPageInfo page;
  page.SetRotateAngle(90);
  std::uint8_t block[48];
  std::memset(block, 7, sizeof block);
  EXPECT_FALSE(unit.SaveProductPrintInfo(nullptr, &page, block, 1));
  ASSERT_TRUE(unit.SaveProductPrintInfo(&product, &page, block, 1));
  product.SetProductID(u"P-2");  // the copy stays as it was
  CZELProduct* kept_product = nullptr;
  CZELPageInfo* kept_page = nullptr;
  std::uint8_t kept_block[48] = {};
  std::uint8_t flag = 0;
  unit.LoadProductPrintInfo(&kept_product, &kept_page, kept_block, &flag);
  ASSERT_NE(kept_product, nullptr);
  ASSERT_NE(kept_page, nullptr);
  EXPECT_EQ(kept_product->GetProductID(), u"P-1");
  EXPECT_EQ(kept_page->GetRotateAngle(), 90);
  EXPECT_EQ(kept_block[47], 7);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(unit.Terminate(), 0);  // frees the copies
  unit.LoadProductPrintInfo(&kept_product, &kept_page, nullptr, nullptr);
  EXPECT_EQ(kept_product, nullptr);
  EXPECT_EQ(kept_page, nullptr);
}

}  // namespace

namespace {

// The magazine entry of a source and ID in the unit's list.
SZELMagazineInfo Magazine(CPrinterUnitCtrl& unit, std::int32_t source, std::int32_t id) {
  PSMagazineList list{};
  EXPECT_EQ(unit.GetMagazineList(&list), 0);
  for (const auto& e : list.entries) {
    SZELMagazineInfo m{};
    std::memcpy(&m, &e, sizeof m);
    if (m.PaperSource == source && m.eID == id) return m;
  }
  ADD_FAILURE() << "no magazine " << id;
  return {};
}

class UnitCounters : public printhub_test::StatusMonitorUnit {};

// The emulator's upper roll holds Glossy paper, whose cut-count ratio is
// 100 in the shipped media property file.
TEST_F(UnitCounters, CheckupAndPrintedPagesTakePaperFromTheLoadedMagazine) {
  PSPaperSourceEntry source{};
  ASSERT_TRUE(printhub_test::WaitFor([&] {
    Status();  // the unit's record takes the polled paper sources
    return unit_.GetPaperSourceInfo(0, &source) == 0 && source.byAvailability == 2;
  }));
  ASSERT_EQ(source.byAvailability, 2) << "a magazine is loaded";
  const std::int32_t id = source.magazine.nMagazineID;
  EXPECT_EQ(unit_.GetCutCountRatio(0), 100);
  EXPECT_EQ(unit_.GetCutCountRatio(2), 0);

  const SZELMagazineInfo before = Magazine(unit_, 0, id);
  unit_.SubtractPaperRemainDuringCheckup();
  EXPECT_EQ(Magazine(unit_, 0, id).PaperRemain, before.PaperRemain - 120);

  SZELOperationInfo counts_before{};
  ASSERT_EQ(unit_.GetOperationInfoManager()->GetOperationInfo(&counts_before), 0);
  ASSERT_EQ(unit_.UpdateCounterPerPage(0, id, 1000), 0);
  const SZELMagazineInfo after = Magazine(unit_, 0, id);
  EXPECT_LT(after.PaperRemain, before.PaperRemain - 120 - 1000 + 1);  // the page and its margin
  EXPECT_EQ(after.UsedPaperLength, before.UsedPaperLength + 100);
  SZELOperationInfo counts{};
  ASSERT_EQ(unit_.GetOperationInfoManager()->GetOperationInfo(&counts), 0);
  EXPECT_EQ(counts.UpperRollUsedPaperLength, counts_before.UpperRollUsedPaperLength + 100);
}

}  // namespace
