// The main page through the staged sheet library, worked by the harness's
// sheet script: the quality, colour-adjustment and paper-source groups with
// their combination checks and messages, the quality details dialog, the
// preview box, the permission rule and the printer status panel, on the
// staged QM-8200 model and on model descriptions made for a case.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/driver_ui_abi.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/tests/model_descriptions.h"
#include "driver/ui/dialogs/user_col_manage.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/ui/window/window.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/window/ui_clock.h"
#include "testsupport/build_output_link.h"

namespace {

namespace fs = std::filesystem;
using namespace zel::drvui;
using zel::test::sheets::Dword;
using zel::test::sheets::PropertySheets;
using zel::test::sheets::Word;
using namespace zel::test::models;
namespace ui = zel::ui;

// The newline is part of the search, so the match must reach the end of a report line, and a text
// cut short does not pass. The start is not anchored, and a message that itself spans two lines
// can be looked up as well.
bool Has(const std::string& report, const std::string& line) { return report.find(line + "\n") != std::string::npos; }

using MainPage = zel::test::sheets::MainPageSheets;

TEST_F(MainPage, QualityListsTheClassesOfThePaperTypesModes) {
  // Modes of class 1 only (level record 0), class 1 and 2, and also a
  // detailed-only class (0).
  struct Case {
    // The first argument of a Level is its record number and the second its class. The second
    // argument of a Mode picks that record, so Mode(2, 1, ...) belongs to Level(1, 2) and brings
    // "Fine" into the list.
    std::string levels, modes, items;
  } cases[] = {
      {Level(0, 1), Mode(1, 0, 1, 0xF, 3, 1) + Mode(2, 0, 1, 0xF, 3, 2), "items 2106 1 \"Standard\""},
      {Level(0, 1) + Level(1, 2), Mode(1, 0, 1, 0xF, 3, 1) + Mode(2, 1, 1, 0xF, 3, 2),
       "items 2106 2 \"Standard\" \"Fine\""},
      {Level(0, 1) + Level(1, 2) + Level(2, 0),
       Mode(1, 0, 1, 0xF, 3, 1) + Mode(2, 1, 1, 0xF, 3, 2) + Mode(3, 2, 1, 0xF, 3, 3),
       "items 2106 3 \"Standard\" \"Fine\" \"Detailed...\""},
  };
  for (const Case& c : cases) {
    UseModel(BaseModel() + c.levels + c.modes);
    std::vector<std::uint8_t> out;
    std::string report;
    // A script that ends the sheet with cancel gives 2 and one that ends it with ok gives 1, the
    // values of IDCANCEL and IDOK. The runs below check the same way that the sheet closed by the
    // intended button.
    EXPECT_EQ(Run("items 2106\ncancel\n", &out, &report), 2);
    // The whole report is compared, not one line of it, so an extra item or a different order
    // fails. The detailed class comes last although its number, 0, is the lowest.
    EXPECT_EQ(report, c.items + "\n");
  }
}

TEST_F(MainPage, AClassOfferedOnlyInGrayscaleSwitchesTheColourModeFirst) {
  // Fine as a grayscale print setting only, or in colour as well.
  for (const bool grey_only : {true, false}) {
    // The two A: records differ in their field at 12, which the cases vary: the first holds 1, the
    // second 0 when grey_only is set and 1 otherwise. The class chosen by the script decides which
    // of them applies.
    UseModel(BaseModel({"mode:", "level:", "A:"}) + Level(0, 1) + Level(1, 2) + Mode(1, 0, 1, 0xF, 3, 1) +
             Mode(2, 1, 1, 0xF, 3, 2) + "A: 0:s16=1 2:s16=1 6:s16=1 8:u32=257 12:s16=1 22:u16=150 96:u32=0xF\n" +
             "A: 0:s16=2 2:s16=2 6:s16=2 8:u32=257 12:s16=" + (grey_only ? "0" : "1") + " 22:u16=150 96:u32=0xF\n");
    std::vector<std::uint8_t> out;
    std::string report;
    // Standard is chosen first so that Fine is a real change of class, made from one that has a
    // colour print setting. The expect after it shows that the switch of colour mode does not
    // throw the choice back.
    ASSERT_EQ(
        Run("choose 2106 Standard\nexpect 2106 Standard\nchoose 2106 Fine\nexpect 2106 Fine\nok\n", &out, &report), 1);
    // The colour mode in the record drops to 0 only where Fine has no colour setting. The second
    // case guards against a page that switches to grayscale on every change to Fine.
    EXPECT_EQ(static_cast<std::int16_t>(Word(out, 340)), grey_only ? 0 : 1) << grey_only;
    EXPECT_EQ(static_cast<std::int16_t>(Word(out, 330)), 2) << "class fine";
  }
}

TEST_F(MainPage, DetailsGreyTheLevelsThePaperTypeLacksAndTheArrowSkipsThem) {
  UseModel(LevelModel());
  std::vector<std::uint8_t> out;
  std::string report;
  // Key 39 is the right arrow. Starting on level 2 (Fine), one press passes the greyed level 3 and
  // stops on level 4 (Super Fine). The report is taken before and after the press, so both names
  // can be looked up below.
  ASSERT_EQ(Run("choose 2106 Detailed...\nwait 5010\nreport\nkey 5014 39\nexpect 5011 Super Fine\nreport\nclick 5022\n"
                "expect 2106 Detailed...\nok\n",
                &out, &report),
            1);
  // Labels 1, 3 and 5 greyed, 2 and 4 not; the level's name above.
  for (const auto& [id, enabled] :
       {std::pair{5015, 0}, std::pair{5016, 1}, std::pair{5017, 0}, std::pair{5018, 1}, std::pair{5019, 0}})
    EXPECT_NE(report.find("control " + std::to_string(id) + " enabled " + std::to_string(enabled)), std::string::npos)
        << id;
  EXPECT_TRUE(Has(report, "control 5011 enabled 1 visible 1 checked 0 text \"Fine\"")) << report;
  EXPECT_TRUE(Has(report, "control 5011 enabled 1 visible 1 checked 0 text \"Super Fine\"")) << report;
  // The class stays 0 for any level picked in the dialog; the level itself is kept as the mode
  // number at 334. Here that is 2, the mode of level 4, and not the level's own number.
  EXPECT_EQ(static_cast<std::int16_t>(Word(out, 330)), 0) << "the detailed class";
  EXPECT_EQ(static_cast<std::int16_t>(Word(out, 334)), 2) << "the level-4 mode";
}

TEST_F(MainPage, CancellingTheDetailsLeavesTheComboOnThePreviousQuality) {
  UseModel(BaseModel() + Level(0, 1) + Level(1, 0) + Mode(1, 0, 1, 0xFF, 3, 1) + Mode(2, 1, 1, 0xFF, 3, 2));
  std::vector<std::uint8_t> out;
  std::string report;
  // Standard is set before the dialog opens, so there is a known quality to return to. Button 5023
  // cancels the dialog and 5022 accepts it; after the cancel the sheet itself is still closed with
  // ok, so the record shows what the page really kept.
  ASSERT_EQ(Run("items 2106\nchoose 2106 Standard\nexpect 2106 Standard\nchoose 2106 Detailed...\nwait 5010\n"
                "click 5023\nexpect 2106 Standard\nok\n",
                &out, &report),
            1);
  EXPECT_TRUE(Has(report, "items 2106 2 \"Standard\" \"Detailed...\"")) << report;
  EXPECT_EQ(static_cast<std::int16_t>(Word(out, 330)), 1);
}

TEST_F(MainPage, EndAndHomeOnUnavailableLevelsTakeTheNearestOfferedOnes) {
  // Level 5 and level 1 are not offered: End takes 4, Home takes 2.
  UseModel(LevelModel());
  std::vector<std::uint8_t> out;
  std::string report;
  // Key 35 is End and 36 is Home. The dialog opens on level 2, so Home alone would prove nothing;
  // End first moves it to level 4, and the expect between the keys confirms that.
  ASSERT_EQ(Run("choose 2106 Detailed...\nwait 5010\nexpect 5011 Fine\nkey 5014 35\nexpect 5011 Super Fine\n"
                "key 5014 36\nexpect 5011 Fine\nclick 5022\nok\n",
                &out, &report),
            1);
  EXPECT_EQ(static_cast<std::int16_t>(Word(out, 334)), 1) << "the level-2 mode";
}

TEST_F(MainPage, AFixedBidirectionalKindGreysTheBoxAndKeepsItsState) {
  // Kinds 0 and 3 leave the choice to the user, 1 and 2 fix it.
  for (const int kind : {0, 1, 2, 3}) {
    std::string level2 = Mode(1, 0, 1, 0xFF, 3, 2);
    // The two fields go in ahead of the record's last character, its line end, so that they belong
    // to the same mode record. Appended behind it they would start a line of their own.
    level2.insert(level2.size() - 1, " 64:s16=" + std::to_string(kind) + " 152:s16=" + std::to_string(kind));
    UseModel(BaseModel() + Level(1, 0) + level2 + Mode(2, 0, 1, 0xFF, 3, 4));
    std::vector<std::uint8_t> input = PrinterRecord();
    // Bit 4 of the value at 428 is bidirectional printing. It is set beforehand so that the box
    // has a state to keep: a fixed kind that cleared it would show checked 0 below.
    zel::test::sheets::PutDword(&input, 428, Dword(input, 428) | 4);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run("choose 2106 Detailed...\nwait 5010\nreport\nclick 5023\ncancel\n", &out, &report,
                  DM_PROMPT | DM_COPY, &input),
              2);
    // Only the enabled state depends on the kind. For kind 1 the expected line reads "enabled 0
    // visible 1 checked 1", for kind 3 "enabled 1 visible 1 checked 1".
    const bool free = kind == 0 || kind == 3;
    EXPECT_TRUE(Has(report, "control 5013 enabled " + std::to_string(free ? 1 : 0) +
                                " visible 1 checked 1 text \"&Bidirectional Printing\""))
        << kind << "\n"
        << report;
  }
}

TEST_F(MainPage, ALevelTheSourceCannotPrintMovesTheSourceAndSaysSo) {
  // Level 4 prints from source 1 only (the paper type's fallback); on the
  // four-edge source 2 the plain companion 0 prints it, and only borderless
  // printing ends.
  struct Case {
    // The model's source mask has two bits for each source, bits 2s and 2s+1 for source s. 0xC is
    // therefore source 1 alone, which forces a move away from source 0, while 0xF covers sources 0
    // and 1 but has no bit for source 2.
    std::string model;
    int index, id;
    std::string message;
    int source;
  } cases[] = {
      {LevelModel(0xC), 0, 1,
       "It cannot be used with the current paper source. The paper source is changed to [Lower Roll].", 1},
      {LevelModel(0xF, 0, true), 2, 3,
       "[Borderless (All Edges)] cannot be used. [Borderless (All Edges)] is turned off.", 0},
  };
  for (const Case& c : cases) {
    UseModel(c.model);
    std::vector<std::uint8_t> input = RecordOnSource(c.index, c.id);
    std::vector<std::uint8_t> out;
    std::string report;
    // The arrow key brings up the message window 6380 while the details dialog is open. Button
    // 6384 closes it, and the second wait goes back to the dialog, where the new level must still
    // stand before 5022 accepts it.
    ASSERT_EQ(Run("choose 2106 Detailed...\nwait 5010\nkey 5014 39\nwait 6380\nreport\nclick 6384\nwait 5010\n"
                  "expect 5011 Super Fine\nclick 5022\nok\n",
                  &out, &report, DM_PROMPT | DM_COPY, &input),
              1);
    // The message is two lines in one control text: the level that was set, then what had to give
    // way for it. The closing quote makes sure that nothing follows the second sentence.
    EXPECT_TRUE(Has(
        report, "control 6382 enabled 1 visible 1 checked 0 text \"[Super Fine] has been set.\n" + c.message + "\""))
        << report;
    EXPECT_EQ(static_cast<std::int16_t>(Word(out, 324)), c.source) << c.message;
  }
}

TEST_F(MainPage, CancelOfTheDetailsRestoresLevelSourceAndBidirectionalPrinting) {
  UseModel(LevelModel(0xC));
  std::vector<std::uint8_t> input = RecordOnSource(0, 1);
  std::vector<std::uint8_t> out;
  std::string report;
  // Three things are changed before the cancel: the box is checked, the level goes from 2 to 4,
  // and that level moves the source to the lower roll. The report comes before 5023, so it can
  // prove that the box was on; a cleared bit at the end would otherwise say nothing.
  ASSERT_EQ(Run("choose 2106 Detailed...\nwait 5010\ncheck 5013 1\nkey 5014 39\nwait 6380\nclick 6384\nwait 5010\n"
                "report\nclick 5023\nexpect 2122 Upper Roll\nok\n",
                &out, &report, DM_PROMPT | DM_COPY, &input),
            1);
  EXPECT_TRUE(Has(report, "control 5013 enabled 1 visible 1 checked 1 text \"&Bidirectional Printing\"")) << report;
  EXPECT_EQ(static_cast<std::int16_t>(Word(out, 324)), 0) << "the source back";
  EXPECT_EQ(static_cast<std::int16_t>(Word(out, 334)), 1) << "the level-2 mode back";
  EXPECT_EQ(Dword(out, 428) & 4, 0u) << "bidirectional printing back";
}

TEST_F(MainPage, OnTheAddressSideTheSourceFollowsTheJob) {
  UseModel(DuplexModel(BaseModel({})));
  std::vector<std::uint8_t> input = PrinterRecord();
  // Offset 94 is dmDuplex of the DEVMODE, where 1 is one-sided and 2 is two-sided along the long
  // edge. Together with the two flags at 896 it puts the job on its address side.
  PutWord(&input, 94, 2);
  zel::test::sheets::PutDword(&input, 896, Dword(input, 896) | 0x20 | 0x40);
  std::vector<std::uint8_t> out;
  std::string report;
  ASSERT_EQ(Run("report\nitems 2122\nok\n", &out, &report, DM_PROMPT | DM_COPY, &input), 1);
  // The source list shrinks to a single entry and is disabled, so the user can read the rule but
  // not choose. The settings button is hidden altogether, while the preview box stays visible and
  // is only disabled.
  EXPECT_TRUE(Has(report, "items 2122 1 \"Follow Address Side\"")) << report;
  EXPECT_TRUE(Has(report, "control 2122 enabled 0 visible 1 checked 0 text \"Follow Address Side\"")) << report;
  EXPECT_TRUE(Has(report, "control 2128 enabled 0 visible 0 checked 0 text \"Set&tings...\"")) << report;
  EXPECT_TRUE(Has(report, "control 2129 enabled 0 visible 1 checked 0 text \"Print Pre&view\"")) << report;
}

TEST_F(MainPage, ASourceWithoutAutomaticDuplexTurnsItOff) {
  // Source 1 takes no automatic two-sided printing.
  std::string model = DuplexModel(BaseModel({}));
  const std::string second = "source: 0:s16=701 2:s16=2 8:u32=0x180000";
  // The new record differs in one bit, 0x4000000, which rules out automatic duplex for source 1.
  // Should the staged text ever change, find gives npos and replace throws, so the test fails
  // instead of running on an unaltered model.
  model.replace(model.find(second), second.size(), "source: 0:s16=701 2:s16=2 8:u32=0x4180000");
  UseModel(model);
  std::vector<std::uint8_t> input = PrinterRecord();
  PutWord(&input, 94, 2);
  zel::test::sheets::PutDword(&input, 896, Dword(input, 896) | 0x4 | 0x1);
  std::vector<std::uint8_t> out;
  std::string report;
  // The first ok answers the message that choosing the lower roll brings up, and the second closes
  // the sheet. The report sits between the choice and the first ok because the message text is
  // only there while its window is open.
  ASSERT_EQ(Run("expect 2122 Upper Roll\nchoose 2122 Lower Roll\nreport\nok\nexpect 2122 Lower Roll\nok\n", &out,
                &report, DM_PROMPT | DM_COPY, &input),
            1);
  EXPECT_NE(report.find("Automatic two-sided printing is not possible with these settings.\n"
                        "Two-sided printing is turned off."),
            std::string::npos)
      << report;
  EXPECT_EQ(Word(out, 94), 1) << "duplex off";
  // 613 is 0x265, the bits 0x1, 0x4, 0x20, 0x40 and 0x200. It takes in the two bits set above, so
  // they must be gone, and none of the other three may have been left in their place.
  EXPECT_EQ(Dword(out, 896) & 613, 0u);
  EXPECT_EQ(Word(out, 324), 1) << "the source is taken";
}

TEST_F(MainPage, ASourceThatNeedsLevel4AsksAndTheSecondButtonKeepsTheSource) {
  // Level 3 (asking before a source change) prints from source 0 only,
  // level 4 from both.
  UseModel(DuplexModel(BaseModel()) + Level(1, 0) + Level(2, 0) + Mode(1, 0, 1, 0x3, 3, 3, 0x2000) +
           Mode(2, 1, 1, 0xF, 3, 4));
  struct Case {
    // Button 6385 declines: source 0 and mode 1 both stay. Button 6384 agrees: source 1 is taken
    // and the quality goes to mode 2. The two values must change together, as mode 1 on source 1
    // cannot be printed.
    int button, source, quality;
  } cases[] = {{6385, 0, 1}, {6384, 1, 2}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> input = RecordOnSource(0, 1);
    // The job starts on mode 1, the level 3 one. From mode 2 the lower roll could be taken without
    // a question, and the wait for 6380 would have no window to find.
    PutWord(&input, 334, 1);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run("items 2122\nchoose 2122 Lower Roll\nwait 6380\nreport\nclick " + std::to_string(c.button) +
                      "\nexpect 2122 " + (c.source ? "Lower Roll" : "Upper Roll") + "\nok\n",
                  &out, &report, DM_PROMPT | DM_COPY, &input),
              1);
    EXPECT_TRUE(Has(report, "items 2122 2 \"Upper Roll\" \"Lower Roll\"")) << report;
    EXPECT_NE(report.find("the print quality must be set to [Level 4] or higher.\nChange the print quality to "
                          "[Level 4]?\""),
              std::string::npos)
        << report;
    EXPECT_EQ(Word(out, 324), c.source) << c.button;
    EXPECT_EQ(Word(out, 334), c.quality) << c.button;
  }
}

TEST_F(MainPage, ThePreviewBoxWritesItsFlagAndStoredValue266) {
  // A zeroed record is enough here: the settings object is needed only to reach the queue's stored
  // value 266, not for the job settings. The real job record is kept apart in record.
  std::vector<std::uint8_t> scratch(kRecordSize, 0);
  {
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    const std::uint32_t five = 5;
    // Value 266 starts at 5, so that the 0 found after the sheet has been accepted must have been
    // written by it.
    ASSERT_EQ(data->WriteStoredValue(266, &five, 4, 4), 0u);
  }
  // Each opening starts from the record the last one handed back.
  std::vector<std::uint8_t> record = PrinterRecord();
  // Each round flips the box, so the report, taken before the check, must show the opposite of the
  // value about to be set: unchecked, checked, unchecked. This also proves that the flag was read
  // back from the previous record.
  for (const int on : {1, 0, 1}) {
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run("report\ncheck 2129 " + std::to_string(on) + "\nok\n", &out, &report, DM_PROMPT | DM_COPY, &record),
              1);
    EXPECT_TRUE(Has(
        report, "control 2129 enabled 1 visible 1 checked " + std::to_string(on ? 0 : 1) + " text \"Print Pre&view\""))
        << on << report;
    EXPECT_EQ((Dword(out, 460) & 0x80) != 0, on != 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    // The start value 7 is neither the 5 written before nor the 0 expected, so a read that left
    // the variable alone could not pass.
    std::uint32_t stored = 7, size = 4;
    ASSERT_EQ(data->ReadStoredValue(266, &stored, &size, 0), 0u);
    EXPECT_EQ(stored, 0u);
    record = out;
    const std::uint32_t five = 5;
    // The sheet has just reset the value to 0. It goes back to 5 so that the next round has to
    // reset it again, with the box checked as well as unchecked.
    data->WriteStoredValue(266, &five, 4, 4);
  }
}

TEST_F(MainPage, WithoutPermissionTheListedControlsStayDisabledAfterARefresh) {
  std::vector<std::uint8_t> out;
  std::string report;
  // The dump paints the page before the report.
  const std::string picture = (root_.path() / "main.png").string();
  // Going to page 901 and back makes the main page refresh its controls, which is the moment at
  // which a control could be enabled again by mistake. DM_NOPERMISSION opens the sheet for a user
  // who may look but not change.
  ASSERT_EQ(Run("page 901\npage 900\ndump 900 " + picture + "\nreport\ncancel\n", &out, &report,
                DM_PROMPT | DM_COPY | DM_NOPERMISSION),
            2);
  // The search ends after the enabled state, so whether a control is visible plays no part here.
  for (const int id : {2103, 2106, 2114, 2118, 2119, 2122, 2124, 2129, 2125, 2127, 2148, 2846})
    EXPECT_NE(report.find("control " + std::to_string(id) + " enabled 0 "), std::string::npos) << id << report;
  // The language and quality texts are still shown.
  EXPECT_NE(report.find("control 2106 enabled 0 visible 1 checked 0 text \"Detailed...\""), std::string::npos);
}

TEST_F(MainPage, TheStartTagNvadOpensTheUserColourWindowAtOnce) {
  // With the tag the window is up over the sheet and the settings button
  // reads "Close"; closing it gives "Settings..." back.
  for (const bool tagged : {true, false}) {
    std::vector<std::uint8_t> input = PrinterRecord();
    if (tagged) zel::test::sheets::PutDword(&input, 952, zel::test::sheets::Tag("NVAD"));
    std::u16string shown;
    // The hook runs at "call 0", while the sheet is up, because the window and the button caption
    // can only be looked at then. The result is kept in shown and compared after the sheet has
    // closed.
    hook_ = [&](int) {
      ui::HWND window = ui::FindWindowW(nullptr, u"User Color Adjustment");
      // The window has to exist in both cases. Without the tag it is merely hidden; were it
      // missing, the caption would not be added and the text would be "hidden" alone, which does
      // not match the expected value.
      shown = window && ui::IsWindowVisible(window) ? u"visible" : u"hidden";
      // The settings button of the page the window tells of its changes.
      CDlgUserColManage* dialog = window ? DialogObject<CDlgUserColManage>(window) : nullptr;
      if (dialog && dialog->ownerPage)
        shown += u" " + ui::GetWindowTextString(ui::GetDlgItem(dialog->ownerPage, 2114));
    };
    std::vector<std::uint8_t> out;
    std::string report;
    // Only the tagged run waits for 5060, as no window comes up in the other one. Button 5128
    // closes the colour window but not the sheet, so the caption can be checked again before the
    // cancel.
    ASSERT_EQ(Run(std::string(tagged ? "wait 5060\ncall 0\nclick 5128\nexpect 2114 S&ettings...\n" : "call 0\n") +
                      "expect 2114 S&ettings...\ncancel\n",
                  &out, &report, DM_PROMPT | DM_COPY, &input),
              2)
        << tagged;
    EXPECT_EQ(shown, tagged ? u"visible Clos&e" : u"hidden S&ettings...") << tagged;
  }
}

TEST_F(MainPage, TheGaugesFollowTheModelsInkList) {
  // The staged model's key names no ink slots: the six inks in their
  // built-in order; a key of slots 1 to 6 puts black first.
  struct Case {
    std::string index, labels;
  } cases[] = {{"index = 00 01 02 03 04 05", "C M Y BK LC LM"}, {"index = 01 02 03 04 05 06", "BK C M Y LC LM"}};
  for (const Case& c : cases) {
    std::string model = BaseModel({});
    const std::string staged = "index = 00 01 02 03 04 05";
    // Only the index list of the key is replaced, and the rest of the staged model stays. As with
    // the source record above, a staged text that is no longer found makes replace throw.
    model.replace(model.find(staged), staged.size(), c.index);
    UseModel(model);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run("report\ncancel\n", &out, &report), 2);
    std::string labels;
    for (int id = 2139; id <= 2144; ++id) {
      // The key includes the enabled and visible states, so a gauge label that is hidden or
      // disabled counts as not found. The label runs from the end of the key to the next quote,
      // and the six are joined with blanks in the order of their control IDs.
      const std::string key = "control " + std::to_string(id) + " enabled 1 visible 1 checked 0 text \"";
      const auto at = report.find(key);
      ASSERT_NE(at, std::string::npos) << id;
      const auto from = at + key.size();
      labels += (labels.empty() ? "" : " ") + report.substr(from, report.find('"', from) - from);
    }
    EXPECT_EQ(labels, c.labels) << c.index;
  }
}

TEST_F(MainPage, TheGroupsDrawTheirIcons) {
  // Paper type (bitmap 2350), quality (2351) and colour adjustment (2354).
  std::vector<std::uint8_t> out;
  std::string report;
  std::string script;
  for (const int id : {2104, 2110, 2101})
    script += "dumpitem " + std::to_string(id) + " " + (root_.path() / (std::to_string(id) + ".png")).string() + "\n";
  ASSERT_EQ(Run(script + "cancel\n", &out, &report), 2);
  EXPECT_EQ(report, "dumpitem 2104 1\ndumpitem 2110 1\ndumpitem 2101 1\n");
  for (const int id : {2104, 2110, 2101}) {
    zel::ui::RgbaImage picture;
    ASSERT_EQ(zel::ui::ReadPngFile((root_.path() / (std::to_string(id) + ".png")).string(), &picture), 0);
    const fs::path golden =
        zel::test::SourceDir() / "driver/ui/tests/golden" / ("main_icon_" + std::to_string(id) + ".png");
    // With ZEL_WRITE_GOLDEN set the fresh picture replaces the golden one before the comparison,
    // which then matches itself. Such a run renews the files and checks nothing about the drawing;
    // the new pictures have to be looked at before they are kept.
    if (std::getenv("ZEL_WRITE_GOLDEN"))
      fs::copy_file(root_.path() / (std::to_string(id) + ".png"), golden, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(zel::ui::CompareWithGolden(picture.color, golden.string(), "").Matches()) << id;
  }
}

// The status panel over the client interface library's stand-in (module
// ID 4), the window layer on a manual clock that a thread moves on with
// real time and the script moves further.
class StatusPanel : public MainPage {
 protected:
  void SetUp() override {
    MainPage::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so it has to be asked for here.
    // After this return no thread was started, which is why TearDown checks joinable.
    if (HasFatalFailure()) return;
    const fs::path operator_dir = zel::InstallFolder() / "Operator";
    fs::create_directories(operator_dir);
    zel::test::PlaceBuildOutput(zel::test::LibDir() / "libStationApiStandIn.so", operator_dir / "StationApi64.so");
    zel::test::WriteFile(operator_dir / "ZELModules.ini", "[Operator]\nStationApi64=StationApi64.so\n");
    clock_ = std::make_shared<zel::ui::ManualClock>();
    zel::ui::SetUiClock(clock_);
    // The thread is started last because it uses clock_ at once. It adds 5 ms about every 5 ms, so
    // timers go on running while a script waits, and the script's advance commands add their jumps
    // on top.
    mover_ = std::thread([this] {
      while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        clock_->Advance(5);
      }
    });
  }
  void TearDown() override {
    // The thread is stopped and joined before the clock is taken out and the members go away,
    // since it uses both. Destroying a thread that is still joinable would end the whole test
    // program.
    stop_ = true;
    if (mover_.joinable()) mover_.join();
    zel::ui::SetUiClock(nullptr);
    MainPage::TearDown();
  }
  // The queue again with that port ("<control PC address> <printer name>").
  void Port(const std::string& port) {
    zel::spooler::PrinterInfo info;
    ASSERT_TRUE(zel::spooler::GetPrinter(package_.printer, 2, &info));
    zel::spooler::ClosePrinter(package_.printer);
    ASSERT_TRUE(zel::spooler::DeletePrinter(u"Queue"));
    info.port_name = zel::ToUtf16(port);
    ASSERT_TRUE(zel::spooler::AddPrinter(info));
    ASSERT_TRUE(zel::spooler::OpenPrinter(u"Queue", &package_.printer));
    ASSERT_TRUE(harness_.Open(u"Queue")) << harness_.error();
  }
  // The printer's replies: state, the two rolls and the six inks with the
  // percents given (ink codes 0, 1, 2, 3, 5 and 6: C, M, Y, BK, LC, LM).
  void Printer(int state, const std::vector<int>& percents) {
    std::string rolls = "2";
    for (int roll = 0; roll < 2; ++roll) {
      std::vector<std::uint8_t> e(52, 0);
      e[1] = roll == 1 ? 1 : 0;                        // roll 2 absent
      e[11] = 16;                                      // luster
      // Both lengths are in tenths of a millimetre. 2100 is 210 mm or 8.27 in, shown as "Width 8.3
      // in", and 300000 is 30 m or 98.4 ft, shown as "Left 98 ft".
      const std::int32_t width = 2100, left = 300000;  // 210 mm, 30 m
      std::memcpy(e.data() + 16, &width, 4);
      std::memcpy(e.data() + 20, &left, 4);
      for (std::uint8_t b : e) rolls += " " + Hex(b);
    }
    std::vector<std::uint8_t> inks(164, 0);
    const int codes[6] = {0, 1, 2, 3, 5, 6};
    for (int j = 0; j < 6; ++j) {
      // Ink j has a 12-byte entry from byte 8 on, with its code at +4 and its percent at +5. Cyan
      // (j = 0) is in bytes 12 and 13, light magenta (j = 5) in bytes 72 and 73.
      inks[8 + 12 * j + 4] = static_cast<std::uint8_t>(codes[j]);
      inks[8 + 12 * j + 5] = static_cast<std::uint8_t>(percents[j]);
    }
    // Byte 144 is the fill of the waste ink box, shown as "Waste ink box 35 %".
    inks[144] = 35;
    std::string ink_line = "1";
    for (std::uint8_t b : inks) ink_line += " " + Hex(b);
    zel::test::WriteFile(root_.path() / "fixtures" / "StationApi.ini",
                         "[Printers]\n10.77.0.5 QM-8200=7\n[Printer7]\nState=" + std::to_string(state) +
                             "\nTag1011=" + rolls + "\nTag1013=" + ink_line + "\n");
  }
  int Calls(const char16_t* name) {
    auto v = zel::ProfileGet(root_.path() / "fixtures" / "StationApiCalls.ini", u"Calls", name);
    return v ? std::stoi(zel::ToUtf8(*v)) : 0;
  }
  static std::string Hex(std::uint8_t b) {
    char t[4];
    std::snprintf(t, sizeof t, "%02X", b);
    return t;
  }

  std::shared_ptr<zel::ui::ManualClock> clock_;
  std::thread mover_;
  // Atomic because TearDown sets it on the test's thread while the mover thread reads it.
  std::atomic<bool> stop_{false};
};

TEST_F(StatusPanel, ShowsTheRollsTheStateAndTheInksAndFollowsThemEvery180Seconds) {
  Port("10.77.0.5 QM-8200");
  Printer(3, {80, 60, 40, 20, 10, 5});
  const fs::path before = root_.path() / "gauges_before.png", after = root_.path() / "gauges_after.png";
  // The start value -1 cannot come from Calls, so a hook that did not run shows up in the
  // comparisons below.
  int reads_at_start = -1, reads_before_period = -1;
  hook_ = [&](int n) {
    if (n == 0) reads_at_start = Calls(u"GetStatus");
    if (n == 1) Printer(4, {30, 60, 40, 20, 10, 5});  // cyan drops, the printer prints
    if (n == 2) reads_before_period = Calls(u"GetStatus");
  };
  std::vector<std::uint8_t> out;
  std::string report;
  // The jumps before "call 2" add up to 178.1 s, short of the 180 s period, and the next 2 s pass
  // it. The margin of 1.9 s is there for the real time that the mover thread adds meanwhile.
  ASSERT_EQ(Run("call 0\nreport\ndumpitem 2130 " + before.string() +
                    "\ncall 1\nadvance 178000\nadvance 100\ncall 2\nadvance 2000\nexpect 7019 Printer: Printing\n"
                    "report\ndumpitem 2130 " +
                    after.string() + "\ncancel\n",
                &out, &report),
            2);
  for (const char* line : {"control 7019 enabled 1 visible 1 checked 0 text \"Printer: Ready\"",
                           "control 7002 enabled 1 visible 1 checked 0 text \"Width 8.3 in\"",
                           "control 7003 enabled 1 visible 1 checked 0 text \"Luster\"",
                           "control 7004 enabled 1 visible 1 checked 0 text \"Left 98 ft\"",
                           "control 7006 enabled 1 visible 1 checked 0 text \"Width - in\"",
                           "control 7007 enabled 1 visible 1 checked 0 text \"-\"",
                           "control 7010 enabled 1 visible 1 checked 0 text \"Waste ink box 35 %\"",
                           "control 7019 enabled 1 visible 1 checked 0 text \"Printer: Printing\""})
    EXPECT_TRUE(Has(report, line)) << line << "\n" << report;
  // Nothing read until the period ends, then both replies once.
  EXPECT_GT(reads_at_start, 0);
  // The fixture was already changed at "call 1", so an early read would have shown up here. One
  // refresh is two GetStatus calls, one for the rolls and one for the inks.
  EXPECT_EQ(reads_before_period, reads_at_start);
  EXPECT_EQ(Calls(u"GetStatus"), reads_at_start + 2);
  // Each Init of the client library must have its Release by the time the sheet is closed.
  EXPECT_EQ(Calls(u"Init"), Calls(u"Release"));
  // The frame shows the lower cyan level.
  zel::ui::RgbaImage picture;
  ASSERT_EQ(zel::ui::ReadPngFile(after.string(), &picture), 0);
  const zel::ui::Surface& second = picture.color;
  // The frame must first differ from the one taken at 80 percent cyan. Without this a gauge that
  // never redraws could pass for a good one.
  EXPECT_FALSE(zel::ui::CompareWithGolden(second, before.string(), "").Matches());
  const fs::path golden = zel::test::SourceDir() / "driver/ui/tests/golden/gauge_frame.png";
  if (std::getenv("ZEL_WRITE_GOLDEN")) fs::copy_file(after, golden, fs::copy_options::overwrite_existing);
  const zel::ui::GoldenResult r = zel::ui::CompareWithGolden(second, golden.string(), "");
  EXPECT_TRUE(r.Matches()) << "differing " << r.differing;
}

TEST_F(StatusPanel, RepliesAreReadOnlyAsFarAsTheyReach) {
  Port("10.77.0.5 QM-8200");
  auto bytes = [](int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += " 01";
    return t;
  };
  // Three rolls; two rolls in 60 bytes; inks in 100 bytes.
  const std::string cases[][2] = {
      {"3" + bytes(156), "1" + bytes(164)}, {"2" + bytes(60), "1" + bytes(164)}, {"2" + bytes(104), "1" + bytes(100)}};
  for (const auto& c : cases) {
    zel::test::WriteFile(
        root_.path() / "fixtures" / "StationApi.ini",
        "[Printers]\n10.77.0.5 QM-8200=7\n[Printer7]\nState=3\nTag1011=" + c[0] + "\nTag1013=" + c[1] + "\n");
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run("report\ncancel\n", &out, &report), 2);
    // One bad reply makes the whole reading count as unknown. The state is 3 and well formed in
    // each case, and one of the two replies is whole, yet the state, roll and waste ink texts all
    // show dashes.
    for (const char* line : {"control 7019 enabled 1 visible 1 checked 0 text \"-\"",
                             "control 7002 enabled 1 visible 1 checked 0 text \"Width - in\"",
                             "control 7003 enabled 1 visible 1 checked 0 text \"-\"",
                             "control 7010 enabled 1 visible 1 checked 0 text \"-\""})
      EXPECT_TRUE(Has(report, line)) << c[0].size() << " " << c[1].size() << " " << line;
  }
}

TEST_F(StatusPanel, APrinterTheClientModuleDoesNotKnowShowsDashesAndIsAskedEverySecond) {
  // A port whose address part is no dotted address, and a printer name
  // the client module does not know.
  for (const char* port : {"10.77.0.5 QM-9999", "printer.local QM-8200"}) {
    Port(port);
    Printer(3, {80, 60, 40, 20, 10, 5});
    zel::test::WriteFile(
        root_.path() / "fixtures" / "StationApi.ini",
        zel::test::ReadFile(root_.path() / "fixtures" / "StationApi.ini") + "[Printers]\n255.255.255.255 QM-8200=7\n");
    // The counts add up in this file, so it is removed for each port; otherwise the second port
    // would start from the searches of the first.
    fs::remove(root_.path() / "fixtures" / "StationApiCalls.ini");
    std::vector<int> searches;
    hook_ = [&](int) { searches.push_back(Calls(u"SearchPrinterID")); };
    std::string script = "call 0\n";
    // Each round moves the clock on by 1.2 s, enough for one search, in three steps. With the call
    // at the start this gives six samples and so five differences.
    for (int second = 0; second < 5; ++second) script += "advance 1000\nadvance 100\nadvance 100\ncall 0\n";
    const fs::path frame = root_.path() / "unknown.png";
    // 200 s pass the 180 s status period too, so the count of GetStatus below shows that an
    // unknown printer is not read even then.
    script += "advance 200000\nadvance 100\nreport\ndumpitem 2130 " + frame.string() + "\ncancel\n";
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run(script, &out, &report), 2) << port;
    ASSERT_EQ(searches.size(), 6u);
    // A known address asks the client module every second; no dotted
    // address asks nothing (it would name printer 255.255.255.255).
    const bool dotted = std::string(port).rfind("10.", 0) == 0;
    for (std::size_t i = 1; i < searches.size(); ++i)
      EXPECT_EQ(searches[i] - searches[i - 1], dotted ? 1 : 0) << port << " " << i;
    // Equal samples would also come from a search made once at the opening, so the total itself
    // must be 0.
    if (!dotted) EXPECT_EQ(searches.back(), 0);
    EXPECT_EQ(Calls(u"GetStatus"), 0) << port;
    for (const char* line : {"control 7019 enabled 1 visible 1 checked 0 text \"-\"",
                             "control 7002 enabled 1 visible 1 checked 0 text \"Width - in\"",
                             "control 7004 enabled 1 visible 1 checked 0 text \"Left - ft\"",
                             "control 7010 enabled 1 visible 1 checked 0 text \"-\""})
      EXPECT_TRUE(Has(report, line)) << port << " " << line;
    // Every gauge drawn as unknown, with its status icon.
    zel::ui::RgbaImage picture;
    ASSERT_EQ(zel::ui::ReadPngFile(frame.string(), &picture), 0);
    const fs::path golden = zel::test::SourceDir() / "driver/ui/tests/golden/gauge_frame_unknown.png";
    if (std::getenv("ZEL_WRITE_GOLDEN")) fs::copy_file(frame, golden, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(zel::ui::CompareWithGolden(picture.color, golden.string(), "").Matches()) << port;
  }
}

// The plain companion of a paper source and the user-paper selection mask
// over the settings object (sources 0 and 1 plain, 2 the four-edge variant
// of 0, 3 a left-right variant related to none).
class PaperSourceCompanion : public zel::test::StatusFixture {};

TEST_F(PaperSourceCompanion, APlainSourceIsItsOwnAndAVariantTakesTheFirstRelatedPlainOne) {
  UseModel(LevelModel(0xFF, 0, true) + "source: 0:s16=4 2:s16=2 8:u32=0xC0000 12:u32=0x800" + kLimits);
  struct Case {
    std::uint32_t source, companion;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 3}};
  // Source 2, the four-edge variant, leads to 0. Source 3 is a variant without a related plain
  // source and gives itself back, so a caller gets a usable index for it as well.
  for (const Case& c : cases) EXPECT_EQ(CUserPaperState::FindPlainCompanion(data_.get(), c.source), c.companion);
  // Source 2's bit and its companion's second bit (no flag 0x2000).
  data_->SetDmSourceIndex(2);
  // Source s has bit 2s, and a companion c adds its second bit, 2c+1. Source 2 with companion 0
  // gives bits 4 and 1, or 0x12; the plain source 1 gives bit 2 alone, or 0x4, without a second
  // bit for itself.
  EXPECT_EQ(CUserPaperState::GetSelectionMask(data_.get()), (1u << 4) | (1u << 1));
  data_->SetDmSourceIndex(1);
  EXPECT_EQ(CUserPaperState::GetSelectionMask(data_.get()), 1u << 2);
}

}  // namespace
