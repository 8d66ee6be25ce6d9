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

class CPropMain : public CComPropSheet {
 public:
  static constexpr int kTemplate = 900;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
};

class CPropPageLayout : public CComPropSheet {
 public:
  static constexpr int kTemplate = 901;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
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
