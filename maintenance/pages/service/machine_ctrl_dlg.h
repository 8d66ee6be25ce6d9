#pragma once
// Page 013 (and 076): the printer's sleep time, warning buzzer, over-stack
// alarm, the long-print completion message and (level 93) the long-print
// speed-up; Apply sends the five settings in turn.
#include <cstdint>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kMachineCtrlTemplate = 105;

enum : int {
  kIdMachineSleepGroup = 1311,
  kIdMachineSleepLabel = 1313,
  kIdMachineSleep = 1312,
  kIdMachineBuzzerGroup = 1316,
  kIdMachineBuzzerLabel = 1317,
  kIdMachineBuzzer = 1315,
  kIdMachineOverStackGroup = 2365,
  kIdMachineOverStackLabel = 2366,
  kIdMachineOverStack = 2367,
  kIdMachineBannerGroup = 2232,
  kIdMachineBanner = 2233,
  kIdMachineSpeedUpGroup = 2242,
  kIdMachineSpeedUp = 2243,
  kIdMachineHelp = 1314,
  kIdMachineApply = 1310,
};

class CMachineCtrlDlg : public CMaintenanceOrderPage {
 public:
  // service_item: made for item 076 (its own help topic).
  CMachineCtrlDlg(const PageArguments& arguments, bool service_item);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void Apply() override { OnClickedApplayButton(); }

  void UpdateChangedMark();
  void RestoreAppliedValues();
  void OnClickedApplayButton();
  void OnClickedHelpButton();

  bool m_bServiceItem;
  std::int16_t m_nSleepShown = 0;
  int m_nBuzzerShown = 0;
  std::int16_t m_nSleepApplied = 0;
  int m_nBuzzerApplied = 0;
  std::int16_t m_nOverStackApplied = 0;
  int m_bMessageSuppressed = 0;
  int m_bSpeedUp = 0;
  zel::uikit::CNvfComboBox m_Sleep;
  zel::uikit::CNvfComboBox m_Buzzer;
  zel::uikit::CNvfComboBox m_OverStack;

 private:
  void EnableEdits(bool enable);
};

CMaintenancePage* MakeMachineCtrlDlg(const PageArguments& arguments);

}  // namespace carepanel
