#pragma once
// CarePanel's maintenance window for one printer: the item tree of the
// user level on the left, one maintenance page at a time over the panel
// on the right, and the services its pages use.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "maintenance/carepanel/maintenance_page.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/core/delayed_message.h"
#include "maintenance/uikit/control_utils.h"
#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_tree_ctrl.h"
#include "platform/named_objects.h"
#include "platform/ui/controls/common_controls.h"

namespace carepanel {

inline constexpr zel::ui::UINT kMaintenanceTemplate = 102;
inline constexpr int kBackButtonId = 1318;
inline constexpr int kTreeId = 1319;
inline constexpr int kPanelId = 1320;
inline constexpr int kItemNameCount = 54;
inline constexpr int kPageSlotCount = 38;
inline constexpr zel::ui::UINT UM_END_MAINTENANCE = 0x8002;
inline constexpr zel::ui::UINT UM_RESUME_SELECTION = 0x0401;
inline constexpr char kColorCalibrationRight[] = "CarePanelColorCalibrationRight";
// The guide picture in the image folder; the window writes its recoloured
// copy into the temporary folder as "<printer ID>_" + this name.
inline constexpr char kGuideBitmap[] = "GuideDown.bmp";

// One row of the page table: the codes that open a page class.
struct PageRow {
  const char* code;
  int slot;
  zel::ui::UINT template_id;
  int flag;
};
// The row of a page code; null for a code that is no page.
const PageRow* FindPageRow(const std::string& code);
// Gives a page slot its class; the page libraries fill the slots.
void SetPageFactory(int slot, PageFactory factory);

// Depth first from start (null: the root): the first item with the text.
void FindTreeItemByText(zel::ui::HWND tree, const std::u16string& text, zel::ui::HTREEITEM start,
                        zel::ui::HTREEITEM* out);
// Follows the first child to an item without children; null for null.
void GetFirstLeafItem(zel::ui::HTREEITEM item, zel::ui::HWND tree, zel::ui::HTREEITEM* out);

// What the window needs of its owner (the printer information window):
// its real-time relay flag and its close operation.
class CMaintenanceOwner {
 public:
  virtual void SetRealTimeRelay(bool on) = 0;
  virtual void CloseOwner() = 0;

 protected:
  ~CMaintenanceOwner() = default;
};

class CMaintenanceDlg : public zel::uikit::CNvfDialog, public CWaitMessageWindow {
 public:
  CMaintenanceDlg(int* user_level, CDataInterface* bridge, zel::ui::CWnd* owner, int function_code,
                  std::int32_t printer, int level_value, int close_kind, int hidden_mode, int no_auto_maintenance);
  ~CMaintenanceDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;  // the toolkit's naming hook
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override;
  zel::ui::BOOL PreTranslateMessage(zel::ui::MSG* msg) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  virtual zel::ui::BOOL RelayPreTranslateMessage(zel::ui::MSG* msg);

  // CWaitMessageWindow
  std::int32_t WaitPrinterID() const override { return m_nPrinterID; }
  void RaiseTopmost() override;

  // For the owner.
  void ApplySharedSelection();
  // The owner's relays of the real-time notices and printer events.
  void ReceiveRealTimeData(std::int32_t tag);
  void ReceivePrinterEvent(std::int32_t code, std::int32_t argument);
  // For the pages.
  void ScheduleRefresh(int delay_ms, bool enable);
  int PushStatusMessage(const char16_t* key);
  void PopStatusMessage(int number);
  void CheckFixedFunction();
  // The clear access code (apply_pass_word_dlg.cpp): true when accepted.
  bool AskAccessCode();
  std::u16string GetItemName(const std::string& code);
  void SaveSharedSelection();
  void SetRealTimeSensor(std::uint8_t on);
  void SetRealTimeTemperature(std::uint8_t on);
  int BeginNotifyPrinterSensorInfo();
  int BeginNotifyHeaterTemperature();
  int EndRealTimeNotices();
  bool CheckFatalError();
  int OnRebootReply();
  void OnBnClickedBack();
  bool ConfirmStatusMessages();
  void ShowDeferredError();
  void RequestClose();
  // Fills the paper-source combo box from the printer's rolls; cache holds
  // the 104-byte record last read. True when the list was rebuilt or
  // emptied; false (list and cache kept) when nothing changed or the
  // record cannot be read.
  bool UpdatePaperSourceCombo(zel::ui::CWnd* combo, std::uint8_t* cache, bool include_upper_roll);

  // The code of an item text: up to the first full stop.
  static std::string CodeOfText(const std::u16string& text);
  const std::u16string& CurrentItemText() const { return m_strCurrentItem; }
  CMaintenancePage* Page(int slot) const { return m_pPages[slot]; }

  zel::ui::CWnd* m_pOwner;
  int m_nUserLevel;
  CDataInterface* m_pBridge;
  CMediaInfo* m_pMediaInfo = nullptr;
  int m_nFunctionCode;
  std::int32_t m_nPrinterID;
  int m_nLevelValue;
  int m_nCloseKind;
  int m_nHiddenMode;
  int m_nNoAutoMaintenance;
  std::uint8_t m_bConnectionCheck = 0;
  SOrderContext m_OrderContext{};
  std::uint8_t m_bSensorNotices = 0;
  std::uint8_t m_bTemperatureNotices = 0;
  std::uint8_t m_bSettingsChanged = 0;
  std::uint8_t m_bStay = 0;                // switch blocked
  std::uint8_t m_bDeferredNavigation = 0;  // switch deferred ("abort pending")
  std::uint8_t m_bRestartPending = 0;      // fatal error pending
  std::uint8_t m_bStatusMessagesPending = 0;
  std::uint8_t m_bDoorMessagePending = 0;
  std::uint8_t m_bHeadMessagePending = 0;
  int m_nMessageCounter = 0;
  std::map<int, std::u16string> m_StatusMessages;
  CWaitMessage* m_pBusyMessage = nullptr;
  std::uint8_t m_bDeferredErrorPending = 0;
  std::u16string m_strDeferredError;
  int m_nHeaterSetting = 0;
  int m_bClosingRequested = 0;
  zel::uikit::CNvfTreeCtrl m_Tree;
  std::u16string m_strCurrentItem;
  zel::ui::HTREEITEM m_hCurrentItem = nullptr;
  std::uint8_t m_bTreeFixed = 0;
  zel::uikit::CNvfButton m_BackButton;
  zel::uikit::CExNvfText m_ItemNames[kItemNameCount];
  CMaintenancePage* m_pPages[kPageSlotCount] = {};
  int m_nCurrentSlot = -1;
  zel::ui::CWnd* m_pFocusControl = nullptr;  // takes the focus when the raise timer fires
  std::uint8_t m_bOwnLock = 0;          // reboot running
  std::uint8_t m_bBackReenablePending = 1;
  std::uint8_t m_bTreeReenablePending = 1;
  std::u16string m_strGuideBitmap;
  std::uint8_t m_bRefreshAllowed = 1;   // follow shared selection
  std::uint8_t m_bPollTimerRunning = 0;
  std::unique_ptr<zel::NamedSemaphore> m_ColorCalibrationRight;
  int m_bColorCalibrationRightHeld = 0;
  int m_nCalibrationChartRunning[2] = {};

 private:
  void BuildTree();
  void WriteGuideBitmap();
  void OnSelectionChanged(zel::ui::HTREEITEM item);
  bool ConfirmUnsavedSettings();
  void ShowPage(const PageRow& row, const zel::ui::RECT& panel);
  void CloseCurrentPage();
  void UpdateCaption(const std::u16string& text, const std::string& code, bool with_code);
  void SelectItem(zel::ui::HTREEITEM item);
  int MessageBox(const char16_t* key, zel::ui::UINT type);
  std::string SharedSelectionKey() const;
  int Order(std::uint32_t id);
  int Notices(std::uint32_t begin_id, const char* trace, std::uint8_t* flag, bool sensor);
  CMaintenanceOwner* Owner() const;
};

}  // namespace carepanel
