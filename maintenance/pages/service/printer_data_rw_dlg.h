#pragma once
// Page 041: saves the printer's data into a backup file (.pbd, the print
// server's ZIP archive) on this PC and restores the printer from one.
#include <cstdint>
#include <string>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kPrinterDataRWTemplate = 121;
enum : int {
  kIdDataSaveGroup = 2036,
  kIdDataSave = 2040,
  kIdDataSaveStatus = 2038,
  kIdDataSaveProgress = 2042,
  kIdDataRestoreGroup = 2037,
  kIdDataRestore = 2041,
  kIdDataRestoreStatus = 2039,
  kIdDataRestoreProgress = 2043,
  kIdDataHelp = 1656,
};
inline constexpr std::int32_t kPrinterDataSave = 1052;
inline constexpr std::int32_t kPrinterDataRestore = 1053;
inline constexpr std::int32_t kOtherSystemVersion = -5515;

// "PrinterBackup%4d%02d%02d.pbd" of the local date of the time.
std::u16string DefaultBackupName(std::int64_t time);

class CPrinterDataRWDlg : public CMaintenanceOrderPage {
 public:
  explicit CPrinterDataRWDlg(const PageArguments& a);
  ~CPrinterDataRWDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void OnBnClickedBtnPrinterDataSave();
  void OnBnClickedBtnPrinterDataRestore();
  void OnClickedHelpButton();
  void OnTimer();
  zel::ui::LRESULT OnMaintenanceReply(std::int32_t id);

  std::u16string m_strSaveStatus;
  std::u16string m_strRestoreStatus;
  int m_nProgress = 0;
  bool m_bRestoring = false;
  bool m_bTimer = false;
  std::u16string m_strSavePath;

 private:
  void Finish(bool restore);
  void UpdateStatus();
  // The received archive moved to the chosen path; false when it is not
  // in the receive folder or cannot be moved.
  bool MoveReceivedArchive(const std::u16string& from);
};

CMaintenancePage* MakePrinterDataRWDlg(const PageArguments& a);

}  // namespace carepanel
