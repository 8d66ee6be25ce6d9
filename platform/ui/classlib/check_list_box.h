#pragma once
// The class library's check list box: an owner-drawn list box with strings
// (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS) bound to this object, each item
// drawn with a check box left of its text. A click on an item's box, or
// Space on the current item, turns an enabled item's check with the auto
// style and tells the parent CLBN_CHKCHANGE (WM_COMMAND); a disabled item
// is drawn grey and keeps its check.
#include <vector>

#include "platform/ui/classlib/wnd.h"

namespace zel::ui {

constexpr UINT CLBN_CHKCHANGE = 40;

class CCheckListBox : public CWnd {
  ZEL_DECLARE_DYNAMIC(CCheckListBox)

 public:
  // BS_AUTOCHECKBOX (the default) or BS_CHECKBOX (only SetCheck turns).
  void SetCheckStyle(UINT style) { style_ = style; }
  UINT GetCheckStyle() const { return style_; }
  void SetCheck(int index, int check);
  int GetCheck(int index) const;
  void Enable(int index, BOOL enabled = TRUE);
  BOOL IsEnabled(int index) const;

  int AddString(const char16_t* text);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  LRESULT GetItemData(int index) const;
  int SetItemData(int index, LRESULT data);
  // The width of an item's box and the gap after it.
  int CheckAreaWidth() const;

  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
  // A list bound after it was made measured its items without the box.
  void PreSubclassWindow() override;
  BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;

 private:
  struct ItemState {
    int check = 0;
    bool enabled = true;
  };
  void Toggle(int index);
  void DrawItem(const DRAWITEMSTRUCT& d);
  std::vector<ItemState> items_;
  UINT style_ = 0x3;  // BS_AUTOCHECKBOX
};

}  // namespace zel::ui
