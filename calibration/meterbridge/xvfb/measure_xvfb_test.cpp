// Under Xvfb: MeterBridge loaded as the wizard loads it measures ChartMaker's
// chart, printed by the chart simulator, on the simulated instruments; the
// dialogs are answered by X input from the user's side. PNG dumps of the
// dialogs go to METERBRIDGE_DUMP_DIR when it is set.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "calibration/chartsim/sheet_file.h"
#include "calibration/datafiles/grad_file.h"
#include "calibration/datafiles/printer_base_info.h"
#include "calibration/meterbridge/patch_checks.h"
#include "calibration/include/ncb_requests.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "calibration/meterbridge/tests/meas_file_reader.h"
#include "testsupport/child.h"
#include "testsupport/build_folder.h"
#include "testsupport/temp_root.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "calibration/meterbridge/xvfb/dialog_user.h"

namespace fs = std::filesystem;
namespace ui = zel::ui;

namespace {

using meterbridgetest::Step;
using meterbridgetest::TitleOf;
using meterbridgetest::User;

constexpr char kSerial[] = "SN345678";
constexpr char kOtherSerial[] = "SN999999";
constexpr char kPreset[] = "P001";

std::string File(const char* name) { return (zel::test::BuildDir() / CHART_FILES_DIR / name).string(); }

std::vector<std::string> RunChild(const std::vector<std::string>& argv, int* code) {
  zel::test::Child child(argv);
  std::vector<std::string> lines;
  while (auto line = child.ReadLine(std::chrono::seconds(120))) lines.push_back(*line);
  *code = child.Wait(std::chrono::seconds(120)).value_or(-1);
  return lines;
}

// Programs of their own files run side by side: each one's output lines and
// exit code, in the order given.
struct Ran {
  std::vector<std::string> lines;
  int code = -1;
};
std::vector<Ran> RunChildren(const std::vector<std::vector<std::string>>& argvs) {
  std::vector<std::unique_ptr<zel::test::Child>> children;
  for (const auto& argv : argvs) children.push_back(std::make_unique<zel::test::Child>(argv));
  std::vector<Ran> ran(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    while (auto line = children[i]->ReadLine(std::chrono::seconds(120))) ran[i].lines.push_back(*line);
    ran[i].code = children[i]->Wait(std::chrono::seconds(120)).value_or(-1);
  }
  return ran;
}

// The dialogs' captions.
const std::u16string kCalibrate = u"Calibration";
const std::u16string kReady = u"Ready to measure";
const std::u16string kMeasure = u"Chart measurement [M-11]";
const std::u16string kMeasureIsis = u"Chart measurement [M-13]";
const std::u16string kStop = u"Stop measuring";
const std::u16string kChartCheck = u"Chart check";
const std::u16string kConnect = u"Connecting";
const std::u16string kInsert = u"Insert the chart";
const std::u16string kDemoBox = u"ColorBaseDemo";

// Controls of the measuring dialogs.
constexpr int kOk = 26003, kCancel = 2, kTitleEnded = 26004, kLineRadio = 29008, kSpotRadio = 29009;

std::u16string ItemText(ui::HWND dlg, int id) { return TitleOf(ui::GetDlgItem(dlg, id)); }

// The Eye-One grid's geometry in the client area: 13 rows and 17 columns of
// 24 pixels from (20 + 24, 24 + 15).
constexpr int kGridLeft = 44, kGridTop = 39, kCell = 24, kRows = 13, kColumns = 17;

// The client point of a cell's middle.
ui::POINT CellPoint(int row, int column) { return {kGridLeft + column * kCell + 12, kGridTop + row * kCell + 12}; }

// The selection frame as drawn: the column whose left edge is black, and the
// rows it spans; column -1 when none is drawn.
struct Frame {
  int column = -1, first = -1, last = -1;
  bool operator==(const Frame&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Frame& f) {
  return o << "column " << f.column << " rows " << f.first << ".." << f.last;
}
Frame FrameOf(ui::HWND dlg) {
  ui::Surface s;
  if (!ui::ComposeWindow(dlg, &s)) return {};
  ui::RECT w{};
  ui::GetWindowRect(dlg, &w);
  ui::POINT o{0, 0};
  ui::ClientToScreen(dlg, &o);
  const int ox = o.x - w.left, oy = o.y - w.top;
  Frame f;
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r) {
      const int x = ox + kGridLeft + c * kCell, y = oy + kGridTop + r * kCell + 12;
      if (ui::ColorFromPixel(s.At(x, y)) != 0 || ui::ColorFromPixel(s.At(x + 1, y)) != 0) continue;
      if (f.column >= 0 && f.column != c) return {};  // two frames
      f.column = c;
      if (f.first < 0) f.first = r;
      f.last = r;
    }
  return f;
}

// The cells of the Eye-One's grid as drawn, a 2-pixel border of
// RGB(220, 220, 220) round each (but under the frame of the column to
// read next). Unmeasured cells are faded (every channel
// x * 0.3 + 128, so 128 to 204); answers how many inner pixels have a
// channel below 128.
int DarkCells(ui::HWND dlg, int frame_column, std::vector<std::string>* faults) {
  ui::Surface s;
  if (!ui::ComposeWindow(dlg, &s)) {
    faults->push_back("not composed");
    return -1;
  }
  ui::RECT w{};
  ui::GetWindowRect(dlg, &w);
  ui::POINT o{0, 0};
  ui::ClientToScreen(dlg, &o);
  const int ox = o.x - w.left, oy = o.y - w.top;
  int dark = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      if (c == frame_column) continue;  // under the selection frame
      const int x = ox + kGridLeft + c * kCell, y = oy + kGridTop + r * kCell;
      if (ui::ColorFromPixel(s.At(x, y)) != 0x00DCDCDC || ui::ColorFromPixel(s.At(x + 1, y + 1)) != 0x00DCDCDC)
        faults->push_back("border of " + std::to_string(r) + "," + std::to_string(c));
      const ui::COLORREF inner = ui::ColorFromPixel(s.At(x + 12, y + 12));
      const int ch[3] = {static_cast<int>(inner & 0xFF), static_cast<int>((inner >> 8) & 0xFF),
                         static_cast<int>((inner >> 16) & 0xFF)};
      if (std::min({ch[0], ch[1], ch[2]}) < 128) ++dark;
      else if (std::max({ch[0], ch[1], ch[2]}) > 255) faults->push_back("channel");
    }
  return dark;
}

using Act = std::function<void(ui::HWND)>;

class MeasureXvfb : public ::testing::Test {
 protected:
  // One X connection of the user and one presenter for the whole run, not
  // one of each a test: Xvfb has been seen to take a connection made while
  // it closed others and never answer it (XOpenDisplay waited for ever at
  // the start of a test, before the test could print anything).
  static void SetUpTestSuite() {
    XInitThreads();
    user_ = new User;
    root_ = new zel::test::TempRoot;
    const fs::path modules = zel::InstallFolder() / "Operator" / "ZELModules.ini";
    fs::create_directories(modules.parent_path());
    ASSERT_TRUE(zel::ProfileWriteEntries(modules,
                                         {{u"Maintenance", u"ZELCB", u"ColorBase"},
                                          {u"Maintenance", u"ZELCBChart", u"libChartMaker.so"},
                                          {u"Maintenance", u"ZELCBLibTiff", u"libChartTiff.so"},
                                          {u"Maintenance", u"ZELCBColorimetric", u"libMeterBridge.so"}},
                                         true));
    StageColorBase("ColorBase", true);
    StageColorBase("ColorBaseNoReader", false);
    // The four charts are made side by side (each its own files), then
    // their sheets.
    std::vector<std::vector<std::string>> charts, sheets;
    for (const char* device : {"i1", "i1iSis"}) {
      const std::string prefix = device == std::string("i1") ? "i1_" : "i1iSis_";
      const std::string base = prefix + (device == std::string("i1") ? "BaseChart_C5_Heron.tif" : "BaseChart_C5_Samp.tif");
      const std::string grad = prefix + "Gradation_C5_Samp.txt";
      const std::string settings = prefix + (device == std::string("i1") ? "TiffSettings_C5_Heron.ini" : "TiffSettings_C5_Samp.ini");
      for (const char* serial : {kSerial, kOtherSerial}) {
        const std::string name = std::string(serial) + "-" + device;
        const std::string tif = (root_->path() / (name + ".tif")).string();
        charts.push_back({(zel::test::BinDir() / "calibhost").string(), "chart", "3", "720", device, File(base.c_str()),
                          File(grad.c_str()), File(settings.c_str()), (ColorBase() / "libChartTiff.so").string(),
                          serial, kPreset, tif});
        sheets.push_back({(zel::test::BinDir() / "chartsim").string(), "sheet", tif, File(settings.c_str()),
                          (root_->path() / (name + ".sheet")).string()});
      }
    }
    for (const Ran& r : RunChildren(charts)) ASSERT_EQ(r.lines, std::vector<std::string>{"NCBMakeChart: 0"});
    for (const Ran& r : RunChildren(sheets)) ASSERT_EQ(r.code, 0);
    // Two copies of the chart: the Eye-One's read alike, the reader's second
    // printed lighter (every patch after the identification 15 L* up).
    for (const auto& [device, stem, shift] : {std::tuple{"i1", "Twice", 0.0}, std::tuple{"i1iSis", "Drifted", 15.0}}) {
      zel::chartsim::ChartSheet sheet;
      ASSERT_TRUE(zel::chartsim::ReadSheet(
          (root_->path() / (std::string(kSerial) + "-" + device + ".sheet")).string(), &sheet));
      auto second = sheet.pages.at(1);
      for (auto& [cell, position] : second)
        if (cell >= 17) position.lab[0] = std::min(100.0, position.lab[0] + shift);
      sheet.pages[2] = second;
      ASSERT_TRUE(
          zel::chartsim::WriteSheet((root_->path() / (std::string(stem) + "-" + device + ".sheet")).string(), sheet));
    }
    // The reader's chart: 13 rows of 17 patches; and a parameter file that
    // gives it a row too few.
    for (const auto& [name, rows] : {std::pair{"Extension.ini", 13}, std::pair{"Extension12.ini", 12}})
      std::ofstream(root_->path() / name)
          << "NumberOfRows=" << rows
          << "\nNumberOfColumns=17\nChartSizeX=240.0\nPatchSizeX=6.0\nPatchSizeY=6.0\n"
             "BarSizeX=3.0\nBarSizeY=3.0\nDistancePaperEdgeToBar=8.0\nDistBarToFirstLine=10.0\n"
             "MarkersDistance=5.0\nMarkerPatchDistance=2.0\n";
  }
  static void TearDownTestSuite() {
    ui::StopPresenter();
    delete user_;
    user_ = nullptr;
    delete root_;
    root_ = nullptr;
  }
  static fs::path ColorBase(const char* name = "ColorBase") { return zel::InstallFolder() / "Maintenance" / name; }
  static void StageColorBase(const char* name, bool with_reader) {
    const fs::path base = ColorBase(name);
    const fs::path lib = zel::test::LibDir();
    fs::create_directories(base / "MeterBridge" / "ZELCBi1");
    fs::create_directories(base / "MeterBridge" / "ZELCBi1iSis");
    for (const char* f : {"libMeterBridge.so", "libMeterBridge.res", "libChartMaker.so", "libChartTiff.so"})
      fs::copy_file(lib / f, base / f);
    for (const char* f : {"ZELCBi1/libEyeOne.so", "ZELCBi1/nvcbLabProfile.icm", "ZELCBi1iSis/nvcbLabProfile.icm"})
      fs::copy_file(lib / "MeterBridge" / f, base / "MeterBridge" / f);
    if (with_reader)
      fs::copy_file(lib / "MeterBridge" / "ZELCBi1iSis/libEyeOne_iSis.so",
                    base / "MeterBridge" / "ZELCBi1iSis/libEyeOne_iSis.so");
  }

  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb";
    ui::UseTestFont(false);
    ASSERT_TRUE(user_ != nullptr && user_->Up()) << "the X server took no connection";
    ASSERT_TRUE(ui::StartPresenter(nullptr));  // again after a test that stopped it
    ResetTones();
  }

  static fs::path Instruments(const char* name) { return zel::MachineRoot() / "instruments" / name; }
  // The instrument's control file; it reads the sheet <stem>-<name>.sheet.
  void Control(const char* name, const std::string& text, const char* stem = kSerial) {
    fs::create_directories(Instruments(name));
    std::ofstream(Instruments(name) / "control.ini")
        << "[Instrument]\n" << text << "\n[Sheets]\nSheet1=" << (root_->path() / (std::string(stem) + "-" + name + ".sheet")).string()
        << "\n";
    fs::remove(Instruments(name) / "record.txt");
    fs::remove(Instruments(name) / "press");
  }
  std::vector<std::string> Record(const char* name, const char* prefix) {
    std::ifstream in(Instruments(name) / "record.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }
  // Clicks a reading-mode radio of the Eye-One dialog and waits until the
  // worker has switched the instrument to that mode (a button pressed
  // before is still taken in the old one).
  void SwitchMode(ui::HWND h, int radio) {
    const char* mode = radio == kSpotRadio ? "option MeasurementMode=SingleReflectance"
                                           : "option MeasurementMode=ScanningReflectance";
    const std::size_t before = Record("i1", mode).size();
    user_->Click(h, radio);
    if (!ui::WaitFor([&] { return Record("i1", mode).size() > before; })) ADD_FAILURE() << "mode not switched";
  }
  // The tones sounded since the test began.
  std::vector<ui::BeepTone> Tones() {
    std::lock_guard lock(tones_lock_);
    for (const ui::BeepTone& t : ui::TakeBeeps()) tones_.push_back(t);
    return tones_;
  }
  void ResetTones() {
    std::lock_guard lock(tones_lock_);
    ui::TakeBeeps();
    tones_.clear();
    readings_ = 0;
  }
  // The instrument's event, once, waited for until it was taken: the
  // Eye-One's button (a reading) or the reader's chart put in.
  void Event(const char* device) {
    std::ofstream(Instruments(device) / "press");
    if (!ui::WaitFor([&] { return !fs::exists(Instruments(device) / "press"); })) ADD_FAILURE() << "event not taken";
  }
  void Press() {
    ++readings_;
    Event("i1");
  }
  void InsertChart() { Event("i1iSis"); }
  // The M key of demo mode, which stands for the button.
  void DemoPress(ui::HWND h) {
    ++readings_;
    user_->Key(h, XK_m);
  }
  // The Eye-One dialog has shown every reading asked for and in line mode
  // takes input again: its spot radio is back (both change on the dialog's
  // thread with the reading's last step), and that step has ended (a
  // message sent to the dialog is answered after it: the buttons and OK
  // are as it left them).
  void Settle(ui::HWND h) {
    if (!ui::WaitFor([&] {
          return Tones().size() >= readings_ && ui::IsWindowEnabled(ui::GetDlgItem(h, kSpotRadio)) != 0;
        }))
      ADD_FAILURE() << "readings not shown: " << Tones().size() << " of " << readings_;
    ui::SendMessageW(h, ui::WM_NULL, 0, 0);
  }
  // Every reading shown and the selection frame where it should be.
  void SettleAt(ui::HWND h, const Frame& want) {
    if (!ui::WaitFor([&] { return Tones().size() >= readings_ && FrameOf(h) == want; }))
      ADD_FAILURE() << "frame at " << FrameOf(h) << ", not " << want << "; tones " << Tones().size() << " of "
                    << readings_;
  }
  // A picture of the dialog as its thread has painted it: what is still to
  // be painted (controls just shown, a focus just moved) is painted first,
  // each paint sent to the dialog's thread and answered once done.
  void Dump(ui::HWND h, const char* name) {
    if (const char* dir = std::getenv("METERBRIDGE_DUMP_DIR")) {
      ui::UpdateWindow(h);
      ui::SendMessageW(h, ui::WM_NULL, 0, 0);
      EXPECT_EQ(ui::DumpWindowPng(h, (fs::path(dir) / name).string()), 0);
    }
  }
  // Steps' actions.
  Act ClickOn(int id) {
    return [this, id](ui::HWND h) { user_->Click(h, id); };
  }
  Act Strips(int n, Act then) {
    return [this, n, then](ui::HWND h) {
      for (int i = 0; i < n; ++i) Press();
      Settle(h);
      then(h);
    };
  }
  Act LogOff() {
    return [](ui::HWND h) { ui::SendMessageW(h, ui::WM_QUERYENDSESSION, 0, ui::ENDSESSION_LOGOFF); };
  }
  static void Nothing(ui::HWND) {}

  struct Options {
    const char* device = "i1";
    bool demo = false;
    bool allow_different = false;
    bool lab = true;
    const char* color_base = "ColorBase";
    std::uint16_t copies = 1;
    const char* extension = "Extension.ini";
  };
  // Commands 1 to 4 while each answers 0, then 5, with the user's steps on
  // their own thread; the answers of the commands run.
  std::vector<int> Measure(const Options& o, const std::vector<Step>& steps, std::uint32_t* detail = nullptr) {
    const fs::path modules = zel::InstallFolder() / "Operator" / "ZELModules.ini";
    EXPECT_TRUE(zel::ProfileWrite(modules, u"Maintenance", &kColorBaseKey, new_u16(o.color_base)));
    zel::ModuleHandle m = zel::LoadModule(ColorBase(o.color_base) / "libMeterBridge.so");
    EXPECT_NE(m, nullptr) << zel::LastModuleError();
    if (m == nullptr) return {};
    auto entry = zel::GetModuleFunction<NCQEntryFn>(m, "NCQEntry");
    NCQRequest r{};
    r.Magic = kNCQMagic;
    r.Version = kNCQVersion;
    r.ColorimetryMethod = o.lab ? 1 : 0;
    r.LiveMeasurement = o.demo ? 0 : 1;
    r.CheckMeasuredValues = 1;
    r.AllowDifferentIdentify = o.allow_different ? 1 : 0;
    r.HostGeometry[2] = 1024;
    r.HostGeometry[3] = 768;
    r.ChartInfo = {0, 3, 1, 3, 720, 720, {}, 1, o.copies};
    zel::U16Copy(r.ChartInfo.DeviceName, 64, zel::ToUtf16(o.device));
    zel::U16Copy(r.PresetId, 32, zel::ToUtf16(kPreset));
    zel::U16Copy(r.PrinterSerial, 33, zel::ToUtf16(kSerial));
    auto ref = [](const std::u16string& p) {
      return NCBDataRef{1, 0, static_cast<std::uint32_t>(p.size() * 2), p.c_str()};
    };
    const bool reader = std::string(o.device) == "i1iSis";
    const std::u16string grad = zel::ToUtf16(File(reader ? "i1iSis_Gradation_C5_Samp.txt" : "i1_Gradation_C5_Samp.txt"));
    const std::u16string settings =
        zel::ToUtf16(File(reader ? "i1iSis_TiffSettings_C5_Samp.ini" : "i1_TiffSettings_C5_Heron.ini"));
    const std::u16string out = zel::ToUtf16((root_->path() / "Measure.txt").string());
    const std::u16string extension = zel::ToUtf16((root_->path() / o.extension).string());
    fs::remove(root_->path() / "Measure.txt");
    r.GradationRef = ref(grad);
    r.TiffSettingsRef = ref(settings);
    r.MeasureFileRef = ref(out);
    if (reader) r.ExtensionRef = ref(extension);
    r.HueAngleLimit = 25;
    r.ColorDifferenceLimit = 10;
    zel::U16Copy(r.Language, 3, u"en");
    zel::U16Copy(r.Country, 3, u"US");
    zel::U16Copy(r.ResourceFolder, 260, zel::ToUtf16((zel::test::SourceDir() / "data" / "Maintenance").string()));
    zel::U16Copy(r.ResourceFile, 260, u"MaintenanceResource.xml");
    std::u16string missing;
    std::atomic<bool> ended{false};
    std::thread user([&] { missing = user_->Run(steps, ended); });
    std::vector<int> answers;
    int rc = 0;
    for (int c = DO_PARAMETER; c <= DO_FINISH; ++c) {
      if (rc != 0 && c != DO_FINISH) continue;
      const int a = entry(c, &r);
      answers.push_back(a);
      if (c == DO_PREPARE || c == DO_START) detail_after_[c] = r.DetailFlags;
      if (c != DO_FINISH) rc = a;
    }
    ended = true;
    user.join();
    EXPECT_EQ(missing, u"") << "never shown: " << zel::ToUtf8(missing);
    if (detail != nullptr) *detail = r.DetailFlags;
    return answers;
  }
  static const std::u16string* new_u16(const char* s) {
    static std::u16string holder;
    holder = zel::ToUtf16(s);
    return &holder;
  }

  // The measurement file's rows as the independent reader reads them.
  std::vector<std::vector<std::string>> ReadRows() {
    return zel::test::ReadMeasFileIndependently(root_->path() / "Measure.txt").rows;
  }
  void ExpectSheetValues(const char* device = "i1") {
    zel::chartsim::ChartSheet sheet;
    ASSERT_TRUE(
        zel::chartsim::ReadSheet((root_->path() / (std::string(kSerial) + "-" + device + ".sheet")).string(), &sheet));
    const auto rows = ReadRows();
    ASSERT_EQ(rows.size(), 193u);
    for (int k = 0; k < 193; ++k) {
      const auto& p = sheet.pages.at(1).at(17 + k);
      ASSERT_EQ(rows[k].size(), 4u);
      for (int i = 0; i < 3; ++i) ASSERT_NEAR(std::stod(rows[k][1 + i]), p.lab[i], 0.005) << "set " << k;
    }
  }
  // The measurement file holds the colours the model expects of the
  // gradation's sets (demo mode).
  void ExpectModelValues(const char* gradation) {
    const auto rows = ReadRows();
    ASSERT_EQ(rows.size(), 193u);
    const auto expected = ExpectedValues(gradation);
    ASSERT_EQ(expected.size(), 193u);
    for (int k = 0; k < 193; ++k)
      for (int i = 0; i < 3; ++i) ASSERT_NEAR(std::stod(rows[k][1 + i]), expected[k][i], 0.005) << "set " << k;
  }
  static std::vector<std::array<float, 3>> ExpectedValues(const char* gradation) {
    const std::u16string grad = zel::ToUtf16(File(gradation));
    NCBDataRef ref{1, 0, static_cast<std::uint32_t>(grad.size() * 2), grad.c_str()};
    CHeronPBInfo info;
    char16_t names[CPrinterBaseInfo::kInkNameChars];
    if (info.GetInkNames(names, CPrinterBaseInfo::kInkNameChars, 0) != 0) return {};
    CGradFile file;
    GradHeader head{};
    if (file.Read(&ref, names) != 0 || file.GetHeader(&head) != 0 || head.sets <= 0) return {};
    std::vector<std::vector<float>> sets(static_cast<std::size_t>(head.sets),
                                         std::vector<float>(static_cast<std::size_t>(head.ink_number)));
    std::vector<float*> set_rows;
    for (auto& r : sets) set_rows.push_back(r.data());
    if (file.GetData(set_rows.data()) != 0) return {};
    double solids[6][3];
    if (info.GetInkLabTargets(solids, 6) != 0) return {};
    std::vector<std::array<float, 3>> out(sets.size());
    std::vector<float*> out_rows;
    for (auto& r : out) out_rows.push_back(r.data());
    if (zel::meter::ModelTargets(set_rows.data(), head.sets, std::min(head.ink_number, 6), solids, out_rows.data()) != 0)
      return {};
    return out;
  }
  static std::u16string ChartCode() {
    NCBChartInfo info{0, 3, 1, 3, 720, 720, {}, 1, 1};
    zel::U16Copy(info.DeviceName, 64, u"i1");
    char16_t code[16] = {};
    CHeronPBInfo pb;
    pb.MakeCode(&info, code, 16);
    return std::u16string(code, 7);
  }

  static inline zel::test::TempRoot* root_ = nullptr;
  static inline const std::u16string kColorBaseKey = u"ZELCB";
  static inline User* user_ = nullptr;
  std::map<int, std::uint32_t> detail_after_;
  std::mutex tones_lock_;
  std::vector<ui::BeepTone> tones_;
  std::atomic<std::size_t> readings_{0};
};

TEST_F(MeasureXvfb, EyeOneMeasuresTheChartStripByStrip) {
  Control("i1", "SerialNumber=1234567\nPhysicalFilter=1\n");
  std::u16string chart_id, preset, serial;
  ui::RECT client{}, window{};
  std::vector<std::pair<std::u16string, ui::RECT>> labels;
  bool ok_before = true;
  int dark_before = -1, dark_after = -1;
  std::vector<std::string> faults;
  const auto answers = Measure(
      {}, {{kCalibrate,
            [&](ui::HWND h) {
              Dump(h, "meterbridge-message-calibrate.png");
              user_->Click(h, 1);
            }},
           {kReady,
            [&](ui::HWND h) {
              chart_id = ItemText(h, 28007);
              preset = ItemText(h, 28004);
              serial = ItemText(h, 28010);
              Dump(h, "meterbridge-ready-chart.png");
              user_->Click(h, 1);
            }},
           {kMeasure, [&](ui::HWND h) {
              ui::GetClientRect(h, &client);
              ui::GetWindowRect(h, &window);
              for (ui::HWND c = ui::GetWindow(h, ui::GW_CHILD); c != nullptr; c = ui::GetWindow(c, ui::GW_HWNDNEXT)) {
                if (ui::GetDlgCtrlID(c) != 0) continue;
                ui::RECT r{};
                ui::GetWindowRect(c, &r);
                labels.emplace_back(TitleOf(c), r);
              }
              ok_before = ui::IsWindowEnabled(ui::GetDlgItem(h, kOk)) != 0;
              Dump(h, "meterbridge-measure-before.png");
              dark_before = DarkCells(h, 16, &faults);
              for (int strip = 0; strip < 17; ++strip) Press();
              Settle(h);
              ASSERT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(h, kOk)));
              Dump(h, "meterbridge-measure-after.png");
              dark_after = DarkCells(h, 0, &faults);
              user_->Click(h, kOk);
            }}});
  EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(chart_id, ChartCode());
  EXPECT_EQ(preset, u"P001");
  EXPECT_EQ(serial, u"SN345678");
  EXPECT_FALSE(ok_before);
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_EQ(dark_before, 0);  // every cell faded
  EXPECT_GT(dark_after, 10);  // the solids and dark patches as measured
  // 13 rows of 24 pixels (528 / 13 = 40, capped), columns 24 wide on a
  // square chart; the client grows by the frame once more.
  const int frame_w = (window.right - window.left) - client.right, frame_h = (window.bottom - window.top) - client.bottom;
  EXPECT_EQ(client.right, (24 + 32) + 24 * 17 + 308 + frame_w);
  EXPECT_EQ(client.bottom, 24 * 13 + 74 + 24 + 30 + frame_h);
  // The chart is read up the columns from the right: rows and columns
  // reversed, so the numbers and letters run down from the top left.
  ASSERT_EQ(labels.size(), 13u + 17u);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(labels[i].first, zel::ToUtf16(std::to_string(13 - i)));
  for (int i = 0; i < 17; ++i) EXPECT_EQ(labels[13 + i].first, std::u16string(1, char16_t(u'Q' - i)));
  ExpectSheetValues();
  EXPECT_EQ(Record("i1", "option").size(), 14u + 1u + 1u + 1u + 17u);  // opening, calibration, strips
  const auto options = Record("i1", "option");
  const std::vector<std::string> fixed = {
      "option MeasurementMode=ScanningReflectance", "option Colorimetric.Illumination=D50",
      "option Colorimetric.Observer=TwoDegree",      "option ColorSpaceDescription.Type=CIELab",
      "option Colorimetric.WhiteBase=Absolute",      "option Colorimetric.DensityStandard=ANSIT",
      "option Colorimetric.DensityFilterMode=Auto",  "option MeasurementMode=SingleReflectance",
      "option Colorimetric.Illumination=D50",        "option Colorimetric.Observer=TwoDegree",
      "option ColorSpaceDescription.Type=CIELab",    "option Colorimetric.WhiteBase=Absolute",
      "option Colorimetric.DensityStandard=ANSIT",   "option Colorimetric.DensityFilterMode=Auto"};
  ASSERT_GE(options.size(), 14u);
  EXPECT_EQ(std::vector<std::string>(options.begin(), options.begin() + 14), fixed);
  EXPECT_EQ(Record("i1", "trigger").size(), 17u);
  EXPECT_EQ(Tones(), std::vector<ui::BeepTone>(17, ui::BeepTone{400, 90}));
}

// What goes wrong, and what the user and the plug-in make of it, on both
// instruments.
TEST_F(MeasureXvfb, Failures) {
  const std::u16string kErrorWording =
      u"The instrument does not answer. Check its cable, then go back to try again, or stop measuring.";
  bool flag = false;
  std::u16string wording;
  ui::HWND measuring = nullptr;
  const Options eye_one, allowed{.allow_different = true}, reader{.device = "i1iSis"};
  struct Case {
    const char* name;
    Options options;
    std::string control;
    const char* sheet;
    std::vector<Step> steps;
    std::vector<int> answers;
    std::uint32_t detail;  // after the last command before DO_FINISH
    std::size_t move_home;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"another serial's chart is refused",
       eye_one,
       "",
       kOtherSerial,
       {{kCalibrate, ClickOn(1)},
        {kReady, ClickOn(1)},
        {kMeasure,
         [this](ui::HWND) {
           Press();
           Press();  // the identification patches are read
         }},
        {kChartCheck, ClickOn(1)},
        {kMeasure,
         [&, this](ui::HWND h) {
           Settle(h);
           flag = ui::IsWindowEnabled(ui::GetDlgItem(h, kOk)) != 0;
           Dump(h, "meterbridge-measure-wrong-chart.png");
           user_->Click(h, kCancel);
         }},
        {kStop, ClickOn(1)}},
       {0, 0, -1, 0},
       0x2000,
       0,
       [&] { EXPECT_FALSE(flag) << "OK offered"; }},
      {"another serial's chart is accepted when allowed",
       allowed,
       "",
       kOtherSerial,
       {{kCalibrate, ClickOn(1)},
        {kReady, ClickOn(1)},
        {kMeasure,
         [this](ui::HWND) {
           Press();
           Press();
         }},
        {kChartCheck,
         [this](ui::HWND h) {
           Dump(h, "meterbridge-message-chart-check.png");
           user_->Click(h, 1);
         }},
        {kMeasure, Strips(15, ClickOn(kOk))}},
       {0, 0, 0, 0, 0},
       0x2000,
       0,
       {}},
      {"cancel at the calibration prompt, stop confirmed",
       eye_one,
       "",
       kSerial,
       {{kCalibrate, ClickOn(kCancel)},
        {kStop,
         [this](ui::HWND h) {
           Dump(h, "meterbridge-message-stop.png");
           user_->Click(h, 1);
         }}},
       {0, -1, 0},
       0,
       0,
       {}},
      // Going back from the stop prompt starts the calibration again.
      {"a failing calibration tried again, then stopped",
       eye_one,
       "FailCalibration=1\n",
       kSerial,
       {{kCalibrate, ClickOn(1)}, {kStop, ClickOn(kCancel)}, {kCalibrate, ClickOn(1)}, {kStop, ClickOn(1)}},
       {0, -14, 0},
       0,
       0,
       [this] { EXPECT_EQ(Record("i1", "calibrate").size(), 2u); }},
      {"a failing calibration shows the error wording",
       eye_one,
       "FailCalibration=1\n",
       kSerial,
       {{kCalibrate, ClickOn(1)},
        {kStop,
         [&, this](ui::HWND h) {
           wording = ItemText(h, 28001);
           Dump(h, "meterbridge-message-error.png");
           user_->Click(h, 1);
         }}},
       {0, -14, 0},
       0,
       0,
       [&] { EXPECT_EQ(wording, kErrorWording); }},
      {"the instrument lost while measuring",
       eye_one,
       "LostAfter=3\n",
       kSerial,
       {{kCalibrate, ClickOn(1)}, {kReady, ClickOn(1)}, {kMeasure, [this](ui::HWND) {
                                                           for (int i = 0; i < 3; ++i) Press();
                                                         }}},
       {0, 0, -14, 0},
       0,
       0,
       {}},
      {"an unknown filter", eye_one, "PhysicalFilter=0\n", kSerial, {{kCalibrate, ClickOn(1)}}, {0, -17, 0}, 8, 0, {}},
      {"a short strip is read again",
       eye_one,
       "ShortStrip=1\n",
       kSerial,
       {{kCalibrate, ClickOn(1)}, {kReady, ClickOn(1)}, {kMeasure, Strips(18, ClickOn(kOk))}},
       {0, 0, 0, 0, 0},
       0,
       0,
       [this] {
         const auto tones = Tones();
         ASSERT_EQ(tones.size(), 18u);
         EXPECT_EQ(tones[0], (ui::BeepTone{170, 300}));
         for (std::size_t i = 1; i < tones.size(); ++i) EXPECT_EQ(tones[i], (ui::BeepTone{400, 90}));
         ExpectSheetValues();
       }},
      {"an instrument that does not answer",
       eye_one,
       "Connected=0\n",
       kSerial,
       {},
       {0, -13, 0},
       0,
       0,
       [this] { EXPECT_EQ(Record("i1", "option").size(), 0u); }},
      // Keys are taken in order: the Enter before the Tab and Space that
      // press Cancel left the dialog open.
      {"Enter before the page may be kept",
       eye_one,
       "",
       kSerial,
       {{kCalibrate, ClickOn(1)},
        {kReady, ClickOn(1)},
        {kMeasure,
         [&, this](ui::HWND h) {
           measuring = h;
           user_->Key(h, XK_Return);
           user_->Key(h, XK_Tab);  // OK is not offered: the focus goes to Cancel
           user_->Key(h, XK_space);
         }},
        {kStop,
         [&, this](ui::HWND h) {
           flag = ui::IsWindowVisible(measuring) != 0;  // still measuring
           user_->Click(h, 1);
         }}},
       {0, 0, -1, 0},
       0,
       0,
       [&] { EXPECT_TRUE(flag) << "Enter ended the page"; }},
      // OK has the focus once offered (the last strip reads the patch at
      // row 0, column 0): Tab passes it to Cancel.
      {"Tab from the offered OK to Cancel",
       eye_one,
       "",
       kSerial,
       {{kCalibrate, ClickOn(1)},
        {kReady, ClickOn(1)},
        {kMeasure,
         [this](ui::HWND h) {
           for (int i = 0; i < 17; ++i) Press();
           Settle(h);
           if (!ui::IsWindowEnabled(ui::GetDlgItem(h, kOk))) ADD_FAILURE() << "OK not offered";
           user_->Key(h, XK_Tab);
           user_->Key(h, XK_space);
         }},
        {kStop, ClickOn(1)}},
       {0, 0, -1, 0},
       0,
       0,
       {}},
      {"logging off while measuring",
       eye_one,
       "",
       kSerial,
       {{kCalibrate, ClickOn(1)}, {kReady, ClickOn(1)}, {kMeasure, LogOff()}},
       {0, 0, -20, 0},
       0,
       0,
       {}},
      // The message dialog sets no abort state: its close is a cancel.
      {"logging off at the calibration prompt",
       eye_one,
       "",
       kSerial,
       {{kCalibrate, LogOff()}, {kStop, ClickOn(1)}},
       {0, -1, 0},
       0,
       0,
       {}},
      // Going back from the stop prompt of the measuring dialog leaves the
      // page as it was: the clicks that follow reach the dialog's own
      // controls.
      {"the measuring dialog's cancel, then back to the page",
       eye_one,
       "",
       kSerial,
       {{kCalibrate, ClickOn(1)},
        {kReady, ClickOn(1)},
        {kMeasure,
         [this](ui::HWND h) {
           Press();
           Settle(h);
           user_->Click(h, kCancel);
         }},
        {kStop, ClickOn(kCancel)},
        {kMeasure, Strips(16, ClickOn(kOk))}},
       {0, 0, 0, 0, 0},
       0,
       0,
       [this] { EXPECT_EQ(Record("i1", "trigger ScanningReflectance").size(), 17u); }},
      // The wait for the reader's connection (held open by demo mode, which
      // waits for the M key) ends when the session ends: a cancel.
      {"logging off while the reader connects",
       {.device = "i1iSis", .demo = true},
       "",
       kSerial,
       {{kDemoBox, ClickOn(1)}, {kConnect, LogOff()}},
       {0, -1, 0},
       0,
       0,
       {}},
      {"no reader library", {.device = "i1iSis", .color_base = "ColorBaseNoReader"}, "", kSerial, {}, {0, -12, 0}, 0,
       0, {}},
      {"insertion cancelled, stop confirmed",
       reader,
       "NoChart=1\n",
       kSerial,
       {{kInsert,
         [this](ui::HWND h) {
           Dump(h, "meterbridge-insert-chart.png");
           user_->Click(h, kCancel);
         }},
        {kStop, ClickOn(1)}},
       {0, 0, -1, 0},
       0,
       1,
       {}},
      {"logging off while the chart is awaited", reader, "NoChart=1\n", kSerial, {{kInsert, LogOff()}},
       {0, 0, -20, 0}, 0, 1, {}},
      {"another serial's chart: the page is asked for again",
       reader,
       "ChartAfterMs=-1\n",
       kOtherSerial,
       {{kInsert, [this](ui::HWND) { InsertChart(); }},
        {kChartCheck, ClickOn(1)},
        {kInsert, ClickOn(kCancel)},
        {kStop, ClickOn(1)}},
       {0, 0, -1, 0},
       0x2000,
       2,
       {}},
      {"a parameter file of a row too few",
       {.device = "i1iSis", .extension = "Extension12.ini"},
       "ChartAfterMs=-1\n",
       kSerial,
       {{kInsert, [this](ui::HWND) { InsertChart(); }}},
       {0, 0, -16, 0},
       0,
       1,
       {}},
      // Readings of the second copy far from the first are errors: the page
      // cannot be kept and Cancel has the focus.
      {"a second copy read far from the first",
       {.device = "i1iSis", .copies = 2},
       "ChartAfterMs=-1\n",
       "Drifted",
       {{kInsert, [this](ui::HWND) { InsertChart(); }},
        {kMeasureIsis, ClickOn(kOk)},
        {kInsert, [this](ui::HWND) { InsertChart(); }},
        {kMeasureIsis,
         [&, this](ui::HWND h) {
           ASSERT_TRUE(ui::WaitFor([&] { return ui::IsWindowVisible(ui::GetDlgItem(h, kTitleEnded)) != 0; }));
           flag = ui::IsWindowEnabled(ui::GetDlgItem(h, kOk)) != 0;
           wording = ItemText(h, kTitleEnded);
           Dump(h, "meterbridge-measure-isis-errors.png");
           user_->Key(h, XK_space);
         }},
        {kStop, ClickOn(1)}},
       {0, 0, -1, 0},
       0,
       1,
       [&] {
         EXPECT_FALSE(flag) << "OK offered";
         // The text says what the user can do: Cancel, not OK.
         EXPECT_NE(wording.find(u"cannot be kept: click Cancel"), std::u16string::npos) << zel::ToUtf8(wording);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fprintf(stderr, "case: %s\n", c.name);
    Control(c.options.device, c.control, c.sheet);
    ResetTones();
    flag = false;
    std::uint32_t detail = 0;
    const auto answers = Measure(c.options, c.steps, &detail);
    EXPECT_EQ(answers, c.answers);
    const int last = static_cast<int>(c.answers.size()) - 1;  // the command before DO_FINISH
    if (last == 2) EXPECT_EQ(detail_after_[DO_PREPARE], c.detail);
    if (last >= 3) EXPECT_EQ(detail_after_[DO_START] & 0x2000, c.detail & 0x2000);
    EXPECT_EQ(Record(c.options.device, "movehome").size(), c.move_home);
    if (c.check) c.check();
  }
}

TEST_F(MeasureXvfb, ReaderMeasuresRowPairs) {
  Control("i1iSis", "ChartAfterMs=-1\n");
  bool ended_title = false;
  const auto answers = Measure({.device = "i1iSis"},
                               {{kInsert, [this](ui::HWND) { InsertChart(); }},
                                {kMeasureIsis, [&, this](ui::HWND h) {
                                   const ui::HWND ok = ui::GetDlgItem(h, kOk);
                                   const bool read = ui::WaitFor([&] { return ui::IsWindowEnabled(ok) != 0; });
                                   if (!read) {
                                     Dump(h, "meterbridge-measure-isis-stuck.png");
                                     for (const auto& line : Record("i1iSis", "")) ADD_FAILURE() << line;
                                   }
                                   ASSERT_TRUE(read);
                                   // The reading has ended: the other title shows.
                                   ended_title = ui::WaitFor([&] {
                                     return ui::IsWindowVisible(ui::GetDlgItem(h, kTitleEnded)) != 0 &&
                                            ui::IsWindowVisible(ui::GetDlgItem(h, 26002)) == 0;
                                   });
                                   Dump(h, "meterbridge-measure-isis.png");
                                   user_->Click(h, kOk);
                                 }}});
  EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_TRUE(ended_title);
  ExpectSheetValues("i1iSis");
  // Rows (0, 1) to (10, 11) in pairs, then row 12 alone.
  EXPECT_EQ(Record("i1iSis", "trigger").size(), 7u);
  EXPECT_EQ(Record("i1iSis", "prescan").size(), 1u);
  EXPECT_EQ(Record("i1iSis", "option NumberOfRows=13").size(), 1u);
  EXPECT_EQ(Record("i1iSis", "option Reset=All").size(), 1u);
}

TEST_F(MeasureXvfb, DemoModeWritesTheExpectedValues) {
  Control("i1", "");
  const auto answers = Measure({.demo = true}, {{kDemoBox,
                                                 [this](ui::HWND h) {
                                                   Dump(h, "meterbridge-demo-box.png");
                                                   user_->Click(h, 1);
                                                 }},
                                                {kCalibrate, ClickOn(1)},
                                                {kReady, ClickOn(1)},
                                                {kMeasure, [this](ui::HWND h) {
                                                   for (int i = 0; i < 17; ++i) {
                                                     DemoPress(h);
                                                     Settle(h);
                                                   }
                                                   user_->Click(h, kOk);
                                                 }}});
  EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 0}));
  // No instrument was opened; every strip sounded.
  EXPECT_EQ(Record("i1", "open").size(), 0u);
  EXPECT_EQ(Tones(), std::vector<ui::BeepTone>(17, ui::BeepTone{400, 90}));
  ExpectModelValues("i1_Gradation_C5_Samp.txt");
}

// The reader in demo mode: M stands for the connection and the chart put
// in; the page reads itself and OK has the focus at the end.
TEST_F(MeasureXvfb, ReaderDemoModeWritesTheExpectedValues) {
  Control("i1iSis", "NoChart=1\n");
  bool ended_title = false;
  const auto answers = Measure({.device = "i1iSis", .demo = true},
                               {{kDemoBox, ClickOn(1)},
                                {kConnect,
                                 [this](ui::HWND h) {
                                   Dump(h, "meterbridge-message-connect.png");
                                   user_->Key(h, XK_m);
                                 }},
                                {kInsert, [this](ui::HWND h) { user_->Key(h, XK_m); }},
                                {kMeasureIsis, [&, this](ui::HWND h) {
                                   ASSERT_TRUE(ui::WaitFor([&] { return ui::IsWindowEnabled(ui::GetDlgItem(h, kOk)) != 0; }));
                                   ended_title = ui::WaitFor(
                                       [&] { return ui::IsWindowVisible(ui::GetDlgItem(h, kTitleEnded)) != 0; });
                                   Dump(h, "meterbridge-measure-isis-demo.png");
                                   user_->Key(h, XK_space);
                                 }}});
  EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_TRUE(ended_title);
  EXPECT_EQ(Record("i1iSis", "").size(), 0u);  // the reader was never opened
  ExpectModelValues("i1iSis_Gradation_C5_Samp.txt");
}

// The first strip read patch by patch, the others strip by strip.
TEST_F(MeasureXvfb, EyeOneReadsPatchesOneByOne) {
  Control("i1", "");
  bool spot_checked = false, line_checked = false;
  const auto answers = Measure(
      {}, {{kCalibrate, ClickOn(1)},
           {kReady, ClickOn(1)},
           {kMeasure, [&, this](ui::HWND h) {
              SwitchMode(h, kSpotRadio);
              spot_checked = ui::WaitFor([&] {
                return ui::SendMessageW(ui::GetDlgItem(h, kSpotRadio), 0x00F0 /* BM_GETCHECK */, 0, 0) == 1;
              });
              for (int i = 0; i < 13; ++i) Press();
              // Column 16 read from the bottom up: the next column's last row.
              SettleAt(h, {15, 12, 12});
              SwitchMode(h, kLineRadio);
              line_checked = ui::WaitFor([&] {
                return ui::SendMessageW(ui::GetDlgItem(h, kLineRadio), 0x00F0 /* BM_GETCHECK */, 0, 0) == 1;
              });
              for (int i = 0; i < 16; ++i) Press();
              Settle(h);
              Dump(h, "meterbridge-measure-spots.png");
              user_->Click(h, kOk);
            }}});
  EXPECT_TRUE(spot_checked);
  EXPECT_TRUE(line_checked);
  EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 0}));
  ExpectSheetValues();
  EXPECT_EQ(Record("i1", "trigger SingleReflectance").size(), 13u);
  EXPECT_EQ(Record("i1", "trigger ScanningReflectance").size(), 16u);
  // Spots sound no tone in demo mode only: 29 readings, 29 tones.
  EXPECT_EQ(Tones().size(), 29u);
}

// The selection moved by the arrow keys and by clicks on the grid, the
// focus by Tab, in both reading modes. The grid shows the chart as printed:
// a strip fills a column from the bottom up, the first strip the right-most
// column, so a column counts as read once its top patch is; OK is offered
// once the top left patch is, after the last strip.
TEST_F(MeasureXvfb, EyeOneKeysAndClicksMoveTheSelection) {
  Control("i1", "");
  std::vector<std::string> faults;
  auto expect = [&](ui::HWND h, const Frame& want, const char* after) {
    if (!ui::WaitFor([&] { return Tones().size() >= readings_ && FrameOf(h) == want; }, std::chrono::seconds(10))) {
      std::ostringstream s;
      s << after << ": frame at " << FrameOf(h) << ", not " << want;
      for (ui::HWND w = ui::GetWindow(ui::GetDesktopWindow(), ui::GW_CHILD); w != nullptr; w = ui::GetWindow(w, ui::GW_HWNDNEXT))
        if (ui::IsWindowVisible(w)) s << " [" << zel::ToUtf8(TitleOf(w)) << "]";
      Dump(h, "meterbridge-keys-fault.png");
      std::fprintf(stderr, "%s\n", s.str().c_str());
      faults.push_back(s.str());
    }
  };
  auto key = [&](ui::HWND h, KeySym k, const Frame& want, const char* what) {
    user_->Key(h, k);
    expect(h, want, what);
  };
  auto click = [&](ui::HWND h, int row, int column) {
    const ui::POINT p = CellPoint(row, column);
    user_->ClickAt(h, p.x, p.y);
  };
  bool ok_before = true;
  const Frame column16{16, 0, 12}, column15{15, 0, 12};
  const auto answers = Measure(
      {}, {{kCalibrate, ClickOn(1)},
           {kReady, ClickOn(1)},
           {kMeasure,
            [&, this](ui::HWND h) {
              expect(h, column16, "opening");
              Press();
              Settle(h);
              expect(h, column15, "a strip");
              // Left is offered only from a read column; a refused key
              // leaves the selection for the next one.
              user_->Key(h, XK_Left);
              key(h, XK_Right, column16, "Left refused, Right");
              user_->Key(h, XK_Right);  // the last column
              key(h, XK_Left, column15, "Right refused, Left from the read column");
              click(h, 7, 13);  // neither beside nor left of a read column
              click(h, 7, 14);  // the column just left
              expect(h, {14, 0, 12}, "a click refused, a click just left");
              user_->Key(h, XK_Left);
              key(h, XK_Right, column15, "Left refused, Right");
              click(h, 4, 16);  // the right-most column is taken like any other
              expect(h, column16, "a click on the right-most column");
              click(h, 3, 11);
              key(h, XK_Left, column15, "a click refused, Left");
              // Up and Down have no part in line mode.
              user_->Key(h, XK_Up);
              user_->Key(h, XK_Down);
              key(h, XK_Right, column16, "Up, Down refused, Right");
              click(h, 0, 15);
              expect(h, column15, "back to the strip to read");
              for (int i = 0; i < 8; ++i) Press();
              Settle(h);
              expect(h, {7, 0, 12}, "nine strips");
              click(h, 3, 9);  // the column beside it is read
              expect(h, {9, 0, 12}, "a click left of a read column");
              click(h, 3, 7);
              expect(h, {7, 0, 12}, "back to the strip to read");
              // Spot mode: the column's bottom cell; neither Up (its patch is
              // not read), Down (the last row) nor Left (the column is not
              // read) is offered; Right is.
              SwitchMode(h, kSpotRadio);
              expect(h, {7, 12, 12}, "spot mode");
              user_->Key(h, XK_Up);
              user_->Key(h, XK_Down);
              user_->Key(h, XK_Left);
              key(h, XK_Right, {8, 12, 12}, "Up, Down, Left refused, Right");
              key(h, XK_Left, {7, 12, 12}, "Left from a read column");
              // A click is taken above a read cell only.
              click(h, 5, 7);
              key(h, XK_Right, {8, 12, 12}, "a click above an unread cell refused, Right");
              click(h, 5, 8);
              expect(h, {8, 5, 5}, "a click above a read cell");
              click(h, 9, 7);
              key(h, XK_Up, {8, 4, 4}, "a click above an unread cell refused, Up");
              key(h, XK_Down, {8, 5, 5}, "Down");
              click(h, 12, 6);  // the last row, neither beside nor left of a read column
              key(h, XK_Up, {8, 4, 4}, "a click on the last row refused, Up");
              click(h, 12, 7);  // the last row of the column just left
              expect(h, {7, 12, 12}, "a click on the last row to the left");
              SwitchMode(h, kLineRadio);
              expect(h, {7, 0, 12}, "line mode");
              ok_before = ui::IsWindowEnabled(ui::GetDlgItem(h, kOk)) != 0;
              for (int i = 0; i < 8; ++i) Press();
              Settle(h);
              expect(h, {0, 0, 12}, "every strip");
              Dump(h, "meterbridge-measure-keys.png");
              // OK, offered, has the focus: Space keeps the page.
              user_->Key(h, XK_space);
            }}});
  EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_FALSE(ok_before) << "OK offered before the last strip";
  EXPECT_EQ(faults, std::vector<std::string>{});
  ExpectSheetValues();
  EXPECT_EQ(Record("i1", "trigger ScanningReflectance").size(), 17u);
  EXPECT_EQ(Record("i1", "trigger SingleReflectance").size(), 0u);
}

// Two copies: the instrument is calibrated again before the second, and
// the file holds the copies' mean. The simulated second sheet repeats the
// first one's identification patches (the chart simulator prints page 1),
// so its check asks and the user goes on.
TEST_F(MeasureXvfb, EyeOneCalibratesAgainForTheSecondCopy) {
  Control("i1", "", "Twice");
  const std::vector<Step> steps = {{kCalibrate, ClickOn(1)}, {kReady, ClickOn(1)},
                                   {kMeasure, Strips(17, ClickOn(kOk))}, {kCalibrate, ClickOn(1)},
                                   {kReady, ClickOn(1)},       {kMeasure, [this](ui::HWND) {
                                                                  Press();
                                                                  Press();
                                                                }},
                                   {kChartCheck, ClickOn(1)},  {kMeasure, Strips(15, ClickOn(kOk))}};
  const auto answers = Measure({.allow_different = true, .copies = 2}, steps);
  EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 0}));
  // Each prompt calibrates both reading modes.
  EXPECT_EQ(Record("i1", "calibrate").size(), 4u);
  EXPECT_EQ(Record("i1", "trigger").size(), 34u);
  ExpectSheetValues();
}

// calibhost builds the wizard's request and prints each command's answer.
// Last: it stops the presenter, and every reconnection is a chance for the
// server to leave the new connection unanswered.
TEST_F(MeasureXvfb, CalibhostPrintsEachCommand) {
  Control("i1", "Connected=0\n");
  // No dialog shows: the program runs without a presenter of its own, and
  // this process forks it with no presenter thread running.
  ui::StopPresenter();
  setenv("ZEL_UI_PRESENTER", "none", 1);
  int code = -1;
  const auto lines = RunChild({(zel::test::BinDir() / "calibhost").string(), "measure", "i1", "3", "720",
                               File("i1_Gradation_C5_Samp.txt"), File("i1_TiffSettings_C5_Heron.ini"), "-",
                               (root_->path() / "Measure.txt").string(), kSerial, kPreset,
                               (zel::test::SourceDir() / "data" / "Maintenance").string(), "MaintenanceResource.xml",
                               "--lab"},
                              &code);
  unsetenv("ZEL_UI_PRESENTER");
  EXPECT_EQ(lines, (std::vector<std::string>{"DO_PARAMETER: 0 DetailFlags 0x00000000",
                                             "DO_PREPARE: -13 DetailFlags 0x00000000",
                                             "DO_FINISH: 0 DetailFlags 0x00000000"}));
  EXPECT_EQ(code, 1);
}

}  // namespace
