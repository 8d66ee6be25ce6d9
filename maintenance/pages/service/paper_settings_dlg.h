#pragma once
// Page 022 (and 074): the paper of the upper and lower roll (type, surface,
// width) and each roll's remaining length in the display unit, polled
// every 5 s; Apply sends both remaining lengths (order 17).
#include <cstdint>
#include <string>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kPaperSettingsTemplate = 107;
inline constexpr int kPaperSourceRecordSize = 52;

enum : int {
  kIdPaperUpperGroup = 1475,
  kIdPaperLowerGroup = 1464,
  kIdPaperApply = 1462,
  kIdPaperHelp = 1463,
};

// The controls of one roll.
struct PaperRollIds {
  int group, type_label, type, class_label, paper_class, width_label, width, width_unit, remain_label, remain, spin,
      remain_unit;
};
inline constexpr PaperRollIds kPaperRollIds[2] = {
    {1475, 1482, 1481, 1477, 1476, 1484, 1483, 1485, 1479, 1478, 1937, 1480},
    {1464, 1471, 1470, 1466, 1465, 1473, 1472, 1474, 1468, 1467, 1938, 1469}};

// Lengths in the display unit (0 metre, 1 feet); lengths of the printer in
// tenths of a millimetre.
std::u16string PaperWidthText(std::int32_t width, int unit);
std::int32_t RemainingInUnit(std::int32_t remaining, int unit);
std::int32_t RemainingToSend(std::int32_t value, int unit);
int RemainingMaximum(int unit);

class CPaperSettingsDlg : public CMaintenanceOrderPage {
 public:
  // service_item: made for item 074 (its own help topic).
  CPaperSettingsDlg(const PageArguments& arguments, bool service_item);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::BOOL OnNotify(zel::ui::WPARAM w, zel::ui::LPARAM l, zel::ui::LRESULT* result) override;
  void Apply() override { OnClickedApplayButton(); }

  void ShowPaperSource(bool initial);
  void UpdateChangedMark();
  void OnTimer();
  void OnClickedApplayButton();
  void OnClickedHelpButton();

  bool m_bServiceItem;
  int m_nUnit = 0;
  std::uint8_t m_Records[2][kPaperSourceRecordSize] = {};
  bool m_bRecordsRead = false;  // the records are the printer's, not the cleared ones
  std::int32_t m_nCurrentRemain[2] = {};
  std::int32_t m_nReadRemain[2] = {};  // tenths of a millimetre, as read
  std::int32_t m_nSeenCounter[2] = {-1, -1};
  int m_bInfoValid = 0;
  zel::uikit::CExIntEditSpinAdapt m_RemainEdit[2];
  zel::ui::CSpinButtonCtrl m_RemainSpin[2];

 private:
  // Reads the records; false (traced for method) when they cannot be read.
  bool ReadRecords(const char* method);
  void ClearRecords();
  void SetRanges();
  void UnlockWindow();
  bool m_bTimer = false;
};

CMaintenancePage* MakePaperSettingsDlg(const PageArguments& arguments);

}  // namespace carepanel
