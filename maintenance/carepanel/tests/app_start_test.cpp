// CarePanel's start in a process that loads it by module ID 16: the
// language "Word" selects, the resource file and image folder it loads,
// and a start that fails the load.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/module_path.h"
#include "maintenance/carepanel/model_dependence_app.h"
#include "maintenance/core/maintenance_xml.h"
#include "maintenance/uikit/locale.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;
using zel::ToUtf8;

namespace {

// The staged root is a member, so it exists before SetUp asks for the settings path and lasts
// until the test ends. SetUp creates only the parent folder; each test decides whether the
// settings file exists.
class AppStart : public ::testing::Test {
 protected:
  void SetUp() override {
    char16_t path[kZELPathChars] = {};
    ASSERT_EQ(ZELUtilGetAppDataPath(7, path), 0);
    settings_ = zel::U16Field(path, kZELPathChars);
    fs::create_directories(fs::path(ToUtf8(settings_)).parent_path());
  }
  // Runs the load in a new process each time, so no resource loaded for one case carries over to
  // the next. A child that prints nothing yields "<no line>", which fails both kinds of
  // expectation.
  std::string Probe() {
    zel::test::Child c({(zel::test::BinDir() / "carepanel_load_probe").string()});
    const std::string out = c.ReadLine().value_or("<no line>");
    c.Wait();
    return out;
  }
  zel::test::StagedRoot root_;
  std::u16string settings_;
};

TEST_F(AppStart, TheWordChoosesTheLanguageOfTheLoadedResource) {
  // The tail starts with a space and the locale is language, space, country. German, with no
  // country, therefore gives "de " and two spaces before the resource path.
  const fs::path maintenance = root_.InstallFolder() / "Maintenance";
  const std::string tail = " " + (maintenance / "MaintenanceResource.xml").string() + " " +
                           (maintenance / "Image").string() + "/";
  struct Case {
    const char16_t* word;  // null: no settings file
    std::string locale;
  };
  // Without a settings file the child should report the default locale, taken here from the test
  // process itself.
  const std::string user = ToUtf8(zel::uikit::CLocale().GetLanguage()) + " " +
                           ToUtf8(zel::uikit::CLocale().GetCountry());
  // The three "default" rows are numbers from the table spelled differently: a capital X, decimal
  // 589824 for 0x90000, and a capital B.
  const Case cases[] = {
      {u"0x90000", "zh CN"}, {u"0x80000", "zh TW"}, {u"0x30000", "de "},      {u"0xb0000", "tr "},
      {u"0X90000", "default "}, {u"589824", "default "}, {u"0xB0000", "default "}, {nullptr, user},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word ? ToUtf8(c.word) : "no settings file");
    // Removed before each case so that the null row really runs without a file.
    fs::remove(ToUtf8(settings_));
    if (c.word) WriteXmlValue(settings_.c_str(), u"Word", c.word);
    EXPECT_EQ(Probe(), "loaded " + c.locale + tail);
  }
}

TEST_F(AppStart, LanguageTable) {
  std::u16string language, country;
  carepanel::LanguageOfWord(nullptr, &language, &country);
  EXPECT_TRUE(language.empty());
  // The strings are reused from call to call, so this also checks that old results are replaced.
  carepanel::LanguageOfWord(u"0xa0000", &language, &country);
  EXPECT_EQ(ToUtf8(language), "ko");
  EXPECT_TRUE(country.empty());
  carepanel::LanguageOfWord(u"", &language, &country);
  EXPECT_EQ(ToUtf8(language), "default");
}

TEST_F(AppStart, AnUnresolvableResourceModuleFailsTheLoad) {
  // Every side's module directory without the resource file's entry.
  std::ifstream in(zel::test::SourceDir() / "data/ZELModules.ini");
  std::stringstream kept;
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("ZELMaintenanceRes=", 0) != 0) kept << line << "\n";
  for (const auto& e : fs::recursive_directory_iterator(root_.InstallFolder()))
    if (e.path().filename() == "ZELModules.ini") {
      fs::remove(e.path());
      std::ofstream(e.path()) << kept.str();
    }
  // A valid word, so the language setting is not what makes the load fail.
  WriteXmlValue(settings_.c_str(), u"Word", u"0x10000");
  // Tests only that the line begins with "failed"; the rest of it may vary.
  EXPECT_EQ(Probe().rfind("failed", 0), 0u);
}

}  // namespace
