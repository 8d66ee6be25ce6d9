// The settings API's utilities: the profile text reader on a table of
// texts (platform blocks, headers, keys, value lists, line ends, double-byte
// pairs), the line splitter, enumeration order, the whole-file reader on
// real files and the multiply-divide.
#include "driver/settingsapi/util/nv_util.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

// Every key of the section as "key=v1|v2;", "<none>" when it has no keys.
std::string Dump(NvUtilProfileFile& profile, const std::string& section) {
  bool has = false;
  // BeginKeys takes a copy of the section's keys and NextKey then walks that copy, so Dump also
  // replaces whatever enumeration the profile had open before.
  EXPECT_EQ(profile.BeginKeys(section, &has), 0);
  if (!has) return "<none>";
  std::string out;
  // NextKey reports the end together with the last key, not one call later, so the body has to add
  // the key before the loop condition looks at end.
  for (bool end = false; !end;) {
    std::string key;
    NvUtilValues values;
    EXPECT_EQ(profile.NextKey(&key, &values, &end), 0);
    out += key + "=";
    // The bar stands between values, so a, empty, b prints as "a||b" and a plus one empty value as
    // "a|". An empty list and a list of one empty string both print as nothing, so this form
    // cannot tell them apart.
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "|" : "") + values[i];
    out += ";";
  }
  return out;
}

// One text with the code Parse must answer and the sections to look at afterwards. The text is a
// std::string with its own length, so that a row can hold a NUL byte. The sections are compared
// for failing texts too, which pins down what the lines before the failure have stored.
struct Case {
  const char* what;
  std::string text;
  std::int32_t code;
  std::vector<std::pair<std::string, std::string>> sections;  // name, Dump
};

TEST(NvUtilProfileFile, TableOfTexts) {
  // Example of a failing row: "a=1", "#endif", "b=2" must give 7 with a stored in the unnamed
  // section, because the parse ends at the stray directive and b is not reached. A row with an
  // empty section list checks the code alone.
  const Case cases[] = {
      {"else branch of a MACOSX block", "[S]\n#if MACOSX\na=1\n#else\nb=2\n#endif\nc=3\n", 0, {{"S", "b=2;c=3;"}}},
      {"WIN32 branch before an elif MAC", "[S]\n#if WIN32\na=1\n#elif MAC\nb=2\n#endif\n", 0, {{"S", "a=1;"}}},
      {"an elif of WIN32 after an if of WIN32", "[S]\n#if WIN32\na=1\n#elif WIN32\nb=2\n#endif\n", 0,
       {{"S", "a=1;b=2;"}}},
      {"if after if", "[S]\na=1\n#if WIN32\n#if WIN32\nb=2\n", 7, {{"S", "a=1;"}}},
      {"else after else", "#if MAC\n#else\n#else\n", 7, {}},
      {"endif first", "a=1\n#endif\nb=2\n", 7, {{"", "a=1;"}}},
      {"an unknown directive word", "#ifdef WIN32\n", 7, {}},
      {"an unknown platform", "#if LINUX\n", 7, {}},
      {"elif without a platform", "#if MAC\n#elif\n", 7, {}},
      {"words after endif and else are ignored", "#if MAC\n#else junk\na=1\n#endif more ; c\nb=2\n", 0,
       {{"", "a=1;b=2;"}}},
      {"directives inside an inactive block are obeyed", "#if MACOSX\n[X]\n#if WIN32\n", 7, {}},
      {"an inactive block's header does not switch the section", "[S]\n#if MAC\n[T]\n#endif\na=1\n", 0,
       {{"S", "a=1;"}, {"T", "<none>"}}},
      {"a block left open stays in force", "#if MAC\na=1\n", 0, {{"", "<none>"}}},
      {"a directive after white space", "  \t# if MAC\na=1\n #endif\nb=2\n", 0, {{"", "b=2;"}}},
      {"keys before a header", "a=1\n[S]\nb=2\n", 0, {{"", "a=1;"}, {"S", "b=2;"}}},
      {"a header keeps its spaces", "[ S ]rest\na=1\n[S]\nb=2\n", 0, {{" S ", "a=1;"}, {"S", "b=2;"}}},
      {"a header alone makes no section", "[S]\n[T]\na=1\n", 0, {{"S", "<none>"}, {"T", "a=1;"}}},
      {"unquoted, quoted with comma and space, doubled quote",
       "k = plain, \"with, space\", \"say \"\"hi\"\"\"\n", 0, {{"", "k=plain|with, space|say \"hi\";"}}},
      {"an unclosed quote runs to the end", "k=\"a;b, c\n", 0, {{"", "k=a;b, c;"}}},
      {"text after a closing quote is ignored", "k=\"a\"b,c\n", 0, {{"", "k=a;"}}},
      {"two words by a space give the first", "k=one two\n", 0, {{"", "k=one;"}}},
      {"a comment after a value", "k=one ; two\n", 0, {{"", "k=one;"}}},
      {"two commas give an empty value", "k=a,,b\n", 0, {{"", "k=a||b;"}}},
      {"a trailing comma adds an empty value", "k=a,\n", 0, {{"", "k=a|;"}}},
      {"a comma before a comment adds nothing", "k=a, ;x\n", 0, {{"", "k=a;"}}},
      {"an empty list", "k=\nl=   \nm= ;c\n", 0, {{"", "k=;l=;m=;"}}},
      {"comments and empty lines", "; note\n\n   \n[S]\n;k=1\n", 0, {{"S", "<none>"}}},
      {"a line starting with the equals sign", "=1\nk=2\n", 0, {{"", "k=2;"}}},
      {"a key line without an equals sign", "a=1\nkey\nb=2\n", 3, {{"", "a=1;"}}},
      {"a key and its value by a space only", "key value\n", 3, {}},
      {"a key before a comment", "key ;=1\n", 3, {}},
      {"a header without a closing bracket", "a=1\n[S\nb=2\n", 3, {{"", "a=1;"}}},
      {"a key given twice", "[S]\nk=1\nk=2\n", 7, {{"S", "k=1;"}}},
      {"a key in two sections", "[S]\nk=1\n[T]\nk=2\n", 0, {{"S", "k=1;"}, {"T", "k=2;"}}},
      {"a section header again adds to it", "[S]\nk=1\n[T]\n[S]\nl=2\n", 0, {{"S", "k=1;l=2;"}}},
      {"byte-wise key order", "2=\n10=\n1=\nB=\na=\n", 0, {{"", "1=;10=;2=;B=;a=;"}}},
      {"CR LF ends", "[S]\r\na=1\r\nb=2\r\n", 0, {{"S", "a=1;b=2;"}}},
      {"CR ends", "[S]\ra=1\rb=2\r", 0, {{"S", "a=1;b=2;"}}},
      {"Ctrl-Z anywhere", "\x1A[S]\na\x1A=1\x1A\nb=2\x1A\x1A", 0, {{"S", "a=1;b=2;"}}},
      {"white space from 128 up is no space", "k=\xA0x\n", 0, {{"", "k=\xA0x;"}}},
      {"a line ends at a NUL", std::string("k=1\0, 2\nl=3\n", 13), 0, {{"", "k=1;l=3;"}}},
  };
  for (const auto& c : cases) {
    // A new object for each row, because the current section outlives a parse and would otherwise
    // carry over into the next text. Code page 65001 is UTF-8, where the reader pairs no bytes, so
    // each syntax byte counts as syntax.
    NvUtilProfileFile profile(65001);
    EXPECT_EQ(profile.Parse(c.text.data(), static_cast<std::int32_t>(c.text.size())), c.code) << c.what;
    for (const auto& [name, dump] : c.sections) EXPECT_EQ(Dump(profile, name), dump) << c.what << " [" << name << "]";
  }
}

// Shift JIS pairs whose trail bytes are syntax bytes of the format.
TEST(NvUtilProfileFile, DoubleBytePairsAreNeverSyntax) {
  // 0x83 0x5B, 0x83 0x5D, 0x83 0x3D, 0x81 0x2C, 0x81 0x22 and 0x83 0x3B in
  // Shift JIS: each trail byte is '[', ']', '=', ',', '"' or ';'.
  const std::string text =
      "[\x83\x5D\x83\x5B]\n"
      "\x83\x3D=\x81\x2C\x81\x22,\"\x83\x3B\x81\x22\"\n"
      "k=\x83\x3B\n";
  // Code page 932 is Shift JIS, where a byte such as 0x83 leads a pair and takes the next byte
  // with it, whatever that byte would mean alone.
  NvUtilProfileFile sjis(932);
  ASSERT_EQ(sjis.Parse(text.data(), static_cast<std::int32_t>(text.size())), 0);
  // Key k (0x6B) comes before the key that starts with 0x83, as keys are ordered by unsigned
  // bytes. The second line holds one comma that separates: the 0x2C after the first 0x81 belongs
  // to a pair, the one before the opening quote does not.
  EXPECT_EQ(Dump(sjis, "\x83\x5D\x83\x5B"), "k=\x83\x3B;\x83\x3D=\x81\x2C\x81\x22|\x83\x3B\x81\x22;");
  // Read as UTF-8 the same bytes are syntax.
  NvUtilProfileFile utf8(65001);
  EXPECT_EQ(utf8.Parse(text.data(), static_cast<std::int32_t>(text.size())), 0);
  // Byte by byte the header ends at the first 0x5D, which leaves 0x83 as the section name. The key
  // ends at the first equals sign, so the second one opens the value "=" 0x81. In the quoted value
  // the two final quotes read as one doubled quote, and the value then runs to the end of the
  // line.
  EXPECT_EQ(Dump(utf8, "\x83"), "k=\x83;\x83==\x81|\x81\"|\x83;\x81\";");
  // A lead byte at the end of the text stands alone; the section of the
  // last parse is still the current one.
  const std::string last = "k=\x83";
  EXPECT_EQ(sjis.Parse(last.data(), 3), 0);
  EXPECT_EQ(Dump(sjis, "\x83\x5D\x83\x5B"), "k=\x83;");
}

TEST(NvUtilProfileFile, SystemCodePageIsTheDefault) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  const std::string text = "k=\x83\x3B\n";
  NvUtilProfileFile plain;
  ASSERT_EQ(plain.Parse(text.data(), 6), 0);
  // The value stops after 0x83 because 0x3B is read as a semicolon and starts a comment. With code
  // page 932 the two bytes would have stayed together as one value.
  EXPECT_EQ(Dump(plain, ""), "k=\x83;");
}

TEST(NvUtilProfileFile, LookupsEnumerationAndReparse) {
  NvUtilProfileFile profile(65001);
  // A null text, a zero length and a negative length are all refused with 2, before any line is
  // read.
  EXPECT_EQ(profile.Parse(nullptr, 4), 2);
  EXPECT_EQ(profile.Parse("", 0), 2) << "an empty file";
  EXPECT_EQ(profile.Parse("k=1", -1), 2);
  const std::string text = "[S]\na=1,2\nb=\n";
  ASSERT_EQ(profile.Parse(text.data(), static_cast<std::int32_t>(text.size())), 0);
  // The marker value shows whether GetValues wrote to the list: a hit replaces it, while a missing
  // key or section must leave it as it was and report that through found alone.
  NvUtilValues values{"untouched"};
  bool found = true;
  EXPECT_EQ(profile.GetValues("S", "a", &values, &found), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(values, (NvUtilValues{"1", "2"}));
  values = {"untouched"};
  EXPECT_EQ(profile.GetValues("S", "c", &values, &found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(values, NvUtilValues{"untouched"});
  EXPECT_EQ(profile.GetValues("T", "a", &values, &found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(profile.GetValues("S", "a", nullptr, &found), 2);

  // A missing section keeps the last enumeration copy.
  bool has = false;
  ASSERT_EQ(profile.BeginKeys("S", &has), 0);
  EXPECT_TRUE(has);
  EXPECT_EQ(profile.BeginKeys("T", &has), 0);
  EXPECT_FALSE(has);
  std::string key;
  bool end = false;
  // Two keys take two calls: the first gives a with end false, the second gives b with end already
  // true. The third call has nothing left and must leave key alone.
  ASSERT_EQ(profile.NextKey(&key, &values, &end), 0);
  EXPECT_EQ(key, "a");
  EXPECT_FALSE(end);
  ASSERT_EQ(profile.NextKey(&key, &values, &end), 0);
  EXPECT_EQ(key, "b");
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(end);
  // Past the end nothing is read.
  key = "kept";
  EXPECT_EQ(profile.NextKey(&key, &values, &end), 0);
  EXPECT_TRUE(end);
  EXPECT_EQ(key, "kept");

  // The enumeration copy outlives a new parse that drops the section's
  // keys; the new keys go to the section the last parse ended in.
  ASSERT_EQ(profile.BeginKeys("S", &has), 0);
  ASSERT_EQ(profile.Parse("x=1\n", 4), 0);
  EXPECT_EQ(profile.GetValues("S", "a", &values, &found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(profile.GetValues("S", "x", &values, &found), 0);
  EXPECT_TRUE(found);
  ASSERT_EQ(profile.NextKey(&key, &values, &end), 0);
  EXPECT_EQ(key, "a");
  // A failed parse keeps the lines before the failing one, a failed split
  // keeps nothing.
  EXPECT_EQ(profile.Parse("[T]\ny=1\n[bad\n", 13), 3);
  EXPECT_EQ(Dump(profile, "T"), "y=1;");
  EXPECT_EQ(Dump(profile, "S"), "<none>");
  // A length of 0 fails in the split, but the old sections are dropped all the same, so T is empty
  // afterwards.
  EXPECT_EQ(profile.Parse("y", 0), 2);
  EXPECT_EQ(Dump(profile, "T"), "<none>");
}

TEST(NvUtilSplitLines, LineEndsGiveTheSameLines) {
  const NvUtilLines expected{"[S]", "", "a=1", "b=2"};
  // Five spellings of the same four lines. In the mixed one LF ends "[S]", CR LF ends the empty
  // line, CR ends "a=1", and "b=2" has no end at all. The last literal is written in two pieces
  // because the hex escape would otherwise take the following 1 as another digit.
  for (const std::string text : {"[S]\r\n\r\na=1\r\nb=2\r\n", "[S]\n\na=1\nb=2\n", "[S]\r\ra=1\rb=2\r",
                                 "[S]\n\r\na=1\rb=2", "\x1A[S]\n\x1A\na=\x1A" "1\nb=2\x1A\x1A"}) {
    // The old entry must be gone after the call: the splitter replaces the list and does not
    // append to it.
    NvUtilLines lines{"old"};
    EXPECT_EQ(NvUtilSplitLines(&lines, text.data(), static_cast<std::int32_t>(text.size()), 65001), 0);
    EXPECT_EQ(lines, expected) << text;
  }
  NvUtilLines lines{"old"};
  // LF, CR and CR LF make three line ends here. LF followed by CR is not a pair, as the pair
  // counts in the order CR LF alone.
  EXPECT_EQ(NvUtilSplitLines(&lines, "\n\r\r\n", 4, 65001), 0);
  EXPECT_EQ(lines, (NvUtilLines{"", "", ""}));
  EXPECT_EQ(NvUtilSplitLines(&lines, "a\x1A", 2, 65001), 0);
  EXPECT_EQ(lines, NvUtilLines{"a"});
  // A lead byte takes the line feed after it as its trail byte.
  EXPECT_EQ(NvUtilSplitLines(&lines, "\x83\nb\n", 4, 932), 0);
  EXPECT_EQ(lines, NvUtilLines{"\x83\nb"});
  EXPECT_EQ(NvUtilSplitLines(&lines, "", 0, 65001), 2);
  EXPECT_EQ(NvUtilSplitLines(nullptr, "a", 1, 65001), 2);
}

class NvUtilFileBufferTest : public ::testing::Test {
 protected:
  // Taking the array by reference fixes its length at compile time. The buffer is filled with NULs
  // first and the name must be shorter than it, so at least one NUL remains to end the path.
  static void PathOf(const fs::path& p, char16_t (&buffer)[NvUtilFileBuffer::kPathChars]) {
    std::fill(std::begin(buffer), std::end(buffer), u'\0');
    const std::u16string wide = zel::ToUtf16(p.string());
    ASSERT_LT(wide.size(), NvUtilFileBuffer::kPathChars);
    std::copy(wide.begin(), wide.end(), buffer);
  }
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
};

TEST_F(NvUtilFileBufferTest, ReadsWholeFilesAndRaisesTheUnitsCodes) {
  const fs::path file = root_.path() / "presets.ini";
  // The 17 bytes include a NUL and four bytes behind it, so a reader that treated the file as a C
  // string would come out short at 12.
  const std::string content = std::string("[S]\r\nk=\"v\"\r\n\0tail", 17);
  zel::test::WriteFile(file, content);
  char16_t path[NvUtilFileBuffer::kPathChars];
  PathOf(file, path);
  void* data = nullptr;
  std::uint32_t count = 0;
  {
    // The constructor does the reading. The data pointer refers to the buffer's own block and is
    // good until the end of this scope.
    NvUtilFileBuffer buffer(path, &data, &count);
    ASSERT_EQ(count, content.size());
    EXPECT_EQ(std::string(static_cast<const char*>(data), count), content);
    EXPECT_EQ(data, buffer.Data());
  }
  zel::test::WriteFile(file, "");
  // An empty file is no error for the reader: it reports a count of 0. Refusing empty text is left
  // to the parser.
  NvUtilFileBuffer empty(path, &data, &count);
  EXPECT_EQ(count, 0u);

  // Gives the code of the exception raised for a path, or 0 when the file was read without one.
  const auto code = [&](const fs::path& p) {
    char16_t other[NvUtilFileBuffer::kPathChars];
    PathOf(p, other);
    try {
      NvUtilFileBuffer buffer(other, &data, &count);
    } catch (const NvUtilException& e) {
      return e.Code();
    }
    return 0;
  };
  EXPECT_EQ(code(root_.path() / "missing.ini"), 5);
  EXPECT_EQ(code(root_.path()), 6) << "a folder opens but does not read";
  try {
    NvUtilFileBuffer buffer(nullptr, &data, &count);
    ADD_FAILURE();
  } catch (const NvUtilException& e) {
    EXPECT_EQ(e.Code(), 2);
  }
}

// A sparse file of 4 GiB and a few bytes: its low half would be a small
// size; the reader refuses it instead.
TEST_F(NvUtilFileBufferTest, SizesBeyondTheSigned32BitRangeAreRefused) {
  // The first size is one above the largest accepted value, 0x7FFFFFFF. The low 32 bits of the
  // second are 0x10, so a size cut to 32 bits would pass for 16 bytes.
  for (const std::uint64_t size : {0x80000000ull, 0x100000010ull}) {
    const fs::path file = root_.path() / "big.ini";
    { std::ofstream(file).put('x'); }
    std::error_code ec;
    fs::resize_file(file, size, ec);
    if (ec) GTEST_SKIP() << "no sparse file here: " << ec.message();
    char16_t path[NvUtilFileBuffer::kPathChars];
    PathOf(file, path);
    void* data = nullptr;
    // The marker 7 must still be there after the exception, as a refused file leaves count
    // unwritten.
    std::uint32_t count = 7;
    try {
      NvUtilFileBuffer buffer(path, &data, &count);
      ADD_FAILURE() << size;
    } catch (const NvUtilException& e) {
      EXPECT_EQ(e.Code(), 6) << size;
    }
    EXPECT_EQ(count, 7u);
  }
}

TEST(NvUtilStackBuffer, AllocateReplacesTheBlock) {
  NvUtilStackBuffer buffer;
  EXPECT_EQ(buffer.Data(), nullptr);
  auto* first = static_cast<char*>(buffer.Allocate(16));
  ASSERT_NE(first, nullptr);
  std::memset(first, 1, 16);
  // Frees the first block, so first must not be used from here on. A size of 0 still has to give a
  // non-null block.
  void* second = buffer.Allocate(0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(buffer.Data(), second);
}

TEST(NvUtilMulDiv, RoundsHalvesAwayFromZeroAndRefusesOverflow) {
  // Each row is a, b, c, the expected code and the expected out. 7 * 3 / 2 is 10.5 and goes to 11,
  // with a minus sign to -11, and 5 * 1 / 4 is 1.25 and goes to 1. The smallest int32 is spelled
  // as a subtraction because 2147483648 does not fit an int literal.
  const struct {
    std::int32_t a, b, c, code, out;
  } cases[] = {
      {7, 3, 2, 0, 11},   {-7, 3, 2, 0, -11},  {1, 1, 2, 0, 1},     {2147483647, 2, 1, 3, -5},
      {7, -3, -2, 0, 11}, {-7, -3, -2, 0, -11}, {0, -5, 3, 0, 0},    {5, 1, 4, 0, 1},
      {254, 7200, 360, 0, 5080}, {-2147483647 - 1, 1, 1, 0, -2147483647 - 1}, {-2147483647 - 1, -1, 1, 3, -5},
      {-2147483647 - 1, -2147483647 - 1, -2147483647 - 1, 0, -2147483647 - 1}, {5, 5, 0, 3, -5},
  };
  for (const auto& c : cases) {
    // Rows with code 3 expect -5 again, which shows that a refused call leaves out as it was.
    std::int32_t out = -5;
    EXPECT_EQ(NvUtilMulDiv(&out, c.a, c.b, c.c), c.code) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(out, c.out) << c.a << " " << c.b << " " << c.c;
  }
  EXPECT_EQ(NvUtilMulDiv(nullptr, 1, 1, 1), 3);
}

}  // namespace
