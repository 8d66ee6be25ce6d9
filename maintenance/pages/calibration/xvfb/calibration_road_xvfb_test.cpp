// Under Xvfb, on a control PC on this computer: the colour calibration
// wizard (0341) and the standard value page (0343) run as their users run
// them. Buttons are clicked and names typed through the X server; the
// charts are printed by the emulator, their sheets made by the chart
// simulator on a drifted printer and read with the Eye-One stand-in, whose
// dialogs are answered at the X server too.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include <pugixml.hpp>

#include "common/media_property.h"
#include "maintenance/pages/calibration/color_calibration_dlg.h"
#include "maintenance/pages/calibration/correction_name_dlg.h"
#include "maintenance/pages/calibration/standard_value_create_dlg.h"
#include "maintenance/pages/calibration/tests/correction_files.h"
#include "maintenance/pages/tests/page_host.h"
#include "maintenance/pages/xvfb/page_pictures.h"
#include "platform/root.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "testsupport/child.h"

// Last: Xlib's macros would break the headers above.
#include "calibration/meterbridge/xvfb/dialog_user.h"
#include "maintenance/pages/xvfb/x_user_thread.h"

namespace {

using namespace pagetest;
using namespace calibtest;
using carepanel::CColorCalibrationDlg;
using carepanel::CStandardValueCreateDlg;

constexpr int kEyeOneOk = 26003;  // OK of the Eye-One's measuring dialog

std::string ReadOrEmpty(const fs::path& p) { return fs::exists(p) ? zel::test::ReadFile(p) : std::string(); }

// The English caption of a control's key in the maintenance resource file;
// empty when the key has none.
std::string ResourceText(const char* dialog, const char16_t* key) {
  static pugi::xml_document doc;
  static const bool loaded =
      static_cast<bool>(doc.load_file((zel::test::SourceDir() / "data" / "Maintenance" / "MaintenanceResource.xml").c_str()));
  if (!loaded) return {};
  const std::string path = std::string("//") + dialog + "/" + zel::ToUtf8(key) + "/Caption/_en";
  const pugi::xpath_node n = doc.select_node(path.c_str());
  return n ? n.node().text().as_string() : std::string();
}

// The page's table of controls with their keys.
struct ControlTable : carepanel::CMaintenanceOrderPage {
  static const std::vector<carepanel::PageControl>& Of(const carepanel::CMaintenanceOrderPage* page) {
    return page->*(&ControlTable::m_Controls);
  }
};

// Every control of the page placed and shown; the captions by their keys
// (but the texts the page sets itself).
void ExpectControls(carepanel::CMaintenanceOrderPage* page, const char* dialog, std::initializer_list<int> own_texts) {
  for (const auto& c : ControlTable::Of(page)) {
    // The page draws its group frames itself: they are no windows.
    if (std::u16string_view(c.key).substr(0, 5) == u"Group") continue;
    const ui::HWND h = ui::GetDlgItem(page->m_hWnd, c.id);
    EXPECT_TRUE(h && ui::IsWindowVisible(h)) << zel::ToUtf8(c.key);
    if (!h || std::find(own_texts.begin(), own_texts.end(), c.id) != own_texts.end()) continue;
    if (c.kind != carepanel::ControlKind::Button && c.kind != carepanel::ControlKind::Text) continue;
    const std::string want = ResourceText(dialog, c.key);
    if (!want.empty()) {
      EXPECT_EQ(zel::ToUtf8(ui::GetWindowTextString(h)), want) << zel::ToUtf8(c.key);
    }
  }
}

// Dots that spread and inks that print dark: a printer far enough off its
// target that its verification chart misses it by more than ΔE 2.
constexpr char kDrift[] = "[Model]\nDotGain=0.40,0.38,0.30,0.35,0.40,0.40\nDensity=1.3,1.3,1.2,1.2,1.3,1.3\n";

// Waits through the class library's loop, as the selection window's thread
// runs it: keys reach the dialogs' own translation (Return is OK).
bool LoopUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    ui::MSG msg{};
    if (ui::PeekMessageW(&msg, nullptr, 0, 0, ui::PM_NOREMOVE))
      ui::PumpMessage();
    else
      ui::WaitMessageFor(20);
  }
  return true;
}

class CalibrationRoad : public PageHost {
 protected:
  // How long the wizard shows a good judgement before it writes (its
  // settings file's JudgedShowTime).
  static constexpr std::chrono::milliseconds kJudgedShow{500};
  // Each chart is a product of its own that no other one follows: the
  // print server's ten looks for a next product to join it are 20 ms apart.
  // The print server looks every eighth of a second.
  CalibrationRoad() : PageHost(kEndMonitorPollMs / 2) { join_retry_ms_ = 20; }
  void SetUp() override {
    PageHost::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run-free";
    ui::UseTestFont(false);  // the real fonts: the pictures are for a person to read
    // The Eye-One's plug-in where the measurement bridge looks for it.
    const fs::path plugin = zel::InstallFolder() / "Maintenance" / "ColorBase" / "MeterBridge" / "ZELCBi1" / "libEyeOne.so";
    if (!fs::exists(plugin)) {
      fs::create_directories(plugin.parent_path());
      fs::copy_file(zel::test::LibDir() / "MeterBridge" / "ZELCBi1" / "libEyeOne.so", plugin);
    }
    work_ = fs::path(zel::ToUtf8(bridgetest::Path(1, true))) / "road";
    fs::create_directories(work_);
  }
  void ReleaseModule() override {
    ui::StopPresenter();
    PageHost::ReleaseModule();
  }

  // The window of the item under the X server's user.
  void Present() {
    ASSERT_TRUE(ui::StartPresenter(nullptr));
    x_ = std::make_unique<XUser>(window_->m_hWnd);
  }
  // A click on the middle of a page's control through the X server.
  // As a user looks before a click: once no box (the busy box of a slow
  // client call is topmost) lies over the control.
  void ClickOn(carepanel::CMaintenancePage* page, int id) {
    const ui::HWND top = window_->m_hWnd;
    const ui::HWND control = ui::GetDlgItem(page->m_hWnd, id);
    ui::RECT r{};
    ui::GetWindowRect(control, &r);
    const ui::POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ASSERT_TRUE(PumpUntil([&] { return ui::WindowFromPoint(centre) == control; }, 30s))
        << "covered by " << ui::WindowFromPoint(centre) << " '"
        << zel::ToUtf8(ui::GetWindowTextString(ui::GetAncestorTopLevel(ui::WindowFromPoint(centre)))) << "'";
    const ui::POINT at = ClickPoint(top, control);
    const int n = x_->Do([at](Display* d, Window x) { ui::FakeClick(d, x, at.x, at.y); });
    ASSERT_TRUE(PumpUntil([&] { return x_->Done() >= n; }, 30s)) << "failed " << x_->Failed();
  }
  // A combo's entry chosen as the list's click would.
  static void Choose(carepanel::CMaintenancePage* page, int id, int index) {
    const ui::HWND box = ui::GetDlgItem(page->m_hWnd, id);
    ui::SendMessageW(box, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(index), 0);
    ui::SendMessageW(page->m_hWnd, ui::WM_COMMAND, ui::MAKEWPARAM(id, ui::CBN_SELCHANGE),
                     reinterpret_cast<ui::LPARAM>(box));
  }
  void ChooseLowerRoll(carepanel::CMaintenancePage* page, int id) {
    ASSERT_TRUE(PumpUntil([&] { return ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, id), ui::CB_GETCOUNT, 0, 0) > 0; },
                          20s));
    const auto lower = ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, id), ui::CB_FINDSTRINGEXACT,
                                        static_cast<ui::WPARAM>(-1),
                                        reinterpret_cast<ui::LPARAM>(String(u"StrLowerRoll").c_str()));
    ASSERT_GE(lower, 0);
    Choose(page, id, static_cast<int>(lower));
  }
  static std::vector<std::string> ComboTexts(carepanel::CMaintenancePage* page, int id) {
    const ui::HWND box = ui::GetDlgItem(page->m_hWnd, id);
    std::vector<std::string> out;
    const auto n = ui::SendMessageW(box, ui::CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      char16_t text[512] = {};
      ui::SendMessageW(box, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(text));
      out.push_back(zel::ToUtf8(text));
    }
    return out;
  }
  // Waits for a status text; every text the line showed meanwhile is kept.
  // With a control: the step is over when that control is also enabled.
  bool StatusBecomes(carepanel::CMaintenancePage* page, int id, const char16_t* key, std::chrono::seconds limit,
                     int enabled = 0) {
    const std::string want = Key(key);
    return PumpUntil([&] {
      const std::string now = TextOf(page, id);
      if (seen_.empty() || seen_.back() != now) seen_.push_back(now);
      return now == want && (enabled == 0 || Enabled(page, enabled));
    }, limit);
  }
  bool SawStatus(const std::string& text) const { return std::find(seen_.begin(), seen_.end(), text) != seen_.end(); }

  // The sheet of a printed chart as the printer made it: the chart
  // simulator on the printer model (with the correction for a
  // verification chart).
  fs::path Sheet(const carepanel::PrintTargetInfo& t, const std::string& model, int n) {
    const fs::path settings = zel::InstallFolder() / "Maintenance" / "ColorBase" / "ColorCalibration" / "i1" / "Each" /
                              zel::ToUtf8(carepanel::CalibMediaCode(t.media)) / zel::ToUtf8(carepanel::CalibModeName(t.mode)) /
                              "TiffSettings.ini";
    const fs::path out = work_ / ("chart" + std::to_string(n) + ".sheet");
    const fs::path printer = work_ / ("printer" + std::to_string(n) + ".ini");
    std::ofstream(printer) << model;
    zel::test::Child child({(zel::test::BinDir() / "chartsim").string(), "sheet", zel::ToUtf8(t.chart_image),
                            settings.string(), out.string(), "--raw", std::to_string(t.width), std::to_string(t.height),
                            "--model", printer.string()});
    while (child.ReadLine(60s)) {
    }
    EXPECT_EQ(child.Wait(60s).value_or(-1), 0) << zel::ToUtf8(t.chart_image);
    return out;
  }
  // The Eye-One lies on that sheet.
  static void LayOn(const fs::path& sheet) {
    const fs::path instrument = zel::MachineRoot() / "instruments" / "i1";
    fs::create_directories(instrument);
    std::ofstream(instrument / "control.ini") << "[Instrument]\nSerialNumber=1234567\nPhysicalFilter=1\n[Sheets]\nSheet1="
                                              << sheet.string() << "\n";
  }
  // The sheets of the page's unshared targets, in the order it measures.
  template <class Page>
  std::vector<fs::path> Sheets(Page* page, const std::string& model, bool with_correction) {
    std::vector<fs::path> sheets;
    for (const auto& t : page->m_lstPrintTarget) {
      if (t.shared) continue;
      const std::string m = with_correction ? model + "Correction=" + zel::ToUtf8(t.correction_file) + "\n" : model;
      sheets.push_back(Sheet(t, m, static_cast<int>(sheets.size())));
    }
    return sheets;
  }
  // The button clicked, and each chart read from its sheet: the user
  // calibrates the Eye-One, confirms the chart, reads its 17 strips and
  // takes the result; the next sheet is laid out after each chart.
  void Measure(carepanel::CMaintenancePage* page, int button, const std::vector<fs::path>& sheets) {
    ASSERT_FALSE(sheets.empty());
    LayOn(sheets[0]);
    const fs::path press = zel::MachineRoot() / "instruments" / "i1" / "press";
    std::vector<meterbridgetest::Step> steps;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    for (std::size_t n = 0; n < sheets.size(); ++n) {
      steps.push_back({u"Calibration", [this](ui::HWND h) { eye_.Click(h, 1); }});
      steps.push_back({u"Ready to measure", [this](ui::HWND h) { eye_.Click(h, 1); }});
      steps.push_back({u"Chart measurement [M-11]", [this, press, n, sheets, finished](ui::HWND h) {
                         for (int strip = 0; strip < 17; ++strip) {
                           std::ofstream{press};
                           if (!ui::WaitFor([&] { return !fs::exists(press); })) ADD_FAILURE() << "strip " << strip;
                         }
                         if (!ui::WaitFor([&] { return ui::IsWindowEnabled(ui::GetDlgItem(h, kEyeOneOk)) != 0; }))
                           ADD_FAILURE() << "the strips never completed the chart";
                         if (n + 1 < sheets.size()) LayOn(sheets[n + 1]);
                         eye_.Click(h, kEyeOneOk);
                         if (n + 1 == sheets.size()) *finished = true;
                       }});
    }
    std::u16string missing;
    std::atomic<bool> ended{false};
    std::thread user([&] { missing = eye_.Run(steps, ended); });
    ClickOn(page, button);
    // The click's handler measures every chart before it returns; its end
    // is the status, a box, or the last chart taken a while ago.
    const int status = page == wizard_ ? carepanel::kIdCcStatus : carepanel::kIdSvStatus;
    std::chrono::steady_clock::time_point taken{};
    const bool measured = PumpUntil([&] {
      if (*finished && taken == std::chrono::steady_clock::time_point{}) taken = std::chrono::steady_clock::now();
      return TextOf(page, status) == Key(u"CLBMeasureEnd") || BoxCount() > boxes_seen_ ||
             (*finished && std::chrono::steady_clock::now() - taken > 20s);
    }, 300s);
    ended = true;
    user.join();
    ASSERT_TRUE(measured);
    EXPECT_EQ(zel::ToUtf8(missing), "") << "never shown";
  }
  // The name window the Verify button opened.
  static ui::HWND NameWindow() {
    for (ui::HWND w = ui::GetWindow(ui::GetDesktopWindow(), ui::GW_CHILD); w != nullptr; w = ui::GetWindow(w, ui::GW_HWNDNEXT))
      if (ui::IsWindowVisible(w) && ui::GetDlgItem(w, carepanel::kIdCorrectionNameEdit) != nullptr) return w;
    return nullptr;
  }
  // The name typed into the name window, then OK clicked.
  void TypeName(ui::HWND name, const std::vector<KeySym>& keys) {
    XUser typist(name);
    const ui::HWND edit = ui::GetDlgItem(name, carepanel::kIdCorrectionNameEdit);
    const ui::POINT at = ClickPoint(name, edit);
    const ui::POINT ok = ClickPoint(name, ui::GetDlgItem(name, ui::IDOK));
    const int n = typist.Do([at, ok, keys](Display* d, Window x) {
      ui::FakeClick(d, x, at.x, at.y);
      for (int i = 0; i < 12; ++i) ui::FakeKey(d, x, XK_BackSpace);
      for (KeySym k : keys) ui::FakeKey(d, x, k);
      ui::FakeClick(d, x, ok.x, ok.y);
    });
    ASSERT_TRUE(LoopUntil([&] { return typist.Done() >= n; }, 30s)) << "failed " << typist.Failed();
    // The window takes the keys after the X server has them: read the edit
    // once it shows them (or the window went), not after a fixed pause.
    std::string expected;
    for (KeySym k : keys)
      if (k >= 0x20 && k < 0x7F) expected += static_cast<char>(k);  // Latin-1 keysyms are their characters
    LoopUntil([&] { return !ui::IsWindow(name) || zel::ToUtf8(ui::GetWindowTextString(edit)) == expected; }, 60s);
    typed_ = ui::IsWindow(name) ? zel::ToUtf8(ui::GetWindowTextString(edit)) : "(closed)";
  }
  // The print server's copy of a correction for the driver.
  fs::path DriverCopy(std::int32_t media, std::int32_t mode) {
    CMediaProperty property(kMediaSideController, nullptr);
    MediaFileProperty file;
    std::memset(&file, 0, sizeof file);
    if (property.GetFileProperty(media, mode, 1, Serial(*bridge_, P()).c_str(), file) != 0) return {};
    return fs::path(zel::ToUtf8(zel::U16Field(file.path, kMediaFilePathChars)));
  }
  // What Python's ElementTree reads from the calibration information file.
  std::string Python(const std::string& script) {
    zel::test::Child child({"python3", "-c", script, zel::ToUtf8(bridgetest::Path(7, true)),
                            zel::ToUtf8(Serial(*bridge_, P()))});
    std::string out;
    while (auto line = child.ReadLine(60s)) out += *line + "\n";
    EXPECT_EQ(child.Wait(60s).value_or(-1), 0) << out;
    return out;
  }

  meterbridgetest::User eye_;
  std::unique_ptr<XUser> x_;
  fs::path work_;
  std::vector<std::string> seen_;
  std::string typed_;
  CColorCalibrationDlg* wizard_ = nullptr;
  int boxes_seen_ = 0;
};

constexpr char kOutputs[] =
    "import sys, xml.etree.ElementTree as ET\n"
    "root = ET.parse(sys.argv[1]).getroot()\n"
    "for s in root.iter('PrinterSerial'):\n"
    "  if s.get('id') != sys.argv[2]: continue\n"
    "  for f in s.iter('File'):\n"
    "    print(f.get('id'), f.findtext('Name'), f.findtext('Media'))\n";

constexpr char kTargets[] =
    "import sys, xml.etree.ElementTree as ET\n"
    "root = ET.parse(sys.argv[1]).getroot()\n"
    "for t in root.iter('Target'):\n"
    "  for s in t.iter('Spectrometer'):\n"
    "    for f in s.iter('File'):\n"
    "      print(s.get('id'), f.get('id'), f.get('media'), f.text)\n";

TEST_F(CalibrationRoad, TheWizardBuildsJudgesAndWritesACorrectionOfADriftedPrinter) {
  ASSERT_TRUE(eye_.Up()) << "the X server took no connection";
  // The window opens on the correction values; the wizard, opened after
  // the earlier correction was stored, lists it.
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0342"));
  ASSERT_NO_FATAL_FAILURE(SetDryingMinutes(0));
  // The good judgement shows for half a second before the write, long
  // enough for the status line's every look to see it.
  WriteXmlIntValue(bridge_->m_szSettingsFile, u"JudgedShowTime", static_cast<int>(kJudgedShow.count()));
  // An earlier correction of the printer, stored and listed.
  for (const char* mode : {"Standard", "Quality"}) Place(StoredCorrection(*bridge_, P(), "10", mode, "Evening"), "e");
  ASSERT_NO_FATAL_FAILURE(RecordCorrection(*bridge_, P(), 1, "Evening", std::time(nullptr), "16"));
  Select("0341");
  wizard_ = PageOf<CColorCalibrationDlg>("0341");
  ASSERT_NE(wizard_, nullptr);
  LetWindowTimersRun();
  ASSERT_NO_FATAL_FAILURE(Present());
  ASSERT_NO_FATAL_FAILURE(ChooseLowerRoll(wizard_, carepanel::kIdCcPaper));
  ASSERT_NO_FATAL_FAILURE(ClickOn(wizard_, carepanel::kIdCcTargetEach));
  ASSERT_TRUE(PumpUntil([&] { return Checked(wizard_, carepanel::kIdCcTargetEach); }, 60s));
  ASSERT_GE(ComboTexts(wizard_, carepanel::kIdCcTargetList).size(), 1u);
  Choose(wizard_, carepanel::kIdCcTargetList, 0);
  ASSERT_TRUE(Enabled(wizard_, carepanel::kIdCcCreatePrint));
  ui::PumpUntilIdle();
  // Every key placed and shown, the texts by key, only the first step offered.
  EXPECT_NE(ResourceText("DialogColorCalibration", u"BtnCreatePrint"), "");
  ExpectControls(wizard_, "DialogColorCalibration",
                 {carepanel::kIdCcPaperWidth, carepanel::kIdCcPaperKind, carepanel::kIdCcStatus});
  for (int id : {carepanel::kIdCcCreateMeasure, carepanel::kIdCcCreate, carepanel::kIdCcVerifyPrint,
                 carepanel::kIdCcVerifyMeasure, carepanel::kIdCcVerify})
    EXPECT_FALSE(Enabled(wizard_, id)) << id;
  Dump(window_->m_hWnd, "page-0341.png");

  // The creation chart: one print per unshared target.
  const std::size_t jobs = PrintJobs().size();
  Answer({ui::IDYES});
  ASSERT_NO_FATAL_FAILURE(ClickOn(wizard_, carepanel::kIdCcCreatePrint));
  ASSERT_TRUE(StatusBecomes(wizard_, carepanel::kIdCcStatus, u"FinishDrying", 600s, carepanel::kIdCcCreateMeasure))
      << ::testing::PrintToString(seen_) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0099")) << BoxTexts();
  std::size_t unshared = 0;
  for (const auto& t : wizard_->m_lstPrintTarget) unshared += t.shared ? 0 : 1;
  ASSERT_GE(unshared, 1u);
  EXPECT_EQ(PrintJobs().size(), jobs + unshared);
  ASSERT_TRUE(Enabled(wizard_, carepanel::kIdCcCreateMeasure));
  boxes_seen_ = BoxCount();

  // Measured on the drifted printer, then the corrections built.
  ASSERT_NO_FATAL_FAILURE(Measure(wizard_, carepanel::kIdCcCreateMeasure, Sheets(wizard_, kDrift, false)));
  ASSERT_EQ(TextOf(wizard_, carepanel::kIdCcStatus), Key(u"CLBMeasureEnd")) << BoxTexts();
  ASSERT_NO_FATAL_FAILURE(ClickOn(wizard_, carepanel::kIdCcCreate));
  ASSERT_TRUE(StatusBecomes(wizard_, carepanel::kIdCcStatus, u"CLBCreateCLBEnd", 120s)) << BoxTexts();
  std::vector<std::string> built;
  for (const auto& t : wizard_->m_lstPrintTarget) {
    ASSERT_FALSE(t.correction_file.empty());
    built.push_back(zel::test::ReadFile(zel::ToUtf8(t.correction_file)));
    ASSERT_FALSE(built.back().empty());
  }

  // The verification charts printed through their corrections.
  ASSERT_TRUE(Enabled(wizard_, carepanel::kIdCcVerifyPrint));
  ASSERT_NO_FATAL_FAILURE(ClickOn(wizard_, carepanel::kIdCcVerifyPrint));
  ASSERT_TRUE(StatusBecomes(wizard_, carepanel::kIdCcStatus, u"FinishDrying", 600s, carepanel::kIdCcVerifyMeasure))
      << ::testing::PrintToString(seen_) << BoxTexts();
  EXPECT_EQ(PrintJobs().size(), jobs + 2 * unshared);
  boxes_seen_ = BoxCount();

  // Sheets made without the corrections: judged NG, nothing kept or sent.
  ASSERT_NO_FATAL_FAILURE(Measure(wizard_, carepanel::kIdCcVerifyMeasure, Sheets(wizard_, kDrift, false)));
  ASSERT_EQ(TextOf(wizard_, carepanel::kIdCcStatus), Key(u"CLBMeasureEnd")) << BoxTexts();
  ASSERT_NO_FATAL_FAILURE(ClickOn(wizard_, carepanel::kIdCcVerify));
  ui::HWND name = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (name = NameWindow()) != nullptr; }, 60s));
  Dump(name, "dialog-correction-name-0341.png");
  // The names refused: empty, not a file name, an existing title in other case.
  const struct {
    std::vector<KeySym> keys;
    const char16_t* box;
  } refused[] = {{{}, u"Msg0064"}, {{XK_a, XK_slash, XK_b}, u"Msg0098"},
                 {{XK_e, XK_v, XK_e, XK_n, XK_i, XK_n, XK_g}, nullptr}};
  for (const auto& r : refused) {
    const int before = BoxCount();
    ASSERT_NO_FATAL_FAILURE(TypeName(name, r.keys));
    EXPECT_TRUE(ui::IsWindow(name) && ui::IsWindowVisible(name));
    if (r.box) {
      EXPECT_TRUE(LoopUntil([&] { return BoxCount() > before; }, 60s)) << "typed '" << typed_ << "' focus "
                                                                        << ui::GetFocus() << " foreground "
                                                                        << ui::GetForegroundWindow() << " name " << name;
      EXPECT_TRUE(SawBox(r.box)) << BoxTexts();
    } else {
      LoopUntil([] { return false; }, 1s);
      EXPECT_EQ(BoxCount(), before) << BoxTexts();
    }
  }
  // The print server's copies for the driver as they were (its initial data).
  std::vector<std::string> driver_before;
  for (const auto& t : wizard_->m_lstPrintTarget) driver_before.push_back(ReadOrEmpty(DriverCopy(t.media, t.mode)));
  seen_.clear();
  ASSERT_NO_FATAL_FAILURE(TypeName(name, {XK_r, XK_u, XK_n, XK_1}));
  const std::string ng = Key(u"CLBResult") + " NG";
  ASSERT_TRUE(LoopUntil([&] { return TextOf(wizard_, carepanel::kIdCcStatus) == ng; }, 120s))
      << TextOf(wizard_, carepanel::kIdCcStatus);
  // No write follows: a good judgement's would have begun by now.
  Pump(3 * kJudgedShow);
  EXPECT_EQ(TextOf(wizard_, carepanel::kIdCcStatus), ng);
  for (const char* mode : {"Standard", "Quality"})
    EXPECT_FALSE(fs::exists(StoredCorrection(*bridge_, P(), "10", mode, "run1"))) << mode;
  EXPECT_EQ(Python(kOutputs).find("run1"), std::string::npos);
  for (std::size_t n = 0; n < wizard_->m_lstPrintTarget.size(); ++n) {
    const auto& t = wizard_->m_lstPrintTarget[n];
    EXPECT_EQ(ReadOrEmpty(DriverCopy(t.media, t.mode)), driver_before[n]) << DriverCopy(t.media, t.mode);
  }

  // Sheets made through the corrections: OK, stored, recorded and sent.
  boxes_seen_ = BoxCount();
  ASSERT_NO_FATAL_FAILURE(Measure(wizard_, carepanel::kIdCcVerifyMeasure, Sheets(wizard_, kDrift, true)));
  ASSERT_EQ(TextOf(wizard_, carepanel::kIdCcStatus), Key(u"CLBMeasureEnd")) << BoxTexts();
  ASSERT_NO_FATAL_FAILURE(ClickOn(wizard_, carepanel::kIdCcVerify));
  ASSERT_TRUE(PumpUntil([&] { return (name = NameWindow()) != nullptr; }, 60s));
  seen_.clear();
  ASSERT_NO_FATAL_FAILURE(TypeName(name, {XK_r, XK_u, XK_n, XK_1}));
  ASSERT_TRUE(StatusBecomes(wizard_, carepanel::kIdCcStatus, u"CLBWriteEnd", 300s))
      << TextOf(wizard_, carepanel::kIdCcStatus) << "\n" << BoxTexts();
  EXPECT_TRUE(SawStatus(Key(u"CLBResult") + " OK")) << ::testing::PrintToString(seen_);
  std::size_t n = 0;
  for (const auto& t : wizard_->m_lstPrintTarget) {
    const std::string mode = zel::ToUtf8(carepanel::CalibModeName(t.mode));
    const fs::path stored = StoredCorrection(*bridge_, P(), "10", mode.c_str(), "run1");
    EXPECT_EQ(ReadOrEmpty(stored), built[n]) << stored;
    EXPECT_EQ(ReadOrEmpty(DriverCopy(t.media, t.mode)), built[n]) << DriverCopy(t.media, t.mode);
    ++n;
  }
  const std::string outputs = Python(kOutputs);
  EXPECT_NE(outputs.find(" run1 16\n"), std::string::npos) << outputs;
  Dump(window_->m_hWnd, "page-0341-written.png");
  EXPECT_EQ(x_->Failed(), 0);
}

TEST_F(CalibrationRoad, TheStandardValuePageStoresAMeasuredBaseChartThatTheWizardOffers) {
  ASSERT_TRUE(eye_.Up()) << "the X server took no connection";
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"034"));
  ASSERT_NO_FATAL_FAILURE(SetDryingMinutes(0));
  Select("0343");
  auto* page = PageOf<CStandardValueCreateDlg>("0343");
  ASSERT_NE(page, nullptr);
  LetWindowTimersRun();
  ASSERT_NO_FATAL_FAILURE(Present());
  ASSERT_NO_FATAL_FAILURE(ChooseLowerRoll(page, carepanel::kIdSvPaper));
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page, carepanel::kIdSvPrint); }, 60s));
  ui::PumpUntilIdle();
  ExpectControls(page, "DialogStandardValueCreate",
                 {carepanel::kIdSvPaperWidth, carepanel::kIdSvPaperKind, carepanel::kIdSvStatus, carepanel::kIdSvName});
  EXPECT_FALSE(Enabled(page, carepanel::kIdSvMeasure));
  EXPECT_FALSE(Enabled(page, carepanel::kIdSvCreate));
  Dump(window_->m_hWnd, "page-0343.png");

  // The base chart: start and print.
  const std::size_t jobs = PrintJobs().size();
  Answer({ui::IDYES});
  ASSERT_NO_FATAL_FAILURE(ClickOn(page, carepanel::kIdSvPrint));
  ASSERT_TRUE(StatusBecomes(page, carepanel::kIdSvStatus, u"FinishDrying", 600s, carepanel::kIdSvMeasure)) << BoxTexts();
  EXPECT_TRUE(SawBox(u"Msg0102")) << BoxTexts();
  std::size_t unshared = 0;
  for (const auto& t : page->m_lstPrintTarget) unshared += t.shared ? 0 : 1;
  EXPECT_EQ(PrintJobs().size(), jobs + unshared);
  boxes_seen_ = BoxCount();
  ASSERT_NO_FATAL_FAILURE(Measure(page, carepanel::kIdSvMeasure, Sheets(page, kDrift, false)));
  ASSERT_EQ(TextOf(page, carepanel::kIdSvStatus), Key(u"CLBMeasureEnd")) << BoxTexts();
  ASSERT_TRUE(Enabled(page, carepanel::kIdSvCreate));

  // "std1" typed into the name field, then Create.
  {
    // Clicked once no box lies over it, as a user does.
    ASSERT_NO_FATAL_FAILURE(ClickOn(page, carepanel::kIdSvName));
    const int k = x_->Do([](Display* d, Window x) {
      for (KeySym s : {XK_s, XK_t, XK_d, XK_1}) ui::FakeKey(d, x, s);
    });
    ASSERT_TRUE(PumpUntil([&] { return x_->Done() >= k && TextOf(page, carepanel::kIdSvName) == "std1"; }, 30s))
        << "focus " << ui::GetFocus() << " foreground " << ui::GetForegroundWindow() << " top " << window_->m_hWnd
        << " edit " << ui::GetDlgItem(page->m_hWnd, carepanel::kIdSvName) << " capture " << ui::GetCapture() << " text '"
        << TextOf(page, carepanel::kIdSvName);
  }
  std::vector<std::string> measured;
  for (const auto& t : page->m_lstPrintTarget) {
    std::u16string file;
    page->m_nCurrentTarget = static_cast<std::uint32_t>(&t - page->m_lstPrintTarget.data());
    ASSERT_EQ(page->GetFileName(file, 5), 0);
    measured.push_back(zel::test::ReadFile(zel::ToUtf8(file)));
    ASSERT_FALSE(measured.back().empty());
  }
  ASSERT_NO_FATAL_FAILURE(ClickOn(page, carepanel::kIdSvCreate));
  const bool created = StatusBecomes(page, carepanel::kIdSvStatus, u"CLBFinish", 60s);
  Dump(window_->m_hWnd, "page-0343-create.png");
  ASSERT_TRUE(created) << ::testing::PrintToString(seen_) << BoxTexts() << "capture " << ui::GetCapture()
                       << " focus " << ui::GetFocus() << " edit " << ui::GetDlgItem(page->m_hWnd, carepanel::kIdSvName)
                       << " store " << ui::GetDlgItem(page->m_hWnd, carepanel::kIdSvCreate) << "\n"
                       << Lines("StandardValueCreateDlg");
  const fs::path folder = CalibFolder() / "i1" / "10";
  std::size_t n = 0;
  for (const auto& t : page->m_lstPrintTarget)
    EXPECT_EQ(ReadOrEmpty(folder / zel::ToUtf8(carepanel::CalibModeName(t.mode)) / "std1.bin"), measured[n++]);
  EXPECT_EQ(Python(kTargets), "i1 1 16 std1\n");

  // Again under the same name: asked, and replaced under the same number.
  for (const auto& t : page->m_lstPrintTarget)
    zel::test::WriteFile(folder / zel::ToUtf8(carepanel::CalibModeName(t.mode)) / "std1.bin", "old");
  Answer({ui::IDOK});
  ASSERT_NO_FATAL_FAILURE(ClickOn(page, carepanel::kIdSvCreate));
  ASSERT_TRUE(PumpUntil([&] { return BoxCount() > 0; }, 60s));
  EXPECT_TRUE(SawBox(u"Msg0034")) << BoxTexts();
  const fs::path replaced = folder / "Standard" / "std1.bin";
  ASSERT_TRUE(PumpUntil([&] { return ReadOrEmpty(replaced) != "old" && TextOf(page, carepanel::kIdSvStatus) == Key(u"CLBFinish"); },
                        60s)) << BoxTexts();
  n = 0;
  for (const auto& t : page->m_lstPrintTarget)
    EXPECT_EQ(ReadOrEmpty(folder / zel::ToUtf8(carepanel::CalibModeName(t.mode)) / "std1.bin"), measured[n++]);
  EXPECT_EQ(Python(kTargets), "i1 1 16 std1\n");
  Dump(window_->m_hWnd, "page-0343-created.png");

  // The wizard offers it for the medium.
  Select("0341");
  auto* wizard = PageOf<CColorCalibrationDlg>("0341");
  ASSERT_NE(wizard, nullptr);
  LetWindowTimersRun();
  ASSERT_NO_FATAL_FAILURE(ChooseLowerRoll(wizard, carepanel::kIdCcPaper));
  const auto targets = ComboTexts(wizard, carepanel::kIdCcTargetList);
  const auto std1 = std::find(targets.begin(), targets.end(), "std1");
  ASSERT_NE(std1, targets.end()) << ::testing::PrintToString(targets);
  // Chosen, a run measures and builds against it.
  Choose(wizard, carepanel::kIdCcTargetList, static_cast<int>(std1 - targets.begin()));
  EXPECT_TRUE(Checked(wizard, carepanel::kIdCcTargetEach));
  wizard->ApplySettings();
  EXPECT_EQ(zel::ToUtf8(wizard->m_strUserTargetTitle), "std1");
  wizard->m_nChartKind = carepanel::kChartCreation;
  ASSERT_EQ(wizard->SetPrintTargetList(), 0);
  wizard->m_nCurrentTarget = 0;
  zel::calib::CalibrationFilePaths paths;
  ASSERT_EQ(wizard->SetFilePath(paths), 0);
  EXPECT_EQ(zel::ToUtf8(zel::U16Field(paths.target_file, 1024)), (folder / "Standard" / "std1.bin").string());
  EXPECT_EQ(x_->Failed(), 0);
}

TEST_F(CalibrationRoad, TheVerifyButtonsNameWindowTakesTypedNamesAndRefusesBadOnes) {
  ASSERT_NO_FATAL_FAILURE(OpenOn(u"0342"));
  for (const char* mode : {"Standard", "Quality"}) Place(StoredCorrection(*bridge_, P(), "10", mode, "Evening"), "e");
  ASSERT_NO_FATAL_FAILURE(RecordCorrection(*bridge_, P(), 1, "Evening", std::time(nullptr), "16"));
  Select("0341");
  wizard_ = PageOf<CColorCalibrationDlg>("0341");
  ASSERT_NE(wizard_, nullptr);
  LetWindowTimersRun();
  ASSERT_NO_FATAL_FAILURE(Present());
  ASSERT_NO_FATAL_FAILURE(ChooseLowerRoll(wizard_, carepanel::kIdCcPaper));
  EXPECT_NE(Python(kOutputs).find(" Evening 16"), std::string::npos) << Python(kOutputs);
  std::string titles;
  for (const auto& v : wizard_->m_lstCibFileInfo) titles += zel::ToUtf8(v.path) + ";";
  EXPECT_NE(titles.find("Evening.clb"), std::string::npos) << titles;
  // A verified run, as after its measurement.
  wizard_->m_bWriteEnabled = 1;
  wizard_->UpdateStepButtons();
  Answer({});
  ASSERT_NO_FATAL_FAILURE(ClickOn(wizard_, carepanel::kIdCcVerify));
  ui::HWND name = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (name = NameWindow()) != nullptr; }, 60s));
  EXPECT_FALSE(ui::IsWindowEnabled(window_->m_hWnd));
  const struct {
    std::vector<KeySym> keys;
    const char* text;
    const char16_t* box;
  } refused[] = {{{}, "", u"Msg0064"}, {{XK_a, XK_slash, XK_b}, "a/b", u"Msg0098"},
                 {{XK_e, XK_v, XK_e, XK_n, XK_i, XK_n, XK_g}, "evening", nullptr}};
  for (const auto& r : refused) {
    const int before = BoxCount();
    ASSERT_NO_FATAL_FAILURE(TypeName(name, r.keys));
    EXPECT_EQ(typed_, r.text);
    if (r.box) {
      EXPECT_TRUE(LoopUntil([&] { return BoxCount() > before; }, 60s)) << "focus " << ui::GetFocus() << " foreground "
                                                                        << ui::GetForegroundWindow() << " name " << name;
      EXPECT_TRUE(SawBox(r.box)) << BoxTexts();
    } else {
      LoopUntil([] { return false; }, 1s);
      EXPECT_EQ(BoxCount(), before) << BoxTexts();
    }
  }
  // Escape: the window goes and the page is offered again.
  {
    XUser typist(name);
    const int n = typist.Do([](Display* d, Window x) { ui::FakeKey(d, x, XK_Escape); });
    ASSERT_TRUE(LoopUntil([&] { return typist.Done() >= n && !ui::IsWindow(name); }, 30s));
  }
  EXPECT_TRUE(LoopUntil([&] { return ui::IsWindowEnabled(window_->m_hWnd) != 0; }, 60s));
}

}  // namespace
