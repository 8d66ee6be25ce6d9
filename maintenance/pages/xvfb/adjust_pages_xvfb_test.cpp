// Under Xvfb: the maintenance window of a printer on the control PC at the
// service level, its items 0323, 0322, 046 and 0472 clicked in the tree
// through the X server; each page's picture holds its controls and the
// lower roll's width (written as PNGs into CAREPANEL_DUMP_DIR when set).
// On the cutter page a point is typed through the X server and applied
// with a click; the printer's cut position moves by the print server's rule.
#include <cstdlib>
#include <fstream>

#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "maintenance/pages/xvfb/page_pictures.h"
#include "maintenance/carepanel/info/info_popup.h"
#include "maintenance/pages/cutter_adj_dlg.h"
#include "maintenance/pages/dc_correct_dlg.h"
#include "maintenance/pages/pf_adj_dlg.h"
#include "maintenance/pages/quality_correction_dlg.h"
#include "maintenance/pages/print_timing_correction_dlg.h"
#include "maintenance/pages/side_adj_dlg.h"
#include "maintenance/pages/tilt_set_dlg.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/painting.h"

// Last: Xlib's macros would break the headers above.
#include "maintenance/pages/xvfb/x_user_thread.h"

namespace {

using namespace carepaneltest;

using pagetest::ClickPoint;
using pagetest::Dump;
using pagetest::XUser;

// The information window's fixture with the page host's looks, each an
// eighth of a second as the pages' host looks (of the same name, so that
// the tests keep theirs).
class InfoWindowControlPc : public carepaneltest::InfoWindowControlPc {
 protected:
  // Tests in this namespace get this class, because a name declared here hides the one the using
  // directive brings in. The intervals are set after UsePageHostLooks, so they hold whatever that
  // call assigns. The checkup interval works out at 125 / 5 = 25 ms.
  InfoWindowControlPc() {
    UsePageHostLooks();
    end_monitor_poll_ms_ = status_poll_ms_ = station_poll_ms_ = station_printing_poll_ms_ = kLookMs;
    checkup_ms_ = kLookMs / 5;
  }
  static constexpr int kLookMs = 125;
};

// The tree item of a code.
ui::HTREEITEM ItemOf(carepanel::CMaintenanceDlg* window, const char* code) {
  // Stays null when the tree holds no such entry. The text searched for is the code, a dot and the
  // item's name, so the name comes from the window and is not spelled out here.
  ui::HTREEITEM item = nullptr;
  carepanel::FindTreeItemByText(window->m_Tree.m_hWnd, ToUtf16(code) + u"." + window->GetItemName(code), nullptr, &item);
  return item;
}

// The item's place in the window, for the X server's pointer.
ui::POINT TreePoint(carepanel::CMaintenanceDlg* window, ui::HTREEITEM item) {
  // TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle and then overwrites
  // them with the answer. TRUE asks for the text's rectangle alone, so its centre falls on the
  // caption and not on the empty part of the row. The item has to be visible in the tree, which is
  // why callers send TVM_ENSUREVISIBLE beforehand.
  ui::RECT r{};
  *reinterpret_cast<ui::HTREEITEM*>(&r) = item;
  EXPECT_TRUE(ui::SendMessageW(window->m_Tree.m_hWnd, ui::TVM_GETITEMRECT, ui::TRUE, reinterpret_cast<ui::LPARAM>(&r)));
  ui::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ui::ClientToScreen(window->m_Tree.m_hWnd, &p);
  // Subtracting the window's own client origin turns screen coordinates into window ones: a point
  // at (130, 90) with the origin at (100, 50) gives (30, 40).
  ui::POINT origin{0, 0};
  ui::ClientToScreen(window->m_hWnd, &origin);
  return ui::POINT{p.x - origin.x, p.y - origin.y};
}

// Opens the file afresh on each call, so a caller that polls sees new values. Only a key inside
// [Information] counts, as any other section line clears the flag. The prefix "CutPosition=" is 12
// characters long, hence the substr. A missing file, section or key gives -1000, while text that
// is not a number makes stoi throw.
int CutPosition(const fs::path& state) {
  std::ifstream in(state / "state.ini");
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') inside = line == "[Information]";
    else if (inside && line.rfind("CutPosition=", 0) == 0) return std::stoi(line.substr(12));
  }
  return -1000;
}

// Goes through the four pages by clicks in the tree, then returns to the cutter page to type and
// apply. The steps share one window and one X user, so each waits for its effect before the next
// begins.
TEST_F(InfoWindowControlPc, UnderXvfbTheAdjustmentPagesShowTheirControlsAndTakeTypedValues) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run-free";
  ui::UseTestFont(false);  // the real fonts: the pictures are for a person to read
  // A fatal failure inside a helper only leaves the helper. The wrapper makes it end the test too,
  // so later steps do not run on a half-built setup.
  ASSERT_NO_FATAL_FAILURE(PrinterWithInksAndRolls());
  ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
  ASSERT_NO_FATAL_FAILURE(LoadCarePanel(0));
  ui::SetResourceInstance(ui::ResourcesOfModule(ToUtf8(Path(16))));  // CarePanel's own bundle, as staged
  // In place before the windows open. The collected texts explain failures below, and at the end
  // they show whether the expected message appeared.
  const auto boxes = AnswerAll(Caption());
  ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));  // the service level
  // Written before the click that opens the maintenance window. 0311 is none of the codes visited
  // below.
  WriteXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", u"0311");
  Click(info_->m_hWnd, carepanel::kIdMaintenance);
  carepanel::CMaintenanceDlg* window = info_->m_pMaintenance;
  ASSERT_NE(window, nullptr) << boxes->SoFar();
  const ui::HWND hwnd = window->m_hWnd;
  ASSERT_TRUE(ui::StartPresenter(nullptr));

  const auto item_of = [&](const char* code) { return ItemOf(window, code); };
  const auto page_of = [&](const char* code) { return window->Page(carepanel::FindPageRow(code)->slot); };
  const auto tree_point = [&](ui::HTREEITEM item) { return TreePoint(window, item); };
  // One text serves all the pages, since they show the same lower roll. It is put together from
  // the string resources, so it follows their wording.
  const std::string width = ToUtf8(String(u"LabelPaperWidth")) + "203 " + ToUtf8(String(u"UnitMilli"));
  // For each page: the controls that must be visible, and the texts that must equal the width
  // exactly. Where a page has rows of like controls, only samples are listed, such as the first
  // edit of row A and the last edit of row X on 0322.
  const struct {
    const char* code;
    std::vector<int> controls;
    std::vector<int> widths;
  } shown[] = {
      {"0323",
       {carepanel::kIdTiming1PaperSource, carepanel::kIdTiming1Print, carepanel::kIdTiming1Standard,
        carepanel::kIdTiming1High, carepanel::kTimingWay[0], carepanel::kTimingReturn[9], carepanel::kIdTiming1Apply,
        carepanel::kIdTiming2PaperSource, carepanel::kIdTiming2Print, carepanel::kIdTiming2Standard,
        carepanel::kIdTiming2High, carepanel::kIdTiming2Apply, carepanel::kIdTimingHelp},
       {carepanel::kIdTiming1PaperWidth, carepanel::kIdTiming2PaperWidth}},
      {"0322",
       {carepanel::kIdTiltPfPaperSource, carepanel::kIdTiltPfPrint, carepanel::kTiltRows[0].edit_a,
        carepanel::kTiltRows[5].edit_b, carepanel::kIdTiltPfCalculate, carepanel::kIdTiltHeadPrint,
        carepanel::kIdTiltUpper, carepanel::kIdTiltLower, carepanel::kIdTiltHeadEdit, carepanel::kIdTiltHeadCalculate,
        carepanel::kIdTiltHelp},
       {carepanel::kIdTiltPfPaperWidth, carepanel::kIdTiltHeadPaperWidth}},
      {"046",
       {carepanel::kIdCutterPaperSource, carepanel::kIdCutterPrint, carepanel::kIdCutterEdit1, carepanel::kIdCutterSpin1,
        carepanel::kIdCutterEdit3, carepanel::kIdCutterApply, carepanel::kIdCutterHelp},
       {carepanel::kIdCutterPaperWidth}},
      {"0472",
       {carepanel::kIdSidePaperSource, carepanel::kIdSidePrint, carepanel::kIdSideHomeEdit, carepanel::kIdSideFullEdit,
        carepanel::kIdSideApply, carepanel::kIdSideHelp},
       {carepanel::kIdSidePaperWidth}},
  };
  // The clicks and keys are handed over as jobs, while this thread goes on pumping messages so
  // that the window can react to them.
  XUser user(hwnd);
  for (const auto& s : shown) {
    SCOPED_TRACE(s.code);
    const ui::HTREEITEM item = item_of(s.code);
    ASSERT_NE(item, nullptr);
    // The item is scrolled into view and the scrolling settled before its place is measured;
    // otherwise the point could be out of date when the click arrives.
    ui::SendMessageW(window->m_Tree.m_hWnd, ui::TVM_ENSUREVISIBLE, 0, reinterpret_cast<ui::LPARAM>(item));
    ui::PumpUntilIdle();
    const ui::POINT at = tree_point(item);
    // The point is captured by value, so the job does not depend on a local variable of this pass
    // of the loop.
    user.Do([at](Display* d, Window x) { ui::SendClick(d, x, at.x, at.y); });
    // Compares only the start of the current item's text, because the name follows the code. None
    // of the codes listed is the beginning of another, so a match is unambiguous.
    ASSERT_TRUE(PumpUntil([&] { return ToUtf8(window->CurrentItemText()).rfind(s.code, 0) == 0; }, 30s))
        << ToUtf8(window->CurrentItemText()) << " failed " << user.Failed();
    carepanel::CMaintenancePage* page = page_of(s.code);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(ui::IsWindowVisible(page->m_hWnd));
    for (int id : s.controls) {
      // A missing control and a hidden one both fail here, with the id in the message.
      // IsWindowVisible also takes the parents into account, so a control on a hidden page does
      // not pass.
      const ui::HWND c = ui::GetDlgItem(page->m_hWnd, id);
      EXPECT_TRUE(c && ui::IsWindowVisible(c)) << id;
    }
    for (int id : s.widths) EXPECT_EQ(Text(page->m_hWnd, id), width) << id;
    ui::PumpUntilIdle();
    // Composing into a surface checks that the window yields a picture of real width, apart from
    // the image that Dump makes.
    ui::Surface picture;
    ASSERT_TRUE(ui::ComposeWindow(hwnd, &picture));
    EXPECT_GT(picture.width(), 400);
    Dump(hwnd, std::string("page-") + s.code + ".png");
  }

  // The cutter: the first point typed as 5.6 through the X server, the
  // other two likewise, Apply clicked: the mean 56 raises the cut by 34.
  ASSERT_TRUE(PumpUntil([&] { return ToUtf8(window->CurrentItemText()).rfind("0472", 0) == 0; }, 10s));
  {
    const ui::POINT at = tree_point(item_of("046"));
    user.Do([at](Display* d, Window x) { ui::SendClick(d, x, at.x, at.y); });
  }
  ASSERT_TRUE(PumpUntil([&] { return ToUtf8(window->CurrentItemText()).rfind("046", 0) == 0; }, 30s));
  auto* cutter = dynamic_cast<carepanel::CCutterAdjDlg*>(page_of("046"));
  ASSERT_NE(cutter, nullptr);
  const fs::path state = qm_emu::EmulatorControl::ForPrinter(u"QM-8200").Folder();
  // The starting value is whatever the printer holds, and the final check is relative to it. The
  // -1000 for "not found" must be ruled out first, or before + 34 would mean nothing.
  const int before = CutPosition(state);
  ASSERT_NE(before, -1000);
  // End and four backspaces clear what the field held before the new digits are typed. Characters
  // left over would show up in the comparison with "5.6" below.
  for (int id : {carepanel::kIdCutterEdit1, carepanel::kIdCutterEdit2, carepanel::kIdCutterEdit3}) {
    const ui::POINT at = ClickPoint(hwnd, ui::GetDlgItem(cutter->m_hWnd, id));
    const int n = user.Do([at](Display* d, Window x) {
      ui::FakeClick(d, x, at.x, at.y);
      ui::FakeKey(d, x, XK_End);
      for (int i = 0; i < 4; ++i) ui::FakeKey(d, x, XK_BackSpace);
      for (KeySym k : {XK_5, XK_period, XK_6}) ui::FakeKey(d, x, k);
    });
    // Both conditions are needed: the text shows that the page took the keys, and the job count
    // shows that this field's input is finished before the next field is clicked.
    ASSERT_TRUE(PumpUntil([&] { return user.Done() >= n && Text(cutter->m_hWnd, id) == "5.6"; }, 30s))
        << Text(cutter->m_hWnd, id) << " failed " << user.Failed();
  }
  // Typing alone marks the settings as changed. The flag must fall back to 0 once Apply has gone
  // through, which is checked further down.
  EXPECT_EQ(window->m_bSettingsChanged, 1);
  ui::PumpUntilIdle();
  Dump(hwnd, "page-046-typed.png");
  const ui::POINT apply = ClickPoint(hwnd, ui::GetDlgItem(cutter->m_hWnd, carepanel::kIdCutterApply));
  user.Do([apply](Display* d, Window x) { ui::FakeClick(d, x, apply.x, apply.y); });
  // The change reaches the state file some time after the click, so the file is polled. From a
  // start of 10, for example, the wait ends at 44.
  ASSERT_TRUE(PumpUntil([&] { return CutPosition(state) == before + 34; }, 60s))
      << CutPosition(state) << " from " << before << "\n" << boxes->SoFar();
  EXPECT_TRUE(PumpUntil([&] { return window->m_bSettingsChanged == 0; }, 10s));
  EXPECT_NE(boxes->SoFar().find(ToUtf8(String(u"Msg0061"))), std::string::npos) << boxes->SoFar();
  EXPECT_EQ(user.Failed(), 0);
  ui::SendMessageW(hwnd, ui::WM_COMMAND, carepanel::kBackButtonId, 0);
  // The pointer turns null when the maintenance window is gone, so window and its pages must not
  // be used after this point.
  EXPECT_TRUE(PumpUntil([&] { return info_->m_pMaintenance == nullptr; }, 10s));
  ui::StopPresenter();
}

// The correction pages 0324, 0482 and 0483 clicked in the tree through the
// X server: their controls shown, the lower roll's texts, the supported
// media popup of 0324 opened with a click and closed with its page.
TEST_F(InfoWindowControlPc, UnderXvfbTheCorrectionPagesShowTheirStepsAndThePopup) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run-free";
  ui::UseTestFont(false);
  ASSERT_NO_FATAL_FAILURE(PrinterWithInksAndRolls());
  ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
  ASSERT_NO_FATAL_FAILURE(LoadCarePanel(0));
  ui::SetResourceInstance(ui::ResourcesOfModule(ToUtf8(Path(16))));
  const auto boxes = AnswerAll(Caption());
  ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));
  WriteXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", u"0311");
  Click(info_->m_hWnd, carepanel::kIdMaintenance);
  carepanel::CMaintenanceDlg* window = info_->m_pMaintenance;
  ASSERT_NE(window, nullptr) << boxes->SoFar();
  const ui::HWND hwnd = window->m_hWnd;
  ASSERT_TRUE(ui::StartPresenter(nullptr));
  // Unlike the helper above, this scrolls the item into view itself. The check is an EXPECT
  // because a fatal assertion cannot be used in a lambda that returns a value.
  const auto tree_point = [&](const char* code) {
    const ui::HTREEITEM item = ItemOf(window, code);
    EXPECT_NE(item, nullptr) << code;
    ui::SendMessageW(window->m_Tree.m_hWnd, ui::TVM_ENSUREVISIBLE, 0, reinterpret_cast<ui::LPARAM>(item));
    ui::PumpUntilIdle();
    return TreePoint(window, item);
  };
  const std::string width = ToUtf8(String(u"LabelPaperWidth")) + "203 " + ToUtf8(String(u"UnitMilli"));
  // The expected paper kind is asked of the bridge instead of being written out, so it matches in
  // whatever language is loaded.
  const std::string media = ToUtf8(String(u"LabelPaperKind")) + ToUtf8(bridge_->GetCommonStringById(16));
  const struct {
    const char* code;
    std::vector<int> controls;
    std::vector<std::pair<int, std::string>> texts;
  } shown[] = {
      {"0324",
       {carepanel::kIdQualityStart, carepanel::kIdQualityPaperSource, carepanel::kIdQualityPrint,
        carepanel::kIdQualityScanner, carepanel::kIdQualityScan, carepanel::kIdQualityWrite,
        carepanel::kIdQualitySupportMedia, carepanel::kIdQualityAdjustTime, carepanel::kIdQualityStatus,
        carepanel::kIdQualityHelp},
       {{carepanel::kIdQualityPaperWidth, width}, {carepanel::kIdQualityPaperKind, media}}},
      {"0482",
       {carepanel::kIdPfAdjStart, carepanel::kIdPfAdjUseGlossy, carepanel::kIdPfAdjPaperSource, carepanel::kIdPfAdjPrint,
        carepanel::kIdPfAdjScanner, carepanel::kIdPfAdjScan, carepanel::kIdPfAdjWrite, carepanel::kIdPfAdjStatus,
        carepanel::kIdPfAdjHelp},
       {{carepanel::kIdPfAdjPaperWidth, width}, {carepanel::kIdPfAdjPaperKind, media}}},
      {"0483",
       {carepanel::kIdDCPaperSource, carepanel::kIdDCPrint, carepanel::kIdDCValue, carepanel::kIdDCApply,
        carepanel::kIdDCSupportMedia, carepanel::kIdDCAdjustTime, carepanel::kIdDCHelp},
       {{carepanel::kIdDCPaperWidth, width}, {carepanel::kIdDCPaperKind, media}}},
  };
  XUser user(hwnd);
  for (const auto& s : shown) {
    SCOPED_TRACE(s.code);
    const ui::POINT at = tree_point(s.code);
    user.Do([at](Display* d, Window x) { ui::SendClick(d, x, at.x, at.y); });
    ASSERT_TRUE(PumpUntil([&] { return ToUtf8(window->CurrentItemText()).rfind(s.code, 0) == 0; }, 30s))
        << ToUtf8(window->CurrentItemText()) << " failed " << user.Failed();
    carepanel::CMaintenancePage* page = window->Page(carepanel::FindPageRow(s.code)->slot);
    ASSERT_NE(page, nullptr);
    for (int id : s.controls) {
      const ui::HWND c = ui::GetDlgItem(page->m_hWnd, id);
      EXPECT_TRUE(c && ui::IsWindowVisible(c)) << id;
      // An empty text is accepted only for the ids listed: the status texts, the combos for paper
      // source and scanner, and the value list. For every other control an empty text means that
      // its caption was not filled in.
      EXPECT_FALSE(Text(page->m_hWnd, id).empty() && id != carepanel::kIdQualityStatus &&
                   id != carepanel::kIdPfAdjStatus && id != carepanel::kIdQualityPaperSource &&
                   id != carepanel::kIdPfAdjPaperSource && id != carepanel::kIdDCPaperSource &&
                   id != carepanel::kIdQualityScanner && id != carepanel::kIdPfAdjScanner && id != carepanel::kIdDCValue)
          << "the caption of " << id;
    }
    for (const auto& [id, text] : s.texts) EXPECT_EQ(Text(page->m_hWnd, id), text) << id;
    if (std::string(s.code) == "0483") {
      // The selection index counts from 0, so 6 is the seventh entry of the list.
      EXPECT_EQ(ui::SendMessageW(ui::GetDlgItem(page->m_hWnd, carepanel::kIdDCValue), ui::CB_GETCURSEL, 0, 0), 6)
          << "the pattern number 0";
    }
    // This has most to say on 0482, which is reached while the popup of 0324 is still open. On the
    // first page no popup has been opened yet.
    EXPECT_EQ(carepanel::FindInfoPopup(P()), nullptr) << "the popup closed with the page before";
    ui::PumpUntilIdle();
    Dump(hwnd, std::string("page-") + s.code + ".png");
    // 0 marks a page without a supported media button in its list, here 0482, and the popup steps
    // are skipped for it.
    const int support = std::string(s.code) == "0324"   ? carepanel::kIdQualitySupportMedia
                        : std::string(s.code) == "0483" ? carepanel::kIdDCSupportMedia
                                                        : 0;
    if (support == 0) continue;
    // The supported media, clicked: the popup of the printer's papers.
    const ui::POINT button = ClickPoint(hwnd, ui::GetDlgItem(page->m_hWnd, support));
    user.Do([button](Display* d, Window x) { ui::FakeClick(d, x, button.x, button.y); });
    ASSERT_TRUE(PumpUntil([&] { return carepanel::FindInfoPopup(P()) != nullptr; }, 30s)) << boxes->SoFar();
    carepanel::CInfoDlg* popup = carepanel::FindInfoPopup(P());
    // The two pages open the same popup class with different contents, so the kind tells whether
    // the right one came up: 5 from 0324 and 7 from 0483.
    EXPECT_EQ(popup->m_nViewKind, support == carepanel::kIdQualitySupportMedia ? 5 : 7);
    // Gives the popup half a second of message handling to draw itself before its picture is
    // taken.
    Pump(500ms);
    Dump(popup->m_hWnd, std::string("page-") + s.code + "-popup.png");
  }
  EXPECT_EQ(user.Failed(), 0);
  ui::SendMessageW(hwnd, ui::WM_COMMAND, carepanel::kBackButtonId, 0);
  EXPECT_TRUE(PumpUntil([&] { return info_->m_pMaintenance == nullptr; }, 10s));
  // 0483 comes last and leaves its popup open, so this shows that closing the whole window takes
  // the popup with it, not only a change of page.
  EXPECT_EQ(carepanel::FindInfoPopup(P()), nullptr) << "the popup closed with its page";
  ui::StopPresenter();
}

}  // namespace
