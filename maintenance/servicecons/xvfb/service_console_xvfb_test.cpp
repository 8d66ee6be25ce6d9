// Under Xvfb, over StationAgent and a control PC with the emulated
// printer: ServiceConsole as the operator starts it, a program of its own
// with its windows on the X server. Its selection window shows with its
// caption; a second ServiceConsole hands its request for the printer's
// information window over and ends; the user closes both windows with the
// pointer at their buttons' template places. PNGs of the windows are
// written into DEVICEPICKER_DUMP_DIR when set.
#include "maintenance/carepanel/tests/info_control_pc_fixture.h"
#include "maintenance/carepanel/xvfb/template_place.h"
#include "maintenance/devicepicker/picker_common.h"
#include "maintenance/devicepicker/select_printer_dlg.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"
#include "testsupport/child.h"

#include "maintenance/carepanel/xvfb/x_titles.h"

namespace carepaneltest {
namespace {

class ServiceConsoleXvfb : public InfoWindowControlPc {
 protected:
  void ReleaseModule() override {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    InfoWindowControlPc::ReleaseModule();
  }
  std::string Dump(const char* name) const {
    const char* dir = std::getenv("DEVICEPICKER_DUMP_DIR");
    return dir ? (fs::path(dir) / name).string() : std::string();
  }
  Display* display_ = nullptr;
};

TEST_F(ServiceConsoleXvfb, ShowsTheSelectionWindowTakesASecondStartsRequestAndEndsOnClose) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run -a";
  ASSERT_TRUE(ui::DisplayUp());
  ASSERT_NO_FATAL_FAILURE(PolledPrinter());
  ui::UseTestFont(false);
  ui::RegisterPredefinedClasses();
  const std::u16string settings = Path(7, true);
  fs::create_directories(fs::path(ToUtf8(settings)).parent_path());
  WriteXmlValue(settings.c_str(), u"Word", u"0x10000");
  // Its hidden selection window looks every quarter second (not 2 s)
  // whether the maintenance window is still open.
  ASSERT_EQ(WriteXmlValue(settings.c_str(), u"HiddenRefreshTime", u"250"), 0);
  WriteXmlIntValue(settings.c_str(), u"UserLevel", 92);
  fs::remove(ToUtf8(Path(21)));
  // The texts, through a bridge of the test's own without a client.
  const std::u16string none = ToUtf16((fs::path(ToUtf8(Path(3))).parent_path() / "none.so").string());
  bridge_ = std::make_unique<CDataInterface>(settings.c_str(), Path(13).c_str(), none.c_str());
  const std::string caption = ToUtf8(Caption());
  ASSERT_FALSE(caption.empty());
  const ui::POINT close = TemplatePlace(devicepicker::PickerBundle(), devicepicker::kSelectPrinterTemplate,
                                        devicepicker::kIdClose);
  const ui::POINT info_close = TemplatePlace(devicepicker::CarePanelBundle(), carepanel::kPrinterInfoTemplate,
                                             carepanel::kIdClose);
  ASSERT_GT(close.x, 0);
  ASSERT_GT(info_close.x, 0);

  ui::IgnoreXErrors();
  display_ = ui::OpenDisplayWithin();
  ASSERT_NE(display_, nullptr) << "no X connection to " << std::getenv("DISPLAY");
  std::string title;
  auto titled = [&](const std::string& part) { return ui::FindViewableTitled(display_, part, &title); };
  zel::test::Child console({ToUtf8(Path(12))});
  Window selection = 0;
  ASSERT_TRUE(WaitFor([&] { return (selection = titled("  [P0001]")) != 0; }, 120s))
      << caption << "\n" << AllTitles(display_) << Lines("ServiceConsole") << Lines("SelectPrinterDlg");
  const std::string selection_title = title;
  EXPECT_TRUE(ui::WaitForSettled(display_, selection));
  if (const auto png = Dump("service-console-selection.png"); !png.empty()) {
    EXPECT_EQ(ui::DumpXWindowPng(display_, selection, png), 0);
  }

  // A second start for the printer's information window hands it over.
  zel::test::Child second({ToUtf8(Path(12)), "/f:information", "/p:" + Id()});
  EXPECT_EQ(second.Wait(60s), std::optional<int>(0));
  Window info = 0;
  ASSERT_TRUE(WaitFor([&] { return (info = titled("[P0010]")) != 0; }, 120s))
      << AllTitles(display_) << Lines("SelectPrinterDlg");
  const std::string info_title = title;
  EXPECT_TRUE(ui::WaitForSettled(display_, info));
  if (const auto png = Dump("service-console-information.png"); !png.empty()) {
    EXPECT_EQ(ui::DumpXWindowPng(display_, info, png), 0);
  }
  ui::SendClick(display_, info, info_close.x, info_close.y);
  ASSERT_TRUE(WaitFor([&] { return titled("[P0010]") == 0; }, 60s));

  // Close ends the first with 0 once no printer window is left.
  std::optional<int> ended;
  ASSERT_TRUE(WaitFor([&] {
    ui::SendClick(display_, selection, close.x, close.y);
    return (ended = console.Wait(2s)).has_value();
  }, 60s)) << Lines("SelectPrinterDlg");
  EXPECT_EQ(ended, std::optional<int>(0));
  // Its skin's caption and the screen number; level 1 adds nothing.
  EXPECT_GT(selection_title.size(), std::string("  [P0001]").size());
  EXPECT_EQ(selection_title.substr(selection_title.size() - 9), "  [P0001]") << selection_title;
  EXPECT_NE(info_title.find("  [P0010]"), std::string::npos) << info_title;
  // The end steps: level 1, the language word and AlertCenter's table.
  EXPECT_EQ(ReadXmlIntValue(settings.c_str(), u"UserLevel"), 1);
  char16_t word[kXmlValueChars] = {};
  ASSERT_TRUE(ReadXmlValue(settings.c_str(), u"Word", word));
  EXPECT_EQ(ToUtf8(word), "0x10000");
  const std::string table = zel::test::ReadFile(ToUtf8(Path(21)));
  EXPECT_FALSE(table.empty());
  EXPECT_EQ(table, zel::test::ReadFile(ToUtf8(Path(21 | 0x10000))));
}

}  // namespace
}  // namespace carepaneltest
