// The preview host's command line and the paths it reads from the driver's
// data file.
#include <gtest/gtest.h>

#include "previewhost/command_line.h"
#include "previewhost/path_block.h"

namespace {

using previewhost::ParsePreviewCommandLine;

// The job number comes from the digits that end the base name, 42 in the first case. In the third,
// the double comma, the tab and the newline each part two fields, so the printer's name lands in
// the data file, "2" in the printer and 1 in the flags.
TEST(PreviewCommandLine, TheDriversSixFieldsAndEmptyFieldsThatShiftTheLaterOnes) {
  struct Case {
    std::u16string text;
    std::u16string base, data, printer;
    std::uint32_t job, flags;
    std::int32_t init;
    bool language;
    std::uint16_t value;
  };
  const Case cases[] = {
      {u"NORVOPPEXESMNAME42,/d/QM8200.ini,QM-8200,2,1,1041", u"NORVOPPEXESMNAME42", u"/d/QM8200.ini", u"QM-8200", 42,
       2, 1, true, 1041},
      // The driver's own spelling of the prefix is taken alike.
      {u"NORVOPPEXNSMNAME7,/d/a.ini,P,0,0,1033", u"NORVOPPEXNSMNAME7", u"/d/a.ini", u"P", 7, 0, 0, true, 1033},
      // Consecutive separators count as one: the printer moves up.
      {u"NORVOPPEXESMNAME9,,QM-8200\t2\n1", u"NORVOPPEXESMNAME9", u"QM-8200", u"2", 9, 1, 0, false, 0},
      {u"NORVOPPEXESMNAME5,/d/a.ini,P", u"NORVOPPEXESMNAME5", u"/d/a.ini", u"P", 5, 0, 0, false, 0},
      {u"", u"", u"", u"", 0, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    const auto line = ParsePreviewCommandLine(c.text);
    EXPECT_EQ(line.base_name, c.base);
    EXPECT_EQ(line.job_id, c.job);
    EXPECT_EQ(line.data_file, c.data);
    EXPECT_EQ(line.printer, c.printer);
    EXPECT_EQ(line.flags, c.flags);
    EXPECT_EQ(line.init_flag, c.init);
    EXPECT_EQ(line.has_language, c.language);
    EXPECT_EQ(line.language, c.value);
  }
}

// 259 characters and a terminator fill one 260-character string of the path block. The flags after
// the long name show that the cut-off rest does not spill into the next field.
TEST(PreviewCommandLine, TextFieldsAreCutTo259Characters) {
  const std::u16string long_printer(400, u'p');
  const auto line = ParsePreviewCommandLine(u"NORVOPPEXESMNAME1,/d/a.ini," + long_printer + u",2");
  EXPECT_EQ(line.printer.size(), 259u);
  EXPECT_EQ(line.flags, 2u);
}

TEST(PreviewLanguage, PrimaryLanguagesMatchWithEqualOrDriverNeutralSublanguages) {
  struct Case {
    std::uint32_t driver, user;
    bool match;
  };
  // 1041 is 0x0411, primary language 0x11, and 1033 is 0x0409, primary language 9. 0x0409 and
  // 0x0809 share primary 9 but have sublanguages 1 and 2, so they differ. Driver 0 has sublanguage
  // 0 but still fails on the primary language.
  const Case cases[] = {{1041, 1041, true}, {1041, 1033, false}, {0x0009, 0x0809, true}, {0x0409, 0x0809, false},
                        {0x0409, 0x0409, true}, {0, 1033, false}};
  for (const Case& c : cases)
    EXPECT_EQ(previewhost::LanguageMatches(c.driver, c.user), c.match) << c.driver << " " << c.user;
}

}  // namespace
