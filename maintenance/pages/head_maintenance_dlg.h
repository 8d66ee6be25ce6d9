#pragma once
// The guided head maintenance page (item 036): four printer steps (start,
// head part cleaning, wiper cleaning, head cleaning) between which the
// operator cleans parts by hand, led by guide pages with a picture each.
// One state object decides how the page looks and reacts in each phase;
// printer events and leaving the maintenance window abort the sequence.
#include <cstdint>
#include <memory>
#include <string>

#include "maintenance/pages/head_maintenance_state.h"
#include "maintenance/pages/page_base.h"
#include "maintenance/uikit/img_button.h"

namespace carepanel {

inline constexpr zel::ui::UINT kHeadMaintenanceTemplate = 165;

enum : int {
  kIdHmGroup = 2347,
  kIdHmStart = 2348,
  kIdHmArrow1 = 2349,
  kIdHmHead = 2350,
  kIdHmArrow2 = 2351,
  kIdHmWiper = 2352,
  kIdHmArrow3 = 2353,
  kIdHmEnd = 2354,
  kIdHmPrev = 2355,
  kIdHmPrevLabel = 2356,
  kIdHmNext = 2357,
  kIdHmNextLabel = 2358,
  kIdHmGuide = 2359,
  kIdHmStatusGroup = 2360,
  kIdHmStatus = 2361,
  kIdHmProgress = 2363,
};

// Maintenance IDs of the steps.
inline constexpr std::int32_t kHmStartId = 1161;
inline constexpr std::int32_t kHmHeadId = 1162;
inline constexpr std::int32_t kHmWiperId = 1163;
inline constexpr std::int32_t kHmCleaningId = 1164;
inline constexpr std::int32_t kHmAbortId = 1165;

class CHeadMaintenanceDlg : public CMaintenanceOrderPage {
 public:
  explicit CHeadMaintenanceDlg(const PageArguments& arguments);
  ~CHeadMaintenanceDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  // Called by the maintenance window when the operator leaves it between
  // steps; the window waits for WM_USER + 1 from the page.
  void Abort() override;
  // Called by the printer information window for each printer event.
  void ReceivePrinterEvent(std::int32_t code, std::int32_t argument) override;

  void OnBnClickedHeadMaintenanceCleaningstartButton();
  void OnBnClickedHeadMaintenanceCleaningheadButton();
  void OnBnClickedHeadMaintenanceCleaningwiperButton();
  void OnBnClickedHeadMaintenanceCleaningendButton();
  void OnBnClickedPrevButton();
  void OnBnClickedNextButton();
  zel::ui::LRESULT OnHeadMaintenanceRequest(zel::ui::WPARAM request);
  zel::ui::LRESULT OnCallBackEvent();
  void OnTimerTick(zel::ui::UINT_PTR id);

  // 0, or -1003 when the state object cannot be made (the old one stays).
  int CreateObject(int number);
  void ErrorProcess(bool send_abort);
  void ResetControls();
  void ResetProgress();
  void SetStatusText(const char16_t* key);
  void ShowGuideImage(const char16_t* name);
  bool CheckInkAndTank();
  bool CheckCover();
  // A calibration chart run or a standard value creation on the window.
  bool CalibrationBusy() const;
  // The window is waiting for WM_USER + 1 after Abort: posts it once.
  void ReleaseWaitingWindow();

  CHeadMaintenanceState* State() const { return m_pState.get(); }

  std::unique_ptr<CHeadMaintenanceState> m_pState;
  zel::ui::UINT_PTR m_nStepTimer = 0;
  std::int32_t m_nProgressCount = 0;
  int m_nStatusMessage = -1;
  std::int32_t m_nStage = 0;
  bool m_bAborted = false;
  std::u16string m_strImageFolder;
  bool m_bOrderRunning = false;
  bool m_bEventDuringOrder = false;
  // Set by Abort until the window has been told to go on.
  bool m_bWindowWaiting = false;
  zel::uikit::CImgButton m_PrevButton;
  zel::uikit::CImgButton m_NextButton;
};

CMaintenancePage* MakeHeadMaintenanceDlg(const PageArguments& arguments);

}  // namespace carepanel
