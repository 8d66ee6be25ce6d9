// The walker over real script files: syntax, sections, keys, fields and
// substitution as a setup script's author writes them.
#include "setup/driverwizard/script/inf_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

using zel::ToUtf16;
using zel::ToUtf8;

class InfWalkTest : public ::testing::Test {
 protected:
  // Writes the text as UTF-8 without a mark and opens it.
  bool OpenText(const std::string& text, std::uint32_t flags = 0) {
    const auto path = root_.path() / "t.eif";
    zel::test::WriteFile(path, text);
    return walk_.OpenW(ToUtf16(path.string()).c_str(), flags, 65001);
  }
  std::string Field(int i) {
    std::u16string v;
    walk_.GetStringField(i, &v);
    return ToUtf8(v);
  }
  std::string Line() {
    std::u16string v;
    walk_.GetLineText(&v);
    return ToUtf8(v);
  }
  zel::test::TempRoot root_;
  CInfWalk walk_;
};

TEST_F(InfWalkTest, EmptyOrMissingFileCannotBeOpened) {
  EXPECT_FALSE(OpenText(""));
  EXPECT_FALSE(walk_.IsOpen());
  EXPECT_FALSE(walk_.OpenW(u"", 0, 0));
  EXPECT_FALSE(walk_.OpenW(nullptr, 0, 0));
  EXPECT_FALSE(walk_.OpenW(ToUtf16((root_.path() / "none.eif").string()).c_str(), 0, 0));
  EXPECT_FALSE(walk_.FindFirstLineW(u"a", nullptr));
  EXPECT_EQ(walk_.GetFieldCount(), 0);
  EXPECT_FALSE(walk_.SavePosition(false));
  EXPECT_FALSE(walk_.SavePosition(true));
  std::u16string out;
  EXPECT_FALSE(walk_.Substitute(u"", u"Strings", &out));
  EXPECT_TRUE(walk_.Substitute(u"%x% stays", u"Strings", &out));
  EXPECT_EQ(out, u"%x% stays");
}

TEST_F(InfWalkTest, FailedOpenLeavesTheWalkerEmpty) {
  ASSERT_TRUE(OpenText("[a]\nk=v\n"));
  EXPECT_FALSE(walk_.OpenW(ToUtf16((root_.path() / "none.eif").string()).c_str(), 0, 0));
  EXPECT_FALSE(walk_.FindFirstLineW(u"a", u"k"));
  // An empty path changes nothing.
  ASSERT_TRUE(OpenText("[a]\nk=v\n"));
  EXPECT_FALSE(walk_.OpenW(u"", 0, 0));
  EXPECT_TRUE(walk_.FindFirstLineW(u"a", u"k"));
}

TEST_F(InfWalkTest, LineBufferHasSeparatorsAndEndMark) {
  const std::string text = "[first]\r\n  a = 1\r\n\r\n; comment\r\n[second]\r\nb=2 ; tail\r\n";
  const auto lines = CInfWalk::ParseBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), true, 65001);
  const std::vector<std::u16string> want{u"[first]", u"a=1", u"", u"[second]", u"b=2", u"", u"", u"\x1A"};
  EXPECT_EQ(lines, want);
}

TEST_F(InfWalkTest, CompactionKeepsBlanksInQuotesAndBrackets) {
  struct Case {
    const char* line;
    const char* text;
  } cases[] = {
      {"key = two words", "key=twowords"},
      {"key = \"two words ; here\"", "key=two words ; here"},
      {"a b", "ab"},
      {"\tk\t=\tv", "k=v"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(OpenText(std::string("[s]\n") + c.line + "\n")) << c.line;
    ASSERT_TRUE(walk_.FindFirstLineW(u"s", nullptr)) << c.line;
    EXPECT_EQ(Line(), c.text) << c.line;
  }
  ASSERT_TRUE(OpenText("[ spaced name ]\nx=1\n"));
  EXPECT_TRUE(walk_.FindFirstLineW(u" spaced name ", u"x"));
  // Without compaction the blanks stay.
  ASSERT_TRUE(OpenText("[s]\nkey = two words\n", kInfNoCompaction));
  ASSERT_TRUE(walk_.FindFirstLineW(u"s", nullptr));
  EXPECT_EQ(Line(), "key = two words");
}

TEST_F(InfWalkTest, SectionNamesMatchWithoutCaseButNotWithBlanks) {
  ASSERT_TRUE(OpenText("[Strings]\nx=1\n[ strings ]\ny=2\n"));
  EXPECT_TRUE(walk_.FindFirstLineW(u"strings", u"x"));
  EXPECT_FALSE(walk_.FindFirstLineW(u"strings", u"y"));
  EXPECT_FALSE(walk_.FindFirstLineW(u"string", nullptr));
}

TEST_F(InfWalkTest, EmptySectionAndFirstLineHeader) {
  ASSERT_TRUE(OpenText("[a]\n[b]\nk=v\n"));
  EXPECT_FALSE(walk_.FindFirstLineW(u"a", nullptr));
  EXPECT_EQ(walk_.GetSectionLineCountW(u"a"), 0);
  EXPECT_TRUE(walk_.FindFirstLineW(u"b", nullptr));
  EXPECT_EQ(walk_.GetSectionLineCountW(u"b"), 1);
}

// A section has lines when its first occurrence has one, as its count says.
TEST_F(InfWalkTest, SectionHasLinesAsItsCountSays) {
  struct Case {
    const char* text;
    const char16_t* section;
    bool has_lines;
  };
  const Case cases[] = {
      {"[a]\n[b]\nk=v\n", u"a", false},  {"[a]\n[b]\nk=v\n", u"B", true},
      {"[a]\n[b]\nk=v\n", u"c", false},  {"[s]\n[t]\nz=0\n[s]\nc=3\n", u"s", false},
      {"[s]\nx\n[s]\n", u"s", true},      {"k=v\n", u"", false},
      {"[a]b]\nk\n", u"a", true},          {"[a]b]\nk\n", u"a]b", true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(OpenText(c.text)) << c.text;
    EXPECT_EQ(walk_.SectionHasLines(c.section), c.has_lines) << c.text;
    EXPECT_EQ(walk_.SectionHasLines(c.section), walk_.GetSectionLineCountW(c.section) > 0) << c.text;
  }
  EXPECT_FALSE(walk_.SectionHasLines(nullptr));
  walk_.Close();
  EXPECT_FALSE(walk_.SectionHasLines(u"a"));
}

TEST_F(InfWalkTest, SectionTwice) {
  ASSERT_TRUE(OpenText("[s]\na=1\nb=2\n[t]\nz=0\n[s]\nc=3\n"));
  // A keyed search reaches the second occurrence.
  ASSERT_TRUE(walk_.FindFirstLineW(u"s", u"c"));
  EXPECT_EQ(Field(1), "3");
  // A line walk from the first stops at its end.
  ASSERT_TRUE(walk_.FindFirstLineW(u"s", nullptr));
  EXPECT_EQ(Line(), "a=1");
  EXPECT_TRUE(walk_.FindNextLine());
  EXPECT_EQ(Line(), "b=2");
  EXPECT_FALSE(walk_.FindNextLine());
  EXPECT_FALSE(walk_.FindNextLine());
  EXPECT_EQ(walk_.GetSectionLineCountW(u"s"), 2);
  // A repeated keyed search stays in its occurrence.
  ASSERT_TRUE(OpenText("[s]\nk=1\nx=0\nk=2\n[s]\nk=3\n"));
  ASSERT_TRUE(walk_.FindFirstLineW(u"s", u"k"));
  EXPECT_EQ(Field(1), "1");
  ASSERT_TRUE(walk_.FindNextMatchLineW(u"k"));
  EXPECT_EQ(Field(1), "2");
  EXPECT_FALSE(walk_.FindNextMatchLineW(u"k"));
}

// A header line heads every name that a ']' in it closes; a file opened
// next knows only its own sections.
TEST_F(InfWalkTest, HeaderNamesEndAtEachBracketAndGoWithTheirFile) {
  ASSERT_TRUE(OpenText("[a]b]\nk=1\n[A]\nm=2\n"));
  EXPECT_TRUE(walk_.FindFirstLineW(u"a]b", u"k"));
  EXPECT_TRUE(walk_.FindFirstLineW(u"a", u"k"));
  EXPECT_TRUE(walk_.FindFirstLineW(u"A", u"m"));
  EXPECT_EQ(Field(1), "2");
  EXPECT_FALSE(walk_.FindFirstLineW(u"a]", nullptr));
  EXPECT_FALSE(walk_.FindFirstLineW(u"b", nullptr));
  ASSERT_TRUE(OpenText("[c]\nn=3\n"));
  EXPECT_FALSE(walk_.FindFirstLineW(u"a", nullptr));
  EXPECT_FALSE(walk_.FindFirstLineW(u"a]b", nullptr));
  EXPECT_TRUE(walk_.FindFirstLineW(u"C", u"n"));
  EXPECT_EQ(walk_.GetSectionLineCountW(u"c"), 1);
}

// The headers in file order, one per occurrence, each reached by its
// number; a number past the last reaches nothing and leaves the position.
TEST_F(InfWalkTest, HeadersByNumber) {
  ASSERT_TRUE(OpenText("[s]\na=1\n[empty]\n[t]]\nz=0\n[S]\nc=3\n"));
  EXPECT_EQ(walk_.SectionHeaders(), (std::vector<std::u16string>{u"s", u"empty", u"t", u"S"}));
  ASSERT_TRUE(walk_.FindFirstLineOfHeader(3));
  EXPECT_EQ(Line(), "c=3");
  EXPECT_FALSE(walk_.FindFirstLineOfHeader(4));
  EXPECT_EQ(Line(), "c=3");
  EXPECT_FALSE(walk_.FindFirstLineOfHeader(1));
  ASSERT_TRUE(walk_.FindFirstLineOfHeader(2));
  EXPECT_EQ(Line(), "z=0");
  ASSERT_TRUE(walk_.FindFirstLineOfHeader(0));
  EXPECT_EQ(Line(), "a=1");
  ASSERT_TRUE(OpenText("[c]\nn=3\n"));
  EXPECT_FALSE(walk_.FindFirstLineOfHeader(1));
  ASSERT_TRUE(walk_.FindFirstLineOfHeader(0));
  EXPECT_EQ(Line(), "n=3");
}

// Names of one length told apart by each character, letters without case
// and other characters as they are (those one case bit apart too), for
// sections and keys alike.
TEST_F(InfWalkTest, NamesOfOneLengthFoldOnlyLetters) {
  ASSERT_TRUE(OpenText("[k@]\na=1\n[k`]\na=2\n[KX]\na=3\n[kx]\na=4\n[k]]\na=5\n[ky]\n@k=6\n`k=7\nXk=8\n"));
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char* value;  // nullptr: not found
  } cases[] = {
      {u"k@", u"a", "1"},  {u"K@", u"a", "1"},  {u"k`", u"a", "2"},  {u"kx", u"a", "3"},  {u"Kx", u"a", "3"},
      {u"k]", u"a", "5"},  {u"k}", u"a", nullptr}, {u"k[", u"a", nullptr}, {u"kz", u"a", nullptr},
      {u"ky", u"@k", "6"}, {u"ky", u"`k", "7"}, {u"KY", u"xK", "8"}, {u"ky", u"@K", "6"}, {u"ky", u"Yk", nullptr},
  };
  for (const Case& c : cases) {
    const bool found = walk_.FindFirstLineW(c.section, c.key);
    EXPECT_EQ(found, c.value != nullptr) << ToUtf8(c.section) << " " << ToUtf8(c.key);
    if (found && c.value) EXPECT_EQ(Field(1), c.value) << ToUtf8(c.section) << " " << ToUtf8(c.key);
  }
  EXPECT_TRUE(walk_.HasSection(u"K`"));
  EXPECT_FALSE(walk_.HasSection(u"k{"));
}

TEST_F(InfWalkTest, KeysAndFields) {
  struct Case {
    const char* line;
    int count;
    std::vector<const char*> fields;  // fields 0, 1, ...; nullptr = missing
  } cases[] = {
      {"x", 1, {"x", "x", nullptr}},
      {"a,b", 2, {nullptr, "a", "b", nullptr}},
      {"key=", 0, {"key", nullptr}},
      {"key=a,b,", 2, {"key", "a", "b", nullptr}},
      {"key=a,,c", 3, {"key", "a", "", "c"}},
      {"k=\"a,b\",c", 2, {"k", "a,b", "c"}},
      {"k=\"x=y\"", 1, {"k", "x=y"}},
      {"\"q k\"=v", 1, {"q k", "v"}},
      {"k=v=w", 2, {"k", "v", "w"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(OpenText(std::string("[s]\n") + c.line + "\n")) << c.line;
    ASSERT_TRUE(walk_.FindFirstLineW(u"s", nullptr)) << c.line;
    EXPECT_EQ(walk_.GetFieldCount(), c.count) << c.line;
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      std::u16string v;
      const bool got = walk_.GetStringField(static_cast<int>(i), &v);
      if (c.fields[i] == nullptr) {
        EXPECT_FALSE(got) << c.line << " field " << i;
      } else {
        EXPECT_EQ(ToUtf8(v), c.fields[i]) << c.line << " field " << i;
        EXPECT_EQ(got, *c.fields[i] != 0) << c.line << " field " << i;
      }
    }
  }
}

TEST_F(InfWalkTest, KeyMatching) {
  struct Case {
    const char* line;
    const char16_t* key;
    bool match;
  } cases[] = {
      {"Name=1", u"name", true},     {"Name,1", u"name", true},  {"Name", u"name", true},
      {"Names=1", u"name", false},   {"\"Name\"=1", u"name", true}, {"Na=1", u"name", false},
      {"a,b", u"a", true},           {"b,a", u"a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LineMatchesKey(ToUtf16(c.line), c.key), c.match) << c.line;
}

// Fields of long lines (separators and quotes far from where a field
// starts) read in any order, line after line and back: the walker answers
// as the line reader does and counts as the line count does.
TEST_F(InfWalkTest, FieldsReadInAnyOrderAnswerAsTheLineReader) {
  const std::string wide(40, 'w');
  const std::vector<std::string> lines = {
      "k=" + wide + "," + wide + "=x," + wide,
      "\"" + wide + ",q\"=" + wide + "\"a,b\"" + wide + ",c",
      wide + "," + wide + "\"" + wide,
      "k=a\\\"," + wide + "\"," + wide + ",,",
      "k=" + wide + "\"" + wide + "=" + wide + "\"," + wide,
  };
  std::string text = "[s]\n";
  for (const std::string& l : lines) text += l + "\n";
  ASSERT_TRUE(OpenText(text));
  const int orders[][6] = {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 0, 4, 1, 5, 3}};
  for (const auto& order : orders) {
    ASSERT_TRUE(walk_.FindFirstLineW(u"s", nullptr));
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const std::u16string line(walk_.CurrentLine());
      EXPECT_EQ(walk_.GetFieldCount(), CInfWalk::GetLineFieldCountW(line.c_str())) << n;
      for (int i : order) {
        std::u16string got, want;
        EXPECT_EQ(walk_.GetStringField(i, &got), CInfWalk::GetLineStringField(line, i, &want)) << n << " field " << i;
        EXPECT_EQ(got, want) << n << " field " << i;
        EXPECT_EQ(walk_.GetStringField(i, nullptr), CInfWalk::GetLineStringField(line, i, nullptr)) << n << " field " << i;
      }
      walk_.FindNextLine();
    }
  }
}

TEST_F(InfWalkTest, CountingHonoursEscapedQuote) {
  EXPECT_EQ(CInfWalk::GetLineFieldCountW(u"k=a\\\",b,c"), 3);
  EXPECT_EQ(CInfWalk::GetLineFieldCountW(u"k=\"a,b\",c"), 2);
  EXPECT_EQ(CInfWalk::GetLineFieldCountW(u""), 0);
  EXPECT_EQ(CInfWalk::GetLineFieldCountW(nullptr), 0);
}

TEST_F(InfWalkTest, BufferConventions) {
  ASSERT_TRUE(OpenText("[s]\nk=value\n"));
  ASSERT_TRUE(walk_.FindFirstLineW(u"s", u"k"));
  std::uint32_t len = 0;
  EXPECT_FALSE(walk_.GetStringFieldW(1, nullptr, 0, &len));
  EXPECT_EQ(len, 6u);
  char16_t small[5];
  EXPECT_FALSE(walk_.GetStringFieldW(1, small, 5, &len));
  EXPECT_EQ(std::u16string(small), u"valu");
  char16_t fit[6];
  EXPECT_TRUE(walk_.GetStringFieldW(1, fit, 6, &len));
  EXPECT_EQ(std::u16string(fit), u"value");
  char16_t text[32];
  EXPECT_EQ(walk_.GetLineTextW(u"s", u"missing", text, 32), 0u);
  // The current line is unchanged by a failed lookup.
  EXPECT_EQ(Line(), "k=value");
  EXPECT_EQ(walk_.GetLineTextW(text, 32), 8u);
  EXPECT_EQ(std::u16string(text), u"k=value");
  std::u16string key, rest;
  ASSERT_TRUE(walk_.GetLineKeyAndText(&key, &rest));
  EXPECT_EQ(key, u"k");
  EXPECT_EQ(rest, u"value");
}

TEST_F(InfWalkTest, Substitution) {
  ASSERT_TRUE(OpenText("[Strings]\nname=Norvo\nempty=\nref=%name%\n[other]\nx=1\n"));
  struct Case {
    const char16_t* in;
    const char* out;
  } cases[] = {
      {u"%name% QM", "Norvo QM"},
      {u"100%%", "100%"},
      {u"%unknown% stays", "%unknown% stays"},
      {u"a%empty%b", "ab"},
      {u"open %name", "open %name"},
      {u"%ref%", "%name%"},  // one pass only
      {u"%a%name%", "%a%name%"},
  };
  ASSERT_TRUE(walk_.FindFirstLineW(u"other", u"x"));
  for (const Case& c : cases) {
    std::u16string out;
    walk_.Substitute(c.in, u"Strings", &out);
    EXPECT_EQ(ToUtf8(out), c.out) << ToUtf8(c.in);
  }
  // The position is kept around the lookups.
  EXPECT_EQ(Line(), "x=1");
  std::uint32_t len = 0;
  char16_t buf[4];
  EXPECT_FALSE(walk_.SubstituteW(u"%name%", u"Strings", buf, 4, &len));
  EXPECT_EQ(len, 6u);
}

// Values met once are not kept past their file or their section: every
// case reads the same names again.
TEST_F(InfWalkTest, SubstitutionFollowsTheFileAndTheSection) {
  struct Case {
    const char* file;
    const char16_t* section;
    const char* out;
  } cases[] = {
      {"[Strings]\nname=Norvo\n[Other]\nname=Tal\n", u"Strings", "Norvo/%gone%"},
      {"[Strings]\nname=Norvo\n[Other]\nname=Tal\n", u"other", "Tal/%gone%"},
      {"[Strings]\nname=Norvo\n[Other]\nname=Tal\n", u"Strings", "Norvo/%gone%"},
      {"[Strings]\nname=Eno\ngone=back\n", u"Strings", "Eno/back"},
      {"[Strings]\nother=1\n", u"Strings", "%name%/%gone%"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(OpenText(c.file));
    std::u16string out;
    for (int again = 0; again < 2; ++again) {
      walk_.Substitute(u"%name%/%gone%", c.section, &out);
      EXPECT_EQ(ToUtf8(out), c.out) << c.file << " " << ToUtf8(c.section);
    }
  }
  std::u16string out;
  walk_.Substitute(u"%name%", nullptr, &out);
  EXPECT_EQ(out, u"%name%");
}

TEST_F(InfWalkTest, SectionPresenceAndTheEnd) {
  ASSERT_TRUE(OpenText("[a]\nk=v\n[empty]\n[b]c]\n"));
  for (const char16_t* name : {u"a", u"A", u"empty", u"b", u"b]c"}) EXPECT_TRUE(walk_.HasSection(name));
  for (const char16_t* name : {u"", u"c", u"a.winnt61", u"b]"}) EXPECT_FALSE(walk_.HasSection(name));
  ASSERT_TRUE(walk_.FindFirstLineW(u"a", u"k"));
  walk_.MoveToEnd();
  EXPECT_FALSE(walk_.FindNextLine());
  EXPECT_TRUE(walk_.CurrentLine().empty());
  walk_.Close();
  EXPECT_FALSE(walk_.HasSection(u"a"));
  walk_.MoveToEnd();
  EXPECT_TRUE(walk_.CurrentLine().empty());
}

TEST_F(InfWalkTest, PositionStack) {
  ASSERT_TRUE(OpenText("[s]\na=1\nb=2\n"));
  ASSERT_TRUE(walk_.FindFirstLineW(u"s", u"a"));
  ASSERT_TRUE(walk_.SavePosition(true));
  ASSERT_TRUE(walk_.FindNextLine());
  EXPECT_EQ(Line(), "b=2");
  ASSERT_TRUE(walk_.SavePosition(false));
  EXPECT_EQ(Line(), "a=1");
  EXPECT_FALSE(walk_.SavePosition(false));  // the first is never dropped
}

TEST_F(InfWalkTest, EncodingDetection) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int encoding;
    std::size_t skip;
  } cases[] = {
      {{0xEF, 0xBB, 0xBF, 'a'}, kEncodingUtf8, 3},
      {{0xEF, 0xBB, 0xBF}, kEncodingAnsi, 0},
      {{0xFF, 0xFE, 'a', 0}, kEncodingUtf16Le, 2},
      {{0xFE, 0xFF, 0, 'a'}, kEncodingUtf16Be, 2},
      {{'a'}, kEncodingAnsi, 0},
      {{}, kEncodingNone, 0},
  };
  for (const Case& c : cases) {
    std::size_t skip = 99;
    EXPECT_EQ(CInfWalk::DetectEncoding(c.bytes.data(), c.bytes.size(), &skip), c.encoding);
    EXPECT_EQ(skip, c.skip);
  }
}

TEST_F(InfWalkTest, NulEndsTheText) {
  const std::string text("[s]\na=1\0\nb=2\n", 13);
  const auto lines = CInfWalk::ParseBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), true, 65001);
  const std::vector<std::u16string> want{u"[s]", u"a=1", u"", u"", u"\x1A"};
  EXPECT_EQ(lines, want);
}

}  // namespace
}  // namespace driverwizard
