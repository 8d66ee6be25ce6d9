// The settings painter on a session of the staged printer: the frames and
// the layout record of the sheet illustration, its painting, the sample
// pictures and the paper-feed picture of the settings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/nv_res.h"
#include "driver/ui/draw/feed_picture.h"
#include "driver/ui/draw/setting_painter.h"
#include "driver/ui/sheet/sheet_session.h"
#include "driver/ui/tests/model_descriptions.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/dib_format.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/resources/resources.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/painting.h"
#include "platform/global_memory.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/font_face.h"

namespace zel::test::sheets {
namespace {

namespace ui = zel::ui;
using preview::PreviewLayout;

constexpr std::int16_t kA4 = 9;  // 2976 x 4209 in the staged model

class SettingPainter : public MainPageSheets {
 protected:
  void SetUp() override {
    test_font_before_ = ui::UsingTestFont();
    MainPageSheets::SetUp();
  }
  // The font switch is the process's: put back for the tests after these.
  void TearDown() override {
    painter_.reset();
    if (window_) ui::DestroyWindow(window_);
    session_.reset();
    ui::UseTestFont(test_font_before_);
    MainPageSheets::TearDown();
  }
  // A session on the printer with the model given, A4 as paper and output
  // paper, one page per sheet, portrait, colour.
  void Open(const std::string& model) {
    UseModel(model);
    painter_.reset();
    session_ = std::make_unique<CSheetSession>();
    record_.assign(1208, 0);
    session_->settings = CData::Create(record_.data(), package_.printer, u"Queue", u"QM-8200");
    ASSERT_NE(session_->settings, nullptr);
    char16_t printer[260] = {}, driver[260] = {};
    session_->settings->QueryPrinterNames(printer, 260, driver, 260);
    session_->resources = new CNVRes(printer, driver, package_.printer, session_->settings->GetDmUiLanguage());
    ui::UseTestFont(true);
    ui::RegisterPredefinedClasses();
    if (!window_)
      window_ = ui::CreateWindowExW(0, u"Static", u"", ui::WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                                    nullptr);
    CData& d = Data();
    d.SetDmPaperSize(kA4);
    d.SetDmPaperIndex(4);
    d.SetDmOutputPaper(kA4);
    d.SetDmLayout(1);
    d.SetDmOrientation(1);
    d.SetDmColor(2);
    d.SetDmScalingFlags(0);
    d.SetDmScalePercent(100);
    d.Set456(0);
    d.Set884(0);
    d.Set876(0);
    ASSERT_NE(window_, nullptr);
    painter_ = std::make_unique<CSettingPainter>(window_, session_.get());
  }
  CData& Data() { return *session_->settings; }

  // The layout of the button's square in an area of w x h.
  PreviewLayout Layout(int w, int h) {
    PreviewLayout r{};
    r.area = {0, 0, w, h};
    EXPECT_EQ(painter_->LayoutPreview(&r, 2, nullptr), 1);
    return r;
  }
  // The illustration painted on white into a w x h picture.
  ui::Surface Paint(int w, int h, PreviewLayout* out = nullptr) {
    ui::BITMAPINFO info{};
    info.bmiHeader = {sizeof(ui::BITMAPINFOHEADER), w, -h, 1, 32, 0, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    ui::HDC dc = ui::CreateCompatibleDC(nullptr);
    ui::HBITMAP section = ui::CreateDIBSection(dc, &info, sizeof info, ui::DIB_RGB_COLORS, &bits);
    ui::HGDIOBJ old = ui::SelectObject(dc, section);
    ui::PatBlt(dc, 0, 0, w, h, ui::WHITENESS);
    PreviewLayout r{};
    r.area = {0, 0, w, h};
    r.dc = dc;
    EXPECT_EQ(painter_->LayoutPreview(&r, 2, nullptr), 1);
    EXPECT_EQ(painter_->DrawPreview(dc, &r), 1);
    ui::Surface s;
    s.Create(w, h);
    std::memcpy(s.data(), bits, s.bytes());
    ui::SelectObject(dc, old);
    ui::DeleteObject(section);
    ui::DeleteDC(dc);
    if (out) *out = r;
    return s;
  }
  void ExpectGolden(const ui::Surface& s, const std::string& name) {
    const fs::path file = root_.path() / (name + ".png");
    ASSERT_EQ(ui::WritePngFile(file.string(), s), 0);
    const fs::path golden = zel::test::SourceDir() / "driver/ui/tests/golden" / ("sheet_" + name + ".png");
    if (std::getenv("ZEL_WRITE_GOLDEN")) fs::copy_file(file, golden, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(ui::CompareWithGolden(s, golden.string(), "").Matches()) << name;
  }

  std::vector<std::uint8_t> record_;
  std::unique_ptr<CSheetSession> session_;
  std::unique_ptr<CSettingPainter> painter_;
  ui::HWND window_ = nullptr;
  bool test_font_before_ = false;
};

// The staged model with A4 of size class k and margin record 1.
std::string MarginModel(int size_class, const std::string& margins) {
  return zel::test::models::WithPaper(zel::test::models::BaseModel({}), kA4,
                                      "6:s16=" + std::to_string(size_class) + " 28:s16=1") +
         "table1: " + margins + "\n";
}

TEST_F(SettingPainter, OutputFrameMarginsByEqualMarginsClassAndTurn) {
  struct Case {
    const char* name;
    int size_class;
    std::int32_t bottom;
    std::uint32_t flags884, flags456;
    std::int32_t want[4];
  };
  // Margins (20, 30, 40, bottom) in 1/360 inch.
  const Case cases[] = {
      {"as they stand", 3, 41, 0, 0, {20, 30, 40, 41}},
      {"class 3 below 42", 3, 41, 1, 0, {40, 30, 40, 30}},
      {"class 3 at 42", 3, 42, 1, 0, {40, 30, 40, 42}},
      {"other class", 1, 41, 1, 0, {40, 41, 40, 41}},
      {"turned by 180", 1, 41, 0, 256, {40, 41, 20, 30}},
      {"turned twice", 1, 41, 0, 256 | 2048, {20, 30, 40, 41}},
  };
  for (const Case& c : cases) {
    Open(MarginModel(c.size_class, "0:s32=20 4:s32=30 8:s32=40 12:s32=" + std::to_string(c.bottom)));
    Data().Set884(c.flags884);
    Data().Set456(c.flags456);
    PreviewLayout r{};
    ASSERT_EQ(painter_->GetOutputPaperFrame(kA4, &r), 1) << c.name;
    EXPECT_EQ(std::vector<std::int32_t>(r.outputMargins, r.outputMargins + 4),
              std::vector<std::int32_t>(c.want, c.want + 4))
        << c.name;
    EXPECT_EQ(r.outputSize[0], 2976) << c.name;
    EXPECT_EQ(r.outputSize[1], 4209) << c.name;
  }
  // Landscape turns the frame: (w, h) -> (h, w), (l, t, r, b) -> (t, r, b, l).
  Open(MarginModel(1, "0:s32=20 4:s32=30 8:s32=40 12:s32=41"));
  Data().SetDmOrientation(2);
  PreviewLayout r{};
  ASSERT_EQ(painter_->GetOutputPaperFrame(kA4, &r), 1);
  EXPECT_EQ(r.outputSize[0], 4209);
  EXPECT_EQ(std::vector<std::int32_t>(r.outputMargins, r.outputMargins + 4), (std::vector<std::int32_t>{30, 40, 41, 20}));
}

TEST_F(SettingPainter, APaperNoTableHoldsLeavesTheFrameAndIsNotDrawn) {
  Open(zel::test::models::BaseModel({}));
  PreviewLayout r{};
  r.outputSize[0] = 7;
  EXPECT_EQ(painter_->GetOutputPaperFrame(999, &r), 0);
  EXPECT_EQ(r.outputSize[0], 7) << "record untouched";
  std::uint8_t record[56];
  int user = -1;
  EXPECT_NE(painter_->FindPaperRecord(999, record, &user) & 0x8000, 0);
  // As the settings' output and document paper: nothing is painted.
  Data().SetDmOutputPaper(999);
  Data().SetDmPaperSize(999);
  PreviewLayout laid;
  const ui::Surface s = Paint(120, 140, &laid);
  EXPECT_EQ(laid.printSize[0], 0);
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) ASSERT_EQ(s.At(x, y), ui::kWhitePixel) << x << "," << y;
}

TEST_F(SettingPainter, Poster3x3TilesOfA90PixelSheet) {
  Open(zel::test::models::BaseModel({}));
  Data().SetDmLayout(-2);
  // The button's square is 8/10 of 160 = 128; A4 upright is 128 x 707 / 1000 = 90 wide.
  const PreviewLayout r = Layout(160, 200);
  EXPECT_EQ(r.box.right - r.box.left, 128);
  const ui::RECT& sheet = r.box;
  ASSERT_EQ(r.cells[0].right - r.cells[0].left, 29);
  const int left = r.cells[0].left;
  EXPECT_EQ(left, sheet.left + (128 - 90) / 2);
  const int starts[3] = {0, 31, 63}, ends[3] = {29, 61, 93};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(r.cells[i * 4 + j].left - left, starts[j]) << i << j;
      EXPECT_EQ(r.cells[i * 4 + j].right - left, ends[j]) << i << j;
    }
}

TEST_F(SettingPainter, TurningBy180MovesTheFoldToTheOppositeCorner) {
  Open(zel::test::models::BaseModel({}));
  const PreviewLayout upright = Layout(160, 200);
  Data().Set456(256);
  const PreviewLayout turned = Layout(160, 200);
  const ui::RECT& c = upright.cells[0];
  // The fold's inner point: near the top left, then near the bottom right.
  EXPECT_LT(upright.outlines[0][5].x - c.left, (c.right - c.left) / 2);
  EXPECT_LT(upright.outlines[0][5].y - c.top, (c.bottom - c.top) / 2);
  EXPECT_GT(turned.outlines[0][5].x - c.left, (c.right - c.left) / 2);
  EXPECT_GT(turned.outlines[0][5].y - c.top, (c.bottom - c.top) / 2);
}

TEST_F(SettingPainter, TwoUpInPortraitLiesSideBySideOnTheTurnedPrintFrame) {
  Open(zel::test::models::BaseModel({}));
  Data().SetDmLayout(2);
  const PreviewLayout r = Layout(160, 200);
  EXPECT_EQ(r.printSize[0], 4209) << "turned";
  EXPECT_EQ(r.printSize[1], 2976);
  EXPECT_EQ(r.content[0].top, r.content[1].top);
  EXPECT_LT(r.content[0].right, r.content[1].left + 3);
  EXPECT_GT(r.content[1].left, r.content[0].left);
}

TEST_F(SettingPainter, SamplePicturesByColourOrientationAndOrder) {
  Open(zel::test::models::BaseModel({}));
  struct Case {
    std::int16_t layout, color, orientation;
    std::uint16_t order;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {1, 2, 1, 0, {2654}},
      {1, 1, 1, 0, {2655}},
      {1, 1, 2, 0, {2660}},
      {3, 2, 1, 3, {2657, 2654, 2658, 2656}},
      {2, 2, 2, 1, {2661, 2659}},
  };
  for (const Case& c : cases) {
    Data().SetDmLayout(c.layout);
    Data().SetDmColor(c.color);
    Data().SetDmOrientation(c.orientation);
    Data().SetDmLayoutOrder(c.order);
    int ids[4] = {};
    const int n = painter_->GetSampleImageIds(ids);
    EXPECT_EQ(std::vector<int>(ids, ids + n), c.ids) << c.layout << " " << c.order;
  }
}

TEST_F(SettingPainter, PosterTilesInTheSkipMaskAreLightGrey) {
  Open(zel::test::models::BaseModel({}));
  Data().SetDmLayout(-2);
  PreviewLayout r;
  const ui::Surface all = Paint(160, 200, &r);
  Data().Set876((1u << 1) | (1u << 5));  // tiles 1 and 5
  const ui::Surface skipped = Paint(160, 200);
  // The picture runs across all nine; on tiles 1 and 5 it is ANDed onto
  // light grey instead of white.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const ui::RECT& p = r.printable[i * 4 + j];
      const bool grey = (i * 3 + j) == 1 || (i * 3 + j) == 5;
      int changed = 0, covered = 0;
      for (int y = p.top + 1; y < p.bottom; ++y)
        for (int x = p.left + 1; x < p.right; ++x) {
          const std::uint32_t want = grey ? (all.At(x, y) & 0xC0C0C0) : all.At(x, y);
          changed += skipped.At(x, y) != want;
          covered += all.At(x, y) != ui::kWhitePixel;
        }
      EXPECT_EQ(changed, 0) << i << j;
      EXPECT_GT(covered, (p.right - p.left - 1) * (p.bottom - p.top - 1) / 4) << "picture on tile " << i << j;
    }
  ExpectGolden(skipped, "poster_3x3_skip_1_5");
}

TEST_F(SettingPainter, FourUpInOrder3AndThePageFrames) {
  Open(zel::test::models::BaseModel({}));
  Data().SetDmLayout(3);
  Data().SetDmLayoutOrder(3);
  for (const bool frames : {true, false}) {
    Data().Set456(frames ? 64 : 0);
    PreviewLayout r;
    const ui::Surface s = Paint(160, 200, &r);
    // The left edge of the first page area at its middle.
    const ui::RECT& a = r.content[0];
    EXPECT_EQ(s.At(a.left, (a.top + a.bottom) / 2), frames ? 0u : 0xA0A0A0u) << frames;
    if (frames) ExpectGolden(s, "four_up_order_3");
  }
}

TEST_F(SettingPainter, AGreySettingShowsTheGreySample) {
  Open(zel::test::models::BaseModel({}));
  Data().SetDmColor(1);
  ExpectGolden(Paint(160, 200), "one_page_grey");
}

// The session's stamp image (an 8 x 8 black packed bitmap) on the page at
// the stored stamp rectangle: 25 % to 75 % of the page image each way.
TEST_F(SettingPainter, TheStampIsDrawnAtItsRectangleOnThePage) {
  Open(zel::test::models::BaseModel({}));
  const std::size_t bytes = 40 + 8 * 8 * 4;
  void* dib = zel::GlobalAllocZeroed(bytes);
  ASSERT_NE(dib, nullptr);
  ui::BITMAPINFOHEADER h{40, 8, 8, 1, 32, 0, 8 * 8 * 4, 0, 0, 0, 0};
  std::memcpy(dib, &h, sizeof h);
  session_->stampPicture = dib;
  session_->stampSize = static_cast<std::uint32_t>(bytes);
  const std::int32_t rect[4] = {2500, 2500, 7500, 7500};
  Data().SetWatermarkRect(rect);
  Data().Set908(0);
  PreviewLayout r;
  const ui::Surface without = Paint(160, 200, &r);
  Data().Set908(1);
  const ui::Surface with = Paint(160, 200);
  const ui::RECT& im = r.image[0];
  const int w = im.right - im.left, hh = im.bottom - im.top;
  const int x0 = im.left + (w * 25 + 50) / 100, y0 = im.top + (hh * 25 + 50) / 100;
  const int x1 = x0 + (w * 50 + 50) / 100, y1 = y0 + (hh * 50 + 50) / 100;
  int inside_black = 0, outside_changed = 0;
  for (int y = im.top; y < im.bottom; ++y)
    for (int x = im.left; x < im.right; ++x) {
      const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
      if (inside) inside_black += with.At(x, y) == 0;
      else outside_changed += with.At(x, y) != without.At(x, y);
    }
  EXPECT_EQ(inside_black, (x1 - x0) * (y1 - y0));
  EXPECT_EQ(outside_changed, 0);
}

// Duplex with the binding on the left: the mark's short stroke at 3
// pixels from the outline's corner P3 (upright sheet, upright page: a = 4).
TEST_F(SettingPainter, TheBindingMarkShowsWhileDuplexIsOn) {
  Open(zel::test::models::BaseModel({}));
  Data().SetDmBindingEdge(0);
  PreviewLayout r;
  const ui::Surface simplex = Paint(160, 200, &r);
  const std::uint16_t two = 2;
  std::memcpy(record_.data() + 94, &two, 2);  // dmDuplex: long-edge duplex
  ASSERT_EQ(Data().IsDuplexOn(), 1);
  const ui::Surface duplex = Paint(160, 200);
  const ui::POINT p3 = r.outlines[0][3];
  EXPECT_NE(simplex.At(p3.x - 3, p3.y - 2), 0u);
  EXPECT_EQ(duplex.At(p3.x - 3, p3.y - 2), 0u);
  int changed = 0;
  for (int y = 0; y < duplex.height(); ++y)
    for (int x = 0; x < duplex.width(); ++x) changed += duplex.At(x, y) != simplex.At(x, y);
  EXPECT_GT(changed, 0);
  // The mark's strokes: from the fold along the top edge, then 4 pixels down.
  EXPECT_LT(changed, (r.cells[0].right - r.cells[0].left) + 10) << "only the mark";
}

// The layout button: the illustration of mode 2 on the button's face; the
// face colour is left out, so what was under the button stays there.
TEST_F(SettingPainter, TheLayoutButtonLeavesItsFaceColourOut) {
  Open(zel::test::models::BaseModel({}));
  const int w = 160, h = 200;
  ui::BITMAPINFO info{};
  info.bmiHeader = {sizeof(ui::BITMAPINFOHEADER), w, -h, 1, 32, 0, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  ui::HDC dc = ui::CreateCompatibleDC(nullptr);
  ui::HBITMAP section = ui::CreateDIBSection(dc, &info, sizeof info, ui::DIB_RGB_COLORS, &bits);
  ui::HGDIOBJ old = ui::SelectObject(dc, section);
  auto* pixels = static_cast<std::uint32_t*>(bits);
  std::fill(pixels, pixels + w * h, 0x00FF0000u);  // red under the button
  painter_->DrawPreviewButton(dc, ui::RECT{0, 0, w, h}, 2);
  const PreviewLayout r = Layout(w, h);
  const ui::RECT& sheet = r.cells[0];
  EXPECT_EQ(pixels[2 * w + 2], 0x00FF0000u) << "the face left out";
  EXPECT_EQ(pixels[(sheet.bottom - 3) * w + (sheet.left + sheet.right) / 2], ui::kWhitePixel) << "the sheet drawn";
  EXPECT_EQ(pixels[sheet.top * w + (sheet.left + sheet.right) / 2], 0u) << "its outline";
  ui::SelectObject(dc, old);
  ui::DeleteObject(section);
  ui::DeleteDC(dc);
}

// A narrow list: a group header wider than its room (the area's right less
// the bold face's widest character and 5) loses characters until it fits
// with "..."; values end 5 pixels before the right edge.
TEST_F(SettingPainter, ANarrowListCutsHeadersAndValues) {
  Open(zel::test::models::BaseModel({}));
  auto draw = [&](int width) {
    ui::HWND list = ui::CreateWindowExW(0, u"Static", u"", ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_BLACKFRAME, 0, 0,
                                        width, 400, window_, reinterpret_cast<ui::HMENU>(2961), nullptr, nullptr);
    EXPECT_NE(list, nullptr);
    painter_->DrawSettingList(2961);
    const std::string path = (root_.path() / "narrow.png").string();
    EXPECT_EQ(ui::DumpWindowPng(list, path), 0);
    ui::RgbaImage picture;
    EXPECT_EQ(ui::ReadPngFile(path, &picture), 0);
    ui::DestroyWindow(list);
    return picture.color;
  };
  // The test face: 11 high, cells 6 wide (7 bold); rows 13 apart. The
  // last pixel of a row's glyph line inside the frame, blue or not.
  auto last = [](const ui::Surface& s, int row, bool blue) {
    const int y = 1 + (row - 1) * 13 + 2 + 1 + 4;
    for (int x = s.width() - 2; x >= 1; --x) {
      const std::uint32_t p = s.At(x, y);
      if (blue ? p == 0x0000FF : (p != ui::kWhitePixel && p != 0x0000FF)) return x;
    }
    return -1;
  };
  // 60 wide: room 60 - (7 + 5) = 48. "Main" fits; "Page Setup" keeps three
  // characters and "..." (6 cells, 42 pixels).
  const ui::Surface narrow = draw(60);
  EXPECT_EQ(last(narrow, 1, true), 1 + 5 + 4 * 7 - 2);
  EXPECT_EQ(last(narrow, 9, true), 1 + 5 + 6 * 7 - 2);
  // 120 wide: "Orientation:" ends at 10 + 84, its value starts 10 further
  // and "Portrait" (48 pixels) is cut at 120 - 5 with an ellipsis.
  const ui::Surface wider = draw(120);
  EXPECT_EQ(last(wider, 9, true), 1 + 5 + 10 * 7 - 2) << "a header with room";
  const int value_end = last(wider, 10, false);
  EXPECT_LE(value_end, 1 + 120 - 5 - 1);
  EXPECT_GT(value_end, 1 + 120 - 5 - 6 - 1) << "the value fills its rectangle";
}

// Sources 0 and 1 of the source model; source 1 is the disc tray (flags at
// +12 bit 2).
TEST_F(SettingPainter, FeedPictureOfTheDiscTrayAndTheOverlaysOfClass1) {
  Open(zel::test::models::WithPaper(zel::test::models::SourceModel({}), kA4, "6:s16=1"));
  Data().SetDmSourceIndex(1);
  int k = -1;
  EXPECT_EQ(painter_->GetFeedImageId(&k), feed::kPictureDiscTray);
  EXPECT_EQ(painter_->GetFeedOverlayId(k), -1);
  Data().SetDmSourceIndex(0);
  EXPECT_EQ(painter_->GetFeedImageId(&k), 3150);
  EXPECT_EQ(k, 1);
  struct Case {
    std::int16_t orientation;
    std::uint32_t flags456;
    int overlay;
  };
  for (const Case c : {Case{1, 0, 3151}, Case{2, 0, 3161}, Case{1, 256, 3156}, Case{2, 256, 3166}}) {
    Data().SetDmOrientation(c.orientation);
    Data().Set456(c.flags456);
    EXPECT_EQ(painter_->GetFeedOverlayId(painter_->GetPaperClass()), c.overlay) << c.orientation << c.flags456;
  }
}

TEST_F(SettingPainter, ACustomOutputPaperOf400By300IsClass1) {
  Open(zel::test::models::WithPaper(zel::test::models::BaseModel({}), 256, "6:s16=2"));
  Data().SetDmScalingFlags(2);
  Data().SetDmOutputPaper(256);
  for (const auto& [w, h, k] : {std::tuple{400, 300, 1}, std::tuple{300, 400, 0}}) {
    Data().SetDmUserPaperWidth(w);
    Data().SetDmUserPaperHeight(h);
    EXPECT_EQ(painter_->GetPaperClass(), k) << w << "x" << h;
  }
}

TEST_F(SettingPainter, PaletteBitmapsComeWithThePaintersPalette) {
  Open(zel::test::models::BaseModel({}));
  ui::HDC dc = ui::CreateCompatibleDC(nullptr);
  ui::HBITMAP bitmap = nullptr;
  ASSERT_EQ(painter_->LoadPaletteBitmap(3100, dc, &bitmap), 1);
  ui::BITMAP info;
  ASSERT_NE(ui::GetObjectW(bitmap, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 65);
  EXPECT_EQ(info.bmHeight, 65);
  EXPECT_NE(painter_->palette, nullptr);
  ui::DeleteObject(bitmap);
  // Absent from the module: refused, and the picture loader gives nothing.
  EXPECT_EQ(painter_->LoadPaletteBitmap(3400, dc, &bitmap), 0);
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_EQ(painter_->LoadPicture(3400, dc), nullptr);
  // A 24-bit sample goes through the module's bitmap loader.
  ui::HBITMAP sample = painter_->LoadPicture(2654, dc);
  ASSERT_NE(sample, nullptr);
  ASSERT_NE(ui::GetObjectW(sample, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 80);
  EXPECT_EQ(info.bmHeight, 111);
  ui::DeleteObject(sample);
  ui::DeleteDC(dc);
}

// The bits of a palette bitmap lie behind the colour table its header
// names; a resource shorter than header, table and bits is refused.
TEST(PaletteBitmapBits, BehindTheTableTheHeaderNames) {
  auto bitmap = [](int bits, std::uint32_t used, int width, int height, std::size_t trim) {
    const std::size_t colours = used ? used : (1u << bits);
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    std::vector<std::uint8_t> b(40 + colours * 4 + stride * static_cast<std::size_t>(std::abs(height)), 0);
    ui::BITMAPINFOHEADER h{40, width, height, 1, static_cast<std::uint16_t>(bits), 0, 0, 0, 0, used, 0};
    std::memcpy(b.data(), &h, sizeof h);
    b.resize(b.size() - trim);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t offset;
  };
  const Case cases[] = {
      {"8 bits, full table", bitmap(8, 0, 65, 65, 0), 40 + 1024},
      {"8 bits, 7 colours", bitmap(8, 7, 65, 65, 0), 40 + 28},
      {"4 bits", bitmap(4, 0, 28, 30, 0), 40 + 64},
      {"top-down", bitmap(8, 16, 30, -32, 0), 40 + 64},
      {"one byte short", bitmap(8, 7, 65, 65, 1), 0},
      {"header only", bitmap(8, 0, 65, 65, 0), 0},
      {"24 bits", bitmap(8, 0, 4, 4, 0), 40 + 1024},
      {"more than 256 colours", bitmap(8, 300, 4, 4, 0), 0},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = c.bytes;
    if (std::string(c.name) == "24 bits") bytes[14] = 24;
    if (std::string(c.name) == "header only") bytes.resize(40);
    std::size_t rest = 0;
    EXPECT_EQ(feed::PaletteBitmapBitsOffset(bytes, &rest), std::string(c.name) == "24 bits" ? 0u : c.offset) << c.name;
  }
}

}  // namespace
}  // namespace zel::test::sheets
