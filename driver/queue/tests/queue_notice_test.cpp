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
    module_ = zel::ui::LoadResourceModule(zel::test::LibDir() / "DriverUiText64.res");
    ASSERT_NE(module_, nullptr);
  }
  void* module_ = nullptr;
};

TEST_F(QueueNotice, DryingNoticeNamesTheMedia) {
  const std::u16string glossy =
      u"[Glossy] has been set. Let each print dry well before stacking or framing it.";
  const std::u16string matte = u"[Matte] has been set. Let each print dry well before stacking or framing it.";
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

TEST(QueueMessage, TextIsCutToFitWithItsTerminator) {
  const struct {
    std::size_t length, kept;
  } rows[] = {{0, 0}, {10, 10}, {1023, 1023}, {1024, 1023}, {5000, 1023}};
  for (const auto& row : rows) {
    std::u16string buffer(1100, u'#');
    zel::drvqueue::FitMessage(std::u16string(row.length, u'x'), buffer.data());
    EXPECT_EQ(std::u16string(buffer.c_str()).size(), row.kept) << row.length;
    EXPECT_EQ(buffer[1024], u'#') << "nothing beyond the buffer, " << row.length;
  }
}

}  // namespace
