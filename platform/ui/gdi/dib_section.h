#pragma once
// Keeps a DIB section whose bits are in their own format (any but 32-bit
// BI_RGB) in step with the 32-bit surface that drawing works on: the bits
// are decoded when the first drawing call touches the bitmap and encoded
// again when the outermost call that drew on it ends. Calls nest.
#include "platform/ui/gdi/device_context.h"

namespace zel::ui {

class DibSync {
 public:
  // Drawing into dest's bitmap, reading source's.
  explicit DibSync(HDC dest, HDC source = nullptr);
  // Reading a bitmap.
  explicit DibSync(HBITMAP read);
  ~DibSync();
  DibSync(const DibSync&) = delete;
  DibSync& operator=(const DibSync&) = delete;

 private:
  void Enter(HBITMAP bm, bool write, int slot);
  HBITMAP held_[2] = {nullptr, nullptr};
};

}  // namespace zel::ui
