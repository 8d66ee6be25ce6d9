#pragma once
// The toolkit's combo box: entries, font and colours from the resource
// file, the resource key kept as a window text of its own (the edit field
// is never set through it), a dropped list as wide as the widest entry,
// sized up to the control's Position height and opened upwards when the
// work area ends below, and a mouse wheel that can be kept from a closed
// combo box.
#include <string>

#include "maintenance/uikit/ctrl_color.h"
#include "platform/ui/classlib/control_classes.h"

namespace zel::uikit {

class CNvfComboBox : public ui::CComboBox, public CtrlColor {
  ZEL_DECLARE_DYNCREATE(CNvfComboBox)

 public:
  // Creation by class name passes FALSE.
  explicit CNvfComboBox(BOOL block_wheel = FALSE);
  ~CNvfComboBox() override;

  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;
  BOOL PreTranslateMessage(ui::MSG* msg) override;

  virtual void UpdateDroppedWidth();
  // -1 without entries, else the sum of the entries' text heights.
  virtual int GetItemsTextHeight();

  const std::u16string& KeyText() const { return key_text_; }
  BOOL BlocksWheel() const { return block_wheel_; }
  int DroppedWidth() const { return dropped_width_; }
  int ListHeight() const { return list_height_; }
  int MaxListHeight() const { return max_list_height_; }
  // The entry's text; empty for an index without an entry.
  std::u16string ItemText(int index) const;

 private:
  ui::LRESULT OnApplyResource(const char16_t* group, ui::LPARAM l);
  ui::HWND ListWindow() const;
  void PlaceDroppedList();

  std::u16string key_text_;
  BOOL block_wheel_;
  int dropped_width_ = 0;
  int list_height_ = 0;
  int max_list_height_ = 0;
};

}  // namespace zel::uikit
