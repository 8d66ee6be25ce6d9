#pragma once
// The quality details dialog (template 5010): a trackbar over the model's
// quality levels, those the paper type and colour mode do not offer greyed
// and skipped, and the bidirectional printing check box.
#include <cstdint>
#include <memory>

#include "driver/ui/sheet/com_dlg.h"
#include "driver/ui/sheet/com_group.h"

class CQualityLevelGroup : public CComGroup {
 public:
  struct Level {
    int available = 0;
    int labelId = 0;
  };
  CQualityLevelGroup(zel::ui::HWND window, CSheetSession* session);
  // Trackbar on the level in force, its name in 5011.
  void ShowCurrent();
  // 1 when the dialog is to refresh.
  int OnScroll(zel::ui::WPARAM w);

  int nameTextId = 5011;
  int trackbarId = 5014;
  std::uint16_t levelCount = 0;
  std::unique_ptr<Level[]> levels;

 private:
  int BuildTable();
  bool Available(int position) const {
    return position >= 0 && position < levelCount && levels && levels[position].available;
  }
  void ApplyLevel(std::int32_t level);
};

class CBidirGroup : public CComGroup {
 public:
  static constexpr int kCheckBox = 5013;
  CBidirGroup(zel::ui::HWND window, CSheetSession* session) : CComGroup(window, session) {}
  void Refresh();
  int checkBoxId = kCheckBox;
};

class CDlgDetailRes : public CComDlg {
 public:
  static constexpr int kTemplate = 5010;
  static constexpr int kIcon = 5012, kOk = 5022, kCancel = 5023, kHelp = 5024;
  static constexpr std::uint16_t kIconBitmap = 5040;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  ~CDlgDetailRes() override;
  void OnInitDialog(zel::ui::HWND hwnd, CSheetSession* session) override;
  void OnOK() override;
  void Refresh();

  CQualityLevelGroup* levelGroup = nullptr;
  CBidirGroup* bidirGroup = nullptr;

 private:
  void OnCommand(int id);
};
