#pragma once
// The favourites dialog (template 5400): registers the working settings
// under a name with a comment, overwrites a favourite of the same name,
// deletes favourites, and compares the selected favourite's settings with
// the working settings. Closing puts the working settings back as they
// were when it opened; the favourites table keeps what was done.
#include <cstdint>

#include "driver/ui/sheet/com_dlg.h"
#include "driver/ui/sheet/com_group.h"

struct CSaveState {
  char16_t name[256] = {};
  char16_t comment[256] = {};
  std::uint16_t created[8] = {};  // SYSTEMTIME
  int commentEnabled = 0;
  int canRegister = 0;
  int canDelete = 0;
  int canClose = 1;
  int selectedItem = -1;
  int fromList = 0;
};

// The groups of the dialog, each over its controls and the shared state.
class CSaveGroup : public CComGroup {
 public:
  CSaveGroup(zel::ui::HWND window, CSheetSession* session, CSaveState* s) : CComGroup(window, session), state(s) {}
  CSaveState* state;
};
class CSaveListGroup : public CSaveGroup {
 public:
  using CSaveGroup::CSaveGroup;
  int selectionChanged = 0;
  int nameEdited = 0;
};
class CSaveCommentGroup : public CSaveGroup {
 public:
  using CSaveGroup::CSaveGroup;
  int commentEdited = 0;
};
class CSaveDateGroup : public CSaveGroup {
 public:
  using CSaveGroup::CSaveGroup;
  void OnDrawItem(const zel::ui::DRAWITEMSTRUCT* item);
};
class CSaveCompareList : public CSaveGroup {
 public:
  using CSaveGroup::CSaveGroup;
  // Rebuilds the three columns and the rows for the favourite (record -1:
  // none selected).
  void Fill(int record);
  int shownRecord = -2;
};

class CDlgSave : public CComDlg {
 public:
  static constexpr int kTemplate = 5400;
  static constexpr int kList = 5402, kName = 5404, kCommentLabel = 5405, kComment = 5406, kDate = 5408;
  static constexpr int kCompare = 5409, kRegister = 5410, kDelete = 5411, kClose = 5412, kHelp = 5413;
  static constexpr int kNameLimit = 31, kCommentLimit = 255;
  static zel::ui::INT_PTR DialogProc(zel::ui::HWND, zel::ui::UINT, zel::ui::WPARAM, zel::ui::LPARAM);

  ~CDlgSave() override;
  void OnInitDialog(zel::ui::HWND hwnd, CSheetSession* session) override;
  void OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l);
  void Update();
  int Register();
  int Delete();
  // Message kind 0 (overwrite?), 1 (the table is full) or 2 (delete?).
  int AskOrTell(zel::ui::UINT style, int kind);

  CSaveState* state = nullptr;
  CSaveListGroup* listGroup = nullptr;
  CSaveCommentGroup* commentGroup = nullptr;
  CSaveDateGroup* dateGroup = nullptr;
  CSaveCompareList* compareList = nullptr;

 private:
  void FillList();
  int NameIsValid();
  int NameIsFree();
  void SelectByName();
  void LimitText(int control, int limit);
  int SelectedCount();
};

// The first favourite (record order) of exactly that name, -1 when none.
int FindFavoriteByName(CData& settings, const char16_t* name);
