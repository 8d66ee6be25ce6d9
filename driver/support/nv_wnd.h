#pragma once
// Wrappers of a dialog item and of a combo box, and the owner-draw of a
// combo item's text.
#include "platform/ui/window/window_types.h"

class CNVWnd {
 public:
  CNVWnd(zel::ui::HWND dialog, int item_id);
  virtual ~CNVWnd() = default;
  zel::ui::HWND Window() const { return window_; }
  int ItemId() const { return item_id_; }
  // Enables and shows, or disables and hides.
  void Show(int on) const;

 protected:
  zel::ui::HWND window_ = nullptr;
  int item_id_ = 0;
};

// EnableWindow(on), then SW_SHOW or SW_HIDE, of a dialog item.
void ShowDlgItem(zel::ui::HWND dialog, int item_id, int on);

class CNVComboBox : public CNVWnd {
 public:
  CNVComboBox(zel::ui::HWND dialog, int item_id);
  // Also sets the height of the selection field (CB_SETITEMHEIGHT -1).
  CNVComboBox(zel::ui::HWND dialog, int item_id, int item_height);

  // Selects the first item with that data: its index, -1 when none (the
  // selection stays).
  int SelectByData(zel::ui::LPARAM value) const;
  // The selected item's data, -1 (CB_ERR) without a selection.
  zel::ui::LRESULT GetSelectedData() const;
  // The selected item's text into 260 characters; its length, 0 without.
  int GetSelectedText(char16_t* buffer260) const;
  // -1 is refused (answers -1, the item keeps its data).
  int SetItemData(int index, zel::ui::LPARAM value) const;
  // Draws an owner-drawn item: the given text (count characters) or the
  // item's own; 1 when drawn.
  int DrawItemText(const zel::ui::DRAWITEMSTRUCT* item, const char16_t* text, int count) const;
};

// The combo box with its item height, as the owner-drawn paper lists bind it.
class CDlgItemWnd : public CNVComboBox {
 public:
  CDlgItemWnd(zel::ui::HWND dialog, int item_id, int item_height) : CNVComboBox(dialog, item_id, item_height) {}
  int DrawComboItem(const zel::ui::DRAWITEMSTRUCT* item, const char16_t* text, int length) const {
    return DrawItemText(item, text, length);
  }
};

// Draws a combo item's own text (64 characters) with the system colours of
// its state; answers the item's data.
zel::ui::LRESULT DrawColorComboItem(zel::ui::HWND dialog, const zel::ui::DRAWITEMSTRUCT* item);
