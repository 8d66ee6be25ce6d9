#include "platform/ui/classlib/gdi_wrappers.h"

#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"

namespace zel::ui {

BOOL CGdiObject::Attach(HGDIOBJ h) {
  if (m_hObject != nullptr || h == nullptr) return FALSE;
  m_hObject = h;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  const BOOL r = ::zel::ui::DeleteObject(m_hObject);
  m_hObject = nullptr;
  return r;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  return Attach(::zel::ui::CreatePen(style, width, color));
}

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::zel::ui::CreateSolidBrush(color)); }
BOOL CBrush::CreatePatternBrush(HBITMAP bitmap) { return Attach(::zel::ui::CreatePatternBrush(bitmap)); }
BOOL CBrush::CreateSysColorBrush(int index) { return Attach(::zel::ui::CreateSolidBrush(GetSysColor(index))); }

BOOL CFont::CreateFontIndirect(const LOGFONTW* log) { return Attach(CreateFontIndirectW(log)); }

BOOL CBitmap::CreateCompatibleBitmap(HDC dc, int width, int height) {
  return Attach(::zel::ui::CreateCompatibleBitmap(dc, width, height));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bits, const void* data) {
  return Attach(::zel::ui::CreateBitmap(width, height, planes, bits, data));
}

SIZE CBitmap::GetSize() const {
  BITMAP bm;
  if (m_hObject == nullptr || GetObjectW(m_hObject, sizeof bm, &bm) == 0) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
  return Attach(::zel::ui::CreateRectRgn(left, top, right, bottom));
}
BOOL CRgn::CreateRectRgnIndirect(const RECT& r) { return Attach(::zel::ui::CreateRectRgnIndirect(&r)); }
BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fill_mode) {
  return Attach(::zel::ui::CreatePolygonRgn(points, count, fill_mode));
}
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  return ::zel::ui::CombineRgn(*this, a != nullptr ? static_cast<HRGN>(*a) : nullptr,
                               b != nullptr ? static_cast<HRGN>(*b) : nullptr, mode);
}
BOOL CRgn::PtInRegion(int x, int y) const { return ::zel::ui::PtInRegion(*this, x, y); }

CDC::~CDC() {
  if (owned_ && m_hDC != nullptr) DeleteDC(m_hDC);
}

BOOL CDC::CreateCompatibleDC(CDC* reference) {
  if (m_hDC != nullptr) return FALSE;
  m_hDC = ::zel::ui::CreateCompatibleDC(reference != nullptr ? reference->m_hDC : nullptr);
  owned_ = m_hDC != nullptr;
  return owned_ ? TRUE : FALSE;
}

BOOL CDC::Attach(HDC dc) {
  if (m_hDC != nullptr || dc == nullptr) return FALSE;
  m_hDC = dc;
  owned_ = false;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  owned_ = false;
  return dc;
}

void CDC::FillSolidRect(const RECT& r, COLORREF c) {
  const COLORREF old = ::zel::ui::SetBkColor(m_hDC, c);
  ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  ::zel::ui::SetBkColor(m_hDC, old);
}

int CDC::FillRect(const RECT& r, HBRUSH brush) { return ::zel::ui::FillRect(m_hDC, &r, brush); }

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xs, int ys, DWORD rop) {
  return ::zel::ui::BitBlt(m_hDC, x, y, width, height, src != nullptr ? src->m_hDC : nullptr, xs, ys, rop);
}

int CDC::DrawText(std::u16string_view text, RECT* r, UINT format) {
  return DrawTextW(m_hDC, text.data(), static_cast<int>(text.size()), r, format);
}

BOOL CDC::TextOut(int x, int y, std::u16string_view text) {
  return TextOutW(m_hDC, x, y, text.data(), static_cast<int>(text.size()));
}

SIZE CDC::GetTextExtent(std::u16string_view text) const {
  SIZE s{0, 0};
  GetTextExtentPoint32W(m_hDC, text.data(), static_cast<int>(text.size()), &s);
  return s;
}

int CDC::SelectClipRgn(const CRgn* rgn) {
  return ::zel::ui::SelectClipRgn(m_hDC, rgn != nullptr ? static_cast<HRGN>(*rgn) : nullptr);
}
int CDC::ExcludeClipRect(const RECT& r) { return ::zel::ui::ExcludeClipRect(m_hDC, r.left, r.top, r.right, r.bottom); }
int CDC::IntersectClipRect(const RECT& r) {
  return ::zel::ui::IntersectClipRect(m_hDC, r.left, r.top, r.right, r.bottom);
}

CPaintDC::CPaintDC(CWnd* wnd) : hwnd_(wnd->m_hWnd) { m_hDC = BeginPaint(hwnd_, &m_ps); }
CPaintDC::~CPaintDC() {
  if (m_hDC != nullptr) EndPaint(hwnd_, &m_ps);
  m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* wnd) : CClientDC(wnd->m_hWnd, GetDC(wnd->m_hWnd)) {}
CClientDC::CClientDC(HWND hwnd, HDC dc) : hwnd_(hwnd) { m_hDC = dc; }
CClientDC::~CClientDC() {
  if (m_hDC != nullptr) ReleaseDC(hwnd_, m_hDC);
  m_hDC = nullptr;
}

CWindowDC::CWindowDC(CWnd* wnd) : CClientDC(wnd->m_hWnd, GetWindowDC(wnd->m_hWnd)) {}

}  // namespace zel::ui
