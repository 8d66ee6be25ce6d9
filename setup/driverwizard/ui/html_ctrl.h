#pragma once
// CHtmlCtrl: the agreement's view, a child control that shows an HTML file
// as text (tags dropped, blocks as lines, references decoded) or any other
// file as it stands, read-only and scrollable, in an inner edit control
// (its first child) that takes the keyboard. Nothing in it navigates: a
// path beginning with "app:" is refused. Its owner deletes it.
#include <string>

#include "platform/ui/classlib/wnd.h"

namespace driverwizard {

inline constexpr char16_t kHtmlCtrlClass[] = u"DriverWizardHtmlView";

class CHtmlCtrl : public zel::ui::CWnd {
 public:
  using zel::ui::CWnd::Create;
  // A bordered child with a tab stop.
  zel::ui::BOOL Create(const zel::ui::RECT& rect, zel::ui::CWnd* parent, int id);
  // Shows the file and then posts WM_COMMAND (this object, 1) to the
  // parent; zel::ui::FALSE for an "app:" path or a file that cannot be read.
  zel::ui::BOOL Navigate2(const std::u16string& path);
  zel::ui::HWND Text() const { return text_; }

  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

 private:
  zel::ui::HWND text_ = nullptr;
};

}  // namespace driverwizard
