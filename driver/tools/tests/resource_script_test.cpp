// zelresources' description compiler: what each statement puts into the
// bundle, and the statements it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/tools/resource_script.h"
#include "platform/text.h"
#include "platform/ui/resources/resources.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using namespace zel::ui;

// The buffer size is in characters, not bytes. A missing string and a failed load both come back
// as an empty text, and the clamp keeps a negative result from becoming a huge length.
std::u16string Text(HINSTANCE module, UINT id) {
  char16_t buffer[128];
  const int n = LoadStringW(module, id, buffer, 128);
  return std::u16string(buffer, n > 0 ? n : 0);
}

// A 2 x 1 bitmap file of 24 bits.
std::string BitmapFile() {
  // 14 bytes of file header, 40 of bitmap header and one row of pixels: 2 pixels of 3 bytes are 6,
  // padded to a multiple of 4, which makes 8. The pixels stay 0.
  std::vector<std::uint8_t> b(14 + 40 + 8, 0);
  b[0] = 'B';
  b[1] = 'M';
  // The total of 62 fits in the low byte of the size field, so the other bytes can stay 0.
  b[2] = static_cast<std::uint8_t>(b.size());
  // The pixels start at 14 + 40 = 54. The fields after this one are the header's own size, width,
  // height, planes and bits per pixel.
  b[10] = 54;
  b[14] = 40;
  b[18] = 2;
  b[22] = 1;
  b[26] = 1;
  b[28] = 24;
  return std::string(b.begin(), b.end());
}

// File names in a script are looked up in the fixture's root, so a test writes its input files
// there before it compiles.
class ResourceScriptTest : public ::testing::Test {
 protected:
  // Compiles and opens the bundle under a name of its own.
  HINSTANCE Compile(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // ASSERT cannot be used in a function that returns a value, so a failed compile is recorded
    // and the code goes on. Callers therefore check the returned module before they use it.
    EXPECT_TRUE(zel::drv::CompileResourceScript(text, root_.path(), &bytes, &error)) << error;
    const fs::path file = root_.path() / ("b" + std::to_string(++made_) + ".res");
    zel::test::WriteFile(file, std::string(bytes.begin(), bytes.end()));
    return LoadResourceModule(file);
  }
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  // Counted up before use, so the first bundle is b1.res and a later one does not overwrite a file
  // that may still be loaded.
  int made_ = 0;
};

TEST_F(ResourceScriptTest, StatementsReachTheBundle) {
  zel::test::WriteFile(root_.path() / "pic.bmp", BitmapFile());
  // The content starts with a bitmap's "BM" on purpose: a data statement has to store it byte for
  // byte all the same.
  zel::test::WriteFile(root_.path() / "stamp.bin", "BMxyz");
  // An icon file's header and one 1 x 1 image of 32 bits.
  std::string ico("\0\0\1\0\1\0\1\1\0\0\1\0\x20\0\x30\0\0\0\x16\0\0\0", 22);
  // The image has a 40 byte header, 4 bytes of pixel and a 4 byte mask row. That is the 48 (0x30)
  // given in the icon's directory, and it begins at 22 (0x16), right after it. The height is 2
  // because an icon counts the colour and mask rows together.
  std::string dib(40, '\0');
  dib[0] = 40, dib[4] = 1, dib[8] = 2, dib[12] = 1, dib[14] = 32;
  ico += dib + std::string("\x10\x20\x30\xFF", 4) + std::string(4, '\0');
  zel::test::WriteFile(root_.path() / "app.ico", ico);
  zel::test::WriteFile(root_.path() / "d.rc", "100 DIALOGEX 0, 0, 50, 20\nCAPTION \"Hi\"\nBEGIN\n"
                                             "  PUSHBUTTON \"OK\", 1, 2, 2, 20, 10\nEND\n");
  // Besides the statements themselves, the text covers a comment line, a trailing comment, a
  // hexadecimal id, escapes, characters outside ASCII and a last line that ends in CR LF.
  HINSTANCE m = Compile(
      "# comment\n"
      "version 1.2.3.4 1041 932\n"
      "version_string FileVersion \"1.2.3.4\"\n"
      "string 16 \"first of block 2\"   # trailing comment\n"
      "string 0x11 \"ﾏﾙ秘 \\\"quoted\\\" a\\\\b\"\n"
      "string 65519 \"last\"\n"
      "bitmap 3100 pic.bmp\n"
      "data 16000 7 stamp.bin\n"
      "data SETUPDAT 128 stamp.bin\n"
      "data 10 GraySampleBase stamp.bin\n"
      "icon 128 app.ico\n"
      "dialogs d.rc\r\n");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Text(m, 16), u"first of block 2");
  EXPECT_EQ(Text(m, 17), u"ﾏﾙ秘 \"quoted\" a\\b");
  EXPECT_EQ(Text(m, 65519), u"last");
  // Strings are stored in blocks of 16, so 18 shares the block of 16 and 17. An id left out of a
  // block that exists reads as empty.
  EXPECT_EQ(Text(m, 18), u"");
  std::uint16_t language = 0, code_page = 0;
  ASSERT_TRUE(GetVersionTranslation(m, &language, &code_page));
  EXPECT_EQ(language, 1041);
  EXPECT_EQ(code_page, 932);
  EXPECT_EQ(ResourceBitmapBitCount(m, MAKEINTRESOURCEW(3100)), 24);
  std::span<const std::uint8_t> data;
  // The lookup takes the id before the type, the reverse of the script: "data 16000 7" is type
  // 16000, id 7.
  ASSERT_TRUE(FindResourceBytes(m, MAKEINTRESOURCEW(7), MAKEINTRESOURCEW(16000), &data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "BMxyz");
  EXPECT_TRUE(FindResourceBytes(m, MAKEINTRESOURCEW(100), MAKEINTRESOURCEW(RT_DIALOG), &data));
  // A type by name, as a program's settings data is stored.
  ASSERT_TRUE(FindResourceBytes(m, MAKEINTRESOURCEW(128), u"SETUPDAT", &data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "BMxyz");
  // An id by name, as the gray adjustment's pictures are stored.
  ASSERT_TRUE(FindResourceBytes(m, u"GraySampleBase", MAKEINTRESOURCEW(RT_RCDATA), &data));
  EXPECT_EQ(std::string(data.begin(), data.end()), "BMxyz");
  EXPECT_FALSE(FindResourceBytes(m, u"GrayCheckChart", MAKEINTRESOURCEW(RT_RCDATA), &data));
  ASSERT_TRUE(FindResourceBytes(m, MAKEINTRESOURCEW(128), MAKEINTRESOURCEW(RT_GROUP_ICON), &data));
  // The icon file is kept whole under one entry: directory, header, then pixel and mask.
  EXPECT_EQ(data.size(), 22u + 40u + 8u);
  EXPECT_NE(LoadIconW(m, MAKEINTRESOURCEW(128)), nullptr);
}

TEST_F(ResourceScriptTest, RefusedStatementsNameTheirLine) {
  // This file can be read but is neither a bitmap nor an icon, so the cases that name it and get
  // as far as its content fail there. missing.bmp and x.ico are never written.
  zel::test::WriteFile(root_.path() / "not.bmp", "plain text");
  zel::test::WriteFile(root_.path() / "bad.rc", "100 DIALOG 0, 0\n");
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"string 1 \"a\"\nstring 1 \"b\"\n", "line 2: string 1 given twice"},
      {"string 65520 \"a\"\n", "line 1: bad string id"},
      {"string -1 \"a\"\n", "line 1: bad string id"},
      {"string 1 bare\n", "line 1: string <id>"},
      {"string 1 \"open\n", "line 1: text not closed"},
      {"string 1 \"\\q\"\n", "line 1: unknown escape"},
      {"\nversion 1.2.3 1033 1200\n", "line 2: bad version number"},
      {"version 1.2.3.4.5 1033 1200\n", "line 1: bad version number"},
      {"version 1.0.0.0 70000 1200\n", "line 1: bad language"},
      {"version_string A \"b\"\n", "line 0: version_string without version"},
      {"bitmap 1 missing.bmp\n", "line 1: cannot read missing.bmp"},
      {"bitmap 1 not.bmp\n", "line 1: not.bmp is not a bitmap file"},
      {"data 16000 not.bmp\n", "line 1: data: wrong number of words"},
      {"dialogs bad.rc\n", "line 1: bad.rc: line 2: comma expected"},
      {"icon 1 x.ico\n", "line 1: cannot read x.ico"},
      {"icon 1 not.bmp\n", "line 1: not.bmp is not an icon file"},
      {"icon one not.bmp\n", "line 1: bad icon id one"},
      {"data \"SETUPDAT\" 1 not.bmp\n", "line 1: bad data type or id"},
      {"data 9X 1 not.bmp\n", "line 1: bad data type or id"},
      {"data 10 \"Name\" not.bmp\n", "line 1: bad data type or id"},
      {"data 10 9X not.bmp\n", "line 1: bad data type or id"},
      {"cursor 1 x.cur\n", "line 1: unknown statement cursor"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(zel::drv::CompileResourceScript(c.text, root_.path(), &bytes, &error)) << c.text;
    // Only the start of the message is compared, so the wanted text may stop early, as "string
    // <id>" does.
    EXPECT_EQ(error.rfind(c.want, 0), 0u) << c.text << " -> " << error;
  }
}

// Whole bundles are compared, so a time stamp or uninitialised padding in the output would show.
// The ids are given out of order, and the compiler is called without a place for its error text.
TEST_F(ResourceScriptTest, EqualDescriptionsGiveEqualBytes) {
  const std::string text = "string 2 \"b\"\nstring 1 \"a\"\nversion 1.0.0.0 1033 1200\n";
  std::vector<std::uint8_t> one, two;
  ASSERT_TRUE(zel::drv::CompileResourceScript(text, root_.path(), &one, nullptr));
  ASSERT_TRUE(zel::drv::CompileResourceScript(text, root_.path(), &two, nullptr));
  EXPECT_EQ(one, two);
}

}  // namespace
