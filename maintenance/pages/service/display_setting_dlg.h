#pragma once
// Page 051 (and 072): how dates are written, the language of the
// maintenance programs and the length unit. Apply writes the date and unit
// into the settings file and sets the bridge's language code, which the
// launcher saves when it ends; nothing goes to the printer.
#include <cstdint>
#include <string>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kDisplaySettingTemplate = 135;

enum : int {
  kIdDisplayGroup = 1167,
  kIdDisplayDateLabel = 1166,
  kIdDisplayDateCombo = 1165,
  kIdDisplayWordLabel = 1172,
  kIdDisplayWordCombo = 1171,
  kIdDisplayUnitLabel = 1170,
  kIdDisplayUnitCombo = 1169,
  kIdDisplayHelp = 1168,
  kIdDisplayApply = 1164,
};

// The language code of a list name ("JAPANESE": 0x20000); 0xFFFF0000 for
// a name of no language.
std::int32_t LanguageCodeOfName(const std::u16string& name);
// The name of the settings file's "Word" text: exact "0x%x" of a code,
// else "ENGLISH".
std::u16string LanguageNameOfWord(const std::u16string& word);

class CDisplaySettingDlg : public CMaintenanceOrderPage {
 public:
  // service_item: made for item 072 (its own help topic).
  CDisplaySettingDlg(const PageArguments& arguments, bool service_item);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void Apply() override { OnClickedApplayButton(); }

  void OnCbnSelchangeDisplaysettingDateCombo();
  void OnCbnSelchangeDisplaysettingWordCombo();
  void OnCbnSelchangeDisplaysettingUnitCombo();
  void UpdateChangedMark();
  void OnClickedApplayButton();
  void OnClickedHelpButton();

  bool m_bServiceItem;
  int m_nAppliedDate = 0;
  int m_nAppliedWord = 0;
  int m_nAppliedUnit = 0;
  zel::uikit::CNvfComboBox m_ComboDate;
  zel::uikit::CNvfComboBox m_ComboWord;
  zel::uikit::CNvfComboBox m_ComboUnit;
};

CMaintenancePage* MakeDisplaySettingDlg(const PageArguments& arguments);

}  // namespace carepanel
