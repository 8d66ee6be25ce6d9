// Print mode matching over builder-made model data: the best match, the
// print-setting lookups of the three groups, and the colour, paper-kind,
// selection-method and mode-option changes that run them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/devmode_layout.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/settings/tests/mode_records.h"
#include "driver/settings/tests/mode_settings_fixture.h"
#include "testsupport/temp_root.h"

namespace {

using zel::test::kColour;
using zel::test::kGrey;
using zel::test::kPhoto;
using zel::test::ModeLine;
using zel::test::PaperKind;
using zel::test::PrintSetting;

// Builds small printer models as text, one record after another, and checks which mode or
// print-setting record a change of settings ends on. A test adjusts the ModeLine made here, joins
// its text with paper kinds, levels and print settings, and has Object turn that into a settings
// object. The selection method and the preset word 452 are set before the change, since they
// decide whether modes are matched or a print-setting group is searched. Record order matters too:
// equal matches go to the earlier record, and level records are named by position.
ModeLine Mode(int quality, unsigned kind = 5) {
  ModeLine m;
  m.quality = quality;
  m.kind = kind;
  return m;
}

class ValidateModeTest : public zel::test::ModeSettingsTest {
 protected:
  static void SetLevel(CData& data, std::int16_t level) {
    std::memcpy(data.CDevMode::GetPrivateRecord() + 330, &level, sizeof level);
  }
};

TEST_F(ValidateModeTest, ColourChangeInModeSelectionSetsTheCorrectionMethod) {
  struct Row {
    const char* name;
    std::int32_t to;
    unsigned photo_methods;  // +22 of the monochrome-photo block
    std::uint32_t method;
  } rows[] = {
      {"colour to greyscale", 0, 0x400, 0},
      {"colour to monochrome photo", 2, 0x400, 7},
      {"monochrome photo refusing method 7", 2, 0, 0},
  };
  // Each row gets a new object, so the method and adjustment of one row cannot reach the next.
  for (const Row& row : rows) {
    ModeLine m = Mode(1);
    // +30 and +40 both give sub-mode 4, so 346 is 4 whichever method monochrome photo ends with,
    // while the grey block gives 2.
    m.photo_block = {{22, row.photo_methods}, {30, 4}, {40, 4}};
    m.grey_block = {{30, 2}};
    // The colour adjustment of monochrome photo with method 0.
    auto data = Object(PaperKind(5) + m.Text() +
                       PrintSetting("A", 0, 0, 1, 5, 2, 0, "22:u16=180 44:s16=11 56:s16=17 68:s16=23"));
    ASSERT_NE(data, nullptr);
    data->SetDmSelectionMethod(0);
    // 3 is a method that no row expects, so the result shows that the change chose the method
    // anew.
    data->Set344(3);
    data->Set452(5);
    data->SetColour(row.to);
    EXPECT_EQ(data->Get340(), row.to) << row.name;
    // The public colour field knows two states: 1 for greyscale and 2 for both colour and
    // monochrome photo.
    EXPECT_EQ(data->GetDmColor(), 1 + (row.to != 0)) << row.name;
    EXPECT_EQ(data->Get344(), row.method) << row.name;
    EXPECT_EQ(data->Get346(), row.to == 0 ? 2u : 4u) << row.name << ": the method's default sub-mode";
    EXPECT_EQ(data->Get452(), 5) << row.name;
    // The group-A record is present in every row but counts only for monochrome photo with method
    // 0. Then its 180, 11, 17 and 23 arrive in 350, 372, 384 and 396; with method 7 or greyscale
    // these fields must be 0.
    const bool adjusted = row.to == 2 && row.method == 0;
    EXPECT_EQ(data->Get350(), adjusted ? 180u : 0u) << row.name;
    EXPECT_EQ(data->Get372(), adjusted ? 11 : 0) << row.name;
    EXPECT_EQ(data->Get384(), adjusted ? 17 : 0) << row.name;
    EXPECT_EQ(data->Get396(), adjusted ? 23 : 0) << row.name;
  }
}

TEST_F(ValidateModeTest, ColourChangeOutsideTheUsersPresetTakesTheGroupBRecord) {
  ModeLine m = Mode(1);
  // After the group come id, level, quality, paper kind and colour. The two group-B records share
  // id 3 and differ in colour and level, so the level found in 330 tells which one was taken.
  auto data = Object(PaperKind(5) + m.Text() + PrintSetting("A", 3, 0, 1, 5, 1) + PrintSetting("B", 3, 0, 1, 5, 1) +
                     PrintSetting("B", 3, 1, 1, 5, 0));
  ASSERT_NE(data, nullptr);
  data->SetDmSelectionMethod(0);
  data->Set328(3);
  // State 1 lies outside the user's preset, which sends the change to group B by the id in 328
  // instead of to mode matching.
  data->Set452(1);
  data->SetColour(0);
  EXPECT_EQ(data->Get340(), 0);
  EXPECT_EQ(data->Get330(), 1) << "the group-B record of colour 0, id 3";
}

// The score tells how good the match was: 0 when nothing is usable, 1 for a mode taken without its
// colour, 6 for a full match and 7 for a full match that is also a fast variant.
TEST_F(ValidateModeTest, BestMatchScores) {
  auto hidden = [](ModeLine m) {
    m.flags = 0x80;
    return m;
  };
  auto colours = [](ModeLine m, unsigned c) {
    m.colours = c;
    return m;
  };
  auto level = [](ModeLine m, int l) {
    m.level = l;
    return m;
  };
  auto options = [](ModeLine m, unsigned o) {
    m.options = o;
    return m;
  };
  ModeLine no_source = Mode(2);
  // Without a source the mode is unusable. In the first row q1 is hidden and q2 has no source, so
  // q3 is the first candidate left, and q4 is equal but later.
  no_source.sources = 0;
  // Modes and the level argument name these records by position: 0 is class 0 and 1 is class 14.
  // Asking for record 1 gives q2 in colour, but in greyscale the lower class leads to q1.
  const std::string levels = "level: 0:s16=0\nlevel: 0:s16=14\n";
  struct Row {
    const char* name;
    std::string modes;
    std::int32_t colour;
    std::uint32_t mask, want;
    // -1 asks for no level, and then the search ends at the first full match. With level 0 it goes
    // on after a score of 6, which is how a later fast variant can still win with 7.
    std::int32_t level;
    int score;
    std::int16_t quality;  // 334 afterwards (9 before)
  } rows[] = {
      {"no record supports the colour: the first usable one", hidden(colours(Mode(1), kGrey)).Text() +
           colours(no_source, kGrey).Text() + colours(Mode(3), kGrey).Text() + colours(Mode(4), kGrey).Text(),
       1, 0xF3, 0, -1, 1, 3},
      {"nothing usable keeps the start", hidden(Mode(1)).Text() + hidden(Mode(2)).Text(), 1, 0xF3, 0, -1, 0, 9},
      {"class 14 with greyscale asks one class lower", level(Mode(1), 0).Text() + level(Mode(2), 1).Text(), 0, 0xF3,
       0, 1, 6, 1},
      {"class 14 in colour keeps the class", level(Mode(1), 0).Text() + level(Mode(2), 1).Text(), 1, 0xF3, 0, 1, 6,
       2},
      {"equal scores keep the earlier record", Mode(1).Text() + Mode(2).Text(), 1, 0xF3, 0, 0, 6, 1},
      {"a fast variant scores 7", Mode(1).Text() + options(Mode(2), 0x40).Text(), 1, 0xF3, 0, 0, 7, 2},
      {"the wanted option bits", options(Mode(1), 0x80).Text() + options(Mode(2), 0x40).Text(), 1, 0xC0, 64, 0, 7,
       2},
      {"no level: the first full match stops the search", Mode(1).Text() + Mode(2).Text(), 1, 0xF3, 0, -1, 6, 1},
  };
  for (const Row& row : rows) {
    auto data = Object(PaperKind(5) + levels + row.modes);
    ASSERT_NE(data, nullptr);
    // The colour is read from the object: the two class 14 rows pass the same arguments and differ
    // in this value alone.
    data->Set340(row.colour);
    // No record has quality 9, so a 9 afterwards proves that a failed search wrote nothing.
    data->Set334(9);
    EXPECT_EQ(data->MatchBestMode(row.mask, row.want, 0, row.level, -1, 0), row.score) << row.name;
    EXPECT_EQ(data->Get334(), row.quality) << row.name;
  }
}

// Negative layouts are posters. They halve 720 by 720 to 360 and 540 by 540 to 270, but leave 720
// by 360 alone. A mode with x of 0 yields 360 by 360 even though its y is 720.
TEST_F(ValidateModeTest, ResolutionFollowsTheModeAndHalvesInPosterLayout) {
  struct Row {
    std::int16_t layout;
    int x, y;
    std::int32_t want_x, want_y;
  } rows[] = {
      {1, 720, 720, 720, 720}, {-1, 720, 720, 360, 360}, {-2, 540, 540, 270, 270},
      {-1, 720, 360, 720, 360}, {1, 0, 720, 360, 360},
  };
  for (const Row& row : rows) {
    ModeLine m = Mode(1);
    m.x = row.x;
    m.y = row.y;
    auto data = Object(PaperKind(5) + m.Text());
    ASSERT_NE(data, nullptr);
    data->SetDmLayout(row.layout);
    data->ApplyResolutionRule();
    EXPECT_EQ(data->GetDmPrintQuality(), row.want_x) << row.layout << " " << row.x;
    EXPECT_EQ(data->GetDmYResolution(), row.want_y) << row.layout << " " << row.x;
    // The rule has to leave the same pair in three places: the public fields, the pair returned
    // here and the geometry block at 800. A change that updates one of them must update the
    // others.
    std::uint32_t x = 0, y = 0;
    data->GetDmResolution(&x, &y);
    EXPECT_EQ(x, static_cast<std::uint32_t>(row.want_x));
    EXPECT_EQ(y, static_cast<std::uint32_t>(row.want_y));
    std::uint32_t pair[2] = {};
    data->GetGeometry800(pair);
    EXPECT_EQ(pair[0], static_cast<std::uint32_t>(row.want_x));
    EXPECT_EQ(pair[1], static_cast<std::uint32_t>(row.want_y));
  }
}

// A refused change must leave no partial result. The three rows fail at different points: no mode
// has the colour, the mode's variant lacks it, or group A has no record of it.
TEST_F(ValidateModeTest, ColourChangeNoModeSupportsIsUndoneCompletely) {
  ModeLine colour_only = Mode(1);
  colour_only.colours = kColour;
  struct Row {
    const char* name;
    std::uint16_t method;
    std::string model;
    std::int32_t to;
  } rows[] = {
      {"mode selection", 0, PaperKind(5) + colour_only.Text(), 0},
      {"mode selection, the variant does not allow it", 0,
       PaperKind(5) + [] {
         ModeLine m = Mode(1);
         // Variants are named by quality number. q1 sends monochrome photo to q2, and q2 allows
         // greyscale and colour only, so the change is refused.
         m.photo_variant = 2;
         return m.Text();
       }() + [] {
         ModeLine m = Mode(2);
         m.colours = kGrey | kColour;
         return m.Text();
       }(),
       2},
      {"print-setting selection without a record of the colour", 1,
       PaperKind(5) + Mode(1).Text() + PrintSetting("A", 0, 0, 1, 5, 1), 2},
  };
  for (const Row& row : rows) {
    auto data = Object(row.model);
    ASSERT_NE(data, nullptr);
    data->SetDmSelectionMethod(row.method);
    // Taken after the selection method is set, so that this preparation does not count as a
    // change.
    const auto before = Snapshot(*data);
    data->SetColour(row.to);
    EXPECT_TRUE(Changes(before, *data).empty()) << row.name;
    EXPECT_EQ(data->Get340(), 1) << row.name;
    EXPECT_EQ(data->GetDmColor(), 2) << row.name;
  }
}

// Both objects have the same model: kind 5 prints in colour only, and greyscale exists only as q4
// on kind 6. Item kind 21 may move to another paper kind to get the colour, while the plain colour
// change may not.
TEST_F(ValidateModeTest, ColourChangeOfKind21FallsBackToAnyMode) {
  ModeLine colour_only = Mode(1);
  colour_only.colours = kColour;
  ModeLine grey = Mode(4, 6);
  grey.colours = kGrey;
  // The sub-mode 6 checked below comes from this block; that the paper kind is also 6 is a
  // coincidence of the test data.
  grey.grey_block = {{30, 6}};
  auto data = Object(PaperKind(5) + PaperKind(6) + colour_only.Text() + grey.Text());
  ASSERT_NE(data, nullptr);
  data->SetDmSelectionMethod(0);
  data->SetDmColor(1);
  // Greyscale finds nothing on kind 5, so the paper kind, quality, sub-mode and media type must
  // all move together to those of q4.
  data->SetItem(21, 0);
  EXPECT_EQ(data->Get340(), 0);
  EXPECT_EQ(data->Get336(), 6u) << "the first mode that allows greyscale";
  EXPECT_EQ(data->Get334(), 4);
  EXPECT_EQ(data->Get346(), 6u) << "its default sub-mode for method 0";
  EXPECT_EQ(data->GetDmMediaType(), 6u);
  EXPECT_EQ(data->Get452(), 5);

  // Kind 1 does not look further.
  auto refused = Object(PaperKind(5) + PaperKind(6) + colour_only.Text() + grey.Text());
  ASSERT_NE(refused, nullptr);
  refused->SetDmSelectionMethod(0);
  refused->SetColour(0);
  EXPECT_EQ(refused->Get340(), 1);
  EXPECT_EQ(refused->Get336(), 5u);
}

// Method 1 searches group A and method 2 group C. Method 0 outside the preset tries group B first
// and then group A. When no record meets the full request, a condition is dropped, so the colour
// or the id may end up different from the one asked for.
TEST_F(ValidateModeTest, PrintSettingLookupsOfTheThreeGroups) {
  // Records: A0 colour 1 on kind 5; A1 colour 0 level 1 on kind 5; A2
  // colour 0 on kind 6; a colour record of level 2 on kind 5; B3 id 7
  // colour 0 on kind 5; B4 id 7 colour 1 on
  // kind 6; C5 id 9 on kind 6; C6 id 3 on kind 6.
  const std::string model = PaperKind(5) + PaperKind(6) + Mode(1).Text() + Mode(1, 6).Text() +
                            PrintSetting("A", 0, 0, 1, 5, 1) + PrintSetting("A", 0, 1, 1, 5, 0) +
                            PrintSetting("A", 0, 2, 1, 6, 0) + PrintSetting("A", 0, 2, 1, 5, 1) +
                            PrintSetting("B", 7, 3, 1, 5, 0) +
                            PrintSetting("B", 7, 4, 1, 6, 1) + PrintSetting("C", 9, 5, 1, 6, 1) +
                            PrintSetting("C", 3, 6, 1, 6, 0);
  struct Row {
    const char* name;
    std::uint16_t method;
    std::int16_t id, preset;
    int kind;
    // For item kind 5 this is a position in the model's list of paper kinds, so 1 means paper kind
    // 6.
    std::uint16_t value;
    // Two group-A records share level 2, one greyscale on kind 6 and one colour on kind 5; the
    // paper kind in the next column separates them.
    std::int16_t level;  // the record's +2, which tells the records apart
    std::uint32_t paper_kind;
    std::int16_t dm_color;  // 0: the lookup leaves it
    std::int16_t preset_after;
  } rows[] = {
      {"method 1 colour: no record of the level, one of the colour", 1, 0, 0, 1, 0, 1, 5, 1, 0},
      {"method 1 paper kind, no record of the colour: the colour follows", 1, 0, 0, 5, 1, 2, 6, 1, 0},
      {"quality level 2 in any method", 0, 0, 0, 2, 2, 2, 5, 0, 0},
      {"method 2 paper kind by id", 2, 3, 0, 5, 1, 6, 6, 0, 0},
      {"method 2 paper kind, no record of the id", 2, 4, 0, 5, 1, 5, 6, 0, 0},
      {"method 0 paper kind outside the preset: group B", 0, 7, 0, 5, 1, 4, 6, 0, 0},
      {"method 0 paper kind, group B empty: group A by colour", 0, 8, 0, 5, 1, 2, 6, 1, 5},
  };
  // In the last row id 8 is in no group-B record. Group A has nothing in colour for kind 6 either,
  // so its greyscale record of level 2 is taken, the colour turns to 1 and the preset state to 5.
  for (const Row& row : rows) {
    auto data = Object(model);
    ASSERT_NE(data, nullptr);
    data->SetDmSelectionMethod(row.method);
    data->Set328(row.id);
    data->Set452(row.preset);
    if (row.kind == 1)
      data->SetColour(row.value);
    else
      data->SetItem(row.kind, row.value);
    EXPECT_EQ(data->Get330(), row.level) << row.name;
    EXPECT_EQ(data->Get336(), row.paper_kind) << row.name;
    // The quality level runs the lookup only; the others end in the
    // colour-matching fields.
    if (row.kind != 2) {
      EXPECT_EQ(data->GetDmMediaType(), row.paper_kind) << row.name;
    }
    // 0 is no value of the public colour field; it marks the rows where the colour is not checked.
    if (row.dm_color) {
      EXPECT_EQ(data->GetDmColor(), row.dm_color) << row.name;
    }
    EXPECT_EQ(data->Get452(), row.preset_after) << row.name;
  }
}

// The paper kind has priority over the colour: kind 6 has one mode, q2 in greyscale, so the colour
// setting gives way instead of the change being refused.
TEST_F(ValidateModeTest, PaperKindChangeInTheUsersPresetRematchesTheMode) {
  ModeLine grey_only = Mode(2, 6);
  grey_only.colours = kGrey;
  auto data = Object(PaperKind(5) + PaperKind(6) + Mode(1).Text() + grey_only.Text());
  ASSERT_NE(data, nullptr);
  data->SetDmSelectionMethod(0);
  data->Set452(2);
  data->SetItem(5, 1);
  EXPECT_EQ(data->Get336(), 6u);
  EXPECT_EQ(data->Get334(), 2);
  EXPECT_EQ(data->Get340(), 0) << "the paper kind's only mode is greyscale";
  EXPECT_EQ(data->GetDmColor(), 1);
  EXPECT_EQ(data->Get452(), 5) << "preset state 2 becomes 5";
}

// The steps run on one object, so each change starts from the state the previous one left.
// Entering a method looks up a record of its group at once, without waiting for another setting to
// change.
TEST_F(ValidateModeTest, SelectionMethodChanges) {
  const std::string model = PaperKind(5) + Mode(1).Text() + PrintSetting("A", 0, 0, 1, 5, 0) +
                            PrintSetting("A", 0, 1, 1, 5, 1) + PrintSetting("C", 2, 2, 1, 5, 1);
  auto data = Object(model);
  ASSERT_NE(data, nullptr);
  data->SetDmSelectionMethod(0);
  data->SetSelectionMethod(1);
  // The first group-A record is greyscale and is passed over; the object is in colour, so the
  // record of level 1 matches.
  EXPECT_EQ(data->Get330(), 1) << "method 1: the group-A record of the colour";
  data->SetSelectionMethod(2);
  EXPECT_EQ(data->Get330(), 2) << "method 2: the first group-C record of the paper kind";
  // Filled first so that the 0 below shows that going back to method 0 clears the field; the
  // preset state likewise has to move from 0 to 5.
  data->Set368(0x55);
  data->Set452(0);
  data->SetSelectionMethod(0);
  EXPECT_EQ(data->Get368(), 0u);
  EXPECT_EQ(data->Get452(), 5);
}

// Item kinds 14, 15 and 16 each turn one option pair, and item kind 17 changes the group. Each row
// starts on one mode and must reach the mode that has the other choice.
TEST_F(ValidateModeTest, ModeOptionsRematchTheMode) {
  // q1 and q2 differ in every option pair; q3 is q1 in group 1.
  ModeLine q1 = Mode(1), q2 = Mode(2), q3 = Mode(3);
  q1.options = 0x80 | 0x20 | 0x02;
  q2.options = 0x40 | 0x10 | 0x01;
  // With the same options as q1, q3 can be told from it by the group alone, so item kind 17 moves
  // between 1 and 3 and never has to give up an option.
  q3.options = q1.options;
  q3.group = 1;
  const std::string model = PaperKind(5) + q1.Text() + q2.Text() + q3.Text();
  struct Row {
    int kind;
    std::uint16_t value;
    std::int16_t from, to;
    // Kind 14 sets bit 1 in both words and kind 16 sets bit 2 in both, but kind 15 sets bit 4 in
    // 428 only. Kind 17 leaves these bits at 0.
    std::uint32_t bits428, bits432;  // of 1, 2 and 4
  } rows[] = {
      {14, 1, 1, 2, 1, 1}, {14, 0, 2, 1, 0, 0}, {15, 1, 1, 2, 4, 0}, {15, 0, 2, 1, 0, 0},
      {16, 1, 1, 2, 2, 2}, {16, 0, 2, 1, 0, 0}, {17, 1, 1, 3, 0, 0}, {17, 0, 3, 1, 0, 0},
  };
  for (const Row& row : rows) {
    auto data = Object(model);
    ASSERT_NE(data, nullptr);
    data->Set334(row.from);
    data->SetItem(row.kind, row.value);
    EXPECT_EQ(data->Get334(), row.to) << row.kind << " " << row.value;
    // Masked with 7 because the word holds further bits, such as 8, that these rows say nothing
    // about.
    EXPECT_EQ(data->Get428() & 7, row.bits428) << row.kind << " " << row.value;
    EXPECT_EQ(data->Get432() & 7, row.bits432) << row.kind << " " << row.value;
  }
}

// Method 1 gives 2 and 2 even with no field bits set. With method 0 the bit 0x800000 decides:
// without it the result is 0, with it 3, and the page flag 0x4000 turns that 3 into 1.
TEST_F(ValidateModeTest, ColourMatchingFields) {
  struct Row {
    std::uint32_t method, fields, page_flags, icm, intent;
  } rows[] = {
      {1, 0, 0, 2, 2}, {0, 0x800000, 0, 3, 0}, {0, 0x800000, 0x4000, 1, 0}, {0, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    auto data = Object(PaperKind(5) + Mode(1).Text());
    ASSERT_NE(data, nullptr);
    data->Set344(row.method);
    data->SetDmFields(row.fields);
    data->Set456(row.page_flags);
    data->ApplyIcmFields();
    EXPECT_EQ(data->GetDmICMMethod(), row.icm) << row.method << " " << row.fields;
    EXPECT_EQ(data->GetDmICMIntent(), row.intent) << row.method << " " << row.fields;
    // The media type follows the paper kind in every row, whatever the colour matching came to.
    EXPECT_EQ(data->GetDmMediaType(), 5u);
  }
}

// Choosing another mode can leave a sub-mode that the new mode does not allow, so the rematch has
// to test it against the mode's own block.
TEST_F(ValidateModeTest, QualityRematchRederivesTheSubMode) {
  ModeLine m = Mode(1);
  m.level = 1;
  // Method 1 may stand with option 0 (+22 bit 4); sub-mode 2 is allowed.
  m.colour_block = {{22, 4}, {28, 1u << 2}, {34, 2}};
  // q2 stands first in the model, so ending on quality 1 shows that the level record decided and
  // not the order.
  auto data = Object(PaperKind(5) + "level: 0:s16=0\nlevel: 0:s16=0\n" + Mode(2).Text() + m.Text());
  ASSERT_NE(data, nullptr);
  data->Set344(1);
  data->Set346(5);
  // The second argument picks the level record by position; both records have class 0, so the
  // class could not tell them apart.
  data->RematchMode(6, 1);
  EXPECT_EQ(data->Get334(), 1) << "the mode of level record 1";
  EXPECT_EQ(data->Get346(), 2u) << "sub-mode 5 is not allowed: method 1's default";
  data->Set346(2);
  data->RematchMode(6, 1);
  EXPECT_EQ(data->Get346(), 2u) << "an allowed sub-mode stays";
}

TEST_F(ValidateModeTest, ResolutionByKindAndByQualityKind) {
  // Modes of paper kind 5: q1 (kind 7 in colour) names q2 as its colour
  // variant; q2 has kind 7, q3 kind 8, q4 kind 9 in group 0, q5 kind 9 in
  // group 1 on level record 1 (level 2).
  auto mode = [](int quality, unsigned kind1, int group = 0, int level = 0, int variant = -1) {
    ModeLine m = Mode(quality);
    m.group = group;
    m.level = level;
    m.colour_variant = variant;
    // Word 116 of the mode record holds the kind that both searches below compare with.
    m.more = "116:u16=" + std::to_string(kind1);
    return m.Text();
  };
  // q4 is in group 0 on level record 1, whose byte at +4 is 2; that is the 2 expected in 330 at
  // the end.
  const std::string model = PaperKind(5) + "level: 0:s16=0 4:u8=0\nlevel: 0:s16=1 4:u8=2\n" + mode(1, 7, 0, 0, 2) +
                            mode(2, 7) + mode(3, 8) + mode(4, 9, 0, 1) + mode(5, 9, 1) +
                            PrintSetting("A", 10, 0, 1, 5, 1) + PrintSetting("A", 11, 0, 3, 5, 1) +
                            PrintSetting("A", 12, 0, 3, 5, 0);
  auto data = Object(model);
  ASSERT_NE(data, nullptr);
  // Set before the snapshot, so that the successful searches can be seen to carry the bit over to
  // the new mode.
  data->SetBits428(8, 1);
  const auto before = Snapshot(*data);
  // Kind 9 exists among the modes, but this search starts from the print settings, and these name
  // only qualities 1 and 3.
  EXPECT_EQ(data->ResolveModeForKind(9), 0);
  EXPECT_TRUE(Changes(before, *data).empty()) << "no record qualifies";
  EXPECT_EQ(data->ResolveModeForKind(8), 1);
  // Ids 11 and 12 both name q3; the object is in colour, so the greyscale record 12 is not taken.
  EXPECT_EQ(data->Get328(), 11) << "the colour record whose mode has kind 8";
  EXPECT_EQ(data->Get334(), 3);
  EXPECT_EQ(data->TestBits428(8), 1) << "bit 8 is kept";
  EXPECT_EQ(data->ResolveModeForKind(7), 1);
  EXPECT_EQ(data->Get328(), 10) << "through its mode's colour variant";

  // Puts the object back on q1 in group 0, since the searches above moved it and the next one
  // looks in the current group.
  data->Set334(1);
  data->Set452(0);
  // This search goes over the modes directly, so kind 9, refused above, is found here. q4 and q5
  // both have it, and group 0 decides for q4.
  EXPECT_EQ(data->ResolveModeForQualityKind(9), 1);
  EXPECT_EQ(data->Get334(), 4) << "the mode of kind 9 in the current group";
  EXPECT_EQ(data->Get330(), 2) << "the level of its level record";
  EXPECT_EQ(data->Get452(), 5);
}

TEST_F(ValidateModeTest, PaperSelectionAppliesTheModeOptions) {
  ModeLine other = Mode(1, 6);
  // These words sit in the colour block because the object is in colour; the mode of kind 5 is
  // left without them.
  other.colour_block = {{14, 1}, {10, 1}};
  auto data = Object(PaperKind(5) + PaperKind(6) + Mode(1).Text() + other.Text());
  ASSERT_NE(data, nullptr);
  data->SetDmSelectionMethod(0);
  // Cleared first, so that the bits found afterwards come from the new mode's block and not from
  // the starting state.
  data->Set428(0);
  // The paper kind is given by its number 6, unlike item kind 5, which takes a position in the
  // list.
  data->ApplyPaperSelection(6, -1, -1, -1, 0, -1, nullptr);
  EXPECT_EQ(data->Get336(), 6u);
  EXPECT_EQ(data->TestBits428(8), 1) << "bit 8 from the new mode's block";
  EXPECT_EQ(data->TestBits428(1), 1) << "the block's option bit 1";
  EXPECT_EQ(data->GetDmMediaType(), 6u);
}

}  // namespace
