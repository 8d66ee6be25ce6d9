// The setting notice of the queue's settings API: the drying notice of
// media 355 and 335 on a source that carries the notice flag, with the
// media's name, the line breaks made blanks, and the message buffer's fit.
#include <gtest/gtest.h>

#include <string>

#include "driver/queue/settingsapi/queue_notice.h"
#include "driver/settings/data.h"
#include "driver/settings/tests/built_settings.h"
#include "platform/ui/resources/resources.h"
#include "testsupport/temp_root.h"

namespace {

// Media 355 ("Glossy") and 335 ("Matte"); a source with flag 0x8000000
// and one without.
std::string Model(std::uint32_t flag_word) {
  // The order of the source lines matters, as the test chooses a source by its index: index 0 is
  // the flagged source with id 1, index 1 the plain one with id 2.
  return "source: 0:s16=1 8:u32=0x8000000\n"
         "source: 0:s16=2\n"
         "kind: 0:u32=355 4:u32=0xFFFF 16:s16=1\n"
         "kind: 0:u32=335 4:u32=0xFFFF 16:s16=3\n"
         "mode: 0:s16=1 12:u32=355 16:u32=0xFFFF 48:u16=0x3\n"
         "mode: 0:s16=1 12:u32=335 16:u32=0xFFFF 48:u16=0x3\n"
         "dat 72 u32 = " +
         std::to_string(flag_word) + "\n";
}

class QueueNotice : public zel::test::BuiltSettingsTest {
 protected:
  void SetUp() override {
    BuiltSettingsTest::SetUp();
    // The notice wording and the media names come from this resource module, so the tests cannot
    // compare texts without it.
    module_ = zel::ui::LoadResourceModule(zel::test::LibDir() / "DriverUiText64.res");
    ASSERT_NE(module_, nullptr);
  }
  void* module_ = nullptr;
};

TEST_F(QueueNotice, DryingNoticeNamesTheMedia) {
  const std::u16string glossy =
      u"[Glossy] has been set. Let each print dry well before stacking or framing it.";
  const std::u16string matte = u"[Matte] has been set. Let each print dry well before stacking or framing it.";
  // Each media has its own bit in the flag word: 64 goes with 355 and 16 with 335. The row with
  // both bits set still gives no notice, because source index 1 lacks the source flag.
  const struct {
    std::uint32_t flags, media;
    std::int16_t source;
    std::uint32_t notice;
    std::u16string text;
  } rows[] = {
      {64, 355, 0, 2256, glossy}, {16, 355, 0, 0, u""},    {16, 335, 0, 2256, matte},
      {64, 335, 0, 0, u""},       {64 | 16, 355, 1, 0, u""}, {0, 355, 0, 0, u""},
  };
  for (const auto& row : rows) {
    auto data = Object(Model(row.flags));
    ASSERT_NE(data, nullptr);
    data->SetDmSourceIndex(row.source);
    data->Set336(row.media);
    const std::string what = "flags " + std::to_string(row.flags) + " media " + std::to_string(row.media) +
                             " source " + std::to_string(row.source);
    std::uint32_t media = 0;
    EXPECT_EQ(zel::drvqueue::CurrentNotice(*data, &media), row.notice) << what;
    if (row.notice) EXPECT_EQ(media, row.media) << what;
    // The old content must be gone even when there is no notice: the call then returns 0 and
    // leaves an empty text.
    std::u16string text = u"left over";
    EXPECT_EQ(zel::drvqueue::NoticeText(*data, module_, &text), 0) << what;
    EXPECT_EQ(text, row.text) << what;
  }
  // Without the resources a notice cannot be told.
  auto data = Object(Model(64));
  ASSERT_NE(data, nullptr);
  data->SetDmSourceIndex(0);
  data->Set336(355);
  std::u16string text;
  EXPECT_EQ(zel::drvqueue::NoticeText(*data, nullptr, &text), 10);
}

// The staged model with the margin choices of its first paper (4x6):
// kind 0 without margins, kind 1 a bottom margin of the given 1/360 inch,
// the margin kinds in use (model flag A 0x8000), the model data's flag
// word and the colour flags of media 257's mode records.
std::string MarginModel(std::int32_t bottom, std::uint32_t flag_word, const std::string& colour_flags) {
  std::string model = zel::test::ReadFile(zel::test::SourceDir() / "data/driver/QM8200.model");
  // Only the first match is replaced. A text that is not found fails the test, as the rows would
  // otherwise run on an unchanged model and the ones expecting no notice would pass for the wrong
  // reason.
  auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = model.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) model.replace(at, from.size(), to);
  };
  // The two lines differ in the field at 34, which goes from 0 to 1. The bottom value sits at
  // offset 12 of the table1 record added below and is read back by the test as margins[3].
  replace("paper: 0:s16=280 2:s16=1600 8:s32=1440 12:s32=2160 16:u32=0xF 28:s16=0 30:s16=0 32:s16=0 34:s16=0",
          "paper: 0:s16=280 2:s16=1600 8:s32=1440 12:s32=2160 16:u32=0xF 28:s16=0 30:s16=0 32:s16=0 34:s16=1");
  for (int quality : {1, 2})
    replace("mode: 0:s16=" + std::to_string(quality) + " 4:s16=" + std::to_string(quality - 1) +
                " 6:s16=1 12:u32=257 16:u32=0xF 48:u16=0x0B",
            "mode: 0:s16=" + std::to_string(quality) + " 4:s16=" + std::to_string(quality - 1) +
                " 6:s16=1 12:u32=257 16:u32=0xF 48:u16=" + colour_flags);
  model += "table1: 0:s32=0 4:s32=0 8:s32=0 12:s32=" + std::to_string(bottom) + "\n";
  model += "dat 20 u32 = 0x8000\ndat 72 u32 = " + std::to_string(flag_word) + "\n";
  return model;
}

TEST_F(QueueNotice, BottomMarginNoticeOfThePrintableAreaThatReachesThreeMillimetres) {
  const std::u16string text =
      u"The printable area reaches 3 mm from the bottom edge of the paper. The bottom margin may print less evenly.";
  // One unit is 25.4/360 mm, so 42 is 2.96 mm and 43 is 3.03 mm, both 3.0 to the nearest tenth,
  // while 41 gives 2.9 and 44 gives 3.1. The colour flags need bits 1 and 2 together: 0x0B and
  // 0x03 have both, 0x0A and 0x09 just one.
  const struct {
    const char* what;
    std::int32_t bottom;
    std::uint32_t flag_word;
    const char* colour_flags;
    std::uint32_t margin_kind;
    std::uint32_t notice;
  } rows[] = {
      {"3 mm chosen", 42, 8, "0x0B", 1, 2255},
      {"43/360 inch is 3 mm too", 43, 8, "0x03", 1, 2255},
      {"the other margin choice", 42, 8, "0x0B", 0, 0},
      {"without flag word bit 8", 42, 64 | 16 | 2, "0x0B", 1, 0},
      {"colour alone", 42, 8, "0x0A", 1, 0},
      {"greyscale alone", 42, 8, "0x09", 1, 0},
      {"2.9 mm", 41, 8, "0x0B", 1, 0},
      {"3.1 mm", 44, 8, "0x0B", 1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto data = Object(MarginModel(row.bottom, row.flag_word, row.colour_flags));
    ASSERT_NE(data, nullptr);
    // 4x6 on Glossy Photo (media 257) in standard quality, the first source.
    data->SetDmSourceIndex(0);
    data->SetDmDefaultSource(700);
    data->SetDmPaperSize(280);
    data->SetDmOutputPaper(280);
    data->Set336(257);
    data->Set334(1);
    data->Set476(row.margin_kind);
    std::int32_t margins[4] = {};
    ASSERT_TRUE(data->GetOutputPaperMargins(margins));
    // This proves that the margin choice took effect before the notice is asked for, so a row
    // without a notice cannot owe that to a failed setup.
    ASSERT_EQ(margins[3], row.margin_kind == 1 ? row.bottom : 0);
    // The start value 7 shows that the call itself writes the 0.
    std::uint32_t media = 7;
    EXPECT_EQ(zel::drvqueue::CurrentNotice(*data, &media), row.notice);
    EXPECT_EQ(media, 0u) << "the notice names no media";
    std::u16string told = u"left over";
    EXPECT_EQ(zel::drvqueue::NoticeText(*data, module_, &told), 0);
    EXPECT_EQ(told, row.notice ? text : u"");
  }
}

TEST(QueueMessage, TextIsCutToFitWithItsTerminator) {
  // The message buffer holds 1024 characters with the terminator, so 1023 fit whole and 1024 lose
  // their last one.
  const struct {
    std::size_t length, kept;
  } rows[] = {{0, 0}, {10, 10}, {1023, 1023}, {1024, 1023}, {5000, 1023}};
  for (const auto& row : rows) {
    // The test's buffer is longer than the 1024 and filled with marks: a missing terminator would
    // lengthen the string read back, and a write too far would change the mark at index 1024.
    std::u16string buffer(1100, u'#');
    zel::drvqueue::FitMessage(std::u16string(row.length, u'x'), buffer.data());
    EXPECT_EQ(std::u16string(buffer.c_str()).size(), row.kept) << row.length;
    EXPECT_EQ(buffer[1024], u'#') << "nothing beyond the buffer, " << row.length;
  }
}

}  // namespace
