// Microseconds per status read of the maintenance programs' client bridge
// (CDataInterface::GetClientInfo of kind 1013: a variant made, tagged,
// filled by StationCore and copied into the bridge) beside a raw
// ZEL_ClientGetStatus(1013) of the same StationApi32 in the same run.
// StationCore runs in StationAgent, in its own process.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/staged_station.h"
#include "common/file_utility.h"
#include "common/module_path.h"
#include "maintenance/core/data_interface.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

// Times one status query along two routes into the same client library: through the bridge's own
// method, and through the library functions the bridge has bound. Both benchmarks share one
// Station, built on first use outside the timed loops, and skip with an error if it did not become
// ready. main takes it down after the last benchmark.
constexpr std::int32_t kPrinter = 7;

using zel::bench::WaitFor;

std::u16string Path(int id, bool data) {
  char16_t path[kZELPathChars] = {};
  if ((data ? ZELUtilGetAppDataPath(id, path) : ZELUtilGetModulePath(ZELSide_Operator, id, 1, path)) != 0) return {};
  return zel::U16Field(path, kZELPathChars);
}

// StationAgent with one saved printer, and a bridge on the staged library.
class Station {
 public:
  static Station& Get() {
    // Never deleted, so no destructor runs at exit; Stop does the teardown while main is still
    // running.
    static Station* s = new Station;
    return *s;
  }
  bool Ready() const { return ready_; }
  CDataInterface* Bridge() { return bridge_.get(); }

  void Stop() {
    // The reverse of the construction order: the bridge goes while its agent still runs, the
    // staged root last. ready_ keeps its value, so the Station must not be used after this.
    bridge_.reset();
    zel::bench::StopStationAgent(agent_);
    root_.reset();
  }

 private:
  Station() {
    root_ = std::make_unique<zel::test::StagedRoot>();
    if (!zel::bench::WriteOnePrinterList(kPrinter)) return;
    if (!zel::bench::StartStationAgent(*root_, &agent_)) return;
    bridge_ = std::make_unique<CDataInterface>(Path(7, true).c_str(), Path(13, false).c_str(), Path(3, false).c_str());
    if (bridge_->m_iClientInitState != 0) return;
    // Each attempt reads the saved printers again before it asks for the status; only a status
    // that comes back makes the Station ready.
    ready_ = WaitFor([&] {
      bridge_->GetSavedPrinters();
      return bridge_->GetClientInfo(kPrinter, 1013) != nullptr;
    });
  }

  std::unique_ptr<zel::test::StagedRoot> root_;
  std::unique_ptr<zel::test::Child> agent_;
  std::unique_ptr<CDataInterface> bridge_;
  bool ready_ = false;
};

void BM_BridgeGetClientInfo1013(benchmark::State& state) {
  Station& s = Station::Get();
  if (!s.Ready()) {
    state.SkipWithError("StationAgent with the saved printer did not come up");
    return;
  }
  for (auto _ : state) {
    if (!s.Bridge()->GetClientInfo(kPrinter, 1013)) {
      state.SkipWithError("GetClientInfo failed");
      break;
    }
  }
}
// Wall time, because the work done in the agent's process does not show in this process's CPU
// time.
BENCHMARK(BM_BridgeGetClientInfo1013)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_RawGetStatus1013(benchmark::State& state) {
  Station& s = Station::Get();
  if (!s.Ready()) {
    state.SkipWithError("StationAgent with the saved printer did not come up");
    return;
  }
  CDataInterface* b = s.Bridge();
  // One variant serves the whole run and is only cleared and tagged again per read, so its
  // creation stays out of this figure. A failed read breaks out of the loop and still reaches the
  // delete.
  CZELVariant* v = b->m_pfnZEL_ClientVariantCreate();
  for (auto _ : state) {
    b->m_pfnZEL_ClientVariantClear(v);
    b->m_pfnZEL_ClientVariantSetTag(v, 1013);
    if (b->m_pfnZEL_ClientGetStatus(kPrinter, v) != 0) {
      state.SkipWithError("ZEL_ClientGetStatus failed");
      break;
    }
  }
  b->m_pfnZEL_ClientVariantDelete(v);
}
BENCHMARK(BM_RawGetStatus1013)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // A write to a pipe or socket whose other end has gone then fails with an error instead of
  // ending the process.
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Station::Get().Stop();
  benchmark::Shutdown();
  return 0;
}
