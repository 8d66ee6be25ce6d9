/*
 * Builds a memory DC compatible with a reference DC and selects its own bitmap into it,
 * remembering the displaced one so that the destructor can put it back.
 */
#include "maintenance/uikit/mem_dc.h"

#include "maintenance/uikit/errors.h"
#include "platform/ui/gdi/dib_format.h"

namespace zel::uikit {

CMemDC::CMemDC(ui::CDC* reference, int width, int height, BOOL monochrome) : reference_(reference) {
  if (!CreateCompatibleDC(reference)) throw SystemError();
  if (monochrome) {
    if (!mono_bitmap_.CreateBitmap(width, height, 1, 1, nullptr)) throw SystemError();
    previous_ = SelectObject(&mono_bitmap_);
    return;
  }
  if (width == 0 || height == 0) return;
  ui::BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(ui::BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  // A negative height would ask for a top-down DIB; the absolute value keeps the rows bottom-up.
  bmi.bmiHeader.biHeight = height < 0 ? -height : height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = ui::BI_RGB;
  void* bits = nullptr;
  color_bitmap_ = ui::CreateDIBSection(reference != nullptr ? reference->m_hDC : nullptr, &bmi,
                                       sizeof(ui::BITMAPINFOHEADER), ui::DIB_RGB_COLORS, &bits);
  if (color_bitmap_ != nullptr) previous_ = SelectObject(color_bitmap_);
}

CMemDC::~CMemDC() {
  if (m_hDC != nullptr) {
    // GDI does not delete a bitmap while it is selected into a DC, so the old one goes back first.
    // mono_bitmap_ is a member and is destroyed only after this body.
    if (previous_ != nullptr) ui::SelectObject(m_hDC, previous_);
    if (owned_) ui::DeleteDC(m_hDC);
    m_hDC = nullptr;
  }
  if (color_bitmap_ != nullptr) ui::DeleteObject(color_bitmap_);
}

}  // namespace zel::uikit
