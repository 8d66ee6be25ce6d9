#pragma once
// The toolkit's tree view: the resource font, and the whole item tree from
// the resource file (each level's Item values, each entry's children the
// Item values of its own sub-key, to any depth).
#include <string>

#include "platform/ui/classlib/control_classes.h"
#include "platform/ui/controls/common_controls.h"

namespace zel::uikit {

class CNvfTreeCtrl : public ui::CTreeCtrl {
  ZEL_DECLARE_DYNCREATE(CNvfTreeCtrl)

 public:
  CNvfTreeCtrl();
  ~CNvfTreeCtrl() override;

  ui::LRESULT WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) override;

  // Inserted as the last child of the parent, with only its text.
  ui::HTREEITEM InsertTextItem(ui::HTREEITEM parent, const std::u16string& text);
  // The Item values of the key under the parent, each followed by its own
  // children (sub-key key + ".Item" + NNN); existing items stay.
  void LoadItems(ui::HTREEITEM parent, const std::u16string& key);

 private:
  ui::LRESULT OnApplyResource(const char16_t* group, ui::LPARAM l);
};

}  // namespace zel::uikit
