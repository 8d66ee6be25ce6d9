// The media names of the common-strings file (module ID 135).
#include "common/common_strings.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;
using zel::ToUtf8;

namespace {

// Checks how CZELCommonStrings turns a media ID and a language value into paper-type and surface
// names. One test reads the staged files as they are; the others overwrite the staged XML with
// small documents of their own. The file has to be in place before the object that reads it is
// built, because the lookups run without an explicit Read in between.
constexpr std::int32_t kDefault = static_cast<std::int32_t>(0xFFFF0000u);

class CommonStrings : public ::testing::Test {
 protected:
  fs::path File() const { return root_.InstallFolder() / "Misc" / "CommonStrings.xml"; }
  // Replaces the whole file with the given entries inside the first string element. ID 99 goes
  // into a second one, which lets a test show that entries there are not picked up. The stream is
  // a temporary, so the file is closed when the statement ends.
  void Write(const std::string& media) {
    std::ofstream(File(), std::ios::binary) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<x><string>" << media
                                            << "</string><string><media id=\"99\"><paper_type/>"
                                               "<paper_surface_type/></media></string></x>";
  }
  zel::test::StagedRoot root_;
};

TEST_F(CommonStrings, TheStagedFileNamesEveryMediaCodeOfTheMediaPropertyFile) {
  CZELCommonStrings strings;
  std::ifstream in(root_.InstallFolder() / "Operator" / "MediaProperty.xml");
  std::string line;
  std::set<int> codes;
  // Collects at most one ID per line, so the scan relies on the property file holding each media
  // element on a line of its own.
  while (std::getline(in, line)) {
    const auto at = line.find("<media ");
    if (at == std::string::npos) continue;
    const auto id = line.find(" id=\"", at);
    ASSERT_NE(id, std::string::npos);
    // The 5 skips the characters of the searched text, space to quote; stoi then stops at the
    // closing quote.
    codes.insert(std::stoi(line.substr(id + 5)));
  }
  ASSERT_FALSE(codes.empty());
  for (int code : codes) {
    EXPECT_FALSE(strings.GetPaperTypeString(code, 0x10000).empty()) << code;
    EXPECT_FALSE(strings.GetPaperSurfaceTypeString(code, kDefault).empty()) << code;
  }
  EXPECT_EQ(ToUtf8(strings.GetPaperTypeString(16, 0x10000)), "Glossy");
}

TEST_F(CommonStrings, LanguagesFallbacksRepeatsAndAnIncompleteEntry) {
  // The ID "13x" is read as 13, and its entry counts although it is nested in a group.
  Write("<media id=\"12\"><paper_type><default>Std</default><_ja>Nihon</_ja></paper_type>"
        "<paper_surface_type><_en>Silk</_en></paper_surface_type></media>"
        "<media id=\"13\"><paper_type><_en>Old</_en></paper_type><paper_surface_type/></media>"
        "<group><media id=\"13x\"><paper_type><_en>New</_en></paper_type><paper_surface_type/></media></group>"
        "<media id=\"14\"><paper_type><_en>Half</_en></paper_type></media>"
        "<media id=\"15\"><paper_type><_en>Never</_en></paper_type><paper_surface_type/></media>");
  CZELCommonStrings strings;
  EXPECT_EQ(strings.Read(), -1002);  // entry 14 has no paper_surface_type
  struct Case {
    std::int32_t id, language;
    std::string paper, surface;
  };
  // The high 16 bits pick the language: 0x2FFFF and 0x20000 both give "Nihon". A miss does not
  // always fall back: for entry 12, 0xC0000 gives the default "Std", but 0x10000 gives an empty
  // paper name.
  const Case cases[] = {
      {12, 0x20000, "Nihon", ""},  {12, 0x10000, "", "Silk"}, {12, kDefault, "Std", ""},
      {12, 0x2FFFF, "Nihon", ""},  // the low 16 bits are ignored
      {12, 0xC0000, "Std", ""},    {13, 0x10000, "New", ""},  // the later entry of an ID
      {14, 0x10000, "Half", ""},   // stored before the entry failed
      {15, 0x10000, "", ""},       {99, 0x10000, "", ""},     // after the failure; in a later "string"
      {77, 0x10000, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.language));
    EXPECT_EQ(ToUtf8(strings.GetPaperTypeString(c.id, c.language)), c.paper);
    EXPECT_EQ(ToUtf8(strings.GetPaperSurfaceTypeString(c.id, c.language)), c.surface);
  }
}

TEST_F(CommonStrings, ALongNameIsCutAndAFileThatDoesNotLoadLeavesBothMapsEmpty) {
  Write("<media id=\"1\"><paper_type><_en>" + std::string(200, 'n') +
        "</_en></paper_type><paper_surface_type/></media>");
  {
    CZELCommonStrings strings;
    // The limit counts the terminator, so one character less than the constant remains of the 200.
    EXPECT_EQ(strings.GetPaperTypeString(1, 0x10000), std::u16string(kZELLangStringChars - 1, u'n'));
  }
  std::ofstream(File(), std::ios::binary) << "<x><string>";
  CZELCommonStrings broken;
  EXPECT_TRUE(broken.PaperTypes().empty());
  EXPECT_TRUE(broken.PaperSurfaceTypes().empty());
  // Broken XML gives the same code as an incomplete entry, so the code alone does not tell the two
  // apart.
  EXPECT_EQ(broken.Read(), -1002);
}

}  // namespace
