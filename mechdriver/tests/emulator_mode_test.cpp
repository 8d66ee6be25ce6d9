// Machine control in emulator mode: the printer emulator's library
// MechEmulator in place of the channel library, its queries answered from
// the emulated printer's state and its print jobs taken by that printer.
#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "common/variant.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_control.h"
#include "emulator/job_archive.h"
#include "mechdriver/channel_library.h"
#include "mechdriver/command_table.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_request.h"
#include "mechdriver/mc_convert.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/mc_request_tags.h"
#include "mechdriver/printer_bidi.h"
#include "mechdriver/printer_queue.h"
#include "testsupport/temp_root.h"

namespace {

using namespace std::chrono_literals;

template <typename T>
T Filled() {
  T record;
  std::memset(&record, 0xAB, sizeof record);
  return record;
}

template <typename T>
bool Untouched(const T& record) {
  const T filled = Filled<T>();
  return std::memcmp(&record, &filled, sizeof record) == 0;
}

class EmulatorMode : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(LoadCommandTable(), 0);
    // The test program is not where the emulator library lies: loaded
    // first, it is found among the loaded ones by its file name.
    static const bool loaded = zel::LoadModule(zel::test::LibDir() / kEmulatorLibraryFile) != nullptr;
    ASSERT_TRUE(loaded);
    ASSERT_EQ(queue_.Initialize(1), 0);
    ASSERT_EQ(bidi_.Initialize(kPrinter, 1), 0);
    ASSERT_EQ(request_.Initialize(kPrinter, &bidi_, &queue_), 0);
  }
  void TearDown() override {
    bidi_.Terminate();
    queue_.Terminate();
  }

  qm_emu::EmulatorControl Control() const { return qm_emu::EmulatorControl::ForPrinter(kPrinter); }
  qm_emu::JobArchive Archive() const { return qm_emu::JobArchive(qm_emu::DefaultStateFolder(kPrinter)); }
  // The emulated printer's state as it is now.
  void Inspect(const std::function<void(qm_emu::PrinterModel&)>& f) const {
    qm_emu::EmulatedPrinter printer(kPrinter, qm_emu::DefaultStateFolder(kPrinter));
    printer.Inspect(f);
  }

  static constexpr const char16_t* kPrinter = u"QM-8200 Emulated";
  zel::test::TempRoot root_;
  CPrinterQueue queue_;
  CPrinterBidi bidi_;
  CMachineRequest request_;
};

TEST_F(EmulatorMode, QueriesFillTheRecordsFromThePrintersState) {
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) {
    s.errors = {0x10, 0x11};
    s.warnings = {2};
    s.serial = "EMU0000042";
    s.ink_levels = qm_emu::Bytes{90, 80, 70, 60, 50, 40};
    s.upper_width = 2880;
    s.upper_media = 5;
  }));
  SZELMCStatusInfo status = Filled<SZELMCStatusInfo>();
  SZELMCInkInfo ink = Filled<SZELMCInkInfo>();
  SZELMCPaperInfo paper = Filled<SZELMCPaperInfo>();
  SZELMCPrtInfo info = Filled<SZELMCPrtInfo>();
  ASSERT_EQ(request_.GetPrinterStatus(&status), 0);
  ASSERT_EQ(request_.GetInkInformation(&ink), 0);
  ASSERT_EQ(request_.GetPaperInformation(&paper), 0);
  ASSERT_EQ(request_.GetPrinterInformation(&info), 0);

  qm_emu::PrinterState state;
  int inner = -1;
  Inspect([&](qm_emu::PrinterModel& m) {
    state = m.State();
    inner = m.InnerStatus();
  });

  EXPECT_EQ(status.status_valid, 1);
  EXPECT_EQ(status.status, inner);
  EXPECT_EQ(status.status, qm_emu::kStatusError);
  EXPECT_EQ(status.error_valid, 1);
  ASSERT_EQ(status.error_count, 2);
  EXPECT_EQ(status.errors[0], 16);
  EXPECT_EQ(status.errors[1], 17);
  EXPECT_EQ(status.warning_valid, 1);
  ASSERT_EQ(status.warning_count, 1);
  EXPECT_EQ(status.warnings[0], 1);
  EXPECT_EQ(status.fatal_valid, 0);
  EXPECT_EQ(status.startup_valid, 1);
  EXPECT_EQ(status.startup_mode, state.startup_mode);

  EXPECT_EQ(ink.remain_valid, 1);
  EXPECT_EQ(ink.remain, state.ink_remain);
  EXPECT_EQ(ink.cartridges_valid, 1);
  const std::uint8_t levels[6] = {90, 80, 70, 60, 50, 40};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ink.cartridges[i].valid, 1);
    EXPECT_EQ(ink.cartridges[i].color, CMCConvert::CartridgeM1ToSystem(state.cartridges[i].m1));
    EXPECT_EQ(ink.cartridges[i].kind, CMCConvert::CartridgeM2ToSystem(state.cartridges[i].m2));
    EXPECT_EQ(ink.cartridges[i].remain, levels[i]);
  }
  EXPECT_EQ(ink.job_valid, 1);
  EXPECT_EQ(ink.job_information, state.job_pages);
  EXPECT_EQ(ink.replace_valid, 1);
  EXPECT_EQ(ink.ink_info2_valid, 1);

  EXPECT_EQ(paper.path_valid, 1);
  EXPECT_EQ(paper.path_m1, state.paper_source);
  EXPECT_EQ(paper.width_valid, 1);
  EXPECT_EQ(paper.width_m1, 2880);
  EXPECT_EQ(paper.kind_valid, 1);
  EXPECT_EQ(paper.kind_m1, 5);
  EXPECT_EQ(paper.heater_valid, 1);
  EXPECT_EQ(paper.heater_m1, state.heater_m1);
  EXPECT_EQ(paper.heater_mode, CMCConvert::HeaterMode2System(state.heater_m2));
  EXPECT_EQ(paper.form_exchange_valid, 1);

  EXPECT_EQ(info.serial_valid, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.serial), 10), "EMU0000042");
  EXPECT_EQ(info.option_valid, 1);
  EXPECT_EQ(info.option_absent, ~state.options[0] & 0x07);
  EXPECT_EQ(info.cut_position_valid, 1);
  EXPECT_EQ(info.cut_position, state.cut_position);
  EXPECT_EQ(info.sleep_interval, state.sleep_interval);
  EXPECT_EQ(info.overloaded_alert, state.overload_alert);
}

TEST_F(EmulatorMode, BusyPrinterLeavesTheRecordsAndTakesNoRemoteCommand) {
  ASSERT_TRUE(Control().SetBusy(true));
  SZELMCStatusInfo status = Filled<SZELMCStatusInfo>();
  EXPECT_EQ(request_.GetPrinterStatus(&status), -9012);
  EXPECT_TRUE(Untouched(status));
  SZELMCInkInfo ink = Filled<SZELMCInkInfo>();
  EXPECT_EQ(request_.GetInkInformation(&ink), -9012);
  EXPECT_TRUE(Untouched(ink));
  CZELByte reply;
  EXPECT_EQ(request_.SendCommand(kChannelRemote, CZELByte("VI", 2), reply, 4000, 1), -9012);

  ASSERT_TRUE(Control().SetBusy(false));
  ASSERT_TRUE(Control().SetNotAvailable(true));
  SZELMCPaperInfo paper = Filled<SZELMCPaperInfo>();
  EXPECT_EQ(request_.GetPaperInformation(&paper), -9011);
  EXPECT_TRUE(Untouched(paper));

  ASSERT_TRUE(Control().ClearFaults());
  EXPECT_EQ(request_.GetPrinterStatus(&status), 0);
  EXPECT_EQ(status.status_valid, 1);
}

// A page of the printer language: its text, line feeds, the page end.
std::string Page(int n) {
  const std::string text = "Page " + std::to_string(n);
  std::string page = "\x1B(b";
  page += static_cast<char>(text.size() + 1);
  page += '\0';
  page += '\x01';
  page += text;
  page += std::string(40 + n, '\n');
  page += '\x0C';
  return page;
}

TEST_F(EmulatorMode, JobOfPagesArrivesAsOneJob) {
  constexpr int kPages = 6;
  CSpoolerObject* spool = nullptr;
  ASSERT_EQ(queue_.CreateSpoolObject(kPrinter, &spool), 0);
  ASSERT_EQ(queue_.StartDoc(spool, u"P-0042"), 0);
  std::string expected = "\x1B@";
  ASSERT_EQ(queue_.WriteData(spool, expected.data(), 2), 0);
  for (int n = 1; n <= kPages; ++n) {
    ASSERT_EQ(queue_.StartPage(spool), 0);
    const std::string page = Page(n);
    // In three blocks, the page end alone in the last.
    const std::size_t cut = page.size() / 2;
    for (const std::string& block : {page.substr(0, cut), page.substr(cut, page.size() - cut - 1), page.substr(page.size() - 1)})
      ASSERT_EQ(queue_.WriteData(spool, block.data(), static_cast<std::uint32_t>(block.size())), 0);
    expected += page;
    ASSERT_EQ(queue_.EndPage(spool), 0);
  }
  ASSERT_EQ(queue_.EndDoc(spool), 0);
  ASSERT_EQ(queue_.Abort(spool), 0);

  const std::vector<qm_emu::JobRecord> jobs = Archive().WaitFor(1, 10s);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].kind, qm_emu::JobKind::kPrint);
  EXPECT_EQ(jobs[0].pages, static_cast<std::uint32_t>(kPages));
  EXPECT_EQ(jobs[0].bytes, expected.size());
  EXPECT_EQ(jobs[0].source, "spooler");
  EXPECT_EQ(jobs[0].outcome, "complete");
  EXPECT_EQ(jobs[0].document, "P-0042");
  const std::optional<qm_emu::JobSummary> summary = Archive().Decode(jobs[0].number);
  ASSERT_TRUE(summary);
  ASSERT_EQ(summary->pages.size(), static_cast<std::size_t>(kPages));
  for (int n = 1; n <= kPages; ++n) {
    EXPECT_EQ(summary->pages[n - 1].texts, std::vector<std::string>{"Page " + std::to_string(n)});
    EXPECT_EQ(summary->pages[n - 1].line_feeds, static_cast<std::uint32_t>(40 + n));
  }
  std::string stream;
  ASSERT_TRUE(qm_emu::ReadFileBytes(Archive().StreamFile(jobs[0].number), &stream));
  EXPECT_TRUE(stream == expected);
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (queue_.LiveSpoolThreads() > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(queue_.LiveSpoolThreads(), 0);
  EXPECT_EQ(request_.WaitSpoolerJobCount(), 0);
}

// The controller of the shared library, switched to emulator mode as a
// printer unit switches it.
TEST_F(EmulatorMode, ControllerReinitializedForTheEmulator) {
  void* lib = dlopen((zel::test::LibDir() / "libMechDriver.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto create = reinterpret_cast<ZEL_MC_CreateInstance_t>(dlsym(lib, "ZEL_MC_CreateInstance"));
  auto destroy = reinterpret_cast<ZEL_MC_DeleteInstance_t>(dlsym(lib, "ZEL_MC_DeleteInstance"));
  IMachineCtrlIF* mc = nullptr;
  create(kPrinter, &mc);  // the channel library knows no such printer
  ASSERT_NE(mc, nullptr);
  ASSERT_EQ(mc->Reinitialize(kPrinter, 1), 0);

  std::unique_ptr<IPrtCtrlCmdIF> query = CMachineRequest::CreateCommand(0x2000a);
  CZELByte bytes;
  query->Build(nullptr, bytes);
  std::string block(sizeof(ZELMCRawCommandHeader), '\0');
  const ZELMCRawCommandHeader h{bytes.GetLength(), kChannelPacket, 1, 0};
  std::memcpy(block.data(), &h, sizeof h);
  block.append(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength());
  CZELVariant in, out;
  ASSERT_EQ(in.Set(ZELTag_MCRequest_RawCommand, static_cast<int>(block.size()), 1, block.data()), 0);
  ASSERT_EQ(mc->Request(0, &in, &out), 0);
  ASSERT_EQ(out.GetTag(), ZELTag_MCRequest_RawReply);
  std::int32_t id = 0;
  EXPECT_TRUE(CMachineRequest::ParseReply(CZELByte(out.GetData(), static_cast<std::uint32_t>(out.GetDataSize())), &id));
  EXPECT_EQ(id, 0x102000a);
  destroy(mc);
}

// A remote command's wait (five status rounds a second apart while the
// printer shows 0) through the controller of the shared library: on the
// steady clock unless the emulator's SettledWaits is on; then the rounds on
// a settled printer pass at once, and a printer busy with the command holds
// the wait as long as it is busy.
TEST_F(EmulatorMode, TheEmulatorsClockPassesTheRemoteCommandsRoundsOnlyOnASettledPrinter) {
  void* lib = dlopen((zel::test::LibDir() / "libMechDriver.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto create = reinterpret_cast<ZEL_MC_CreateInstance_t>(dlsym(lib, "ZEL_MC_CreateInstance"));
  auto destroy = reinterpret_cast<ZEL_MC_DeleteInstance_t>(dlsym(lib, "ZEL_MC_DeleteInstance"));
  IMachineCtrlIF* mc = nullptr;
  create(kPrinter, &mc);
  ASSERT_NE(mc, nullptr);
  ASSERT_EQ(mc->Reinitialize(kPrinter, 1), 0);
  struct Case {
    const char* name;
    bool settled_waits;
    std::uint32_t operation_ms;
    std::chrono::milliseconds at_least, below;
  };
  // The bounds leave a loaded machine room: a round's status read takes a
  // few milliseconds, the five rounds on the steady clock five seconds.
  const Case cases[] = {
      {"steady clock", false, 50, 5000ms, 60000ms},
      {"settled printer", true, 50, 0ms, 3000ms},
      {"printer busy for one round", true, 1000, 1000ms, 4900ms},
      {"printer busy for 2.5 s", true, 2500, 2500ms, 4900ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Control().Update([&](qm_emu::ControlSettings& s) {
      s.settled_waits = c.settled_waits;
      s.operation_ms = c.operation_ms;
    }));
    // The absorber motor's move: the printer is busy with it for the
    // operation time.
    const SZELMCMotor motor{0, 1, 0};
    CZELVariant in, out;
    ASSERT_EQ(in.Set(ZELTag_MCRequest_Motor, sizeof motor, 1, &motor), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(mc->Request(ZEL_MC_REQ_FA_MOTORCONTROL, &in, &out), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, c.at_least);
    EXPECT_LT(took, c.below);
  }
  destroy(mc);
}

}  // namespace

// Machine control's spool thread opens the printer at once and hands it the
// document later from its own queue: until that handle is first used, the
// emulator's clock does not pass a wait at once, as the steady clock would
// have given the thread the time; a handle that was used, or closed, no
// longer holds it.
TEST_F(EmulatorMode, AnOpenedPrinterHandleNotYetUsedHoldsTheEmulatorsClock) {
  void* lib = dlopen((zel::test::LibDir() / kEmulatorLibraryFile).c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto clock_of = reinterpret_cast<PFN_getWaitClockInstance>(dlsym(lib, "getWaitClockInstance"));
  auto spooler_of = reinterpret_cast<ISpoolerIF* (*)()>(dlsym(lib, "getISpoolerInstance"));
  ASSERT_NE(clock_of, nullptr);
  ASSERT_NE(spooler_of, nullptr);
  IWaitClock* clock = clock_of(kPrinter);
  ISpoolerIF* spooler = spooler_of();
  ASSERT_NE(clock, nullptr);
  ASSERT_NE(spooler, nullptr);
  ASSERT_TRUE(Control().Update([](qm_emu::ControlSettings& s) { s.settled_waits = true; }));
  SZELMCStatusInfo status{};
  ASSERT_EQ(request_.GetPrinterStatus(&status), 0);  // the printer's state is written
  const auto slept = [&] {
    const auto start = std::chrono::steady_clock::now();
    clock->Sleep(1500ms);
    return std::chrono::steady_clock::now() - start;
  };
  EXPECT_LT(slept(), 1000ms) << "settled, nothing open";

  ISpoolerIF::Handle handle = 0;
  const SplPrinterDefaults defaults{nullptr, nullptr, kSplPrinterAllAccess};
  ASSERT_TRUE(spooler->OpenPrinterW(kPrinter, &handle, &defaults));
  EXPECT_GE(slept(), 1500ms) << "opened, not yet used";
  std::uint32_t needed = 0;
  spooler->GetPrinterW(handle, 2, nullptr, 0, &needed);
  EXPECT_LT(slept(), 1000ms) << "used";
  ASSERT_TRUE(spooler->ClosePrinter(handle));

  ASSERT_TRUE(spooler->OpenPrinterW(kPrinter, &handle, &defaults));
  std::thread writer([&] {
    std::this_thread::sleep_for(700ms);
    const SplDocInfo1 doc{u"UPD", nullptr, u"RAW"};
    spooler->StartDocPrinterW(handle, 1, &doc);
    spooler->EndDocPrinter(handle);
    spooler->ClosePrinter(handle);
  });
  const auto waited = slept();
  writer.join();
  EXPECT_GE(waited, 700ms) << "held until the writer's document came";
  EXPECT_LT(waited, 1500ms) << "then passed at once";
  EXPECT_LT(slept(), 1000ms) << "closed";
}
