#include "maintenance/uikit/nvf_tree_ctrl.h"

#include <cstdio>

#include "common/trace.h"
#include "maintenance/uikit/fonts.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"

namespace zel::uikit {
ZEL_IMPLEMENT_DYNCREATE(CNvfTreeCtrl, ui::CTreeCtrl)

CNvfTreeCtrl::CNvfTreeCtrl() = default;
CNvfTreeCtrl::~CNvfTreeCtrl() = default;

ui::HTREEITEM CNvfTreeCtrl::InsertTextItem(ui::HTREEITEM parent, const std::u16string& text) {
  std::u16string copy = text;
  ui::TVINSERTSTRUCTW insert;
  insert.hParent = parent;
  insert.hInsertAfter = ui::TVI_LAST();
  insert.item.mask = ui::TVIF_TEXT;
  insert.item.pszText = copy.data();
  return reinterpret_cast<ui::HTREEITEM>(SendMessage(ui::TVM_INSERTITEMW, 0, reinterpret_cast<ui::LPARAM>(&insert)));
}

namespace {

void Load(CNvfTreeCtrl& tree, XmlResAccessor& res, ui::HTREEITEM parent, const std::u16string& key) {
  for (int n = 0;; ++n) {
    const std::u16string text = res.GetAttribute(key, kAttrItem, n);
    if (text == kResourceNotFound) break;
    ui::HTREEITEM item = tree.InsertTextItem(parent, text);
    char tail[16];
    std::snprintf(tail, sizeof tail, ".Item%03d", n);
    Load(tree, res, item, key + ToUtf16(tail));
  }
}

}  // namespace

void CNvfTreeCtrl::LoadItems(ui::HTREEITEM parent, const std::u16string& key) {
  XmlResAccessor* res = XmlResAccessor::GetInstance(0);
  if (res != nullptr) Load(*this, *res, parent, key);
}

ui::LRESULT CNvfTreeCtrl::OnApplyResource(const char16_t* group_text, ui::LPARAM) {
  const std::u16string group = group_text != nullptr ? group_text : u"";
  if (group == u"Font") {
    ApplyResourceFont(m_hWnd);
  } else if (group == u"Caption") {
    LoadItems(ui::TVI_ROOT(), GetResourceKey(m_hWnd));
  }
  return 0;
}

ui::LRESULT CNvfTreeCtrl::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == WM_APPLY_RESOURCE) {
    try {
      return OnApplyResource(reinterpret_cast<const char16_t*>(w), l);
    } catch (const std::exception& e) {
      TraceFormatA(1024, "[ZEL] uikit: tree resources not applied: %s\n", e.what());
      return 0;
    }
  }
  return ui::CTreeCtrl::WindowProc(msg, w, l);
}

}  // namespace zel::uikit
