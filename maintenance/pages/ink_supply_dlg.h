#pragma once
// The operation check page (item 0432): one check of the ink system's
// hardware at a time: the capping unit position sensor, the decompression
// pump or the capping unit motor for some seconds, or the automatic nozzle
// check unit; each is one output check order with its 512-byte record.
// After an accepted check the window restarts the printer on leaving.
#include <cstdint>
#include <string>

#include "maintenance/pages/page_base.h"
#include "maintenance/uikit/numeric_edit.h"
#include "platform/ui/classlib/value_control_classes.h"

namespace carepanel {

inline constexpr zel::ui::UINT kInkSupplyTemplate = 125;

enum : int {
  kIdSupplySensorGroup = 1884,
  kIdSupplyCappingRadio = 1908,
  kIdSupplyCappingResult = 1035,
  kIdSupplyMotorGroup = 1869,
  kIdSupplyPumpRadio = 1910,
  kIdSupplyPumpEdit = 1912,
  kIdSupplyPumpSpin = 1914,
  kIdSupplyCapMotorRadio = 1916,
  kIdSupplyCapMotorEdit = 1918,
  kIdSupplyCapMotorSpin = 1921,
  kIdSupplyAidGroup = 1870,
  kIdSupplyAidRadio = 1924,
  kIdSupplyAidResult = 1883,
  kIdSupplyExecute = 1187,
  kIdSupplyHelp = 1262,
};

// The output check record (tag 7152) and the fields this page uses.
inline constexpr int kOutputCheckRecordSize = 512;
inline constexpr int kCappingCheckAt = 352, kCappingResultAt = 360;
inline constexpr int kCapMotorAt = 368, kCapMotorSecondsAt = 372;
inline constexpr int kPumpAt = 384, kPumpSecondsAt = 388;
inline constexpr int kAidCheckAt = 400, kAidResultAt = 408;

class CInkSupplyDlg : public CMaintenanceOrderPage {
 public:
  explicit CInkSupplyDlg(const PageArguments& arguments);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void OnBnClickedExecute();
  void OnBnClickedHelpButton();
  zel::ui::LRESULT OnCallBackEvent();
  void EnableControls(bool enable);
  // The radio that is set, 0 to 3; -1 with none.
  int SelectedCheck() const;
  // The record of a check; false for an index without one.
  bool BuildRecord(int index, std::uint8_t (&record)[kOutputCheckRecordSize]);

  std::u16string m_strSensorResult = u"-";
  std::u16string m_strAidResult = u"-";
  std::int32_t m_nSelectedCheck = -1;
  zel::ui::COLORREF m_NeutralColor = zel::ui::RGB(192, 192, 192);
  zel::ui::COLORREF m_DisorderColor = zel::ui::RGB(255, 128, 128);
  zel::ui::COLORREF m_NormalColor = zel::ui::RGB(128, 128, 255);
  std::u16string m_strNormal;
  std::u16string m_strDisorder;
  std::uint8_t m_Reply[kOutputCheckRecordSize] = {};

  zel::uikit::CIntEditSpinAdapt m_PumpEdit;
  zel::uikit::CIntEditSpinAdapt m_CapMotorEdit;
  zel::ui::CSpinButtonCtrl m_PumpSpin;
  zel::ui::CSpinButtonCtrl m_CapMotorSpin;

 private:
  void ShowResult(int id, std::u16string& text, bool normal);
};

CMaintenancePage* MakeInkSupplyDlg(const PageArguments& arguments);

}  // namespace carepanel
