// The information popup over a client library whose answers the test sets:
// the papers of given initial setting information, the shared papers of
// the media property file, one popup per printer, and the message of a
// refused maintenance information file.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "maintenance/carepanel/tests/scripted_client_fixture.h"

#include "common/module_path.h"
#include "maintenance/carepanel/info/info_popup.h"
#include "maintenance/carepanel/media_info.h"
#include "maintenance/carepanel/tests/box_answerer.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/module_loader.h"
#include "platform/resource_bundle.h"
#include "platform/text.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/list_view.h"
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

namespace {

// Opens information popups through real windows while the scripted client supplies the answers. A
// test first sets a reply with Papers or set_, then opens a popup for a printer number on behalf
// of page_, and reads the outcome from the popup's list or from a message box. page_ stands for
// the window behind the popup, so its enabled state is checked along with the popup itself.
// Expected names and messages are fetched from the same bridge_ and media_ that the popup
// receives, not written out as fixed strings.
class InfoPopup : public carepaneltest::ScriptedClientFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ScriptedClientFixture::SetUp());
    ASSERT_TRUE(page_.CreateEx(0, u"Static", u"page", ui::WS_POPUP, ui::RECT{0, 0, 10, 10}, nullptr, 0));
    media_ = std::make_unique<carepanel::CMediaInfo>(bridge_.get());
  }
  // The popups go before page_ is destroyed, because they were opened with a pointer to it.
  // Closing a printer that has no popup just returns 0, so a test that closed its own needs
  // nothing special here.
  void TearDown() override {
    carepanel::CloseInfoPopup(1);
    carepanel::CloseInfoPopup(2);
    page_.DestroyWindow();
    ScriptedClientFixture::TearDown();
  }
  // The initial setting information's eight paper codes as the answer.
  void Papers(std::vector<std::int32_t> codes) {
    std::uint8_t reply[192] = {};
    // Pads a short list with -2 and cuts a long one to eight, so the 32-byte copy below stays
    // inside the vector: {16} becomes 16 and seven times -2.
    codes.resize(8, -2);
    std::memcpy(reply + 32, codes.data(), 32);
    set_(0, 10021, 192, 1, reply);
  }
  std::string Name(std::int32_t code) { return ToUtf8(bridge_->GetMediaNameById(static_cast<std::int8_t>(code))); }

  std::unique_ptr<carepanel::CMediaInfo> media_;
  ui::CWnd page_;
};

TEST_F(InfoPopup, ThePaperViewsListThePrintersPapersOnceEachInOrder) {
  // Codes 32 twice, 16 and an empty entry: 16, then 32.
  Papers({32, -1, 32, 16});
  // Besides the -1, the four -2 values that Papers pads with must not come through either. The
  // order is ascending by code, not that of the reply, where 32 comes first.
  EXPECT_EQ(carepanel::PrinterPapers(bridge_.get(), 1), (std::vector<std::int32_t>{16, 32}));
  for (int view : {5, 6, 7}) {
    SCOPED_TRACE(view);
    ASSERT_EQ(carepanel::OpenInfoPopup(media_.get(), 1, view, &page_, bridge_.get()), 1);
    carepanel::CInfoDlg* popup = carepanel::FindInfoPopup(1);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(ui::IsWindowEnabled(page_.m_hWnd)) << "the page's window waits for the popup";
    const auto rows = carepaneltest::ListRows(ui::GetDlgItem(popup->m_hPanel, carepanel::kPaperListId));
    ASSERT_EQ(rows.size(), 2u);
    // The view decides which kind of group is asked for: 5 uses kind 3, 6 uses kind 4 and 7 uses
    // kind 10.
    const int kind = view == 5 ? 3 : view == 6 ? 4 : 10;
    for (std::size_t i = 0; i < 2; ++i) {
      const std::int32_t paper = i == 0 ? 16 : 32;
      std::vector<std::int32_t> group;
      ASSERT_EQ(media_->GetGroupeMedia(kind, group, paper), 0);
      std::string shared;
      // Group members other than the printer's own 16 and 32 are left out of the expected text;
      // the others keep the group's order.
      for (std::int32_t m : group)
        if (m == 16 || m == 32) shared += (shared.empty() ? "" : ",") + Name(m);
      // The message stands in only for an empty group. A group that has members but neither 16 nor
      // 32 leaves the expected text blank.
      if (group.empty()) shared = ToUtf8(bridge_->GetCommonString(u"Msg0097"));
      std::vector<std::string> expected{Name(paper), shared};
      if (view == 6) expected.push_back(Name(paper));
      EXPECT_EQ(rows[i], expected) << i;
    }
    // Frees printer 1 for the next view: with this popup still open, the next OpenInfoPopup would
    // return 0.
    EXPECT_EQ(carepanel::CloseInfoPopup(1), 1);
    EXPECT_TRUE(ui::IsWindowEnabled(page_.m_hWnd));
  }
}

TEST_F(InfoPopup, AFailedGroupQueryLeavesTheListEmptyWithoutAMessage) {
  // A code the media property file does not know.
  Papers({16, 17});
  std::vector<std::int32_t> group;
  // Makes sure the query for 17 fails by itself, so that the empty list below can be put down to
  // it.
  ASSERT_EQ(media_->GetGroupeMedia(3, group, 17), -1004);
  carepaneltest::BoxAnswerer boxes(bridge_->GetCommonString(u"AppTitle"), {ui::IDOK}, std::chrono::seconds(1));
  ASSERT_EQ(carepanel::OpenInfoPopup(media_.get(), 1, 5, &page_, bridge_.get()), 1);
  // Paper 16 on its own would get a row; one failed group empties the whole list.
  EXPECT_TRUE(carepaneltest::ListRows(ui::GetDlgItem(carepanel::FindInfoPopup(1)->m_hPanel, carepanel::kPaperListId)).empty());
  EXPECT_EQ(boxes.Texts(), "");
}

TEST_F(InfoPopup, OnePopupAPrinter) {
  Papers({16});
  EXPECT_EQ(carepanel::OpenInfoPopup(media_.get(), 1, 5, &page_, bridge_.get()), 1);
  const ui::HWND first = carepanel::FindInfoPopup(1)->m_hWnd;
  // The different view does not matter: the printer number alone decides, and the popup already
  // open keeps its window.
  EXPECT_EQ(carepanel::OpenInfoPopup(media_.get(), 1, 7, &page_, bridge_.get()), 0);
  EXPECT_EQ(carepanel::FindInfoPopup(1)->m_hWnd, first);
  EXPECT_EQ(carepanel::OpenInfoPopup(media_.get(), 2, 5, &page_, bridge_.get()), 1);
  EXPECT_NE(carepanel::FindInfoPopup(2)->m_hWnd, first);
  // Enter and Escape leave it open; its panel takes the page window's keys.
  for (ui::WPARAM key : {ui::VK_RETURN, ui::VK_ESCAPE}) {
    ui::SendMessageW(first, ui::WM_COMMAND, key == ui::VK_RETURN ? ui::IDOK : ui::IDCANCEL, 0);
    EXPECT_TRUE(ui::IsWindow(first));
  }
  ui::MSG msg{};
  msg.hwnd = ui::GetDlgItem(carepanel::FindInfoPopup(1)->m_hPanel, carepanel::kPaperListId);
  msg.message = ui::WM_KEYDOWN;
  msg.wParam = ui::VK_DOWN;
  // The result for printer 1 is not checked, only that of printer 3, which has no popup to take
  // the key.
  carepanel::TranslateInfoPopupMessage(1, &msg);
  EXPECT_EQ(carepanel::TranslateInfoPopupMessage(3, &msg), 0) << "no popup of printer 3";
  // The Close button closes it.
  ui::SendMessageW(first, ui::WM_COMMAND, carepanel::kInfoCloseButtonId, 0);
  EXPECT_EQ(carepanel::FindInfoPopup(1), nullptr);
  EXPECT_FALSE(ui::IsWindow(first));
  EXPECT_EQ(carepanel::CloseInfoPopup(1), 0);
  EXPECT_EQ(carepanel::CloseInfoPopup(2), 1);
  // Looked at after both popups are gone, so it says nothing about the page while just one of them
  // is open.
  EXPECT_TRUE(ui::IsWindowEnabled(page_.m_hWnd));
}

TEST_F(InfoPopup, ARefusedFileIsToldAndOpensNoPopup) {
  struct Case {
    int code;
    const char16_t* key;
  };
  for (const Case& c : {Case{-5001, u"Msg0084"}, Case{-7000, u"Msg0029"}, Case{-1999, u"Msg0029"}}) {
    SCOPED_TRACE(c.code);
    set_(c.code, 0, 0, 0, nullptr);
    carepaneltest::BoxAnswerer boxes(bridge_->GetCommonString(u"AppTitle"));
    EXPECT_EQ(carepanel::OpenInfoPopup(media_.get(), 1, 1, &page_, bridge_.get()), 0);
    const std::string texts = boxes.Texts();
    EXPECT_NE(texts.find(ToUtf8(bridge_->GetCommonString(c.key))), std::string::npos) << texts;
    // A return of 0 could also mean that the printer's popup was already open; finding none shows
    // that the file was refused.
    EXPECT_EQ(carepanel::FindInfoPopup(1), nullptr);
    EXPECT_TRUE(ui::IsWindowEnabled(page_.m_hWnd));
  }
}

}  // namespace
