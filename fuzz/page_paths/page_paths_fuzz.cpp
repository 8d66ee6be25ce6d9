// Page drawing from arbitrary drawing records: paths of any coordinates,
// pens, dashes, clips and transforms stay within the band they draw into,
// and every run the canvas reports lies inside it.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/ui/gdi/path_canvas.h"

namespace {

using namespace zel::ui;

// The canvas is 48 by 40, but the surface holds only the 24 rows from 8 up to, not including, 32.
// Drawing can therefore run off the band at the top and bottom while still lying on the page.
constexpr int kWidth = 48;
constexpr int kHeight = 40;
constexpr int kBandTop = 8;
constexpr int kBandBottom = 32;
// An input's work is bounded, so that runs stay fast: long inputs only
// stroked the same grown path again.
constexpr int kMaxSteps = 48;
constexpr int kMaxPaints = 4;  // fills, strokes and clips

struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  bool More() const { return n > 0; }
  // Past the end every read gives 0, so a step begun on the last input byte still finishes, with
  // zeros for its missing operands.
  std::uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  std::int32_t Int() {
    std::int32_t v = 0;
    for (int i = 0; i < 4; ++i) v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 8 | Byte());
    return v;
  }
  // Mostly small coordinates, now and then any 32-bit value.
  double Coord() {
    // Bytes 0 to 254 map to -64 to 190, which reaches past the 48 by 40 canvas on all sides; 0x40
    // gives 0. Byte 0xFF takes the next four bytes, high byte first, as the coordinate.
    const std::uint8_t b = Byte();
    return b == 0xFF ? static_cast<double>(Int()) : static_cast<double>(static_cast<int>(b) - 64);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  Surface s;
  s.Create(kWidth, kBandBottom - kBandTop);
  s.Fill(kWhitePixel);
  PathCanvas c;
  c.Attach(&s, kWidth, kHeight, kBandTop);
  // Rows are reported in page coordinates, not surface rows, hence the test against 8 and 32. x1
  // is exclusive and an empty run counts as a failure.
  c.SetListener([](int y, int x0, int x1) {
    FUZZ_CHECK(y >= kBandTop && y < kBandBottom);
    FUZZ_CHECK(0 <= x0 && x0 < x1 && x1 <= kWidth);
  });
  Reader r{data, size};
  Path path;
  int steps = 0, paints = 0;
  while (r.More() && ++steps < kMaxSteps) {
    const int kind = r.Byte() % 16;
    // A fifth paint is dropped before its operands are read, so the rule byte of a dropped fill
    // becomes the next step's kind. Dropped paints still count as steps.
    if ((kind == 7 || kind == 8 || kind == 10) && ++paints > kMaxPaints) continue;
    switch (kind) {
      case 0: path.MoveTo({r.Coord(), r.Coord()}); break;
      case 1: path.LineTo({r.Coord(), r.Coord()}); break;
      case 2: path.BezierTo({r.Coord(), r.Coord()}, {r.Coord(), r.Coord()}, {r.Coord(), r.Coord()}); break;
      case 3: path.Arc(r.Coord(), r.Coord(), r.Coord(), r.Coord(), {r.Coord(), r.Coord()}, {r.Coord(), r.Coord()}, r.Byte() & 1); break;
      case 4: path.Ellipse(r.Coord(), r.Coord(), r.Coord(), r.Coord()); break;
      case 5: path.RoundRect(r.Coord(), r.Coord(), r.Coord(), r.Coord(), r.Coord(), r.Coord()); break;
      case 6: path.Close(); break;
      case 7: c.FillPath(path, r.Byte() & 1 ? FillRule::kAlternate : FillRule::kWinding); break;
      case 8: c.StrokePath(path); break;
      case 9: {
        StrokeStyle pen;
        pen.width = r.Byte() % 24;
        pen.cap = static_cast<LineCap>(r.Byte() % 3);
        pen.join = static_cast<LineJoin>(r.Byte() % 3);
        pen.miter_limit = 1 + r.Byte() % 16;
        const int dashes = r.Byte() % 5;
        // Up to four dashes of 0 to 19 each, so zero lengths and patterns that sum to zero occur,
        // and the offset read next may be negative.
        for (int i = 0; i < dashes; ++i) pen.dashes.push_back(r.Byte() % 20);
        pen.dash_offset = r.Coord();
        c.SetPen(pen);
        break;
      }
      case 10: c.ClipToPath(path, FillRule::kWinding); break;
      // Restore can come with no Save before it. The cast drops its result so that both arms of
      // the conditional are void.
      case 11: r.Byte() & 1 ? c.Save() : static_cast<void>(c.Restore()); break;
      case 12: {
        // The four factors run from -2 to 2, so mirrored and singular transforms, even all zeros,
        // are drawn with.
        Affine t{static_cast<double>(static_cast<int>(r.Byte() % 5) - 2), static_cast<double>(static_cast<int>(r.Byte() % 5) - 2),
                 static_cast<double>(static_cast<int>(r.Byte() % 5) - 2), static_cast<double>(static_cast<int>(r.Byte() % 5) - 2),
                 r.Coord(), r.Coord()};
        c.SetTransform(t);
        break;
      }
      case 13: {
        std::uint8_t bits[8];
        for (auto& b : bits) b = r.Byte();
        c.SetMonoPattern(bits, 1 + r.Byte() % 16, 1 + r.Byte() % 4, 2, r.Byte() & 1);
        c.SetRop(r.Byte());
        break;
      }
      case 14: {
        const std::uint32_t px[6] = {1, 2, 3, 4, 5, 6};
        // The six pixels match the 3 by 2 source; the last two arguments run from 0 to 63, so zero
        // is tried too.
        c.DrawImage(px, 3, 2, r.Coord(), r.Coord(), r.Byte() % 64, r.Byte() % 64);
        break;
      }
      default: path.Clear(); break;
    }
  }
  return 0;
}
