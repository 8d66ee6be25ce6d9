// Both property sheets through the staged sheet library, worked by the
// harness's sheet script as a user would: the pages and their texts, what
// OK and Cancel hand back, the start tags, the display language and the UI
// flags kept per printer.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/driver_ui_abi.h"
#include "driver/support/session_block.h"
#include "driver/ui/sheet/com_group.h"
#include "driver/ui/sheet/sheet_session.h"
#include "platform/registry_api.h"
#include "platform/root.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/property_sheet.h"
#include "platform/ui/dialogs/shell_open.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/window/monitors.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "platform/spooler.h"
#include "testsupport/temp_root.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "tools/spoolharness/sheet_script.h"

namespace {

namespace fs = std::filesystem;
namespace sp = zel::spooler;
using namespace zel::drvui;
using zel::test::sheets::Dword;
using zel::test::sheets::PropertySheets;
using zel::test::sheets::PutDword;
using zel::test::sheets::Tag;
using zel::test::sheets::Word;

// Looks for a line by its text and its line end, so "window 90" is not found in "window 900". The
// start is not tied to a line's beginning. Tests that know just the first part of a line search
// the report directly.
bool Has(const std::string& report, const std::string& line) { return report.find(line + "\n") != std::string::npos; }

TEST_F(PropertySheets, ThePrinterSheetShowsTheVersionPage) {
  std::string report;
  // The first argument chooses the printer sheet, which takes no records and no mode flags. It
  // answers 1 for OK and 0 for Cancel, whereas the document sheet answers 2 for Cancel.
  EXPECT_EQ(Sheet(true, "report\nok\n", nullptr, nullptr, 0, &report), 1);
  EXPECT_TRUE(Has(report, "window 31108")) << report;
  EXPECT_TRUE(Has(report, "control 31105 enabled 1 visible 1 checked 0 text \"Version 5.00\"")) << report;
  // The control exists but must be hidden; the rest of its line does not matter, so only the
  // beginning is searched for.
  EXPECT_NE(report.find("control 31101 enabled 1 visible 0"), std::string::npos) << report;
  // The data file's own version.
  {
    // The braces close the stream, and with it write the lines out, before the sheet is opened
    // again. The leading line break keeps the new section apart from whatever the file ended with.
    std::ofstream data(package_.data_file, std::ios::app);
    data << "\n[VersionInformation]\nDriverVersion=6.12\n";
  }
  EXPECT_EQ(Sheet(true, "report\ncancel\n", nullptr, nullptr, 0, &report), 0);
  EXPECT_TRUE(Has(report, "control 31105 enabled 1 visible 1 checked 0 text \"Version 6.12\"")) << report;
}

TEST_F(PropertySheets, OkCopiesTheRecordOutAndCancelLeavesThePresetOutput) {
  // The application's record asks for three copies; its output buffer
  // holds the printer's record.
  const std::vector<std::uint8_t> preset = PrinterRecord();
  std::vector<std::uint8_t> input = preset;
  // Offset 86 is the number of copies in the public part of the record; as it is little-endian,
  // the low byte is enough for 3.
  input[86] = 3;
  std::string report;
  std::vector<std::uint8_t> output = preset;
  // The script reports on each page after turning to it, so the three window lines below prove
  // that all three pages open. DM_PROMPT shows the sheet and DM_COPY asks for the result in the
  // output buffer.
  EXPECT_EQ(Sheet(false, "report\npage 901\nreport\npage 902\nreport\ncancel\n", &output, &input,
                  DM_PROMPT | DM_COPY, &report),
            2);
  EXPECT_TRUE(Has(report, "window 900")) << report;
  EXPECT_TRUE(Has(report, "window 901")) << report;
  EXPECT_TRUE(Has(report, "window 902")) << report;
  // The input differs from the preset in its copies, so a Cancel that copied anything from the
  // sheet would be noticed here.
  EXPECT_EQ(output, preset);
  EXPECT_EQ(Sheet(false, "ok\n", &output, &input, DM_PROMPT | DM_COPY, &report), 1);
  EXPECT_EQ(Word(output, 86), 3);
  // The sizes of the two parts must come out unchanged, 220 public bytes and 988 of the driver's
  // own.
  EXPECT_EQ(Word(output, 68), 220);
  EXPECT_EQ(Word(output, 70), 988);
}

TEST_F(PropertySheets, StartTagsChooseTheStartPageForOneOpening) {
  // A tag and the page the sheet must open on. Of the four tags only "NVUT" leads to 902; the
  // others stay on the first page, 900.
  struct Case {
    const char* tag;
    int first_page;
  };
  for (const Case c : {Case{"NVUT", 902}, Case{"NVAW", 900}, Case{"NVBS", 900}, Case{"NVAD", 900}}) {
    std::vector<std::uint8_t> input = PrinterRecord();
    // The tag is a dword at offset 952, inside the driver's part of the record that begins at 220.
    PutDword(&input, 952, Tag(c.tag));
    std::vector<std::uint8_t> output = input;
    std::string report;
    // "NVAD" also opens the user colour window over the sheet.
    const std::string close = std::string(c.tag) == "NVAD" ? "wait 5060\nclick 5128\n" : "";
    EXPECT_EQ(Sheet(false, close + "report\nok\n", &output, &input, DM_PROMPT | DM_COPY, &report), 1) << c.tag;
    // The first line of a report names the window of the page being shown, so everything up to the
    // first line break is enough.
    EXPECT_EQ(report.substr(0, report.find('\n')), "window " + std::to_string(c.first_page)) << c.tag;
    // The tag is used up by the opening. If it stayed in the record, the application's next call
    // would start on the tagged page again.
    EXPECT_EQ(Dword(output, 952), 0u) << c.tag;
    // The tag is gone: the next opening starts on the first page.
    std::vector<std::uint8_t> again = output;
    EXPECT_EQ(Sheet(false, "report\ncancel\n", &again, &output, DM_PROMPT | DM_COPY, &report), 2) << c.tag;
    EXPECT_EQ(report.substr(0, report.find('\n')), "window 900") << c.tag;
  }
}

TEST_F(PropertySheets, UtilityPageOffersTheLanguagesAndHandsTheChoiceOn) {
  // The module's language is 1033, English, and the selector offers 1033 and 1041, Japanese. The
  // combo box therefore starts on English and has one other entry to choose.
  Languages("[Module]\nLanguage=1033\n[Selector]\n1=ids:1033,1041\n5=1033\n");
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  EXPECT_EQ(Sheet(false, "page 902\nreport\nchoose 2846 日本語 (Japanese)\nok\n", &output, &input,
                  DM_PROMPT | DM_COPY, &report),
            1);
  EXPECT_TRUE(Has(report, "control 2846 enabled 1 visible 1 checked 0 text \"English (English)\"")) << report;
  // The language chosen on the page ends up in the word at byte 222 of the record.
  EXPECT_EQ(Word(output, 222), 1041);
  bool set = false;
  // The log may hold other calls too, so the test asks whether the change to 1041 is among them,
  // not whether it is the only line.
  for (const std::string& line : LogLines("LanguageModule.log")) set = set || line == "LMWChangeLanguage 1041";
  EXPECT_TRUE(set);
}

TEST_F(PropertySheets, TheLanguageComboSelectsTheNearestOfferedLanguage) {
  // The current language is written both as the module's language and as selector value 5; the
  // offered list goes into value 1, and the last member is the text the combo box must show.
  struct Case {
    std::uint16_t ui_language;
    const char* offered;
    bool automatic;  // kind-7 flag
    const char* shown;
  };
  // The low ten bits of a language id are its primary language. 0x0C04 and 1028 (0x0404) share 4,
  // and 0x0809 and 1033 (0x0409) share 9, so they match although the ids differ. The expected
  // language stands second in each list, which shows up a fallback to the first entry.
  const Case cases[] = {
      {0x0C04, "1033,1028", false, "中文 (Chinese)"},      // Hong Kong takes Taiwan's entry
      {0x0809, "1041,1033", false, "English (English)"},  // same primary language
      {0x0411, "1033,1041", false, "日本語 (Japanese)"},
      {0x0411, "1033,1041", true, "日本語 (Japanese)"},   // after the automatic item
  };
  for (const Case& c : cases) {
    Languages(std::string("[Module]\nLanguage=") + std::to_string(c.ui_language) + "\n[Selector]\n1=ids:" +
              c.offered + "\n5=" + std::to_string(c.ui_language) + "\n7=" + (c.automatic ? "1" : "0") + "\n");
    std::vector<std::uint8_t> input = PrinterRecord();
    std::vector<std::uint8_t> output = input;
    std::string report;
    EXPECT_EQ(Sheet(false, "page 902\nreport\ncancel\n", &output, &input, DM_PROMPT | DM_COPY, &report), 2);
    EXPECT_TRUE(Has(report, std::string("control 2846 enabled 1 visible 1 checked 0 text \"") + c.shown + "\""))
        << c.ui_language << " " << c.offered << "\n" << report;
  }
}

TEST_F(PropertySheets, AStartTagDisablesTheLanguageComboAndKeepsTheLanguage) {
  Languages("[Module]\nLanguage=1033\n[Selector]\n1=ids:1033,1041\n5=1033\n");
  std::vector<std::uint8_t> input = PrinterRecord();
  // "NVUT" opens the sheet on page 902, so the script can report on the combo box without turning
  // a page.
  PutDword(&input, 952, Tag("NVUT"));
  std::vector<std::uint8_t> output = input;
  std::string report;
  EXPECT_EQ(Sheet(false, "report\nok\n", &output, &input, DM_PROMPT | DM_COPY, &report), 1);
  EXPECT_TRUE(Has(report, "control 2846 enabled 0 visible 1 checked 0 text \"English (English)\"")) << report;
  EXPECT_EQ(Word(output, 222), 1033);
  // The record's language was handed to the language module, and no other.
  std::vector<std::string> changes;
  // Keeps the language changes and drops the module's other calls; the list must then hold exactly
  // one entry.
  for (const std::string& line : LogLines("LanguageModule.log"))
    if (line.rfind("LMWChangeLanguage", 0) == 0) changes.push_back(line);
  EXPECT_EQ(changes, std::vector<std::string>{"LMWChangeLanguage 1033"});
}

// Every start tag lets the application decide the language: the record's
// language goes to the language module; without a tag the module's own
// language is taken (and only that is set again).
TEST_F(PropertySheets, AStartTagHandsTheRecordsLanguageToTheLanguageModule) {
  struct Case {
    const char* tag;
    std::vector<std::string> changes;
    std::uint16_t language;  // at byte 222 of the output
  };
  const Case cases[] = {{"NVBS", {"LMWChangeLanguage 1041"}, 1041},
                        {"NVAW", {"LMWChangeLanguage 1041"}, 1041},
                        {"NVAD", {"LMWChangeLanguage 1041"}, 1041},
                        {"none", {"LMWChangeLanguage 1033"}, 1033}};
  for (const Case& c : cases) {
    Languages("[Module]\nLanguage=1033\n[Selector]\n1=ids:1033,1041\n5=1033\n");
    // The log gathers the calls of all cases, so it is removed before each one to leave just the
    // changes of that opening.
    fs::remove(root_.path() / "fixtures" / "LanguageModule.log");
    std::vector<std::uint8_t> input = PrinterRecord();
    // 1041 is 0x0411 and is stored low byte first: 0x11 at 222 and 0x04 at 223. It differs from
    // the module's 1033, so the result shows which of the two was taken.
    input[222] = 1041 & 0xFF;
    input[223] = 1041 >> 8;
    // "none" is no tag but marks the case that leaves the record's tag field as it is.
    if (std::string(c.tag) != "none") PutDword(&input, 952, Tag(c.tag));
    std::vector<std::uint8_t> output = input;
    std::string report;
    // With "NVAD" a second window, 5060, lies over the sheet. The script has to wait for it and
    // close it with 5128 before OK can reach the sheet.
    const std::string close = std::string(c.tag) == "NVAD" ? "wait 5060\nclick 5128\n" : "";
    EXPECT_EQ(Sheet(false, close + "ok\n", &output, &input, DM_PROMPT | DM_COPY, &report), 1) << c.tag;
    std::vector<std::string> changes;
    for (const std::string& line : LogLines("LanguageModule.log"))
      if (line.rfind("LMWChangeLanguage", 0) == 0) changes.push_back(line);
    EXPECT_EQ(changes, c.changes) << c.tag;
    // Without a tag the record comes back with 1033 although 1041 went in: the module's language
    // wins there.
    EXPECT_EQ(Word(output, 222), c.language) << c.tag;
  }
}

TEST_F(PropertySheets, WithoutPermissionTheLanguageComboStaysDisabled) {
  Languages("[Module]\nLanguage=1033\n[Selector]\n1=ids:1033,1041\n5=1033\n");
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  // The settings are those under which the combo box is enabled in the earlier test.
  // DM_NOPERMISSION is the sole difference and must turn "enabled 1" into "enabled 0", with the
  // text unchanged.
  EXPECT_EQ(Sheet(false, "page 902\nreport\ncancel\n", &output, &input, DM_PROMPT | DM_COPY | DM_NOPERMISSION,
                  &report),
            2);
  EXPECT_TRUE(Has(report, "control 2846 enabled 0 visible 1 checked 0 text \"English (English)\"")) << report;
}

TEST_F(PropertySheets, HelpOpensThePagesTopicOnlyWithTheHelpControlKey) {
  DataFileLines(std::string(zel::test::kUiBundleLines) + "ModelNameI=QM8200\nHelpFile=QM8200.chm\nHelpFileS=QM8200.chm\n");
  fs::create_directories(package_.folder / "QM8200" / "html");
  zel::test::WriteFile(package_.folder / "QM8200" / "html" / "0X7000.htm", "<html>Utility</html>");
  // The help file's window definition the viewer reads the page types from.
  zel::test::WriteFile(package_.folder / "QM8200" / "windows.ini", "[main]\nCaption=QM-8200 Printer Driver Help\n");
  std::vector<std::vector<std::string>> opened;
  // Catches the command line that would open the viewer, so nothing is launched. The function
  // refers to a local list and must therefore be taken out again before the test ends.
  zel::ui::SetOpenRunner([&](const std::vector<std::string>& argv) {
    opened.push_back(argv);
    return 0;
  });
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  // Without the key there is no Help button to press.
  EXPECT_EQ(Sheet(false, "page 902\ncancel\n", &output, &input, DM_PROMPT | DM_COPY, &report), 2);
  EXPECT_TRUE(opened.empty());
  zel::reg::HKey key = 0;
  // The key is created empty. Its existence alone makes the Help button appear, so the same sheet
  // is opened once before this and once after.
  ASSERT_EQ(zel::reg::RegCreateKeyEx(zel::reg::kClassesRoot, u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}", 0,
                                     nullptr, 0, 0xF003F, nullptr, &key, nullptr),
            0);
  zel::reg::RegCloseKey(key);
  EXPECT_EQ(Sheet(false, "page 902\nclick " + std::to_string(zel::ui::kSheetHelpId) + "\ncancel\n", &output,
                  &input, DM_PROMPT | DM_COPY, &report),
            2);
  zel::ui::SetOpenRunner(nullptr);
  ASSERT_EQ(opened.size(), 1u);
  // The viewer's last argument carries the topic; 0X7000.htm is the one that belongs to page 902.
  EXPECT_NE(opened[0].back().find("QM8200/html/0X7000.htm"), std::string::npos) << opened[0].back();
}

// The staged help: the Help button opens the page's topic in the viewer,
// F1 over a control its topic in the "NVHelpType2" pop-up.
TEST_F(PropertySheets, TheStagedHelpOpensPageAndControlTopics) {
  DataFileLines(std::string(zel::test::kUiBundleLines) + "ModelNameI=QM8200\nHelpFile=QM8200.chm\nHelpFileS=QM8200.chm\n");
  // Copies the help tree with its subfolders to the place the help file's name points to,
  // overwriting anything already there.
  fs::copy(zel::test::SourceDir() / "data/driver/help", package_.folder / "QM8200",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Languages("[Module]\nLanguage=1033\n[Selector]\n1=ids:1033,1041\n5=1033\n");
  zel::reg::HKey key = 0;
  ASSERT_EQ(zel::reg::RegCreateKeyEx(zel::reg::kClassesRoot, u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}", 0,
                                     nullptr, 0, 0xF003F, nullptr, &key, nullptr),
            0);
  zel::reg::RegCloseKey(key);
  std::vector<std::vector<std::string>> opened;
  zel::ui::SetOpenRunner([&](const std::vector<std::string>& argv) {
    opened.push_back(argv);
    return 0;
  });
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  // Three requests, each followed by a look at the pop-up: the Help button on page 902, then the
  // topic of control 2846 there, then that of control 2118 on page 900.
  EXPECT_EQ(Sheet(false,
                  "page 902\nclick " + std::to_string(zel::ui::kSheetHelpId) +
                      "\npopup\nhelp 2846\npopup\npage 900\nhelp 2118\npopup\ncancel\n",
                  &output, &input, DM_PROMPT | DM_COPY, &report),
            2);
  zel::ui::SetOpenRunner(nullptr);
  // The page's topic went to the viewer; the two control topics must not, or there would be three
  // entries.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].back().find("QM8200/html/0X7000.htm"), std::string::npos) << opened[0].back();
  // The page's topic is no pop-up; the control's is, in the tool window of
  // its type with the help file's caption, and the next control's topic
  // reuses it.
  // A quarter of the screen each way (the screen is 1920 x 1080).
  EXPECT_EQ(report, "popup none\npopup \"QM-8200 Printer Driver Help\" topic \"Language\" tool 1 size 480 270\n"
                    "popup \"QM-8200 Printer Driver Help\" topic \"Favorite Setting\" tool 1 size 480 270\n");
}

// The pictures of the four pages; ZEL_SHEET_DUMP_DIR keeps them for a look.
TEST_F(PropertySheets, EveryPageDumpsAsAPicture) {
  Languages("[Module]\nLanguage=1033\n[Selector]\n1=ids:1033,1041\n5=1033\n");
  const char* keep = std::getenv("ZEL_SHEET_DUMP_DIR");
  // Without the variable the pictures go to the test's temporary folder.
  const fs::path folder = keep ? fs::path(keep) : root_.path();
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  std::string script;
  for (int page : {900, 901, 902})
    script += "page " + std::to_string(page) + "\ndump " + std::to_string(page) + " " +
              (folder / (std::to_string(page) + ".png")).string() + "\n";
  EXPECT_EQ(Sheet(false, script + "cancel\n", &output, &input, DM_PROMPT | DM_COPY, &report), 2);
  EXPECT_EQ(report, "dump 900 1\ndump 901 1\ndump 902 1\n");
  EXPECT_EQ(Sheet(true, "dump 31108 " + (folder / "31108.png").string() + "\nok\n", nullptr, nullptr, 0, &report), 1);
  EXPECT_EQ(report, "dump 31108 1\n");
  // The size is a rough check that a picture with some content was written; it says nothing about
  // what the page looks like.
  for (int page : {900, 901, 902, 31108}) EXPECT_GT(fs::file_size(folder / (std::to_string(page) + ".png")), 1000u);
}

TEST_F(PropertySheets, TheFirstOpeningWritesTheStoredUiFlags) {
  // Creates a new settings object from the printer for each question, so the answer comes from
  // what is stored with the printer and not from an object the sheet used.
  auto stored = [&](std::uint32_t* value) {
    std::unique_ptr<CData> settings(CData::Create(nullptr, harness_.printer(), nullptr, nullptr));
    return settings && settings->GetMessageDialogFlags(value);
  };
  // 77 is neither a default nor a value used here, so the 0 expected after the opening must really
  // have been read.
  std::uint32_t value = 77;
  ASSERT_FALSE(stored(&value));
  // Without an install-default record the flags start as 0.
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  EXPECT_EQ(Sheet(false, "ok\n", &output, &input, DM_PROMPT | DM_COPY, &report), 1);
  ASSERT_TRUE(stored(&value));
  EXPECT_EQ(value, 0u);
  // The flags are kept twice: stored with the printer and as the dword at 944 of the record handed
  // out.
  EXPECT_EQ(Dword(output, 944), 0u);
}

TEST_F(PropertySheets, MissingStoredUiFlagsComeFromTheInstallDefaultRecord) {
  // The record's dword 28 seeds the flags: show the current settings at
  // start. Its validity word stays 0, so the defaults are not taken from it.
  std::vector<std::uint8_t> blob(CData::kInstallBlobSize, 0);
  PutDword(&blob, 28, 0x20);
  ASSERT_EQ(sp::SetPrinterData(harness_.printer(), u"InstallDefaultDevmode", sp::kRegBinary, blob), 0u);
  std::vector<std::uint8_t> input = PrinterRecord();
  std::vector<std::uint8_t> output = input;
  std::string report;
  EXPECT_EQ(Sheet(false, "ok\n", &output, &input, DM_PROMPT | DM_COPY, &report), 1);
  // The seed must reach the record of this opening and also the printer's store, which is read
  // below through a new settings object.
  EXPECT_EQ(Dword(output, 944), 0x20u);
  std::unique_ptr<CData> settings(CData::Create(nullptr, harness_.printer(), nullptr, nullptr));
  std::uint32_t value = 0;
  ASSERT_TRUE(settings && settings->GetMessageDialogFlags(&value));
  EXPECT_EQ(value, 0x20u);
}

// A sheet opened on a record of the user-defined size gives the model's
// user-defined paper that size, in 1/360 inch rounded to the nearest.
TEST_F(PropertySheets, TheCustomSizeReachesTheUserDefinedPaper) {
  std::vector<std::uint8_t> input = PrinterRecord();
  {
    // The settings object works on the input buffer itself, so the setters change the record that
    // the session receives below. It is released at the end of the braces, before that session is
    // made.
    std::unique_ptr<CData> settings(CData::Create(input.data(), harness_.printer(), nullptr, nullptr));
    ASSERT_NE(settings, nullptr);
    // 256 is the paper size number for a user-defined size; the width and length below count
    // because of it.
    settings->SetDmPaperSize(256);
    settings->SetDmUserPaperUnit(1);
    // The public size in 0.1 mm, a little over 5 x 7 inches.
    settings->SetDmPaperWidth(1271);
    settings->SetDmPaperLength(1779);
    // Bits 0x4 and 0x8 of the fields word declare the length and the width valid. A reader of the
    // record ignores the two sizes without them, so they are added to the bits already set.
    settings->SetDmFields(settings->GetDmFields() | 0x0C);
  }
  SessionBlock* block = MakeSessionBlock(harness_.printer(), input.data(), 2);
  ASSERT_NE(block, nullptr);
  CSheetSession session;
  session.block = block;
  // Init builds the session's settings from the block, so the block must be attached first and
  // session.settings is read only after this.
  ASSERT_EQ(session.Init(1), 1);
  CData* settings = session.settings;
  // Checks the input side before the result: if the merge had dropped the custom size, a failure
  // further down would point at the wrong step.
  ASSERT_EQ(settings->GetDmPaperSize(), 256) << "the merge kept the user-defined size";
  ASSERT_EQ(settings->GetDmUserPaperWidth(), 1271);
  ASSERT_EQ(settings->GetDmUserPaperHeight(), 1779);
  ASSERT_EQ(settings->GetDmUserPaperUnit(), 1);
  bool found = false;
  std::uint32_t count = 0;
  // The qualified name picks the paper count of the base class CCfgDat.
  ASSERT_TRUE(settings->CCfgDat::GetPaperCount(&count));
  for (std::uint32_t i = 0; i < count; ++i) {
    cfgdat::Wide<std::int16_t> id = 0;
    // Entries whose id cannot be read, or is not 256, are passed over; the flag set in the loop
    // makes the test fail if no such paper is found at all.
    if (!settings->GetPaper56Word0(static_cast<std::uint16_t>(i), &id) || id != 256) continue;
    std::int32_t size[2] = {};
    ASSERT_EQ(settings->CopyPaper56Block8(static_cast<std::uint16_t>(i), size, 8), 1);
    // An inch is 254 tenths of a millimetre, hence the factor 360 / 254; adding 127, half the
    // divisor, turns the integer division into rounding. 1271 * 360 / 254 is 1801.4 and gives
    // 1801, where 1270, exactly 5 inches, would give 1800.
    EXPECT_EQ(size[0], (1271 * 360 + 127) / 254);  // 1801
    EXPECT_EQ(size[1], (1779 * 360 + 127) / 254);  // 2521
    found = true;
    break;
  }
  EXPECT_TRUE(found);
  // The block belongs to the test, which deletes it. It is detached first because the session
  // lives until the end of the function and would otherwise hold a pointer to freed memory.
  session.block = nullptr;
  delete block;
}

// The message dialog over a session of the printer, worked like the sheets.
class MessageDialogs : public PropertySheets {
 protected:
  // Opens dialog 6380 of that kind; the script's report in *report.
  zel::ui::INT_PTR Show(int kind, const std::string& steps, std::string* report,
                        const char16_t* text = u"Load the paper with its printable side up.") {
    SessionBlock* block = MakeSessionBlock(harness_.printer(), nullptr, 2);
    EXPECT_NE(block, nullptr);
    // EXPECT_NE does not leave the function, so it returns here before the null block is used; -9
    // is not an answer the tests expect from the dialog.
    if (!block) return -9;
    CSheetSession session;
    session.block = block;
    EXPECT_EQ(session.Init(1), 1);
    // The script writes its report to this temporary file, which is read back once the dialog has
    // closed and vanishes when it is closed.
    std::FILE* out = std::tmpfile();
    zel::spoolharness::SheetScript script({}, out);
    std::string error;
    EXPECT_TRUE(script.Load(steps, &error)) << error;
    // The script must be running before the dialog opens: ShowMessageDialog does not return until
    // a button is pressed, and it is the script that presses it.
    script.Start();
    CComGroup group(nullptr, &session);
    const zel::ui::INT_PTR r = group.ShowMessageDialog(text, 520, u"QM-8200", 260, kind);
    script.Stop();
    EXPECT_TRUE(script.Finished()) << script.Failure();
    // The flags are copied while the session still exists, so that a test can look at them after
    // Show has returned.
    flags_ = session.settings ? session.settings->GetDmMessageFlags() : 0;
    // The file was left at its end by the writing, so it is wound back before reading. A line
    // longer than the buffer arrives in pieces, which the appending joins again.
    std::rewind(out);
    report->clear();
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out)) *report += buffer;
    std::fclose(out);
    session.block = nullptr;
    delete block;
    return r;
  }
  // The message flags as they stood when the last Show ended; each call overwrites them.
  std::uint32_t flags_ = 0;
};

TEST_F(MessageDialogs, KindsChooseTheButtonsAndTheBox) {
  // What a kind must show: the text on button 6384, whether there is a second button, 6385, and
  // whether there is a check box, 6383.
  struct Case {
    int kind;
    const char* first;
    bool second, box;
  };
  for (const Case c : {Case{4, "Change", true, false}, Case{3, "Change", false, false}, Case{5, "OK", false, false},
                       Case{2, "OK", false, true}}) {
    std::string report, dump;
    // The step is added to the script only when a folder for pictures is set; otherwise it stays
    // empty and no picture is made.
    if (const char* keep = std::getenv("ZEL_SHEET_DUMP_DIR"))
      dump = "dump 6380 " + (fs::path(keep) / ("6380-" + std::to_string(c.kind) + ".png")).string() + "\n";
    // Button 6384 answers IDOK whether it is labelled "Change" or "OK".
    EXPECT_EQ(Show(c.kind, "wait 6380\n" + dump + "report\nclick 6384\n", &report), zel::ui::IDOK) << c.kind;
    EXPECT_TRUE(Has(report, std::string("control 6384 enabled 1 visible 1 checked 0 text \"") + c.first + "\""))
        << c.kind << "\n" << report;
    // A control that is hidden and one that is not in the report at all both count as not shown.
    EXPECT_EQ(report.find("control 6385 enabled 1 visible 1") != std::string::npos, c.second) << c.kind;
    EXPECT_EQ(report.find("control 6383 enabled 1 visible 1") != std::string::npos, c.box) << c.kind;
    EXPECT_TRUE(Has(report, "control 6382 enabled 1 visible 1 checked 0 text \"Load the paper with its printable side up.\""))
        << report;
  }
  std::string report;
  // The second button of kind 4 closes the dialog with the cancel answer.
  EXPECT_EQ(Show(4, "wait 6380\nclick 6385\n", &report), zel::ui::IDCANCEL);
}

TEST_F(MessageDialogs, TickingTheBoxKeepsItsBitForTheNextOpening) {
  std::string report;
  // Kind 2 is the one with the check box; ticking it must put 0x400 into the session's flags when
  // the dialog closes.
  EXPECT_EQ(Show(2, "wait 6380\ncheck 6383\nclick 6384\n", &report), zel::ui::IDOK);
  EXPECT_EQ(flags_ & 0x400u, 0x400u);
  // The next session starts with the stored flags.
  EXPECT_EQ(Show(3, "wait 6380\nclick 6384\n", &report), zel::ui::IDOK);
  EXPECT_EQ(flags_ & 0x400u, 0x400u);
}

// The "layout" lines of a report: the client size and, per control, its
// rectangle in the client.
struct Layout {
  // The width and height are those of the client area. The origin is the client area's offset
  // inside the window, and left and top are the window's place on the screen. Adding the origin
  // turns a control's place into a pixel of the window's picture.
  int width = 0, height = 0, origin_x = 0, origin_y = 0, left = 0, top = 0;
  std::map<int, std::array<int, 4>> places;
  // Left, Top, Width and Height throw for a control that is not in the report, so tests ask this
  // first where a control might be missing.
  bool Has(int id) const { return places.count(id) != 0; }
  int Left(int id) const { return places.at(id)[0]; }
  int Top(int id) const { return places.at(id)[1]; }
  int Width(int id) const { return places.at(id)[2]; }
  int Height(int id) const { return places.at(id)[3]; }
};

// Reads lines of the form "layout width height origin x y at left top" and "place id left top
// width height". The label words are read into strings and dropped, other lines are ignored, and a
// control reported twice keeps its last place.
Layout LayoutOf(const std::string& report) {
  Layout l;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "layout") {
      std::string origin, at;
      words >> l.width >> l.height >> origin >> l.origin_x >> l.origin_y >> at >> l.left >> l.top;
    } else if (verb == "place") {
      int id = 0;
      std::array<int, 4> r{};
      words >> id >> r[0] >> r[1] >> r[2] >> r[3];
      l.places[id] = r;
    }
  }
  return l;
}

TEST_F(MessageDialogs, TheButtonsAreCentredAndTheBoxlessKindsAreShorter) {
  std::string report;
  ASSERT_EQ(Show(4, "wait 6380\nlayout\nclick 6384\n", &report), zel::ui::IDOK);
  const Layout pair = LayoutOf(report);
  ASSERT_TRUE(pair.Has(6384) && pair.Has(6385)) << report;
  // One gap between the buttons, equal margins either side of the pair.
  const int gap = pair.Left(6385) - (pair.Left(6384) + pair.Width(6384));
  const int left = pair.Left(6384), right = pair.width - (pair.Left(6385) + pair.Width(6385));
  EXPECT_EQ(gap, (pair.width - pair.Width(6384) - pair.Width(6385)) / 5) << report;
  EXPECT_LE(std::abs(left - right), 1) << report;
  EXPECT_EQ(pair.Top(6384), pair.Top(6385));
  EXPECT_FALSE(pair.Has(6383));
  ASSERT_EQ(Show(3, "wait 6380\nlayout\nclick 6384\n", &report), zel::ui::IDOK);
  const Layout one = LayoutOf(report);
  EXPECT_FALSE(one.Has(6385));
  // A single button is centred when the room on its left equals the room on its right.
  EXPECT_LE(std::abs(one.Left(6384) - (one.width - one.Left(6384) - one.Width(6384))), 1) << report;
  // The box's kind keeps the box's room below the text; kind 5 gives it up.
  ASSERT_EQ(Show(2, "wait 6380\nlayout\nclick 6384\n", &report), zel::ui::IDOK);
  const Layout boxed = LayoutOf(report);
  ASSERT_TRUE(boxed.Has(6383)) << report;
  ASSERT_EQ(Show(5, "wait 6380\nlayout\nclick 6384\n", &report), zel::ui::IDOK);
  const Layout bitmap = LayoutOf(report);
  EXPECT_FALSE(bitmap.Has(6383));
  // Both dialogs show the same short text, so the difference in height comes from the kind and not
  // from the wording.
  EXPECT_LT(bitmap.height, boxed.height) << report;
  EXPECT_LE(std::abs(bitmap.Left(6384) - (bitmap.width - bitmap.Left(6384) - bitmap.Width(6384))), 1) << report;
  // The buttons stay below the text and the picture.
  EXPECT_GE(bitmap.Top(6384), bitmap.Top(6382) + bitmap.Height(6382));
  EXPECT_GE(bitmap.Top(6384), bitmap.Top(6381) + bitmap.Height(6381));
}

TEST_F(MessageDialogs, ALongTextMakesTheDialogWiderAndTallerAndTheButtonsFollow) {
  std::string report;
  ASSERT_EQ(Show(2, "wait 6380\nlayout\nclick 6384\n", &report), zel::ui::IDOK);
  const Layout short_text = LayoutOf(report);
  ASSERT_EQ(Show(2, "wait 6380\nlayout\nclick 6384\n", &report, u"Roll paper cannot be used with the paper "
                                                                    u"type selected now for borderless printing.\n"
                                                                    u"Select another paper type.\n"
                                                                    u"The paper source was changed.\nCheck it."),
            zel::ui::IDOK);
  const Layout long_text = LayoutOf(report);
  EXPECT_GT(long_text.width, short_text.width) << report;
  EXPECT_GT(long_text.height, short_text.height);
  // The growth of the text control is the measure for the rest: the check box and the button must
  // move down by exactly that much, which keeps the spacing below the text as it was.
  const int grown = long_text.Height(6382) - short_text.Height(6382);
  EXPECT_GT(grown, 0);
  EXPECT_EQ(long_text.Top(6383) - short_text.Top(6383), grown);
  EXPECT_EQ(long_text.Top(6384) - short_text.Top(6384), grown);
  // The text never runs under the box.
  EXPECT_LE(long_text.Top(6382) + long_text.Height(6382), long_text.Top(6383));
}

// The picture as the user sees it: the information icon, or the kind's
// bitmap centred in the picture's place.
TEST_F(MessageDialogs, ThePictureIsTheIconOrTheKindsBitmap) {
  // Kind 2 shows the icon, kinds 5 and 8 a bitmap of their own.
  struct Case {
    int kind;
    bool bitmap;
  };
  for (const Case c : {Case{2, false}, Case{5, true}, Case{8, true}}) {
    const std::string png = (root_.path() / ("6380-" + std::to_string(c.kind) + ".png")).string();
    std::string report;
    ASSERT_EQ(Show(c.kind, "wait 6380\nlayout\ndump 6380 " + png + "\nclick 6384\n", &report), zel::ui::IDOK);
    const Layout l = LayoutOf(report);
    ASSERT_TRUE(l.Has(6381)) << report;
    zel::ui::RgbaImage image;
    ASSERT_EQ(zel::ui::ReadPngFile(png, &image), 0);
    // Reads a pixel by its place in the picture control. The image shows the whole window with its
    // frame and caption, so the client origin is added to the control's place.
    const auto at = [&](int x, int y) {
      return zel::ui::ColorFromPixel(image.color.At(l.origin_x + l.Left(6381) + x, l.origin_y + l.Top(6381) + y));
    };
    const zel::ui::COLORREF face = zel::ui::GetSysColor(zel::ui::COLOR_BTNFACE);
    // Counts the pixels that differ from the dialog's background. An empty picture control would
    // give 0, while the 48 x 40 bitmap has 1920 to offer, so 200 is passed easily by a drawn
    // picture.
    int painted = 0;
    for (int y = 0; y < l.Height(6381); ++y)
      for (int x = 0; x < l.Width(6381); ++x) painted += at(x, y) != face;
    EXPECT_GT(painted, 200) << c.kind;
    if (c.bitmap) {
      // The 48 x 40 bitmap fills the grown picture control, its key colour
      // left out.
      EXPECT_GE(l.Width(6381), 48) << c.kind;
      EXPECT_GE(l.Height(6381), 40) << c.kind;
      int key = 0;
      for (int y = 0; y < l.Height(6381); ++y)
        for (int x = 0; x < l.Width(6381); ++x) key += at(x, y) == 0x808000;
      EXPECT_EQ(key, 0) << c.kind;
    }
  }
}

// Over a window on a second monitor whose work area does not start at the
// origin, the dialog is centred on that work area; else on the desktop.
TEST_F(MessageDialogs, TheDialogCentresOnTheForegroundWindowsMonitor) {
  namespace ui = zel::ui;
  // The "Static" class must be registered before a window can be created from it directly.
  ui::RegisterPredefinedClasses();
  // Two screens side by side. The second one's work area begins at 1920, 40, so a dialog placed
  // without regard to that offset lands elsewhere.
  ui::SetMonitors({{ui::RECT{0, 0, 1920, 1080}, ui::RECT{0, 0, 1920, 1040}, true},
                   {ui::RECT{1920, 0, 3840, 1080}, ui::RECT{1920, 40, 3840, 1080}, false}});
  // The window starts at x = 2200 and is 400 wide, which puts it entirely on the second monitor.
  ui::HWND app = ui::CreateWindowExW(0, u"Static", u"Application", ui::WS_POPUP | ui::WS_VISIBLE, 2200, 200, 400, 300,
                                     nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(app, nullptr);
  ui::SetForegroundWindow(app);
  std::string report;
  ASSERT_EQ(Show(3, "wait 6380\nlayout\nclick 6384\n", &report), zel::ui::IDOK);
  const Layout second = LayoutOf(report);
  const int width = second.width + 2 * second.origin_x;  // the frame is even on both sides
  // The work area is 1920 wide and starts at 1920. A dialog 400 wide, for instance, would belong
  // at 1920 + 760 = 2680.
  EXPECT_LE(std::abs(second.left - (1920 + (1920 - width) / 2)), 1) << report;
  EXPECT_GT(second.top, 40);
  // On the primary monitor: the desktop's middle, which is the screen's.
  ui::MoveWindow(app, 200, 200, 400, 300, 0);
  ui::SetForegroundWindow(app);
  ASSERT_EQ(Show(3, "wait 6380\nlayout\nclick 6384\n", &report), zel::ui::IDOK);
  const Layout primary = LayoutOf(report);
  const int screen_w = ui::GetSystemMetrics(ui::SM_CXSCREEN), screen_h = ui::GetSystemMetrics(ui::SM_CYSCREEN);
  const int height = primary.height + primary.origin_y + primary.origin_x;  // caption and frame above, frame below
  EXPECT_LE(std::abs(primary.left - (screen_w - width) / 2), 1) << report;
  // The middle of the whole screen is meant, not of the work area. With a work area 40 lower in
  // height, centring on it would put the dialog 20 higher, well outside the tolerance of 1.
  EXPECT_LE(std::abs(primary.top - (screen_h - height) / 2), 1) << report;
  EXPECT_TRUE(primary.left >= 0 && primary.top >= 0 && primary.left + width <= screen_w &&
              primary.top + height <= screen_h)
      << report;
  ui::DestroyWindow(app);
  // Takes back the two monitors set above, so that they do not stay in force for tests that run
  // afterwards in the same process.
  ui::SetMonitors({});
}

}  // namespace
