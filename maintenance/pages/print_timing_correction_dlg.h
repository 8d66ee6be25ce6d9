#pragma once
// The print timing correction page (item 0323). Correction 1 prints a
// four-part timing pattern on the lower roll and writes twenty WAY and
// RETURN values of the standard or the high quality (maintenance ID 1007);
// correction 2 prints a two-part pattern and writes one value for each
// quality (1009, twice). The parts and writes of a sequence follow one
// another through messages the page sends itself.
#include <array>
#include <cstdint>

#include "maintenance/pages/adjust_page.h"

namespace carepanel {

inline constexpr zel::ui::UINT kPrintTimingTemplate = 114;

inline constexpr zel::ui::UINT UM_TIMING2_NEXT_WRITE = 0x0402;
inline constexpr zel::ui::UINT UM_TIMING1_PART2 = 0x0403;
inline constexpr zel::ui::UINT UM_TIMING1_PART3 = 0x0404;
inline constexpr zel::ui::UINT UM_TIMING1_PART4 = 0x0405;
inline constexpr zel::ui::UINT UM_TIMING2_PART2 = 0x0406;

enum : int {
  kIdTiming1Group = 1640,
  kIdTiming1PaperSource = 1645,
  kIdTiming1Print = 1639,
  kIdTiming1PaperWidth = 1646,
  kIdTiming1Line = 1642,
  kIdTiming1QualityLabel = 2283,
  kIdTiming1Standard = 2310,
  kIdTiming1High = 2311,
  kIdTiming1Apply = 1627,
  kIdTiming1Message = 2331,
  kIdTiming2Group = 1650,
  kIdTiming2PaperSource = 1652,
  kIdTiming2Print = 1649,
  kIdTiming2PaperWidth = 1653,
  kIdTiming2Line = 1651,
  kIdTiming2StandardLabel = 2304,
  kIdTiming2Standard = 1648,
  kIdTiming2HighLabel = 2305,
  kIdTiming2High = 2306,
  kIdTiming2Apply = 1647,
  kIdTiming2Message = 2332,
  kIdTimingHelp = 1654,
};

inline constexpr int kTimingNeutral = 12;
inline constexpr int kTimingPairs = 10;
// The pairs A-C, A-E, A-G, A-I, A-K, B-D, B-F, B-H, B-J, B-L: WAY and
// RETURN value choices and their labels.
inline constexpr int kTimingWay[kTimingPairs] = {1618, 1620, 1622, 1624, 2269, 1628, 1631, 1634, 1637, 2271};
inline constexpr int kTimingReturn[kTimingPairs] = {2294, 2295, 2296, 2297, 2298, 2299, 2300, 2301, 2302, 2303};
inline constexpr int kTimingWayLabel[kTimingPairs] = {1619, 1621, 1623, 1625, 2268, 1629, 1632, 1635, 1638, 2270};
inline constexpr int kTimingReturnLabel[kTimingPairs] = {2284, 2286, 2288, 2290, 2292,
                                                         2285, 2287, 2289, 2291, 2293};

class CPrintTimingCorrectionDlg : public CAdjustPage {
 public:
  explicit CPrintTimingCorrectionDlg(const PageArguments& arguments);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  // On leaving with pending values and Yes: writes them; the window waits
  // for 0x0401 before it goes on.
  void Apply() override;

  void OnBnClickedPrinttimingcorrection1Button();
  void OnBnClickedPrinttimingcorrection2Button();
  void OnBnClickedPrinttimingcorrection1ApplyButton();
  void OnBnClickedPrinttimingcorrection2ApplyButton();
  void OnBnClickedQualityModeButton();
  void OnCbnSelchangePrinttimingcorrection1();
  void OnCbnSelchangePrinttimingcorrection2ApplyCombo();
  zel::ui::LRESULT OnCallBackEvent(zel::ui::WPARAM notify) override;
  void OnRollTimer() override;

  // The value of a choice: the decimal integer of its selected item; 0 for
  // a text that is no number.
  std::int32_t ChoiceValue(int id) const;

  std::int32_t m_nQuality = 0;
  std::array<std::int32_t, 22> m_nValueIndex{};
  std::int32_t m_bPending1 = 0;
  std::int32_t m_bPending2 = 0;
  std::int32_t m_nPatternStep1 = 0;
  std::int32_t m_nPatternStep2 = 0;
  std::int32_t m_nApplyState = 0;

 private:
  void TransferFromControls();
  void ResetCorrection1();
  void ResetCorrection2();
  void Enabling();
  void DisableAll();
  // An accepted order: controls off, no refresh, the window locked.
  void BeginBusy();
  void ReturnToIdle();
  void EndLeaving();
  void PatternPart(bool first_pattern);
};

CMaintenancePage* MakePrintTimingCorrectionDlg(const PageArguments& arguments);

}  // namespace carepanel
