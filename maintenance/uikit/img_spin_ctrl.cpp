#include "maintenance/uikit/img_spin_ctrl.h"

#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/xml_resource.h"
#include "common/trace.h"
#include "platform/ui/classlib/gdi_wrappers.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {

CImgSpinCtrl::CImgSpinCtrl() = default;
CImgSpinCtrl::~CImgSpinCtrl() = default;

bool CImgSpinCtrl::RangeDiffers(int* low, int* high) const {
  *low = 0;
  *high = 0;
  SendMessage(ui::UDM_GETRANGE32, reinterpret_cast<ui::WPARAM>(low), reinterpret_cast<ui::LPARAM>(high));
  return *low != *high;
}

void CImgSpinCtrl::ResizeToImage() {
  // Detached meanwhile, so that the own WM_SIZE handling stays out.
  std::unique_ptr<CImage> image = std::move(normal_);
  if (image == nullptr) return;
  SetWindowPos(nullptr, 0, 0, image->Width(), image->Height(), ui::SWP_NOMOVE | ui::SWP_NOZORDER);
  normal_ = std::move(image);
}

void CImgSpinCtrl::LoadImages(const std::u16string (&paths)[4]) {
  std::unique_ptr<CImage>* slots[4] = {&normal_, &upper_pressed_, &lower_pressed_, &disabled_};
  for (auto* slot : slots) slot->reset();
  try {
    std::unique_ptr<CImage> loaded[4];
    for (int i = 0; i < 4; ++i) loaded[i] = CreateImageFromFile(paths[i]);
    for (int i = 0; i < 4; ++i) *slots[i] = std::move(loaded[i]);
  } catch (const std::exception& e) {
    TraceFormatA(1024, "[ZEL] uikit: spin images not loaded: %s\n", e.what());
    for (auto* slot : slots) slot->reset();
    return;
  }
  ResizeToImage();
  Invalidate(TRUE);
}

ui::LRESULT CImgSpinCtrl::OnApplyResource(const char16_t* group_text, ui::LPARAM) {
  const std::u16string group = group_text != nullptr ? group_text : u"";
  if (group != u"Image") return 1;
  XmlResAccessor* res = XmlResAccessor::GetInstance(0);
  if (res == nullptr) return 1;
  const std::u16string key = GetResourceKey(m_hWnd);
  const std::u16string value = res->GetAttribute(key, kAttrImage, 0);
  if (value == kResourceNotFound) return 1;
  std::u16string paths[4];
  if (!GetImagePathsFrom(value, paths, 4)) {
    res->ReportFormatError(key, kAttrImage, value);
    return 1;
  }
  LoadImages(paths);
  return 1;
}

void CImgSpinCtrl::OnPaint() {
  ui::CPaintDC dc(this);
  int low = 0, high = 0;
  const bool live = IsWindowEnabled() && RangeDiffers(&low, &high);
  CImage* image = live ? normal_.get() : disabled_.get();
  if (image != nullptr) image->Draw(&dc, &dc);
}

BOOL CImgSpinCtrl::OnChildNotify(ui::UINT msg, ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) {
  if (msg == ui::WM_NOTIFY && l != 0) {
    auto* nm = reinterpret_cast<ui::NMUPDOWN*>(l);
    if (nm->hdr.code == ui::UDN_DELTAPOS) {
      ui::RECT pending{};
      if (normal_ != nullptr && ui::GetUpdateRect(m_hWnd, &pending, FALSE)) {
        int low = 0, high = 0;
        RangeDiffers(&low, &high);
        const bool upper_greater = high > low;
        CImage* image = nm->iDelta > 0 ? (upper_greater ? upper_pressed_.get() : lower_pressed_.get())
                                       : (upper_greater ? lower_pressed_.get() : upper_pressed_.get());
        if (image != nullptr) {
          ui::CClientDC dc(this);
          image->Draw(&dc, &dc);
        }
      }
      if (result != nullptr) *result = 0;
      return FALSE;
    }
  }
  return ui::CSpinButtonCtrl::OnChildNotify(msg, w, l, result);
}

ui::LRESULT CImgSpinCtrl::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  try {
    switch (msg) {
      case WM_APPLY_RESOURCE:
        return OnApplyResource(reinterpret_cast<const char16_t*>(w), l);
      case ui::WM_SIZE:
        if (normal_ == nullptr) break;
        {
          const int cx = static_cast<int>(l & 0xFFFF), cy = static_cast<int>((l >> 16) & 0xFFFF);
          if (cx != normal_->Width() && cy != normal_->Height()) ResizeToImage();
        }
        return 0;
      case ui::WM_PAINT:
        if (normal_ == nullptr) break;
        OnPaint();
        return 0;
      default:
        break;
    }
  } catch (const std::exception& e) {
    TraceFormatA(1024, "[ZEL] uikit: spin message 0x%X failed: %s\n", msg, e.what());
    return 0;
  }
  return ui::CSpinButtonCtrl::WindowProc(msg, w, l);
}

}  // namespace zel::uikit
