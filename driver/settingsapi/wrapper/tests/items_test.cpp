// Setting items read from hand-set records, their allowed-value lists and
// their writes, on the staged QM-8200 model and on fixture models; every
// write's record is read back field by field by zeldevmode.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "driver/settingsapi/wrapper/tests/wrapper_fixture.h"
#include "testsupport/child.h"
#include "testsupport/devmode_fields.h"
#include "testsupport/temp_root.h"

namespace {

using wraptest::WrapperTest;
using IntList = CDataWrapperForPic::IntList;

// Capability kind 3: the two-sided layout unit (fourth model flag word, 8).
constexpr char kKind3[] = "dat 32 u32 = 0x8\n";

// Works on a printed copy of the record, so a test can check that a write touched the expected
// offsets and nothing else. Offsets in this suite are byte positions in that 1208-byte record.
class WrapperItems : public WrapperTest {
 protected:
  // The record as zeldevmode prints it: each field's text by its offset.
  std::map<int, std::string> Fields() {
    // The same file is rewritten on each call. Maps returned earlier stay valid because they hold
    // their own text, so a test can keep one as its "before" picture.
    const auto file = root_.path() / "record.bin";
    zel::test::WriteFile(file, std::string(Record(), Record() + 1208));
    return zel::test::DevModeFieldsByOffset(file);
  }
  // The fields in which the record differs from before, by offset.
  std::map<int, std::pair<std::string, std::string>> Changes(const std::map<int, std::string>& before) {
    // Maps an offset to its old and new text. A side on which the field is not printed counts as
    // an empty string.
    std::map<int, std::pair<std::string, std::string>> changes;
    const auto now = Fields();
    for (const auto& [at, text] : now) {
      auto it = before.find(at);
      const std::string old = it == before.end() ? "" : it->second;
      if (old != text) changes[at] = {old, text};
    }
    // The loop above walks the present fields and cannot see one that is no longer printed, so
    // those are collected here with an empty new text.
    for (const auto& [at, text] : before)
      if (!now.count(at)) changes[at] = {text, ""};
    return changes;
  }
};

// Each row plants one raw value in the record and reads it back through an item. For example -4 at
// offset 872 must read as 5 through item 16, while 0 there is no known layout and reads as -1.
TEST_F(WrapperItems, ValuesFromHandSetRecords) {
  BindStaged();
  const struct {
    const char* what;
    std::size_t at;
    int bytes;
    std::int32_t stored;
    std::int32_t item, value;
  } cases[] = {
      {"colour mode 0", 340, 2, 0, 8, 2},        {"colour mode 1", 340, 2, 1, 8, 1},
      {"colour mode 2", 340, 2, 2, 8, 4},        {"colour mode 3", 340, 2, 3, 8, -1},
      {"orientation 0", 76, 2, 0, 7, -1},        {"orientation 1", 76, 2, 1, 7, 1},
      {"orientation 2", 76, 2, 2, 7, 2},         {"layout -4", 872, 2, -4, 16, 5},
      {"layout -3", 872, 2, -3, 16, 4},          {"layout -2", 872, 2, -2, 16, 3},
      {"layout -1", 872, 2, -1, 16, 2},          {"layout 1", 872, 2, 1, 16, 1},
      {"layout 0", 872, 2, 0, 16, -1},           {"layout 2", 872, 2, 2, 16, -1},
      {"468 bit 256 set", 468, 4, 256, 18, 1},   {"468 bit 256 clear", 468, 4, 0, 18, 2},
      {"468 bit 64 set", 468, 4, 64, 27, 2},     {"468 bit 64 clear", 468, 4, 0, 27, 1},
      {"borderless off", 472, 4, 0, 13, 1},      {"borderless on", 472, 4, 1, 13, 2},
      {"second option", 472, 4, 3, 13, 3},       {"extension", 472, 4, 5, 13, 4},
      {"both", 472, 4, 7, 13, 5},                {"bidirectional bit 4", 428, 4, 4, 15, 2},
      {"bidirectional clear", 428, 4, 0, 15, 1}, {"copies", 86, 2, 37, 6, 37},
      {"media", 196, 4, 260, 9, 260},            {"paper", 78, 2, 700, 2, 700},
      {"paper with users", 78, 2, 701, 20, 701}, {"source", 88, 2, 701, 1, 701},
      {"feed check bit clear", 884, 4, 0, 5, 1},  {"feed check bit 2", 884, 4, 2, 5, 2},
      {"a sheet-kind source", 884, 4, 0, 4, 1},   {"no roll cut on the model", 476, 2, 3, 14, -1},
  };
  for (const auto& c : cases) {
    // A row must not influence the next one, so the whole record is saved here and copied back at
    // the end of the pass.
    const std::vector<std::uint8_t> saved(Record(), Record() + 1208);
    // The width matters because fields lie side by side: a four-byte write of the copies at 86
    // would also overwrite the source at 88.
    if (c.bytes == 2)
      Put<std::int16_t>(c.at, static_cast<std::int16_t>(c.stored));
    else
      Put<std::int32_t>(c.at, c.stored);
    std::int32_t result = -1;
    EXPECT_EQ(Item(c.item, &result), c.value) << c.what;
    // An unknown stored value is reported as -1 with result 0, so a caller must look at the value
    // as well as the result to notice it.
    EXPECT_EQ(result, 0) << c.what;
    std::copy(saved.begin(), saved.end(), Record());
  }
}

// The last two arguments of GetItem are the default flag and the extra flag. Results seen here are
// 0 for success, 5 for a refused item or flag and 11 for an item without a default.
TEST_F(WrapperItems, FixedAnswersAndTheExtraFlag) {
  BindStaged();
  std::int32_t value = 0, extra = 0;
  for (std::int32_t item : {19, 23, 24, 25, 26}) {
    EXPECT_EQ(wrapper_->GetItem(item, &value, nullptr, 0, 0), 0) << item;
    EXPECT_EQ(value, -1) << item;
    EXPECT_EQ(wrapper_->GetItem(item, &value, nullptr, 1, 0), 0) << "the same with the default flag: " << item;
    EXPECT_EQ(value, -1) << item;
  }
  // These two items insist on the extra flag. Passing a pointer for the extra is not enough; the
  // call is still refused with 5.
  for (std::int32_t item : {17, 22}) {
    EXPECT_EQ(wrapper_->GetItem(item, &value, &extra, 0, 0), 5) << "without the extra flag: " << item;
    EXPECT_EQ(value, -1);
  }
  // The opposite rule holds for these items: asking for an extra they do not have is refused as
  // well, even though the pointer is valid.
  for (std::int32_t item : {1, 2, 6, 8, 16}) EXPECT_EQ(wrapper_->GetItem(item, &value, &extra, 0, 1), 5) << item;
  // Items of the two-sided layout unit: not on the shipped model.
  for (std::int32_t item : {70, 71, 72, 90}) EXPECT_EQ(wrapper_->GetItem(item, &value, nullptr, 0, 0), 5) << item;
  for (std::int32_t item : {0, 3, 21, 28, 49, 51, 200}) EXPECT_EQ(wrapper_->GetItem(item, &value, nullptr, 0, 0), 5) << item;
  // Defaults: copies 1 whatever is stored; items without one 11; item 50 5.
  Put<std::int16_t>(86, 12);
  // The record holds 12 copies at this point, so reading 1 shows that the default flag bypasses
  // the stored value.
  EXPECT_EQ(wrapper_->GetItem(6, &value, nullptr, 1, 0), 0);
  EXPECT_EQ(value, 1);
  for (std::int32_t item : {1, 2, 4, 5, 7, 8, 9, 10, 13, 15, 16, 18, 27}) {
    EXPECT_EQ(wrapper_->GetItem(item, &value, nullptr, 1, 0), 11) << item;
  }
  EXPECT_EQ(wrapper_->GetItem(50, &value, nullptr, 1, 0), 5);
  // Item 22: no value, extra 0.
  extra = 9;
  // Extra was set to 9 beforehand, so the 0 checked below must have been written by this call.
  EXPECT_EQ(wrapper_->GetItem(22, &value, &extra, 0, 1), 0);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(extra, 0);
}

// The extra is the mask of tiles to print: the layout's full mask with the left-out bits removed.
// Layout -1 has four tiles, mask 0xF; with 0x10003 left out, 0xF & ~0x10003 gives 12. Layout -2
// has nine, 0x1FF; leaving out 0xFFFF0100 gives 255. Bits beyond the layout's tiles have no
// effect.
TEST_F(WrapperItems, PosterTilesAndTheirExtra) {
  BindStaged();
  const struct {
    std::int16_t layout;
    std::uint32_t cut, left_out;
    std::int32_t value, extra;
  } cases[] = {
      {1, 0, 0, 1, 0},         {-1, 0, 0, 1, 15},       {-4, 0, 0, 1, 3},        {-3, 0, 0, 1, 0xFFFF},
      {-2, 0, 0, 1, 511},      {-1, 1, 0, 2, 15},       {-1, 10, 0, 3, 15},      {-1, 0, 0x10003, 1, 12},
      {-2, 1, 0xFFFF0100, 2, 255},
  };
  // The value comes from the word at 880 alone: 0 reads as 1, 1 as 2 and 10 as 3, whatever the
  // layout is.
  for (const auto& c : cases) {
    Put<std::int16_t>(872, c.layout);
    Put<std::uint32_t>(880, c.cut);
    Put<std::uint32_t>(876, c.left_out);
    std::int32_t value = 0, extra = 0;
    ASSERT_EQ(wrapper_->GetItem(17, &value, &extra, 0, 1), 0);
    EXPECT_EQ(value, c.value) << c.layout << " " << c.cut;
    EXPECT_EQ(extra, c.extra) << c.layout << " " << c.left_out;
    // With both flags set the call succeeds and the value is 1 even in the rows whose stored cut
    // reads as 2 or 3.
    ASSERT_EQ(wrapper_->GetItem(17, &value, &extra, 1, 1), 0);
    EXPECT_EQ(value, 1) << "the default";
  }
}

TEST_F(WrapperItems, TwoSidedItemsOnAKind3Model) {
  BindStaged(kKind3);
  std::int32_t result = -1;
  EXPECT_EQ(Item(70, &result), 1) << "one-sided";
  EXPECT_EQ(result, 0);
  // Bit 256 of the word at 456 decides item 90: set reads as 2, clear as 1.
  Put<std::uint32_t>(456, 256);
  EXPECT_EQ(Item(90), 2);
  Put<std::uint32_t>(456, 0);
  EXPECT_EQ(Item(90), 1);
  // The returned value is ignored here. What counts is result 10, which differs from the 5 given
  // for an item the model does not know.
  Item(71, &result);
  EXPECT_EQ(result, 10) << "no fold mode while one-sided";
}

TEST_F(WrapperItems, ListsOfTheStagedModel) {
  BindStaged();
  std::int32_t result = -1;
  // This list is a range, lowest and highest, not two separate choices: the copies test below
  // writes 250 and it is accepted.
  EXPECT_EQ(List(6), (IntList{1, 9999}));
  // The second argument of List asks for all values of the model instead of those allowed at
  // present. The helper hands back an empty list when the call is refused, so the result must be
  // read to tell that from a list that is really empty.
  EXPECT_EQ(List(6, 1, &result), IntList{});
  EXPECT_EQ(result, 5) << "copies have no all-values list";
  EXPECT_EQ(List(7), (IntList{1, 2}));
  EXPECT_EQ(List(7, 1), (IntList{1, 2}));
  EXPECT_EQ(List(1, 1), (IntList{700, 701}));
  EXPECT_EQ(List(9, 1), (IntList{257, 260, 262, 264, 271, 276}));
  EXPECT_EQ(List(10), (IntList{1, 2}));
  // These lists are empty, in contrast to item 3 below, whose request is answered with 5.
  for (std::int32_t item : {19, 22, 23, 24, 25, 26}) EXPECT_EQ(List(item), IntList{}) << item;
  List(90, 0, &result);
  EXPECT_EQ(result, 5) << "not a kind-3 model";
  List(3, 0, &result);
  EXPECT_EQ(result, 5);
  // Greyscale: the colour adjustment is {1}.
  Put<std::int16_t>(340, 0);
  // With colour mode 0 at offset 340 both lists shrink to the single value 1. Tests that want the
  // longer lists therefore store 1 there first.
  EXPECT_EQ(List(11), IntList{1});
  EXPECT_EQ(List(12), IntList{1});
}

// Mode records whose colour block (at 56 for colour) offers the adjustment
// (word at 78) and correction (word at 84) methods given.
std::string ModesWith(std::uint16_t adjustment, std::uint16_t correction) {
  // Starts from the shipped model text and changes just the mode lines, so the rest of the model
  // stays as the other tests know it.
  std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  std::string out;
  std::size_t at = 0;
  while (at < model.size()) {
    std::size_t end = model.find('\n', at);
    // A last line without a newline is taken up to the end of the text.
    if (end == std::string::npos) end = model.size();
    std::string line = model.substr(at, end - at);
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test.
    if (line.rfind("mode:", 0) == 0)
      line += " 78:u16=" + std::to_string(adjustment) + " 84:u16=" + std::to_string(correction);
    out += line + "\n";
    at = end + 1;
  }
  return out;
}

// In mask A, 0x2 offers value 4 and 0x100 offers value 2; value 1 is always present in these rows.
// Mask B 0x11 adds 5, but this survives only next to a 4, so {0x2, 0x11} gives {1, 4, 5} and {0x0,
// 0x11} gives {1}. Item 12 can also list 6 and 7, which item 11 leaves out.
TEST_F(WrapperItems, ColourAdjustmentListsFromTheMasks) {
  const struct {
    std::uint16_t a, b;
    IntList item11, item12;
  } cases[] = {
      {0x2, 0x11, {1, 4, 5}, {1, 4, 5}},        // bits 1 and 16 of mask B: one 5
      {0x0, 0x11, {1}, {1}},                    // a 5 without 4 is removed
      {0x102, 0x548, {1, 2, 3, 4}, {1, 2, 3, 4, 6, 7}},
      {0x100, 0x0, {1, 2}, {1, 2}},
  };
  for (const auto& c : cases) {
    Bind(ModesWith(c.a, c.b));
    // Colour has to be stored after the model is bound and before the lists are read, because in
    // mode 0 the masks would not show in them.
    Put<std::int16_t>(340, 1);
    EXPECT_EQ(List(11), c.item11) << c.a << " " << c.b;
    EXPECT_EQ(List(12), c.item12) << c.a << " " << c.b;
  }
}

TEST_F(WrapperItems, CopiesWritesAndTheirLimits) {
  BindStaged();
  const auto before = Fields();
  const struct {
    std::int32_t value, result;
    // The text expected at offset 86 after the write; null marks a value that must be refused.
    const char* stored;
  } cases[] = {{0, 5, nullptr}, {10000, 5, nullptr}, {-1, 5, nullptr}, {1, 0, "1"}, {9999, 0, "9999"}, {250, 0, "250"}};
  for (const auto& c : cases) {
    // Both fields get known values before each write. A refused write must leave 7 copies and mark
    // 0, while an accepted one stores the value and sets the mark at 452 to 5.
    Put<std::int16_t>(452, 0);
    Put<std::int16_t>(86, 7);
    EXPECT_EQ(wrapper_->SetItem(6, c.value, 0, 0), c.result) << c.value;
    const auto fields = Fields();
    EXPECT_EQ(fields.at(86), c.stored ? c.stored : "7") << c.value;
    EXPECT_EQ(fields.at(452), c.stored ? "5" : "0") << "marked only when written: " << c.value;
  }
  (void)before;
}

TEST_F(WrapperItems, SourceKindWithItsCurrentValueOnlyMarks) {
  BindStaged();
  std::int32_t current = Item(4);
  // -1 would mean that the source kind has no definite value, and writing it back would test
  // something else.
  ASSERT_NE(current, -1);
  Put<std::int16_t>(452, 0);
  const auto before = Fields();
  // Setting a value that already holds still counts as a write: the mark goes from 0 to 5, and no
  // other field moves.
  ASSERT_EQ(wrapper_->SetItem(4, current, 0, 0), 0);
  const auto changes = Changes(before);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes.begin()->first, 452);
  EXPECT_EQ(changes.begin()->second.second, "5");
}

TEST_F(WrapperItems, BidirectionalThatCannotChangeChangesNothing) {
  // The source's second flag word 512: bidirectional printing is fixed.
  std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  // The first search finds the line of source 700, the later ones the remaining lines whose id
  // starts with 70. Continuing from at + 1 keeps the loop from matching the line it has just
  // extended.
  for (std::size_t at = model.find("source: 0:s16=700 2:s16=1 8:u32=0x80000"); at != std::string::npos;
       at = model.find("source: 0:s16=70", at + 1)) {
    const std::size_t end = model.find('\n', at);
    model.insert(end, " 12:u32=0x200");
  }
  Bind(model);
  const auto before = Fields();
  // Even 7 and -1, which item 15 never reads as, are answered with 0 here. A caller cannot tell
  // from the result that nothing was written, and the mark at 452 is not touched either.
  for (std::int32_t value : {1, 2, 7, -1}) {
    EXPECT_EQ(wrapper_->SetItem(15, value, 0, 0), 0) << value;
    EXPECT_TRUE(Changes(before).empty()) << value;
  }
}

TEST_F(WrapperItems, PosterTileExtraOutsideTheMaskIsRefusedBeforeAnyWrite) {
  BindStaged();
  // The poster layout must come first, since it decides which tile bits are allowed: layout value
  // 2 is stored as -1 and has the four tiles of mask 0xF.
  ASSERT_EQ(wrapper_->SetItem(16, 2, 0, 0), 0) << "two-by-two poster";
  ASSERT_EQ(Item(16), 2);
  Put<std::int16_t>(452, 0);
  const auto before = Fields();
  // 0x10 is the fifth bit and lies outside 0xF. The refusal must come before any field is stored,
  // or the record would be left half changed.
  EXPECT_EQ(wrapper_->SetItem(17, 1, 0x10, 1), 5) << "tile 5 of a four-tile poster";
  EXPECT_TRUE(Changes(before).empty());
  EXPECT_EQ(wrapper_->SetItem(17, 1, 0, 0), 5) << "without the extra flag";
  // The record stores the tiles left out, not those chosen: 0xF & ~0x3 is 0xC, so 12 is expected
  // at offset 876.
  ASSERT_EQ(wrapper_->SetItem(17, 1, 0x3, 1), 0);
  const auto changes = Changes(before);
  EXPECT_EQ(changes.at(876).second, "12 (0x0000000C)") << "the tiles left out";
  EXPECT_EQ(changes.at(452).second, "5");
}

TEST_F(WrapperItems, ColourManagementTranslations) {
  BindStaged();
  Put<std::int16_t>(340, 1);
  // The value 6 belongs to item 12 alone; item 11 has no meaning for it and refuses it.
  EXPECT_EQ(wrapper_->SetItem(11, 6, 0, 0), 5) << "outside item 11's translation";
  // Item 12 with 6 applies correction mode 8 when the list offers it.
  Bind(ModesWith(0x102, 0x548));
  Put<std::int16_t>(340, 1);
  // The write below depends on this list, so it is checked first. A change in how the masks are
  // read then fails here and not in the write.
  ASSERT_EQ(List(12), (IntList{1, 2, 3, 4, 6, 7}));
  const auto before = Fields();
  // Writing 6 stores two words, 0 at 344 and 8 at 346. Reading item 12 turns the same pair back
  // into 6.
  ASSERT_EQ(wrapper_->SetItem(12, 6, 0, 0), 0);
  EXPECT_EQ(At<std::uint16_t>(344), 0);
  EXPECT_EQ(At<std::uint16_t>(346), 8);
  EXPECT_EQ(Item(12), 6);
  EXPECT_EQ(Fields().at(452), "5");
  (void)before;
}

TEST_F(WrapperItems, LayoutAndOrientationWrites) {
  BindStaged();
  const struct {
    std::int32_t item, value, result;
    std::size_t at;
    std::int16_t stored;
  } cases[] = {
      {7, 2, 0, 76, 2},  {7, 1, 0, 76, 1},  {7, 3, 5, 76, 1},   {16, 1, 0, 872, 1},
      {16, 3, 0, 872, -2}, {16, 9, 5, 872, -2},
  };
  // The record is not restored between rows, so their order matters. A refused row expects what
  // the row before it stored: orientation 3 leaves 1, and layout 9 leaves -2.
  for (const auto& c : cases) {
    EXPECT_EQ(wrapper_->SetItem(c.item, c.value, 0, 0), c.result) << c.item << " " << c.value;
    EXPECT_EQ(At<std::int16_t>(c.at), c.stored) << c.item << " " << c.value;
  }
}

}  // namespace

namespace {

// m and n are the words at 344 and 346. In colour mode 1 a nonzero m decides items 11 and 12: 2
// reads as 4, 4 as 2, and 1 as -1. With m at 0 the word n decides: 3 reads as 2, 6 as 3, and 8 as
// -1 for item 11 but 6 for item 12. In colour modes 0 and 2 all three items read 1.
TEST_F(WrapperItems, ColourAdjustmentAndCorrectionKindFromTheWords) {
  BindStaged();
  const struct {
    std::int16_t colour;
    std::uint16_t m, n;
    std::int32_t item11, item12, item50;
  } cases[] = {
      {1, 2, 0, 4, 4, 1},   {1, 4, 0, 2, 2, 2},    {1, 1, 0, -1, -1, 1},  {1, 4, 3, 2, 2, 2},
      {1, 2, 3, 4, 4, 2},   {1, 0, 3, 2, 2, 2},    {1, 0, 6, 3, 3, 4},    {1, 0, 8, -1, 6, 5},
      {1, 0, 10, -1, 7, 4}, {1, 0, 7, -1, -1, 3},  {0, 2, 3, 1, 1, 1},    {2, 0, 6, 1, 1, 1},
      // n of the standard methods: 5 only when item 12's list holds it
      // (not on the shipped modes), else 1.
      {1, 0, 0, 1, 1, 3},   {1, 0, 4, 1, 1, 3},
  };
  for (const auto& c : cases) {
    Put<std::int16_t>(340, c.colour);
    Put<std::uint16_t>(344, c.m);
    Put<std::uint16_t>(346, c.n);
    EXPECT_EQ(Item(11), c.item11) << c.colour << " " << c.m << " " << c.n;
    EXPECT_EQ(Item(12), c.item12) << c.colour << " " << c.m << " " << c.n;
    EXPECT_EQ(Item(50), c.item50) << c.colour << " " << c.m << " " << c.n;
  }
  // With a 5 in item 12's list, the standard methods read 5.
  Bind(ModesWith(0x2, 0x1));
  // The same words, colour 1 with m and n at 0, read as 1 in the table above. The changed model
  // alone makes the difference.
  Put<std::int16_t>(340, 1);
  Put<std::uint16_t>(344, 0);
  Put<std::uint16_t>(346, 0);
  ASSERT_EQ(List(12), (IntList{1, 4, 5}));
  EXPECT_EQ(Item(12), 5);
  EXPECT_EQ(Item(11), 5);
}

TEST_F(WrapperItems, BorderlessListIsEmptyWithoutAmounts) {
  BindStaged();
  // The shipped rolls offer no borderless amounts.
  EXPECT_EQ(List(13), IntList{});
  EXPECT_EQ(List(13, 1), IntList{});
  std::int32_t result = -1;
  // Reading does not depend on the list: the item answers 1 although no value is on offer. Writing
  // does, so the very value just read is refused below.
  EXPECT_EQ(Item(13, &result), 1) << "the roll sources qualify (0x80000): borderless off";
  EXPECT_EQ(wrapper_->SetItem(13, 1, 0, 0), 5) << "not in the empty list";
}

TEST_F(WrapperItems, QualityLevelsOfTheCurrentMedia) {
  BindStaged();
  const IntList levels = List(10);
  ASSERT_EQ(levels, (IntList{1, 2}));
  const std::int32_t current = Item(10);
  // No definite level is also accepted as a starting point. Writing 2 and then 1 guarantees at
  // least one real change whichever level was current.
  EXPECT_TRUE(current == 1 || current == 2 || current == -1) << current;
  for (std::int32_t level : {2, 1}) {
    ASSERT_EQ(wrapper_->SetItem(10, level, 0, 0), 0) << level;
    EXPECT_EQ(At<std::uint16_t>(320), 1) << "chosen by level";
    EXPECT_EQ(At<std::int16_t>(452), 5);
  }
  EXPECT_EQ(wrapper_->SetItem(10, 3, 0, 0), 5) << "no such level";
}

}  // namespace

namespace {

TEST_F(WrapperItems, TwoSidedWritesOnAKind3Model) {
  BindStaged(kKind3);
  // Items 71 and 90 refuse the extra flag; 70 sets the kind and clears
  // stored value 266.
  EXPECT_EQ(wrapper_->SetItem(71, 1, 0, 1), 5);
  EXPECT_EQ(wrapper_->SetItem(90, 1, 0, 1), 5);
  EXPECT_EQ(wrapper_->SetItem(70, 4, 0, 0), 5);
  // A kind other than one-sided has to be set before item 71 can be read or written, so this write
  // comes before the fold mode ones.
  ASSERT_EQ(wrapper_->SetItem(70, 3, 0, 0), 0);
  EXPECT_EQ(Item(70), 3);
  ASSERT_EQ(wrapper_->SetItem(71, 2, 0, 0), 0);
  EXPECT_EQ(Item(71), 2);
  ASSERT_EQ(wrapper_->SetItem(71, 1, 0, 0), 0);
  EXPECT_EQ(Item(71), 1);
  ASSERT_EQ(wrapper_->SetItem(70, 1, 0, 0), 0);
  EXPECT_EQ(Item(70), 1);
  // The value 2 was accepted while the kind was 3. Now the kind rules it out, and the answer is 10
  // instead of the 5 for a bad value.
  EXPECT_EQ(wrapper_->SetItem(71, 2, 0, 0), 10) << "one-sided: no fold to set";
  EXPECT_EQ(wrapper_->SetItem(90, 3, 0, 0), 5);
  // On the shipped model the same items are unknown.
  BindStaged();
  for (std::int32_t item : {70, 71, 90}) EXPECT_EQ(wrapper_->SetItem(item, 1, 0, 0), 5) << item;
}

TEST_F(WrapperItems, LayoutModesOfBothRecordsMustMatchOnAKind3Model) {
  BindStaged(kKind3);
  ASSERT_EQ(wrapper_->SetItem(70, 3, 0, 0), 0);
  std::uint32_t size = 0;
  std::vector<std::uint8_t> given(1208);
  // The exported copy keeps kind 3 while the wrapper's own record is switched to one-sided below,
  // which gives two records that differ in the layout mode.
  ASSERT_EQ(wrapper_->ExportDevModeW(given.data(), &size, 1), 0);
  EXPECT_EQ(wrapper_->CheckLayoutModeMatch(given.data(), nullptr), 0) << "the same record";
  ASSERT_EQ(wrapper_->SetItem(70, 1, 0, 0), 0);
  EXPECT_EQ(wrapper_->CheckLayoutModeMatch(given.data(), nullptr), 5) << "kind 3 against one-sided";
  // The second argument turns on the name check, and the layout check comes with it. The same
  // bytes are taken without complaint when it is 0.
  EXPECT_EQ(wrapper_->ImportDevModeW(given.data(), 1), 5);
  EXPECT_EQ(Item(70), 1) << "the refused record changed nothing";
  EXPECT_EQ(wrapper_->ImportDevModeW(given.data(), 0), 0) << "without the name check no layout check";
}

}  // namespace

namespace {

TEST_F(WrapperItems, SourcePaperColourAndFeedWritesReadBack) {
  BindStaged();
  ASSERT_EQ(List(1), (IntList{700, 701}));
  ASSERT_EQ(wrapper_->SetItem(1, 701, 0, 0), 0);
  auto fields = Fields();
  EXPECT_EQ(fields.at(88), "701");
  EXPECT_EQ(fields.at(452), "5");
  EXPECT_EQ(Item(1), 701);
  EXPECT_EQ(wrapper_->SetItem(1, 9, 0, 0), 5) << "not a source of the model";
  // 5x7: 1800 x 2520 in 1/360 inch are 1270 x 1778 tenths of a millimetre.
  ASSERT_EQ(wrapper_->SetItem(2, 700, 0, 0), 0);
  // Fields() returns a snapshot, so it has to be read again after each write. A paper write also
  // fills in the size: width at 82, length at 80.
  fields = Fields();
  EXPECT_EQ(fields.at(78), "700");
  EXPECT_EQ(fields.at(82), "1270");
  EXPECT_EQ(fields.at(80), "1778");
  EXPECT_EQ(Item(2), 700);
  EXPECT_EQ(wrapper_->SetItem(2, 12345, 0, 0), 5);
  // Colour modes the current media offers.
  const IntList colours = List(8);
  EXPECT_EQ(colours, (IntList{2, 1, 4})) << "monochrome, colour and advanced black and white modes";
  // Each listed value must be writable and must read back as itself, so the list, the write and
  // the read agree on the translation.
  for (std::int32_t colour : colours) {
    ASSERT_EQ(wrapper_->SetItem(8, colour, 0, 0), 0) << colour;
    EXPECT_EQ(Item(8), colour);
  }
  EXPECT_EQ(wrapper_->SetItem(8, 3, 0, 0), 5);
  // Feed check values the source offers.
  for (std::int32_t value : List(5)) {
    ASSERT_EQ(wrapper_->SetItem(5, value, 0, 0), 0) << value;
    EXPECT_EQ(Item(5), value);
  }
}

}  // namespace

namespace {

// The staged model's print settings name the normal quality of each media
// alone: the high level the list offers is reached through its mode
// record, and stays through the driver's merge.
TEST_F(WrapperItems, EveryListedQualityLevelIsReached) {
  BindStaged();
  for (std::int32_t media : {257, 262}) {
    SCOPED_TRACE(media);
    ASSERT_EQ(wrapper_->SetItem(9, media, 0, 0), 0);
    ASSERT_EQ(List(10), (IntList{1, 2}));
    // Ending on 2 matters: the merge below is then tried with the high level, which the print
    // settings do not name.
    for (std::int32_t level : {2, 1, 2}) {
      ASSERT_EQ(wrapper_->SetItem(10, level, 0, 0), 0) << level;
      EXPECT_EQ(Item(10), level);
    }
    // The mode word is remembered to show that the merge keeps the chosen mode itself and not just
    // a level that reads the same.
    const std::uint16_t mode = At<std::uint16_t>(330);
    ASSERT_EQ(wrapper_->MergeCurrentDevMode(), 0);
    EXPECT_EQ(Item(10), 2) << "the merge keeps the level";
    EXPECT_EQ(At<std::uint16_t>(330), mode);
    EXPECT_EQ(Item(9), media);
  }
}

TEST_F(WrapperItems, DirectSelectFlagChangesTheQualityAndMediaPaths) {
  BindStaged();
  EXPECT_EQ(wrapper_->DirectSelect(), 0) << "clear when built";
  // Cleared before each write, so that a 1 found here afterwards can come only from the write.
  // With the direct flag set, the second write must not put it there.
  Put<std::uint16_t>(320, 0);
  ASSERT_EQ(wrapper_->SetItem(10, 2, 0, 0), 0);
  EXPECT_EQ(At<std::uint16_t>(320), 1) << "chosen by level first";
  wrapper_->SetDirectSelect(1);
  Put<std::uint16_t>(320, 0);
  ASSERT_EQ(wrapper_->SetItem(10, 2, 0, 0), 0);
  EXPECT_NE(At<std::uint16_t>(320), 1) << "the level is resolved by paper, the word left";
  for (std::int32_t media : {260, 276, 257}) {
    ASSERT_EQ(wrapper_->SetItem(9, media, 0, 0), 0) << media;
    EXPECT_EQ(Item(9), media) << "through the paper selection";
  }
}

}  // namespace

namespace {

TEST_F(WrapperItems, MoreListsOfTheStagedModel) {
  BindStaged();
  // The list holds kinds and not sources, so both rolls together give one entry.
  EXPECT_EQ(List(4), IntList{1}) << "two roll sources of the sheet kind";
  EXPECT_EQ(List(16).front(), 1) << "the normal layout first";
  const IntList tiles = List(17);
  EXPECT_NE(std::find(tiles.begin(), tiles.end(), 1), tiles.end());
  EXPECT_TRUE(std::is_sorted(tiles.begin(), tiles.end()));
  EXPECT_EQ(List(18), IntList{}) << "the rolls have no source options";
  EXPECT_EQ(List(21), IntList{}) << "no user settings saved";
  // Item 27 can still be read as 1 or 2 from the record; its list is empty on this model all the
  // same.
  EXPECT_EQ(List(27), IntList{});
  EXPECT_EQ(List(14), IntList{}) << "no roll cut on the model";
  // Asking for all values ignores what the model can do: five are listed although the current list
  // is empty and the item reads -1.
  EXPECT_EQ(List(14, 1), (IntList{1, 2, 3, 4, 5}));
}

TEST_F(WrapperItems, SourceKindsLanguageAndModelIdentity) {
  BindStaged();
  std::int32_t result = -1;
  const std::int32_t kinds = Item(150, &result);
  EXPECT_EQ(result, 0);
  // The item reports the low two bits of the flags.
  EXPECT_EQ(kinds, static_cast<std::int32_t>(Settings()->GetItem150Flags() & 3));
  EXPECT_GT(Item(210, &result), 0) << "a language";
  EXPECT_EQ(result, 0);
  // Key mask 0x3F over the index entry's key bytes 00 01 02 03 04 05: the
  // first four.
  std::uint32_t identity = 7;
  ASSERT_EQ(wrapper_->GetModelIdentity(&identity), 0);
  // The first key byte becomes the lowest byte of the number: 00 01 02 03 gives 0x03020100. The
  // bytes 04 and 05 are covered by the mask but do not fit into 32 bits.
  EXPECT_EQ(identity, 0x03020100u);
}

}  // namespace

namespace {

TEST_F(WrapperItems, StoredTwoSidedInformationDerivedWithoutBit32) {
  BindStaged(kKind3);
  EXPECT_EQ(Item(72), 1) << "derived from the fourth model flag word without bit 32, and stored";
  // 0x28 is bit 32 together with the 8 that turns the two-sided unit on. Bound first, this model
  // makes item 72 read 2, as the next test shows, so the 1 here must come from what the earlier
  // binding stored.
  BindStaged("dat 32 u32 = 0x28\n");
  EXPECT_EQ(Item(72), 1) << "the stored value stands";
}

TEST_F(WrapperItems, StoredTwoSidedInformationAndValidatedValue) {
  BindStaged("dat 32 u32 = 0x28\n");
  EXPECT_EQ(Item(72), 2) << "bit 32: the stored value 1";
  Put<std::int16_t>(340, 1);
  Put<std::uint16_t>(344, 1);
  // Item 110 follows item 12: word 1 at 344 makes item 12 read -1, and item 110 then answers -2.
  // When item 12 reads 3, as at the end, the answer is the settings object's own valid value.
  EXPECT_EQ(Item(110), -2);
  Put<std::uint16_t>(344, 4);
  ASSERT_EQ(Item(12), 2);
  EXPECT_EQ(Item(110), -1) << "item 12 reads 2";
  Put<std::uint16_t>(344, 0);
  Put<std::uint16_t>(346, 6);
  EXPECT_EQ(Item(110), static_cast<std::int32_t>(Settings()->SelectValidValue(0, 0, 0)));
}

}  // namespace
