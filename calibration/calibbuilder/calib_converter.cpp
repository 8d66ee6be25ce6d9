/*
 * Loads tables of factors and uses them to scale how far the entries of a correction table lie
 * from 16 x index. Parse builds the new tables aside and replaces the members only when nothing
 * can fail any more, so a failed Parse or Load keeps the earlier ones for Apply.
 */
#include "calibration/calibbuilder/calib_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "platform/atomic_file.h"

namespace {

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

int CCalibConverter::Parse(const void* bytes, std::int64_t length) {
  if (bytes == nullptr || length <= 0 || length < static_cast<std::int64_t>(kHeaderSize)) return -3;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  const int check = Get16(p + 4);
  const int tables = Get16(p + 8);
  const int entries = Get16(p + 10);
  const int kind = Get16(p + 12);
  if (check != 256 || kind != 1 || tables > kMaxTables) return -3;
  // Two tables of 256 entries need 48 + 8 x 512 = 4144 bytes; longer input is accepted and the
  // rest ignored.
  const std::int64_t need = static_cast<std::int64_t>(kHeaderSize) + 8LL * tables * entries;
  if (length < need) return -3;
  try {
    std::vector<int> positions(static_cast<std::size_t>(tables));
    std::vector<std::vector<double>> factors(static_cast<std::size_t>(tables));
    const std::uint8_t* f = p + kHeaderSize;
    for (int k = 0; k < tables; ++k) {
      // Positions are 16-bit values from byte 16 on, so 16 tables exactly fill the 48-byte header.
      positions[static_cast<std::size_t>(k)] = Get16(p + 16 + 2 * k);
      auto& table = factors[static_cast<std::size_t>(k)];
      table.resize(static_cast<std::size_t>(entries));
      for (double& v : table) {
        std::memcpy(&v, f, sizeof v);
        f += sizeof v;
      }
    }
    std::memcpy(header_, p, kHeaderSize);
    entries_ = entries;
    positions_ = std::move(positions);
    factors_ = std::move(factors);
    return 0;
  } catch (const std::bad_alloc&) {
    return -2;
  }
}

int CCalibConverter::Load(const std::filesystem::path& path) {
  try {
    std::string bytes;
    if (!zel::ReadWholeFile(path, &bytes) || bytes.empty()) return -9;
    return Parse(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  } catch (const std::bad_alloc&) {
    return -2;
  } catch (...) {
    return -9;
  }
}

int CCalibConverter::Apply(int position, const std::uint16_t* in, std::uint16_t* out, int count) const {
  const auto it = std::find(positions_.begin(), positions_.end(), position);
  if (it == positions_.end() || in == nullptr || out == nullptr || count != entries_) return -3;
  const std::vector<double>& factor = factors_[static_cast<std::size_t>(it - positions_.begin())];
  for (int j = 0; j < count; ++j) {
    const double c = 16.0 * j;
    // For j = 10, in = 200 and factor 0.5 the deviation from 160 shrinks from 40 to 20, giving
    // 180.
    const double v = std::trunc((in[j] - c) * factor[static_cast<std::size_t>(j)] + c + 0.5);
    // NaN is caught first because clamp would let it through and converting it to an integer is
    // undefined.
    out[j] = std::isnan(v) ? 0 : static_cast<std::uint16_t>(std::clamp(v, 0.0, 4080.0));
  }
  return 0;
}
