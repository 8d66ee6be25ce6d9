// The factory family against the printer emulator on a stand-in queue's
// port, through BidiChannel, the driver's NBAPI library and the spooler
// stand-in: NVRAM images, settings, sensors, encoders, motor runs, panel
// media and a firmware transfer to its end state.
#include <fstream>
#include <random>
#include <thread>

#include "common/maintenance_parser.h"
#include "emulator/emulated_printer.h"
#include "emulator/emulator_files.h"
#include "emulator/job_archive.h"
#include "mechdriver/channel_library.h"
#include "mechdriver/command_table.h"
#include "mechdriver/fwupdate/fw_update_wrapper.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/tests/channel_fixture.h"
#include "mechdriver/tests/fa_fixture.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "testsupport/emulator.h"
#include "testsupport/wait_for.h"

namespace fatest {
namespace {

const std::u16string kName = u"QM-8200 Emulated";

class FaEmulator : public ::testing::Test {
 protected:
  void SetUp() override {
    mctest::PreloadChannelLibrary();
    ASSERT_EQ(LoadCommandTable(), 0);
    queue_ = zel::test::CreatePrinterQueue(kName);
    folder_ = qm_emu::DefaultStateFolder(kName);
    std::filesystem::create_directories(folder_);
    // The waits on the printer pass fifty times faster than they say.
    clock_.on_sleep = [this](std::chrono::milliseconds now) {
      const auto slept = now - slept_;
      slept_ = now;
      std::this_thread::sleep_for(std::min(slept / 50, std::chrono::milliseconds(100)));
    };
  }
  void TearDown() override {
    bidi_.Terminate();
    print_queue_.Terminate();
    emulator_.reset();
  }

  // Starts the printer in the given mode with the given NVRAM (none: zero).
  void Start(int mode = 0, const std::vector<std::uint8_t>& nvram = {}) {
    std::ofstream(folder_ / qm_emu::kStateFile) << "[Engine]\nMode=" << mode << "\n";
    if (!nvram.empty())
      std::ofstream(folder_ / qm_emu::kNvramFile, std::ios::binary)
          .write(reinterpret_cast<const char*>(nvram.data()), static_cast<std::streamsize>(nvram.size()));
    emulator_ = std::make_unique<zel::test::PrinterEmulator>(queue_);
    ASSERT_TRUE(emulator_->Control().Update([](qm_emu::ControlSettings& s) {
      s.operation_ms = 300;
      s.update_ms = 200;
    }));
    ASSERT_EQ(print_queue_.Initialize(0), 0);
    ASSERT_EQ(bidi_.Initialize(kName.c_str(), 0), 0);
    ASSERT_EQ(fa_.Initialize(kName, &bidi_, &print_queue_), 0);
    fa_.SetWaitClock(&clock_);
  }
  // The printer's NVRAM as it keeps it.
  std::vector<std::uint8_t> PrinterNvram() {
    std::ifstream file(folder_ / qm_emu::kNvramFile, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
  }
  static std::vector<std::uint8_t> RandomNvram(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> nvram(kNvramSize);
    for (auto& b : nvram) b = static_cast<std::uint8_t>(random());
    return nvram;
  }
  int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) { return fa_.Request(code, in, out); }
  // The printer's status once it is `want`, or the last one seen in 10 s.
  std::uint8_t AwaitStatus(std::uint8_t want) {
    SZELMCStatusInfo status{};
    zel::test::WaitFor([&] { return fa_.GetPrinterStatus(&status) == 0 && status.status == want; },
                       std::chrono::seconds(10), std::chrono::milliseconds(50));
    return status.status;
  }

  zel::test::TempRoot root_;
  zel::test::StandInPrinter queue_;
  std::filesystem::path folder_;
  std::unique_ptr<zel::test::PrinterEmulator> emulator_;
  CPrinterBidi bidi_;
  CPrinterQueue print_queue_;
  CMachineFA fa_;
  ScriptClock clock_;
  std::chrono::milliseconds slept_{0};  // on the script clock
};

TEST_F(FaEmulator, WholeNvramDumpAndRestore) {
  const auto before = RandomNvram(11);
  Start(0, before);
  CZELVariant none, dump;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_NVRAMALL, &none, &dump), 0);
  const std::string text = OutText(dump);
  EXPECT_EQ(text, Hex(before.data(), before.size()));

  // Restored from the backup form after the printer's NVRAM changed.
  const auto backup = root_.path() / "ZEL_NVRAM_backup.dat";
  std::ofstream(backup, std::ios::binary) << text << '\0';
  const std::vector<std::uint8_t> junk(200, 0xEE);
  CZELVariant scribble;
  std::vector<std::uint8_t> record = {0x00, 0x10, static_cast<std::uint8_t>(junk.size())};
  record.insert(record.end(), junk.begin(), junk.end());
  scribble.Set(ZELTag_MCRequest_SetNVRAM, static_cast<int>(record.size()), 1, record.data());
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_NVRAM, &scribble, nullptr), 0);
  EXPECT_NE(PrinterNvram(), before);
  CZELVariant path = WideText(zel::ToUtf16(backup.string()));
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_NVRAMALL, &path, nullptr), 0);
  EXPECT_EQ(PrinterNvram(), before);

  // A broken image leaves the printer as it was.
  std::string broken = text;
  broken[kNvramTextLength / 2] = 'x';
  std::ofstream(root_.path() / "broken.dat", std::ios::binary) << broken;
  CZELVariant bad = WideText(zel::ToUtf16((root_.path() / "broken.dat").string()));
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_SET_NVRAMALL, &bad, nullptr), -1002);
  EXPECT_EQ(PrinterNvram(), before);
}

TEST_F(FaEmulator, SettingsRoundTripThroughThePrinter) {
  Start();
  CZELVariant counter = Record(ZELTag_MCRequest_Counter, SZELMCCounter{3, 123456});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_COUNTERINFO, &counter, nullptr), 0);
  CZELVariant get = Record(ZELTag_MCRequest_Counter, SZELMCCounter{3, 0}), out;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_COUNTERINFO, &get, &out), 0);
  EXPECT_EQ(OutRecord<SZELMCCounter>(out).value, 123456);
  EXPECT_EQ(PrinterNvram()[0x1110], 123456 & 0xFF);

  CZELVariant side = Record(ZELTag_Maintenance_SS_SideLocateAdjustInfo, SZELMCSideLocateAdjustInfo{-4, 9});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_ADJUSTSIDEPOS, &side, nullptr), 0);
  CZELVariant none;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_ADJUSTSIDEPOS, &none, &out), 0);
  EXPECT_EQ(OutRecord<SZELMCSideLocateAdjustInfo>(out).first, -4);
  EXPECT_EQ(OutRecord<SZELMCSideLocateAdjustInfo>(out).second, 9);

  // Panel media: LED 2 of both sources, then the fixed information.
  CZELVariant panel = Record(ZELTag_MCRequest_SetPanelLEDMediaInfo, SZELMCSetPanelLEDMediaInfo{127, 1, 0x21});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_PANELMEDIASETTING, &panel, nullptr), 0);
  CZELVariant fixed;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_PRINTERINFOFIXED, &none, &fixed), 0);
  const auto info = OutRecord<SZELMCPrinterInfoFixed>(fixed);
  EXPECT_EQ(info.fixed, 1);  // NVRAM byte 0x1490 is 0
  EXPECT_EQ(info.media[1].valid, 1);
  EXPECT_EQ(info.media[1].media, 0x21);
  EXPECT_EQ(info.media[5].media, 0x21);

  // The write range is checked before the printer sees anything.
  const std::uint8_t two[2] = {1, 2};
  EXPECT_EQ(fa_.WriteNVRAM(two, 0x2FFF, 2), -1004);
  EXPECT_EQ(PrinterNvram()[0x2FFF], 0);
}

TEST_F(FaEmulator, SensorsAndEncodersReportWhatThePrinterSees) {
  Start();
  ASSERT_TRUE(emulator_->Control().SetPaperEnd(qm_emu::PaperEnd::kUpper));
  ASSERT_TRUE(emulator_->Control().SetCoverOpen({32}));
  struct Case {
    std::int32_t sensor;
    std::int32_t value;
  } cases[] = {{2, 1}, {3, 0}, {5, 1}, {15, 1}, {20, 1}, {0, 0}, {30, 0}};
  for (const Case& c : cases) {
    CZELVariant in = Int(c.sensor), out;
    ASSERT_EQ(Request(ZEL_MC_REQ_FA_SENSORCHECK, &in, &out), 0) << c.sensor;
    EXPECT_EQ(OutRecord<std::int32_t>(out), c.value) << c.sensor;
  }
  ASSERT_TRUE(emulator_->Control().ClearFaults());
  for (std::int32_t encoder : {0, 8, 9, 17}) {
    CZELVariant in = Int(encoder), out;
    ASSERT_EQ(Request(ZEL_MC_REQ_FA_ENCODERCOUNTCHECK, &in, &out), 0) << encoder;
    EXPECT_EQ(OutRecord<std::int32_t>(out), 0x1000 * (encoder + 1) + 0x34) << encoder;
  }
}

TEST_F(FaEmulator, MotorRunsWaitForThePrinter) {
  Start();
  const auto started = std::chrono::steady_clock::now();
  CZELVariant motor = Record(ZELTag_MCRequest_Motor, SZELMCMotor{3, 2, 0});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_MOTORCONTROL, &motor, nullptr), 0);
  // The printer was busy with the run for its 300 ms; the request waited.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  SZELMCStatusInfo status{};
  ASSERT_EQ(fa_.GetPrinterStatus(&status), 0);
  EXPECT_EQ(status.status, 0);

  CZELVariant watched = Record(ZELTag_MCRequest_Motor, SZELMCMotor{12, 0, 4});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_MOTORCONTROL, &watched, nullptr), 0);
  EXPECT_GE(clock_.Slept(), std::chrono::milliseconds(4000));
}

// A firmware document for the printer's board in the folder: block data
// for block 3 in the file "block.bin" beside it.
std::filesystem::path WriteFirmware(const std::filesystem::path& folder) {
  const auto data = folder / "block.bin";
  std::ofstream(data, std::ios::binary) << std::string(64, '\x3C');
  SFWUpdateInput input;
  const std::u16string data16 = zel::ToUtf16(data.string());
  input.nBlockNumber = 3;
  input.pBlockDataFile = data16.c_str();
  std::vector<std::uint8_t> stream;
  EXPECT_EQ(BuildUpdateData(input, stream), 0);
  const auto firmware = folder / "firmware.upd";
  std::ofstream(firmware, std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
  return firmware;
}

TEST_F(FaEmulator, FirmwareTransferEndsInTheUpdateState) {
  Start(0xF0);
  const auto firmware = WriteFirmware(root_.path());
  const std::u16string data16 = zel::ToUtf16((root_.path() / "block.bin").string());

  CZELVariant in = WideText(zel::ToUtf16(firmware.string()));
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_WRITEFIRMWARE, &in, nullptr), 0);
  auto jobs = emulator_->Jobs().WaitFor(1, std::chrono::seconds(10));
  ASSERT_FALSE(jobs.empty());
  EXPECT_EQ(jobs.back().kind, qm_emu::JobKind::kUpdate);
  EXPECT_EQ(jobs.back().outcome, "update applied");
  // The printer writes it, then is back in its update state.
  EXPECT_EQ(AwaitStatus(0xF0), 0xF0);

  // Adjustment data: the stream is built from the request's files.
  auto record = std::make_unique<SZELMCAdjustDataUpdateInfo>();
  record->value = std::uint64_t{3} << 32;
  record->kind = 2;
  zel::U16Copy(record->data_file, kAdjustPathChars, data16);
  CZELVariant adjust = Record(ZELTag_MCRequest_AdjustDataUpdateInfo, *record);
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_ADJUSTDATA, &adjust, nullptr), 0);
  jobs = emulator_->Jobs().WaitFor(2, std::chrono::seconds(10));
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs.back().outcome, "update applied");
}

TEST_F(FaEmulator, NoTransferOutsideTheUpdateState) {
  Start(0);
  const auto firmware = root_.path() / "firmware.upd";
  std::ofstream(firmware, std::ios::binary) << "firmware";
  CZELVariant in = WideText(zel::ToUtf16(firmware.string()));
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_WRITEFIRMWARE, &in, nullptr), -1000);
  EXPECT_TRUE(emulator_->Jobs().WaitFor(1, std::chrono::milliseconds(500)).empty());
}

// Emulator mode: the emulator's library in the process in place of the
// channel library; the printer is told the document's name.
class FaEmulatorMode : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(LoadCommandTable(), 0);
    static const bool loaded = zel::LoadModule(zel::test::LibDir() / kEmulatorLibraryFile) != nullptr;
    ASSERT_TRUE(loaded);
    qm_emu::EmulatedPrinter(kName, qm_emu::DefaultStateFolder(kName)).Inspect([](qm_emu::PrinterModel& m) {
      m.State().mode = 0xF0;
      m.Touch();
    });
    ASSERT_EQ(print_queue_.Initialize(1), 0);
    ASSERT_EQ(bidi_.Initialize(kName.c_str(), 1), 0);
    ASSERT_EQ(fa_.Initialize(kName, &bidi_, &print_queue_), 0);
    clock_.on_sleep = [](std::chrono::milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    fa_.SetWaitClock(&clock_);
  }
  void TearDown() override {
    bidi_.Terminate();
    print_queue_.Terminate();
  }

  zel::test::TempRoot root_;
  CPrinterBidi bidi_;
  CPrinterQueue print_queue_;
  CMachineFA fa_;
  ScriptClock clock_;
};

TEST_F(FaEmulatorMode, FirmwareGoesOutAsTheDocumentUpd) {
  CZELVariant in = WideText(zel::ToUtf16(WriteFirmware(root_.path()).string()));
  ASSERT_EQ(fa_.Request(ZEL_MC_REQ_FA_WRITEFIRMWARE, &in, nullptr), 0);
  const auto jobs = qm_emu::JobArchive(qm_emu::DefaultStateFolder(kName)).WaitFor(1, std::chrono::seconds(10));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].document, "UPD");
  EXPECT_EQ(jobs[0].source, "spooler");
  EXPECT_EQ(jobs[0].outcome, "update applied");
}

}  // namespace
}  // namespace fatest
