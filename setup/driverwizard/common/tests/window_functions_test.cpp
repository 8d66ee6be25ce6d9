// The pages' measuring functions on the layer's real controls: sizes follow
// the text in the control's font, marks and edges.
#include "setup/driverwizard/common/window_functions.h"

#include <gtest/gtest.h>

#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

namespace ui = zel::ui;

// The fixture gives each test a hidden owner window. The controls a test makes are its children,
// so destroying the owner in TearDown takes them along and the tests need not destroy them.
class WindowFunctionsTest : public ::testing::Test {
 protected:
  // The classes have to be registered first, since the owner itself is made from the predefined
  // Static class.
  void SetUp() override {
    ui::RegisterPredefinedClasses();
    owner_ = ui::CreateWindowExW(0, u"Static", u"owner", ui::WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override { ui::DestroyWindow(owner_); }
  ui::HWND Child(const char16_t* cls, const char16_t* text, ui::DWORD style) {
    return ui::CreateWindowExW(0, cls, text, ui::WS_CHILD | ui::WS_VISIBLE | style, 0, 0, 10, 10, owner_, nullptr,
                               nullptr, nullptr);
  }
  // Measures the text apart from the functions under test, in the font the window reports. The
  // expected sizes thus follow whatever font the machine really supplies instead of fixed pixel
  // counts.
  int TextWidth(ui::HWND w, const std::u16string& text, int* height, int* leading) {
    ui::HDC dc = ui::GetDC(w);
    ui::HGDIOBJ font = reinterpret_cast<ui::HGDIOBJ>(ui::SendMessageW(w, ui::WM_GETFONT, 0, 0));
    ui::HGDIOBJ old = font ? ui::SelectObject(dc, font) : nullptr;
    ui::SIZE s{};
    ui::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
    ui::TEXTMETRICW tm{};
    ui::GetTextMetricsW(dc, &tm);
    // The window's font must not stay selected in a device context that is given back.
    if (old) ui::SelectObject(dc, old);
    ui::ReleaseDC(w, dc);
    *height = tm.tmHeight;
    *leading = tm.tmExternalLeading;
    return s.cx;
  }
  zel::test::TempRoot root_;
  ui::HWND owner_ = nullptr;
};

TEST_F(WindowFunctionsTest, SizesFollowTextMarksAndEdges) {
  ui::LOGFONTW lf{};
  // A negative height asks for a character height of 16 pixels, without the internal leading.
  lf.lfHeight = -16;
  const std::u16string face = u"Arial";
  // The name is copied without a terminator; the structure was zeroed above, so the name still
  // ends in a zero.
  face.copy(lf.lfFaceName, face.size());
  ui::HFONT font = SetDialogFont(owner_, lf);
  ASSERT_NE(font, nullptr);
  // Four different values, so that a mix-up of check and radio, or of width and height, changes a
  // result.
  const LayoutMetrics marks{13, 20, 14, 22};
  struct Case {
    const char16_t* cls;
    const char16_t* text;
    ui::DWORD style;
    int add_width, min_height, least_width, least_height;
  } cases[] = {
      {u"Button", u"&Set As Default Printer", ui::BS_CHECKBOX, 13, 20, 0, 0},
      {u"Button", u"Japanese", ui::BS_RADIOBUTTON, 14, 22, 0, 0},
      {u"Button", u"OK", 0, 2 * ui::GetSystemMetrics(ui::SM_CXEDGE), 0, 96, 24},
      {u"Static", u"Please select a network printer you want to connect.", 0, 2 * ui::GetSystemMetrics(ui::SM_CXEDGE),
       0, 96, 24},
  };
  for (const Case& c : cases) {
    ui::HWND w = Child(c.cls, c.text, c.style);
    ASSERT_NE(w, nullptr);
    // Each child is made after the dialog's font was set and gets it by a message of its own;
    // otherwise it would be measured in another font.
    ui::SendMessageW(w, ui::WM_SETFONT, reinterpret_cast<ui::WPARAM>(font), 0);
    int height = 0, leading = 0;
    const int width = TextWidth(w, c.text, &height, &leading);
    ASSERT_GT(width, 0);
    EXPECT_EQ(GetWindowTextWidth(w), width + leading);
    EXPECT_EQ(GetLinesHeight(w, 3), 3 * height);
    ui::SIZE size{};
    GetControlSize(w, &size, marks);
    // The least width applies after the edges are added. Rows with a mark have no least width and
    // are only widened by the mark.
    EXPECT_EQ(size.cx, std::max(width + leading + c.add_width, c.least_width)) << zel::ui::IsWindow(w);
    // A least height marks the rows that get edges. In the rows with a mark, the mark's own height
    // is the lower bound.
    int want_height = c.least_height ? std::max(height + 2 * ui::GetSystemMetrics(ui::SM_CYEDGE), c.least_height)
                                     : std::max(height, c.min_height);
    EXPECT_EQ(size.cy, want_height);
  }
}

// The rectangle is 100 by 25. With a border width of 1 the bordered window becomes 102 by 27,
// while the plain one keeps the rectangle's size.
TEST_F(WindowFunctionsTest, MoveWindowToRectAddsTheFrame) {
  const ui::RECT r{10, 20, 110, 45};
  struct Case {
    ui::DWORD style;
    int grow_x, grow_y;
  } cases[] = {
      {0, 0, 0},
      {ui::WS_BORDER, 2 * ui::GetSystemMetrics(ui::SM_CXBORDER), 2 * ui::GetSystemMetrics(ui::SM_CYBORDER)},
  };
  for (const Case& c : cases) {
    ui::HWND w = Child(u"Static", u"x", c.style);
    MoveWindowToRect(r, w, 0, true);
    ui::RECT got{};
    ui::GetWindowRect(w, &got);
    EXPECT_EQ(got.right - got.left, 100 + c.grow_x);
    EXPECT_EQ(got.bottom - got.top, 25 + c.grow_y);
    // The same window goes back to a width of 100 without the frame, so the growth came from the
    // frame argument alone.
    MoveWindowToRect(r, w, 0, false);
    ui::GetWindowRect(w, &got);
    EXPECT_EQ(got.right - got.left, 100);
  }
}

}  // namespace
}  // namespace driverwizard
