/*
 * Takes WM_DROPFILES ahead of the edit class, sets the first dropped path as the text, then lets
 * the default handling finish the message.
 */
#include "setup/driverwizard/ui/drop_edit.h"

#include <string>

#include "platform/ui/window/drop_files.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace driverwizard {

ui::LRESULT CDropEdit::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_DROPFILES) {
    OnDropFiles(w);
    // Then the default course, which frees the drop.
    return Default();
  }
  return CEdit::WindowProc(msg, w, l);
}

void CDropEdit::OnDropFiles(ui::WPARAM w) {
  const auto drop = reinterpret_cast<ui::HDROP>(w);
  if (ui::DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0) == 0) return;
  const ui::UINT length = ui::DragQueryFileW(drop, 0, nullptr, 0);
  // The reported length excludes the terminator that the query writes, hence one extra unit, cut
  // off again below.
  std::u16string path(length + 1, u'\0');
  ui::DragQueryFileW(drop, 0, path.data(), length + 1);
  path.resize(length);
  SetWindowText(path);
}

}  // namespace driverwizard
