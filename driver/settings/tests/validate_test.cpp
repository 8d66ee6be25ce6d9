// Scripted change sequences on settings objects over builder-made model
// data: the change operations and the rules that follow them, checked by
// the record fields they leave (the record layout names the differences).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/devmode_layout.h"
#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

// Paper sizes in 1/360 inch.
constexpr int kA4W = 2976, kA4H = 4209;
// At 360 units to the inch, Letter is 3060 / 360 = 8.5 by 3960 / 360 = 11 inches. In tenths of a
// millimetre the rounded A4 width is (2976 x 254 + 180) / 360 = 2100.
constexpr int kLetterW = 3060, kLetterH = 3960;

// Mark 1 makes a paper the metric default and mark 2 the inch default. The mask has two bits for
// each source: 0x3 is the first source, 0xC the second, and 0xF both. Papers are later addressed
// by the order of these lines, starting at 0.
std::string Paper(int id, int marks, int mask, int w = kA4W, int h = kA4H, int category = 0, unsigned flags = 0) {
  return "paper: 0:s16=" + std::to_string(id) + " 4:s16=" + std::to_string(marks) + " 6:u16=" +
         std::to_string(category) + " 8:u32=" + std::to_string(w) + " 12:u32=" + std::to_string(h) +
         " 16:u32=" + std::to_string(mask) + " 20:u32=" + std::to_string(flags) + "\n";
}

// The bin is the identifier that SetSource takes, while SetSourceIndex takes the position of the
// line. The two differ throughout: the first source is usually bin 1 at index 0.
std::string Source(int bin, unsigned flags, unsigned flags12 = 0) {
  return "source: 0:s16=" + std::to_string(bin) + " 8:u32=" + std::to_string(flags) + " 12:u32=" +
         std::to_string(flags12) + "\n";
}

// A mode record that the selection (paper kind 5, quality 1) names.
const std::string kMode = "kind: 0:u32=5 4:u32=0xFFFF\nmode: 0:s16=1 12:u32=5 16:u32=0xFFFF\n";

// Each test gets a fresh memory root and installs the driver package once, on its first Object
// call. Settings objects are locals of the tests, so they are destroyed before the records and the
// root held here.
class ValidateTest : public ::testing::Test {
 protected:
  // The ini text counts only while installed_ is false. A test that needs another ini for a later
  // object must reset installed_ first, or the text is silently ignored.
  std::unique_ptr<CData> Object(const std::string& model, const std::string& ini = "") {
    if (!installed_) {
      EXPECT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\n" + ini,
                                                  &package_));
      installed_ = true;
    }
    std::unique_ptr<CData> data = zel::test::BuiltSettingsObject(package_, model, &records_);
    if (data) {
      // Paper kind 5 and quality 1 are the selection that kMode describes. Without them, rules
      // that look up the current mode would run their fallback and change fields the tests don't
      // expect.
      data->Set336(5);
      data->Set334(1);
    }
    return data;
  }

  // The Windows locale value iMeasure is "0" for metric and "1" for US units. Tests set it before
  // building the object. A failed ASSERT leaves only this helper, so the calling test would go on
  // with the old measure.
  void Measure(const char16_t* value) {
    const std::u16string key = u"Control Panel\\International";
    ASSERT_EQ(zel::RegCreateKey(zel::RegHive::CurrentUser, key), zel::RegResult::Ok);
    ASSERT_EQ(zel::RegSetValue(zel::RegHive::CurrentUser, key, u"iMeasure", zel::RegValue::String(value)),
              zel::RegResult::Ok);
  }

  // This takes a copy of the first 1208 bytes, not a view, so it stays as it was while the object
  // changes. Changes then compares that copy with the live record and returns the names of the
  // fields that differ.
  static std::vector<std::uint8_t> Snapshot(const CData& data) {
    return std::vector<std::uint8_t>(data.CDevMode::GetRecord(), data.CDevMode::GetRecord() + 1208);
  }
  static std::vector<std::string> Changes(const std::vector<std::uint8_t>& before, const CData& data) {
    return DevModeDifferences(before.data(), data.CDevMode::GetRecord());
  }
  // This sets the size of the output page directly, width first. Tests use it to choose a portrait
  // page (1000 by 2000) or a landscape page (2000 by 1000) without going through paper selection.
  static void Geometry(CData& data, std::int32_t w, std::int32_t h) {
    const std::int32_t size[2] = {w, h};
    data.SetGeometry808(size);
  }

  // The root must stay the first member. Members are built in order and destroyed in reverse, so
  // the package and the records come and go while the root exists.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  bool installed_ = false;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> records_;
};

TEST_F(ValidateTest, LayoutChanges) {
  auto data = Object(Source(1, 0x100000) + Paper(9, 0, 0xF) + kMode);
  ASSERT_NE(data, nullptr);
  data->SetDmLayout(2);
  data->SetDmLayoutOrder(2);
  auto before = Snapshot(*data);
  data->SetLayout(2);
  EXPECT_TRUE(Changes(before, *data).empty()) << "the current value runs no rule";

  // Poster layouts switch duplex off.
  data->SetDmLayout(1);
  // Duplex, collate and the word at 876 are given values that the poster rule has to undo. The
  // recompute that follows settles the geometry before the snapshot, so the difference list shows
  // only what the layout change does.
  data->CDevMode::SetDmDuplex(2);
  data->SetDmCollate(1);
  data->Set876(7);
  data->RecomputeGeometry();
  const auto poster_before = Snapshot(*data);
  data->SetLayout(-2);
  // Besides the rules' fields, the rebuild places the page for the poster.
  EXPECT_EQ(Changes(poster_before, *data),
            (std::vector<std::string>{"dmDuplex", "dmCollate", "792", "796", "Geometry800", "848", "852", "dmLayout",
                                      "876", "dmBindingMargin"}));
  EXPECT_EQ(data->GetDmLayout(), -2);
  EXPECT_EQ(data->GetDmDuplex(), 1);
  EXPECT_EQ(data->GetDmCollate(), 0);
  EXPECT_EQ(data->Get876(), 0u);

  // Layout 1 resets page order 2 only when it comes from layout 2.
  const struct {
    std::int16_t old_layout;
    std::uint16_t order, want;
  } rows[] = {{2, 2, 0}, {3, 2, 2}, {2, 1, 1}, {2, 0x12, 0}};
  // The rows show that both conditions are needed: order 2 survives when coming from layout 3, and
  // order 1 survives when coming from layout 2. 0x12 also counts as order 2 and is cleared as a
  // whole. The word at 880 is reset in every row, whatever happens to the order.
  for (const auto& row : rows) {
    data->SetDmLayout(row.old_layout);
    data->SetDmLayoutOrder(row.order);
    data->Set880(0x55);
    data->SetLayout(1);
    EXPECT_EQ(data->GetDmLayoutOrder(), row.want) << row.old_layout << " " << row.order;
    EXPECT_EQ(data->Get880(), 0u);
  }
}

TEST_F(ValidateTest, LayoutRestrictionOfSourcesAndPaperCategories) {
  struct Row {
    const char* name;
    std::string model;
    bool restricted;
  };
  const Row rows[] = {
      {"free", Source(1, 0) + Paper(9, 0, 0xF), false},
      {"source flag 0x1000", Source(1, 0x1000) + Paper(9, 0, 0xF), true},
      {"document paper category 2", Source(1, 0) + Paper(9, 0, 0xF, kA4W, kA4H, 2), true},
      {"output paper category 3", Source(1, 0) + Paper(9, 0, 0xF) + Paper(10, 0, 0xF, kA4W, kA4H, 3), true},
  };
  for (const auto& row : rows) {
    auto data = Object(row.model + kMode);
    ASSERT_NE(data, nullptr);
    data->SetDmPaperSize(9);
    // The first letter of the row name selects the output paper: a name that starts with 'o' gets
    // paper 10, the others 9. Renaming a row can therefore change what it tests.
    data->SetDmOutputPaper(row.name[0] == 'o' ? 10 : 9);
    data->SetDmLayout(1);
    // Bit 64 is set beforehand to show the second effect of a restriction. A restricted object
    // refuses layout 2, stays at 1 and loses the bit, while a free one takes the layout and keeps
    // it.
    data->Set456(64);
    data->SetLayout(2);
    EXPECT_EQ(data->GetDmLayout(), row.restricted ? 1 : 2) << row.name;
    EXPECT_EQ(data->TestBits456(64), row.restricted ? 0 : 1) << row.name;
    EXPECT_EQ(data->IsLayoutRestricted(), row.restricted ? 1 : 0) << row.name;
  }
}

TEST_F(ValidateTest, OrientationChanges) {
  auto data = Object(Source(1, 0) + Paper(9, 0, 0xF) + kMode);
  ASSERT_NE(data, nullptr);
  data->SetDmOrientation(1);
  data->SetDmLayout(2);
  data->SetDmLayoutOrder(0);
  Geometry(*data, 2000, 1000);  // wider than tall: not upright in portrait
  const auto before = Snapshot(*data);
  // An invalid orientation is dropped, but the rules after it still run. The 2000 by 1000 page
  // isn't upright in portrait, so page order 0 becomes 2 and is the only field that changes.
  data->SetOrientation(3);
  EXPECT_EQ(data->GetDmOrientation(), 1) << "3 is no orientation";
  EXPECT_EQ(data->GetDmLayoutOrder(), 2) << "the rules ran";
  EXPECT_EQ(Changes(before, *data), std::vector<std::string>{"dmLayoutOrder"});
  data->SetOrientation(2);
  EXPECT_EQ(data->GetDmOrientation(), 2);
  EXPECT_EQ(data->GetDmLayoutOrder(), 0) << "upright in landscape";
}

// Source flag 0x100000 lets the source print duplex. Switching duplex on also sets collate and
// flag 128; switching it off clears both again and puts the binding margin back to its minimum.
TEST_F(ValidateTest, DuplexOffOnAndTheBindingMargin) {
  auto data = Object(Source(1, 0x100000) + Paper(9, 0, 0xF) + Paper(11, 0, 0xF, 3000, 3000) + kMode);
  ASSERT_NE(data, nullptr);
  data->SetDmOutputPaper(9);
  Geometry(*data, 1000, 2000);
  data->SetDmOrientation(1);
  data->SetDmLayout(1);
  data->SetDuplex(2);
  EXPECT_EQ(data->GetDmDuplex(), 2);
  EXPECT_EQ(data->GetDmCollate(), 1);
  EXPECT_EQ(data->TestBitsDmDuplexFlags(128), 1);

  // Flag 0x10 selects tenths of a millimetre, and without it margins are in hundredths of an inch.
  // The two minimums are the same length: (30 x 100 + 127) / 254 = 12.
  for (const auto& [unit, minimum] : {std::pair{0x10u, 30}, std::pair{0u, 12}}) {
    data->CDevMode::SetDmDuplex(2);
    data->SetDmDuplexFlags(unit | 0x200);
    data->SetDmCollate(1);
    data->SetDmBindingMargin(100);
    data->SetDuplex(1);
    EXPECT_EQ(data->GetDmDuplex(), 1);
    EXPECT_EQ(data->GetDmCollate(), 0);
    EXPECT_EQ(data->GetDmBindingMargin(), minimum) << unit;
    EXPECT_EQ(data->TestBitsDmDuplexFlags(0x200 | 0x80), 0);
  }

  // Paper 11 is 3000 by 3000. With equal sides there is no long or short edge to turn on, and the
  // request for duplex leaves dmDuplex at 1.
  data->SetDmOutputPaper(11);
  data->SetDuplex(2);
  EXPECT_EQ(data->GetDmDuplex(), 1) << "a square output paper";

  const struct {
    std::uint32_t unit;
    std::uint16_t margin, want;
  } rows[] = {{0x10, 500, 300}, {0x10, 10, 30}, {0x10, 100, 100}, {0, 200, 118}, {0, 5, 12}};
  // A margin is clamped to the range of the current unit: 30 to 300 tenths of a millimetre or 12
  // to 118 hundredths of an inch. So 500 becomes 300, 200 in inch units becomes 118, and 100 in
  // millimetre units stays.
  for (const auto& row : rows) {
    data->SetDmDuplexFlags(row.unit);
    data->SetBindingMargin(row.margin);
    EXPECT_EQ(data->GetDmBindingMargin(), row.want) << row.unit << " " << row.margin;
  }
}

TEST_F(ValidateTest, DuplexDirectionAndBindingEdge) {
  auto data = Object(Source(1, 0x100000) + Paper(9, 0, 0xF) + kMode);
  ASSERT_NE(data, nullptr);
  // Direction from the binding edge, the orientation, layout 2 and a
  // portrait-shaped output page.
  const struct {
    int edge;
    std::int32_t orientation;
    std::int16_t layout;
    bool portrait;
    std::int32_t duplex;
  } directions[] = {{0, 1, 1, true, 2}, {1, 2, 1, true, 3}, {0, 1, 2, true, 3}, {2, 1, 1, true, 3},
                    {2, 1, 2, true, 2}, {2, 2, 1, true, 2}, {1, 2, 2, false, 3}, {0, 1, 1, false, 3}};
  // The rows follow a parity. Edges 0 and 1 start from direction 2, and each of edge 2, landscape
  // orientation, layout 2 and a landscape page swaps 2 and 3. Edge 2 with layout 2 swaps twice and
  // gives 2; edge 0 on a landscape page swaps once and gives 3.
  for (const auto& row : directions) {
    // Each edge call rewrites the direction, so dmDuplex is put back to 2 for every row. Otherwise
    // a row could pass on the result of the row before.
    data->CDevMode::SetDmDuplex(2);
    data->SetDmOrientation(row.orientation);
    data->SetDmLayout(row.layout);
    Geometry(*data, row.portrait ? 1000 : 2000, row.portrait ? 2000 : 1000);
    if (row.edge == 0) data->SetBindingEdge0();
    if (row.edge == 1) data->SetBindingEdge1();
    if (row.edge == 2) data->SetBindingEdge2();
    EXPECT_EQ(data->GetDmDuplex(), row.duplex)
        << row.edge << " " << row.orientation << " " << row.layout << " " << row.portrait;
  }

  // The binding edge by dmDuplex and orientation: a request for the
  // current value runs the edge rule.
  const struct {
    std::int32_t duplex, orientation;
    bool portrait, binding;
    std::uint16_t edge, want;
  } edges[] = {
      {2, 1, true, true, 2, 0},    // rule A: portrait page and binding edge 2
      {2, 1, false, false, 0, 2},  // rule A: neither
      {2, 1, true, false, 1, 1},   // rule A: other cases stay
      {3, 1, true, false, 0, 2},   // rule B: portrait page without binding edge 2
      {3, 1, false, true, 2, 0},   // rule B: binding edge 2 on a landscape page
      {2, 2, true, false, 0, 2},   // landscape turns dmDuplex 2 to rule B
      {3, 2, true, true, 2, 0},    // and dmDuplex 3 to rule A
  };
  for (const auto& row : edges) {
    data->SetDmLayout(1);
    data->SetDmOrientation(row.orientation);
    data->CDevMode::SetDmDuplex(row.duplex);
    // Bit 1 of the duplex flags marks binding as active. The edge rule needs it together with edge
    // 2, so the row with edge 1 and no binding on a portrait page falls under neither case and
    // stays.
    data->SetDmDuplexFlags(row.binding ? 1 : 0);
    data->SetDmBindingEdge(row.edge);
    Geometry(*data, row.portrait ? 1000 : 2000, row.portrait ? 2000 : 1000);
    data->SetDuplex(row.duplex);
    EXPECT_EQ(data->GetDmBindingEdge(), row.want)
        << row.duplex << " " << row.orientation << " " << row.portrait << " " << row.binding;
  }
}

TEST_F(ValidateTest, ItemKinds) {
  const struct {
    std::uint32_t flag_b;
    std::uint16_t method, index, want;
  } gammas[] = {{0, 0, 1, 180},      {0x8000, 7, 1, 180}, {0x8000, 7, 4, 240}, {0x8000, 6, 4, 99},
                {0, 0, 3, 0},        {0x8000, 7, 5, 99},  {0, 7, 0, 150},     {0x8000, 7, 0, 160}};
  // There are two gamma lists. The longer one applies only when the model word at dat 24 has
  // 0x8000 and the method is 7: index 0 gives 160 and 4 gives 240. Otherwise index 0 gives 150 and
  // 3 gives 0. An index past the end leaves the 99 set before the call.
  for (const auto& row : gammas) {
    auto data = Object("dat 24 u32 = " + std::to_string(row.flag_b) + "\n" + Source(1, 0) + kMode);
    ASSERT_NE(data, nullptr);
    data->Set344(row.method);
    data->Set350(99);
    data->SetItem(13, row.index);
    EXPECT_EQ(data->Get350(), row.want) << row.flag_b << " " << row.method << " " << row.index;
  }

  auto data = Object(Source(1, 0) + kMode);
  ASSERT_NE(data, nullptr);
  const struct {
    std::uint16_t value;
    std::uint32_t want;
  } options[] = {{5, 1}, {0, 1 | 512}, {1, 1 | 1024}, {2, 1 | 2048}};
  // The bits 512, 1024 and 2048 exclude each other. All three start set, so each row shows that
  // the others are cleared, and value 5 clears them without setting a new one. Bit 1 belongs to
  // another option and must survive.
  for (const auto& row : options) {
    data->Set428(1 | 512 | 1024 | 2048);
    data->SetItem(20, row.value);
    EXPECT_EQ(data->Get428(), row.want) << row.value;
  }
  // Item kind 11 takes only 0 to 2. The 9 stored before each call shows that 3 and 7 are ignored
  // and not clamped.
  for (std::uint16_t v : {0, 1, 2, 3, 7}) {
    data->Set364(9);
    data->SetItem(11, v);
    EXPECT_EQ(data->Get364(), v <= 2 ? v : 9u) << v;
  }
  data->SetItem(18, 1);
  EXPECT_EQ(data->TestBits428(8), 1);
  data->SetItem(18, 2);
  EXPECT_EQ(data->TestBits428(8), 0);
  // Item kind 12 stores the sub-mode. The selection method must stay 0 afterwards because paper
  // kind 5 with quality 1 does name a mode record.
  data->SetItem(12, 6);
  EXPECT_EQ(data->Get346(), 6u);
  EXPECT_EQ(data->GetDmSelectionMethod(), 0u) << "the selection names a mode record: no fallback";
}

TEST_F(ValidateTest, ModeBlockAndModeFallback) {
  // Flag 256 at dat 72 protects byte 417 of the record. The one print-setting record carries 0x11
  // at byte 89, so the last check would notice if the fallback wrote over the protected byte.
  auto data = Object("dat 72 u32 = 256\n" + Source(1, 0) + kMode + "A: 0:s16=3 6:s16=1 8:u32=5 12:s16=1 89:u8=0x11\n");
  ASSERT_NE(data, nullptr);
  std::uint8_t block[128] = {};
  block[6] = 1;   // quality 1
  block[8] = 5;   // paper kind 5
  block[12] = 0;  // colour mode 0
  block[89] = 0x22;
  block[88] = 0x33;
  std::uint8_t* record = data->CDevMode::GetRecord();
  record[417] = 0x5A;
  data->SetDmColor(2);
  // Bytes 88 and 89 of the block go to bytes 416 and 417 of the record. Only the first arrives
  // here: 416 becomes 0x33, while 417 keeps 0x5A. Colour mode 0 also turns dmColor from 2 to 1.
  data->ApplyModeBlock(block);
  EXPECT_EQ(record[417], 0x5A) << "kept by flag 256";
  EXPECT_EQ(record[416], 0x33);
  EXPECT_EQ(data->GetDmColor(), 1);
  EXPECT_EQ(data->GetDmMediaType(), 5u);
  EXPECT_EQ(data->GetDmSelectionMethod(), 0u);

  // A selection that names no mode record falls back to method 1 with
  // print-setting record 0.
  block[8] = 6;
  block[12] = 1;
  // No mode record covers paper kind 6. The object switches to selection method 1 and takes its
  // values from the print-setting record, which is why the paper kind reads 5 and not the 6 that
  // was asked for.
  data->ApplyModeBlock(block);
  EXPECT_EQ(data->GetDmSelectionMethod(), 1u);
  EXPECT_EQ(data->Get328(), 3);
  EXPECT_EQ(data->Get336(), 5u);
  EXPECT_EQ(record[417], 0x5A);
}

TEST_F(ValidateTest, SourceChangeTakesTheLocaleDefaultPaper) {
  // Source 0 (bin 1) lists only paper 9; source 1 (bin 2) Letter (mark 2)
  // and A4 (mark 1).
  const std::string model = Source(1, 0) + Source(2, 0) + Paper(9, 0, 0x3) + Paper(1, 2, 0xC, kLetterW, kLetterH) +
                            Paper(5, 1, 0xC) + kMode;
  // Paper 9 isn't offered by the second source, so the change has to choose a new paper. US units
  // lead to Letter, the paper at index 1, and metric units to A4, the paper at index 2.
  for (const auto& [measure, paper, index] : {std::tuple{u"1", 1, 1}, std::tuple{u"0", 5, 2}}) {
    Measure(measure);
    auto data = Object(model);
    ASSERT_NE(data, nullptr);
    data->SetDmDefaultSource(1);
    data->SetDmPaperSize(9);
    data->SetSource(2);
    EXPECT_EQ(data->GetDmSourceIndex(), 1);
    EXPECT_EQ(data->GetDmPaperSize(), paper) << paper;
    EXPECT_EQ(data->GetDmPaperIndex(), index) << paper;
    EXPECT_EQ(data->GetDmOutputPaper(), paper) << "the output paper follows";
  }
}

TEST_F(ValidateTest, UnknownBinTakesTheDefaultSource) {
  auto data = Object(Source(1, 0) + Source(2, 0) + Paper(9, 0, 0xF) +
                     "kind: 0:u32=5 4:u32=0xFFFF 40:s16=1\nmode: 0:s16=1 12:u32=5 16:u32=0xFFFF\n");
  ASSERT_NE(data, nullptr);
  data->SetDmPaperSize(9);
  // No source has bin 77. The paper kind names source index 1 as its default in the word at 40, so
  // the object ends at bin 2.
  data->SetSource(77);
  EXPECT_EQ(data->GetDmDefaultSource(), 2) << "the paper kind's default source";
  EXPECT_EQ(data->GetDmSourceIndex(), 1);
  // Only two sources exist, so index 7 takes the same default as an unknown bin. Index 0
  // afterwards shows that a valid index is followed, together with its bin.
  data->SetSourceIndex(7);
  EXPECT_EQ(data->GetDmSourceIndex(), 1) << "beyond the records: the default source";
  EXPECT_EQ(data->GetDmDefaultSource(), 2);
  data->SetSourceIndex(0);
  EXPECT_EQ(data->GetDmDefaultSource(), 1);
}

TEST_F(ValidateTest, UserSizeLimitsExceptForBins4And259) {
  Measure(u"0");
  // Every source takes user sizes of 100 to 200 mm.
  const std::string limits = " 24:u32=1000 28:u32=1000 32:u32=2000 36:u32=2000\n";
  const std::string model = "source: 0:s16=1" + limits + "source: 0:s16=3" + limits + "source: 0:s16=4" + limits +
                            "source: 0:s16=259" + limits + Paper(256, 0, 0xFF) + Paper(5, 1, 0xFF) + kMode;
  // The user size of 500 by 500 mm is over the 200 mm limit of every source. Bin 3 therefore
  // replaces it with the metric default, 2100 by 2970 tenths, while bins 4 and 259 skip the check
  // and keep 5000.
  for (const auto& [bin, checked] : {std::pair{3, true}, std::pair{4, false}, std::pair{259, false}}) {
    auto data = Object(model);
    ASSERT_NE(data, nullptr);
    // The object starts at bin 1, so each row is a real change of source and not a request for the
    // current one.
    data->SetDmDefaultSource(1);
    data->SetDmPaperSize(256);
    data->SetDmPaperIndex(0);
    data->SetDmUserPaperUnit(1);
    data->SetDmUserPaperSize(5000, 5000);
    data->SetSource(static_cast<std::int16_t>(bin));
    std::int32_t w = 0, h = 0;
    data->GetDmUserPaperSize(&w, &h);
    EXPECT_EQ(w, checked ? (kA4W * 254 + 180) / 360 : 5000) << bin;
    EXPECT_EQ(h, checked ? (kA4H * 254 + 180) / 360 : 5000) << bin;
  }
}

TEST_F(ValidateTest, CollateAndRotationDefaultsOfTheSource) {
  const struct {
    unsigned nibbles;
    int keep;
    std::int32_t collate;
    std::uint32_t page_flags;
    std::int32_t want_collate;
    std::uint32_t want_flags;
  } rows[] = {
      {0x01, 1, 0, 0, 1, 0},      {0x01, 0, 0, 0, 0, 0},      {0x02, 1, 1, 0, 0, 0},
      {0x02, 0, 1, 0, 1, 0},      {0x03, 0, 0, 0, 1, 0},      {0x04, 0, 1, 0, 0, 0},
      {0x10, 1, 0, 0, 0, 128},    {0x10, 0, 0, 0, 0, 0},      {0x20, 1, 0, 128, 0, 0},
      {0x30, 0, 0, 0, 0, 128},    {0x40, 0, 0, 128, 0, 0},    {0x00, 1, 1, 128, 1, 128},
  };
  // The low nibble rules collate and the high nibble rules flag 128. Values 1 and 2 mean on and
  // off but act only when the argument is 1; 3 and 4 mean on and off even when it is 0. With 0x01
  // collate goes on for argument 1 and stays off for 0. Nibble 0 changes nothing.
  for (const auto& row : rows) {
    auto data = Object(Source(1, row.nibbles) + Paper(9, 0, 0xF) + kMode);
    ASSERT_NE(data, nullptr);
    data->SetDmCollate(row.collate);
    data->Set456(row.page_flags);
    data->ApplySourceConsequences(row.keep);
    EXPECT_EQ(data->GetDmCollate(), row.want_collate) << row.nibbles << " " << row.keep;
    EXPECT_EQ(data->Get456() & 128, row.want_flags) << row.nibbles << " " << row.keep;
  }
}

TEST_F(ValidateTest, PaperDimensions) {
  // Paper 12 is 4000 mm long, or 40000 tenths of a millimetre. The DEVMODE length is a signed
  // 16-bit field that ends at 32767, so the value can't be stored.
  auto data = Object(Source(1, 0) + Paper(9, 0, 0xF) + Paper(12, 0, 0xF, kA4W, 4000 * 3600 / 254) + kMode);
  ASSERT_NE(data, nullptr);
  data->SetPaperSize(9);
  EXPECT_EQ(data->GetDmPaperIndex(), 0);
  EXPECT_EQ(data->GetDmPaperWidth(), 2100);
  EXPECT_EQ(data->GetDmPaperLength(), 2970);
  EXPECT_EQ(data->GetDmFields() & 0xC, 0xCu);
  EXPECT_EQ(data->GetDmOutputPaper(), 9u);
  data->SetPaperSize(12);
  EXPECT_EQ(data->GetDmPaperIndex(), 1);
  // The width of 2100 would fit, but both sizes are dropped together and both field bits are
  // cleared. A reader of the record then never sees a width without its length.
  EXPECT_EQ(data->GetDmPaperWidth(), 0) << "4000 mm is beyond the field";
  EXPECT_EQ(data->GetDmPaperLength(), 0);
  EXPECT_EQ(data->GetDmFields() & 0xC, 0u);
  data->SetPaperIndex(0);
  EXPECT_EQ(data->GetDmPaperSize(), 9);
  EXPECT_EQ(data->GetDmPaperLength(), 2970);
  const std::uint16_t unit = data->GetDmUserPaperUnit();
  // An index past the papers must lead back to a valid paper and must not disturb the unit of the
  // user size, which is why the unit was saved first.
  data->SetPaperIndex(40);
  EXPECT_EQ(data->GetDmPaperIndex(), 0) << "an index that names no paper: the source's first paper";
  EXPECT_EQ(data->GetDmPaperSize(), 9);
  EXPECT_EQ(data->GetDmUserPaperUnit(), unit);
}

TEST_F(ValidateTest, LocaleDefaultUserSize) {
  const std::string model = Source(1, 0) + Paper(1, 2, 0xF, kLetterW, kLetterH) + Paper(5, 1, 0xF) + kMode;
  // Letter becomes 2159 by 2794 tenths of a millimetre, then (215900 + 127) / 254 = 850 by 1100
  // hundredths of an inch. The expected values repeat these two roundings in the same order.
  const int letter_w = (kLetterW * 254 + 180) / 360, letter_h = (kLetterH * 254 + 180) / 360;
  struct Row {
    const char16_t* measure;
    std::string ini;
    std::int32_t w, h;
    std::uint16_t unit;
    std::int16_t paper;
  };
  // The ini sizes are in 1/360 inch, so 3600 is 10 inches: 2540 tenths of a millimetre or 1000
  // hundredths of an inch. Each ini entry replaces only its own side, and the other side still
  // comes from the locale's default paper.
  const Row rows[] = {
      {u"0", "", 2100, 2970, 1, 5},
      {u"1", "", (letter_w * 100 + 127) / 254, (letter_h * 100 + 127) / 254, 2, 1},
      {u"0", "[ZELPaperInfo]\nUserDefineDefaultWidth=3600\n", (3600 * 254 + 180) / 360, 2970, 1, 5},
      {u"1", "[ZELPaperInfo]\nUserDefineDefaultHeight=3600\n", (letter_w * 100 + 127) / 254,
       (3600 * 100 + 180) / 360, 2, 1},
  };
  for (const auto& row : rows) {
    // Resetting the flag makes Object install the package again with the ini text of this row.
    // Without it, the rows after the first would run with the first row's empty text.
    installed_ = false;
    Measure(row.measure);
    auto data = Object(model, row.ini);
    ASSERT_NE(data, nullptr);
    data->ApplyLocaleDefaultUserSize();
    std::int32_t w = 0, h = 0;
    data->GetDmUserPaperSize(&w, &h);
    EXPECT_EQ(w, row.w) << row.ini;
    EXPECT_EQ(h, row.h) << row.ini;
    EXPECT_EQ(data->GetDmUserPaperUnit(), row.unit);
    EXPECT_EQ(data->GetDmPaperSize(), row.paper);
    EXPECT_EQ(data->GetDmOutputPaper(), static_cast<std::uint16_t>(row.paper));
  }
}

TEST_F(ValidateTest, UserPaperSetsTheUnitWord) {
  auto data = Object("count_d = 10\ncount_e = 4\n" + Source(1, 0) + Paper(256, 0, 0xF) + Paper(9, 0, 0xF) + kMode);
  ASSERT_NE(data, nullptr);
  std::vector<std::uint8_t> paper(192, 0);
  const std::int16_t unit = 1;
  const std::int32_t size[2] = {1500, 1800};
  // The buffer holds the unit at byte 4, width and height at byte 8 and the name at byte 64. The
  // ten bytes copied for the name are its four UTF-16 characters and the terminator.
  std::memcpy(&paper[4], &unit, 2);
  std::memcpy(&paper[8], size, 8);
  std::memcpy(&paper[64], u"Mine", 10);
  ASSERT_EQ(data->SaveUserPaper(paper.data(), 0, 0, 0), 1);
  const std::uint32_t sources = 0xF;
  // The saved paper also needs a source mask before it can be selected. 0xF allows it in the same
  // way as the model papers above.
  ASSERT_EQ(data->CUcf::SetPaperSources(0, &sources), 1);
  data->SetDmUserPaperUnit(2);
  // The user size is 10 by 20 inches in hundredths. Selecting the saved paper sets the unit to
  // tenths of a millimetre, and the stored size has to be converted with it: 1000 x 2.54 = 2540
  // and 2000 x 2.54 = 5080.
  data->SetDmUserPaperSize(1000, 2000);
  // Index 2 follows the two papers of the model, so it is the first saved user paper. It gets the
  // paper number 768.
  data->SetPaperIndex(2);
  EXPECT_EQ(data->GetDmPaperSize(), 768);
  EXPECT_EQ(data->GetDmPaperWidth(), 1500);
  EXPECT_EQ(data->GetDmPaperLength(), 1800);
  EXPECT_EQ(data->GetDmUserPaperUnit(), 1u);
  std::int32_t w = 0, h = 0;
  data->GetDmUserPaperSize(&w, &h);
  EXPECT_EQ(w, 2540) << "converted with the unit";
  EXPECT_EQ(h, 5080);
}

TEST_F(ValidateTest, MergeChecks) {
  struct Row {
    const char* name;
    std::string kind;
    std::int32_t bin, duplex;
    std::uint32_t duplex_flags;
    int want;
    std::uint16_t want760;
  };
  const Row rows[] = {
      {"allowed", "8:u32=0", 1, 1, 0, 1, 2},
      {"512 with duplex kind 2", "8:u32=512", 1, 2, 4, 0, 2},
      {"512 without duplex", "8:u32=512", 1, 1, 0, 1, 2},
      {"8192 with bin 2", "8:u32=8192", 2, 1, 0, 0, 2},
      {"2048 lowers 760", "8:u32=2048", 1, 1, 0, 1, 1},
  };
  // The flags of the paper kind either refuse the source or only lower a setting. 512 refuses when
  // the duplex flags hold the kind bit 4, 8192 refuses bin 2, and 2048 still allows the source but
  // lowers the word at 760 from 2 to 1.
  for (const auto& row : rows) {
    auto data = Object(Source(1, 0) + Source(2, 0) + "kind: 0:u32=5 4:u32=0xF " + row.kind + "\n" +
                       "mode: 0:s16=1 12:u32=5 16:u32=0xFFFF\n" + Paper(9, 0, 0xF));
    ASSERT_NE(data, nullptr);
    data->CDevMode::SetDmDuplex(row.duplex);
    data->SetDmDuplexFlags(row.duplex_flags);
    data->Set760(2);
    EXPECT_EQ(data->CheckSourceForBin(row.bin), row.want) << row.name;
    EXPECT_EQ(data->Get760(), row.want760) << row.name;
  }
  auto narrow = Object(Source(1, 0) + Source(2, 0) + "kind: 0:u32=5 4:u32=0x1\nmode: 0:s16=1 12:u32=5\n");
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(narrow->CheckSourceForBin(2), 0) << "the paper kind does not allow the source";

  auto data = Object(Source(1, 0) + Paper(9, 0, 0xF, kA4W, kA4H, 0, 64 | 32) + Paper(8, 0, 0xF, kA4W, kA4H, 0, 16) +
                     kMode);
  ASSERT_NE(data, nullptr);
  data->Set416(1);
  data->Set760(2);
  // The two flags of paper 9 act on separate words: together they clear the word at 416 and lower
  // the one at 760 from 2 to 1. Both words are set first so that each change shows.
  data->CheckPaperForId(9);
  EXPECT_EQ(data->Get416(), 0u);
  EXPECT_EQ(data->Get760(), 1u);
  EXPECT_EQ(data->CheckCurrentPaper(1), 1);
  // Paper 8 at index 1 carries flag 16, which makes the check return 0. Going back to index 0
  // shows that the refusal belongs to the paper and leaves nothing behind.
  data->SetDmPaperIndex(1);
  EXPECT_EQ(data->CheckCurrentPaper(0), 0) << "paper flag 16";
  data->SetDmPaperIndex(0);
  data->Set760(2);
  EXPECT_EQ(data->CheckCurrentPaper(0), 1);
  EXPECT_EQ(data->Get760(), 1u);
}

TEST_F(ValidateTest, ScalingModes) {
  Measure(u"0");
  auto data = Object(Source(1, 0x400000) + Paper(9, 0, 0xF) + Paper(5, 1, 0xF) + kMode);
  ASSERT_NE(data, nullptr);
  data->SetDmPaperSize(9);
  data->SetDmOutputPaper(0);
  data->SetDmLayout(-1);
  // The choice of output paper depends on the scaling flags before the call. With bit 1 clear, the
  // document paper 9 is taken; with bit 1 and a fit bit, the output paper stays; with bit 1 alone,
  // the locale default 5 is taken.
  data->SetScalingMode(2);
  EXPECT_EQ(data->GetDmScalingFlags(), 1u | 2u | 4u);
  EXPECT_EQ(data->GetDmOutputPaper(), 9u) << "without bit 1 before: the document paper";
  EXPECT_EQ(data->GetDmLayout(), 1) << "poster off for a source with 0x400000";
  data->SetDmOutputPaper(5);
  data->SetScalingMode(8);
  EXPECT_EQ(data->GetDmScalingFlags(), 1u | 8u);
  EXPECT_EQ(data->GetDmOutputPaper(), 5u) << "bit 1 and a fit before: kept";
  data->SetDmScalingFlags(1);
  data->SetDmOutputPaper(9);
  data->SetScalingMode(2);
  EXPECT_EQ(data->GetDmOutputPaper(), 5u) << "bit 1 alone before: the locale default";
  data->SetDmScalePercent(150);
  // The negative mode switches scaling off. It clears the flags, sets the percentage from 150 back
  // to 100 and returns the output paper to the document paper, so nothing of the fit is left.
  data->SetScalingMode(-2);
  EXPECT_EQ(data->GetDmScalingFlags(), 0u);
  EXPECT_EQ(data->GetDmScalePercent(), 100u);
  EXPECT_EQ(data->GetDmOutputPaper(), 9u);
}

TEST_F(ValidateTest, LocaleDefaultOutputPaper) {
  const std::string model = Source(1, 0) + Source(2, 0) + Paper(9, 0, 0xF) + Paper(1, 2, 0x3, kLetterW, kLetterH) +
                            Paper(5, 1, 0x3) + kMode;
  // The two marked papers belong only to the first source. For source index 1 there is no default
  // to take, so the output paper keeps the 7 set before the call.
  for (const auto& [measure, source, want] :
       {std::tuple{u"1", 0, 1}, std::tuple{u"0", 0, 5}, std::tuple{u"0", 1, 7}}) {
    Measure(measure);
    auto data = Object(model);
    ASSERT_NE(data, nullptr);
    data->SetDmSourceIndex(static_cast<std::int16_t>(source));
    data->SetDmOutputPaper(7);
    data->ApplyLocaleDefaultOutputPaper();
    EXPECT_EQ(data->GetDmOutputPaper(), static_cast<std::uint16_t>(want)) << source << " " << want;
  }
}

TEST_F(ValidateTest, RestrictionTwo) {
  struct Row {
    const char* name;
    std::string model;
    std::uint32_t duplex_flags;
    int want;
  };
  const std::string papers = Paper(9, 0, 0xF);
  // The rows also fix the order of the checks. The duplex kind and the bin flag give 0 although
  // the model has 0x800000, and 0x800000 gives 1 although the source has 0x20000. The paper's byte
  // at 46 votes only when the paper has flag 0x400.
  const Row rows[] = {
      {"duplex kind 2 with flag D 0x4000", "dat 32 u32 = 0x4000\ndat 20 u32 = 0x800000\n" + Source(1, 0x100000) + papers, 4, 0},
      {"bin flag 0x100", "dat 20 u32 = 0x800000\n" + Source(1, 0, 0x100) + papers, 0, 0},
      {"flag A 0x800000", "dat 20 u32 = 0x800000\n" + Source(1, 0x20000) + papers, 0, 1},
      {"source flag 0x20000", Source(1, 0x20000) + papers, 0, 0},
      {"class-AB bin of a roll model", "dat 28 u32 = 0x200\n" + Source(1, 0x400000) + papers, 0, 1},
      {"paper vote 1", Source(1, 0) + "paper: 0:s16=9 16:u32=0xF 20:u32=0x400 46:u8=1\n", 0, 1},
      {"paper vote 2", Source(1, 0) + "paper: 0:s16=9 16:u32=0xF 20:u32=0x400 46:u8=2\n", 0, 0},
      {"no vote", Source(1, 0) + "paper: 0:s16=9 16:u32=0xF 46:u8=2\n", 0, -1},
  };
  for (const auto& row : rows) {
    // Each row runs with the bit clear and with the bit set. This proves that a rule writes the
    // bit either way, and that a want of -1 means it is left as it was.
    for (int start : {0, 1}) {
      auto data = Object(row.model + kMode);
      ASSERT_NE(data, nullptr);
      data->SetDmDefaultSource(1);
      data->SetDmOutputPaper(9);
      data->CDevMode::SetDmDuplex(row.duplex_flags ? 2 : 1);
      data->SetDmDuplexFlags(row.duplex_flags);
      data->Set884(start ? 2 : 0);
      data->RefreshRestriction2();
      EXPECT_EQ(data->TestBits884(2), row.want < 0 ? start : row.want) << row.name << " " << start;
    }
  }
}

TEST_F(ValidateTest, DuplexKindCheck) {
  struct Row {
    const char* name;
    std::string model;
    std::uint32_t flags;
    int keep;
    std::int32_t duplex;
    std::uint32_t want_flags;
  };
  const Row rows[] = {
      {"kind 1 kept", "dat 20 u32 = 0x400\n" + Source(1, 0x100000), 0, 1, 2, 0x80},
      {"kind 1 dropped without keep", "dat 20 u32 = 0x400\n" + Source(1, 0x100000), 0, 0, 1, 0},
      {"kind 1 the model lacks", Source(1, 0x100000), 0, 1, 1, 0},
      {"source without 0x100000", "dat 20 u32 = 0x400\n" + Source(1, 0), 0, 1, 1, 0},
      {"kind 3 the model lacks", "dat 20 u32 = 0x400\n" + Source(1, 0x100000), 0x20, 1, 1, 0},
      {"kind 2 without the stored duplex information falls to kind 1",
       "dat 20 u32 = 0x400\ndat 32 u32 = 4\n" + Source(1, 0x100000), 4, 1, 2, 0x80},
  };
  // The duplex flags hold the kind: 4 for kind 2, 0x20 for kind 3, neither for kind 1. A kind that
  // can't be used switches duplex off, except that kind 2 can fall back to kind 1: flag 4 goes,
  // while dmDuplex 2 and flag 0x80 stay.
  for (const auto& row : rows) {
    auto data = Object(row.model + Paper(9, 0, 0xF) + kMode);
    ASSERT_NE(data, nullptr);
    data->SetDmOutputPaper(9);
    data->CDevMode::SetDmDuplex(2);
    data->SetDmDuplexFlags(row.flags | 0x80);
    data->CheckDuplexKind(row.keep);
    EXPECT_EQ(data->GetDmDuplex(), row.duplex) << row.name;
    // Bit 0x10 is only the unit of the binding margin and says nothing about the kind, so it is
    // masked out of the comparison.
    EXPECT_EQ(data->GetDmDuplexFlags() & ~0x10u, row.want_flags) << row.name;
  }
}

TEST_F(ValidateTest, BindingDefaultsAndReset) {
  auto data = Object("dat 28 u32 = 0x80\n" + Source(1, 0x100000) + Paper(9, 0, 0xF) + kMode);
  ASSERT_NE(data, nullptr);
  data->SetDmOutputPaper(9);
  Geometry(*data, 1000, 2000);
  data->SetDmOrientation(1);
  data->CDevMode::SetDmDuplex(2);
  data->SetDmLayout(2);
  data->Set456(0x100);
  // The object starts with layout 2 and bit 0x100 in the word at 456, both of which have to give
  // way to binding. Afterwards the layout is 1 and the page isn't rotated.
  data->BindingDefault();
  EXPECT_EQ(data->IsBindingActive(), 1);
  EXPECT_EQ(data->GetDmLayout(), 1);
  EXPECT_EQ(data->IsRotate180(), 0);
  EXPECT_EQ(data->GetDmCollate(), 1) << "the duplex rules ran";
  data->SetDmBindingEdge(7);
  data->BindingReset();
  EXPECT_EQ(data->IsBindingActive(), 0);
  EXPECT_EQ(data->GetDmBindingEdge(), 0u);

  // Flag 4 is a duplex kind and flag 1 marks binding. The reset has to switch duplex off, remove
  // the kind bit and clear collate; bit 0x80 of the word at 456 goes as well because the model has
  // 0x80 at dat 28.
  data->SetDmDuplexFlags(4 | 1);
  data->Set456(0x80);
  data->ResetDuplexAndCollate();
  EXPECT_EQ(data->GetDmDuplex(), 1);
  EXPECT_EQ(data->TestBitsDmDuplexFlags(4), 0);
  EXPECT_EQ(data->GetDmCollate(), 0);
  EXPECT_EQ(data->TestBits456(0x80), 0) << "model flag C 0x80";

  data->SetDuplexKindCode(2);
  EXPECT_EQ(data->GetDuplexKindCode(), 2);
  data->SetDuplexKindCode(0);
  EXPECT_EQ(data->GetDuplexKindCode(), 0);
  // The argument is in the unit being left, not in the one being chosen. 100 hundredths of an inch
  // become 254 tenths of a millimetre, and the next call turns them back into 100.
  data->SetMillimetreUnit(100);  // 1 inch
  EXPECT_EQ(data->GetDmBindingMargin(), 254);
  data->SetInchUnit(254);
  EXPECT_EQ(data->GetDmBindingMargin(), 100);
}

TEST_F(ValidateTest, PaperFromAnotherObject) {
  // The masks split the two bits of the first source: papers 9 and 5 have 0x1 and paper 4 has 0x2.
  // Paper 4 therefore belongs to the source but isn't found under the first bit.
  const std::string model = Source(1, 0) + Source(2, 0) + Paper(9, 0, 0x1) + Paper(4, 0, 0x2) + Paper(5, 1, 0x1) + kMode;
  Measure(u"0");
  auto other = Object(model);
  auto data = Object(model);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(data, nullptr);
  other->SetDmPaperSize(9);
  data->SetDmOutputPaper(77);
  // The first call finds paper 9 and leaves the output paper at 77. The second can't use paper 4
  // and takes the metric default 5. Before the third, the other object's output paper is also 4,
  // and the scaling flags change from 8 to 1 | 2 | 4.
  data->AdoptPaperFrom(*other);
  EXPECT_EQ(data->GetDmOutputPaper(), 77u) << "the source allows it";
  other->SetDmPaperSize(4);
  data->SetDmScalingFlags(8);
  data->AdoptPaperFrom(*other);
  EXPECT_EQ(data->GetDmOutputPaper(), 5u) << "the source's default paper (metric mark)";
  other->SetDmOutputPaper(4);
  data->SetDmScalingFlags(8);
  data->AdoptPaperFrom(*other);
  EXPECT_EQ(data->GetDmScalingFlags(), 1u | 2u | 4u) << "found for the other bit";
}

TEST_F(ValidateTest, SourceFlagsSwitchTheRollAndFeedBits) {
  struct Row {
    const char* name;
    std::string header;
    int bin;
    unsigned flags;
    std::uint32_t before468, before472, before456;
    // Each mask selects the bits that a row checks in one of the three words. A mask of 0 with a
    // want of 0 passes for any result, so such a column says nothing about its word.
    std::uint32_t mask468, want468, mask472, want472, mask456, want456;
  };
  const Row rows[] = {
      {"roll options", "", 1, 0x1, 0, 0, 0, 1, 1, 0, 0, 0, 0},
      {"no roll options clear them", "", 1, 0, 0x1 | 0x20 | 0x40 | 0x100, 0xB, 0, 0x161, 0, 0xB, 0, 0, 0},
      {"flag 0x40000", "", 1, 0x40000, 0, 0, 0, 8, 8, 0, 0, 0, 0},
      {"bin 268", "", 268, 0, 0, 0, 0, 8, 8, 0, 0, 0, 0},
      {"flag 0x40000 of the previous source is dropped", "", 1, 0, 8, 0, 0, 8, 0, 0, 0, 0, 0},
      {"flag 0x80000", "", 1, 0x80000, 0, 0, 0, 128, 128, 0, 0, 0, 0},
      {"flag 0x400000", "", 1, 0x400000, 0, 0, 0, 0, 0, 0, 0, 4, 4},
      {"roll model: 0x4000 sets bit 256", "dat 28 u32 = 0x200\n", 1, 0x4000, 0, 0, 0, 256, 256, 0, 0, 0, 0},
      {"roll model: with 0x80000 it is cleared", "dat 28 u32 = 0x200\n", 1, 0x84000, 256, 0, 0, 256, 0, 0, 0, 0, 0},
      {"cutter off clears feed bits 1 and 2", "dat 28 u32 = 0x10\n", 1, 0x1, 0, 0x3, 0, 0, 0, 0x3, 0, 0, 0},
  };
  for (const auto& row : rows) {
    auto data = Object(row.header + Source(row.bin, row.flags) + Paper(9, 0, 0xF) + kMode);
    ASSERT_NE(data, nullptr);
    data->SetDmPaperSize(9);
    data->SetDmOutputPaper(9);
    // Old bits are written before the source is set, because several rows test removal: what the
    // previous source left, such as 8 for flag 0x40000, must not survive when the new source lacks
    // the flag.
    data->Set468(row.before468);
    data->Set472(row.before472);
    data->Set456(row.before456);
    data->SetSource(static_cast<std::int16_t>(row.bin));
    EXPECT_EQ(data->GetDmSourceIndex(), 0) << row.name;
    EXPECT_EQ(data->Get468() & row.mask468, row.want468) << row.name;
    EXPECT_EQ(data->Get472() & row.mask472, row.want472) << row.name;
    EXPECT_EQ(data->Get456() & row.mask456, row.want456) << row.name;
  }
}

TEST_F(ValidateTest, BindingMarginRangeFromThePaperMargins) {
  struct Row {
    std::string header;
    std::int32_t left, top, right;
    std::uint16_t edge;
    std::int32_t orientation;
    std::uint32_t flags;  // duplex flags: 0x10 millimetre unit, 4 a duplex kind bit
    std::uint16_t minimum, maximum;
  };
  const Row rows[] = {
      {"", 35, 0, 0, 0, 1, 0x10, 30, 300},    // 25 tenths: the fixed range
      {"", 35, 0, 0, 0, 1, 0, 12, 118},
      {"", 496, 0, 0, 0, 1, 0x10, 350, 350},  // 350 tenths: the margin itself
      {"", 496, 0, 0, 0, 1, 0, 138, 138},     // (350 x 100 + 127) / 254
      {"", 200, 0, 0, 0, 1, 0x10, 141, 300},
      {"", 200, 0, 0, 0, 1, 0, 56, 118},
      {"", 0, 200, 0, 2, 1, 0x10, 141, 300},  // edge 2 upright: the top
      {"", 0, 0, 200, 1, 1, 0x10, 141, 300},  // edge 1 upright: the right
      {"", 0, 200, 0, 0, 2, 0x10, 141, 300},  // edge 0 rotated: the top
      {"dat 32 u32 = 0x4000\n", 0, 0, 0, 1, 2, 0x14, 160, 300},
  };
  // Paper margins are in 1/360 inch: 200 gives (200 x 254 + 180) / 360 = 141 tenths of a
  // millimetre, or (141 x 100 + 127) / 254 = 56 hundredths of an inch. A larger margin raises the
  // minimum of 30, and one above 300 raises the maximum too, so 496 gives 350 for both.
  for (const auto& row : rows) {
    // The paper's word at 28 is the index of its margin record, here the first line of table1.
    // That record holds left, top, right and bottom in this order.
    auto data = Object(row.header + Source(1, 0x100000) + "paper: 0:s16=9 16:u32=0xF 28:s16=0\n" +
                       "table1: 0:s32=" + std::to_string(row.left) + " 4:s32=" + std::to_string(row.top) +
                       " 8:s32=" + std::to_string(row.right) + " 12:s32=0\n" + kMode);
    ASSERT_NE(data, nullptr);
    data->SetDmOutputPaper(9);
    data->SetDmLayout(1);
    data->SetDmOrientation(row.orientation);
    data->SetDmBindingEdge(row.edge);
    data->CDevMode::SetDmDuplex(2);
    data->SetDmDuplexFlags(row.flags);
    std::int32_t range[2] = {};
    ASSERT_EQ(data->GetBindingMarginRange(range), 1);
    EXPECT_EQ(range[0], row.minimum) << row.left << " " << row.top << " " << row.right << " " << row.flags;
    EXPECT_EQ(range[1], row.maximum) << row.left << " " << row.top << " " << row.right << " " << row.flags;
    // Only the binding bit is added, so the difference from the first call comes from that bit
    // alone. The margins no longer count, and the minimum falls back to 30 or 12.
    data->SetDmDuplexFlags(row.flags | 1);
    ASSERT_EQ(data->GetBindingMarginRange(range), 1);
    EXPECT_EQ(range[0], (row.flags & 0x10) ? 30 : 12) << "binding active: the fixed range";
  }
}

TEST_F(ValidateTest, RollOptionRuleOfASourceIndexChange) {
  struct Row {
    const char* name;
    std::string header;
    std::string second_source;
    std::uint32_t before468, want468, want472;
  };
  const Row rows[] = {
      {"same flags", "dat 28 u32 = 0x100\n", Source(2, 0x1), 0x26, 0x22, 0},
      {"other flags with bit 128", "dat 28 u32 = 0x100\n", Source(2, 0x80001), 0x26, 0x04, 1},
      {"a class-B-less source with flag 4", "dat 28 u32 = 0x100\n", Source(2, 0x80001, 4), 0x26, 0x00, 1},
      {"models without 0x100 drop bit 4 and the roll bits", "", Source(2, 0x1), 0x26, 0x02, 0},
  };
  // The word at 468 starts as 0x20 | 4 | 2. With equal source flags only 4 goes, leaving 0x22. A
  // new source with 0x80000 keeps 4 and drops the others, and also sets bit 1 at 472. A model
  // without 0x100 keeps only 2.
  for (const auto& row : rows) {
    auto data = Object(row.header + Source(1, 0x1) + row.second_source + Paper(9, 0, 0xF) + kMode);
    ASSERT_NE(data, nullptr);
    data->SetDmPaperSize(9);
    data->SetDmOutputPaper(9);
    data->SetDmDefaultSource(1);
    // The bin and the index are set together to describe the first source fully. The rule compares
    // the flags of the old and the new source, so a wrong starting index would test another row.
    data->SetDmSourceIndex(0);
    data->Set468(row.before468);
    data->Set472(0);
    data->SetSourceIndex(1);
    EXPECT_EQ(data->GetDmDefaultSource(), 2) << row.name;
    EXPECT_EQ(data->Get468() & 0x26, row.want468) << row.name;
    EXPECT_EQ(data->Get472() & 1, row.want472) << row.name;
  }
}

TEST_F(ValidateTest, RollSourceSettingsOfARollModel) {
  struct Row {
    const char* name;
    int bin;
    unsigned flags;
    std::uint32_t want456_128;
    std::uint16_t want478;
  };
  // The flags combine classes: 0x4000 is class C, 0x40000 class B and 0x400000 class A. Class C
  // with B clears bit 128 and rewrites the word at 478, to 1 for bin 257 and to 0 for 258. Class C
  // alone leaves both, and class A changes only the word at 478.
  const Row rows[] = {
      {"roll bin of class C only keeps flag 128", 257, 0x4000, 128, 5},
      {"roll bin of class C and B: roll paper arrangement", 257, 0x44000, 0, 1},
      {"other roll bin of class C and B", 258, 0x44000, 0, 0},
      {"class-A bin", 3, 0x400000, 128, 0},
  };
  for (const auto& row : rows) {
    auto data = Object("dat 28 u32 = 0x200\n" + Source(row.bin, row.flags) + Paper(9, 0, 0xF) + kMode);
    ASSERT_NE(data, nullptr);
    data->SetDmPaperSize(9);
    data->SetDmOutputPaper(9);
    // Every value set here has to be undone or kept on purpose: the bits in 0x26, the rotation and
    // duplex must be gone in each row, while bit 128 and the 5 at 478 depend on the class of the
    // bin.
    data->Set468(0x26);
    data->Set456(0x100 | 128);
    data->Set478(5);
    data->CDevMode::SetDmDuplex(2);
    data->SetSource(static_cast<std::int16_t>(row.bin));
    EXPECT_EQ(data->Get468() & 0x26, 0u) << row.name;
    EXPECT_EQ(data->IsRotate180(), 0) << row.name;
    EXPECT_EQ(data->Get456() & 128, row.want456_128) << row.name;
    EXPECT_EQ(data->Get478(), row.want478) << row.name;
    EXPECT_EQ(data->GetDmDuplex(), 1) << row.name;
  }
}

}  // namespace
