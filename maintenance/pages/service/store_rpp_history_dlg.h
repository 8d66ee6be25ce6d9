#pragma once
// Page 0451: the dates on which the cutter unit and the decompression pump
// were last replaced, read from the printer, edited as text in the user's
// date format and sent back one at a time.
#include <cstdint>
#include <optional>
#include <string>

#include "maintenance/core/delayed_message.h"
#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kStoreRppHistoryTemplate = 128;
enum : int {
  kIdRppGroup = 1752,
  kIdRppCutterLabel = 1751,
  kIdRppCutterEdit = 1750,
  kIdRppCutterApply = 1749,
  kIdRppPumpLabel = 1765,
  kIdRppPumpEdit = 1764,
  kIdRppPumpApply = 1763,
  kIdRppHelp = 1753,
};
inline constexpr std::uint32_t kPartCutter = 1;
inline constexpr std::uint32_t kPartPump = 6;

class CStoreRppHistoryDlg : public CMaintenanceOrderPage {
 public:
  enum class Outcome { Sent, Invalid, Failed };

  explicit CStoreRppHistoryDlg(const PageArguments& a);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void Apply() override { ApplyAll(); }

  int ShowValueCutter();
  void ShowValueVP();
  Outcome SetStorerpphistoryCutter() { return SendDate(0); }
  Outcome SetStorerpphistoryVp() { return SendDate(1); }
  void OnEnChangeStorerpphistoryCutterEdit() { OnTextChange(0); }
  void OnEnChangeStorerpphistoryVpEdit() { OnTextChange(1); }
  void OnBnClickedStorerpphistoryCutterButton() { OnApplyButton(0); }
  void OnBnClickedStorerpphistoryVpButton() { OnApplyButton(1); }
  void OnBnClickedHelpButton();
  void ApplyAll();
  void ApplyLevelRights();
  void BeginBusy();
  void EndBusy();

  std::uint8_t m_Record[16] = {};
  std::u16string m_strShown[2];
  int m_nDateFormat = 0;
  bool m_bInitialised = false;
  bool m_bChanged[2] = {};
  bool m_bUsable = false;
  int m_nLastCutterRead = 0;
  bool m_bShowSuccess = true;

 private:
  // Reads and shows date 0 (cutter) or 1 (pump); the read's code.
  int ReadDate(int which);
  Outcome SendDate(int which);
  void OnTextChange(int which);
  void OnApplyButton(int which);
  void Closing();
  std::optional<CWaitMessage> m_Busy;
  int m_nBusyCount = 0;
};

CMaintenancePage* MakeStoreRppHistoryDlg(const PageArguments& a);

}  // namespace carepanel
