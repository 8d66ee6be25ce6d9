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

class CPropPageLayout : public CComPropSheet {
 public:
  static constexpr int kTemplate = 901;
  static constexpr int kFavoriteCombo = 2549, kFavoriteButton = 2550, kDefaults = 2552;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  ~CPropPageLayout() override;
  void OnUser(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnCommand(int id, int code);

  // The page's other groups come with the page set-up work.
  CFavoriteGroup* favoriteGroup = nullptr;
  CDefaultGroup* defaultGroup = nullptr;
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
