/*
 * Picks the face for a LOGFONTW: the FreeType one, or a synthetic face of solid boxes whose
 * measures follow from height and weight alone. FaceFor asks UsingTestFont for the choice. That
 * settles the shared g_test_font from the environment on first use, unless UseTestFont set it
 * earlier.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/ui/gdi/font_face.h"

namespace zel::ui {
namespace {

class TestFace : public FontFace {
 public:
  explicit TestFace(const LOGFONTW& log) {
    int h = log.lfHeight < 0 ? -log.lfHeight : log.lfHeight;
    if (h == 0) h = 16;
    if (h > 4096) h = 4096;
    const bool bold = log.lfWeight >= 600;
    // Half the height rounded up, one more for bold: height 13 gives 7, or 8 when bold.
    width_ = (h + 1) / 2 + (bold ? 1 : 0);
    height_ = h;
    tm_.tmHeight = h;
    tm_.tmDescent = h / 5;
    tm_.tmAscent = h - tm_.tmDescent;
    tm_.tmAveCharWidth = width_;
    tm_.tmMaxCharWidth = width_;
    tm_.tmWeight = log.lfWeight == 0 ? FW_NORMAL : log.lfWeight;
    tm_.tmItalic = log.lfItalic ? 1 : 0;
    tm_.tmUnderlined = log.lfUnderline ? 1 : 0;
    tm_.tmCharSet = log.lfCharSet;
    tm_.tmPitchAndFamily = 0;  // fixed pitch
  }
  const TEXTMETRICW& Metrics() const override { return tm_; }
  int Advance(char32_t) override { return width_; }
  void Render(char32_t c, const std::function<void(int, int, std::uint8_t)>& fn) override {
    if (c <= 0x20 || c == 0xA0 || c == 0x3000) return;
    // The one pixel border keeps neighbouring boxes apart and leaves the bottom row to the
    // underline.
    for (int y = 1; y < height_ - 1; ++y)
      for (int x = 1; x < width_ - 1; ++x) fn(x, y, 255);
  }
  int UnderlineRow() const override { return height_ - 1; }

 private:
  int width_ = 0;
  int height_ = 0;
  TEXTMETRICW tm_;
};

std::atomic<int> g_test_font{-1};  // -1: not decided yet

}  // namespace

std::shared_ptr<FontFace> MakeTestFace(const LOGFONTW& log) { return std::make_shared<TestFace>(log); }

void UseTestFont(bool on) { g_test_font = on ? 1 : 0; }

bool UsingTestFont() {
  int v = g_test_font.load();
  if (v < 0) {
    const char* env = std::getenv("ZEL_UI_TEST_FONT");
    v = (env != nullptr && std::strcmp(env, "1") == 0) ? 1 : 0;
    int expected = -1;
    // Replaces only an undecided value, so a UseTestFont call made meanwhile wins and the reload
    // returns its choice.
    g_test_font.compare_exchange_strong(expected, v);
    v = g_test_font.load();
  }
  return v == 1;
}

std::shared_ptr<FontFace> FaceFor(const LOGFONTW& log) {
  if (!UsingTestFont()) {
    // A null face falls through to the boxes.
    if (auto face = MakeFreeTypeFace(log)) return face;
  }
  return MakeTestFace(log);
}

}  // namespace zel::ui
