#pragma once
// The document sheet's pages (main 900, page set-up 901, utility 902) and
// the printer sheet's version page (31108).
#include <cstdint>

#include "driver/support/nv_wnd.h"
#include "driver/ui/sheet/com_dlg.h"
#include "driver/ui/sheet/com_group.h"

namespace UtilityTab {

// The display-language selector: combo 2846 with label 2845.
class CLanguageUI {
 public:
  static constexpr int kLabel = 2845, kCombo = 2846;
  static constexpr std::uint16_t kAutomatic = 0x7FFF;

  CLanguageUI(zel::ui::HWND window, CSheetSession* session);
  virtual ~CLanguageUI() = default;
  int Fill();
  void SelectCurrent();
  void Apply();

  CComGroup group;
  CNVComboBox combo;

 private:
  int hasAutomatic_ = 0;
};

}  // namespace UtilityTab

class CQualityGroup;
class CColorAdjGroup;
class CPaperSourceGroup;
class CPreviewGroup;
class CBidirGroup;
class CPrnStsUI;
class CPaperTypeGroup;
class CBorderlessGroup;
class CPaperSizeGroup;
class CFavoriteGroup;
class CDefaultGroup;

// The main page: paper type, quality, colour adjustment, favourites, paper
// source and size, preview, borderless printing, display language and the
// printer's status panel. A group that is not made stays null.
class CPropMain : public CComPropSheet {
 public:
  static constexpr int kTemplate = 900;
  static constexpr int kInkTimerFirst = 3, kInkTimerPeriodic = 4;
  static constexpr unsigned kFirstPollMs = 1000, kPeriodicPollMs = 180000;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  ~CPropMain() override;
  // After the page base's start: the groups and the status panel.
  void InitPage();
  void OnDestroy() override;
  void OnUser(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l);
  void RefreshAll();
  void OnPaint();
  void OnDrawItem(const zel::ui::DRAWITEMSTRUCT* item);
  void OnTimer(zel::ui::UINT_PTR id);

  CPaperTypeGroup* paperTypeGroup = nullptr;
  CQualityGroup* qualityGroup = nullptr;
  CColorAdjGroup* colorAdjGroup = nullptr;
  CFavoriteGroup* favoriteGroup = nullptr;
  CPaperSourceGroup* sourceGroup = nullptr;
  CPaperSizeGroup* paperSizeGroup = nullptr;
  CPreviewGroup* previewGroup = nullptr;
  CBorderlessGroup* borderlessGroup = nullptr;
  CDefaultGroup* defaultGroup = nullptr;
  UtilityTab::CLanguageUI* languageGroup = nullptr;
  CBidirGroup* bidirGroup = nullptr;
  CPrnStsUI* inkMeter = nullptr;

 private:
  void Changed();
};

class CCopiesGroup;
class CScalingGroup;
class CLayoutGroup;
class CDuplexGroup;
class CStampMarkGroup;
class CSettingPainter;
class CCvpSetting;
class CIdGroup;

// The page set-up page. StudioDriverUi64's page makes the favourites,
// restore-defaults, orientation, collate and copies groups, the two
// pictures and the application block; the full set (AddFullSetPage) makes
// every group. A group that is not made stays null.
class CPropPageLayout : public CComPropSheet {
 public:
  static constexpr int kTemplate = 901;
  static constexpr int kFavoriteLabel = 2548, kFavoriteCombo = 2549, kFavoriteButton = 2550, kDefaults = 2552;
  static constexpr int kPortrait = 2502, kLandscape = 2503, kRotate180 = 2504, kMirror = 2505;
  static constexpr int kCollate = 2511, kReverseOrder = 2512, kCurrentSettings = 2541, kTroubleshooting = 2542;
  static constexpr int kOrientationPicture = 2501, kCopiesPicture = 2507, kLayoutPicture = 2530;
  static constexpr int kDocumentPaper = 2515, kOutputPaper = 2517;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  static zel::ui::INT_PTR FullSetDialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  // Adds the page with every group to a sheet as the entry point adds its
  // own (the page handle, or null).
  static zel::ui::HPROPSHEETPAGE AddFullSetPage(void* handle, zel::ui::PFNCOMPROPSHEET callback,
                                                CSheetSession* session);
  ~CPropPageLayout() override;
  void OnInitDialog(zel::ui::HWND hwnd, const zel::ui::PROPSHEETPAGEW* page);
  void OnUser(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l);
  void OnPaint();
  void OnDrawItem(const zel::ui::DRAWITEMSTRUCT* item);
  void OnVScroll(zel::ui::WPARAM w, zel::ui::LPARAM l);
  void Refresh();

  int fullSet = 0;
  CFavoriteGroup* favoriteGroup = nullptr;
  CDefaultGroup* defaultGroup = nullptr;
  CIdGroup* orientation = nullptr;
  CIdGroup* rotate180 = nullptr;
  CIdGroup* mirror = nullptr;
  CIdGroup* collate = nullptr;
  CIdGroup* reverseOrder = nullptr;
  CCopiesGroup* copies = nullptr;
  CPaperSizeGroup* documentPaper = nullptr;
  CPaperSizeGroup* outputPaper = nullptr;
  CScalingGroup* scaling = nullptr;
  CLayoutGroup* layout = nullptr;
  CDuplexGroup* duplex = nullptr;
  CStampMarkGroup* stamp = nullptr;
  CIdGroup* currentSettings = nullptr;
  CIdGroup* troubleshooting = nullptr;
  CIdGroup* orientationPicture = nullptr;
  CIdGroup* copiesPicture = nullptr;
  // The page illustration of 2530.
  CSettingPainter* layoutPicture = nullptr;
  CCvpSetting* cvp = nullptr;

 private:
  static zel::ui::INT_PTR Procedure(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM, int full);
  void CreateGroups();
  void RefreshSmallGroups();
  int OnCheckBox(int id);
  int OnOrientation();
  void ShowCurrentSettings();
};

class CPropEnvironment : public CComPropSheet {
 public:
  static constexpr int kTemplate = 902;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  ~CPropEnvironment() override;
  void OnUser(zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  UtilityTab::CLanguageUI* languageGroup = nullptr;
};

class CPropVersion : public CComPropSheet {
 public:
  static constexpr int kTemplate = 31108;
  static constexpr int kVersionText = 31105, kOtherLayout = 31101;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  void OnInitVersion(zel::ui::HWND hwnd, const zel::ui::PROPSHEETPAGEW* page);
};
