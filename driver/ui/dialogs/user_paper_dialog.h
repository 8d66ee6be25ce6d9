/*
 * Declares a dialog and the two control groups it works with, all three holding a plain pointer to
 * a CUserPaperState. One group carries the ids of the list and the name field, the other those of
 * the width, length, unit and roll width controls. The dialog's private methods split the work by
 * event and by step, from reading the edits to rebuilding the list. Several control numbers stand
 * both in the groups and in the dialog's constants, so a renumbered control has to be changed in
 * both places.
 */
#pragma once
// The user-defined paper sizes dialog (template 5540): the user's own named
// papers of the user custom data, kept, overwritten and deleted at once; a
// width from the driver data file's roll widths and a typed or stepped
// length, in millimetres or inches.
#include <cstdint>

#include "driver/support/nv_wnd.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/sheet/com_dlg.h"
#include "driver/ui/sheet/com_group.h"

class CUserPaperList : public CComGroup {
 public:
  // The group stores the caller's pointer without copying the state, so the state must stay alive
  // for as long as the group uses it.
  CUserPaperList(zel::ui::HWND window, CSheetSession* session, CUserPaperState* state)
      : CComGroup(window, session), state(state) {}
  CUserPaperState* state;
  int listId = 5542;
  int nameEditId = 5545;
  int reselectPending = 0;
  int nameEdited = 0;
  int firstFill = 1;
};

class CUserPaperSize : public CComGroup {
 public:
  // The roll width box is bound to control 5563 here, the same number as CDlgUser::kRollWidths.
  CUserPaperSize(zel::ui::HWND window, CSheetSession* session, CUserPaperState* state)
      : CComGroup(window, session), state(state), rollWidths(window, 5563) {}
  CUserPaperState* state;
  int widthEdit = 5547, widthSpin = 5548, widthRange = 5549;
  int lengthEdit = 5551, lengthSpin = 5552, lengthRange = 5553;
  int millimetreRadio = 5555, inchRadio = 5556, borderlessBox = 5562;
  CNVComboBox rollWidths;
  int borderlessNote = 5564, widthLabel = 5546, rollWidthLabel = 5565;
  std::uint16_t skipRefresh = 0;
};

class CDlgUser : public CComDlg {
 public:
  static constexpr int kTemplate = 5540;
  static constexpr int kList = 5542, kName = 5545, kLength = 5551, kLengthSpin = 5552, kRollWidths = 5563;
  static constexpr int kMillimetres = 5555, kInches = 5556, kSave = 5557, kDelete = 5558;
  static constexpr int kOk = 5559, kCancel = 5560, kHelp = 5561;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);
  ~CDlgUser() override;
  void OnInitDialog(zel::ui::HWND hwnd, CSheetSession* session) override;
  void OnOK() override;
  void OnCancel() override;
  void Refresh();

  // These three start as null, so code that can run before they are set has to test them first.
  CUserPaperState* state = nullptr;
  CUserPaperList* list = nullptr;
  CUserPaperSize* size = nullptr;
  int borderlessSeen = 0;

 private:
  void OnCommand(int id, int notification);
  void OnDrawItem(const zel::ui::DRAWITEMSTRUCT* item);
  void OnSpin(zel::ui::WPARAM w, zel::ui::LPARAM l);
  int Unit();
  void Limits(int* min_width, int* max_width, int* min_length, int* max_length);
  void SetValues(int width, int length);
  void FillRollWidths();
  void SelectRollWidthOfWidth();
  void ShowEntry(int list_index);
  void RebuildList();
  void CheckName();
  void CheckNameLabel();
  void ReadEdits();
  void OnNameChange();
  void OnSelection();
  void OnUnit(int unit);
  void Save();
  void Delete();
  void StoreIntoModelPaper();
  int Message(int text_id, zel::ui::UINT buttons, int number = -1);
  int FindUserPaper(const char16_t* name);
  std::uint32_t DrawingMask();
  bool Available(int user_paper);
};
