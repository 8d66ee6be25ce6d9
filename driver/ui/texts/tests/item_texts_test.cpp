// The setting item texts over the staged language module and the staged
// QM-8200 model (and builder-made models for the source groups), for the
// working settings and for a stored favourite.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/support/nv_res.h"
#include "driver/ui/texts/item_texts.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a printer package with the staged model and language module. The configuration
// names the same module for both resource entries. Models come from Staged() or from a built
// description, and Value() turns the result and buffer of a call into one string to compare.
class ItemTextsTest : public zel::test::BuiltSettingsTest {
 protected:
  ItemTextsTest()
      : BuiltSettingsTest(
            "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\nUIRESModuleI64=DriverUiText64.res\n"
            "UIRES2ModuleI64=DriverUiText64.res\n") {}
  // The module file is copied into the package folder before CNVRes is made for that printer, so
  // that it is there to be loaded.
  void SetUp() override {
    BuiltSettingsTest::SetUp();
    fs::copy_file(zel::test::LibDir() / "DriverUiText64.res", package_.folder / "DriverUiText64.res");
    resources_ = std::make_unique<CNVRes>(u"Queue", u"QM-8200", package_.printer);
  }
  std::unique_ptr<CData> Staged() { return StagedObject(); }
  // The context only borrows both pointers, so the CData must live as long as the context is used.
  ItemTextContext Context(CData* data) { return {resources_.get(), data}; }
  // The value text, or "-" when there is none.
  std::u16string Value(CData* data, std::int32_t item, std::int32_t record = -1) {
    const ItemTextContext c = Context(data);
    // The old content shows up as a wrong value should a call answer 1 without writing. A
    // heading's empty text stays distinct from "-", which stands for the answer 0.
    char16_t text[260] = u"stale";
    if (!GetItemValueText(&c, item, record, text, 260)) return u"-";
    return text;
  }

  // Each item's value text (or "-") for the record.
  void ExpectValues(CData* data, const std::vector<std::pair<std::int32_t, std::u16string>>& want,
                    std::int32_t record = -1) {
    // Item and record are printed on failure, because one call checks many items.
    for (const auto& [item, text] : want) EXPECT_EQ(Value(data, item, record), text) << item << " " << record;
  }

  std::unique_ptr<CNVRes> resources_;
};

TEST_F(ItemTextsTest, TheTableAndItsLabels) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  const ItemTextContext c = Context(data.get());
  // The expected rows are written out again here, so a change of order, label or shown flag in the
  // table has to be made in both places.
  const struct {
    std::int32_t item;
    const char16_t* label;
    int shown;
  } rows[] = {
      {0, u"Setting Name", 0},     {1, u"Comment", 0},      {2, u"Date Created", 0},
      {1000, u"<Main>", 1},        {3, u"Media Type", 1},   {5, u"Print Quality", 1},
      {13, u"Color Adjustment", 1}, {15, u"Color Correction Method", 1}, {24, u"Paper Source", 1},
      {22, u"Paper Size", 1},      {25, u"Borderless", 1},  {1001, u"<Page Setup>", 1},
      {23, u"Orientation", 1},     {30, u"Copies", 1},      {31, u"Collate", 1},
      {43, u"Print Option", 1},
  };
  // An assertion, not an expectation: the loop below indexes both arrays with the same count.
  ASSERT_EQ(kSettingItemCount, std::size(rows));
  for (std::size_t i = 0; i < kSettingItemCount; ++i) {
    EXPECT_EQ(kSettingItems[i].item, rows[i].item) << i;
    char16_t label[260] = {};
    int shown = -1;
    EXPECT_EQ(GetItemLabel(&c, rows[i].item, label, 260, &shown), 1) << rows[i].item;
    EXPECT_EQ(std::u16string(label), rows[i].label);
    EXPECT_EQ(shown, rows[i].shown) << rows[i].item;
    // Compares addresses, which also proves that no earlier row has the same item.
    EXPECT_EQ(FindSettingItem(rows[i].item), &kSettingItems[i]);
  }
  // Both outputs are preset to see what a failed lookup leaves alone; item 14 has a value text but
  // no row.
  char16_t label[260] = u"kept";
  int shown = 7;
  EXPECT_EQ(GetItemLabel(&c, 14, label, 260, &shown), 0) << "a value item without a row";
  EXPECT_EQ(shown, 7);
  EXPECT_EQ(FindSettingItem(99), nullptr);
  // A heading cut to the buffer still ends with a NUL.
  char16_t small[4] = {1, 1, 1, 1};
  GetItemLabel(&c, 1000, small, 4, nullptr);
  EXPECT_EQ(std::u16string(small), u"<Ma");
}

TEST_F(ItemTextsTest, WithoutTheLanguageModuleThereAreNoTexts) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  // Fixes the copies so that the one value that needs no string can be compared below.
  data->SetDmCopies(1);
  const ItemTextContext c{nullptr, data.get()};
  char16_t text[260] = u"kept";
  EXPECT_EQ(LoadResString(&c, 17000, text, 260), 0);
  EXPECT_EQ(text[0], 0);
  // Item 23 loads its label straight into the buffer, while 1000 takes the longer way that adds
  // brackets; both must fail without the module.
  EXPECT_EQ(GetItemLabel(&c, 23, text, 260, nullptr), 0);
  EXPECT_EQ(GetItemLabel(&c, 1000, text, 260, nullptr), 0);
  EXPECT_EQ(GetItemValueText(&c, 23, -1, text, 260), 0);
  EXPECT_EQ(GetItemValueText(&c, 30, -1, text, 260), 1) << "copies need no string";
  EXPECT_EQ(std::u16string(text), u"1");
  // The reverse case: the module is there but the settings are missing, so even copies have no
  // value.
  const ItemTextContext none{resources_.get(), nullptr};
  EXPECT_EQ(GetItemValueText(&none, 30, -1, text, 260), 0);
  // A null buffer is refused before anything is written through it.
  EXPECT_EQ(LoadResString(&none, 17000, nullptr, 260), 0);
}

TEST_F(ItemTextsTest, ValuesOfTheWorkingSettings) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  CData* d = data.get();
  // Glossy 4x6 from the upper roll, quality id 1 of the Glossy modes.
  d->Set336(257);
  // The quality id counts only together with the media set above: the pair picks the mode, and the
  // mode's level gives the text.
  d->Set334(1);
  d->SetDmDefaultSource(700);
  // The source id and the source index are separate fields; the source text uses the id, and a
  // user paper's name uses the index.
  d->SetDmSourceIndex(0);
  d->SetDmPaperSize(280);
  // Row 0 of the model's papers, whose name code 1600 gives the size text while 1204 is not 1.
  d->SetDmPaperIndex(0);
  d->SetDmOrientation(1);
  d->SetDmCopies(3);
  d->SetDmCollate(1);
  // 340 at 1 and 344 at 0 are what item 15 needs before method 2 can show string 1502.
  d->Set340(1);
  d->Set344(0);
  d->Set346(2);
  ExpectValues(d, {
                      // The working settings have no name, comment or date.
                      {0, u"-"},
                      {1, u"-"},
                      {2, u"-"},
                      {1000, u""},
                      {1001, u""},
                      {3, u"Glossy"},
                      // Glossy quality 1 is mode 0 with level record 0.
                      {5, u"Standard"},
                      {23, u"Portrait"},
                      {30, u"3"},
                      {31, u"On"},
                      {13, u"Manual"},
                      {15, u"Vivid"},
                      // The paper record's name code 1600.
                      {22, u"4x6"},
                      // The staged rolls carry no compatibility class, so
                      // neither forms a group with a plain member, and
                      // neither has borderless members.
                      {24, u"-"},
                      {25, u"-"},
                      {43, u"Off"},
                      {99, u"-"},
                  });

  // The second round changes each field to another branch, so that a text stuck at its first value
  // is noticed.
  d->Set334(2);
  d->SetDmOrientation(2);
  d->SetDmCollate(0);
  d->SetDmCopies(9999);
  d->Set336(276);
  // The paper index stays at 0, the 4x6 row, so the result "A4" proves that the name came from id
  // 9 and not from the index.
  d->Set1204(1);
  d->SetDmPaperSize(9);
  d->SetDmDefaultSource(701);
  // Writes through the private record itself, the same bytes that item 43 reads.
  d->GetPrivateRecord()[1016] = 1;
  ExpectValues(d, {
                      // Quality 2: mode 1 with level record 1.
                      {5, u"Fine"},
                      {23, u"Landscape"},
                      {31, u"Off"},
                      {30, u"9999"},
                      {3, u"US Semi-Matte"},
                      // Name option 1: the string of the paper id.
                      {22, u"A4"},
                      {43, u"On"},
                  });
  // A code that the model does not have, so HasPaperKind ends the lookup and item 3 has no text
  // although the id is set to the unknown string.
  d->Set336(77);
  EXPECT_EQ(Value(d, 3), u"-") << "no such media";
}

TEST_F(ItemTextsTest, ColourAdjustmentAndCorrectionMethod) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  CData* d = data.get();
  // Value 7 reads "Unknown" as this model lacks flag A 0x8000; 3 and 5 have no case at all.
  const struct {
    std::uint16_t adjustment;
    const char16_t* text;
  } adjustments[] = {{0, u"Manual"}, {1, u"ICM"}, {2, u"Auto Photo Correction"}, {4, u"No Color Adjustment"},
                     {7, u"Unknown"}, {3, u"-"},  {5, u"-"}};
  for (const auto& a : adjustments) {
    d->Set344(a.adjustment);
    EXPECT_EQ(Value(d, 13), a.text) << a.adjustment;
  }
  // The first rows vary the method under the right conditions, and the last three break one
  // condition each: 340 at 0, 340 at 2, and an adjustment other than manual.
  const struct {
    std::int16_t colour;
    std::uint16_t adjustment, method;
    const char16_t* text;
  } methods[] = {
      {1, 0, 0, u"Automatic"}, {1, 0, 1, u"Norvo Standard"}, {1, 0, 4, u"Natural"}, {1, 0, 10, u"Adobe RGB"},
      {1, 0, 3, u"-"},  // no text in the module
      {1, 0, 11, u"-"},        {0, 0, 2, u"-"},              {2, 0, 2, u"-"},     {1, 1, 2, u"-"},
  };
  // All three fields are set in each round, so no row depends on the one before it.
  for (const auto& m : methods) {
    d->Set340(m.colour);
    d->Set344(m.adjustment);
    d->Set346(m.method);
    EXPECT_EQ(Value(d, 15), m.text) << m.colour << " " << m.adjustment << " " << m.method;
  }
}

// Methods 6, 8 and 9 show the sub-mode that method 0 starts with in the
// current mode's colour block (word +30 of the colour mode 1 block: 4).
TEST_F(ItemTextsTest, DerivedCorrectionMethod) {
  // One mode is enough: media 1 and quality 1 below select it, and the 4 at offset 86 is the
  // sub-mode expected back.
  auto data = Object("source: 0:s16=1\nkind: 0:u32=1 4:u32=0x3\n"
                     "mode: 0:s16=1 12:u32=1 16:u32=0x3 48:u16=0x0B 50:s16=1 52:s16=1 54:s16=1 86:s16=4\n");
  ASSERT_NE(data, nullptr);
  CData* d = data.get();
  d->Set336(1);
  d->Set334(1);
  d->Set340(1);
  d->Set344(0);
  // Checked first, so that a wrong model description fails here and not as a wrong text. Sub-mode
  // 4 then loads string 1504.
  ASSERT_EQ(d->GetDefaultSubMode(), 4);
  for (const std::uint16_t method : {6, 8, 9}) {
    d->Set346(method);
    EXPECT_EQ(Value(d, 15), u"Natural") << method;
  }
}

TEST_F(ItemTextsTest, ModelFlagsForAdjustmentAndMethod) {
  // The value joins two flags, 0x8000000 and 0x8000, so one model serves both checks.
  auto data = StagedObject("dat 20 u32 = 0x8008000\n");
  ASSERT_NE(data, nullptr);
  data->Set344(7);
  EXPECT_EQ(Value(data.get(), 13), u"Manual") << "0x8000: mode 7 is manual";
  // With these three values the method would read "Automatic" on a model without the flag, so "-"
  // can only be the flag's doing.
  data->Set340(1);
  data->Set344(0);
  data->Set346(0);
  EXPECT_EQ(Value(data.get(), 15), u"-") << "0x8000000: no method";
}

// Source ids 1 to 4: a plain sheet source (1) with its four-side (2) and
// left-right (3) borderless members, and a roll (4) with the two trays.
TEST_F(ItemTextsTest, SourceGroupsTraysAndRollModes) {
  // Rows get their indices in the order written, so source ids 1 to 4 sit at 0 to 3. The first
  // three share the bit at offset 12 and form one group. Papers 300 and 301 carry the upper and
  // lower tray bits at offset 20, and paper 9 carries neither.
  const std::string model =
      "dat 32 u32 = 0x10000\n"
      "source: 0:s16=1 2:s16=1 12:u32=0x1\n"
      "source: 0:s16=2 2:s16=1 8:u32=0x400000 12:u32=0x1\n"
      "source: 0:s16=3 2:s16=1 8:u32=0x40000 12:u32=0x1\n"
      "source: 0:s16=4 2:s16=2 8:u32=0x4000 12:u32=0x20000\n"
      "paper: 0:s16=300 2:s16=1600 16:u32=0xFF 20:u32=0x100000\n"
      "paper: 0:s16=301 2:s16=1601 16:u32=0xFF 20:u32=0x200000\n"
      "paper: 0:s16=9 2:s16=1604 16:u32=0xFF\n";
  auto data = Object(model);
  ASSERT_NE(data, nullptr);
  CData* d = data.get();
  std::int32_t plain = -1, four = -1, left_right = -1;
  // The last argument is an index, not an id: 1 is the row of source id 2, which shows that a
  // borderless member also leads to its whole group.
  ASSERT_EQ(d->ClassifySourcesForPaper(&plain, &four, &left_right, 1), 1);
  ASSERT_EQ(plain, 0) << "the members of source 1's group";
  ASSERT_EQ(four, 1);
  ASSERT_EQ(left_right, 2);
  // Extents 0 to 2 pick the three strings, and 3 lies past the array and must read "Unknown".
  // Source 4 has no borderless members and source 9 does not exist, so both give "-".
  const struct {
    std::int16_t source;
    std::uint16_t extent;
    const char16_t* borderless;
  } borderless[] = {{1, 0, u"Off"},           {2, 0, u"On (Standard)"}, {2, 1, u"On (Less)"},
                    {2, 2, u"On (Least)"},    {2, 3, u"Unknown"},       {3, 0, u"On"},
                    {4, 0, u"-"},             {9, 0, u"-"}};
  for (const auto& b : borderless) {
    d->SetDmDefaultSource(b.source);
    d->Set476(b.extent);
    EXPECT_EQ(Value(d, 25), b.borderless) << b.source << " " << b.extent;
    // Ids 1 to 3 show the same name, because the text is taken from the plain member whichever of
    // them is set.
    if (b.source <= 3) EXPECT_EQ(Value(d, 24), u"Upper Roll") << "the plain member's name";
  }
  // Paper 9 has no tray bit, so the roll keeps its own name, string 1532. Bit 256 in 468 switches
  // the mode in brackets.
  const struct {
    std::uint16_t output;
    std::uint32_t flags468;
    const char16_t* text;
  } roll[] = {{300, 0, u"Upper Tray (Standard-Size Mode)"},
              {301, 256, u"Lower Tray (Long-Length Mode)"},
              {9, 0, u"Lower Roll (Standard-Size Mode)"}};
  // Only this source has the roll bit and the tray bit, so both parts of the text come into play.
  d->SetDmDefaultSource(4);
  for (const auto& r : roll) {
    d->SetDmOutputPaper(r.output);
    d->Set468(r.flags468);
    EXPECT_EQ(Value(d, 24), r.text) << r.output;
  }
}

TEST_F(ItemTextsTest, StoredFavourite) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  CData* d = data.get();
  // The working settings get values that differ from the favourite's, so reading the wrong record
  // cannot pass.
  d->SetDmOrientation(1);
  d->SetDmCopies(1);
  // The favourite: landscape, 12 copies, collated, Luster.
  std::vector<std::uint8_t> setting(2256, 0);
  // The favourite starts as a copy of the first 1208 bytes of the working record, and the rest
  // stays zero. Fields not set below therefore have the working values.
  std::memcpy(setting.data(), d->GetPrivateRecord(), 1208);
  {
    // CDevMode edits the buffer in place, so these changes are part of what is saved. The block
    // ends its life before the buffer is handed on.
    CDevMode r(setting.data());
    r.SetDmOrientation(2);
    r.SetDmCopies(12);
    r.SetDmCollate(1);
    r.Set336(260);
    r.Set334(2);
  }
  std::uint32_t id = 0;
  ASSERT_EQ(d->SaveNamedRecord(u"Lab prints", u"4x6 for the counter", setting.data(), &id, 0), 1);
  // The texts want the record's index, not the id that the save returned, so it is looked up by
  // name.
  const std::uint32_t index = d->FindRecordByName(u"Lab prints");
  ASSERT_NE(index, 0xFFFFFFFFu);
  const auto record = static_cast<std::int32_t>(index);
  ExpectValues(d,
               {{0, u"Lab prints"},
                {1, u"4x6 for the counter"},
                {23, u"Landscape"},
                {30, u"12"},
                {31, u"On"},
                {3, u"Luster"},
                {5, u"Fine"}},
               record);
  // The creation time the save gave the record, read back independently.
  std::uint16_t saved[8] = {};
  // Must succeed before the comparison: zeroed words would not format as a date.
  ASSERT_EQ(d->GetRecordSaveTime(index, saved, sizeof saved), 1);
  const ItemTextContext c = Context(d);
  char16_t when[64] = {};
  ASSERT_EQ(FormatDateTime(&c, saved, when, 64), 1);
  // The time of the save is not known in advance, so the item is compared with the same words
  // formatted directly.
  EXPECT_EQ(Value(d, 2, record), when);
  EXPECT_GE(saved[0], 2024u);
  // The working settings are not the favourite's.
  EXPECT_EQ(Value(d, 23), u"Portrait");
  // Loading a favourite must leave the working record as it was.
  EXPECT_EQ(Value(d, 30), u"1");
  // No such favourite.
  EXPECT_EQ(Value(d, 0, record + 5), u"-");
  // The working settings do have an orientation, so "-" shows that a failed fetch does not fall
  // back to them.
  EXPECT_EQ(Value(d, 23, record + 5), u"-");
}

TEST_F(ItemTextsTest, DateAndTimeByLanguage) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  const ItemTextContext c = Context(data.get());
  // The words are year, month, day of week, day, hour, minute, second and milliseconds. A null
  // text marks a time that must be refused: month 13, day 0 and hour 24.
  const struct {
    std::uint16_t language;
    std::uint16_t time[8];
    const char16_t* text;
  } cases[] = {
      {0x409, {2026, 12, 2, 29, 21, 5, 9, 0}, u"12/29/2026 9:05:09 PM"},
      {0x409, {2027, 1, 5, 1, 0, 0, 0, 0}, u"1/1/2027 12:00:00 AM"},
      {0x409, {2027, 7, 4, 4, 12, 30, 59, 0}, u"7/4/2027 12:30:59 PM"},
      {0x411, {2026, 12, 2, 29, 21, 5, 9, 0}, u"2026/12/29 21:05:09"},
      {0x411, {2027, 1, 5, 1, 0, 0, 0, 0}, u"2027/01/01 0:00:00"},
      {0x409, {2026, 13, 0, 1, 0, 0, 0, 0}, nullptr},
      {0x409, {2026, 1, 0, 0, 0, 0, 0, 0}, nullptr},
      {0x409, {2026, 1, 0, 1, 24, 0, 0, 0}, nullptr},
  };
  for (const auto& t : cases) {
    data->SetDmUiLanguage(t.language);
    // Preset so that a refused time is seen to empty the buffer and not just to answer 0.
    char16_t text[64] = u"stale";
    EXPECT_EQ(FormatDateTime(&c, t.time, text, 64), t.text ? 1 : 0) << t.language;
    EXPECT_EQ(std::u16string(text), t.text ? t.text : u"");
  }
  char16_t small[8] = {};
  data->SetDmUiLanguage(0x409);
  const std::uint16_t time[8] = {2026, 12, 2, 29, 21, 5, 9, 0};
  // The text has 21 characters. A buffer of 8 must give 0, not the first seven of them.
  EXPECT_EQ(FormatDateTime(&c, time, small, 8), 0) << "does not fit";
}

TEST_F(ItemTextsTest, GammaTextsAndTheSettingsApiNames) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  const ItemTextContext c = Context(data.get());
  // 105 and 109 need the padded zero, 110 and 150 lose the trailing one, 111 keeps both digits,
  // and 0 still shows one decimal.
  const struct {
    std::uint32_t value;
    const char16_t* text;
  } gamma[] = {{150, u"1.5"}, {105, u"1.05"}, {100, u"1.0"}, {220, u"2.2"}, {200, u"2.0"}, {109, u"1.09"},
               {110, u"1.1"}, {111, u"1.11"}, {0, u"0.0"}};
  for (const auto& g : gamma) {
    char16_t text[16] = {};
    EXPECT_EQ(FormatGamma(&c, g.value, text, 16), 1) << g.value;
    EXPECT_EQ(std::u16string(text), g.text) << g.value;
  }
  // The settings API's list: a heading's label in angle brackets with an
  // empty value, an item's label with its value, no text for a type
  // outside the table.
  char16_t label[260] = {}, value[260] = u"stale";
  int shown = -1;
  EXPECT_EQ(SettingsListLabel(&c, 1000, label, &shown), 1);
  EXPECT_EQ(std::u16string(label), u"<Main>");
  // The heading's value must replace the preset text with an empty one and still answer 1.
  EXPECT_EQ(SettingsListValue(&c, 1000, -1, value, 260), 1);
  EXPECT_EQ(std::u16string(value), u"");
  EXPECT_EQ(SettingsListLabel(&c, 30, label, &shown), 1);
  EXPECT_EQ(std::u16string(label), u"Copies");
  data->SetDmCopies(3);
  EXPECT_EQ(SettingsListValue(&c, 30, -1, value, 260), 1);
  EXPECT_EQ(std::u16string(value), u"3");
  EXPECT_EQ(SettingsListLabel(&c, 77, label, &shown), 0);
  // Type 77 has neither a row nor a value case, so both names answer 0.
  EXPECT_EQ(SettingsListValue(&c, 77, -1, value, 260), 0);
}

TEST_F(ItemTextsTest, ItemsOutsideTheTable) {
  // Gamma: the default 180 (model flag A 0x40) unless a listed value is
  // asked for; only for selector 0 with colour adjustment 0 or 7.
  auto data = Object("dat 20 u32 = 0x40\nA: 0:s16=1\nkind: 0:u32=1\n"
                     "mode: 0:s16=1 12:u32=1 50:s16=1 52:s16=1 54:s16=1\n"
                     "paper: 0:s16=9 2:s16=1604 16:u32=0xF\n");
  ASSERT_NE(data, nullptr);
  CData* d = data.get();
  // Media 1 and quality 1 select the single mode described above; without a mode there would be no
  // list of gamma values to check against.
  d->Set336(1);
  d->Set334(1);
  d->Set340(0);
  // Request 220 is taken as it is, while 150 falls back to the default and reads "1.8". Adjustment
  // 3 makes the item unavailable, whatever is requested.
  const struct {
    std::uint16_t adjustment, requested;
    const char16_t* text;
  } gamma[] = {{0, 220, u"2.2"}, {0, 150, u"1.8"}, {7, 220, u"2.2"}, {3, 220, u"-"}};
  for (const auto& g : gamma) {
    d->Set344(g.adjustment);
    d->Set350(g.requested);
    EXPECT_EQ(Value(d, 14), g.text) << g.adjustment << " " << g.requested;
  }
  // Output paper and scale only while scaling (bits 2 or 8 at 888).
  const struct {
    // Bit 1 does not count as scaling, so both items stay empty there. Output paper 800 is a user
    // paper that does not exist: its name is missing, yet the percentage is still shown, since the
    // two items are independent.
    std::uint32_t scaling;
    std::uint16_t output, scale;
    const char16_t* paper;
    const char16_t* percent;
  } scaled[] = {{0, 9, 85, u"-", u"-"},          {1, 9, 85, u"-", u"-"},
                {2, 9, 85, u"A4", u"85%"},       {8, 280, 400, u"4x6", u"400%"},
                {8, 800, 100, u"-", u"100%"}};
  for (const auto& c : scaled) {
    d->SetDmScalingFlags(c.scaling);
    d->SetDmOutputPaper(c.output);
    d->SetDmScalePercent(c.scale);
    EXPECT_EQ(Value(d, 33), c.paper) << c.scaling << " " << c.output;
    EXPECT_EQ(Value(d, 34), c.percent) << c.scaling;
  }
  // The stamp mark: off, or on with a stamp the list does not hold.
  d->Set908(0);
  EXPECT_EQ(Value(d, 38), u"Off");
  // The "On" string itself loads here; it is the missing name of stamp 40 that leaves the item
  // without a text.
  d->Set908(1);
  d->Set904(40);
  EXPECT_EQ(Value(d, 38), u"-");
}

TEST_F(ItemTextsTest, MediaTextIds) {
  auto data = Staged();
  ASSERT_NE(data, nullptr);
  const ItemTextContext c = Context(data.get());
  // The paper kinds by their codes; names 1100 + their name codes 1 to 6.
  const std::uint32_t kinds[] = {257, 260, 262, 264, 271, 276};
  // The kinds are listed by rising name code, so entry i must give 1101 + i: 257 gives 1101 and
  // 276 gives 1106.
  for (std::int32_t i = 0; i < 6; ++i) {
    std::int32_t id = 0;
    EXPECT_EQ(GetMediaTextId(&c, kinds[i], &id), 1);
    EXPECT_EQ(id, 1101 + i);
  }
  std::int32_t id = 0;
  // The id starts at 0, so the value checked next was written by the failed call.
  EXPECT_EQ(GetMediaTextId(&c, 7, &id), 0);
  EXPECT_EQ(id, 17032);
}

}  // namespace
