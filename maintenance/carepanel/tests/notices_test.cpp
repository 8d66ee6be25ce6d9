// The maintenance window over a client library whose answers the test
// sets: the real-time notices of the input checks, their refusal and the
// closing through the back button.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "maintenance/carepanel/maintenance_dlg.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/module_loader.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
namespace ui = zel::ui;
using carepanel::CMaintenanceDlg;
using zel::ToUtf16;
using zel::ToUtf8;

namespace {

using SetFn = void (*)(int, std::uint32_t, std::int32_t, std::int32_t, const void*);
using LastFn = std::uint32_t (*)(std::uint32_t*, std::uint32_t*, std::int32_t*, std::int32_t*, std::uint8_t*,
                                 std::int32_t, int*, int*);

class Owner : public ui::CWnd, public carepanel::CMaintenanceOwner {
 public:
  void SetRealTimeRelay(bool on) override { relay = on; }
  void CloseOwner() override { closed = true; }
  bool relay = false;
  bool closed = false;
};

// Answers the first message box with OK and keeps its texts.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::u16string caption) : caption_(std::move(caption)) {
    thread_ = std::thread([this] {
      for (int i = 0; i < 500 && !stop_; ++i) {
        if (ui::HWND box = ui::FindWindowW(nullptr, caption_.c_str())) {
          std::u16string all;
          for (ui::HWND c = ui::GetWindow(box, ui::GW_CHILD); c; c = ui::GetWindow(c, ui::GW_HWNDNEXT))
            all += ui::GetWindowTextString(c) + u"|";
          texts_ = ToUtf8(all);
          ui::PostMessageW(box, ui::WM_COMMAND, ui::IDOK, 0);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~BoxAnswerer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // After the box was answered.
  std::string Texts() {
    if (thread_.joinable()) thread_.join();
    return texts_;
  }

 private:
  std::u16string caption_;
  std::atomic<bool> stop_{false};
  std::string texts_;
  std::thread thread_;
};

class Notices : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UseTestFont(true);
    const fs::path maintenance = root_.InstallFolder() / "Maintenance";
    ui::SetResourceInstance(ui::ResourcesOfModule(maintenance / "libCarePanel.so"));
    ASSERT_TRUE(zel::uikit::Resources().Load(ToUtf16(maintenance.string()), u"MaintenanceResource",
                                             zel::uikit::CLocale(u"en", u"", u"")));
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(7, path), 0);
    const std::u16string settings = zel::U16Field(path, kZELPathChars);
    fs::create_directories(fs::path(ToUtf8(settings)).parent_path());
    WriteXmlValue(settings.c_str(), u"Word", u"0x10000");
    const std::u16string base = ToUtf16((maintenance / "MaintenanceResource").string());
    const std::u16string library = ToUtf16((zel::test::LibDir() / "libscripted_client_api.so").string());
    bridge_ = std::make_unique<CDataInterface>(settings.c_str(), base.c_str(), library.c_str());
    ASSERT_NE(bridge_->m_hClientModule, nullptr);
    set_ = zel::GetModuleFunction<SetFn>(bridge_->m_hClientModule, "Script_Set");
    last_ = zel::GetModuleFunction<LastFn>(bridge_->m_hClientModule, "Script_Last");
    ASSERT_TRUE(set_ && last_);
    set_(0, 0, 0, 0, nullptr);
    ui::RegisterPredefinedClasses();
    ASSERT_TRUE(owner_.CreateEx(0, u"Static", u"owner", ui::WS_POPUP, ui::RECT{0, 0, 10, 10}, nullptr, 0));
    dlg_ = new CMaintenanceDlg(&level_, bridge_.get(), &owner_, 0, 1, 0, 0, 0, 0);
    ASSERT_TRUE(dlg_->Create(carepanel::kMaintenanceTemplate, nullptr));
    hwnd_ = dlg_->m_hWnd;
  }
  void TearDown() override {
    if (ui::IsWindow(hwnd_)) dlg_->DestroyWindow();  // deletes itself: it has an owner
    owner_.DestroyWindow();
    ui::SetResourceInstance(nullptr);
  }
  std::uint32_t LastId(int* orders = nullptr) {
    std::uint32_t printer = 0, tag = 0;
    std::int32_t size = 0, count = 0;
    std::uint8_t bytes[64];
    int callback = 0, n = 0;
    const std::uint32_t id = last_(&printer, &tag, &size, &count, bytes, sizeof bytes, &callback, &n);
    if (orders) *orders = n;
    return id;
  }
  void Select(const std::string& code) {
    ui::HTREEITEM item = nullptr;
    carepanel::FindTreeItemByText(dlg_->m_Tree.m_hWnd, ToUtf16(code) + u"." + dlg_->GetItemName(code), nullptr,
                                  &item);
    ASSERT_NE(item, nullptr) << code;
    ui::SendMessageW(dlg_->m_Tree.m_hWnd, ui::TVM_SELECTITEM, ui::TVGN_CARET, reinterpret_cast<ui::LPARAM>(item));
  }

  zel::test::StagedRoot root_;
  std::unique_ptr<CDataInterface> bridge_;
  SetFn set_ = nullptr;
  LastFn last_ = nullptr;
  Owner owner_;
  CMaintenanceDlg* dlg_ = nullptr;
  ui::HWND hwnd_ = nullptr;
  int level_ = 93;
};

TEST_F(Notices, AnInputCheckBeginsTheSensorNoticesAndLeavingItEndsThem) {
  Select("0421");
  EXPECT_EQ(LastId(), 1200u);
  EXPECT_EQ(dlg_->m_bSensorNotices, 1);
  EXPECT_TRUE(owner_.relay);
  Select("0422");  // the notices stay on: ended and begun again
  EXPECT_EQ(dlg_->m_bSensorNotices, 1);
  Select("044");
  EXPECT_EQ(LastId(), 1201u);
  EXPECT_EQ(dlg_->m_bSensorNotices, 0);
  EXPECT_FALSE(owner_.relay);
  Select("0423");
  EXPECT_EQ(LastId(), 1202u);
  EXPECT_EQ(dlg_->m_bTemperatureNotices, 1);
  Select("041");
  EXPECT_EQ(LastId(), 1203u);
  EXPECT_EQ(dlg_->m_bTemperatureNotices, 0);
}

TEST_F(Notices, AStoppedEventRelayRefusesTheItemWithAMessage) {
  Select("044");
  set_(-7000, 0, 0, 0, nullptr);
  BoxAnswerer answer(bridge_->GetCommonString(u"AppTitle"));
  Select("0421");
  EXPECT_NE(answer.Texts().find("could not carry out"), std::string::npos) << answer.Texts();
  EXPECT_EQ(LastId(), 1200u);
  EXPECT_EQ(dlg_->m_bSensorNotices, 0);
  EXPECT_EQ(ToUtf8(dlg_->CurrentItemText()), "044.Movement history");
}

TEST_F(Notices, AnotherFailureOfTheBeginStillOpensTheItem) {
  set_(-1999, 0, 0, 0, nullptr);
  Select("0421");
  EXPECT_EQ(dlg_->m_bSensorNotices, 0);
  EXPECT_EQ(ToUtf8(dlg_->CurrentItemText()), "0421.Sensors 1");
}

carepanel::CMaintenancePage* MakeUnmakable(const carepanel::PageArguments& a) {
  return new carepanel::CMaintenancePage(999, a.window);  // no such template
}

TEST_F(Notices, APageWhoseWindowCannotBeMadeLeavesItsSlotEmptyAndSaysSo) {
  const int slot = carepanel::FindPageRow("0313")->slot;
  carepanel::SetPageFactory(slot, MakeUnmakable);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    BoxAnswerer answer(bridge_->GetCommonString(u"AppTitle"));
    Select("0313");
    EXPECT_NE(answer.Texts().find("could not be opened"), std::string::npos) << answer.Texts();
    EXPECT_EQ(dlg_->Page(slot), nullptr);
    EXPECT_EQ(ToUtf8(dlg_->CurrentItemText()), "0313.Auto nozzle check");
    Select("044");
  }
  carepanel::SetPageFactory(slot, nullptr);
}

// Connected, but the paper-source record cannot be read (the printer is
// not among the saved ones): list and cache stay as they were.
TEST_F(Notices, AnUnreadablePaperSourceRecordKeepsListAndCache) {
  ui::CWnd combo;
  ASSERT_TRUE(combo.CreateEx(0, u"ComboBox", u"", ui::WS_CHILD | 0x0003, ui::RECT{0, 0, 100, 100}, dlg_, 5000));
  for (int kind : {0, 1}) {
    const auto at = combo.SendMessage(ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(kind ? u"lower" : u"upper"));
    combo.SendMessage(ui::CB_SETITEMDATA, static_cast<ui::WPARAM>(at), kind);
  }
  std::uint8_t cache[104];
  std::memset(cache, 0xAB, sizeof cache);
  EXPECT_FALSE(dlg_->UpdatePaperSourceCombo(&combo, cache, true));
  EXPECT_EQ(combo.SendMessage(ui::CB_GETCOUNT, 0, 0), 2);
  for (std::uint8_t b : cache) ASSERT_EQ(b, 0xAB);
  EXPECT_FALSE(dlg_->UpdatePaperSourceCombo(nullptr, cache, true));
  combo.DestroyWindow();
}

TEST_F(Notices, BackEndsTheNoticesTellsTheOwnerAndCloses) {
  Select("0421");
  ASSERT_EQ(dlg_->m_bSensorNotices, 1);
  ui::SendMessageW(hwnd_, ui::WM_COMMAND, static_cast<ui::WPARAM>(carepanel::kBackButtonId), 0);
  EXPECT_FALSE(ui::IsWindow(hwnd_));
  EXPECT_EQ(LastId(), 1201u);
  EXPECT_FALSE(owner_.relay);
  ui::MSG msg{};
  ASSERT_TRUE(ui::PeekMessageW(&msg, owner_.m_hWnd, carepanel::UM_END_MAINTENANCE, carepanel::UM_END_MAINTENANCE,
                               ui::PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  char16_t value[kXmlValueChars] = {};
  ASSERT_TRUE(ReadXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", value));
  EXPECT_EQ(ToUtf8(value), "0421");
}

}  // namespace
