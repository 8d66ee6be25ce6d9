// The colour, media, colour-code, intent, bidirectional, image-correction
// and text commands on the staged QM-8200 model, through the loaded
// library's exports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settingsapi/drvdata/records.h"
#include "driver/settingsapi/drvdata/tests/drvdata_fixture.h"
#include "platform/code_page.h"
#include "platform/registry.h"

namespace zel::test {
namespace {

using namespace zel::drvdata;

// Records and output variables reach the exports as an integer, since the same argument also
// carries plain numbers in calls such as set_(record, 212, 1).
std::intptr_t Ptr(void* p) { return reinterpret_cast<std::intptr_t>(p); }

// Reads a list command in two calls, the first for count and width, the second for the elements. T
// must have the width that the command reports, because the buffer is sized in T; callers check
// width afterwards. If the first call fails, the elements returned are zeros, so rc has to be
// checked before the values.
template <typename T>
std::vector<T> List(NvddDataFn range, void* record, std::int32_t id, int* rc, std::uint16_t* width) {
  ValueList list{};
  *rc = range(record, id, Ptr(&list));
  *width = list.width;
  std::vector<T> values(list.count);
  // An empty list ends after the first call, and rc then holds that call's result; the intents
  // test relies on this to see 0 with no values.
  if (*rc != 0 || values.empty()) return values;
  list.array = values.data();
  *rc = range(record, id, Ptr(&list));
  return values;
}

TEST_F(DrvDataTest, ColourMediaAndColourCodes) {
  AppBlock block = DefaultBlock();
  std::int16_t value = 0;
  ASSERT_EQ(get_(block.Record(), 50, Ptr(&value)), 0);
  EXPECT_EQ(value, block.At<std::int16_t>(92)) << "dmColor";
  ASSERT_EQ(range_(block.Record(), 50, Ptr(&value)), 0);
  EXPECT_EQ(value, 2);
  // Colour and media can be read but not set through their commands: both sets answer -1, the code
  // that an unknown id also gets.
  EXPECT_EQ(set_(block.Record(), 50, 1), -1);

  ASSERT_EQ(get_(block.Record(), 60, Ptr(&value)), 0);
  // The settings record keeps the media type in 32 bits while the command returns 16, so the
  // stored value is narrowed before the comparison.
  EXPECT_EQ(value, static_cast<std::int16_t>(block.At<std::uint32_t>(196))) << "dmMediaType";
  int rc = 0;
  std::uint16_t width = 0;
  // Every paper kind of the model takes both rolls.
  const auto media = List<std::uint16_t>(range_, block.Record(), 60, &rc, &width);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(media, (std::vector<std::uint16_t>{257, 260, 262, 264, 271, 276}));
  EXPECT_EQ(set_(block.Record(), 60, 257), -1);

  // The mode records' colour word 0x0B: monochrome, colour and advanced
  // black and white.
  const auto codes = List<std::uint32_t>(range_, block.Record(), 236, &rc, &width);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(width, 4);
  // The codes are not simply the bits of the colour word: 0x0B has the bits 1, 2 and 8, and the
  // third code is 256.
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{1, 2, 256}));
  // The mode at 340 works as an index into those codes: 0 gives 1, 1 gives 2 and 2 gives 256.
  // Values on either side, 3 and -1, answer -9, and the output is then not compared.
  const struct {
    std::int16_t mode;
    int rc;
    std::int32_t code;
  } modes[] = {{0, 0, 1}, {1, 0, 2}, {2, 0, 256}, {3, -9, 0}, {-1, -9, 0}};
  for (const auto& m : modes) {
    block.Put<std::int16_t>(340, m.mode);
    std::int32_t code = 0;
    EXPECT_EQ(get_(block.Record(), 236, Ptr(&code)), m.rc) << m.mode;
    if (m.rc == 0) EXPECT_EQ(code, m.code) << m.mode;
  }
}

TEST_F(DrvDataTest, BidirectionalPrintingIsOptionFourOfItsWord) {
  AppBlock block = DefaultBlock();
  std::int16_t value = 0;
  ASSERT_EQ(range_(block.Record(), 212, Ptr(&value)), 0);
  EXPECT_EQ(value, 1) << "the rolls leave it to the user";
  // The cases depend on their order. The refused 2 and -1 expect the bit left by the case before
  // them, which is why they follow the 0.
  const struct {
    std::int16_t value;
    int rc;
    std::uint32_t bit;
  } cases[] = {{1, 0, 4}, {0, 0, 0}, {2, -2, 0}, {-1, -2, 0}, {1, 0, 4}};
  for (const auto& c : cases) {
    // The level word is set to 2 before each case, so a successful set, which clears it, can be
    // told from a refused one, which must leave it alone.
    block.Put<std::int16_t>(330, 2);
    EXPECT_EQ(set_(block.Record(), 212, c.value), c.rc) << c.value;
    EXPECT_EQ(block.At<std::int16_t>(330), c.rc == 0 ? 0 : 2) << "a set clears the quality level word";
    EXPECT_EQ(block.At<std::uint32_t>(428) & 4, c.bit) << c.value;
    ASSERT_EQ(get_(block.Record(), 212, Ptr(&value)), 0);
    EXPECT_EQ(value, c.bit ? 1 : 0);
  }
  // With a mode that has no colour block the two exports fail differently: range gives -9 and set
  // gives -2.
  block.Put<std::int16_t>(340, 5);
  EXPECT_EQ(range_(block.Record(), 212, Ptr(&value)), -9) << "no colour block for that mode";
  EXPECT_EQ(set_(block.Record(), 212, 0), -2);
}

TEST_F(DrvDataTest, ImageCorrectionIsOfferedForColourWithAMode348AboveOne) {
  AppBlock block = DefaultBlock();
  std::int16_t value = 0;
  // With 1 at offset 348 the command behaves as if it did not exist, and get, range and set all
  // answer -1. From 2 on it answers, and the other words decide the result.
  block.Put<std::uint16_t>(348, 1);
  EXPECT_EQ(get_(block.Record(), 218, Ptr(&value)), -1);
  EXPECT_EQ(range_(block.Record(), 218, Ptr(&value)), -1);
  EXPECT_EQ(set_(block.Record(), 218, 0), -1);

  block.Put<std::uint16_t>(348, 2);
  block.Put<std::int16_t>(340, 1);
  // Correction counts as on when bit 2 is set in either word: adjust 0 with correction 2 gives 1,
  // and so does adjust 6 with correction 0. Adjust 4 withdraws the offer, so get gives 0 even with
  // correction 2, and set is refused.
  const struct {
    std::uint16_t adjust;
    std::uint16_t correction;
    std::int16_t range, get;
    int set_rc;
  } cases[] = {{0, 2, 1, 1, 0}, {0, 0, 1, 0, 0}, {2, 0, 1, 1, 0}, {6, 0, 1, 1, 0}, {4, 2, 0, 0, -2}};
  for (const auto& c : cases) {
    // Both words are written again for each case because a successful set clears the adjust word
    // and bit 2 of the correction word.
    block.Put<std::uint16_t>(344, c.adjust);
    block.Put<std::uint16_t>(370, c.correction);
    ASSERT_EQ(range_(block.Record(), 218, Ptr(&value)), 0) << c.adjust;
    EXPECT_EQ(value, c.range) << c.adjust;
    ASSERT_EQ(get_(block.Record(), 218, Ptr(&value)), 0) << c.adjust;
    EXPECT_EQ(value, c.get) << c.adjust << " " << c.correction;
    // This refused set must come before the accepted one and change nothing, since the checks
    // below describe the effect of setting 0 alone.
    EXPECT_EQ(set_(block.Record(), 218, 1), -2) << "only 0 is taken";
    EXPECT_EQ(set_(block.Record(), 218, 0), c.set_rc) << c.adjust;
    if (c.set_rc == 0) {
      EXPECT_EQ(block.At<std::uint16_t>(370) & 2, 0);
      EXPECT_EQ(block.At<std::uint16_t>(344), 0);
      EXPECT_EQ(block.At<std::uint16_t>(320), 0) << "mode kind 0";
      EXPECT_EQ(block.At<std::int16_t>(452), 5) << "the change notice";
    }
  }
}

TEST_F(DrvDataTest, IntentsAreTheValuesTheModeOffers) {
  AppBlock block = DefaultBlock();
  std::int16_t value = -1;
  // The current intent is read straight from offset 346 and succeeds even though the mode offers
  // no intents to choose from.
  ASSERT_EQ(get_(block.Record(), 201, Ptr(&value)), 0);
  EXPECT_EQ(value, block.At<std::int16_t>(346));
  int rc = 0;
  std::uint16_t width = 0;
  // The staged modes' colour blocks name no adjustment methods: no intent
  // is offered, so none is taken.
  const auto intents = List<std::uint16_t>(range_, block.Record(), 201, &rc, &width);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(width, 2);
  EXPECT_TRUE(intents.empty());
  // With an empty list even 0 is refused, so a caller cannot assume that some default intent can
  // always be set.
  EXPECT_EQ(set_(block.Record(), 201, 0), -2);
  EXPECT_EQ(set_(block.Record(), 201, 3), -2);
}

TEST_F(DrvDataTest, TextsOfPapersMediaAndDriverFiles) {
  AppBlock block = DefaultBlock();
  // The lambda fills the buffer with 'x' and measures the text with strnlen, so a missing
  // terminator gives a long wrong string instead of a read past the end. Its 261 bytes are one
  // more than the largest size reported here, 260.
  const auto text = [&](std::int32_t kind, std::int32_t id, int* rc, std::int32_t* size) {
    char buffer[261];
    std::memset(buffer, 'x', sizeof buffer);
    StringRequest request{1, 32, 0, kind, id, {}, buffer};
    *rc = get_(block.Record(), 213, Ptr(&request));
    *size = request.buffer_size;
    return std::string(buffer, strnlen(buffer, sizeof buffer));
  };
  int rc = 0;
  std::int32_t size = 0;
  const std::string four_by_six = text(1, 280, &rc, &size);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(size, 128);
  EXPECT_FALSE(four_by_six.empty());
  // Both calls write the same rc and size, and the order in which they run is not fixed, so only
  // the texts are compared.
  EXPECT_EQ(text(1, 0, &rc, &size), text(1, block.At<std::int16_t>(78), &rc, &size)) << "0: the current paper";
  EXPECT_EQ(text(1, 4242, &rc, &size), four_by_six) << "an unknown paper names the first one";
  const std::string glossy = text(3, 257, &rc, &size);
  EXPECT_EQ(rc, 0);
  EXPECT_FALSE(glossy.empty());
  EXPECT_EQ(text(3, 0, &rc, &size), text(3, static_cast<std::int32_t>(block.At<std::uint32_t>(196)), &rc, &size));
  text(4, 0, &rc, &size);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(size, 260);
  // The driver data file names no image-correction modules.
  EXPECT_EQ(text(13, 0, &rc, &size), "");
  EXPECT_EQ(rc, -7);
  EXPECT_EQ(size, 260);
  EXPECT_EQ(text(14, 0, &rc, &size), "");
  EXPECT_EQ(rc, -7);
  // The stored folder: the Windows folder, stored once asked for.
  const std::string folder = text(5, 0, &rc, &size);
  EXPECT_EQ(rc, 0);
  EXPECT_FALSE(folder.empty());
  EXPECT_EQ(text(5, 0, &rc, &size), folder);
}

TEST_F(DrvDataTest, TextsAreCutToTheirBoundAndTerminated) {
  AppBlock block = DefaultBlock();
  {
    // A stored folder of 200 characters, 400 bytes in the ANSI code page.
    CData data(nullptr, package_.printer, u"QM-8200 Photos", u"QM-8200");
    const std::u16string folder(200, u'\u00e9');
    // The stored value 114 is the folder that text kind 5 returns. Its length is in bytes and
    // includes the terminator: 2 x (200 + 1) = 402.
    ASSERT_EQ(data.WriteStoredValue(114, folder.c_str(), static_cast<std::uint32_t>(2 * (folder.size() + 1)), 0), 0u);
  }
  // The expected bytes below hold only under UTF-8, where this character takes two bytes, so the
  // test stops here if the code page is another one.
  ASSERT_EQ(zel::SystemCodePage(), zel::kCodePageUtf8);
  char ansi[300];
  std::memset(ansi, 'x', sizeof ansi);
  StringRequest folder_a{1, 32, 0, 5, 0, {}, ansi};
  ASSERT_EQ(get_(block.Record(), 213, Ptr(&folder_a)), 0);
  EXPECT_EQ(folder_a.buffer_size, 260);
  // Cut on a character's boundary within 259 bytes and the terminator:
  // 129 two-byte characters, 258 bytes.
  std::string expected;
  for (int i = 0; i < 129; ++i) expected += "\xc3\xa9";
  EXPECT_EQ(std::string(ansi), expected);
  // Index 260 is the first byte after the reported 260-byte bound, so the 'x' there shows that the
  // long text did not spill over.
  EXPECT_EQ(ansi[260], 'x');
  char16_t wide_folder[300];
  std::fill(std::begin(wide_folder), std::end(wide_folder), u'x');
  StringRequest folder_w{1, 32, 0, 5, 0, {}, wide_folder};
  ASSERT_EQ(get_(block.Record(), 1024, Ptr(&folder_w)), 0);
  // The wide bound is 520 bytes, or 260 units, so the 200 characters and their terminator fit
  // without a cut.
  EXPECT_EQ(folder_w.buffer_size, 520);
  EXPECT_EQ(std::u16string(wide_folder), std::u16string(200, u'\u00e9')) << "the wide text whole";
  char16_t wide[130];
  std::fill(std::begin(wide), std::end(wide), u'x');
  StringRequest request{1, 32, 0, 2, 701, {}, wide};
  ASSERT_EQ(get_(block.Record(), 1024, Ptr(&request)), 0);
  EXPECT_EQ(std::u16string(wide), u"Lower Roll");
  // The text has 10 characters and its terminator is at index 10, so index 11 must still hold the
  // filling.
  EXPECT_EQ(wide[11], u'x') << "nothing past the terminator";
  // The size word of a text request is a minimum: 64 is accepted and 31 is refused, unlike the
  // long paper records, which want their exact size.
  StringRequest larger{1, 64, 0, 2, 701, {}, wide};
  EXPECT_EQ(get_(block.Record(), 1024, Ptr(&larger)), 0) << "a larger record is taken";
  StringRequest smaller{1, 31, 0, 2, 701, {}, wide};
  EXPECT_EQ(get_(block.Record(), 1024, Ptr(&smaller)), -2);
  EXPECT_EQ(get_(block.Record(), 1024, 0), -2);
}

}  // namespace
}  // namespace zel::test

namespace zel::test {
namespace {

TEST_F(DrvDataTest, AnAnsiTextUnderADoubleByteCodePageIsCutBetweenCharacters) {
  const char16_t* key = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, key), zel::RegResult::Ok);
  // The code page has to be in place before the text is requested, because the folder is stored as
  // UTF-16 and converted only when command 213 reads it.
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, key, u"ACP", zel::RegValue::String(u"932")),
            zel::RegResult::Ok);
  AppBlock block = DefaultBlock();
  {
    CData data(nullptr, package_.printer, u"QM-8200 Photos", u"QM-8200");
    const std::u16string folder(200, u'\u3042');
    ASSERT_EQ(data.WriteStoredValue(114, folder.c_str(), static_cast<std::uint32_t>(2 * (folder.size() + 1)), 0), 0u);
  }
  char ansi[300];
  std::memset(ansi, 'x', sizeof ansi);
  zel::drvdata::StringRequest request{1, 32, 0, 5, 0, {}, ansi};
  ASSERT_EQ(get_(block.Record(), 213, reinterpret_cast<std::intptr_t>(&request)), 0);
  // 259 bytes at most with the terminator: 129 two-byte characters (0x82
  // 0xA0 in code page 932), 258 bytes, never half of the 130th.
  std::string expected;
  // The 130th character would need bytes 259 and 260, but only 259 remain once the terminator has
  // its place, so the cut falls back to 258 and one byte of room goes unused.
  for (int i = 0; i < 129; ++i) expected += "\x82\xa0";
  EXPECT_EQ(std::string(ansi), expected);
}

}  // namespace
}  // namespace zel::test
