#pragma once
// The printer selection window (template 102): the printers registered on
// this operator PC and the hub from which they are started, shut down,
// registered, inspected and maintained; a second launcher's request
// arrives here as WM_COPYDATA. Hidden, it only owns a printer's
// information window and ends when that closes.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "maintenance/devicepicker/picker_common.h"
#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_list_ctrl.h"
#include "maintenance/uikit/control_utils.h"
#include "maintenance/uikit/nvf_text.h"
#include "platform/module_loader.h"

class CDataInterface;
class CPickerWaitMessage;
namespace carepanel {
class CPrnInfoDlg;
}

namespace devicepicker {

class CStartUpDlg;
class CEndCheckDlg;
class CShutDownDlg;
class CCumulativeErrorDlg;
class CPassWordDlg;

inline constexpr zel::ui::UINT kSelectPrinterTemplate = 102;
inline constexpr int kMaxEntries = 10;

enum : int {
  kIdPrinterList = 1001,
  kIdStartCheck = 1006,
  kIdEndCheck = 1007,
  kIdPrinterInfo = 1008,
  kIdMaintenance = 1009,
  kIdCumulativeError = 1010,
  kIdRegisterPrinter = 1011,
  kIdLine = 1012,
  kIdServiceStartEnd = 1013,
  kIdListTitle = 1014,
  kIdHelp = 1026,
  kIdClose = 1027,
  kIdSaveLog = 1079,
  kIdSaveLogGuide = 1080,
};

// The nine buttons the state table drives, in its column order.
inline constexpr int kTableButtons[9] = {kIdStartCheck,      kIdEndCheck,        kIdPrinterInfo,
                                         kIdMaintenance,     kIdCumulativeError, kIdRegisterPrinter,
                                         kIdServiceStartEnd, kIdHelp,            kIdClose};
// The guide text beside each of the first seven.
inline constexpr int kTableGuides[7] = {1016, 1018, 1020, 1022, 1024, 1023, 1025};

// 0 hidden, 1 disabled, 2 enabled, 3 enabled with the power-on caption, 4
// enabled with the power-off caption, 5 disabled with the power-on caption.
extern const int kButtonStateTable[42][9];
// 1 for levels 2 and 92, 2 for 3 and 93, else 0.
int LevelClass(int level);
// The row of a selection: status 5 without one, else the entry state (5 for
// others), 6 when the printer is off line and the status is not 1 or 2.
int ButtonStateRow(int level_class, bool connected, int status);

enum EntryState : std::int32_t {
  kEntryIdle = 0,
  kEntryStarting = 1,
  kEntryEnding = 2,
  kEntryInformation = 3,
  kEntryMaintenance = 4,
  kEntryFree = 999,
};

struct PrinterEntry {
  std::int32_t printerId = 0;
  char16_t name[512] = {};
  std::int32_t onlineFlag = 0;
  std::int32_t state = kEntryFree;
  std::int32_t endKind = 1;
  carepanel::CPrnInfoDlg* infoWindow = nullptr;
  CStartUpDlg* startUpDialog = nullptr;
  CEndCheckDlg* endCheckDialog = nullptr;
  CShutDownDlg* shutDownDialog = nullptr;
  CCumulativeErrorDlg* cumulativeErrorDialog = nullptr;
  std::uintptr_t saveLogRunning = 0;
  std::int32_t forcedShutDown = 0;

  bool HoldsWindow() const {
    return infoWindow || startUpDialog || endCheckDialog || shutDownDialog || cumulativeErrorDialog;
  }
};

class CExListCtrl : public zel::uikit::CNvfListCtrl {
 public:
  zel::ui::BOOL OnChildNotify(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l,
                              zel::ui::LRESULT* result) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
};

class CSelectPrinterDlg : public zel::uikit::CNvfDialog {
 public:
  CSelectPrinterDlg(std::int32_t* user_level, CDataInterface* bridge);
  ~CSelectPrinterDlg() override;

  zel::ui::INT_PTR DoModal() override;
  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;
  void OnOK() override {}
  void OnCancel() override {}
  zel::ui::BOOL PreTranslateMessage(zel::ui::MSG* msg) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::BOOL OnNotify(zel::ui::WPARAM w, zel::ui::LPARAM l, zel::ui::LRESULT* result) override;

  void RefreshPrnList();
  void UpdateButtons();
  void DoCtrl(std::int32_t kind, std::int32_t printer, std::int32_t level, std::int32_t select_visible,
              std::int32_t info_visible, std::int32_t maintenance_visible);
  bool CanStartCheck(int index);
  void StartUp(int index, int start_kind);
  bool CanEndCheck(int index, int end_kind);
  void EndCheck(int index, int end_kind);
  void DoPrnInfo(int index, std::int32_t kind, std::int32_t printer, std::int32_t level, std::int32_t select_visible,
                 std::int32_t info_visible, std::int32_t maintenance_visible);
  void ShowPassWordDlg(zel::ui::HWND asker);
  void OpenShutDown(int index);
  void EndSaveLog(std::int32_t printer, int result);

  void OnBnClickedStartCheck();
  void OnBnClickedEndCheck();
  void OnBnClickedPrinterInfo(bool maintenance);
  void OnBnClickedServiceStartEnd();
  void OnBnClickedRegisterPrinter();
  void OnBnClickedCumulativeError();
  void OnBnClickedHelp();
  void OnBnClickedClose();
  void OnBnClickedSelprnSaveLogButton();

  int SelectedIndex() const;
  int EntryOf(std::int32_t printer) const;
  // The information windows' pre-translation hook (Part of CarePanel's window).
  int RelayToInformationWindows(zel::ui::MSG* msg);

  std::int32_t* m_pUserLevel;
  CDataInterface* m_pBridge;
  std::int32_t m_nRequestKind = 0;
  std::int32_t m_nCurrentPrinter = 0;
  std::int32_t m_nRequestedLevel = 1;
  std::int32_t m_nSelectVisible = 0;
  std::int32_t m_nInfoVisible = 2;
  std::int32_t m_nMaintenanceVisible = 2;
  std::int32_t m_nPrinterCount = 0;
  std::int32_t m_nRetryCount = 0;
  PrinterEntry m_Entries[kMaxEntries];
  zel::ui::CWnd* m_pFocusBeforeSaveLog = nullptr;
  std::u16string m_strSavedTitle;
  int m_nSelectedIndex = 0;
  CPassWordDlg* m_pPassWordDlg = nullptr;
  std::unique_ptr<CPickerWaitMessage> m_pSaveLogBusy;
  std::u16string m_strPowerOn;
  std::u16string m_strPowerOff;
  zel::ModuleHandle m_hCarePanel = nullptr;
  std::u16string m_strTemporaryFolder;

  zel::uikit::CNvfButton m_Buttons[14];
  CExListCtrl m_List;
  std::vector<std::unique_ptr<zel::uikit::CExNvfText>> m_Texts;

 private:
  class PickerResourceScope* scope_ = nullptr;
  std::vector<std::thread> workers_;
  zel::ui::HIMAGELIST row_images_ = nullptr;
  void StartResend(std::int32_t kind, std::int32_t printer, std::int32_t level, std::int32_t select_visible,
                   std::int32_t info_visible, std::int32_t maintenance_visible);
  void EnableButton(int id, bool enable);
  void OnTimer(zel::ui::UINT_PTR id);
  void EndChild(std::int32_t printer, bool shut_down);
};

}  // namespace devicepicker
