#pragma once
// The folder edit of an application page: a file or folder dropped on it
// gives it the first dropped path as its text.
#include "platform/ui/classlib/value_control_classes.h"

namespace driverwizard {

class CDropEdit : public zel::ui::CEdit {
 protected:
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnDropFiles(zel::ui::WPARAM drop);
};

}  // namespace driverwizard
