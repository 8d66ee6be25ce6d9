#pragma once
// Page 0481: starts the printer's paper-feed and centre-axis motor
// measurements and reports whether each ended without error.
#include <cstdint>
#include <string>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kPfmMotorTemplate = 133;
enum : int {
  kIdPfMotorGroup = 1556,
  kIdPfMotorButton = 1555,
  kIdPfMotorStatus = 1559,
  kIdPfMotorProgress = 1558,
  kIdCenterMotorGroup = 1048,
  kIdCenterMotorButton = 1047,
  kIdCenterMotorStatus = 1050,
  kIdCenterMotorProgress = 1049,
  kIdPfmMotorHelp = 1557,
};

class CPfmMotorDlg : public CMaintenanceOrderPage {
 public:
  explicit CPfmMotorDlg(const PageArguments& a);
  ~CPfmMotorDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void OnBnClickedPfmmotorButton() { StartMeasurement(0); }
  void OnBnClickedCentermotorButton() { StartMeasurement(1); }
  void OnBnClickedHelpButton();
  void OnTimer();
  zel::ui::LRESULT OnMaintenanceReply();

  // The two measurements' status texts, the progress count and the
  // running measurement (0 paper feed, 1 centre axis).
  std::u16string m_strStatus[2];
  int m_nProgress = 0;
  int m_nRunning = 0;
  bool m_bTimer = false;

 private:
  void StartMeasurement(int which);
  void UpdateStatus();
};

CMaintenancePage* MakePfmMotorDlg(const PageArguments& a);

}  // namespace carepanel
