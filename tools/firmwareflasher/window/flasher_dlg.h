#pragma once
// The waiting window (dialog 102): "Updating firmware" with the wait
// cursor over it; Enter, Esc and its close box do not end it.
#include <filesystem>

#include "platform/ui/window/window_types.h"

namespace zel::flasher {

class CFirmwareFlasherDlg {
 public:
  // The bundle beside the program; false when the window cannot be made.
  bool Create(const std::filesystem::path& program);
  void Destroy();
  zel::ui::HWND hwnd() const { return hwnd_; }

 private:
  zel::ui::HWND hwnd_ = nullptr;
};

}  // namespace zel::flasher
