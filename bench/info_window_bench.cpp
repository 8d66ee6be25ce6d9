// Milliseconds per refresh of CarePanel's printer information window
// (CPrnInfoDlg::RefreshDiplayValue) with nothing changed, and per ink
// refresh with all six inks changed (level images and overlays rebuilt),
// beside the three status reads of the bridge alone (quality, paper
// sources, operation information) in the same run. StationCore runs in
// StationAgent, in its own process, with one saved printer.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/file_utility.h"
#include "common/module_path.h"
#include "maintenance/carepanel/info/prn_info_dlg.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/root.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/resources/resources.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
namespace ui = zel::ui;

namespace {

// The same number is saved as PrinterID in the printer list and passed to the bridge and the
// window, so all of them mean the one saved printer.
constexpr std::int32_t kPrinter = 7;

// Polls every 50 ms for up to 120 seconds, so the condition may run many times and must bear
// repeating.
bool WaitFor(const std::function<bool()>& cond) {
  return zel::test::WaitFor(cond, std::chrono::seconds(120), std::chrono::milliseconds(50));
}

// An empty string stands for a failed lookup.
std::u16string Path(int id, bool data) {
  char16_t path[kZELPathChars] = {};
  if ((data ? ZELUtilGetAppDataPath(id, path) : ZELUtilGetModulePath(ZELSide_Operator, id, 1, path)) != 0) return {};
  return zel::U16Field(path, kZELPathChars);
}

// StationAgent with one saved printer, a bridge on the staged library and
// the information window of the printer.
class Station {
 public:
  // The first call starts the whole station, so whichever benchmark runs first pays for it outside
  // its timed loop. The object is never deleted, which leaves the teardown to Stop().
  static Station& Get() {
    static Station* s = new Station;
    return *s;
  }
  bool Ready() const { return ready_; }
  CDataInterface* Bridge() { return bridge_.get(); }
  carepanel::CPrnInfoDlg* Window() { return window_; }

  // Takes things down in reverse order of use: the window holds a raw pointer to the bridge, the
  // bridge talks to StationAgent, and the agent runs from the staged root. The null checks let it
  // also clean up after a constructor that returned early.
  void Stop() {
    if (window_ && ui::IsWindow(window_->m_hWnd)) window_->DestroyWindow();
    delete window_;
    window_ = nullptr;
    bridge_.reset();
    if (agent_) {
      agent_->Signal(SIGTERM);
      agent_->Wait(std::chrono::seconds(60));
      agent_.reset();
    }
    const fs::path pid_file = zel::ServicePidFile("AlertCenter");
    if (fs::exists(pid_file)) {
      const pid_t pid = std::stoi(zel::test::ReadFile(pid_file));
      // Zero or a negative number would make kill signal a whole group of processes instead of
      // one.
      if (pid > 0) ::kill(pid, SIGTERM);
    }
    root_.reset();
  }

 private:
  // Each early return leaves ready_ false, and the benchmarks then skip with an error instead of
  // timing a half-built station.
  Station() {
    root_ = std::make_unique<zel::test::StagedRoot>();
    const std::u16string list = Path(6, true);
    if (list.empty()) return;
    {
      CZELFileUtility file(list.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
      file.WriteString(u"1", u"PrinterID", zel::ToUtf16(std::to_string(kPrinter)).c_str());
      file.WriteString(u"1", u"PrinterName", u"QM-8200");
      file.WriteInt(u"1", u"ModelType", 2);
      file.WriteString(u"1", u"ModelName", u"QM-8200");
      file.WriteString(u"1", u"IPAddress", u"127.0.0.1");
      file.WriteInt(u"1", u"HasControlPC", 1);
      // Counts the single section "1" written above.
      file.WriteInt(u"PRN_LIST", u"PrinterNum", 1);
    }
    agent_ = std::make_unique<zel::test::Child>(
        std::vector<std::string>{(root_->InstallFolder() / "Operator" / "StationAgent").string()});
    // The pipe's appearance shows that the agent has got as far as serving, so the bridge is built
    // only afterwards.
    if (!WaitFor([] { return fs::exists(zel::PipeFolder() / "QM8200_CLIENT_RPC_SERVER"); })) return;
    const std::u16string settings = Path(7, true);
    fs::create_directories(fs::path(zel::ToUtf8(settings)).parent_path());
    WriteXmlValue(settings.c_str(), u"Word", u"0x10000");
    bridge_ = std::make_unique<CDataInterface>(settings.c_str(), Path(13, false).c_str(), Path(3, false).c_str());
    if (bridge_->m_iClientInitState != 0) return;
    // The saved printers are requested anew at each poll until record 1013 exists for the printer.
    if (!WaitFor([&] {
          bridge_->GetSavedPrinters();
          return bridge_->GetClientInfo(kPrinter, 1013) != nullptr;
        }))
      return;
    const fs::path maintenance = root_->InstallFolder() / "Maintenance";
    ui::SetResourceInstance(ui::ResourcesOfModule(maintenance / "libCarePanel.so"));
    if (!zel::uikit::Resources().Load(zel::ToUtf16(maintenance.string()), u"MaintenanceResource",
                                      zel::uikit::CLocale(u"en", u"", u"")))
      return;
    ui::RegisterPredefinedClasses();
    // The window is given the address of level_ and the bare bridge pointer, so both must outlive
    // it.
    window_ = new carepanel::CPrnInfoDlg(nullptr, nullptr, &level_, bridge_.get(), 3, kPrinter, 1, 1, 0, 2);
    ready_ = window_->Create(carepanel::kPrinterInfoTemplate, nullptr) != 0;
  }

  std::unique_ptr<zel::test::StagedRoot> root_;
  std::unique_ptr<zel::test::Child> agent_;
  std::unique_ptr<CDataInterface> bridge_;
  carepanel::CPrnInfoDlg* window_ = nullptr;
  int level_ = 1;
  bool ready_ = false;
};

void BM_BridgeStatusReads(benchmark::State& state) {
  Station& s = Station::Get();
  if (!s.Ready()) return state.SkipWithError("StationAgent with the saved printer did not come up");
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.Bridge()->GetClientInfo(kPrinter, 1012));
    benchmark::DoNotOptimize(s.Bridge()->GetPaperSourceInfo(kPrinter));
    benchmark::DoNotOptimize(s.Bridge()->GetClientInfo(kPrinter, 1013));
  }
}
// Wall time is what counts here, since processor time spent in StationAgent's process would not
// show in this one's.
BENCHMARK(BM_BridgeStatusReads)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RefreshNothingChanged(benchmark::State& state) {
  Station& s = Station::Get();
  if (!s.Ready()) return state.SkipWithError("StationAgent with the saved printer did not come up");
  // One untimed refresh first, so that the initial filling of the window is not counted as a
  // refresh without changes.
  s.Window()->RefreshDiplayValue();
  for (auto _ : state) s.Window()->RefreshDiplayValue();
}
BENCHMARK(BM_RefreshNothingChanged)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Six entries of the operation record, every level another one each time.
void BM_RefreshAllSixInksChanged(benchmark::State& state) {
  Station& s = Station::Get();
  if (!s.Ready()) return state.SkipWithError("StationAgent with the saved printer did not come up");
  // Six entries of 12 bytes start at offset 4 and end at 76, the second offset passed to
  // RefreshInkStatus; bytes not set below stay zero.
  std::uint8_t record[164] = {};
  const std::uint8_t colours[6] = {3, 0, 6, 5, 1, 2};
  int step = 0;
  for (auto _ : state) {
    ++step;
    for (int i = 0; i < 6; ++i) {
      std::uint8_t* entry = record + 4 + 12 * i;
      const std::int32_t status = i == 4 ? 1 : 0;  // one with the warning overlay
      // Copied bytewise because a byte array promises no alignment for a 32-bit store.
      std::memcpy(entry + 4, &status, 4);
      entry[8] = colours[i];
      // Levels stay within 1 to 100. For the first entry step 1 gives 8, step 2 gives 15, step 14
      // gives 99 and step 15 wraps to 6; a step of 7 modulo 100 never repeats the previous level.
      entry[9] = static_cast<std::uint8_t>((step * 7 + i * 13) % 100 + 1);
    }
    s.Window()->RefreshInkStatus(record + 4, record + 76, true);
  }
}
BENCHMARK(BM_RefreshAllSixInksChanged)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // Otherwise a write to a pipe or socket whose other end has closed would end the process; now
  // the write fails with an error.
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Must follow the last benchmark, because Get() does not build a second station once this one is
  // stopped.
  Station::Get().Stop();
  benchmark::Shutdown();
  return 0;
}
