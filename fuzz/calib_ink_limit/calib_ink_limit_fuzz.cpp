// The inputs of CalibBuilder's total ink limit and extended file. First
// byte mod 3: 0 the rest is conversion parameters, applied to every table
// position; 1 a colour table resource (plain or in the container) read into
// the colour table grid; 2 a dot LUT resource read into the dot amounts.
#include <cmath>
#include <cstring>
#include <vector>

#include "calibration/calibbuilder/calib_converter.h"
#include "calibration/calibbuilder/ink_limit_inputs.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kMaxInput = 256 * 1024;
constexpr std::int32_t kInks[6] = {1, 2, 3, 0, 4, 5};

void ConvertParams(const std::uint8_t* data, std::size_t size) {
  CCalibConverter conv;
  const int rc = conv.Parse(data, static_cast<std::int64_t>(size));
  FUZZ_CHECK(rc == 0 || rc == -3);
  if (rc != 0) return;
  FUZZ_CHECK(conv.TableCount() <= 16);
  FUZZ_CHECK(48 + 8ull * conv.TableCount() * conv.EntriesPerTable() <= size);
  std::vector<std::uint16_t> in(conv.EntriesPerTable() + 1), out(conv.EntriesPerTable() + 1);
  for (std::size_t j = 0; j < in.size(); ++j) in[j] = static_cast<std::uint16_t>(std::min<std::size_t>(4080, 16 * j + 7));
  for (int position = 0; position < 17; ++position) {
    const int applied = conv.Apply(position, in.data(), out.data(), conv.EntriesPerTable());
    FUZZ_CHECK(applied == 0 || applied == -3);
    if (applied != 0) continue;
    for (int j = 0; j < conv.EntriesPerTable(); ++j) FUZZ_CHECK(out[j] <= 4080);
  }
}

bool Resource(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out) {
  const NCBDataRef ref{0, 0, static_cast<std::uint32_t>(size), data};
  const int rc = calib::ReadResourceBuffer(ref, calib::DefaultResourceModules(), out);
  FUZZ_CHECK(rc == 0 || rc == -1 || rc == -2 || rc == -3);
  return rc == 0;
}

void ColourTable(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes;
  if (!Resource(data, size, &bytes)) return;
  CBColorGrid grid;
  const int rc = calib::FillColorGrid(bytes, kInks, 6, &grid);
  FUZZ_CHECK(rc == 0 || rc == -3 || rc == -10);
  if (rc != 0) return;
  FUZZ_CHECK(grid.out_dim >= 0 && grid.out_dim <= 6);
  FUZZ_CHECK(grid.values.size() == static_cast<std::size_t>(CBColorGrid::kPoints) * CBColorGrid::kBytesPerPoint);
}

void DotLut(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes;
  if (!Resource(data, size, &bytes)) return;
  double weights[16][3];
  for (auto& w : weights) w[0] = 0.25, w[1] = 0.5, w[2] = 1.0;
  CBDotAmounts amounts;
  const int rc = calib::FillDotAmounts(bytes, 1.0, weights, kInks, 6, calib::DefaultResourceModules(), &amounts);
  FUZZ_CHECK(rc == 0 || rc == -1 || rc == -10);
  if (rc != 0) return;
  FUZZ_CHECK(amounts.ink_count == 6 && amounts.rows.size() == 6);
  for (const auto& row : amounts.rows) {
    FUZZ_CHECK(row.size() == 256);
    for (double v : row) FUZZ_CHECK(v >= 0 && std::isfinite(v));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  switch (data[0] % 3) {
    case 0: ConvertParams(data + 1, size - 1); break;
    case 1: ColourTable(data + 1, size - 1); break;
    default: DotLut(data + 1, size - 1); break;
  }
  return 0;
}
