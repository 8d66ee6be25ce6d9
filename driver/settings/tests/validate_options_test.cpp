// Mode options and colour correction defaults over builder-made model data:
// what the colour-mode block of the current mode's variant does to the
// option bits, the 2-bit option, the correction method and its sub-mode.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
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
using zel::test::ModeLine;
using zel::test::PaperKind;
using zel::test::PrintSetting;

// Default sub-modes of the colour block: methods 0, 2, 1, 3, 6, 7.
const std::map<int, unsigned> kDefaults = {{30, 10}, {32, 12}, {34, 11}, {36, 13}, {38, 14}, {40, 15}};

// A mode whose three colour-mode blocks hold the words given and the
// default sub-modes.
ModeLine ColourMode(std::map<int, unsigned> block) {
  ModeLine m;
  // emplace leaves a key that is already there, so a word the test gives wins over the default.
  // ColourMode({{30, 5}}) would keep 5 at +30 and still get 12 at +32 and 11 at +34.
  for (const auto& [offset, value] : kDefaults) block.emplace(offset, value);
  // All three blocks get the same words, so a test that doesn't care about the colour mode gets
  // the same answer whichever block is read. A test that does care overwrites one block
  // afterwards.
  m.colour_block = m.grey_block = m.photo_block = std::move(block);
  return m;
}

class ValidateOptionsTest : public zel::test::ModeSettingsTest {
 protected:
  using ModeSettingsTest::Object;
  // This overload would hide the one-string Object of the base class, hence the using declaration
  // above it. It puts paper kind 5 in front of the mode and appends further model lines after it.
  std::unique_ptr<CData> Object(const ModeLine& mode, const std::string& more = "") {
    return Object(PaperKind(5) + mode.Text() + more);
  }
  static std::int16_t Word422(const CData& data) {
    // The word is copied out byte by byte because the record is reached through a byte pointer. A
    // cast to int16 would add alignment and aliasing assumptions.
    std::int16_t v = 0;
    std::memcpy(&v, data.CDevMode::GetPrivateRecord() + 422, sizeof v);
    return v;
  }
};

// The move isn't a plain search upwards from 0. With 1 and 3 allowed, option 2 goes to 3, not 1.
// With 0 and 2 allowed, options 1 and 3 both go to 2. An option stays when no bit is set (3 with
// 0), and so does a value outside the two bits (5 with 0xF).
TEST_F(ValidateOptionsTest, TwoBitOptionMovesToTheFirstAllowedValue) {
  // +18: bit 8 allows 0, 2 allows 1, 4 allows 2, 1 allows 3.
  struct Row {
    std::uint16_t option, allowed, want;
  } rows[] = {
      {2, 2 | 1, 3}, {0, 8, 0}, {0, 4, 2}, {0, 2 | 4, 1}, {1, 8 | 4, 2}, {1, 8, 0}, {3, 4 | 8, 2}, {3, 0, 3}, {5, 0xF, 5},
  };
  for (const Row& row : rows) {
    auto data = Object(ColourMode({{18, row.allowed}}));
    ASSERT_NE(data, nullptr);
    data->Set342(row.option);
    data->ApplyModeOptionDefaults();
    EXPECT_EQ(data->Get342(), row.want) << row.option << " with " << row.allowed;
  }
}

// In the block words, 1 switches a bit on, +8 and +10 use 2 for off, and +12 uses 3 or 5 for off
// and 4 for on. Word 0 keeps the bit. The mode's flags win over the block: 2 | 32 leaves bits 4
// and 2 off although their words are 1, and 1 | 16 switches them on against 2 and 3.
TEST_F(ValidateOptionsTest, ModeOptionDefaultsSetTheOptionBits) {
  struct Row {
    unsigned bit4, bit1, bit2, mode_flags;
    std::uint32_t before, want428, want432;
  } rows[] = {
      {1, 1, 1, 0, 0, 1 | 2 | 4, 1 | 2},
      {2, 2, 3, 0, 7, 0, 0},
      {0, 0, 4, 0, 1, 1 | 2, 1 | 2},
      {0, 0, 5, 0, 2, 0, 0},
      {1, 0, 1, 2 | 32, 0, 0, 0},
      {2, 0, 3, 1 | 16, 0, 2 | 4, 2},
  };
  for (const Row& row : rows) {
    ModeLine m = ColourMode({{8, row.bit4}, {10, row.bit1}, {12, row.bit2}});
    m.options = row.mode_flags;
    auto data = Object(m);
    ASSERT_NE(data, nullptr);
    data->Set428(row.before);
    // 0x100 lies outside the two copied bits. The full comparison below then shows that the word
    // at 432 is replaced, not merged: with 1 | 2 | 4 at 428 it must read exactly 3.
    data->Set432(0x100);
    data->ApplyModeOptionDefaults();
    EXPECT_EQ(data->Get428() & 7, row.want428) << row.bit4 << row.bit1 << row.bit2 << " " << row.mode_flags;
    EXPECT_EQ(data->Get432(), row.want432) << "the mode copy is the word at 428 and 3";
  }
}

// Method 1 has a separate permission bit for each value of the 2-bit option: 4 for option 0, 16
// for 1, 32 for 2 and 8 for 3. Methods 2, 6 and 7 have one bit each: 2, 0x200 and 0x400. A refused
// method 1 or 2 becomes 0, while a refused 6 takes the method named at +24.
TEST_F(ValidateOptionsTest, CorrectionMethodCheck) {
  struct Row {
    const char* name;
    std::uint16_t method, option;
    unsigned allowed;  // +22
    std::uint32_t want_method, want_sub;
  } rows[] = {
      {"method 1 with option 3 and bit 8", 1, 3, 8, 1, 99},
      {"method 1 with option 3 without bit 8", 1, 3, 4 | 16 | 32, 0, 10},
      {"method 1 with option 0", 1, 0, 4, 1, 99},
      {"method 1 with option 1", 1, 1, 16, 1, 99},
      {"method 1 with option 2", 1, 2, 32, 1, 99},
      {"method 1 with option 2 and the bit of 1", 1, 2, 16, 0, 10},
      {"method 2 allowed", 2, 0, 2, 2, 99},
      {"method 2 refused", 2, 0, 0x400, 0, 10},
      {"method 6 refused: the mode's default method", 6, 0, 0, 3, 13},
      {"method 6 allowed", 6, 0, 0x200, 6, 99},
      {"method 7 allowed", 7, 0, 0x400, 7, 99},
  };
  for (const Row& row : rows) {
    auto data = Object(ColourMode({{22, row.allowed}, {24, 3}}));
    ASSERT_NE(data, nullptr);
    data->Set344(row.method);
    data->Set342(row.option);
    // 99 is no default of any method, so it shows whether the sub-mode was touched. An accepted
    // method must leave it, and a refused one must replace it with the default of the new method,
    // 10 for method 0 or 13 for method 3.
    data->Set346(99);
    data->CheckCorrectionMethod();
    EXPECT_EQ(data->Get344(), row.want_method) << row.name;
    EXPECT_EQ(data->Get346(), row.want_sub) << row.name;
    if (row.want_method == 0) {
      EXPECT_EQ(data->GetDmICMMethod(), 3u) << row.name;
    }
  }
}

// Three records share paper kind and colour. The first has method 7 and gamma 240, so reading 180
// shows that the method is reset to 0 before the search. The third also matches, with gamma 220,
// so 180 also shows that the search stops at the first match.
TEST_F(ValidateOptionsTest, RefusedMethod7TakesTheColourAdjustmentOfThePrintSettings) {
  // The first record with paper kind 5, colour 1 and (after the reset)
  // method 0 supplies gamma and the adjustment words.
  const std::string settings = PrintSetting("A", 0, 0, 1, 5, 1, 7, "22:u16=240 44:s16=-1") +
                               PrintSetting("A", 0, 0, 1, 5, 1, 0,
                                            "22:u16=180 44:s16=11 46:s16=12 56:s16=17 66:s16=22 68:s16=23") +
                               PrintSetting("A", 0, 0, 1, 5, 1, 0, "22:u16=220 44:s16=-3");
  // A zero word at +22 permits no method, so the method 7 set below is refused when the defaults
  // are applied.
  auto data = Object(ColourMode({{22, 0}}), settings);
  ASSERT_NE(data, nullptr);
  data->Set344(7);
  data->Set372(5);
  data->ApplyModeOptionDefaults();
  EXPECT_EQ(data->Get344(), 0u);
  EXPECT_EQ(data->Get346(), 10u) << "method 0's default sub-mode";
  EXPECT_EQ(data->Get350(), 180u);
  EXPECT_EQ(data->Get372(), 11);
  EXPECT_EQ(data->Get374(), 12);
  EXPECT_EQ(data->Get384(), 17);
  EXPECT_EQ(data->Get394(), 22);
  EXPECT_EQ(data->Get396(), 23);

  // No matching record: the words stay.
  auto alone = Object(ColourMode({{22, 0}}), PrintSetting("A", 0, 0, 1, 5, 0, 0, "22:u16=180"));
  // The only record here has colour 0 and doesn't match. The method still falls back to 0, but
  // gamma keeps the 150 set before the call.
  ASSERT_NE(alone, nullptr);
  alone->Set344(7);
  alone->Set350(150);
  alone->ApplyModeOptionDefaults();
  EXPECT_EQ(alone->Get344(), 0u);
  EXPECT_EQ(alone->Get350(), 150u);
}

// Requesting the current method normally does nothing. The exceptions depend on the sub-mode:
// method 0 acts again when the sub-mode is 3, and method 4 acts again when it is anything but 3,
// as the row with 2 shows. Rows that don't act are checked only for an unchanged record, so their
// last two columns aren't read.
TEST_F(ValidateOptionsTest, SettingTheCorrectionMethod) {
  struct Row {
    const char* name;
    std::uint16_t from, sub;
    std::int32_t to;
    bool acts;
    std::uint32_t want_sub, icm;
  } rows[] = {
      {"0 from 3", 3, 5, 0, true, 10, 3},
      {"0 from 0 with sub-mode 3", 0, 3, 0, true, 10, 3},
      {"0 from 0", 0, 5, 0, false, 5, 0},
      {"1", 0, 5, 1, true, 11, 2},
      {"1 from 1", 1, 5, 1, false, 5, 0},
      {"2", 0, 5, 2, true, 12, 3},
      {"3", 0, 5, 3, true, 13, 3},
      {"4", 0, 5, 4, true, 3, 3},
      {"4 from 4 with sub-mode 3", 4, 3, 4, false, 3, 0},
      {"4 from 4 with sub-mode 2", 4, 2, 4, true, 3, 3},
      {"6", 0, 5, 6, true, 14, 3},
      {"5 is no method", 0, 5, 5, false, 5, 0},
  };
  for (const Row& row : rows) {
    auto data = Object(ColourMode({}));
    ASSERT_NE(data, nullptr);
    data->Set344(row.from);
    data->Set346(row.sub);
    // These starting values make the side effects visible. Colour mode 2 must become 1 for methods
    // 1 and 2, bit 1 of the word at 370 must go only for method 2, and the 9 at 422 must become 0
    // only for method 4.
    data->Set340(2);
    data->Set370(0x3);
    std::int16_t word422 = 9;
    std::memcpy(data->CDevMode::GetPrivateRecord() + 422, &word422, sizeof word422);
    // The page is up to date, so a recompute alone changes nothing.
    data->RecomputeGeometry();
    const auto before = Snapshot(*data);
    // Item kind 7 is the correction method. Going through SetItem also tests the dispatch by item
    // kind, not just the rule behind it.
    data->SetItem(7, static_cast<std::uint16_t>(row.to));
    if (!row.acts) {
      EXPECT_TRUE(Changes(before, *data).empty()) << row.name;
      continue;
    }
    EXPECT_EQ(data->Get344(), static_cast<std::uint32_t>(row.to)) << row.name;
    EXPECT_EQ(data->Get346(), row.want_sub) << row.name;
    EXPECT_EQ(data->GetDmICMMethod(), row.icm) << row.name;
    EXPECT_EQ(data->Get340(), row.to == 1 || row.to == 2 ? 1 : 2) << row.name << ": colour mode";
    EXPECT_EQ(data->Get370() & 1, row.to == 2 ? 0u : 1u) << row.name;
    EXPECT_EQ(Word422(*data), row.to == 4 ? 0 : 9) << row.name;
    if (row.to == 1) {
      EXPECT_EQ(data->GetDmICMIntent(), 2u);
      EXPECT_EQ(data->GetDmMediaType(), 5u);
    }
  }
}

// The offsets don't follow the method numbers: method 1 reads +34 and gets 11, method 2 reads +32
// and gets 12. Method 4 returns a fixed 3 that is in no block word, and the numbers 5 and 8 return
// 0.
TEST_F(ValidateOptionsTest, DefaultSubModeOfEachMethod) {
  const struct {
    std::uint16_t method, want;
  } rows[] = {{0, 10}, {1, 11}, {2, 12}, {3, 13}, {4, 3}, {5, 0}, {6, 14}, {7, 15}, {8, 0}};
  auto data = Object(ColourMode({}));
  ASSERT_NE(data, nullptr);
  for (const auto& row : rows) {
    data->Set344(row.method);
    EXPECT_EQ(data->GetDefaultSubMode(), row.want) << row.method;
  }
}

TEST_F(ValidateOptionsTest, BlockReadNeedsAModeThatAllowsTheColourMode) {
  ModeLine m = ColourMode({{18, 7}});
  m.colours = kColour;
  // The grey block gets a value of its own, so a read from the wrong block would give 9 and not 7.
  m.grey_block = {{18, 9}};
  auto data = Object(m);
  ASSERT_NE(data, nullptr);
  CData::ColourBlock block;
  // The fill pattern proves that a refused read writes nothing: the word at 18 must still be
  // 0xABAB after the call returns 0.
  std::memset(block.bytes, 0xAB, sizeof block.bytes);
  data->Set340(0);
  EXPECT_EQ(data->ReadColourBlock(&block), 0);
  EXPECT_EQ(block.Word(18), 0xABABu) << "untouched";
  data->Set340(1);
  EXPECT_EQ(data->ReadColourBlock(&block), 1);
  EXPECT_EQ(block.Word(18), 7u);

  // The block is the variant's: the colour variant of mode 1 is mode 2.
  ModeLine first = ColourMode({{18, 1}}), second = ColourMode({{18, 2}});
  // Mode 1 holds 1 at +18 and its variant holds 2. The block still holds 7 from the earlier read,
  // so a result of 2 shows both the step to the variant and a fresh read.
  first.colour_variant = 2;
  second.quality = 2;
  auto variant = Object(PaperKind(5) + first.Text() + second.Text());
  ASSERT_NE(variant, nullptr);
  EXPECT_EQ(variant->ReadColourBlock(&block), 1);
  EXPECT_EQ(block.Word(18), 2u);
}

TEST_F(ValidateOptionsTest, OptionReapplication) {
  struct Row {
    int how;
    unsigned bit1, bit2;  // +10, +12
    std::uint32_t before, want;
  } rows[] = {
      {1, 0, 0, 0, 3},        // the user's choice at 1: on
      {1, 3, 2, 3, 0},        // 3 and 2 switch off at 1
      {1, 1, 4, 0, 3},        {1, 2, 5, 3, 0},
      {2, 3, 2, 1, 1},        // at 2 the word at 428 is kept
      {2, 0, 0, 2, 2},        {2, 1, 4, 3, 3},
      {2, 1, 3, 2, 0},        // the word's own off runs after the block's on
  };
  for (const Row& row : rows) {
    auto data = Object(ColourMode({{10, row.bit1}, {12, row.bit2}}));
    ASSERT_NE(data, nullptr);
    data->Set428(row.before);
    // The copy at 432 starts with both bits opposite to the word at 428. With 1 before, it starts
    // at 2 and must end at 1, so a rule that forgot to refresh the copy would fail even where the
    // word itself is kept.
    data->Set432(row.before ^ 3);
    data->ReapplyOptions(row.how);
    EXPECT_EQ(data->Get428() & 3, row.want) << row.how << " " << row.bit1 << " " << row.bit2;
    EXPECT_EQ(data->Get432() & 3, row.want) << row.how << " " << row.bit1 << " " << row.bit2;
  }
}

// For bit 4, words 0 and 3 act only when the argument is 0, switching it on and off. Word 1
// switches it on even with argument 1, word 2 switches it off, and word 5 leaves it. The bit 8
// rule knows 1 for on and 2 for off, and 0 changes nothing.
TEST_F(ValidateOptionsTest, OptionBits4And8) {
  struct Row {
    unsigned word;
    int argument;
    bool before, after;
  } bit4[] = {{0, 0, false, true}, {0, 1, false, false}, {3, 0, true, false}, {3, 1, true, true},
              {1, 1, false, true}, {2, 0, true, false}, {5, 0, true, true}};
  for (const Row& row : bit4) {
    auto data = Object(ColourMode({{8, row.word}}));
    ASSERT_NE(data, nullptr);
    data->SetBits428(4, row.before ? 1 : 0);
    data->ApplyOptionBit4Rule(row.argument);
    EXPECT_EQ(data->TestBits428(4), row.after ? 1 : 0) << row.word << " " << row.argument;
  }
  for (unsigned word : {1u, 2u, 0u}) {
    auto data = Object(ColourMode({{14, word}}));
    ASSERT_NE(data, nullptr);
    data->SetBits428(8, word == 2 ? 1 : 0);
    data->ApplyOptionBit8Rule();
    EXPECT_EQ(data->TestBits428(8), word == 1 ? 1 : 0) << word;
  }
}

TEST_F(ValidateOptionsTest, PaperDependentOption) {
  struct Row {
    const char* name;
    std::uint32_t word468;
    unsigned paper_flags, mode_flags;
    bool on;
  } rows[] = {
      {"roll option", 1, 0, 0, true},
      {"paper flag", 0, 1, 0, true},
      {"mode flag 512", 0, 0, 512, true},
      {"none", 0, 2, 256, false},
  };
  for (const Row& row : rows) {
    ModeLine m = ColourMode({});
    m.options = row.mode_flags;
    auto data = Object(m, "paper: 0:s16=9 16:u32=0xF 20:u32=" + std::to_string(row.paper_flags) + "\n");
    ASSERT_NE(data, nullptr);
    data->SetDmPaperIndex(0);
    data->Set468(row.word468);
    // The bit starts opposite to the expected result, so each row needs the rule to write it. The
    // last row uses paper flag 2 and mode flag 256 to show that neighbouring bits don't count.
    data->SetBits460(8, row.on ? 0 : 1);
    data->ApplyPaperDependentOption();
    EXPECT_EQ(data->TestBits460(8), row.on ? 1 : 0) << row.name;
  }

  // A source change ends in the same rule.
  ModeLine m = ColourMode({});
  m.options = 512;
  auto data = Object(m, "source: 0:s16=1\nsource: 0:s16=2\npaper: 0:s16=9 16:u32=0xF\n");
  ASSERT_NE(data, nullptr);
  data->SetBits460(8, 0);
  data->SetSourceIndex(1);
  EXPECT_EQ(data->TestBits460(8), 1);
}

TEST_F(ValidateOptionsTest, ReselectionAndDependentRefresh) {
  // Mode 1 names quality 7 in its head's word at byte 30; mode 7 is hidden.
  ModeLine shown = ColourMode({}), hidden = ColourMode({{10, 1}, {12, 3}, {14, 1}});
  hidden.quality = 7;
  hidden.flags = 0x80;
  hidden.options = 16 | 128;
  const std::string model = PaperKind(5) + shown.Text() + hidden.Text();
  auto data = Object(model + "mode: 0:s16=3 12:u32=6\n");
  ASSERT_NE(data, nullptr);
  // The word at 30 is set on the built record by a second mode line field.
  auto named = Object(PaperKind(5) + shown.Text().substr(0, shown.Text().size() - 1) + " 30:s16=7\n" + hidden.Text());
  ASSERT_NE(named, nullptr);
  named->SetAllModes(0);
  named->SetDmSelectionMethod(1);  // no mode option defaults
  // Bit 2 starts on and must be cleared by the 3 at +12, while bits 1 and 8 start off and must be
  // set. Bit 4 is left out of the comparison below.
  named->Set428(4 | 2);
  EXPECT_EQ(named->ReselectMatchingItem(), 1);
  EXPECT_EQ(named->Get334(), 7);
  EXPECT_EQ(named->GetAllModes(), 1u) << "the hidden mode stays reachable";
  // Variant flags 16 and 128, then the block's +10 = 1, +12 = 3, +14 = 1.
  EXPECT_EQ(named->Get428() & (1 | 2 | 8), 1u | 8u);

  // Here mode 1 has no quality word at byte 30. The call reports 0 and must leave both the
  // selected quality and the all-modes switch as they were.
  EXPECT_EQ(data->ReselectMatchingItem(), 0) << "no mode of the quality word";
  EXPECT_EQ(data->GetAllModes(), 0u);
  EXPECT_EQ(data->Get334(), 1);
}

TEST_F(ValidateOptionsTest, GammaListPositionAndRotation) {
  struct Row {
    const char* flags;
    std::uint32_t gamma;
  } rows[] = {{"", 150}, {"dat 20 u32 = 0x40\n", 180}};
  for (const Row& row : rows) {
    auto data = Object(std::string(row.flags) + PaperKind(5) + ColourMode({}).Text());
    ASSERT_NE(data, nullptr);
    // Gamma 0 is not a usable starting value. The refresh replaces it with 150, or with 180 when
    // the model word at dat 20 has 0x40.
    data->Set350(0);
    data->SyncListIndex13();
    EXPECT_EQ(data->Get350(), row.gamma) << row.flags;
  }
  auto data = Object(ColourMode({}));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->SetRotate180Refresh(1), 1);
  EXPECT_EQ(data->IsRotate180(), 1);
  EXPECT_EQ(data->SetRotate180Refresh(0), 1);
  EXPECT_EQ(data->IsRotate180(), 0);
  // Of the four sub-modes tried, 6 is the only one that doesn't count as a photo sub-mode. It
  // stands last, after 7, so a plain range test would not pass.
  for (std::uint16_t sub : {4, 5, 7, 6}) {
    data->Set346(sub);
    EXPECT_EQ(data->IsPhotoSubMode(), sub == 6 ? 0 : 1) << sub;
  }
}

}  // namespace
