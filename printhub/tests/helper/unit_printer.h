#pragma once
// A printer a unit starts with in tests: a stand-in queue named as the
// printer's DriverName (the unit creates its machine-control object on it
// first) and the printer emulator of MechDriver's emulator mode, whose
// state lies under <root>/emulator/<DriverName>.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "common/module_path.h"
#include "platform/text.h"
#include "printhub/service/print_server_config.h"
#include "printhub/service/print_server_records.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "testsupport/printer_queue.h"

namespace printhub_test {

// Waits of the unit take a hundredth of their time.
inline void FastUnitWaits() {
  CPrinterUnitCtrl::SetSleepFunction([](std::chrono::milliseconds t) {
    std::this_thread::sleep_for(t / 100);
  });
}

// Status polls of the units made from here on every quarter second, an
// eighth of the print server's 2 seconds (the configuration's
// StatusPollInterval; back to it with the argument 2000). A poll takes a
// few milliseconds. The image monitor's round (ImageMonitorRoundTime, also
// 2 seconds) goes with the poll, and so do the hold of the status notices
// while an event's answer acts (StatusNotifyHoldTime) and the looks for a
// product's sorter request (SorterRequestRetryTime), a quarter of it each,
// and the splice after a paper end (SpliceWaitTime, one and a half).
inline constexpr int kQuickPollMs = 250;
inline void QuickStatusPolls(int poll_ms = kQuickPollMs) {
  CPrintServerConfig::get().m_nStatusPollInterval = poll_ms;
  CPrintServerConfig::get().m_nImageMonitorRoundTime = poll_ms;
  CPrintServerConfig::get().m_nStatusNotifyHoldTime = poll_ms / 4;
  CPrintServerConfig::get().m_nSorterRequestRetryTime = poll_ms / 4;
  CPrintServerConfig::get().m_nSpliceWaitTime = poll_ms * 3 / 2;
}
// The join check's look for a next product (JoinRetryWaitTime, 1200 ms in
// the server) in the product tests.
inline constexpr int kQuickJoinRetryMs = 200;
// A page time given against the 2-second poll, for quick polls: a page
// spans as many of them as it would of the 2-second ones.
constexpr std::uint32_t PageMs(int at_two_second_poll) {
  return static_cast<std::uint32_t>(at_two_second_poll * kQuickPollMs / 2000);
}

// The stand-in queue of a printer record and emulator mode on.
inline zel::test::StandInPrinter EmulatedPrinter(const PSPrinterBlock& printer) {
  CPrintServerConfig::get().m_bPrinterEmulatorMode = true;
  FastUnitWaits();
  return zel::test::CreatePrinterQueue(printer.szTexts[2]);
}

// The server configuration file of a PrintHub process: emulator mode on,
// and the status poll in milliseconds when one is given (else its own).
inline void WriteEmulatorModeConfig(int status_poll_ms = 0) {
  char16_t path[1024] = {};
  if (ZELUtilGetModulePath(1, 50, 1, path) != 0) throw std::runtime_error("no server configuration path");
  const std::filesystem::path file = zel::ToUtf8(path);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file);
  out << "[PrinterControl]\r\nPrinterEmulatorMode=1\r\n";
  if (status_poll_ms > 0) out << "StatusPollInterval=" << status_poll_ms << "\r\n";
}

// A printer record as the printer information file gives it.
inline PSPrinterBlock PrinterRecord(std::int32_t printer_id, const std::u16string& driver) {
  PSPrinterBlock printer{};
  printer.nPrinterID = printer_id;
  zel::U16Copy(printer.szTexts[0], 64, u"QM-8200");
  zel::U16Copy(printer.szTexts[1], 64, u"QM-8200");
  zel::U16Copy(printer.szTexts[2], 64, driver);
  return printer;
}

}  // namespace printhub_test
