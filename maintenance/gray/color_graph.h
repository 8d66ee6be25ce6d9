#pragma once
// The curve graph of the gray adjustment window: the red, green and blue
// output of the present setting over the input, drawn into a memory bitmap
// and copied to the screen in one step.
#include <array>

#include "platform/ui/classlib/control_classes.h"
#include "platform/ui/gdi/gdi_types.h"

namespace ZELGray {

class CColorGraph : public zel::ui::CStatic {
 public:
  // Replaces the curves (256 values each, output / 256 for inputs 0..255).
  void SetCurves(const float* red, const float* green, const float* blue);
  void ShowCurve(int component, bool show);
  bool CurveShown(int component) const { return m_bShow[component]; }
  // Draws background, grid and the shown curves into dc (width × height).
  void Draw(zel::ui::HDC dc, int width, int height) const;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  std::array<std::array<float, 256>, 3> m_Curves{};

 private:
  bool m_bShow[3] = {true, true, true};
};

}  // namespace ZELGray
