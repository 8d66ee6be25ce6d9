#pragma once
// The gray adjustment window: fetches the printer's colour information
// file, hosts the colour balance, density and gradation pages on three
// tabs with the curve graph, prints the adjustment charts and sends the
// setting back on Apply.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "maintenance/gray/color_graph.h"
#include "maintenance/gray/gray_context.h"
#include "maintenance/gray/rgb_image.h"
#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "platform/ui/classlib/control_classes.h"

class CDelayedMessage;
class CWaitMessage;

namespace ZELGray {

class ApplicationFacade;
class CColorPage;

inline constexpr zel::ui::UINT kGrayAdjustAppTemplate = 154;

enum : int {
  kIdAppTabs = 2071,
  kIdAppPlaceholder = 2077,
  kIdAppCheckGroup = 2103,
  kIdAppGraph = 2127,
  kIdAppGraphDst = 2106,
  kIdAppGraphSrc = 2109,
  kIdAppCheckRed = 2068,
  kIdAppCheckGreen = 2069,
  kIdAppCheckBlue = 2070,
  kIdAppCheckPrintLabel = 2173,
  kIdAppCheckPrint = 2112,
  kIdAppHelp = 2064,
  kIdAppApply = 2066,
  kIdAppCancel = 2067,
};

// Start result of a failed resource or library check.
inline constexpr int kGrayStartFailed = -1005;

// How often the gray adjustment's windows look at the paper: 5 s, or the
// settings file's "PaperCheckTime" in milliseconds (not in the shipped
// file: tests that change the rolls ask for less).
zel::ui::UINT PaperCheckPeriod(const CDataInterface* bridge);

class CGrayAdjustAppDlg : public zel::uikit::CNvfDialog {
 public:
  CGrayAdjustAppDlg(GrayPrinterContext* context, GrayOrderBlock* orders, zel::ui::CWnd* maintenance_window);
  ~CGrayAdjustAppDlg() override;

  // Creates and shows the window; 0 (the window gone, *error the start
  // result) when its start failed.
  int Create(zel::ui::UINT template_id, zel::ui::CWnd* parent, int* error);
  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;
  void OnOK() override {}
  void OnCancel() override { OnBnClickedCancelButton(); }
  void PostNcDestroy() override;
  zel::ui::BOOL PreTranslateMessage(zel::ui::MSG* msg) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  virtual void UpdateGraph();
  // Turns, borders, writes and orders the chart (type of ChartType).
  virtual void Print(int chart_type, const RgbImage& image);
  virtual void OnCheckChanged(int component);
  virtual bool GetColorBase();
  virtual void SendColorInfoFile();
  virtual void Busy(bool on);
  virtual void PrintBusy(bool on);

  void OnBnClickedCheckPrintButton();
  void OnBnClickedApplyButton();
  void OnBnClickedCancelButton();
  void OnBnClickedHelpButton();
  void OnTabChanged();
  void OnOrderComplete(zel::ui::WPARAM notify);
  void OnTimerTick();

  // A roll of the paper source information holds usable paper.
  bool PaperReady() const;
  // How often the windows of the adjustment look at the paper again.
  zel::ui::UINT PaperPeriod() const { return PaperCheckPeriod(m_pBridge); }
  int ShowMessage(const char16_t* key);
  std::u16string String(const char16_t* key) const;
  // The pictures checked at start.
  const RgbImage& SampleBase() const { return m_SampleBase; }
  const RgbImage& CheckPicture() const { return m_CheckPicture; }
  CColorPage* Page(int index) const { return m_pPages[index]; }
  bool ControlsEnabled() const { return m_bControlsEnabled; }
  // Only a local copy in the client's receive folder is ever deleted.
  bool IsLocalColorInfoFile(const std::u16string& path) const;

  int m_nTimer = 0;
  int m_nMessageCount = 0;
  zel::uikit::CNvfButton m_Buttons[8];
  zel::ui::CTabCtrl m_Tabs;
  CColorGraph* m_pGraph = nullptr;
  ApplicationFacade* m_pFacade = nullptr;
  CColorPage* m_pPages[3] = {};
  CDataInterface* m_pBridge;
  zel::ui::CWnd* m_pParentPage = nullptr;
  zel::ui::HWND m_hParentPage = nullptr;
  float m_Curves[3][256] = {};
  GrayPrinterContext* m_pContext;
  GrayOrderBlock* m_pOrders;
  std::int8_t m_nMediaID = 0;
  std::u16string m_strFilePath;
  std::unique_ptr<CWaitMessage> m_pBusy;
  std::unique_ptr<CDelayedMessage> m_pPrintMessage;
  bool m_bReported = false;
  std::uint8_t m_PaperRecord[52] = {};
  bool m_bControlsEnabled = true;
  int m_nStartResult = 0;
  zel::ui::HWND m_hSavedFocus = nullptr;
  zel::ui::CWnd* m_pMaintenanceWindow;
  std::vector<std::unique_ptr<zel::ui::CWnd>> m_Dressed;

 private:
  void EnableAll(bool enable);
  RgbImage m_SampleBase;
  RgbImage m_CheckPicture;
  std::u16string m_strChartFile;
};

}  // namespace ZELGray
