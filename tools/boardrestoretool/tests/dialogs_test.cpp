// The windows headless: the access-code dialog answered through its
// controls, the main dialog's connection to printers in and out of the
// firmware update mode, its control states and its progress query.
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <memory>
#include <string>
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
#include "platform/ui/window/window.h"
#include "testsupport/installed_printer.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"
#include "tools/boardrestoretool/window/board_utility_dlg.h"
#include "tools/boardrestoretool/window/service_dialogs.h"
#include "tools/servicetools/error/bu_error.h"
#include "tools/servicetools/message/bu_message.h"
#include "tools/servicetools/password/access_codes.h"
#include "tools/servicetools/password/password_dlg.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;

std::u16string Text(ui::HWND h) {
  char16_t buf[1024] = {};
  ui::GetWindowTextW(h, buf, 1024);
  return buf;
}

// Every text of a window's children.
std::u16string ChildTexts(ui::HWND h) {
  std::u16string all;
  for (ui::HWND c = ui::GetWindow(h, ui::GW_CHILD); c; c = ui::GetWindow(c, ui::GW_HWNDNEXT)) all += Text(c) + u"\n";
  return all;
}

// What happens to windows as they are activated: the message boxes seen
// (their texts) are answered with OK; the access-code dialog gets the next
// code of the script typed in and OK pressed.
struct Script {
  std::vector<std::u16string> codes;
  std::size_t next = 0;
  std::vector<std::u16string> boxes;
  std::vector<std::u16string> edit_when_shown;
  int closing_dialogs = 0;
};
Script* g_script = nullptr;
ui::HHOOK g_hook = nullptr;

ui::LRESULT ActivationHook(int code, ui::WPARAM w, ui::LPARAM l) {
  if (code == ui::HCBT_ACTIVATE && g_script) {
    const auto h = reinterpret_cast<ui::HWND>(w);
    if (Text(h) == u"Access code") {
      g_script->edit_when_shown.push_back(Text(ui::GetDlgItem(h, kIdPasswordEdit)));
      if (g_script->next < g_script->codes.size()) {
        ui::SetDlgItemTextW(h, kIdPasswordEdit, g_script->codes[g_script->next++].c_str());
        ui::PostMessageW(h, ui::WM_COMMAND, kIdPasswordOk, 0);
      } else {
        ui::PostMessageW(h, ui::WM_COMMAND, kIdPasswordCancel, 0);
      }
    } else if (ui::GetDlgItem(h, 1031) && ui::GetDlgItem(h, 1030) && !ui::GetDlgItem(h, 1032)) {
      ++g_script->closing_dialogs;  // the closing instructions
      ui::PostMessageW(h, ui::WM_COMMAND, 1030, 0);
    } else if (ui::GetDlgItem(h, ui::IDOK)) {  // a message box
      g_script->boxes.push_back(ChildTexts(h));
      ui::PostMessageW(h, ui::WM_COMMAND, ui::IDOK, 0);
    }
  }
  return ui::CallNextHookEx(g_hook, code, w, l);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::HINSTANCE res = ui::LoadResourceModule(zel::test::BinDir() / "BoardRestoreTool.res");
    ASSERT_NE(res, nullptr);
    ui::SetResourceInstance(res);
    ASSERT_TRUE(zel::uikit::XmlResAccessor::GetInstance(0)->Load(
        (zel::test::SourceDir() / "data" / "Controller" / "BoardRestoreTool").u16string(), u"ZELRUConfig",
        zel::uikit::CLocale(u"en", u"US", u"")));
    g_script = &script_;
    g_hook = ui::SetWindowsHookExW(ui::WH_CBT, ActivationHook, nullptr, ui::GetCurrentThreadId());
    CBUError& e = CBUError::Instance();
    e.TakeFirstError();
    e.TakeLastError();
    e.TakeErrorData();
    e.TakeErrorString();
  }
  void TearDown() override {
    ui::UnhookWindowsHookEx(g_hook);
    g_script = nullptr;
  }
  zel::test::StagedRoot root_;
  Script script_;
};

TEST_F(Windows, TheStartUpCodeEndsTheAccessDialogWithOK) {
  script_.codes = {u"8436"};
  CPasswordDlg dlg(kAccessStartUp, nullptr);
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(Windows, AWrongCodeShowsTheMismatchWithoutDetailsAndEmptiesTheEdit) {
  CBUError::Instance().SetError(-1204);  // details are not shown even when the record holds some
  CPasswordDlg dlg(kAccessStartUp, nullptr);
  ASSERT_TRUE(dlg.Create(kPasswordTemplate, nullptr));
  const ui::HWND edit = ui::GetDlgItem(dlg.m_hWnd, kIdPasswordEdit);
  for (const char16_t* wrong : {u"8437", u"283914", u"2947", u""}) {
    SCOPED_TRACE(zel::ToUtf8(wrong));
    script_.boxes.clear();
    ui::SetDlgItemTextW(dlg.m_hWnd, kIdPasswordEdit, wrong);
    dlg.OnBnClickedOk();
    ASSERT_EQ(script_.boxes.size(), 1u);
    EXPECT_NE(script_.boxes[0].find(MessageText(u"ErrorPasswordMismatch")), std::u16string::npos)
        << zel::ToUtf8(script_.boxes[0]);
    EXPECT_EQ(script_.boxes[0].find(u"Error Code"), std::u16string::npos);
    EXPECT_TRUE(Text(edit).empty());
    EXPECT_EQ(ui::GetFocus(), edit);
    EXPECT_TRUE(ui::IsWindow(dlg.m_hWnd));
  }
  script_.boxes.clear();
  ui::SetDlgItemTextW(dlg.m_hWnd, kIdPasswordEdit, u"8436");
  dlg.OnBnClickedOk();
  EXPECT_TRUE(script_.boxes.empty());
  dlg.DestroyWindow();
}

TEST_F(Windows, CancelEndsTheAccessDialogWithCancel) {
  CPasswordDlg dlg(kAccessCounterClear, nullptr);
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
}

class TestNegotiator : public CMCNegotiator {
 public:
  using CMCNegotiator::InitializeFrom;
};

class MainWindow : public Windows {
 protected:
  void StartPrinter(int mode) {
    const auto control = qm_emu::EmulatorControl::ForPrinter(zel::test::kInstalledPrinterName);
    fs::create_directories(control.Folder());
    std::ofstream(control.Folder() / qm_emu::kStateFile) << "[Engine]\nMode=" << mode << "\n";
    printer_ = zel::test::StartInstalledPrinter();
    negotiator_ = std::make_unique<TestNegotiator>();
    negotiator_->SetToolFolder(root_.InstallFolder() / "Controller");
    ASSERT_TRUE(negotiator_->InitializeFrom(root_.InstallFolder() / "Controller" / kMechDriverFile));
    dlg_ = std::make_unique<CBoardUtilityDlg>(negotiator_.get());
    ASSERT_TRUE(dlg_->Create(kMainTemplate, nullptr));
  }
  void TearDown() override {
    if (dlg_) dlg_->DestroyWindow();
    dlg_.reset();
    negotiator_.reset();
    Windows::TearDown();
  }
  bool Enabled(int id) { return ui::IsWindowEnabled(ui::GetDlgItem(dlg_->m_hWnd, id)) != 0; }
  std::u16string Status() { return Text(ui::GetDlgItem(dlg_->m_hWnd, 1010)); }

  std::unique_ptr<zel::test::PrinterEmulator> printer_;
  std::unique_ptr<TestNegotiator> negotiator_;
  std::unique_ptr<CBoardUtilityDlg> dlg_;
};

TEST_F(MainWindow, APrinterInTheUpdateModeIsConnected) {
  StartPrinter(0xF0);
  EXPECT_EQ(dlg_->ControlState(), kStateConnected);
  EXPECT_EQ(Status(), MessageText(u"StatusConnectSucceed"));
  EXPECT_NE(dlg_->Handle(), nullptr);
  EXPECT_EQ(ui::GetFocus(), ui::GetDlgItem(dlg_->m_hWnd, kIdPrinterList));
  EXPECT_EQ(ui::SendMessageW(dlg_->m_hWnd, kMsgProgressQuery, 7, 9), 0x101);
  // The window's icons: the bundle's group icon 128.
  const ui::LRESULT icon = ui::SendMessageW(dlg_->m_hWnd, ui::WM_GETICON, ui::ICON_BIG, 0);
  EXPECT_NE(icon, 0);
  EXPECT_EQ(ui::SendMessageW(dlg_->m_hWnd, ui::WM_GETICON, ui::ICON_SMALL, 0), icon);
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(MainWindow, APrinterOutOfTheUpdateModeIsNotConnectedAndNoBoxShows) {
  StartPrinter(0xF2);
  EXPECT_EQ(dlg_->ControlState(), kStateNoPrinter);
  EXPECT_EQ(Status(), MessageText(u"StatusConnectFailed"));
  EXPECT_EQ(dlg_->Handle(), nullptr);
  EXPECT_EQ(CBUError::Instance().TakeLastError(), -1301);
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(MainWindow, EachControlStateEnablesItsControls) {
  StartPrinter(0xF0);
  const int operations[] = {1003, 1005, 1007, 1035};
  const struct {
    int state;
    bool list, ops, info, close;
  } rows[] = {{kStateNoPrinter, true, false, false, true},
              {kStateConnected, true, true, true, true},
              {kStateBusy, false, false, false, false},
              {kStateCompleted, false, false, true, true},
              {kStateFailed, false, false, false, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.state);
    dlg_->SetControlState(r.state, kNoFocus);
    EXPECT_EQ(Enabled(kIdPrinterList), r.list);
    for (int id : operations) EXPECT_EQ(Enabled(id), r.ops) << id;
    EXPECT_EQ(Enabled(1009), r.info);
    EXPECT_EQ(Enabled(kIdClose), r.close);
    EXPECT_TRUE(Enabled(1014));
  }
  // The focus leaves a control that becomes disabled for the next enabled
  // tab stop, else the help button; a given control takes it.
  dlg_->SetControlState(kStateConnected, 1003);
  EXPECT_EQ(ui::GetFocus(), ui::GetDlgItem(dlg_->m_hWnd, 1003));
  dlg_->SetControlState(kStateCompleted, kNoFocus);
  EXPECT_EQ(ui::GetFocus(), ui::GetDlgItem(dlg_->m_hWnd, 1009));
  dlg_->SetControlState(kStateFailed, kNoFocus);
  const ui::HWND focus = ui::GetFocus();
  EXPECT_TRUE(focus == ui::GetDlgItem(dlg_->m_hWnd, 1014) || focus == ui::GetDlgItem(dlg_->m_hWnd, kIdClose));
  dlg_->SetControlState(kStateConnected, kIdClose);
  EXPECT_EQ(ui::GetFocus(), ui::GetDlgItem(dlg_->m_hWnd, kIdClose));
}

TEST_F(MainWindow, CloseShowsTheInstructionsOnlyAfterACompletedOperation) {
  StartPrinter(0xF0);
  dlg_->OnBnClickedBtnClose();
  EXPECT_EQ(script_.closing_dialogs, 0);
  dlg_->DestroyWindow();
  dlg_ = std::make_unique<CBoardUtilityDlg>(negotiator_.get());
  ASSERT_TRUE(dlg_->Create(kMainTemplate, nullptr));
  dlg_->SetDone();
  dlg_->OnBnClickedBtnClose();
  EXPECT_EQ(script_.closing_dialogs, 1);
}

// Dispatches this thread's messages for a while of real time (the dialog's
// timers run on the steady clock here).
void PumpFor(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    ui::PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST_F(MainWindow, TheCounterDialogShowsTheCountersAndCancelReturnsToConnected) {
  StartPrinter(0xF0);
  ASSERT_EQ(dlg_->ControlState(), kStateConnected);
  ASSERT_TRUE(negotiator_->SetCounter(dlg_->Handle(), 14, 777));
  auto* counters = new CClearCounterDlg(dlg_.get());
  ASSERT_TRUE(counters->Create(kClearCounterTemplate, dlg_.get()));
  const ui::HWND h = counters->m_hWnd;
  EXPECT_EQ(dlg_->ControlState(), kStateBusy);
  // The counters are read at the dialog's first timer; their values come
  // last, with the controls enabled.
  EXPECT_TRUE(zel::test::WaitFor([&] {
    ui::PumpUntilIdle();
    return Text(ui::GetDlgItem(h, 1041)) == u"777";
  }, std::chrono::seconds(30), std::chrono::milliseconds(5)));
  EXPECT_EQ(Text(ui::GetDlgItem(h, 1041)), u"777");
  for (int id : {1039, 1042, 1045}) EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(h, id))) << id;
  EXPECT_FALSE(ui::IsWindowEnabled(ui::GetDlgItem(h, ui::IDOK)));
  ui::SendMessageW(h, ui::WM_COMMAND, 1042, 0);
  EXPECT_EQ(Text(ui::GetDlgItem(h, 1041)), u"0");
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(h, ui::IDOK)));
  ui::SendMessageW(h, ui::WM_COMMAND, ui::IDCANCEL, 0);
  EXPECT_FALSE(ui::IsWindow(h));
  EXPECT_EQ(dlg_->ControlState(), kStateConnected);
  std::int32_t value = 0;
  ASSERT_TRUE(negotiator_->GetCounter(&value, dlg_->Handle(), 14));
  EXPECT_EQ(value, 777) << "cancel writes nothing";
}

TEST_F(MainWindow, ACounterReadFailureLeavesOnlyCancel) {
  StartPrinter(0xF0);
  ASSERT_EQ(dlg_->ControlState(), kStateConnected);
  ASSERT_TRUE(printer_->SetLost(true));
  auto* counters = new CClearCounterDlg(dlg_.get());
  ASSERT_TRUE(counters->Create(kClearCounterTemplate, dlg_.get()));
  const ui::HWND h = counters->m_hWnd;
  PumpFor(std::chrono::milliseconds(200));
  ASSERT_TRUE(zel::test::WaitFor([&] {
    ui::PumpUntilIdle();
    return CBUError::Instance().TakeLastError() == -1204;
  }, std::chrono::seconds(60), std::chrono::milliseconds(20)));
  for (int id : {1039, 1042, 1045, static_cast<int>(ui::IDOK)}) EXPECT_FALSE(ui::IsWindowEnabled(ui::GetDlgItem(h, id))) << id;
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(h, ui::IDCANCEL)));
  ui::SendMessageW(h, ui::WM_COMMAND, ui::IDCANCEL, 0);
  EXPECT_EQ(dlg_->ControlState(), kStateConnected);
}

}  // namespace
