#pragma once
// The n-up order dialog (template 5850): two or four pages per sheet,
// their order by four picture buttons, and the page frame. It works on the
// live settings; Cancel writes the opening snapshot back.
#include <cstdint>

#include "driver/ui/sheet/com_dlg.h"
#include "driver/ui/sheet/com_group.h"

// The order the buttons show; the settings keep theirs until a click.
class CNupOrderCache : public CComGroup {
 public:
  using CComGroup::CComGroup;
  std::uint16_t order = 0;
};

class CNupOrderButtons : public CComGroup {
 public:
  static constexpr int kFrame = 5854, kFirstButton = 5855, kFirstLabel = 5859;
  static constexpr int kTwoPageNames = 5890, kFourPageNames = 5893;
  static constexpr int kTwoSideBySide = 5910, kTwoStacked = 5913, kFour = 5916, kFourUpright = 5920;
  CNupOrderButtons(zel::ui::HWND window, CSheetSession* session, CNupOrderCache* cache)
      : CComGroup(window, session), cache(cache) {}
  void Refresh();
  void OnDrawItem(const zel::ui::DRAWITEMSTRUCT* item);

  int enabled[4] = {};
  int sideBySide = 0;
  CNupOrderCache* cache = nullptr;
};

class CDlgNup : public CComDlg {
 public:
  static constexpr int kTemplate = 5850;
  static constexpr int kTwoPages = 5852, kFourPages = 5853, kFrame = 5863, kXps = 5867;
  static constexpr int kOk = 5864, kCancel = 5865, kHelp = 5866;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  ~CDlgNup() override;
  void OnInitDialog(zel::ui::HWND hwnd, CSheetSession* session) override;
  void OnCommand(int id, int notification);
  void Refresh();

  CComGroup* pagesGroup = nullptr;
  CNupOrderButtons* orderButtons = nullptr;
  CComGroup* frameGroup = nullptr;
  CNupOrderCache* orderCache = nullptr;
};
