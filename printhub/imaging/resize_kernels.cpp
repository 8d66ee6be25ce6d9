#include "printhub/imaging/resize_kernels.h"

#include <array>

namespace {

using Row = std::array<std::int16_t, 4>;
using Table = std::array<Row, kResizeKernelRows>;

// Cubic convolution kernel with parameter a.
constexpr double Cubic(double s, double a) {
  if (s < 0) s = -s;
  if (s < 1) return (a + 2) * s * s * s - (a + 3) * s * s + 1;
  if (s < 2) return a * s * s * s - 5 * a * s * s + 8 * a * s - 4 * a;
  return 0;
}

constexpr int FloorHalfUp(double x) {
  double y = x + 0.5;
  long long t = static_cast<long long>(y);
  if (static_cast<double>(t) > y) --t;
  return static_cast<int>(t);
}

// Row p: the rounded weights for s = 1 + t, t, 1 - t, 2 - t (t = p / 64); what
// the rounding loses or gains against 1024 goes to the largest weight.
constexpr Table CubicTable(double a) {
  Table table{};
  for (int p = 0; p < kResizeKernelRows; ++p) {
    const double t = p / 64.0;
    const double s[4] = {1 + t, t, 1 - t, 2 - t};
    int w[4];
    int sum = 0;
    for (int k = 0; k < 4; ++k) {
      w[k] = FloorHalfUp(1024 * Cubic(s[k], a));
      sum += w[k];
    }
    int largest = 0;
    for (int k = 1; k < 4; ++k)
      if (w[k] > w[largest]) largest = k;
    w[largest] += 1024 - sum;
    for (int k = 0; k < 4; ++k) table[p][k] = static_cast<std::int16_t>(w[k]);
  }
  return table;
}

constexpr Table Kernel0() {
  Table t = CubicTable(-0.2);
  t[25] = Row{-30, 696, 377, -19};
  t[39] = Row{-19, 377, 696, -30};
  return t;
}

constexpr Table Kernel1() {
  Table t = CubicTable(-0.5);
  t[1] = Row{-8, 1023, 9, 0};
  t[29] = Row{-69, 641, 509, -57};
  t[35] = Row{-57, 509, 641, -69};
  t[63] = Row{0, 9, 1023, -8};
  return t;
}

// Kernel 2 is a strongly sharpening kernel that no formula gives. Rows 0, 1,
// 8, 16, 24 and 32 are fixed. The rows between them lie on two natural cubic
// splines through the fixed rows: one for the outer weight (X-1 on rows 0 to
// 32, continued by X+2 of the mirrored rows up to row 64) and one for the
// near inner weight (X+1, continued by X of the mirrored rows). Each row takes
// both outer weights and the X+1 weight from the splines, rounded half up, and
// the X weight is what makes the row sum 1024. Rows 33 to 63 are rows 31 to 1
// reversed. Second differences along every column stay within 2.
constexpr Row kKernel2Half[33] = {
    {0, 1024, 0, 0},        {-16, 1024, 26, -10},   {-32, 1024, 52, -20},
    {-47, 1023, 78, -30},   {-62, 1022, 103, -39},  {-77, 1021, 129, -49},
    {-92, 1020, 154, -58},  {-106, 1018, 180, -68}, {-120, 1016, 205, -77},
    {-134, 1014, 230, -86}, {-147, 1011, 256, -96}, {-160, 1008, 282, -106},
    {-172, 1004, 307, -115}, {-184, 1000, 333, -125}, {-196, 996, 359, -135},
    {-207, 991, 384, -144}, {-217, 985, 410, -154}, {-227, 979, 436, -164},
    {-236, 972, 461, -173}, {-244, 964, 487, -183}, {-252, 956, 513, -193},
    {-259, 947, 538, -202}, {-265, 937, 564, -212}, {-271, 927, 589, -221},
    {-276, 916, 614, -230}, {-280, 904, 639, -239}, {-284, 892, 663, -247},
    {-286, 878, 687, -255}, {-288, 864, 711, -263}, {-288, 848, 733, -269},
    {-288, 832, 755, -275}, {-287, 815, 776, -280}, {-284, 796, 796, -284},
};

constexpr Table Kernel2() {
  Table t{};
  for (int p = 0; p <= 32; ++p) t[p] = kKernel2Half[p];
  for (int p = 33; p < kResizeKernelRows; ++p) {
    const Row& m = kKernel2Half[64 - p];
    t[p] = Row{m[3], m[2], m[1], m[0]};
  }
  return t;
}

constexpr Table kTables[kResizeKernelCount] = {Kernel0(), Kernel1(), Kernel2()};

constexpr bool RowsSumTo1024() {
  for (const Table& t : kTables)
    for (const Row& r : t)
      if (r[0] + r[1] + r[2] + r[3] != 1024) return false;
  return true;
}
static_assert(RowsSumTo1024());

constexpr ResizeKernelSet Flatten() {
  ResizeKernelSet set{};
  for (int n = 0; n < kResizeKernelCount; ++n)
    for (int p = 0; p < kResizeKernelRows; ++p)
      for (int i = 0; i < 4; ++i) set.kernel[n][p][i] = kTables[n][p][i];
  return set;
}

}  // namespace

constexpr ResizeKernelSet kResizeKernels = Flatten();
