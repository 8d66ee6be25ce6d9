// The output-colour, colour-management, output-quality and two-sided
// keyword handlers on the staged QM-8200 model and on models made for the
// cases, with the status-monitor double answering for the two-sided unit.
#include "driver/printticket/handler/nvink_output_handlers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/printticket/handler/tests/handler_fixture.h"
#include "driver/printticket/keyword/feature_keywords.h"
#include "driver/printticket/xml/tests/independent_reader.h"
#include "driver/settings/record_bytes.h"

namespace {

using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSFalse;
using zel::drv::kSOk;

using pttest::OptionIds;

// Copies the whole 1208-byte settings record, so a test can show that a refused or ignored choice
// left every byte as it was.
std::vector<std::uint8_t> Snapshot(CData* data) {
  return {data->CDevMode::GetRecord(), data->CDevMode::GetRecord() + 1208};
}

class OutputHandlers : public pttest::HandlerFixture {};

// The option id is the colour mode plus one: 1 is mode 0 (monochrome), 2 is mode 1 (colour) and 3
// is mode 2. Model flag 0x8000 decides whether 3 is offered. Without it a request for 3 is still
// accepted but lands on mode 1, so GetSelection answers 2, not the 3 that was asked for.
TEST_F(OutputHandlers, OutputColourThreeIsColourWithoutAdvancedBlackAndWhite) {
  const struct {
    const char* model_flags;
    std::vector<std::int32_t> offered;
    std::int32_t mode_for_3;
  } cases[] = {{"", {2, 1}, 1}, {"dat 24 u32 = 0x8000\n", {2, 1, 3}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model_flags);
    CData* data = UseStaged(c.model_flags);
    ASSERT_NE(data, nullptr);
    CNVInkPageOutputColor colour;
    Attach(colour);
    EXPECT_EQ(OptionIds(colour), c.offered);
    EXPECT_EQ(colour.options[0].display_name, u"Color");
    EXPECT_EQ(colour.options[1].display_name, u"Grayscale");
    ASSERT_EQ(colour.SetSelection(1), kSOk);
    EXPECT_EQ(data->GetColorMode(), 0);
    EXPECT_EQ(data->GetDmColor(), 1);
    ASSERT_EQ(colour.SetSelection(3), kSOk);
    EXPECT_EQ(data->GetColorMode(), c.mode_for_3);
    // The public colour field knows only 1 for monochrome and 2 for colour, so modes 1 and 2 both
    // give 2 here.
    EXPECT_EQ(data->GetDmColor(), 2);
    std::int32_t id = 0;
    ASSERT_EQ(colour.GetSelection(&id), kSOk);
    EXPECT_EQ(id, c.mode_for_3 + 1);
    ASSERT_EQ(colour.SetSelection(2), kSOk);
    EXPECT_EQ(data->GetColorMode(), 1);
  }
}

TEST_F(OutputHandlers, OutputColourRefusesAModeTheMediaCannotPrint) {
  // Glossy prints only in colour and is no monochrome media (flag 128).
  std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  // Offset 29 is where the value 0x0B starts inside the matched text. The new value has the same
  // length and no longer matches, so searching again from the same position moves on to the next
  // record and the loop ends. Bit n of this mask stands for colour mode n: 0x02 leaves only mode
  // 1.
  for (std::size_t at = 0; (at = model.find("12:u32=257 16:u32=0xF 48:u16=0x0B", at)) != std::string::npos;)
    model.replace(at + 29, 4, "0x02");
  // Adds flag 0x80 (128) to the first record with this value. If the model text no longer holds
  // it, find gives npos and replace throws, so the test cannot run on with an unchanged model.
  model.replace(model.find("8:u32=0x20000000"), 16, "8:u32=0x20000080");
  CData* data = Use(model);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->LoadDefaultSettings(), 1);
  // The edits above concern Glossy, media 257, so the defaults must have chosen it, in colour,
  // before the refusals below mean anything.
  ASSERT_EQ(data->GetDmMediaType(), 257u);
  ASSERT_EQ(data->GetColorMode(), 1);
  CNVInkPageOutputColor colour;
  Attach(colour);
  EXPECT_EQ(OptionIds(colour), (std::vector<std::int32_t>{2}));
  EXPECT_FALSE(colour.IsColorModeAllowed(0));
  EXPECT_TRUE(colour.IsColorModeAllowed(1));
  EXPECT_FALSE(colour.IsColorModeAllowed(2));
  const auto before = Snapshot(data);
  // A refused choice is kSFalse rather than an error code, and it must not leave a half-made
  // change in the record.
  EXPECT_EQ(colour.SetSelection(1), kSFalse);
  EXPECT_EQ(Snapshot(data), before);
  EXPECT_EQ(colour.SetSelection(3), kSOk) << "colour is in force already";
  EXPECT_EQ(Snapshot(data), before);
  EXPECT_EQ(colour.GetSelection(nullptr), kEInvalidArg);
}

// Walks one settings object through monochrome, colour and a missing dmFields bit. The order
// matters, since each step starts from the adjustment the one before left behind.
TEST_F(OutputHandlers, ColourManagementActsOnlyInColour) {
  CData* data = UseStaged();
  ASSERT_NE(data, nullptr);
  CNVInkPageColorManagement management;
  Attach(management);
  ASSERT_EQ(data->GetColorMode(), 1);
  EXPECT_EQ(OptionIds(management), (std::vector<std::int32_t>{1, 3, 2}));
  EXPECT_EQ(management.options[0].display_name, u"Off");
  // Monochrome: None changes nothing, and only the driver's own matching
  // is listed.
  data->SetColorMode(0);
  ASSERT_EQ(data->GetColorMode(), 0);
  // Bit 0x800000 of dmFields marks the colour-management method as present. It is set before the
  // monochrome check so that the unchanged record can only be due to the colour mode, not to the
  // missing bit tested at the end.
  data->SetDmFields(data->GetDmFields() | 0x800000);
  EXPECT_EQ(OptionIds(management), (std::vector<std::int32_t>{3}));
  const auto before = Snapshot(data);
  EXPECT_EQ(management.SetSelection(1), kSOk);
  EXPECT_EQ(Snapshot(data), before);
  // Colour: None turns colour management off (adjustment 4).
  data->SetColorMode(1);
  ASSERT_EQ(management.SetSelection(1), kSOk);
  EXPECT_EQ(data->GetColorAdjustMode(), 4u);
  std::int32_t id = 0;
  ASSERT_EQ(management.GetSelection(&id), kSOk);
  EXPECT_EQ(id, 1);
  // The list follows the current settings: id 3 was offered at the start of the test and is gone
  // once None has been chosen with the method bit set.
  EXPECT_EQ(OptionIds(management), (std::vector<std::int32_t>{1, 2}));
  ASSERT_EQ(management.SetSelection(2), kSOk);
  EXPECT_EQ(data->GetColorAdjustMode(), 1u);
  // Without the method in dmFields a choice is not applied.
  data->SetDmFields(data->GetDmFields() & ~0x800000u);
  // The result is kSOk although nothing is applied, so a caller cannot tell from it whether the
  // choice took effect. The adjustment stays at the 1 set by choice 2.
  EXPECT_EQ(management.SetSelection(1), kSOk);
  EXPECT_EQ(data->GetColorAdjustMode(), 1u);
}

// Four colour modes of Glossy on the roll whose level records give the
// quality classes 1, 1, 2, 2, then a Luster mode; a print setting of
// each media.
const char kQualityModel[] = R"(
source: 0:s16=256 2:s16=1 12:u32=1 24:s32=890 28:s32=1270 32:s32=3050 36:s32=38100
paper: 0:s16=9 4:s16=1 8:s32=2976 12:s32=4209 16:u32=0x3 28:s16=0 30:s16=0
table1: 0:s32=0
level: 0:s16=0 4:u8=1
level: 0:s16=1 4:u8=2
kind: 0:u32=257 4:u32=0x3 16:s16=1
kind: 0:u32=260 4:u32=0x3 16:s16=2
mode: 0:s16=1 4:s16=0 12:u32=257 16:u32=0x3 48:u16=0x2 50:s16=1 116:u16=1
mode: 0:s16=2 4:s16=0 12:u32=257 16:u32=0x3 48:u16=0x2 50:s16=2 116:u16=2
mode: 0:s16=3 4:s16=1 12:u32=257 16:u32=0x3 48:u16=0x2 50:s16=3 116:u16=3
mode: 0:s16=4 4:s16=1 12:u32=257 16:u32=0x3 48:u16=0x2 50:s16=4 116:u16=4
mode: 0:s16=5 4:s16=0 12:u32=260 16:u32=0x3 48:u16=0x2 50:s16=5 116:u16=1
A: 0:s16=1 6:s16=1 8:u32=257 12:s16=1 22:u16=150 96:u32=0x3
A: 0:s16=2 6:s16=5 8:u32=260 12:s16=1 22:u16=150 96:u32=0x3
)";

// Field 4 of a mode record selects a level record, which gives the class: modes 1 and 2 use level
// 0 (class 1), modes 3 and 4 use level 1 (class 2). Of the four, the first keeps 1 and the last
// keeps 2, while the two between get kMiddleClass and are offered as 2. The result is the id list
// 1, 2, 2, 2.
TEST_F(OutputHandlers, MiddleQualityClassesBecomeTwo) {
  CData* data = Use(kQualityModel);
  ASSERT_NE(data, nullptr);
  data->Set336(257);
  data->SetDmMediaType(257);
  data->SetColorMode(1);
  data->Set340(1);
  CNVInkPageOutputQuality quality;
  Attach(quality);
  CNVInkPageOutputQuality::Levels levels;
  ASSERT_EQ(quality.CollectQualityLevels(&levels), kSOk);
  // Four and not five: the last mode record belongs to media 260 and is filtered out.
  ASSERT_EQ(levels.size(), 4u);
  EXPECT_EQ(levels[0].first, 1);
  EXPECT_EQ(levels[1].first, CNVInkPageOutputQuality::kMiddleClass);
  EXPECT_EQ(levels[2].first, CNVInkPageOutputQuality::kMiddleClass);
  EXPECT_EQ(levels[3].first, 2);
  // The 16-bit field at offset 330 of the record decides on the Custom option: 1 leaves it out, 0
  // adds id 999 at the end and makes GetSelection report 999.
  zel::drv::WriteField<std::int16_t>(data->CDevMode::GetRecord(), 330, 1);
  EXPECT_EQ(OptionIds(quality), (std::vector<std::int32_t>{1, 2, 2, 2}));
  EXPECT_EQ(quality.options[0].display_name, u"Standard");
  EXPECT_EQ(quality.options[2].display_name, u"Standard") << "the text of the option before";
  EXPECT_EQ(quality.options[3].display_name, u"Fine");
  // A detailed mode adds Custom.
  zel::drv::WriteField<std::int16_t>(data->CDevMode::GetRecord(), 330, 0);
  EXPECT_EQ(OptionIds(quality), (std::vector<std::int32_t>{1, 2, 2, 2, 999}));
  EXPECT_EQ(quality.options[4].display_name, u"Custom");
  std::int32_t id = 0;
  ASSERT_EQ(quality.GetSelection(&id), kSOk);
  EXPECT_EQ(id, 999);
  // No mode of the media in the colour mode: no levels.
  data->SetDmMediaType(999);
  levels.clear();
  EXPECT_EQ(quality.CollectQualityLevels(&levels), kSFalse);
  EXPECT_EQ(quality.BuildOptions(), kEFail);
  // A failed build does not reset the built state. Callers have to look at the result of
  // BuildOptions, because OptionsBuilt still answers 1 for the earlier list.
  EXPECT_EQ(quality.OptionsBuilt(), 1) << "kept from the builds before";
}

// The rows run in order on one settings object, so each reported id depends on the rows before it.
// Requests for 999 and 0 are accepted but reported as 2; 3 and -1 are refused and keep the 2
// already there. The last row moves to 1, which shows that the reported 2 was not fixed.
TEST_F(OutputHandlers, QualityChoicesFollowTheModeFlags) {
  CData* data = Use(kQualityModel);
  ASSERT_NE(data, nullptr);
  data->Set336(257);
  data->SetDmMediaType(257);
  data->Set340(1);
  CNVInkPageOutputQuality quality;
  Attach(quality);
  const struct {
    std::int32_t asked;
    int result;
    std::int32_t reported;
  } cases[] = {{2, kSOk, 2}, {999, kSOk, 2}, {0, kSOk, 2}, {3, kSFalse, 2}, {-1, kSFalse, 2}, {1, kSOk, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(quality.SetSelection(c.asked), c.result) << c.asked;
    std::int32_t id = 0;
    ASSERT_EQ(quality.GetSelection(&id), kSOk);
    EXPECT_EQ(id, c.reported) << c.asked;
    // Choosing a quality must stay within the modes of the current media and not slip to the
    // Luster mode.
    EXPECT_EQ(data->GetDmMediaType(), 257u) << c.asked;
  }
  EXPECT_EQ(quality.GetSelection(nullptr), kEInvalidArg);
}

// A sheet feeder that feeds both sides (0x100000) on a model with the
// automatic two-sided unit (feature word D bit 4), and A4 on it.
const char kDuplexModel[] = R"(
dat 12 u32 = 0x0780AF1F
dat 32 u32 = 0x4
source: 0:s16=7 2:s16=2 8:u32=0x100000 12:u32=4 24:s32=890 28:s32=1270 32:s32=2159 36:s32=2794
paper: 0:s16=9 4:s16=1 8:s32=2976 12:s32=4209 16:u32=0x3 28:s16=0 30:s16=0
table1: 0:s32=0
kind: 0:u32=1 4:u32=0x3 16:s16=1
mode: 0:s16=1 12:u32=1 16:u32=0x3 48:u16=0x3 116:u16=1 204:u16=1
A: 0:s16=1 6:s16=1 8:u32=1 12:s16=1 22:u16=150 96:u32=0x3
)";

// Two-sided printing is offered only when the model, the source and the printer's own answer
// agree. The first rows vary the answer alone; the part after the loop keeps the good answer and
// takes the feed flag from the source.
TEST_F(OutputHandlers, TwoSidedOptionsNeedTheUnitThePrinterReports) {
  const struct {
    const char* monitor;
    std::vector<std::int32_t> offered;
  } cases[] = {{"OptionState=4\n", {1, 3, 2}}, {"OptionState=0\n", {1}}, {"Result=2\nOptionState=3\n", {1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.monitor);
    // Staged before the model and the handler are set up, so that whatever they ask about the unit
    // finds this row's reply.
    MonitorInfo(c.monitor);
    CData* data = Use(kDuplexModel);
    ASSERT_NE(data, nullptr);
    data->SetDmOutputPaper(9);
    ASSERT_EQ(data->SetDuplexInfo(0), 1);
    CNVInkJobDuplexAllDocumentsContiguously duplex;
    Attach(duplex);
    EXPECT_EQ(OptionIds(duplex), c.offered);
    EXPECT_EQ(duplex.options[0].display_name, u"Off");
    // Index 1 exists only when all three options are offered. Id 3 is the short-side binding and
    // comes before 2 in the list.
    if (c.offered.size() == 3) EXPECT_EQ(duplex.options[1].display_name, u"Binding Edge: Short Side");
  }
  // A source without the two-sided feed offers one-sided printing only.
  MonitorInfo("OptionState=4\n");
  std::string model = kDuplexModel;
  // Both texts are 14 characters long, so only the value changes. Flag 0x100000 is cleared while
  // the monitor still reports state 4, which leaves the source as the only reason for the shorter
  // list.
  model.replace(model.find("8:u32=0x100000"), 14, "8:u32=0x000000");
  CData* data = Use(model);
  ASSERT_NE(data, nullptr);
  data->SetDmOutputPaper(9);
  CNVInkJobDuplexAllDocumentsContiguously duplex;
  Attach(duplex);
  EXPECT_EQ(OptionIds(duplex), (std::vector<std::int32_t>{1}));
}

TEST_F(OutputHandlers, TwoSidedChoices) {
  MonitorInfo("OptionState=4\n");
  CData* data = Use(kDuplexModel);
  ASSERT_NE(data, nullptr);
  data->SetDmOutputPaper(9);
  CNVInkJobDuplexAllDocumentsContiguously duplex;
  Attach(duplex);
  const struct {
    std::int32_t asked;
    std::int32_t dm_duplex;
  } cases[] = {{2, 2}, {3, 3}, {1, 1}, {7, 1}, {3, 3}, {0, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(duplex.SetSelection(c.asked), kSOk) << c.asked;
    std::int32_t id = 0;
    ASSERT_EQ(duplex.GetSelection(&id), kSOk);
    EXPECT_EQ(id, c.dm_duplex) << c.asked;
    EXPECT_EQ(data->IsTwoSided(), c.dm_duplex != 1 ? 1 : 0) << c.asked;
  }
}

// The capabilities name each quality option once: the middle classes all
// became 2.
TEST_F(OutputHandlers, CapabilitiesWriteARepeatedQualityOnce) {
  CData* data = Use(kQualityModel);
  ASSERT_NE(data, nullptr);
  data->Set336(257);
  data->SetDmMediaType(257);
  data->Set340(1);
  // Keeps Custom out of the list, so only the level options are written.
  zel::drv::WriteField<std::int16_t>(data->CDevMode::GetRecord(), 330, 1);
  CPTXmlHandler* h = context_->XmlHandler();
  CXMLDocument* caps = nullptr;
  ASSERT_EQ(h->CreateDocument(&caps), kSOk);
  // The document is prepared in this order: namespaces registered, root created, document attached
  // to the XML handler. Only then does the keyword class add its part to it.
  ASSERT_EQ(h->RegisterStandardNamespaces(), kSOk);
  PTNode root;
  ASSERT_EQ(h->CreatePrintCapabilitiesRoot(caps, &root), kSOk);
  ASSERT_EQ(h->Attach(caps), kSOk);
  CPageOutputQuality quality(context_.get());
  ASSERT_EQ(quality.GetPrintCapabilities(&caps), kSOk);
  std::vector<std::string> options;
  // Tags are read back as the namespace in braces followed by the local name, so this keeps just
  // the Option elements of the print schema framework.
  for (const auto& [tag, name] : pttest::SaveAndRead(caps, root_.path() / "caps.xml").elements)
    if (tag == "{" + pttest::kPsf + "}Option") options.push_back(name);
  caps->Release();
  // MiddleQualityClassesBecomeTwo gets the ids 1, 2, 2, 2 from this model; in the document Level2
  // appears once.
  EXPECT_EQ(options, (std::vector<std::string>{"nvns200:Level1", "nvns200:Level2"}));
}

}  // namespace
