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
#include <sstream>
#include <string>
#include <thread>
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
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/ui/xvfb/x_user.h"

namespace fs = std::filesystem;
namespace ui = zel::ui;

namespace {

constexpr char kSerial[] = "SN345678";
constexpr char kOtherSerial[] = "SN999999";
constexpr char kPreset[] = "P001";

std::string File(const char* name) { return (fs::path(CHART_FILES_DIR) / name).string(); }

std::vector<std::string> RunChild(const std::vector<std::string>& argv, int* code) {
  zel::test::Child child(argv);
  std::vector<std::string> lines;
  while (auto line = child.ReadLine(std::chrono::seconds(120))) lines.push_back(*line);
  *code = child.Wait(std::chrono::seconds(120)).value_or(-1);
  return lines;
}

// What the user does with one dialog: its caption, then the action.
struct Step {
  std::u16string title;
  std::function<void(ui::HWND)> act;
};

class User {
 public:
  User() { display_ = XOpenDisplay(nullptr); }
  ~User() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool Up() const { return display_ != nullptr; }

  // The shown dialog of that caption.
  ui::HWND Wait(const std::u16string& title) {
    ui::HWND h = nullptr;
    ui::WaitFor([&] {
      h = ui::FindWindowW(nullptr, title.c_str());
      if (h == nullptr || !ui::IsWindowVisible(h)) return false;
      const Window x = ui::PresentedWindow(h);
      XWindowAttributes a;
      return x != 0 && XGetWindowAttributes(display_, x, &a) && a.map_state == IsViewable;
    });
    return h;
  }
  // A click on the middle of a control of the dialog.
  void Click(ui::HWND dlg, int id) {
    const ui::HWND item = ui::GetDlgItem(dlg, id);
    ASSERT_NE(item, nullptr) << id;
    ASSERT_TRUE(ui::WaitFor([&] { return ui::IsWindowEnabled(item) != 0; })) << "control " << id << " stays disabled";
    ui::RECT r{};
    ui::GetWindowRect(item, &r);
    ui::POINT origin{0, 0};
    ui::ClientToScreen(dlg, &origin);
    ui::SendClick(display_, ui::PresentedWindow(dlg), (r.left + r.right) / 2 - origin.x,
                  (r.top + r.bottom) / 2 - origin.y);
  }
  void Key(ui::HWND dlg, KeySym sym) {
    const Window x = ui::PresentedWindow(dlg);
    for (int type : {KeyPress, KeyRelease}) {
      XEvent e{};
      e.xkey.type = type;
      e.xkey.display = display_;
      e.xkey.window = x;
      e.xkey.root = DefaultRootWindow(display_);
      e.xkey.keycode = XKeysymToKeycode(display_, sym);
      e.xkey.same_screen = True;
      XSendEvent(display_, x, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XFlush(display_);
  }
  // Runs the steps in order; false with the first caption that never shows.
  std::u16string Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      const ui::HWND h = Wait(s.title);
      if (h == nullptr) return s.title;
      s.act(h);
    }
    return u"";
  }

 private:
  Display* display_ = nullptr;
};

std::u16string Text(ui::HWND h) {
  char16_t buf[256] = {};
  ui::GetWindowTextW(h, buf, 256);
  return buf;
}
std::u16string ItemText(ui::HWND dlg, int id) { return Text(ui::GetDlgItem(dlg, id)); }

// The cells of the Eye-One's grid as drawn: 17 columns of 13 rows of 24
// pixels from (20 + 24, 24 + 15) of the client area, a 2-pixel border of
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
  for (int r = 0; r < 13; ++r)
    for (int c = 0; c < 17; ++c) {
      if (c == frame_column) continue;  // under the selection frame
      const int x = ox + 44 + c * 24, y = oy + 39 + r * 24;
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

class MeasureXvfb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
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
    for (const char* device : {"i1", "i1iSis"}) {
      const std::string prefix = device == std::string("i1") ? "i1_" : "i1iSis_";
      const std::string base = prefix + (device == std::string("i1") ? "BaseChart_C5_Heron.tif" : "BaseChart_C5_Samp.tif");
      const std::string grad = prefix + "Gradation_C5_Samp.txt";
      const std::string settings = prefix + (device == std::string("i1") ? "TiffSettings_C5_Heron.ini" : "TiffSettings_C5_Samp.ini");
      for (const char* serial : {kSerial, kOtherSerial}) {
        const std::string name = std::string(serial) + "-" + device;
        const std::string tif = (root_->path() / (name + ".tif")).string();
        int code = -1;
        const auto out = RunChild({(zel::test::BinDir() / "calibhost").string(), "chart", "3", "720", device,
                                   File(base.c_str()), File(grad.c_str()), File(settings.c_str()),
                                   (ColorBase() / "libChartTiff.so").string(), serial, kPreset, tif},
                                  &code);
        ASSERT_EQ(out, std::vector<std::string>{"NCBMakeChart: 0"});
        RunChild({(zel::test::BinDir() / "chartsim").string(), "sheet", tif, File(settings.c_str()),
                  (root_->path() / (name + ".sheet")).string()},
                 &code);
        ASSERT_EQ(code, 0);
      }
    }
    // The reader's chart: 13 rows of 17 patches.
    std::ofstream(root_->path() / "Extension.ini")
        << "NumberOfRows=13\nNumberOfColumns=17\nChartSizeX=240.0\nPatchSizeX=6.0\nPatchSizeY=6.0\n"
           "BarSizeX=3.0\nBarSizeY=3.0\nDistancePaperEdgeToBar=8.0\nDistBarToFirstLine=10.0\n"
           "MarkersDistance=5.0\nMarkerPatchDistance=2.0\n";
  }
  static void TearDownTestSuite() {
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
    ASSERT_TRUE(user_.Up());
    ASSERT_TRUE(ui::StartPresenter(nullptr));
    ui::TakeBeeps();
  }
  void TearDown() override { ui::StopPresenter(); }

  static fs::path Instruments(const char* name) { return zel::MachineRoot() / "instruments" / name; }
  void Control(const char* name, const std::string& text, const char* serial = kSerial) {
    fs::create_directories(Instruments(name));
    std::ofstream(Instruments(name) / "control.ini")
        << "[Instrument]\n" << text << "\n[Sheets]\nSheet1=" << (root_->path() / (std::string(serial) + "-" + name + ".sheet")).string()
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
  // Presses the Eye-One's button once and waits until it was taken.
  void Press() {
    std::ofstream(Instruments("i1") / "press");
    if (!ui::WaitFor([] { return !fs::exists(Instruments("i1") / "press"); })) ADD_FAILURE() << "press not taken";
  }
  void Dump(ui::HWND h, const char* name) {
    if (const char* dir = std::getenv("METERBRIDGE_DUMP_DIR"))
      EXPECT_EQ(ui::DumpWindowPng(h, (fs::path(dir) / name).string()), 0);
  }

  struct Options {
    const char* device = "i1";
    bool demo = false;
    bool allow_different = false;
    bool lab = true;
    const char* color_base = "ColorBase";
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
    r.ChartInfo = {0, 3, 1, 3, 720, 720, {}, 1, 1};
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
    const std::u16string extension = zel::ToUtf16((root_->path() / "Extension.ini").string());
    fs::remove(root_->path() / "Measure.txt");
    r.GradationRef = ref(grad);
    r.TiffSettingsRef = ref(settings);
    r.MeasureFileRef = ref(out);
    if (std::string(o.device) == "i1iSis") r.ExtensionRef = ref(extension);
    r.HueAngleLimit = 25;
    r.ColorDifferenceLimit = 10;
    zel::U16Copy(r.Language, 3, u"en");
    zel::U16Copy(r.Country, 3, u"US");
    zel::U16Copy(r.ResourceFolder, 260, zel::ToUtf16((zel::test::SourceDir() / "data" / "Maintenance").string()));
    zel::U16Copy(r.ResourceFile, 260, u"MaintenanceResource.xml");
    std::u16string missing;
    std::thread user([&] { missing = user_.Run(steps); });
    std::vector<int> answers;
    int rc = 0;
    for (int c = DO_PARAMETER; c <= DO_FINISH; ++c) {
      if (rc != 0 && c != DO_FINISH) continue;
      const int a = entry(c, &r);
      answers.push_back(a);
      if (c == DO_PREPARE || c == DO_START) detail_after_[c] = r.DetailFlags;
      if (c != DO_FINISH) rc = a;
    }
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
    const std::string cmd = "python3 '" +
                            (zel::test::SourceDir() / "calibration/meterbridge/tests/read_meas_file.py").string() +
                            "' '" + (root_->path() / "Measure.txt").string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<std::vector<std::string>> rows;
    if (p == nullptr) return rows;
    std::string all;
    char buf[65536];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) all.append(buf, n);
    pclose(p);
    std::stringstream s(all);
    for (std::string line; std::getline(s, line);) {
      std::vector<std::string> f;
      std::stringstream fs_(line);
      for (std::string x; std::getline(fs_, x, '\t');) f.push_back(x);
      if (!f.empty() && f[0] == "row") rows.emplace_back(f.begin() + 1, f.end());
    }
    return rows;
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
  // The colours the model expects of the gradation's sets.
  static std::vector<std::array<float, 3>> ExpectedValues() {
    const std::u16string grad = zel::ToUtf16(File("i1_Gradation_C5_Samp.txt"));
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
  User user_;
  std::map<int, std::uint32_t> detail_after_;
};

const std::u16string kCalibrate = u"Calibration";
const std::u16string kReady = u"Ready to measure";
const std::u16string kMeasure = u"Chart measurement [M-11]";
const std::u16string kMeasureIsis = u"Chart measurement [M-13]";
const std::u16string kStop = u"Stop measuring";
const std::u16string kChartCheck = u"Chart check";
const std::u16string kConnect = u"Connecting";
const std::u16string kInsert = u"Insert the chart";

TEST_F(MeasureXvfb, EyeOneMeasuresTheChartStripByStrip) {
  Control("i1", "SerialNumber=1234567\nPhysicalFilter=1\n");
  std::u16string chart_id, preset, serial;
  ui::RECT client{}, window{};
  std::vector<std::pair<std::u16string, ui::RECT>> labels;
  bool ok_before = true;
  int dark_before = -1, dark_after = -1;
  std::vector<std::string> faults;
  const auto answers = Measure(
      {}, {{kCalibrate, [&](ui::HWND h) { user_.Click(h, 1); }},
           {kReady,
            [&](ui::HWND h) {
              chart_id = ItemText(h, 28007);
              preset = ItemText(h, 28004);
              serial = ItemText(h, 28010);
              Dump(h, "meterbridge-ready-chart.png");
              user_.Click(h, 1);
            }},
           {kMeasure, [&](ui::HWND h) {
              ui::GetClientRect(h, &client);
              ui::GetWindowRect(h, &window);
              for (ui::HWND c = ui::GetWindow(h, ui::GW_CHILD); c != nullptr; c = ui::GetWindow(c, ui::GW_HWNDNEXT)) {
                if (ui::GetDlgCtrlID(c) != 0) continue;
                ui::RECT r{};
                ui::GetWindowRect(c, &r);
                labels.emplace_back(Text(c), r);
              }
              ok_before = ui::IsWindowEnabled(ui::GetDlgItem(h, 26003)) != 0;
              Dump(h, "meterbridge-measure-before.png");
              dark_before = DarkCells(h, 16, &faults);
              for (int strip = 0; strip < 17; ++strip) Press();
              ASSERT_TRUE(ui::WaitFor([&] { return ui::IsWindowEnabled(ui::GetDlgItem(h, 26003)) != 0; }));
              Dump(h, "meterbridge-measure-after.png");
              dark_after = DarkCells(h, 0, &faults);
              user_.Click(h, 26003);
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
  ASSERT_EQ(labels.size(), 13u + 17u);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(labels[i].first, zel::ToUtf16(std::to_string(i + 1)));
  for (int i = 0; i < 17; ++i) EXPECT_EQ(labels[13 + i].first, std::u16string(1, char16_t(u'A' + i)));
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
  const auto tones = ui::TakeBeeps();
  EXPECT_EQ(tones, std::vector<ui::BeepTone>(17, ui::BeepTone{400, 90}));
}


// What goes wrong, and what the user and the plug-in make of it.
TEST_F(MeasureXvfb, EyeOneFailures) {
  const std::u16string kErrorWording =
      u"The instrument does not answer. Check its cable, then go back to try again, or stop measuring.";
  auto click = [this](int id) { return [this, id](ui::HWND h) { user_.Click(h, id); }; };
  auto strips = [this](int n, std::function<void(ui::HWND)> then) {
    return [this, n, then](ui::HWND h) {
      for (int i = 0; i < n; ++i) Press();
      then(h);
    };
  };
  std::vector<std::int16_t> marks;
  bool ok_enabled = true;
  std::u16string wording;
  struct Case {
    const char* name;
    std::string control;
    const char* sheet;
    bool allow_different;
    std::vector<Step> steps;
    std::vector<int> answers;
    std::uint32_t detail;  // after the last command before DO_FINISH
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"another serial's chart is refused",
       "",
       kOtherSerial,
       false,
       {{kCalibrate, click(1)},
        {kReady, click(1)},
        {kMeasure, strips(1, [](ui::HWND) {})},
        {kMeasure, [this](ui::HWND) { std::ofstream(Instruments("i1") / "press"); }},
        {kChartCheck, click(1)},
        {kMeasure,
         [&, this](ui::HWND h) {
           ui::WaitFor([] { return !fs::exists(Instruments("i1") / "press"); });
           std::this_thread::sleep_for(std::chrono::milliseconds(200));
           ok_enabled = ui::IsWindowEnabled(ui::GetDlgItem(h, 26003)) != 0;
           Dump(h, "meterbridge-measure-wrong-chart.png");
           user_.Click(h, 2);
         }},
        {kStop, click(1)}},
       {0, 0, -1, 0},
       0x2000,
       [&] { EXPECT_FALSE(ok_enabled); }},
      {"another serial's chart is accepted when allowed",
       "",
       kOtherSerial,
       true,
       {{kCalibrate, click(1)},
        {kReady, click(1)},
        {kMeasure, strips(1, [](ui::HWND) {})},
        {kMeasure, [this](ui::HWND) { std::ofstream(Instruments("i1") / "press"); }},
        {kChartCheck, click(1)},
        {kMeasure, strips(15, [this](ui::HWND h) { user_.Click(h, 26003); })}},
       {0, 0, 0, 0, 0},
       0x2000,
       {}},
      {"cancel at the calibration prompt, stop confirmed",
       "",
       kSerial,
       false,
       {{kCalibrate, click(2)}, {kStop, click(1)}},
       {0, -1, 0},
       0,
       {}},
      {"a failing calibration shows the error wording",
       "FailCalibration=1\n",
       kSerial,
       false,
       {{kCalibrate, click(1)},
        {kStop,
         [&, this](ui::HWND h) {
           wording = ItemText(h, 28001);
           Dump(h, "meterbridge-message-error.png");
           user_.Click(h, 1);
         }}},
       {0, -14, 0},
       0,
       [&] { EXPECT_EQ(wording, kErrorWording); }},
      {"the instrument lost while measuring",
       "LostAfter=3\n",
       kSerial,
       false,
       {{kCalibrate, click(1)}, {kReady, click(1)}, {kMeasure, strips(3, [](ui::HWND) {})}},
       {0, 0, -14, 0},
       0,
       {}},
      {"an unknown filter",
       "PhysicalFilter=0\n",
       kSerial,
       false,
       {{kCalibrate, click(1)}},
       {0, -17, 0},
       8,
       {}},
      {"a short strip is read again",
       "ShortStrip=1\n",
       kSerial,
       false,
       {{kCalibrate, click(1)},
        {kReady, click(1)},
        {kMeasure, strips(18, [this](ui::HWND h) { user_.Click(h, 26003); })}},
       {0, 0, 0, 0, 0},
       0,
       [this] {
         const auto tones = ui::TakeBeeps();
         ASSERT_EQ(tones.size(), 18u);
         EXPECT_EQ(tones[0], (ui::BeepTone{170, 300}));
         for (std::size_t i = 1; i < tones.size(); ++i) EXPECT_EQ(tones[i], (ui::BeepTone{400, 90}));
         ExpectSheetValues();
       }},
      {"an instrument that does not answer",
       "Connected=0\n",
       kSerial,
       false,
       {},
       {0, -13, 0},
       0,
       [this] { EXPECT_EQ(Record("i1", "option").size(), 0u); }},
      {"Enter before the page may be kept",
       "",
       kSerial,
       false,
       {{kCalibrate, click(1)},
        {kReady, click(1)},
        {kMeasure,
         [&, this](ui::HWND h) {
           user_.Key(h, XK_Return);
           std::this_thread::sleep_for(std::chrono::milliseconds(300));
           ok_enabled = ui::IsWindowVisible(h) != 0;  // still measuring
           user_.Click(h, 2);
         }},
        {kStop, click(1)}},
       {0, 0, -1, 0},
       0,
       [&] { EXPECT_TRUE(ok_enabled); }},
      {"logging off while measuring",
       "",
       kSerial,
       false,
       {{kCalibrate, click(1)},
        {kReady, click(1)},
        {kMeasure,
         [](ui::HWND h) { ui::SendMessageW(h, ui::WM_QUERYENDSESSION, 0, ui::ENDSESSION_LOGOFF); }}},
       {0, 0, -20, 0},
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::fprintf(stderr, "case: %s\n", c.name);
    Control("i1", c.control, c.sheet);
    ui::TakeBeeps();
    Options o;
    o.allow_different = c.allow_different;
    std::uint32_t detail = 0;
    const auto answers = Measure(o, c.steps, &detail);
    EXPECT_EQ(answers, c.answers);
    const int last = static_cast<int>(c.answers.size()) - 1;  // the command before DO_FINISH
    if (last == 2) EXPECT_EQ(detail_after_[DO_PREPARE], c.detail);
    if (last >= 3) EXPECT_EQ(detail_after_[DO_START] & 0x2000, c.detail & 0x2000);
    if (c.check) c.check();
  }
}

TEST_F(MeasureXvfb, ReaderMeasuresRowPairs) {
  Control("i1iSis", "ChartAfterMs=300\n");
  bool ended_title = false;
  const auto answers = Measure({"i1iSis"}, {{kInsert, [](ui::HWND) {}},
                                            {kMeasureIsis, [&, this](ui::HWND h) {
                                               const ui::HWND ok = ui::GetDlgItem(h, 26003);
                                               const bool read = ui::WaitFor([&] { return ui::IsWindowEnabled(ok) != 0; });
                                               if (!read) {
                                                 Dump(h, "meterbridge-measure-isis-stuck.png");
                                                 for (const auto& line : Record("i1iSis", "")) ADD_FAILURE() << line;
                                               }
                                               ASSERT_TRUE(read);
                                               // The reading has ended: the other title shows.
                                               ended_title = ui::IsWindowVisible(ui::GetDlgItem(h, 26004)) != 0 &&
                                                             ui::IsWindowVisible(ui::GetDlgItem(h, 26002)) == 0;
                                               Dump(h, "meterbridge-measure-isis.png");
                                               user_.Click(h, 26003);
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

TEST_F(MeasureXvfb, ReaderFailures) {
  auto click = [this](int id) { return [this, id](ui::HWND h) { user_.Click(h, id); }; };
  struct Case {
    const char* name;
    std::string control;
    const char* sheet;
    const char* color_base;
    std::vector<Step> steps;
    std::vector<int> answers;
    std::size_t move_home;
  };
  const std::vector<Case> cases = {
      {"no reader library", "", kSerial, "ColorBaseNoReader", {}, {0, -12, 0}, 0},
      {"insertion cancelled, stop confirmed",
       "NoChart=1\n",
       kSerial,
       "ColorBase",
       {{kInsert, click(2)}, {kStop, click(1)}},
       {0, 0, -1, 0},
       1},
      {"another serial's chart: the page is asked for again",
       "ChartAfterMs=200\n",
       kOtherSerial,
       "ColorBase",
       {{kChartCheck, click(1)}, {kInsert, click(2)}, {kStop, click(1)}},
       {0, 0, -1, 0},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Control("i1iSis", c.control, c.sheet);
    Options o;
    o.device = "i1iSis";
    o.color_base = c.color_base;
    EXPECT_EQ(Measure(o, c.steps), c.answers);
    EXPECT_EQ(Record("i1iSis", "movehome").size(), c.move_home);
  }
}

TEST_F(MeasureXvfb, DemoModeWritesTheExpectedValues) {
  Control("i1", "");
  const auto answers =
      Measure({"i1", true}, {{u"ColorBaseDemo", [this](ui::HWND h) { user_.Click(h, 1); }},
                             {kCalibrate, [this](ui::HWND h) { user_.Click(h, 1); }},
                             {kReady, [this](ui::HWND h) { user_.Click(h, 1); }},
                             {kMeasure, [this](ui::HWND h) {
                                for (int i = 0; i < 17; ++i) {
                                  user_.Key(h, XK_m);
                                  std::this_thread::sleep_for(std::chrono::milliseconds(150));
                                }
                                user_.Click(h, 26003);
                              }}});
  EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 0}));
  // No instrument was opened.
  EXPECT_EQ(Record("i1", "open").size(), 0u);
  const auto rows = ReadRows();
  ASSERT_EQ(rows.size(), 193u);
  const auto expected = ExpectedValues();
  ASSERT_EQ(expected.size(), 193u);
  for (int k = 0; k < 193; ++k)
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(std::stod(rows[k][1 + i]), expected[k][i], 0.005) << "set " << k;
}


// calibhost builds the wizard's request and prints each command's answer.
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


// The first strip read patch by patch, the others strip by strip.
TEST_F(MeasureXvfb, EyeOneReadsPatchesOneByOne) {
  Control("i1", "");
  bool spot_checked = false, line_checked = false;
  const auto answers = Measure(
      {}, {{kCalibrate, [this](ui::HWND h) { user_.Click(h, 1); }},
           {kReady, [this](ui::HWND h) { user_.Click(h, 1); }},
           {kMeasure, [&, this](ui::HWND h) {
              user_.Click(h, 29009);
              spot_checked = ui::WaitFor([&] {
                return ui::SendMessageW(ui::GetDlgItem(h, 29009), 0x00F0 /* BM_GETCHECK */, 0, 0) == 1;
              });
              for (int i = 0; i < 13; ++i) Press();
              std::this_thread::sleep_for(std::chrono::milliseconds(200));
              user_.Click(h, 29008);
              line_checked = ui::WaitFor([&] {
                return ui::SendMessageW(ui::GetDlgItem(h, 29008), 0x00F0 /* BM_GETCHECK */, 0, 0) == 1;
              });
              for (int i = 0; i < 16; ++i) Press();
              Dump(h, "meterbridge-measure-spots.png");
              user_.Click(h, 26003);
            }}});
  EXPECT_TRUE(spot_checked);
  EXPECT_TRUE(line_checked);
  EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 0}));
  ExpectSheetValues();
  EXPECT_EQ(Record("i1", "trigger SingleReflectance").size(), 13u);
  EXPECT_EQ(Record("i1", "trigger ScanningReflectance").size(), 16u);
  // Spots sound no tone in demo mode only: 29 readings, 29 tones.
  EXPECT_EQ(ui::TakeBeeps().size(), 29u);
}

}  // namespace
