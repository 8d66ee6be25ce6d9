#include "maintenance/uikit/nvf_picture.h"

#include <new>

#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/layout.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_file_find.h"
#include "maintenance/uikit/resource_values.h"
#include "maintenance/uikit/xml_resource.h"
#include "common/trace.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {
namespace {

bool Empty(const ui::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

ZEL_IMPLEMENT_DYNCREATE(CNvfPicture, ui::CStatic)

CNvfPicture::CNvfPicture(BOOL parent_drawn, BOOL fixed_size)
    : drawer_(std::make_unique<SplitShift>()), fixed_size_(fixed_size), parent_drawn_(parent_drawn) {
  brush_.Attach(ui::GetStockObject(ui::NULL_BRUSH));
}

CNvfPicture::~CNvfPicture() = default;

void CNvfPicture::PaintOnto(ui::CDC* dc, const ui::RECT& rect) {
  if (dc == nullptr) return;
  if (Empty(image_rect_)) {
    dc->FillRect(rect, brush_);
    return;
  }
  if (drawer_ && image_dc_) drawer_->Draw(dc, rect, image_dc_.get(), image_rect_);
}

void CNvfPicture::SetImage(const std::u16string& path) {
  std::unique_ptr<CImage> image = CreateImageFromFile(path);
  image_ = std::move(image);
  const int w = image_->Width(), h = image_->Height();
  try {
    ui::CClientDC window_dc(this);
    image_rect_ = ui::RECT{0, 0, w, h};
    image_dc_ = std::make_unique<CMemDC>(&window_dc, w, h);
    const Dib& dib = image_->Color();
    if (w > 0 && h > 0)
      ui::StretchDIBits(*image_dc_, 0, 0, w, h, 0, 0, w, h, dib.Bits(), dib.ByteSize(), dib.Info(), dib.InfoBytes(),
                        ui::DIB_RGB_COLORS, ui::SRCCOPY);
    own_dc_ = std::make_unique<CMemDC>(&window_dc, w, h);
    PaintOnto(own_dc_.get(), image_rect_);
  } catch (const std::bad_alloc&) {
    throw InsufficientMemory();
  }
  ui::RECT r{};
  GetWindowRect(&r);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&r);
  const BOOL fixed = fixed_size_;
  fixed_size_ = FALSE;
  MoveWindow(ui::RECT{r.left, r.top, r.left + w, r.top + h}, TRUE);
  fixed_size_ = fixed;
  if (image_->HasAlpha()) {
    if (CWnd* parent = GetParent()) {
      ui::RECT under{};
      GetWindowRect(&under);
      parent->ScreenToClient(&under);
      ui::InvalidateRect(parent->m_hWnd, &under, TRUE);
      parent->UpdateWindow();
    }
  }
  Invalidate(TRUE);
}

void CNvfPicture::SetBackgroundColor(COLORREF color) {
  ui::HBRUSH solid = ui::CreateSolidBrush(color);
  if (solid == nullptr) throw SystemError();
  if (brush_.owned) {
    brush_.DeleteObject();
  } else {
    brush_.Detach();
  }
  brush_.Attach(solid);
  brush_.owned = TRUE;
  if (own_dc_) {
    ui::RECT client{};
    GetClientRect(&client);
    PaintOnto(own_dc_.get(), client);
  }
}

void CNvfPicture::OnPaint() {
  ui::CPaintDC dc(this);
  if (parent_drawn_ && dynamic_cast<CNvfDialog*>(CWnd::FromHandlePermanent(ui::GetParent(m_hWnd))) != nullptr) return;
  ui::RECT client{};
  GetClientRect(&client);
  if (Empty(image_rect_)) {
    dc.FillRect(client, brush_);
    return;
  }
  if (image_ && image_->HasAlpha()) {
    CMemDC capture(&dc, image_->Width(), image_->Height());
    if (CWnd* parent = GetParent()) {
      ui::RECT r{};
      GetWindowRect(&r);
      parent->ScreenToClient(&r);
      ui::CClientDC parent_dc(parent);
      capture.BitBlt(0, 0, image_->Width(), image_->Height(), &parent_dc, r.left, r.top, ui::SRCCOPY);
    }
    image_->Draw(&dc, &capture);
    return;
  }
  if (own_dc_) dc.BitBlt(0, 0, client.right, client.bottom, own_dc_.get(), 0, 0, ui::SRCCOPY);
}

void CNvfPicture::OnSize(int cx, int cy) {
  if (cx <= 0 || cy <= 0) return;
  try {
    ui::CClientDC window_dc(this);
    auto fresh = std::make_unique<CMemDC>(&window_dc, cx, cy);
    PaintOnto(fresh.get(), ui::RECT{0, 0, cx, cy});
    own_dc_ = std::move(fresh);
  } catch (const InsufficientMemory&) {
  } catch (const std::bad_alloc&) {
  }
}

ui::LRESULT CNvfPicture::OnApplyResource(const char16_t* group_text, ui::LPARAM) {
  if (parent_drawn_) ui::SetWindowLongPtrW(m_hWnd, ui::GWLP_ID, -1);
  const std::u16string group = group_text != nullptr ? group_text : u"";
  XmlResAccessor* res = XmlResAccessor::GetInstance(0);
  if (res == nullptr) return 0;
  const std::u16string key = GetResourceKey(m_hWnd);
  if (group == u"Image") {
    std::u16string paths[kImagePathCount];
    if (!GetImagePaths(m_hWnd, paths)) return 0;
    CNvfFileFind find;
    if (!find.FindFile(paths[0].c_str())) {
      res->ReportFormatError(key, kAttrImage, u"Error \"" + paths[0] + u"\"");
      return 0;
    }
    SetImage(paths[0]);
    int values[4];
    if (GetDrawMethod(m_hWnd, values))
      drawer_ = std::make_unique<SplitBltDrawer>(values[0], values[1], values[2], values[3]);
    return 1;
  }
  if (group == u"BgColor") {
    const std::u16string color = res->GetAttribute(key, kAttrColor, 0);
    if (color == kResourceNotFound) return 0;
    SetBackgroundColor(ParseColor(color));
    return 1;
  }
  return 0;
}

ui::LRESULT CNvfPicture::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  try {
    switch (msg) {
      case WM_APPLY_RESOURCE:
        return OnApplyResource(reinterpret_cast<const char16_t*>(w), l);
      case ui::WM_PAINT:
        OnPaint();
        return 0;
      case ui::WM_SIZE: {
        const ui::LRESULT r = ui::CStatic::WindowProc(msg, w, l);
        OnSize(static_cast<int>(l & 0xFFFF), static_cast<int>((l >> 16) & 0xFFFF));
        return r;
      }
      case ui::WM_WINDOWPOSCHANGING:
        if (fixed_size_ && l != 0) reinterpret_cast<ui::WINDOWPOS*>(l)->flags |= ui::SWP_NOSIZE;
        break;
      case ui::WM_UPDATEUISTATE:
        return 1;
      default:
        break;
    }
  } catch (const std::exception& e) {
    // A resource image that cannot be read leaves the control as it was.
    TraceFormatA(1024, "[ZEL] uikit: picture message 0x%X failed: %s\n", msg, e.what());
    return 0;
  }
  return ui::CStatic::WindowProc(msg, w, l);
}

}  // namespace zel::uikit
