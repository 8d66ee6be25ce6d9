// The INF reader on the suite's package INF and on the forms printer INFs
// use.
#include "platform/setupapi/inf_file.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace zel::setupapi {
namespace {

TEST(InfFile, ReadsTheSuitesPackage) {
  auto inf = InfFile::Load((zel::test::SourceDir() / ZEL_SETUP_DATA).string() + "/QM8200/QM8200.inf");
  ASSERT_TRUE(inf.has_value());
  const InfVersion v = ReadVersion(*inf);
  EXPECT_EQ(v.class_name, u"Printer");
  EXPECT_EQ(v.class_guid, kPrinterClassGuid);
  EXPECT_EQ(v.provider, u"NORVO");
  EXPECT_EQ(v.catalog_file, u"QM8200.cat");
  // Four 16-bit parts, the highest first: this is 1.0.0.0.
  EXPECT_EQ(v.version, 0x0001000000000000ull);
  EXPECT_EQ(v.year, 2026);
  const auto models = ReadModels(*inf);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].description, u"NORVO QM-8200");
  EXPECT_EQ(models[0].manufacturer, u"NORVO");
  EXPECT_EQ(models[0].install_section, u"QM8200.Install");
  EXPECT_EQ(models[0].hardware_id, u"USBPRINT\\NorvoQM-8200B3D6");
  // The first ID of a model line is the hardware ID, and those after it are the compatible ones.
  EXPECT_EQ(models[0].compatible_ids, (std::vector<std::u16string>{u"NorvoQM-8200B3D6"}));
  InfInstall install;
  ASSERT_TRUE(ReadInstall(*inf, models[0].install_section, &install));
  EXPECT_EQ(install.driver_file, u"libStudioDriverUi64.so");
  EXPECT_EQ(install.config_file, u"libStudioDriverUi64.so");
  EXPECT_EQ(install.data_file, u"QM8200.ini");
  EXPECT_EQ(install.copy_files.size(), 11u);
}

TEST(InfFile, DecorationsStringsQuotesAndComments) {
  // MakerA lists two decorations, of which the amd64 one must be read and the x86 one passed over.
  // MakerB lists none, so its undecorated section counts.
  const std::string text =
      "; a comment\r\n"
      "[version]\r\n"
      "class = Printer ; trailing\r\n"
      "DriverVer = 07/15/2025 , 6.1.7600.16385\r\n"
      "[Manufacturer]\r\n"
      "\"Maker A\" = MakerA, NTx86, NTamd64.6.0\r\n"
      "%MakerB% = MakerB\r\n"
      "[MakerA.NTx86]\r\n"
      "\"Wrong\" = W, ID\\W\r\n"
      "[MakerA.NTamd64.6.0]\r\n"
      "\"A, 1 \"\"x\"\"\" = A1, USBPRINT\\MAKERAA1, , LPTENUM\\MAKERAA1\r\n"
      "[MakerB]\r\n"
      "%ModelB% = B1, \\\r\n"
      "  ID\\B1\r\n"
      "[A1]\r\n"
      "CopyFiles = @one.dll, Files\r\n"
      "[A1.NTamd64]\r\n"
      "DriverFile = a64.dll\r\n"
      "CopyFiles = Files, @a64.dll\r\n"
      "[Files]\r\n"
      "two.dll\r\n"
      "a64.dll\r\n"
      "[Strings]\r\n"
      "MakerB = \"Maker B\"\r\n"
      "ModelB = \"Model %MakerB%\"\r\n";
  const InfFile inf = InfFile::Parse(text);
  // Section and key names match in any case, and the trailing comment is not part of the value.
  EXPECT_EQ(inf.Value(u"Version", u"Class"), u"Printer");
  const InfVersion v = ReadVersion(inf);
  // 6.1.7600.16385 fills 16 bits per part, giving 0x000600011DB04001.
  EXPECT_EQ(v.version, (6ull << 48) | (1ull << 32) | (7600ull << 16) | 16385ull);
  EXPECT_EQ(v.month, 7);
  const auto models = ReadModels(inf);
  ASSERT_EQ(models.size(), 2u);
  // A comma inside quotes does not split the line, and a doubled quote stands for one.
  EXPECT_EQ(models[0].description, u"A, 1 \"x\"");
  // The empty field between the two commas is dropped and does not become an empty ID.
  EXPECT_EQ(models[0].compatible_ids, (std::vector<std::u16string>{u"LPTENUM\\MAKERAA1"}));
  EXPECT_EQ(models[1].manufacturer, u"Maker B");
  EXPECT_EQ(models[1].description, u"Model %MakerB%");  // strings are not filled twice
  // The ID stands on the next line, joined by the trailing backslash.
  EXPECT_EQ(models[1].hardware_id, u"ID\\B1");
  InfInstall install;
  ASSERT_TRUE(ReadInstall(inf, u"A1", &install));  // the decorated form wins
  EXPECT_EQ(install.driver_file, u"a64.dll");
  // Files gives two.dll and a64.dll, so @a64.dll adds nothing. one.dll is named only in the
  // undecorated section, which is not merged in.
  EXPECT_EQ(install.copy_files, (std::vector<std::u16string>{u"two.dll", u"a64.dll"}));
  EXPECT_FALSE(ReadInstall(inf, u"None", &install));
}

TEST(InfFile, RepeatedSectionsKeysAndFiles) {
  const std::string text =
      "[files]\n"
      "One.dll\n"
      "[Install]\n"
      "CopyFiles = Files, @one.DLL, FILES, @three.dll, files\n"
      "[FILES]\n"
      "two.dll\n"
      "ONE.dll\n"
      "[strings]\n"
      "Name = first\n"
      "NAME = second\n"
      "[Install]\n"
      "Key = %name%\n"
      "key = later\n";
  const InfFile inf = InfFile::Parse(text);
  // Strings come first; every occurrence of a name is one section, spelt as first met.
  EXPECT_EQ(inf.SectionNames(), (std::vector<std::u16string>{u"strings", u"files", u"Install"}));
  // One.dll, two.dll and ONE.dll: a section keeps repeated lines, and only the copy list drops
  // them.
  EXPECT_EQ(inf.Section(u"Files")->size(), 3u);
  // The first of two equal keys wins, both for Key here and for Name in the strings, and %name%
  // matches in any case.
  EXPECT_EQ(inf.Value(u"INSTALL", u"KEY"), u"first");
  EXPECT_EQ(inf.Value(u"install", u"none"), u"");
  EXPECT_EQ(inf.Value(u"none", u"key"), u"");
  InfInstall install;
  ASSERT_TRUE(ReadInstall(inf, u"install", &install));
  // Files gives One.dll and two.dll; @one.DLL and the later FILES and files repeat them, so only
  // three.dll is new. Order and spelling are those of the first mention.
  EXPECT_EQ(install.copy_files, (std::vector<std::u16string>{u"One.dll", u"two.dll", u"three.dll"}));
}

TEST(InfFile, Utf16AndBrokenInput) {
  std::string bytes = "\xFF\xFE";
  // A zero after each ASCII byte makes it UTF-16 little-endian, as the two leading bytes announce.
  for (char c : std::string("[Version]\nClass=Printer\n")) bytes += c, bytes += '\0';
  EXPECT_EQ(InfFile::Parse(bytes).Value(u"Version", u"Class"), u"Printer");
  // Lines before any section, an unclosed header, a self-naming string.
  const InfFile odd = InfFile::Parse("Class=X\n[Version\nClass=%A%\n[Strings]\nA=%A%\n");
  // The early Class=X belongs to no section, the unclosed header still opens Version, and %A% is
  // filled once, so a string that names itself cannot loop.
  EXPECT_EQ(odd.Value(u"Version", u"Class"), u"%A%");
  EXPECT_FALSE(InfFile::Load("/nonexistent/x.inf").has_value());
  EXPECT_EQ(ClassGuidOfName(u"printer"), kPrinterClassGuid);
  // An unknown class name gives an empty GUID.
  EXPECT_EQ(ClassGuidOfName(u"Modem"), u"");
}

}  // namespace
}  // namespace zel::setupapi
