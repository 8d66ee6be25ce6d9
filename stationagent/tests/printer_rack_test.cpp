// The printer rack: entries by printer ID, objects made on the first lookup
// by ID, lookups by index that never make one, and the order of entries.
#include "stationagent/printer_rack.h"

#include <gtest/gtest.h>

#include "stationagent/cps_printer.h"
#include "stationagent/tests/fake_client_module.h"
#include "testsupport/temp_root.h"

namespace {

class PrinterRack : public ::testing::Test {
 protected:
  void SetUp() override { fakecore::Reset(); }
  zel::test::TempRoot root_;
  CZELCPSPrinterRack rack_;
};

TEST_F(PrinterRack, LookupByIndexGivesObjectsOnlyAfterTheirLookupByID) {
  rack_.AddPrinter(7);
  rack_.AddPrinter(9);
  ASSERT_EQ(rack_.GetPrinterCount(), 2);
  EXPECT_EQ(rack_.GetCPSPrinterByIndex(0), nullptr);
  CZELCPSPrinter* seven = rack_.GetCPSPrinter(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->PrinterID(), 7u);
  EXPECT_EQ(rack_.GetCPSPrinterByIndex(0), seven);
  EXPECT_EQ(rack_.GetCPSPrinter(7), seven) << "later lookups give the same object";
  EXPECT_EQ(rack_.GetCPSPrinterByIndex(1), nullptr);
}

TEST_F(PrinterRack, IndexOutsideTheListGivesNothing) {
  rack_.AddPrinter(1);
  rack_.AddPrinter(2);
  ASSERT_NE(rack_.GetCPSPrinter(2), nullptr);
  for (int index : {-1, 2, 100}) EXPECT_EQ(rack_.GetCPSPrinterByIndex(index), nullptr) << index;
  EXPECT_EQ(rack_.GetCPSPrinterByIndex(1), rack_.GetCPSPrinter(2));
}

TEST_F(PrinterRack, AddingAnIDTwiceKeepsOneEntry) {
  rack_.AddPrinter(5);
  CZELCPSPrinter* first = rack_.GetCPSPrinter(5);
  EXPECT_EQ(rack_.AddPrinter(5), 0);
  EXPECT_EQ(rack_.GetPrinterCount(), 1);
  EXPECT_EQ(rack_.GetCPSPrinter(5), first);
}

TEST_F(PrinterRack, AnUnknownIDGivesNothingAndAddsNoEntry) {
  EXPECT_EQ(rack_.GetCPSPrinter(42), nullptr);
  EXPECT_EQ(rack_.GetPrinterCount(), 0);
}

TEST_F(PrinterRack, SortComparesIDsAsUnsignedValues) {
  const std::uint32_t high = 0x80000001u;
  for (std::uint32_t id : {1u, high, 5u}) {
    rack_.AddPrinter(id);
    ASSERT_NE(rack_.GetCPSPrinter(id), nullptr);
  }
  struct Case {
    bool descending;
    std::uint32_t order[3];
  };
  for (const Case& c : {Case{true, {high, 5u, 1u}}, Case{false, {1u, 5u, high}}}) {
    EXPECT_EQ(rack_.SortPrinters(c.descending), 0);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(rack_.GetCPSPrinterByIndex(i)->PrinterID(), c.order[i]) << c.descending << " at " << i;
  }
}

// Counts the printer objects alive.
int g_alive = 0;
class CountedPrinter : public CZELCPSPrinter {
 public:
  explicit CountedPrinter(std::uint32_t id) : CZELCPSPrinter(id) { ++g_alive; }
  ~CountedPrinter() override { --g_alive; }
};
class CountingRack : public CZELCPSPrinterRack {
 protected:
  CZELCPrinterBase* CreatePrinter(std::uint32_t id) override { return new CountedPrinter(id); }
};

TEST(PrinterRackLife, DeletingTheRackDeletesEachObjectOnce) {
  zel::test::TempRoot root;
  {
    CountingRack rack;
    for (std::uint32_t id : {3u, 4u, 8u}) rack.AddPrinter(id);
    ASSERT_NE(rack.GetCPSPrinter(3), nullptr);
    ASSERT_NE(rack.GetCPSPrinter(8), nullptr);
    EXPECT_EQ(g_alive, 2);
  }
  EXPECT_EQ(g_alive, 0);
}

}  // namespace
