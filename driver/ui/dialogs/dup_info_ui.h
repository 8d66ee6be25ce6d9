#pragma once
// The automatic duplex density dialog (template 6400): a document type of
// the model's duplex-density table applies its preset density and drying
// time at once; moving a slider or typing a density makes the user-setting
// entry the chosen type. OK stores the slider values, Cancel writes the
// dialog's snapshot back.
#include <cstdint>

#include "driver/ui/sheet/com_dlg.h"
#include "driver/ui/sheet/com_group.h"
#include "platform/ui/window/window_types.h"

// One document type of the model's table.
struct CDupTypeEntry {
  std::uint16_t labelId;    // k + 6450, 0 for a kind without controls
  std::uint16_t bitmapId;   // k + 6460
  std::uint16_t pictureId;  // k + 6470
  std::uint16_t radioId;    // k + 6480
  std::uint16_t presetFlag;
  std::uint16_t reserved;
  std::int32_t density;  // preset p; the setting becomes -p
  std::int32_t dryTime;
};

class CDupTypeGroup : public CComGroup {
 public:
  CDupTypeGroup(zel::ui::HWND window, CSheetSession* session);
  ~CDupTypeGroup();
  CDupTypeGroup(const CDupTypeGroup&) = delete;
  CDupTypeGroup& operator=(const CDupTypeGroup&) = delete;

  void Refresh();
  // The user-setting entry becomes the chosen type; nothing without one.
  void ChooseUserSetting();
  // The entry of a radio or picture button, -1 when none.
  int EntryOfControl(int id) const;
  // The first entry without a preset, -1 when none.
  int UserEntry() const;
  int Chosen() const;
  void DrawItem(const zel::ui::DRAWITEMSTRUCT* item);

  CDupTypeEntry* entries = nullptr;
  int count = 0;
  std::uint16_t userBitmapId = 6429;
  int firstRadioId = 6480;
  int lastRadioId = 6484;
};

class CDupSliderGroup : public CComGroup {
 public:
  enum Flags { kShown = 1, kNegative = 2, kWriting = 4 };
  struct Ids {
    int label, slider, maxLabel, minLabel, edit, unit, sign;
    int minimum, maximum;
  };
  CDupSliderGroup(zel::ui::HWND window, CSheetSession* session, const Ids& ids, int density);
  ~CDupSliderGroup();

  void Refresh();
  // 1 when the value changed.
  int OnSlider();
  int OnEditChange();
  void OnEditKillFocus();
  void DrawSign(const zel::ui::DRAWITEMSTRUCT* item);

  Ids ids;
  int isDensity;
  int value = 0;
  std::uint16_t flags = 0;
  int minusOnly = 0;

 private:
  int Setting() const;
  void ShowMagnitude();
  void RepaintSign();
};

class CDupInfoUI : public CComDlg {
 public:
  static constexpr int kTemplate = 6400;
  static constexpr int kDensitySlider = 6405, kDensitySign = 6406, kDensityEdit = 6407, kDrySlider = 6412;
  static constexpr int kOk = 6417, kCancel = 6418, kHelp = 6419;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  ~CDupInfoUI() override;
  void OnInitDialog(zel::ui::HWND hwnd, CSheetSession* session) override;
  void OnOK() override;
  void OnCancel() override;

  CDupTypeGroup* typeGroup = nullptr;
  CDupSliderGroup* densityGroup = nullptr;
  CDupSliderGroup* dryGroup = nullptr;

 private:
  void OnCommand(int id, int notification);
  void OnTypeClicked(int id);
  void OnScroll(zel::ui::HWND slider);
};

// The classic sign cell beside a numeric edit: the character over the
// item's rectangle, then the frame that joins the cell to the edit.
// previous_background is put back after the text; window_background tells
// which colour the edit behind has.
void DrawSignButton(const zel::ui::DRAWITEMSTRUCT* item, zel::ui::COLORREF previous_background,
                    int window_background, const char16_t* character);
