#pragma once
// The paper groups of the main page and the paper dialogs: the loading
// notes of a paper, the borderless check box with its overflow button, the
// paper type combo and the paper size combo. A paper choice is never
// refused: the dependent settings follow and the user is told.
#include <cstdint>

#include "driver/support/nv_wnd.h"
#include "driver/ui/sheet/com_group.h"

class CData;

// A paper's record: a model paper record, or a user paper of the user
// custom data.
struct PaperRecord {
  bool found = false;
  bool model = false;
  std::uint16_t index = 0;
};
// The record of a paper size ID (model papers in search class 2 first).
PaperRecord FindPaperRecord(CData& settings, std::int32_t paper_id);
// The record of the current paper.
PaperRecord FindCurrentPaperRecord(CData& settings);
// The dword at +20 of the record; 0 when there is none.
std::uint32_t PaperFlags20(CData& settings, const PaperRecord& record);
// The borderless kind byte of the record (a user paper takes that of the
// last model paper record).
std::uint32_t PaperBorderlessKind(CData& settings, const PaperRecord& record);
// 1 when fit-to-output-paper or a custom scale is on.
int IsScalingOn(CData& settings);
// The name of four-edge (2977) or left-right (2978) borderless printing of
// a source; 0 for a plain source.
int BorderlessNameId(CData& settings, std::uint32_t source);

class CPaperNoteGroup : public CComGroup {
 public:
  CPaperNoteGroup(zel::ui::HWND window, CSheetSession* session, int control_id);
  // The low 16 bits of the paper's flags at +20 (the output paper's for
  // the output and check roles).
  std::uint32_t GetPaperNoteFlags();
  // The loading notes of the paper now set; before: its flag word before
  // the change.
  void ShowNotes(std::uint32_t before);

  int mainRole = 0;
  int documentRole = 0;
  int outputRole = 0;
  int checkRole = 0;
  int assignRole = 0;
};

class CBorderlessGroup : public CComGroup {
 public:
  static constexpr int kCheckBox = 2125, kButton = 2127;
  CBorderlessGroup(zel::ui::HWND window, CSheetSession* session, int with_overflow);
  void Refresh();
  // 1: the page refreshes; 0 without settings.
  int OnClick();
  // The first related source with a borderless flag; the source itself
  // when there is none.
  std::uint32_t BorderlessCompanion(std::uint32_t source);
  int HasBorderlessCompanion();
  int PaperForbidsBorderless();
  int IsCheckDisabled();

  int checkId = kCheckBox;
  int buttonId = kButton;
  int withOverflow = 0;
};

class CPaperTypeGroup : public CComGroup {
 public:
  static constexpr int kCombo = 2103, kAssignCombo = 6505;
  CPaperTypeGroup(zel::ui::HWND window, CSheetSession* session, int control_id);
  // 1, or 0 without combo or settings.
  int Refresh();
  void SelectCurrent();
  int OnCommand(int notification);

  CNVComboBox combo;
  int mainRole = 0;
  int assignRole = 0;

 private:
  int OnSelChange();
  void MediaName(char16_t* out260);
};
