#pragma once
// The sensor and motor check page (item 0431): one sensor of the paper
// path tested or one of its motors run at a time (22 items), each as one
// output check order with its 512-byte record; sensor answers shown in
// colour. The suction fan and the area suction width are toggles; a fan
// left on is switched off when the engineer leaves the page.
#include <array>
#include <cstdint>
#include <string>

#include "maintenance/pages/page_base.h"
#include "maintenance/uikit/numeric_edit.h"
#include "platform/ui/classlib/value_control_classes.h"

namespace carepanel {

inline constexpr zel::ui::UINT kPfChkTemplate = 124;
inline constexpr int kPfChkItems = 22;
inline constexpr int kPfChkSensors = 11;
inline constexpr int kPfChkTimedMotors = 7;

enum : int {
  kIdPfSensorGroup = 1884,
  kIdPfMotorGroup = 1869,
  kIdPfExecute = 1187,
  kIdPfHelp = 1502,
  kIdPfFanState = 1882,
  kIdPfAreaWidth = 1883,
  kIdPfReleaseText = 1885,
  kIdPfDecurlText = 1886,
};
// The radio of each item, in item order.
inline constexpr int kPfRadios[kPfChkItems] = {1871, 1872, 1873, 1874, 1875, 1876, 1877, 1878, 1879, 1880, 1881,
                                               1887, 1888, 1889, 1890, 1891, 1893, 1894, 1895, 1896, 1897, 1898};
// The result text of each sensor item.
inline constexpr int kPfSensorResults[kPfChkSensors] = {1037, 1461, 1144, 1457, 1689, 1688,
                                                        1899, 1005, 1900, 1901, 1902};
// The timed motors: item, edit, spin and the run time's range in seconds.
struct PfTimedMotor {
  int item, edit, spin, minimum, maximum;
};
inline constexpr PfTimedMotor kPfTimedMotors[kPfChkTimedMotors] = {
    {11, 1903, 1904, 10, 100}, {12, 1905, 1906, 10, 100}, {13, 1907, 1909, 10, 100}, {14, 1911, 1913, 10, 100},
    {15, 1915, 1917, 10, 100}, {16, 1920, 1923, 10, 50},  {19, 1926, 1928, 10, 180}};
inline constexpr int kPfFrontRollItem = 11;
inline constexpr int kPfFanItem = 17;
inline constexpr int kPfAreaItem = 18;

class CPfChkDlg : public CMaintenanceOrderPage {
 public:
  explicit CPfChkDlg(const PageArguments& arguments);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void Leave() override { StopAdsorbFan(); }

  void OnBnClickedExecute();
  void OnBnClickedHelpButton();
  zel::ui::LRESULT OnCheckComplete();
  void EnableItems(bool enable);
  void StopAdsorbFan();
  // The item whose radio is set; -1 with none.
  int SelectedItem() const;
  // False when the printer's status says it has no front roll unit.
  bool FrontRollAvailable();

  std::array<std::u16string, kPfChkSensors> m_strSensorResults;
  std::u16string m_strFanState;
  std::u16string m_strAreaWidth;
  std::int32_t m_nSelectedItem = 0;
  zel::ui::COLORREF m_Grey = zel::ui::RGB(192, 192, 192);
  zel::ui::COLORREF m_Red = zel::ui::RGB(255, 128, 128);
  zel::ui::COLORREF m_Blue = zel::ui::RGB(128, 128, 255);
  std::int32_t m_bAreaWide = 0;
  std::int32_t m_bFanNextOff = 1;  // 1: the next press switches the fan on
  std::u16string m_strOn, m_strOff, m_strLight, m_strNoLight, m_strNormal, m_strDisorder;
  std::uint8_t m_Reply[512] = {};

  std::array<zel::uikit::CIntEditSpinAdapt, kPfChkTimedMotors> m_Edits;
  std::array<zel::ui::CSpinButtonCtrl, kPfChkTimedMotors> m_RunSpins;
};

CMaintenancePage* MakePfChkDlg(const PageArguments& arguments);

}  // namespace carepanel
