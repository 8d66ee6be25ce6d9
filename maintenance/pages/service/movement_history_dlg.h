#pragma once
// Page 044: the printer's working record as the print server keeps it (the
// cumulative errors and three counters), fetched into a local copy, with
// clears of the error history and two counters and a save as a text file.
#include <cstdint>
#include <string>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kMovementHistoryTemplate = 127;
enum : int {
  kIdHistoryErrorGroup = 1228,
  kIdHistoryList = 1229,
  kIdHistoryColumn0 = 2029,
  kIdHistoryColumn1 = 2019,
  kIdHistoryColumn2 = 2020,
  kIdHistoryColumn3 = 2021,
  kIdHistoryColumn4 = 2028,
  kIdHistoryClear1 = 1225,
  kIdHistoryGroup = 1234,
  kIdHistoryTotalLabel = 1242,
  kIdHistoryTotal = 1241,
  kIdHistoryTotalUnit = 1243,
  kIdHistoryCheckGuide = 2056,
  kIdHistoryCheck = 2057,
  kIdHistoryLine1 = 1235,
  kIdHistoryClear2 = 1226,
  kIdHistoryPrintLabel = 1238,
  kIdHistoryPrint = 1237,
  kIdHistoryPrintUnit = 1239,
  kIdHistoryLine2 = 1236,
  kIdHistoryClear3 = 1227,
  kIdHistoryCleaningLabel = 1231,
  kIdHistoryCleaning = 1230,
  kIdHistoryCleaningUnit = 1232,
  kIdHistorySave = 1240,
  kIdHistoryHelp = 1233,
};

// "A" to "J": "A" plus the sum of the decimal digits of the count, modulo 10.
std::u16string TotalCountCheckLetter(std::int32_t total_print_count);
// The page's local copy of the working record of the printer.
std::u16string WorkingRecordCopyPath(std::int32_t printer);

class CMovementHistoryDlg : public CMaintenanceOrderPage {
 public:
  explicit CMovementHistoryDlg(const PageArguments& a);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void ShowValue(bool after_clear);
  void ShowTotalCountCheck(std::int32_t total_print_count);
  void OnBnClickedHistoryClearButton1() { Clear(0); }
  void OnBnClickedHistoryClearButton2() { Clear(1); }
  void OnBnClickedHistoryClearButton3() { Clear(2); }
  void OnBnClickedHistorySaveButton();
  void OnClickedHelpButton();

  int m_nDateFormat = 0;
  std::u16string m_strCopyPath;
  bool m_bLoaded = false;

 private:
  void Clear(std::int32_t kind);
  void EnableClearAndSave(bool enable);
  // Writes the save file; false when it cannot be written whole.
  bool WriteHistoryFile(const std::u16string& path, bool table_usable);
};

CMaintenancePage* MakeMovementHistoryDlg(const PageArguments& a);

}  // namespace carepanel
