// StationCore in a host program, as StationAgent links it: every export
// answers before ZEL_ClientInit and after ZEL_ClientRelease as the module
// without members does, and the exports are bound by name and by ordinal.
#include <dlfcn.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/module_loader.h"
#include "station/station_core.h"
#include "station/tests/host_support.h"

namespace {

// One expected answer of one export. The call is stored, not made, so building a list of cases
// runs no export. The same ordinal and name may stand in several rows when different arguments are
// tried, as ordinal 3 does with the tags 1100, 1101 and 1000.
struct ExportCase {
  unsigned ordinal;
  const char* name;
  // Takes no arguments: whatever the export needs is captured or static, and the result comes back
  // as a plain int to compare with the expected value.
  std::function<int()> call;
  int expected;
};

// Handed to ZEL_ClientAddObserver through a cast to void*, so the compiler does not check this
// signature against what the export expects.
int NoticeCallback(std::uint32_t, const void*, void*) { return 0; }
int CompletionCallback(std::uint32_t, const void*, void*) { return 0; }

// One call of every client function, with what a module without members
// answers (-1005 missing member or printer group, -1004 missing output).
std::vector<ExportCase> WithoutMembers(CZELVariant* v) {
  // These locals are static because the cases run after this function has returned: the addresses
  // of the two function objects, the target, the time and the output word must still be valid
  // then. It also lets lambdas with an empty capture list use them.
  static const ZELClientNotifyFunction completion = [](std::uint32_t, const void*) { return 0; };
  static const ZELClientNotifyFunction observer = [](std::uint32_t, const void*) { return 0; };
  static const ZELClientTargetInfo target{0x7F000001u, {1, 2, 3, 4, 5, 6}};
  // Shared by the cases of ordinals 43 and 59 and kept between passes, so a case that checks its
  // value has to set it first.
  static std::uint32_t out = 0xFFFFFFFFu;
  static std::int64_t time = 0;
  // Empties the shared variant and gives it the tag at the moment a case runs, not when the list
  // is built. A later case that passes the plain variant therefore gets it as the previous case
  // left it. The variant must outlive any call of the cases.
  auto tagged = [v](std::uint32_t tag) {
    ZEL_ClientVariantClear(v);
    ZEL_ClientVariantSetTag(v, static_cast<std::int32_t>(tag));
    return v;
  };
  // Most rows expect -1005, but a few exports have an ordinary answer even without members:
  // release and the connection query give 0, and the printer state gives 8. ZEL_ClientInit has no
  // row here, since it is the call that ends the state being tested; the tests that need its name
  // add it themselves.
  return {
      {2, "ZEL_ClientRelease", [] { return ZEL_ClientRelease(); }, 0},
      {3, "ZEL_ClientGetStatus", [=] { return ZEL_ClientGetStatus(1, tagged(1100)); }, -1005},
      {3, "ZEL_ClientGetStatus", [=] { return ZEL_ClientGetStatus(1, tagged(1101)); }, -1005},
      {3, "ZEL_ClientGetStatus", [=] { return ZEL_ClientGetStatus(1, tagged(1000)); }, -1005},
      {4, "ZEL_ClientGetPrinters", [=] { return ZEL_ClientGetPrinters(0, v); }, -1005},
      {5, "ZEL_ClientGetRegisteredPrinters", [=] { return ZEL_ClientGetRegisteredPrinters(0, v); }, -1005},
      {6, "ZEL_ClientRegisterPrinter", [] { return ZEL_ClientRegisterPrinter(1); }, -1005},
      {7, "ZEL_ClientUnregisterPrinter", [] { return ZEL_ClientUnregisterPrinter(1); }, -1005},
      {8, "ZEL_ClientBeginPrint", [] { return ZEL_ClientBeginPrint(1); }, -1005},
      {9, "ZEL_ClientEndPrint", [] { return ZEL_ClientEndPrint(1); }, -1005},
      {10, "ZEL_ClientAddObserver",
       [] { return ZEL_ClientAddObserver(4, reinterpret_cast<void*>(&NoticeCallback), nullptr); }, -1005},
      {11, "ZEL_ClientRemoveObserver", [] { return ZEL_ClientRemoveObserver(4); }, -1005},
      {12, "ZEL_ClientRemoveAllObservers", [] { return ZEL_ClientRemoveAllObservers(); }, -1005},
      {13, "ZEL_ClientOrderMaintenance",
       [=] { return ZEL_ClientOrderMaintenance(1, 2, v, &CompletionCallback, nullptr); }, -1005},
      {13, "ZEL_ClientOrderMaintenance", [=] { return ZEL_ClientOrderMaintenance(1, 2, v, nullptr, nullptr); },
       -1005},
      {14, "ZEL_ClientReplyEvent", [=] { return ZEL_ClientReplyEvent(1, tagged(8001)); }, -1005},
      {32, "ZEL_ClientCtrlPCTime", [] { return ZEL_ClientCtrlPCTime(0x7F000001u, 1, &time); }, -1005},
      {33, "ZEL_ClientLock", [] { return ZEL_ClientLock(1, 1); }, -1005},
      {34, "ZEL_ClientUnlock", [] { return ZEL_ClientUnlock(1, 1); }, -1005},
      {35, "ZEL_ClientStartCtrlPC", [] { return ZEL_ClientStartCtrlPC(&target); }, -1005},
      {36, "ZEL_ClientCheckup", [] { return ZEL_ClientCheckup(1, 0); }, -1005},
      {37, "ZEL_ClientSendProductData", [] { return ZEL_ClientSendProductData(1, 1, u"product.pdct"); }, -1005},
      {38, "ZEL_ClientSendPrintData",
       [] { return ZEL_ClientSendPrintData(1, u"P-1", 1, u"page.imf", 1, u"page.img", 0); }, -1005},
      {39, "ZEL_ClientCtrlPrintStatus", [] { return ZEL_ClientCtrlPrintStatus(1, u"P-1", 0, 0, u"cancel"); }, -1005},
      {40, "ZEL_ClientPrinterRequest", [] { return ZEL_ClientPrinterRequest(1, 0); }, -1005},
      {41, "ZEL_ClientOrderBoostMaintenance", [=] { return ZEL_ClientOrderBoostMaintenance(1, 2, v, &completion); },
       -1005},
      {42, "ZEL_ClientAddBoostObserver", [] { return ZEL_ClientAddBoostObserver(4, &observer); }, -1005},
      {43, "ZEL_ClientSearchPrinterID", [] { return ZEL_ClientSearchPrinterID(0x7F000001u, "QM-8200", &out); },
       -1005},
      {45, "ZEL_ClientSetEventReceiver", [] { return ZEL_ClientSetEventReceiver(1, 1); }, -1005},
      {46, "ZEL_ClientSearchNewPrinter", [=] { return ZEL_ClientSearchNewPrinter(1, v); }, -1005},
      {47, "ZEL_ClientIsConnected", [] { return ZEL_ClientIsConnected(1); }, 0},
      {48, "ZEL_ClientGetSavedPrinters", [=] { return ZEL_ClientGetSavedPrinters(0, v); }, -1005},
      {49, "ZEL_ClientBeginUtilization", [] { return ZEL_ClientBeginUtilization(); }, -1005},
      {50, "ZEL_ClientQuitUtilization", [] { return ZEL_ClientQuitUtilization(); }, -1005},
      {51, "ZEL_ClientGetPrinterState", [] { return ZEL_ClientGetPrinterState(1); }, 8},
      {53, "ZEL_ClientUpdateStatus", [] { return ZEL_ClientUpdateStatus(1); }, -1005},
      {54, "ZEL_ClientGetStatusDirectly", [=] { return ZEL_ClientGetStatusDirectly(1, tagged(1100)); }, -1005},
      {54, "ZEL_ClientGetStatusDirectly", [=] { return ZEL_ClientGetStatusDirectly(1, tagged(1000)); }, -1005},
      {55, "ZEL_ClientConnectPrinter", [] { return ZEL_ClientConnectPrinter(1); }, -1005},
      {56, "ZEL_ClientPrinterRequestEx", [=] { return ZEL_ClientPrinterRequestEx(1, 1, v); }, -1005},
      {57, "ZEL_ClientOrderUniversal",
       [=] { return ZEL_ClientOrderUniversal(1, 0x10000014, v, &CompletionCallback, nullptr); }, -1005},
      {58, "ZEL_ClientOrderBoostUniversal",
       [=] { return ZEL_ClientOrderBoostUniversal(1, 0x10000014, v, &completion); }, -1005},
      {59, "ZEL_ClientGetLocalIP", [] { return ZEL_ClientGetLocalIP(1, nullptr); }, -1004},
      {59, "ZEL_ClientGetLocalIP",
       [] {
         // Folds the return code and the output into one number. The preset makes a missing write
         // visible: if the call returned 0 but left the word alone, the case would yield -1
         // instead of 0. Only a return of 0 together with a written 0 passes.
         out = 0xFFFFFFFFu;
         const int rc = ZEL_ClientGetLocalIP(1, &out);
         return rc != 0 ? rc : static_cast<int>(out);
       },
       0},
      {60, "ZEL_ClientSetLocalIP", [] { return ZEL_ClientSetLocalIP(1, 0x7F000001u); }, -1005},
  };
}

// Runs the whole list against one fresh variant. The text passed in names the phase in a failure
// message, since the same cases run several times in one test.
void ExpectAnswers(const char* when) {
  CZELVariant* v = ZEL_ClientVariantCreate();
  // A fatal assertion in a helper leaves only the helper; the calling test goes on with its next
  // step.
  ASSERT_NE(v, nullptr);
  // A non-fatal check, so one wrong answer does not hide those of the later exports.
  for (const auto& c : WithoutMembers(v)) EXPECT_EQ(c.call(), c.expected) << when << ": " << c.name;
  // Deleted only after the loop, because the cases hold this pointer and use it when called.
  ZEL_ClientVariantDelete(v);
}

TEST(StationCoreHost, EveryExportAnswersWithoutMembersBeforeInitAndAfterRelease) {
  zel::test::StagedRoot root;
  ExpectAnswers("before ZEL_ClientInit");
  // Both calls must succeed, or the next pass would not be testing the state after a release.
  ASSERT_EQ(ZEL_ClientInit(1), 0);
  ASSERT_EQ(ZEL_ClientRelease(), 0);
  ExpectAnswers("after ZEL_ClientRelease");
  // A release without initialisation does nothing.
  EXPECT_EQ(ZEL_ClientRelease(), 0);
  // The repeated release must leave the answers unchanged too, not merely return 0.
  ExpectAnswers("after a second ZEL_ClientRelease");
}

TEST(StationCoreHost, TheCasesCoverEveryClientFunction) {
  CZELVariant* v = ZEL_ClientVariantCreate();
  // A set, so an export with several rows counts once. It starts with the one client function that
  // has no row.
  std::set<std::string> names{"ZEL_ClientInit"};
  for (const auto& c : WithoutMembers(v)) names.insert(c.name);
  // The variant can go before the check because the cases were only read for their names and never
  // called.
  ZEL_ClientVariantDelete(v);
  // The 40 distinct names of the list plus ZEL_ClientInit. A new client function needs both a row
  // in the list and a higher count here.
  EXPECT_EQ(names.size(), 41u);
}

TEST(StationCoreHost, ExportsByNameAndOrdinalAreTheSameFunctions) {
  // Both lookups below go through this one handle, so equal addresses mean the same function in
  // the same module.
  zel::LoadedModule core(zel::test::LibDir() / "libStationCore.so");
  ASSERT_TRUE(core.Loaded()) << zel::LastModuleError();
  CZELVariant* v = ZEL_ClientVariantCreate();
  // Repeated rows from the list stay in here; they are merely looked up again, and the set of
  // ordinals below drops the duplicates.
  std::vector<std::pair<unsigned, std::string>> rows{{1, "ZEL_ClientInit"}};
  for (const auto& c : WithoutMembers(v)) rows.emplace_back(c.ordinal, c.name);
  ZEL_ClientVariantDelete(v);
  // The variant functions have no row in the case list, so their ordinals are written out here.
  // They run from 15 to 31, with 52 apart from the rest.
  const std::vector<std::pair<unsigned, std::string>> variants{
      {15, "ZEL_ClientVariantCreate"},       {16, "ZEL_ClientVariantDelete"},   {17, "ZEL_ClientVariantClone"},
      {18, "ZEL_ClientVariantGetTag"},       {19, "ZEL_ClientVariantGetDataSize"},
      {20, "ZEL_ClientVariantGetDataCount"}, {21, "ZEL_ClientVariantGetData"},  {22, "ZEL_ClientVariantSetTag"},
      {23, "ZEL_ClientVariantSet"},          {24, "ZEL_ClientVariantSetList"},  {25, "ZEL_ClientVariantSetArgs"},
      {26, "ZEL_ClientVariantAdd"},          {27, "ZEL_ClientVariantAddList"},  {28, "ZEL_ClientVariantAddArgs"},
      {29, "ZEL_ClientVariantClear"},        {30, "ZEL_ClientVariantReserve"},  {31, "ZEL_ClientVariantCapacity"},
      {52, "ZEL_ClientVariantCopy"},
  };
  // Names without the ZEL_Client prefix; 44 stands alone and the others run from 61 to 75.
  const std::vector<std::pair<unsigned, std::string>> files{
      {44, "DestroyPage"},     {61, "DestroyProduct"},  {62, "GeneratePageInfoFileName"},
      {63, "GetPageInfo"},     {64, "GetProductInfo"},  {65, "InitPage"},
      {66, "InitProduct"},     {67, "ParsePage"},       {68, "ParseProduct"},
      {69, "ParseProductIDFromPageFileName"},           {70, "SerializePage"},
      {71, "SerializeProduct"}, {72, "SetPageInfo"},    {73, "SetProductInfo"},
      {74, "UtilGetIPAddress"}, {75, "UtilGetTemporaryFolder"},
  };
  rows.insert(rows.end(), variants.begin(), variants.end());
  rows.insert(rows.end(), files.begin(), files.end());
  std::set<unsigned> ordinals;
  for (const auto& [ordinal, name] : rows) {
    void* by_name = zel::GetModuleSymbol(core.Handle(), name.c_str());
    // Needed before the comparison: if both lookups gave null, they would be equal and the row
    // would pass.
    ASSERT_NE(by_name, nullptr) << name;
    EXPECT_EQ(zel::GetModuleSymbolByOrdinal(core.Handle(), ordinal), by_name) << name << " @" << ordinal;
    ordinals.insert(ordinal);
  }
  // Ordinals 1 to 75, each once; nothing else is exported.
  EXPECT_EQ(ordinals.size(), 75u);
  // With 75 distinct values, a smallest of 1 and a largest of 75 leave no room for a gap, so these
  // three checks together prove the full range.
  EXPECT_EQ(*ordinals.begin(), 1u);
  EXPECT_EQ(*ordinals.rbegin(), 75u);
  EXPECT_EQ(zel::GetModuleSymbolByOrdinal(core.Handle(), 76), nullptr);
  // The plain name DestroyPage was found above under ordinal 44; its decorated form must not
  // resolve by name.
  EXPECT_EQ(zel::GetModuleSymbol(core.Handle(), "_DestroyPage@4"), nullptr);
  EXPECT_EQ(zel::GetModuleSymbol(core.Handle(), "StatusCore_GetLocalIP"), nullptr);
  // The decorated names live only in the ordinal table.
  const auto* table =
      static_cast<const zel::OrdinalExport*>(zel::GetModuleSymbol(core.Handle(), zel::kOrdinalTableSymbol));
  ASSERT_NE(table, nullptr);
  bool decorated = false;
  // The table has no stored length: a row with ordinal 0 ends it, and without that row the loop
  // would run past the end.
  for (const auto* row = table; row->ordinal; ++row)
    if (row->ordinal == 44) decorated = std::string(row->name) == "_DestroyPage@4";
  EXPECT_TRUE(decorated);
}

}  // namespace
