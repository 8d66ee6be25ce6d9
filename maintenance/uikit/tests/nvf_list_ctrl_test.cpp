// The report list on a skinned dialog: columns and icons from the
// resources, the row height from the font, and rows drawn by the control.
#include "maintenance/uikit/nvf_list_ctrl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/tests/dialog_fixture.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"
#include "testsupport/temp_root.h"

namespace zel::uikit::test {
namespace {

constexpr const char* kScript = R"(
350 DIALOGEX 0, 0, 220, 150
STYLE DS_SETFONT | WS_POPUP | WS_VISIBLE
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    CONTROL         "",1040,"SysListView32",0x401,4,4,150,70
    CONTROL         "",1041,"SysListView32",0x401,4,80,150,50
END
)";

constexpr const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <DialogList>
    <ListHist>
      <FontSize os="Com"><default>12</default></FontSize>
      <Color os="Com"><default>FFFFE0</default></Color>
      <Header>
        <Column000>
          <Caption os="Com"><default>Date</default></Caption>
          <Size os="Com"><default>60,20</default></Size>
          <Format os="Com"><default>RIGHT</default></Format>
        </Column000>
        <Column001>
          <Caption os="Com"><default>Value</default></Caption>
          <Size os="Com"><default>50,20</default></Size>
        </Column001>
        <Column002>
          <Caption os="Com"><default>Note</default></Caption>
          <Size os="Com"><default>70,20</default></Size>
          <Format os="Com"><default>RIGHT</default></Format>
        </Column002>
        <Column003>
          <Caption os="Com"><default>No width</default></Caption>
          <Size os="Com"><default>0,20</default></Size>
        </Column003>
        <Column004>
          <Caption os="Com"><default>After the end</default></Caption>
          <Size os="Com"><default>40,20</default></Size>
        </Column004>
      </Header>
      <Icon>
        <Size os="Com"><default>16,16</default></Size>
        <Item000 os="Com"><default>one.ico</default></Item000>
        <Item001 os="Com"><default>two.ico</default></Item001>
      </Icon>
    </ListHist>
    <ListShort>
      <Header>
        <Column000>
          <Caption os="Com"><default>Only</default></Caption>
          <Size os="Com"><default>80,20</default></Size>
          <Format os="Com"><default>center</default></Format>
        </Column000>
        <Column001><Caption os="Com"><default>No size</default></Caption></Column001>
      </Header>
      <Icon><Item000 os="Com"><default>one.ico</default></Item000></Icon>
    </ListShort>
  </DialogList>
</Root>
)";

class ListDialog : public CNvfDialog {
 public:
  ListDialog() : CNvfDialog(ApplyAll, 350, nullptr) {}
  CNvfListCtrl hist, shorter;

  void PreApplyResources() override {
    SetWindowText(u"DialogList");
    hist.SetWindowText(u"ListHist");
    shorter.SetWindowText(u"ListShort");
    // Two columns of the dialog's own, centred.
    for (int i = 0; i < 2; ++i) {
      ui::LVCOLUMNW col;
      col.mask = ui::LVCF_FMT | ui::LVCF_WIDTH | ui::LVCF_TEXT;
      col.fmt = ui::LVCFMT_CENTER;
      col.cx = 30;
      char16_t text[] = u"old";
      col.pszText = text;
      hist.SendMessage(ui::LVM_INSERTCOLUMNW, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(&col));
    }
  }

 protected:
  void DoDataExchange(ui::CDataExchange* dx) override {
    ui::DDX_Control(dx, 1040, hist);
    ui::DDX_Control(dx, 1041, shorter);
  }
};

// A 16 x 16 icon file of one opaque PNG entry.
Bytes IconFile(const std::filesystem::path& scratch, std::uint32_t base) {
  ui::Surface s;
  s.Create(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) s.Row(y)[x] = base | static_cast<std::uint32_t>(x * 15) << 8 | static_cast<std::uint32_t>(y * 15);
  const auto png = scratch / "icon.png";
  EXPECT_EQ(ui::WritePngFile(png.string(), s), ui::kDibOk);
  std::ifstream in(png, std::ios::binary);
  const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ui::test::IcoFile({{16, 16, 32, data}});
}

class NvfListCtrlTest : public DialogFixture {
 protected:
  void SetUp() override {
    Prepare(kScript, kXml, u"List");
    WriteBytes(folder_.path() / "one.ico", IconFile(folder_.path(), 0xC00000));
    WriteBytes(folder_.path() / "two.ico", IconFile(folder_.path(), 0x400000));
    ASSERT_TRUE(dlg_.Create(350, nullptr));
    ui::PumpUntilIdle();
  }
  void TearDown() override {
    dlg_.DestroyWindow();
    DialogFixture::TearDown();
  }
  struct Column {
    std::u16string text;
    int width;
    int fmt;
  };
  static std::vector<Column> Columns(CNvfListCtrl& list) {
    auto header = reinterpret_cast<ui::HWND>(list.SendMessage(ui::LVM_GETHEADER));
    std::vector<Column> out;
    const int n = static_cast<int>(ui::SendMessageW(header, ui::HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char16_t text[64] = {};
      ui::HDITEMW hd;
      hd.mask = ui::HDI_WIDTH | ui::HDI_TEXT | ui::HDI_FORMAT;
      hd.pszText = text;
      hd.cchTextMax = 64;
      ui::SendMessageW(header, ui::HDM_GETITEMW, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(&hd));
      out.push_back(Column{text, hd.cxy, hd.fmt & 3});
    }
    return out;
  }
  static int RowHeight(CNvfListCtrl& list) {
    ui::RECT r{};
    list.SendMessage(ui::LVM_GETITEMRECT, 0, reinterpret_cast<ui::LPARAM>(&r));
    return r.bottom - r.top;
  }
  static void AddRow(CNvfListCtrl& list, int image, const std::vector<std::u16string>& texts) {
    ui::LVITEMW item;
    item.mask = ui::LVIF_TEXT | ui::LVIF_IMAGE;
    item.iItem = static_cast<int>(list.SendMessage(ui::LVM_GETITEMCOUNT));
    std::u16string first = texts[0];
    item.pszText = first.data();
    item.iImage = image;
    const auto at = list.SendMessage(ui::LVM_INSERTITEMW, 0, reinterpret_cast<ui::LPARAM>(&item));
    for (std::size_t k = 1; k < texts.size(); ++k) {
      std::u16string t = texts[k];
      ui::LVITEMW sub;
      sub.iSubItem = static_cast<int>(k);
      sub.pszText = t.data();
      list.SendMessage(ui::LVM_SETITEMTEXTW, static_cast<ui::WPARAM>(at), reinterpret_cast<ui::LPARAM>(&sub));
    }
  }

  ListDialog dlg_;
};

TEST_F(NvfListCtrlTest, ColumnsComeFromTheHeaderKeysUntilCaptionOrSizeEnds) {
  const auto hist = Columns(dlg_.hist);
  ASSERT_EQ(hist.size(), 3u);  // Column003 has no width: the loop ends there
  EXPECT_EQ(hist[0].text, u"Date");
  EXPECT_EQ(hist[0].width, 60);
  EXPECT_EQ(hist[0].fmt, ui::LVCFMT_CENTER);  // an existing column keeps its alignment
  EXPECT_EQ(hist[1].text, u"Value");
  EXPECT_EQ(hist[1].width, 50);
  EXPECT_EQ(hist[1].fmt, ui::LVCFMT_CENTER);
  EXPECT_EQ(hist[2].text, u"Note");
  EXPECT_EQ(hist[2].width, 70);
  EXPECT_EQ(hist[2].fmt, ui::LVCFMT_RIGHT);  // "RIGHT" without case
  const auto shorter = Columns(dlg_.shorter);
  ASSERT_EQ(shorter.size(), 1u);  // Column001 has no Size
  EXPECT_EQ(shorter[0].fmt, ui::LVCFMT_CENTER);
}

TEST_F(NvfListCtrlTest, IconsOfTheIconSizeAndNoneWithoutASize) {
  ui::HIMAGELIST images = dlg_.hist.SmallImages();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ui::ImageList_GetImageCount(images), 2);
  EXPECT_EQ(images->cx, 16);
  EXPECT_EQ(reinterpret_cast<ui::HIMAGELIST>(dlg_.hist.SendMessage(ui::LVM_GETIMAGELIST, ui::LVSIL_SMALL)), images);
  EXPECT_EQ(dlg_.shorter.SmallImages(), nullptr);
  // Applied again: a new list replaces the old one in the list view.
  dlg_.hist.SendMessage(WM_APPLY_RESOURCE, reinterpret_cast<ui::WPARAM>(u"Other"), 0);
  EXPECT_EQ(ui::ImageList_GetImageCount(dlg_.hist.SmallImages()), 2);
  EXPECT_EQ(reinterpret_cast<ui::HIMAGELIST>(dlg_.hist.SendMessage(ui::LVM_GETIMAGELIST, ui::LVSIL_SMALL)),
            dlg_.hist.SmallImages());
  // Without readable icons the new list stays empty, and the list view does
  // not keep the one that was deleted.
  std::filesystem::remove(folder_.path() / "one.ico");
  std::filesystem::remove(folder_.path() / "two.ico");
  dlg_.hist.SendMessage(WM_APPLY_RESOURCE, reinterpret_cast<ui::WPARAM>(u"Other"), 0);
  EXPECT_EQ(ui::ImageList_GetImageCount(dlg_.hist.SmallImages()), 0);
  EXPECT_EQ(dlg_.hist.SendMessage(ui::LVM_GETIMAGELIST, ui::LVSIL_SMALL), 0);
  AddRow(dlg_.hist, 1, {u"drawn without an icon"});
  dlg_.ShowWindow(ui::SW_SHOW);
  dlg_.UpdateWindow();
  ui::PumpUntilIdle();
}

TEST_F(NvfListCtrlTest, RowsAreTheFontHeightPlusEight) {
  AddRow(dlg_.hist, 0, {u"x"});
  EXPECT_EQ(RowHeight(dlg_.hist), 20);  // 9 points at 96 dpi: FontSize 12, height -12
  ui::LOGFONTW lf;
  lf.lfHeight = -20;
  ui::HFONT big = ui::CreateFontIndirectW(&lf);
  dlg_.hist.SendMessage(ui::WM_SETFONT, reinterpret_cast<ui::WPARAM>(big), FALSE);
  EXPECT_EQ(RowHeight(dlg_.hist), 28);
  dlg_.hist.SendMessage(ui::WM_SETFONT, 0, FALSE);
  ui::DeleteObject(big);
}

TEST_F(NvfListCtrlTest, SelectedAndUnselectedRowsWithIcons) {
  CNvfListCtrl& list = dlg_.hist;
  AddRow(list, 0, {u"12-01", u"3.5", u""});
  AddRow(list, 1, {u"12-02", u"4.25", u"long note that is cut"});
  ui::LVITEMW state;
  state.state = ui::LVIS_SELECTED;
  state.stateMask = ui::LVIS_SELECTED;
  list.SendMessage(ui::LVM_SETITEMSTATE, 1, reinterpret_cast<ui::LPARAM>(&state));
  dlg_.UpdateWindow();
  ui::PumpUntilIdle();
  ui::Surface whole;
  ASSERT_TRUE(ui::ComposeWindow(dlg_.m_hWnd, &whole));
  ui::RECT row0{}, row1{};
  list.SendMessage(ui::LVM_GETITEMRECT, 0, reinterpret_cast<ui::LPARAM>(&row0));
  list.SendMessage(ui::LVM_GETITEMRECT, 1, reinterpret_cast<ui::LPARAM>(&row1));
  ui::POINT origin{0, 0};
  ui::ClientToScreen(list.m_hWnd, &origin);
  ui::POINT dlg_origin{0, 0};
  ui::ClientToScreen(dlg_.m_hWnd, &dlg_origin);
  const int ox = origin.x - dlg_origin.x, oy = origin.y - dlg_origin.y;
  auto px = [&](int x, int y) { return whole.At(ox + x, oy + y); };
  // Rows keep the window colour, the list around them the BgColor; the selected row is highlighted.
  EXPECT_EQ(px(150, row0.top + 3), ui::PixelFromColor(ui::GetSysColor(ui::COLOR_WINDOW)));
  EXPECT_EQ(px(150, row1.top + 3), ui::PixelFromColor(ui::GetSysColor(ui::COLOR_HIGHLIGHT)));
  EXPECT_EQ(px(150, row1.bottom + 5), 0xFFFFE0u);
  EXPECT_EQ(px(200, row0.top + 3), 0xFFFFE0u);  // beyond the columns
  EXPECT_EQ(px(1 + 3, row0.top + 1 + 3), 0xC00000u | 3 * 15 << 8 | 3 * 15);  // the icon at the row's corner
  // The selected row's text reads: along its middle line every glyph of
  // "12-02" and "4.25" (and of the note) shows window-coloured on the highlight.
  int changes = 0;
  const ui::COLORREF text = ui::PixelFromColor(ui::GetSysColor(ui::COLOR_WINDOW));
  const ui::COLORREF ground = ui::PixelFromColor(ui::GetSysColor(ui::COLOR_HIGHLIGHT));
  const int mid = (row1.top + row1.bottom) / 2;
  for (int x = row1.left + 1; x < row1.right; ++x) {
    const auto a = px(x - 1, mid), b = px(x, mid);
    if ((a == text && b == ground) || (a == ground && b == text)) ++changes;
  }
  EXPECT_GE(changes, 2 * 9);
  // Each row against its golden.
  for (auto [rect, name] : {std::pair{row0, "list_row_unselected"}, std::pair{row1, "list_row_selected"}}) {
    ui::Surface part;
    part.Create(rect.right - rect.left, rect.bottom - rect.top);
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x) part.Row(y)[x] = px(rect.left + x, rect.top + y);
    const std::filesystem::path golden = zel::test::SourceDir() / UIKIT_GOLDEN_DIR / (std::string(name) + ".png");
    const char* update = std::getenv("ZEL_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_EQ(ui::DumpPng(part, golden.string()), ui::kDibOk);
    }
    const auto diff = std::filesystem::temp_directory_path() / (std::string(name) + ".diff.png");
    EXPECT_TRUE(ui::CompareWithGolden(part, golden.string(), diff.string()).Matches()) << name;
  }
}

}  // namespace
}  // namespace zel::uikit::test
