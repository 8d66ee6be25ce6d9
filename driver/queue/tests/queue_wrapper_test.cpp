// The settings API's item rules of the queue's build on a bound settings
// wrapper: the colour adjustment lists keep 5 without 4, and the value 1
// of items 11 and 12 is the media-and-quality selection.
#include <gtest/gtest.h>

#include <string>

#include "driver/settingsapi/wrapper/tests/wrapper_fixture.h"

namespace {

using IntList = CDataWrapperForPic::IntList;

// The shipped model with the mode records' colour block offering the
// adjustment and correction methods given.
std::string ModesWith(std::uint16_t adjustment, std::uint16_t correction) {
  std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  std::string out;
  std::size_t at = 0;
  while (at < model.size()) {
    std::size_t end = model.find('\n', at);
    if (end == std::string::npos) end = model.size();
    std::string line = model.substr(at, end - at);
    if (line.rfind("mode:", 0) == 0)
      line += " 78:u16=" + std::to_string(adjustment) + " 84:u16=" + std::to_string(correction);
    out += line + "\n";
    at = end + 1;
  }
  return out;
}

class QueueWrapper : public wraptest::WrapperTest {};

TEST_F(QueueWrapper, FiveStaysWithoutFour) {
  const struct {
    std::uint16_t a, b;
    IntList item11, item12;
  } rows[] = {
      {0x2, 0x11, {1, 4, 5}, {1, 4, 5}},
      {0x0, 0x11, {1, 5}, {1, 5}},
      {0x100, 0x0, {1, 2}, {1, 2}},
  };
  for (const auto& row : rows) {
    Bind(ModesWith(row.a, row.b));
    Put<std::int16_t>(340, 1);
    EXPECT_EQ(List(11), row.item11) << row.a << " " << row.b;
    EXPECT_EQ(List(12), row.item12) << row.a << " " << row.b;
  }
}

TEST_F(QueueWrapper, ValueOneSwitchesToTheMediaAndQualitySelection) {
  for (std::int32_t item : {11, 12}) {
    Bind(ModesWith(0x102, 0x548));
    Put<std::int16_t>(340, 1);
    Settings()->SetDmSelectionMethod(0);
    const std::uint32_t media = Settings()->Get336();
    const std::int16_t colour = Settings()->Get340();
    EXPECT_EQ(wrapper_->SetItem(item, 1, 0, 0), 0) << item;
    EXPECT_EQ(Settings()->GetDmSelectionMethod(), 1u) << item;
    EXPECT_EQ(Settings()->Get336(), media) << item;
    EXPECT_EQ(Settings()->Get340(), colour) << item;
  }
}

// A user paper saved under a name keeps the width asked for: the queue has
// no list of allowed widths to move it to. The answers are the store's.
TEST_F(QueueWrapper, AUserPaperKeepsItsWidthAndTheStoresAnswers) {
  BindStaged();
  // Widths off the client's list of allowed widths (1440, 1800, 2160, 2880).
  const struct {
    std::int32_t width, length;
  } rows[] = {{1234, 1800}, {1441, 2000}, {2999, 4000}};
  int n = 0;
  for (const auto& row : rows) {
    const std::int32_t size[2] = {row.width, row.length};
    const std::u16string name = u"Queue paper " + std::u16string(1, static_cast<char16_t>(u'1' + n++));
    std::int32_t id = -1;
    ASSERT_EQ(wrapper_->AddUserPaperW(Settings(), name.c_str(), size, 0, &id), 0) << row.width;
    EXPECT_GE(id, 768);
    std::uint32_t count = 0;
    ASSERT_TRUE(Settings()->CUcf::GetPaperCount(&count));
    std::int32_t stored[2] = {};
    ASSERT_TRUE(Settings()->CUcf::GetPaperSize(count - 1, stored, sizeof stored));
    EXPECT_EQ(stored[0], row.width);
    EXPECT_EQ(stored[1], row.length);
  }
  const std::int32_t size[2] = {1234, 1800};
  std::int32_t id = -5;
  EXPECT_EQ(wrapper_->AddUserPaperW(Settings(), u"Queue paper 1", size, 0, &id), 18) << "the name is taken";
  EXPECT_EQ(wrapper_->AddUserPaperW(Settings(), u"4x6", size, 0, &id), 18) << "a standard paper's name";
  EXPECT_EQ(wrapper_->AddUserPaperW(Settings(), u"", size, 0, &id), 5);
  EXPECT_EQ(wrapper_->AddUserPaperW(nullptr, u"Mine", size, 0, &id), 8);
  EXPECT_EQ(wrapper_->AddUserPaperA(Settings(), "4x6", size, 0, &id), 18) << "the ANSI form";
  EXPECT_EQ(id, -5);
}

// Print-setting records of media 257 in colour for its two qualities.
constexpr char kSettings257[] =
    "A: 0:s16=1 2:s16=1 6:s16=1 8:u32=257 12:s16=1\n"
    "A: 0:s16=2 2:s16=2 6:s16=2 8:u32=257 12:s16=1\n";

TEST_F(QueueWrapper, QualityByCodeFromTheMediasEntries) {
  BindStaged(kSettings257);
  ASSERT_EQ(Settings()->Get336(), 257u);
  Put<std::int16_t>(340, 1);
  Settings()->SetDmSelectionMethod(1);
  const struct {
    bool bit4, bit8;
  } kept[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const auto& row : kept) {
    for (std::int32_t code : {2, 1}) {
      Settings()->SetBits428(4, row.bit4);
      Settings()->SetBits428(8, row.bit8);
      ASSERT_EQ(wrapper_->SetItem(130, code, 0, 0), 0) << code;
      EXPECT_EQ(Item(10), code) << "the entry of that code is current";
      EXPECT_EQ(Settings()->TestBits428(4) != 0, row.bit4) << code;
      EXPECT_EQ(Settings()->TestBits428(8) != 0, row.bit8) << code;
      EXPECT_EQ(At<std::int16_t>(330), 0) << code;
      EXPECT_EQ(Settings()->GetDmSelectionMethod(), 1u);
    }
  }
  // The value in force applies again; a code no entry has answers 10.
  EXPECT_EQ(wrapper_->SetItem(130, 1, 0, 0), 0);
  EXPECT_EQ(Item(10), 1);
  for (std::int32_t code : {3, 0, -1}) EXPECT_EQ(wrapper_->SetItem(130, code, 0, 0), 10) << code;
  EXPECT_EQ(Item(10), 1) << "a refused code changes nothing";
  // Outside the media-and-quality selection the common quality setter.
  Settings()->SetDmSelectionMethod(0);
  ASSERT_EQ(wrapper_->SetItem(130, 2, 0, 0), 0);
  EXPECT_EQ(Item(10), 2);
}

TEST_F(QueueWrapper, QualityByCodeReadsTheLevelOrTheModesCode) {
  BindStaged(kSettings257);
  Put<std::int16_t>(340, 1);
  Settings()->SetDmSelectionMethod(1);
  ASSERT_EQ(wrapper_->SetItem(130, 2, 0, 0), 0);
  std::int32_t r = -1;
  // Without the driver's own codes: the quality level of the media.
  EXPECT_EQ(Item(130, &r), Item(10));
  EXPECT_EQ(r, 0);
  Item(130, &r, 1);
  EXPECT_EQ(r, 11) << "no default";
  // With them: the current mode record's code for colour modes 0 and 1.
  wrapper_->SetMediaCodes(1);
  EXPECT_EQ(Item(130, &r), 2);
  Put<std::int16_t>(340, 2);
  EXPECT_EQ(Item(130, &r), -1);
  EXPECT_EQ(r, 0);
}

// Under the driver's own codes the media code goes to the media setter
// with the colour mode and the selection mode kept.
TEST_F(QueueWrapper, MediaCodesGoToTheMediaSetter) {
  BindStaged(kSettings257 + std::string("A: 0:s16=3 2:s16=1 6:s16=1 8:u32=260 12:s16=1\n"
                                        "A: 0:s16=4 2:s16=2 6:s16=2 8:u32=260 12:s16=1\n"));
  wrapper_->SetMediaCodes(1);
  for (std::uint16_t selection : {0, 1}) {
    Put<std::int16_t>(340, 1);
    Settings()->SetDmSelectionMethod(selection);
    for (std::uint32_t media : {260u, 257u, 264u}) {
      ASSERT_EQ(wrapper_->SetItem(9, static_cast<std::int32_t>(media), 0, 0), 0) << media;
      EXPECT_EQ(Settings()->Get336(), media);
      EXPECT_EQ(Settings()->GetDmMediaType(), media);
      EXPECT_EQ(Item(9), static_cast<std::int32_t>(media));
      EXPECT_EQ(Settings()->Get340(), 1) << media;
      EXPECT_EQ(Settings()->GetDmSelectionMethod(), selection) << media;
      EXPECT_NE(Item(10), -1) << "a quality of the media in force";
    }
  }
  EXPECT_EQ(wrapper_->SetItem(9, 999, 0, 0), 5) << "not a media of the model";
}

// The model's mode records with their own correction bits in each of the
// three colour modes' sub-records (colour 1 at 84, 0 at 172, 2 at 260).
std::string CorrectionsBySubRecord(std::uint16_t colour1, std::uint16_t colour0, std::uint16_t colour2) {
  std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  std::string out;
  std::size_t at = 0;
  while (at < model.size()) {
    std::size_t end = model.find('\n', at);
    if (end == std::string::npos) end = model.size();
    std::string line = model.substr(at, end - at);
    if (line.rfind("mode:", 0) == 0)
      line += " 78:u16=0 84:u16=" + std::to_string(colour1) + " 172:u16=" + std::to_string(colour0) +
              " 260:u16=" + std::to_string(colour2);
    out += line + "\n";
    at = end + 1;
  }
  return out;
}

// Item 12's values 5, 2, 3, 7 and 6 come from the current mode in all three
// colour modes; item 11 keeps the colour mode's own.
TEST_F(QueueWrapper, Item12GathersTheThreeColourModes) {
  const struct {
    std::uint16_t colour1, colour0, colour2;
    IntList item11, item12;
  } rows[] = {
      {0x0, 0x8, 0x40, {1}, {1, 2, 3}},
      {0x1, 0x0, 0x0, {1, 5}, {1, 5}},
      {0x0, 0x400, 0x100, {1}, {1, 6, 7}},
      {0x40, 0x0, 0x8, {1, 3}, {1, 2, 3}},
      {0x0, 0x0, 0x0, {1}, {1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.colour1 << " " << row.colour0 << " " << row.colour2);
    Bind(CorrectionsBySubRecord(row.colour1, row.colour0, row.colour2));
    Put<std::int16_t>(340, 1);
    EXPECT_EQ(List(12), row.item12);
    EXPECT_EQ(List(11), row.item11);
  }
}

}  // namespace
