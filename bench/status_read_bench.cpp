// Status reads per second through the client module beside the print
// server's own procedure, in one run: ZEL_ClientGetStatusDirectly (tag 1000:
// StationCore, LinkPeer, the event relay, the print server) and direct
// ZEL_PS_GetPrinterStatus calls (RPC), one caller thread and one printer
// each. The control PC is this computer on a staged root of its own: with
// the printer at 127.0.0.1 LinkPeer takes the local transport, at
// 127.0.0.2 TCP.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench/staged_station.h"
#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "printhub/service/print_server_interface.h"
#include "printhub/tests/helper/test_printer.h"
#include "station/station_core.h"
#include "testsupport/child.h"
#include "testsupport/printer_queue.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kPrinter = 7;

using zel::bench::WaitFor;

// The control PC and this operator PC, up for the whole run.
class ControlPc {
 public:
  // Made on first use, stopped by Stop() at the end of main.
  static ControlPc& Get() {
    // Left undeleted on purpose of order: the services end in Stop(), at a point main chooses, not
    // during the exit of the process.
    static ControlPc* pc = new ControlPc;
    return *pc;
  }
  // Undoes the start from the user's end: first the client module and the RPC binding, then the
  // relay, then the print server, and the staged root when no process uses it any more.
  void Stop() {
    ZEL_ClientRelease();
    client_.Finalize(true);
    for (auto* c : {&relay_, &hub_}) {
      // A child is null when the constructor gave up before starting it.
      if (!*c) continue;
      (*c)->Signal(SIGTERM);
      (*c)->Wait(std::chrono::seconds(60));
      c->reset();
    }
    root_.reset();
  }
  bool Ready() const { return ready_; }

  // Restarts the client module with the printer at the control-PC address.
  bool UseAddress(const char16_t* address) {
    // Compares the text, not the pointer. The library may run a benchmark function several times
    // to settle its iteration count, and only the first of those runs restarts the module.
    // current_ starts empty, so the first address always goes through.
    if (current_ == address) return true;
    // The module is released before its printer list is replaced and initialised after it, so that
    // it comes up with the new address.
    ZEL_ClientRelease();
    char16_t path[kZELPathChars] = {};
    if (ZELUtilGetAppDataPath(6, path) != 0) return false;
    CZELFileUtility file(path, ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
    const std::u16string id = zel::ToUtf16(std::to_string(kPrinter));
    file.WriteString(u"1", u"PrinterID", id.c_str());
    file.WriteString(u"1", u"PrinterName", u"QM-8200");
    file.WriteInt(u"1", u"ModelType", 2);
    file.WriteString(u"1", u"ModelName", u"QM-8200");
    file.WriteString(u"1", u"IPAddress", address);
    file.WriteInt(u"1", u"HasControlPC", 1);
    file.WriteInt(u"PRN_LIST", u"PrinterNum", 1);
    current_ = address;
    return ZEL_ClientInit(2) == 0;
  }

 private:
  // Brings up the parts in the order they depend on each other. A failed step returns and an
  // exception is swallowed; both leave ready_ false, and the benchmarks then report an error.
  ControlPc() {
    try {
      // First of all, since the settings, files and services that follow belong to this root.
      root_ = std::make_unique<zel::test::StagedRoot>();
      zel::RegSetValue(zel::RegHive::LocalMachine, kZELInstallerKey, u"InstallOption", zel::RegValue::String(u"1"));
      printhub_test::WritePrinterInfo(kPrinter);
      char16_t config[kZELPathChars] = {};
      if (ZELUtilGetModulePath(1, 50, 1, config) != 0) return;
      // fopen creates the file but not its folders.
      fs::create_directories(fs::path(zel::ToUtf8(config)).parent_path());
      std::FILE* f = std::fopen(zel::ToUtf8(config).c_str(), "wb");
      if (!f) return;
      // On disk before PrintHub is started below, so the service finds the setting when it comes
      // up.
      std::fputs("[PrinterControl]\r\nPrinterEmulatorMode=1\r\n", f);
      std::fclose(f);
      queue_ = std::make_unique<zel::test::StandInPrinter>(zel::test::CreatePrinterQueue(u"QM-8200 Queue"));
      const std::string bin = zel::test::BinDir().string();
      // Two runs of the same program: this one, with /Service, must finish with 0 within 30 s, and
      // the next stays running as the child that Stop() ends.
      if (zel::RunProcess({bin + "/PrintHub", "/Service"}, nullptr, std::chrono::seconds(30)) != 0) return;
      hub_ = std::make_unique<zel::test::Child>(std::vector<std::string>{bin + "/PrintHub"});
      // The relay is started only once the print server's endpoint exists.
      if (!WaitFor([] { return fs::exists(zel::PipeFolder() / "PrintHubE01"); })) return;
      const std::string relay = (root_->InstallFolder() / "Controller" / "EventRelay").string();
      if (zel::RunProcess({relay, "/Service"}, nullptr, std::chrono::seconds(30)) != 0) return;
      relay_ = std::make_unique<zel::test::Child>(std::vector<std::string>{relay});
      // The relay is taken as up when its pid file appears.
      if (!WaitFor([] { return fs::exists(zel::ServicePidFile("EventRelayE01")); })) return;
      info_.Set(u"ncacn_np", u"", printserver::kEndpoint);
      // The handle goes into a global because the direct status calls take no binding argument.
      if (!client_.Binding(info_, &g_hPrintServerBinding)) return;
      // Set last, so Ready() means that every step above succeeded.
      ready_ = true;
    } catch (...) {
    }
  }

  std::unique_ptr<zel::test::StagedRoot> root_;
  std::unique_ptr<zel::test::StandInPrinter> queue_;
  std::unique_ptr<zel::test::Child> hub_, relay_;
  CRpcBindingInfo info_;
  CRpcClient client_;
  std::u16string current_;
  bool ready_ = false;
};

// The body of both client-module benchmarks, which differ only in address and label. The address
// is switched before the loop, so restarting the module is not part of the measured time.
void ThroughClientModule(benchmark::State& state, const char16_t* address, const char* label) {
  ControlPc& pc = ControlPc::Get();
  if (!pc.Ready() || !pc.UseAddress(address)) {
    state.SkipWithError("the control PC did not start");
    return;
  }
  CZELVariant* v = ZEL_ClientVariantCreate();
  for (auto _ : state) {
    // The variant is reused, so the previous answer is cleared and the tag set again before each
    // read. Both calls are inside the loop and count in reads/s.
    ZEL_ClientVariantClear(v);
    ZEL_ClientVariantSetTag(v, 1000);
    if (const int rc = ZEL_ClientGetStatusDirectly(kPrinter, v); rc != 0) {
      state.SkipWithError(("a status read failed: " + std::to_string(rc)).c_str());
      break;
    }
  }
  ZEL_ClientVariantDelete(v);
  // The library divides the count by the elapsed time: 5000 reads in 2 s are shown as 2500 per
  // second.
  state.counters["reads/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(label);
}

void BM_ClientGetStatusDirectlyLocal(benchmark::State& state) {
  ThroughClientModule(state, u"127.0.0.1", "LinkPeer local transport");
}
void BM_ClientGetStatusDirectlyTcp(benchmark::State& state) { ThroughClientModule(state, u"127.0.0.2", "LinkPeer TCP"); }

// Needs the services and the binding but not the client module, so it does not call UseAddress.
void BM_PrintServerGetPrinterStatus(benchmark::State& state) {
  if (!ControlPc::Get().Ready()) {
    state.SkipWithError("the control PC did not start");
    return;
  }
  PSRequester requester{0x7F000001};
  PSPrinterStatus status{};
  for (auto _ : state) {
    if (ZEL_PS_GetPrinterStatus(kPrinter, &requester, &status, PS_STATUS_ALL) != 0) {
      state.SkipWithError("a status read failed");
      break;
    }
  }
  state.counters["reads/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel("RPC to the print server");
}

// Wall time for all three, as the work is done in other processes. Registered in this order, the
// two client-module runs follow each other and the address changes once between them.
BENCHMARK(BM_PrintServerGetPrinterStatus)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ClientGetStatusDirectlyLocal)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ClientGetStatusDirectlyTcp)->UseRealTime()->MinTime(2.0);

}  // namespace

// Bad arguments return before anything is staged. Otherwise Stop() is reached even after a
// benchmark has failed, so the services do not outlive the run; if the filter left out every
// benchmark, Get() starts them just for Stop() to end them.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The module and the control PC end before the libraries' objects do.
  ControlPc::Get().Stop();
  return 0;
}
