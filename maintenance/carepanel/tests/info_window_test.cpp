// The information window over a client library whose answers the test
// sets: a printer missing from the saved table is told once per absence
// and never over another box of the window; Enter and Escape leave the
// window open.
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "maintenance/carepanel/tests/scripted_client_fixture.h"

#include "common/module_path.h"
#include "maintenance/carepanel/info/prn_info_dlg.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/module_loader.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
namespace ui = zel::ui;
using zel::ToUtf16;
using zel::ToUtf8;

extern "C" void DoModalPrinterInfoDlg(int* user_level, CDataInterface* bridge, int kind, std::int32_t printer,
                                      int level, int select_visible, int info_visible, int maintenance_visible);

namespace {

// A message box asks for an answer: one of its children is a button. The
// "please wait" notice of the same caption has none and is no box.
bool IsBox(ui::HWND w) {
  for (ui::HWND c = ui::GetWindow(w, ui::GW_CHILD); c; c = ui::GetWindow(c, ui::GW_HWNDNEXT)) {
    char16_t cls[32] = {};
    if (ui::GetClassNameW(c, cls, 32) > 0 && std::u16string(cls) == u"Button") return true;
  }
  return false;
}

// Counts the boxes of the caption; while holding one for `hold` it first
// posts the refresh timer to the window, so that a refresh runs inside the
// box. Other windows of the caption (the wait notice) are noted, not counted.
class NestingProbe {
 public:
  NestingProbe(std::u16string caption, ui::HWND window,
               std::chrono::milliseconds hold = std::chrono::milliseconds(300))
      : caption_(std::move(caption)), window_(window), hold_(hold) {
    thread_ = std::thread([this] {
      while (!stop_) {
        const ui::HWND box = VisibleBox(nullptr);
        if (box) {
          ++count_;
          for (int i = 0; i < 3; ++i) ui::PostMessageW(window_, ui::WM_TIMER, 1, 0);
          for (auto end = std::chrono::steady_clock::now() + hold_; std::chrono::steady_clock::now() < end;) {
            VisibleBox(nullptr);  // notes the notice should it come up meanwhile
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          // A second box over this one would be a second visible box of the caption.
          if (VisibleBox(box)) ++nested_;
          ui::PostMessageW(box, ui::WM_COMMAND, static_cast<ui::WPARAM>(ui::IDOK), 0);
          for (int j = 0; j < 500 && ui::IsWindow(box); ++j) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~NestingProbe() {
    stop_ = true;
    thread_.join();
  }
  int Count() const { return count_; }
  int Nested() const { return nested_; }
  bool OtherSeen() const { return other_seen_; }

 private:
  // A visible box of the caption other than `but`, looking at every
  // window of the caption: a notice may stand above the box.
  ui::HWND VisibleBox(ui::HWND but) {
    for (ui::HWND w = ui::FindWindowExW(nullptr, nullptr, nullptr, caption_.c_str()); w;
         w = ui::FindWindowExW(nullptr, w, nullptr, caption_.c_str())) {
      if (w == but || !ui::IsWindowVisible(w)) continue;
      if (IsBox(w)) return w;
      other_seen_ = true;
    }
    return nullptr;
  }

  std::u16string caption_;
  ui::HWND window_;
  std::chrono::milliseconds hold_;
  std::atomic<bool> stop_{false}, other_seen_{false};
  std::atomic<int> count_{0}, nested_{0};
  std::thread thread_;
};

// The selection window's stand-in: key-downs of other windows go to the
// information window's relay.
class RelayingParent : public ui::CWnd {
 public:
  ui::BOOL PreTranslateMessage(ui::MSG* msg) override {
    if (info && *info && msg->message == ui::WM_KEYDOWN && !ui::IsChild(m_hWnd, msg->hwnd))
      return (*info)->RelayPreTranslateMessage(msg);
    return ui::FALSE;
  }
  carepanel::CPrnInfoDlg** info = nullptr;
};

class InfoWindow : public carepaneltest::ScriptedClientFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ScriptedClientFixture::SetUp());
    set_(0, 0, 0, 0, nullptr);  // no saved printers
    ASSERT_TRUE(parent_.CreateEx(0, u"Static", u"selection", ui::WS_POPUP, ui::RECT{0, 0, 10, 10}, nullptr, 0));
  }
  void TearDown() override {
    if (dlg_ && ui::IsWindow(dlg_->m_hWnd)) dlg_->DestroyWindow();
    parent_.DestroyWindow();
    ScriptedClientFixture::TearDown();
  }
  RelayingParent parent_;
  carepanel::CPrnInfoDlg* dlg_ = nullptr;
  int level_ = 1;
};

TEST_F(InfoWindow, AMissingPrinterIsToldOncePerAbsenceAndNeverOverAnotherBox) {
  NestingProbe boxes(bridge_->GetCommonString(u"AppTitle"), nullptr);
  dlg_ = new carepanel::CPrnInfoDlg(&dlg_, &parent_, &level_, bridge_.get(), 3, 7, 1, 1, 0, 2);
  ASSERT_TRUE(dlg_->Create(carepanel::kPrinterInfoTemplate, nullptr));
  EXPECT_EQ(boxes.Count(), 1) << "the first refresh tells it";
  for (int i = 0; i < 3; ++i) dlg_->RefreshDiplayValue();
  EXPECT_EQ(boxes.Count(), 1) << "not again while the printer stays missing";
  EXPECT_EQ(ToUtf8(dlg_->GetWindowText()), "Printer information  [P0010]") << "no name part";
}

// The window's opening shows the wait notice (same caption) once it takes
// 10 ticks of 100 ms; a box held at and above that is still told once.
TEST_F(InfoWindow, AMissingPrinterIsToldOnceWhileTheWaitNoticeComesUp) {
  for (const int hold_ms : {1000, 3000}) {
    SCOPED_TRACE(hold_ms);
    NestingProbe boxes(bridge_->GetCommonString(u"AppTitle"), nullptr, std::chrono::milliseconds(hold_ms));
    dlg_ = new carepanel::CPrnInfoDlg(&dlg_, &parent_, &level_, bridge_.get(), 3, 7, 1, 1, 0, 2);
    ASSERT_TRUE(dlg_->Create(carepanel::kPrinterInfoTemplate, nullptr));
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Nested(), 0) << "the notice is no box";
    if (hold_ms == 3000) {
      EXPECT_TRUE(boxes.OtherSeen()) << "the notice came up while the box was held";
    }
    dlg_->DestroyWindow();
    dlg_ = nullptr;
  }
}

TEST_F(InfoWindow, APrinterFoundInBetweenIsToldMissingAgainOnceAndRefreshesInsideTheBoxOpenNoOther) {
  dlg_ = new carepanel::CPrnInfoDlg(&dlg_, &parent_, &level_, bridge_.get(), 3, 7, 1, 1, 0, 2);
  {
    NestingProbe quiet(bridge_->GetCommonString(u"AppTitle"), nullptr);
    ASSERT_TRUE(dlg_->Create(carepanel::kPrinterInfoTemplate, nullptr));
  }
  // The printer found, then missing again: told again, while the refresh
  // ticks that arrive inside the box open nothing.
  std::uint8_t record[608] = {};
  const std::int32_t id = 7;
  std::memcpy(record, &id, 4);
  {
    NestingProbe found(bridge_->GetCommonString(u"AppTitle"), dlg_->m_hWnd);
    set_(0, 1009, 608, 1, record);
    dlg_->RefreshDiplayValue();
    EXPECT_NE(bridge_->FindSavedPrinter(7), nullptr);
    EXPECT_EQ(found.Nested(), 0);
  }
  const std::int32_t other = 8;  // the table now holds another printer only
  std::memcpy(record, &other, 4);
  set_(0, 1009, 608, 1, record);
  NestingProbe boxes(bridge_->GetCommonString(u"AppTitle"), dlg_->m_hWnd);
  dlg_->RefreshDiplayValue();
  EXPECT_EQ(boxes.Count(), 1);
  EXPECT_EQ(boxes.Nested(), 0);
}

TEST_F(InfoWindow, EnterAndEscapeLeaveTheWindowOpen) {
  {
    NestingProbe quiet(bridge_->GetCommonString(u"AppTitle"), nullptr);
    dlg_ = new carepanel::CPrnInfoDlg(&dlg_, &parent_, &level_, bridge_.get(), 3, 7, 1, 1, 0, 2);
    ASSERT_TRUE(dlg_->Create(carepanel::kPrinterInfoTemplate, nullptr));
  }
  const ui::HWND hwnd = dlg_->m_hWnd;
  ui::SendMessageW(hwnd, ui::WM_COMMAND, ui::IDOK, 0);
  ui::SendMessageW(hwnd, ui::WM_COMMAND, ui::IDCANCEL, 0);
  EXPECT_TRUE(ui::IsWindow(hwnd));
  EXPECT_EQ(ToUtf8(ui::GetWindowTextString(ui::GetDlgItem(hwnd, carepanel::kIdClose))), "Back");
}

TEST_F(InfoWindow, TheModalFormEndsWithItsCloseButton) {
  // The close button of the modal form, pressed once the window shows.
  std::atomic<bool> pressed{false};
  std::thread user([&] {
    for (int i = 0; i < 1000 && !pressed; ++i) {
      const ui::HWND w = ui::FindWindowW(nullptr, u"Printer information  [P0010]");
      if (w) {
        ui::PostMessageW(w, ui::WM_COMMAND, carepanel::kIdClose, 0);
        pressed = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  {
    NestingProbe quiet(bridge_->GetCommonString(u"AppTitle"), nullptr);
    DoModalPrinterInfoDlg(&level_, bridge_.get(), 3, 7, 1, 2, 0, 2);
  }
  user.join();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(ui::FindWindowW(nullptr, u"Printer information  [P0010]"), nullptr);
}

TEST_F(InfoWindow, TabMovesTheFocusThroughTheSelectionWindowsRelay) {
  {
    NestingProbe quiet(bridge_->GetCommonString(u"AppTitle"), nullptr);
    dlg_ = new carepanel::CPrnInfoDlg(&dlg_, &parent_, &level_, bridge_.get(), 3, 7, 1, 1, 0, 2);
    ASSERT_TRUE(dlg_->Create(carepanel::kPrinterInfoTemplate, nullptr));
  }
  parent_.info = &dlg_;
  const ui::HWND hwnd = dlg_->m_hWnd;
  dlg_->ShowWindow(ui::SW_SHOW);
  dlg_->EnableWindow(ui::TRUE);
  const ui::HWND help = ui::GetDlgItem(hwnd, carepanel::kIdHelp);
  const ui::HWND close = ui::GetDlgItem(hwnd, carepanel::kIdClose);
  ui::SetFocus(help);
  ASSERT_EQ(ui::GetFocus(), help);
  // Through the class library's loop, as the selection window's thread runs it.
  ui::PostMessageW(help, ui::WM_KEYDOWN, ui::VK_TAB, 0);
  for (int i = 0; i < 20 && ui::GetFocus() == help; ++i) ui::PumpMessage();
  EXPECT_EQ(ui::GetFocus(), close);
  ui::PostMessageW(close, ui::WM_KEYDOWN, ui::VK_TAB, 0);
  for (int i = 0; i < 20 && ui::GetFocus() == close; ++i) ui::PumpMessage();
  EXPECT_NE(ui::GetFocus(), close) << "on to the next tab stop";
  EXPECT_TRUE(ui::IsChild(hwnd, ui::GetFocus()));
}

}  // namespace
