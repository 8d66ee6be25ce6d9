#include "maintenance/pages/ink_emission_dlg.h"

#include <filesystem>
#include <new>

#include "common/module_path.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
constexpr ui::UINT_PTR kStepTimer = 1;
constexpr std::int32_t kCartridgeUnmatch = -5500;  // a cartridge that does not fit the step
constexpr std::int32_t kPrinterStateError = 8;
constexpr ui::UINT UM_FORCE_SHUTDOWN = 0x8010;
constexpr std::int32_t kStatusTag = 1013;
constexpr int kTankAt = 145;

// One step: its maintenance ID and name, the step whose value enables it,
// the tank limit of a start (0: none), the running status key, the timer
// period (the bar reaches 920 after 23 ticks: about the step's length),
// and its completion: status key and next step after 0, the cartridge key
// after -5500 (null: as another failure) and the next step after another
// failure (0: unchanged).
struct Step {
  std::int32_t id;
  const char* name;
  std::int32_t enabled_at;
  int tank_limit;
  const char16_t* running;
  ui::UINT period;
  const char16_t* done_key;
  std::int32_t done_next;
  const char16_t* unmatch_key;
  std::int32_t failed_next;
};
constexpr Step kSteps[8] = {
    {1013, "ZELMaintenanceID_SS_HeadCleanStart", 1, 95, u"", 348, u"ChangeCartridgeDrain", 2, nullptr, 0},
    {1014, "ZELMaintenanceID_SS_HeadClean_1stDrain", 2, 0, u"Drain", 19565, u"ChangeCartridgeCleaning", 3,
     u"ChangeCartridgeDrain", 1},
    {1015, "ZELMaintenanceID_SS_HeadClean_1stClean", 3, 0, u"Cleaning", 26087, u"ChangeCartridgeDrain", 4,
     u"ChangeCartridgeCleaning", 1},
    {1016, "ZELMaintenanceID_SS_HeadClean_2ndDrain", 4, 0, u"Drain", 19565, u"ChangeCartridgeCleaning", 5,
     u"ChangeCartridgeDrain", 1},
    {1017, "ZELMaintenanceID_SS_HeadClean_2ndClean", 5, 0, u"Cleaning", 26087, u"ChangeCartridgeDrain", 6,
     u"ChangeCartridgeCleaning", 1},
    {1018, "ZELMaintenanceID_SS_HeadClean_Finish", 6, 0, u"Drain", 33913, u"", kEmissionFinished,
     u"ChangeCartridgeDrain", 1},
    {1019, "ZELMaintenanceID_SS_InkDrainStart", 1, 40, u"", 348, u"ChangeCartridgeDrain", 7, nullptr, 0},
    {1020, "ZELMaintenanceID_SS_InkDrain_Finish", 7, 0, u"Drain", 33913, u"", kEmissionFinished,
     u"ChangeCartridgeDrain", 1},
};

const Step* StepOfId(std::int32_t id) {
  for (const Step& s : kSteps)
    if (s.id == id) return &s;
  return nullptr;
}

constexpr const char16_t* kButtonKeys[8] = {u"BtnClieaning1", u"BtnClieaning2", u"BtnClieaning3", u"BtnClieaning4",
                                            u"BtnClieaning5", u"BtnClieaning6", u"BtnEmission1",  u"BtnEmission2"};
constexpr const char16_t* kArrowKeys[6] = {u"IconCleaningGuide1", u"IconCleaningGuide2", u"IconCleaningGuide3",
                                           u"IconCleaningGuide4", u"IconCleaningGuide5", u"IconInkEmissionGuide1"};
constexpr const char16_t* kLineKeys[3] = {u"Line1", u"Line2", u"Line3"};
}  // namespace

CInkEmissionDlg::CInkEmissionDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kInkEmissionTemplate) {
  m_pPageKey = u"DialogInkEmission";
  m_Controls = {{kIdEmissionGroup, u"GpInkEmission", ControlKind::Button},
                {kIdEmissionCleaningTitle, u"StrHeadCleaning", ControlKind::Text},
                {kIdEmissionDischargeTitle, u"StrInkEmission", ControlKind::Text},
                {kIdEmissionNote1, u"StrNote1", ControlKind::Text},
                {kIdEmissionNote2, u"StrNote2", ControlKind::Text},
                {kIdEmissionStatusLabel, u"StrStatus", ControlKind::Text},
                {kIdEmissionStatus, u"StrStatusText", ControlKind::Text},
                {kIdEmissionProgress, u"ProgressCleaning", ControlKind::Plain},
                {kIdEmissionHelp, u"BtnHelp", ControlKind::Button}};
  for (int i = 0; i < 8; ++i) m_Controls.push_back({kEmissionButtons[i], kButtonKeys[i], ControlKind::Button});
  for (int i = 0; i < 6; ++i) m_Controls.push_back({kEmissionArrows[i], kArrowKeys[i], ControlKind::Picture});
  for (int i = 0; i < 3; ++i) m_Controls.push_back({kEmissionLines[i], kLineKeys[i], ControlKind::Text});
}

CInkEmissionDlg::~CInkEmissionDlg() {
  if (m_bTimerRunning && ui::IsWindow(m_hWnd)) KillTimer(kStepTimer);
}

CMaintenancePage* MakeInkEmissionDlg(const PageArguments& a) { return new (std::nothrow) CInkEmissionDlg(a); }

ui::BOOL CInkEmissionDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  char16_t folder[kZELPathChars] = {};
  if (ZELUtilGetAppDataPath(1, folder) == 0) {
    const std::u16string arrow = zel::U16Field(folder, kZELPathChars) + u"/" + zel::ToUtf16(std::to_string(m_nPrinterID)) +
                                 u"_GuideDown.bmp";
    std::error_code ec;
    if (std::filesystem::exists(zel::ToUtf8(arrow), ec))
      for (int id : kEmissionArrows) LoadPicture(id, arrow, "CInkEmissionDlg::OnInitDialog");
  }
  ShowStatus(u"");
  if (ui::CWnd* bar = GetDlgItem(kIdEmissionProgress)) bar->SendMessage(ui::PBM_SETRANGE32, 0, 1000);
  if (IsPrinterReady()) {
    if (!UpdateStepButtons(true) && m_pWindow) m_pWindow->ScheduleRefresh(0, false);
    ReleaseBack();
  } else {
    UpdateStepButtons(false);
  }
  return ui::TRUE;
}

void CInkEmissionDlg::ShowStatus(const std::u16string& text) {
  m_strStatus = text;
  SetItemText(kIdEmissionStatus, text);
  ShowItem(kIdEmissionStatus, true);
}

void CInkEmissionDlg::LockBack() {
  if (!m_pWindow || m_pWindow->m_bOwnLock) return;
  m_pWindow->m_BackButton.EnableWindow(ui::FALSE);
  m_pWindow->m_bBackReenablePending = 0;
}

void CInkEmissionDlg::ReleaseBack() {
  if (!m_pWindow || m_pWindow->m_bOwnLock) return;
  m_pWindow->SetTimer(2, 1);
  m_pWindow->m_bBackReenablePending = 1;
}

bool CInkEmissionDlg::UpdateStepButtons(bool enable) {
  for (int id : kEmissionButtons) EnableItem(id, false);
  if (!enable) return false;
  bool at_start = false;
  for (int i = 0; i < 8; ++i)
    if (kSteps[i].enabled_at == m_nNextStep) {
      EnableItem(kEmissionButtons[i], true);
      at_start = at_start || m_nNextStep == 1;
    }
  return at_start;
}

void CInkEmissionDlg::OnStep(int index) {
  static constexpr const char* kMethod = "CInkEmissionDlg::OnStep";
  const Step& step = kSteps[index];
  ZEL_TRACE_MSG(kMethod, "%s", step.name);
  const bool start = step.tank_limit != 0;
  if (start) {
    const std::uint8_t* status = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, kStatusTag) : nullptr;
    if (!status) {
      ShowMessage(u"Msg0029");
      return;
    }
    if (static_cast<std::int8_t>(status[kTankAt]) <= step.tank_limit) {
      ShowMessage(u"Msg0067");
      return;
    }
    ShowStatus(u"");
  }
  m_nProgress = 0;
  SetProgress(kIdEmissionProgress, 0);
  const int rc = OrderWithoutData(step.id);
  if (rc != 0) {
    ZEL_TRACE_MSG(kMethod, "PfmMotor MaintenanceRequestNoParamWithCallback %s error : code = %d", step.name, rc);
    ShowStatus(String(u"Msg0029"));
    if (rc == kLockedByOther) ShowMessage(u"Msg0084");
    if (!start) {
      m_nNextStep = 1;
      UpdateStepButtons(true);
      ReleaseBack();
    }
    return;
  }
  if (!start) ShowStatus(String(step.running));
  UpdateStepButtons(false);
  if (m_pWindow) m_pWindow->ScheduleRefresh(0, false);
  LockBack();
  if (start && m_nStatusMessage < 0 && m_pWindow) m_nStatusMessage = m_pWindow->PushStatusMessage(u"Msg0058");
  SetTimer(kStepTimer, step.period);
  m_bTimerRunning = true;
}

void CInkEmissionDlg::OnTimerTick() {
  m_nProgress += 40;
  if (m_nProgress > 920) {
    KillTimer(kStepTimer);
    m_bTimerRunning = false;
  } else {
    SetProgress(kIdEmissionProgress, m_nProgress);
  }
}

ui::LRESULT CInkEmissionDlg::OnCallBackEvent() {
  const std::int32_t result = m_OrderContext.nResult;
  bool finished = false;
  if (const Step* step = StepOfId(m_OrderContext.nMessageParam)) {
    if (result == 0) {
      m_strStatus = step->done_key[0] ? String(step->done_key) : u"";
      m_nNextStep = step->done_next;
      finished = step->done_next == kEmissionFinished;
    } else {
      ZEL_TRACE_MSG("CInkEmissionDlg::OnCallBackEvent", "InkEmission %s Result error : code = %d", step->name, result);
      if (result == kCartridgeUnmatch && step->unmatch_key) {
        m_strStatus = String(u"Error") + String(step->unmatch_key);
      } else {
        m_strStatus = String(u"Msg0029");
        if (step->failed_next != 0) m_nNextStep = step->failed_next;
      }
    }
  }
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  KillTimer(kStepTimer);
  m_bTimerRunning = false;
  m_nProgress = result == 0 ? 1000 : 0;
  SetProgress(kIdEmissionProgress, m_nProgress);
  if (m_pBridge && m_pBridge->m_pfnZEL_ClientUpdateStatus)
    m_pBridge->m_pfnZEL_ClientUpdateStatus(static_cast<std::uint32_t>(m_nPrinterID));
  if (PrinterState() == kPrinterStateError) m_nNextStep = 1;
  ShowStatus(m_strStatus);
  if (!UpdateStepButtons(true) && m_pWindow) m_pWindow->ScheduleRefresh(0, false);
  ReleaseBack();
  if (finished && m_pWindow) {
    m_pWindow->PopStatusMessage(m_nStatusMessage);
    m_nStatusMessage = -1;
  }
  if (m_nNextStep == kEmissionFinished) {
    const int rc = m_pBridge && m_pBridge->m_pfnZEL_ClientUnlock
                       ? m_pBridge->m_pfnZEL_ClientUnlock(static_cast<std::uint32_t>(m_nPrinterID), 3)
                       : kNoResult;
    if (rc != 0) ZEL_TRACE_MSG("CInkEmissionDlg::OnCallBackEvent", "ClientUnlock Fail : code = %d", rc);
    if (m_pBridge && m_pBridge->m_hSelectWindow)
      ui::PostMessageW(m_pBridge->m_hSelectWindow, UM_FORCE_SHUTDOWN, static_cast<ui::WPARAM>(m_nPrinterID), 0);
    // Closing destroys the page: only after the completion has returned,
    // which still writes into the order context.
    PostMessage(UM_PAGE_FOLLOW_UP, 0, 0);
  }
  return 0;
}

void CInkEmissionDlg::OnBnClickedHelpButton() {
  ZEL_TRACE_IN("CInkEmissionDlg::OnBnClickedHelpButton");
  ShowHelp(u"M0325.htm");
}

ui::LRESULT CInkEmissionDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_ORDER_COMPLETE: return OnCallBackEvent();
    case UM_PAGE_FOLLOW_UP:
      if (m_nNextStep == kEmissionFinished && m_pWindow) m_pWindow->RequestClose();
      return 0;
    case ui::WM_TIMER:
      // Every tick counts, whatever its timer.
      OnTimerTick();
      return 0;
    case ui::WM_COMMAND:
      if (ui::HIWORD(w) != ui::BN_CLICKED) break;
      for (int i = 0; i < 8; ++i)
        if (ui::LOWORD(w) == kEmissionButtons[i]) {
          OnStep(i);
          return 0;
        }
      if (ui::LOWORD(w) == kIdEmissionHelp) {
        OnBnClickedHelpButton();
        return 0;
      }
      break;
    default: break;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
