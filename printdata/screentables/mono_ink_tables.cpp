#include "printdata/screentables/mono_ink_tables.h"

#include <algorithm>
#include <cmath>

#include "printdata/screentables/byte_writer.h"

namespace zel::screentables {
namespace {

constexpr std::uint8_t kCodes[10] = {1, 4, 2, 5, 3, 0, 7, 11, 14, 15};

// A rise from 0 at `from` to `peak` at `top`, then a fall to `end` at full
// darkness; in levels.
double Hump(double dark, double from, double top, double peak, double end) {
  if (dark <= from) return 0;
  if (dark <= top) return peak * (dark - from) / (top - from);
  return peak + (end - peak) * (dark - top) / (1 - top);
}

}  // namespace

std::vector<std::vector<std::uint32_t>> GrayInkAmounts(int inks) {
  std::vector<std::vector<std::uint32_t>> rows(256, std::vector<std::uint32_t>(static_cast<std::size_t>(inks), 0));
  for (int g = 0; g < 256; ++g) {
    const double dark = (255 - g) / 255.0;
    double level[10] = {};
    level[0] = 14 * dark;                                   // cyan
    level[1] = 22 * dark;                                   // light cyan
    level[2] = 12 * dark;                                   // magenta
    level[3] = 20 * dark;                                   // light magenta
    level[4] = 10 * dark;                                   // yellow
    level[5] = dark <= 0.45 ? 0 : 255 * (dark - 0.45) / 0.55;  // black
    level[6] = Hump(dark, 0.15, 0.6, 200, 120);             // gray
    level[7] = Hump(dark, 0.0, 0.35, 230, 40);              // light gray
    // With ten inks the engine screens only the first eight planes (the
    // light-light and photo gray planes come out empty), so the columns of
    // those two inks stay 0 (ink authored there would never be printed) and
    // gray and light gray (columns 6 and 7, planes 6 and 7) carry their
    // share: both stay higher in the shadows than with eight inks, so that
    // the ink laid keeps rising where black takes over.
    if (inks == 10) {
      level[6] = Hump(dark, 0.15, 0.6, 200, 190);
      level[7] = Hump(dark, 0.0, 0.35, 230, 120);
    }
    for (int c = 0; c < inks; ++c)
      rows[g][c] = static_cast<std::uint32_t>(std::lround(std::clamp(level[c], 0.0, 255.0) * 256));
  }
  return rows;
}

std::vector<std::uint8_t> MonoInkTable(int inks) {
  const auto amounts = GrayInkAmounts(inks);
  ByteWriter w;
  w.Zeros(16);
  w.Text("5000");
  w.U32(3);
  const std::size_t directory = w.Size();
  for (const char* tag : {"inkd", "gtnp", "ctcn"}) {
    w.Text(tag);
    w.U32(0);
  }
  // Ink limit at 26 of its block.
  w.Put32At(directory + 4, static_cast<std::uint32_t>(w.Size()));
  w.Zeros(26);
  w.U16(kMonoInkLimit);
  // Gray-to-ink table: n at 5, L at 7, gamma base at 9, amount maximum code
  // 3 (65280) at 12, ink codes from 15, L bytes not read, then the amounts.
  w.Put32At(directory + 12, static_cast<std::uint32_t>(w.Size()));
  w.Zeros(5);
  w.U8(static_cast<std::uint32_t>(inks));
  w.U8(0);
  w.U16(256);
  w.U16(kMonoGammaBase);
  w.U8(0);
  w.U8(3);
  w.Zeros(2);
  for (int c = 0; c < inks; ++c) w.U8(kCodes[c]);
  w.Zeros(256);
  for (const auto& row : amounts)
    for (std::uint32_t a : row) w.U16(a);
  // Toning: the colour inks 3, 4 and 5 (yellow, light cyan, light magenta)
  // follow the toning point; values in hundredths.
  w.Put32At(directory + 20, static_cast<std::uint32_t>(w.Size()));
  const std::uint8_t toning[3] = {3, 4, 5};
  w.Zeros(4);
  w.U8(3);
  w.U8(0);
  w.U8(4);
  w.U8(1);
  for (std::uint8_t code : toning) w.U8(code);
  for (int r = 0; r < 3; ++r) {
    w.U16(75);
    w.U16(static_cast<std::uint16_t>(-75));
  }
  for (int i = 0; i < 3; ++i)
    for (int p : {-50, -25, 25, 50}) w.U16(static_cast<std::uint16_t>(p));
  for (int i = 0; i < 3; ++i)
    for (int v : {150, -90, 0, -45, 45, 90}) w.U16(static_cast<std::uint16_t>(v));
  return std::move(w.Data());
}

}  // namespace zel::screentables
