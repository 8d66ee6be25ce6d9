/*
 * Fills three combo boxes from the settings and resource files, tracks whether a choice differs
 * from what was last applied, and stores the choices on Apply. OnInitDialog records the starting
 * indexes in the m_nApplied fields; a selection change then runs UpdateChangedMark, which compares
 * the combo boxes with them. For date and unit the list index is itself the stored value. The
 * language goes by name instead, because its list comes from the resource file, and the two lookup
 * functions translate between that name and a code.
 */
#include "maintenance/pages/service/display_setting_dlg.h"

#include <cstdio>
#include <new>

#include "maintenance/core/maintenance_xml.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

// Used in both directions: by name for the code to apply, by code for the name to select. The
// order here does not fix the order of the combo box.
struct Language {
  const char16_t* name;
  std::int32_t code;
};
constexpr Language kLanguages[] = {
    {u"ENGLISH", 0x10000},     {u"JAPANESE", 0x20000},
    {u"GERMAN", 0x30000},      {u"FRENCH", 0x40000},
    {u"ITALIAN", 0x50000},     {u"SPANISH", 0x60000},
    {u"PORTUGUESE", 0x70000},  {u"TRADITIONAL CHINESE", 0x80000},
    {u"SIMPLIFIED CHINESE", 0x90000}, {u"KOREAN", 0xA0000},
    {u"TURKISH", 0xB0000},
};
constexpr std::int32_t kUnknownLanguage = static_cast<std::int32_t>(0xFFFF0000u);

// The texts are put into the list as they stand: the index is the value.
constexpr const char16_t* kDateTexts[] = {u"YYYY/MM/DD", u"MM/DD/YYYY", u"DD/MM/YYYY"};

int Selection(const zel::uikit::CNvfComboBox& combo) {
  // Gives -1 when nothing is selected.
  return static_cast<int>(ui::SendMessageW(combo.m_hWnd, ui::CB_GETCURSEL, 0, 0));
}
void Select(zel::uikit::CNvfComboBox& combo, int index) {
  ui::SendMessageW(combo.m_hWnd, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(index), 0);
}
// Callers count on the order of their calls becoming the list index, so the date and unit lists
// must not be sorted.
void Add(zel::uikit::CNvfComboBox& combo, const std::u16string& text) {
  ui::SendMessageW(combo.m_hWnd, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(text.c_str()));
}

}  // namespace

std::int32_t LanguageCodeOfName(const std::u16string& name) {
  // The match is exact and case-sensitive: "FRENCH" gives 0x40000, "French" the unknown code.
  for (const Language& l : kLanguages)
    if (name == l.name) return l.code;
  return kUnknownLanguage;
}

std::u16string LanguageNameOfWord(const std::u16string& word) {
  // English is the default: only the other codes are compared.
  for (const Language& l : kLanguages) {
    if (l.code == 0x10000) continue;
    char text[16];
    // %x writes lower-case digits without padding, so "0xa0000" is KOREAN, while "0xA0000" and
    // "0x0a0000" match nothing and end as ENGLISH.
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(l.code));
    if (word == zel::ToUtf16(text)) return l.name;
  }
  return u"ENGLISH";
}

CDisplaySettingDlg::CDisplaySettingDlg(const PageArguments& a, bool service_item)
    : CMaintenanceOrderPage(a, kDisplaySettingTemplate), m_bServiceItem(service_item) {
  m_pPageKey = u"DialogDisplaySetting";
  m_OwnMembers = {{kIdDisplayDateCombo, &m_ComboDate},
                  {kIdDisplayWordCombo, &m_ComboWord},
                  {kIdDisplayUnitCombo, &m_ComboUnit}};
  m_Controls = {{kIdDisplayGroup, u"GroupDisplaySetting", ControlKind::Button},
                {kIdDisplayDateLabel, u"StrDate", ControlKind::Text},
                {kIdDisplayDateCombo, u"ComboDate", ControlKind::Combo},
                {kIdDisplayWordLabel, u"StrWord", ControlKind::Text},
                {kIdDisplayWordCombo, u"ComboWord", ControlKind::Combo},
                {kIdDisplayUnitLabel, u"StrUnit", ControlKind::Text},
                {kIdDisplayUnitCombo, u"ComboUnit", ControlKind::Combo},
                {kIdDisplayHelp, u"BtnHelp", ControlKind::Button},
                {kIdDisplayApply, u"BtnApplay", ControlKind::Button}};
}

CMaintenancePage* MakeDisplaySettingDlg(const PageArguments& a) {
  // A flag of 1 selects the service item's help topic. The result is null when the page cannot be
  // allocated.
  return new (std::nothrow) CDisplaySettingDlg(a, a.flag == 1);
}

ui::BOOL CDisplaySettingDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  const char16_t* settings = m_pBridge->m_szSettingsFile;

  for (const char16_t* text : kDateTexts) Add(m_ComboDate, text);
  m_nAppliedDate = ReadXmlIntValue(settings, u"DateDisplaySetting");
  Select(m_ComboDate, m_nAppliedDate);  // outside 0 to 2: no selection

  char16_t list[kXmlValueChars] = {};
  ReadLanguageList(m_pBridge->m_szResourceFile, list);
  const std::u16string names = list;
  // Splits at each slash: "ENGLISH/FRENCH" adds the first 7 characters and then, starting at 8,
  // the rest. An empty list or a trailing slash adds an empty entry.
  for (std::size_t start = 0;;) {
    const std::size_t slash = names.find(u'/', start);
    Add(m_ComboWord, names.substr(start, slash == std::u16string::npos ? slash : slash - start));
    if (slash == std::u16string::npos) break;
    start = slash + 1;
  }
  char16_t word[kXmlValueChars] = {};
  const std::u16string current = ReadXmlValue(settings, u"Word", word) ? LanguageNameOfWord(word) : u"ENGLISH";
  // Stays in force when the list does not hold the current language.
  m_nAppliedWord = 1;
  const int count = static_cast<int>(ui::SendMessageW(m_ComboWord.m_hWnd, ui::CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    if (m_ComboWord.ItemText(i) != current) continue;
    m_nAppliedWord = i;
    break;
  }
  Select(m_ComboWord, m_nAppliedWord);

  // The order sets the stored value: 0 for Metre, 1 for Feet.
  Add(m_ComboUnit, String(u"Metre"));
  Add(m_ComboUnit, String(u"Feet"));
  m_nAppliedUnit = ReadXmlIntValue(settings, u"Unit");
  Select(m_ComboUnit, m_nAppliedUnit);
  SetSettingsChanged(false);
  return ui::TRUE;
}

void CDisplaySettingDlg::OnCbnSelchangeDisplaysettingDateCombo() {
  ZEL_TRACE_IN("CDisplaySettingDlg::OnCbnSelchangeDisplaysettingDateCombo");
  UpdateChangedMark();
}

void CDisplaySettingDlg::OnCbnSelchangeDisplaysettingWordCombo() {
  ZEL_TRACE_IN("CDisplaySettingDlg::OnCbnSelchangeDisplaysettingWordCombo");
  UpdateChangedMark();
}

void CDisplaySettingDlg::OnCbnSelchangeDisplaysettingUnitCombo() {
  ZEL_TRACE_IN("CDisplaySettingDlg::OnCbnSelchangeDisplaysettingUnitCombo");
  UpdateChangedMark();
}

void CDisplaySettingDlg::UpdateChangedMark() {
  // Going back to the applied choice clears the mark: with date 0 applied, choosing 2 sets it and
  // choosing 0 again removes it.
  SetSettingsChanged(Selection(m_ComboDate) != m_nAppliedDate || Selection(m_ComboWord) != m_nAppliedWord ||
                     Selection(m_ComboUnit) != m_nAppliedUnit);
}

void CDisplaySettingDlg::OnClickedApplayButton() {
  ZEL_TRACE_IN("CDisplaySettingDlg::OnClickedApplayButton");
  // Held off while the values are stored and the message is shown. It must be allowed again at the
  // end, so an early return added here would have to do that too.
  SetRefreshAllowed(false);
  const char16_t* settings = m_pBridge->m_szSettingsFile;
  m_nAppliedDate = Selection(m_ComboDate);
  const int date_rc = WriteXmlIntValue(settings, u"DateDisplaySetting", m_nAppliedDate);
  // A failed date write does not hold back the unit; when both fail, the trace carries the date's
  // code.
  m_nAppliedUnit = Selection(m_ComboUnit);
  const int unit_rc = WriteXmlIntValue(settings, u"Unit", m_nAppliedUnit);
  m_nAppliedWord = Selection(m_ComboWord);
  // The index depends on the resource file's list, so the code is found through the item's name.
  // It goes to the bridge whatever became of the two file writes.
  m_pBridge->m_iRegion = LanguageCodeOfName(m_ComboWord.ItemText(m_nAppliedWord));
  if (date_rc != 0 || unit_rc != 0) {
    // The choices did not reach the file: a success message would lie.
    ZEL_TRACE_MSG("CDisplaySettingDlg::OnClickedApplayButton", "WriteXmlIntValue error : code = %d",
                  date_rc != 0 ? date_rc : unit_rc);
    ShowMessage(u"Msg0029");
  } else {
    ShowMessage(u"Msg0069");
  }
  SetSettingsChanged(false);
  SetRefreshAllowed(true);
}

void CDisplaySettingDlg::OnClickedHelpButton() {
  ZEL_TRACE_IN("CDisplaySettingDlg::OnClickedHelpButton");
  ShowHelp(m_bServiceItem ? u"M0720.htm" : u"M0510.htm");
}

ui::LRESULT CDisplaySettingDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_COMMAND) {
    const int id = ui::LOWORD(w);
    const int code = ui::HIWORD(w);
    if (code == ui::CBN_SELCHANGE) {
      // The base class sees the notice first and its result is returned; the handlers only update
      // the mark.
      const ui::LRESULT r = CMaintenanceOrderPage::WindowProc(msg, w, l);
      if (id == kIdDisplayDateCombo) OnCbnSelchangeDisplaysettingDateCombo();
      if (id == kIdDisplayWordCombo) OnCbnSelchangeDisplaysettingWordCombo();
      if (id == kIdDisplayUnitCombo) OnCbnSelchangeDisplaysettingUnitCombo();
      return r;
    }
    if (code == ui::BN_CLICKED && id == kIdDisplayApply) {
      OnClickedApplayButton();
      return 0;
    }
    if (code == ui::BN_CLICKED && id == kIdDisplayHelp) {
      OnClickedHelpButton();
      return 0;
    }
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
