// The busy box on the window layer's manual clock: the delay before it
// shows, its minimum display, the progress text, and one box per printer
// however many guards wait.
#include "maintenance/core/delayed_message.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "maintenance/core/data_interface.h"
#include "maintenance/core/maintenance_xml.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/ui_clock.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;
namespace ui = zel::ui;
using zel::ToUtf16;
using zel::ToUtf8;

namespace {

class BusyMessage : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UseTestFont(true);
    std::ifstream rc(zel::test::SourceDir() / "data/Maintenance/CarePanel/CarePanel.rc");
    std::stringstream script;
    script << rc.rdbuf();
    ui::ResourceSources src;
    std::string error;
    ASSERT_TRUE(src.AddDialogScript(script.str(), &error)) << error;
    bundle_ = zel::ResourceBundle::FromBytes(src.Bytes());
    ASSERT_NE(bundle_, nullptr);
    ui::SetResourceInstance(bundle_.get());
    std::ofstream(root_.path() / "Texts.xml", std::ios::binary)
        << "<Root><msg><Confirm>"
           "<AppTitle><Caption><default>Busy title</default></Caption></AppTitle>"
           "<Msg0047><Caption><default>Please wait</default></Caption></Msg0047>"
           "<Msg0072><Caption><default>Still working</default></Caption></Msg0072>"
           "</Confirm></msg></Root>";
    const std::u16string settings = ToUtf16((root_.path() / "settings.xml").string());
    WriteXmlValue(settings.c_str(), u"Word", u"0x10000");
    const std::u16string base = ToUtf16((root_.path() / "Texts").string());
    const std::u16string none = ToUtf16((root_.path() / "none.so").string());
    bridge_ = std::make_unique<CDataInterface>(settings.c_str(), base.c_str(), none.c_str());
    ui::SetUiClock(clock_);
  }
  void TearDown() override {
    ui::SetUiClock(nullptr);
    ui::SetResourceInstance(nullptr);
  }
  // One tick of the clock, with real time before it for a worker that has
  // just started to begin its sleep and after it to act on the tick.
  void Tick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    clock_->Advance(100);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  static bool Eventually(const std::function<bool()>& f) { return zel::test::WaitFor(f, std::chrono::seconds(2)); }
  static std::u16string BoxText() {
    const ui::HWND box = ui::FindWindowW(nullptr, u"Busy title");
    return box ? ui::GetWindowTextString(ui::GetDlgItem(box, kDelayedMessageTextId)) : u"<none>";
  }
  // Releases the guard on a thread and ticks until it returns; the ticks
  // that took.
  int ReleaseTicking(std::unique_ptr<CWaitMessage> guard) {
    std::atomic<bool> done{false};
    std::thread release([&] {
      guard.reset();
      done = true;
    });
    int ticks = 0;
    while (!done && ticks < 100) {
      Tick();
      ++ticks;
    }
    release.join();
    return ticks;
  }

  zel::test::TempRoot root_;
  std::unique_ptr<zel::ResourceBundle> bundle_;
  std::unique_ptr<CDataInterface> bridge_;
  std::shared_ptr<ui::ManualClock> clock_ = std::make_shared<ui::ManualClock>();
};

TEST_F(BusyMessage, NoBoxBeforeItsDelayAndShownAtLeastOneSecond) {
  auto guard = std::make_unique<CWaitMessage>(7, bridge_.get(), 0);
  for (int i = 0; i < 7; ++i) {
    Tick();
    EXPECT_FALSE(CWaitMessage::MessageShown(7)) << "after " << (i + 1) * 100 << " ms";
  }
  Tick();
  ASSERT_TRUE(Eventually([] { return CWaitMessage::MessageShown(7); }));
  EXPECT_EQ(ToUtf8(BoxText()), "Please wait");
  // Released at once: the box stays its ten ticks and closes on the next.
  const int ticks = ReleaseTicking(std::move(guard));
  EXPECT_GE(ticks, 10);
  EXPECT_LE(ticks, 13);
  EXPECT_EQ(CWaitMessage::GuardCount(7), 0);
  EXPECT_EQ(ui::FindWindowW(nullptr, u"Busy title"), nullptr);
}

// The manual clock wakes the worker and the releasing thread on the same
// tick, so the release may see the worker end only on the next one.
TEST_F(BusyMessage, AShortWaitShowsNothingAndCostsAtMostOneTick) {
  auto guard = std::make_unique<CWaitMessage>(7, bridge_.get(), 0);
  Tick();
  Tick();
  EXPECT_LE(ReleaseTicking(std::move(guard)), 2);
  EXPECT_EQ(ui::FindWindowW(nullptr, u"Busy title"), nullptr);
}

TEST_F(BusyMessage, WithACountTheProgressTextReplacesTheMessageOnce) {
  auto guard = std::make_unique<CWaitMessage>(7, bridge_.get(), 3);
  for (int i = 0; i < 9; ++i) Tick();
  EXPECT_FALSE(CWaitMessage::MessageShown(7));  // the delay is 1 s with a count
  Tick();
  ASSERT_TRUE(Eventually([] { return CWaitMessage::MessageShown(7); }));
  for (int i = 0; i < 3; ++i) {
    Tick();
    EXPECT_EQ(ToUtf8(BoxText()), "Please wait") << "display tick " << i + 1;
  }
  Tick();
  ASSERT_TRUE(Eventually([] { return BoxText() == u"Still working"; }));
  for (int i = 0; i < 8; ++i) Tick();
  EXPECT_EQ(ToUtf8(BoxText()), "Still working");
  ReleaseTicking(std::move(guard));
}

TEST_F(BusyMessage, GuardsOfOnePrinterShareOneBoxAndOfTwoPrintersHaveTwo) {
  auto first = std::make_unique<CWaitMessage>(7, bridge_.get(), 0);
  auto second = std::make_unique<CWaitMessage>(7, bridge_.get(), 0);
  auto other = std::make_unique<CWaitMessage>(8, bridge_.get(), 0);
  EXPECT_EQ(CWaitMessage::GuardCount(7), 2);
  for (int i = 0; i < 8; ++i) Tick();
  ASSERT_TRUE(Eventually([] { return CWaitMessage::MessageShown(7) && CWaitMessage::MessageShown(8); }));
  int boxes = 0;
  for (ui::HWND w = ui::GetWindow(ui::GetDesktopWindow(), ui::GW_CHILD); w; w = ui::GetWindow(w, ui::GW_HWNDNEXT))
    if (ui::GetWindowTextString(w) == u"Busy title") ++boxes;
  EXPECT_EQ(boxes, 2);
  first.reset();  // the other guard keeps it
  EXPECT_EQ(CWaitMessage::GuardCount(7), 1);
  for (int i = 0; i < 12; ++i) Tick();
  EXPECT_TRUE(CWaitMessage::MessageShown(7));
  ReleaseTicking(std::move(second));
  EXPECT_EQ(CWaitMessage::GuardCount(7), 0);
  EXPECT_TRUE(CWaitMessage::MessageShown(8));
  ReleaseTicking(std::move(other));
}

TEST_F(BusyMessage, ANullBridgeOnlyCountsAndCancelKeepsTheCount) {
  {
    CWaitMessage quiet(9, nullptr, 0);
    for (int i = 0; i < 12; ++i) Tick();
    EXPECT_FALSE(CWaitMessage::MessageShown(9));
    EXPECT_EQ(CWaitMessage::GuardCount(9), 1);
  }
  auto guard = std::make_unique<CWaitMessage>(9, bridge_.get(), 0);
  for (int i = 0; i < 8; ++i) Tick();
  ASSERT_TRUE(Eventually([] { return CWaitMessage::MessageShown(9); }));
  std::atomic<bool> done{false};
  std::thread cancel([&] {
    guard->CancelMessage();
    done = true;
  });
  for (int i = 0; i < 30 && !done; ++i) Tick();
  cancel.join();
  EXPECT_EQ(CWaitMessage::GuardCount(9), 1);
  EXPECT_EQ(ui::FindWindowW(nullptr, u"Busy title"), nullptr);
  CWaitMessage later(9, bridge_.get(), 0);  // no new box while the entry lives
  for (int i = 0; i < 12; ++i) Tick();
  EXPECT_FALSE(CWaitMessage::MessageShown(9));
  guard.reset();
}

TEST_F(BusyMessage, EnterAndEscapeDoNotCloseTheBox) {
  auto guard = std::make_unique<CWaitMessage>(7, bridge_.get(), 0);
  for (int i = 0; i < 8; ++i) Tick();
  ASSERT_TRUE(Eventually([] { return CWaitMessage::MessageShown(7); }));
  const ui::HWND box = ui::FindWindowW(nullptr, u"Busy title");
  ASSERT_NE(box, nullptr);
  ui::PostMessageW(box, ui::WM_COMMAND, ui::IDOK, 0);
  ui::PostMessageW(box, ui::WM_COMMAND, ui::IDCANCEL, 0);
  for (int i = 0; i < 12; ++i) Tick();
  EXPECT_TRUE(ui::IsWindow(box));
  EXPECT_TRUE(CWaitMessage::MessageShown(7));
  ReleaseTicking(std::move(guard));
}

TEST_F(BusyMessage, TheBoxShowsCentredOnTheScreen) {
  auto guard = std::make_unique<CWaitMessage>(7, bridge_.get(), 0);
  for (int i = 0; i < 8; ++i) Tick();
  ASSERT_TRUE(Eventually([] { return CWaitMessage::MessageShown(7); }));
  const ui::HWND box = ui::FindWindowW(nullptr, u"Busy title");
  ASSERT_NE(box, nullptr);
  ui::RECT r{};
  ASSERT_TRUE(ui::GetWindowRect(box, &r));
  const int sw = ui::GetSystemMetrics(ui::SM_CXSCREEN), sh = ui::GetSystemMetrics(ui::SM_CYSCREEN);
  EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= sw && r.bottom <= sh)
      << r.left << "," << r.top << "-" << r.right << "," << r.bottom << " on " << sw << "x" << sh;
  EXPECT_LE(std::abs(r.left - (sw - r.right)), 1);
  EXPECT_LE(std::abs(r.top - (sh - r.bottom)), 1);
  ReleaseTicking(std::move(guard));
}

}  // namespace
