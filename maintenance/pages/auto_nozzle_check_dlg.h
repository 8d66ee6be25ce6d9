#pragma once
// The automatic nozzle check setting page (item 0313): the printer's
// automatic nozzle check off, on, or on with automatic head cleaning at the
// start-of-work check; written with Apply (maintenance ID 24).
#include <cstdint>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kAutoNozzleCheckTemplate = 111;

enum : int {
  kIdAidGroup = 1001,
  kIdAidOn = 1004,
  kIdAidOff = 1003,
  kIdAidCleaning = 2221,
  kIdAidApply = 1000,
  kIdAidHelp = 1002,
};

class CAutoNozzleCheckDlg : public CMaintenanceOrderPage {
 public:
  explicit CAutoNozzleCheckDlg(const PageArguments& arguments);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void Apply() override { OnClickedApplayButton(); }

  void OnBnClickedAutonozzle();
  void OnClickedApplayButton();
  void OnClickedHelpButton();
  // 0 when ON is not selected, else 2 with the cleaning box ticked, 1 without.
  std::uint8_t ChosenMode() const;

  std::uint8_t m_nAppliedMode = 0;
  std::int32_t m_bSettingsRead = 0;

 private:
  void ShowMode(std::uint8_t mode);
};

CMaintenancePage* MakeAutoNozzleCheckDlg(const PageArguments& arguments);

}  // namespace carepanel
