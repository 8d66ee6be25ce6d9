// The driver's window services over the window layer: the item and combo
// wrappers, the bitmap and combo-item drawing, the DIB helpers, the
// visual-styles loader without its library and the skin records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/support/button_skin.h"
#include "driver/support/draw_helpers.h"
#include "driver/support/nv_wnd.h"
#include "driver/support/theme_lib.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace ui = zel::ui;

// Each test starts with a hidden popup host and one drop-down-list combo, child 40. The combo has
// no sort style, so its items keep the order they were added: 0 is "A4", 1 is "Letter", 2 is
// "4x6". The tests below count on that id and those indices.
class WindowServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UseTestFont(true);
    // The ComboBox, Edit and Button windows made in these tests need their classes registered
    // first.
    ui::RegisterPredefinedClasses();
    ui::WNDCLASSEXW c;
    c.lpfnWndProc = ui::DefWindowProcW;
    c.lpszClassName = u"ServicesHost";
    ui::RegisterClassExW(&c);
    host_ = ui::CreateWindowExW(0, u"ServicesHost", u"host", ui::WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(host_, nullptr);
    // For a child window the menu argument carries the control id, here 40, which the wrappers
    // look up.
    combo_ = ui::CreateWindowExW(0, u"ComboBox", u"", ui::WS_CHILD | ui::WS_VISIBLE | ui::CBS_DROPDOWNLIST, 10, 10,
                                 120, 100, host_, reinterpret_cast<ui::HMENU>(static_cast<std::uintptr_t>(40)),
                                 nullptr, nullptr);
    ASSERT_NE(combo_, nullptr);
    for (const char16_t* text : {u"A4", u"Letter", u"4x6"})
      ui::SendMessageW(combo_, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(text));
  }
  // Destroying the host takes its child windows with it, so no test destroys its own controls.
  void TearDown() override { ui::DestroyWindow(host_); }

  // Members are destroyed after TearDown has run, so the windows go while this root still exists.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  ui::HWND host_ = nullptr;
  ui::HWND combo_ = nullptr;
};

// -1 is also the wrapper's answer for no match and for a missing control, so a stored -1 could not
// be told apart from those.
TEST_F(WindowServices, TheComboWrapperSelectsByDataAndRefusesMinusOne) {
  CNVComboBox combo(host_, 40);
  ASSERT_EQ(combo.Window(), combo_);
  // The items get 100, 101 and 102, values that cannot be mistaken for their indices.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(combo.SetItemData(i, 100 + i), 1);
  EXPECT_EQ(combo.SelectByData(101), 1);
  EXPECT_EQ(combo.GetSelectedData(), 101);
  char16_t text[260];
  // The length leaves out the NUL: "Letter" is 6.
  EXPECT_EQ(combo.GetSelectedText(text), 6);
  EXPECT_EQ(std::u16string(text), u"Letter");
  // No item carries it: -1, the selection stays.
  EXPECT_EQ(combo.SelectByData(7), -1);
  EXPECT_EQ(combo.GetSelectedData(), 101);
  // -1 is refused and the item keeps its data.
  EXPECT_EQ(combo.SetItemData(2, -1), -1);
  // The control is asked directly, past the wrapper: item 2 still has the 100 + 2 from the loop.
  EXPECT_EQ(ui::SendMessageW(combo_, ui::CB_GETITEMDATA, 2, 0), 102);
  // A wrapper of a missing item does nothing.
  CNVComboBox none(host_, 41);
  EXPECT_EQ(none.SelectByData(101), -1);
  EXPECT_EQ(none.GetSelectedData(), -1);
}

TEST_F(WindowServices, ShowDlgItemHidesAndDisablesTogether) {
  ShowDlgItem(host_, 40, 0);
  EXPECT_FALSE(ui::IsWindowEnabled(combo_));
  // The style bit is read because the host is made without WS_VISIBLE, and a child of a hidden
  // window never counts as visible.
  EXPECT_EQ(ui::GetWindowLongPtrW(combo_, ui::GWL_STYLE) & ui::WS_VISIBLE, 0);
  CNVWnd(host_, 40).Show(1);
  EXPECT_TRUE(ui::IsWindowEnabled(combo_));
  EXPECT_NE(ui::GetWindowLongPtrW(combo_, ui::GWL_STYLE) & ui::WS_VISIBLE, 0);
}

// A 4 x 2 bitmap: key colour in the left half, red and blue in the right.
ui::HBITMAP Picture(ui::COLORREF key) {
  ui::HDC screen = ui::GetDC(nullptr);
  // The screen DC is the model because a new memory DC holds a monochrome bitmap, and one
  // compatible with it would lose the colours.
  ui::HBITMAP bitmap = ui::CreateCompatibleBitmap(screen, 4, 2);
  ui::HDC dc = ui::CreateCompatibleDC(screen);
  ui::HGDIOBJ old = ui::SelectObject(dc, bitmap);
  for (int y = 0; y < 2; ++y) {
    ui::SetPixel(dc, 0, y, key);
    ui::SetPixel(dc, 1, y, key);
    // A COLORREF keeps red in its low byte, so 0x0000FF is red and 0xFF0000 is blue.
    ui::SetPixel(dc, 2, y, 0x0000FF);
    ui::SetPixel(dc, 3, y, 0xFF0000);
  }
  // The bitmap leaves the DC before it is returned: a bitmap can be selected into one DC at a
  // time, and the caller has to be able to draw with it and delete it.
  ui::SelectObject(dc, old);
  ui::DeleteDC(dc);
  ui::ReleaseDC(nullptr, screen);
  return bitmap;
}

TEST_F(WindowServices, BitmapsLeaveTheirKeyColourOut) {
  // Neither colour occurs in the right half of the picture, so a wrong pixel shows which layer it
  // came from.
  constexpr ui::COLORREF kKey = 0x808000, kBack = 0x00FF00;
  ui::Surface surface;
  surface.Create(8, 4);
  ui::HDC dc = ui::CreateSurfaceDC(&surface);
  ui::HBRUSH back = ui::CreateSolidBrush(kBack);
  const ui::RECT all{0, 0, 8, 4};
  ui::FillRect(dc, &all, back);
  ui::HBITMAP picture = Picture(kKey);
  // At (2, 1) the 4 x 2 picture covers x 2 to 5 and y 1 to 2: key at x 2 and 3, red at 4, blue at
  // 5.
  DrawBitmapAt(dc, picture, 2, 1, kKey);
  EXPECT_EQ(ui::GetPixel(dc, 2, 1), kBack);  // key: the background stays
  EXPECT_EQ(ui::GetPixel(dc, 3, 2), kBack);
  EXPECT_EQ(ui::GetPixel(dc, 4, 1), 0x0000FFu);
  EXPECT_EQ(ui::GetPixel(dc, 5, 2), 0xFF0000u);
  EXPECT_EQ(ui::GetPixel(dc, 1, 1), kBack);  // nothing outside
  EXPECT_EQ(ui::GetPixel(dc, 6, 1), kBack);
  // Tinted: the key shows as the fill colour, stretched to 8 x 4.
  DrawTintedBitmap(dc, picture, 0, 0, 8, 4, kKey, 0xFFFFFF);
  EXPECT_EQ(ui::GetPixel(dc, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(ui::GetPixel(dc, 3, 3), 0xFFFFFFu);
  // Each source pixel becomes 2 x 2, so the key half fills x 0 to 3, red x 4 and 5, and blue x 6
  // and 7.
  EXPECT_EQ(ui::GetPixel(dc, 4, 0), 0x0000FFu);
  EXPECT_EQ(ui::GetPixel(dc, 7, 3), 0xFF0000u);
  ui::DeleteObject(picture);
  ui::DeleteObject(back);
  // The DC draws on the local surface, so it is deleted while the surface is still there.
  ui::DeleteDC(dc);
}

TEST_F(WindowServices, ASelectedComboItemDrawsInTheHighlightColours) {
  ui::Surface surface;
  surface.Create(120, 20);
  ui::HDC dc = ui::CreateSurfaceDC(&surface);
  // The request is filled by hand instead of coming with WM_DRAWITEM, so the drawing lands on a
  // memory surface whose pixels can be read back.
  ui::DRAWITEMSTRUCT item;
  item.CtlType = ui::ODT_COMBOBOX;
  item.CtlID = 40;
  item.itemID = 1;
  item.itemState = ui::ODS_SELECTED;
  item.hwndItem = combo_;
  item.hDC = dc;
  item.rcItem = ui::RECT{0, 0, 120, 20};
  CDlgItemWnd combo(host_, 40, 18);
  // Index -1 asks for the height of the selection field, not of a list item; the wrapper's third
  // argument has set it to 18.
  EXPECT_EQ(ui::SendMessageW(combo_, ui::CB_GETITEMHEIGHT, static_cast<ui::WPARAM>(-1), 0), 18);
  ASSERT_EQ(combo.DrawComboItem(&item, nullptr, 0), 1);
  const ui::COLORREF highlight = ui::GetSysColor(ui::COLOR_HIGHLIGHT);
  const ui::COLORREF text = ui::GetSysColor(ui::COLOR_HIGHLIGHTTEXT);
  // Opposite corners show that the fill covers the whole 120 x 20 rectangle.
  EXPECT_EQ(ui::GetPixel(dc, 0, 0), highlight);
  EXPECT_EQ(ui::GetPixel(dc, 119, 19), highlight);
  // Counting pixels of the exact text colour proves that text was drawn without tying the test to
  // glyph shapes or positions.
  int text_pixels = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 120; ++x) text_pixels += ui::GetPixel(dc, x, y) == text;
  EXPECT_GT(text_pixels, 10);  // "Letter", the item's own text
  // Unselected and disabled: grey text on the window colour.
  item.itemState = ui::ODS_DISABLED;
  // The state was assigned, not added to, so the selected bit is gone and the window colour must
  // replace the highlight left by the first drawing.
  EXPECT_EQ(DrawColorComboItem(host_, &item), 0);
  EXPECT_EQ(ui::GetPixel(dc, 0, 0), ui::GetSysColor(ui::COLOR_WINDOW));
  ui::DeleteDC(dc);
}

TEST_F(WindowServices, AnItemTakesItsControlsFontHeight) {
  ui::HDC dc = ui::GetDC(combo_);
  ui::HGDIOBJ font = reinterpret_cast<ui::HGDIOBJ>(ui::SendMessageW(combo_, ui::WM_GETFONT, 0, 0));
  // A control that was never given a font answers WM_GETFONT with null and uses the system font,
  // so the expected height is measured with the same fallback.
  ui::HGDIOBJ old = ui::SelectObject(dc, font ? font : ui::GetStockObject(ui::SYSTEM_FONT));
  ui::TEXTMETRICW metrics{};
  ASSERT_TRUE(ui::GetTextMetricsW(dc, &metrics));
  ui::SelectObject(dc, old);
  ui::ReleaseDC(combo_, dc);
  ui::MEASUREITEMSTRUCT item;
  item.CtlType = ui::ODT_COMBOBOX;
  item.CtlID = 40;
  // A starting height that the call has to overwrite.
  item.itemHeight = 3;
  MeasureControlFontHeight(host_, &item);
  EXPECT_EQ(item.itemHeight, static_cast<ui::UINT>(metrics.tmHeight));
}

// Builds a packed DIB: a 40-byte header, room for the largest colour table of 256 four-byte
// entries, and 16 bytes, enough for 2 x 2 pixels at 32 bits. The table is filled whatever the
// depth, so a reader that takes too many entries finds plausible data and only the counts give it
// away.
std::vector<std::uint8_t> Header(int bits, std::uint32_t used, std::uint32_t compression = 0) {
  std::vector<std::uint8_t> dib(40 + 256 * 4 + 16, 0);
  ui::BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 2;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = static_cast<std::uint16_t>(bits);
  h.biCompression = compression;
  h.biClrUsed = used;
  std::memcpy(dib.data(), &h, sizeof h);
  for (int i = 0; i < 256; ++i) {
    // A table entry is stored blue, green, red, reserved. Blue rises while red falls, so swapped
    // channels would show: entry 1 has blue 1 and red 254.
    dib[40 + i * 4] = static_cast<std::uint8_t>(i);      // blue
    dib[40 + i * 4 + 2] = static_cast<std::uint8_t>(255 - i);  // red
  }
  return dib;
}

TEST_F(WindowServices, ThePaletteAndPixelsOfAPackedDib) {
  struct Case {
    int bits;
    std::uint32_t used;
    int entries;  // 0: no palette
  };
  // With used at 0 the table has 2 to the power of bits entries: 16, 256 and 2 for 4, 8 and 1
  // bits. A non-zero count wins, so 8 bits with 3 used gives 3. At 24 bits there is no table to
  // read and a 256-entry ramp is expected.
  for (const Case c : {Case{4, 0, 16}, Case{8, 0, 256}, Case{8, 3, 3}, Case{1, 0, 2}, Case{24, 0, 256}}) {
    const std::vector<std::uint8_t> dib = Header(c.bits, c.used);
    ui::HPALETTE palette = CreateDibPalette(dib.data());
    ASSERT_NE(palette, nullptr) << c.bits;
    // There is room for more than the largest palette, so the count returned is the palette's own
    // size and not the limit of the request.
    std::vector<ui::PALETTEENTRY> entries(300);
    EXPECT_EQ(ui::GetPaletteEntries(palette, 0, 300, entries.data()), static_cast<ui::UINT>(c.entries)) << c.bits;
    if (c.bits == 24) {
      // The ramp: red 32 x (i mod 8), green 32 x (i / 8 mod 8), blue 64 x (i / 64).
      EXPECT_EQ(entries[73].peRed, 32);
      // 73 is 64 + 8 + 1, so each of the three steps is 1: red 32, green 32, blue 64.
      EXPECT_EQ(entries[73].peGreen, 32);
      EXPECT_EQ(entries[73].peBlue, 64);
    } else {
      EXPECT_EQ(entries[1].peBlue, 1);
      EXPECT_EQ(entries[1].peRed, 254);
    }
    ui::DeleteObject(palette);
  }
  // A core header has its own palette form: none made here.
  std::vector<std::uint8_t> core(12 + 6, 0);
  // A core header gives its size, 12, in the first byte and its bit count at offset 10.
  core[0] = 12;
  core[10] = 8;
  EXPECT_EQ(CreateDibPalette(core.data()), nullptr);
  const std::vector<std::uint8_t> full = Header(8, 0), eight = Header(8, 3), fields = Header(32, 0, 3),
                                  plain = Header(24, 0);
  // The pixels follow the header and whatever comes after it: 1024 bytes of full table, 12 bytes
  // for 3 entries, 12 bytes for the three colour masks that compression 3 adds, or nothing at 24
  // bits. The two middle cases both end at 52, by different routes.
  EXPECT_EQ(GetDibBits(full.data()) - full.data(), 40 + 256 * 4);
  EXPECT_EQ(GetDibBits(eight.data()) - eight.data(), 40 + 3 * 4);
  EXPECT_EQ(GetDibBits(fields.data()) - fields.data(), 40 + 12);
  EXPECT_EQ(GetDibBits(plain.data()) - plain.data(), 40);
}

TEST_F(WindowServices, WithoutTheVisualStylesLibraryNothingIsThemed) {
  CThemeLib theme;
  EXPECT_EQ(theme.IsLoaded(), 0);
  EXPECT_EQ(theme.IsThemeActive(), 0);
  EXPECT_EQ(theme.OpenThemeData(host_, u"Button"), nullptr);
  EXPECT_EQ(theme.EnableThemeDialogTexture(host_, 6), 0);
  // The skin records are kept all the same, and the pairing undone.
  ui::HWND edit = ui::CreateWindowExW(0, u"Edit", u"", ui::WS_CHILD | ui::WS_VISIBLE, 10, 40, 50, 20, host_,
                                      reinterpret_cast<ui::HMENU>(static_cast<std::uintptr_t>(41)), nullptr, nullptr);
  ui::HWND sign = ui::CreateWindowExW(0, u"Button", u"+", ui::WS_CHILD | ui::WS_VISIBLE | 0xB, 60, 40, 20, 20, host_,
                                      reinterpret_cast<ui::HMENU>(static_cast<std::uintptr_t>(42)), nullptr, nullptr);
  // Kept to prove at the end that undoing the pairing puts the edit's own window procedure back.
  const auto edit_proc = ui::GetWindowLongPtrW(edit, ui::GWLP_WNDPROC);
  SubclassSpinEdits(edit, sign, &theme);
  ASSERT_NE(CButtonSkin::Of(edit), nullptr);
  ASSERT_NE(CButtonSkin::Of(sign), nullptr);
  // Sent while the pairing is in place, so the text has to get through to the edit's own handling.
  ui::SendMessageW(edit, ui::WM_SETTEXT, 0, reinterpret_cast<ui::LPARAM>(u"12"));
  EXPECT_EQ(ui::GetWindowTextString(edit), u"12");  // the edit still works
  ui::Surface surface;
  surface.Create(20, 20);
  ui::DRAWITEMSTRUCT item;
  item.CtlType = ui::ODT_BUTTON;
  item.hwndItem = sign;
  item.hDC = ui::CreateSurfaceDC(&surface);
  item.rcItem = ui::RECT{0, 0, 20, 20};
  EXPECT_EQ(DrawExpandButton(&item, u"+", 1), 0);  // no theme: the caller draws
  UnsubclassSpinEdits(edit, sign);
  EXPECT_EQ(CButtonSkin::Of(edit), nullptr);
  EXPECT_EQ(CButtonSkin::Of(sign), nullptr);
  EXPECT_EQ(ui::GetWindowLongPtrW(edit, ui::GWLP_WNDPROC), edit_proc);
  // Without pairing the sign button draws nothing.
  EXPECT_EQ(DrawExpandButton(&item, u"+", 1), 0);
  // Attaching directly makes a record for the button alone, with no edit paired to it.
  CButtonSkin::Attach(sign, &theme);
  EXPECT_NE(CButtonSkin::Of(sign), nullptr);
  EXPECT_EQ(CButtonSkin::GetDrawState(&item, 1), 0);
  // The record was given the address of the local theme, so it is removed before that object goes
  // out of scope.
  CButtonSkin::Detach(sign);
  EXPECT_EQ(CButtonSkin::Of(sign), nullptr);
  // The DC was kept nowhere but in the item, so it is deleted through it.
  ui::DeleteDC(item.hDC);
}

}  // namespace
