#pragma once
// Page 0433: the sorter option's three sensors and three motors, one check
// per Execute, and the heater switched on or off; while the heater is
// watched its state is polled every 3 s and its temperature comes with the
// printer's notices. Leaving the window reboots the printer.
#include <cstdint>
#include <string>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kOptionChkTemplate = 126;
inline constexpr int kOptionChecks = 8;
inline constexpr int kOptionRadios[kOptionChecks] = {1930, 1925, 1927, 1931, 1929, 1934, 2249, 2250};

enum : int {
  kIdOptionSensorGroup = 1884,
  kIdOptionMotorGroup = 1869,
  kIdOptionHeaterGroup = 2248,
  kIdOptionDispatchHome = 1859,
  kIdOptionReleaseHome = 1860,
  kIdOptionPaperOut = 1861,
  kIdOptionBinMotorEdit = 1932,
  kIdOptionBinMotorSpin = 1933,
  kIdOptionReleaseMotorLabel = 1868,
  kIdOptionConveyorEdit = 1935,
  kIdOptionConveyorSpin = 1936,
  kIdOptionHeaterState = 2251,
  kIdOptionTemperatureLabel = 2307,
  kIdOptionTemperature = 2308,
  kIdOptionExecute = 2309,
  kIdOptionHelp = 1411,
};
inline constexpr int kOptionHeaterOn = 6, kOptionHeaterOff = 7;

class COptionChkDlg : public CMaintenanceOrderPage {
 public:
  explicit COptionChkDlg(const PageArguments& arguments);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void ReceiveRealTimeData(std::int32_t tag) override;
  void ReceivePrinterEvent(std::int32_t code, std::int32_t argument) override;

  void TakeNotice();
  void SwitchHeaterMonitor(std::uint8_t flag);
  void EnableControls(bool enable, bool reachable);
  void CheckSelectedRadio();
  void OnBnClickedExecute();
  zel::ui::LRESULT OnMaintenanceReply();
  void OnTimer();
  void OnBnClickedHelpButton();
  // The output-check record of a sensor or motor check (index 0 to 5).
  bool BuildRecord(int index, std::uint8_t* record);

  zel::ui::UINT_PTR m_nHeaterTimer = 0;
  bool m_bOptionUnit = false;
  std::u16string m_strResult[3] = {u"-", u"-", u"-"};
  int m_nSelected = 0;
  zel::ui::COLORREF m_NeutralColor = 0xC0C0C0, m_AlarmColor = 0x8080FF, m_GoodColor = 0xFF8080;
  std::u16string m_strNormal, m_strDisorder, m_strNonExistPaper, m_strExistPaper;
  std::uint8_t m_Reply[512] = {};
  zel::uikit::CIntEditSpinAdapt m_BinMotorEdit, m_ConveyorEdit;
  zel::ui::CSpinButtonCtrl m_BinMotorSpin, m_ConveyorSpin;

 private:
  void SetField(int id, const std::u16string& text, zel::ui::COLORREF back);
};

CMaintenancePage* MakeOptionChkDlg(const PageArguments& arguments);

}  // namespace carepanel
