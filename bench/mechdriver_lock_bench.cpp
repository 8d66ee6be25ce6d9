// How long a status poll waits for the machine-control lock while a factory
// motor run holds it. One controller drives the printer emulator (emulator
// mode, MechEmulator in the process): one thread runs a watched motor (the
// LEJ motor, its value the run time in seconds) while another, 100 ms later,
// polls the printer status through the same controller every 50 ms until
// the run ends, as a printer unit's status monitor does. Counters: the run's
// duration, the longest wait of one poll, the polls made during the run and
// the time of one poll of the idle controller.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/machine_root.h"
#include "common/variant.h"
#include "emulator/emulator_control.h"
#include "mechdriver/channel_library.h"
#include "mechdriver/machine_controller.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/prt_ctrl_cmd.h"
#include "platform/module_loader.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char16_t* kPrinter = u"QM-8200 Bench";
constexpr std::uint32_t kMotorBusyMs = 1000;  // the printer's own run of a motor command

// A machine root of its own (removed at exit) and the emulator library
// loaded from the build.
bool Prepare() {
  static const bool ready = [] {
    if (zel::bench::MachineRoot("zel-lock-bench").empty()) return false;
    if (!zel::LoadModule(std::filesystem::path(ZEL_BENCH_LIB_DIR) / kEmulatorLibraryFile)) return false;
    return qm_emu::EmulatorControl::ForPrinter(kPrinter).Update(
        [](qm_emu::ControlSettings& s) { s.operation_ms = kMotorBusyMs; });
  }();
  return ready;
}

// The status query ("lb 01H 01H") as a raw request on the packet channel.
CZELVariant StatusPoll() {
  const std::string query("lb\x02\x00\x01\x01", 6);
  std::string block(sizeof(ZELMCRawCommandHeader), '\0');
  const ZELMCRawCommandHeader header{static_cast<std::uint32_t>(query.size()), kChannelPacket, 1, 0};
  std::memcpy(block.data(), &header, sizeof header);
  block += query;
  CZELVariant v;
  v.Set(ZELTag_MCRequest_RawCommand, static_cast<int>(block.size()), 1, block.data());
  return v;
}

void BM_StatusPollWhileMotorRuns(benchmark::State& state) {
  if (!Prepare()) {
    state.SkipWithError("no emulator");
    return;
  }
  CMachineController controller;
  if (controller.Initialize(kPrinter, 1) != 0) {
    state.SkipWithError("controller does not start");
    return;
  }
  const auto run_seconds = static_cast<std::int32_t>(state.range(0));
  double run_s = 0, worst_s = 0, polls = 0, idle_worst_s = 0;
  for (auto _ : state) {
    // A poll of the idle controller, for comparison.
    {
      CZELVariant poll = StatusPoll(), reply;
      const auto asked = Clock::now();
      controller.Request(0, &poll, &reply);
      idle_worst_s = std::chrono::duration<double>(Clock::now() - asked).count();
    }
    std::atomic<bool> done{false};
    int rc = 0;
    std::thread runner([&] {
      const SZELMCMotor motor{10, 0, run_seconds};
      CZELVariant in;
      in.Set(ZELTag_MCRequest_Motor, sizeof motor, 1, &motor);
      const auto started = Clock::now();
      rc = controller.Request(ZEL_MC_REQ_FA_MOTORCONTROL, &in, nullptr);
      run_s = std::chrono::duration<double>(Clock::now() - started).count();
      done = true;
    });
    // The run has the lock by now; poll until it ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    worst_s = 0;
    polls = 0;
    CZELVariant poll = StatusPoll();
    while (!done) {
      const auto asked = Clock::now();
      CZELVariant reply;
      controller.Request(0, &poll, &reply);
      worst_s = std::max(worst_s, std::chrono::duration<double>(Clock::now() - asked).count());
      ++polls;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    runner.join();
    if (rc != 0) {
      state.SkipWithError("motor run failed");
      break;
    }
  }
  controller.Finalize();
  state.counters["run_s"] = run_s;
  state.counters["worst_poll_wait_s"] = worst_s;
  state.counters["polls_during_run"] = polls;
  state.counters["idle_poll_s"] = idle_worst_s;
}

BENCHMARK(BM_StatusPollWhileMotorRuns)->Arg(2)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
