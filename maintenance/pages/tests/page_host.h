#pragma once
// The pages' test host: CarePanel loaded by its module ID in the test's
// process, the printer information window as the owner of the maintenance
// window (lock 3 held, printer events relayed), the bridge over the staged
// StationApi32, StationAgent and the control PC with the printer emulator.
// Pages are driven through their controls; boxes are answered on another
// thread; the emulator's state files are read back as the printer's side.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "maintenance/uikit/nvf_picture.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/ui_clock.h"

namespace pagetest {

namespace fs = std::filesystem;
namespace ui = zel::ui;
using carepaneltest::BoxAnswerer;
using namespace std::chrono_literals;

class PageHost : public carepaneltest::InfoWindowControlPc {
 protected:
  // A quarter second, an eighth of the print server's 2-second look at the
  // printer (the orders that count idle looks end in as many looks): the
  // hosts that ask for it look so.
  static constexpr int kEndMonitorPollMs = 250;
  static constexpr int kJoinRetryMs = 50;
  // look_ms: the print server's look, a sixteenth of a second (62 ms)
  // unless a host asks for kEndMonitorPollMs or another; the printer's
  // times keep their shares of it.
  explicit PageHost(int look_ms = kEndMonitorPollMs / 4) : look_ms_(look_ms) {
    end_monitor_poll_ms_ = look_ms;
    // The emulated printer answers while it goes down; the order waits for
    // its system-off state at the looks that follow.
    system_off_settle_ms_ = look_ms;
    // A page lasts as long as an operation: the pattern orders see it
    // printing or, when no look fell on it, printed.
    page_ms_ = 6 * look_ms;
    // A page's pattern or chart is a product of its own that no other one
    // follows: the print server's ten looks for a next product to join it
    // are 50 ms apart, not 300.
    join_retry_ms_ = kJoinRetryMs;
    // The end of a maintenance print sees the printer idle after a look
    // (WaitStateDelay), not after a quarter of the print server's 2 s.
    wait_state_delay_ms_ = look_ms;
    // The print server's status poll looks with its end monitor. The
    // emulator's start-up lasts a fifth of a look:
    // the checkup, which ends on the printer's idle whether a look saw it
    // busy or not, ends at the first look after the start-up command.
    status_poll_ms_ = look_ms;
    checkup_ms_ = look_ms / 5;
    // StationCore polls the print server as often while the printer is idle
    // as while it prints, and as often as the print server looks: the pages
    // wait on states, no test on the poll.
    station_poll_ms_ = station_printing_poll_ms_ = look_ms;
  }
  // The print server's look at the printer.
  int LookMs() const { return look_ms_; }
  // A cleaning or check lasts six looks, so that a look a loaded machine
  // lets slip still leaves it seen at work.
  std::uint32_t OperationMs() const { return 6 * static_cast<std::uint32_t>(look_ms_); }
  // The printer's operations after the checkup. The printer goes down
  // within a fifth of a look: the orders of a restart wait for the standby
  // and system-off states, which stay, at their next looks. Machine
  // control's waits on a settled printer (the five status rounds after a
  // remote command, the watch of a motor's run) pass at once: only what the
  // printer does takes time.
  void LookTimings(qm_emu::ControlSettings& s) const {
    s.operation_ms = OperationMs();
    s.shutdown_ms = look_ms_ / 5;
    s.settled_waits = true;
  }
  void ReleaseModule() override {
    boxes_.reset();
    window_ = nullptr;
    InfoWindowControlPc::ReleaseModule();
  }
  // The emulator set up by change, the printer polled, the information
  // window open and its maintenance window started on the item; before,
  // when given, runs once the printer is polled, before CarePanel loads.
  // Without ink_low the printer raises no ink-low warning.
  void OpenOn(const char16_t* code, const std::function<void()>& before = {}, bool ink_low = true) {
    ASSERT_NO_FATAL_FAILURE(carepaneltest::PrinterWithInksAndRolls());
    ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
    // A cleaning or check takes minutes on the printer; the print server
    // sees its end by the busy state going, which its end monitor looks at
    // every look. Set once the checkup is over, whose shut-down
    // of the printer would take as long.
    SetEmulator([this](qm_emu::ControlSettings& s) { LookTimings(s); });
    if (ink_low) {
      ASSERT_NO_FATAL_FAILURE(RaiseInkLow());
    }
    if (before) {
      ASSERT_NO_FATAL_FAILURE(before());
    }
    ASSERT_NO_FATAL_FAILURE(LoadCarePanel(0));
    Answer({});
    ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));
    WriteXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", code);
    Click(info_->m_hWnd, carepanel::kIdMaintenance);
    ASSERT_NE(info_->m_pMaintenance, nullptr) << boxes_->SoFar();
    window_ = info_->m_pMaintenance;
    ASSERT_TRUE(PumpUntil([&] { return zel::ToUtf8(window_->CurrentItemText()).rfind(zel::ToUtf8(code), 0) == 0; }, 10s))
        << zel::ToUtf8(window_->CurrentItemText());
  }
  // A new user at the boxes: the answers first, then OK to every box.
  void Answer(std::vector<int> answers) {
    boxes_.reset();
    answers.resize(answers.size() + 200, ui::IDOK);
    // The busy message has the caption too; it is no box to answer.
    boxes_ = std::make_unique<BoxAnswerer>(Caption(), answers, std::chrono::minutes(15), FirstLine(String(u"Msg0047")));
  }
  std::string BoxTexts() { return boxes_->SoFar(); }
  int BoxCount() {
    // Each box is one "|"-joined entry ended by a line break; its texts
    // may hold line breaks of their own.
    const std::string t = boxes_->SoFar();
    int n = 0;
    for (std::size_t at = t.find("|\n"); at != std::string::npos; at = t.find("|\n", at + 2)) ++n;
    return n;
  }
  // Waits in real time: the layer's waits for messages would stand while
  // its clock is held.
  static bool PumpInRealTime(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      ui::PumpUntilIdle();
      if (pred()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(10ms);
    }
  }
  bool SawBox(const char16_t* key) { return BoxTexts().find(zel::ToUtf8(FirstLine(String(key)))) != std::string::npos; }
  static std::u16string FirstLine(const std::u16string& text) {
    const auto at = text.find_first_of(u"\r\n");
    return at == std::u16string::npos ? text : text.substr(0, at);
  }

  void Select(const std::string& code) {
    ui::HTREEITEM item = nullptr;
    const std::u16string text = zel::ToUtf16(code) + u"." + window_->GetItemName(code);
    carepanel::FindTreeItemByText(window_->m_Tree.m_hWnd, text, nullptr, &item);
    ASSERT_NE(item, nullptr) << code;
    ui::SendMessageW(window_->m_Tree.m_hWnd, ui::TVM_SELECTITEM, ui::TVGN_CARET, reinterpret_cast<ui::LPARAM>(item));
  }
  // A click of the mouse on an item's text, through the layer's input.
  void ClickItem(const std::string& code) {
    ui::HTREEITEM item = nullptr;
    carepanel::FindTreeItemByText(window_->m_Tree.m_hWnd, zel::ToUtf16(code) + u"." + window_->GetItemName(code),
                                  nullptr, &item);
    ASSERT_NE(item, nullptr) << code;
    ui::RECT r{};
    *reinterpret_cast<ui::HTREEITEM*>(&r) = item;
    ASSERT_TRUE(ui::SendMessageW(window_->m_Tree.m_hWnd, ui::TVM_GETITEMRECT, ui::TRUE, reinterpret_cast<ui::LPARAM>(&r)));
    ui::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ui::ClientToScreen(window_->m_Tree.m_hWnd, &p);
    ui::FeedMouseButton(ui::WM_LBUTTONDOWN, p);
    ui::FeedMouseButton(ui::WM_LBUTTONUP, p);
  }
  template <class Page>
  Page* PageOf(const std::string& code) {
    return dynamic_cast<Page*>(window_->Page(carepanel::FindPageRow(code)->slot));
  }
  void Press(carepanel::CMaintenancePage* page, int id) {
    ui::SendMessageW(page->m_hWnd, ui::WM_COMMAND, ui::MAKEWPARAM(static_cast<ui::WORD>(id), ui::BN_CLICKED),
                     reinterpret_cast<ui::LPARAM>(ui::GetDlgItem(page->m_hWnd, id)));
  }
  // Ticks a check box or selects a radio button as a click does.
  void Tick(carepanel::CMaintenancePage* page, int id, bool on) {
    ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, id), ui::BM_SETCHECK, on ? ui::BST_CHECKED : ui::BST_UNCHECKED, 0);
    Press(page, id);
  }
  static bool Checked(carepanel::CMaintenancePage* page, int id) {
    return ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, id), ui::BM_GETCHECK, 0, 0) == ui::BST_CHECKED;
  }
  static bool Enabled(carepanel::CMaintenancePage* page, int id) {
    return ui::IsWindowEnabled(ui::GetDlgItem(page->m_hWnd, id));
  }
  static bool Shown(carepanel::CMaintenancePage* page, int id) {
    return ui::IsWindowVisible(ui::GetDlgItem(page->m_hWnd, id));
  }
  static std::string TextOf(carepanel::CMaintenancePage* page, int id) {
    return zel::ToUtf8(ui::GetWindowTextString(ui::GetDlgItem(page->m_hWnd, id)));
  }
  std::string Key(const char16_t* key) { return zel::ToUtf8(String(key)); }
  static int Progress(carepanel::CMaintenancePage* page, int id) {
    return static_cast<int>(ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, id), ui::PBM_GETPOS, 0, 0));
  }
  static int FontWeight(carepanel::CMaintenancePage* page, int id) {
    auto font = reinterpret_cast<ui::HFONT>(ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, id), ui::WM_GETFONT, 0, 0));
    ui::LOGFONTW log{};
    return font && ui::GetObjectW(font, sizeof log, &log) ? log.lfWeight : -1;
  }
  // The colour in the middle of a picture control, from the page's picture.
  static std::uint32_t PictureColour(carepanel::CMaintenancePage* page, int id) {
    ui::Surface picture;
    if (!ui::ComposeWindow(page->m_hWnd, &picture)) return 0xFFFFFFFFu;
    ui::RECT page_rect{}, r{};
    ui::GetWindowRect(page->m_hWnd, &page_rect);
    ui::GetWindowRect(ui::GetDlgItem(page->m_hWnd, id), &r);
    const int x = (r.left + r.right) / 2 - page_rect.left, y = (r.top + r.bottom) / 2 - page_rect.top;
    return picture.Inside(x, y) ? picture.At(x, y) : 0xFFFFFFFEu;
  }
  // The head colours of the images' files (solid bitmaps).
  static std::uint32_t HeadColour(const char* name) {
    if (std::string(name) == "White") return 0xFFFFFF;
    if (std::string(name) == "Gray") return 0xA0A0A0;
    if (std::string(name) == "Green") return 0x00B050;
    if (std::string(name) == "Yellow") return 0xFFCC00;
    return 0xDC0000;
  }

  // The printer's side: its NVRAM and its settings journal.
  fs::path StateFolder() const { return qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder(); }
  int Nvram(std::uint32_t at) const {
    std::ifstream in(StateFolder() / "nvram.bin", std::ios::binary);
    in.seekg(at);
    const int c = in.get();
    return in ? c : -1;
  }
  std::vector<std::string> Journal() const {
    std::vector<std::string> lines;
    std::ifstream in(StateFolder() / "state.ini");
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') inside = line == "[Journal]";
      else if (inside && line.find('=') != std::string::npos) lines.push_back(line.substr(line.find('=') + 1));
    }
    return lines;
  }
  void SetEmulator(const std::function<void(qm_emu::ControlSettings&)>& change) {
    ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Update(change));
  }
  // The 1 ms timers of the window (tree and Back) have run: each round
  // lets the timers that the round before set fall due and runs them.
  static void LetWindowTimersRun() {
    for (int round = 0; round < 5; ++round) {
      std::this_thread::sleep_for(5ms);
      ui::PumpUntilIdle();
    }
  }
  bool TreeEnabled() const { return ui::IsWindowEnabled(window_->m_Tree.m_hWnd); }
  bool BackEnabled() const { return ui::IsWindowEnabled(window_->m_BackButton.m_hWnd); }

  std::unique_ptr<BoxAnswerer> boxes_;
  carepanel::CMaintenanceDlg* window_ = nullptr;

 private:
  int look_ms_;
};

}  // namespace pagetest

namespace pagetest {

// The layer's clock under the test's hand; while running fast it moves
// 100 ms every 2 ms of real time, so waits of the window code end.
class TestClock {
 public:
  TestClock() {
    clock_->Set(ui::UiNowMs());
    ui::SetUiClock(clock_);
  }
  ~TestClock() {
    Fast(false);
    ui::SetUiClock(nullptr);
  }
  void Advance(std::uint64_t ms) { clock_->Advance(ms); }
  void Fast(bool on) {
    if (on && !runner_.joinable()) {
      stop_ = false;
      runner_ = std::thread([this] {
        while (!stop_) {
          clock_->Advance(100);
          std::this_thread::sleep_for(2ms);
        }
      });
    } else if (!on && runner_.joinable()) {
      stop_ = true;
      runner_.join();
    }
  }

 private:
  std::shared_ptr<ui::ManualClock> clock_ = std::make_shared<ui::ManualClock>();
  std::atomic<bool> stop_{false};
  std::thread runner_;
};

}  // namespace pagetest
