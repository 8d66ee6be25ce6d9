#pragma once
// The per-printer windows of the selection window: start-up (105),
// shut-down (106), end check (107), cumulative errors (108), and the
// modal printer registration (104). Each clears the selection window's
// slot that holds it when it ends.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "maintenance/core/received_files.h"
#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_list_ctrl.h"
#include "maintenance/uikit/nvf_picture.h"
#include "maintenance/uikit/control_utils.h"
#include "maintenance/uikit/nvf_text.h"
#include "maintenance/devicepicker/picker_common.h"

class CDataInterface;

namespace devicepicker {

// What the per-printer dialogs share.

// A control of a template and its skin key.
struct SkinKey {
  int id;
  const char16_t* key;
};
// Gives each control its skin key as its text (the skin then puts its text).
template <std::size_t N>
void SetSkinKeys(zel::ui::CWnd* dlg, const SkinKey (&keys)[N]) {
  for (const SkinKey& k : keys)
    if (zel::ui::CWnd* c = dlg->GetDlgItem(k.id)) c->SetWindowText(k.key);
}
// The controls as skinned texts, but for the one of `except`.
template <std::size_t N>
void SubclassTexts(zel::ui::CWnd* dlg, const SkinKey (&keys)[N],
                   std::vector<std::unique_ptr<zel::uikit::CExNvfText>>* out, int except = 0) {
  for (const SkinKey& k : keys) {
    if (k.id == except) continue;
    auto t = std::make_unique<zel::uikit::CExNvfText>();
    if (t->SubclassDlgItem(k.id, dlg)) out->push_back(std::move(t));
  }
}
// The folder of the guidance pictures (module ID 14); false, traced for the
// source, when it has none.
bool GuidanceImageFolder(const char* source, std::u16string* out);
// A progress bar of the range 0 to 1000 at 0.
void ResetProgress(zel::ui::CWnd* dlg, int id);
// Puts a window at the top of the Z order above all others (on) or back
// among the others.
void SetTopMost(zel::ui::CWnd* wnd, bool on);
// Whether a message is the system close command, which these dialogs ignore.
inline bool IsSystemClose(zel::ui::UINT msg, zel::ui::WPARAM w) {
  return msg == zel::ui::WM_SYSCOMMAND && (w & 0xFFF0) == zel::ui::SC_CLOSE;
}
// Makes a modeless dialog of the template, owned by owner, in the slot
// while it lives, and shows it; false (the slot and dialog cleared) when
// it cannot be made.
template <class Dlg>
bool ShowModeless(Dlg* dlg, Dlg** slot, zel::ui::UINT templ, zel::ui::CWnd* owner) {
  if (!dlg) return false;
  if (slot) *slot = dlg;
  PickerResourceScope scope;
  if (!dlg->Create(templ, owner)) {
    if (slot) *slot = nullptr;
    delete dlg;
    return false;
  }
  dlg->ShowWindow(zel::ui::SW_SHOW);
  return true;
}

class CStartUpDlg;
class CEndCheckDlg;
class CShutDownDlg;
class CCumulativeErrorDlg;

// The control PC to wake: its IPv4 address as the record holds it, its MAC
// address, two bytes 0.
struct CtrlPcTarget {
  std::uint32_t address = 0;
  std::uint8_t mac[6] = {};
  std::uint8_t reserved[2] = {};
};
static_assert(sizeof(CtrlPcTarget) == 12);

// Modeless, owned by the selection window; false when not made.
bool OpenStartUpDialog(zel::ui::CWnd* parent, CStartUpDlg** slot, const CtrlPcTarget& target, int start_kind,
                       CDataInterface* bridge, std::int32_t printer);
bool OpenEndCheckDialog(zel::ui::CWnd* parent, CEndCheckDlg** slot, int end_kind, CDataInterface* bridge,
                        std::int32_t printer);
bool OpenShutDownDialog(zel::ui::CWnd* parent, CShutDownDlg** slot, int end_kind, CDataInterface* bridge,
                        std::int32_t printer);
bool OpenCumulativeErrorDialog(zel::ui::CWnd* parent, CCumulativeErrorDlg** slot, std::int32_t* user_level,
                               CDataInterface* bridge, std::int32_t printer);
// The modal result, -1 when the dialog cannot be made.
int RunRegistPrinterDialog(std::int32_t* user_level, CDataInterface* bridge);

// Shared by the start-up thread and its two watches.
struct StartUpContext {
  CDataInterface* bridge = nullptr;
  const CtrlPcTarget* target = nullptr;
  zel::ui::HWND dialog = nullptr;
  std::int32_t printer = 0;
  std::int32_t kind = 1;
  std::int32_t power_control = 0;
  std::atomic<int> stop{0};
  std::atomic<int> result{0};
  std::atomic<std::uint8_t> fatal{0};
  std::atomic<std::uint32_t> fatal_code{0};  // the four code bytes in order, first in the low byte
  std::atomic<int>* status_index = nullptr;
};

// The status key of a start-up result (-5008 11, -5007 6, a service start
// 8, a network code 10, -9012..-9009, -9006, -9005 9, -9008, -9007, -5009
// 12, else 5).
int StartUpStatusOfError(int code, int kind);
const char16_t* StartUpStatusKey(int index);
const char16_t* ShutDownStatusKey(int index);
// The start-up thread's work (doBeginThread_StartUp); its result.
int RunStartUp(StartUpContext* context);

class CStartUpDlg : public zel::uikit::CNvfDialog {
 public:
  CStartUpDlg(zel::ui::CWnd* parent, CStartUpDlg** slot, const CtrlPcTarget& target, int kind,
              CDataInterface* bridge, std::int32_t printer);
  ~CStartUpDlg() override;
  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override;
  zel::ui::BOOL PreTranslateMessage(zel::ui::MSG* msg) override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void OnBnClickedOk();
  void OnBnClickedCancel();
  void ShowStatus(int index);
  void Finish(bool modal_result_ok);

  zel::ui::CWnd* m_pParent;
  CStartUpDlg** m_ppSlot;
  int m_nKind;
  CDataInterface* m_pBridge;
  std::int32_t m_nPrinterID;
  std::u16string m_strImageFolder;
  int m_nPosition = 0;
  int m_nLimit = 0;
  std::atomic<int> m_nStatusIndex{0};
  int m_bErrorAcknowledge = 0;
  CtrlPcTarget m_Target;
  StartUpContext m_Context;
  std::thread m_Worker;
  zel::uikit::CNvfPicture m_Picture;
  zel::uikit::CNvfButton m_Ok;
  zel::uikit::CNvfButton m_Cancel;
  std::vector<std::unique_ptr<zel::uikit::CExNvfText>> m_Texts;
};

struct ShutDownContext {
  CDataInterface* bridge = nullptr;
  zel::ui::HWND dialog = nullptr;
  std::int32_t printer = 0;
  std::int32_t kind = 1;
  std::int32_t power_control = 0;
};
int RunShutDown(const ShutDownContext& context);

// The day number of a saved time (seconds): (now - time) / 86400 + 1, 1
// for a time in the future.
std::int64_t DayNumber(std::int64_t now, std::int64_t time);
// Whether a reminder of the block length is due on day m, with the day
// last stored (0 when none); stores m when due.
bool ReminderDue(std::int64_t m, std::int64_t stored, int block);

class CShutDownDlg : public zel::uikit::CNvfDialog {
 public:
  CShutDownDlg(zel::ui::CWnd* parent, CShutDownDlg** slot, int kind, CDataInterface* bridge, std::int32_t printer);
  ~CShutDownDlg() override;
  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override;
  zel::ui::BOOL PreTranslateMessage(zel::ui::MSG* msg) override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::INT_PTR DoModal() override;

  void OnBnClickedShutdownOk();
  void End(zel::ui::INT_PTR result);
  void SetStatus(const char16_t* key);
  void SetPicture(const char16_t* name);

  zel::ui::CWnd* m_pParent;
  CShutDownDlg** m_ppSlot;
  int m_nKind;
  CDataInterface* m_pBridge;
  std::int32_t m_nPrinterID;
  std::u16string m_strImageFolder;
  int m_nPosition = 0;
  int m_nStep = 0;
  std::uint8_t m_bDue30 = 0;
  std::uint8_t m_bDue180 = 0;
  std::int32_t m_nPowerControl = 0;
  bool m_bModal = false;
  ShutDownContext m_Context;
  std::thread m_Worker;
  zel::uikit::CNvfPicture m_Picture;
  zel::uikit::CNvfButton m_Ok;
  std::vector<std::unique_ptr<zel::uikit::CExNvfText>> m_Texts;

 private:
  class PickerResourceScope* scope_ = nullptr;
};

class CEndCheckDlg : public zel::uikit::CNvfDialog {
 public:
  CEndCheckDlg(zel::ui::CWnd* parent, CEndCheckDlg** slot, int kind, CDataInterface* bridge, std::int32_t printer);
  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void Answer(int answer);

  zel::ui::CWnd* m_pParent;
  CEndCheckDlg** m_ppSlot;
  int m_nKind;
  CDataInterface* m_pBridge;
  std::int32_t m_nPrinterID;
  zel::uikit::CNvfButton m_ShutDown;
  zel::uikit::CNvfButton m_Cancel;
  zel::uikit::CExNvfText m_Text;
};

// The working-record helpers of the maintenance core.
using ::FatalCodeText;
using ::WorkingRecordPath;

class CCumulativeErrorDlg : public zel::uikit::CNvfDialog {
 public:
  CCumulativeErrorDlg(zel::ui::CWnd* parent, CCumulativeErrorDlg** slot, std::int32_t* user_level,
                      CDataInterface* bridge, std::int32_t printer);
  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;
  void OnOK() override {}
  void OnCancel() override {}
  void PostNcDestroy() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void ShowValue();
  void OnBnClickedHistoryCloseButton();

  CCumulativeErrorDlg** m_ppSlot;
  std::int32_t* m_pUserLevel;
  CDataInterface* m_pBridge;
  std::int32_t m_nPrinterID;
  zel::ui::CWnd* m_pParent;
  std::int32_t m_nDateDisplaySetting = 0;
  std::u16string m_strWorkingRecordPath;
  zel::uikit::CNvfListCtrl m_List;
  zel::uikit::CNvfButton m_Close;
  std::vector<std::unique_ptr<zel::uikit::CExNvfText>> m_Texts;
};

class CRegistPrinterDlg : public zel::uikit::CNvfDialog {
 public:
  CRegistPrinterDlg(std::int32_t* user_level, CDataInterface* bridge);
  zel::ui::INT_PTR DoModal() override;
  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;
  void OnOK() override {}
  void OnCancel() override {}
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::BOOL OnNotify(zel::ui::WPARAM w, zel::ui::LPARAM l, zel::ui::LRESULT* result) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void FillRegistered();
  void OnBnClickedUpdate();
  void OnBnClickedRegist();
  void OnBnClickedDelete();
  void UpdateButtons();

  std::int32_t* m_pUserLevel;
  CDataInterface* m_pBridge;
  std::int32_t m_nSearchWait = 0;
  std::int32_t m_nRegisteredCount = 0;
  bool m_bControlPc = false;
  std::u16string m_strSavedTitle;
  bool m_bMoving = false;
  zel::uikit::CNvfListCtrl m_Registered;
  zel::uikit::CNvfListCtrl m_Candidates;
  zel::uikit::CNvfButton m_Buttons[5];
  std::vector<std::unique_ptr<zel::uikit::CExNvfText>> m_Texts;

 private:
  class PickerResourceScope* scope_ = nullptr;
  zel::ui::HIMAGELIST row_images_ = nullptr;
  int ColumnCount() const { return m_bControlPc ? 5 : 4; }
  void InsertRecord(zel::ui::HWND list, const std::uint8_t* record);
  void MoveSelected(zel::ui::HWND from, zel::ui::HWND to, int limit, bool regist);
};

}  // namespace devicepicker
