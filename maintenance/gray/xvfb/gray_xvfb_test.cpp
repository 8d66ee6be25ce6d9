// Under Xvfb: the maintenance window of a printer on the control PC at the
// service level, item 035 clicked through the X server. The gray adjustment
// window fetches the printer's colour information file; a pattern chosen
// moves the sliders and the curves; the colour balance chart is printed on
// the printer's side; Apply writes the setting into the print server's gray
// file, which Python reads. Pictures of the page, the three tabs and both
// chart dialogs go into CAREPANEL_DUMP_DIR when it is set.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "emulator/printed_pages.h"
#include "emulator/printer_state.h"
#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "maintenance/gray/charts.h"
#include "maintenance/gray/color_adjust.h"
#include "maintenance/gray/color_pages.h"
#include "maintenance/gray/gray_adjust_app_dlg.h"
#include "maintenance/gray/gray_adjustment_dlg.h"
#include "maintenance/gray/serializer.h"
#include "maintenance/pages/adjust_page.h"
#include "maintenance/pages/xvfb/page_pictures.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/process.h"
#include "platform/ui/dialogs/shell_open.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/painting.h"

// Last: Xlib's macros would break the headers above.
#include "maintenance/pages/xvfb/x_user_thread.h"

namespace {

using namespace carepaneltest;
using pagetest::ClickPoint;
using pagetest::Dump;
using pagetest::XUser;

// The print server's gray adjustment files that begin with a
// gray data block of paper kind 'L', as Python reads them: path, mark,
// kind, the two zero bytes, balance, density, nine inputs, nine outputs.
std::string GrayBlocks(const fs::path& root) {
  const std::string script =
      "import os, sys, struct\n"
      "for d, _, files in os.walk(sys.argv[1]):\n"
      "  for f in sorted(files):\n"
      "    if not f.startswith('GrayAdjustment'): continue\n"
      "    b = open(os.path.join(d, f), 'rb').read()\n"
      "    if len(b) >= 26 and b[:2] == b'GL':\n"
      "      print(f, *struct.unpack('<2B4b', b[2:8]), list(b[8:17]), list(b[17:26]))\n";
  std::string out;
  if (zel::RunProcess({"python3", "-c", script, root.string()}, &out) != 0) return "<failed> " + out;
  return out;
}

// True once x is the top-level window the X server shows at its point: a
// pop-up the program has hidden may still be mapped for a moment (there
// is no window manager; the top-level windows are the root's children).
bool ShownOnTopAt(Display* d, Window x, int px, int py) {
  const Window root = DefaultRootWindow(d);
  int rx = 0, ry = 0, ux = 0, uy = 0;
  Window child = 0, under = 0;
  XTranslateCoordinates(d, x, root, px, py, &rx, &ry, &child);
  XTranslateCoordinates(d, root, root, rx, ry, &ux, &uy, &under);
  return under == x;
}
// A click at the point once nothing covers it there.
void ClickWhenOnTop(Display* d, Window x, int px, int py) {
  ui::WaitFor([&] { return ShownOnTopAt(d, x, px, py); }, std::chrono::seconds(10));
  ui::FakeClick(d, x, px, py);
}

// Runs a step from a timer of the thread, also while a dialog runs modally.
struct ModalStep {
  static inline std::function<void()> step;
  static void Tick(ui::HWND, ui::UINT, ui::UINT_PTR, ui::DWORD) {
    if (step) step();
  }
};

// The control PC of a suite: started for its first case, ended after its
// last; each case opens CarePanel anew (SharedGrayWorld).
class GrayWorld : public InfoWindowControlPc {
 public:
  void TestBody() override {}
  // The control PC, the printer's inks and rolls, the printer polled.
  void StartControlPc() {
    SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(PrinterWithTheRolls());
    ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
  }
  void StopControlPc() { TearDown(); }
  void AChosenPatternIsPrintedAppliedAndLandsInThePrintServersGrayFile();
  void ThePagesShowALoadedSettingAndFollowPatternsSlidersSpinsAndClear();
  void CheckPrintFollowsThePaperAtTheNextCheck();
  void DensityAndGradationChartsArePrintedFromTheirTabs();
  void CancelAfterTheFetchSendsNothingAndRemovesTheLocalCopy();
  void WithoutPhotoTuneTheWindowNeverOpensAndThePageStaysUsable();
  void AnUnreadableColourFileClosesTheWindowWithoutSending();
  void UnlistedPrintCodesAndOverlongRepliesAreReported();
  void AnUnwritableCopyIsNotSentAndOnlyReceivedFilesAreDeleted();
  void ThePageFollowsTheChosenRollAndRefusesASecondWindow();

 protected:
  // The print server's orders look at the printer every eighth of a
  // second, a sixteenth of its 2 seconds, as its status poll does (the
  // pages' host looks so); a chart page lasts
  // six looks, so that the chart's wait sees it printing also when a loaded
  // machine lets a look slip. Each chart is a product of its own that no
  // other one follows: the print server's ten looks for a next product to
  // join it are 20 ms apart, not 300. After a chart the end monitor waits
  // one look, not two, before it asks whether the printer stayed idle (a
  // printer still busy is asked again at the next look). StationCore polls
  // as often while the printer is idle as while it prints (the rolls'
  // return reaches the bridge within a look); the emulator's start-up
  // lasts a fifth of a look, so that the checkup ends at the first look
  // after it.
  static constexpr int kEndMonitorPollMs = 125;
  // The windows look at the paper every half second, a tenth of their 5 s
  // and four StationCore polls.
  static constexpr std::chrono::milliseconds kPaperCheck{500};

 public:
  GrayWorld() {
    end_monitor_poll_ms_ = kEndMonitorPollMs;
    status_poll_ms_ = kEndMonitorPollMs;
    page_ms_ = 6 * kEndMonitorPollMs;
    join_retry_ms_ = 20;
    wait_state_delay_ms_ = kEndMonitorPollMs;
    checkup_ms_ = kEndMonitorPollMs / 5;
    station_poll_ms_ = station_printing_poll_ms_ = kEndMonitorPollMs;
  }

 protected:
  // Glossy (media 16, the printer's paper code 17) on the lower roll, 8
  // inches (203 mm) wide; the upper roll holds a paper of code 20 (media
  // 64), which the media file gives no print mode.
  static void PrinterWithTheRolls() {
    ASSERT_NO_FATAL_FAILURE(PrinterWithInksAndRolls());
    ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([](qm_emu::ControlSettings& s) {
      s.upper_media = 20, s.upper_width = 2154;
      s.lower_media = 17, s.lower_width = 2877;
    }));
  }
  carepanel::CMaintenanceDlg* window_ = nullptr;
  ui::HWND hwnd_ = nullptr;
  std::unique_ptr<BoxAnswerer> boxes_;

  void OpenOnItem035(bool with_phototune) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run-free";
    ui::UseTestFont(false);
    ASSERT_NO_FATAL_FAILURE(PrinterWithTheRolls());
    if (!with_phototune) fs::remove(fs::path(ToUtf8(Path(45))));
    ASSERT_NO_FATAL_FAILURE(LoadCarePanel(0));
    WriteXmlIntValue(bridge_->m_szSettingsFile, u"PaperCheckTime", static_cast<int>(kPaperCheck.count()));
    ui::SetResourceInstance(ui::ResourcesOfModule(ToUtf8(Path(16))));
    boxes_ = AnswerAll(Caption());
    ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));
    WriteXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", u"0311");
    Click(info_->m_hWnd, carepanel::kIdMaintenance);
    window_ = info_->m_pMaintenance;
    ASSERT_NE(window_, nullptr) << boxes_->SoFar();
    hwnd_ = window_->m_hWnd;
    ASSERT_TRUE(ui::StartPresenter(nullptr));
  }
  void ClickItem(XUser& user, const char* code) {
    ui::HTREEITEM item = nullptr;
    carepanel::FindTreeItemByText(window_->m_Tree.m_hWnd, ToUtf16(code) + u"." + window_->GetItemName(code), nullptr,
                                  &item);
    ASSERT_NE(item, nullptr);
    ui::SendMessageW(window_->m_Tree.m_hWnd, ui::TVM_ENSUREVISIBLE, 0, reinterpret_cast<ui::LPARAM>(item));
    ui::PumpUntilIdle();
    ui::RECT r{};
    *reinterpret_cast<ui::HTREEITEM*>(&r) = item;
    ui::SendMessageW(window_->m_Tree.m_hWnd, ui::TVM_GETITEMRECT, ui::TRUE, reinterpret_cast<ui::LPARAM>(&r));
    ui::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ui::ClientToScreen(window_->m_Tree.m_hWnd, &p);
    ui::POINT origin{0, 0};
    ui::ClientToScreen(hwnd_, &origin);
    const ui::POINT at{p.x - origin.x, p.y - origin.y};
    user.Do([at](Display* d, Window x) { ui::SendClick(d, x, at.x, at.y); });
    ASSERT_TRUE(PumpUntil([&] { return ToUtf8(window_->CurrentItemText()).rfind(code, 0) == 0; }, 30s))
        << ToUtf8(window_->CurrentItemText());
  }
  carepanel::CGrayAdjustmentDlg* GrayPage() {
    return dynamic_cast<carepanel::CGrayAdjustmentDlg*>(window_->Page(carepanel::FindPageRow("035")->slot));
  }
  // The roll at the position (0 upper, 1 lower) chosen on the page.
  void ChooseRoll(carepanel::CGrayAdjustmentDlg* page, int position) {
    const ui::HWND list = ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayPaper);
    ASSERT_TRUE(PumpUntil([&] { return ui::SendMessageW(list, ui::CB_GETCOUNT, 0, 0) > 0; }, 15s));
    const int count = static_cast<int>(ui::SendMessageW(list, ui::CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      if (ui::SendMessageW(list, ui::CB_GETITEMDATA, static_cast<ui::WPARAM>(i), 0) != position) continue;
      ui::SendMessageW(list, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(i), 0);
      ui::SendMessageW(page->m_hWnd, ui::WM_COMMAND, ui::MAKEWPARAM(carepanel::kIdGrayPaper, ui::CBN_SELCHANGE),
                       reinterpret_cast<ui::LPARAM>(list));
      char16_t text[64] = {};
      ui::SendMessageW(list, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(text));
      EXPECT_EQ(ToUtf8(text), ToUtf8(String(position == 0 ? u"StrUpperRoll" : u"StrLowerRoll")));
      return;
    }
    FAIL() << "no roll at " << position;
  }
  // The lower roll chosen on the page: its record holds media 16.
  void ChooseLowerRoll(carepanel::CGrayAdjustmentDlg* page) {
    const std::uint8_t* record = carepanel::FindRollRecord(page->m_PaperSourceCache, 1);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record[11], 16);
    ASSERT_NO_FATAL_FAILURE(ChooseRoll(page, 1));
  }
  // Item 035, the lower roll and Adjust clicked through the X server.
  void ClickAdjust(XUser& user, carepanel::CGrayAdjustmentDlg** out) {
    ASSERT_NO_FATAL_FAILURE(ClickItem(user, "035"));
    carepanel::CGrayAdjustmentDlg* page = GrayPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(ChooseLowerRoll(page));
    ASSERT_TRUE(
        PumpUntil([&] { return ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayAdjust)); }, 10s));
    const ui::POINT at = ClickPoint(hwnd_, ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayAdjust));
    user.Do([at](Display* d, Window x) { ui::FakeClick(d, x, at.x, at.y); });
    *out = page;
  }
  // The print server's lines of the automatic nozzle check permission the
  // page turned off (0) or on again (1).
  std::size_t AidOrders(int flag) const {
    return Count(TraceLog(), "SetAIDPermission from UI Flag bParam[" + std::to_string(flag) + "]");
  }
  // The printer's own automatic nozzle check mode.
  int PrinterAidMode() const {
    std::ifstream in(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder() / "nvram.bin", std::ios::binary);
    const std::vector<char> nvram((std::istreambuf_iterator<char>(in)), {});
    return nvram.size() > qm_emu::kNvramAidMode ? static_cast<std::uint8_t>(nvram[qm_emu::kNvramAidMode]) : -1;
  }
  // Through the X server: the list dropped by a click, stepped to the index
  // with the arrow keys and closed with Return; each step waits for the
  // list to show it.
  static int Selection(ui::HWND list) { return static_cast<int>(ui::SendMessageW(list, ui::CB_GETCURSEL, 0, 0)); }
  static bool Dropped(ui::HWND list) { return ui::SendMessageW(list, ui::CB_GETDROPPEDSTATE, 0, 0) != 0; }
  void PickByX(XUser& user, ui::HWND top, ui::HWND list, int index) {
    const ui::POINT at = ClickPoint(top, list);
    user.Do([at](Display* d, Window x) { ClickWhenOnTop(d, x, at.x, at.y); });
    ASSERT_TRUE(PumpUntil([&] { return Dropped(list); }, 30s));
    for (int now = Selection(list); now != index; now = Selection(list)) {
      const bool down = now < index;
      const int next = now < 0 ? 0 : now + (down ? 1 : -1);
      user.Do([down](Display* d, Window x) { ui::FakeKey(d, x, down ? XK_Down : XK_Up); });
      ASSERT_TRUE(PumpUntil([&] { return Selection(list) == next; }, 30s)) << Selection(list) << " from " << now;
    }
    user.Do([](Display* d, Window x) { ui::FakeKey(d, x, XK_Return); });
    ASSERT_TRUE(PumpUntil([&] { return !Dropped(list); }, 30s));
    EXPECT_EQ(Selection(list), index);
  }
  // A click through the X server at a point of a control (fx, fy its
  // fraction of the control's width and height from the top left), then
  // the events pumped until the window shows what it did.
  void ClickByX(XUser& user, ui::HWND top, ui::HWND control, const std::function<bool()>& until, double fx = 0.5,
                double fy = 0.5) {
    ui::RECT c{};
    ui::GetWindowRect(control, &c);
    ui::POINT origin{0, 0};
    ui::ClientToScreen(top, &origin);
    const ui::POINT at{c.left + static_cast<int>((c.right - c.left) * fx) - origin.x,
                       c.top + static_cast<int>((c.bottom - c.top) * fy) - origin.y};
    user.Do([at](Display* d, Window x) { ClickWhenOnTop(d, x, at.x, at.y); });
    ASSERT_TRUE(PumpUntil(until, 30s)) << "after a click on " << ui::GetDlgCtrlID(control);
  }
  void KeyByX(XUser& user, KeySym key, const std::function<bool()>& until) {
    user.Do([key](Display* d, Window x) { ui::FakeKey(d, x, key); });
    ASSERT_TRUE(PumpUntil(until, 30s)) << "after key " << key;
  }
  // The text of a list's item.
  static std::string ItemText(ui::HWND list, int index) {
    char16_t text[64] = {};
    ui::SendMessageW(list, ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(index), reinterpret_cast<ui::LPARAM>(text));
    return ToUtf8(text);
  }
  // The print server's gray files, by their names.
  std::vector<fs::path> GrayFiles() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root_.path()))
      if (e.is_regular_file() && e.path().filename().string().rfind("GrayAdjustment", 0) == 0) files.push_back(e.path());
    return files;
  }
  void TearDown() override {
    ui::StopPresenter();
    InfoWindowControlPc::TearDown();
  }

 public:
  // Before a case: the files a case may change as the first case found
  // them (the print server's gray files, CarePanel's settings) and the
  // trace log read from here on.
  void BeginCase() {
    if (!kept_) {
      kept_ = true;
      for (const fs::path& f : GrayFiles()) gray_files_.emplace_back(f, zel::test::ReadFile(f));
      settings_ = fs::path(ToUtf8(Path(7, true)));
      if (fs::exists(settings_)) settings_text_ = zel::test::ReadFile(settings_);
      aid_mode_ = PrinterAidMode();
    } else {
      for (const fs::path& f : GrayFiles()) {
        if (std::none_of(gray_files_.begin(), gray_files_.end(), [&](const auto& k) { return k.first == f; }))
          fs::remove(f);
      }
      for (const auto& [f, text] : gray_files_) zel::test::WriteFile(f, text);
      if (settings_text_) {
        zel::test::WriteFile(settings_, *settings_text_);
      } else {
        fs::remove(settings_);
      }
    }
    log_from_.clear();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(logs_, ec)) log_from_[e.path()] = fs::file_size(e.path(), ec);
  }
  // After a case: its windows closed, the printer's automatic nozzle check
  // mode back (a gray window's close turns it on again) and CarePanel
  // unloaded; the printer, StationAgent and the other program's poll stay.
  void EndCase() {
    ui::StopPresenter();
    if (info_ && ui::IsWindow(info_->m_hWnd)) info_->DestroyWindow();
    info_ = nullptr;
    window_ = nullptr;
    hwnd_ = nullptr;
    if (selection_.m_hWnd) selection_.DestroyWindow();
    selection_.got.clear();
    EXPECT_TRUE(PumpUntil([&] { return PrinterAidMode() == aid_mode_; }, 30s))
        << "the printer's automatic nozzle check mode " << PrinterAidMode() << ", not " << aid_mode_;
    ui::SetResourceInstance(nullptr);
    // The maintenance lock its window took, let go as its Back does.
    if (bridge_ && bridge_->m_pfnZEL_ClientUnlock) bridge_->m_pfnZEL_ClientUnlock(P(), 3);
    bridge_.reset();
    carepanel_.reset();
    bundle_.reset();
    boxes_.reset();
  }

 protected:
  // The trace log's lines since the case began (Lines, for the messages,
  // shows the suite's).
  std::string TraceLog() const {
    std::string all;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(logs_, ec)) {
      const std::string text = zel::test::ReadFile(e.path());
      const auto at = log_from_.find(e.path());
      const std::size_t from = at == log_from_.end() ? 0 : std::min<std::size_t>(at->second, text.size());
      all += text.substr(from);
    }
    return all;
  }

 private:
  bool kept_ = false;
  fs::path settings_;
  std::vector<std::pair<fs::path, std::string>> gray_files_;
  std::optional<std::string> settings_text_;
  int aid_mode_ = -1;
  std::map<fs::path, std::uintmax_t> log_from_;
};

// The cases of a suite share one control PC (its start and the printer's
// checkup took most of a short case); each begins from the printer, files
// and windows the suite's first one began from.
template <int kSuite>
class SharedGrayWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!world_) {
      world_ = std::make_unique<GrayWorld>();
      world_->StartControlPc();
      started_ = !HasFatalFailure();
    }
    ASSERT_TRUE(started_) << "the suite's control PC did not start";
    world_->BeginCase();
  }
  void TearDown() override {
    if (started_) world_->EndCase();
  }
  static void TearDownTestSuite() {
    if (world_) world_->StopControlPc();
    world_.reset();
    started_ = false;
  }
  static inline std::unique_ptr<GrayWorld> world_;
  static inline bool started_ = false;
};
using GrayUnderXvfb = SharedGrayWorld<0>;
// A window that used PhotoTune leaves it loaded in the process by its
// path: the case without it runs on a root of its own.
using GrayUnderXvfbWithoutPhotoTune = SharedGrayWorld<1>;

TEST_F(GrayUnderXvfb, AChosenPatternIsPrintedAppliedAndLandsInThePrintServersGrayFile) {
  world_->AChosenPatternIsPrintedAppliedAndLandsInThePrintServersGrayFile();
}
void GrayWorld::AChosenPatternIsPrintedAppliedAndLandsInThePrintServersGrayFile() {
  ASSERT_NO_FATAL_FAILURE(OpenOnItem035(true));
  XUser user(hwnd_);
  ASSERT_NO_FATAL_FAILURE(ClickItem(user, "035"));
  carepanel::CGrayAdjustmentDlg* page = GrayPage();
  ASSERT_NE(page, nullptr);
  ASSERT_NO_FATAL_FAILURE(ChooseLowerRoll(page));
  std::string rolls;
  for (int i = 0; i < 104; ++i) rolls += std::to_string(page->m_PaperSourceCache[i]) + (i == 51 ? " | " : " ");
  SCOPED_TRACE(rolls);
  EXPECT_EQ(Text(page->m_hWnd, carepanel::kIdGrayPaperWidth),
            ToUtf8(String(u"LabelPaperWidth")) + "203 " + ToUtf8(String(u"UnitMilli")));
  EXPECT_NE(Text(page->m_hWnd, carepanel::kIdGrayPaperKind), ToUtf8(String(u"LabelPaperKind")) + "-");
  ASSERT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayAdjust)); }, 10s));
  // Glossy allows the high image quality.
  EXPECT_EQ(ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayQuality), ui::CB_GETCOUNT, 0, 0), 2);
  ui::PumpUntilIdle();
  Dump(hwnd_, "gray-page-035.png");

  // Adjust through the X server: the window opens over the printer's file.
  const int aid_mode = PrinterAidMode();
  const std::size_t aid_off = AidOrders(0), aid_on = AidOrders(1);
  const ui::POINT adjust = ClickPoint(hwnd_, ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayAdjust));
  user.Do([adjust](Display* d, Window x) { ui::FakeClick(d, x, adjust.x, adjust.y); });
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow != nullptr; }, 30s)) << boxes_->SoFar();
  ZELGray::CGrayAdjustAppDlg* gray = page->m_pGrayWindow;
  ASSERT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(gray->m_hWnd) && !gray->m_strFilePath.empty(); }, 30s))
      << boxes_->SoFar();
  const fs::path local(ToUtf8(gray->m_strFilePath));
  EXPECT_TRUE(fs::exists(local)) << local;
  EXPECT_FALSE(ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayAdjust)));
  // The automatic nozzle check is off while the window is open.
  EXPECT_TRUE(PumpUntil([&] { return AidOrders(0) == aid_off + 1 && PrinterAidMode() == 0; }, 30s))
      << Lines("SetAIDPermission") << " mode " << PrinterAidMode();
  EXPECT_EQ(AidOrders(1), aid_on);
  ZELGray::CColorAdjust& model = ZELGray::ApplicationFacade::GetInstance()->Model();
  EXPECT_EQ(model.GetOutputLevelsRed(), (std::vector<std::int32_t>{64, 128, 191}));

  XUser app_user(gray->m_hWnd);
  const ui::HWND balance = gray->Page(0)->m_hWnd;
  // GC with amount 3: the sliders and the curves move.
  const float green_before = gray->m_Curves[1][128];
  const ui::HWND dir = ui::GetDlgItem(balance, 2179), val = ui::GetDlgItem(balance, 2185);
  ASSERT_NO_FATAL_FAILURE(PickByX(app_user, gray->m_hWnd, dir, 6));
  ASSERT_NO_FATAL_FAILURE(PickByX(app_user, gray->m_hWnd, val, 3));
  EXPECT_EQ((std::vector<int>{model.GetRed(), model.GetGreen(), model.GetBlue()}), (std::vector<int>{-3, 3, 0}));
  EXPECT_EQ(ui::SendMessageW(ui::GetDlgItem(balance, 2078), ui::TBM_GETPOS, 0, 0), -3);
  EXPECT_EQ(ui::SendMessageW(ui::GetDlgItem(balance, 2191), ui::TBM_GETPOS, 0, 0), 3);
  EXPECT_EQ(Text(balance, 2130), "-3");
  EXPECT_EQ(ui::SendMessageW(dir, ui::CB_GETCURSEL, 0, 0), 6);
  EXPECT_GT(gray->m_Curves[1][128], green_before);
  EXPECT_LT(gray->m_Curves[0][128], green_before);
  ui::PumpUntilIdle();
  Dump(gray->m_hWnd, "gray-window-balance.png");
  Dump(gray->GetDlgItem(ZELGray::kIdAppGraph)->m_hWnd, "gray-graph.png");
  for (int tab : {1, 2}) {
    gray->m_Tabs.SendMessage(ui::TCM_SETCURSEL, static_cast<ui::WPARAM>(tab), 0);
    gray->OnTabChanged();
    EXPECT_TRUE(ui::IsWindowVisible(gray->Page(tab)->m_hWnd));
    EXPECT_FALSE(ui::IsWindowVisible(balance));
    ui::PumpUntilIdle();
    Dump(gray->m_hWnd, tab == 1 ? "gray-window-density.png" : "gray-window-gradation.png");
  }
  gray->m_Tabs.SendMessage(ui::TCM_SETCURSEL, 0, 0);
  gray->OnTabChanged();

  // The two chart dialogs as they open.
  for (const auto& [name, template_id] : {std::pair{"gray-chart-dialog-balance.png", ZELGray::kColorBalancePrintTemplate},
                                          std::pair{"gray-chart-dialog-gradation.png", ZELGray::kColorGradatePrintTemplate}}) {
    std::unique_ptr<zel::uikit::CNvfDialog> ask;
    if (template_id == ZELGray::kColorBalancePrintTemplate)
      ask = std::make_unique<ZELGray::CColorBalancePrintDlg>(gray, gray);
    else
      ask = std::make_unique<ZELGray::CColorGradatePrintDlg>(gray, gray);
    ASSERT_TRUE(ask->Create(template_id, gray));
    ask->ShowWindow(ui::SW_SHOW);
    ui::PumpUntilIdle();
    EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(ask->m_hWnd, 2063)));  // paper on the lower roll
    const ui::HWND first = ui::GetDlgItem(ask->m_hWnd, template_id == ZELGray::kColorBalancePrintTemplate ? 2170 : 2084);
    EXPECT_EQ(ui::SendMessageW(first, ui::CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(ui::SendMessageW(first, ui::CB_GETCURSEL, 0, 0), 0);
    Dump(ask->m_hWnd, name);
    ask->DestroyWindow();
  }

  // The colour balance chart of amount 2: one more page on the printer's
  // side, the data file gone after the completion.
  const fs::path state = qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder();
  const std::size_t before = qm_emu::PrintedPageRecord(state).List().size();
  const fs::path data(ToUtf8(ZELGray::ChartDataFilePath(page->m_nPrinterID)));
  // Print... through the X server; in the chart dialog, while it runs
  // modally, the amount list is stepped to 2 and Print clicked.
  std::unique_ptr<XUser> ask_user;
  int chosen = -1;
  bool printed = false;
  ModalStep::step = [&] {
    const ui::HWND ask = ui::GetActiveWindow();
    if (ask == nullptr || ask == gray->m_hWnd || ui::GetDlgItem(ask, 2170) == nullptr) return;
    const ui::HWND list = ui::GetDlgItem(ask, 2170);
    if (!ask_user) {
      ask_user = std::make_unique<XUser>(ask);
      const ui::POINT at = ClickPoint(ask, list);
      ask_user->Do([at](Display* d, Window x) {
        ui::FakeClick(d, x, at.x, at.y);
        ui::FakeKey(d, x, XK_Down);
        ui::FakeKey(d, x, XK_Return);
      });
    } else if (!printed && ask_user->Done() >= 1 && !Dropped(list) && Selection(list) == 1) {
      chosen = Selection(list);
      printed = true;
      const ui::POINT at = ClickPoint(ask, ui::GetDlgItem(ask, 2063));
      ask_user->Do([at](Display* d, Window x) { ui::FakeClick(d, x, at.x, at.y); });
    }
  };
  const ui::UINT_PTR timer = ui::SetTimer(nullptr, 0, 100, &ModalStep::Tick);
  const ui::POINT chart = ClickPoint(gray->m_hWnd, ui::GetDlgItem(balance, 2124));
  app_user.Do([chart](Display* d, Window x) { ui::FakeClick(d, x, chart.x, chart.y); });
  ASSERT_TRUE(PumpUntil([&] { return qm_emu::PrintedPageRecord(state).List().size() > before; }, 90s))
      << boxes_->SoFar();
  ui::KillTimer(nullptr, timer);
  ModalStep::step = nullptr;
  ASSERT_NE(ask_user, nullptr);
  EXPECT_EQ(ask_user->Failed(), 0);
  ask_user.reset();
  EXPECT_EQ(chosen, 1);  // the amount 2
  EXPECT_EQ(Count(TraceLog(), "CColorBalancePrintDlg::OnBnClickedPrint"), 1u) << Lines("ColorBalance");
  ASSERT_TRUE(PumpUntil([&] { return gray->ControlsEnabled() && !fs::exists(data); }, 60s)) << data;
  EXPECT_EQ(qm_emu::PrintedPageRecord(state).List().size(), before + 1);
  // The model keeps the chosen balance.
  EXPECT_EQ((std::vector<int>{model.GetRed(), model.GetGreen(), model.GetBlue()}), (std::vector<int>{-3, 3, 0}));

  // Apply through the X server: "Msg0061", the window closes, the page
  // works again, the print server's gray file holds the setting.
  const ui::POINT apply = ClickPoint(gray->m_hWnd, ui::GetDlgItem(gray->m_hWnd, ZELGray::kIdAppApply));
  app_user.Do([apply](Display* d, Window x) { ui::FakeClick(d, x, apply.x, apply.y); });
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow == nullptr; }, 60s)) << boxes_->SoFar();
  EXPECT_TRUE(boxes_->Saw(String(u"Msg0061"))) << boxes_->SoFar();
  EXPECT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayAdjust)); }, 10s));
  EXPECT_FALSE(ZELGray::ApplicationFacade::Exists());
  EXPECT_FALSE(fs::exists(local));
  // The roll chosen before is chosen again.
  {
    const ui::HWND rolls = ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayPaper);
    EXPECT_EQ(ItemText(rolls, Selection(rolls)), ToUtf8(String(u"StrLowerRoll")));
    EXPECT_TRUE(ui::IsWindowEnabled(rolls));
  }
  // The permission is back, and so is the printer's mode.
  EXPECT_TRUE(PumpUntil([&] { return AidOrders(1) == aid_on + 1 && PrinterAidMode() == aid_mode; }, 30s))
      << Lines("SetAIDPermission") << " mode " << PrinterAidMode();
  const std::string blocks = GrayBlocks(root_.path());
  EXPECT_NE(blocks.find(" 0 0 -3 3 0 0 [64, 128, 191, 64, 128, 191, 64, 128, 191] [64, 128, 191, 64, 128, 191, 64, 128, 191]"),
            std::string::npos)
      << blocks;
  EXPECT_EQ(user.Failed(), 0);
  EXPECT_EQ(app_user.Failed(), 0);
}

// A setting loaded from the printer's file shows "-" in every pattern list.
// Through the X server the pages then follow the operator: a pattern, a
// slider or a level spin moved, an amount list opened and left, Clear; the
// chart dialogs hand back the amounts chosen in them.
TEST_F(GrayUnderXvfb, ThePagesShowALoadedSettingAndFollowPatternsSlidersSpinsAndClear) {
  world_->ThePagesShowALoadedSettingAndFollowPatternsSlidersSpinsAndClear();
}
void GrayWorld::ThePagesShowALoadedSettingAndFollowPatternsSlidersSpinsAndClear() {
  ASSERT_NO_FATAL_FAILURE(OpenOnItem035(true));
  // Balance 2, 0, -1, density -2 and P1's outputs off the identity, written
  // into the print server's gray files through PhotoTune.
  {
    ZELGray::CColorAdjust setting;
    setting.SetBalance(2, 0, -1);
    setting.SetDensity(-2);
    const std::int32_t columns[6][3] = {{64, 64, 64}, {128, 128, 128}, {191, 191, 191},
                                        {70, 64, 60}, {128, 128, 128}, {191, 191, 191}};
    for (int c = 0; c < 6; ++c) setting.SetGradationColumn(c, columns[c][0], columns[c][1], columns[c][2]);
    const std::vector<fs::path> files = GrayFiles();
    ASSERT_FALSE(files.empty());
    for (const fs::path& f : files) {
      ZELGray::CSerializer serializer(ToUtf16(f.string()));
      ASSERT_TRUE(setting.SaveTo(serializer, 1)) << f;
    }
    ASSERT_NE(GrayBlocks(root_.path()).find(" 0 0 2 0 -1 -2 [64, 128, 191, 64, 128, 191, 64, 128, 191] [70, 128, 191"),
              std::string::npos)
        << GrayBlocks(root_.path());
  }
  XUser user(hwnd_);
  carepanel::CGrayAdjustmentDlg* page = nullptr;
  ASSERT_NO_FATAL_FAILURE(ClickAdjust(user, &page));
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow != nullptr; }, 30s)) << boxes_->SoFar();
  ZELGray::CGrayAdjustAppDlg* gray = page->m_pGrayWindow;
  ASSERT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(gray->m_hWnd) && !gray->m_strFilePath.empty(); }, 30s));
  ZELGray::CColorAdjust& model = ZELGray::ApplicationFacade::GetInstance()->Model();
  const auto balance = [&] { return std::vector<int>{model.GetRed(), model.GetGreen(), model.GetBlue()}; };
  const auto pos = [](ui::HWND dialog, int id) {
    return static_cast<int>(ui::SendMessageW(ui::GetDlgItem(dialog, id), ui::TBM_GETPOS, 0, 0));
  };
  // The list's selection and the text of its item 0.
  const auto shows = [](ui::HWND dialog, int id) {
    const ui::HWND list = ui::GetDlgItem(dialog, id);
    return std::to_string(Selection(list)) + " " + ItemText(list, 0);
  };

  // Loaded: every value on its page, every pattern list at "-".
  const ui::HWND b = gray->Page(0)->m_hWnd, dn = gray->Page(1)->m_hWnd, g = gray->Page(2)->m_hWnd;
  EXPECT_EQ(balance(), (std::vector<int>{2, 0, -1}));
  EXPECT_EQ((std::vector<int>{pos(b, 2078), pos(b, 2191), pos(b, 2080)}), (std::vector<int>{2, 0, -1}));
  EXPECT_EQ((std::vector<std::string>{Text(b, 2130), Text(b, 2133), Text(b, 2136)}),
            (std::vector<std::string>{"2", "0", "-1"}));
  EXPECT_EQ(shows(b, 2179), "0 -");
  EXPECT_EQ(shows(b, 2185), "0 -");
  EXPECT_EQ(model.GetDensity(), -2);
  EXPECT_EQ(pos(dn, 2079), -2);
  EXPECT_EQ(Text(dn, 2194), "-2");
  EXPECT_EQ(shows(dn, 2195), "0 -");
  EXPECT_EQ(shows(dn, 2196), "0 -");
  EXPECT_EQ((std::vector<std::string>{Text(g, 2088), Text(g, 2102), Text(g, 2120)}),
            (std::vector<std::string>{"70", "64", "60"}));
  for (int id : {2184, 2186, 2169, 2176, 2181, 2188}) EXPECT_EQ(shows(g, id), "0 -") << id;

  XUser app_user(gray->m_hWnd);
  // Balance: direction "-" with amount 4 is no shift; "GC" then gives
  // -4, 4, 0 and keeps both choices on show.
  const ui::HWND bdir = ui::GetDlgItem(b, 2179), bval = ui::GetDlgItem(b, 2185);
  ASSERT_NO_FATAL_FAILURE(PickByX(app_user, gray->m_hWnd, bval, 4));
  EXPECT_EQ(balance(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ((std::vector<int>{pos(b, 2078), pos(b, 2191), pos(b, 2080)}), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(shows(b, 2185), "4 0");
  ASSERT_NO_FATAL_FAILURE(PickByX(app_user, gray->m_hWnd, bdir, 6));
  EXPECT_EQ(balance(), (std::vector<int>{-4, 4, 0}));
  EXPECT_EQ(shows(b, 2179), "6 -");
  EXPECT_EQ(Selection(bval), 4);
  // The red slider clicked to the right of its thumb: one step up, both
  // lists at "-".
  ASSERT_NO_FATAL_FAILURE(
      ClickByX(app_user, gray->m_hWnd, ui::GetDlgItem(b, 2078), [&] { return model.GetRed() == -3; }, 0.95));
  EXPECT_EQ(balance(), (std::vector<int>{-3, 4, 0}));
  EXPECT_EQ(Text(b, 2130), "-3");
  EXPECT_EQ(shows(b, 2179), "0 -");
  EXPECT_EQ(shows(b, 2185), "0 -");
  // The amount list opened shows "0" to "5"; left with Escape, "-" again.
  ASSERT_NO_FATAL_FAILURE(ClickByX(app_user, gray->m_hWnd, bval, [&] { return Dropped(bval); }));
  EXPECT_EQ(ItemText(bval, 0), "0");
  ASSERT_NO_FATAL_FAILURE(KeyByX(app_user, XK_Escape, [&] { return !Dropped(bval); }));
  EXPECT_EQ(shows(b, 2185), "0 -");
  EXPECT_EQ(balance(), (std::vector<int>{-3, 4, 0}));
  // Clear: no shift, "R" and "0".
  ASSERT_NO_FATAL_FAILURE(ClickByX(app_user, gray->m_hWnd, ui::GetDlgItem(b, 2193), [&] { return Selection(bdir) == 1; }));
  EXPECT_EQ(balance(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ((std::vector<int>{pos(b, 2078), pos(b, 2191), pos(b, 2080)}), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(shows(b, 2179), "1 -");
  EXPECT_EQ(shows(b, 2185), "0 0");
  EXPECT_EQ(ItemText(bdir, 1), "R");

  // Density: "D-" with amount 4 gives -4; the slider at +2 gives 2.
  gray->m_Tabs.SendMessage(ui::TCM_SETCURSEL, 1, 0);
  gray->OnTabChanged();
  ui::PumpUntilIdle();
  ASSERT_NO_FATAL_FAILURE(PickByX(app_user, gray->m_hWnd, ui::GetDlgItem(dn, 2195), 2));
  // A direction alone, with the amount list still at "-": no step.
  EXPECT_EQ(model.GetDensity(), 0);
  EXPECT_EQ(shows(dn, 2196), "0 -");
  ASSERT_NO_FATAL_FAILURE(PickByX(app_user, gray->m_hWnd, ui::GetDlgItem(dn, 2196), 4));
  EXPECT_EQ(model.GetDensity(), -4);
  EXPECT_EQ(pos(dn, 2079), -4);
  EXPECT_EQ(Text(dn, 2194), "-4");
  EXPECT_EQ(shows(dn, 2195), "2 -");
  EXPECT_EQ(shows(dn, 2196), "4 0");
  ASSERT_NO_FATAL_FAILURE(
      ClickByX(app_user, gray->m_hWnd, ui::GetDlgItem(dn, 2079), [&] { return pos(dn, 2079) == -3; }, 0.95));
  ASSERT_NO_FATAL_FAILURE(KeyByX(app_user, XK_End, [&] { return pos(dn, 2079) == 5; }));
  for (int to : {4, 3, 2}) ASSERT_NO_FATAL_FAILURE(KeyByX(app_user, XK_Left, [&] { return pos(dn, 2079) == to; }));
  EXPECT_EQ(pos(dn, 2079), 2);
  EXPECT_EQ(model.GetDensity(), 2);
  EXPECT_EQ(Text(dn, 2194), "2");
  EXPECT_EQ(shows(dn, 2195), "0 -");
  EXPECT_EQ(shows(dn, 2196), "0 -");
  ASSERT_NO_FATAL_FAILURE(
      ClickByX(app_user, gray->m_hWnd, ui::GetDlgItem(dn, 2201), [&] { return model.GetDensity() == 0; }));
  EXPECT_EQ(model.GetDensity(), 0);
  EXPECT_EQ(shows(dn, 2195), "1 -");
  EXPECT_EQ(ItemText(ui::GetDlgItem(dn, 2195), 1), "D+");
  EXPECT_EQ(shows(dn, 2196), "0 0");

  // Gradation: Clear gives the defaults; P1's "G" 2 is discarded when its
  // level spin steps up to 26 percent, and all its outputs become 66.
  gray->m_Tabs.SendMessage(ui::TCM_SETCURSEL, 2, 0);
  gray->OnTabChanged();
  ui::PumpUntilIdle();
  ASSERT_NO_FATAL_FAILURE(ClickByX(app_user, gray->m_hWnd, ui::GetDlgItem(g, 2075), [&] { return Text(g, 2088) == "64"; }));
  EXPECT_EQ((std::vector<std::string>{Text(g, 2138), Text(g, 2143), Text(g, 2148)}),
            (std::vector<std::string>{"25", "50", "75"}));
  for (int id : {2088, 2102, 2120}) EXPECT_EQ(Text(g, id), "64") << id;
  for (int id : {2092, 2105, 2123}) EXPECT_EQ(Text(g, id), "128") << id;
  for (int id : {2094, 2108, 2126}) EXPECT_EQ(Text(g, id), "191") << id;
  for (int id : {2184, 2186, 2169}) EXPECT_EQ(shows(g, id), "1 -") << id;
  for (int id : {2176, 2181, 2188}) EXPECT_EQ(shows(g, id), "0 0") << id;
  EXPECT_EQ(model.GetOutputLevelsRed(), (std::vector<std::int32_t>{64, 128, 191}));
  ASSERT_NO_FATAL_FAILURE(PickByX(app_user, gray->m_hWnd, ui::GetDlgItem(g, 2184), 5));
  ASSERT_NO_FATAL_FAILURE(PickByX(app_user, gray->m_hWnd, ui::GetDlgItem(g, 2176), 2));
  EXPECT_EQ((std::vector<std::string>{Text(g, 2088), Text(g, 2102), Text(g, 2120)}),
            (std::vector<std::string>{"64", "66", "64"}));
  ASSERT_NO_FATAL_FAILURE(ClickByX(
      app_user, gray->m_hWnd, ui::GetDlgItem(g, 2153),
      [&] { return Text(g, 2138) == "26" && Text(g, 2102) == "66" && Text(g, 2088) == "66"; }, 0.5, 0.25))
      << Text(g, 2138) << " " << Text(g, 2088) << " " << Text(g, 2102) << " " << Text(g, 2120);
  EXPECT_EQ(Text(g, 2120), "66");
  EXPECT_EQ(shows(g, 2184), "0 -");
  EXPECT_EQ(shows(g, 2176), "0 -");
  EXPECT_EQ(model.GetInputLevelsRed(), (std::vector<std::int32_t>{66, 128, 191}));
  EXPECT_EQ(model.GetOutputLevelsGreen(), (std::vector<std::int32_t>{66, 128, 191}));

  // Help on the gradation tab: the window's topic of the service help at
  // the gradation's anchor.
  {
    std::vector<std::vector<std::string>> opened;
    ui::SetOpenRunner([&](const std::vector<std::string>& argv) {
      opened.push_back(argv);
      return 0;
    });
    struct Restore {
      ~Restore() { ui::SetOpenRunner(nullptr); }
    } restore;
    ASSERT_NO_FATAL_FAILURE(ClickByX(app_user, gray->m_hWnd, ui::GetDlgItem(gray->m_hWnd, ZELGray::kIdAppHelp),
                                     [&] { return !opened.empty(); }));
    const std::string topic = ui::HelpTopicFile(GetHelpFilePath(page->m_pBridge, true) + u"::html/M0030.htm");
    EXPECT_TRUE(fs::exists(topic)) << topic;
    std::string url = "file://";
    for (char c : topic) url += c == ' ' ? std::string("%20") : std::string(1, c);  // the installation's folder
    EXPECT_EQ(opened[0], (std::vector<std::string>{"xdg-open", url + "#S-00400-00500-00300"}));
  }

  // The chart dialogs: they open on "1"; the amounts chosen in them come
  // back with Print.
  {
    ZELGray::CColorBalancePrintDlg ask(gray, gray);
    ask.SetAmount(1);
    ASSERT_TRUE(ask.Create(ZELGray::kColorBalancePrintTemplate, gray));
    ask.ShowWindow(ui::SW_SHOW);
    XUser ask_user(ask.m_hWnd);
    const ui::HWND list = ui::GetDlgItem(ask.m_hWnd, 2170);
    EXPECT_EQ(Selection(list), 0);
    EXPECT_EQ(ItemText(list, 0), "1");
    ASSERT_NO_FATAL_FAILURE(PickByX(ask_user, ask.m_hWnd, list, 4));
    ASSERT_NO_FATAL_FAILURE(ClickByX(ask_user, ask.m_hWnd, ui::GetDlgItem(ask.m_hWnd, 2063), [&] { return ask.GetAmount() != 1; }));
    EXPECT_EQ(ask.GetAmount(), 5);
    EXPECT_EQ(ask_user.Failed(), 0);
    if (ask.m_hWnd && ui::IsWindow(ask.m_hWnd)) ask.DestroyWindow();
  }
  {
    ZELGray::CColorGradatePrintDlg ask(gray, gray);
    ASSERT_TRUE(ask.Create(ZELGray::kColorGradatePrintTemplate, gray));
    ask.ShowWindow(ui::SW_SHOW);
    XUser ask_user(ask.m_hWnd);
    for (int id : {2084, 2086, 2090}) EXPECT_EQ(Selection(ui::GetDlgItem(ask.m_hWnd, id)), 0) << id;
    ASSERT_NO_FATAL_FAILURE(PickByX(ask_user, ask.m_hWnd, ui::GetDlgItem(ask.m_hWnd, 2086), 2));
    ASSERT_NO_FATAL_FAILURE(
        ClickByX(ask_user, ask.m_hWnd, ui::GetDlgItem(ask.m_hWnd, 2063), [&] { return ask.m_nAmounts[1] != 1; }));
    EXPECT_EQ(ask.m_nAmounts, (std::vector<int>{1, 3, 1}));
    EXPECT_EQ(ask_user.Failed(), 0);
    if (ask.m_hWnd && ui::IsWindow(ask.m_hWnd)) ask.DestroyWindow();
  }

  const ui::POINT cancel = ClickPoint(gray->m_hWnd, ui::GetDlgItem(gray->m_hWnd, ZELGray::kIdAppCancel));
  app_user.Do([cancel](Display* d, Window x) { ui::FakeClick(d, x, cancel.x, cancel.y); });
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow == nullptr; }, 30s));
  EXPECT_EQ(user.Failed(), 0);
  EXPECT_EQ(app_user.Failed(), 0);
}

// The check print button follows the paper: off once both rolls are gone,
// on again at the window's next check after a roll is back, however the
// paper's return falls within that period.
TEST_F(GrayUnderXvfb, CheckPrintFollowsThePaperAtTheNextCheck) {
  world_->CheckPrintFollowsThePaperAtTheNextCheck();
}
void GrayWorld::CheckPrintFollowsThePaperAtTheNextCheck() {
  ASSERT_NO_FATAL_FAILURE(OpenOnItem035(true));
  XUser user(hwnd_);
  carepanel::CGrayAdjustmentDlg* page = nullptr;
  ASSERT_NO_FATAL_FAILURE(ClickAdjust(user, &page));
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow != nullptr; }, 30s)) << boxes_->SoFar();
  ZELGray::CGrayAdjustAppDlg* gray = page->m_pGrayWindow;
  ASSERT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(gray->m_hWnd) && !gray->m_strFilePath.empty(); }, 30s));
  const ui::HWND check = ui::GetDlgItem(gray->m_hWnd, ZELGray::kIdAppCheckPrint);
  EXPECT_TRUE(ui::IsWindowEnabled(check));
  const auto rolls = [](int upper, int lower) {
    return qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update([=](qm_emu::ControlSettings& s) {
      s.upper_width = upper, s.lower_width = lower;
    });
  };
  // Three returns of the paper, each at another point of the window's
  // period: the button follows within one period of the bridge seeing it.
  for (const auto wait : {0ms, kPaperCheck / 2, kPaperCheck - 100ms}) {
    ASSERT_TRUE(rolls(0, 0));
    ASSERT_TRUE(PumpUntil([&] { return !gray->PaperReady(); }, 120s)) << wait.count();
    ASSERT_TRUE(PumpUntil([&] { return !ui::IsWindowEnabled(check); }, kPaperCheck + 500ms)) << wait.count();
    Pump(wait);
    ASSERT_TRUE(rolls(2154, 2877));
    ASSERT_TRUE(PumpUntil([&] { return gray->PaperReady(); }, 120s)) << wait.count();
    const auto seen = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(check) != 0; }, kPaperCheck + 500ms)) << wait.count();
    EXPECT_LE(std::chrono::steady_clock::now() - seen, kPaperCheck + 200ms) << wait.count();
  }
  // The check chart printed through its button: one more page on the
  // printer's side, the data file gone after the completion.
  const fs::path state = qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder();
  const std::size_t before = qm_emu::PrintedPageRecord(state).List().size();
  const fs::path data(ToUtf8(ZELGray::ChartDataFilePath(page->m_nPrinterID)));
  XUser print_user(gray->m_hWnd);
  ASSERT_NO_FATAL_FAILURE(
      ClickByX(print_user, gray->m_hWnd, check, [&] { return Count(TraceLog(), "OnBnClickedCheckPrintButton") > 0; }));
  ASSERT_TRUE(PumpUntil([&] { return qm_emu::PrintedPageRecord(state).List().size() > before; }, 90s))
      << boxes_->SoFar();
  ASSERT_TRUE(PumpUntil([&] { return gray->ControlsEnabled() && !fs::exists(data); }, 60s)) << data;
  EXPECT_EQ(qm_emu::PrintedPageRecord(state).List().size(), before + 1);
  EXPECT_EQ(Count(TraceLog(), "OnBnClickedCheckPrintButton"), 1u);
  EXPECT_EQ(print_user.Failed(), 0);
  const ui::POINT cancel = ClickPoint(gray->m_hWnd, ui::GetDlgItem(gray->m_hWnd, ZELGray::kIdAppCancel));
  XUser app_user(gray->m_hWnd);
  app_user.Do([cancel](Display* d, Window x) { ui::FakeClick(d, x, cancel.x, cancel.y); });
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow == nullptr; }, 30s));
  EXPECT_EQ(user.Failed(), 0);
}

// The density chart printed from its tab's Print button, the gradation
// chart through its chart dialog (P3 stepped to 2): a page each on the
// printer's side and no data file left after the completions.
TEST_F(GrayUnderXvfb, DensityAndGradationChartsArePrintedFromTheirTabs) {
  world_->DensityAndGradationChartsArePrintedFromTheirTabs();
}
void GrayWorld::DensityAndGradationChartsArePrintedFromTheirTabs() {
  ASSERT_NO_FATAL_FAILURE(OpenOnItem035(true));
  XUser user(hwnd_);
  carepanel::CGrayAdjustmentDlg* page = nullptr;
  ASSERT_NO_FATAL_FAILURE(ClickAdjust(user, &page));
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow != nullptr; }, 30s)) << boxes_->SoFar();
  ZELGray::CGrayAdjustAppDlg* gray = page->m_pGrayWindow;
  ASSERT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(gray->m_hWnd) && !gray->m_strFilePath.empty(); }, 30s));
  const fs::path state = qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder();
  const fs::path data(ToUtf8(ZELGray::ChartDataFilePath(page->m_nPrinterID)));
  XUser app_user(gray->m_hWnd);

  gray->m_Tabs.SendMessage(ui::TCM_SETCURSEL, 1, 0);
  gray->OnTabChanged();
  ui::PumpUntilIdle();
  std::size_t before = qm_emu::PrintedPageRecord(state).List().size();
  ASSERT_NO_FATAL_FAILURE(ClickByX(app_user, gray->m_hWnd, ui::GetDlgItem(gray->Page(1)->m_hWnd, 2199),
                                   [&] { return Count(TraceLog(), "CColorDensityDlg::OnBnClickedPatternPrint") > 0; }));
  ASSERT_TRUE(PumpUntil([&] { return qm_emu::PrintedPageRecord(state).List().size() > before; }, 90s))
      << boxes_->SoFar();
  ASSERT_TRUE(PumpUntil([&] { return gray->ControlsEnabled() && !fs::exists(data); }, 60s)) << data;
  EXPECT_EQ(qm_emu::PrintedPageRecord(state).List().size(), before + 1);

  gray->m_Tabs.SendMessage(ui::TCM_SETCURSEL, 2, 0);
  gray->OnTabChanged();
  ui::PumpUntilIdle();
  before = qm_emu::PrintedPageRecord(state).List().size();
  std::unique_ptr<XUser> ask_user;
  int chosen = -1;
  ModalStep::step = [&] {
    const ui::HWND ask = ui::GetActiveWindow();
    if (ask == nullptr || ask == gray->m_hWnd || ui::GetDlgItem(ask, 2090) == nullptr) return;
    const ui::HWND list = ui::GetDlgItem(ask, 2090);
    if (!ask_user) {
      ask_user = std::make_unique<XUser>(ask);
      const ui::POINT at = ClickPoint(ask, list);
      ask_user->Do([at](Display* d, Window x) {
        ClickWhenOnTop(d, x, at.x, at.y);
        ui::FakeKey(d, x, XK_Down);
        ui::FakeKey(d, x, XK_Return);
      });
    } else if (chosen < 0 && ask_user->Done() >= 1 && !Dropped(list) && Selection(list) == 1) {
      chosen = Selection(list);
      const ui::POINT at = ClickPoint(ask, ui::GetDlgItem(ask, 2063));
      ask_user->Do([at](Display* d, Window x) { ClickWhenOnTop(d, x, at.x, at.y); });
    }
  };
  const ui::UINT_PTR timer = ui::SetTimer(nullptr, 0, 100, &ModalStep::Tick);
  const ui::POINT chart = ClickPoint(gray->m_hWnd, ui::GetDlgItem(gray->Page(2)->m_hWnd, 2082));
  app_user.Do([chart](Display* d, Window x) { ClickWhenOnTop(d, x, chart.x, chart.y); });
  ASSERT_TRUE(PumpUntil([&] { return qm_emu::PrintedPageRecord(state).List().size() > before; }, 90s))
      << boxes_->SoFar();
  ui::KillTimer(nullptr, timer);
  ModalStep::step = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return gray->ControlsEnabled() && !fs::exists(data); }, 60s)) << data;
  EXPECT_EQ(qm_emu::PrintedPageRecord(state).List().size(), before + 1);
  EXPECT_EQ(chosen, 1);  // P3's amount 2
  ASSERT_NE(ask_user, nullptr);
  EXPECT_EQ(ask_user->Failed(), 0);
  ask_user.reset();
  EXPECT_EQ(Count(TraceLog(), "CColorGradatePrintDlg::OnBnClickedPrint"), 1u);
  EXPECT_FALSE(boxes_->Saw(String(u"Msg0029"))) << boxes_->SoFar();

  const ui::POINT cancel = ClickPoint(gray->m_hWnd, ui::GetDlgItem(gray->m_hWnd, ZELGray::kIdAppCancel));
  app_user.Do([cancel](Display* d, Window x) { ClickWhenOnTop(d, x, cancel.x, cancel.y); });
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow == nullptr; }, 30s));
  EXPECT_EQ(user.Failed(), 0);
  EXPECT_EQ(app_user.Failed(), 0);
}

TEST_F(GrayUnderXvfb, CancelAfterTheFetchSendsNothingAndRemovesTheLocalCopy) {
  world_->CancelAfterTheFetchSendsNothingAndRemovesTheLocalCopy();
}
void GrayWorld::CancelAfterTheFetchSendsNothingAndRemovesTheLocalCopy() {
  ASSERT_NO_FATAL_FAILURE(OpenOnItem035(true));
  XUser user(hwnd_);
  carepanel::CGrayAdjustmentDlg* page = nullptr;
  const std::size_t aid_on = AidOrders(1);
  ASSERT_NO_FATAL_FAILURE(ClickAdjust(user, &page));
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow != nullptr; }, 30s)) << boxes_->SoFar();
  ZELGray::CGrayAdjustAppDlg* gray = page->m_pGrayWindow;
  ASSERT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(gray->m_hWnd) && !gray->m_strFilePath.empty(); }, 30s));
  const fs::path local(ToUtf8(gray->m_strFilePath));
  ASSERT_TRUE(fs::exists(local));
  ZELGray::CColorAdjust& model = ZELGray::ApplicationFacade::GetInstance()->Model();

  // The gradation tab: P2 with RY and amount 4; 60 typed into P1's level
  // while P2 is at 50 becomes 49, and P1's outputs the level 125.
  ZELGray::CColorPage* gradation = gray->Page(2);
  const ui::HWND g = gradation->m_hWnd;
  const auto choose = [&](int id, int index) {
    ui::SendMessageW(ui::GetDlgItem(g, id), ui::CB_SETCURSEL, static_cast<ui::WPARAM>(index), 0);
    ui::SendMessageW(g, ui::WM_COMMAND, ui::MAKEWPARAM(id, ui::CBN_SELCHANGE),
                     reinterpret_cast<ui::LPARAM>(ui::GetDlgItem(g, id)));
  };
  choose(2186, 2);
  choose(2181, 4);
  EXPECT_EQ((std::vector<std::string>{Text(g, 2092), Text(g, 2105), Text(g, 2123)}),
            (std::vector<std::string>{"132", "128", "124"}));
  EXPECT_EQ(ui::SendMessageW(ui::GetDlgItem(g, 2186), ui::CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(ui::SendMessageW(ui::GetDlgItem(g, 2181), ui::CB_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(model.GetOutputLevelsBlue(), (std::vector<std::int32_t>{64, 124, 191}));
  gray->m_Tabs.SendMessage(ui::TCM_SETCURSEL, 2, 0);
  gray->OnTabChanged();
  XUser app_user(gray->m_hWnd);
  const ui::POINT level = ClickPoint(gray->m_hWnd, ui::GetDlgItem(g, 2138));
  const ui::POINT other = ClickPoint(gray->m_hWnd, ui::GetDlgItem(g, 2088));
  const int n = app_user.Do([level, other](Display* d, Window x) {
    ui::FakeClick(d, x, level.x, level.y);
    ui::FakeKey(d, x, XK_End);
    for (int i = 0; i < 3; ++i) ui::FakeKey(d, x, XK_BackSpace);
    for (KeySym k : {XK_6, XK_0}) ui::FakeKey(d, x, k);
    ui::FakeClick(d, x, other.x, other.y);  // the level edit loses the focus
  });
  ASSERT_TRUE(PumpUntil([&] { return app_user.Done() >= n && Text(g, 2138) == "49" && Text(g, 2088) == "125"; }, 30s))
      << Text(g, 2138) << " " << Text(g, 2088) << " failed " << app_user.Failed();
  EXPECT_EQ(model.GetInputLevelsRed(), (std::vector<std::int32_t>{125, 128, 191}));
  EXPECT_EQ(model.GetOutputLevelsGreen(), (std::vector<std::int32_t>{125, 128, 191}));
  // Typing 300 into an output edit shows 255.
  const ui::POINT out = ClickPoint(gray->m_hWnd, ui::GetDlgItem(g, 2102));
  const int m = app_user.Do([out](Display* d, Window x) {
    ui::FakeClick(d, x, out.x, out.y);
    ui::FakeKey(d, x, XK_End);
    for (int i = 0; i < 3; ++i) ui::FakeKey(d, x, XK_BackSpace);
    for (KeySym k : {XK_3, XK_0, XK_0}) ui::FakeKey(d, x, k);
  });
  ASSERT_TRUE(PumpUntil([&] { return app_user.Done() >= m && Text(g, 2102) == "255"; }, 30s)) << Text(g, 2102);
  EXPECT_EQ(model.GetOutputLevelsGreen()[0], 255);
  ui::PumpUntilIdle();
  Dump(gray->m_hWnd, "gray-window-gradation-typed.png");

  // Cancel: the window goes, the local copy too, nothing reaches the printer.
  const ui::POINT cancel = ClickPoint(gray->m_hWnd, ui::GetDlgItem(gray->m_hWnd, ZELGray::kIdAppCancel));
  app_user.Do([cancel](Display* d, Window x) { ui::FakeClick(d, x, cancel.x, cancel.y); });
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow == nullptr; }, 30s));
  EXPECT_FALSE(fs::exists(local));
  EXPECT_FALSE(ZELGray::ApplicationFacade::Exists());
  EXPECT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayAdjust)); }, 10s));
  EXPECT_EQ(GrayBlocks(root_.path()), "");
  EXPECT_FALSE(boxes_->Saw(String(u"Msg0061"))) << boxes_->SoFar();
  EXPECT_TRUE(PumpUntil([&] { return AidOrders(1) == aid_on + 1; }, 30s)) << Lines("SetAIDPermission");
  EXPECT_EQ(app_user.Failed(), 0);
}

TEST_F(GrayUnderXvfbWithoutPhotoTune, WithoutPhotoTuneTheWindowNeverOpensAndThePageStaysUsable) {
  world_->WithoutPhotoTuneTheWindowNeverOpensAndThePageStaysUsable();
}
void GrayWorld::WithoutPhotoTuneTheWindowNeverOpensAndThePageStaysUsable() {
  ASSERT_NO_FATAL_FAILURE(OpenOnItem035(false));
  XUser user(hwnd_);
  carepanel::CGrayAdjustmentDlg* page = nullptr;
  const std::size_t aid_off = AidOrders(0), aid_on = AidOrders(1);
  ASSERT_NO_FATAL_FAILURE(ClickAdjust(user, &page));
  ASSERT_TRUE(PumpUntil([&] { return boxes_->Saw(String(u"Msg0092")); }, 30s)) << boxes_->SoFar();
  // Turned off for the window and on again when it did not come.
  EXPECT_TRUE(PumpUntil([&] { return AidOrders(0) == aid_off + 1 && AidOrders(1) == aid_on + 1; }, 30s))
      << Lines("SetAIDPermission");
  Pump(500ms);
  EXPECT_EQ(page->m_pGrayWindow, nullptr);
  EXPECT_FALSE(ZELGray::ApplicationFacade::Exists());
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayAdjust)));
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayPaper)));
  const std::string seen = boxes_->SoFar();
  const std::string text = ToUtf8(String(u"Msg0092")).substr(0, 30);
  EXPECT_EQ(seen.find(text), seen.rfind(text)) << seen;  // once
}

// The print server's gray file cut short after its mark: the window shows
// "Msg0029" once the file is fetched, closes without sending anything and
// leaves no copy in the receive folder.
TEST_F(GrayUnderXvfb, AnUnreadableColourFileClosesTheWindowWithoutSending) {
  world_->AnUnreadableColourFileClosesTheWindowWithoutSending();
}
void GrayWorld::AnUnreadableColourFileClosesTheWindowWithoutSending() {
  ASSERT_NO_FATAL_FAILURE(OpenOnItem035(true));
  std::vector<fs::path> gray_files;
  for (const auto& e : fs::recursive_directory_iterator(root_.path()))
    if (e.is_regular_file() && e.path().filename().string().rfind("GrayAdjustment", 0) == 0) gray_files.push_back(e.path());
  ASSERT_FALSE(gray_files.empty());
  for (const fs::path& f : gray_files) std::ofstream(f, std::ios::binary | std::ios::trunc) << std::string("GL\0\0\x02", 5);
  char16_t temporary[kZELPathChars] = {};
  ZELUtilGetTemporaryFolder(temporary, true);
  const fs::path receive(ToUtf8(zel::U16Field(temporary, kZELPathChars)));
  const auto received = [&] {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(receive, ec))
      if (e.is_regular_file()) ++n;
    return n;
  };
  const std::size_t files_before = received();
  const std::size_t aid_on = AidOrders(1);
  XUser user(hwnd_);
  carepanel::CGrayAdjustmentDlg* page = nullptr;
  ASSERT_NO_FATAL_FAILURE(ClickAdjust(user, &page));
  ASSERT_TRUE(PumpUntil([&] { return boxes_->Saw(String(u"Msg0029")); }, 60s)) << boxes_->SoFar();
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow == nullptr; }, 30s));
  EXPECT_FALSE(ZELGray::ApplicationFacade::Exists());
  EXPECT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayAdjust)); }, 10s));
  EXPECT_TRUE(PumpUntil([&] { return AidOrders(1) == aid_on + 1; }, 30s)) << Lines("SetAIDPermission");
  EXPECT_EQ(received(), files_before);
  // Fetched and found unreadable, not refused.
  EXPECT_EQ(Count(TraceLog(), "LoadFrom error"), 1u) << Lines("GrayAdjustAppDlg");
  EXPECT_EQ(Count(TraceLog(), "SetColorInfoFile()"), 0u) << Lines("SetColorInfoFile");
  EXPECT_FALSE(boxes_->Saw(String(u"Msg0061"))) << boxes_->SoFar();
  for (const fs::path& f : gray_files) EXPECT_EQ(fs::file_size(f), 5u) << f;
  EXPECT_EQ(user.Failed(), 0);
}

// Completions as the bridge hands them to the window: a chart print that
// ends with a code no message names shows "Msg0029" (one already told
// shows nothing more); a fetch whose reply is longer than a path can be
// counts as failed: "Msg0029", the window closes and the copy it fetched
// before goes.
TEST_F(GrayUnderXvfb, UnlistedPrintCodesAndOverlongRepliesAreReported) {
  world_->UnlistedPrintCodesAndOverlongRepliesAreReported();
}
void GrayWorld::UnlistedPrintCodesAndOverlongRepliesAreReported() {
  ASSERT_NO_FATAL_FAILURE(OpenOnItem035(true));
  XUser user(hwnd_);
  carepanel::CGrayAdjustmentDlg* page = nullptr;
  ASSERT_NO_FATAL_FAILURE(ClickAdjust(user, &page));
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow != nullptr; }, 30s)) << boxes_->SoFar();
  ZELGray::CGrayAdjustAppDlg* gray = page->m_pGrayWindow;
  ASSERT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(gray->m_hWnd) && !gray->m_strFilePath.empty(); }, 30s));
  const fs::path local(ToUtf8(gray->m_strFilePath));
  ASSERT_TRUE(fs::exists(local));
  const auto complete = [&](std::int32_t id, int rc, std::int32_t size, void* reply) {
    gray->m_pOrders->context = SOrderContext{gray->m_hWnd, id, rc, page->m_pBridge, size, reply};
    ui::SendMessageW(gray->m_hWnd, UM_ORDER_COMPLETE, static_cast<ui::WPARAM>(id), 0);
  };
  const std::string failed = ToUtf8(String(u"Msg0029"));
  const auto failures = [&] {
    std::size_t n = 0;
    for (const std::string& box : boxes_->Boxes()) n += box.find(failed) != std::string::npos;
    return n;
  };
  const std::size_t before = failures();
  struct Case {
    int rc;
    bool reported;
    std::size_t shown;  // "Msg0029" boxes more
  };
  for (const Case& c : {Case{-4242, false, 1}, Case{-4242, true, 0}, Case{-7001, false, 0}, Case{0, false, 0}}) {
    const std::size_t at = failures();
    gray->m_bReported = c.reported;
    complete(1057, c.rc, 0, nullptr);
    Pump(200ms);
    EXPECT_EQ(failures() - at, c.shown) << c.rc << " " << c.reported << boxes_->SoFar();
    EXPECT_TRUE(gray->ControlsEnabled());
  }
  EXPECT_TRUE(boxes_->Saw(String(u"Msg0079"))) << boxes_->SoFar();
  EXPECT_EQ(failures() - before, 1u);

  std::vector<char16_t> overlong(1100, u'a');
  complete(1055, 0, static_cast<std::int32_t>(overlong.size() * 2), overlong.data());
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow == nullptr; }, 30s));
  EXPECT_EQ(failures() - before, 2u) << boxes_->SoFar();
  EXPECT_FALSE(fs::exists(local));
  EXPECT_FALSE(ZELGray::ApplicationFacade::Exists());
  EXPECT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayAdjust)); }, 10s));
  EXPECT_EQ(GrayBlocks(root_.path()).find(" -3 3 0"), std::string::npos);
  EXPECT_EQ(user.Failed(), 0);
}

// A setting that cannot be written into the local copy is never sent; a
// reply naming a file outside the receive folder loads, but Cancel leaves
// that file where it is.
TEST_F(GrayUnderXvfb, AnUnwritableCopyIsNotSentAndOnlyReceivedFilesAreDeleted) {
  world_->AnUnwritableCopyIsNotSentAndOnlyReceivedFilesAreDeleted();
}
void GrayWorld::AnUnwritableCopyIsNotSentAndOnlyReceivedFilesAreDeleted() {
  ASSERT_NO_FATAL_FAILURE(OpenOnItem035(true));
  XUser user(hwnd_);
  carepanel::CGrayAdjustmentDlg* page = nullptr;
  ASSERT_NO_FATAL_FAILURE(ClickAdjust(user, &page));
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow != nullptr; }, 30s)) << boxes_->SoFar();
  ZELGray::CGrayAdjustAppDlg* gray = page->m_pGrayWindow;
  ASSERT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(gray->m_hWnd) && !gray->m_strFilePath.empty(); }, 30s));
  const fs::path local(ToUtf8(gray->m_strFilePath));
  ASSERT_TRUE(fs::exists(local));
  const std::string gray_before = GrayBlocks(root_.path());

  // The local copy cut to less than a gray block: Apply shows "Msg0029",
  // the window stays and nothing reaches the print server.
  fs::resize_file(local, 2);
  const ui::POINT apply = ClickPoint(gray->m_hWnd, ui::GetDlgItem(gray->m_hWnd, ZELGray::kIdAppApply));
  XUser app_user(gray->m_hWnd);
  app_user.Do([apply](Display* d, Window x) { ui::FakeClick(d, x, apply.x, apply.y); });
  ASSERT_TRUE(PumpUntil([&] { return boxes_->Saw(String(u"Msg0029")); }, 30s)) << boxes_->SoFar();
  Pump(500ms);
  EXPECT_EQ(page->m_pGrayWindow, gray);
  EXPECT_TRUE(gray->ControlsEnabled());
  EXPECT_FALSE(boxes_->Saw(String(u"Msg0061"))) << boxes_->SoFar();
  EXPECT_EQ(Count(TraceLog(), "SetColorInfoFile()"), 0u) << Lines("SetColorInfoFile");
  EXPECT_EQ(GrayBlocks(root_.path()), gray_before);

  // A reply naming a readable file outside the receive folder.
  const fs::path outside = root_.path() / "ColourInfoElsewhere.dat";
  fs::copy_file(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder() / "nvram.bin", outside);
  std::u16string reply = ToUtf16(outside.string());
  reply.push_back(u'\0');
  gray->m_pOrders->context = SOrderContext{gray->m_hWnd, 1055, 0, page->m_pBridge,
                                           static_cast<std::int32_t>(reply.size() * 2), reply.data()};
  ui::SendMessageW(gray->m_hWnd, UM_ORDER_COMPLETE, 1055, 0);
  EXPECT_EQ(ToUtf8(gray->m_strFilePath), outside.string());
  const ui::POINT cancel = ClickPoint(gray->m_hWnd, ui::GetDlgItem(gray->m_hWnd, ZELGray::kIdAppCancel));
  app_user.Do([cancel](Display* d, Window x) { ui::FakeClick(d, x, cancel.x, cancel.y); });
  ASSERT_TRUE(PumpUntil([&] { return page->m_pGrayWindow == nullptr; }, 30s));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(user.Failed(), 0);
  EXPECT_EQ(app_user.Failed(), 0);
}

// The page follows the chosen roll: a paper without print modes offers
// only the standard quality and cannot be adjusted; the Glossy roll adds
// the high quality again. Widths in millimetres and
// inches. A second window of the process is refused with "Msg0091".
TEST_F(GrayUnderXvfb, ThePageFollowsTheChosenRollAndRefusesASecondWindow) {
  world_->ThePageFollowsTheChosenRollAndRefusesASecondWindow();
}
void GrayWorld::ThePageFollowsTheChosenRollAndRefusesASecondWindow() {
  ASSERT_NO_FATAL_FAILURE(OpenOnItem035(true));
  XUser user(hwnd_);
  ASSERT_NO_FATAL_FAILURE(ClickItem(user, "035"));
  carepanel::CGrayAdjustmentDlg* page = GrayPage();
  ASSERT_NE(page, nullptr);
  const ui::HWND quality = ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayQuality);
  const ui::HWND adjust = ui::GetDlgItem(page->m_hWnd, carepanel::kIdGrayAdjust);
  ASSERT_NO_FATAL_FAILURE(ChooseLowerRoll(page));
  EXPECT_TRUE(PumpUntil([&] { return ui::IsWindowEnabled(adjust); }, 10s));
  EXPECT_EQ(ui::SendMessageW(quality, ui::CB_GETCOUNT, 0, 0), 2);
  ui::SendMessageW(quality, ui::CB_SETCURSEL, 1, 0);
  ASSERT_NO_FATAL_FAILURE(ChooseRoll(page, 0));
  EXPECT_EQ(carepanel::FindRollRecord(page->m_PaperSourceCache, 0)[11], 64);
  EXPECT_EQ(ui::SendMessageW(quality, ui::CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(ui::SendMessageW(quality, ui::CB_GETCURSEL, 0, 0), 0);
  EXPECT_FALSE(ui::IsWindowEnabled(adjust));
  ASSERT_NO_FATAL_FAILURE(ChooseLowerRoll(page));
  EXPECT_EQ(ui::SendMessageW(quality, ui::CB_GETCOUNT, 0, 0), 2);
  EXPECT_TRUE(ui::IsWindowEnabled(adjust));

  const struct {
    int unit;
    std::int32_t width;
    std::string number;
    const char16_t* key;
  } widths[] = {{0, 2540, "254", u"UnitMilli"}, {1, 2540, "10.0", u"UnitInch"}, {0, 2030, "203", u"UnitMilli"},
                {1, 2030, "8.0", u"UnitInch"}};
  for (const auto& w : widths) {
    page->m_nUnit = w.unit;
    EXPECT_EQ(ToUtf8(page->WidthText(w.width)), ToUtf8(String(u"LabelPaperWidth")) + w.number + " " + ToUtf8(String(w.key)))
        << w.width << " " << w.unit;
  }
  page->m_nUnit = 0;

  // Another window's model in the process: Adjust shows "Msg0091" and
  // changes nothing.
  ZELGray::ApplicationFacade::GetInstance();
  const std::size_t aid_off = AidOrders(0);
  const ui::POINT at = ClickPoint(hwnd_, adjust);
  user.Do([at](Display* d, Window x) { ui::FakeClick(d, x, at.x, at.y); });
  ASSERT_TRUE(PumpUntil([&] { return boxes_->Saw(String(u"Msg0091")); }, 30s)) << boxes_->SoFar();
  Pump(500ms);
  EXPECT_EQ(page->m_pGrayWindow, nullptr);
  EXPECT_TRUE(ui::IsWindowEnabled(adjust));
  EXPECT_EQ(AidOrders(0), aid_off);
  ZELGray::ApplicationFacade::Destroy();
  EXPECT_EQ(user.Failed(), 0);
}

}  // namespace
