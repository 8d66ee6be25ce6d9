// The main dialog headless on the manual clock: connected to the emulated
// printer (its panel LEDs in state.ini), or to a recording machine-control
// object for replies the printer does not give; the access-code dialog of
// MediaSelector's bundle.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/emulator_control.h"
#include "emulator/emulator_files.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"
#include "testsupport/installed_printer.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"
#include "tools/mediaselector/window/media_setup_dlg.h"
#include "tools/servicetools/error/bu_error.h"
#include "tools/servicetools/message/bu_message.h"
#include "tools/servicetools/password/access_codes.h"
#include "tools/servicetools/password/password_dlg.h"
#include "tools/servicetools/tests/recording_mc.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;
using namespace servicetools_test;
using namespace std::chrono_literals;

// Copies up to 1023 characters of a window's text and cuts off longer ones. The zeroed buffer
// makes the result an empty string when the call writes nothing.
std::u16string Text(ui::HWND h) {
  char16_t buf[1024] = {};
  ui::GetWindowTextW(h, buf, 1024);
  return buf;
}

// Walks the direct children in sibling order and ends each text with a newline, so a test can look
// for a message with find() without knowing which control shows it. A child without text adds just
// a newline.
std::u16string ChildTexts(ui::HWND h) {
  std::u16string all;
  for (ui::HWND c = ui::GetWindow(h, ui::GW_CHILD); c; c = ui::GetWindow(c, ui::GW_HWNDNEXT)) all += Text(c) + u"\n";
  return all;
}

// Message boxes are recorded and answered with OK; the access-code dialog
// gets the next code typed in and OK pressed.
struct Script {
  // Taken in order, one per access-code dialog that is activated. Once they are used up, the hook
  // presses Cancel instead.
  std::vector<std::u16string> codes;
  std::size_t next = 0;
  std::vector<std::u16string> boxes;
  std::function<void(ui::HWND)> on_box;  // runs as a box comes up
  bool close_main = false;       // Close pressed as the main dialog comes up
};
// The hook is a plain function without a context argument, so it finds the script through this
// global. While it is null the hook just passes the call on.
Script* g_script = nullptr;
ui::HHOOK g_hook = nullptr;

// Tells the windows apart by their title or controls, first match wins: the title "Access code",
// then a window with the Apply control, then one with an OK button. The call is handed on to the
// next hook in every case, so the script never blocks an activation.
ui::LRESULT ActivationHook(int code, ui::WPARAM w, ui::LPARAM l) {
  if (code == ui::HCBT_ACTIVATE && g_script) {
    const auto h = reinterpret_cast<ui::HWND>(w);
    if (Text(h) == u"Access code") {
      if (g_script->next < g_script->codes.size()) {
        ui::SetDlgItemTextW(h, kMediaSelectorPassword.edit, g_script->codes[g_script->next++].c_str());
        // Posted, not sent: the command waits in the queue until the activation is over and the
        // dialog's own loop fetches it.
        ui::PostMessageW(h, ui::WM_COMMAND, static_cast<ui::WPARAM>(kMediaSelectorPassword.ok), 0);
      } else {
        // Without this a modal access-code dialog with no code left would wait for input for ever.
        ui::PostMessageW(h, ui::WM_COMMAND, static_cast<ui::WPARAM>(kMediaSelectorPassword.cancel), 0);
      }
    } else if (ui::GetDlgItem(h, kIdMsApply)) {
      // The main dialog is otherwise left open, since most tests work on it after it has come up.
      if (g_script->close_main) ui::PostMessageW(h, ui::WM_COMMAND, kIdMsClose, 0);
    } else if (ui::GetDlgItem(h, ui::IDOK)) {
      // Runs before the text is recorded and OK is posted, so the callback sees the state of the
      // other windows at the moment the box appears.
      if (g_script->on_box) g_script->on_box(h);
      g_script->boxes.push_back(ChildTexts(h));
      ui::PostMessageW(h, ui::WM_COMMAND, ui::IDOK, 0);
    }
  }
  return ui::CallNextHookEx(g_hook, code, w, l);
}

// Moves the manual clock 100 ms at a time, one step every period of real
// time, while it is running.
class Ticker {
 public:
  // Starts paused, as running_ is false until Run(true). With the fixture's period of 5 ms, 100 ms
  // of manual time pass in about 5 ms of real time, so a delay of 0.8 s is over after 8 steps,
  // some 40 ms.
  explicit Ticker(std::shared_ptr<ui::ManualClock> clock, std::chrono::milliseconds period)
      : clock_(std::move(clock)), thread_([this, period] {
          while (!stop_) {
            std::this_thread::sleep_for(period);
            if (running_) clock_->Advance(100);
          }
        }) {}
  ~Ticker() {
    // The thread looks at stop_ once per period, so the join can take about one period.
    stop_ = true;
    thread_.join();
  }
  // Pausing does not wait for the thread: a step whose check of running_ came just before can
  // still move the clock once after Run(false).
  void Run(bool on) { running_ = on; }

 private:
  std::shared_ptr<ui::ManualClock> clock_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  // Must stay the last member. The thread starts while the members are being initialized and reads
  // clock_, stop_ and running_ at once, so these have to exist before it.
  std::thread thread_;
};

// Makes InitializeFrom callable for tests that use MechDriver, and offers the fake driver as the
// other source of handles. With the fakes bound, creating a handle yields the object in
// FakeDriver::Next(), and deleting it is noted in FakeDriver::Deleted().
class TestNegotiator : public CMCNegotiator {
 public:
  using CMCNegotiator::InitializeFrom;
  void BindFakes() { BindEntryPoints(&FakeDriver::Create, &FakeDriver::Delete); }
};

// Only the second byte matters to the connection: ConnectPrinter reads the state from byte 1 of
// the status. The tests use 0xF0 and 0xF1, with both of which the dialog connects.
std::vector<std::uint8_t> StatusBytes(std::uint8_t code) {
  std::vector<std::uint8_t> b(113, 0);
  b[0] = 1;
  b[1] = code;
  return b;
}

// LED reply elements {read, unused, panel code, 0}.
ScriptedReply LedReply(const std::vector<std::int32_t>& codes) {
  // Four values go in per LED, and the element count is the number of codes: {18, 17} gives a
  // reply of two elements.
  std::vector<std::uint8_t> b;
  for (const std::int32_t c : codes) {
    const auto e = Ints({1, 0, c, 0});
    b.insert(b.end(), e.begin(), e.end());
  }
  // No codes means a reply with no data and a count of 0, which the dialog takes as a failed LED
  // query.
  return codes.empty() ? Reply(1000039, {}, 0) : Reply(1000039, b, static_cast<int>(codes.size()));
}

// The flag sits in the first four bytes, the rest stays zero. With the value 1, which the tests
// pass, the front papers are shown, so 1 stands for a front that is not fixed.
ScriptedReply FixedReply(std::int32_t flag) {
  auto b = std::vector<std::uint8_t>(136, 0);
  std::memcpy(b.data(), &flag, 4);
  return Reply(1000037, b);
}

// The papers of the staged paper-set file by media ID, and the panel codes
// of MediaProperty.xml: 0 Glossy (16), 16 Luster (17), 32 Matte (18),
// 48 Glossy premium (16, second index).
const std::u16string kGlossy = u"Glossy", kLuster = u"Luster", kMatte = u"Matte";

// Sets up resources, message box script, clock and fake driver around each test. A test first
// prepares the printer with StartPrinter or ScriptPrinter and then calls Open, because creating
// the dialog already connects. The manual clock stands still except inside Open, Run and TearDown,
// or where a test moves it itself.
class MediaDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::HINSTANCE res = ui::LoadResourceModule(zel::test::BinDir() / "MediaSelector.res");
    ASSERT_NE(res, nullptr);
    ui::SetResourceInstance(res);
    // The dialog code names its texts by keys, which are looked up here. The tests compare with
    // English literals, so the locale matters.
    ASSERT_TRUE(zel::uikit::XmlResAccessor::GetInstance(0)->Load(
        (zel::test::SourceDir() / "data" / "Controller" / "MediaSelector").u16string(), u"ZELPTConfig",
        zel::uikit::CLocale(u"en", u"US", u"")));
    CBUMessage& boxes = CBUMessage::Instance();
    boxes.SetApplicationName(u"MediaSelector");
    boxes.SetCaptionEntry(u"PnlMediaSetup");
    // The last test depends on this: a message queued for a dialog has to be handled before the
    // error box opens.
    boxes.SetDispatchBeforeError(true);
    g_script = &script_;
    // Hooks this thread alone, which is the one that creates the dialogs.
    g_hook = ui::SetWindowsHookExW(ui::WH_CBT, ActivationHook, nullptr, ui::GetCurrentThreadId());
    CBUError& e = CBUError::Instance();
    // The error object is shared by the whole process. Errors left by an earlier test would
    // otherwise show up where a test takes the last error and compares it.
    e.TakeFirstError();
    e.TakeLastError();
    e.TakeErrorData();
    e.TakeErrorString();
    // From here on the dialog's delays are measured on clock_, so a test decides when they run
    // out.
    ui::SetUiClock(clock_);
    FakeDriver::Next() = &mc_;
    FakeDriver::CreateResult() = 0;
    // The fake driver's state is static too, and some tests compare the full list of deleted
    // handles.
    FakeDriver::Deleted().clear();
  }
  void TearDown() override {
    ticker_.Run(true);  // a dialog that goes closes its busy box on the clock
    if (dlg_) dlg_->DestroyWindow();
    // The dialog goes before the negotiator: its destructor hands the handle back through a plain
    // pointer to it.
    dlg_.reset();
    negotiator_.reset();
    ticker_.Run(false);
    ui::UnhookWindowsHookEx(g_hook);
    g_script = nullptr;
    ui::SetUiClock(nullptr);
  }

  // The emulated printer with that state.ini and control.ini text.
  void StartPrinter(const std::string& state, const std::function<void(qm_emu::ControlSettings&)>& control = {}) {
    // Writes state.ini and the control settings before the emulator starts, so the printer comes
    // up with them. The path of state.ini is kept for Leds(), which reads the LEDs from there.
    const auto c = qm_emu::EmulatorControl::ForPrinter(zel::test::kInstalledPrinterName);
    fs::create_directories(c.Folder());
    std::ofstream(c.Folder() / qm_emu::kStateFile) << state;
    if (control) ASSERT_TRUE(c.Update(control));
    state_file_ = c.Folder() / qm_emu::kStateFile;
    printer_ = zel::test::StartInstalledPrinter();
  }
  // The dialog on MechDriver (or the recording object), its paper sets from
  // that folder's file.
  void Open(bool recording, const fs::path& folder = {}) {
    // With recording set, requests end up in mc_; otherwise they go through the MechDriver file of
    // the staged installation to the emulator. The dialog keeps a plain pointer to the negotiator,
    // so that is created first.
    negotiator_ = std::make_unique<TestNegotiator>();
    if (recording)
      negotiator_->BindFakes();
    else
      ASSERT_TRUE(negotiator_->InitializeFrom(root_.InstallFolder() / "Controller" / kMechDriverFile));
    // An empty folder stands for the paper sets of the staged installation.
    const fs::path sets = folder.empty() ? root_.InstallFolder() / "Controller" : folder;
    dlg_ = std::make_unique<CMediaSetupDlg>(
        negotiator_.get(), std::make_unique<CMediaSet>(sets, zel::uikit::CLocale(u"en", u"US", u"")));
    // Create runs OnInitDialog, which connects and puts the busy message up and takes it down
    // again. That message is timed on the manual clock, so the clock has to move meanwhile.
    ticker_.Run(true);
    ASSERT_TRUE(dlg_->Create(kMediaSetupTemplate, nullptr));
    ticker_.Run(false);
  }
  // A recording printer answering status, fixed information and LEDs.
  void ScriptPrinter(std::uint8_t status, std::int32_t fixed_flag, const std::vector<std::int32_t>& rear) {
    // These are standing answers, in the order in which ConnectPrinter asks: status, fixed
    // information, LEDs. A later Always for the same code replaces the answer, which a test uses
    // to make a second connection fail.
    mc_.Always(0x2000B, Reply(1000004, StatusBytes(status)));
    mc_.Always(0x4003E, FixedReply(fixed_flag));
    mc_.Always(0x4003F, LedReply(rear));
  }
  // Lets the clock move just while f runs, so that no delay runs out between two checks of a test.
  void Run(const std::function<void()>& f) {
    ticker_.Run(true);
    f();
    ticker_.Run(false);
  }

  ui::HWND Item(int id) { return ui::GetDlgItem(dlg_->m_hWnd, id); }
  bool Enabled(int id) { return ui::IsWindowEnabled(Item(id)) != 0; }
  std::u16string Status() { return Text(Item(kIdMsStatus)); }
  // Relies on the four labels of a source having consecutive control IDs, as the dialog itself
  // does when it attaches them.
  std::vector<std::u16string> Labels(int first) {
    std::vector<std::u16string> t;
    for (int i = 0; i < 4; ++i) t.push_back(Text(Item(first + i)));
    return t;
  }
  std::vector<std::u16string> Front() { return Labels(kIdMsFrontMedia1); }
  std::vector<std::u16string> Rear() { return Labels(kIdMsRearMedia1); }
  std::vector<std::u16string> Positions() {
    std::vector<std::u16string> t;
    for (int i = 0; i < 3; ++i) t.push_back(Text(Item(kIdMsMedia1 + i)));
    return t;
  }
  std::vector<std::u16string> ListTexts(int id) {
    std::vector<std::u16string> t;
    const auto n = ui::SendMessageW(Item(id), ui::CB_GETCOUNT, 0, 0);
    for (ui::LRESULT i = 0; i < n; ++i) {
      // CB_GETLBTEXT is given no buffer size, so entries must be shorter than 256 characters.
      char16_t buf[256] = {};
      ui::SendMessageW(Item(id), ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(buf));
      t.push_back(buf);
    }
    return t;
  }
  // Chooses an entry of a list as the user does.
  void Choose(int id, int index) {
    // CB_SETCURSEL does not notify the parent, so the selection change has to be sent separately,
    // with the notification code in the high word and the control ID in the low word.
    ui::SendMessageW(Item(id), ui::CB_SETCURSEL, static_cast<ui::WPARAM>(index), 0);
    Run([&] {
      ui::SendMessageW(dlg_->m_hWnd, ui::WM_COMMAND, static_cast<ui::WPARAM>((ui::CBN_SELCHANGE << 16) | id),
                       reinterpret_cast<ui::LPARAM>(Item(id)));
    });
  }
  void Click(int id) {
    Run([&] {
      // Goes straight to the dialog, so it neither moves the focus nor checks that the button is
      // enabled. Tests that look at the focus set it themselves first.
      ui::SendMessageW(dlg_->m_hWnd, ui::WM_COMMAND, static_cast<ui::WPARAM>((ui::BN_CLICKED << 16) | id),
                       reinterpret_cast<ui::LPARAM>(Item(id)));
    });
  }
  // The LEDs' panel codes in state.ini, once they read as expected (or
  // whatever they read after the wait).
  std::string Leds(const std::string& expected = "") {
    std::string leds;
    // With an expected value this returns as soon as the file shows it, after at most 10 s.
    // Without one the condition is never met, so the full 1.5 s pass and a late write has time to
    // appear before a test claims that nothing changed.
    zel::test::WaitFor(
        [&] {
          // Opened anew on every pass to see what the emulator has written since. If a pass finds
          // no Media line, leds keeps the value of an earlier pass.
          std::ifstream in(state_file_);
          std::string line;
          bool panel = false;
          while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // A Media line counts only inside [Panel]; any other section header switches the
            // search off again. "Media=16,17" yields "16,17".
            if (line.rfind("[", 0) == 0) panel = line == "[Panel]";
            if (panel && line.rfind("Media=", 0) == 0) leds = line.substr(6);
          }
          return !expected.empty() && leds == expected;
        },
        expected.empty() ? 1500ms : 10s);
    return leds;
  }
  std::vector<std::uint32_t> Codes() {
    std::vector<std::uint32_t> codes;
    for (const SentRequest& s : mc_.Sent()) codes.push_back(s.code);
    return codes;
  }
  // Checks the five controls that SetDialogState switches, in the order of its table, so one call
  // covers a whole dialog state.
  bool StateControls(bool printers, bool sets, bool media4, bool apply, bool close) {
    return Enabled(kIdMsPrinterList) == printers && Enabled(kIdMsSetList) == sets &&
           Enabled(kIdMsMedia4List) == media4 && Enabled(kIdMsApply) == apply && Enabled(kIdMsClose) == close;
  }

  zel::test::StagedRoot root_;
  Script script_;
  // Stands before ticker_, whose initializer copies this pointer.
  std::shared_ptr<ui::ManualClock> clock_ = std::make_shared<ui::ManualClock>();
  Ticker ticker_{clock_, 5ms};
  RecordingMC mc_;
  std::unique_ptr<zel::test::PrinterEmulator> printer_;
  fs::path state_file_;
  std::unique_ptr<TestNegotiator> negotiator_;
  std::unique_ptr<CMediaSetupDlg> dlg_;
};

// LEDs 1 to 4 front, 5 to 8 rear: rear Luster, Matte, Glossy and none.
constexpr const char* kPanelState = "[Engine]\nMode=240\n[Panel]\nMedia=16,17,18,16,17,18,16,-1\n";

TEST_F(MediaDialog, ConnectedTheCurrentSettingComesFirstWithTheRearLedsPapers) {
  StartPrinter(kPanelState);
  Open(false);
  EXPECT_EQ(dlg_->DialogState(), kMediaStateConnected);
  EXPECT_TRUE(StateControls(true, true, true, true, true));
  EXPECT_EQ(Status(), MessageText(u"StatusConnectSucceed"));
  EXPECT_NE(dlg_->Handle(), nullptr);
  const auto sets = ListTexts(kIdMsSetList);
  // The current setting is put in at index 0, so the sets of the file start at index 1 while a
  // printer is connected.
  EXPECT_EQ(sets, (std::vector<std::u16string>{MessageText(u"CurrentMediaSetting"), u"Photo standard",
                                                u"Glossy and luster", u"Matte first"}));
  EXPECT_EQ(ui::SendMessageW(Item(kIdMsSetList), ui::CB_GETCURSEL, 0, 0), 0);
  // LEDs 5 to 8 translated back: the codes 17, 18 and 16 are the papers 16,
  // 32 and 0; the LED without a paper has none.
  EXPECT_EQ(Positions(), (std::vector<std::u16string>{kLuster, kMatte, kGlossy}));
  // The fourth LED has the ID -1, whose name is empty. The group exists, so the list has one entry
  // without text; it would have no entry if the group were missing.
  EXPECT_EQ(ListTexts(kIdMsMedia4List), std::vector<std::u16string>{u""});
  EXPECT_EQ(Front(), (std::vector<std::u16string>{kLuster, kMatte, kGlossy, u"-"}));
  // The rear roll refuses Matte, and the papers after it move up: Luster, Matte, Glossy becomes
  // Luster, Glossy, and the two labels left over show "-".
  EXPECT_EQ(Rear(), (std::vector<std::u16string>{kLuster, kGlossy, u"-", u"-"}));
  // The window's icons: the bundle's group icon 128.
  const ui::LRESULT icon = ui::SendMessageW(dlg_->m_hWnd, ui::WM_GETICON, ui::ICON_BIG, 0);
  EXPECT_NE(icon, 0);
  EXPECT_EQ(ui::SendMessageW(dlg_->m_hWnd, ui::WM_GETICON, ui::ICON_SMALL, 0), icon);
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(MediaDialog, ThePositionFourListChangesOnlyThePreviews) {
  StartPrinter(kPanelState);
  Open(false);
  const std::string before = Leds();
  Choose(kIdMsSetList, 1);  // Photo standard: Glossy, Luster, Matte, then one of four
  EXPECT_EQ(Positions(), (std::vector<std::u16string>{kGlossy, kLuster, kMatte}));
  // The first entry is Glossy premium (48), which has the same name as Glossy (0). It is selected
  // by default.
  EXPECT_EQ(ListTexts(kIdMsMedia4List), (std::vector<std::u16string>{kGlossy, kGlossy, kLuster, kMatte}));
  EXPECT_EQ(Rear(), (std::vector<std::u16string>{kGlossy, kLuster, u"-", u"-"}));
  Choose(kIdMsMedia4List, 2);  // Luster: the rear source takes it too
  EXPECT_EQ(Front(), (std::vector<std::u16string>{kGlossy, kLuster, kMatte, kLuster}));
  // Luster is now a candidate twice and is kept twice, so duplicates are not merged.
  EXPECT_EQ(Rear(), (std::vector<std::u16string>{kGlossy, kLuster, kLuster, u"-"}));
  // Leds() waits its full time here, so a write caused by the choice would be seen.
  EXPECT_EQ(Leds(), before);
  EXPECT_EQ(dlg_->DialogState(), kMediaStateConnected);
}

TEST_F(MediaDialog, ApplyWritesTheAcceptedPapersOfEachSourceAndFillsUpWithNone) {
  StartPrinter(kPanelState);
  Open(false);
  Choose(kIdMsSetList, 1);  // roll 0 takes all four candidates, roll 1 only the first two
  EXPECT_EQ(Front(), (std::vector<std::u16string>{kGlossy, kLuster, kMatte, kGlossy}));
  EXPECT_EQ(Rear(), (std::vector<std::u16string>{kGlossy, kLuster, u"-", u"-"}));
  // The busy state disables Apply while it has the focus. The test gives it the focus first to see
  // that the dialog hands it back.
  ui::SetFocus(Item(kIdMsApply));
  Click(kIdMsApply);
  EXPECT_EQ(ui::GetFocus(), Item(kIdMsApply));  // keys still reach the dialog
  EXPECT_EQ(dlg_->DialogState(), kMediaStateConnected);
  EXPECT_EQ(Status(), MessageText(u"StatusSettingMediaSetSuccess"));
  EXPECT_TRUE(StateControls(true, true, true, true, true));
  // Codes: Glossy 16, Luster 17, Matte 18, Glossy premium 16; none is -1.
  EXPECT_EQ(Leds("16,17,18,16,16,17,-1,-1"), "16,17,18,16,16,17,-1,-1");
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(MediaDialog, AFixedFrontShowsNoFrontPapersButApplyStillWritesTheFront) {
  // Without the front roll the printer reports a fixed front, which the dialog reads while
  // connecting.
  StartPrinter(kPanelState, [](qm_emu::ControlSettings& c) { c.front_roll = false; });
  Open(false);
  ASSERT_EQ(dlg_->DialogState(), kMediaStateConnected);
  EXPECT_TRUE(dlg_->FrontFixed());
  Choose(kIdMsSetList, 3);  // Matte first: Matte, Glossy, Luster, Glossy premium
  EXPECT_EQ(Front(), (std::vector<std::u16string>{u"-", u"-", u"-", u"-"}));
  EXPECT_EQ(Rear(), (std::vector<std::u16string>{kGlossy, kLuster, u"-", u"-"}));
  Click(kIdMsApply);
  EXPECT_EQ(Status(), MessageText(u"StatusSettingMediaSetSuccess"));
  // The fixed front blanks the preview only; ApplyMediaSet does not look at it. Papers 32, 0, 16
  // and 48 become the front codes 18, 16, 17 and 16, and the rear roll takes just 0 and 16.
  EXPECT_EQ(Leds("18,16,17,16,16,17,-1,-1"), "18,16,17,16,16,17,-1,-1");
}

TEST_F(MediaDialog, APrinterOutOfTheUpdateModeIsNotConnected) {
  // Differs from kPanelState in the mode alone: 242 instead of 240, a state that ConnectPrinter
  // refuses.
  StartPrinter("[Engine]\nMode=242\n[Panel]\nMedia=16,17,18,16,17,18,16,-1\n");
  Open(false);
  EXPECT_EQ(dlg_->DialogState(), kMediaStateNotConnected);
  // The printer list stays enabled so that another printer can be tried.
  EXPECT_TRUE(StateControls(true, false, false, false, true));
  EXPECT_EQ(Status(), MessageText(u"StatusConnectFailed"));
  // Set by ConnectPrinter for the refused state. It is merely recorded, and no box comes up.
  EXPECT_EQ(CBUError::Instance().TakeLastError(), -1301);
  EXPECT_EQ(dlg_->Handle(), nullptr);
  EXPECT_EQ(dlg_->CurrentSetID(), -1);
  EXPECT_EQ(ListTexts(kIdMsSetList),
            (std::vector<std::u16string>{u"Photo standard", u"Glossy and luster", u"Matte first"}));
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(MediaDialog, APrinterLostBeforeApplyFailsAndChangesNoLed) {
  StartPrinter(kPanelState);
  Open(false);
  const std::string before = Leds();
  ASSERT_EQ(before, "16,17,18,16,17,18,16,-1");
  Choose(kIdMsSetList, 1);
  // The printer goes after the connection, so the dialog still holds its handle and counts as
  // connected. The failure shows when the first LED is written.
  ASSERT_TRUE(qm_emu::EmulatorControl::ForPrinter(zel::test::kInstalledPrinterName).SetLost(true));
  ui::SetFocus(Item(kIdMsApply));
  Click(kIdMsApply);
  // Apply stays disabled after the failure, so the focus cannot go back to it and moves to Close.
  EXPECT_EQ(ui::GetFocus(), Item(kIdMsClose));  // the one control left
  EXPECT_EQ(dlg_->DialogState(), kMediaStateApplyFailed);
  EXPECT_EQ(Status(), MessageText(u"StatusSettingMediaSetFailed"));
  EXPECT_TRUE(StateControls(false, false, false, false, true));
  EXPECT_EQ(Leds(), before);
}

TEST_F(MediaDialog, AnEmptyLedReplyFailsTheConnectionAndLeavesOnlyTheFilesSets) {
  StartPrinter(kPanelState);  // the queue the printer list shows
  // The status 0xF0 passes the state check, which leaves the empty LED reply as the reason for the
  // failure.
  ScriptPrinter(0xF0, 1, {});
  Open(true);
  EXPECT_EQ(dlg_->DialogState(), kMediaStateNotConnected);
  EXPECT_EQ(Status(), MessageText(u"StatusConnectFailed"));
  EXPECT_EQ(ListTexts(kIdMsSetList),
            (std::vector<std::u16string>{u"Photo standard", u"Glossy and luster", u"Matte first"}));
  // The order of the requests is part of the test: the LEDs are asked for last, and nothing
  // follows once that fails.
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{0x2000B, 0x4003E, 0x4003F}));
  ASSERT_EQ(mc_.Sent()[2].bytes, Ints({1}));  // the rear source
  // The dialog is still open here, so it is ConnectPrinter and not the destructor that has given
  // the handle back.
  EXPECT_EQ(FakeDriver::Deleted(), std::vector<IMachineCtrlIF*>{&mc_});
  EXPECT_EQ(dlg_->Handle(), nullptr);
}

TEST_F(MediaDialog, AShortLedReplyFillsTheCurrentSettingWithNone) {
  StartPrinter(kPanelState);
  // 0xF1 is the other state that allows a connection. The two codes stand for Matte (32) and
  // Luster (16), and positions 3 and 4 are filled up with -1.
  ScriptPrinter(0xF1, 1, {18, 17});
  Open(true);
  ASSERT_EQ(dlg_->DialogState(), kMediaStateConnected);
  const CMediaSet::Set& current = dlg_->Media().FindSet(dlg_->CurrentSetID());
  ASSERT_EQ(current.groups.size(), 4u);
  std::vector<std::int32_t> ids;
  for (const auto& g : current.groups) ids.push_back(g.media.at(0));
  EXPECT_EQ(ids, (std::vector<std::int32_t>{32, 16, -1, -1}));
  // The third text is empty, not "-": the position exists with the ID -1. A dash would mean that
  // the set has no such position.
  EXPECT_EQ(Positions(), (std::vector<std::u16string>{kMatte, kLuster, u""}));
  EXPECT_EQ(Rear(), (std::vector<std::u16string>{kLuster, u"-", u"-", u"-"}));
}

TEST_F(MediaDialog, AnotherPrinterSelectionDiscardsTheHandleAndTheCurrentSetting) {
  StartPrinter(kPanelState);
  ScriptPrinter(0xF0, 1, {17, 17, 17, 17});
  Open(true);
  ASSERT_EQ(dlg_->DialogState(), kMediaStateConnected);
  // Kept to show that the set itself is removed from the paper sets and not just from the list:
  // FindSet throws an int for an unknown ID.
  const std::int32_t first = dlg_->CurrentSetID();
  mc_.Always(0x4003F, LedReply({}));
  // Entry 0 is already selected. Choosing it again connects anew all the same, as the dialog does
  // not compare the choice with the earlier one.
  Choose(kIdMsPrinterList, 0);
  EXPECT_EQ(dlg_->DialogState(), kMediaStateNotConnected);
  EXPECT_EQ(FakeDriver::Deleted().size(), 2u);  // the first handle, then the failed one
  EXPECT_THROW(dlg_->Media().FindSet(first), int);
  EXPECT_EQ(ListTexts(kIdMsSetList).size(), 3u);
  EXPECT_EQ(ui::GetFocus(), Item(kIdMsPrinterList));
}

TEST_F(MediaDialog, ASetThatBreaksTheContentRulesShowsNoneAndWritesNothing) {
  // Set 0 lacks position 3 (group 2); there is no roll 1.
  const fs::path folder = root_.path() / "broken-sets";
  zel::test::WriteFile(folder / kMediaSetFile,
                       "<t><media_set id=\"0\"><set_name><_en>Gap</_en></set_name>"
                       "<media_group id=\"0\"><media_id>0</media_id></media_group>"
                       "<media_group id=\"1\"><media_id>16</media_id></media_group>"
                       "<media_group id=\"3\"><media_id>32</media_id></media_group></media_set>"
                       "<media_set id=\"4\"><set_name><_en>No groups</_en></set_name></media_set>"
                       "<roll id=\"0\"><media_id>0</media_id><media_id>16</media_id><media_id>32</media_id></roll>"
                       "</t>");
  StartPrinter(kPanelState);
  ScriptPrinter(0xF0, 1, {16, 16, 16, 16});
  // Writes would be accepted, so the failure further down comes from the set and not from the
  // printer.
  mc_.Always(0x40040, Reply(0, {}));
  Open(true, folder);
  ASSERT_EQ(dlg_->DialogState(), kMediaStateConnected);
  // Index 0 is the current setting, so this is the set "Gap".
  Choose(kIdMsSetList, 1);
  EXPECT_EQ(Positions(), (std::vector<std::u16string>{kGlossy, kLuster, u"-"}));
  // The candidates are 0, 16, -1 and 32. The -1 is in no roll, so Matte moves up to the third
  // label although it belongs to position 4.
  EXPECT_EQ(Front(), (std::vector<std::u16string>{kGlossy, kLuster, kMatte, u"-"}));
  // Asking for the missing roll 1 throws, which the dialog treats as a source that takes no paper.
  EXPECT_EQ(Rear(), (std::vector<std::u16string>{u"-", u"-", u"-", u"-"}));
  // A set without any group shows none everywhere.
  Choose(kIdMsSetList, 2);
  EXPECT_EQ(Positions(), (std::vector<std::u16string>{u"-", u"-", u"-"}));
  EXPECT_TRUE(ListTexts(kIdMsMedia4List).empty());
  EXPECT_EQ(Front(), (std::vector<std::u16string>{u"-", u"-", u"-", u"-"}));

  Choose(kIdMsSetList, 1);
  const std::size_t sent = mc_.Sent().size();
  Click(kIdMsApply);
  // The missing position is noticed before the first LED is written, so not even the front gets
  // its papers.
  EXPECT_EQ(mc_.Sent().size(), sent);
  EXPECT_EQ(Status(), MessageText(u"StatusSettingMediaSetFailed"));
  EXPECT_EQ(dlg_->DialogState(), kMediaStateApplyFailed);
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(MediaDialog, ApplySendsOneRecordPerLedAndNoneForTheRearPositionsItsRollRefuses) {
  StartPrinter(kPanelState);
  ScriptPrinter(0xF0, 1, {16, 16, 16, 16});
  Open(true);
  Choose(kIdMsSetList, 1);
  // The requests of the connection come first and are subtracted, leaving the 8 writes: 2 sources
  // with 4 LEDs each.
  const std::size_t before = mc_.Sent().size();
  Click(kIdMsApply);
  ASSERT_EQ(dlg_->DialogState(), kMediaStateConnected);
  const auto sent = mc_.Sent();
  ASSERT_EQ(sent.size() - before, 8u);
  // {source, LED index, code, type}: rear LEDs 3 and 4 get code and type -1.
  struct Led {
    std::int32_t source;
    std::uint16_t index;
    std::int32_t code, type;
  };
  // Glossy and Glossy premium share the code 16 and differ in the type, 1 and 2. That is why the
  // fourth front LED has type 2.
  const Led expected[] = {{0, 0, 16, 1}, {0, 1, 17, 1}, {0, 2, 18, 1}, {0, 3, 16, 2},
                          {1, 0, 16, 1}, {1, 1, 17, 1}, {1, 2, -1, -1}, {1, 3, -1, -1}};
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const SentRequest& s = sent[before + i];
    EXPECT_EQ(s.code, 0x40040u);
    EXPECT_EQ(s.tag, 1000038u);
    ASSERT_EQ(s.bytes.size(), 16u);
    Led got{};
    // Taken apart field by field at the offsets 0, 4, 8 and 12. Bytes 6 and 7 behind the 16-bit
    // index are not checked.
    std::memcpy(&got.source, s.bytes.data(), 4);
    std::memcpy(&got.index, s.bytes.data() + 4, 2);
    std::memcpy(&got.code, s.bytes.data() + 8, 4);
    std::memcpy(&got.type, s.bytes.data() + 12, 4);
    EXPECT_EQ(got.source, expected[i].source);
    EXPECT_EQ(got.index, expected[i].index);
    EXPECT_EQ(got.code, expected[i].code);
    EXPECT_EQ(got.type, expected[i].type);
  }
}

TEST_F(MediaDialog, AFailedFrontWriteLeavesTheRearUnwritten) {
  StartPrinter(kPanelState);
  ScriptPrinter(0xF0, 1, {16, 16, 16, 16});
  Open(true);
  // One LED is written and the second one fails. The count of 2 below shows that writing stops
  // there: neither the other front LEDs nor the rear source are tried.
  mc_.Queue(0x40040, Reply(0, {}));
  mc_.Queue(0x40040, Failure(-9004));
  const std::size_t before = mc_.Sent().size();
  Click(kIdMsApply);
  EXPECT_EQ(mc_.Sent().size() - before, 2u);
  EXPECT_EQ(dlg_->DialogState(), kMediaStateApplyFailed);
  EXPECT_EQ(Status(), MessageText(u"StatusSettingMediaSetFailed"));
}

// The busy box of the connection: the clock moved by hand inside the status
// request, below, at and above its 0.8 s.
TEST_F(MediaDialog, TheBusyBoxShowsOnlyOnceTheConnectionOutlastsItsDelay) {
  StartPrinter(kPanelState);
  const std::u16string title = MessageText(u"MessageDialogTitle");
  // Each tick is 100 ms, so the cases are 0.7, 0.8 and 0.9 s. The middle one pins down that the
  // box appears when the delay is reached exactly.
  for (const auto& [ticks, shown] : {std::pair{7, false}, {8, true}, {9, true}}) {
    SCOPED_TRACE(ticks);
    ScriptPrinter(0xF0, 1, {16, 17, 18, -1});
    std::atomic<bool> first{true};
    std::atomic<bool> seen{false};
    mc_.OnRequest([&, ticks = ticks, shown = shown] {
      // The callback runs for every request, but the clock is to be moved in the first one alone,
      // the status request.
      if (!first.exchange(false)) return;
      for (int i = 0; i < ticks; ++i) {
        // The real pauses around each step give the code that waits on the clock time to notice
        // it. Without them the steps could run together.
        std::this_thread::sleep_for(30ms);
        clock_->Advance(100);
        std::this_thread::sleep_for(60ms);
      }
      auto up = [&] {
        const ui::HWND box = ui::FindWindowW(nullptr, title.c_str());
        return box && ui::IsWindowVisible(box);
      };
      // An expected box is polled for up to 2 s. An unexpected one gets the full 300 ms to appear
      // before the single look that decides.
      seen = shown ? zel::test::WaitFor(up, 2s) : (std::this_thread::sleep_for(300ms), up());
      // From here the clock runs by itself, so that the rest of the connection and the closing of
      // the box can finish.
      ticker_.Run(true);
    });
    // Open() is not used, because it runs the clock during Create and the 0.8 s would pass
    // whatever the tick count.
    negotiator_ = std::make_unique<TestNegotiator>();
    negotiator_->BindFakes();
    dlg_ = std::make_unique<CMediaSetupDlg>(
        negotiator_.get(), std::make_unique<CMediaSet>(root_.InstallFolder() / "Controller",
                                                       zel::uikit::CLocale(u"en", u"US", u"")));
    ASSERT_TRUE(dlg_->Create(kMediaSetupTemplate, nullptr));
    ticker_.Run(false);
    EXPECT_EQ(seen.load(), shown);
    EXPECT_EQ(dlg_->DialogState(), kMediaStateConnected);
    EXPECT_FALSE(dlg_->BusyMessageExists());
    EXPECT_EQ(ui::FindWindowW(nullptr, title.c_str()), nullptr);
    // The callback refers to variables of this loop pass, so it must be gone before they are.
    mc_.OnRequest({});
    dlg_->DestroyWindow();
    dlg_.reset();
  }
}

TEST_F(MediaDialog, TheBusyBoxShowsWhileASlowPrinterAnswersAndGoesInStateZero) {
  // Two replies take 1.4 s together, which is past the 0.8 s delay of the box.
  StartPrinter(kPanelState, [](qm_emu::ControlSettings& c) { c.reply_delay_ms = 700; });
  const std::u16string title = MessageText(u"MessageDialogTitle");
  std::atomic<bool> stop{false}, seen{false};
  // Create blocks this thread until the connection is done, so a second thread has to look for the
  // box.
  std::thread watch([&] {
    while (!stop) {
      const ui::HWND box = ui::FindWindowW(nullptr, title.c_str());
      if (box && ui::IsWindowVisible(box) && Text(ui::GetDlgItem(box, 1040)) == MessageText(u"WaitForAMoment"))
        seen = true;
      std::this_thread::sleep_for(10ms);
    }
  });
  // The clock at the pace of real time: the replies take 0.7 s each.
  Ticker real(clock_, 100ms);
  real.Run(true);
  negotiator_ = std::make_unique<TestNegotiator>();
  ASSERT_TRUE(negotiator_->InitializeFrom(root_.InstallFolder() / "Controller" / kMechDriverFile));
  dlg_ = std::make_unique<CMediaSetupDlg>(
      negotiator_.get(),
      std::make_unique<CMediaSet>(root_.InstallFolder() / "Controller", zel::uikit::CLocale(u"en", u"US", u"")));
  const bool created = dlg_->Create(kMediaSetupTemplate, nullptr);
  stop = true;
  // Joined before the assertion, which leaves the test on failure: destroying a thread that is
  // still joinable ends the whole process.
  watch.join();
  ASSERT_TRUE(created);
  EXPECT_TRUE(seen.load());
  EXPECT_EQ(dlg_->DialogState(), kMediaStateConnected);
  EXPECT_FALSE(dlg_->BusyMessageExists());
  EXPECT_EQ(ui::FindWindowW(nullptr, title.c_str()), nullptr);
  // The clock still runs here, since closing a busy box needs it.
  dlg_->DestroyWindow();
  dlg_.reset();
  real.Run(false);
}

TEST_F(MediaDialog, AnUnreadablePaperSetFileEndsTheDialogWithCancel) {
  const fs::path folder = root_.path() / "unreadable";
  // The XML breaks off after two opening tags, so the sets count as not loaded.
  zel::test::WriteFile(folder / kMediaSetFile, "<t><media_set>");
  StartPrinter(kPanelState);
  negotiator_ = std::make_unique<TestNegotiator>();
  negotiator_->BindFakes();
  CMediaSetupDlg dlg(negotiator_.get(),
                     std::make_unique<CMediaSet>(folder, zel::uikit::CLocale(u"en", u"US", u"")));
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  // OnInitDialog gives up before it fills the printer list, so no request goes out. It has not
  // entered the busy state either, which is why the clock can stand still.
  EXPECT_TRUE(mc_.Sent().empty());
}

TEST_F(MediaDialog, CloseEndsTheDialogEnterAndEscapeDoNot) {
  StartPrinter(kPanelState);
  ScriptPrinter(0xF0, 1, {16, 17, 18, 16});
  Open(true);
  // These are the commands a dialog gets for Enter and Escape.
  for (ui::WPARAM id : {ui::WPARAM(ui::IDOK), ui::WPARAM(ui::IDCANCEL)}) {
    ui::SendMessageW(dlg_->m_hWnd, ui::WM_COMMAND, id, 0);
    EXPECT_TRUE(ui::IsWindow(dlg_->m_hWnd));
  }
  EXPECT_NE(dlg_->Handle(), nullptr);
  dlg_->DestroyWindow();
  dlg_.reset();
  EXPECT_EQ(FakeDriver::Deleted(), std::vector<IMachineCtrlIF*>{&mc_});  // the dialog's end deletes the handle

  // Possible because the first dialog is gone; it held a plain pointer to the old negotiator.
  negotiator_ = std::make_unique<TestNegotiator>();
  negotiator_->BindFakes();
  CMediaSetupDlg modal(negotiator_.get(), std::make_unique<CMediaSet>(root_.InstallFolder() / "Controller",
                                                                      zel::uikit::CLocale(u"en", u"US", u"")));
  // The hook presses Close when the dialog is activated, as DoModal would not return otherwise.
  script_.close_main = true;
  ticker_.Run(true);
  EXPECT_EQ(modal.DoModal(), ui::IDOK);
  ticker_.Run(false);
}

TEST_F(MediaDialog, TheAccessCodeDialogOfTheBundleTakesTheStartUpCode) {
  // The hook types this in and presses OK when the dialog comes up.
  script_.codes = {u"8436"};
  CPasswordDlg ok(kAccessStartUp, nullptr, kMediaSelectorPassword);
  EXPECT_EQ(ok.DoModal(), ui::IDOK);
  EXPECT_TRUE(script_.boxes.empty());

  // Created modeless, so the test can call the OK handler directly and look at the dialog after
  // each wrong entry.
  CPasswordDlg dlg(kAccessStartUp, nullptr, kMediaSelectorPassword);
  ASSERT_TRUE(dlg.Create(kMediaSelectorPassword.id, nullptr));
  EXPECT_EQ(Text(dlg.m_hWnd), u"Access code");
  const ui::HWND edit = ui::GetDlgItem(dlg.m_hWnd, kMediaSelectorPassword.edit);
  // An error from before must not get into the mismatch box: the loop checks that no "Error Code"
  // is shown.
  CBUError::Instance().SetError(-1204);
  for (const char16_t* wrong : {u"8437", u"2947", u""}) {
    SCOPED_TRACE(zel::ToUtf8(wrong));
    // Emptied on each pass, so that the size check proves exactly one box per wrong entry.
    script_.boxes.clear();
    ui::SetDlgItemTextW(dlg.m_hWnd, kMediaSelectorPassword.edit, wrong);
    dlg.OnBnClickedOk();
    ASSERT_EQ(script_.boxes.size(), 1u);
    EXPECT_NE(script_.boxes[0].find(MessageText(u"ErrorPasswordMismatch")), std::u16string::npos);
    EXPECT_EQ(script_.boxes[0].find(u"Error Code"), std::u16string::npos);
    EXPECT_TRUE(Text(edit).empty());
    EXPECT_EQ(ui::GetFocus(), edit);
  }
  dlg.DestroyWindow();
  // The one scripted code is used up, so the hook presses Cancel.
  CPasswordDlg cancel(kAccessStartUp, nullptr, kMediaSelectorPassword);
  EXPECT_EQ(cancel.DoModal(), ui::IDCANCEL);
}

TEST_F(MediaDialog, AnErrorBoxDispatchesTheQueuedMessagesFirstAndTakesThePanelCaption) {
  CPasswordDlg dlg(kAccessStartUp, nullptr, kMediaSelectorPassword);
  ASSERT_TRUE(dlg.Create(kMediaSelectorPassword.id, nullptr));
  // A queued message for the dialog: a text change, seen before the box.
  static const char16_t kQueued[] = u"queued";
  ui::PostMessageW(ui::GetDlgItem(dlg.m_hWnd, kMediaSelectorPassword.edit), ui::WM_SETTEXT, 0,
                   reinterpret_cast<ui::LPARAM>(kQueued));
  std::u16string edit_when_box;
  const ui::HWND edit = ui::GetDlgItem(dlg.m_hWnd, kMediaSelectorPassword.edit);
  std::u16string caption;
  script_.on_box = [&](ui::HWND box) {
    // Read while the box is being activated: the new text at that moment proves that the queue was
    // emptied before the box, not by it.
    edit_when_box = Text(edit);
    caption = Text(box);
  };
  CBUMessage::Instance().Error(u"ErrorInitializingProcess", false);
  // The callback refers to local variables, so it is removed before they go out of scope.
  script_.on_box = nullptr;
  EXPECT_EQ(caption, u"NORVO QM-8200 Media Selector");
  EXPECT_EQ(edit_when_box, u"queued");
  ASSERT_EQ(script_.boxes.size(), 1u);
  EXPECT_NE(script_.boxes[0].find(MessageText(u"ErrorInitializingProcess")), std::u16string::npos);
  EXPECT_EQ(CBUMessage::Instance().ErrorText(u"StatusNothing", false), MessageText(u"StatusNothing"));
  dlg.DestroyWindow();
}

}  // namespace
