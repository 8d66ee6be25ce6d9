#pragma once
// Resource fonts: FontFace, FontSize and FontStyle of a window's key over
// its base font, and the process's cache of one font handle per
// description.
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/window_types.h"

namespace zel::uikit {

class CFontStocker {
 public:
  using Creator = std::function<ui::HFONT(const ui::LOGFONTW&)>;
  // Fonts made with the layer's CreateFontIndirectW unless told otherwise.
  explicit CFontStocker(Creator create = {});
  ~CFontStocker();
  CFontStocker(const CFontStocker&) = delete;
  CFontStocker& operator=(const CFontStocker&) = delete;

  static CFontStocker& Instance();
  // The shared handle for the description (a failed creation is kept and
  // answered again); the caller never deletes it.
  ui::HFONT GetFont(const ui::LOGFONTW& font);

 private:
  Creator create_;
  // The dialogs of several threads (one busy box a printer) share the stock.
  std::mutex lock_;
  std::vector<std::pair<ui::LOGFONTW, ui::HFONT>> entries_;
};

// Builds the window's resource font, sets it (no redraw) and answers the
// description used.
ui::LOGFONTW ApplyResourceFont(ui::HWND window);

}  // namespace zel::uikit
