#pragma once
// An operator PC's maintenance session over RPC against the emulator: the
// checkup, then the session's orders and their completion notices.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>

#include "common/maintenance_parser.h"
#include "common/variant.h"
#include "link/standin/recording_com_server.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/tests/helper/checkup.h"
#include "printhub/tests/helper/rpc_print_server.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"

namespace printhub_test {

class MaintenanceSession : public RpcPrintServer {
 protected:
  explicit MaintenanceSession(int clock_speed) : RpcPrintServer(clock_speed) {}

  // The status thread's round in a session: a quarter of the one second
  // the tests' printer timings are given against (Rounds). A poll takes a
  // few milliseconds.
  static constexpr int kRoundMs = 250;
  // A time given against one-second status rounds, for the session's
  // rounds: it spans as many of them.
  static constexpr std::uint32_t Rounds(std::uint32_t at_one_second_rounds) {
    return static_cast<std::uint32_t>(at_one_second_rounds * kRoundMs / 1000);
  }
  static std::chrono::milliseconds RoundsMs(std::uint32_t at_one_second_rounds) {
    return std::chrono::milliseconds(Rounds(at_one_second_rounds));
  }

  // The checkup, then the client's maintenance session, where the orders
  // run. The status thread polls every round (kRoundMs); the machine
  // control's waits on the printer run at the session's clock speed.
  void StartUp() {
    linkhost_standin::Recorder::RegisterTerminal(requester_.nClientIP);
    QuickPrinterStartUp();
    ASSERT_EQ(ZEL_PS_StartCheckup(kPrinter, &requester_), 0);
    ASSERT_EQ(ZEL_PS_ExecuteCheckup(kPrinter, &requester_, 0), 0);
    ASSERT_TRUE(WaitMaintenanceNotice(requester_.nClientIP, 0, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return Status().nInnerState == 0; }, std::chrono::seconds(60)));
    ASSERT_EQ(ZEL_PS_TerminateCheckup(kPrinter, &requester_), 0);
    ASSERT_EQ(ZEL_PS_StartMaintenance(kPrinter, &requester_), 0);
    ASSERT_NE(Unit(), nullptr);
    // The session's rounds leave out the printer's settings and options:
    // one full poll first, so that the status holds them (the sorter).
    ASSERT_EQ(Unit()->GetStatusMonitor()->PollPrinterStatus(CStatusMonitor::kAskStatus | CStatusMonitor::kAskInk |
                                                            CStatusMonitor::kAskPaper |
                                                            CStatusMonitor::kAskSettings),
              0);
    Unit()->GetStatusMonitor()->SetPollPeriod(std::chrono::milliseconds(kRoundMs));
    Unit()->GetStatusMonitor()->SetInterval(CStatusMonitor::kPrintInterval);
    ASSERT_NE(Unit()->GetMachineCtrl(), nullptr);
    Unit()->GetMachineCtrl()->SetWaitClock(ScaledWaitClock::ForSpeed(ClockSpeed()));
    seen_ = MaintenanceNotices(requester_.nClientIP).size();
  }

  std::int32_t Send(std::int32_t id, const CZELVariant* param) {
    CZELVariant order;
    EXPECT_EQ(CZELMaintenanceParser().BuildRequestInfo(kPrinter, id, 0, const_cast<CZELVariant*>(param), &order), 0);
    return ZEL_PS_ExecuteMaintenance(&requester_, static_cast<const std::uint8_t*>(order.GetBlock()),
                                     static_cast<std::uint32_t>(order.GetBlockSize()));
  }
  std::int32_t Send(std::int32_t id, const CZELVariant& param) { return Send(id, &param); }
  std::int32_t Order(std::int32_t id, const CZELVariant& param, MaintenanceNotice* out) {
    return Order(id, &param, out);
  }
  // The next notice; false when none came in time.
  bool Next(MaintenanceNotice* out, std::chrono::seconds limit = std::chrono::seconds(60)) {
    if (!WaitMaintenanceNotice(requester_.nClientIP, seen_, out, limit)) return false;
    ++seen_;
    return true;
  }
  // An order and its notice.
  std::int32_t Order(std::int32_t id, const CZELVariant* param, MaintenanceNotice* out) {
    const std::int32_t rc = Send(id, param);
    EXPECT_TRUE(Next(out)) << "maintenance " << id;
    EXPECT_EQ(out->maintenance_id, id);
    return rc;
  }
  template <typename T>
  static CZELVariant Param(std::uint32_t tag, const T& value) {
    CZELVariant v;
    EXPECT_EQ(v.Set(tag, sizeof value, 1, &value), 0);
    return v;
  }
  static std::int32_t Int(const MaintenanceNotice& n) {
    std::int32_t v = 0;
    if (n.info.size() >= 4) std::memcpy(&v, n.info.data(), 4);
    return v;
  }

  // The printer's key of a media number.
  std::uint64_t MediaKey(std::int32_t media) {
    std::uint64_t key = 0;
    EXPECT_EQ(Unit()->GetPrintQualityMode()->ConvertMediaID(static_cast<std::uint64_t>(media), key, false), 0);
    return key;
  }
  // The printer's paper-feed extra value of a media and width class.
  std::int32_t WidthValue(std::int32_t media, std::int32_t width_class) {
    const SZELMCWidthDataRequest ask{MediaKey(media), width_class, 0};
    CZELVariant in, out;
    EXPECT_EQ(in.Set(ZELTag_MCRequest_WidthDataRequest, sizeof ask, 1, &ask), 0);
    EXPECT_EQ(Unit()->GetMachineCtrl()->Request(ZEL_MC_REQ_FA_GET_MEDIATABLEDATA, &in, &out), 0);
    SZELMCWidthData data{};
    if (out.GetData()) std::memcpy(&data, out.GetData(), sizeof data);
    return data.value;
  }
  void SetWidthValue(std::int32_t media, std::int32_t width_class, std::int32_t value) {
    const SZELMCWidthData data{MediaKey(media), width_class, 0, value, 0};
    CZELVariant in, out;
    ASSERT_EQ(in.Set(ZELTag_MCRequest_WidthData, sizeof data, 1, &data), 0);
    ASSERT_EQ(Unit()->GetMachineCtrl()->Request(ZEL_MC_REQ_FA_SET_MEDIATABLEDATA, &in, &out), 0);
  }

  std::size_t seen_ = 0;
};

}  // namespace printhub_test
