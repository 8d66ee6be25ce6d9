#pragma once
// Page 012 (and 075): the back-print unit's two head densities for the
// paper of a chosen roll with a test print, the sorter switched between
// available and not used, the humidity control unit recorded (level 93),
// and the printer's adjustment-date window.
#include <cstdint>
#include <string>

#include "maintenance/pages/page_base.h"
#include "maintenance/uikit/nvf_slider.h"

namespace carepanel {

inline constexpr zel::ui::UINT kOptionMachineryTemplate = 104;

enum : int {
  kIdOptMachUnitGroup = 1456,
  kIdOptMachUnit = 1454,
  kIdOptMachRoll = 1455,
  kIdOptMachPaperKind = 2339,
  kIdOptMachDensityGroup = 1435,
  kIdOptMachHead1Label = 1437,
  kIdOptMachHead1 = 1436,
  kIdOptMachThin1 = 1452,
  kIdOptMachDef1 = 1866,
  kIdOptMachThick1 = 1450,
  kIdOptMachHead2Label = 1439,
  kIdOptMachHead2 = 1438,
  kIdOptMachThin2 = 1453,
  kIdOptMachDef2 = 1867,
  kIdOptMachThick2 = 1451,
  kIdOptMachLine = 1443,
  kIdOptMachTestPrint = 1449,
  kIdOptMachSorterEjectGroup = 1444,
  kIdOptMachSorter = 1448,
  kIdOptMachSorterGroup = 1445,
  kIdOptMachAvailable = 1446,
  kIdOptMachInvalid = 1447,
  kIdOptMachHumidityGroup = 1442,
  kIdOptMachHumidity = 1441,
  kIdOptMachHelp = 1440,
  kIdOptMachApply = 1432,
  kIdOptMachAdjustDate = 2074,
};

// The back-print density record of orders 7 and 8.
inline constexpr int kDensityRecordSize = 60;
inline constexpr int kDensityRollAt = 4, kDensityFlagAt = 56;
// Slider positions 0 to 6 are densities -2 to +4.
inline constexpr int kDensityOffset = 2;

class COptionMachineryDlg : public CMaintenanceOrderPage {
 public:
  // help_kind 1: made for item 075 (its own help topic).
  COptionMachineryDlg(const PageArguments& arguments, int help_kind);
  ~COptionMachineryDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::BOOL OnNotify(zel::ui::WPARAM w, zel::ui::LPARAM l, zel::ui::LRESULT* result) override;
  void Apply() override { OnClickedApplayButton(); }

  bool TestConnection();
  const std::uint8_t* GetSelectedRollRecord() const;
  bool IsBackPrintRollSelected();
  void EnableOptionMachinery();
  void LoadBackPrintSettings(bool keep);
  void UpdatePendingChanges();
  void RefreshRollChoice();
  void OnTimer();
  void OnBnClickedOptmachineTestprintButton();
  zel::ui::LRESULT OnMaintenanceReply();
  void OnClickedApplayButton();
  void ApplySettings();
  void OnBnClickedOptmachineAjustDate();
  void OnClickedHelpButton();
  // A density record of the slider positions, the chosen roll and the flag.
  void BuildDensityRecord(std::uint8_t* record, std::uint8_t flag) const;
  // The densities read before a test print set again; the order's code.
  int RestoreDensities();

  int m_nHelpKind;
  std::uint8_t m_nBackPrintUnit = 0;
  bool m_bDensityChanged = false;
  std::uint8_t m_Density[kDensityRecordSize] = {};
  std::uint8_t m_nSorterSetting = 0;
  std::uint8_t m_nHumiditySetting = 0;
  std::uint8_t m_Rolls[104] = {};
  bool m_bReachable = false;
  std::u16string m_strUnitExist, m_strUnitNoExist, m_strPaperKindLabel;
  zel::uikit::CNvfSlider m_Head1, m_Head2;

 private:
  int SliderPos(const zel::uikit::CNvfSlider& slider) const;
  void SetUpSliders(int first, int second, bool redraw);
  void ShowPaperKind();
  void StartPoll();
};

// "Msg0084" for a printer locked by another client, "Msg0075" for -8014,
// "Msg0029" for any other code: the test print's error messages.
const char16_t* TestPrintErrorKey(int code);

CMaintenancePage* MakeOptionMachineryDlg(const PageArguments& arguments);

}  // namespace carepanel
