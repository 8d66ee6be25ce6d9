// The manual colour panel's rules over a session of the fixture printer:
// what typing into a slider's edit gives, the colour circle kept in step
// with the stored balance, and the preview picture of the sample photo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/session_block.h"
#include "driver/ui/dialogs/manual_color_panel.h"
#include "driver/ui/sheet/sheet_session.h"
#include "driver/ui/tests/sheet_fixture.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/golden.h"
#include "platform/ui/gdi/png_io.h"
#include "platform/ui/resources/resources.h"
#include "driver/support/nv_res.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
namespace ui = zel::ui;

// Types the characters one by one as the edit shows them, carrying the
// sign from one change to the next as the panel's flag does.
struct Typed {
  int value = 0;
  std::u16string text;
  int negative = 0;
  int pendingMinus = 0;
};
Typed Type(const std::u16string& keys, int start_value = 0, const std::u16string& start_text = u"0") {
  Typed t{start_value, start_text, start_value < 0 ? 1 : 0, 0};
  // Typing over the selected text replaces it.
  std::u16string edit;
  for (const char16_t k : keys) {
    edit += k;
    SignedEditResult r;
    ReadSignedEdit(edit.c_str(), t.value, t.negative, &r);
    if (r.rewrite) edit = r.text;
    t.value = r.value;
    t.negative = r.negative;
    t.pendingMinus = r.pendingMinus;
    t.text = edit;
  }
  return t;
}

TEST(SliderEdits, SignsDigitsAndLimits) {
  struct Case {
    const char16_t* keys;
    int start;
    const char16_t* start_text;
    int value;
    const char16_t* text;
    int negative;
  };
  for (const Case c : {
           Case{u"-12", 0, u"0", -12, u"12", 1},   // the sign typed first
           Case{u"30", 0, u"0", 25, u"25", 0},     // past the limit
           Case{u"123", 0, u"0", 12, u"12", 0},    // a third digit brings back the last
           Case{u"5", -7, u"7", -5, u"5", 1},      // a negative value keeps its sign
           Case{u"+5", -7, u"7", 5, u"5", 0},      // a plus sign makes it positive
           Case{u"a9", 0, u"0", 9, u"9", 0},       // other characters are taken out
       }) {
    const Typed t = Type(c.keys, c.start, c.start_text);
    EXPECT_EQ(t.value, c.value) << std::string(c.keys, c.keys + std::char_traits<char16_t>::length(c.keys));
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.negative, c.negative);
  }
  // A lone minus leaves 0 with the minus for the next painting.
  const Typed lone = Type(u"-");
  EXPECT_EQ(lone.value, 0);
  EXPECT_EQ(lone.text, u"");
  EXPECT_EQ(lone.pendingMinus, 1);
  // A sign put in front of two digits keeps their magnitude.
  SignedEditResult r;
  ReadSignedEdit(u"-12", 12, 0, &r);
  EXPECT_EQ(r.value, -12);
  EXPECT_EQ(std::u16string(r.text), u"12");
  EXPECT_EQ(r.rewrite, 1);
}

class ManualColorPanelTest : public zel::test::sheets::PropertySheets {
 protected:
  void SetUp() override {
    PropertySheets::SetUp();
    if (HasFatalFailure()) return;
    block_ = MakeSessionBlock(harness_.printer(), nullptr, 2);
    ASSERT_NE(block_, nullptr);
    session_.block = block_;
    ASSERT_EQ(session_.Init(1), 1);
    ASSERT_NE(session_.settings, nullptr);
  }
  void TearDown() override {
    session_.block = nullptr;
    delete block_;
    PropertySheets::TearDown();
  }
  // Cyan, magenta and yellow as the panel shows them.
  std::vector<int> Cmy() const {
    const CData& d = *session_.settings;
    return {-d.GetColorAdjustValue(3), -d.GetColorAdjustValue(4), -d.GetColorAdjustValue(5)};
  }
  SessionBlock* block_ = nullptr;
  CSheetSession session_;
};

TEST_F(ManualColorPanelTest, TheCircleFollowsTheBalanceAndStoresItBack) {
  CData& d = *session_.settings;
  for (int k = 0; k < 6; ++k) d.SetColorAdjustValue(static_cast<std::uint16_t>(k), 0);
  // Cyan 10 is the red shift -10: density 3 and the point (-17, -12).
  d.SetColorAdjustValue(3, -10);
  int h = 99, v = 99, e = 99;
  EXPECT_EQ(CircleFromSettings(d, &h, &v, &e), 1);
  EXPECT_EQ(h, -17);
  EXPECT_EQ(v, -12);
  EXPECT_EQ(e, 3);
  // The point moved away and back: cyan 10, magenta 0, yellow -1.
  int away = 0;
  EXPECT_EQ(CircleToSettings(d, 40, 40, &away, 1), 1);
  EXPECT_NE(Cmy(), (std::vector<int>{10, 0, 0}));
  int density = 3;
  EXPECT_EQ(CircleToSettings(d, -17, -12, &density, 0), 1) << "the compare form sees the change";
  EXPECT_EQ(CircleToSettings(d, -17, -12, &density, 1), 1);
  EXPECT_EQ(Cmy(), (std::vector<int>{10, 0, -1}));
  EXPECT_EQ(CircleToSettings(d, -17, -12, &density, 0), 0) << "nothing differs any more";
  // At the circle's edge a density that would pass 25 is reduced.
  density = 25;
  CircleToSettings(d, 75, 0, &density, 1);
  for (const int c : Cmy()) EXPECT_LE(c, 25);
  EXPECT_LT(density, 25);
  // A balance the circle cannot show: the centre and density 0, the
  // settings kept.
  d.SetColorAdjustValue(3, -25);
  d.SetColorAdjustValue(4, 25);
  d.SetColorAdjustValue(5, 0);
  EXPECT_EQ(CircleFromSettings(d, &h, &v, &e), 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(Cmy(), (std::vector<int>{25, -25, 0}));
}

TEST_F(ManualColorPanelTest, ThePreviewOfTheSampleWithBrightness10MatchesItsGolden) {
  CData& d = *session_.settings;
  d.SetColorMode(1);
  ASSERT_EQ(d.GetColorMode(), 1);
  for (int k = 0; k < 6; ++k) d.SetColorAdjustValue(static_cast<std::uint16_t>(k), 0);
  CManualColorPanel panel(nullptr, &session_);
  ui::HBITMAP plain = panel.RenderPicture(1);
  ASSERT_NE(plain, nullptr);
  d.SetColorAdjustValue(0, 10);
  ui::HBITMAP brighter = panel.RenderPicture(1);
  ASSERT_NE(brighter, nullptr);
  auto surface_of = [](ui::HBITMAP bitmap, ui::HDC dc) {
    ui::SelectObject(dc, bitmap);
    return dc->target();
  };
  ui::HDC plain_dc = ui::CreateCompatibleDC(nullptr), brighter_dc = ui::CreateCompatibleDC(nullptr);
  const ui::Surface* a = surface_of(plain, plain_dc);
  const ui::Surface* b = surface_of(brighter, brighter_dc);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(b->width(), 109);
  ASSERT_EQ(b->height(), 146);
  // Brighter than the unadjusted sample, paper white kept.
  long lighter = 0;
  for (int y = 0; y < 146; ++y)
    for (int x = 0; x < 109; ++x) {
      const std::uint32_t p = a->Row(y)[x] & 0xFFFFFF, q = b->Row(y)[x] & 0xFFFFFF;
      if (p == 0xFFFFFF) EXPECT_EQ(q, 0xFFFFFFu);
      if ((q & 0xFF) > (p & 0xFF)) ++lighter;
    }
  EXPECT_GT(lighter, 109 * 146 / 2);
  const fs::path golden = zel::test::SourceDir() / "driver/ui/tests/golden/manual_preview_brightness10.png";
  if (std::getenv("ZEL_WRITE_GOLDEN")) ui::WritePngFile(golden.string(), *b);
  const ui::GoldenResult r = ui::CompareWithGolden(*b, golden.string(), (root_.path() / "diff.png").string());
  EXPECT_TRUE(r.Matches()) << r.differing << " pixels differ";
  ui::DeleteDC(plain_dc);
  ui::DeleteDC(brighter_dc);
  ui::DeleteObject(plain);
  ui::DeleteObject(brighter);
}

TEST_F(ManualColorPanelTest, TheArtOfTheWindowLoads) {
  ASSERT_NE(session_.resources, nullptr);
  ASSERT_TRUE(session_.resources->HasLanguageAndCommon());
  struct Art {
    std::uint16_t id;
    int width, height;
  };
  for (const Art a : {Art{5281, 109, 146}, Art{5286, 109, 146}, Art{5293, 109, 146}, Art{5296, 109, 146},
                      Art{5287, 16, 16}, Art{5292, 16, 16}, Art{5297, 151, 151}, Art{5298, 16, 16}, Art{5299, 16, 16},
                      Art{2355, 40, 20}}) {
    ui::HBITMAP b = session_.resources->LoadBitmap(a.id);
    ASSERT_NE(b, nullptr) << a.id;
    ui::BITMAP info{};
    ui::GetObjectW(b, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, a.width) << a.id;
    EXPECT_EQ(std::abs(info.bmHeight), a.height) << a.id;
    ui::DeleteObject(b);
  }
  EXPECT_NE(ui::LoadCursorW(session_.resources->CommonResource()->Module(), ui::MAKEINTRESOURCEW(5279)), nullptr);
}

TEST_F(ManualColorPanelTest, NoPictureOutsideColourAndGrayscale) {
  CData& d = *session_.settings;
  d.SetColorMode(2);
  CManualColorPanel panel(nullptr, &session_);
  if (d.GetColorMode() == 2) EXPECT_EQ(panel.RenderPicture(1), nullptr);
  d.SetColorMode(0);
  ASSERT_EQ(d.GetColorMode(), 0);
  ui::HBITMAP grey = panel.RenderPicture(1);
  EXPECT_NE(grey, nullptr);
  ui::DeleteObject(grey);
}

}  // namespace
