#pragma once
// The picture mode page (items 021 and 077): the printer's print quality,
// normal or high quality, written with Apply (maintenance ID 15).
#include <cstdint>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kPictureModeTemplate = 106;

enum : int {
  kIdPictureGroup = 1563,
  kIdPictureNormal = 1564,
  kIdPictureHigh = 1562,
  kIdPictureHelp = 1561,
  kIdPictureApply = 1560,
};

class CPictureModeDlg : public CMaintenanceOrderPage {
 public:
  // service_item: made for item 077 (the service help topic).
  CPictureModeDlg(const PageArguments& arguments, bool service_item);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void Apply() override { OnClickedApplayButton(); }

  void OnClickedNormal();
  void OnClickedHighQuality();
  void OnClickedApplayButton();
  void OnClickedHelpButton();

  bool m_bServiceItem;
  std::int8_t m_nAppliedQuality = 0;

 private:
  void ShowQuality(std::int8_t quality);
};

CMaintenancePage* MakePictureModeDlg(const PageArguments& arguments);

}  // namespace carepanel
