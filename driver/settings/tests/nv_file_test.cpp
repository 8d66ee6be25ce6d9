// The driver's file object on real files, the ini file class and the unit
// rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "driver/settings/ini_file.h"
#include "driver/settings/nv_file.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

class NVFileTest : public ::testing::Test {
 protected:
  // Tests keep the returned string in a local, because c_str() of a temporary would dangle after
  // the statement that builds the file object.
  std::u16string Path(const std::string& name) { return zel::ToUtf16((root_.path() / name).string()); }
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
};

TEST_F(NVFileTest, CreateNewRefusesAnExistingFile) {
  const auto path = Path("data.bin");
  CNVFile file(path.c_str());
  ASSERT_EQ(file.CreateNew(), 1);
  EXPECT_EQ(file.Write("abc", 3), 3);
  // Closed before the second object is made, so the 0 below is owed to the existing file and not
  // to a handle still open. The last check shows that the refused call did not empty the file
  // either.
  file.Close();
  CNVFile again(path.c_str());
  EXPECT_EQ(again.CreateNew(), 0);
  EXPECT_EQ(zel::test::ReadFile(root_.path() / "data.bin"), "abc");
}

TEST_F(NVFileTest, AnOpenObjectAnswersOneWithoutReopening) {
  zel::test::WriteFile(root_.path() / "a.bin", "0123456789");
  const auto path = Path("a.bin");
  CNVFile file(path.c_str());
  ASSERT_EQ(file.OpenForRead(), 1);
  // Reading "01" moves the position to 2. Had one of the next two opens really reopened the file,
  // the following read would give "01" again instead of "23".
  char two[2];
  ASSERT_EQ(file.Read(two, 2), 2);
  // Whatever mode is asked now, the open file and its position stay.
  EXPECT_EQ(file.Open(CNVFile::kReadWrite | 0x10), 1);
  EXPECT_EQ(file.OpenForRead(), 1);
  char next[3] = {};
  ASSERT_EQ(file.Read(next, 2), 2);
  EXPECT_EQ(std::string(next), "23");
  EXPECT_EQ(file.Write("x", 1), -1) << "still the read-only handle";
}

TEST_F(NVFileTest, OpeningAMissingFileFailsQuietly) {
  const auto path = Path("missing.bin");
  CNVFile file(path.c_str());
  EXPECT_EQ(file.OpenForRead(), 0);
  EXPECT_EQ(file.Open(0), 0);
  char b[4];
  // Without an open file both transfers answer -1, which a caller can tell from a count of 0
  // bytes.
  EXPECT_EQ(file.Read(b, 4), -1);
  EXPECT_EQ(file.Write(b, 4), -1);
  EXPECT_EQ(file.CanOpenForRead(), 0);
  EXPECT_EQ(file.FileExists(path.c_str()), 0);
}

TEST_F(NVFileTest, ModeOneOpensForWriting) {
  zel::test::WriteFile(root_.path() / "w.bin", "old");
  const auto path = Path("w.bin");
  CNVFile file(path.c_str());
  ASSERT_EQ(file.Open(CNVFile::kReadWrite), 1);
  // The write starts at position 0 and replaces the old bytes; appending would leave "oldnew".
  EXPECT_EQ(file.Write("new", 3), 3);
  file.Close();
  EXPECT_EQ(zel::test::ReadFile(root_.path() / "w.bin"), "new");
  // The probe works on a closed object and leaves it closed, as IsOpen then shows.
  EXPECT_EQ(file.CanOpenForRead(), 1);
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(NVFileTest, ALongNameIsCutTo259Characters) {
  const std::u16string name(300, u'n');
  CNVFile file(name.c_str());
  // 259 characters and the terminating NUL fill a 260-character Windows path buffer; the other 41
  // of the 300 are dropped without an error.
  EXPECT_EQ(std::u16string(file.FileName()), std::u16string(259, u'n'));
}

TEST_F(NVFileTest, ProfileStringsFollowTheMissingValueRule) {
  // INI_ERROR_STRING is the default text that stands for "not found", so a key that really holds
  // it is reported as missing. The 300-character value is there to pass the 259 limit.
  zel::test::WriteFile(root_.path() / "d.ini",
                       "[S]\nKey=Value\nError=INI_ERROR_STRING\nLong=" + std::string(300, 'v') + "\n");
  const auto path = Path("d.ini");
  CNVFile file(path.c_str());
  char16_t buf[32];
  // The result counts characters without the NUL: "Value" gives 5.
  EXPECT_EQ(file.GetProfileString(u"S", u"Key", buf, 32), 5u);
  EXPECT_EQ(std::u16string(buf), u"Value");
  // Without a destination: the value's length, at most 259.
  EXPECT_EQ(file.GetProfileString(u"S", u"Key", nullptr, 0), 5u);
  EXPECT_EQ(file.GetProfileString(u"S", u"Long", nullptr, 0), 259u);
  EXPECT_EQ(file.GetProfileString(u"s", u"key", buf, 32), 5u) << "names without regard to case";
  // A null key answers 0; it does not list the section's key names as the Windows profile
  // functions do.
  EXPECT_EQ(file.GetProfileString(u"S", nullptr, buf, 32), 0u);

  // A missing key clears capacity × 2 bytes of the destination.
  char16_t cleared[12];
  // Twelve marks against a stated capacity of 10: elements 0 to 9, which are 20 bytes, must become
  // zero and element 10 must keep its mark. Clearing 10 bytes would stop after element 4.
  for (auto& c : cleared) c = u'#';
  EXPECT_EQ(file.GetProfileString(u"S", u"Nope", cleared, 10), 0u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(cleared[i], 0) << i;
  EXPECT_EQ(cleared[10], u'#');
  for (auto& c : cleared) c = u'#';
  EXPECT_EQ(file.GetProfileString(u"S", u"Error", cleared, 10), 0u) << "the default text counts as missing";
  EXPECT_EQ(cleared[0], 0);

  // A missing file leaves the destination alone.
  const auto none = Path("none.ini");
  CNVFile missing(none.c_str());
  for (auto& c : cleared) c = u'#';
  EXPECT_EQ(missing.GetProfileString(u"S", u"Key", cleared, 10), 0u);
  EXPECT_EQ(cleared[0], u'#');

  CNVIniFile ini(path.c_str());
  EXPECT_EQ(ini.CanOpen(), 1);
  CNVIniFile absent(none.c_str());
  EXPECT_EQ(absent.CanOpen(), 0);
}

TEST_F(NVFileTest, AFileThatChangesIsReadAsItIsNowAndAFolderHoldsNoValue) {
  zel::test::WriteFile(root_.path() / "c.ini", "[S]\nKey=One\n");
  const auto path = Path("c.ini");
  CNVIniFile file(path.c_str());
  char16_t buf[16];
  EXPECT_EQ(file.GetProfileString(u"S", u"Key", buf, 16), 3u);
  EXPECT_EQ(std::u16string(buf), u"One");
  // The same object must see the new text, so nothing read for "One" may be kept between calls.
  zel::test::WriteFile(root_.path() / "c.ini", "[S]\nKey=Second\n");
  EXPECT_EQ(file.GetProfileString(u"S", u"Key", buf, 16), 6u);
  EXPECT_EQ(std::u16string(buf), u"Second");
  std::filesystem::remove(root_.path() / "c.ini");
  // Refilled with marks, since the buffer still holds "Second" and a cleared buffer has to be told
  // from an untouched one.
  for (auto& c : buf) c = u'#';
  EXPECT_EQ(file.GetProfileString(u"S", u"Key", buf, 16), 0u);
  EXPECT_EQ(buf[0], u'#') << "a file no longer there leaves the destination alone";

  // A folder opens but holds no value: the destination is cleared.
  std::filesystem::create_directories(root_.path() / "f.ini");
  const auto folder = Path("f.ini");
  CNVFile named(folder.c_str());
  // The marks from the step before are still in the buffer, so a NUL in front can come from this
  // call alone.
  EXPECT_EQ(named.GetProfileString(u"S", u"Key", buf, 16), 0u);
  EXPECT_EQ(buf[0], 0);
}

TEST_F(NVFileTest, AValueEndsAtItsFirstNul) {
  const std::u16string text = u"[S]\r\nKey=ab\0cd\r\n";
  std::string bytes = "\xFF\xFE";
  // Low byte first after the FF FE mark, which is UTF-16 little-endian: 'K' becomes 4B 00.
  for (char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  zel::test::WriteFile(root_.path() / "nul.ini", bytes);
  const auto path = Path("nul.ini");
  CNVFile file(path.c_str());
  char16_t buf[16];
  EXPECT_EQ(file.GetProfileString(u"S", u"Key", buf, 16), 2u);
  EXPECT_EQ(std::u16string(buf), u"ab");
  EXPECT_EQ(file.GetProfileString(u"S", u"Key", nullptr, 0), 2u);
}

TEST(RoundScaled, RoundsHalvesAwayFromZeroOnTheFirstDecimal) {
  struct Case {
    std::int64_t value;
    double factor;
    std::int32_t expected;
  };
  // 25 x 0.1 is 2.5 and goes to 3, its negative to -3. 245 x 0.01 is 2.45 and stays 2: the first
  // decimal, 4, decides, and the 5 behind it is not carried into it first. Products outside 32
  // bits stop at the nearest limit instead of wrapping.
  for (const Case& c : {Case{25, 0.1, 3}, Case{-25, 0.1, -3}, Case{24, 0.1, 2}, Case{245, 0.01, 2},
                        Case{-245, 0.01, -2}, Case{254, 1.0 / 2.54, 100}, Case{0, 3.7, 0}, Case{1000, 0.254, 254},
                        Case{INT64_MAX, 1.0, INT32_MAX}, Case{INT64_MIN, 1.0, INT32_MIN}}) {
    EXPECT_EQ(RoundScaled(c.value, c.factor), c.expected) << c.value << " x " << c.factor;
  }
  // Not-a-number has no nearest integer; the expected answer is the lowest 32-bit value.
  EXPECT_EQ(RoundScaled(5, std::nan("")), INT32_MIN);
}

}  // namespace
