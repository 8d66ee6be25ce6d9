// The preset list reader, the selection and the apply steps of a preset
// instance bound to the test printer "Queue" over the staged QM-8200 model
// (and a fixture model with the two-sided layout unit), with the driver's
// list file and the user files written beside the driver data file.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/settingsapi/instance/pic_instance.h"
#include "driver/settingsapi/presets/preset_context.h"
#include "driver/settingsapi/presets/preset_list.h"
#include "driver/settingsapi/records/pic_records.h"
#include "driver/settingsapi/wrapper/tests/wrapper_fixture.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace {

using zel::pic::PrinterRecordW;
using Keys = std::map<std::string, std::string>;

// Capability kind 3: the two-sided layout unit (fourth model flag word, 8).
constexpr char kKind3[] = "dat 32 u32 = 0x8\n";
// The stored value that item 72 reads (1 gives 2: two sets allowed).
constexpr std::uint32_t kLayoutReadyValue = 265;
// A key given the value "-" is left out of the section.
constexpr char kDrop[] = "-";

// A preset the staged model takes: a cut-sheet source (as the settings
// interface classes the model's two sources), 4x6 on glossy, the first
// feed, no cut-mode choice, normal quality.
std::string Section(const std::string& name, std::int32_t id, const Keys& changes = {}) {
  Keys keys = {{"PresetID", std::to_string(id)},
               {"PresetName", "\"" + name + "\""},
               {"PresetType", "1"},
               {"ColorSetting", "1"},
               {"PaperID", "280"},
               {"RollPaperHeight", "0"},
               {"ColorManagementMode", "1"},
               {"Source", "1"},
               {"MediaID", "257"},
               {"SourceOption", "1"},
               {"AutoCutMode", "0"},
               {"Priority", "10"}};
  for (const auto& [k, v] : changes) keys[k] = v;
  std::string text = "[" + name + "]\n";
  for (const auto& [k, v] : keys)
    if (v != kDrop) text += k + "=" + v + "\n";
  return text;
}

// n copies of a value as a value list.
std::string Repeat(const std::string& value, int n) {
  std::string text = value;
  for (int i = 1; i < n; ++i) text += "," + value;
  return text;
}

struct Preset {
  std::string key;
  std::int32_t id;
  Keys changes;
};

std::string ListText(const std::vector<Preset>& presets, const std::string& header = "[Header]\nLocation=2\n") {
  std::string text = header + "[PicPresetList]\n";
  for (const auto& p : presets) text += p.key + "=P" + p.key + "\n";
  for (const auto& p : presets) text += Section("P" + p.key, p.id, p.changes);
  return text;
}

PicPresetSelection AnySelection() {
  PicPresetSelection s{};
  s.source_kind = s.source_option = s.paper_id = s.preset_type = s.colour = -1;
  return s;
}

class PresetList : public wraptest::WrapperTest {
 protected:
  PresetList() : WrapperTest("[ExportAPI]\nPICPreset=presets.txt\n") {}
  void Bind(const std::string& more = "") { BindModel(zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model") + more); }
  void BindModel(const std::string& model) {
    Object(model);
    pic_ = std::make_unique<PicInstance>(2600);
    PrinterRecordW record{};
    ASSERT_EQ(pic_->PrinterSpecifies(&record, u"Queue"), 0);
    pic_->NewPresetContext();
  }
  void DriverList(const std::string& text) { zel::test::WriteFile(package_.folder / "presets.txt", text); }
  std::u16string UserFile(const std::string& text, const std::string& name = "user.txt") {
    const auto path = root_.path() / name;
    zel::test::WriteFile(path, text);
    return zel::ToUtf16(path.string());
  }
  PicPresetContext& Context() { return *pic_->PresetContext(); }
  std::int32_t Select(std::int32_t* count, const std::u16string& user = u"",
                      const PicPresetSelection& selection = AnySelection()) {
    *count = -5;
    return Context().Select(selection, user, 1, count);
  }
  std::vector<std::int32_t> IdsByIndex() {
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0;; ++i) {
      PicPresetRecordA record{};
      if (Context().GetByIndex(&record, i) != 0) break;
      ids.push_back(record.preset_id);
    }
    return ids;
  }

  std::unique_ptr<PicInstance> pic_;
};

TEST_F(PresetList, ListsThatCannotBeLoadedFailTheSelection) {
  const struct {
    const char* what;
    std::string driver;
    std::string user;
  } cases[] = {
      {"a user key the driver file has", ListText({{"1", 1, {}}}), "[PicPresetList]\n1=Mine\n"},
      {"an empty user file", ListText({{"1", 1, {}}}), ""},
      {"PresetID unlike its key", ListText({{"1", 2, {}}}), "-"},
      {"a negative PresetID", ListText({{"-1", -1, {}}}), "-"},
      {"31 media ids", ListText({{"1", 1, {{"MediaID", Repeat("257", 31)}}}}), "-"},
      {"5 source options", ListText({{"1", 1, {{"SourceOption", "1,2,1,2,1"}}}}), "-"},
      {"5 priorities", ListText({{"1", 1, {{"Priority", "10,11,12,13,14"}}}}), "-"},
      {"7 cut modes", ListText({{"1", 1, {{"AutoCutMode", "0,1,2,3,4,5,1"}}}}), "-"},
      {"a code number with text after it", ListText({{"1", 1, {{"CodeNo", "12x"}}}}), "-"},
      {"a code number beyond 32 bits", ListText({{"1", 1, {{"CodeNo", "0x100000000"}}}}), "-"},
      {"a required key missing", ListText({{"1", 1, {{"PaperID", kDrop}}}}), "-"},
      {"a single value without a value", ListText({{"1", 1, {{"PresetType", ""}}}}), "-"},
      {"a list key without a section name", "[Header]\nLocation=2\n[PicPresetList]\n1=\n", "-"},
      {"a syntax error", ListText({{"1", 1, {}}}) + "[Broken\n", "-"},
  };
  Bind();
  for (const auto& c : cases) {
    DriverList(c.driver);
    std::int32_t count = 0;
    const std::u16string user = c.user == "-" ? u"" : UserFile(c.user);
    EXPECT_EQ(Select(&count, user), 90) << c.what;
    EXPECT_EQ(count, 0) << c.what;
    PicPresetRecordA record{};
    EXPECT_EQ(Context().GetByIndex(&record, 0), 8) << c.what << ": no list after a failed selection";
  }
}

TEST_F(PresetList, MediaListsUpToTheirLimitsLoad) {
  Bind();
  const std::string thirty = Repeat("257", 30), thirty_one = Repeat("257", 31);
  DriverList(ListText({{"1", 1, {{"MediaID", thirty}, {"SourceOption", "1,2,1,2"}, {"Priority", "10,11,12,13"},
                                 {"AutoCutMode", "0,1,2,3,4,5"}}}}));
  std::int32_t count = 0;
  EXPECT_EQ(Select(&count), 0);
  EXPECT_EQ(count, 1);
  DriverList(ListText({{"1", 1, {{"MediaID", thirty_one}}}}));
  EXPECT_EQ(Select(&count), 90);
}

TEST_F(PresetList, TheUsersHeaderNeverConflictsAndItsPresetsAreAdded) {
  Bind();
  DriverList(ListText({{"1", 1, {}}, {"2", 2, {}}}));
  const std::u16string user = UserFile("[Header]\nLocation=1\n[PicPresetList]\n10000=Mine\n" +
                                       Section("Mine", 10000, {{"PaperID", "615"}}));
  std::int32_t count = 0;
  ASSERT_EQ(Select(&count, user), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(IdsByIndex(), (std::vector<std::int32_t>{1, 2, 10000}));
  // Only the user's presets, ids from 10000 up.
  PicPresetSelection mine = AnySelection();
  mine.user_only = 1;
  ASSERT_EQ(Select(&count, user, mine), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(IdsByIndex(), std::vector<std::int32_t>{10000});
}

TEST_F(PresetList, SelectionRecordsOutOfRange) {
  Bind();
  DriverList(ListText({{"1", 1, {}}}));
  const std::u16string user = UserFile("[PicPresetList]\n");
  struct Case {
    const char* what;
    std::int32_t PicPresetSelection::*field;
    std::int32_t value;
    bool with_user;
  };
  const Case cases[] = {
      {"source kind 3", &PicPresetSelection::source_kind, 3, false},
      {"source kind 0", &PicPresetSelection::source_kind, 0, false},
      {"source option 3", &PicPresetSelection::source_option, 3, false},
      {"colour 4", &PicPresetSelection::colour, 4, false},
      {"colour 0", &PicPresetSelection::colour, 0, false},
      {"user-only without a user file", &PicPresetSelection::user_only, 1, false},
  };
  std::int32_t count = 0;
  for (const auto& c : cases) {
    PicPresetSelection s = AnySelection();
    s.*c.field = c.value;
    EXPECT_EQ(Select(&count, c.with_user ? user : u"", s), 5) << c.what;
    EXPECT_EQ(count, 0) << c.what;
  }
  for (std::size_t at : {std::size_t{0}, std::size_t{127}}) {
    PicPresetSelection s = AnySelection();
    s.reserved[at] = 1;
    EXPECT_EQ(Select(&count, u"", s), 5) << "reserved byte " << at;
  }
  EXPECT_EQ(Select(&count, zel::ToUtf16((root_.path() / "missing.txt").string())), 5) << "a user file not there";
  // A "*" is a character of the name, not a pattern.
  UserFile("[PicPresetList]\n", "star.txt");
  EXPECT_EQ(Select(&count, zel::ToUtf16((root_.path() / "st*.txt").string())), 5);
  EXPECT_EQ(Select(&count, user), 0);
  EXPECT_EQ(count, 1);
}

TEST_F(PresetList, KeysInByteOrderAndPositionsByPresetId) {
  Bind();
  DriverList(ListText({{"1", 1, {}}, {"2", 2, {}}, {"10", 10, {}}}));
  std::int32_t count = 0;
  ASSERT_EQ(Select(&count), 0);
  std::vector<std::int32_t> order;
  for (const auto& e : Context().entries) order.push_back(e.number);
  EXPECT_EQ(order, (std::vector<std::int32_t>{1, 10, 2}));
  EXPECT_EQ(IdsByIndex(), (std::vector<std::int32_t>{1, 2, 10}));

  DriverList(ListText({{"5", 5, {}}, {"3", 3, {}}}));
  ASSERT_EQ(Select(&count), 0);
  ASSERT_EQ(count, 2);
  std::map<std::int32_t, std::int32_t> positions;
  for (const auto& p : Context().presets) positions[p.preset_id] = p.position;
  EXPECT_EQ(positions, (std::map<std::int32_t, std::int32_t>{{3, 0}, {5, 1}}));
  PicPresetRecordA record{};
  ASSERT_EQ(Context().GetByIndex(&record, 0), 0);
  EXPECT_EQ(record.preset_id, 3);
  EXPECT_STREQ(record.name, "P3");
  EXPECT_EQ(Context().GetByIndex(&record, 2), 12);
}

TEST_F(PresetList, CodeNumbersAndDefaults) {
  const struct {
    const char* text;
    std::int32_t result;
    std::uint32_t code;
  } cases[] = {{"0x10", 0, 16}, {"010", 0, 8}, {"16", 0, 16}, {"4294967295", 0, 0xFFFFFFFFu},
               {"12x", 90, 0},  {"-1", 90, 0}, {"4294967296", 90, 0}, {"\"\"", 90, 0}};
  for (const auto& c : cases) {
    NvUtilProfileFile profile;
    const std::string text = Section("P", 1, {{"CodeNo", c.text}});
    ASSERT_EQ(profile.Parse(text.data(), static_cast<std::int32_t>(text.size())), 0);
    PicPresetItem item;
    EXPECT_EQ(PicPresetReadItem(profile, "P", 1, &item), c.result) << c.text;
    if (c.result == 0) EXPECT_EQ(item.code_no, c.code) << c.text;
  }
  NvUtilProfileFile profile;
  const std::string text = Section("P", 7, {{"RollPaperHeight", "0"}});
  ASSERT_EQ(profile.Parse(text.data(), static_cast<std::int32_t>(text.size())), 0);
  PicPresetItem item;
  ASSERT_EQ(PicPresetReadItem(profile, "P", 7, &item), 0);
  EXPECT_EQ(item.code_no, 0u) << "absent";
  EXPECT_EQ(item.bidirectional.given, 1);
  EXPECT_EQ(item.bidirectional.value, 3) << "absent";
  EXPECT_EQ(item.roll_length.given, 0) << "a length of 0 is none";
  EXPECT_EQ(item.preset_id, 7);
}

TEST_F(PresetList, EmptyListsOnlyLeaveThePresetOut) {
  Bind();
  DriverList(ListText({{"1", 1, {{"MediaID", ""}}}, {"2", 2, {{"SourceOption", ""}}}, {"3", 3, {{"Priority", ""}}},
                       {"4", 4, {}}}));
  std::int32_t count = 0;
  ASSERT_EQ(Select(&count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(IdsByIndex(), std::vector<std::int32_t>{4});
}

TEST_F(PresetList, TheBestPresetNeedsMediaOne) {
  Bind();
  DriverList(ListText({{"1", 1, {}}, {"2", 2, {{"MediaID", "260"}}}}));
  PicPresetSelection best = AnySelection();
  best.preset_type = 10000;
  std::int32_t count = 0;
  ASSERT_EQ(Select(&count, u"", best), 0);
  EXPECT_EQ(count, 0) << "no preset's media ends as 1 on this model";
  ASSERT_EQ(Select(&count), 0);
  EXPECT_EQ(count, 2);
}

TEST_F(PresetList, SelectionFieldsFilterThePresets) {
  Bind();
  DriverList(ListText({{"1", 1, {}}, {"2", 2, {{"PaperID", "615"}, {"PresetType", "2"}}}}));
  const struct {
    const char* what;
    std::int32_t PicPresetSelection::*field;
    std::int32_t value;
    std::vector<std::int32_t> ids;
  } cases[] = {
      {"any", &PicPresetSelection::paper_id, -1, {1, 2}},
      {"paper 615", &PicPresetSelection::paper_id, 615, {2}},
      {"type 1", &PicPresetSelection::preset_type, 1, {1}},
      {"cut-sheet sources", &PicPresetSelection::source_kind, 1, {1, 2}},
      {"roll sources", &PicPresetSelection::source_kind, 2, {}},
      {"colour 1", &PicPresetSelection::colour, 1, {1, 2}},
      {"colour 2", &PicPresetSelection::colour, 2, {}},
      {"the first feed", &PicPresetSelection::source_option, 1, {1, 2}},
      {"the second feed", &PicPresetSelection::source_option, 2, {}},
  };
  for (const auto& c : cases) {
    PicPresetSelection s = AnySelection();
    s.*c.field = c.value;
    std::int32_t count = 0;
    ASSERT_EQ(Select(&count, u"", s), 0) << c.what;
    EXPECT_EQ(count, static_cast<std::int32_t>(c.ids.size())) << c.what;
    EXPECT_EQ(IdsByIndex(), c.ids) << c.what;
  }
}

TEST_F(PresetList, ALocationThatDoesNotFitSkipsTheDriverFile) {
  Bind();
  const struct {
    const char* what;
    std::string header;
  } cases[] = {{"Japanese", "[Header]\nLocation=1\n"}, {"no location", "[Header]\n"}, {"no header", ""}};
  for (const auto& c : cases) {
    DriverList(ListText({{"1", 1, {}}}, c.header));
    std::int32_t count = -1;
    EXPECT_EQ(Select(&count), 0) << c.what;
    EXPECT_EQ(count, 0) << c.what;
  }
  DriverList(ListText({{"1", 1, {}}}, "[Header]\nLocation=3\n"));
  std::int32_t count = -1;
  ASSERT_EQ(Select(&count), 0);
  EXPECT_EQ(count, 1) << "English, 3";
}

TEST_F(PresetList, LocationsByLanguage) {
  const struct {
    std::uint16_t language;
    std::vector<std::int32_t> fits;
  } cases[] = {{0x0804, {11}}, {0x0404, {12}}, {0x0407, {7}}, {0x0409, {2, 3}}, {0x0809, {2, 3}},
               {0x040A, {8, 15}}, {0x040C, {5}}, {0x0C0C, {14}}, {0x0410, {6}}, {0x0411, {1}},
               {0x0412, {13}}, {0x0413, {4}}, {0x0416, {16}}, {0x0816, {9}}, {0x0419, {10}}, {0x041D, {}}};
  for (const auto& c : cases) {
    std::vector<std::int32_t> fits;
    for (std::int32_t location = 0; location <= 20; ++location)
      if (PicPresetLocationFits(location, c.language)) fits.push_back(location);
    EXPECT_EQ(fits, c.fits) << std::hex << c.language;
  }
}

TEST_F(PresetList, ReadsByIdLoadTheDriverListOnTheirOwn) {
  Bind();
  DriverList(ListText({{"1", 1, {}}, {"2", 2, {{"MediaID", "999"}}}}));
  PicPresetRecordW wide{};
  ASSERT_EQ(Context().GetByIdW(&wide, 1), 0);
  EXPECT_EQ(wide.preset_id, 1);
  EXPECT_EQ(std::u16string(wide.name), u"P1");
  EXPECT_EQ(Context().GetByIdW(&wide, 2), 12) << "a preset that failed its test";
  PicPresetRecordA ansi{};
  EXPECT_EQ(Context().GetByIndex(&ansi, 0), 8) << "an internal load is no selection";
  EXPECT_EQ(Context().mode, 2);
}

TEST_F(PresetList, AnApplyWritesThePresetsSettings) {
  Bind();
  DriverList(ListText({{"1", 1, {}}, {"2", 2, {{"PaperID", "615"}, {"MediaID", "999,262"}, {"Priority", "40"}}}}));
  std::int32_t count = 0;
  ASSERT_EQ(Select(&count), 0);
  ASSERT_EQ(count, 2);
  const std::int32_t bidirectional = pic_->CurrentValue(15);
  EXPECT_EQ(pic_->CurrentValue(2), 280) << "the selection put the settings back";
  std::size_t at = 0;
  ASSERT_EQ(Context().FindByIndex(1, &at), 0);
  ASSERT_EQ(Context().ApplyByPosition(at, 2), 0);
  EXPECT_EQ(pic_->CurrentValue(2), 615);
  EXPECT_EQ(pic_->CurrentValue(9), 262) << "the first media the printer offers";
  EXPECT_EQ(pic_->CurrentValue(10), 2) << "the last quality";
  EXPECT_EQ(pic_->CurrentValue(7), 2) << "landscape";
  EXPECT_EQ(pic_->CurrentValue(15), bidirectional) << "no print direction given";
  // By id, without the source changing kind.
  ASSERT_EQ(Context().SetById(1, 1), 0);
  EXPECT_EQ(pic_->CurrentValue(2), 280);
  EXPECT_EQ(pic_->CurrentValue(9), 257);
  EXPECT_EQ(pic_->CurrentValue(10), 1);
  EXPECT_EQ(Context().SetById(3, 1), 12);
}

// Without fixed quality levels the secondary list is empty (flag 0,
// count 0): the preferred band is then every enabled quality, not none.
TEST_F(PresetList, WithoutSecondaryQualitiesTheBandIsEveryQuality) {
  std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model"), kept;
  for (std::size_t at = 0; at < model.size();) {
    std::size_t end = model.find('\n', at);
    if (end == std::string::npos) end = model.size();
    const std::string line = model.substr(at, end - at);
    if (line.rfind("level:", 0) != 0) kept += line + "\n";
    at = end + 1;
  }
  BindModel(kept);
  const auto* block =
      reinterpret_cast<const zel::pic::RangeQualityBlock*>(pic_->RangeRecord() + zel::pic::kRangeBlockW);
  ASSERT_EQ(block->secondary_present, 0);
  ASSERT_EQ(block->secondary_count, 0);
  DriverList(ListText({{"1", 1, {}}, {"2", 2, {{"Priority", "21"}}}, {"3", 3, {{"Priority", "12"}}}}));
  std::int32_t count = 0;
  ASSERT_EQ(Select(&count), 0);
  EXPECT_EQ(count, 2) << "the first and the second from the band's end; no third";
  ASSERT_EQ(Context().SetById(2, 1), 0);
  EXPECT_EQ(pic_->CurrentValue(10), 1) << "one down from the band's last";
}

TEST_F(PresetList, ApplyStepsThatRefuseThePreset) {
  Bind();
  DriverList(ListText({{"1", 1, {}}}));
  std::int32_t count = 0;
  ASSERT_EQ(Select(&count), 0);
  const struct {
    const char* what;
    Keys changes;
    std::int32_t result;
  } cases[] = {
      {"a roll source", {{"Source", "2"}}, 6},
      {"source kind 3", {{"Source", "3"}}, 6},
      {"colour 4", {{"ColorSetting", "4"}}, 6},
      {"colour management 5", {{"ColorManagementMode", "5"}}, 6},
      {"bidirectional 4", {{"Bidirectional", "4"}}, 6},
      {"no media the printer offers", {{"MediaID", "999"}}, 6},
      {"no media ids", {{"MediaID", ""}}, 90},
      {"no priorities", {{"Priority", ""}}, 90},
      {"priority codes out of range", {{"Priority", "9,50"}}, 6},
      {"the band's second entry", {{"Priority", "11"}}, 6},
      {"source option 3 on a printer with one feed", {{"SourceOption", "3"}}, 6},
      {"no source options", {{"SourceOption", ""}}, 90},
  };
  for (const auto& c : cases) {
    NvUtilProfileFile profile;
    const std::string text = Section("P", 1, c.changes);
    ASSERT_EQ(profile.Parse(text.data(), static_cast<std::int32_t>(text.size())), 0);
    PicPresetItem item;
    ASSERT_EQ(PicPresetReadItem(profile, "P", 1, &item), 0) << c.what;
    EXPECT_EQ(Context().ApplyPreset(&item, 1, -1), c.result) << c.what;
  }
  // Colour 3 takes the colour a selection captured.
  NvUtilProfileFile profile;
  const std::string text = Section("P", 1, {{"ColorSetting", "3"}, {"Priority", "11,10"}});
  ASSERT_EQ(profile.Parse(text.data(), static_cast<std::int32_t>(text.size())), 0);
  PicPresetItem item;
  ASSERT_EQ(PicPresetReadItem(profile, "P", 1, &item), 0);
  EXPECT_EQ(Context().ApplyPreset(&item, 1, -1), 0) << "the colour captured by the selection (1)";
  Context().captured_colour = -1;
  EXPECT_EQ(Context().ApplyPreset(&item, 1, -1), 6) << "nothing captured";
  Context().mode = 3;
  EXPECT_EQ(Context().ApplyPreset(&item, 1, -1), 5);
}

TEST_F(PresetList, ChangingTheLayoutMakesTheListStale) {
  Bind(kKind3);
  ASSERT_TRUE(pic_->HasTwoSidedLayout());
  DriverList(ListText({{"1", 1, {}}}));
  std::int32_t count = 0;
  ASSERT_EQ(Select(&count), 0);
  EXPECT_EQ(Context().status_a, 1);
  EXPECT_EQ(Context().status_b, 1);
  PicPresetRecordA record{};
  const std::int32_t before = Context().GetByIndex(&record, 0);
  EXPECT_NE(before, 8);
  const std::uint32_t one = 1;
  pic_->Wrapper()->Settings()->WriteStoredValue(kLayoutReadyValue, &one, sizeof one, 0);
  ASSERT_EQ(pic_->SetLayoutMode(3), 0);
  EXPECT_EQ(Context().GetByIndex(&record, 0), 8);
  std::size_t at = 0;
  EXPECT_EQ(Context().FindByIndex(0, &at), 8) << "applies by index too";
  ASSERT_EQ(Select(&count), 0);
  std::int32_t layout = 0;
  ASSERT_EQ(pic_->GetModeItem(70, &layout), 0);
  EXPECT_EQ(Context().status_a, layout) << "the layout mode as the selection leaves it";
  EXPECT_NE(Context().GetByIndex(&record, 0), 8) << "a new selection";
}

}  // namespace
