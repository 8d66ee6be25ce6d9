// The scanner correction pages over the control PC: the five steps of the
// quality and the paper-feed correction with the scanner libraries loaded
// by their module IDs from the staged installation and a simulated flatbed
// serving charts the scan simulator draws; the results the print server
// receives and installs; and the paper-feed deterioration correction's
// pattern and value.
#include <cstring>
#include <regex>

#include "common/module_path.h"
#include "maintenance/core/delayed_message.h"
#include "platform/private_profile.h"
#include "emulator/printed_pages.h"
#include "maintenance/pages/dc_correct_dlg.h"
#include "maintenance/pages/pf_adj_dlg.h"
#include "maintenance/pages/quality_correction_dlg.h"
#include "maintenance/pages/tests/page_host.h"
#include "printhub/correction/quell_table.h"
#include "scancorrect/chartscanner/tests/chart_fixture.h"
#include "scancorrect/paramsets/param_set.h"
#include "testsupport/build_folder.h"
#include "testsupport/child.h"
#include "testsupport/scansim/chart.h"
#include "testsupport/scansim/scan_page.h"
#include "testsupport/scansim/shm_chart.h"

namespace {

using namespace pagetest;

// Offset of the byte that Nvram() reads from the emulator's nvram.bin. The tests expect 1 while
// the automatic nozzle check is permitted and 0 while a pattern has it withdrawn. Nvram() gives -1
// when the byte cannot be read, so a missing file matches neither.
constexpr std::uint32_t kNvramAid = 0x1EC1;
// Lower roll widths in the emulator's dots (1/360 inch).
constexpr int kEightInchDots = 2880;
// 3600 / 360 = 10 inches, which the bridge reports as 2540 tenths of a millimetre. The eight-inch
// roll is reported as 2030, not as the exact 2032, so the tests name dots and width separately
// instead of computing one from the other.
constexpr int kTenInchDots = 3600;

// Fixture for the three correction pages. The helpers before ThroughDrying lay out the input
// (drying time, charts, rolls) or read back what the printer and the print server recorded;
// ThroughDrying takes a page from Start to an enabled scan button, and the tests go on from there.
// Its look is 250 / 2 = 125 ms, so an operation lasts 6 * 125 = 750 ms. Tests that use a TestClock
// create it after OpenOn has returned, so the window opens on the running clock.
class ScanCorrectionPages : public PageHost {
 protected:
  // The print server looks every eighth of a second: at a sixteenth, the
  // pattern order that follows a restart at once found the roll without
  // paper now and then.
  ScanCorrectionPages() : PageHost(kEndMonitorPollMs / 2) {}
  // Waits in real time: the layer's waits for messages would stand while
  // its clock is held.
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    // The predicate is tested at least once after the waiting messages have been handled, then
    // about every 10 ms, so even a limit of 0 gives it one chance.
    return PumpInRealTime(pred, limit);
  }
  void Pump(std::chrono::milliseconds time) {
    // A predicate that stays false makes the wait run its full time while messages are still
    // handled. The result says nothing and is dropped.
    PumpUntil([] { return false; }, time);
  }
  // The drying minutes of both corrections in the developer settings file.
  static void DryingMinutes(int minutes) {
    // A failed ASSERT leaves only this helper, not the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. The same holds for the other void helpers here that assert.
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 110, 1, path), 0);
    const std::string m = std::to_string(minutes);
    // For 0 minutes both sections read "DryingTime=0". The tests write the file before OpenOn, so
    // the value is in place before a page exists that could read it.
    zel::test::WriteFile(zel::PathFromU16(zel::U16Field(path, kZELPathChars)),
                         "[ImageQualityAdjustment]\nDryingTime=" + m + "\n[PaperFeedCorrection]\nDryingTime=" + m + "\n");
  }
  static fs::path DataFolder(int id) {
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
    // failure the test goes on with whatever the zeroed buffer then holds.
    char16_t path[kZELPathChars] = {};
    EXPECT_EQ(ZELUtilGetAppDataPath(id, path), 0);
    return zel::PathFromU16(zel::U16Field(path, kZELPathChars));
  }
  // The program data folder is looked up at each call, so the result depends on the root in force
  // at that moment. Take the path before anything that switches the root.
  static fs::path Bed(const char* device) { return zel::ProgramDataFolder() / "ScanBeds" / device; }
  static std::string BedHead() {
    // The text ends with a line break so that further sections can be appended directly. The range
    // from 100 to 1440 covers both charts, drawn for 720 and 600 dpi.
    return "[Bed]\r\nResXMin=100\r\nResXMax=1440\r\nResYMin=100\r\nResYMax=1440\r\nSources=0x5\r\n";
  }
  // ChartScanner's configuration 2 chart, each sheet printed with a head
  // shading of +-8 % per group of ten rasters and scanned turned, with
  // uneven travel, lamp shading and noise.
  static void QualityChartOnTheBed(const std::string& extra = "") {
    const fs::path bed = Bed("FlatScan 720");  // before the records' own root
    // The same configuration number goes to HostScan and is expected from the page's
    // m_ScannerConfigs. The byte comparison of the two results means something only while all
    // three agree.
    scancorrect::test::ChartSession records(2);
    ASSERT_EQ(records.load_result, 0);
    const scancorrect::DefData& d = records.Def();
    std::vector<double> shading(d.PATTERN_RASTER);
    // Integer division makes the groups: rasters 0 to 9 get 0.06, 10 to 19 get -0.08, 20 to 29 get
    // 0.06 again.
    for (std::uint32_t r = 0; r < d.PATTERN_RASTER; ++r) shading[r] = (r / 10) % 2 ? -0.08 : 0.06;
    fs::create_directories(bed);
    // The extra text lands between the bed's section and the first scan section, so it has to be
    // made of whole sections and end with a line break, as "[Fail]\r\nScan=0x5007\r\n" does.
    std::string text = BedHead() + extra;
    // Sheet n is stored as sheet<n>.bmp and named in section [Scan<n>]. Its seed is n + 3, so
    // sheet 0 has 3 and sheet 1 has 4: the noise settings differ between sheets but are fixed for
    // each, which the comparison of two separate scans of this bed relies on.
    for (std::uint32_t n = 0; n < d.ScanCnt; ++n) {
      scansim::Chart chart;
      ASSERT_TRUE(scansim::DrawCorrectionSheet(d, n, d.X_RESOLUTION, &chart, &shading));
      const std::string name = "sheet" + std::to_string(n) + ".bmp";
      ASSERT_TRUE(scansim::SaveGrey((bed / name).string(), chart.page.width, chart.page.height, chart.page.pixels));
      text += "[Scan" + std::to_string(n) + "]\r\nPage=" + name +
              "\r\nPageDpi=720\r\nSkew=-0.25\r\nTravel=0.5\r\nLamp=0.05\r\nNoise=2\r\nSeed=" + std::to_string(n + 3) +
              "\r\n";
    }
    // Written after the loop, when each bitmap named by a Page entry has been saved.
    zel::test::WriteFile(bed / "scanbed.ini", text);
  }
  // ShadeMapper's configuration 2 chart (600 dpi) printed with a feed error
  // that grows per division and a sine over eight, scanned skewed.
  void FeedChartOnTheBed() {
    scanparams::ParamSet set = scanparams::ShmAuthoredParamSet();
    const scanparams::ParamSetFile* def = set.Find(scanparams::ShmDefFileName(2));
    ASSERT_NE(def, nullptr);
    scansim::ShmChartOptions options;
    options.page_dpi = 600;
    // The first argument is 5 mm in pixels of the 600 dpi page: 5 * 600 / 25.4 = 118.1, cut to
    // 118. It has to follow page_dpi if that changes.
    options.print = scansim::ShmFeedError(std::uint32_t(5 * 600 / 25.4), 0.3, 3.0, 8, 40);
    scansim::GreyPage page;
    scansim::ShmChartTruth truth;
    std::string error;
    ASSERT_TRUE(scansim::DrawShmChart(*def, options, &page, &truth, &error)) << error;
    const fs::path bed = Bed("FlatScan 600");
    fs::create_directories(bed);
    ASSERT_TRUE(scansim::SaveGrey((bed / "chart.bmp").string(), page.width, page.height, page.pixels));
    // PageDpi repeats options.page_dpi from the drawing above; the two have to change together, or
    // the bed would scale the bitmap wrongly.
    zel::test::WriteFile(bed / "scanbed.ini", BedHead() +
                                                  "[Scan1]\r\nPage=chart.bmp\r\nPageDpi=600\r\nSkew=-0.25\r\nLamp=0.15\r\n"
                                                  "BedWidth=120\r\nNoise=1.5\r\nSeed=5\r\n");
    // The base line positions come from truth, which DrawShmChart fills, so this step has to
    // follow the drawing. It makes the measure file match this very chart.
    ASSERT_TRUE(scansim::WriteActualMeasureFile((root_.InstallFolder() / "Maintenance" / "SHMSCALE.txt").string(),
                                                truth.base_lines_mm));
  }
  // A host program's scan of the same bed with the same configuration: the
  // file it stores in its work folder.
  std::string HostScan(const char* host, const char* result, const std::string& config) {
    // Work and log folders of the host's own under the test root keep its result apart from the
    // file that the page stores in its data folder, so neither scan can be taken for the other.
    const fs::path work = root_.path() / (std::string(host) + "-work");
    const fs::path logs = root_.path() / (std::string(host) + "-logs");
    fs::create_directories(work);
    fs::create_directories(logs);
    zel::test::Child child({(zel::test::BinDir() / host).string(), "--log", logs.string(), "--work", work.string(),
                            "--poll", "20", "--config", config, "scan"});
    // The output is read to its end before the exit code is asked for: a child blocked on a full
    // pipe would not end. The 120 seconds are given to each line, not to the scan as a whole.
    std::string out;
    while (auto line = child.ReadLine(std::chrono::seconds(120))) out += *line + "\n";
    // A child without an exit code counts as -1 and so fails here.
    EXPECT_EQ(child.Wait().value_or(-1), 0) << out << zel::test::ReadFile(Bed("FlatScan 720") / "scanbed.ini");
    // The test goes on after a failed host, so callers check the size of the returned bytes before
    // they compare anything with them.
    return zel::test::ReadFile(work / result);
  }
  // The lower roll's width as the bridge reads it.
  void LowerRoll(int dots, std::int32_t width) {
    // Setting the emulator is only half of the step: the new width has to pass through the print
    // server to the bridge, so the helper returns when the bridge shows it. For 3600 dots it waits
    // for 2540.
    SetEmulator([&](qm_emu::ControlSettings& s) { s.lower_width = dots; });
    ASSERT_TRUE(PumpUntil([&] {
      // The record is looked up anew on each turn and may be null. The width is a 32-bit value at
      // byte 16, copied out with memcpy because a byte pointer promises no alignment.
      const std::uint8_t* roll = carepanel::FindRollRecord(bridge_->GetPaperSourceInfo(P()), 1);
      std::int32_t w = 0;
      if (roll) std::memcpy(&w, roll + 16, 4);
      return roll && roll[1] > 1 && w == width;
    }, 60s)) << width;
  }
  // Gives one string for each page recorded after the first `before` pages, in the record's order.
  // The list is empty when nothing was added, so callers check its size before they index it.
  std::vector<std::string> PrintedSince(std::size_t before) const {
    std::vector<std::string> names;
    const std::vector<qm_emu::PrintedPage> pages = qm_emu::PrintedPageRecord(StateFolder()).List();
    for (std::size_t i = before; i < pages.size(); ++i) {
      std::string all;
      // The space after each text lets a caller search for a whole name: "BRRear_8 " does not
      // match a longer name such as "BRRear_80".
      for (const std::string& t : pages[i].texts) all += t + " ";
      names.push_back(all);
    }
    return names;
  }
  // Tests take this count before they press a print button and hand it to PrintedSince, which
  // keeps earlier patterns out of the check.
  std::size_t Printed() const { return qm_emu::PrintedPageRecord(StateFolder()).List().size(); }
  // The text of a choice's selected item.
  static std::string Chosen(carepanel::CMaintenancePage* page, int id) {
    const ui::HWND combo = ui::GetDlgItem(page->m_hWnd, id);
    const auto at = ui::SendMessageW(combo, ui::CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers -1 when nothing is selected; the later messages need a valid index.
    if (at < 0) return "(none)";
    // CB_GETLBTEXTLEN leaves out the terminating null that CB_GETLBTEXT writes, hence one unit
    // more here and one less after the copy. For "3" the buffer holds two units and the result
    // one.
    std::u16string text(static_cast<std::size_t>(ui::SendMessageW(combo, ui::CB_GETLBTEXTLEN, at, 0)) + 1, u'\0');
    ui::SendMessageW(combo, ui::CB_GETLBTEXT, at, reinterpret_cast<ui::LPARAM>(text.data()));
    text.resize(text.size() - 1);
    return zel::ToUtf8(text);
  }
  // Counts over the entire trace as it stands now. Since earlier steps may have left the same
  // text, a test that needs a new entry compares with a count taken before the step.
  std::size_t TraceCount(const std::string& what) const { return Count(TraceLog(), what); }
  // The whole text has to match, so a status that merely contains the message does not count.
  bool StatusIs(carepanel::CMaintenancePage* page, int id, const char16_t* key) { return TextOf(page, id) == Key(key); }
  // Waits for the status; its text and the boxes on failure.
  ::testing::AssertionResult WaitStatus(carepanel::CMaintenancePage* page, int id, const char16_t* key,
                                        std::chrono::milliseconds limit) {
    // The result is returned rather than asserted, so that the caller decides between ASSERT and
    // EXPECT. The failure text reads the boxes through boxes_, which OpenOn sets, so the page has
    // to be open first.
    if (PumpUntil([&] { return StatusIs(page, id, key); }, limit)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status \"" << TextOf(page, id) << "\" instead of " << zel::ToUtf8(key)
                                         << "; boxes " << BoxTexts();
  }
  // The last file the print server installed from a received BRS file.
  std::string InstalledBrsFile() const {
    // The line has the form "BRS File To BryceFolder.[source] -> [target]", and only the target is
    // captured. Each bracket ends at the first "]", so several entries in the log are matched one
    // by one.
    static const std::regex installed(R"(BRS File To BryceFolder\.\[[^\]]*\] -> \[([^\]]*)\])");
    std::string last;
    // The log needs a name of its own: the regex iterators point into it and would dangle on a
    // temporary. Later matches overwrite earlier ones, and without a match the result is empty.
    const std::string log = TraceLog();
    for (std::sregex_iterator it(log.begin(), log.end(), installed), end; it != end; ++it) last = (*it)[1];
    return last;
  }
  std::string Expanded(const std::string& table) {
    // The expansion is called twice. Without an output buffer it only reports the size in nSize;
    // the second call fills a buffer of that size. info points into table, which therefore has to
    // stay alive and unchanged across both calls.
    QuellEpxInfo info{reinterpret_cast<const std::uint8_t*>(table.data()), nullptr, 0};
    // A refused table or a size of 0 or less gives an empty string, which the caller sees as a
    // mismatch with the installed file.
    if (QuellTblExpansionSized(&info, table.size()) != 0 || info.nSize <= 0) return {};
    std::string out(static_cast<std::size_t>(info.nSize), '\0');
    info.pExCorrectTbl = reinterpret_cast<std::uint8_t*>(out.data());
    if (QuellTblExpansionSized(&info, table.size()) != 0) return {};
    // nSize is read again because the second call sets the length that counts.
    out.resize(static_cast<std::size_t>(info.nSize));
    return out;
  }
  // Start, pattern and drying of a page, up to the scan button. The
  // layer's clock runs fast but for the pattern and the drying wait.
  template <class Page>
  void ThroughDrying(Page* page, TestClock& clock, int start, int print, int scan, int status,
                     const std::vector<std::string>& pattern) {
    // The page has to be at the start of a cycle: either just opened or with its previous write
    // completed, since this asks that printing is not yet possible.
    EXPECT_FALSE(Enabled(page, print)) << "no pattern before Start";
    // Restart waits of the window code run on the layer's clock. Moving 100 ms every 2 ms of real
    // time shortens them up to about fifty times.
    clock.Fast(true);
    Press(page, start);
    ASSERT_TRUE(WaitStatus(page, status, u"FinishRestartPrinter", 120s));
    // From here until the write is completed the window regards a restart as owed, with heater
    // setting 1. Leaving the page in this state brings up "Msg0049".
    EXPECT_EQ(window_->m_bRestartPending, 1);
    EXPECT_EQ(window_->m_nHeaterSetting, 1);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(page, print); }, 10s));
    // The clock stands from here on, so the scan button's minute passes only by the two Advance
    // calls below.
    clock.Fast(false);
    const std::size_t before = Printed();
    Press(page, print);
    ASSERT_TRUE(WaitStatus(page, status, u"FinishDrying", 120s));
    // The page's status may be ahead of the emulator's record, so the count is waited for. It has
    // to be exact: a surplus page fails as well as a missing one.
    EXPECT_TRUE(PumpUntil([&] { return Printed() == before + pattern.size(); }, 30s)) << Printed() - before;
    const std::vector<std::string> printed = PrintedSince(before);
    ASSERT_EQ(printed.size(), pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i)
      EXPECT_NE(printed[i].find(pattern[i] + " "), std::string::npos) << printed[i];
    // The permission is back once the pattern is done.
    EXPECT_TRUE(PumpUntil([&] { return Nvram(kNvramAid) == 1; }, 20s));
    // A drying time of 0: the scan waits for the first minute's tick.
    EXPECT_FALSE(Enabled(page, scan));
    // The button has to stay off at 59,000 ms and come on at 60,000 ms. Pump's 200 ms are real
    // time and do not move the held clock, so they only give a button enabled too early the chance
    // to show.
    clock.Advance(59000);
    Pump(200ms);
    EXPECT_FALSE(Enabled(page, scan));
    clock.Advance(1000);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(page, scan); }, 10s));
  }
};

TEST_F(ScanCorrectionPages, QualityCorrectionScansTheChartAndThePrintServerInstallsIt) {
  ASSERT_NO_FATAL_FAILURE(DryingMinutes(0));
  // The order matters: the bed has to exist before the host scans it, and the library's own answer
  // is taken before the page is opened.
  ASSERT_NO_FATAL_FAILURE(QualityChartOnTheBed());
  // The host's scan of the bed first: the page's scan must store the same.
  const std::string host = HostScan("qscnhost", "BRSAdjust.dat", "2");
  ASSERT_GT(host.size(), 84u);
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0324"));
  TestClock clock;
  auto* page = PageOf<carepanel::CQualityCorrectionDlg>("0324");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(page, carepanel::kIdQualityPaperWidth), Key(u"LabelPaperWidth") + "203 " + Key(u"UnitMilli"));
  EXPECT_EQ(TextOf(page, carepanel::kIdQualityPaperKind),
            Key(u"LabelPaperKind") + zel::ToUtf8(bridge_->GetCommonStringById(16)));
  EXPECT_EQ(ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, carepanel::kIdQualityScanner), ui::CB_GETCURSEL, 0, 0), 0);
  // The first scanner offered carries configuration 2, the one given to the host, so both scans
  // read the chart in the same way.
  EXPECT_EQ(page->m_ScannerConfigs.front(), 2);
  ASSERT_NO_FATAL_FAILURE(ThroughDrying(page, clock, carepanel::kIdQualityStart, carepanel::kIdQualityPrint,
                                        carepanel::kIdQualityScan, carepanel::kIdQualityStatus, {"BRRear_8"}));
  // Writing has to wait for a scan result; after the drying there is none yet.
  EXPECT_FALSE(Enabled(page, carepanel::kIdQualityWrite));

  Press(page, carepanel::kIdQualityScan);
  // Checked without a wait while the clock is held: the status has to be set before the button's
  // handler returns.
  EXPECT_TRUE(StatusIs(page, carepanel::kIdQualityStatus, u"Scanning"));
  // The page follows the scan at ticks of the layer's clock, so a held clock would leave the
  // status at "Scanning" until the limit.
  clock.Fast(true);
  ASSERT_TRUE(WaitStatus(page, carepanel::kIdQualityStatus, u"FinishScan", 240s));
  clock.Fast(false);
  const fs::path result = DataFolder(1) / ("BRS" + std::to_string(P())) / "BRSAdjust.dat";
  const std::string scanned = zel::test::ReadFile(result);
  ASSERT_GT(scanned.size(), 84u);
  EXPECT_EQ(scanned, host) << "the same bed, the same result";
  EXPECT_TRUE(Enabled(page, carepanel::kIdQualityWrite));

  clock.Fast(true);
  Press(page, carepanel::kIdQualityWrite);
  ASSERT_TRUE(WaitStatus(page, carepanel::kIdQualityStatus, u"FinishWriteAdjustmentValue", 120s));
  // The write closes what Start opened: no restart is owed and the heater setting goes from 1 to
  // 2, so leaving now would ask nothing on that account.
  EXPECT_EQ(window_->m_bRestartPending, 0);
  EXPECT_EQ(window_->m_nHeaterSetting, 2);
  EXPECT_FALSE(Enabled(page, carepanel::kIdQualityPrint)) << "a new cycle begins with Start";
  EXPECT_TRUE(Enabled(page, carepanel::kIdQualityStart));
  const std::string installed = InstalledBrsFile();
  ASSERT_FALSE(installed.empty()) << Lines("WriteDataBRS");
  // The page stores the table in packed form, while the print server installs it expanded. The
  // scanned bytes therefore go through Expanded before the comparison.
  EXPECT_EQ(zel::test::ReadFile(installed), Expanded(scanned));
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

TEST_F(ScanCorrectionPages, LeavingAPendingQualityCorrectionRestartsThePrinter) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0324"));
  auto* page = PageOf<carepanel::CQualityCorrectionDlg>("0324");
  ASSERT_NE(page, nullptr);
  Press(page, carepanel::kIdQualityStart);
  ASSERT_TRUE(WaitStatus(page, carepanel::kIdQualityStatus, u"FinishRestartPrinter", 120s));
  // Both counts are taken after Start's own restart has ended, so a higher count later can only
  // come from leaving the page.
  const std::size_t restarts = TraceCount("ZELMaintenanceID_SS_RebootPrinter");
  const std::size_t heater_on = TraceCount("RebootPrinterLow - Heater On");
  Answer({ui::IDNO});
  Select("044");
  ASSERT_TRUE(PumpUntil([&] { return SawBox(u"Msg0049"); }, 10s)) << BoxTexts();
  EXPECT_EQ(zel::ToUtf8(window_->CurrentItemText()).rfind("0324", 0), 0u) << "No: the page stays";
  // A new answerer starts with an empty record of boxes. Without it the wait for "Msg0049" below
  // would already be satisfied by the box answered with No.
  Answer({ui::IDYES});
  Select("044");
  ASSERT_TRUE(PumpUntil([&] { return SawBox(u"Msg0049"); }, 10s)) << BoxTexts();
  ASSERT_TRUE(PumpUntil([&] { return window_->m_bRestartPending == 0; }, 240s)) << BoxTexts();
  EXPECT_GT(TraceCount("ZELMaintenanceID_SS_RebootPrinter"), restarts) << Lines("Reboot");
  // The trace entry may arrive after the window has cleared its flag, so it is waited for instead
  // of read once.
  EXPECT_TRUE(PumpUntil([&] { return TraceCount("RebootPrinterLow - Heater On") > heater_on; }, 30s))
      << "restarted with heater setting 1: " << Lines("RebootPrinterLow");
  EXPECT_TRUE(PumpUntil([&] { return zel::ToUtf8(window_->CurrentItemText()).rfind("044", 0) == 0; }, 30s));
}

// The i-th signed 16-bit value of a table.
std::int16_t Value16(const std::string& table, std::size_t i) {
  // The low byte comes first. Each char passes through uint8_t so that a byte of 0x80 or more does
  // not spread its sign: bytes 08 80 give 0x8008, which as a signed value is -32760. The table has
  // to hold at least 2 * i + 2 bytes.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint8_t>(table[2 * i]) |
                                                              (static_cast<std::uint8_t>(table[2 * i + 1]) << 8)));
}

TEST_F(ScanCorrectionPages, PaperFeedCorrectionCorrectsTheFirstValueForTheRollsWidth) {
  ASSERT_NO_FATAL_FAILURE(DryingMinutes(0));
  ASSERT_NO_FATAL_FAILURE(FeedChartOnTheBed());
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0482"));
  TestClock clock;
  auto* page = PageOf<carepanel::CPfAdjDlg>("0482");
  ASSERT_NE(page, nullptr);
  // The host's table is the reference for both rolls: it holds the values before any correction
  // for the width.
  const std::string host = HostScan("shmhost", "SHMAdjust.dat", "2");
  ASSERT_GE(host.size(), 8u);
  const fs::path result = DataFolder(1) / ("SHM" + std::to_string(P())) / "SHMAdjust.dat";
  // Only the first value depends on the width. If the host's first value were 100, the page would
  // have to store 88 for the 254 mm roll and 100 for the 203 mm roll.
  const struct {
    int dots;
    std::int32_t width;
    const char* shown;
    int shift;
  } rolls[] = {{kTenInchDots, 2540, "254", -12}, {kEightInchDots, 2030, "203", 0}};
  for (const auto& roll : rolls) {
    SCOPED_TRACE(roll.width);
    // The page takes over a new roll at ticks of the layer's clock. ThroughDrying stopped that
    // clock in the previous turn, so it is started again before the width is changed.
    clock.Fast(true);
    ASSERT_NO_FATAL_FAILURE(LowerRoll(roll.dots, roll.width));
    ASSERT_TRUE(PumpUntil([&] {
      return TextOf(page, carepanel::kIdPfAdjPaperWidth) ==
             Key(u"LabelPaperWidth") + roll.shown + " " + Key(u"UnitMilli");
    }, 30s)) << TextOf(page, carepanel::kIdPfAdjPaperWidth);
    ASSERT_NO_FATAL_FAILURE(ThroughDrying(page, clock, carepanel::kIdPfAdjStart, carepanel::kIdPfAdjPrint,
                                          carepanel::kIdPfAdjScan, carepanel::kIdPfAdjStatus, {"HSRear8_12"}));
    Press(page, carepanel::kIdPfAdjScan);
    clock.Fast(true);
    ASSERT_TRUE(WaitStatus(page, carepanel::kIdPfAdjStatus, u"FinishScan", 240s));
    const std::string table = zel::test::ReadFile(result);
    ASSERT_EQ(table.size(), host.size());
    // The first two bytes are the value that is corrected; the rest has to be the library's bytes
    // unchanged. The sizes were compared just before, so no missing tail can slip through.
    EXPECT_EQ(table.substr(2), host.substr(2)) << "the table as the library gave it";
    EXPECT_EQ(Value16(table, 0), Value16(host, 0) + roll.shift);
    EXPECT_EQ(page->m_nDC, Value16(host, 0) + roll.shift);
    Press(page, carepanel::kIdPfAdjWrite);
    ASSERT_TRUE(WaitStatus(page, carepanel::kIdPfAdjStatus, u"FinishWriteCorrectValue", 120s));
    // The two rolls send values 12 apart, so the entry of the first turn cannot satisfy the wait
    // of the second although the trace still holds it.
    EXPECT_TRUE(PumpUntil([&] {
      return TraceCount("SSS$ - SZELPFAdjustInfo.nDC[" + std::to_string(Value16(host, 0) + roll.shift) + "]") > 0;
    }, 20s)) << Lines("SZELPFAdjustInfo");
    EXPECT_EQ(window_->m_bRestartPending, 0);
    EXPECT_EQ(window_->m_nHeaterSetting, 2);
  }
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();

  // The paper taken out after the scan: the list empties, the write has no
  // roll to name and sends nothing.
  clock.Fast(true);
  // The baseline for the claim that nothing is sent: the two writes above have already left
  // entries of this kind.
  const std::size_t records = TraceCount("SZELPFAdjustInfo.nDC[");
  SetEmulator([](qm_emu::ControlSettings& s) { s.lower_width = 0; });
  ASSERT_TRUE(PumpUntil([&] {
    return ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, carepanel::kIdPfAdjPaperSource), ui::CB_GETCOUNT, 0, 0) == 0;
  }, 60s));
  EXPECT_TRUE(Enabled(page, carepanel::kIdPfAdjWrite)) << "the scan is still done";
  Press(page, carepanel::kIdPfAdjWrite);
  EXPECT_TRUE(StatusIs(page, carepanel::kIdPfAdjStatus, u"Msg0029")) << TextOf(page, carepanel::kIdPfAdjStatus);
  // This entry shows that the write attempt has been dealt with. Only after it does an unchanged
  // count of sent records prove anything.
  EXPECT_TRUE(PumpUntil([&] { return TraceCount("AdjustSetDataWithFile without a selected roll") > 0; }, 20s));
  EXPECT_EQ(TraceCount("SZELPFAdjustInfo.nDC["), records) << Lines("SZELPFAdjustInfo");
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
  // The roll goes back in before the next Start, whose correction is then abandoned halfway.
  ASSERT_NO_FATAL_FAILURE(LowerRoll(kEightInchDots, 2030));

  // Leaving after Start and before the write: "Msg0049", Yes ends the
  // correction with its abort.
  Press(page, carepanel::kIdPfAdjStart);
  ASSERT_TRUE(WaitStatus(page, carepanel::kIdPfAdjStatus, u"FinishRestartPrinter", 120s));
  const std::size_t aborts = TraceCount("ZELMaintenanceID_SS_PFAdjust_Abort");
  Answer({ui::IDYES});
  Select("044");
  ASSERT_TRUE(PumpUntil([&] { return SawBox(u"Msg0049"); }, 10s)) << BoxTexts();
  ASSERT_TRUE(PumpUntil([&] { return window_->m_bRestartPending == 0; }, 240s)) << BoxTexts();
  EXPECT_GT(TraceCount("ZELMaintenanceID_SS_PFAdjust_Abort"), aborts) << Lines("PFAdjust");
}

TEST_F(ScanCorrectionPages, ScanFailuresShowTheScanMessageAndLeaveWritingImpossible) {
  ASSERT_NO_FATAL_FAILURE(DryingMinutes(0));
  // The bed refuses the scan.
  ASSERT_NO_FATAL_FAILURE(QualityChartOnTheBed("[Fail]\r\nScan=0x5007\r\n"));
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0324"));
  TestClock clock;
  auto* page = PageOf<carepanel::CQualityCorrectionDlg>("0324");
  ASSERT_NE(page, nullptr);
  ASSERT_NO_FATAL_FAILURE(ThroughDrying(page, clock, carepanel::kIdQualityStart, carepanel::kIdQualityPrint,
                                        carepanel::kIdQualityScan, carepanel::kIdQualityStatus, {"BRRear_8"}));
  const fs::path result = DataFolder(1) / ("BRS" + std::to_string(P())) / "BRSAdjust.dat";
  // Empties the record of boxes, so the message awaited below belongs to this scan.
  Answer({});
  Press(page, carepanel::kIdQualityScan);
  clock.Fast(true);
  ASSERT_TRUE(PumpUntil([&] { return SawBox(u"Msg0019"); }, 240s)) << TextOf(page, carepanel::kIdQualityStatus);
  EXPECT_TRUE(WaitStatus(page, carepanel::kIdQualityStatus, u"Msg0029", 10s));
  // A refused scan leaves no result file, and writing stays off with it. Scanning stays on because
  // the pattern on the bed is still usable.
  EXPECT_FALSE(fs::exists(result));
  EXPECT_FALSE(Enabled(page, carepanel::kIdQualityWrite));
  EXPECT_TRUE(Enabled(page, carepanel::kIdQualityScan)) << "another scan may be tried";
  EXPECT_GT(TraceCount("QualityCorrection Scan Status error : code = "), 0u) << Lines("QualityCorrection");
  // The library was closed: a second scan opens it again.
  Answer({});
  // The clock still runs fast from the first attempt. The new answerer makes the second message
  // provable on its own.
  Press(page, carepanel::kIdQualityScan);
  ASSERT_TRUE(PumpUntil([&] { return SawBox(u"Msg0019"); }, 240s));
  EXPECT_EQ(TraceCount("QualityCorrection Scan error : code = 11"), 0u) << "never found open";
}

TEST_F(ScanCorrectionPages, WithoutTheScannerLibraryTheScanTellsAndNothingIsWritten) {
  ASSERT_NO_FATAL_FAILURE(DryingMinutes(0));
  char16_t module[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 33, 1, module), 0);
  const fs::path library = zel::PathFromU16(zel::U16Field(module, kZELPathChars));
  // The file is removed before OpenOn because the page loads its library when the window is
  // opened. fs::remove gives false when there was no file, so this also proves that the path was
  // the right one.
  ASSERT_TRUE(fs::remove(library)) << library;
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0324"));
  TestClock clock;
  auto* page = PageOf<carepanel::CQualityCorrectionDlg>("0324");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_hScanner, nullptr);
  // Restart, pattern and drying do not depend on the scanner library; its absence shows only at
  // the scan.
  ASSERT_NO_FATAL_FAILURE(ThroughDrying(page, clock, carepanel::kIdQualityStart, carepanel::kIdQualityPrint,
                                        carepanel::kIdQualityScan, carepanel::kIdQualityStatus, {"BRRear_8"}));
  Answer({});
  Press(page, carepanel::kIdQualityScan);
  // No wait is needed: without a library no scan gets under way, and the box has been answered by
  // the time the button's handler returns.
  EXPECT_TRUE(SawBox(u"Msg0019")) << BoxTexts();
  EXPECT_TRUE(StatusIs(page, carepanel::kIdQualityStatus, u"Msg0029"));
  EXPECT_FALSE(Enabled(page, carepanel::kIdQualityWrite));
  EXPECT_TRUE(PumpUntil([&] { return TraceCount("QualityCorrection DLL load error") > 0; }, 10s));
}

TEST_F(ScanCorrectionPages, AnEmptyScanResultFailsTheScanAndClosesTheLibrary) {
  ASSERT_NO_FATAL_FAILURE(DryingMinutes(0));
  char16_t module[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 33, 1, module), 0);
  const fs::path library = zel::PathFromU16(zel::U16Field(module, kZELPathChars));
  // The staged file may be a link to the build's library: replaced, never
  // written through.
  fs::remove(library);
  // copy_file throws when the target exists, so the removal above is also needed for the copy to
  // succeed.
  fs::copy_file(zel::test::BuildDir() / EMPTY_RESULT_SCANNER, library);
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0324"));
  TestClock clock;
  auto* page = PageOf<carepanel::CQualityCorrectionDlg>("0324");
  ASSERT_NE(page, nullptr);
  // The replaced library has to load; otherwise the same "Msg0019" would come from the load error
  // and the test would prove nothing about empty results.
  ASSERT_NE(page->m_hScanner, nullptr);
  ASSERT_NO_FATAL_FAILURE(ThroughDrying(page, clock, carepanel::kIdQualityStart, carepanel::kIdQualityPrint,
                                        carepanel::kIdQualityScan, carepanel::kIdQualityStatus, {"BRRear_8"}));
  const fs::path work = DataFolder(1) / ("BRS" + std::to_string(P()));
  Answer({});
  Press(page, carepanel::kIdQualityScan);
  clock.Fast(true);
  ASSERT_TRUE(PumpUntil([&] { return SawBox(u"Msg0019"); }, 60s)) << TextOf(page, carepanel::kIdQualityStatus);
  EXPECT_TRUE(WaitStatus(page, carepanel::kIdQualityStatus, u"Msg0029", 10s));
  EXPECT_FALSE(fs::exists(work / "BRSAdjust.dat"));
  EXPECT_FALSE(Enabled(page, carepanel::kIdQualityWrite));
  // The whole text is compared, so an additional call, a missing Close or a different order would
  // fail.
  EXPECT_EQ(zel::test::ReadFile(work / "calls.txt"), "Open\nClose\n") << "nothing fetched, the library closed";
}

// Tables the width correction cannot take: shorter than one value, or a
// first value the correction takes below -32768. Each fails the scan with
// no file; the last value that still fits is stored.
TEST_F(ScanCorrectionPages, AFeedTableTheWidthCorrectionCannotTakeFailsTheScan) {
  ASSERT_NO_FATAL_FAILURE(DryingMinutes(0));
  char16_t module[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetModulePath(ZELSide_Operator, 39, 1, module), 0);
  const fs::path library = zel::PathFromU16(zel::U16Field(module, kZELPathChars));
  fs::remove(library);
  fs::copy_file(zel::test::BuildDir() / GIVEN_TABLE_SHADE_MAPPER, library);
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0482"));
  TestClock clock;
  auto* page = PageOf<carepanel::CPfAdjDlg>("0482");
  ASSERT_NE(page, nullptr);
  clock.Fast(true);
  // The ten-inch roll is chosen because its width takes 12 off the first value. With the
  // eight-inch roll the shift is 0 and no 16-bit value could leave the range.
  ASSERT_NO_FATAL_FAILURE(LowerRoll(kTenInchDots, 2540));
  // The bridge showing the width is not enough: the page has to have taken it over, since its own
  // m_nPaperWidth is what the correction goes by.
  ASSERT_TRUE(PumpUntil([&] { return page->m_nPaperWidth == 2540; }, 30s));
  ASSERT_NO_FATAL_FAILURE(ThroughDrying(page, clock, carepanel::kIdPfAdjStart, carepanel::kIdPfAdjPrint,
                                        carepanel::kIdPfAdjScan, carepanel::kIdPfAdjStatus, {"HSRear8_12"}));
  const fs::path work = DataFolder(1) / ("SHM" + std::to_string(P()));
  const fs::path result = work / "SHMAdjust.dat";
  clock.Fast(true);  // the status polls
  // The lengths are given explicitly because the tables hold zero bytes, at which a plain literal
  // would end.
  const struct {
    std::string table;
    bool ok;
  } tables[] = {{std::string("\x64", 1), false},
                {std::string("\x08\x80\x07\x00", 4), false},   // -32760 - 12
                {std::string("\x0C\x80\x07\x00", 4), true}};  // -32756 - 12 = -32768
  for (const auto& t : tables) {
    SCOPED_TRACE(t.table.size());
    // No file may be left over from an earlier turn, or its presence could be mistaken for this
    // turn's result.
    fs::remove(result);
    // Gives this turn's table through the page's work folder; the stored file is compared with it
    // below.
    zel::test::WriteFile(work / "table.bin", t.table);
    Answer({});
    ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdPfAdjScan); }, 30s));
    Press(page, carepanel::kIdPfAdjScan);
    // Either outcome ends the wait, so a wrong one fails at the checks below instead of running
    // into the limit.
    ASSERT_TRUE(PumpUntil([&] {
      return StatusIs(page, carepanel::kIdPfAdjStatus, u"FinishScan") || SawBox(u"Msg0019");
    }, 60s)) << TextOf(page, carepanel::kIdPfAdjStatus);
    if (!t.ok) {
      EXPECT_TRUE(SawBox(u"Msg0019")) << BoxTexts();
      EXPECT_TRUE(WaitStatus(page, carepanel::kIdPfAdjStatus, u"Msg0029", 10s));
      EXPECT_FALSE(fs::exists(result));
      EXPECT_FALSE(Enabled(page, carepanel::kIdPfAdjWrite));
      continue;
    }
    EXPECT_TRUE(StatusIs(page, carepanel::kIdPfAdjStatus, u"FinishScan"));
    const std::string stored = zel::test::ReadFile(result);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(Value16(stored, 0), -32768);
    EXPECT_EQ(stored.substr(2), t.table.substr(2));
    EXPECT_EQ(page->m_nDC, -32768);
    EXPECT_TRUE(Enabled(page, carepanel::kIdPfAdjWrite));
  }
  // One refusal for each table marked false. The number has to change with the list above.
  EXPECT_EQ(TraceCount("PfAdj table refused"), 2u) << Lines("PfAdj");
}

TEST_F(ScanCorrectionPages, DeteriorationCorrectionAppliesThePatternNumberForTheRollsPaper) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0483"));
  auto* page = PageOf<carepanel::CDCCorrectDlg>("0483");
  ASSERT_NE(page, nullptr);
  const ui::HWND rolls = ui::GetDlgItem(page->m_hWnd, carepanel::kIdDCPaperSource);
  const ui::HWND values = ui::GetDlgItem(page->m_hWnd, carepanel::kIdDCValue);
  ASSERT_EQ(ui::SendMessageW(rolls, ui::CB_GETCOUNT, 0, 0), 2);
  ASSERT_EQ(ui::SendMessageW(values, ui::CB_GETCOUNT, 0, 0), 14);
  EXPECT_EQ(Chosen(page, carepanel::kIdDCValue), "0");
  EXPECT_EQ(TextOf(page, carepanel::kIdDCPaperWidth), Key(u"LabelPaperWidth") + "203 " + Key(u"UnitMilli"));
  // CB_SETCURSEL moves the selection without telling the parent, unlike a user's choice. The
  // lambda therefore sends CBN_SELCHANGE itself; without it the page would not learn of the
  // choice.
  const auto choose = [&](ui::HWND combo, int id, int entry) {
    ui::SendMessageW(combo, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(entry), 0);
    ui::SendMessageW(page->m_hWnd, ui::WM_COMMAND, ui::MAKEWPARAM(static_cast<ui::WORD>(id), ui::CBN_SELCHANGE),
                     reinterpret_cast<ui::LPARAM>(combo));
  };
  // The lower roll, "3": a change; Apply sends 3 for the roll's paper.
  choose(rolls, carepanel::kIdDCPaperSource, 1);
  EXPECT_EQ(page->m_nSelectedRoll, 1);
  // The index is the entry's place in the list, not its value: entry 9 reads "3" and entry 8, used
  // further down, reads "2".
  choose(values, carepanel::kIdDCValue, 9);
  EXPECT_EQ(Chosen(page, carepanel::kIdDCValue), "3");
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  Answer({});
  Press(page, carepanel::kIdDCApply);
  ASSERT_TRUE(PumpUntil([&] { return SawBox(u"Msg0061"); }, 60s)) << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return TraceCount("PFEX_SetData PaperKind[16] Width[") > 0; }, 20s));
  EXPECT_NE(Lines("PFEX_SetData PaperKind[16]").find("Index[3]"), std::string::npos) << Lines("PFEX_SetData");
  // A completed apply puts the choice back to "0" and clears the change flag, so the same
  // correction is not offered again on leaving.
  EXPECT_EQ(Chosen(page, carepanel::kIdDCValue), "0");
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
  // Another roll resets the choice.
  choose(values, carepanel::kIdDCValue, 0);
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  // The value was chosen for the other roll's paper; changing the roll has to drop it together
  // with the change flag.
  choose(rolls, carepanel::kIdDCPaperSource, 0);
  EXPECT_EQ(page->m_nSelectedRoll, 0);
  EXPECT_EQ(Chosen(page, carepanel::kIdDCValue), "0");
  EXPECT_EQ(window_->m_bSettingsChanged, 0);

  // The pattern on the upper roll, the permission given back after it.
  const std::size_t before = Printed();
  Press(page, carepanel::kIdDCPrint);
  EXPECT_FALSE(Enabled(page, carepanel::kIdDCApply));
  // Apply coming back marks the end of the print order. The page record is waited for separately,
  // since it may be written later.
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdDCApply); }, 120s)) << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return Printed() == before + 1; }, 30s));
  const std::vector<std::string> printed = PrintedSince(before);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_NE(printed[0].find("PA_F_8 "), std::string::npos) << printed[0];
  EXPECT_TRUE(PumpUntil([&] { return Nvram(kNvramAid) == 1; }, 20s));

  // Leaving with "2" chosen: the apply runs, the page changes after it.
  choose(values, carepanel::kIdDCValue, 8);
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  // The first apply has left an entry of this kind, so only a higher count shows that leaving
  // applied the value too.
  const std::size_t applied = TraceCount("PFEX_SetData PaperKind[");
  Answer({ui::IDYES});
  Select("044");
  // Confirmed: the apply is under way behind the busy message, the page
  // still shown.
  EXPECT_GT(CWaitMessage::GuardCount(P()), 0);
  EXPECT_EQ(zel::ToUtf8(window_->CurrentItemText()).rfind("0483", 0), 0u);
  ASSERT_TRUE(PumpUntil([&] { return SawBox(u"Msg0011"); }, 10s)) << BoxTexts();
  ASSERT_TRUE(PumpUntil([&] { return zel::ToUtf8(window_->CurrentItemText()).rfind("044", 0) == 0; }, 60s))
      << BoxTexts();
  EXPECT_EQ(CWaitMessage::GuardCount(P()), 0) << "the busy message gone with the apply";
  EXPECT_TRUE(SawBox(u"Msg0061")) << "the page changed after the completion: " << BoxTexts();
  EXPECT_GT(TraceCount("PFEX_SetData PaperKind["), applied);
  // The earlier apply was traced with Index[3], so Index[2] can only come from the value chosen
  // before leaving.
  EXPECT_NE(Lines("PFEX_SetData PaperKind[").find("Index[2]"), std::string::npos) << Lines("PFEX_SetData");
}

// A mechanism error while the pattern prints: the print server ends the
// order with the error and refuses the automatic nozzle check back while
// the printer is in error; the page tells, and gives the check back once
// the error is gone.
TEST_F(ScanCorrectionPages, DeteriorationPatternThatFailsGivesTheCheckBack) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0483"));
  auto* page = PageOf<carepanel::CDCCorrectDlg>("0483");
  ASSERT_NE(page, nullptr);
  const ui::HWND rolls = ui::GetDlgItem(page->m_hWnd, carepanel::kIdDCPaperSource);
  ui::SendMessageW(rolls, ui::CB_SETCURSEL, 1, 0);
  ui::SendMessageW(page->m_hWnd, ui::WM_COMMAND,
                   ui::MAKEWPARAM(static_cast<ui::WORD>(carepanel::kIdDCPaperSource), ui::CBN_SELCHANGE),
                   reinterpret_cast<ui::LPARAM>(rolls));
  ASSERT_EQ(page->m_nSelectedRoll, 1);
  // The page lasts 3000 ms instead of six looks (750 ms), which leaves time to see the check
  // withdrawn and then raise the error while the pattern still prints.
  SetEmulator([](qm_emu::ControlSettings& s) { s.page_ms = 3000; });
  Answer({});
  Press(page, carepanel::kIdDCPrint);
  EXPECT_FALSE(Enabled(page, carepanel::kIdDCApply));
  // The error may be raised only after this point: before it the check would not yet be withdrawn,
  // and there would be nothing to give back.
  ASSERT_TRUE(PumpUntil([&] { return Nvram(kNvramAid) == 0; }, 60s)) << "withdrawn for the pattern";
  SetEmulator([](qm_emu::ControlSettings& s) { s.errors = {40}; });
  ASSERT_TRUE(PumpUntil([&] { return SawBox(u"Msg0079"); }, 120s)) << BoxTexts();
  EXPECT_TRUE(PumpUntil([&] { return TraceCount("DCCorrect ZELMaintenanceID_SS_PFEX_PrintPattern Result error") > 0; },
                        20s));
  EXPECT_TRUE(PumpUntil([&] { return TraceCount("DCCorrect failed to enable AID") > 0; }, 20s)) << Lines("AID");
  // Read after the trace has shown the failed attempt, so the 0 means a refusal and not merely
  // that the page has not asked yet.
  EXPECT_EQ(Nvram(kNvramAid), 0) << "refused while the printer is in error";
  // The page asks again at its paper timer's ticks: the layer's clock runs
  // fast from here.
  TestClock clock;
  clock.Fast(true);
  // Cleared with the clock already running fast, so the page's next tick, and with it the next
  // request, comes soon after the error is gone.
  SetEmulator([](qm_emu::ControlSettings& s) { s.errors.clear(); });
  EXPECT_TRUE(PumpUntil([&] { return Nvram(kNvramAid) == 1; }, 60s)) << "given back after the error" << Lines("AID");
  // Printing becomes possible again too, so the failed pattern does not leave the page locked.
  EXPECT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdDCPrint); }, 60s)) << BoxTexts();
}

}  // namespace
