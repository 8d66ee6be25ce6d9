// The driver's resource modules found for a test printer, the lookups on
// them, and the ink tables.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/settings/tests/driver_package.h"
#include "driver/support/ink_tables.h"
#include "driver/support/nv_res.h"
#include "driver/tools/resource_script.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

// A 1 x 1 BMP file of that depth.
std::string Bmp(std::uint16_t bits) {
  // Up to 8 bits a BMP carries a palette of four bytes per colour, so 8 bits give 1024 bytes and
  // 24 bits none. The pixel offset is then 54 plus that, 1078 or 54.
  const std::uint32_t palette = bits <= 8 ? (1u << bits) * 4 : 0;
  const std::uint32_t offset = 14 + 40 + palette;
  // Rows are padded to four bytes, so the single pixel takes four at 8 bits as well as at 24. The
  // files are 1082 and 58 bytes long.
  const std::uint32_t size = offset + 4;
  std::string b(size, '\0');
  // Writes the low n bytes of v with the lowest first, the byte order of BMP headers, whatever the
  // order of the machine.
  auto put = [&b](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, size, 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, 1, 4);
  put(22, 1, 4);
  put(26, 1, 2);
  put(28, bits, 2);
  return b;
}

// A test first calls Install, which sets up the printer and fills package_, and then Bundle, which
// compiles resource scripts into that package's folder. The CNVRes built afterwards finds the
// modules through the names given to Install.
class NvResTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bitmaps lie directly under the root because that is the folder Bundle hands to the
    // script compiler, and the scripts name them without a path.
    zel::test::WriteFile(root_.path() / "b8.bmp", Bmp(8));
    zel::test::WriteFile(root_.path() / "b24.bmp", Bmp(24));
  }

  // Compiles a bundle into the driver folder.
  void Bundle(const std::string& name, const std::string& script) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(zel::drv::CompileResourceScript(script, root_.path(), &bytes, &error)) << error;
    // package_.folder is filled in by Install, so a bundle written before it would not land in the
    // driver folder.
    zel::test::WriteFile(package_.folder / name, std::string(bytes.begin(), bytes.end()));
  }

  void Install(const std::string& lines) {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", lines, &package_));
  }

  static std::u16string Text(const char16_t* t) { return std::u16string(t); }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
};

TEST_F(NvResTest, TransparentColourFollowsTheBitmapDepth) {
  Install("UIRESModuleI64=Text.res\nUIRES2ModuleI64=Text.res\nUIRESModuleCommon64=Art8.res\n");
  Bundle("Text.res", "string 1 \"x\"\n");
  // Bitmap 9999 has 24 bits like 3106 but still gets the default 0x808000, so the depth counts
  // only for the bitmaps that the lookup lists.
  Bundle("Art8.res", "bitmap 3100 b8.bmp\nbitmap 3106 b24.bmp\nbitmap 9999 b24.bmp\n");
  CNVRes res(u"Queue", u"QM-8200", package_.printer);
  ASSERT_TRUE(res.HasLanguageAndCommon());
  EXPECT_EQ(res.CommonResource()->GetBitmapBitCount(3100), 8);
  EXPECT_EQ(res.GetTransparentColor(3100), 0x808000u) << "8 bits";
  EXPECT_EQ(res.GetTransparentColor(3106), 0xC6C3C6u) << "24 bits";
  EXPECT_EQ(res.GetTransparentColor(3101), 0x808000u) << "missing from the module";
  EXPECT_EQ(res.GetTransparentColor(9999), 0x808000u) << "not a listed bitmap";
  EXPECT_EQ(Text(res.PrinterName()), u"Queue");
  EXPECT_EQ(Text(res.DriverName()), u"QM-8200");
  EXPECT_EQ(res.HelpFlag(), 1);
}

TEST_F(NvResTest, CommonModuleFallsBackToTheLanguageModule) {
  // No common module is named here, so both resources must report the same path. Bitmap 3100 has
  // 24 bits this time and gives 0xC6C3C6, which shows that the colour follows the depth and not
  // the number.
  Install("UIRESModuleI64=Text24.res\nUIRES2ModuleI64=Text24.res\n");
  Bundle("Text24.res", "bitmap 3100 b24.bmp\n");
  CNVRes res(u"Queue", u"QM-8200", 0);  // opened by name
  ASSERT_TRUE(res.HasLanguageAndCommon());
  EXPECT_EQ(Text(res.CommonResource()->Path()), Text(res.LanguageResource()->Path()));
  EXPECT_EQ(res.GetTransparentColor(3100), 0xC6C3C6u);
}

TEST_F(NvResTest, MissingModulesAnswerNothing) {
  Install("UIRESModuleI64=None.res\nUIRES2ModuleI64=None.res\n");
  CNVRes res(u"Queue", u"QM-8200", package_.printer);
  EXPECT_FALSE(res.HasLanguageAndCommon());
  // The resource object exists even when its module could not be loaded; callers have to look at
  // Module() to learn that there is none.
  EXPECT_EQ(res.LanguageResource()->Module(), nullptr);
  EXPECT_EQ(res.GetTransparentColor(3100), 0x808000u);
  char16_t text[260] = u"kept";
  // A failed LoadItemText leaves the buffer as it was, while a failed LoadLanguageString empties
  // it. The order of the calls matters, as the later one wipes the text that the earlier checks
  // need.
  EXPECT_EQ(res.LoadItemText(ItemText::kOrientation, 1, text), 0);
  EXPECT_EQ(res.LoadItemText(ItemText::kQuality, 1, text), 0);
  EXPECT_EQ(Text(text), u"kept");
  EXPECT_EQ(res.LoadLanguageString(1, text, 260), 0);
  EXPECT_EQ(Text(text), u"");

  CNVRes unknown(u"No Such Printer", u"QM-8200", 0);
  EXPECT_EQ(unknown.LanguageResource()->Module(), nullptr);
}

TEST_F(NvResTest, SettingValueTextsComeFromThePrintTicketModule) {
  Install("UIRESModuleI64=Lang.res\nUIRES2ModuleI64=Lang.res\nUIRESModuleCommon64=Lang.res\n"
          "UIRESPTModuleI64=Ticket.res\nUIRES2PTModuleI64=Ticket.res\n");
  // Strings 2200 and 18016 exist in both modules with different texts, so the text shows which
  // module was asked. Quality 1 gives "Standard" from the language module, and orientation 2 gives
  // "Landscape" from the ticket module.
  Bundle("Lang.res", "string 2200 \"Standard\"\nstring 2201 \"Fine\"\nstring 18016 \"lang\"\n");
  Bundle("Ticket.res", "string 2200 \"ticket 2200\"\nstring 18016 \"Landscape\"\nstring 18032 \"Print Quality\"\n"
                       "string 18040 \"Monochrome Photo\"\nstring 18002 \"Off\"\nstring 18134 \"By Driver\"\n"
                       "string 18201 \"On\"\nstring 18023 \"Absolute\"\n");
  CNVRes res(u"Queue", u"QM-8200", package_.printer);
  const struct {
    ItemText family;
    std::int32_t value;
    const char16_t* text;
  } cases[] = {
      {ItemText::kQuality, 1, u"Standard"},     {ItemText::kQuality, 2, u"Fine"},
      {ItemText::kQuality, -1, u"Print Quality"}, {ItemText::kOrientation, 2, u"Landscape"},
      {ItemText::kColor, 3, u"Monochrome Photo"}, {ItemText::kCollate, 0, u"Off"},
      {ItemText::kPrinterProfile, 0, u"By Driver"}, {ItemText::kPrintOption, 1, u"On"},
      {ItemText::kIcmIntent, 4, u"Absolute"},
  };
  for (const auto& c : cases) {
    // A fresh buffer for each row keeps the text of an earlier row from passing for this one's.
    char16_t text[260] = {};
    EXPECT_GT(res.LoadItemText(c.family, c.value, text), 0) << zel::ToUtf8(c.text);
    EXPECT_EQ(Text(text), c.text);
  }
  char16_t text[260] = u"kept";
  EXPECT_EQ(res.LoadItemText(ItemText::kOrientation, 9, text), 0) << "value not listed";
  EXPECT_EQ(res.LoadItemText(ItemText::kQuality, 3, text), 0);
  EXPECT_EQ(Text(text), u"kept");
}

TEST_F(NvResTest, LanguageVariantAsksTheLanguageModuleInThatLanguage) {
  // No bundle named Data.res is compiled in this test, so a text can only come from En.res or
  // Jp.res, whose paths the language module gives.
  Install("UIRESModuleI64=Data.res\nUIRES2ModuleI64=Data.res\n");
  Bundle("En.res", "string 2200 \"Standard\"\n");
  Bundle("Jp.res", "string 2200 \"Hyojun\"\n");
  fs::create_directories(root_.path() / "fixtures");
  zel::test::WriteFile(root_.path() / "fixtures" / "LanguageModule.ini",
                       "[Module]\nLanguage=1033\n[Library.1041]\nUIRESModuleI64=" + (package_.folder / "Jp.res").string() +
                           "\n[Library]\nUIRESModuleI64=" + (package_.folder / "En.res").string() + "\n");
  char16_t text[260] = {};
  // Without a language argument the module's own 1033 applies. It has no section of its own in the
  // fixture file, so the path comes from the general [Library] section.
  CNVRes plain(u"Queue", u"QM-8200", package_.printer);
  EXPECT_GT(plain.LoadLanguageString(2200, text, 260), 0);
  EXPECT_EQ(Text(text), u"Standard");
  // The fourth argument 1041 selects [Library.1041] for this object, although the fixture file
  // still says 1033.
  CNVRes japanese(u"Queue", u"QM-8200", package_.printer, 1041);
  EXPECT_GT(japanese.LoadLanguageString(2200, text, 260), 0);
  EXPECT_EQ(Text(text), u"Hyojun");
}

TEST(InkTables, SlotsLabelsNamesAndKeys) {
  EXPECT_EQ(zel::drv::ConvertInkSlotNumber(1), 2);
  EXPECT_EQ(zel::drv::ConvertInkSlotNumber(16), 17);
  // Slots 1 and 16 are the ends of the accepted range and move up by one; 0, 17 and -1 lie just
  // outside it or below zero and give 0.
  for (const int bad : {0, 17, -1}) EXPECT_EQ(zel::drv::ConvertInkSlotNumber(bad), 0) << bad;
  const struct {
    int ink;
    std::uint32_t label, name;
    const char16_t* key;
  } cases[] = {
      {1, 0, 0, u"CL"},       {2, 2300, 2415, u"BK"}, {8, 0, 0, u"DY"},        {9, 2307, 2422, u"PK"},
      {10, 2306, 2421, u"MK"}, {14, 2312, 2427, u"CL"}, {15, 2309, 2424, u"LLK"}, {17, 7020, 7021, u"LB"},
      {18, 0, 0, u""},         {0, 0, 0, u""},
  };
  // An ink can have a key without string ids, such as 8 with DY. Unknown inks give an empty key
  // and not a null pointer, as the string built from it needs. Inks 1 and 14 share the key CL.
  for (const auto& c : cases) {
    EXPECT_EQ(zel::drv::GetInkLabelStringId(c.ink), c.label) << c.ink;
    EXPECT_EQ(zel::drv::GetInkNameStringId(c.ink), c.name) << c.ink;
    EXPECT_EQ(std::u16string(zel::drv::GetInkInfoKey(c.ink)), c.key) << c.ink;
  }
}

TEST(InkTables, InkInfoEntries) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  const fs::path file = root.path() / "ink.ini";
  zel::test::WriteFile(file, "[InkInfo]\nCL=Cleaning\nBK=" + std::string(40, 'k') + "\n");
  const std::u16string path = zel::ToUtf16(file.string());
  char16_t text[64] = u"x";
  EXPECT_EQ(zel::drv::ReadInkInfoEntry(path.c_str(), 14, text, 64), 8);
  EXPECT_EQ(std::u16string(text), u"Cleaning") << "ink 14 reads key CL";
  // The entry holds 40 characters and the buffer has room for 64, so the cut to 32 comes from the
  // function's own limit.
  EXPECT_EQ(zel::drv::ReadInkInfoEntry(path.c_str(), 2, text, 64), 32);
  EXPECT_EQ(std::u16string(text), std::u16string(32, u'k')) << "at most 32 characters";
  EXPECT_EQ(zel::drv::ReadInkInfoEntry(path.c_str(), 3, text, 64), 0);
  EXPECT_EQ(std::u16string(text), u"") << "a missing key leaves the buffer empty";
  // Ink 99 gives 0 just as a missing key or a missing file does, so the result alone does not tell
  // these cases apart.
  EXPECT_EQ(zel::drv::ReadInkInfoEntry(path.c_str(), 99, text, 64), 0);
  const std::u16string none = path + u".none";
  EXPECT_EQ(zel::drv::ReadInkInfoEntry(none.c_str(), 1, text, 64), 0);
}

}  // namespace
