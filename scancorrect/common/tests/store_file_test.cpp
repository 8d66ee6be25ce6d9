/*
 * Tests the binary store reader and the INI profile reader, both of which answer 1 with a value or
 * 0 on failure. Stores come from StoreBuilder, or are spelled out word by word where a test needs
 * overlapping, repeated or cut tables. In those, a group entry is ID, item count, item table
 * offset and 0, and an item entry is ID, type, shape and value offset. LoadBytes accepts such
 * damaged images, so their faults show in the getters.
 */
#include "scancorrect/common/store_file.h"

#include <gtest/gtest.h>

#include "scancorrect/common/profile.h"
#include "scancorrect/common/tests/store_builder.h"
#include "testsupport/temp_root.h"

using namespace scancorrect;
using scancorrect::test::StoreBuilder;
using zel::test::TempRoot;
using zel::test::WriteFile;

namespace {

// Type 0 is text, 1 and 2 are numbers. Shape 0 is a single value, 1 and 2 are lists, 3 is a table
// and 5 a cube. Both list shapes have the same bytes, so the shape code alone tells them apart.
std::string Sample() {
  StoreBuilder b;
  b.Add(1, {10, 1, 0, StoreBuilder::Words({77})});
  b.Add(1, {11, 2, 2, StoreBuilder::List({5, 6, 7})});
  b.Add(1, {12, 1, 1, StoreBuilder::List({8, 9})});
  b.Add(2, {20, 1, 3, StoreBuilder::Table({{1, 2}, {3, 4, 5}})});
  b.Add(2, {21, 2, 5, StoreBuilder::Cube({{{1}, {2, 3}}, {{4, 5, 6}}})});
  b.Add(3, {30, 0, 0, StoreBuilder::Text(u"Chart \u00e9")});
  // The empty middle text is just a terminator, which a reader has to step over to reach the
  // third.
  b.Add(3, {31, 0, 2, StoreBuilder::Texts({u"one", u"", u"three"})});
  return b.Build();
}

}  // namespace

TEST(StoreFile, ReadsEveryShape) {
  CStoreFile store;
  ASSERT_TRUE(store.LoadBytes(Sample()));
  std::uint32_t v = 0;
  EXPECT_EQ(store.GetNumber(1, 10, &v), 1);
  EXPECT_EQ(v, 77u);
  EXPECT_EQ(store.GetListItem(1, 11, 2, &v), 1);
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(store.GetAltListItem(1, 12, 1, &v), 1);
  EXPECT_EQ(v, 9u);
  // Column 2 exists in row 1 but not in row 0, so each row's own count has to be used.
  EXPECT_EQ(store.GetTableItem(2, 20, 1, 2, &v), 1);
  EXPECT_EQ(v, 5u);
  // The indices are table, row and column: table 0 is {{1}, {2, 3}}, so 0, 1, 1 is 3.
  EXPECT_EQ(store.GetCubeItem(2, 21, 0, 1, 1, &v), 1);
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(store.GetCubeItem(2, 21, 1, 0, 2, &v), 1);
  EXPECT_EQ(v, 6u);
  char text[32];
  EXPECT_EQ(store.GetText(3, 30, text, sizeof text), 1);
  // The text comes out as UTF-8, where the accented letter takes two bytes; the whole is 8 bytes
  // long.
  EXPECT_STREQ(text, "Chart \xc3\xa9");
  EXPECT_EQ(store.GetText(3, 30, text, 8), 0);  // 8 bytes and the terminator do not fit
  EXPECT_EQ(store.GetTextListItem(3, 31, 2, text, sizeof text), 1);
  EXPECT_STREQ(text, "three");
  EXPECT_EQ(store.GetTextListItem(3, 31, 1, text, sizeof text), 1);
  EXPECT_STREQ(text, "");
}

TEST(StoreFile, RefusesWrongKindsAndIndices) {
  CStoreFile store;
  ASSERT_TRUE(store.LoadBytes(Sample()));
  std::uint32_t v = 0;
  char text[16];
  // The getters run while the array is initialised; the loop further down compares the stored
  // results.
  struct Case {
    const char* what;
    int rc;
  } cases[] = {
      {"missing item", store.GetNumber(1, 99, &v)},
      {"missing group", store.GetNumber(9, 10, &v)},
      {"list read as number", store.GetNumber(1, 11, &v)},
      {"text read as number", store.GetNumber(3, 30, &v)},
      {"shape 1 read as shape 2", store.GetListItem(1, 12, 0, &v)},
      {"list index out of range", store.GetListItem(1, 11, 3, &v)},
      {"table row out of range", store.GetTableItem(2, 20, 2, 0, &v)},
      {"table column out of range", store.GetTableItem(2, 20, 0, 2, &v)},
      {"cube j out of range", store.GetCubeItem(2, 21, 1, 1, 0, &v)},
      {"number read as text", store.GetText(1, 10, text, sizeof text)},
      {"text list index out of range", store.GetTextListItem(3, 31, 3, text, sizeof text)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rc, 0) << c.what;
}

TEST(StoreFile, SameGroupIdSearchedOnward) {
  // Two group entries with one ID: the item is found in the second.
  std::string bytes;
  StoreBuilder::Put(&bytes, kStoreMagic);
  bytes.append(8, '\0');
  StoreBuilder::Put(&bytes, 2);
  // The first entry claims no items. Both point to 48, just past the 16-byte header and two
  // 16-byte group entries; the single item there has its value at 64.
  const std::string groups = StoreBuilder::Words({4, 0, 48, 0, 4, 1, 48, 0});
  const std::string items = StoreBuilder::Words({7, 1, 0, 64});
  bytes += groups + items + StoreBuilder::Words({123});
  CStoreFile store;
  ASSERT_TRUE(store.LoadBytes(bytes));
  std::uint32_t v = 0;
  EXPECT_EQ(store.GetNumber(4, 7, &v), 1);
  EXPECT_EQ(v, 123u);
}

TEST(StoreFile, DuplicateKeysAnswerTheFirstInSearchOrder) {
  // In one group: the first of two entries with one item ID answers, also
  // when its kind is not the one asked for.
  StoreBuilder b;
  b.Add(4, {7, 1, 0, StoreBuilder::Words({111})});
  b.Add(4, {7, 1, 0, StoreBuilder::Words({222})});
  b.Add(4, {8, 0, 0, StoreBuilder::Text(u"x")});
  b.Add(4, {8, 1, 0, StoreBuilder::Words({333})});
  CStoreFile one;
  ASSERT_TRUE(one.LoadBytes(b.Build()));
  std::uint32_t v = 0;
  EXPECT_EQ(one.GetNumber(4, 7, &v), 1);
  EXPECT_EQ(v, 111u);
  EXPECT_EQ(one.GetNumber(4, 8, &v), 0);
  char text[8];
  EXPECT_EQ(one.GetText(4, 8, text, sizeof text), 1);
  EXPECT_STREQ(text, "x");

  // Across two group entries with one ID: the earlier group answers; an
  // item only the later one holds is found there.
  std::string bytes = StoreBuilder::Words({kStoreMagic, 0, 0, 2, 4, 1, 48, 0, 4, 2, 64, 0});
  bytes += StoreBuilder::Words({7, 1, 0, 96, 7, 1, 0, 100, 9, 1, 0, 104, 111, 222, 444});
  CStoreFile two;
  ASSERT_TRUE(two.LoadBytes(bytes));
  EXPECT_EQ(two.GetNumber(4, 7, &v), 1);
  EXPECT_EQ(v, 111u);
  EXPECT_EQ(two.GetNumber(4, 9, &v), 1);
  EXPECT_EQ(v, 444u);
  EXPECT_EQ(two.GetNumber(5, 7, &v), 0);
}

TEST(StoreFile, ItemTableCutByTheEndStillSearchesLaterGroups) {
  // The first group's second item entry is cut by the end of the file: its
  // items end there and the next group with the same ID is searched.
  std::string bytes = StoreBuilder::Words({kStoreMagic, 0, 0, 2, 1, 2, 72, 0, 1, 1, 48, 0});
  bytes += StoreBuilder::Words({9, 1, 0, 64, 55, 66, 8, 1, 0, 68, 9, 1});
  CStoreFile store;
  ASSERT_TRUE(store.LoadBytes(bytes));
  std::uint32_t v = 0;
  EXPECT_EQ(store.GetNumber(1, 8, &v), 1);
  EXPECT_EQ(v, 66u);
  EXPECT_EQ(store.GetNumber(1, 9, &v), 1);
  EXPECT_EQ(v, 55u);
}

TEST(StoreFile, SharedItemTablesAnswerLikeSeparateOnes) {
  // Eight groups over one item table: more items than the file has room
  // for entries.
  std::string bytes = StoreBuilder::Words({kStoreMagic, 0, 0, 8});
  // All the groups point to 144, which is 16 + 8 * 16. They claim 16 items together, or 256 bytes
  // of entries, while the file has 184 bytes.
  for (std::uint32_t g = 1; g <= 8; ++g) bytes += StoreBuilder::Words({g, 2, 144, 0});
  bytes += StoreBuilder::Words({7, 1, 0, 176, 7, 1, 0, 180, 11, 22});
  CStoreFile store;
  ASSERT_TRUE(store.LoadBytes(bytes));
  std::uint32_t v = 0;
  for (std::uint32_t g = 1; g <= 8; ++g) {
    v = 0;
    EXPECT_EQ(store.GetNumber(g, 7, &v), 1) << g;
    EXPECT_EQ(v, 11u) << g;
    EXPECT_EQ(store.GetNumber(g, 8, &v), 0) << g;
  }
  EXPECT_EQ(store.GetNumber(9, 7, &v), 0);
}

TEST(StoreFile, ManyGroupsAndItemsAllFound) {
  StoreBuilder b;
  // Groups are added from 20 down to 1, so the lookup cannot count on rising group IDs. Item IDs
  // are multiples of 7, which leaves i * 7 + 1 as a sure miss between them.
  for (std::uint32_t g = 20; g >= 1; --g) {
    for (std::uint32_t i = 1; i <= 30; ++i) b.Add(g, {i * 7, 1, 0, StoreBuilder::Words({g * 1000 + i})});
  }
  CStoreFile store;
  ASSERT_TRUE(store.LoadBytes(b.Build()));
  for (std::uint32_t g = 1; g <= 20; ++g) {
    for (std::uint32_t i = 1; i <= 30; ++i) {
      std::uint32_t v = 0;
      ASSERT_EQ(store.GetNumber(g, i * 7, &v), 1) << g << " " << i;
      // With i at most 30, g * 1000 + i differs for each pair, so a value from the wrong group or
      // item would show.
      EXPECT_EQ(v, g * 1000 + i);
      EXPECT_EQ(store.GetNumber(g, i * 7 + 1, &v), 0);
    }
  }
  std::uint32_t v = 0;
  EXPECT_EQ(store.GetNumber(0, 7, &v), 0);
  EXPECT_EQ(store.GetNumber(21, 7, &v), 0);
}

TEST(StoreFile, EntriesOutsideTheFileFail) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"group count beyond the end", StoreBuilder::Words({kStoreMagic, 0, 0, 1000})},
      {"item table beyond the end", StoreBuilder::Words({kStoreMagic, 0, 0, 1, 1, 5, 9999, 0})},
      {"value beyond the end", StoreBuilder::Words({kStoreMagic, 0, 0, 1, 1, 1, 32, 0, 10, 1, 2, 4000})},
      {"list count beyond the end", StoreBuilder::Words({kStoreMagic, 0, 0, 1, 1, 1, 32, 0, 10, 1, 2, 48,
                                                        0xFFFFFFFF})},
      {"value offset at the end", StoreBuilder::Words({kStoreMagic, 0, 0, 1, 1, 1, 32, 0, 10, 1, 0, 48})},
  };
  for (const auto& c : cases) {
    CStoreFile store;
    ASSERT_TRUE(store.LoadBytes(c.bytes)) << c.what;
    std::uint32_t v = 0;
    // Both getters are tried because the cases differ in shape: one of them fails on the kind, the
    // other has to fail on the range. For the huge list count, index 5 is below the count but
    // would lie at 72 in a file of 52 bytes.
    EXPECT_EQ(store.GetNumber(1, 10, &v), 0) << c.what;
    EXPECT_EQ(store.GetListItem(1, 10, 5, &v), 0) << c.what;
  }
  // A text without its terminator fails.
  std::string bytes = StoreBuilder::Words({kStoreMagic, 0, 0, 1, 1, 1, 32, 0, 10, 0, 0, 48});
  bytes += "a\0b";
  CStoreFile store;
  ASSERT_TRUE(store.LoadBytes(bytes));
  char text[8];
  EXPECT_EQ(store.GetText(1, 10, text, sizeof text), 0);
}

TEST(StoreFile, LoadRefusals) {
  TempRoot root;
  CStoreFile store;
  EXPECT_FALSE(store.Load((root.path() / "none.dat").c_str()));
  WriteFile(root.path() / "empty.dat", "");
  EXPECT_FALSE(store.Load((root.path() / "empty.dat").c_str()));
  StoreBuilder b;
  b.Add(1, {10, 1, 0, StoreBuilder::Words({77})});
  WriteFile(root.path() / "wrong.dat", b.Build(0x00808001));
  EXPECT_FALSE(store.Load((root.path() / "wrong.dat").c_str()));
  EXPECT_FALSE(store.Loaded());
  WriteFile(root.path() / "good.dat", b.Build());
  ASSERT_TRUE(store.Load((root.path() / "good.dat").c_str()));
  std::uint32_t v = 0;
  EXPECT_EQ(store.GetNumber(1, 10, &v), 1);
  // A failed load empties an object that held a file.
  EXPECT_FALSE(store.Load((root.path() / "wrong.dat").c_str()));
  EXPECT_EQ(store.GetNumber(1, 10, &v), 0);
}

TEST(Profile, NumbersListsAndFormats) {
  TempRoot root;
  const auto ini = root.path() / "p.ini";
  WriteFile(ini,
            "[S]\nlist=10,20,30\nholes=10,,30\nletter=10,x0\nnum= +12abc\nneg=-1\nempty=\nword=abc\n"
            "SCAN_2_PATTERN_COUNT=4\nPATTERN_CONCENT_1_3=9\nROW_2=5,6\n");
  CProfile p;
  ASSERT_EQ(p.SetFile(ini.c_str()), 1);
  // Numbers are read leniently and list items strictly: " +12abc" gives 12 and "abc" succeeds with
  // 0, while the list item "x0" fails. An empty list item fails but keeps its place, so index 2 of
  // "10,,30" is 30.
  struct Case {
    const char* key;
    int index;  // -1: a number
    int rc;
    std::uint32_t value;
  } cases[] = {
      {"list", 2, 1, 30},       {"list", 3, 0, 0},  {"holes", 1, 0, 0},     {"holes", 2, 1, 30},
      {"letter", 1, 0, 0},      {"num", -1, 1, 12}, {"neg", -1, 1, 0xFFFFFFFFu}, {"empty", -1, 0, 0},
      {"missing", -1, 0, 0},    {"word", -1, 1, 0},
  };
  for (const auto& c : cases) {
    std::uint32_t v = 0;
    const int rc = c.index < 0 ? p.ReadNumber("S", c.key, &v) : p.ReadListItem("S", c.key, c.index, &v);
    EXPECT_EQ(rc, c.rc) << c.key << " " << c.index;
    // What a failed read leaves in v is not part of the check.
    if (rc == 1) {
      EXPECT_EQ(v, c.value) << c.key;
    }
  }
  std::uint32_t v = 0;
  // The indices put into a key count from 0 and are written plus one: index 1 reads
  // SCAN_2_PATTERN_COUNT, and 0 and 2 read PATTERN_CONCENT_1_3.
  EXPECT_EQ(p.ReadNumberF("S", "SCAN_%d_PATTERN_COUNT", 1, &v), 1);
  EXPECT_EQ(v, 4u);
  EXPECT_EQ(p.ReadNumberF2("S", "PATTERN_CONCENT_%d_%d", 0, 2, &v), 1);
  EXPECT_EQ(v, 9u);
  // Row index 1 becomes ROW_2, while the item index stays zero-based, so item 1 of "5,6" is 6.
  EXPECT_EQ(p.ReadListItemF("S", "ROW_%d", 1, 1, &v), 1);
  EXPECT_EQ(v, 6u);
  EXPECT_EQ(p.ReadNumberF("S", "SCAN_%s", 1, &v), 0);  // only %d is filled
  char text[4];
  // A short buffer cuts the value and still gets its terminator; the result is the length copied,
  // here 3 of 8 characters.
  EXPECT_EQ(p.ReadString("S", "list", text, sizeof text), 3u);
  EXPECT_STREQ(text, "10,");
  EXPECT_EQ(p.ReadString("S", "missing", text, sizeof text), 0u);
  // A value ends at a NUL inside it.
  const auto nul = root.path() / "nul.ini";
  // The length is given because the text holds NULs that would otherwise end it. The literal is
  // split before the 5, since "\05" would be read as one octal escape.
  WriteFile(nul, std::string("[S]\nempty=\0x\nnum=4\0" "5\n", 21));
  ASSERT_EQ(p.SetFile(nul.c_str()), 1);
  EXPECT_EQ(p.ReadNumber("S", "empty", &v), 0);
  EXPECT_EQ(p.ReadNumber("S", "num", &v), 1);
  EXPECT_EQ(v, 4u);
  // An overlong path is refused and also lets go of the earlier file, so the key that was just
  // readable now fails.
  EXPECT_EQ(p.SetFile(std::string(300, 'a').c_str()), 0);
  EXPECT_EQ(p.ReadNumber("S", "num", &v), 0);
}

TEST(Profile, KeyFormats) {
  struct Case {
    const char* format;
    bool ok;
    const char* key;
  } cases[] = {{"A_%d", true, "A_3"}, {"A_%d_%d", true, "A_3_4"}, {"100%%_%d", true, "100%_3"},
               {"A_%d_%d_%d", false, ""}, {"A_%s", false, ""}, {"A_%", false, ""}};
  for (const auto& c : cases) {
    std::string key;
    // The numbers are written as given, without the plus one seen in ReadNumberF. A second number
    // without a placeholder is ignored, but a third placeholder, another conversion or a lone % is
    // refused.
    EXPECT_EQ(FillKeyFormat(c.format, 3, 4, &key), c.ok) << c.format;
    if (c.ok) {
      EXPECT_EQ(key, c.key);
    }
  }
}
