// The printer group: printers known, registered and saved, the printer
// list file it keeps, utilization periods that defer removals, and the
// lists and searches clients ask for.
#include "station/status_printer_group.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_utility.h"
#include "common/variant.h"
#include "station/client_types.h"
#include "station/status_printer_manager.h"
#include "station/status_save_file.h"
#include "station/tests/status_test_records.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using namespace statustest;

namespace {

// Runs a printer group on a list file in a temporary folder, with no client behind it to reach a
// control PC. A test builds a group on that path, feeds it status records, then registers,
// unregisters and queries, and compares the lists the group returns with the IDs read straight
// from the file. Building a second group on the same path shows what survives a restart. The
// connection table is cleared through a static call and belongs to no single group, so the fixture
// empties it before each test.
class PrinterGroup : public ::testing::Test {
 protected:
  void SetUp() override { CZELStatusPrinterManager::ClearConnectionTable(); }
  std::u16string Path() const { return (root_.path() / "Operator" / "PrinterList.ini").u16string(); }
  std::unique_ptr<CZELStatusPrinterManagerGroup> Group() {
    auto g = std::make_unique<CZELStatusPrinterManagerGroup>(Path());
    EXPECT_EQ(g->Init(), 0);
    return g;
  }
  // Printer IDs of a list kind.
  static std::vector<std::int32_t> Ids(CZELStatusPrinterManagerGroup& g, int kind, std::uint32_t control_pc = 0) {
    CZELVariant out;
    EXPECT_EQ(g.GetPrinters(&out, control_pc, kind), 0);
    std::vector<std::int32_t> ids;
    if (out.GetDataCount() > 0) {
      EXPECT_EQ(out.GetTag(), ZELTag_PrinterStatus_PrinterInfo);
    }
    for (int i = 0; i < out.GetDataCount(); ++i)
      ids.push_back(Get<std::int32_t>(out.GetData(), static_cast<std::size_t>(i) * 608));
    return ids;
  }
  // Printer IDs in the printer list file.
  std::vector<std::int32_t> Saved() {
    CZELStatusSerializationWin file(Path().c_str());
    CZELVariant v;
    EXPECT_EQ(file.Load(&v), 0);
    std::vector<std::int32_t> ids;
    for (int i = 0; i < v.GetDataCount(); ++i) ids.push_back(Get<std::int32_t>(v.GetData(), static_cast<std::size_t>(i) * 496));
    return ids;
  }
  // The name ends in the last digit of the ID, so printer 2 is "Printer 2"; the searches below
  // rely on that.
  static void Create(CZELStatusPrinterManagerGroup& g, const std::vector<std::int32_t>& ids,
                     std::uint32_t control_pc = 0x0A000001, bool has_pc = false) {
    CZELVariant v;
    for (std::int32_t id : ids) {
      const Record r = StatusRecord(id, 0x10, control_pc, has_pc, u"Printer " + std::u16string(1, u'0' + id % 10));
      ASSERT_EQ(v.Add(ZELTag_PrinterStatus_ALL, 2992, 1, r.data()), 0);
    }
    ASSERT_EQ(g.CreatePrinters(&v), 0);
  }
  fs::file_time_type Stamp() { return fs::last_write_time(fs::path(Path())); }

  zel::test::TempRoot root_;
};

using IdList = std::vector<std::int32_t>;

TEST_F(PrinterGroup, StartsEmptyWithoutAListAndWithEveryListedPrinterOtherwise) {
  {
    auto g = Group();
    EXPECT_EQ(Ids(*g, 0), IdList{});
    // Created as 4 then 2, the printers are listed by ID, while the file keeps the order in which
    // they were registered.
    Create(*g, {4, 2}, 0x7F000001, true);
    EXPECT_EQ(Ids(*g, 0), (IdList{2, 4}));
    EXPECT_EQ(Ids(*g, 3), (IdList{2, 4}));
    ASSERT_EQ(g->RegisterPrinter(4), 0);
    ASSERT_EQ(g->RegisterPrinter(2), 0);
    EXPECT_EQ(Saved(), (IdList{4, 2}));
  }
  // The first group is gone by now, so what this one lists was read from the file.
  auto g = Group();
  for (int kind : {0, 1, 2}) EXPECT_EQ(Ids(*g, kind), (IdList{2, 4})) << kind;
  EXPECT_EQ(Ids(*g, 3), IdList{});
  auto m = g->FindRegisteredPrinter(2);
  ASSERT_TRUE(m);
  // A printer with a control PC is checked for reachability; the check has
  // no client to ask here.
  EXPECT_FALSE(m->GetReachable());
}

TEST_F(PrinterGroup, RegisteringAppendsOnceAndUnregisteringRewritesTheList) {
  auto g = Group();
  // A printer must be created before it can be registered; an unknown ID is refused.
  EXPECT_EQ(g->RegisterPrinter(7), -4003);
  Create(*g, {1, 2, 3});
  for (int id : {1, 2, 3}) ASSERT_EQ(g->RegisterPrinter(id), 0);
  EXPECT_EQ(Saved(), (IdList{1, 2, 3}));
  // Comparing the bytes shows that registering a second time neither adds a section nor changes
  // the count.
  const std::string before = zel::test::ReadFile(fs::path(Path()));
  ASSERT_EQ(g->RegisterPrinter(2), 0);
  EXPECT_EQ(zel::test::ReadFile(fs::path(Path())), before);
  // Without a control PC a printer counts as reachable.
  EXPECT_TRUE(g->FindPrinter(2)->GetReachable());

  auto held = g->FindPrinter(2);
  ASSERT_EQ(g->UnregisterPrinter(2), 0);
  EXPECT_EQ(Saved(), (IdList{1, 3}));
  EXPECT_EQ(Ids(*g, 0), (IdList{1, 3}));
  EXPECT_FALSE(g->FindPrinter(2));
  // The manager a caller still holds stays usable.
  EXPECT_EQ(held->GetPrinterID(), 2);
}

TEST_F(PrinterGroup, UtilizationPeriodsDeferRemovals) {
  auto g = Group();
  Create(*g, {1, 2});
  ASSERT_EQ(g->RegisterPrinter(1), 0);
  ASSERT_EQ(g->RegisterPrinter(2), 0);
  // Periods nest: with two begun, a removal waits for the second end.
  ASSERT_EQ(g->BeginUtilization(), 0);
  ASSERT_EQ(g->BeginUtilization(), 0);
  // Printer 2 leaves the saved list at once but stays known and registered, and its section stays
  // in the file until the last period ends.
  ASSERT_EQ(g->UnregisterPrinter(2), 0);
  EXPECT_EQ(Ids(*g, 1), (IdList{1, 2}));
  EXPECT_EQ(Ids(*g, 2), (IdList{1}));
  EXPECT_EQ(Saved(), (IdList{1, 2}));
  ASSERT_EQ(g->QuitUtilization(), 0);
  EXPECT_EQ(Ids(*g, 0), (IdList{1, 2}));
  ASSERT_EQ(g->QuitUtilization(), 0);
  EXPECT_EQ(Ids(*g, 0), (IdList{1}));
  EXPECT_EQ(Ids(*g, 1), (IdList{1}));
  EXPECT_EQ(Saved(), (IdList{1}));

  // Registering a pending printer again keeps it; a period ended once too
  // often still removes the pending ones.
  Create(*g, {5});
  ASSERT_EQ(g->RegisterPrinter(5), 0);
  ASSERT_EQ(g->BeginUtilization(), 0);
  ASSERT_EQ(g->UnregisterPrinter(5), 0);
  // Registering again cancels the pending removal, so the end of the period leaves printer 5 in
  // place.
  ASSERT_EQ(g->RegisterPrinter(5), 0);
  ASSERT_EQ(g->QuitUtilization(), 0);
  EXPECT_EQ(Ids(*g, 2), (IdList{1, 5}));
  ASSERT_EQ(g->UnregisterPrinter(1), 0);
  // No period is open here. The extra end still answers 0, and unregistering printer 5 afterwards
  // takes effect at once.
  ASSERT_EQ(g->QuitUtilization(), 0);
  ASSERT_EQ(g->UnregisterPrinter(5), 0);
  EXPECT_EQ(Ids(*g, 0), IdList{});
  EXPECT_EQ(Saved(), IdList{});
}

TEST_F(PrinterGroup, AListEqualToTheLastSaveIsNotWrittenAgain) {
  auto g = Group();
  Create(*g, {1});
  ASSERT_EQ(g->RegisterPrinter(1), 0);
  const auto stamp = Stamp();
  const std::string before = zel::test::ReadFile(fs::path(Path()));
  // With the time set back an hour, even a rewrite with the same bytes would show as a newer time.
  fs::last_write_time(fs::path(Path()), stamp - std::chrono::hours(1));
  ASSERT_EQ(g->BeginUtilization(), 0);
  ASSERT_EQ(g->QuitUtilization(), 0);
  EXPECT_EQ(Stamp(), stamp - std::chrono::hours(1));
  g.reset();  // its stop saves as well
  EXPECT_EQ(Stamp(), stamp - std::chrono::hours(1));
  EXPECT_EQ(zel::test::ReadFile(fs::path(Path())), before);
}

TEST_F(PrinterGroup, AnUnreadableListIsKeptAsideAndTheGroupStartsEmpty) {
  {
    auto g = Group();
    Create(*g, {1, 2});
    ASSERT_EQ(g->RegisterPrinter(1), 0);
    ASSERT_EQ(g->RegisterPrinter(2), 0);
  }
  const std::string held = zel::test::ReadFile(fs::path(Path()));
  CZELFileUtility f(Path().c_str(), ZEL_FILE_READWRITEMODE, ZEL_FILE_OPTION_NONE);
  // A null value removes the key. The count still says 2, but section 2 has no printer ID, which
  // makes the whole list unreadable.
  ASSERT_EQ(f.WriteString(u"2", u"PrinterID", nullptr), 0);
  const std::string broken = zel::test::ReadFile(fs::path(Path()));
  auto g = Group();
  EXPECT_EQ(Ids(*g, 0), IdList{});
  std::vector<fs::path> aside;
  // The dot at the end of the prefix keeps the list file itself out of the match.
  for (const auto& e : fs::directory_iterator(fs::path(Path()).parent_path()))
    if (e.path().filename().string().rfind("PrinterList.ini.", 0) == 0) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(zel::test::ReadFile(aside[0]), broken);
  Create(*g, {3});
  ASSERT_EQ(g->RegisterPrinter(3), 0);
  // The new list holds printer 3 alone; nothing is merged in from the list set aside.
  EXPECT_EQ(Saved(), IdList{3});
  EXPECT_NE(held, broken);
}

TEST_F(PrinterGroup, ListsAndSearches) {
  auto g = Group();
  Create(*g, {1, 2}, 0x0A000001);
  Create(*g, {3}, 0x0A000002);
  for (int id : {1, 2, 3}) ASSERT_EQ(g->RegisterPrinter(id), 0);
  CZELVariant out;
  // Kinds run from 0 to 3, so 4 is refused.
  EXPECT_EQ(g->GetPrinters(&out, 0, 4), -1007);
  EXPECT_EQ(Ids(*g, 0, 0x0A000002), IdList{3});
  EXPECT_EQ(Ids(*g, 0, 0x0A000009), IdList{});
  struct Case {
    std::uint32_t control_pc;
    const char16_t* name;
    int rc;
    std::uint32_t id;
  };
  // An empty or null name gives the control PC's first printer: 1 out of 1 and 2. Otherwise the
  // name must match in case and belong to that control PC, so "Printer 2" is not found at the
  // second one. On failure the ID stays 0.
  const Case cases[] = {
      {0x0A000001, u"", 0, 1},        {0x0A000001, u"Printer 2", 0, 2}, {0x0A000001, u"printer 2", -4003, 0},
      {0x0A000002, u"Printer 2", -4003, 0}, {0x0A000002, nullptr, 0, 3}, {0x0A000009, u"", -4003, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t id = 0;
    EXPECT_EQ(g->SearchPrinterID(c.control_pc, c.name, &id), c.rc);
    EXPECT_EQ(id, c.id);
  }
  EXPECT_EQ(g->SearchPrinterID(0x0A000001, u"", nullptr), -1004);
}

TEST_F(PrinterGroup, CreatingAgainRefreshesUnlessThisPcIsRegisteredThere) {
  auto g = Group();
  Create(*g, {1, 2, 3});
  EXPECT_EQ(Ids(*g, 0), (IdList{1, 2, 3}));
  CZELVariant bad;
  // Data under another tag is refused, while a variant with nothing in it is accepted as no work
  // to do.
  ASSERT_EQ(bad.Set(ZELTag_PrinterStatus_State, 4, 1, "abcd"), 0);
  EXPECT_EQ(g->CreatePrinters(&bad), -1007);
  CZELVariant empty;
  EXPECT_EQ(g->CreatePrinters(&empty), 0);
  // With a local address in its creation record.
  Record r = StatusRecord(1, 0x10, 0x0A000001, false, u"Renamed");
  // A creation record is the 2992-byte status record with four more bytes at its end for the local
  // address.
  r.resize(2996);
  Put<std::uint32_t>(r.data(), 2992, 0x0A0000FE);
  CZELVariant creation;
  ASSERT_EQ(creation.Set(ZELTag_StatusModule_PrinterCreationInfo, 2996, 1, r.data()), 0);
  ASSERT_EQ(g->CreatePrinters(&creation), 0);
  EXPECT_EQ(g->FindPrinter(1)->GetLocalIP(), 0x0A0000FEu);
  std::uint32_t id = 0;
  ASSERT_EQ(g->RegisterPrinter(1), 0);
  // Finding the printer under its new name shows that the existing entry was refreshed.
  EXPECT_EQ(g->SearchPrinterID(0x0A000001, u"Renamed", &id), 0);
  EXPECT_EQ(id, 1u);
}

}  // namespace
