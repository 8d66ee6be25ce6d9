// The favourites combo, the favourites dialog and restore defaults of the
// main page through the staged sheet library, worked by the harness's sheet
// script on the staged QM-8200 model (four favourites at most); the
// favourites table read back from the printer's user custom data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/text.h"

namespace {

using namespace zel::drvui;
using zel::test::sheets::Dword;
using zel::test::sheets::Word;

// The newline is part of the search, so the report's line must end where the expected one ends:
// "items 5402 1 "B"" is not found in a line that goes on with "A". The start is not anchored, and
// a last line without a newline does not count.
bool Has(const std::string& report, const std::string& line) { return report.find(line + "\n") != std::string::npos; }

// Restore defaults prepares the stamp mark's picture again; without a
// stamp list (none on this printer) the stamp mark's values are reset to
// theirs: colour of the text module's first letter "R", size 50, value 20.
// The rest of the record is the printer's default one.
::testing::AssertionResult DefaultsWithStampValues(const std::vector<std::uint8_t>& restored,
                                                   const std::vector<std::uint8_t>& defaults) {
  // Must come first: the loop below indexes both records by the size of the restored one.
  if (restored.size() != defaults.size()) return ::testing::AssertionFailure() << "sizes differ";
  // Bytes 928 to 937 are left out here: a dword at 928 and words at 932, 934 and 936, ten bytes
  // that are checked by value below.
  for (std::size_t k = 0; k < restored.size(); ++k)
    if ((k < 928 || k >= 938) && restored[k] != defaults[k]) return ::testing::AssertionFailure() << "byte " << k;
  if (Dword(restored, 928) != 0xFF0000u || Word(restored, 932) != 50 || Word(restored, 934) != 20 ||
      Word(restored, 936) != 0)
    return ::testing::AssertionFailure() << "stamp values " << std::hex << Dword(restored, 928) << std::dec << " "
                                         << Word(restored, 932) << " " << Word(restored, 934);
  return ::testing::AssertionSuccess();
}

// One favourite as read back from the file; record holds the 1208 bytes of its settings, the same
// layout that a sheet run returns, so Word and Dword offsets apply to both.
struct Stored {
  std::string name, comment;
  std::uint32_t id;
  std::vector<std::uint8_t> record;
};

// The main page's sheet with the printer's user custom data.
class Favorites : public zel::test::sheets::MainPageSheets {
 protected:
  // Glossy and Luster, named here, are the paper names that the scripts choose and expect in
  // control 2103.
  void SetUp() override {
    MainPageSheets::SetUp();
    DataFileLines(std::string(zel::test::kUiBundleLines) +
                  "ModelNameI=QM8200\nUcfFileI=QM8200.ucf\n[ZELMediaConvertInfo]\n257=Glossy\n260=Luster\n");
  }
  // The favourites as a fresh settings object reads them from the file.
  std::vector<Stored> StoredFavorites() {
    // Declared before data, so it is destroyed after it; the settings object is created on this
    // buffer.
    std::vector<std::uint8_t> scratch(1208, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    std::vector<Stored> out;
    // A failed creation or load gives an empty list, not a failure of its own. Each test therefore
    // asserts the size before it indexes the result.
    if (!data || !data->CUcf::EnsureLoaded()) return out;
    for (std::uint32_t i = 0; i < data->SettingsInUse(); ++i) {
      // Cleared for each record, so that no text of the previous favourite can remain in the
      // buffers.
      char16_t name[256] = {}, comment[256] = {};
      Stored s;
      data->GetSettingName(i, name, 256);
      data->GetRecordComment(i, comment, 256);
      data->GetRecordValue2248(i, &s.id);
      s.name = zel::ToUtf8(name);
      s.comment = zel::ToUtf8(comment);
      s.record.resize(1208);
      data->GetSettingDevmode(i, s.record.data(), 1208);
      out.push_back(s);
    }
    return out;
  }
  // Registers favourites name:comment through the dialog, one sheet run.
  void Register(const std::vector<std::pair<std::string, std::string>>& favorites, const std::string& before = "") {
    // The text in before runs on the main page ahead of the dialog, so it decides which settings
    // get stored. Then 2119 opens dialog 5400, and each favourite is typed and saved with 5410; an
    // empty comment types nothing into 5406. For {"A", ""} the middle part is "type 5404 A",
    // "click 5410".
    std::string script = before + "click 2119\nwait 5400\n";
    for (const auto& [name, comment] : favorites)
      script += "type 5404 " + name + "\n" + (comment.empty() ? "" : "type 5406 " + comment + "\n") + "click 5410\n";
    std::vector<std::uint8_t> out;
    std::string report;
    // The cancel closes the dialog and the ok the sheet, hence the result 1; a sheet left by
    // cancel gives 2. Favourites are stored at the click on 5410, so the dialog's cancel does not
    // take them back. A failed assertion here leaves only this helper, not the calling test.
    ASSERT_EQ(Run(script + "cancel\nok\n", &out, &report), 1);
  }
  static std::uint16_t Media(const std::vector<std::uint8_t>& r) { return Word(r, 336); }
};

// A is stored with Luster, B with the sheet's initial Glossy, so the comparison has one row that
// differs (Media Type) and one that agrees (Copies).
TEST_F(Favorites, RegisteredFavouritesAreListedNewestFirstWithTheirComparison) {
  Register({{"A", "For 4x6 prints"}}, "choose 2103 Luster\n");
  Register({{"B", ""}});
  const std::vector<Stored> stored = StoredFavorites();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].name, "B");
  EXPECT_EQ(stored[1].name, "A");
  EXPECT_EQ(stored[1].comment, "For 4x6 prints");
  EXPECT_NE(stored[0].id, stored[1].id);

  std::vector<std::uint8_t> out;
  std::string report;
  // List and rows are written out twice, before and after A is chosen. The two cancels at the end
  // close the dialog and then the sheet.
  ASSERT_EQ(Run("items 2118\nclick 2119\nwait 5400\nitems 5402\nrows 5409\nchoose 5402 A\nitems 5402\nreport\n"
                "rows 5409\ncancel\ncancel\n",
                &out, &report),
            2);
  EXPECT_TRUE(Has(report, "items 2118 3 \"Current Settings\" \"B\" \"A\"")) << report;
  EXPECT_TRUE(Has(report, "items 5402 2 \"B\" \"A\"")) << report;
  // The star marks a selected entry. The rows read name, current value, registered value,
  // separated by bars.
  EXPECT_TRUE(Has(report, "items 5402 2 \"B\" *\"A\"")) << report;
  // Nothing selected: the registered column shows "-".
  EXPECT_TRUE(Has(report, "row  Media Type|Glossy|-")) << report;
  // A taken from the list: its name, comment and settings; delete allowed.
  EXPECT_TRUE(Has(report, "control 5404 enabled 1 visible 1 checked 0 text \"A\"")) << report;
  EXPECT_TRUE(Has(report, "control 5406 enabled 1 visible 1 checked 0 text \"For 4x6 prints\"")) << report;
  EXPECT_TRUE(Has(report, "control 5411 enabled 1 visible 1 checked 0 text \"&Delete\"")) << report;
  EXPECT_TRUE(Has(report, "row <Main>||")) << report;
  EXPECT_TRUE(Has(report, "row  Media Type|Glossy|Luster")) << report;
  EXPECT_TRUE(Has(report, "row  Copies|1|1")) << report;
}

TEST_F(Favorites, TheOpenListExplainsEachFavouriteWithItsComment) {
  Register({{"A", "For 4x6 prints"}, {"B", "Proofs"}});
  Register({{"C", ""}});
  std::vector<std::uint8_t> out;
  std::string report;
  // Keys 40, 38 and 36 are Down, Up and Home. From Current Settings the selection goes to C, B, A,
  // back to B and then to the top, with one hint read at each stop.
  ASSERT_EQ(Run("drop 2118\nkey 2118 40\nhint\nkey 2118 40\nhint\nkey 2118 40\nhint\nkey 2118 38\nhint\n"
                "key 2118 36\nhint\ndrop 2118 0\ncancel\n",
                &out, &report),
            2);
  // The list: Current Settings, C, B, A; C has no comment, Current
  // Settings none to show.
  std::vector<std::string> hints;
  // Later matches need a newline before them, so that "hint " inside a text is not taken for a new
  // line; the increment then steps over that newline.
  for (std::size_t at = report.find("hint "); at != std::string::npos; at = report.find("\nhint ", at + 1)) {
    if (report[at] == '\n') ++at;
    const std::size_t end = report.find(" at ", at), none = report.find("hint none", at);
    // For the line hint "Proofs" at ..., the text starts 6 characters in and " at " is found at
    // 13, so 13 - 7 = 6 characters are taken, without the quotes. A comment that itself contains "
    // at " would be cut short there.
    hints.push_back(none == at ? "none" : report.substr(at + 6, end - at - 7));
  }
  EXPECT_EQ(hints, (std::vector<std::string>{"none", "Proofs", "For 4x6 prints", "Proofs", "none"})) << report;

  // With the hint option off (UI flag 0x100) no comment shows.
  {
    std::vector<std::uint8_t> scratch(1208, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    ASSERT_NE(data, nullptr);
    const std::uint32_t flags = 0x100;
    ASSERT_EQ(data->Reg().WriteStoredValue(120, &flags, 4, 0), 0u);
  }
  // Two steps down reach B, whose comment "Proofs" was shown at the same place in the run before.
  ASSERT_EQ(Run("drop 2118\nkey 2118 40\nkey 2118 40\nhint\ndrop 2118 0\ncancel\n", &out, &report), 2);
  EXPECT_TRUE(Has(report, "hint none")) << report;
}

TEST_F(Favorites, TheNameRulesAndTheOverwriteQuestion) {
  Register({{"A", "first"}});
  std::vector<std::uint8_t> out;
  std::string report;
  // Blank names and the working settings' own name cannot be registered;
  // a name longer than 31 characters is cut.
  ASSERT_EQ(Run("click 2119\nwait 5400\ntype 5404    \nreport\ntype 5404 Current Settings\nreport\n"
                "type 5404 0123456789012345678901234567890123456789\nreport\n"
                "type 5404 A\ntype 5406 second\nclick 5410\nreport\ncancel\nclick 5410\nreport\nok\n"
                "cancel\ncancel\n",
                &out, &report),
            2);
  // Equal positions mean that the first disabled state is also visible and labelled "&Save". Two
  // failed searches would compare equal as well; save_states below shows that a disabled state was
  // reported.
  EXPECT_EQ(report.find("control 5410 enabled 0"), report.find("control 5410 enabled 0 visible 1 checked 0 text \"&Save\""));
  std::size_t at = 0;
  std::vector<std::string> save_states;
  while ((at = report.find("control 5410 enabled ", at)) != std::string::npos) {
    // 21 is the length of "control 5410 enabled ", so this takes the single digit after it.
    save_states.push_back(report.substr(at + 21, 1));
    ++at;
  }
  // The states follow the script's reports: blank, the reserved name, the long name. The later
  // reports around the question may add more, hence no exact count.
  ASSERT_GE(save_states.size(), 3u);
  EXPECT_EQ(save_states[0], "0") << "blank";
  EXPECT_EQ(save_states[1], "0") << "the working settings' name";
  EXPECT_EQ(save_states[2], "1");
  EXPECT_TRUE(Has(report, "control 5404 enabled 1 visible 1 checked 0 text \"0123456789012345678901234567890\""))
      << report;
  EXPECT_NE(report.find("text \"This name already exists. Do you want to overwrite it?\""), std::string::npos) << report;
  const std::vector<Stored> stored = StoredFavorites();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].comment, "second") << "overwritten after OK; Cancel stored nothing";
}

TEST_F(Favorites, AFullTableNamesTheModelsMaximum) {
  Register({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}});
  std::vector<std::uint8_t> out;
  std::string report;
  // E is a fifth name and gets the message, which ok closes. B already exists, so its save asks
  // the overwrite question and the second ok confirms it.
  ASSERT_EQ(Run("click 2119\nwait 5400\ntype 5404 E\nclick 5410\nreport\nok\ntype 5404 B\ntype 5406 again\n"
                "click 5410\nok\nitems 5402\ncancel\ncancel\n",
                &out, &report),
            2);
  EXPECT_NE(report.find("text \"Up to 4 settings can be saved. To add one, delete one of the others first.\""),
            std::string::npos)
      << report;
  // The overwritten B keeps its third place and does not move to the top as a new favourite would;
  // its index in the file is 2 accordingly.
  EXPECT_TRUE(Has(report, "items 5402 4 \"D\" \"C\" *\"B\" \"A\"")) << report;
  const std::vector<Stored> stored = StoredFavorites();
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[2].comment, "again") << "overwriting still works";
}

TEST_F(Favorites, DeletingTwoAndCancellingTheQuestion) {
  Register({{"A", ""}, {"B", ""}, {"C", ""}});
  std::vector<std::uint8_t> out;
  std::string report;
  // "choose" selects A alone and "pick" adds C to the selection. After the cancelled question both
  // are still selected, so the second click on 5411 deletes the same two.
  ASSERT_EQ(Run("click 2119\nwait 5400\nchoose 5402 A\npick 5402 C\nreport\nclick 5411\ncancel\nitems 5402\n"
                "click 5411\nok\nitems 5402\nreport\ncancel\ncancel\n",
                &out, &report),
            2);
  // Two selected: the name is emptied, the comment disabled, delete allowed.
  EXPECT_TRUE(Has(report, "control 5404 enabled 1 visible 1 checked 0 text \"\"")) << report;
  EXPECT_TRUE(Has(report, "control 5406 enabled 0 visible 1 checked 0 text \"\"")) << report;
  EXPECT_TRUE(Has(report, "items 5402 3 *\"C\" \"B\" *\"A\"")) << "Cancel keeps them\n" << report;
  EXPECT_TRUE(Has(report, "items 5402 1 \"B\"")) << report;
  const std::vector<Stored> stored = StoredFavorites();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "B");
}

TEST_F(Favorites, ChoosingAFavouriteAppliesItsSettingsButNotTheWindowFlagsOrTheLanguage) {
  Register({{"L", "Luster"}}, "choose 2103 Luster\n");
  const std::vector<Stored> stored = StoredFavorites();
  ASSERT_EQ(stored.size(), 1u);
  // Taken from the stored record, so the test does not depend on the number behind Luster.
  const std::uint16_t luster = Media(stored[0].record);

  std::vector<std::uint8_t> glossy;
  std::string report;
  ASSERT_EQ(Run("ok\n", &glossy, &report), 1);
  // Without this difference the later comparisons with luster would prove nothing.
  ASSERT_NE(Media(glossy), luster);

  // The favourite as stored under other window flags and another display
  // language (German) than the sheet's.
  {
    std::vector<std::uint8_t> scratch(1208, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    ASSERT_TRUE(data && data->CUcf::EnsureLoaded());
    std::vector<std::uint8_t> record(2256, 0);
    std::memcpy(record.data(), stored[0].record.data(), 1208);
    // Flipping one bit guarantees flags unlike the sheet's, whatever those are. If the favourite's
    // flags were applied, the comparison at offset 944 below would fail.
    zel::test::sheets::PutDword(&record, 944, Dword(glossy, 944) ^ 0x8u);
    const std::uint16_t german = 0x0407;
    std::memcpy(record.data() + 222, &german, 2);
    std::uint32_t id = 0;
    // Saved under the existing name, the record replaces the favourite and keeps its id, as the
    // next line checks.
    ASSERT_EQ(data->SaveNamedRecord(u"L", u"Luster", record.data(), &id, 1), 1);
    ASSERT_EQ(id, stored[0].id);
  }
  std::vector<std::uint8_t> out;
  ASSERT_EQ(Run("choose 2118 L\nexpect 2103 Luster\nok\n", &out, &report), 1);
  const std::uint32_t flags = Dword(glossy, 944);
  EXPECT_EQ(Media(out), luster);
  // The word at 452 is the marker: 2 while a favourite is in force, 5 for Current Settings. The
  // dword at 956 names the favourite by its id.
  EXPECT_EQ(Word(out, 452), 2) << "the favourite in force";
  EXPECT_EQ(Dword(out, 956), stored[0].id);
  EXPECT_EQ(Dword(out, 944), flags) << "window flags kept";
  EXPECT_EQ(Word(out, 222), Word(glossy, 222)) << "display language kept";

  // A change marks it; choosing it again applies it again; "Current
  // Settings" changes nothing but the marker.
  ASSERT_EQ(Run("choose 2118 L\nchoose 2103 Glossy\nexpect 2118 Current Settings\nchoose 2118 L\nexpect 2103 Luster\n"
                "ok\n",
                &out, &report),
            1);
  EXPECT_EQ(Media(out), luster);
  EXPECT_EQ(Word(out, 452), 2);
  std::vector<std::uint8_t> current;
  ASSERT_EQ(Run("choose 2118 L\nchoose 2118 Current Settings\nok\n", &current, &report), 1);
  EXPECT_EQ(Word(current, 452), 5);
  // Only bytes 452 to 455 may differ from the run that ended with L in force. The Luster settings
  // therefore stay, and so does the id at 956.
  for (std::size_t i = 0; i < 1208; ++i)
    if (i < 452 || i >= 456) EXPECT_EQ(current[i], out[i]) << "byte " << i;
}

TEST_F(Favorites, OnlyFavouritesForThePrintersPapersAreOffered) {
  Register({{"G", ""}}, "choose 2103 Glossy\n");
  Register({{"L", ""}}, "choose 2103 Luster\n");
  std::vector<std::uint8_t> out;
  std::string report;
  ASSERT_EQ(Run("items 2118\nok\n", &out, &report), 1);
  EXPECT_TRUE(Has(report, "items 2118 3 \"Current Settings\" \"L\" \"G\"")) << report;
  // The printer reports Glossy (code 0) as its only paper.
  {
    std::vector<std::uint8_t> scratch(1208, 0);
    std::unique_ptr<CData> data(CData::Create(scratch.data(), package_.printer, u"Queue", u"QM-8200"));
    ASSERT_NE(data, nullptr);
    const std::uint32_t count = 1;
    std::uint32_t list[12];
    // One entry is in use, as count says; the other eleven are filled with 0xFFFFFFFF, because 0
    // is itself a paper code, that of Glossy.
    std::fill(std::begin(list), std::end(list), 0xFFFFFFFFu);
    list[0] = 0;
    ASSERT_EQ(data->WriteStoreValue(nullptr, nullptr, 190, 3, &count, sizeof count, 0), 0u);
    ASSERT_EQ(data->WriteStoreValue(nullptr, nullptr, 191, 3, list, sizeof list, 0), 0u);
  }
  ASSERT_EQ(Run("items 2118\nok\n", &out, &report), 1);
  EXPECT_TRUE(Has(report, "items 2118 2 \"Current Settings\" \"G\"")) << report;
}

TEST_F(Favorites, ThePageSetupPageHasTheSameFavouritesAndDefaults) {
  Register({{"L", ""}}, "choose 2103 Luster\n");
  std::vector<std::uint8_t> defaults, out;
  std::string report;
  ASSERT_EQ(Run("ok\n", &defaults, &report), 1);
  // The favourite is chosen on page 901 and checked on page 900, so both pages must work on the
  // same settings and show the same selection.
  ASSERT_EQ(Run("page 901\nitems 2549\nchoose 2549 L\npage 900\nexpect 2103 Luster\nexpect 2118 L\nok\n", &out, &report), 1);
  EXPECT_TRUE(Has(report, "items 2549 2 \"Current Settings\" \"L\"")) << report;
  EXPECT_EQ(Word(out, 452), 2);
  // Starts from L so that the defaults have something to undo; the first ok answers the question,
  // the last one closes the sheet.
  ASSERT_EQ(Run("choose 2118 L\npage 901\nclick 2552\nok\npage 900\nexpect 2103 Glossy\nok\n", &out, &report), 1);
  EXPECT_TRUE(DefaultsWithStampValues(out, defaults));
  ASSERT_EQ(Run("page 901\nclick 2550\nwait 5400\nitems 5402\ncancel\ncancel\n", &out, &report), 2);
  EXPECT_TRUE(Has(report, "items 5402 1 \"L\"")) << report;
}

TEST_F(Favorites, RestoreDefaultsAsksAndCancelChangesNothing) {
  std::vector<std::uint8_t> defaults, restored, cancelled;
  std::string report;
  ASSERT_EQ(Run("ok\n", &defaults, &report), 1);
  ASSERT_EQ(Run("choose 2103 Luster\nclick 2148\nreport\nok\nexpect 2103 Glossy\nok\n", &restored, &report), 1);
  EXPECT_NE(report.find("text \"The driver settings are restored to their defaults.\""), std::string::npos) << report;
  EXPECT_EQ(Media(restored), Media(defaults));
  EXPECT_TRUE(DefaultsWithStampValues(restored, defaults));
  // The cancel answers only the question. The sheet stays open and is closed with ok, so the
  // result is 1 and the record returned still has Luster.
  ASSERT_EQ(Run("choose 2103 Luster\nclick 2148\ncancel\nexpect 2103 Luster\nok\n", &cancelled, &report), 1);
  EXPECT_NE(Media(cancelled), Media(defaults));
}

}  // namespace
