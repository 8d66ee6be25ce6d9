#pragma once
// The toolkit's report list: column headings, widths and alignments, small
// icons, font and colours from the resource file; rows drawn by the control
// itself (owner-draw fixed) so that selection, icons and colours look the
// same in every dialog.
#include "maintenance/uikit/ctrl_color.h"
#include "platform/ui/classlib/control_classes.h"
#include "platform/ui/controls/image_list.h"

namespace zel::uikit {

class CNvfListCtrl : public ui::CListCtrl, public CtrlColor {
  ZEL_DECLARE_DYNCREATE(CNvfListCtrl)

 public:
  CNvfListCtrl();
  ~CNvfListCtrl() override;

  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;
  BOOL OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) override;

  virtual void DrawItem(ui::DRAWITEMSTRUCT* item);
  virtual void MeasureItem(ui::MEASUREITEMSTRUCT* item);

  ui::HIMAGELIST SmallImages() const { return images_; }

 private:
  ui::LRESULT OnApplyResource(const char16_t* group, ui::LPARAM l);
  void LoadColumns(const std::u16string& key);
  void LoadIcons(const std::u16string& key);
  void ReleaseImages();

  ui::HIMAGELIST images_ = nullptr;  // owned
};

}  // namespace zel::uikit
