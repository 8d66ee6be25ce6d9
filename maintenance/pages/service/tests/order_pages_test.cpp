// The motor measurement and printer data pages over the control PC: what
// the status texts and bars show for the printer's results, the backup file
// as an independent reader sees it, restores from it and from an archive
// of another system version, and a save reply of the wrong size.
#include <cstdlib>
#include <fstream>

#include "common/module_path.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/pages/service/pfm_motor_dlg.h"
#include "maintenance/pages/service/printer_data_rw_dlg.h"
#include "maintenance/pages/service/tests/service_host.h"
#include "platform/ui/window/ui_clock.h"
#include "testsupport/temp_root.h"

namespace {

using namespace servicetest;
using carepanel::CPfmMotorDlg;
using carepanel::CPrinterDataRWDlg;

// Runs both measurements of the page one after the other, the first with the printer's default
// readings and the second with readings that fail. Each has its own text and bar, so the second
// result must leave the first one's as they were.
TEST_F(ServiceHost, MotorMeasurementsReportThePrintersJudgement) {
  ASSERT_NO_FATAL_FAILURE(OpenService(u"0481"));
  SetEmulator([](qm_emu::ControlSettings& s) {
    s.operation_ms = 200;
    s.motor_readings.clear();
    // A current setting far too high fails the centre axis' judgement.
    s.motor_readings[3] = {550, 325, 225, 100, 20, 20};
  });
  auto* page = PageOf<CPfmMotorDlg>("0481");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Enabled(page, carepanel::kIdPfMotorButton));
  EXPECT_EQ(TextOf(page, carepanel::kIdPfMotorStatus), "");

  Press(page, carepanel::kIdPfMotorButton);
  // Checked straight after the press, without a wait: while one measurement runs, both buttons and
  // the way back are locked, so no second order can be started from the page.
  EXPECT_EQ(TextOf(page, carepanel::kIdPfMotorStatus), Key(u"Running"));
  EXPECT_FALSE(Enabled(page, carepanel::kIdPfMotorButton));
  EXPECT_FALSE(Enabled(page, carepanel::kIdCenterMotorButton));
  EXPECT_FALSE(BackEnabled());
  // Waits for the text to leave "Running", not for "Finish". A failed measurement then ends the
  // wait at once, and the next check shows the text it left.
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, carepanel::kIdPfMotorStatus) != Key(u"Running"); }, 60s));
  EXPECT_EQ(TextOf(page, carepanel::kIdPfMotorStatus), Key(u"Finish"));
  EXPECT_EQ(Progress(page, carepanel::kIdPfMotorProgress), 100);
  EXPECT_TRUE(Enabled(page, carepanel::kIdCenterMotorButton));

  Press(page, carepanel::kIdCenterMotorButton);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, carepanel::kIdCenterMotorStatus) != Key(u"Running"); }, 60s));
  // A failed judgement is told in the status text alone: the bar falls back to 0 instead of 100,
  // and no message box appears, as the box count below confirms.
  EXPECT_EQ(TextOf(page, carepanel::kIdCenterMotorStatus), Key(u"Msg0029"));
  EXPECT_EQ(Progress(page, carepanel::kIdCenterMotorProgress), 0);
  EXPECT_EQ(TextOf(page, carepanel::kIdPfMotorStatus), Key(u"Finish")) << "the other measurement's text stays";
  EXPECT_EQ(Progress(page, carepanel::kIdPfMotorProgress), 100);
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
  SetEmulator([](qm_emu::ControlSettings& s) { s.motor_readings.clear(); });
}

// The bar climbs one step a second, below, at and above the period, and
// stops at 91 however long the printer measures; the completion sets 100.
TEST_F(ServiceHost, MotorProgressStopsAt91UntilTheCompletion) {
  ASSERT_NO_FATAL_FAILURE(OpenService(u"0481"));
  SetEmulator([](qm_emu::ControlSettings& s) {
    s.hold_busy = true;  // measuring until the bar's steps are seen
    s.motor_readings.clear();
  });
  auto* page = PageOf<CPfmMotorDlg>("0481");
  ASSERT_NE(page, nullptr);
  // The test's clock has to be in place before the press, so that the bar's first period starts at
  // a time the test knows and ends exactly 1000 ms later.
  TestClock clock;
  Press(page, carepanel::kIdPfMotorButton);
  ui::PumpUntilIdle();
  ASSERT_EQ(TextOf(page, carepanel::kIdPfMotorStatus), Key(u"Running"));
  EXPECT_EQ(Progress(page, carepanel::kIdPfMotorProgress), 0);
  struct Step {
    std::uint64_t ms;
    int position;
  };
  // The values are advances, not absolute times. They add up to 999, 1000, 2000 and 3001 ms, which
  // gives positions 0, 1, 2 and 3: nothing a millisecond early, one step on the period, and still
  // just one step when the clock runs a millisecond past it.
  for (const Step s : {Step{999, 0}, Step{1, 1}, Step{1000, 2}, Step{1001, 3}}) {
    clock.Advance(s.ms);
    ui::NotifyClockMoved();
    ui::PumpUntilIdle();
    EXPECT_EQ(Progress(page, carepanel::kIdPfMotorProgress), s.position) << s.ms;
  }
  // With 3 steps done, 150 more seconds would bring an unlimited bar to 153, so this passes both
  // the stop at 91 and the bar's end at 100.
  for (int i = 0; i < 150; ++i) {
    clock.Advance(1000);
    ui::NotifyClockMoved();
    ui::PumpUntilIdle();
  }
  EXPECT_EQ(Progress(page, carepanel::kIdPfMotorProgress), 91);
  EXPECT_EQ(TextOf(page, carepanel::kIdPfMotorStatus), Key(u"Running")) << "still measuring";
  EXPECT_EQ(Progress(page, carepanel::kIdCenterMotorProgress), 0) << "the other bar stays";
  // The hold has to be lifted before the wait below: as long as the printer stays busy, the
  // measurement does not complete and the text stays at "Running".
  SetEmulator([](qm_emu::ControlSettings& s) { s.hold_busy = false; });
  clock.Fast(true);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(page, carepanel::kIdPfMotorStatus) != Key(u"Running"); }, 120s));
  EXPECT_EQ(TextOf(page, carepanel::kIdPfMotorStatus), Key(u"Finish"));
  EXPECT_EQ(Progress(page, carepanel::kIdPfMotorProgress), 100);
  clock.Fast(false);
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

// The month counts from 0 and the year from 1900, so these fields are 5 January 2024, and the name
// needs both month and day padded to "0105". At 23:00 local time, a name built from UTC would
// already carry the 6th in zones west of Greenwich. With tm_isdst at -1, mktime works out daylight
// saving itself.
TEST(PrinterDataRules, TheOfferedNameIsTodaysDate) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 23;
  t.tm_isdst = -1;
  EXPECT_EQ(zel::ToUtf8(carepanel::DefaultBackupName(std::mktime(&t))), "PrinterBackup20240105.pbd");
}

class PrinterDataPage : public ServiceHost {
 protected:
  // Presses the button while a user answers the file dialog; the name the
  // dialog offered.
  std::string PressWithFile(CPrinterDataRWDlg* page, int button, const char16_t* title, const fs::path& file) {
    std::string offered;
    // The dialog is answered alongside the press, which is why the user is set up first. Join has
    // to come before offered and failures are read, since the callback fills them in. The failures
    // are then reported as test failures without ending the test.
    DialogUser user([&](DialogUser& u) { offered = u.AnswerFileDialog(title, file.string()); });
    Press(page, button);
    user.Join();
    for (const auto& f : user.failures) ADD_FAILURE() << f;
    return offered;
  }
  // True as soon as the text differs from the running one, whether the order succeeded or failed,
  // so callers check the result text afterwards. A text that never became the running one also
  // returns true at once.
  bool WaitStatus(CPrinterDataRWDlg* page, int id, const char16_t* running) {
    return PumpUntil([&] { return TextOf(page, id) != Key(running); }, 120s);
  }
};

TEST_F(PrinterDataPage, TheBackupIsAZipOfTheControllerFolderAndRestoresTheOwnVersionOnly) {
  ASSERT_NO_FATAL_FAILURE(OpenService(u"041"));
  SetEmulator([](qm_emu::ControlSettings& s) { s.operation_ms = 200; });
  auto* page = PageOf<CPrinterDataRWDlg>("041");
  ASSERT_NE(page, nullptr);
  const fs::path folder = fs::path(zel::ToUtf8(bridgetest::Path(25, true))).parent_path() / "chosen";
  fs::create_directories(folder);
  const fs::path backup = folder / "saved.pbd";

  const std::string offered = PressWithFile(page, carepanel::kIdDataSave, u"Save As", backup);
  EXPECT_EQ(offered, zel::ToUtf8(carepanel::DefaultBackupName(std::time(nullptr))));
  EXPECT_EQ(TextOf(page, carepanel::kIdDataSaveStatus), Key(u"Saving"));
  ASSERT_TRUE(WaitStatus(page, carepanel::kIdDataSaveStatus, u"Saving"));
  EXPECT_EQ(TextOf(page, carepanel::kIdDataSaveStatus), Key(u"Finish")) << BoxTexts();
  EXPECT_EQ(Progress(page, carepanel::kIdDataSaveProgress), 100);
  ASSERT_TRUE(fs::exists(backup));
  // 7-Zip's listing: every entry lies in the one top folder "Controller".
  const std::string listing = Shell("7z l -slt '" + backup.string() + "'");
  ASSERT_FALSE(listing.empty());
  EXPECT_NE(listing.find("Type = zip"), std::string::npos) << listing;
  int entries = 0;
  // The 8 skipped characters are the line break and "Path = ", so "\nPath = Controller/a" yields
  // "Controller/a". The listing also names the archive itself in such a line, which is not an
  // entry and is passed over.
  for (std::size_t at = listing.find("\nPath = "); at != std::string::npos; at = listing.find("\nPath = ", at + 1)) {
    const std::string path = listing.substr(at + 8, listing.find('\n', at + 8) - at - 8);
    if (path == backup.string()) continue;
    ++entries;
    // rfind with position 0 is a test for a prefix. The slash in it keeps out a sibling such as
    // "Controller2/a", while the folder's own entry is matched by the equality.
    EXPECT_TRUE(path == "Controller" || path.rfind("Controller/", 0) == 0) << path;
  }
  // Keeps the loop from passing on nothing: a listing without entries, or with the top folder
  // alone, fails here.
  EXPECT_GT(entries, 1);

  // Its own archive restores.
  PressWithFile(page, carepanel::kIdDataRestore, u"Open", backup);
  EXPECT_EQ(TextOf(page, carepanel::kIdDataRestoreStatus), Key(u"Restoring"));
  ASSERT_TRUE(WaitStatus(page, carepanel::kIdDataRestoreStatus, u"Restoring"));
  EXPECT_EQ(TextOf(page, carepanel::kIdDataRestoreStatus), Key(u"Finish")) << BoxTexts();
  EXPECT_EQ(Progress(page, carepanel::kIdDataRestoreProgress), 100);
  // The restore must not use up the chosen file, and the step below also needs it as the source
  // for the altered archive.
  EXPECT_TRUE(fs::exists(backup)) << "the chosen file stays";

  // The same archive with another minor system version: Msg0056, then Msg0029.
  const fs::path other = folder / "other.pbd";
  const std::string script = zel::test::SourceDir().string() + "/maintenance/pages/service/tests/other_version.py";
  ASSERT_FALSE(Shell("python3 '" + script + "' '" + backup.string() + "' '" + other.string() + "'").empty());
  PressWithFile(page, carepanel::kIdDataRestore, u"Open", other);
  ASSERT_TRUE(WaitStatus(page, carepanel::kIdDataRestoreStatus, u"Restoring"));
  EXPECT_TRUE(SawBox(u"Msg0056")) << BoxTexts();
  EXPECT_EQ(TextOf(page, carepanel::kIdDataRestoreStatus), Key(u"Msg0029"));
  EXPECT_EQ(Progress(page, carepanel::kIdDataRestoreProgress), 0);
  EXPECT_TRUE(Enabled(page, carepanel::kIdDataSave));
}

// No order goes to the printer here. The test fills the page's order context as a reply would and
// sends the completion message itself, so that it can choose reply sizes and paths freely.
TEST_F(PrinterDataPage, ASaveReplyOfTheWrongSizeOrFromOutsideTheReceiveFolderLeavesNoFile) {
  ASSERT_NO_FATAL_FAILURE(OpenService(u"041"));
  auto* page = PageOf<CPrinterDataRWDlg>("041");
  ASSERT_NE(page, nullptr);
  const fs::path folder = fs::path(zel::ToUtf8(bridgetest::Path(25, true))).parent_path() / "chosen";
  fs::create_directories(folder);
  char16_t received[kZELPathChars] = {};
  ASSERT_EQ(ZELUtilGetTemporaryFolder(received, true), 0);
  const fs::path inside = fs::path(zel::ToUtf8(zel::U16Field(received, kZELPathChars))) / "archive.zip";
  const fs::path outside = StateFolder() / "elsewhere.zip";
  const struct {
    const char* what;
    fs::path source;
    int size;
  } cases[] = {{"1023 bytes", inside, 1023}, {"outside the receive folder", outside, 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the page looks at it.
    std::ofstream(c.source) << "zip";
    const fs::path target = folder / "reply.pbd";
    fs::remove(target);
    page->m_strSavePath = zel::ToUtf16(target.string());
    // The zero fill ends the path after the copy, so the path has to be shorter than 512 units.
    // The buffer is only lent to the context and must outlive the message; SendMessageW returns
    // after the handler has run, so a local is enough.
    std::u16string reply(512, u'\0');
    const std::u16string path = zel::ToUtf16(c.source.string());
    std::copy(path.begin(), path.end(), reply.begin());
    page->PrepareOrder(carepanel::kPrinterDataSave);
    page->m_OrderContext.nResult = 0;
    page->m_OrderContext.nReplySize = c.size;
    page->m_OrderContext.pReplyData = reply.data();
    ui::SendMessageW(page->m_hWnd, UM_ORDER_COMPLETE, carepanel::kPrinterDataSave, 0);
    EXPECT_EQ(TextOf(page, carepanel::kIdDataSaveStatus), Key(u"Msg0029"));
    EXPECT_EQ(Progress(page, carepanel::kIdDataSaveProgress), 0);
    EXPECT_FALSE(fs::exists(target));
    // A refused reply leaves its source where it was. The accepted case after the loop depends on
    // this, as it uses the file of the first case without writing it again.
    EXPECT_TRUE(fs::exists(c.source));
  }
  // A reply of the right size from the receive folder is moved.
  const fs::path target = folder / "reply.pbd";
  // The same steps as in the loop with both conditions met, which shows that the refusals came
  // from the size and the folder and not from the way the reply is set up.
  page->m_strSavePath = zel::ToUtf16(target.string());
  std::u16string reply(512, u'\0');
  const std::u16string path = zel::ToUtf16(inside.string());
  std::copy(path.begin(), path.end(), reply.begin());
  page->PrepareOrder(carepanel::kPrinterDataSave);
  page->m_OrderContext.nResult = 0;
  page->m_OrderContext.nReplySize = 1024;
  page->m_OrderContext.pReplyData = reply.data();
  ui::SendMessageW(page->m_hWnd, UM_ORDER_COMPLETE, carepanel::kPrinterDataSave, 0);
  EXPECT_EQ(TextOf(page, carepanel::kIdDataSaveStatus), Key(u"Finish"));
  EXPECT_TRUE(fs::exists(target));
  // The source is gone, which tells a move from a copy.
  EXPECT_FALSE(fs::exists(inside));
}

}  // namespace
