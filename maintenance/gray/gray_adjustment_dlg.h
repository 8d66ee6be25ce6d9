#pragma once
// The gray adjustment page (item 035): the roll and image quality to adjust
// for, and the button that opens the gray adjustment window.
#include <cstdint>
#include <string>

#include "maintenance/gray/gray_context.h"
#include "maintenance/pages/page_base.h"

namespace ZELGray {
class CGrayAdjustAppDlg;
}

namespace carepanel {

inline constexpr zel::ui::UINT kGrayAdjustmentTemplate = 153;

enum : int {
  kIdGrayGroupPaper = 2208,
  kIdGrayPaper = 2048,
  kIdGrayPaperWidth = 2049,
  kIdGrayPaperKind = 2050,
  kIdGrayGroupQuality = 2051,
  kIdGrayQuality = 2052,
  kIdGrayGroupAdjust = 2053,
  kIdGrayAdjust = 2054,
  kIdGrayHelp = 2055,
  kIdGrayAdjustTime = 2322,
};

// Adjustment kind of the media property file for the gray chart.
inline constexpr std::int32_t kAdjustGrayChart = 6;

class CGrayAdjustmentDlg : public CMaintenanceOrderPage {
 public:
  explicit CGrayAdjustmentDlg(const PageArguments& arguments);
  ~CGrayAdjustmentDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL PreTranslateMessage(zel::ui::MSG* msg) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void UpdatePaperInfo();
  void UpdateQualityList();
  void OnRollChosen();
  void OnRollTimer();
  void OnBnClickedGrayAdjustButton();
  void OnGrayWindowClosed();
  void OnBnClickedAdjustTime();
  void OnBnClickedHelpButton();

  // Width and kind texts as shown (without the labels' "-" forms).
  std::u16string WidthText(std::int32_t width) const;

  std::int32_t m_nUnit = 0;
  std::uint8_t m_PaperSourceCache[104] = {};
  std::u16string m_strWidthLabel;
  std::u16string m_strKindLabel;
  std::uint8_t m_PaperRecord[52] = {};
  ZELGray::GrayOrderBlock m_OrderBlock;
  ZELGray::CGrayAdjustAppDlg* m_pGrayWindow = nullptr;
  zel::ui::HWND m_hGrayWindow = nullptr;
  ZELGray::GrayPrinterContext m_PrinterContext;
  bool m_bDateButton = true;

 private:
  // Start step 3: the roll list refreshed; true when it was rebuilt.
  bool RefreshRollList();
  void ShowNoPaper();
  void UpdateDateButton();
};

CMaintenancePage* MakeGrayAdjustmentDlg(const PageArguments& arguments);

}  // namespace carepanel
