/*
 * Checks how a paper source is chosen for a page from two roll entries. Roll builds an entry, and
 * Case joins rolls and wishes with the expected code, source and rotation; the first test runs
 * each row through ZELSelectPaperSource. The second calls ClassifyRolls directly to see how a tie
 * between equally wide rolls is settled, and the last passes arguments that must be refused.
 */
#include "printhub/products/paper_source.h"

#include <gtest/gtest.h>

namespace {

// The defaults make a usable roll: availability 2 is accepted, while rows with 0 or 1 expect the
// roll to be treated as empty.
PSPaperSourceEntry Roll(std::uint8_t number, std::int32_t width, std::int16_t magazine = 0x200, std::int8_t kind = 1,
                        std::int32_t type = 0, std::uint8_t availability = 2, std::int32_t further = 0) {
  PSPaperSourceEntry e{};
  e.bySource = number;
  e.byAvailability = availability;
  e.magazine.nMagazineID = magazine;
  e.magazine.nPaperKind = kind;
  e.magazine.nPaperType = type;
  e.magazine.nPaperWidth = width;
  e.magazine.nFurther[0] = further;
  return e;
}

// As wishes, source 127, magazine 0 and kind -1 ask for nothing particular, and rotation -1 leaves
// turning free. A 2540 x 2030 page with rotation -1 is turned so that its 2030 side fits the 2030
// roll; with rotation 0 it gives -8107.
struct Case {
  const char* name;
  PSPaperSourceEntry rolls[2];
  SZELSize stated;
  // Used when the stated size is zero, and with a margin: on the 1520 roll 1522 fits, 1523 does
  // not. A stated size takes precedence and has no margin, so 1521 fails even beside a converted
  // 1520.
  SZELSize converted;
  std::int16_t magazine;
  std::int32_t source;
  std::int32_t rotation;
  std::int32_t kind;
  std::int32_t result;
  // 127 means that no source was chosen. An error code does not imply it: -8115 reports a kind
  // mismatch and still selects source 0.
  std::int32_t selected;
  bool rotate;
};

TEST(PaperSourceSelection, WishesRollsAndSizesGiveTheirCodes) {
  const Case cases[] = {
      {"automatic, source 0 fits", {Roll(0, 1520), Roll(1, 2030)}, {1520, 1020}, {}, 0, 127, 0, -1, 0, 0, false},
      {"entries in reverse order", {Roll(1, 2030), Roll(0, 1520)}, {2030, 1020}, {}, 0, 127, 0, -1, 0, 1, false},
      {"turned onto source 1", {Roll(0, 1520), Roll(1, 2030)}, {2540, 2030}, {}, 0, 127, -1, -1, 0, 1, true},
      {"no fit unturned", {Roll(0, 1520), Roll(1, 2030)}, {2540, 2030}, {}, 0, 127, 0, -1, -8107, 127, false},
      {"fixed source needs free rotation", {Roll(0, 1520), Roll(1, 2030)}, {1520, 1020}, {}, 0, 1, 90, -1, -1004,
       127, false},
      {"wished source empty", {Roll(0, 1520, 0x200, 1, 0, 1), Roll(1, 2030)}, {1520, 1020}, {}, 0, 0, -1, -1, -8102,
       127, false},
      {"wished source 1 empty", {Roll(0, 1520), Roll(1, 2030, 0x200, 1, 0, 0)}, {2030, 1020}, {}, 0, 1, -1, -1,
       -8103, 127, false},
      {"no roll usable", {Roll(0, 1520, 0x200, 1, 0, 0), Roll(1, 2030, 0x200, 1, 0, 1)}, {1520, 1020}, {}, 0, 127, 0,
       -1, -8101, 127, false},
      {"kind mismatch on wished source", {Roll(0, 1520, 0x200, 2), Roll(1, 2030)}, {1520, 1020}, {}, 0, 0, -1, 1,
       -8105, 127, false},
      {"mismatch on a wished magazine prints on", {Roll(0, 1520, 0x300, 2), Roll(1, 2030)}, {1520, 1020}, {}, 0x300,
       0, 0, 1, -8115, 0, false},
      {"magazine not on the source", {Roll(0, 1520, 0x300), Roll(1, 2030)}, {1520, 1020}, {}, 0x301, 0, 0, -1, -8113,
       127, false},
      {"misfit and mismatch on source 1", {Roll(0, 1520), Roll(1, 2030, 0x200, 3)}, {1520, 1020}, {}, 0, 1, -1, 1,
       -8112, 127, false},
      {"converted size, 2 wider fits", {Roll(0, 1520), Roll(1, 2030)}, {0, 0}, {1522, 1020}, 0, 127, 0, -1, 0, 0,
       false},
      {"converted size, 3 wider does not", {Roll(0, 1520), Roll(1, 2030)}, {0, 0}, {1523, 1020}, 0, 127, 0, -1,
       -8107, 127, false},
      {"stated size must match exactly", {Roll(0, 1520), Roll(1, 2030)}, {1521, 1020}, {1520, 1020}, 0, 127, 0, -1,
       -8107, 127, false},
      {"a 6-inch page fits no class", {Roll(0, 1520), Roll(1, 2030)}, {0, 0}, {1524, 1016}, 0, 127, 0, -1, -8107,
       127, false},
  };
  for (const Case& c : cases) {
    // Preset to true and -5, so a refusal that leaves the outputs unwritten fails the checks
    // below.
    bool rotate = true;
    std::int32_t selected = -5;
    std::int32_t rc = ZELSelectPaperSource(c.rolls, c.stated, 2, c.magazine, c.source, c.rotation, c.converted, c.kind,
                                           0, &rotate, &selected);
    EXPECT_EQ(rc, c.result) << c.name;
    EXPECT_EQ(selected, c.selected) << c.name;
    EXPECT_EQ(rotate, c.rotate) << c.name;
  }
}

TEST(PaperSourceSelection, TwoEqualRollsAreDecidedByTheValueAfterTheWidth) {
  struct {
    // The lower further value wins: 5 against 3 picks source 1, 3 against 5 picks source 0, and a
    // tie goes to source 0.
    std::int32_t further0, further1, source;
  } const cases[] = {{5, 3, 1}, {3, 5, 0}, {4, 4, 0}};
  for (const auto& c : cases) {
    PSPaperSourceEntry rolls[2] = {Roll(0, 1520, 0x200, 1, 0, 2, c.further0), Roll(1, 1520, 0x200, 1, 0, 2, c.further1)};
    RollChoice choice;
    ASSERT_EQ(ClassifyRolls(rolls, -1, 0, &choice), 0);
    EXPECT_EQ(choice.available, 3);
    EXPECT_EQ(choice.source, c.source) << c.further0 << " " << c.further1;
    EXPECT_FALSE(choice.mismatch);
  }
  EXPECT_EQ(ClassifyRolls(nullptr, -1, 0, nullptr), -1004);
}

TEST(PaperSourceSelection, BadArgumentsAreRefused) {
  // Both entries claim source 0, which is refused; selected is written all the same, going from 0
  // to 127.
  PSPaperSourceEntry rolls[2] = {Roll(0, 1520), Roll(0, 2030)};
  bool rotate = false;
  std::int32_t selected = 0;
  EXPECT_EQ(ZELSelectPaperSource(rolls, {1520, 1020}, 2, 0, 127, 0, {}, -1, 0, &rotate, &selected), -1004);
  EXPECT_EQ(selected, 127);
  // With distinct numbers again, the next two refusals come from the count of 1 and the null rolls
  // alone.
  rolls[1].bySource = 1;
  EXPECT_EQ(ZELSelectPaperSource(rolls, {1520, 1020}, 1, 0, 127, 0, {}, -1, 0, &rotate, &selected), -1004);
  EXPECT_EQ(ZELSelectPaperSource(nullptr, {1520, 1020}, 2, 0, 127, 0, {}, -1, 0, &rotate, &selected), -1004);
}

}  // namespace
