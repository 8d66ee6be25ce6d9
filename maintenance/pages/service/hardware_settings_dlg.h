#pragma once
// Page 011 (and 073): the printer's name, installation date, model and
// serial number from the client's printer table; at level 93 the name and
// date are edited and sent (orders 6 and 5).
#include <cstdint>
#include <string>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kHardwareSettingsTemplate = 103;

enum : int {
  kIdHardwareGroup = 1205,
  kIdHardwareNameLabel = 1210,
  kIdHardwareName = 1209,
  kIdHardwareDateLabel = 1211,
  kIdHardwareDate = 1204,
  kIdHardwareModelLabel = 1208,
  kIdHardwareModel = 1207,
  kIdHardwareSerialLabel = 1203,
  kIdHardwareSerial = 1202,
  kIdHardwareHelp = 1206,
  kIdHardwareApply = 1201,
};

class CHardwareSettingsDlg : public CMaintenanceOrderPage {
 public:
  // service_item: made for item 073 (its own help topic).
  CHardwareSettingsDlg(const PageArguments& arguments, bool service_item);
  ~CHardwareSettingsDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void Apply() override { OnClickedApplayButton(); }

  void ShowValue();
  void OnEnChangeHardwarePrinternameEdit();
  void OnEnChangeHardwareDatetime();
  void OnClickedApplayButton();
  void OnClickedHelpButton();

  bool m_bServiceItem;
  int m_nDateFormat = 0;
  zel::ui::COLORREF m_FaceColor = 0;
  zel::ui::HBRUSH m_hFaceBrush = nullptr;
  std::u16string m_strShownName;
  std::u16string m_strShownDate;
  int m_bNameChanged = 0;
  int m_bDateChanged = 0;

 private:
  bool EditsLevel() const;
  // The client's status and printer table read again, then the values.
  void RefreshAndShow();
  bool m_bInitialised = false;
};

CMaintenancePage* MakeHardwareSettingsDlg(const PageArguments& arguments);

}  // namespace carepanel
