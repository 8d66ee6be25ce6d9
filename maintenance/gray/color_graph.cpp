#include "maintenance/gray/color_graph.h"

#include <algorithm>
#include <cstring>

#include "maintenance/uikit/mem_dc.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace ZELGray {

namespace ui = zel::ui;

namespace {
constexpr ui::COLORREF kBackground = ui::RGB(255, 255, 250);
constexpr ui::COLORREF kGrid = ui::RGB(192, 192, 192);
constexpr ui::COLORREF kCurveColours[3] = {ui::RGB(255, 0, 0), ui::RGB(0, 255, 100), ui::RGB(0, 0, 255)};
constexpr int kGridLines = 16;
}  // namespace

void CColorGraph::SetCurves(const float* red, const float* green, const float* blue) {
  const float* curves[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c)
    if (curves[c] != nullptr) std::memcpy(m_Curves[c].data(), curves[c], sizeof(float) * 256);
  if (m_hWnd != nullptr) Invalidate(ui::FALSE);
}

void CColorGraph::ShowCurve(int component, bool show) {
  if (component < 0 || component > 2) return;
  m_bShow[component] = show;
  if (m_hWnd != nullptr) Invalidate(ui::FALSE);
}

void CColorGraph::Draw(ui::HDC dc, int width, int height) const {
  const ui::RECT all{0, 0, width, height};
  ui::HBRUSH back = ui::CreateSolidBrush(kBackground);
  ui::FillRect(dc, &all, back);
  ui::DeleteObject(back);
  ui::HPEN grid = ui::CreatePen(ui::PS_SOLID, 1, kGrid);
  ui::HGDIOBJ old = ui::SelectObject(dc, grid);
  for (int i = 1; i < kGridLines; ++i) {
    const int x = width * i / kGridLines, y = height * i / kGridLines;
    ui::MoveToEx(dc, x, 0, nullptr);
    ui::LineTo(dc, x, height);
    ui::MoveToEx(dc, 0, y, nullptr);
    ui::LineTo(dc, width, y);
  }
  ui::SelectObject(dc, old);
  ui::DeleteObject(grid);
  for (int c = 0; c < 3; ++c) {
    if (!m_bShow[c]) continue;
    ui::POINT points[256];
    for (int i = 0; i < 256; ++i) {
      const float v = std::clamp(m_Curves[c][i], 0.0f, 1.0f);
      points[i] = {width * i / 256, static_cast<int>(height * (1.0f - v))};
    }
    ui::HPEN pen = ui::CreatePen(ui::PS_SOLID, 1, kCurveColours[c]);
    old = ui::SelectObject(dc, pen);
    ui::Polyline(dc, points, 256);
    ui::SelectObject(dc, old);
    ui::DeleteObject(pen);
  }
}

ui::LRESULT CColorGraph::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_PAINT) {
    ui::PAINTSTRUCT ps{};
    ui::HDC screen = ui::BeginPaint(m_hWnd, &ps);
    ui::RECT client{};
    ui::GetClientRect(m_hWnd, &client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    {
      ui::CDC reference;
      reference.Attach(screen);
      zel::uikit::CMemDC memory(&reference, width, height);
      Draw(memory.m_hDC, width, height);
      ui::BitBlt(screen, 0, 0, width, height, memory.m_hDC, 0, 0, ui::SRCCOPY);
      reference.Detach();
    }
    ui::EndPaint(m_hWnd, &ps);
    return 0;
  }
  return ui::CStatic::WindowProc(msg, w, l);
}

}  // namespace ZELGray
