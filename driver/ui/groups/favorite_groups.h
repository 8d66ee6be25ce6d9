#pragma once
// The favourites combo with its register button, and the restore-defaults
// button, of both settings pages. Favourites are the named settings of the
// user custom data; the combo's first entry stands for the working
// settings as they are.
#include <cstdint>

#include "driver/support/nv_wnd.h"
#include "driver/ui/sheet/com_group.h"

class CFavoriteGroup : public CComGroup {
 public:
  // The combo's item data of the working settings' entry.
  static constexpr int kCurrentSettings = 30000;

  CFavoriteGroup(zel::ui::HWND window, CSheetSession* session, int combo_id, int register_button_id);

  void Refresh();
  // 1 when the settings changed and the page must refresh, else 0.
  int OnCommand(int id, int notification);
  // Without permission to change: the combo and the button are disabled.
  void DisableIfLocked();
  // 1 with the comment of the favourite under the pointer of the combo's
  // open list (list_box) in comment260, else 0.
  int ShowCommentHint(zel::ui::HWND list_box, char16_t* comment260);

  CNVComboBox combo;
  int registerButtonId = 0;

 private:
  // The record indexes offered, after the working settings' entry.
  int BuildList(int* out, int capacity);
  void ApplyFavorite(std::uint32_t favorite);
};

class CDefaultGroup : public CComGroup {
 public:
  CDefaultGroup(zel::ui::HWND window, CSheetSession* session, int page_setup);
  // 1 when the defaults were put back, 0 when the question was cancelled.
  int OnClick();

  int buttonId = 0;
};
