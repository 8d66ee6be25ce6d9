// Under Xvfb, on a control PC on this computer (StationAgent, the print
// server with the printer emulator and the event relay): the calibration
// steps in the order the calibration pages run them. The creation chart is
// made and printed through the client library, printed by the chart
// simulator on a drifted printer and measured with the Eye-One stand-in
// (its dialogs answered at the X server); the correction is built, the
// check chart printed through it and checked, and the correction written
// to the print server for the driver and to the printer's flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/media_property.h"
#include "common/module_path.h"
#include "emulator/emulator_control.h"
#include "emulator/job_archive.h"
#include "maintenance/calibration/steps/create_calibration.h"
#include "maintenance/calibration/steps/make_color_chart.h"
#include "maintenance/calibration/steps/measure_patch.h"
#include "maintenance/calibration/tests/kept_chart.h"
#include "maintenance/core/tests/bridge_control_pc_fixture.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/ui/gdi/font_face.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

// Last: Xlib's macros would break the headers above.
#include "calibration/meterbridge/xvfb/dialog_user.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;
using namespace std::chrono_literals;
using bridgetest::Got;
using bridgetest::PumpUntil;
using meterbridgetest::Step;
using meterbridgetest::User;
using zel::ToUtf16;
using zel::ToUtf8;
using zel::U16Copy;

constexpr char kSerial[] = "QM82000042";
constexpr std::int16_t kMedium = 16;  // on the lower roll
constexpr int kOk = 26003;            // OK of the Eye-One's measuring dialog

std::u16string U(const fs::path& p) { return ToUtf16(p.string()); }

// Dots that spread and inks that print dark: a printer far enough off its
// target that its check chart misses it by more than ΔE 2.
constexpr char kDrift[] = "[Model]\nDotGain=0.40,0.38,0.30,0.35,0.40,0.40\nDensity=1.3,1.3,1.2,1.2,1.3,1.3\n";

class CalibrationControlPc : public bridgetest::BridgeControlPcFixture {
 protected:
  // The print server's orders look at the printer every eighth of a
  // second, a sixteenth of its 2 seconds, as its status poll does (the
  // pages' host looks so); a nozzle check or a page lasts six looks, so
  // that one a loaded machine lets slip still leaves it seen at work.
  static constexpr int kEndMonitorPollMs = 125;
  static constexpr std::uint32_t kOperationMs = 6 * kEndMonitorPollMs;
  // The printer goes down within a fifth of a look: the restart of the
  // flash write waits for the standby and system-off states, which stay,
  // at its next looks.
  static constexpr int kShutdownMs = kEndMonitorPollMs / 5;
  CalibrationControlPc() {
    end_monitor_poll_ms_ = kEndMonitorPollMs;
    status_poll_ms_ = kEndMonitorPollMs;
    page_ms_ = kOperationMs;
    // The emulator's start-up lasts a fifth of a look: the checkup ends at
    // the first look after it.
    checkup_ms_ = kEndMonitorPollMs / 5;
    // StationCore polls as often, idle or printing: the steps wait on
    // completions and states, none on the poll.
    station_poll_ms_ = station_printing_poll_ms_ = kEndMonitorPollMs;
    // Each chart is a product of its own that no other one follows: the
    // print server's ten looks for a next product to join it are 20 ms
    // apart, not 300.
    join_retry_ms_ = 20;
    // The emulated printer answers while it goes down; the restart waits
    // for its system-off state at the looks that follow, not 12 s.
    system_off_settle_ms_ = kEndMonitorPollMs;
  }
  void SetUp() override {
    BridgeControlPcFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb";
    ui::UseTestFont(false);
    ASSERT_TRUE(ui::StartPresenter(nullptr));
    // The Eye-One's plug-in where the measurement bridge looks for it.
    color_base_ = zel::InstallFolder() / "Maintenance" / "ColorBase";
    const fs::path plugin = color_base_ / "MeterBridge" / "ZELCBi1" / "libEyeOne.so";
    if (!fs::exists(plugin)) {
      fs::create_directories(plugin.parent_path());
      fs::copy_file(zel::test::LibDir() / "MeterBridge" / "ZELCBi1" / "libEyeOne.so", plugin);
    }
    resources_ = color_base_ / "ColorCalibration";
    targets_ = resources_ / "i1" / "Each" / "10" / "Standard";
    ASSERT_TRUE(fs::exists(targets_ / "Target.bin")) << targets_;
    work_ = root_.path() / "calibration";
    fs::create_directories(work_);
  }
  void ReleaseModule() override {
    ui::StopPresenter();
    BridgeControlPcFixture::ReleaseModule();
  }

  // The printer with six inks, medium 16 on both rolls, and our serial.
  void Printer() {
    ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
      s.ink_levels = qm_emu::Bytes{100, 100, 100, 100, 100, 100};
      s.upper_width = 2880, s.lower_width = 2880;
      s.upper_media = s.lower_media = 17;  // the printer's code of medium 16
      s.serial = kSerial;
    }));
  }

  // An order with a completion: accepted, then completed with 0.
  int Completed(std::int32_t id, const std::function<int(SOrderContext*)>& order, std::chrono::seconds limit) {
    bridgetest::Forget();
    ui::HWND page = bridgetest::ProbeWindow();
    SOrderContext context{page, id, -1999, bridge_.get(), 0, nullptr};
    bridgetest::TheProbe().watched = &context;
    const int accepted = order(&context);
    if (accepted != 0) {
      bridgetest::TheProbe().watched = nullptr;
      ui::DestroyWindow(page);
      return accepted;
    }
    const bool done = PumpUntil([&] {
      for (const auto& r : Got())
        if (r.message == UM_ORDER_COMPLETE && r.w == static_cast<ui::WPARAM>(id)) return true;
      return false;
    }, limit);
    int result = -9999;
    for (const auto& r : Got())
      if (r.message == UM_ORDER_COMPLETE && r.w == static_cast<ui::WPARAM>(id)) result = r.result;
    bridgetest::TheProbe().watched = nullptr;
    ui::DestroyWindow(page);
    if (!done) ADD_FAILURE() << "order " << id << " never completed" << Lines("SSS$") << Lines("PMC$");
    return result;
  }

  // The chart of a kind for the i1, medium 16 in mode 1, and its raw image.
  void Chart(std::int16_t kind, std::int32_t* width, std::int32_t* height) {
    auto p = std::make_unique<zel::calib::ChartParameters>();
    p->chart_kind = kind;
    p->media_id = kMedium;
    U16Copy(p->resource_folder, 1024, U(resources_) + u"/");
    U16Copy(p->default_target_folder, 1024, U(targets_) + u"/");
    U16Copy(p->tiff_library, 1024, U(color_base_ / "libChartTiff.so"));
    U16Copy(p->chart_tiff, 1024, U(work_ / "Chart.tif"));
    U16Copy(p->instrument, 64, u"i1");
    U16Copy(p->model, 64, u"QM-8200");
    U16Copy(p->serial, 33, ToUtf16(kSerial));
    U16Copy(p->medium_name, 32, u"Luster");
    // Made once for the run's parameters: the print is this test's matter.
    ASSERT_EQ(calibtest::KeptChart(chart_, p.get()), 0);
    ASSERT_EQ(chart_.MakeRawFile(U(work_ / "Chart.tif").c_str(), U(work_ / "Chart.img").c_str(), width, height), 0);
  }

  // The chart print record of the lower roll: mode 1, the roll's paper
  // source record, the correction for a check chart, the raw image.
  std::array<std::uint8_t, 2112> PrintRecord(std::int32_t width, std::int32_t height, const std::u16string& correction) {
    std::array<std::uint8_t, 2112> r{};
    const std::int32_t mode = 1;
    std::memcpy(r.data(), &mode, 4);
    // The lower roll's entry (type 1), once the client library has it.
    EXPECT_TRUE(stationtest::WaitFor([&] {
      const std::uint8_t* rolls = bridge_->GetPaperSourceInfo(P());
      if (rolls == nullptr) return false;
      for (int entry = 0; entry < 2; ++entry)
        if (rolls[52 * entry] == 1) std::memcpy(r.data() + 4, rolls + 52 * entry, 52);
      return r[4 + 11] == kMedium;
    }, 60s));
    EXPECT_EQ(r[4 + 11], kMedium) << "the lower roll carries medium 16";
    std::memcpy(r.data() + 56, correction.data(), correction.size() * 2);
    std::memcpy(r.data() + 1080, &width, 4);
    std::memcpy(r.data() + 1084, &height, 4);
    const std::u16string image = U(work_ / "Chart.img");
    std::memcpy(r.data() + 1088, image.data(), image.size() * 2);
    return r;
  }

  // What the Eye-One reads from the printed chart: the chart simulator's
  // sheet of the raw image on the printer model.
  void Sheet(std::int32_t width, std::int32_t height, const std::string& model) {
    std::ofstream(work_ / "printer.ini") << model;
    zel::test::Child child({(zel::test::BinDir() / "chartsim").string(), "sheet", (work_ / "Chart.img").string(),
                            (targets_ / "TiffSettings.ini").string(), (work_ / "chart.sheet").string(), "--raw",
                            std::to_string(width), std::to_string(height), "--model", (work_ / "printer.ini").string()});
    while (child.ReadLine(60s)) {
    }
    ASSERT_EQ(child.Wait(60s).value_or(-1), 0);
    const fs::path instrument = zel::MachineRoot() / "instruments" / "i1";
    fs::create_directories(instrument);
    std::ofstream(instrument / "control.ini") << "[Instrument]\nSerialNumber=1234567\nPhysicalFilter=1\n[Sheets]\nSheet1="
                                              << (work_ / "chart.sheet").string() << "\n";
  }

  // The chart measured with the Eye-One: the user calibrates it, confirms
  // the chart, reads its 17 strips and takes the result.
  int Measure(std::int16_t kind, const fs::path& out) {
    auto p = std::make_unique<zel::calib::MeasurementParameters>();
    p->kind = kind;
    p->media_id = kMedium;
    U16Copy(p->instrument, 64, u"i1");
    U16Copy(p->resource_folder, 1024, U(resources_) + u"/");
    U16Copy(p->default_target_folder, 1024, U(targets_) + u"/");
    U16Copy(p->measurement_file, 1024, U(out));
    U16Copy(p->target_file, 1024, U(targets_ / "Target.bin"));
    U16Copy(p->serial, 33, ToUtf16(kSerial));
    const fs::path press = zel::MachineRoot() / "instruments" / "i1" / "press";
    const std::vector<Step> steps = {
        {u"Calibration", [&](ui::HWND h) { user_.Click(h, 1); }},
        {u"Ready to measure", [&](ui::HWND h) { user_.Click(h, 1); }},
        {u"Chart measurement [M-11]", [&](ui::HWND h) {
           for (int strip = 0; strip < 17; ++strip) {
             std::ofstream{press};
             if (!ui::WaitFor([&] { return !fs::exists(press); })) ADD_FAILURE() << "strip " << strip << " not read";
           }
           if (!ui::WaitFor([&] { return ui::IsWindowEnabled(ui::GetDlgItem(h, kOk)) != 0; }))
             ADD_FAILURE() << "the strips never completed the chart";
           user_.Click(h, kOk);
         }}};
    std::u16string missing;
    std::atomic<bool> ended{false};
    std::thread user([&] { missing = user_.Run(steps, ended); });
    const int rc = measure_.MeasureColorPatch(p.get());
    ended = true;
    user.join();
    EXPECT_EQ(ToUtf8(missing), "") << "never shown";
    return rc;
  }

  // The calibration data record: the user class, then the correction for
  // medium 16 in mode 1.
  static std::vector<std::uint8_t> CalibrationData(std::uint32_t user_class, const std::u16string& correction) {
    std::vector<std::uint8_t> r(10324, 0);
    const std::int32_t mode = 1, medium = kMedium;
    std::memcpy(r.data(), &user_class, 4);
    std::memcpy(r.data() + 4, &mode, 4);
    std::memcpy(r.data() + 8, &medium, 4);
    std::memcpy(r.data() + 12, correction.data(), correction.size() * 2);
    return r;
  }
  // The print server's copy for the driver of medium 16 in mode 1.
  static fs::path DriverCopy() {
    CMediaProperty media(kMediaSideController, nullptr);
    MediaFileProperty property;
    std::memset(&property, 0, sizeof property);
    EXPECT_EQ(media.GetFileProperty(kMedium, 1, 1, ToUtf16(kSerial).c_str(), property), 0);
    return fs::path(ToUtf8(zel::U16Field(property.path, kMediaFilePathChars)));
  }
  // The update documents the printer took.
  static std::vector<qm_emu::JobRecord> Updates() {
    std::vector<qm_emu::JobRecord> updates;
    for (const auto& job : qm_emu::JobArchive(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder()).List())
      if (job.kind == qm_emu::JobKind::kUpdate) updates.push_back(job);
    return updates;
  }
  // Whether an update document carries the bytes.
  static bool Carries(const qm_emu::JobRecord& update, const std::string& bytes) {
    const auto summary = qm_emu::JobArchive(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder()).Decode(update.number);
    if (!summary) return false;
    const auto& doc = summary->update;
    return std::search(doc.begin(), doc.end(), bytes.begin(), bytes.end(),
                       [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }) != doc.end();
  }

  // The run's calibration file paths.
  std::unique_ptr<zel::calib::CalibrationFilePaths> Paths() {
    auto paths = std::make_unique<zel::calib::CalibrationFilePaths>();
    U16Copy(paths->resource_folder, 1024, U(resources_) + u"/");
    U16Copy(paths->default_target_folder, 1024, U(targets_) + u"/");
    U16Copy(paths->work_folder, 1024, U(work_) + u"/");
    U16Copy(paths->target_file, 1024, U(targets_ / "Target.bin"));
    return paths;
  }

  User user_;
  zel::calib::CMakeColorChart chart_;
  zel::calib::CMeasurePatch measure_;
  zel::calib::CCreateCalibration calib_;
  fs::path color_base_, resources_, targets_, work_;
};

TEST_F(CalibrationControlPc, ChartPrintedMeasuredCorrectedCheckedAndWritten) {
  ASSERT_TRUE(user_.Up()) << "the X server took no connection";
  ASSERT_NO_FATAL_FAILURE(Printer());
  ASSERT_NO_FATAL_FAILURE(PolledPrinter());
  // The nozzle check at the chart start lasts across the print server's
  // polls, as the printer's does; set once the printer is polled, as the
  // start-up's shut-down is an operation too. Machine control's waits on a
  // settled printer (the status rounds of the flash write's update) pass
  // at once: only what the printer does takes time.
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
    s.operation_ms = kOperationMs;
    s.shutdown_ms = kShutdownMs;
    s.settled_waits = true;
  }));
  ASSERT_NO_FATAL_FAILURE(MakeBridge());
  ASSERT_NE(bridge_->GetSavedPrinters(), nullptr);
  // The maintenance lock, held as the maintenance window holds it.
  ASSERT_EQ(bridge_->m_pfnZEL_ClientLock(P(), 3), 0) << Lines("Lock");
  ASSERT_EQ(chart_.Load(), 0);
  ASSERT_EQ(measure_.Load(), 0);
  ASSERT_EQ(calib_.Load(), 0);

  // The creation chart: started, the automatic adjustment withdrawn, the
  // chart printed; the emulator prints one job more.
  std::int32_t width = 0, height = 0;
  ASSERT_NO_FATAL_FAILURE(Chart(3, &width, &height));
  ASSERT_EQ(Completed(1024, [&](SOrderContext* c) { return bridge_->CalibrationPreChartStart(P(), c); }, 120s), 0);
  ASSERT_EQ(bridge_->SetAIDPermission(P(), 0), 0) << Lines("1002");
  const std::size_t jobs = PrintJobs().size();
  auto record = PrintRecord(width, height, u"");
  ASSERT_EQ(Completed(1025, [&](SOrderContext* c) { return bridge_->CalibrationPrintPreChart(P(), record.data(), c); },
                      180s), 0) << Lines("PMC$") << Lines("SSS$");
  const auto printed = PrintJobs();
  ASSERT_EQ(printed.size(), jobs + 1) << "the chart printed";
  EXPECT_EQ(printed.back().pages, 1u);

  // Measured on the drifted printer: the correction built, and the chart
  // without it misses its target.
  ASSERT_NO_FATAL_FAILURE(Sheet(width, height, kDrift));
  ASSERT_EQ(Measure(3, work_ / "Correct.bin"), 0);
  ASSERT_TRUE(fs::exists(work_ / "Correct.bin"));
  fs::copy_file(work_ / "Correct.bin", work_ / "Verify.bin");
  const auto paths = Paths();
  double delta_e = 0;
  std::u16string correction;
  ASSERT_EQ(calib_.CheckCalib(&correction, &delta_e, paths.get()), 0);
  EXPECT_GT(delta_e, 2.0) << "the drifted printer without correction";
  fs::remove(work_ / "Verify.bin");
  ASSERT_EQ(calib_.CreateCalib(&correction, paths.get()), 0);
  ASSERT_EQ(ToUtf8(correction), (work_ / "CorrectionBase.clb").string());

  // The check chart through the correction: printed, measured, checked.
  ASSERT_NO_FATAL_FAILURE(Chart(4, &width, &height));
  ASSERT_EQ(Completed(1026, [&](SOrderContext* c) { return bridge_->CalibrationPreChartStart(P(), c); }, 120s), 0);
  record = PrintRecord(width, height, correction);
  ASSERT_EQ(Completed(1027, [&](SOrderContext* c) { return bridge_->CalibrationPrintCheckChart(P(), record.data(), c); },
                      180s), 0) << Lines("PMC$") << Lines("SSS$");
  EXPECT_EQ(PrintJobs().size(), jobs + 2) << "the check chart printed";
  ASSERT_NO_FATAL_FAILURE(Sheet(width, height, std::string(kDrift) + "Correction=" + ToUtf8(correction) + "\n"));
  ASSERT_EQ(Measure(4, work_ / "Verify.bin"), 0);
  std::u16string checked;
  ASSERT_EQ(calib_.CheckCalib(&checked, &delta_e, paths.get()), 0);
  EXPECT_LE(delta_e, 2.0);
  EXPECT_EQ(checked, correction);

  // Written for the driver only (user class 1): the print server's copy is
  // the correction, and the printer takes no update.
  const std::string built = zel::test::ReadFile(work_ / "CorrectionBase.clb");
  ASSERT_FALSE(built.empty());
  const std::size_t updates = Updates().size();
  auto data = CalibrationData(1, correction);
  ASSERT_EQ(Completed(1028, [&](SOrderContext* c) { return bridge_->CalibrationSetData(P(), data.data(), c); }, 120s),
            0) << Lines("SSS$");
  EXPECT_EQ(zel::test::ReadFile(DriverCopy()), built) << DriverCopy();
  EXPECT_EQ(Updates().size(), updates) << "nothing for the flash";
  EXPECT_TRUE(fs::exists(work_ / "CorrectionBase.clb")) << "the operator PC keeps its correction";

  // Written also to the printer's flash (user class 2): the printer takes
  // the update through its restart.
  fs::remove(DriverCopy());
  data = CalibrationData(2, correction);
  ASSERT_EQ(Completed(1028, [&](SOrderContext* c) { return bridge_->CalibrationSetData(P(), data.data(), c); }, 300s),
            0) << Lines("SSS$");
  EXPECT_EQ(zel::test::ReadFile(DriverCopy()), built);
  const auto taken = Updates();
  ASSERT_EQ(taken.size(), updates + 1) << "one update for the flash";
  EXPECT_EQ(taken.back().outcome, "update applied");
  EXPECT_TRUE(Carries(taken.back(), built)) << "the update holds the correction";
  EXPECT_EQ(bridge_->SetAIDPermission(P(), 1), 0);
  EXPECT_EQ(bridge_->m_pfnZEL_ClientUnlock(P(), 3), 0);
}

}  // namespace
