/*
 * Checks how CNCBFile turns files and memory blocks into lines. Each test builds an NCBDataRef for
 * a path or for UTF-16 text, opens it and reads until the end code -10. The cases cover encodings,
 * line ends, long lines, small buffers and references that must be refused. The reader delivers
 * UTF-16, which the helper Lines converts to UTF-8 for comparison.
 */
#include "calibration/datafiles/ncb_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "calibration/datafiles/tests/calib_test_files.h"
#include "testsupport/temp_root.h"

using calibtest::Encoding;

namespace {

// Every line the reader gives, as UTF-8.
std::vector<std::string> Lines(CNCBFile& f, std::size_t capacity = 1024) {
  // Capacity counts UTF-16 units with the terminator. Reading stops at the first nonzero result,
  // which must be -10 for the end of the text; any other code fails the calling test.
  std::vector<std::string> out;
  std::vector<char16_t> buf(capacity);
  int rc;
  while ((rc = f.ReadLine(buf.data(), capacity)) == 0) out.push_back(zel::ToUtf8(buf.data()));
  EXPECT_EQ(rc, -10);
  return out;
}

TEST(NcbFile, LinesOfEveryEncodingAndOfMemory) {
  zel::test::TempRoot root;
  // CR LF, LF and a lone CR all end a line and are handed out as a line feed. Empty lines are
  // dropped, and the D without a line end gets none added.
  const std::string text = "A\r\nB\n\n\r\rC\rD";
  const std::vector<std::string> expected = {"A\n", "B\n", "C\n", "D"};
  for (auto enc : {Encoding::Utf16Bom, Encoding::Utf16NoBom, Encoding::Utf8Bom}) {
    const auto p = root.path() / "t.txt";
    calibtest::WriteText(p, text, enc);
    const std::u16string path = zel::ToUtf16(p.string());
    NCBDataRef ref = calibtest::PathRef(path);
    CNCBFile f;
    ASSERT_EQ(f.Open(&ref), 0);
    EXPECT_EQ(Lines(f), expected) << static_cast<int>(enc);
    EXPECT_EQ(f.Close(), 0);
  }
  const std::u16string block = zel::ToUtf16(text);
  NCBDataRef ref = calibtest::MemoryRef(block);
  CNCBFile f;
  ASSERT_EQ(f.Open(&ref), 0);
  EXPECT_EQ(Lines(f), expected);
}

TEST(NcbFile, Utf8SequencesAcrossReadBlocks) {
  // Two- and three-byte sequences land on every block boundary of the file.
  zel::test::TempRoot root;
  std::string line;
  // The two characters take three and two bytes in turn, so 700 of them make 1750 bytes. The
  // single x before the first line shifts the sequence by one byte.
  for (int i = 0; i < 700; ++i) line += i % 2 ? "\u00e9" : "\u4e2d";
  const auto p = root.path() / "u8.txt";
  calibtest::WriteText(p, "x" + line + "\n" + line, Encoding::Utf8Bom);
  const std::u16string path = zel::ToUtf16(p.string());
  NCBDataRef ref = calibtest::PathRef(path);
  CNCBFile f;
  ASSERT_EQ(f.Open(&ref), 0);
  std::string all;
  // 4096 units hold a line of 700 characters in one piece.
  for (const auto& l : Lines(f, 4096)) all += l;
  EXPECT_EQ(all, "x" + line + "\n" + line);
}

TEST(NcbFile, AnOddLastByteOfAUtf16FileIsDropped) {
  zel::test::TempRoot root;
  const auto p = root.path() / "odd.txt";
  calibtest::WriteText(p, "ab");
  // The extra byte is half a UTF-16 unit and must not show up as a character.
  zel::test::WriteFile(p, zel::test::ReadFile(p) + "c");
  const std::u16string path = zel::ToUtf16(p.string());
  NCBDataRef ref = calibtest::PathRef(path);
  CNCBFile f;
  ASSERT_EQ(f.Open(&ref), 0);
  EXPECT_EQ(Lines(f), std::vector<std::string>{"ab"});
}

TEST(NcbFile, NulsAreSkippedAndNonAsciiSurvives) {
  // The length is explicit because a NUL would otherwise end the string at once. Eight characters
  // are written out, and the ninth is the literal's own terminator. The second line holds nothing
  // but a NUL, so it counts as empty and is dropped.
  const std::u16string block = std::u16string(u"\0\0X\0Y\n\0\n", 9) + u"\u00e9\u4e2d";
  NCBDataRef ref = calibtest::MemoryRef(block);
  CNCBFile f;
  ASSERT_EQ(f.Open(&ref), 0);
  EXPECT_EQ(Lines(f), (std::vector<std::string>{"XY\n", "\u00e9\u4e2d"}));
}

TEST(NcbFile, LongLinesComeInPiecesAcrossChunks) {
  // 2500 characters: 1023 + 1023 + 454, the last with its line feed.
  std::u16string block(2500, u'a');
  // Marks the place where the second piece must begin: 1024 units hold 1023 characters and the
  // terminator.
  block[1023] = u'b';
  block += u"\nz\n";
  NCBDataRef ref = calibtest::MemoryRef(block);
  CNCBFile f;
  ASSERT_EQ(f.Open(&ref), 0);
  const auto lines = Lines(f);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].size(), 1023u);
  EXPECT_EQ(lines[1].size(), 1023u);
  EXPECT_EQ(lines[1][0], 'b');
  EXPECT_EQ(lines[2], std::string(454, 'a') + "\n");
  EXPECT_EQ(lines[3], "z\n");
}

TEST(NcbFile, LineFeedOnlyWhenThereIsRoom) {
  // A line keeps its line feed if one more unit is free beyond the terminator. For "abc" that is 3
  // + 1 + 1 + 1 = 6, so a buffer of 5 already loses it. Below 4 the line itself is split, and no
  // piece carries a line feed.
  struct Case {
    std::size_t capacity;
    std::vector<std::string> lines;
  } cases[] = {
      {6, {"abc\n"}},
      {5, {"abc"}},
      {4, {"abc"}},
      {3, {"ab", "c"}},
      {2, {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    const std::u16string block = u"abc\n";
    NCBDataRef ref = calibtest::MemoryRef(block);
    CNCBFile f;
    ASSERT_EQ(f.Open(&ref), 0);
    EXPECT_EQ(Lines(f, c.capacity), c.lines) << c.capacity;
  }
}

TEST(NcbFile, RefusedReferences) {
  const std::u16string text = u"abc";
  const std::u16string long_path(PATH_MAX, u'a');
  // In a reference the first number is 0 for memory and 1 for a path, and the third is the length
  // in bytes. 0x80000000 is negative when taken as a signed 32-bit number, and a path of 5 bytes
  // would end in half a character. A missing file gives -10, the same code that ReadLine uses for
  // the end.
  struct Case {
    const char* what;
    NCBDataRef ref;
    int rc;
  } cases[] = {
      {"null data", {0, 0, 6, nullptr}, -3},
      {"length 0", {0, 0, 0, text.data()}, -3},
      {"negative length", {0, 0, 0x80000000u, text.data()}, -3},
      {"path of odd length", {1, 0, 5, text.data()}, -3},
      {"path longer than allowed", {1, 0, static_cast<std::uint32_t>(long_path.size() * 2), long_path.data()}, -3},
      {"missing file", {1, 0, 6, text.data()}, -10},
  };
  for (const auto& c : cases) {
    CNCBFile f;
    EXPECT_EQ(f.Open(&c.ref), c.rc) << c.what;
    char16_t buf[16];
    // After a failed Open the reader is not open, so ReadLine gives -3 and not the end code.
    EXPECT_EQ(f.ReadLine(buf, 16), -3) << c.what;
  }
  CNCBFile f;
  EXPECT_EQ(f.Open(nullptr), -3);
  NCBDataRef ok = calibtest::MemoryRef(text);
  ASSERT_EQ(f.Open(&ok), 0);
  EXPECT_EQ(f.ReadLine(nullptr, 16), -3);
  // One unit holds the terminator alone, so no character could ever be delivered.
  char16_t one[1];
  EXPECT_EQ(f.ReadLine(one, 1), -3);
}

TEST(NcbFile, OddMemoryBlockIsPaddedAndTheCallerBufferIsCopied) {
  std::u16string text = u"ab";
  NCBDataRef ref{0, 0, 3, text.data()};  // "a" and half of "b"
  CNCBFile f;
  ASSERT_EQ(f.Open(&ref), 0);
  text = u"zz";  // the reader holds its own copy
  char16_t buf[8];
  ASSERT_EQ(f.ReadLine(buf, 8), 0);
  EXPECT_EQ(buf[0], u'a');
  // The block ends after the low byte of b; the missing high byte is taken as zero, which gives a
  // whole b.
  EXPECT_EQ(buf[1], u'b' & 0xFF);
}

TEST(NcbFile, ValidityOfReferences) {
  const std::u16string path = u"/x";
  const std::u16string empty;
  NCBDataRef mem = calibtest::MemoryRef(path);
  NCBDataRef file = calibtest::PathRef(path);
  // This one points to an empty string, while the zero-length path below points to "/x". For paths
  // the validity check looks at the text and not at the length; for memory the length counts.
  NCBDataRef empty_path{1, 0, 0, empty.c_str()};
  NCBDataRef zero_mem{0, 0, 0, path.data()};
  NCBDataRef zero_length_path{1, 0, 0, path.data()};
  EXPECT_TRUE(NCBIsValidDataRef(&mem));
  EXPECT_TRUE(NCBIsValidDataRef(&file));
  EXPECT_TRUE(NCBIsValidDataRef(&zero_length_path));  // valid, but reading it fails
  EXPECT_FALSE(NCBIsValidDataRef(&empty_path));
  EXPECT_FALSE(NCBIsValidDataRef(&zero_mem));
  EXPECT_FALSE(NCBIsValidDataRef(nullptr));
  CNCBFile f;
  EXPECT_EQ(f.Open(&zero_length_path), -3);
}

}  // namespace
