#pragma once
// The client bridge with StationAgent hosting StationCore and a control PC
// on this computer (the print server with the printer emulator and the
// event relay): the printer polled by another maintenance program and the
// bridge of the staged files bound to StationApi32.
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/tests/bridge_windows.h"
#include "platform/text.h"
#include "station/tests/agent_control_pc_fixture.h"
#include "stationapi/tests/api_client.h"

namespace bridgetest {

// A module's path (side of the operator PC) or, with data, a data path.
inline std::u16string Path(int id, bool data = false) {
  char16_t path[kZELPathChars] = {};
  const int rc = data ? ZELUtilGetAppDataPath(id, path) : ZELUtilGetModulePath(ZELSide_Operator, id, 1, path);
  EXPECT_EQ(rc, 0) << id;
  return zel::U16Field(path, kZELPathChars);
}

class BridgeControlPcFixture : public stationtest::AgentControlPcFixture {
 protected:
  // The control PC fixture's quick polls. A printer event seen while the
  // checkup runs abandons the checkup (the printer then never becomes
  // printable): the tests raise their printer's warnings after it.
  void ReleaseModule() override {
    bridge_.reset();
    client_.reset();
  }
  // The page host's looks: the print server's status poll and its orders'
  // end monitor look at the printer every quarter second, an eighth of
  // their 2 seconds; StationCore polls as often, idle or printing; the
  // emulator's start-up lasts a fifth of a look, so that the checkup ends
  // at the first look after it.
  void UsePageHostLooks() {
    end_monitor_poll_ms_ = status_poll_ms_ = 250;
    station_poll_ms_ = station_printing_poll_ms_ = 250;
    checkup_ms_ = 50;
  }
  std::string Id() const { return std::to_string(printer_); }
  std::int32_t P() const { return static_cast<std::int32_t>(printer_); }

  // The agent started on the printer list and the checkup done; another
  // maintenance program (client_) keeps the printer polled. The wait for the
  // printer polled printable counts from the checkup's end.
  void PolledPrinter() {
    WritePrinterList();
    StartAgent();
    ASSERT_EQ(Checkup(), 0) << last_client_output_;
    const auto checked = std::chrono::steady_clock::now();
    client_ = std::make_unique<apitest::ApiClient>();
    ASSERT_TRUE(client_->Ready());
    ASSERT_EQ(client_->AskCode("init 1"), 0);
    const auto limit = std::chrono::seconds(90) - (std::chrono::steady_clock::now() - checked);
    ASSERT_TRUE(stationtest::WaitFor([&] {
      client_->Ask("connect " + Id());
      return client_->Ask("status " + Id() + " 1003") == "0 1003 4 1 16";
    }, std::chrono::duration_cast<std::chrono::milliseconds>(limit))) << Lines("Polling") << Lines("ShutDownPrinter");
  }
  // The bridge of the staged files, bound.
  void MakeBridge() {
    bridge_ = std::make_unique<CDataInterface>(Path(7, true).c_str(), Path(13).c_str(), Path(3).c_str());
    ASSERT_EQ(bridge_->m_iClientInitState, 0);
  }
  // Two probe windows: info_ registered for the printer, other_ refused
  // for a printer that is not there.
  void PrinterWindows() {
    info_ = ProbeWindow();
    other_ = ProbeWindow();
    ASSERT_EQ(bridge_->AddPrinterWindow(P() + 1, other_), 0);
    ASSERT_EQ(bridge_->AddPrinterWindow(P(), info_), 1);
  }
  // Every message so far went to the printer's window; the one of the
  // event code tells a new event.
  void OnlyThePrintersWindowHeard(WPARAM event) {
    for (const auto& r : Got()) {
      EXPECT_EQ(r.window, info_) << "only the printer's window";
      if (r.message == UM_PRINTER_EVENT && r.w == event) {
        EXPECT_EQ(r.l, 1) << "a new event";
      }
    }
  }
  void RemovePrinterWindows() {
    bridge_->RemovePrinterWindow(0).RemovePrinterWindow(0);
    DestroyWindow(info_);
    DestroyWindow(other_);
  }

  std::unique_ptr<apitest::ApiClient> client_;
  std::unique_ptr<CDataInterface> bridge_;
  HWND info_ = nullptr;
  HWND other_ = nullptr;
};

}  // namespace bridgetest
