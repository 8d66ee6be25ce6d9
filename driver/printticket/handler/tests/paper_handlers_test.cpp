// The input-bin, media-type, media-size and borderless keyword handlers on
// a model made for the cases: what they offer and what a choice leaves in
// the settings.
#include "driver/printticket/handler/nvink_paper_handlers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/printticket/handler/tests/handler_fixture.h"
#include "driver/printticket/query/print_schema_namespaces.h"
#include "driver/printticket/query/query_print_ticket.h"

namespace {

using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSFalse;
using zel::drv::kSOk;

// Sources in record order (second flag word: the feed family): 0 the
// roll's borderless twin 257 (cuts), 1 the roll 256, 2 a sheet feeder 7,
// 3 a two-sided feed 8 and 4 its borderless twin 9. Names 1531 and 1532
// for the roll and the sheet feeder.
// Papers (two source-mask bits a source): A4 everywhere, 4x6 on the
// rolls, Letter everywhere but without two-sided printing (0x10000 in the
// second flag word).
// Media: Glossy 257 everywhere, Luster 260 without two-sided printing
// (1024), Matte 262 only on the sheet feeder; modes of each in monochrome
// and colour, and a colour print setting of each. Room for four user
// papers.
const char kModel[] = R"(
source: 0:s16=257 2:s16=1 8:u32=0x400000 12:u32=1 24:s32=890 28:s32=1270 32:s32=3050 36:s32=38100
source: 0:s16=256 2:s16=1 12:u32=1 24:s32=890 28:s32=1270 32:s32=3050 36:s32=38100
source: 0:s16=7 2:s16=2 12:u32=4 24:s32=890 28:s32=1270 32:s32=2159 36:s32=2794
source: 0:s16=8 2:s16=3 8:u32=0x100000 12:u32=2 24:s32=890 28:s32=1270 32:s32=2159 36:s32=2794
source: 0:s16=9 2:s16=3 8:u32=0x500000 12:u32=2 24:s32=890 28:s32=1270 32:s32=2159 36:s32=2794
paper: 0:s16=9 4:s16=1 8:s32=2976 12:s32=4209 16:u32=0x3FF 28:s16=0 30:s16=0
paper: 0:s16=280 4:s16=2 8:s32=1440 12:s32=2160 16:u32=0xF 28:s16=0 30:s16=0
paper: 0:s16=1 4:s16=2 8:s32=3060 12:s32=3960 16:u32=0x3FF 20:u32=0x10000 28:s16=0 30:s16=0
table1: 0:s32=0
kind: 0:u32=257 4:u32=0x3FF 16:s16=1
kind: 0:u32=260 4:u32=0x3FF 8:u32=1024 16:s16=2
kind: 0:u32=262 4:u32=0x30 16:s16=3
mode: 0:s16=1 12:u32=257 16:u32=0x3FF 48:u16=0x3 116:u16=1 204:u16=1
mode: 0:s16=2 12:u32=260 16:u32=0x3FF 48:u16=0x3 116:u16=1 204:u16=1
mode: 0:s16=3 12:u32=262 16:u32=0x3FF 48:u16=0x3 116:u16=1 204:u16=1
A: 0:s16=1 6:s16=1 8:u32=257 12:s16=1 22:u16=150 96:u32=0x3FF
A: 0:s16=2 6:s16=2 8:u32=260 12:s16=1 22:u16=150 96:u32=0x3FF
A: 0:s16=3 6:s16=3 8:u32=262 12:s16=1 22:u16=150 96:u32=0x3FF
count_e = 4
)";

// Positions of the source records in kModel, not source ids: kSheet is position 2, whose id is 7.
// The settings store the position while the input-bin options use the ids. Reordering the source
// lines means changing these, along with the two mask bits each source has in the paper, kind,
// mode and A lines.
constexpr std::int16_t kTwin = 0, kRoll = 1, kSheet = 2, kFeed = 3;

using pttest::OptionIds;

class PaperHandlers : public pttest::HandlerFixture {};

// Pins the position of each name in the keyword list, so inserting or moving an entry shows up
// here. A name that is not in the list gives -1, as the output-colour and two-sided keywords do.
TEST_F(PaperHandlers, KeywordListPositionsDecideTheRules) {
  CNVInkQueryPrintTicket query;
  const struct {
    const char16_t* name;
    std::int32_t position;
  } cases[] = {{u"PageInputBin", 2},      {u"PageBorderless", 3}, {u"PageMediaType", 4},
               {u"PageOutputQuality", 5}, {u"PageMediaSize", 6},  {u"PageColorManagement", 8},
               {u"PageOutputColor", -1},  {u"JobDuplexAllDocumentsContiguously", -1}};
  for (const auto& c : cases) EXPECT_EQ(query.FindKeyword(c.name, ptns::kKeywords), c.position);
}

// Source n owns mask bits 2n and 2n+1. The sheet feeder at position 2 tests 0x30, which Matte has
// and the 4x6 paper (0xF) lacks; the roll at position 1 tests 0xC, where it is the other way
// round. Two-sided printing then removes Luster by its flag 1024 and Letter by 0x10000.
TEST_F(PaperHandlers, TwoSidedPrintingDropsMediaAndPapersThatCannotTakeIt) {
  CData* data = Use(kModel, kSheet);
  ASSERT_NE(data, nullptr);
  CNVInkPageMediaType media;
  CNVInkPageMediaSize papers;
  Attach(media);
  Attach(papers);
  EXPECT_EQ(OptionIds(media), (std::vector<std::int32_t>{257, 260, 262}));
  EXPECT_EQ(OptionIds(papers), (std::vector<std::int32_t>{9, 1}));
  data->SetTwoSidedKind(1);
  ASSERT_EQ(data->IsTwoSided(), 1);
  EXPECT_EQ(OptionIds(media), (std::vector<std::int32_t>{257, 262}));
  EXPECT_EQ(OptionIds(papers), (std::vector<std::int32_t>{9}));
  // On the roll the sheet feeder's media and papers are not offered.
  data->SetTwoSidedKind(0);
  OnSource(data, kRoll);
  EXPECT_EQ(OptionIds(media), (std::vector<std::int32_t>{257, 260}));
  EXPECT_EQ(OptionIds(papers), (std::vector<std::int32_t>{9, 280, 1}));
  ASSERT_EQ(papers.sizes.size(), 3u);
  // The model gives paper sizes in 1/360 inch and the handler in tenths of a millimetre: 1440 /
  // 360 = 4 inches, times 254 is 1016.
  EXPECT_EQ(papers.sizes[1].width, 1016);
  EXPECT_EQ(papers.sizes[1].length, 1524);
  EXPECT_EQ(media.options[0].display_name, u"Glossy");
  EXPECT_EQ(papers.options[0].display_name, u"A4");
}

// Of the five sources only 256 and 7 are listed as bins: the borderless twins 257 and 9 are left
// out, and so is the two-sided feed 8. For the borderless options, 1 means on and 2 means off.
TEST_F(PaperHandlers, TwoSidedFeedIsNoInputBinAndItsTwinNoBorderless) {
  CData* data = Use(kModel, kRoll);
  ASSERT_NE(data, nullptr);
  CNVInkPageInputBin bins;
  CNVInkPageBorderless borderless;
  Attach(bins);
  Attach(borderless);
  EXPECT_EQ(OptionIds(bins), (std::vector<std::int32_t>{256, 7}));
  EXPECT_EQ(bins.options[0].display_name, u"Upper Roll");
  EXPECT_EQ(bins.options[1].display_name, u"Lower Roll");
  EXPECT_EQ(OptionIds(borderless), (std::vector<std::int32_t>{1, 2}));
  OnSource(data, kSheet);
  EXPECT_EQ(OptionIds(borderless), (std::vector<std::int32_t>{2})) << "the sheet feeder has no borderless twin";
  // Source 9 is a borderless twin of this feed, but its flags 0x500000 include the two-sided bit
  // 0x100000, so borderless is still not offered.
  OnSource(data, kFeed);
  EXPECT_EQ(OptionIds(borderless), (std::vector<std::int32_t>{2})) << "the twin of a two-sided feed";
  // An id that is not in the offered list is accepted when it names the source already in use. The
  // same request from the roll, below, is refused and leaves the roll selected.
  EXPECT_EQ(bins.SetSelection(8), kSOk) << "the current source's own id";
  OnSource(data, kRoll);
  EXPECT_EQ(bins.SetSelection(8), kSFalse);
  EXPECT_EQ(data->GetDmSourceIndex(), kRoll);
}

// The rows run in order from the borderless twin. Asking for 256 there stays on the twin, since
// the twin already reports that id, so choosing the bin again does not switch borderless off. From
// the sheet feeder the same 256 goes to the plain roll. Ids 8, 9 and 4711 are refused without
// moving.
TEST_F(PaperHandlers, InputBinChoices) {
  CData* data = Use(kModel, kTwin);
  ASSERT_NE(data, nullptr);
  CNVInkPageInputBin bins;
  Attach(bins);
  std::int32_t id = 0;
  ASSERT_EQ(bins.GetSelection(&id), kSOk);
  EXPECT_EQ(id, 256) << "the borderless source reports its base twin";
  const struct {
    std::int32_t asked;
    int result;
    std::int16_t source;
  } cases[] = {{256, kSOk, kTwin}, {8, kSFalse, kTwin}, {9, kSFalse, kTwin}, {4711, kSFalse, kTwin},
               {7, kSOk, kSheet},  {7, kSOk, kSheet},   {256, kSOk, kRoll}};
  for (const auto& c : cases) {
    EXPECT_EQ(bins.SetSelection(c.asked), c.result) << c.asked;
    EXPECT_EQ(data->GetDmSourceIndex(), c.source) << c.asked;
  }
  EXPECT_EQ(bins.GetSelection(nullptr), kEInvalidArg);
}

// Switching borderless changes the source: 1 goes from the roll to its twin at position 0 and 2
// goes back. Asking for 1 twice stays on the twin. An id other than these two gives kEInvalidArg,
// where the bin, media and size handlers answer an unavailable id with kSFalse, and the source is
// kept.
TEST_F(PaperHandlers, BorderlessChoicesMoveToTheTwin) {
  CData* data = Use(kModel, kRoll);
  ASSERT_NE(data, nullptr);
  CNVInkPageBorderless borderless;
  Attach(borderless);
  const struct {
    std::int32_t asked;
    int result;
    std::int16_t source;
    std::int32_t reported;
  } cases[] = {{2, kSOk, kRoll, 2}, {1, kSOk, kTwin, 1}, {1, kSOk, kTwin, 1},
               {3, kEInvalidArg, kTwin, 1}, {2, kSOk, kRoll, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(borderless.SetSelection(c.asked), c.result) << c.asked;
    EXPECT_EQ(data->GetDmSourceIndex(), c.source) << c.asked;
    std::int32_t id = 0;
    ASSERT_EQ(borderless.GetSelection(&id), kSOk);
    EXPECT_EQ(id, c.reported) << c.asked;
  }
}

TEST_F(PaperHandlers, MediaAndPaperChoices) {
  CData* data = Use(kModel, kRoll);
  ASSERT_NE(data, nullptr);
  CNVInkPageMediaType media;
  CNVInkPageMediaSize papers;
  Attach(media);
  Attach(papers);
  ASSERT_EQ(media.SetSelection(260), kSOk);
  EXPECT_EQ(data->GetDmMediaType(), 260u);
  // Matte exists in the model but not on this source, and 999 does not exist at all. Both get the
  // same answer and leave Luster selected.
  EXPECT_EQ(media.SetSelection(262), kSFalse) << "only on the sheet feeder";
  EXPECT_EQ(media.SetSelection(999), kSFalse);
  EXPECT_EQ(data->GetDmMediaType(), 260u);
  std::int32_t id = 0;
  ASSERT_EQ(media.GetSelection(&id), kSOk);
  EXPECT_EQ(id, 260);

  ASSERT_EQ(papers.SetSelection(280), kSOk);
  EXPECT_EQ(data->GetDmPaperSize(), 280);
  ASSERT_EQ(papers.GetSelection(&id), kSOk);
  EXPECT_EQ(id, 280);
  // A paper the source cannot take changes nothing.
  OnSource(data, kSheet);
  // Taken after the move to the sheet feeder, so a difference could come only from the refused
  // paper. The 4x6 paper has mask 0xF, which covers just the two roll sources.
  const std::vector<std::uint8_t> before(data->CDevMode::GetRecord(), data->CDevMode::GetRecord() + 1208);
  EXPECT_EQ(papers.SetSelection(280), kSFalse);
  EXPECT_EQ(std::memcmp(before.data(), data->CDevMode::GetRecord(), 1208), 0);
  EXPECT_EQ(papers.SetSelection(9, nullptr), kSOk);
  EXPECT_EQ(data->GetDmPaperSize(), 9);
}

// Builds a 192-byte user-paper record with the unit at 4, width at 8 and length at 12, the same
// offsets as in the model's paper lines. The name starts at 64 and has 128 bytes, so it may have
// at most 63 UTF-16 units if the zero fill is to end it.
std::vector<std::uint8_t> UserPaper(const std::u16string& name, std::int32_t width, std::int32_t length) {
  std::vector<std::uint8_t> r(192, 0);
  const std::int16_t unit = 1;
  std::memcpy(r.data() + 4, &unit, 2);
  std::memcpy(r.data() + 8, &width, 4);
  std::memcpy(r.data() + 12, &length, 4);
  std::memcpy(r.data() + 64, name.data(), 2 * name.size());
  return r;
}

// A name with an id in it is valid only while that paper is stored: the same key and id fail
// before SaveUserPaper and succeed after it. The id and name lookups must agree on this in both
// directions.
TEST_F(PaperHandlers, UserPaperNamesHoldOnlyWhileThePaperExists) {
  CData* data = Use(kModel, kRoll);
  ASSERT_NE(data, nullptr);
  CNVInkPageMediaSize papers;
  Attach(papers);
  const NVInkKey key{u"NVUserDefinePaper768", ptns::kPrivate};
  std::int32_t id = 0;
  EXPECT_EQ(papers.GetOptionId(&key, &id), kEFail);
  NVInkKey name;
  EXPECT_EQ(papers.GetOptionName(768, &name), kEFail);
  // The user's own papers take ids from 768.
  ASSERT_EQ(data->SaveUserPaper(UserPaper(u"Postcard", 1000, 1480).data(), 0, 0, 0), 1);
  ASSERT_EQ(papers.GetOptionId(&key, &id), kSOk);
  EXPECT_EQ(id, 768);
  ASSERT_EQ(papers.GetOptionName(768, &name), kSOk);
  EXPECT_EQ(name.name, u"NVUserDefinePaper768");
  EXPECT_EQ(name.uri, ptns::kPrivate);
  const NVInkKey other{u"NVUserDefinePaper305", ptns::kPrivate};
  // The name parses to 305, as the table below shows, but no such paper is stored, so the lookup
  // fails and id keeps its 768.
  EXPECT_EQ(papers.GetOptionId(&other, &id), kEFail);
  EXPECT_EQ(id, 768);
  // Standard names through the table.
  const NVInkKey a4{u"ISOA4", ptns::kKeywords};
  ASSERT_EQ(papers.GetOptionId(&a4, &id), kSOk);
  EXPECT_EQ(id, 9);
  const struct {
    const char16_t* text;
    int result;
    std::int32_t id;
  } parse[] = {{u"NVUserDefinePaper305", kSOk, 305}, {u"Paper42", kSOk, 42}, {u"NVUserDefinePaper", kEFail, 0},
               {u"NVUserDefinePaper12x", kEFail, 0}, {u"NVUserDefinePaper99999999999", kEFail, 0}};
  for (const auto& p : parse) {
    const NVInkKey k{p.text, ptns::kPrivate};
    std::int32_t got = 0;
    EXPECT_EQ(CNVInkPageMediaSize::ParseUserPaperName(&k, &got), p.result);
    // The id means something only on success, so failed rows check just the result.
    if (p.result == kSOk) EXPECT_EQ(got, p.id);
  }
  EXPECT_EQ(CNVInkPageMediaSize::ParseUserPaperName(nullptr, &id), kEInvalidArg);
}

}  // namespace
