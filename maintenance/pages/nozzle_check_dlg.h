#pragma once
// The nozzle check page (items 0312 and 071): the printer's missing-dot
// search, the check-pattern print, and cleaning of chosen heads in three
// strengths. It watches the printer every 5 s while idle. The window keeps
// this page while it lives and shows it again at each selection.
#include <array>
#include <cstdint>
#include <string>
#include <thread>

#include "maintenance/pages/head_images.h"
#include "maintenance/pages/nozzle_check_worker.h"
#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kNozzleCheckTemplate = 110;

enum : int {
  kIdNozzleGroup = 1401,
  kIdNozzleSelectGroup = 1402,
  kIdNozzleSearch = 1375,
  kIdNozzleLine = 1400,
  kIdNozzlePaperSource = 1379,
  kIdNozzlePattern = 1376,
  kIdNozzleCleanGroup = 1397,
  kIdNozzleHeadGroup = 1398,
  kIdNozzleHeadLabel = 2278,
  kIdNozzleNormal = 1377,
  kIdNozzleStrong = 1378,
  kIdNozzleTimerGroup = 1407,
  kIdNozzleTimer = 1408,
  kIdNozzleTimerText = 1409,
  kIdNozzleStatusGroup = 1404,
  kIdNozzleStatus1 = 1405,
  kIdNozzleProgress = 1403,
  kIdNozzleStatus2 = 1406,
  kIdNozzleHelp = 1399,
};
// Box 0 is all heads, 1 to 6 the heads.
inline constexpr int kNozzleHeadBoxes[7] = {1380, 1383, 1386, 1389, 1392, 1395, 2260};
inline constexpr int kNozzleFocusMarks[7] = {2030, 2031, 2032, 2033, 2034, 2035, 2262};
inline constexpr int kNozzleHeadPictures[kHeadCount] = {1382, 1385, 1388, 1391, 1394, 2259};
inline constexpr int kNozzleHeadNumbers[7] = {1381, 1384, 1387, 1390, 1393, 1396, 2261};

// The period of the progress timer of a cleaning (22, 23 or 46) of n heads;
// 0 for no timer.
zel::ui::UINT CleaningProgressPeriod(std::int32_t maintenance_id, int heads);
// The heads (bit i: head i + 1) that print an ink code; 0 for none.
unsigned HeadsOfInk(std::int32_t ink_code);

class CNozzleCheckDlg : public CMaintenanceOrderPage {
 public:
  explicit CNozzleCheckDlg(const PageArguments& arguments);
  ~CNozzleCheckDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  // The window's call at every selection of the page's items.
  void Refresh(int mode_flag) override;
  void ClearStatus();

  void OnBnClickedNozzlechkButton1();  // search
  void OnBnClickedNozzlechkButton2();  // pattern print
  void OnBnClickedHeadCleaningNormal();
  void OnBnClickedHeadCleaningStrong();
  void OnBnClickedHeadCleaningTcl();
  void OnBnClickedHeadCheck(int box);
  void OnClickedHelpButton();
  zel::ui::LRESULT OnCallBackEvent(zel::ui::WPARAM notify);
  zel::ui::LRESULT EndNozzleCheck();
  zel::ui::LRESULT OnPermissionOn();
  void OnTimerTick(zel::ui::UINT_PTR id);

  // Rebuilds the roll list when the rolls changed; true when it did.
  bool RefreshPaperSource();
  void EnableControls(bool enable);
  void UpdateHeadSelection(bool enable);

  std::uint8_t m_nMode = 0;
  zel::ui::UINT_PTR m_nProgressTimer = 0;
  int m_nProgressCount = 0;
  std::array<std::u16string, kHeadImageCount> m_strImagePaths;
  NozzleCheckThreadData m_ThreadData;
  std::uint8_t m_PaperSourceCache[104] = {};
  bool m_bPollTimer = false;

 private:
  void StartOperation();
  void EndOperation(bool success);
  void StopProgress(int position);
  void StartProgress(zel::ui::UINT period);
  int TickedHeads() const;
  bool ShowAllHeads(HeadImage image, const char* method);
  void Cleaning(std::int32_t maintenance_id, const char* method);
  void CleaningResult(int rc);
  void StartPoll();
  void StopPoll();
  void JoinSearch();
  std::thread m_SearchThread;
};

CMaintenancePage* MakeNozzleCheckDlg(const PageArguments& arguments);

}  // namespace carepanel
