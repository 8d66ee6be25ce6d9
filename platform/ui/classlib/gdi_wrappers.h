#pragma once
// The class library's wrappers of drawing objects: a DC (owned or not),
// the paint, client and window DCs of a window, and owned pens, brushes,
// fonts, bitmaps and regions, deleted with their wrapper.
#include <string_view>

#include "platform/ui/classlib/wnd.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/window/painting.h"

namespace zel::ui {

class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject() { DeleteObject(); }
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ h);
  HGDIOBJ Detach();
  BOOL DeleteObject();
};

class CPen : public CGdiObject {
 public:
  BOOL CreatePen(int style, int width, COLORREF color);
  operator HPEN() const { return AsPen(m_hObject); }
};

class CBrush : public CGdiObject {
 public:
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreatePatternBrush(HBITMAP bitmap);
  BOOL CreateSysColorBrush(int index);  // a copy of the colour's brush
  operator HBRUSH() const { return AsBrush(m_hObject); }
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTW* log);
  operator HFONT() const { return AsFont(m_hObject); }
};

class CBitmap : public CGdiObject {
 public:
  BOOL CreateCompatibleBitmap(HDC dc, int width, int height);
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bits, const void* data);
  operator HBITMAP() const { return AsBitmap(m_hObject); }
  SIZE GetSize() const;
};

class CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int left, int top, int right, int bottom);
  BOOL CreateRectRgnIndirect(const RECT& r);
  BOOL CreatePolygonRgn(const POINT* points, int count, int fill_mode);
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  BOOL PtInRegion(int x, int y) const;
  operator HRGN() const { return AsRegion(m_hObject); }
};

// A DC; CreateCompatibleDC makes one it owns (deleted with it), Attach
// takes one it does not.
class CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  HDC m_hDC = nullptr;
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }

  BOOL CreateCompatibleDC(CDC* reference);
  BOOL Attach(HDC dc);
  HDC Detach();

  HGDIOBJ SelectObject(HGDIOBJ obj) { return ::zel::ui::SelectObject(m_hDC, obj); }
  HGDIOBJ SelectObject(const CGdiObject* obj) { return ::zel::ui::SelectObject(m_hDC, obj->m_hObject); }
  HGDIOBJ SelectStockObject(int index) { return ::zel::ui::SelectObject(m_hDC, GetStockObject(index)); }
  COLORREF SetTextColor(COLORREF c) { return ::zel::ui::SetTextColor(m_hDC, c); }
  COLORREF SetBkColor(COLORREF c) { return ::zel::ui::SetBkColor(m_hDC, c); }
  int SetBkMode(int mode) { return ::zel::ui::SetBkMode(m_hDC, mode); }
  void FillSolidRect(const RECT& r, COLORREF c);
  int FillRect(const RECT& r, HBRUSH brush);
  BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xs, int ys, DWORD rop);
  int DrawText(std::u16string_view text, RECT* r, UINT format);
  BOOL TextOut(int x, int y, std::u16string_view text);
  SIZE GetTextExtent(std::u16string_view text) const;
  int SelectClipRgn(const CRgn* rgn);
  int ExcludeClipRect(const RECT& r);
  int IntersectClipRect(const RECT& r);
  int GetClipBox(RECT* r) const { return ::zel::ui::GetClipBox(m_hDC, r); }

 protected:
  bool owned_ = false;
};

// BeginPaint / EndPaint of a window.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;

 private:
  HWND hwnd_;
};

// GetDC / ReleaseDC (client area) and GetWindowDC / ReleaseDC.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 protected:
  CClientDC(HWND hwnd, HDC dc);
  HWND hwnd_;
};

class CWindowDC : public CClientDC {
 public:
  explicit CWindowDC(CWnd* wnd);
};

}  // namespace zel::ui
