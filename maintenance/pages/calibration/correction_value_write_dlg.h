#pragma once
// The correction value write page (item 0342): the printer's stored
// colour corrections, one row per name with its date and media, and the
// printer's initial corrections; Write sends every file of the selected
// name to the printer again (order 1028).
#include <cstdint>
#include <string>
#include <vector>

#include "maintenance/pages/calibration/calibration_base.h"
#include "maintenance/uikit/nvf_list_ctrl.h"
#include "platform/ui/controls/list_view.h"

namespace carepanel {

inline constexpr zel::ui::UINT kCorrectionValueWriteTemplate = 119;

enum : int {
  kIdCvwGroup = 1136,
  kIdCvwCaption = 1141,
  kIdCvwList = 2342,
  kIdCvwWrite = 1143,
  kIdCvwLine = 1138,
  kIdCvwStatusCaption = 1142,
  kIdCvwStatus = 1726,
  kIdCvwHelp = 1137,
};

// One row of the list.
struct CorrectionListEntry {
  std::int64_t time = 0;
  std::u16string name;
  std::u16string media_text;
  std::vector<std::int32_t> media;
};

class CCorrectionValueWriteDlg : public CCalibrationBase {
 public:
  explicit CCorrectionValueWriteDlg(const PageArguments& arguments);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::BOOL OnNotify(zel::ui::WPARAM w, zel::ui::LPARAM l, zel::ui::LRESULT* result) override;
  // Called by the maintenance window before the page is shown.
  void Reset() override { RefreshCorrectionList(); }

  void RefreshCorrectionList();
  void SetDefaultCorrectionValue();
  void SetWriteFlag(const std::u16string& name);
  bool FindCorrectionEntry(const std::u16string& name, CorrectionListEntry* copy, std::size_t* index) const;
  std::u16string GetMediaNameText(std::int32_t media);
  void SetStatusText(const char16_t* key);

  void OnBnClickedCorrectvaluewWriteButton();
  void OnClickedHelpButton();
  void OnFinishSetCorrectionValue(int result);
  void OnListItemChanged(const zel::ui::NMLISTVIEW* change);
  void OnGetDispInfo(zel::ui::NMLVDISPINFOW* info);

  zel::uikit::CNvfListCtrl m_List;
  std::vector<CorrectionListEntry> m_correctionContainer;

 private:
  int SelectedRow() const;
  void EnableList(bool enable);
  int DateColumnWidth();
  char16_t m_szDateText[64] = {};
};

CMaintenancePage* MakeCorrectionValueWriteDlg(const PageArguments& arguments);

}  // namespace carepanel
