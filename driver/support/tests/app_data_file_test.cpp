// The application-data files in the common application-data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/support/app_data_file.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

// Google Test builds a new fixture for each test, so the files one test writes are not seen by the
// next.
class AppDataFileTest : public ::testing::Test {
 protected:
  fs::path Maker() { return zel::ProgramDataFolder() / "NORVO"; }
  // Makes the folders on the way first, because the class under test is expected not to create
  // them. A second call for the same path replaces the text.
  void Write(const fs::path& relative, const std::string& text) {
    fs::create_directories((Maker() / relative).parent_path());
    zel::test::WriteFile(Maker() / relative, text);
  }
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
};

// One object is kept while the file is rewritten under it, so the values must be read from disk at
// each call. The codes are those of Windows: 87 for a bad parameter, 2 for not found.
TEST_F(AppDataFileTest, IntegersReadAsDecimalAndMissingValuesAnswer2) {
  Write("QM-8200/PreInstall.DAT", "[PreInstall]\nOther=1\n");
  CNVAppIFFile file(u"QM-8200");
  std::int32_t value = -5;
  EXPECT_EQ(file.GetDefaultPrinter(nullptr), 87u);
  EXPECT_EQ(file.GetDefaultPrinter(&value), 2u) << "no key";
  // Text that is no number is a value all the same: it reads as 0 with success, unlike a key that
  // is missing.
  Write("QM-8200/PreInstall.DAT", "[PreInstall]\nDefaultPrinter=letters\n");
  EXPECT_EQ(file.GetDefaultPrinter(&value), 0u);
  EXPECT_EQ(value, 0);
  Write("QM-8200/PreInstall.DAT", "[PreInstall]\nDefaultPrinter=\n");
  EXPECT_EQ(file.GetDefaultPrinter(&value), 2u) << "an empty value is missing";
  // This marker text counts as a missing value too, although the key is there.
  Write("QM-8200/PreInstall.DAT", "[PreInstall]\nDefaultPrinter=INI_ERROR_STRING\n");
  EXPECT_EQ(file.GetDefaultPrinter(&value), 2u);
  // Reading stops at the first character that is no digit, so "-12x" gives -12.
  Write("QM-8200/PreInstall.DAT", "[PreInstall]\nDefaultPrinter=-12x\n");
  EXPECT_EQ(file.GetDefaultPrinter(&value), 0u);
  EXPECT_EQ(value, -12);
}

// A write to a missing file must fail without leaving a file or even its folder behind. Once the
// file exists, the negative number has to come back unchanged.
TEST_F(AppDataFileTest, SetDefaultPrinterWritesOnlyAnExistingFile) {
  CNVAppIFFile file(u"QM-8200");
  EXPECT_EQ(file.SetDefaultPrinter(1), 2u);
  EXPECT_FALSE(fs::exists(Maker() / "QM-8200" / "PreInstall.DAT"));
  EXPECT_FALSE(fs::exists(Maker() / "QM-8200"));
  Write("QM-8200/PreInstall.DAT", "[PreInstall]\nDefaultPrinter=0\n");
  EXPECT_EQ(file.SetDefaultPrinter(-7), 0u);
  std::int32_t value = 0;
  EXPECT_EQ(file.GetDefaultPrinter(&value), 0u);
  EXPECT_EQ(value, -7);
}

// Sizes count UTF-16 units with the closing zero, so the 20 letters need 21. A buffer of 10 and a
// size query without a buffer both answer 234 and set the size.
TEST_F(AppDataFileTest, TextsAnswer234WithTheSizeNeeded) {
  const std::u16string twenty = u"ABCDEFGHIJKLMNOPQRST";
  // The section name is the two names given to the call, joined by a dot.
  Write("QM-8200/CLBASE.DAT", "[Paper.Glossy]\nFlag=3\nCalFN=" + zel::ToUtf8(twenty) + "\n");
  CNVAppIFFile file(u"QM-8200");
  char16_t small[10];
  std::uint32_t size = 10;
  EXPECT_EQ(file.GetCalibrationFileName(u"Paper", u"Glossy", small, &size), 234u);
  EXPECT_EQ(size, 21u);
  size = 0;
  EXPECT_EQ(file.GetCalibrationFileName(u"Paper", u"Glossy", nullptr, &size), 234u);
  EXPECT_EQ(size, 21u);
  char16_t big[32];
  // Exactly the size told before must be enough; a needless spare unit would make this call fail.
  size = 21;
  EXPECT_EQ(file.GetCalibrationFileName(u"Paper", u"Glossy", big, &size), 0u);
  EXPECT_EQ(std::u16string(big), twenty);
  std::int32_t flag = 0;
  EXPECT_EQ(file.GetCalibrationFlag(u"Paper", u"Glossy", &flag), 0u);
  EXPECT_EQ(flag, 3);
  // An unknown section is a missing value, 2, whereas a null name is a bad parameter, 87.
  EXPECT_EQ(file.GetCalibrationFlag(u"Paper", u"Matte", &flag), 2u);
  EXPECT_EQ(file.GetCalibrationFlag(u"Paper", nullptr, &flag), 87u);
  EXPECT_EQ(file.GetCalibrationFileName(u"Paper", u"Glossy", big, nullptr), 87u);
}

// Kind 3 reads section J; 0 and 9 stand for the other kinds and read section E.
TEST_F(AppDataFileTest, SolverKeyFileSectionFollowsTheLanguageKind) {
  Write("QM-8200/PSOLVER.DAT", "[J]\nKeyFile=j.key\n[E]\nKeyFile=e.key\n");
  CNVAppIFFile file(u"QM-8200");
  struct Case {
    std::uint16_t kind;
    const char16_t* expected;
  };
  for (const Case& c : {Case{3, u"j.key"}, Case{0, u"e.key"}, Case{9, u"e.key"}}) {
    char16_t buf[32];
    std::uint32_t size = 32;
    EXPECT_EQ(file.GetSolverKeyFile(c.kind, buf, &size), 0u) << c.kind;
    EXPECT_EQ(std::u16string(buf), c.expected);
    // The size is set on success as well: 32 goes in, and 6 comes out for five letters and the
    // zero.
    EXPECT_EQ(size, 6u);
  }
  EXPECT_EQ(file.GetSolverKeyFile(3, nullptr, nullptr), 87u);
}

// These files need no driver name. The sub-folder may be written with a backslash or a slash, as
// the two halves of the test do.
TEST_F(AppDataFileTest, CcmFilesLieInTheGivenSubFolder) {
  Write("Cal/XXXXXXXXXXXXXXXXXX/CCM.DAT", "[CCM]\nFlag=5\n");
  CNVAppIFFile file(nullptr);
  std::int32_t flag = 0;
  EXPECT_EQ(file.GetCcmFlag(u"Cal\\XXXXXXXXXXXXXXXXXX", &flag), 0u);
  EXPECT_EQ(flag, 5);
  EXPECT_EQ(file.GetCcmFlag(u"Other", &flag), 2u);
  EXPECT_EQ(file.GetCcmFlag(u"Cal", nullptr), 87u);

  std::uint32_t size = 0;
  EXPECT_EQ(file.GetCcmPath(u"Cal/XXXXXXXXXXXXXXXXXX", nullptr, &size), 234u);
  const std::u16string expected = zel::ToUtf16((Maker() / "Cal" / "XXXXXXXXXXXXXXXXXX" / "CCM.DAT").string());
  EXPECT_EQ(size, expected.size() + 1);
  // Filled with a visible character so that the comparison through c_str holds only if the call
  // itself writes the closing zero.
  std::u16string buf(size, u'#');
  EXPECT_EQ(file.GetCcmPath(u"Cal/XXXXXXXXXXXXXXXXXX", buf.data(), &size), 0u);
  EXPECT_EQ(std::u16string(buf.c_str()), expected);
  // A missing file answers 1 here, while GetCcmFlag answers 2 for the same folder.
  EXPECT_EQ(file.GetCcmPath(u"Other", buf.data(), &size), 1u) << "no file";
  EXPECT_EQ(file.GetCcmPath(nullptr, buf.data(), &size), 87u);
}

// The file lies beside the model folders, so an object without a driver name can read it.
TEST_F(AppDataFileTest, PanelStringsLieDirectlyInTheMakerFolder) {
  Write("RPANEL.DAT", "[Panel]\nName=front\n");
  CNVAppIFFile file(nullptr);
  char16_t buf[16];
  std::uint32_t size = 16;
  EXPECT_EQ(file.GetPanelString(u"Panel", u"Name", buf, &size), 0u);
  EXPECT_EQ(std::u16string(buf), u"front");
  EXPECT_EQ(file.GetPanelString(u"Panel", u"None", buf, &size), 2u);
  EXPECT_EQ(file.GetPanelString(u"Panel", nullptr, buf, &size), 87u);
}

// The file exists and the arguments are valid, so the 1 can come only from the missing driver name
// and not from the checks that give 87 or 2.
TEST_F(AppDataFileTest, WithoutADriverNameModelFilesAnswer1) {
  Write("QM-8200/PreInstall.DAT", "[PreInstall]\nDefaultPrinter=1\n");
  CNVAppIFFile file(nullptr);
  std::int32_t value = 0;
  char16_t buf[16];
  std::uint32_t size = 16;
  EXPECT_EQ(file.GetDefaultPrinter(&value), 1u);
  EXPECT_EQ(file.SetDefaultPrinter(1), 1u);
  EXPECT_EQ(file.GetSolverKeyFile(3, buf, &size), 1u);
  EXPECT_EQ(file.GetCalibrationFlag(u"a", u"b", &value), 1u);
  EXPECT_EQ(file.GetCalibrationFileName(u"a", u"b", buf, &size), 1u);
}

TEST_F(AppDataFileTest, ConstructionThrowsOneWhenTheFolderCannotBeHad) {
  // A file where the application-data folder should be.
  fs::remove_all(zel::ProgramDataFolder());
  // With a plain file in its place the folder can be neither used nor created. The constructor
  // reports this by throwing an int, and code would stay 0 if nothing were thrown.
  zel::test::WriteFile(zel::ProgramDataFolder(), "not a folder");
  int code = 0;
  try {
    CNVAppIFFile file(u"QM-8200");
  } catch (int c) {
    code = c;
  }
  EXPECT_EQ(code, 1);
}

}  // namespace
