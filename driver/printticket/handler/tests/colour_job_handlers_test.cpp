// The colour, copies and red-eye keyword handlers on the demo printer:
// what they offer, and what they leave in the settings record as zeldevmode
// prints it.
#include "driver/printticket/handler/nvink_colour_handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/printticket/handler/nvink_output_handlers.h"
#include "driver/printticket/handler/nvink_page_orientation.h"
#include "driver/printticket/handler/nvink_paper_handlers.h"
#include "driver/printticket/handler/pt_context.h"
#include "driver/printticket/handler/tests/demo_printer.h"
#include "driver/settings/data.h"
#include "driver/settings/data_page_services.h"

namespace {

using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;

// Each test starts with its own context over the photos printer, with no ticket and no settings
// record passed in. Handlers attached to that context share its settings handler, so a choice made
// through one of them shows up in Record().
class ColourJobHandlers : public pttest::DemoPrinter {
 protected:
  void SetUp() override {
    pttest::DemoPrinter::SetUp();
    ASSERT_EQ(context_.Init(nullptr, photos_, 0, nullptr), kSOk);
  }
  template <class H>
  void Attach(H& h) {
    ASSERT_EQ(h.AttachHandler(context_.SettingsHandler()), kSOk);
  }
  std::map<int, std::string> Record() { return RecordFields(context_.SettingsHandler()); }
  // Only for numeric fields: an offset missing from the map yields an empty string, on which
  // std::stoul throws and the test fails.
  std::uint32_t Number(int byte) { return static_cast<std::uint32_t>(std::stoul(Record()[byte])); }
  CPTContext context_;
};

TEST_F(ColourJobHandlers, CopiesAreStoredWithinOneTo9999) {
  CNVInkJobCopiesAllDocuments copies;
  Attach(copies);
  ASSERT_EQ(copies.BuildOptions(), kSOk);
  EXPECT_FALSE(copies.display_name.empty());
  EXPECT_EQ(copies.maximum, 9999);
  EXPECT_EQ(copies.minimum, 1);
  EXPECT_EQ(copies.default_count, 1);
  // Counts outside the range are clamped, not refused: 0 and -3 become 1, 12000 becomes 9999, and
  // SetSelection still returns 0. Byte 86 holds the copy count.
  const std::pair<int, std::uint32_t> cases[] = {{0, 1}, {12000, 9999}, {12, 12}, {-3, 1}, {9999, 9999}};
  for (const auto& [asked, stored] : cases) {
    EXPECT_EQ(copies.SetSelection(asked), kSOk);
    EXPECT_EQ(Number(86), stored) << asked;
    std::int32_t got = 0;
    EXPECT_EQ(copies.GetSelection(&got), kSOk);
    EXPECT_EQ(got, static_cast<std::int32_t>(stored));
  }
}

TEST_F(ColourJobHandlers, RedEyeSwitchIsTheWordAt422) {
  CNVInkPageFixRedEye red_eye;
  Attach(red_eye);
  ASSERT_EQ(red_eye.BuildOptions(), kSOk);
  ASSERT_EQ(red_eye.options.size(), 2u);
  EXPECT_EQ(red_eye.options[0].id, 0);
  EXPECT_EQ(red_eye.options[1].id, 1);
  EXPECT_FALSE(red_eye.display_name.empty());
  EXPECT_FALSE(red_eye.options[1].display_name.empty());
  // The cases run in order on one record. A refused id must leave the word as the last accepted
  // one set it, so 2 is tried both after 1 and after 0; a refusal that reset the word to 0 would
  // be caught by the first of the two.
  struct Case {
    int asked, result;
    const char* word;
  } cases[] = {{1, kSOk, "1"}, {2, kEFail, "1"}, {-1, kEFail, "1"}, {0, kSOk, "0"}, {2, kEFail, "0"}};
  for (const Case& c : cases) {
    EXPECT_EQ(red_eye.SetSelection(c.asked), c.result) << c.asked;
    EXPECT_EQ(Record()[422], c.word) << c.asked;
  }
  // Starts at a value that is no option, so the 0 below must have been written by the call.
  std::int32_t got = 5;
  EXPECT_EQ(red_eye.GetSelection(&got), kSOk);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(red_eye.GetSelection(nullptr), kEInvalidArg);
  NVInkKey key;
  ASSERT_EQ(red_eye.GetOptionName(1, &key), kSOk);
  EXPECT_EQ(key.name, u"On");
}

TEST_F(ColourJobHandlers, RenderingIntentOffersFourAndStoresTheChoice) {
  CNVInkPageICMRenderingIntent intent;
  Attach(intent);
  ASSERT_EQ(intent.BuildOptions(), kSOk);
  std::vector<int> ids;
  for (const auto& o : intent.options) ids.push_back(o.id);
  EXPECT_EQ(ids, (std::vector<int>{4, 3, 2, 1}));
  // This bit of the field flags at byte 72 says whether the record carries a rendering intent.
  // With it, the dword at 192 takes the chosen id; without it, SetSelection still succeeds but the
  // dword keeps its value.
  const bool named = Number(72) & 0x1000000;
  for (const int v : {1, 3}) {
    const std::uint32_t before = Number(192);
    EXPECT_EQ(intent.SetSelection(v), kSOk);
    EXPECT_EQ(Number(192), named ? static_cast<std::uint32_t>(v) : before);
  }
}

TEST_F(ColourJobHandlers, DestinationProfileKeepsOnlyAPlainFileName) {
  // Percent escapes are decoded before the name is judged: p%31.icc gives p1.icc, %2E%2E gives
  // "..", and a%5C.. gives a backslash followed by "..", so its last part is no file name. Names
  // on a server are not kept in either spelling, while a plain drive path is.
  struct Case {
    const char16_t* uri;
    const char* stored;  // the profile name in the record, or none
  } cases[] = {
      {u"file:///C:/Profiles/x.icc", "x.icc"},
      {u"file:///usr/share/color/icc/p%31.icc", "p1.icc"},
      {u"file://server/share/shared.icc", nullptr},
      {u"file:///C:/Profiles/..", nullptr},
      {u"file:///C:/Profiles/.", nullptr},
      {u"file:///C:/Profiles/%2E%2E", nullptr},
      {u"file:///C:/Profiles/a%5C..", nullptr},
      {u"file:///C:/Profiles/", nullptr},
      {u"\\\\server\\share\\plain.icc", nullptr},
      {u"C:\\Profiles\\direct.icc", "direct.icc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "none");
    // A new context for each case, so that a name stored by an earlier case cannot pass for one
    // stored by this one.
    CPTContext context;
    ASSERT_EQ(context.Init(nullptr, photos_, 0, nullptr), kSOk);
    CNVInkPageDestinationColorProfile profile;
    ASSERT_EQ(profile.AttachHandler(context.SettingsHandler()), kSOk);
    // Taken before the choice: for a name that is not kept, the profile fields must still equal
    // this snapshot.
    auto expected = RecordFields(context.SettingsHandler());
    // Succeeds and sets bit 512 of the word at 748 even when the name is not kept; choosing 0
    // further down clears the bit again.
    EXPECT_EQ(profile.SetSelection(1, c.uri), kSOk);
    const auto fields = RecordFields(context.SettingsHandler());
    EXPECT_TRUE(std::stoul(fields.at(748)) & 512);
    // The driver's colour matching prints with the fourth profile name.
    if (c.stored) expected[640] = std::string("\"") + c.stored + "\"";
    // Six name fields, 32 bytes apart; the fourth is at 544 + 3 * 32 = 640. Comparing them all
    // also shows that the other five stay as they were.
    for (int byte = 544; byte <= 704; byte += 32) EXPECT_EQ(fields.at(byte), expected.at(byte)) << byte;
    EXPECT_EQ(profile.SetSelection(0, nullptr), kSOk);
    EXPECT_FALSE(std::stoul(RecordFields(context.SettingsHandler()).at(748)) & 512);
  }
  // The fixture's own context was not touched by the loop, so the selection read here is the
  // initial one, 0.
  CNVInkPageDestinationColorProfile profile;
  Attach(profile);
  std::int32_t got = 7;
  EXPECT_EQ(profile.GetSelection(&got), kSOk);
  EXPECT_EQ(got, 0);
  ASSERT_EQ(profile.BuildOptions(), kSOk);
  ASSERT_EQ(profile.options.size(), 2u);
  EXPECT_EQ(profile.options[0].id, 0);
}

}  // namespace

namespace {

// Two-sided printing is collated: only that option, and a choice of
// uncollated still leaves dmCollate 1.
TEST_F(ColourJobHandlers, CollateFollowsTwoSidedPrinting) {
  CNVInkJobCollateAllDocuments collate;
  Attach(collate);
  CData* data = nullptr;
  ASSERT_EQ(collate.GetSettings(&data), kSOk);
  const std::uint32_t kind = SourceCollateKind(*data);
  ASSERT_NE(kind, 4u) << "the demo's roll allows collated output";
  ASSERT_EQ(collate.BuildOptions(), kSOk);
  std::vector<int> ids;
  for (const auto& o : collate.options) ids.push_back(o.id);
  // Kind 3 offers collated output alone; the other kinds that get this far list collated (1)
  // before uncollated (0).
  EXPECT_EQ(ids, kind == 3 ? std::vector<int>{1} : (std::vector<int>{1, 0}));
  EXPECT_FALSE(collate.options[0].display_name.empty());
  // Where uncollated is on offer, it is really stored as 0, so the 1 expected after the same call
  // below comes from two-sided printing.
  if (kind != 3) {
    EXPECT_EQ(collate.SetSelection(0), kSOk);
    EXPECT_EQ(Record()[100], "0");
  }
  // Set directly on the settings object, because the duplex handler offers only one-sided printing
  // on this printer.
  data->SetDmDuplex(2);
  ASSERT_TRUE(data->IsDuplexOn());
  // The option list is a snapshot made by BuildOptions, so it has to be built again after the
  // settings change.
  ASSERT_EQ(collate.BuildOptions(), kSOk);
  ids.clear();
  for (const auto& o : collate.options) ids.push_back(o.id);
  EXPECT_EQ(ids, std::vector<int>{1});
  EXPECT_EQ(collate.SetSelection(0), kSOk);
  EXPECT_EQ(Record()[100], "1");
  std::int32_t got = 0;
  EXPECT_EQ(collate.GetSelection(&got), kSOk);
  EXPECT_EQ(got, 1);
}

}  // namespace

// What the handlers offer on the printer scripts/demo installs: its rolls,
// media kinds and papers, its quality class and one-sided printing only,
// with the English texts.
TEST_F(ColourJobHandlers, DemoPrinterOffersItsRollsMediaPapersAndQuality) {
  // Order counts as well as content, since the pairs are compared as a sequence.
  const auto listed = [](auto& h) {
    EXPECT_EQ(h.BuildOptions(), kSOk);
    std::vector<std::pair<std::int32_t, std::u16string>> out;
    for (const auto& o : h.options) out.emplace_back(o.id, o.display_name);
    return out;
  };
  using Listing = std::vector<std::pair<std::int32_t, std::u16string>>;
  CNVInkPageInputBin bins;
  Attach(bins);
  EXPECT_EQ(listed(bins), (Listing{{700, u"Upper Roll"}, {701, u"Lower Roll"}}));
  EXPECT_EQ(bins.display_name, u"Paper Source");
  CNVInkPageMediaType media;
  Attach(media);
  EXPECT_EQ(listed(media), (Listing{{257, u"Glossy"},
                                     {260, u"Luster"},
                                     {262, u"Matte"},
                                     {264, u"US Glossy"},
                                     {271, u"US Luster"},
                                     {276, u"US Semi-Matte"}}));
  CNVInkPageMediaSize papers;
  Attach(papers);
  const Listing paper_list = listed(papers);
  const Listing shipped{{280, u"4x6"}, {700, u"5x7"}, {701, u"6x8"}, {615, u"8x10"}, {9, u"A4"}, {1, u"Letter"}};
  // Then the user-defined size, the model's custom-size record.
  ASSERT_EQ(paper_list.size(), shipped.size() + 1);
  // The size assertion above must stop the test first, or these iterators and index 6 could run
  // past the end of a shorter list.
  EXPECT_EQ(Listing(paper_list.begin(), paper_list.begin() + 6), shipped);
  EXPECT_EQ(paper_list[6], (std::pair<std::int32_t, std::u16string>{256, u"User Defined Size"}));
  // Sizes are in tenths of a millimetre: 4 inches are 4 * 254 = 1016 and 6 inches are 6 * 254 =
  // 1524, matching the 4x6 paper listed first.
  EXPECT_EQ(papers.sizes[0].width, 1016);
  EXPECT_EQ(papers.sizes[0].length, 1524);
  CNVInkPageBorderless borderless;
  Attach(borderless);
  EXPECT_EQ(listed(borderless), (Listing{{2, u"Off"}})) << "the rolls have no borderless twin";
  CNVInkPageOutputQuality quality;
  Attach(quality);
  // The model's high mode is its standard class; the record's detailed
  // selection adds Custom.
  EXPECT_EQ(listed(quality), (Listing{{1, u"Standard"}, {999, u"Custom"}}));
  EXPECT_EQ(quality.display_name, u"Print Quality");
  CNVInkJobDuplexAllDocumentsContiguously duplex;
  Attach(duplex);
  EXPECT_EQ(listed(duplex), (Listing{{1, u"Off"}}));
  CNVInkPageOutputColor colour;
  Attach(colour);
  EXPECT_EQ(listed(colour), (Listing{{2, u"Color"}, {1, u"Grayscale"}}));
}
