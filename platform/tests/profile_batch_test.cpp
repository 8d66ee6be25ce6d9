/*
 * Checks that profile entries written to an INI file, several in one call or one at a time, read
 * back as given. Tests put text in a temporary folder, change it through ProfileWriteEntries or
 * ProfileWrite, then look at it through ProfileGet, a ProfileSnapshot or the raw bytes. Single
 * reads and single writes are the reference that the snapshot and the batch must match.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/private_profile.h"
#include "testsupport/temp_root.h"

namespace {

TEST(ProfileBatch, WritesSeveralKeysAtOnce) {
  zel::test::TempRoot root;
  auto file = root.path() / "a.ini";
  zel::test::WriteFile(file, "[S]\nkeep=1\nk=old\n");
  // K must replace the k already there. A read takes the first key of a name, so a second line
  // added below would leave "old" as the answer.
  ASSERT_TRUE(zel::ProfileWriteEntries(file, {{u"S", u"K", u"new"}, {u"T", u"x", u"2"}}, false));
  EXPECT_EQ(zel::ProfileGet(file, u"s", u"keep"), u"1");
  EXPECT_EQ(zel::ProfileGet(file, u"S", u"k"), u"new");
  EXPECT_EQ(zel::ProfileGet(file, u"T", u"X"), u"2");
  EXPECT_EQ(zel::test::ReadFile(file).substr(0, 1), "[");  // a narrow file stays narrow
}

TEST(ProfileBatch, FreshFileIsUtf16AndHoldsOnlyTheNewKeys) {
  zel::test::TempRoot root;
  auto file = root.path() / "b.ini";
  zel::test::WriteFile(file, "[S]\nold=1\n");
  // The last argument, true, drops what the file held instead of merging into it, and the narrow
  // encoding goes with it.
  ASSERT_TRUE(zel::ProfileWriteEntries(file, {{u"S", u"new", u"Ä"}}, true));
  EXPECT_EQ(zel::test::ReadFile(file).substr(0, 2), "\xFF\xFE");
  EXPECT_FALSE(zel::ProfileGet(file, u"S", u"old").has_value());
  EXPECT_EQ(zel::ProfileGet(file, u"S", u"new"), u"Ä");
}

TEST(ProfileBatch, ValuesReadBackAsWritten) {
  zel::test::TempRoot root;
  auto file = root.path() / "d.ini";
  // A read drops outer blanks and one pair of enclosing double quotes, so the writer has to
  // protect values such as these: "  padded\t" written bare would come back as "padded".
  const std::u16string values[] = {u"plain", u"'Happy'", u"\"Best wishes\"", u"\"\"", u"  padded\t",
                                   u"\"open", u"a \"b\" c", u""};
  for (const auto& v : values) {
    const std::u16string key = u"k";
    ASSERT_TRUE(zel::ProfileWrite(file, u"S", &key, &v));
    // For the last value this asks for an empty string, which differs from the empty optional of a
    // missing key.
    EXPECT_EQ(zel::ProfileGet(file, u"S", u"k"), v);
    ASSERT_TRUE(zel::ProfileWriteEntries(file, {{u"T", u"k", v}}, false));
    EXPECT_EQ(zel::ProfileGet(file, u"T", u"k"), v);
  }
}

TEST(ProfileBatch, SnapshotMatchesSingleReads) {
  zel::test::TempRoot root;
  auto file = root.path() / "c.ini";
  zel::test::WriteFile(file, "[A]\nk=1\nk=2\nq=\"quoted\"\n[a]\nz=9\n[B]\n ; note\nv = x y \n");
  zel::ProfileSnapshot snap;
  ASSERT_TRUE(snap.Load(file));
  // The pairs A/z and C/v have no answer from either reader, and two empty optionals compare
  // equal.
  for (auto [s, k] : {std::pair{u"A", u"k"}, std::pair{u"a", u"Q"}, std::pair{u"A", u"z"}, std::pair{u"b", u"v"},
                      std::pair{u"C", u"v"}})
    EXPECT_EQ(snap.Get(s, k), zel::ProfileGet(file, s, k));
  EXPECT_EQ(snap.Get(u"A", u"k"), u"1");
  EXPECT_FALSE(snap.Get(u"A", u"z").has_value());  // only the first section of a name counts
  EXPECT_FALSE(snap.Load(root.path() / "none.ini"));
}

// A batch leaves the file as the same keys written one at a time would:
// duplicate and differently cased sections, keys before any section,
// comments and blank lines, names the header does not keep as written.
TEST(ProfileBatch, ABatchWritesAsSingleWritesInTurn) {
  zel::test::TempRoot root;
  struct Case {
    const char* what;
    std::string start;
    std::vector<zel::ProfileEntry> entries;
  };
  std::vector<zel::ProfileEntry> many;
  // Digit and letter repeat together after 130 rounds, so i = 1 and i = 131 both give S1xb. Later
  // entries thus meet sections that the same batch added.
  for (int i = 1; i <= 300; ++i)
    for (const char16_t* k : {u"PrinterID", u"Name", u"Port"})
      many.push_back({u"S" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"x" +
                          std::u16string(1, static_cast<char16_t>(u'a' + i % 26)),
                      k, std::u16string(1, static_cast<char16_t>(u'A' + i % 26))});
  // Several names read back differently from how they are given: the header [a]b] names section a,
  // and the line p=q=10 holds key p. Later entries for a and p show whether the batch looks names
  // up as a fresh read would.
  const std::vector<Case> cases = {
      {"empty file", "", {{u"A", u"k", u"1"}, {u"B", u"k", u"2"}, {u"a", u"K", u"3"}, {u"A", u"j", u"4"}}},
      {"existing keys and sections",
       "top=1\n\n[A]\nk=old\n; note\n\n[a]\nk=shadow\n[B]\n",
       {{u"A", u"K", u"new"}, {u"A", u"added", u"x"}, {u"b", u"first", u"y"}, {u"C", u"c", u"z"}}},
      {"section without keys then text", "[A]\n; only a note\n\n[B]\nz=1\n",
       {{u"A", u"k", u"1"}, {u"A", u"l", u"2"}, {u"B", u"z", u"3"}}},
      {"names the header changes", "[Q]\nq=1",
       {{u" pad ", u"k", u"1"}, {u" pad ", u"k", u"2"}, {u"a]b", u"k", u"3"}, {u"a", u"m", u"4"}, {u"a]b", u"k", u"5"}}},
      {"last line not blank", "[A]\nk=1\ntrailing text",
       {{u"B", u"k", u"1"}}},
      {"many sections", "[PRN_LIST]\nPrinterNum=0\n", many},
      {"keys a line reads otherwise", "[A]\nk=1\nk=2\n x =3\n;c=4\n\n",
       {{u"A", u";c", u"5"}, {u"A", u"n", u"6"}, {u"A", u" x", u"7"}, {u"A", u"x", u"8"}, {u"A", u"K", u"9"},
        {u"A", u"p=q", u"10"}, {u"A", u"p", u"11"}, {u"A", u"", u"12"}, {u"a", u"", u"13"}, {u"A", u"\t;d", u"14"},
        {u"A", u"o", u"15"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto batch = root.path() / "batch.ini", single = root.path() / "single.ini";
    zel::test::WriteFile(batch, c.start);
    zel::test::WriteFile(single, c.start);
    ASSERT_TRUE(zel::ProfileWriteEntries(batch, c.entries, false));
    for (const auto& e : c.entries) ASSERT_TRUE(zel::ProfileWrite(single, e.section, &e.key, &e.value));
    // Comparing bytes also covers the order of lines, blank lines and comments, which reads by key
    // would miss.
    EXPECT_EQ(zel::test::ReadFile(batch), zel::test::ReadFile(single));
  }
}

}  // namespace
