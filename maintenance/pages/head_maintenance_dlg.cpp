#include "maintenance/pages/head_maintenance_dlg.h"

#include <cstring>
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

constexpr std::int32_t kStatusTag = 1013;
constexpr int kInkEntriesAt = 4;
constexpr int kInkEntrySize = 12;
constexpr int kInkStateAt = 4;
constexpr int kInkRemainAt = 9;
constexpr int kConditionAt = 140;
constexpr int kTankAt = 145;
constexpr std::int32_t kRefusedState = 3;
constexpr int kInkLowBelow = 15;
constexpr int kTankLowBelow = 25;
constexpr int kCoverRecordSize = 48;
constexpr int kCoverByte = 5;
constexpr std::int32_t kAllocationFailed = -1003;
constexpr std::int32_t kInkAlert = 2350;
constexpr std::int32_t kInkChange = 2351;
constexpr std::int32_t kWiperEvent = 1501;

// A request (wParam of 0x401): the order, its progress timer and period.
// The bar stops at 91 of 100, so a period is the step's usual length / 91.
struct Request {
  std::int32_t id;
  ui::UINT_PTR timer;
  ui::UINT period;
};
constexpr Request kRequests[5] = {{kHmStartId, 1, 389},      // about 35 s
                                  {kHmHeadId, 2, 1333},      // about 2 min
                                  {kHmWiperId, 3, 278},      // about 25 s
                                  {kHmCleaningId, 4, 26667}, // about 40 min
                                  {kHmAbortId, 5, 167}};     // about 15 s

// Flag of AppendInkColorList by the record's colour index (black, cyan,
// light magenta, light cyan, magenta, yellow); -1 names no colour.
int InkFlagOfColour(std::int32_t colour) {
  switch (colour) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 5;
    case 3: return 0;
    case 5: return 3;
    case 6: return 2;
    default: return -1;
  }
}

std::int32_t Int32At(const std::uint8_t* record, int at) {
  std::int32_t v = 0;
  std::memcpy(&v, record + at, sizeof v);
  return v;
}

}  // namespace

CHeadMaintenanceDlg::CHeadMaintenanceDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kHeadMaintenanceTemplate) {
  m_pPageKey = u"DialogHeadMaintenance";
  m_OwnMembers = {{kIdHmPrev, &m_PrevButton}, {kIdHmNext, &m_NextButton}};
  m_Controls = {{kIdHmGroup, u"GroupHeadMaintenance", ControlKind::Button},
                {kIdHmStart, u"BtnCleaningStart", ControlKind::Button},
                {kIdHmArrow1, u"IconGuide1", ControlKind::Picture},
                {kIdHmHead, u"BtnCleaningHead", ControlKind::Button},
                {kIdHmArrow2, u"IconGuide2", ControlKind::Picture},
                {kIdHmWiper, u"BtnCleaningWiper", ControlKind::Button},
                {kIdHmArrow3, u"IconGuide3", ControlKind::Picture},
                {kIdHmEnd, u"BtnCleaningEnd", ControlKind::Button},
                {kIdHmPrev, u"BtnPrevImage", ControlKind::Button},
                {kIdHmPrevLabel, u"StcPrevImage", ControlKind::Text},
                {kIdHmGuide, u"StcGuideImage", ControlKind::Picture},
                {kIdHmNext, u"BtnNextImage", ControlKind::Button},
                {kIdHmNextLabel, u"StcNextImage", ControlKind::Text},
                {kIdHmProgress, u"PrgProgress", ControlKind::Plain},
                {kIdHmStatusGroup, u"StcStatus", ControlKind::Button},
                {kIdHmStatus, u"EdtStatus", ControlKind::Text}};
}

CHeadMaintenanceDlg::~CHeadMaintenanceDlg() {
  if (m_nStepTimer && ui::IsWindow(m_hWnd)) KillTimer(m_nStepTimer);
}

CMaintenancePage* MakeHeadMaintenanceDlg(const PageArguments& a) { return new (std::nothrow) CHeadMaintenanceDlg(a); }

bool CHeadMaintenanceDlg::CalibrationBusy() const {
  return m_pWindow && (m_pWindow->m_nCalibrationChartRunning[0] || m_pWindow->m_nCalibrationChartRunning[1]);
}

ui::BOOL CHeadMaintenanceDlg::OnInitDialog() {
  static constexpr const char* kMethod = "CHeadMaintenanceDlg::OnInitDialog";
  CMaintenanceOrderPage::OnInitDialog();
  char16_t folder[kZELPathChars] = {};
  if (ZELUtilGetAppDataPath(1, folder) != 0) {
    ZEL_TRACE_MSG(kMethod, "ZELAppDataID_Maintenance get Fail");
    return ui::TRUE;
  }
  std::error_code ec;
  const std::u16string arrow = zel::U16Field(folder, kZELPathChars) + u"/" +
                               zel::ToUtf16(std::to_string(m_nPrinterID)) + u"_" + zel::ToUtf16(kGuideBitmap);
  if (std::filesystem::exists(zel::ToUtf8(arrow), ec))
    for (int id : {kIdHmArrow1, kIdHmArrow2, kIdHmArrow3}) LoadPicture(id, arrow, kMethod);
  m_strImageFolder = ImageFolder();
  if (m_strImageFolder.empty()) {
    ZEL_TRACE_MSG(kMethod, "ZELModuleID_MaintenanceAppImage get Fail");
    return ui::TRUE;
  }
  const auto images = [&](zel::uikit::CImgButton& button, const char16_t* normal, const char16_t* down,
                          const char16_t* disabled) {
    std::u16string paths[zel::uikit::kImageButtonPictures];
    paths[0] = m_strImageFolder + u"/" + normal;
    paths[4] = m_strImageFolder + u"/" + down;
    paths[2] = m_strImageFolder + u"/" + disabled;
    paths[10] = m_strImageFolder + u"/ZELEL_ButtonMask.bmp";
    for (int i : {0, 4, 2, 10})
      if (!std::filesystem::exists(zel::ToUtf8(paths[i]), ec)) return;
    try {
      button.SetImages(paths);
    } catch (...) {
      ZEL_TRACE_MSG(kMethod, "Image Bmp not found");
    }
  };
  images(m_PrevButton, u"ZELEL_LeftArrow.bmp", u"ZELEL_LeftArrowDown.bmp", u"ZELEL_LeftArrowDisable.bmp");
  images(m_NextButton, u"ZELEL_RightArrow.bmp", u"ZELEL_RightArrowDown.bmp", u"ZELEL_RightArrowDisable.bmp");
  ResetControls();
  ResetProgress();
  if (!CalibrationBusy()) SetStatusText(u"Msg0103");
  return ui::TRUE;
}

int CHeadMaintenanceDlg::CreateObject(int number) {
  CHeadMaintenanceState* state = nullptr;
  switch (number) {
    case 1: state = new (std::nothrow) CHeadMaintenanceAbortState(this); break;
    case 2: state = new (std::nothrow) CHeadMaintenanceErrorState(this); break;
    case 3: state = new (std::nothrow) CHeadMaintenanceStartingState(this); break;
    case 4: state = new (std::nothrow) CHeadMaintenanceHeadMainteState(this); break;
    case 5: state = new (std::nothrow) CHeadMaintenanceWiperMainteState(this); break;
    case 6: state = new (std::nothrow) CHeadMaintenanceCleaningState(this); break;
    default: break;
  }
  if (!state) {
    ZEL_TRACE_MSG("CHeadMaintenanceDlg::CreateObject", "Memory Fail");
    return kAllocationFailed;
  }
  m_pState.reset(state);
  return 0;
}

void CHeadMaintenanceDlg::ResetControls() {
  EnableItem(kIdHmStart, !CalibrationBusy());
  for (int id : {kIdHmHead, kIdHmWiper, kIdHmEnd}) EnableItem(id, false);
  for (int id : {kIdHmPrev, kIdHmPrevLabel, kIdHmGuide, kIdHmNext, kIdHmNextLabel, kIdHmProgress}) ShowItem(id, false);
  if (ui::CWnd* start = GetDlgItem(kIdHmStart)) start->SetFocus();
}

void CHeadMaintenanceDlg::ResetProgress() {
  if (m_nStepTimer >= 1 && m_nStepTimer <= 6) {
    KillTimer(m_nStepTimer);
    m_nStepTimer = 0;
  }
  if (ui::CWnd* bar = GetDlgItem(kIdHmProgress)) bar->SendMessage(ui::PBM_SETRANGE, 0, ui::MAKELPARAM(0, 100));
  m_nProgressCount = 0;
  SetProgress(kIdHmProgress, 0);
}

void CHeadMaintenanceDlg::SetStatusText(const char16_t* key) {
  SetItemText(kIdHmStatus, key && key[0] ? String(key) : std::u16string());
}

void CHeadMaintenanceDlg::ShowGuideImage(const char16_t* name) {
  std::error_code ec;
  const std::u16string path = m_strImageFolder + u"/" + (name ? name : u"");
  if (name && name[0] && !m_strImageFolder.empty() && std::filesystem::exists(zel::ToUtf8(path), ec) &&
      LoadPicture(kIdHmGuide, path, "CHeadMaintenanceDlg::ShowGuideImage")) {
    ShowItem(kIdHmGuide, true);
    return;
  }
  ShowItem(kIdHmGuide, false);
}

void CHeadMaintenanceDlg::OnTimerTick(ui::UINT_PTR id) {
  if (id != m_nStepTimer || m_nStepTimer == 0) return;
  if (m_nProgressCount <= 90) SetProgress(kIdHmProgress, ++m_nProgressCount);
}

bool CHeadMaintenanceDlg::CheckInkAndTank() {
  const std::uint8_t* status = m_pBridge ? m_pBridge->GetClientInfo(m_nPrinterID, kStatusTag) : nullptr;
  bool refused = !status || Int32At(status, kConditionAt) == kRefusedState;
  for (int i = 0; i < 6 && !refused; ++i)
    refused = Int32At(status, kInkEntriesAt + i * kInkEntrySize + kInkStateAt) == kRefusedState;
  if (refused) {
    ShowMessage(u"Msg0110");
    return false;
  }
  std::uint8_t flags[6] = {};
  bool low = false;
  for (int i = 0; i < 6; ++i) {
    const std::uint8_t* entry = status + kInkEntriesAt + i * kInkEntrySize;
    if (static_cast<std::int8_t>(entry[kInkRemainAt]) >= kInkLowBelow) continue;
    low = true;
    if (const int flag = InkFlagOfColour(Int32At(entry, 0)); flag >= 0) flags[flag] = 1;
  }
  const bool tank = static_cast<std::int8_t>(status[kTankAt]) < kTankLowBelow;
  if (!low && !tank) return true;
  std::u16string text = String(u"Msg0121");
  AppendInkColorList(text, m_pBridge, flags, tank);
  ShowText(text);
  return false;
}

bool CHeadMaintenanceDlg::CheckCover() {
  std::uint8_t record[kCoverRecordSize] = {};
  const int rc = m_pBridge ? m_pBridge->GetCoverSensorInfo(m_nPrinterID, record) : kNoResult;
  if (rc != 0) {
    ShowMessage(u"Msg0029");
    return false;
  }
  if (record[kCoverByte] != 0) {
    ShowMessage(u"Msg0122");
    return false;
  }
  return true;
}

void CHeadMaintenanceDlg::OnBnClickedHeadMaintenanceCleaningstartButton() {
  ZEL_TRACE_IN("CHeadMaintenanceDlg::OnBnClickedHeadMaintenanceCleaningstartButton");
  if (!CheckInkAndTank() || CreateObject(3) != 0) return;
  m_nStage = 0;
  m_bOrderRunning = m_bEventDuringOrder = m_bAborted = false;
  m_pState->BeginStep();
  m_pState->ShowRunning();
  PostMessage(UM_PAGE_FOLLOW_UP, 1, 0);
}

void CHeadMaintenanceDlg::OnBnClickedHeadMaintenanceCleaningheadButton() {
  ZEL_TRACE_IN("CHeadMaintenanceDlg::OnBnClickedHeadMaintenanceCleaningheadButton");
  if (!CheckCover() || CreateObject(4) != 0) return;
  m_pState->BeginStep();
  m_pState->ShowRunning();
  PostMessage(UM_PAGE_FOLLOW_UP, 2, 0);
}

void CHeadMaintenanceDlg::OnBnClickedHeadMaintenanceCleaningwiperButton() {
  ZEL_TRACE_IN("CHeadMaintenanceDlg::OnBnClickedHeadMaintenanceCleaningwiperButton");
  if (!CheckCover() || CreateObject(5) != 0) return;
  m_pState->BeginStep();
  m_pState->ShowRunning();
  PostMessage(UM_PAGE_FOLLOW_UP, 3, 0);
}

void CHeadMaintenanceDlg::OnBnClickedHeadMaintenanceCleaningendButton() {
  ZEL_TRACE_IN("CHeadMaintenanceDlg::OnBnClickedHeadMaintenanceCleaningendButton");
  if (!CheckCover() || CreateObject(6) != 0) return;
  m_pState->BeginStep();
  m_pState->ShowRunning();
  PostMessage(UM_PAGE_FOLLOW_UP, 4, 0);
}

void CHeadMaintenanceDlg::OnBnClickedPrevButton() {
  ZEL_TRACE_IN("CHeadMaintenanceDlg::OnBnClickedPrevButton");
  if (!m_pState) return;
  m_pState->PrevPage();
  m_pState->ShowResult(0, false);
}

void CHeadMaintenanceDlg::OnBnClickedNextButton() {
  ZEL_TRACE_IN("CHeadMaintenanceDlg::OnBnClickedNextButton");
  if (!m_pState) return;
  m_pState->NextPage();
  m_pState->ShowResult(0, false);
  m_pState->EndStep();
}

ui::LRESULT CHeadMaintenanceDlg::OnHeadMaintenanceRequest(ui::WPARAM request) {
  static constexpr const char* kMethod = "CHeadMaintenanceDlg::OnHeadMaintenanceRequest";
  ZEL_TRACE_MSG(kMethod, "Maintenance request id is %d.", static_cast<int>(request));
  if (request < 1 || request > 5) return 0;
  const Request& r = kRequests[request - 1];
  if (r.id == kHmAbortId) m_bAborted = true;
  const int rc = OrderWithoutData(r.id);
  if (rc == 0) {
    m_bOrderRunning = true;
    ResetProgress();
    m_nStepTimer = SetTimer(r.timer, r.period);
    return 0;
  }
  ZEL_TRACE_MSG(kMethod, "MaintenanceRequestNoParamWithCallback error : code = %d", rc);
  if (rc == kLockedByOther && r.id != kHmAbortId) ShowMessage(u"Msg0084");
  ErrorProcess(r.id != kHmAbortId);
  return 0;
}

ui::LRESULT CHeadMaintenanceDlg::OnCallBackEvent() {
  static constexpr const char* kMethod = "CHeadMaintenanceDlg::OnCallBackEvent";
  ZEL_TRACE_IN(kMethod);
  m_bOrderRunning = false;
  ResetProgress();
  const std::int32_t id = m_OrderContext.nMessageParam;
  const std::int32_t result = m_OrderContext.nResult;
  const bool clogged = m_OrderContext.pReplyData && m_OrderContext.nReplySize == 16 &&
                       static_cast<const std::uint8_t*>(m_OrderContext.pReplyData)[12] != 0;
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  if (result != 0) {
    ZEL_TRACE_MSG(kMethod, "HeadMaintenance %d error : code = %d", id, result);
    ErrorProcess(id != kHmAbortId);
    return 0;
  }
  switch (id) {
    case kHmStartId: m_nStage = 3; break;
    case kHmHeadId: m_nStage = 4; break;
    case kHmWiperId: m_nStage = 5; break;
    case kHmCleaningId: m_nStage = 0; break;
    default: break;
  }
  if (m_bEventDuringOrder) {
    m_bEventDuringOrder = false;
    ErrorProcess(true);
    return 0;
  }
  if (!m_pState) return 0;
  m_pState->UpdateStatusList();
  if (clogged) ZEL_TRACE_MSG(kMethod, "Clogged nozzle.");
  m_pState->ShowResult(0, clogged);
  m_pState->EndStep();
  return 0;
}

void CHeadMaintenanceDlg::ErrorProcess(bool send_abort) {
  ZEL_TRACE_IN("CHeadMaintenanceDlg::ErrorProcess");
  if (CreateObject(2) != 0) return;
  if (!send_abort) {
    m_pState->ShowResult(0, false);
    m_pState->EndStep();
    m_pState->UpdateStatusList();
    return;
  }
  m_pState->BeginStep();
  m_pState->ShowRunning();
  PostMessage(UM_PAGE_FOLLOW_UP, 5, 0);
  m_pState->UpdateStatusList();
}

void CHeadMaintenanceDlg::Abort() {
  ZEL_TRACE_IN("CHeadMaintenanceDlg::Abort");
  if (CreateObject(1) != 0) return;
  m_pState->BeginStep();
  m_pState->ShowRunning();
  m_pState->LockWindow(0);
  m_bWindowWaiting = true;
  if (m_pWindow) m_pWindow->m_bDeferredNavigation = 1;
  PostMessage(UM_PAGE_FOLLOW_UP, 5, 0);
}

void CHeadMaintenanceDlg::ReleaseWaitingWindow() {
  if (!m_bWindowWaiting) return;
  m_bWindowWaiting = false;
  if (m_pWindow && ui::IsWindow(m_pWindow->m_hWnd)) ui::PostMessageW(m_pWindow->m_hWnd, UM_RESUME_SELECTION, 0, 0);
}

void CHeadMaintenanceDlg::ReceivePrinterEvent(std::int32_t code, std::int32_t) {
  static constexpr const char* kMethod = "CHeadMaintenanceDlg::ReceivePrinterEvent";
  ZEL_TRACE_MSG(kMethod, "Printer Event is occurred. ID is %d.", code);
  if (m_bAborted) {
    ZEL_TRACE_MSG(kMethod, "Current Status is Aborted.");
    return;
  }
  if (code == kInkAlert || code == kInkChange) return;
  if (m_nStage >= 5 && code == kWiperEvent) return;
  if (m_bOrderRunning) {
    m_bEventDuringOrder = true;
    ZEL_TRACE_MSG(kMethod, "Executing...");
    return;
  }
  if (m_nStage >= 3) {
    ErrorProcess(true);
    return;
  }
  ZEL_TRACE_MSG(kMethod, "Current Status is %d.", m_nStage);
}

ui::LRESULT CHeadMaintenanceDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_ORDER_COMPLETE: return OnCallBackEvent();
    case UM_PAGE_FOLLOW_UP: return OnHeadMaintenanceRequest(w);
    case ui::WM_TIMER:
      OnTimerTick(w);
      break;
    case ui::WM_COMMAND:
      if (ui::HIWORD(w) != ui::BN_CLICKED) break;
      switch (ui::LOWORD(w)) {
        case kIdHmStart: OnBnClickedHeadMaintenanceCleaningstartButton(); return 0;
        case kIdHmHead: OnBnClickedHeadMaintenanceCleaningheadButton(); return 0;
        case kIdHmWiper: OnBnClickedHeadMaintenanceCleaningwiperButton(); return 0;
        case kIdHmEnd: OnBnClickedHeadMaintenanceCleaningendButton(); return 0;
        case kIdHmPrev: OnBnClickedPrevButton(); return 0;
        case kIdHmNext: OnBnClickedNextButton(); return 0;
        default: break;
      }
      break;
    default: break;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
