// The main page's paper groups through the staged sheet library, worked by
// the harness's sheet script: the borderless box with its overflow dialog,
// the roll-paper options, the paper type's checks and notes, and the
// borderless extent after a source change; on model descriptions made for
// a case.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/driver_ui_abi.h"
#include "driver/ui/tests/model_descriptions.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/atomic_file.h"
#include "platform/root.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace {

namespace ui = zel::ui;
using namespace zel::drvui;
using namespace zel::test::models;
using zel::test::sheets::Dword;
using zel::test::sheets::PutDword;
using zel::test::sheets::Word;
using PaperGroups = zel::test::sheets::MainPageSheets;

bool Has(const std::string& report, const std::string& line) { return report.find(line + "\n") != std::string::npos; }

TEST_F(PaperGroups, TheBorderlessBoxNamesTheCompanionsKindAndMovesToIt) {
  // Source 0 with its four-edge variant, source 1 with a left-right one,
  // and a source without any (the staged model).
  struct Case {
    std::string model;
    int index, id;
    std::string box, button;
    int checked_source;
  } cases[] = {
      {BorderlessModel(true), 0, 1, "control 2125 enabled 1 visible 1 checked 0 text \"&Borderless\"",
       "control 2127 enabled 0 visible 1", 2},
      {BorderlessModel(true), 1, 2, "control 2125 enabled 1 visible 1 checked 0 text \"Borderless (&Left and Right)\"",
       "control 2127 enabled 0 visible 0", 3},
      {BaseModel({}), 0, 1, "control 2125 enabled 0 visible 0 checked 0 text \"&Borderless\"",
       "control 2127 enabled 0 visible 0", -1},
  };
  for (const Case& c : cases) {
    UseModel(c.model);
    std::vector<std::uint8_t> input = RecordOnSource(c.index, c.id);
    std::vector<std::uint8_t> out;
    std::string report;
    const std::string script = c.checked_source < 0 ? "report\nok\n" : "report\ncheck 2125 1\nreport\nok\n";
    ASSERT_EQ(Run(script, &out, &report, DM_PROMPT | DM_COPY, &input), 1) << c.box;
    EXPECT_NE(report.find(c.box + "\n"), std::string::npos) << c.box << "\n" << report;
    EXPECT_NE(report.find(c.button + " "), std::string::npos) << c.button << "\n" << report;
    if (c.checked_source < 0) continue;
    EXPECT_EQ(Word(out, 324), c.checked_source) << c.box;
    // Four-edge borderless on enables the overflow button.
    if (c.checked_source == 2) EXPECT_NE(report.find("control 2127 enabled 1 visible 1"), std::string::npos) << report;
  }
}

TEST_F(PaperGroups, APaperWithBorderlessKind3HidesTheBox) {
  // Every paper says its borderless kind (flag 0x400 at +20): 3 forbids
  // borderless printing, 1 allows it.
  for (const int kind : {3, 1}) {
    std::string model = BorderlessModel();
    const std::string margins = "28:s16=0 30:s16=0 ";
    const std::string with_kind = "20:u32=0x400 46:u8=" + std::to_string(kind) + " " + margins;
    for (std::size_t at = model.find(margins); at != std::string::npos; at = model.find(margins, at + with_kind.size()))
      model.replace(at, margins.size(), with_kind);
    UseModel(model);
    std::vector<std::uint8_t> input = RecordOnSource(0, 1);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run("report\ncancel\n", &out, &report, DM_PROMPT | DM_COPY, &input), 2);
    EXPECT_NE(report.find(std::string("control 2125 enabled ") + (kind == 3 ? "0 visible 0" : "1 visible 1")),
              std::string::npos)
        << kind << "\n"
        << report;
  }
}

TEST_F(PaperGroups, CheckingTheBoxWhileACustomScaleIsOnAsksFirst) {
  // The four-edge companion feeds the paper as its own page size (0x2000).
  UseModel(BorderlessModel(false, 0x482000));
  for (const bool ok : {false, true}) {
    std::vector<std::uint8_t> input = RecordOnSource(0, 1);
    PutDword(&input, 888, Dword(input, 888) | 0x9);  // scaling on, custom scale
    // The question's caption: the plain source and the borderless kind.
    bool captioned = false;
    hook_ = [&](int) { captioned = ui::FindWindowW(nullptr, u"Upper Roll(Borderless (All Edges))") != nullptr; };
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run(std::string("check 2125 1\ncall 0\nreport\n") + (ok ? "ok\n" : "cancel\n") + "ok\n", &out, &report,
                  DM_PROMPT | DM_COPY, &input),
              1)
        << report;
    EXPECT_NE(report.find("Reduce/Enlarge Printing is selected.\nTo use [Borderless (All Edges)], Reduce/Enlarge "
                          "Printing is cancelled"),
              std::string::npos)
        << report;
    EXPECT_TRUE(captioned);
    EXPECT_EQ(Word(out, 324), ok ? 2 : 0) << ok;
    EXPECT_EQ(Dword(out, 888) & 0xA, ok ? 0u : 0x8u) << ok;
  }
}

TEST_F(PaperGroups, TheOverflowSliderStoresItsLevelAndCancelRestoresIt) {
  // On the four-edge source with level 1: the slider in the middle; Home
  // (the left end) stores level 2.
  UseModel(BorderlessModel());
  for (const bool ok : {true, false}) {
    std::vector<std::uint8_t> input = RecordOnSource(2, 3);
    PutWord(&input, 476, 1);
    std::vector<int> positions;
    hook_ = [&](int) {
      ui::HWND dialog = ui::FindWindowW(nullptr, u"Borderless Expansion");
      positions.push_back(
          dialog ? static_cast<int>(ui::SendMessageW(ui::GetDlgItem(dialog, 5706), ui::TBM_GETPOS, 0, 0)) : -1);
    };
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run(std::string("click 2127\nwait 5700\ncall 0\nreport\nkey 5706 36\ncall 0\nclick ") +
                      (ok ? "5709" : "5710") + "\nok\n",
                  &out, &report, DM_PROMPT | DM_COPY, &input),
              1);
    EXPECT_EQ(positions, (std::vector<int>{1, 0})) << ok;
    for (const char* line : {"control 5701 enabled 1 visible 1 checked 0 text \"Much Less\"",
                             "control 5702 enabled 1 visible 1 checked 0 text \"Less\"",
                             "control 5703 enabled 1 visible 1 checked 0 text \"Standard\""})
      EXPECT_TRUE(Has(report, line)) << line << "\n" << report;
    EXPECT_EQ(Word(out, 476), ok ? 2 : 1) << ok;
    EXPECT_EQ(Word(out, 324), 2);
  }
}

TEST_F(PaperGroups, SwitchingTheRollModeClearsBothOptionsAndShowsTheNewModesBox) {
  // Source 0 takes the roll-paper options (0x4000 with 0x1); the sheet
  // opens in standard-size mode.
  UseModel(SourceModel({}, 0x84001));
  std::vector<std::uint8_t> input = RecordOnSource(0, 1);
  std::vector<std::uint8_t> out;
  std::string report;
  ASSERT_EQ(Run("report\nclick 2128\nwait 5810\nreport\ncheck 5815 1\nclick 5812\nreport\ncheck 5814 1\nclick 5816\n"
                "ok\n",
                &out, &report, DM_PROMPT | DM_COPY, &input),
            1);
  EXPECT_TRUE(Has(report, "control 2128 enabled 1 visible 1 checked 0 text \"Set&tings...\"")) << report;
  const auto first = report.find("window 5810");
  ASSERT_NE(first, std::string::npos) << report;
  const auto second = report.find("window 5810", first + 1);
  ASSERT_NE(second, std::string::npos) << report;
  const std::string opened = report.substr(first, second - first), switched = report.substr(second);
  for (const char* line : {"control 5812 enabled 1 visible 1 checked 0", "control 5813 enabled 1 visible 1 checked 1",
                           "control 5814 enabled 0 visible 0 checked 0", "control 5815 enabled 1 visible 1 checked 0"})
    EXPECT_NE(opened.find(line), std::string::npos) << line << "\n" << opened;
  // The standard mode's option set before the switch is cleared by it.
  for (const char* line : {"control 5812 enabled 1 visible 1 checked 1", "control 5813 enabled 1 visible 1 checked 0",
                           "control 5814 enabled 1 visible 1 checked 0", "control 5815 enabled 0 visible 0 checked 0"})
    EXPECT_NE(switched.find(line), std::string::npos) << line << "\n" << switched;
  EXPECT_EQ(Dword(out, 468) & 0x160, 0x120u);
}

TEST_F(PaperGroups, ASourceChangeOnAModelWithExtensionLevelsResetsTheExtent) {
  // Model flag 0x8000 at +20: the extent goes back to the paper's default
  // (kind 3 at +24 of every paper: level 2).
  {
    std::string model = SourceModel({}, 0x80000, "dat 20 u32 = 0x8000\n");
    const std::string margins = "28:s16=0 30:s16=0 ";
    const std::string with_kind = "24:u32=3 " + margins;
    for (std::size_t at = model.find(margins); at != std::string::npos; at = model.find(margins, at + with_kind.size()))
      model.replace(at, margins.size(), with_kind);
    UseModel(model);
    std::vector<std::uint8_t> input = RecordOnSource(0, 1);
    PutWord(&input, 476, 1);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run("choose 2122 Lower Roll\nok\n", &out, &report, DM_PROMPT | DM_COPY, &input), 1);
    EXPECT_EQ(Word(out, 324), 1);
    EXPECT_EQ(Word(out, 476), 2);
  }
}

TEST_F(PaperGroups, APaperTypeThatRecommendsAnotherSourceAsksAndTheFirstButtonTakesIt) {
  // Luster recommends source 1 to source 0 (bit 0 of +38).
  const std::string model = WithMedia(SourceModel({}), 260, "38:s16=1 40:s16=1");
  struct Case {
    int button, source;
  } cases[] = {{6384, 1}, {6385, 0}};
  for (const Case& c : cases) {
    UseModel(model);
    std::vector<std::uint8_t> input = RecordOnSource(0, 1);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(
        Run("choose 2103 Luster\nwait 6380\nreport\nclick " + std::to_string(c.button) + "\nexpect 2103 Luster\nok\n",
            &out, &report, DM_PROMPT | DM_COPY, &input),
        1);
    EXPECT_TRUE(
        Has(report,
            "control 6382 enabled 1 visible 1 checked 0 text \"[Luster] has been set.\nChanging the paper source "
            "to [Lower Roll] is recommended.\""))
        << report;
    EXPECT_TRUE(Has(report, "control 6385 enabled 1 visible 1 checked 0 text \"Do Not Change\"")) << report;
    EXPECT_EQ(Word(out, 324), c.source) << c.button;
    EXPECT_EQ(Dword(out, 336), 260u) << "the paper type changes either way (Luster)";
  }
}

TEST_F(PaperGroups, ARearManualFeedPaperTypeOnAnotherSourceSaysWhereToLoadIt) {
  // Matte feeds from the rear manual feed only; source 1 is that feed
  // (flag 128 in its second word), source 0 is not.
  std::string model = WithMedia(SourceModel({}), 262, "8:u32=0x1000000");
  const std::string second = "source: 0:s16=2 2:s16=2 8:u32=0x80000 12:u32=2";
  model.replace(model.find(second), second.size(), "source: 0:s16=2 2:s16=2 8:u32=0x80000 12:u32=0x82");
  for (const int source : {0, 1}) {
    UseModel(model);
    std::vector<std::uint8_t> input = RecordOnSource(source, source + 1);
    bool captioned = false;
    hook_ = [&](int) { captioned = ui::FindWindowW(nullptr, u"Matte") != nullptr; };
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run(std::string("choose 2103 Matte\n") + (source == 0 ? "call 0\nreport\nok\n" : "") + "ok\n", &out,
                  &report, DM_PROMPT | DM_COPY, &input),
              1);
    EXPECT_EQ(captioned, source == 0);
    EXPECT_EQ(report.find("Load this paper in [Rear Manual Feed]. Check the paper source.") != std::string::npos,
              source == 0)
        << report;
    EXPECT_EQ(Dword(out, 336), 262u) << "Matte";
  }
}

TEST_F(PaperGroups, WithDuplexKind3ThePaperTypesThatDoNotAllowItAreNotListed) {
  // Matte forbids the first variant of duplex kind 3 (bit 1 at +12).
  UseModel(DuplexModel(WithMedia(SourceModel({}), 262, "12:u32=1")));
  for (const bool duplex : {true, false}) {
    std::vector<std::uint8_t> input = RecordOnSource(0, 1);
    if (duplex) {
      PutWord(&input, 94, 2);
      PutDword(&input, 896, (Dword(input, 896) | 0x20) & ~0x40u);
    }
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run("items 2103\ncancel\n", &out, &report, DM_PROMPT | DM_COPY, &input), 2);
    EXPECT_EQ(report, duplex ? "items 2103 5 \"Glossy\" \"Luster\" \"US Glossy\" \"US Luster\" \"US Semi-Matte\"\n"
                             : "items 2103 6 \"Glossy\" \"Luster\" \"Matte\" \"US Glossy\" \"US Luster\" "
                               "\"US Semi-Matte\"\n")
        << duplex;
  }
}

TEST_F(PaperGroups, ThePaperSizeLabelFollowsTheSourcesPageSizeFlag) {
  // Source 0 lays out pages of their own size (0x4000): "Page Size".
  for (const bool page : {true, false}) {
    UseModel(SourceModel({}, page ? 0x84000 : 0x80000));
    std::vector<std::uint8_t> input = RecordOnSource(0, 1);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run("report\nitems 2124\ncancel\n", &out, &report, DM_PROMPT | DM_COPY, &input), 2);
    EXPECT_TRUE(Has(report, std::string("control 2123 enabled 1 visible 1 checked 0 text \"") +
                                (page ? "Page Si&ze" : "Paper Si&ze") + "\""))
        << report;
    EXPECT_TRUE(Has(report, "items 2124 7 \"4x6\" \"5x7\" \"6x8\" \"8x10\" \"A4\" \"Letter\" \"User Defined Size\""))
        << report;
  }
}

TEST_F(PaperGroups, APaperTheSourceCannotFeedAsksForTheOutputPaperAndCancelPutsTheComboBack) {
  // Letter is listed for source 0 (its second bit) but not fed from it.
  UseModel(WithPaper(SourceModel({}), 1, "16:u32=0xFE"));
  for (const bool ok : {false, true}) {
    std::vector<std::uint8_t> input = RecordOnSource(0, 1);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run(std::string("expect 2124 4x6\nchoose 2124 Letter\nwait 5500\nitems 5503\nchoose 5503 A4\nclick ") +
                      (ok ? "5504" : "5505") + "\nexpect 2124 " + (ok ? "Letter" : "4x6") + "\nok\n",
                  &out, &report, DM_PROMPT | DM_COPY, &input),
              1)
        << report;
    EXPECT_TRUE(Has(report, "items 5503 6 \"4x6\" \"5x7\" \"6x8\" \"8x10\" \"A4\" \"User Defined Size\"")) << report;
    if (ok) {
      EXPECT_EQ(static_cast<std::int16_t>(Word(out, 78)), 1) << "Letter";
      EXPECT_EQ(Word(out, 778), 9) << "printed on A4";
      EXPECT_EQ(Dword(out, 888) & 0x2, 0x2u) << "fit to the output paper";
    } else {
      EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 960),
                std::vector<std::uint8_t>(input.begin(), input.begin() + 960));
    }
  }
}

TEST_F(PaperGroups, WithAutomaticDuplexOnAPaperThatDoesNotAllowItEndsIt) {
  // 8x10 forbids automatic two-sided printing (16 at +20).
  UseModel(DuplexModel(WithPaper(SourceModel({}), 615, "20:u32=16")));
  std::vector<std::uint8_t> input = RecordOnSource(0, 1);
  PutWord(&input, 94, 2);
  PutDword(&input, 896, Dword(input, 896) | 0x4 | 0x1);
  std::vector<std::uint8_t> out;
  std::string report;
  ASSERT_EQ(Run("choose 2124 5x7\nchoose 2124 8x10\nreport\nok\nexpect 2124 8x10\nok\n", &out, &report,
                DM_PROMPT | DM_COPY, &input),
            1);
  EXPECT_NE(report.find("Automatic two-sided printing is not possible with these settings.\n"
                        "Two-sided printing is turned off."),
            std::string::npos)
      << report;
  EXPECT_EQ(Word(out, 94), 1) << "duplex off";
  EXPECT_EQ(static_cast<std::int16_t>(Word(out, 78)), 615) << "8x10";
}

// A binding width outside what the new paper allows is pulled into its
// range: 3.0 to 30.0 mm, or 0.12 to 1.18 in, on papers whose binding-edge
// margin is below 3 mm (the staged papers).
TEST_F(PaperGroups, APaperChangePullsTheBindingWidthIntoTheNewPapersRange) {
  struct Case {
    bool millimetres;
    std::uint16_t before, after;
  } cases[] = {{true, 500, 300}, {true, 2, 30}, {true, 150, 150}, {false, 500, 118}, {false, 2, 12}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> input = RecordOnSource(0, 1);
    PutDword(&input, 896, c.millimetres ? Dword(input, 896) | 0x10 : Dword(input, 896) & ~0x10u);
    PutWord(&input, 902, c.before);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(Run("choose 2124 5x7\nok\n", &out, &report, DM_PROMPT | DM_COPY, &input), 1) << report;
    EXPECT_EQ(Word(out, 902), c.after) << c.millimetres << " " << c.before;
  }
}

// The user paper sizes dialog, opened by choosing the user-defined size,
// over the printer's user custom data; the data file lists roll widths of 9 and 13 inches (3240 and 4680 in
// 1/360 inch), the source takes widths up to 305.0 mm.
class UserPapers : public PaperGroups {
 protected:
  void SetUp() override {
    PaperGroups::SetUp();
    if (HasFatalFailure()) return;
    DataFileLines(std::string(zel::test::kUiBundleLines) +
                  "ModelNameI=QM8200\nUcfFileI=QM8200.ucf\n[ZELPaperInfo]\nUserDefineWidth=3240,4680\n");
  }
  // Papers saved in the user custom data before the sheet opens.
  void SavePapers(int count) {
    std::vector<std::uint8_t> scratch(kRecordSize, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    for (int i = 0; i < count; ++i) {
      std::uint8_t paper[192] = {};
      const std::int16_t unit = 1;
      const std::int32_t width = 1524, length = 2032;  // 6 x 8 in
      std::memcpy(paper + 4, &unit, 2);
      std::memcpy(paper + 8, &width, 4);
      std::memcpy(paper + 12, &length, 4);
      const std::u16string name = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + i));
      std::memcpy(paper + 64, name.c_str(), 2 * name.size());
      ASSERT_EQ(data->SaveUserPaper(paper, 0, 0, 0), 1) << i;
    }
  }
  std::uint32_t SavedPapers() {
    std::vector<std::uint8_t> scratch(kRecordSize, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    std::uint32_t count = 0;
    data->CUcf::GetPaperCount(&count);
    return count;
  }
  // The list's selection while the dialog is up (the script's "call 0").
  int Selection() {
    ui::HWND dialog = ui::FindWindowW(nullptr, u"User Defined Paper Size");
    return dialog ? static_cast<int>(ui::SendMessageW(ui::GetDlgItem(dialog, 5542), ui::LB_GETCURSEL, 0, 0)) : -2;
  }
};

TEST_F(UserPapers, TheDialogOpensOnTheUserDefinedSizeWithNothingToConfirm) {
  int selection = -2;
  hook_ = [&](int) { selection = Selection(); };
  std::vector<std::uint8_t> out;
  std::string report;
  const std::string long_name(32, 'x');
  ASSERT_EQ(Run("choose 2124 User Defined Size\nwait 5540\ncall 0\nreport\ntype 5545 4x6\nreport\ntype 5545 " +
                    long_name + "\nexpect 5545 " + long_name.substr(0, 31) + "\nreport\nclick 5560\nok\n",
                &out, &report),
            1);
  EXPECT_EQ(selection, -1);
  const auto first = report.find("window 5540"), second = report.find("window 5540", first + 1),
             third = report.find("window 5540", second + 1);
  ASSERT_NE(third, std::string::npos) << report;
  const std::string opened = report.substr(first, second - first), model_name = report.substr(second, third - second),
                    cut = report.substr(third);
  for (const char* line : {"control 5545 enabled 1 visible 1 checked 0 text \"User Defined Size\"",
                           "control 5557 enabled 0", "control 5558 enabled 0", "control 5559 enabled 0"})
    EXPECT_NE(opened.find(line), std::string::npos) << line << "\n" << opened;
  // A model paper's name cannot be saved; a new one can.
  EXPECT_NE(model_name.find("control 5557 enabled 0"), std::string::npos) << model_name;
  EXPECT_NE(cut.find("control 5557 enabled 1"), std::string::npos) << cut;
  // The width list: only 9 inches lies within the source's widths.
  EXPECT_EQ(static_cast<std::int16_t>(Word(out, 78)), 256) << "the user-defined size stays";
}

TEST_F(UserPapers, ANewPaperSavedWithARollWidthIsConfirmedAndSetOnTheMainPage) {
  std::vector<std::uint8_t> out;
  std::string report;
  ASSERT_EQ(
      Run("choose 2124 User Defined Size\nwait 5540\nclick 5555\nitems 5563\nchoose 5563 228.6\n"
          "type 5551 254.0\nfocus 5545\ntype 5545 Banner\nclick 5557\nreport\nclick 5559\nreport\nexpect 2124 Banner\n"
          "ok\n",
          &out, &report),
      1)
      << report;
  EXPECT_TRUE(Has(report, "items 5563 1 \"228.6\"")) << report;
  EXPECT_NE(report.find("control 5559 enabled 1"), std::string::npos) << report;
  EXPECT_NE(report.find("control 5558 enabled 1"), std::string::npos) << report;
  EXPECT_GE(static_cast<std::int16_t>(Word(out, 78)), 768) << "a user paper's size ID";
  // The paper is stored in the user custom data with its size.
  std::vector<std::uint8_t> scratch(kRecordSize, 0);
  std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
  std::uint32_t count = 0;
  ASSERT_TRUE(data->CUcf::GetPaperCount(&count));
  ASSERT_EQ(count, 1u);
  char16_t name[65] = {};
  data->CUcf::GetPaperName(0, name, 65);
  EXPECT_EQ(std::u16string(name), u"Banner");
  std::int32_t size[2] = {0, 0};
  data->CUcf::GetPaperSize(0, size, 8);
  EXPECT_EQ(size[0], 2286);
  EXPECT_EQ(size[1], 2540);
}

TEST_F(UserPapers, MillimetresToInchesAndBack) {
  std::vector<std::uint8_t> out;
  std::string report;
  ASSERT_EQ(Run("choose 2124 User Defined Size\nwait 5540\nclick 5555\ntype 5551 210.0\nfocus 5545\nclick 5556\n"
                "expect 5551 8.27\nclick 5555\nexpect 5551 210.1\nclick 5560\nok\n",
                &out, &report),
            1);
}

TEST_F(UserPapers, AFullListRefusesANewPaperAndDeleteAsksFirst) {
  // The staged model has room for 10 user papers.
  SavePapers(10);
  if (HasFatalFailure()) return;
  std::vector<std::uint8_t> out;
  std::string report;
  ASSERT_EQ(Run("choose 2124 User Defined Size\nwait 5540\ntype 5545 Extra\nclick 5557\nreport\nok\n"
                "type 5545 P3\nclick 5558\nreport\nok\nreport\nclick 5560\nok\n",
                &out, &report),
            1)
      << report;
  EXPECT_NE(report.find("Up to 10 sizes can be saved. To add one, delete one of them."), std::string::npos) << report;
  EXPECT_NE(report.find("Are you sure you want to delete it?"), std::string::npos) << report;
  // After the delete the dialog shows the user-defined size again.
  const std::string last = report.substr(report.rfind("window 5540"));
  EXPECT_NE(last.find("control 5545 enabled 1 visible 1 checked 0 text \"User Defined Size\""), std::string::npos)
      << last;
  EXPECT_NE(last.find("control 5558 enabled 0"), std::string::npos) << last;
  EXPECT_EQ(SavedPapers(), 9u) << "Cancel keeps the delete";
}

TEST_F(UserPapers, APaperOfAnotherSourceIsGreyAndCannotBeSelected) {
  // P1 fed only from source 1 (bits 2 and 3) while the sheet is on source
  // 0, or from both.
  SavePapers(2);
  if (HasFatalFailure()) return;
  for (const std::uint32_t sources : {0xCu, 0xFu}) {
    {
      std::vector<std::uint8_t> scratch(kRecordSize, 0);
      std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
      ASSERT_TRUE(data->CUcf::EnsureLoaded());
      ASSERT_TRUE(data->CUcf::SetPaperSources(1, &sources));
      ASSERT_TRUE(data->CUcf::Save(0));
    }
    // Clicking P0 (row 1), then P1 (row 2).
    std::vector<int> selections;
    ui::RECT list{};  // in the dialog window
    hook_ = [&](int row) {
      ui::HWND dialog = ui::FindWindowW(nullptr, u"User Defined Paper Size");
      ui::HWND box = dialog ? ui::GetDlgItem(dialog, 5542) : nullptr;
      if (!box) return;
      ui::RECT outer{}, inner{};
      ui::GetWindowRect(dialog, &outer);
      ui::GetWindowRect(box, &inner);
      list = {inner.left - outer.left, inner.top - outer.top, inner.right - outer.left, inner.bottom - outer.top};
      ui::SendMessageW(box, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(row), 0);
      ui::SendMessageW(dialog, ui::WM_COMMAND, ui::MAKEWPARAM(5542, ui::LBN_SELCHANGE),
                       reinterpret_cast<ui::LPARAM>(box));
      selections.push_back(static_cast<int>(ui::SendMessageW(box, ui::LB_GETCURSEL, 0, 0)));
    };
    const std::string picture = (root_.path() / "user_papers.png").string();
    std::vector<std::uint8_t> input = RecordOnSource(0, 1);
    std::vector<std::uint8_t> out;
    std::string report;
    ASSERT_EQ(
        Run("choose 2124 User Defined Size\nwait 5540\ncall 1\ncall 2\ndump 5540 " + picture + "\nclick 5560\nok\n",
            &out, &report, DM_PROMPT | DM_COPY, &input),
        1)
        << report;
    const bool other = sources == 0xC;
    EXPECT_EQ(selections, (std::vector<int>{1, other ? 1 : 2})) << sources;
    // In the list only the paper of the other source is drawn in
    // RGB(210, 210, 210).
    zel::ui::RgbaImage image;
    ASSERT_EQ(zel::ui::ReadPngFile(picture, &image), 0);
    int grey = 0, x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
    for (int y = std::max(0, list.top); y < std::min(image.color.height(), list.bottom); ++y)
      for (int x = std::max(0, list.left); x < std::min(image.color.width(), list.right); ++x)
        if (image.color.At(x, y) == zel::ui::PixelFromColor(0xD2D2D2)) {
          ++grey;
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    EXPECT_EQ(grey > 0, other) << sources << " " << grey << " " << x0 << "," << y0 << " " << x1 << "," << y1;
  }
}

// A save the user custom data refuses (its lock cannot be taken: a folder
// stands where the lock file goes) adds no row, and OK stays disabled: it
// would return the place of a paper that is not there.
TEST_F(UserPapers, ARefusedSaveAddsNoRowAndLeavesOkDisabled) {
  SavePapers(1);
  if (HasFatalFailure()) return;
  std::filesystem::path ucf;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(zel::ProgramDataFolder()))
    if (entry.path().filename() == "QM8200.ucf") ucf = entry.path();
  ASSERT_FALSE(ucf.empty());
  std::vector<std::string> rows;
  hook_ = [&](int) {
    ui::HWND dialog = ui::FindWindowW(nullptr, u"User Defined Paper Size");
    ui::HWND box = dialog ? ui::GetDlgItem(dialog, 5542) : nullptr;
    const auto count = box ? ui::SendMessageW(box, ui::LB_GETCOUNT, 0, 0) : -1;
    rows.push_back(std::to_string(count));
  };
  std::vector<std::uint8_t> out;
  std::string report;
  {
    // The lock file cannot be opened, so the save is refused at once; the
    // same refusal as a lock held past the wait, without waiting it out.
    const std::filesystem::path lock = std::filesystem::path(ucf) += ".lock";
    std::filesystem::remove(lock);
    ASSERT_TRUE(std::filesystem::create_directory(lock));
    ASSERT_FALSE(zel::LockFile(lock, true).Held());
    ASSERT_EQ(Run("choose 2124 User Defined Size\nwait 5540\ncall 0\ntype 5545 Banner\nclick 5557\ncall 0\nreport\n"
                  "click 5560\nok\n",
                  &out, &report),
              1)
        << report;
    std::filesystem::remove(lock);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"2", "2"})) << "the user-defined size and P0, nothing added";
  const std::string last = report.substr(report.rfind("window 5540"));
  EXPECT_NE(last.find("control 5559 enabled 0"), std::string::npos) << last;
  EXPECT_NE(last.find("control 5557 enabled 1"), std::string::npos) << "Save can be tried again\n" << last;
  EXPECT_EQ(SavedPapers(), 1u);
}
}  // namespace
