#include <gtest/gtest.h>

#include "platform/private_profile.h"
#include "testsupport/temp_root.h"

namespace {

TEST(ProfileBatch, WritesSeveralKeysAtOnce) {
  zel::test::TempRoot root;
  auto file = root.path() / "a.ini";
  zel::test::WriteFile(file, "[S]\nkeep=1\nk=old\n");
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
  ASSERT_TRUE(zel::ProfileWriteEntries(file, {{u"S", u"new", u"Ä"}}, true));
  EXPECT_EQ(zel::test::ReadFile(file).substr(0, 2), "\xFF\xFE");
  EXPECT_FALSE(zel::ProfileGet(file, u"S", u"old").has_value());
  EXPECT_EQ(zel::ProfileGet(file, u"S", u"new"), u"Ä");
}

TEST(ProfileBatch, ValuesReadBackAsWritten) {
  zel::test::TempRoot root;
  auto file = root.path() / "d.ini";
  const std::u16string values[] = {u"plain", u"'Happy'", u"\"Best wishes\"", u"\"\"", u"  padded\t",
                                   u"\"open", u"a \"b\" c", u""};
  for (const auto& v : values) {
    const std::u16string key = u"k";
    ASSERT_TRUE(zel::ProfileWrite(file, u"S", &key, &v));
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
  for (auto [s, k] : {std::pair{u"A", u"k"}, std::pair{u"a", u"Q"}, std::pair{u"A", u"z"}, std::pair{u"b", u"v"},
                      std::pair{u"C", u"v"}})
    EXPECT_EQ(snap.Get(s, k), zel::ProfileGet(file, s, k));
  EXPECT_EQ(snap.Get(u"A", u"k"), u"1");
  EXPECT_FALSE(snap.Get(u"A", u"z").has_value());  // only the first section of a name counts
  EXPECT_FALSE(snap.Load(root.path() / "none.ini"));
}

}  // namespace
