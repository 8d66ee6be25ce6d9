// The rows of the queue's current-settings list: their order, and the
// values that depend on the colour mode.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "driver/queue/texts/queue_items.h"
#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/ui/texts/item_texts.h"

namespace {

TEST(QueueItems, ThirtyEightRowsInTheListsOrder) {
  const std::int32_t order[] = {0,  1,  2,  1000, 3,  4,  24, 22, 25, 40, 41, 5,  8,    13, 15, 14, 16, 39, 17,
                                26, 27, 42, 11,   10, 12, 1001, 23, 28, 9,  30, 31, 32, 33, 34, 35, 36, 37, 38};
  // The sizes are compared first, and a difference ends the test, because the loop runs to
  // kSettingItemCount and would read past order if the table were longer.
  ASSERT_EQ(kSettingItemCount, std::size(order));
  for (std::size_t i = 0; i < kSettingItemCount; ++i) {
    EXPECT_EQ(kSettingItems[i].item, order[i]) << i;
    // Addresses are compared, not contents: the lookup must return the very row of the table, not
    // a copy of it.
    EXPECT_EQ(FindSettingItem(order[i]), &kSettingItems[i]) << order[i];
  }
  EXPECT_EQ(FindSettingItem(43), nullptr) << "the client's application-block row";
}

class QueueItemValues : public zel::test::BuiltSettingsTest {};

TEST_F(QueueItemValues, ColourModeDecidesItems4And15) {
  auto data = StagedObject();
  ASSERT_NE(data, nullptr);
  const struct {
    std::int16_t colour;
    int shown;
    std::uint32_t id;
  } rows[] = {{0, 1, 17019}, {1, 1, 17018}, {2, 1, 17020}, {3, 0, 17032}, {-1, 0, 17032}};
  // One object serves every row, so each round sets the colour mode anew and starts from a cleared
  // id. Modes 3 and -1 return 0 and still deliver 17032: the result and the id are separate
  // answers.
  for (const auto& row : rows) {
    data->Set340(row.colour);
    std::uint32_t id = 0;
    EXPECT_EQ(zel::drvqueue::QueueItemValueId(*data, *data, 4, &id), row.shown) << row.colour;
    EXPECT_EQ(id, row.id) << row.colour;
  }
  // The correction method only for colour mode 1 with manual adjustment.
  ItemTextContext context{nullptr, data.get()};
  char16_t text[64] = {};
  data->Set344(0);
  data->Set340(0);
  EXPECT_EQ(GetItemValueText(&context, 15, -1, text, 64), 0);
}

TEST_F(QueueItemValues, TwoSidedRowsFollowTheDuplexValue) {
  auto data = StagedObject("dat 24 u32 = 0x400\n");
  ASSERT_NE(data, nullptr);
  const struct {
    std::int32_t duplex;
    std::uint32_t flags, two_sided, booklet;
  } rows[] = {{1, 0, 17022, 17022}, {2, 4, 17024, 17022}, {3, 0, 17065, 17022}, {2, 1, 17065, 17021}};
  for (const auto& row : rows) {
    // The qualified name calls CDevMode's own setter, whatever the derived class declares under
    // that name. With duplex 2, flags 4 give 17024 for item 36 and 17022 for item 37, while flags
    // 1 give 17065 and 17021.
    data->CDevMode::SetDmDuplex(row.duplex);
    data->SetDmDuplexFlags(row.flags);
    std::uint32_t id = 0;
    EXPECT_EQ(zel::drvqueue::QueueItemValueId(*data, *data, 36, &id), 1);
    EXPECT_EQ(id, row.two_sided) << row.duplex << " " << row.flags;
    EXPECT_EQ(zel::drvqueue::QueueItemValueId(*data, *data, 37, &id), 1);
    EXPECT_EQ(id, row.booklet) << row.duplex << " " << row.flags;
  }
  auto plain = StagedObject();
  ASSERT_NE(plain, nullptr);
  std::uint32_t id = 0;
  // The staged model may carry the bit itself, so the answer 0 is expected only where the flag
  // test says it is absent.
  if (!plain->TestModelFlags('B', 0x400)) EXPECT_EQ(zel::drvqueue::QueueItemValueId(*plain, *plain, 36, &id), 0);
}

}  // namespace
