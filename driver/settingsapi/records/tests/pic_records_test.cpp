// The four records' ANSI conversions, checked byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/settings/record_bytes.h"
#include "driver/settingsapi/records/pic_records.h"

namespace {

using namespace zel::pic;
using zel::drv::ReadField;
using zel::drv::WriteField;

TEST(PicRecords, SettingsWideToAnsiAndBackKeepsEverySlot) {
  SettingsRecordW wide;
  std::memset(&wide, 0, sizeof wide);
  for (std::size_t i = 0; i < kSettingSlots; ++i) {
    ItemSlotW& s = wide.slots[i];
    s.value = static_cast<std::int32_t>(100 + i);
    s.apply = 1;
    s.keep = static_cast<std::int32_t>(i % 2);
    s.source_attributes = i == 0 ? 0xB : 0;
    s.status = 2;
    s.extra = i == 15 ? 0x1FF : 0;
    s.size_first = static_cast<std::int32_t>(1000 + i);
    s.size_second = static_cast<std::int32_t>(2000 + i);
    std::memset(s.reserved, 0xAA, sizeof s.reserved);
  }
  std::memset(wide.reserved, 0x55, sizeof wide.reserved);
  SettingsRecordA ansi;
  std::memset(&ansi, 0xCC, sizeof ansi);
  SettingsWideToAnsi(wide, &ansi);
  const auto* a = reinterpret_cast<const std::uint8_t*>(&ansi);
  for (std::size_t i = 0; i < kSettingSlots; ++i) {
    EXPECT_EQ(ReadField<std::int32_t>(a, 40 * i), static_cast<std::int32_t>(100 + i));
    EXPECT_EQ(ReadField<std::int32_t>(a, 40 * i + 24), static_cast<std::int32_t>(1000 + i)) << "user size, first";
    EXPECT_EQ(ReadField<std::int32_t>(a, 40 * i + 28), static_cast<std::int32_t>(2000 + i)) << "user size, second";
    for (std::size_t b = 32; b < 40; ++b) EXPECT_EQ(a[40 * i + b], 0xAA) << "the first 40 bytes travel";
  }
  for (std::size_t b = 720; b < sizeof ansi; ++b) ASSERT_EQ(a[b], 0) << "reserved bytes from 720 cleared: " << b;
  // The reserved slot at 1020 lands at 680.
  EXPECT_EQ(ReadField<std::int32_t>(a, 680), 117);

  SettingsRecordW back;
  std::memset(&back, 0xCC, sizeof back);
  SettingsAnsiToWide(ansi, &back);
  const auto* w = reinterpret_cast<const std::uint8_t*>(&back);
  for (std::size_t i = 0; i < kSettingSlots; ++i) {
    EXPECT_EQ(back.slots[i].value, wide.slots[i].value);
    EXPECT_EQ(back.slots[i].apply, 1);
    EXPECT_EQ(back.slots[i].keep, wide.slots[i].keep);
    EXPECT_EQ(back.slots[i].source_attributes, wide.slots[i].source_attributes);
    EXPECT_EQ(back.slots[i].status, 2);
    EXPECT_EQ(back.slots[i].extra, wide.slots[i].extra);
    EXPECT_EQ(back.slots[i].size_first, wide.slots[i].size_first);
    EXPECT_EQ(back.slots[i].size_second, wide.slots[i].size_second);
    for (std::size_t b = 40; b < 60; ++b) EXPECT_EQ(w[60 * i + b], 0) << "slot " << i << " byte " << b;
  }
  for (std::size_t b = 1080; b < sizeof back; ++b) ASSERT_EQ(w[b], 0) << b;
}

TEST(PicRecords, SlotsAndListsByItem) {
  const struct {
    std::int32_t item;
    int slot;
  } slots[] = {{1, 0}, {4, 1}, {5, 2}, {2, 3}, {6, 4}, {7, 5}, {8, 6}, {9, 7}, {10, 8},
               {11, 9}, {3, 10}, {13, 11}, {14, 12}, {15, 13}, {16, 14}, {17, 15}, {12, 16}, {22, -1}, {0, -1}};
  for (const auto& c : slots) EXPECT_EQ(SlotOfItem(c.item), c.slot) << c.item;
  for (std::int32_t item : {3, 6, 7, 15, 22, 23, 27, 90}) EXPECT_EQ(RangeListOf(item), nullptr) << item;
  ASSERT_NE(RangeListOf(2), nullptr);
  EXPECT_EQ(RangeListOf(2)->wide_at, 3216u);
  EXPECT_EQ(RangeListOf(2)->ansi_at, 1876u);
  // Every list's header and room fit before the next list, in both forms.
  for (const RangeList& l : kRangeLists) {
    for (const RangeList& m : kRangeLists) {
      if (m.wide_at <= l.wide_at) continue;
      EXPECT_LE(l.wide_at + 48 * (1 + l.capacity), m.wide_at) << l.item << " / " << m.item;
      EXPECT_LE(l.ansi_at + 28 * (1 + l.capacity), m.ansi_at) << l.item << " / " << m.item;
    }
  }
}

TEST(PicRecords, RangeWideToAnsiCopiesCountedEntriesOnly) {
  std::vector<std::uint8_t> wide(kRangeRecordW, 0), ansi(kRangeRecordA, 0xEE);
  // Item 2: three counted entries of five written.
  WriteField<std::int32_t>(wide.data(), 3216, 1);
  WriteField<std::int32_t>(wide.data(), 3216 + 4, 3);
  WriteField<std::int16_t>(wide.data(), 3216 + 8, 0x77);
  for (int e = 0; e < 5; ++e)
    for (int f = 0; f < 12; ++f) WriteField<std::int32_t>(wide.data(), 3264 + 48 * e + 4 * f, 10 * e + f + 1);
  // Item 17's header with its allowed mask, a count beyond its room.
  WriteField<std::int32_t>(wide.data(), 16288 + 4, 1000);
  WriteField<std::int16_t>(wide.data(), 16288 + 8, 0x1FF);
  for (int e = 0; e < 3; ++e) WriteField<std::int32_t>(wide.data(), 16336 + 48 * e, e + 1);
  for (int k = 0; k < 4; ++k) WriteField<std::int32_t>(wide.data(), 15936 + 4 * k, 40 + k);
  RangeWideToAnsi(wide.data(), ansi.data());
  EXPECT_EQ(ReadField<std::int32_t>(ansi.data(), 1876), 1);
  EXPECT_EQ(ReadField<std::int32_t>(ansi.data(), 1880), 3);
  EXPECT_EQ(ReadField<std::int16_t>(ansi.data(), 1884), 0x77);
  for (int e = 0; e < 3; ++e)
    for (int f = 0; f < 7; ++f)
      EXPECT_EQ(ReadField<std::int32_t>(ansi.data(), 1904 + 28 * e + 4 * f), 10 * e + f + 1)
          << "the first 28 bytes of entry " << e << ", field " << f;
  for (std::size_t b = 1904 + 3 * 28; b < 7504; ++b) ASSERT_EQ(ansi[b], 0) << "past the count: " << b;
  EXPECT_EQ(ReadField<std::int16_t>(ansi.data(), 9508 + 8), 0x1FF);
  for (int e = 0; e < 3; ++e) EXPECT_EQ(ReadField<std::int32_t>(ansi.data(), 9536 + 28 * e), e + 1);
  EXPECT_EQ(ReadField<std::int32_t>(ansi.data(), 9620), 0) << "item 12's header untouched by item 17's count";
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ReadField<std::int32_t>(ansi.data(), 9296 + 4 * k), 40 + k);
  for (std::size_t b = 10096; b < kRangeRecordA; ++b) ASSERT_EQ(ansi[b], 0) << b;
}

TEST(PicRecords, PrinterRecordAnsiForm) {
  PrinterRecordW wide;
  std::memset(&wide, 0, sizeof wide);
  wide.version = 3;
  wide.printer_kind = 2;
  wide.model_number = 2005;
  wide.function_table = 0x1234;
  wide.capability_flags = 2;
  wide.interface_flags = 0xBE;
  std::memset(wide.reserved56, 0x11, sizeof wide.reserved56);
  PrinterRecordA ansi;
  PrinterWideToAnsi(wide, &ansi, 0x5678);
  const auto* a = reinterpret_cast<const std::uint8_t*>(&ansi);
  EXPECT_EQ(ReadField<std::int32_t>(a, 0), 3);
  EXPECT_EQ(ReadField<std::int32_t>(a, 4), 2);
  EXPECT_EQ(ReadField<std::int32_t>(a, 16), 2005);
  EXPECT_EQ(ReadField<std::uint64_t>(a, 32), 0x5678u) << "the ANSI function table";
  EXPECT_EQ(ReadField<std::int32_t>(a, 52), 2);
  EXPECT_EQ(ReadField<std::int32_t>(a, 120), 0xBE);
  for (std::size_t b = 56; b < 120; ++b) EXPECT_EQ(a[b], 0) << b;
  wide.function_table = 0;
  PrinterWideToAnsi(wide, &ansi, 0x5678);
  EXPECT_EQ(ReadField<std::uint64_t>(a, 32), 0u) << "no table: null in both forms";
}

TEST(PicRecords, PrintingInformationWideForm) {
  PrintingInfoA ansi;
  std::memset(&ansi, 0, sizeof ansi);
  ansi.orientation = 2;
  ansi.paper[0] = 1440;
  ansi.margin_second = -3;
  ansi.roll_source = 1;
  std::strcpy(ansi.model_name, "QM-8200");
  std::strcpy(ansi.printer_id, "0x00002008");
  ansi.media_type = 257;
  ansi.extension[1] = 9;
  ansi.item50 = 4;
  ansi.colour_management_7 = 1;
  ansi.roll_cutting = -1;
  std::memset(ansi.reserved, 0x33, sizeof ansi.reserved);
  PrintingInfoW wide;
  ASSERT_EQ(PrintingInfoAnsiToWide(ansi, &wide, nullptr), 0);
  const auto* w = reinterpret_cast<const std::uint8_t*>(&wide);
  EXPECT_EQ(std::memcmp(w, &ansi, 60), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w + 60)), u"QM-8200");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w + 1084)), u"0x00002008");
  EXPECT_EQ(ReadField<std::int32_t>(w, 1596), 257);
  EXPECT_EQ(ReadField<std::int32_t>(w, 1604), 9);
  EXPECT_EQ(ReadField<std::int32_t>(w, 1608), 4);
  EXPECT_EQ(ReadField<std::int32_t>(w, 1616), -1);
  for (std::size_t b = 1620; b < sizeof wide; ++b) ASSERT_EQ(w[b], 0) << b;
  // The settings wrapper's wide name wins, cut to 511 characters.
  const std::u16string long_name(600, u'N');
  ASSERT_EQ(PrintingInfoAnsiToWide(ansi, &wide, long_name.c_str()), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w + 60)).size(), 511u);
}

}  // namespace
