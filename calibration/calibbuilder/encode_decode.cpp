#include "calibration/calibbuilder/encode_decode.h"

#include <algorithm>
#include <cmath>

void CEncodeDecode::Setup(int low, int high) {
  low_ = low;
  high_ = high;
  // r[k] in integer arithmetic, each division truncating toward 0; 64 bits
  // so that no percentage overflows, and at least 1 so that no level
  // divides by 0.
  std::int64_t r[257];
  for (int k = 0; k <= 256; ++k) {
    const std::int64_t n = 255 - k;
    const std::int64_t v = ((static_cast<std::int64_t>(low - high) * n * n + 1) / 255 + 255 * static_cast<std::int64_t>(high)) / 100;
    r[k] = std::max<std::int64_t>(v, 1);
  }
  table_[0] = 0;
  double e = 0, d = 0;
  int i = 0;
  for (int j = 1; j <= 256; ++j) {
    while (j > e && i < 255) {
      ++i;
      d = e;
      e = i * 255.0 / static_cast<double>(r[i]);
    }
    table_[j] = i >= 255 ? 255.0 : ((e - j) * (i - 1) + (j - d) * i) / (e - d);
  }
}

int CEncodeDecode::Map(double x) const {
  x = std::clamp(x, 0.0, 255.0);
  const double u = std::trunc(10000.0 * x) / 10000.0;
  const int i0 = static_cast<int>(std::trunc(u));
  const int i1 = static_cast<int>(std::trunc(u + 1));
  return static_cast<int>(std::trunc((u - i0) * table_[i1] + (i1 - u) * table_[i0] + 0.5));
}
