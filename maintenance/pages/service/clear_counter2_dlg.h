#pragma once
// Page 0453: the counters of the carriage, the feed rollers, the cutter,
// the back-print unit and the two rolls (roll usage in metres or feet).
#include "maintenance/pages/service/clear_counter_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kClearCounter2Template = 129;
enum : int {
  kIdCounter2Group = 1087,
  kIdCounter2CarriageGroup = 1083,
  kIdCounter2Help = 1091,
  kIdCounter2Apply = 1977,
};
// The rows in order (Carriage .. lower roll) and their controls.
enum CounterRow2 : int { kRowCarriage, kRowCarriageMotor, kRowCarriageSensor, kRowHead, kRowPFAR, kRowATR,
                         kRowLEJR, kRowCEXC, kRowBPUEXP, kRowUARU, kRowLARU, kCounter2Rows };

class CClearCounter2Dlg : public CClearCounterPage {
 public:
  explicit CClearCounter2Dlg(const PageArguments& a);
  void OnBnClickedClearCounter2CarriageButton() { ClearRow(kRowCarriage); }
  void OnBnClickedClearCounter2CarriageMotorButton() { ClearRow(kRowCarriageMotor); }
  void OnBnClickedClearCounter2CarriageSensorButton() { ClearRow(kRowCarriageSensor); }
  void OnBnClickedClearCounter2HeadButton() { ClearRow(kRowHead); }
  void OnBnClickedClearCounter2PfarButton() { ClearRow(kRowPFAR); }
  void OnBnClickedClearCounter2AtrButton() { ClearRow(kRowATR); }
  void OnBnClickedClearCounter2LejrButton() { ClearRow(kRowLEJR); }
  void OnBnClickedClearCounter2CexcButton() { ClearRow(kRowCEXC); }
  void OnBnClickedClearCounter2BpuexpButton() { ClearRow(kRowBPUEXP); }
  void OnBnClickedClearCounter2UaruButton() { ClearRow(kRowUARU); }
  void OnBnClickedClearCounter2LaruButton() { ClearRow(kRowLARU); }
  void OnBnClickedApplayButton() { ApplyCounters(); }
  const Row& RowAt(int row) const { return m_Rows[static_cast<std::size_t>(row)]; }

 protected:
  void BeforeFirstRead() override;
};

CMaintenancePage* MakeClearCounter2Dlg(const PageArguments& a);

}  // namespace carepanel
