// Under Xvfb: the queue's sheets shown through the X11 presenter from the
// spooler harness. The document sheet holds one blank page whatever start
// tag the record carries; the printer sheet the version page; the
// current-settings window stands right of the sheet with the queue's rows.
// Pictures of the windows are written to ZEL_SHEET_DUMP_DIR when it is set.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/queue/tests/queue_package.h"
#include "driver/settings/data.h"
#include "driver/support/driver_ui_abi.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/dialogs/property_sheet.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "platform/ui/xvfb/x_user.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"
#include "tools/spoolharness/sheet_script.h"
#include "tools/spoolharness/spool_harness.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;

// Byte offset of the four-byte start tag in the settings record; the first test overwrites it
// there with memcpy.
constexpr std::size_t kStartTagAt = 952;
// The id of a stored printer value and the bit in it; the last test writes them before its sheet
// opens.
constexpr std::uint32_t kStoredUiFlags = 120, kShowCurrentSettings = 0x20;

// Packs four characters with the first in the top byte: "NVAD" gives 0x4E564144. All four are
// read, so a shorter string must not be passed; the test skips the call for the empty tag.
std::uint32_t Tag(const char* t) {
  return static_cast<std::uint32_t>(t[0]) << 24 | static_cast<std::uint32_t>(t[1]) << 16 |
         static_cast<std::uint32_t>(t[2]) << 8 | static_cast<std::uint32_t>(t[3]);
}

// Each test sets hook_ and then calls Sheet(), whose script runs the hook at "call 0" while the
// sheet is up. Hooks only record into the test's locals, and the checks follow once Sheet() has
// returned.
class QueueSheetsUnderXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_TRUE(ui::DisplayUp());
    zel::test::queue::InstallQueuePackage("QMPORT1");
    // A fatal failure inside InstallQueuePackage leaves only that function, so SetUp has to look
    // for it and stop here itself.
    if (HasFatalFailure()) return;
    zel::test::WriteFile(zel::MachineRoot() / "fixtures" / "LanguageModule.ini",
                         "[Module]\nLanguage=1033\n[Selector]\n1=ids:1033\n5=1033\n");
    // The harness opens the printer further down, so the common UI library has to be in the system
    // folder of the test root before that.
    fs::create_directories(zel::SystemFolder());
    fs::copy_file(zel::test::LibDir() / "libcompstui.so", zel::SystemFolder() / "libcompstui.so",
                  fs::copy_options::overwrite_existing);
    const char* keep = std::getenv("ZEL_SHEET_DUMP_DIR");
    folder_ = keep ? fs::path(keep) : root_.path();
    ASSERT_TRUE(harness_.Open(u"Queue")) << harness_.error();
    ASSERT_TRUE(ui::StartPresenter(nullptr));
  }
  // gtest runs TearDown also after a SetUp that ended early, so StopPresenter can come without a
  // StartPresenter before it.
  void TearDown() override { ui::StopPresenter(); }
  std::string Png(const std::string& name) const { return (folder_ / (name + ".png")).string(); }

  // Runs a sheet with the script; what it reported in *report.
  int Sheet(bool printer_sheet, const std::string& text, std::vector<std::uint8_t>* output,
            const std::vector<std::uint8_t>* input, std::string* report) {
    // The script writes its report lines to this temporary file, which is read back into *report
    // after the sheet has closed.
    std::FILE* out = std::tmpfile();
    zel::spoolharness::SheetScript script(printer_sheet ? std::vector<int>{31108} : std::vector<int>{905}, out);
    std::string error;
    EXPECT_TRUE(script.Load(text, &error)) << error;
    // The hook goes in before Start, so that the script has it when it reaches a "call" line.
    script.SetHook(hook_);
    script.Start();
    // The call returns only when the sheet is closed, and the script is what closes it. A document
    // sheet needs a non-null output; the printer sheet uses neither record.
    const int answer = printer_sheet ? harness_.exports().printer_properties(nullptr, harness_.printer())
                                     : harness_.DocumentProperties(output->data(), input ? input->data() : nullptr,
                                                                   zel::drvui::DM_PROMPT | zel::drvui::DM_COPY);
    // Stopped before the rewind, so that the script no longer writes to the file while it is read.
    script.Stop();
    EXPECT_TRUE(script.Finished()) << script.Failure();
    std::rewind(out);
    report->clear();
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out)) *report += buffer;
    std::fclose(out);
    return answer;
  }
  // The record the printer hands out for a new device context, brought to the full record size
  // with zeros behind it.
  std::vector<std::uint8_t> PrinterRecord() {
    std::vector<std::uint8_t> record;
    EXPECT_EQ(harness_.CreateDc(nullptr, &record), 1);
    record.resize(zel::drvui::kRecordSize, 0);
    return record;
  }
  // The document sheet carries the printer's name as its title, the same name the harness was
  // opened with.
  static ui::HWND QueueSheet() { return ui::FindWindowW(nullptr, u"Queue"); }

  // Declared first, so it is constructed before the harness and destroyed after it: the folder
  // outlives whatever the harness holds in it.
  zel::test::TempRoot root_;
  zel::spoolharness::SpoolHarness harness_;
  std::function<void(int)> hook_;
  fs::path folder_;
};

TEST_F(QueueSheetsUnderXvfb, DocumentSheetShowsOneBlankPageWhateverTheStartTag) {
  for (const char* tag : {"NVAD", "NVAW", "NVUT", ""}) {
    // The starting values of -1 match none of the expected results, so a hook that never ran or
    // found no sheet fails the checks below.
    int pages = -1, children = -1, dumped = -1;
    hook_ = [&](int) {
      ui::HWND sheet = QueueSheet();
      if (!sheet) return;
      auto* tab = reinterpret_cast<ui::HWND>(ui::SendMessageW(sheet, ui::PSM_GETTABCONTROL, 0, 0));
      pages = tab ? static_cast<int>(ui::SendMessageW(tab, ui::TCM_GETITEMCOUNT, 0, 0)) : -1;
      auto* page = reinterpret_cast<ui::HWND>(ui::SendMessageW(sheet, ui::PSM_GETCURRENTPAGEHWND, 0, 0));
      children = 0;
      for (ui::HWND c = page ? ui::GetWindow(page, ui::GW_CHILD) : nullptr; c; c = ui::GetWindow(c, ui::GW_HWNDNEXT))
        if (ui::IsWindowVisible(c)) ++children;
      // Pending painting is done first, so that the picture shows the finished window.
      ui::UpdateWindow(sheet);
      dumped = ui::DumpWindowPng(sheet, Png(std::string("queue-905-") + (*tag ? tag : "none")));
    };
    std::vector<std::uint8_t> input = PrinterRecord();
    // The empty tag stands for the record as the printer gave it, with its own bytes at the
    // offset.
    if (*tag) {
      const std::uint32_t value = Tag(tag);
      std::memcpy(input.data() + kStartTagAt, &value, 4);
    }
    std::vector<std::uint8_t> output = input;
    std::string report;
    // A cancelled document sheet answers 2, the value of IDCANCEL.
    EXPECT_EQ(Sheet(false, "call 0\ncancel\n", &output, &input, &report), 2) << tag;
    EXPECT_EQ(pages, 1) << tag;
    EXPECT_EQ(children, 0) << "the page is blank, " << tag;
    EXPECT_EQ(dumped, 0) << tag;
  }
}

TEST_F(QueueSheetsUnderXvfb, PrinterSheetShowsTheVersionPage) {
  // The expected text comes from the model's ini in the source tree, so a changed version number
  // needs no change here; 5.00 stands in when the entry is absent.
  const auto version = zel::ProfileGet(fs::path(zel::test::SourceDir() / "data/driver/QM8200Q.ini"),
                                       u"VersionInformation", u"DriverVersion");
  std::u16string text;
  bool other_hidden = false;
  hook_ = [&](int) {
    ui::HWND sheet = ui::GetActiveWindow();
    auto* page = sheet ? reinterpret_cast<ui::HWND>(ui::SendMessageW(sheet, ui::PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
    if (!page) return;
    text = ui::GetWindowTextString(ui::GetDlgItem(page, 31105));
    other_hidden = !ui::IsWindowVisible(ui::GetDlgItem(page, 31101));
  };
  std::string report;
  // The hook reads the controls first, then the page is dumped and OK closes the sheet. The dump
  // is the one step that reports, hence the single line expected.
  EXPECT_EQ(Sheet(true, "call 0\ndump 31108 " + Png("queue-31108") + "\nok\n", nullptr, nullptr, &report), 1);
  EXPECT_EQ(report, "dump 31108 1\n");
  EXPECT_EQ(text, u"Version " + version.value_or(u"5.00"));
  EXPECT_TRUE(other_hidden);
}

TEST_F(QueueSheetsUnderXvfb, CurrentSettingsWindowStandsRightOfTheSheet) {
  {
    // The block ends the CData before the sheet opens; the flag reaches the sheet through the
    // stored value, not through this object.
    std::vector<std::uint8_t> scratch(zel::drvui::kRecordSize, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), harness_.printer(), u"Queue", u"QM-8200"));
    ASSERT_NE(data, nullptr);
    const std::uint32_t show = kShowCurrentSettings;
    ASSERT_EQ(data->WriteStoredValue(kStoredUiFlags, &show, 4, 0), 0u);
  }
  bool visible = false;
  int dumped = -1;
  ui::RECT sheet_rect{}, window_rect{}, moved_sheet{}, moved_window{}, back_sheet{}, back_window{};
  hook_ = [&](int) {
    ui::HWND w = nullptr, sheet = nullptr;
    // The presenter shows the window from its own thread and asks this one
    // for its texts: the messages sent to it are served while waiting.
    visible = zel::test::WaitFor([&] {
      // PeekMessage delivers messages sent from other threads even when it finds none posted, and
      // PM_NOREMOVE leaves posted ones in the queue for the sheet's own loop.
      ui::MSG m;
      ui::PeekMessageW(&m, nullptr, 0, 0, ui::PM_NOREMOVE);
      w = ui::FindWindowW(nullptr, u"Current Settings");
      sheet = QueueSheet();
      // Being visible is not enough: the presenter must also have made its X window before a
      // picture can be taken.
      return w && sheet && ui::IsWindowVisible(w) && ui::PresentedWindow(w) != 0;
    });
    if (!w || !sheet) return;
    ui::GetWindowRect(sheet, &sheet_rect);
    ui::GetWindowRect(w, &window_rect);
    ui::UpdateWindow(w);
    dumped = ui::DumpWindowPng(w, Png("queue-current-settings"));
    // The sheet at the screen's right edge: the window goes left of it;
    // at the left edge, back to the right.
    ui::RECT desktop{};
    ui::GetWindowRect(ui::GetDesktopWindow(), &desktop);
    // The size is taken once, before the first move, so that both moves change the position only.
    const int width = sheet_rect.right - sheet_rect.left, height = sheet_rect.bottom - sheet_rect.top;
    // With its right side on the desktop's edge the sheet leaves no room there: on a 1280 wide
    // desktop a 400 wide sheet starts at 880.
    ui::MoveWindow(sheet, desktop.right - width, sheet_rect.top, width, height, 1);
    // Sent and not posted, so the window has dealt with its new place before the rectangles are
    // read in the next lines.
    ui::SendMessageW(w, ui::WM_USER, 1, 0);
    ui::GetWindowRect(sheet, &moved_sheet);
    ui::GetWindowRect(w, &moved_window);
    ui::MoveWindow(sheet, desktop.left, sheet_rect.top, width, height, 1);
    ui::SendMessageW(w, ui::WM_USER, 1, 0);
    ui::GetWindowRect(sheet, &back_sheet);
    ui::GetWindowRect(w, &back_window);
  };
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  EXPECT_EQ(Sheet(false, "call 0\ncancel\n", &output, &input, &report), 2);
  EXPECT_TRUE(visible);
  EXPECT_EQ(dumped, 0);
  // A sheet from x 100 to 500 has the window's left side at 500, with the same top and height.
  EXPECT_EQ(window_rect.left, sheet_rect.right) << "right of the sheet, without a gap";
  EXPECT_EQ(window_rect.top, sheet_rect.top);
  EXPECT_EQ(window_rect.bottom - window_rect.top, sheet_rect.bottom - sheet_rect.top);
  EXPECT_EQ(moved_window.right, moved_sheet.left) << "left of a sheet at the screen's right edge";
  EXPECT_EQ(back_window.left, back_sheet.right) << "right again at the left edge";
}

}  // namespace
