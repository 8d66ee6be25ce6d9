// The maker's private ICC tags read from their bytes: driver names, paper
// kinds, the description and the LUT value, with short and overlong
// counts and lengths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/profile_tags.h"
#include "platform/registry.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lays out a tag as the four signature characters, four zero bytes and the body, so the body
// starts at offset 8. The signature's own NUL is not copied.
Bytes Tag(const char* sig, Bytes body) {
  Bytes b(sig, sig + 4);
  b.insert(b.end(), 4, 0);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Cat(std::vector<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

TEST(ProfileTags, DriverNames) {
  struct Row {
    const char* what;
    Bytes body;
    bool names;
  };
  // Numbers are big-endian 16-bit: a count, then a length and that many characters for each name.
  // In the first row {0, 2} announces two names, {0, 3} "Foo" is passed over and {0, 7} "qm-8200"
  // matches. A count of 9 with one entry still finds that entry, but a length of 9 with 7 bytes
  // left yields no name.
  const std::vector<Row> rows = {
      {"second of two, other case", Cat({{0, 2, 0, 3}, Text("Foo"), {0, 7}, Text("qm-8200")}), true},
      {"other driver only", Cat({{0, 1, 0, 3}, Text("Foo")}), false},
      {"a zero length ends the list", Cat({{0, 2, 0, 0, 0, 7}, Text("QM-8200")}), false},
      {"count beyond the entries", Cat({{0, 9, 0, 7}, Text("QM-8200")}), true},
      {"length beyond the tag", Cat({{0, 1, 0, 9}, Text("QM-8200")}), false},
      {"no count", {}, false},
      {"a longer name", Cat({{0, 1, 0, 8}, Text("QM-82000")}), false},
  };
  for (const Row& row : rows) EXPECT_EQ(zel::drv::icc::DriverTagNames(Tag("drvn", row.body), u"QM-8200"), row.names)
      << row.what;
  // An empty driver name must not match, here against a tag that does hold a name.
  EXPECT_FALSE(zel::drv::icc::DriverTagNames(Tag("drvn", Cat({{0, 1, 0, 3}, Text("Foo")})), u""));
}

TEST(ProfileTags, DriverNamesInTheSystemCodePage) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  constexpr std::u16string_view key = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
  // The key is created first, and the value set in it decides how the name bytes are decoded.
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, key), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, key, u"ACP", zel::RegValue::String(u"932")),
            zel::RegResult::Ok);
  // "\u5199\u771F" in Shift JIS, after a name of another driver.
  const Bytes tag = Tag("drvn", Cat({{0, 2, 0, 3}, Text("Foo"), {0, 4}, {0x8E, 0xCA, 0x90, 0x5E}}));
  EXPECT_TRUE(zel::drv::icc::DriverTagNames(tag, u"\u5199\u771F"));
  // The first character alone is no match; names are compared whole.
  EXPECT_FALSE(zel::drv::icc::DriverTagNames(tag, u"\u5199"));
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, key, u"ACP", zel::RegValue::String(u"1252")),
            zel::RegResult::Ok);
  // In code page 1252 each byte is one character, so the same four bytes give four characters
  // instead of two. The changed value takes effect on the next call.
  EXPECT_FALSE(zel::drv::icc::DriverTagNames(tag, u"\u5199\u771F"));
}

TEST(ProfileTags, MediaKinds) {
  struct Row {
    const char* what;
    Bytes body;
    std::vector<std::int32_t> media;
  };
  // The body is a 16-bit number of four-byte entries to skip, those entries, a 16-bit count and
  // big-endian 32-bit kinds. The first row skips 9 9 9 9 and reads 5 and -1. In the third, three
  // kinds are announced but six bytes follow, so 7 is taken and the two left over are dropped.
  // Skipping 65535 entries would need 262140 bytes, so the fourth row gives none.
  const std::vector<Row> rows = {
      {"entries skipped", {0, 1, 9, 9, 9, 9, 0, 2, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF}, {5, -1}},
      {"only ten taken", Cat({{0, 0, 0, 12}, Bytes(48, 1)}), std::vector<std::int32_t>(10, 0x01010101)},
      {"count beyond the tag", {0, 0, 0, 3, 0, 0, 0, 7, 0, 0}, {7}},
      {"skipped entries beyond the tag", {0xFF, 0xFF, 0, 1}, {}},
      {"empty", {}, {}},
  };
  for (const Row& row : rows) {
    std::int32_t media[10] = {};
    const std::uint32_t n = zel::drv::icc::MediaTagKinds(Tag("mdea", row.body), media);
    EXPECT_EQ(std::vector<std::int32_t>(media, media + n), row.media) << row.what;
    // Elements past the returned number must keep their zeros, so leftovers of a short tag are not
    // stored.
    for (std::uint32_t i = n; i < 10; ++i) EXPECT_EQ(media[i], 0) << row.what;
  }
}

TEST(ProfileTags, DescriptionAndLut) {
  std::u16string text;
  // The 32-bit count, 7, includes the NUL and is also the result, while the text ends before the
  // NUL with 6 characters.
  EXPECT_EQ(zel::drv::icc::DescriptionText(Tag("desc", Cat({{0, 0, 0, 7}, Text("Glossy"), {0}})), &text), 7u);
  EXPECT_EQ(text, u"Glossy") << "up to the NUL";
  EXPECT_EQ(zel::drv::icc::DescriptionText(Tag("desc", Cat({{0, 0, 0, 9}, Text("Glossy")})), &text), 0u)
      << "longer than the tag";
  EXPECT_EQ(zel::drv::icc::DescriptionText(Tag("desc", {0, 0, 0, 0}), &text), 0u);
  // The largest count with one byte behind it: a bounds check that added the 12 bytes in front in
  // 32 bits would wrap round to 11 and accept it.
  EXPECT_EQ(zel::drv::icc::DescriptionText(Tag("desc", {0xFF, 0xFF, 0xFF, 0xFF, 1}), nullptr), 0u);
  std::uint16_t value = 0;
  EXPECT_TRUE(zel::drv::icc::LutTagValue(Tag("LUTI", {2, 1}), &value));
  // High byte first: 2 and 1 make 0x0201. One byte alone is refused below.
  EXPECT_EQ(value, 0x201);
  EXPECT_FALSE(zel::drv::icc::LutTagValue(Tag("LUTI", {2}), &value));
}

}  // namespace
