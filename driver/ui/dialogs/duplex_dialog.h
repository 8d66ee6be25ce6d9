#pragma once
// The binding margin dialog (template 6050): the binding edge, the
// binding width and its unit. It works on the live settings; Cancel writes
// the opening snapshot back.
#include "driver/ui/sheet/com_dlg.h"
#include "driver/ui/sheet/com_group.h"

class CBindingWidthGroup : public CComGroup {
 public:
  static constexpr int kLabel = 6058, kEdit = 6059, kSpin = 6060, kRange = 6061, kUnitFrame = 6062, kMm = 6063,
                       kInch = 6064;
  using CComGroup::CComGroup;
  int writing = 0;
  int max = 0, min = 0;
};

class CDlgDuplex : public CComDlg {
 public:
  static constexpr int kTemplate = 6050;
  static constexpr int kLeft = 6052, kLeftPicture = 6053, kTop = 6054, kTopPicture = 6055, kRight = 6056,
                       kRightPicture = 6057, kXps = 6068, kOk = 6065, kCancel = 6066, kHelp = 6067;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  ~CDlgDuplex() override;
  void OnInitDialog(zel::ui::HWND hwnd, CSheetSession* session) override;
  void OnCommand(int id, int notification);
  void OnSpin(zel::ui::WPARAM w);
  void Refresh();

  CComGroup* edgeGroup = nullptr;
  CBindingWidthGroup* widthGroup = nullptr;

 private:
  int Decimals();
  void Format(int value, char16_t* out260);
  void ReadRange();
  int EditValue();
};
