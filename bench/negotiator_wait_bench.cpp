// The service tools' negotiator while a request waits for a slow printer
// (the emulator answering each reply 5 s late): the processor time of the
// calling window thread, which waits for a message or the worker's end,
// beside a loop that polls the same wait with a zero time-out.
#include <time.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "platform/ui/window/messages.h"
#include "testsupport/installed_printer.h"
#include "testsupport/staged_root.h"
#include "tools/servicetools/negotiator/mc_negotiator.h"

namespace {

namespace fs = std::filesystem;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class Negotiator : public CMCNegotiator {
 public:
  using CMCNegotiator::InitializeFrom;
};

// One staged installation and slow printer for the whole run.
struct SlowPrinter {
  SlowPrinter() {
    const auto control = qm_emu::EmulatorControl::ForPrinter(zel::test::kInstalledPrinterName);
    fs::create_directories(control.Folder());
    std::ofstream(control.Folder() / qm_emu::kStateFile) << "[Engine]\nMode=240\n";
    printer = zel::test::StartInstalledPrinter();
    negotiator.SetToolFolder(root.InstallFolder() / "Controller");
    negotiator.InitializeFrom(root.InstallFolder() / "Controller" / kMechDriverFile);
    handle = negotiator.CreateHandle(zel::test::kInstalledPrinterName);
    control.Update([](qm_emu::ControlSettings& s) { s.reply_delay_ms = 5000; });
  }
  ~SlowPrinter() {
    negotiator.DeleteHandle(handle);
  }
  zel::test::StagedRoot root;
  std::unique_ptr<zel::test::PrinterEmulator> printer;
  Negotiator negotiator;
  IMachineCtrlIF* handle = nullptr;
};

SlowPrinter& Printer() {
  static SlowPrinter p;
  return p;
}

void Report(benchmark::State& state, double cpu, double wall) {
  state.counters["ui_cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
  state.counters["wait_s"] = wall;
}

// The negotiator's own wait: messages or the worker's end.
void BM_NegotiatorWait(benchmark::State& state) {
  SlowPrinter& p = Printer();
  if (!p.handle) {
    state.SkipWithError("no printer");
    return;
  }
  for (auto _ : state) {
    const double cpu0 = ThreadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    SZELMCStatusInfo status{};
    benchmark::DoNotOptimize(p.negotiator.GetPrinterStatus(p.handle, &status));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Report(state, ThreadCpuSeconds() - cpu0, wall);
  }
}

// The same request on a worker, the calling thread polling its end and its
// queue with a zero time-out.
void BM_ZeroTimeoutPolling(benchmark::State& state) {
  SlowPrinter& p = Printer();
  if (!p.handle) {
    state.SkipWithError("no printer");
    return;
  }
  for (auto _ : state) {
    const double cpu0 = ThreadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::atomic<bool> done{false};
    std::thread worker([&] {
      CZELVariant in, out;
      p.handle->Request(0x2000B, &in, &out);
      done = true;
    });
    zel::ui::MSG msg;
    while (!done) {
      while (zel::ui::PeekMessageW(&msg, nullptr, 0, 0, zel::ui::PM_REMOVE)) {
        zel::ui::TranslateMessage(&msg);
        zel::ui::DispatchMessageW(&msg);
      }
    }
    worker.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Report(state, ThreadCpuSeconds() - cpu0, wall);
  }
}

BENCHMARK(BM_NegotiatorWait)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZeroTimeoutPolling)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
