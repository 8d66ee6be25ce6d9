#include "printdata/screentables/colour_tables.h"

#include <algorithm>
#include <cmath>

#include "printdata/screentables/byte_writer.h"

namespace zel::screentables {
namespace {

constexpr double kLightDensity = 0.33;

double Linear(int value) {
  const double v = value / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

void SplitLight(double demand, double* dark, double* light) {
  *dark = std::max(0.0, (demand - 0.2) / 0.8);
  *light = std::min(1.0, (demand - *dark) / kLightDensity);
}

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

int NodeValue(int i) { return i == kGridNodes - 1 ? 255 : i * 16; }

}  // namespace

void InkAmounts(const PaperInkModel& p, int red, int green, int blue, double inks[kInkCount]) {
  const double c0 = 1 - std::pow(Linear(red), 1 / p.gamma);
  const double m0 = 1 - std::pow(Linear(green), 1 / p.gamma);
  const double y0 = 1 - std::pow(Linear(blue), 1 / p.gamma);
  const double gray = std::min({c0, m0, y0});
  const double k = std::max(0.0, (gray - p.gcr_start) / (1 - p.gcr_start));
  const double c = std::max(0.0, c0 - p.ucr * k);
  const double m = std::max(0.0, m0 - p.ucr * k);
  double y = std::max(0.0, y0 - p.ucr * k);
  double dc, lc, dm, lm;
  SplitLight(c, &dc, &lc);
  SplitLight(m, &dm, &lm);
  const double total = dc + lc + dm + lm + y + k;
  if (total > p.ink_limit) {
    const double scale = std::max(0.0, (p.ink_limit - k) / (total - k));
    dc *= scale, lc *= scale, dm *= scale, lm *= scale, y *= scale;
  }
  inks[0] = dc, inks[1] = dm, inks[2] = y, inks[3] = k, inks[4] = lc, inks[5] = lm;
}

std::vector<std::uint8_t> ColourTable(const PaperInkModel& paper) {
  ByteWriter w;
  w.Text("NV");
  w.Text("QM8200 CLUT");  // bytes 2 to 12
  w.U8(0);
  w.Text("555");          // bytes 14 to 16: tagged layout
  w.Zeros(3);
  constexpr int kTags = 5;
  w.U32(kTags);
  const std::size_t directory = w.Size();
  w.Zeros(8 * kTags);
  auto tag = [&](int i, const char* name) {
    const std::size_t at = directory + 8 * static_cast<std::size_t>(i);
    std::copy(name, name + 4, w.Data().begin() + static_cast<std::ptrdiff_t>(at));
    w.Put32At(at + 4, static_cast<std::uint32_t>(w.Size()));
    w.Text(name);
  };
  tag(0, "encd");
  w.U8(0), w.U8(0), w.U8(0), w.U8(0);  // look-up values 8-bit, gray axis 12-bit
  tag(1, "cdbg");
  w.U16(paper.dot_gain[0]), w.U16(paper.dot_gain[1]);
  tag(2, "gama");
  w.U16(static_cast<std::uint32_t>(std::lround(paper.gamma * 100)));
  tag(3, "rstp");
  w.U8(1);  // resource type: photo
  tag(4, "clut");
  w.U8(3), w.U8(kInkCount), w.U8(0);
  w.U8(kGridNodes), w.U8(kGridNodes), w.U8(kGridNodes);
  for (int ink : kTableInks) w.U8(kInkCodes[ink]);
  for (int axis = 0; axis < 3; ++axis) {
    for (int i = 0; i < kGridNodes; ++i) w.U8(static_cast<std::uint32_t>(NodeValue(i)));
  }
  for (int r = 0; r < kGridNodes; ++r) {
    for (int g = 0; g < kGridNodes; ++g) {
      for (int b = 0; b < kGridNodes; ++b) {
        double inks[kInkCount];
        InkAmounts(paper, NodeValue(r), NodeValue(g), NodeValue(b), inks);
        for (int ink : kTableInks) w.U8(Byte(inks[ink]));
      }
    }
  }
  return std::move(w.Data());
}

}  // namespace zel::screentables
