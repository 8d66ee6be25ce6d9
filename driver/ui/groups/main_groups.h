#pragma once
// The print-mode groups of the main page: quality, colour adjustment and
// paper source, with the duplex checks of a source or favourite choice,
// the preview check box, and the plain companion of a paper source.
#include <cstdint>

#include "driver/support/nv_wnd.h"
#include "driver/ui/sheet/com_group.h"

class CData;

// What the user-paper dialog shows and the enable states of its buttons,
// with the paper-source companion and the selection mask.
class CUserPaperState : public CComGroup {
 public:
  CUserPaperState(zel::ui::HWND window, CSheetSession* session) : CComGroup(window, session) {}
  // The first source related to the given one without a borderless flag;
  // the source itself when there is none.
  static std::uint32_t FindPlainCompanion(CData* settings, std::uint32_t source);
  // The source bits that make a user paper selectable for the current source.
  static std::uint32_t GetSelectionMask(CData* settings);

  char16_t name[33] = {};
  std::int16_t index = 0;  // 0 the user-defined entry, k + 1 user paper k
  int itemData = 100;      // 100 the user-defined entry, else k
  int overwriteIndex = -1;
  int width = 0, length = 0;
  int okEnabled = 1, saveEnabled = 0, deleteEnabled = 0;
  int nameValid = 0;
  int noteShown = 0;
  std::int16_t lastIndex = 0;
};

class CQualityGroup : public CComGroup {
 public:
  static constexpr int kCombo = 2106;
  CQualityGroup(zel::ui::HWND window, CSheetSession* session);
  void Refresh();
  int OnCommand(int notification);
  // The item data of the quality class in force.
  int CurrentItem() const;

  CNVComboBox combo;
  int standardId = 2200;
  int fineId = 2201;
  int detailId = 2202;

 private:
  int FindModeIndex(int item, int colour) const;
  void FitSourceToQuality(int item);
};

class CColorAdjGroup : public CComGroup {
 public:
  CColorAdjGroup(zel::ui::HWND window, CSheetSession* session);
  void Refresh();
  int OnCommand(int control_id);

  int noCorrectionId = 5065;
  int icmId = 5064;
  int manualId = 5063;
  int settingsButtonId = 2114;
};

class CPaperSourceGroup : public CComGroup {
 public:
  static constexpr int kCombo = 2122;
  CPaperSourceGroup(zel::ui::HWND window, CSheetSession* session);
  void Refresh();
  int OnSelChange();

  CNVComboBox combo;
  int optionButtonId = 2128;

 private:
  int CheckQualityForSource(std::uint32_t source);
  int RaiseQualityLevel();
};

class CPreviewGroup : public CComGroup {
 public:
  static constexpr int kCheckBox = 2129;
  CPreviewGroup(zel::ui::HWND window, CSheetSession* session);
  void Refresh();
  // Stored value 266 as 0 and the preview flag from the box.
  void OnClick();
};

// The source to take when quality mode `mode` cannot print from the current
// one: the plain companion of a borderless source when it can (borderless
// printing is then what is turned off), else the paper type's fallback.
std::uint32_t SourceForMode(CData* settings, std::uint16_t mode, bool* borderless_off);

// Duplex printing off (flags 613 cleared, dmDuplex 1) after the message of
// the duplex kind; 1.
int SwitchDuplexOff(CComGroup* group);
// 1 when duplex printing was switched off for the source.
int CheckDuplexForSource(CComGroup* group, std::uint32_t source);
// The same after a favourite was applied.
int CheckDuplexForFavorite(CComGroup* group, std::uint32_t favorite);

// Keeps the combo when it holds exactly these items (data), else fills it
// anew with the texts; then nothing is selected by it.
void FillComboIfChanged(const CNVComboBox& combo, const int* data, const char16_t (*texts)[260], int count);
// Text of a string of the language module (empty when missing).
void LoadText(const CComGroup* group, int id, char16_t* out260);
// The model name, the caption of the groups' messages.
void ModelCaption(const CComGroup* group, char16_t* out260);
