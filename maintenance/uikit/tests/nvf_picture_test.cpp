// The picture control on a skinned dialog: alpha over the dialog's
// background, fixed size, resizing and the parent-drawn mode.
#include "maintenance/uikit/nvf_picture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/tests/dialog_fixture.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/resource_bundle.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::uikit::test {
namespace {

constexpr const char* kScript = R"(
310 DIALOGEX 0, 0, 120, 80
STYLE DS_SETFONT | WS_POPUP
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT           "",1001,10,10,20,20
    LTEXT           "",1002,40,10,20,20
END
)";

constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <DialogPics>
    <Color os="Com"><default>3060A0</default></Color>
    <BmpDrawn>
      <Image os="Com"><default>pic.bmp</default></Image>
      <Position os="Com"><default>TopLeft,5,6/TopLeft,15,14</default></Position>
    </BmpDrawn>
    <BmpOwn>
      <Color os="Com"><default>FF0000</default></Color>
    </BmpOwn>
  </DialogPics>
</Root>
)";

class PictureDialog : public CNvfDialog {
 public:
  PictureDialog() : CNvfDialog(ApplyAll, 310, nullptr) {}
  CNvfPicture drawn{TRUE, FALSE};
  CNvfPicture own{FALSE, FALSE};

  void PreApplyResources() override {
    SetWindowText(u"DialogPics");
    ui::SetWindowTextW(drawn.m_hWnd, u"BmpDrawn");
    ui::SetWindowTextW(own.m_hWnd, u"BmpOwn");
  }

 protected:
  void DoDataExchange(ui::CDataExchange* dx) override {
    ui::DDX_Control(dx, 1001, drawn);
    ui::DDX_Control(dx, 1002, own);
  }
};

class NvfPictureTest : public DialogFixture {
 protected:
  void SetUp() override {
    Prepare(kScript, kXml, u"Pics");
    WriteBytes(folder_.path() / "pic.bmp", Bmp24(7, 6, Picture));
    WriteBytes(folder_.path() / "alpha.tga", Tga({.width = 6, .height = 5}, Picture, Alpha));
  }
  static int Alpha(int x, int y) { return x == 0 ? 0 : x == 5 ? 255 : x * 40 + y * 9; }
};

std::uint32_t TgaBlend(std::uint32_t img, std::uint32_t bg, unsigned a) {
  std::uint32_t out = 0;
  for (int s = 0; s <= 16; s += 8) out |= ((((img >> s) & 0xFF) * a + (256 - a) * ((bg >> s) & 0xFF)) / 256) << s;
  return out;
}

TEST_F(NvfPictureTest, TargaWithAlphaShowsTheDialogBackgroundThrough) {
  PictureDialog dlg;
  ASSERT_TRUE(dlg.Create(310, nullptr));
  dlg.ShowWindow(ui::SW_SHOW);
  dlg.own.SetImage(U16(folder_.path() / "alpha.tga"));
  dlg.UpdateWindow();
  const ui::RECT r = RectIn(dlg, dlg.own);
  EXPECT_EQ(r.right - r.left, 6);  // the control takes the image's size
  EXPECT_EQ(r.bottom - r.top, 5);
  ui::Surface s;
  ASSERT_TRUE(ui::ComposeWindow(dlg.m_hWnd, &s));
  ui::Surface part;
  ASSERT_TRUE(part.Create(6, 5));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) part.Row(y)[x] = s.At(r.left + x, r.top + y);
  ExpectPicture(part, [](int x, int y) { return TgaBlend(Picture(x, y), 0x3060A0, Alpha(x, y)); },
                "picture_alpha_over_dialog");
  dlg.DestroyWindow();
}

TEST_F(NvfPictureTest, ParentDrawnPictureIsPaintedIntoTheDialogBackground) {
  PictureDialog dlg;
  ASSERT_TRUE(dlg.Create(310, nullptr));
  dlg.ShowWindow(ui::SW_SHOW);
  EXPECT_EQ(dlg.drawn.GetDlgCtrlID(), -1);
  EXPECT_EQ(dlg.own.GetDlgCtrlID(), 1002);
  ASSERT_TRUE(dlg.drawn.HasRendering());
  ui::RECT client{};
  dlg.GetClientRect(&client);
  CMemDC dc(nullptr, client.right, client.bottom);
  dlg.DrawBackground(&dc, client);
  // Its policy gives 5,6 - 15,14; the quadrant drawer fits the 7 x 6
  // picture to 10 x 8.
  auto side = [](int d, int dest, int size) {
    const int half = size / 2;
    if (d < half) return d;
    if (d >= dest - (size - half)) return d - (dest - size);
    return half - 1;
  };
  EXPECT_EQ(PixelsOf(dc).At(0, 0), 0x3060A0u);
  for (int y = 6; y < 14; ++y)
    for (int x = 5; x < 15; ++x)
      ASSERT_EQ(PixelsOf(dc).At(x, y), Picture(side(x - 5, 10, 7), side(y - 6, 8, 6))) << x << "," << y;
  EXPECT_EQ(PixelsOf(dc).At(15, 14), 0x3060A0u);
  // The own picture shows its colour itself.
  dlg.UpdateWindow();
  ui::Surface s;
  ASSERT_TRUE(ui::ComposeWindow(dlg.m_hWnd, &s));
  const ui::RECT own = RectIn(dlg, dlg.own);
  EXPECT_EQ(s.At(own.left + 1, own.top + 1), 0xFF0000u);
  dlg.DestroyWindow();
}

TEST_F(NvfPictureTest, FixedSizeRefusesForeignResizesButTakesTheImageSize) {
  PictureDialog dlg;
  ASSERT_TRUE(dlg.Create(310, nullptr));
  dlg.own.SetFixedSize(TRUE);
  const ui::RECT before = RectIn(dlg, dlg.own);
  dlg.own.MoveWindow(ui::RECT{1, 2, 50, 60}, TRUE);
  ui::RECT after = RectIn(dlg, dlg.own);
  EXPECT_EQ(after.left, 1);  // moved, not resized
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  dlg.own.SetImage(U16(folder_.path() / "pic.bmp"));
  after = RectIn(dlg, dlg.own);
  EXPECT_EQ(after.right - after.left, 7);
  EXPECT_EQ(after.bottom - after.top, 6);
  dlg.own.MoveWindow(ui::RECT{1, 2, 50, 60}, TRUE);
  after = RectIn(dlg, dlg.own);
  EXPECT_EQ(after.right - after.left, 7);
  // A width of 0 keeps the own rendering.
  const CMemDC* own_dc = dlg.own.OwnDC();
  ASSERT_NE(own_dc, nullptr);
  dlg.own.SendMessage(ui::WM_SIZE, 0, (20 << 16) | 0);
  EXPECT_EQ(dlg.own.OwnDC(), own_dc);
  dlg.own.SendMessage(ui::WM_SIZE, 0, (20 << 16) | 9);
  EXPECT_NE(dlg.own.OwnDC(), nullptr);
  EXPECT_EQ(dlg.own.SendMessage(ui::WM_UPDATEUISTATE, 0, 0), 1);
  dlg.DestroyWindow();
}

TEST_F(NvfPictureTest, MissingResourceImageIsReportedAndChangesNothing) {
  PictureDialog dlg;
  ASSERT_TRUE(dlg.Create(310, nullptr));
  std::filesystem::remove(folder_.path() / "pic.bmp");
  const char16_t group[] = u"Image";
  EXPECT_EQ(dlg.drawn.SendMessage(WM_APPLY_RESOURCE, reinterpret_cast<ui::WPARAM>(group), 0), 0);
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("pic.bmp\""), std::string::npos) << lines[0];
  EXPECT_TRUE(dlg.drawn.HasRendering());  // the earlier image stays
  // A file that is no image: the message fails quietly, the image stays.
  std::ofstream(folder_.path() / "pic.bmp") << "not a bitmap";
  EXPECT_EQ(dlg.drawn.SendMessage(WM_APPLY_RESOURCE, reinterpret_cast<ui::WPARAM>(group), 0), 0);
  EXPECT_TRUE(dlg.drawn.HasRendering());
  dlg.DestroyWindow();
}

}  // namespace
}  // namespace zel::uikit::test
