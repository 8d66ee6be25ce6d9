// The maintenance facade's own answers: printers it does not know, the
// operations it does not serve, the control PC's clock, discovery on a
// control PC that is its own client, and the universal orders' version
// check and abort.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/module_path.h"
#include "common/variant.h"
#include "platform/registry.h"
#include "platform/system_control.h"
#include "printhub/maintenance/maintenance_facade.h"
#include "printhub/tests/helper/test_printer.h"
#include "testsupport/temp_root.h"

namespace {

constexpr std::int32_t kUnknownPrinter = 99;

std::vector<std::uint8_t> Block(CZELVariant& v) {
  const auto* b = static_cast<const std::uint8_t*>(v.GetBlock());
  return std::vector<std::uint8_t>(b, b + v.GetBlockSize());
}

class Facade : public ::testing::Test {
 protected:
  void TearDown() override {
    zel::ReplaceSystemClockSetter(nullptr);
    zel::ReplaceSystemPowerOff(nullptr);
  }
  zel::test::TempRoot root_;
  CMaintenanceFacade facade_;
  PSRequester requester_{0x0A000002};
};

TEST_F(Facade, PrinterWithoutUnit) {
  PSPrinterStatus status{};
  PSFirmwareVersion version{};
  PSMagazineList list{};
  EXPECT_EQ(facade_.PSC_GetPrinterStatus(kUnknownPrinter, &requester_, &status, PS_STATUS_ALL), -8000);
  EXPECT_EQ(facade_.PSC_GetFirmwareVersionInfo(kUnknownPrinter, &requester_, &version), -8000);
  EXPECT_EQ(facade_.PSC_StartCheckup(kUnknownPrinter, &requester_), -1007);
  EXPECT_EQ(facade_.PSC_ExecuteCheckup(kUnknownPrinter, &requester_, 1), -1007);
  EXPECT_EQ(facade_.PSC_TerminateCheckup(kUnknownPrinter, &requester_), -1007);
  EXPECT_EQ(facade_.PSC_StartMaintenance(kUnknownPrinter, &requester_), -1007);
  EXPECT_EQ(facade_.PSC_TerminateMaintenance(kUnknownPrinter, &requester_), -1007);
  EXPECT_EQ(facade_.PSC_GetMagazineList(kUnknownPrinter, &requester_, &list), -1007);
}

TEST_F(Facade, OperationsItDoesNotServe) {
  std::int64_t time = 0;
  EXPECT_EQ(facade_.PSC_GetTime(&time), -1006);
  EXPECT_EQ(facade_.PSC_RebootPrinter(7, &requester_), -1006);
  EXPECT_EQ(facade_.PSC_Unused(0, 0), -1006);
  EXPECT_EQ(facade_.PSC_ReserveSendPrintData(7, &requester_), -1000);
  EXPECT_EQ(facade_.PSC_CompleteSendPrintData(7, &requester_), -1000);
}

TEST_F(Facade, SetTimeSetsTheClockThroughThePlatform) {
  std::vector<std::int64_t> set;
  int answer = 0;
  zel::ReplaceSystemClockSetter([&](std::int64_t s) {
    set.push_back(s);
    return answer;
  });
  const std::int64_t when = 1767225600;  // 2026-01-01
  EXPECT_EQ(facade_.PSC_SetTime(&when), 0);
  answer = EPERM;  // the process lacks the right
  EXPECT_EQ(facade_.PSC_SetTime(&when), -1999);
  const std::int64_t before_1970 = -5;
  EXPECT_EQ(facade_.PSC_SetTime(&before_1970), -1999);
  EXPECT_EQ(set, (std::vector<std::int64_t>{when, when}));
}

TEST_F(Facade, DiscoveryOnTheControlPcItselfSendsNothing) {
  // An installation that is not a control PC gives 127.0.0.1 as its address.
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, kZELInstallerKey), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"InstallOption",
                             zel::RegValue::String(u"1")),
            zel::RegResult::Ok);
  printhub_test::WritePrinterInfo(7);
  PSControlPcRecord info{};
  ASSERT_EQ(facade_.PSC_GetControlPcInfo(&info), 0);
  ASSERT_EQ(info.nIP, 0x7F000001u);
  EXPECT_EQ(facade_.PSC_DiscoveryServer(&requester_), 0);
}

TEST_F(Facade, ControlPcInformationNeedsTheFile) {
  PSControlPcRecord info{};
  EXPECT_EQ(facade_.PSC_GetControlPcInfo(&info), -1002);
  EXPECT_EQ(facade_.PSC_DiscoveryServer(&requester_), -1002);
}

TEST_F(Facade, UniversalOrderOfAnUnsupportedClientCreatesNothing) {
  std::uint8_t record[40] = {};
  const std::int32_t printer = kUnknownPrinter;
  std::memcpy(record + 8, &printer, 4);
  CZELVariant order;
  ASSERT_EQ(order.Set(10001, sizeof record, 1, record), 0);
  std::vector<std::uint8_t> block = Block(order);
  EXPECT_EQ(facade_.PSC_ExecuteUniversalOrder(0x0A000002, 0x40001, 0x20000003, block.data(),
                                              static_cast<std::uint32_t>(block.size())),
            -5011);
  EXPECT_EQ(facade_.PSC_ExecuteUniversalOrder(0x0A000002, 0x40000, 0x20000003, block.data(),
                                              static_cast<std::uint32_t>(block.size())),
            -1007);  // a supported client, but no such printer
}

TEST_F(Facade, AbortChecksItsRecord) {
  CZELVariant wrong;
  std::uint8_t record[40] = {};
  ASSERT_EQ(wrong.Set(10000, sizeof record, 1, record), 0);
  EXPECT_EQ(facade_.AbortMaintenance(1, nullptr), -1004);
  EXPECT_EQ(facade_.AbortMaintenance(1, &wrong), -1004);
  CZELVariant empty;
  EXPECT_EQ(facade_.AbortMaintenance(1, &empty), -1004);
  CZELVariant abort;
  const std::int32_t printer = kUnknownPrinter;
  std::memcpy(record + 8, &printer, 4);
  ASSERT_EQ(abort.Set(10001, sizeof record, 1, record), 0);
  EXPECT_EQ(facade_.AbortMaintenance(1, &abort), -1007);
  EXPECT_EQ(facade_.ExecuteUniversalOrderOnFacade(0x10000001, 1, &wrong), 0);  // not the facade's order
}

}  // namespace
