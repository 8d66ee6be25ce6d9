/*
 * Checks the path from a job's source and output descriptions to the settings used for halftoning.
 * The first tests cover selector rules and tag lookup on their own. The Setup fixture then runs
 * SetUpSource on authored tables and compares curves, profile and colour order with the
 * generator's own data, and MergeSettings is checked on the results. The last test drives
 * InitHalftone through failures and counts the memory blocks still live.
 */
#include "printdata/dotscreen/block/block_setup.h"

#include <gtest/gtest.h>

#include "emulator/flash_memory.h"
#include "printdata/dotscreen/interface/colour_order.h"
#include "printdata/dotscreen/interface/halftone_interface.h"
#include "printdata/dotscreen/interface/job_selectors.h"
#include "printdata/dotscreen/tests/dotscreen_test_util.h"
#include "printdata/screentables/parameter_rows.h"
#include "printdata/screentables/screen_tables.h"

namespace zel::dotscreen {
namespace {

using testing::CurveSet;

// Each case tracks two document types: the one before the final adjustment and the one selected.
// Method 0 with ink set 3 and document 6 gives 2 unadjusted, which is then selected as 4. Source
// mode 1 selects 4 even where the unadjusted value is 0.
TEST(Selectors, DocumentTypeRules) {
  const struct {
    const char* what;
    std::int32_t method, ink_set, document, mode;
    std::int32_t selected_method, unadjusted, selected;
  } cases[] = {
      {"as given", 3, 3, 6, 0, 3, 6, 6},
      {"method 0 stands for 3, document 2 becomes 4", 0, 3, 6, 0, 3, 2, 4},
      {"method 0 with ink set 0", 0, 0, 6, 0, 3, 0, 0},
      {"source mode 4 gives 0", 3, 3, 6, 4, 3, 0, 0},
      {"source mode 1 forces 4", 3, 0, 6, 1, 3, 0, 4},
      {"source mode 1 over method 0", 0, 3, 5, 1, 3, 2, 4},
      {"document 2 becomes 4", 2, 3, 2, 0, 2, 2, 4},
  };
  for (const auto& c : cases) {
    SourceDescription source{};
    source.documentType = c.document;
    source.sourceMode = c.mode;
    source.subType = 9;
    source.mediaIndex = 18;
    OutputDescription output{};
    output.halftoneMethod = c.method;
    output.inkSet = c.ink_set;
    output.horizontalResolution = 1440;
    output.verticalResolution = 720;
    output.outputBits = 34;
    // No case expects -7, so a call that failed to write the unadjusted type would show up.
    std::int32_t unadjusted = -7;
    const ParameterSelectors s = JobSelectors(source, output, &unadjusted);
    EXPECT_EQ(s.halftone_method, c.selected_method) << c.what;
    EXPECT_EQ(unadjusted, c.unadjusted) << c.what;
    EXPECT_EQ(s.document_type, c.selected) << c.what;
    EXPECT_EQ(s.sub_type, 9);
    EXPECT_EQ(s.media_index, 18);
    EXPECT_EQ(s.ink_set_code, c.ink_set);
    EXPECT_EQ(s.horizontal_resolution, 1440);
    EXPECT_EQ(s.vertical_resolution, 720);
    EXPECT_EQ(s.output_bit_code, 34);
  }
}

TEST(Selectors, TagLookups) {
  const std::int32_t zero = 0, gamma = 180, scale = 900, other = 5;
  const Tag tags[] = {{kTagGamma, &gamma}, {kTagTableScale, &scale}, {kTagGamma, &other}};
  const TagList list{3, tags};
  EXPECT_EQ(TagValue(&list, kTagGamma, -1), 180);  // the first pair wins
  EXPECT_EQ(TagValue(&list, kTagTableScale, -1), 900);
  EXPECT_EQ(TagValue(&list, kTagCurveSet, -1), -1);
  // This list and the negative one still point at the filled array, so a hit would mean the count
  // had been ignored. A count of zero or below and a null list all read as having no tags.
  const TagList none{0, tags};
  EXPECT_EQ(TagValue(&none, kTagGamma, -1), -1);
  const TagList negative{-3, tags};
  EXPECT_EQ(FindTag(&negative, kTagGamma), nullptr);
  EXPECT_EQ(FindTag(nullptr, kTagGamma), nullptr);
  // A tag that is present with value 0 must return 0 and not the fallback; absence and zero are
  // different answers.
  const Tag zeros[] = {{kTagGamma, &zero}, {kTagTableScale, &zero}};
  const TagList zero_list{2, zeros};
  EXPECT_EQ(TagValue(&zero_list, kTagTableScale, -1), 0);
}

// Gives each test a fresh table source and a job that SetUpSource accepts: glossy media, document
// type 6, ink set 3, 720 x 720. Tests change single fields from there, so a different result can
// be put down to that change.
class Setup : public testing::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    source_ = SourceOn(testing::AuthoredTables());
    primary_.mediaIndex = 1;  // GLOSSY
    primary_.documentType = 6;
    primary_.tags = &tags_;
    output_.halftoneMethod = 3;
    output_.inkSet = 3;
    output_.horizontalResolution = 720;
    output_.verticalResolution = 720;
    output_.outputBits = 2;
    output_.pageWidth = 100;
  }
  // The tags hold pointers to the caller's values, which must outlive the set-up call. The list is
  // rebuilt after the move because it points into tag_storage_; primary_ already points at tags_
  // and needs no update.
  void SetTags(std::vector<Tag> tags) {
    tag_storage_ = std::move(tags);
    tags_ = TagList{static_cast<std::int32_t>(tag_storage_.size()), tag_storage_.data()};
  }
  // Level curves of the authored 720 dot-size table (dot table 0 for codes
  // 1 2 3 0, 1 for 4 5).
  const screentables::DotSizeSet& Authored720() {
    // The returned reference points into sets_, so it stays valid for the life of the fixture.
    for (const auto& set : sets_)
      if (set.id == screentables::kDotSize720) return set;
    return sets_.front();
  }

  TableSource* source_ = nullptr;
  SourceDescription primary_{};
  OutputDescription output_{};
  std::vector<Tag> tag_storage_;
  TagList tags_{0, nullptr};
  std::vector<screentables::DotSizeSet> sets_ = screentables::DotSizeSets();
};

TEST_F(Setup, SourceSettingsOfTheAuthoredGlossyRow) {
  primary_.brightness = 5;
  primary_.blueStrength = -3;
  // Both tags carry 0 but end differently: gamma turns into -1, while the table scale stays 0 and
  // blanks the profile.
  const std::int32_t gamma = 0, scale = 0;
  SetTags({{kTagGamma, &gamma}, {kTagTableScale, &scale}});
  SourceSettings* s = nullptr;
  // The argument 42 is followed to two places, the settings' extra field and the profile's
  // scale_b.
  ASSERT_EQ(SetUpSource(memory_, source_, &primary_, &output_, 42, &s), 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->brightness, 5);
  EXPECT_EQ(s->strength[2], -3);
  EXPECT_EQ(s->gamma, -1);        // tag 1 of value 0
  EXPECT_EQ(s->table_scale, 0);   // tag 768 of value 0 is kept
  EXPECT_EQ(s->extra, 42u);
  EXPECT_EQ(s->document_type, 6);
  EXPECT_EQ(s->switch_values, nullptr);
  EXPECT_EQ(s->block.row_key, static_cast<std::int32_t>(screentables::kColourGlossy));
  EXPECT_EQ(s->block.smb_table, static_cast<std::int32_t>(screentables::kDotSize720));
  EXPECT_EQ(s->block.screen_selection, static_cast<std::int32_t>(screentables::kScreen720));
  ASSERT_TRUE(s->profile);
  EXPECT_EQ(s->profile->output_count, 6);
  EXPECT_EQ(s->profile->scale_b, 42u);
  // Factor 0 scales every entry to 0.
  EXPECT_EQ(s->profile->table[6 * 17 * 17 * 17 - 1], 0);
  // The ink codes in plane order. Code 0 stands at index 3, which is why both blackSlot and
  // BlackIndex must give 3.
  const std::uint32_t codes[6] = {1, 2, 3, 0, 4, 5};
  EXPECT_EQ(s->colour_order.count, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s->colour_order.codes[i], codes[i]);
  EXPECT_EQ(s->colour_order.blackSlot, 3);
  ASSERT_TRUE(s->dot_sizes);
  EXPECT_EQ(s->dot_sizes->table_count, 2u);
  // Plane 4 carries code 4, so it has to match dot table 1; a match with table 0 would mean planes
  // were mapped by position alone.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(s->dot_sizes->planes[4].curve[i], Authored720().curves[1][i]);
  EXPECT_EQ(BlackIndex(s->colour_order), 3);
}

TEST_F(Setup, CurveSetComposesIntoTheAuthoredCurves) {
  // Cyan's curve: every level to 100 (index 100, no fraction); black's: the
  // 12-bit value 0x808 (index 128, fraction 8 / 16).
  const std::vector<std::uint8_t> set = CurveSet({{1, std::vector<std::uint16_t>(256, 1600)},
                                                  {0, std::vector<std::uint16_t>(256, 0x808)}});
  SetTags({{kTagCurveSet, set.data()}});
  SourceSettings* s = nullptr;
  ASSERT_EQ(SetUpSource(memory_, source_, &primary_, &output_, 0, &s), 0);
  const auto& curve = Authored720().curves[0];
  // The fraction 8 / 16 is written as 128 / 256, and the division truncates: neighbours 60 and 63
  // would give 60 + 3 x 128 / 256 = 61.
  const std::uint32_t black = curve[128] + (static_cast<std::uint32_t>(curve[129]) - curve[128]) * 128 / 256;
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(s->dot_sizes->planes[0].curve[i], curve[100]) << i;
    ASSERT_EQ(s->dot_sizes->planes[3].curve[i], black) << i;
    // Plane 1 has code 2, for which the set holds no curve, so its authored curve must come
    // through unchanged.
    ASSERT_EQ(s->dot_sizes->planes[1].curve[i], curve[i]) << i;
  }
}

TEST_F(Setup, DataThatIsNoCurveSetChangesNothing) {
  // The emulator's colour-base flash data is what a calibration file holds
  // there; its first block, or the whole of it, passed as tag 560.
  const auto flash = qm_emu::FlashMemory::FactoryBlock(qm_emu::kFlashColourArea);
  // This set would move every cyan level to 100 if it were accepted. With a single byte altered,
  // unchanged curves show that the set as a whole was turned down.
  std::vector<std::uint8_t> broken = CurveSet({{1, std::vector<std::uint16_t>(256, 1600)}});
  broken[8] = 0x91;  // 401
  const std::vector<std::vector<std::uint8_t>> inputs = {
      std::vector<std::uint8_t>(flash.begin(), flash.begin() + qm_emu::kFactoryFirstBlock),
      std::vector<std::uint8_t>(flash.begin(), flash.end()),
      broken,
  };
  for (const auto& input : inputs) {
    // The tag passes an address without a length, so the data must be judged by their content.
    // Input that is no curve set is not an error: set-up still returns 0.
    SetTags({{kTagCurveSet, input.data()}});
    SourceSettings* s = nullptr;
    ASSERT_EQ(SetUpSource(memory_, source_, &primary_, &output_, 0, &s), 0);
    for (int p = 0; p < 6; ++p) {
      // Planes 0 to 3 hold codes 1, 2, 3 and 0 and use dot table 0; planes 4 and 5 use table 1.
      const auto& curve = Authored720().curves[p < 4 ? 0 : 1];
      for (int i = 0; i < 256; ++i) ASSERT_EQ(s->dot_sizes->planes[p].curve[i], curve[i]) << p << " " << i;
    }
  }
}

// Each case alters one field of a copy of the accepted job, so the code returned belongs to that
// field. Media index 9 is in range but has no row, while 256 is out of range and gets a different
// code.
TEST_F(Setup, RefusedSources) {
  const struct {
    const char* what;
    void (*change)(SourceDescription&, OutputDescription&);
    int expected;
  } cases[] = {
      {"field 0 not 0", [](SourceDescription& s, OutputDescription&) { s.reserved0 = 1; }, kNvhtBadParams},
      {"field 11 not 0", [](SourceDescription& s, OutputDescription&) { s.reserved11 = 2; }, kNvhtBadParams},
      {"no matching row", [](SourceDescription& s, OutputDescription&) { s.mediaIndex = 9; }, kNvhtNoParameterRow},
      {"media index out of range", [](SourceDescription& s, OutputDescription&) { s.mediaIndex = 256; },
       kNvhtParameterTable},
      {"brightness out of range", [](SourceDescription& s, OutputDescription&) { s.brightness = 51; }, kNvhtBadParams},
  };
  for (const auto& c : cases) {
    SourceDescription source = primary_;
    OutputDescription output = output_;
    c.change(source, output);
    SourceSettings* s = nullptr;
    EXPECT_EQ(SetUpSource(memory_, source_, &source, &output, 0, &s), c.expected) << c.what;
    EXPECT_EQ(s, nullptr) << c.what;
    // A refused set-up may leave a table held, and GetTable rejects a source in that state.
    // Reopening keeps one case from deciding the next.
    CloseTableSource(source_);
    source_ = SourceOn(testing::AuthoredTables());
  }
  SourceSettings* s = nullptr;
  EXPECT_EQ(SetUpSource(memory_, source_, nullptr, &output_, 0, &s), kNvhtMissing);
  EXPECT_EQ(SetUpSource(memory_, source_, &primary_, nullptr, 0, &s), kNvhtMissing);
}

TEST_F(Setup, MergeTakesThePrimaryAndTheSecondProfile) {
  SourceSettings* primary = nullptr;
  SourceSettings* second = nullptr;
  ASSERT_EQ(SetUpSource(memory_, source_, &primary_, &output_, 1, &primary), 0);
  // Only the media index differs, which is enough for a second profile; the extra values 1 and 2
  // also tell the two set-ups apart.
  SourceDescription luster = primary_;
  luster.mediaIndex = 2;
  ASSERT_EQ(SetUpSource(memory_, source_, &luster, &output_, 2, &second), 0);
  InitParams params{};
  params.output.output = &output_;
  const MergedSettings m = MergeSettings(params, *primary, second);
  // The merged settings point into params and the primary settings instead of copying them, so
  // both must outlive the result.
  EXPECT_EQ(m.output, &params.output);
  EXPECT_EQ(m.primary_profile, primary->profile);
  EXPECT_EQ(m.second_profile, second->profile);
  EXPECT_NE(m.second_profile, m.primary_profile);
  EXPECT_EQ(m.two_sources, 1);
  EXPECT_EQ(m.dot_sizes, primary->dot_sizes);
  EXPECT_EQ(m.screen_selection, static_cast<std::int32_t>(screentables::kScreen720));
  EXPECT_EQ(m.start_offsets, static_cast<std::int32_t>(screentables::kStartOffsets));
  EXPECT_EQ(m.ubec_extbl, 0);
  EXPECT_EQ(m.halftone_table, -1);  // "HT-ID" 0 reads as none
  EXPECT_EQ(m.colour_order, &primary->colour_order);
  // Without second settings the profile pointer is null and two_sources is 0, while the first
  // source is merged as before.
  const MergedSettings single = MergeSettings(params, *primary, nullptr);
  EXPECT_EQ(single.second_profile, nullptr);
  EXPECT_EQ(single.two_sources, 0);
}

// In ink set 3 the black argument decides the result: 0 gives index 3, but 7 gives -1 because 7 is
// not a code that counts as black. Ink set 10 still reports 3 with argument 7. Sets 2 and 21 have
// no black plane here.
TEST(BlackIndexOf, FirstPlaneOfCodeZeroOrTwelve) {
  const struct {
    std::int32_t ink_set;
    std::uint32_t black;
    std::int32_t index;
  } cases[] = {{3, 0, 3}, {3, 7, -1}, {10, 7, 3}, {2, 0, -1}, {0, 0, 0}, {21, 0, -1}};
  for (const auto& c : cases) {
    ColourOrder order{};
    ASSERT_EQ(MakeColourOrder(c.ink_set, c.black, &order), 0);
    EXPECT_EQ(BlackIndex(order), c.index) << c.ink_set;
  }
  ColourOrder order{};
  // Ink sets outside the known range, on either side, are refused with an error and not given an
  // empty order.
  EXPECT_EQ(MakeColourOrder(29, 0, &order), kNvhtBadParams);
  EXPECT_EQ(MakeColourOrder(-1, 0, &order), kNvhtBadParams);
}

TEST(InitFailures, NothingIsLeftAndTheHandleIsNull) {
  auto tables = testing::AuthoredTables();
  ASSERT_TRUE(tables);
  SourceDescription source{};
  source.mediaIndex = 1;
  source.documentType = 6;
  OutputDescription output{};
  output.halftoneMethod = 3;
  output.inkSet = 3;
  output.horizontalResolution = 720;
  output.verticalResolution = 720;
  output.outputBits = 2;
  output.pageWidth = 100;
  // Counts the work memory's blocks given back, through the system hooks.
  static int live = 0;
  // The hooks capture nothing, so they can reach live only because it is static. Failed
  // allocations are not counted, which keeps the count equal to the blocks really outstanding.
  static const SystemMemory counted{[](std::size_t size, bool clear) -> void* {
                                      void* p = clear ? std::calloc(1, size) : std::malloc(size);
                                      if (p) ++live;
                                      return p;
                                    },
                                    [](void* block) {
                                      std::free(block);
                                      --live;
                                      return true;
                                    }};
  const struct {
    const char* what;
    std::int32_t media;
    std::int32_t reserved0;
    bool with_tables;
    int expected;
  } cases[] = {
      {"no row for the media", 9, 0, true, kNvhtNoParameterRow},
      {"source field 0", 1, 5, true, kNvhtBadParams},
      {"no table library", 1, 0, false, kNvhtTableMissing},
  };
  for (const auto& c : cases) {
    SourceDescription s = source;
    s.mediaIndex = c.media;
    s.reserved0 = c.reserved0;
    InitParams params{};
    params.primary = &s;
    params.output.output = &output;
    params.tables = c.with_tables ? tables.get() : nullptr;
    // The handle starts as a non-null dummy, so finding null afterwards proves that the failing
    // call wrote it.
    NvhtHandle handle = reinterpret_cast<NvhtHandle>(0x1);
    // The count restarts for each case, so a leak is reported under the case that caused it.
    live = 0;
    EXPECT_EQ(InitHalftone(&handle, 1, &params, counted), c.expected) << c.what;
    EXPECT_EQ(handle, nullptr) << c.what;
    // Zero means that whatever was allocated before the failure was given back, including the
    // source and its decoder where they had been opened.
    EXPECT_EQ(live, 0) << c.what;
  }
}

}  // namespace
}  // namespace zel::dotscreen
