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
// The borderless state the current paper's borderless kind asks for (kind
// 1 state 3, kinds 2 and 3 state 2), selected when the paper has its
// borderless-kind flag; the kind, 0 without the flag.
std::uint32_t SelectPaperBorderlessState(CData& settings);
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

// The paper size combo (owner-drawn) in one of its roles: the main page's
// paper size (2124), the page set-up page's document (2515) and output
// (2517) paper, the paper-check dialog's output paper (5503) and the
// paper-assignment dialog's paper (6507). Entries: a model paper index, P +
// a user paper index (P model papers), or the same-as entries 30000 and
// 30001 of the output role.
class CPaperSizeGroup : public CComGroup {
 public:
  static constexpr int kMainCombo = 2124, kCheckCombo = 5503;
  static constexpr int kSameAsPaper = 30000, kSameAsPage = 30001;
  CPaperSizeGroup(zel::ui::HWND window, CSheetSession* session, int control_id);
  void Refresh();
  // 1 when the settings changed (the caller refreshes its page).
  int OnCommand(int notification);
  void OnDrawItem(const zel::ui::DRAWITEMSTRUCT* item);
  // Check role: the combo's choice becomes the output paper.
  void ApplyCheckChoice();

  CDlgItemWnd combo;
  int labelId = 0;
  int mainRole = 0;
  int documentRole = 0;
  int outputRole = 0;
  int checkRole = 0;
  int sameAsId = kSameAsPaper;
  int assignRole = 0;
  int listedScaling = -1;
  int listedTray = 0;

 private:
  std::uint32_t SourceMask();
  int PaperCount();
  int IsAvailable(int entry, std::uint32_t mask_bit);
  std::int32_t PaperIdOf(int entry);
  // The entries of the list, in order; *tray: the two-tray paper is shown
  // with its tray's name.
  void BuildList(int* entries, int* count, int capacity, int* tray);
  void EntryText(int entry, int tray, char16_t* out260);
  int OnSelChange();
  void CheckSource(int entry);
  void SetAutomaticOutputPaper(int entry);
  void CheckDuplex();
};
