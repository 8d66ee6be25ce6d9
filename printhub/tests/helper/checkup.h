#pragma once
// A client's checkup over RPC as an operator PC runs it: start, execute,
// wait for the completion notice, terminate. The printer emulator's
// start-up lasts long enough for the unit's status thread to see it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/maintenance_parser.h"
#include "common/variant.h"
#include "emulator/emulator_control.h"
#include "link/linkhost/zel_com_server.h"
#include "link/standin/recording_com_server.h"
#include "printhub/service/print_server_config.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/service/print_server_records.h"
#include "testsupport/wait_for.h"

namespace printhub_test {

// One maintenance completion notice an operator PC received.
struct MaintenanceNotice {
  std::uint32_t target = 0;
  std::int32_t printer = 0;
  std::int32_t maintenance_id = 0;
  std::int32_t result = 0;
  std::uint32_t info_tag = 0;
  std::vector<std::uint8_t> info;  // the result data
};

inline std::vector<MaintenanceNotice> MaintenanceNotices(std::uint32_t pc) {
  std::vector<MaintenanceNotice> out;
  for (const auto& sent : linkhost_standin::Recorder::Delivered(ZELCOM_CMD_NOTIFY_MAINTENANCE)) {
    if (sent.address != pc || sent.payload.size() < kZELComMaintenanceHeader) continue;
    std::uint32_t length = 0;
    std::memcpy(&length, sent.payload.data() + 4, 4);
    if (sent.payload.size() < kZELComMaintenanceHeader + length) continue;
    CZELVariant info, data;
    if (info.SetFromBlock(static_cast<int>(length), sent.payload.data() + kZELComMaintenanceHeader) != 0) continue;
    ZELMaintenanceHeader header{};
    if (CZELMaintenanceParser().ParseMaintenanceInfo(&info, &header, &data) != 0) continue;
    MaintenanceNotice n;
    n.target = sent.address;
    n.printer = header.printer_number;
    n.maintenance_id = header.maintenance_id;
    n.result = header.result;
    n.info_tag = header.info_tag;
    if (data.GetData()) {
      const auto* b = static_cast<const std::uint8_t*>(data.GetData());
      n.info.assign(b, b + static_cast<std::size_t>(data.GetDataSize()) * data.GetDataCount());
    }
    out.push_back(n);
  }
  return out;
}

// Waits until the condition holds; false when it does not in time.
template <typename Cond>
bool WaitUntil(Cond&& cond, std::chrono::milliseconds limit) {
  return zel::test::WaitFor(cond, limit);
}

// Waits for a further notice to the PC; false when none comes in time.
inline bool WaitMaintenanceNotice(std::uint32_t pc, std::size_t seen, MaintenanceNotice* out,
                                  std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  return zel::test::WaitFor(
      [&] {
        std::vector<MaintenanceNotice> notices = MaintenanceNotices(pc);
        if (notices.size() <= seen) return false;
        if (out) *out = notices[seen];
        return true;
      },
      limit);
}

// The emulator's start-up takes longer than a status poll interval (two and
// a half polls of this process's units, 5 s at the 2-second poll): for
// tests that act while the printer is still at it.
inline void SlowPrinterStartUp(const std::u16string& driver = u"QM-8200 Queue") {
  const auto checkup_ms = static_cast<std::uint32_t>(CPrintServerConfig::get().m_nStatusPollInterval * 5 / 2);
  qm_emu::EmulatorControl::ForPrinter(driver).Update([&](qm_emu::ControlSettings& s) { s.checkup_ms = checkup_ms; });
}

// A start-up shorter than a status poll interval: the checkup ends on the
// printer's idle whether or not a poll saw it at work.
inline void QuickPrinterStartUp(const std::u16string& driver = u"QM-8200 Queue") {
  qm_emu::EmulatorControl::ForPrinter(driver).Update([](qm_emu::ControlSettings& s) { s.checkup_ms = 100; });
}

// Start, execute, the completion notice, terminate; the first failing
// step's code (-1002 when no notice came).
inline std::int32_t RunCheckup(std::int32_t printer, PSRequester requester,
                               const std::u16string& driver = u"QM-8200 Queue") {
  linkhost_standin::Recorder::RegisterTerminal(requester.nClientIP);
  QuickPrinterStartUp(driver);
  const std::size_t seen = MaintenanceNotices(requester.nClientIP).size();
  std::int32_t rc = ZEL_PS_StartCheckup(printer, &requester);
  if (rc != 0) return rc;
  rc = ZEL_PS_ExecuteCheckup(printer, &requester, 0);
  if (rc != 0) return rc;
  MaintenanceNotice notice;
  if (!WaitMaintenanceNotice(requester.nClientIP, seen, &notice)) return -1002;
  if (notice.result != 0) return notice.result;
  return ZEL_PS_TerminateCheckup(printer, &requester);
}

}  // namespace printhub_test
