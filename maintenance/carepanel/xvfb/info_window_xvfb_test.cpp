// Under Xvfb: the printer information window of a printer on the control
// PC shows as an X window with its caption; its picture holds the six ink
// pictures and both rolls' values. The pictures of the window, the branded
// window and the popup's two panels are written as PNGs into
// CAREPANEL_DUMP_DIR when set, for a look.
#include <cstdlib>

#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/painting.h"

// Last: Xlib's macros would break the headers above.
#include "maintenance/carepanel/xvfb/shown_title.h"

namespace {

using namespace carepaneltest;

// The information window's fixture with the page host's looks, each an
// eighth of a second as the pages' host looks (of the same name, so that
// the tests keep theirs).
class InfoWindowControlPc : public carepaneltest::InfoWindowControlPc {
 protected:
  InfoWindowControlPc() {
    UsePageHostLooks();
    end_monitor_poll_ms_ = status_poll_ms_ = station_poll_ms_ = station_printing_poll_ms_ = kLookMs;
    checkup_ms_ = kLookMs / 5;
  }
  static constexpr int kLookMs = 125;
};

void Dump(ui::HWND hwnd, const char* name) {
  if (const char* dir = std::getenv("CAREPANEL_DUMP_DIR"))
    EXPECT_EQ(ui::DumpWindowPng(hwnd, (fs::path(dir) / name).string()), 0) << name;
}

TEST_F(InfoWindowControlPc, UnderXvfbTheWindowShowsItsInksRollsAndPopups) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/xvfb-run-free";
  ui::UseTestFont(false);  // the real fonts: the pictures are for a person to read
  ASSERT_NO_FATAL_FAILURE(PrinterWithInksAndRolls("QM82000042"));
  ASSERT_NO_FATAL_FAILURE(SeedCutCount(printer_));
  ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
  ASSERT_NO_FATAL_FAILURE(RaiseInkLow());
  std::vector<std::uint8_t> operation;
  ASSERT_TRUE(WaitFor([&] {
    operation = api64_->Record(printer_, 1013);
    return operation.size() == 164 && operation[4 + 9] == 100;
  }, 90s));
  ASSERT_NO_FATAL_FAILURE(LoadCarePanel(0));
  // CarePanel's own bundle, as staged.
  ui::SetResourceInstance(ui::ResourcesOfModule(ToUtf8(Path(16))));
  const auto boxes = AnswerAll(Caption());
  ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));
  const ui::HWND hwnd = info_->m_hWnd;
  ASSERT_TRUE(ui::StartPresenter(nullptr));

  std::string title;
  EXPECT_EQ(carepaneltest::WaitShownAndReadTitle(hwnd, &title), 0);
  const std::vector<std::uint8_t> saved = api64_->Saved(printer_);
  ASSERT_EQ(saved.size(), 608u);
  const std::string name = ToUtf8(zel::U16Field(reinterpret_cast<const char16_t*>(saved.data() + 36), 64));
  const std::string ident = ToUtf8(zel::U16Field(reinterpret_cast<const char16_t*>(saved.data() + 4), 16));
  EXPECT_EQ(title, "Printer information  [P0010]  [SS] " + name + "  (" + ident + ")");
  ASSERT_NO_FATAL_FAILURE(ExpectRolls(api64_->Record(printer_, 1011), 0));
  // The six pictures hold their images.
  for (int kind = 0; kind < 6; ++kind) EXPECT_NE(info_->m_InkPictures[kind].Image(), nullptr) << kind;
  ui::PumpUntilIdle();
  ui::Surface picture;
  ASSERT_TRUE(ui::ComposeWindow(hwnd, &picture));
  EXPECT_GT(picture.width(), 400);
  Dump(hwnd, "printer-information.png");

  // The popup's panels over the maintenance window.
  CZELMaintenanceInfo server(ZELSystemID_PrintServerSystem, u"QM82000042");
  const std::vector<std::int32_t> papers = carepanel::PrinterPapers(bridge_.get(), P());
  ASSERT_FALSE(papers.empty());
  ASSERT_EQ(server.UpdateEntry({8, papers[0], 0, 0, 1700000000}), 0);
  ASSERT_EQ(server.UpdateEntry({1101, papers[0], 0, 1520, 1700000000}), 0);
  WriteXmlValue(bridge_->m_szSettingsFile, u"TreeItemName_SS", u"0311");
  Click(hwnd, carepanel::kIdMaintenance);
  ASSERT_NE(info_->m_pMaintenance, nullptr) << boxes->SoFar();
  carepanel::CMediaInfo media(bridge_.get());
  const struct {
    int view;
    const char* file;
  } views[] = {{0, "info-popup-dates-by-width.png"}, {1, "info-popup-dates.png"}, {6, "info-popup-papers.png"}};
  for (const auto& v : views) {
    SCOPED_TRACE(v.view);
    ASSERT_EQ(carepanel::OpenInfoPopup(&media, P(), v.view, info_->m_pMaintenance, bridge_.get()), 1) << boxes->SoFar();
    Pump(300ms);
    carepanel::CInfoDlg* popup = carepanel::FindInfoPopup(P());
    ASSERT_NE(popup, nullptr);
    ui::Surface shot;
    ASSERT_TRUE(ui::ComposeWindow(popup->m_hWnd, &shot));
    EXPECT_GT(shot.width(), 200);
    Dump(popup->m_hWnd, v.file);
    EXPECT_EQ(carepanel::CloseInfoPopup(P()), 1);
  }
  Dump(info_->m_pMaintenance->m_hWnd, "maintenance-window-owned.png");
  ui::SendMessageW(info_->m_pMaintenance->m_hWnd, ui::WM_COMMAND, carepanel::kBackButtonId, 0);
  EXPECT_TRUE(PumpUntil([&] { return info_->m_pMaintenance == nullptr; }, 10s));
  Click(hwnd, carepanel::kIdClose);
  EXPECT_EQ(info_, nullptr);

  // The branded window.
  ASSERT_EQ(ZELUtilWriteRegistryString(kZELInstallerKey, u"NORVO", u"1", 0), 0);
  ASSERT_NO_FATAL_FAILURE(Open(3, 1, 0, 2));
  ui::PumpUntilIdle();
  Dump(info_->m_hWnd, "printer-information-branded.png");
  Click(info_->m_hWnd, carepanel::kIdClose);
  ui::StopPresenter();
}

}  // namespace
