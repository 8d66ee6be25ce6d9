// The ink gauge records: the state commands, the drawing types and shown
// levels, and the ink meter's set-up and level commands.
#include <gtest/gtest.h>

#include <vector>

#include "driver/support/ink_gauge.h"
#include "driver/support/ink_meter.h"

namespace {

using zel::drv::InkGaugeData;
using zel::drv::InkGaugeRecord;

// Slots 1 to 14 are copied, so index i of the vector is slot i + 1. Slot 0 is left out, and no
// comparison made through this helper sees a write to it.
std::vector<std::int32_t> Levels(const InkGaugeRecord& r) {
  return std::vector<std::int32_t>(r.level + 1, r.level + 15);
}

// Levels 10, 20, ... in words 1-14.
InkGaugeData Data(std::int32_t kind) {
  // The braces zero the words past 14, so flags such as word 68 read as 0 unless a test sets them.
  // Words 11 to 14 hold 110 to 140, above the limit of 100.
  InkGaugeData d{};
  d.word[0] = kind;
  for (int i = 1; i <= 14; ++i) d.word[i] = 10 * i;
  return d;
}

// A record in which a command's writes can be told from what was there. InitGauge comes first
// because the record starts unset and InitGauge would clear the levels again. The 99 is no
// multiple of 5, so it can't be taken for a level out of Data() or a reset value, and active goes
// back to 0 so that a later 1 must come from the command.
InkGaugeRecord Fresh(std::int32_t kind, std::int32_t item_slot = 3) {
  InkGaugeRecord r;
  zel::drv::InitGauge(zel::ui::RECT{0, 0, 40, 100}, &r);
  for (int i = 1; i <= 14; ++i) r.level[i] = 99;
  r.kind = kind;
  r.item_slot = item_slot;
  r.active = 0;
  return r;
}

TEST(InkGauge, InitGaugeClearsAndSetsItsDefaults) {
  // Three fields get values other than their defaults first, so the checks below fail if InitGauge
  // leaves old contents standing.
  InkGaugeRecord r;
  r.kind = 7;
  r.level[3] = 40;
  r.dimmed = 1;
  zel::drv::InitGauge(zel::ui::RECT{1, 2, 30, 90}, &r);
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(Levels(r), std::vector<std::int32_t>(14, 0));
  EXPECT_EQ(r.state, 0);
  EXPECT_EQ(r.active, 1);
  EXPECT_EQ(r.client, (zel::ui::RECT{1, 2, 30, 90}));
  EXPECT_EQ(r.label_shown, 1);
  EXPECT_EQ(r.value_a, -1);
  EXPECT_EQ(r.alignment, 0);
  EXPECT_EQ(r.icon_shown, 0);
  EXPECT_EQ(r.icon_variant, 0);
  EXPECT_EQ(r.palette, nullptr);
  EXPECT_EQ(r.background, 0x808000u);
  EXPECT_EQ(r.background_set, 0);
  EXPECT_EQ(r.dimmed, 0);
}

TEST(InkGauge, EachStateCommandSetsWhatItSays) {
  // The address of a local stands in as the module handle. The tests only compare it, so it needs
  // to be unique and non-null, not a loaded module.
  int module_tag = 0;
  const zel::ui::HINSTANCE module = &module_tag;
  const std::vector<std::int32_t> all99(14, 99);
  // Takes the vector by value, so all99 stays intact for the next row. Slots count from 1: {3, 30}
  // changes v[2].
  auto with = [](std::vector<std::int32_t> v, std::initializer_list<std::pair<int, std::int32_t>> slots) {
    for (const auto& [slot, value] : slots) v[static_cast<std::size_t>(slot - 1)] = value;
    return v;
  };
  // The record's kind (4), the data's kind (6) and the item slot (3, from Fresh) differ in most
  // rows, so the slot that changes shows which number chose it. State 10 writes slot 4, by the
  // record's kind; state 9 clears slot 6, by the data's kind; state 14 writes 30 into slot 3, the
  // item slot.
  const struct {
    int state;
    std::int32_t kind;     // of the record before the command
    std::int32_t data_kind;
    // Slots 1 to 14 after the command; a 99 means the command must leave that slot alone.
    std::vector<std::int32_t> levels;
    std::int32_t kind_after;
  } cases[] = {
      {0, 4, 6, with(all99, {{1, 0}}), 6},
      {1, 4, 6, with(all99, {{1, 10}}), 4},
      {2, 4, 6, with(all99, {{1, 5}}), 4},
      {3, 4, 6, with(all99, {{1, 0}}), 4},
      {4, 4, 6, all99, 4},
      {5, 4, 6, with(all99, {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}), 6},
      {6, 4, 6, with(all99, {{2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}}), 4},
      {6, 7, 6, with(all99, {{2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}, {7, 70}}), 7},
      {7, 2, 6, with(all99, {{2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}}), 2},
      {7, 4, 6, with(all99, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}), 4},
      {8, 7, 6, with(all99, {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}), 7},
      {9, 4, 6, with(all99, {{6, 0}}), 6},
      {10, 4, 6, with(all99, {{4, 40}}), 4},
      {11, 4, 6, with(all99, {{4, 40}}), 4},
      {12, 4, 6, with(all99, {{4, 4}}), 4},
      {14, 4, 6, with(all99, {{3, 30}}), 4},
      {15, 4, 6, with(all99, {{3, 30}}), 4},
      {16, 4, 6, with(all99, {{3, 0}}), 4},
      {17, 4, 6, all99, 4},
      {18, 4, 6, with(all99, {{3, 30}}), 4},
      {19, 4, 6, with(all99, {{1, 10}}), 4},
      {20, 4, 6, with(all99, {{2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}}), 4},
      {21, 4, 6, all99, 4},
      {25, 4, 6, all99, 4},
      {27, 4, 6, all99, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    InkGaugeRecord r = Fresh(c.kind);
    InkGaugeData d = Data(c.data_kind);
    // The handle goes in from word 2 on, over a level value of Data(). That is harmless for these
    // three states, which put 0 in the slots they touch, but state 6 expects word 2 to arrive as
    // 20.
    if (c.state == 0 || c.state == 5 || c.state == 9) zel::drv::SetGaugeDataModule(&d, 2, module);
    d.word[68] = 1;
    d.word[69] = 1;
    zel::drv::SetGaugeState(&r, c.state, d);
    EXPECT_EQ(r.state, c.state);
    EXPECT_EQ(r.active, 1);
    EXPECT_EQ(r.kind, c.kind_after);
    EXPECT_EQ(Levels(r), c.levels);
    if (c.state == 0 || c.state == 5 || c.state == 9) {
      EXPECT_EQ(r.module, module);
    }
    // Word 68 is 1 in every row, so state 17 hides the label by itself and not because of the
    // data.
    EXPECT_EQ(r.label_shown, c.state == 17 ? 0 : 1);
    const bool icon = c.state >= 18 && c.state <= 20;
    EXPECT_EQ(r.icon_shown, icon ? 1 : 0);
    EXPECT_EQ(r.icon_variant, icon ? 1 : 0);
    EXPECT_EQ(r.dimmed, c.state == 27 ? 1 : 0);
  }
}

TEST(InkGauge, SplitGaugeLabelAndBackgroundCommands) {
  int module_tag = 0;
  InkGaugeRecord r = Fresh(1);
  InkGaugeData d = Data(5);
  // State 13 reads the handle at word 64, where states 0, 5 and 9 read it at word 2.
  zel::drv::SetGaugeDataModule(&d, 64, &module_tag);
  d.word[66] = 4;
  d.word[67] = 60;
  d.word[68] = 1;
  d.word[69] = 77;
  zel::drv::SetGaugeState(&r, 13, d);
  EXPECT_EQ(r.kind, 5);
  EXPECT_EQ(r.module, &module_tag);
  EXPECT_EQ(r.item_slot, 4);
  EXPECT_EQ(r.split_percent, 60);
  EXPECT_EQ(r.alignment, 1);
  EXPECT_EQ(r.value_a, 77);
  // Slot 4 held 99. The slot cleared is the new item slot from word 66, not slot 3, which the
  // record had before.
  EXPECT_EQ(r.level[4], 0);

  // This step relies on the record left by state 13: state 15 takes word 4 because the item slot
  // is now 4.
  InkGaugeData label{};
  label.word[4] = 35;
  label.word[68] = 0;
  zel::drv::SetGaugeState(&r, 15, label);
  EXPECT_EQ(r.level[4], 35);
  EXPECT_EQ(r.label_shown, 0);

  // For state 26 word 0 is the colour and not a kind. Word 4 is 0 here, so a command that took
  // levels would wipe the 35.
  InkGaugeData colour{};
  colour.word[0] = 0xFFFFFF;
  zel::drv::SetGaugeState(&r, 26, colour);
  EXPECT_EQ(r.background, 0xFFFFFFu);
  EXPECT_EQ(r.background_set, 1);
  EXPECT_EQ(r.level[4], 35) << "no levels taken";
}

TEST(InkGauge, LevelsAreKeptWithinZeroAndHundred) {
  InkGaugeRecord r = Fresh(1);
  InkGaugeData d{};
  d.word[1] = 130;
  zel::drv::SetGaugeState(&r, 1, d);
  EXPECT_EQ(r.level[1], 100);
  d.word[1] = -5;
  zel::drv::SetGaugeState(&r, 1, d);
  EXPECT_EQ(r.level[1], 0);
  // State 1 writes slot 1, while state 14 goes through item_slot; the limit has to hold on both
  // paths, here in the last slot.
  r.item_slot = 14;
  d.word[14] = 255;
  zel::drv::SetGaugeState(&r, 14, d);
  EXPECT_EQ(r.level[14], 100);
}

TEST(InkGauge, SlotsOutsideTheRecordAreNotWritten) {
  // 0 and 15 lie just outside the valid slots 1 to 14. The number serves as kind and as item slot,
  // because states 10 and 12 pick the slot by kind and states 14 and 16 by item slot.
  for (const std::int32_t slot : {0, 15, -1, 1000}) {
    InkGaugeRecord r = Fresh(slot, slot);
    const InkGaugeRecord before = r;
    InkGaugeData d = Data(slot);
    for (const int state : {10, 12, 14, 16}) zel::drv::SetGaugeState(&r, state, d);
    EXPECT_EQ(Levels(r), Levels(before)) << slot;
    EXPECT_EQ(zel::drv::GaugeShownLevel(r), 0);
  }
}

TEST(InkGauge, DrawingTypesAndShownLevels) {
  // The two odd levels show which slots count. For state 7 and kind 4 the shown level is the
  // lowest of slots 2 to 4, min(20, 80, 40) = 20; with slot 5 included it would be 15. Type 0
  // shows slot 1, type 3 the slot of the kind, type 4 the item slot, and type 6 shows 0.
  const struct {
    int state;
    std::int32_t kind;
    int type;
    std::int32_t shown;
  } cases[] = {
      // Levels 10 x slot, except slot 5 = 15 and slot 3 = 80.
      {0, 1, 0, 10},  {3, 1, 0, 10},   {19, 1, 0, 10}, {9, 4, 3, 40},   {12, 6, 3, 60},
      {13, 1, 4, 20}, {16, 1, 4, 20},  {18, 1, 4, 20}, {5, 2, 2, 15},   {20, 3, 2, 60},
      {6, 5, 7, 15},  {8, 8, 7, 15},   {7, 4, 1, 20},  {20, 6, 1, 15},  {6, 14, 1, 15},
      {4, 1, 6, 0},   {17, 1, 6, 0},   {21, 1, 6, 0},  {26, 1, 6, 0},   {27, 1, 6, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(zel::drv::GaugeDrawingType(c.state, c.kind), c.type) << c.kind;
    InkGaugeRecord r = Fresh(c.kind, 2);
    for (int i = 1; i <= 14; ++i) r.level[i] = 10 * i;
    r.level[5] = 15;
    r.level[3] = 80;
    // The state is set directly, since SetGaugeState would overwrite the levels just laid out.
    r.state = c.state;
    EXPECT_EQ(zel::drv::GaugeShownLevel(r), c.shown) << c.kind;
  }
}

TEST(InkMeter, InitGaugeBindsTheGaugeToItsInk) {
  int module_tag = 0;
  CInkMeter meter(&module_tag, 3);
  ASSERT_EQ(meter.GaugeCount(), 3u);
  // Inks 3 and 8 give ink - 1, inks 11 and 17 give ink - 3, and inks 2, 9 and 10 share kind 1.
  // Inks 1 and 18 have no kind and give 0.
  const struct {
    int ink;
    std::int32_t kind;
  } kinds[] = {{2, 1}, {9, 1}, {10, 1}, {3, 2}, {8, 7}, {11, 8}, {17, 14}, {1, 0}, {18, 0}};
  for (const auto& k : kinds) EXPECT_EQ(CInkMeter::GaugeKindOfInk(k.ink), k.kind) << k.ink;

  EXPECT_EQ(meter.InitGauge(zel::ui::RECT{0, 0, 20, 80}, 4, 2), 1);
  const InkGaugeRecord& r = *meter.Gauge(2);
  EXPECT_EQ(r.state, 13);
  EXPECT_EQ(r.kind, 3);
  EXPECT_EQ(r.module, &module_tag);
  EXPECT_EQ(r.item_slot, 3) << "gauge index + 1";
  EXPECT_EQ(r.split_percent, 100);
  EXPECT_EQ(r.alignment, 0);
  EXPECT_EQ(r.value_a, -1);
  EXPECT_EQ(r.client, (zel::ui::RECT{0, 0, 20, 80}));
  EXPECT_EQ(zel::drv::GaugeDrawingType(r.state, r.kind), 4);
  EXPECT_EQ(meter.InitGauge(zel::ui::RECT{}, 4, 3), 0) << "no such gauge";
}

TEST(InkMeter, LevelCommandsFeedTheGaugesSlot) {
  CInkMeter meter(nullptr, 2);
  ASSERT_EQ(meter.InitGauge(zel::ui::RECT{0, 0, 20, 80}, 2, 1), 1);
  const std::uint8_t levels[] = {70, 45, 255};
  ASSERT_EQ(meter.ShowLevels(levels, 3, 1), 1);
  // The reference stays on gauge 1 through all the calls below, including those made for gauge 0.
  const InkGaugeRecord& r = *meter.Gauge(1);
  EXPECT_EQ(r.state, 14);
  // Gauge 1 has item slot 2, so it takes the second byte, 45. The 70 meant for slot 1 isn't
  // stored.
  EXPECT_EQ(r.level[2], 45) << "the gauge's own slot";
  EXPECT_EQ(r.level[1], 0);
  EXPECT_EQ(r.label_shown, 1);
  EXPECT_EQ(zel::drv::GaugeShownLevel(r), 45);

  ASSERT_EQ(meter.ShowLevelsLow(levels, 3, 1), 1);
  EXPECT_EQ(r.state, 15);
  EXPECT_EQ(r.label_shown, 0);
  EXPECT_EQ(r.level[2], 45);

  ASSERT_EQ(meter.InitGauge(zel::ui::RECT{0, 0, 20, 80}, 2, 0), 1);
  const std::uint8_t full[] = {255};
  ASSERT_EQ(meter.ShowLevels(full, 1, 0), 1);
  EXPECT_EQ(meter.Gauge(0)->level[1], 100) << "255 is kept as 100";

  ASSERT_EQ(meter.ShowUnknown(3, 1), 1);
  EXPECT_EQ(r.state, 18);
  // The 45 from the previous command is replaced by 0, so no old level remains behind the icon.
  EXPECT_EQ(r.level[2], 0);
  EXPECT_EQ(r.label_shown, 0);
  EXPECT_EQ(r.icon_shown, 1);
  EXPECT_EQ(r.icon_variant, 0);
  EXPECT_EQ(zel::drv::GaugeDrawingType(r.state, r.kind), 4);
  EXPECT_EQ(meter.ShowLevels(levels, 3, 2), 0) << "no such gauge";
  EXPECT_EQ(meter.ShowUnknown(3, 2), 0);
}

}  // namespace
