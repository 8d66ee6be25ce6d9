#pragma once
// The control PC on this computer with StationAgent as a program on the
// operator side: StationCore in StationAgent, its SDK and client RPC
// endpoints and the resident alert program. A test connects its clients
// (SDK processes, the client library) and ends them in ReleaseModule; the
// fixture ends StationAgent and the alert program after them.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emulator/emulator_control.h"
#include "emulator/job_archive.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "station/tests/control_pc_fixture.h"

namespace stationtest {

class AgentControlPcFixture : public ControlPcFixture {
 protected:
  // Started once both endpoints serve and the alert program runs.
  void StartAgent() {
    ASSERT_TRUE(AgentIdleWait(agent_idle_wait_ms_));
    if (agent_busy_wait_ms_ > 0) {
      ASSERT_TRUE(AgentBusyWait(agent_busy_wait_ms_));
    }
    agent_ = Start({Bin("StationAgent")});
    ASSERT_TRUE(WaitFor([&] {
      return fs::exists(zel::PipeFolder() / "ZELCPS_02") && fs::exists(zel::PipeFolder() / "QM8200_CLIENT_RPC_SERVER") &&
             fs::exists(zel::ServicePidFile("AlertCenter"));
    }, std::chrono::seconds(60)));
  }

  void StopOperatorPrograms() override {
    if (agent_) {
      agent_->Signal(SIGTERM);
      agent_->Wait(std::chrono::seconds(60));
      agent_.reset();
    }
    // The alert program stays after StationAgent, as it is resident.
    const fs::path pid_file = zel::ServicePidFile("AlertCenter");
    if (fs::exists(pid_file)) {
      const pid_t pid = std::stoi(zel::test::ReadFile(pid_file));
      if (pid > 0) ::kill(pid, SIGTERM);
      WaitFor([&] { return !fs::exists(pid_file); });
    }
  }

  // The print jobs the emulator has finished, and their sheets.
  static std::vector<qm_emu::JobRecord> PrintJobs() {
    std::vector<qm_emu::JobRecord> jobs;
    for (const auto& job : qm_emu::JobArchive(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder()).List())
      if (job.kind == qm_emu::JobKind::kPrint) jobs.push_back(job);
    return jobs;
  }
  static std::uint32_t PrintedSheets() {
    std::uint32_t sheets = 0;
    for (const auto& job : PrintJobs()) sheets += job.pages;
    return sheets;
  }

  std::unique_ptr<Child> agent_;
  // StationAgent's worker rounds: every quarter second while idle; once a
  // page is taken, each worker's own (0) or every so many milliseconds.
  int agent_idle_wait_ms_ = 250;
  int agent_busy_wait_ms_ = 0;
};

}  // namespace stationtest
