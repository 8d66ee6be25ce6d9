#pragma once
// The groups of the page set-up page: copies, the application block kept
// beside the page's settings, reduce/enlarge, n-up and poster selection,
// duplex with binding and the stamp mark.
#include <cstdint>

#include "driver/support/nv_wnd.h"
#include "driver/ui/sheet/com_group.h"

// A group of plain controls: up to four ids, the first first.
class CIdGroup : public CComGroup {
 public:
  CIdGroup(zel::ui::HWND window, CSheetSession* session, int id0, int id1 = 0, int id2 = 0, int id3 = 0)
      : CComGroup(window, session), ids{id0, id1, id2, id3} {}
  int ids[4];
};

// The copies edit with its label and up-down control.
class CCopiesGroup : public CComGroup {
 public:
  static constexpr int kLabel = 2508, kEdit = 2509, kSpin = 2510;
  CCopiesGroup(zel::ui::HWND window, CSheetSession* session);
  // 1 when the page must refresh.
  int OnCommand(int notification);
  void Refresh();
  void DisableAll();

  int writing = 0;
};

// The 188-byte application block at byte 1016 of the record with its
// switch, four option boxes and two texts of at most 40 characters.
class CCvpSetting : public CComGroup {
 public:
  static constexpr std::size_t kOffset = 1016, kSize = 188;
  static constexpr std::size_t kText1 = 4, kText2 = 88, kTextChars = 42;
  CCvpSetting(zel::ui::HWND window, CSheetSession* session);
  virtual ~CCvpSetting() = default;
  void Refresh();
  int OnCommand(int control_id);
  void DisableAll();
  void LimitText(int control_id, int limit);

  int active = 0;
  std::uint16_t idEnable = 7131, idText1 = 7138, idRelated1 = 7132, idText2 = 7141;
  std::uint16_t idRelated2 = 7139, idRelated3 = 7137, idRelated4 = 7140;
  std::uint16_t idOption[4] = {7133, 7134, 7135, 7136};
  std::uint8_t block[kSize] = {};
  int enabled = 0;

 private:
  void ReadBlock();
  void WriteBlock();
};

// A number in an edit as GetDlgItemInt reads it (signed): 0 when the text
// is no number.
int ReadEditNumber(zel::ui::HWND dialog, int id, int* value);
// Writes the number unless the edit shows it already; *writing is set
// around the write.
void WriteEditNumber(zel::ui::HWND dialog, int id, int value, int* writing);
// Enables a control when its state differs.
void EnableDlgItem(zel::ui::HWND dialog, int id, int on);
// Checks a button when its state differs.
void CheckDlgItem(zel::ui::HWND dialog, int id, int on);

// Reduce/enlarge: the switch, fit page or custom scale, and the scale
// edit with its label, up-down control and unit text.
class CScalingGroup : public CComGroup {
 public:
  static constexpr int kSwitch = 2518, kFit = 2519, kCustom = 2520, kLabel = 2521, kScale = 2522, kSpin = 2523,
                       kUnit = 2524;
  static constexpr int kMinScale = 10, kMaxScale = 400;
  CScalingGroup(zel::ui::HWND window, CSheetSession* session);
  ~CScalingGroup();
  int OnCommand(int id, int notification);
  void OnSpin(int scroll_code);
  void Refresh();
  void DisableAll();

  CComGroup* noticeGroup = nullptr;
  int writing = 0;

 private:
  int OnModeChange();
  void ShowRangeMessage();
  void CheckDuplexAfterScalingOff();
  // After a scaling change moved the current paper: the borderless state
  // its borderless kind asks for.
  void ApplyBorderlessOfNewPaper();
};

// N-up and poster: the switch, the two kind radios and their settings
// buttons (at one place; one of them shows).
class CLayoutGroup : public CComGroup {
 public:
  static constexpr int kSwitch = 2525, kNup = 2526, kNupSettings = 2527, kPoster = 2528, kPosterSettings = 2529;
  CLayoutGroup(zel::ui::HWND window, CSheetSession* session) : CComGroup(window, session) {}
  int OnCommand(int id);
  void Refresh();
  void DisableAll();
  // 1 when the layout code was changed.
  int ApplyLayout(int code);
};

// Layout codes and the n-up geometry the page and its dialogs share.
namespace LayoutRules {
// Manual duplex of kind 3: the page's layout, scaling and copies lock.
int IsDuplexKind3Lock(CData& settings);
// Two pages of a sheet lie side by side (else stacked).
int IsSideBySide(CData& settings);
}  // namespace LayoutRules

// Duplex printing: the manual (2531) and unit (2532) boxes at one place,
// the binding margin button, booklet, automatic or manual, and the
// automatic duplex density button.
class CDuplexGroup : public CComGroup {
 public:
  static constexpr int kManual = 2531, kDuplex = 2532, kBinding = 2533, kBooklet = 2534, kAuto = 2544,
                       kManualRadio = 2545, kDensity = 2546;
  CDuplexGroup(zel::ui::HWND window, CSheetSession* session) : CComGroup(window, session) {}
  int OnCommand(int id);
  // The full form for models with a duplex unit kind, else the short one.
  void Refresh(int full);
  void DisableAll();

 private:
  void Message(int code);
  int ManualAllowed();
  int AutoAllowed();
  void ClampBindingWidth();
};

namespace LayoutRules {
// Booklet off, the binding edge set again (left when none), which sets
// dmDuplex for it, and the duplex rules.
void ReapplyBinding(CData& settings);
int IsDuplexUnitInstalled(CData& settings);
}  // namespace LayoutRules

// The stamp mark: the switch, the list of stamp records and the two
// buttons that hand the records to the watermark module.
class CStampMarkGroup : public CComGroup {
 public:
  static constexpr int kCheck = 2536, kCombo = 2537, kAddDelete = 2538, kSettings = 2539;
  // The watermark module's exports: both take the same arguments.
  using ModuleDialog = void* (*)(zel::ui::HWND owner, void* language_module, std::uint8_t* records,
                                 std::uint32_t* count, std::int16_t* index, std::uint16_t capacity,
                                 const std::int32_t* paper_pair, const std::int32_t* margins, std::uint32_t reserved,
                                 const char16_t* help_file, void* callbacks);
  CStampMarkGroup(zel::ui::HWND window, CSheetSession* session);
  ~CStampMarkGroup();
  int OnCommand(int id, int notification);
  void Refresh();
  void OnDrawItem(const zel::ui::DRAWITEMSTRUCT* item);
  void DisableAll();
  // The new current record, or -1.
  int RunWatermarkModule(int add_delete);
  void StoreCurrentIntoRecord(int index);
  int ListDiffers();

  CComGroup* bitmapGroup = nullptr;
  CNVComboBox combo;

 private:
  std::uint32_t Count();
};
