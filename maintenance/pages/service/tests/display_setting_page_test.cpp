// The display settings page over the control PC: the settings file's
// choices shown, Apply writing them as an independent XML reader sees
// them, the bridge's language code, and a file that cannot be written.
#include <filesystem>

#include "maintenance/core/maintenance_xml.h"
#include "maintenance/pages/service/display_setting_dlg.h"
#include "maintenance/pages/service/tests/service_host.h"

namespace {

using namespace servicetest;
using carepanel::CDisplaySettingDlg;

TEST(DisplaySettingRules, LanguageNamesAndCodes) {
  const struct {
    const char16_t* word;
    const char* name;
  } words[] = {{u"0x20000", "JAPANESE"}, {u"0X20000", "ENGLISH"}, {u"0x30000", "GERMAN"},
               {u"0xb0000", "TURKISH"},  {u"0xB0000", "ENGLISH"}, {u"0x10000", "ENGLISH"},
               {u"", "ENGLISH"},         {u"0x20000 ", "ENGLISH"}, {u"0xc0000", "ENGLISH"}};
  for (const auto& w : words) EXPECT_EQ(zel::ToUtf8(carepanel::LanguageNameOfWord(w.word)), w.name);
  EXPECT_EQ(carepanel::LanguageCodeOfName(u"ENGLISH"), 0x10000);
  EXPECT_EQ(carepanel::LanguageCodeOfName(u"SIMPLIFIED CHINESE"), 0x90000);
  EXPECT_EQ(carepanel::LanguageCodeOfName(u"Japanese"), static_cast<std::int32_t>(0xFFFF0000u));
}

class DisplayPage : public ServiceHost {
 protected:
  const char16_t* Settings() const { return bridge_->m_szSettingsFile; }
  // The page made anew on the settings file as it stands.
  CDisplaySettingDlg* Reopen() {
    Select("0481");
    Select("051");
    return PageOf<CDisplaySettingDlg>("051");
  }
  static int Selection(CDisplaySettingDlg* page, int id) {
    return static_cast<int>(ui::SendDlgItemMessageW(page->m_hWnd, id, ui::CB_GETCURSEL, 0, 0));
  }
  static std::string SelectedText(zel::uikit::CNvfComboBox& combo) {
    return zel::ToUtf8(combo.ItemText(static_cast<int>(ui::SendMessageW(combo.m_hWnd, ui::CB_GETCURSEL, 0, 0))));
  }
  // Chooses an item as the user does: selection, then the notice.
  static void Choose(CDisplaySettingDlg* page, int id, int index) {
    ui::SendDlgItemMessageW(page->m_hWnd, id, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(index), 0);
    ui::SendMessageW(page->m_hWnd, ui::WM_COMMAND, ui::MAKEWPARAM(static_cast<ui::WORD>(id), ui::CBN_SELCHANGE),
                     reinterpret_cast<ui::LPARAM>(ui::GetDlgItem(page->m_hWnd, id)));
  }
  // An element's text as python's own XML reader finds it.
  std::string ReadByPython(const char* element) const {
    const std::string script = std::string("import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
                                           "print(r.findtext('") + element + "'))";
    std::string out = Shell("python3 -c \"" + script + "\" '" + zel::ToUtf8(Settings()) + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
};

TEST_F(DisplayPage, ShowsTheSettingsFilesChoices) {
  ASSERT_NO_FATAL_FAILURE(OpenService(u"0481"));
  const struct {
    const char16_t* word;
    int date, unit;
    const char* language;
    int date_selection;
  } cases[] = {{u"0x20000", 2, 1, "JAPANESE", 2}, {u"0X20000", 0, 0, "ENGLISH", 0},
               {u"0x30000", 1, 0, "GERMAN", 1},   {u"0x10000", 7, 1, "ENGLISH", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(zel::ToUtf8(c.word));
    WriteXmlValue(Settings(), u"Word", c.word);
    WriteXmlIntValue(Settings(), u"DateDisplaySetting", c.date);
    WriteXmlIntValue(Settings(), u"Unit", c.unit);
    CDisplaySettingDlg* page = Reopen();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(SelectedText(page->m_ComboWord), c.language);
    EXPECT_EQ(Selection(page, carepanel::kIdDisplayDateCombo), c.date_selection);
    EXPECT_EQ(SelectedText(page->m_ComboUnit), Key(c.unit == 1 ? u"Feet" : u"Metre"));
    EXPECT_EQ(zel::ToUtf8(page->m_ComboDate.ItemText(1)), "MM/DD/YYYY");
    EXPECT_EQ(window_->m_bSettingsChanged, 0);
  }
  EXPECT_EQ(BoxCount(), 0) << BoxTexts();
}

TEST_F(DisplayPage, ApplyWritesDateAndUnitAndSetsTheLanguageCode) {
  ASSERT_NO_FATAL_FAILURE(OpenService(u"051"));
  auto* page = PageOf<CDisplaySettingDlg>("051");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(SelectedText(page->m_ComboWord), "ENGLISH");
  const std::int32_t region = bridge_->m_iRegion;

  // A changed choice marks the page; the date still differs after the
  // unit went back.
  Choose(page, carepanel::kIdDisplayDateCombo, 1);
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  Choose(page, carepanel::kIdDisplayUnitCombo, 1);
  Choose(page, carepanel::kIdDisplayUnitCombo, 0);
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  Choose(page, carepanel::kIdDisplayDateCombo, 0);
  EXPECT_EQ(window_->m_bSettingsChanged, 0);

  Choose(page, carepanel::kIdDisplayDateCombo, 2);
  Choose(page, carepanel::kIdDisplayUnitCombo, 1);
  Press(page, carepanel::kIdDisplayApply);
  EXPECT_TRUE(SawBox(u"Msg0069")) << BoxTexts();
  EXPECT_EQ(window_->m_bSettingsChanged, 0);
  EXPECT_EQ(ReadByPython("Unit"), "1");
  EXPECT_EQ(ReadByPython("DateDisplaySetting"), "2");
  EXPECT_EQ(ReadByPython("Word"), "0x10000") << "the launcher writes the language when it ends";
  EXPECT_EQ(bridge_->m_iRegion, region);
  EXPECT_EQ(bridge_->m_iUnit, 0) << "the other pages keep the unit the bridge was built with";

  // The language goes into the bridge only.
  const int japanese = 1;
  Choose(page, carepanel::kIdDisplayWordCombo, japanese);
  EXPECT_EQ(window_->m_bSettingsChanged, 1);
  Press(page, carepanel::kIdDisplayApply);
  EXPECT_EQ(bridge_->m_iRegion, 0x20000);
  EXPECT_EQ(ReadByPython("Word"), "0x10000");
  bridge_->m_iRegion = region;
}

TEST_F(DisplayPage, ASettingsFileThatCannotBeWrittenShowsTheFailure) {
  ASSERT_NO_FATAL_FAILURE(OpenService(u"051"));
  auto* page = PageOf<CDisplaySettingDlg>("051");
  ASSERT_NE(page, nullptr);
  // A folder where the writers' lock file belongs: no write gets the lock.
  const fs::path lock = SettingsLockFile(fs::path(zel::ToUtf8(Settings())));
  fs::remove(lock);
  ASSERT_TRUE(fs::create_directories(lock / "held"));
  Choose(page, carepanel::kIdDisplayUnitCombo, 1);
  Press(page, carepanel::kIdDisplayApply);
  fs::remove_all(lock);
  EXPECT_TRUE(SawBox(u"Msg0029")) << BoxTexts();
  EXPECT_FALSE(SawBox(u"Msg0069")) << BoxTexts();
  EXPECT_EQ(ReadByPython("Unit"), "0");
}

}  // namespace
