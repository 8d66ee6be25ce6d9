#include "printdata/screentables/dot_size_tables.h"

#include <algorithm>
#include <cmath>

#include "printdata/screentables/byte_writer.h"

namespace zel::screentables {

DotRows DotSizeRows(const DropModel& m) {
  DotRows rows(256);
  const double a1 = m.small * m.small_cover;  // end of small dots alone
  for (int level = 0; level < 256; ++level) {
    const double a = m.max_ink * level / 255.0;
    double s = 0, md = 0, l = 0;
    if (a <= a1) {
      s = a / m.small;
    } else if (a <= m.medium) {
      const double t = (a - a1) / (m.medium - a1);
      s = m.small_cover * (1 - t);
      md = t;
    } else {
      const double t = std::min(1.0, (a - m.medium) / (1 - m.medium));
      md = 1 - t;
      l = t;
    }
    // Running sums rounded, then split, so the sums rise monotonically.
    const auto large = static_cast<std::uint32_t>(std::lround(l * kFullDot));
    const auto medium_up = std::max(large, static_cast<std::uint32_t>(std::lround((l + md) * kFullDot)));
    const auto all = std::max(medium_up, static_cast<std::uint32_t>(std::lround((l + md + s) * kFullDot)));
    rows[level] = {all - medium_up, medium_up - large, large};
  }
  // Guard against rounding: each running sum no lower than the row before.
  for (int level = 1; level < 256; ++level) {
    auto& r = rows[level];
    const auto& p = rows[level - 1];
    const std::uint32_t large = std::max(r[2], p[2]);
    const std::uint32_t medium_up = std::max({r[1] + r[2], p[1] + p[2], large});
    const std::uint32_t all = std::min(kFullDot, std::max({r[0] + r[1] + r[2], p[0] + p[1] + p[2], medium_up}));
    r = {all - medium_up, medium_up - large, large};
  }
  return rows;
}

LevelCurve DotGainCurve(double gain) {
  LevelCurve curve(256);
  for (int level = 0; level < 256; ++level) {
    const double t = level / 255.0;
    // Solve a + 4 gain a (1 - a) = t for a in [0, 1].
    double a = t;
    if (gain > 0) {
      const double b = 1 + 4 * gain;
      a = (b - std::sqrt(b * b - 16 * gain * t)) / (8 * gain);
    }
    curve[level] = static_cast<std::uint16_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255 * 256));
  }
  return curve;
}

std::vector<std::uint8_t> DotSizeTable(const std::vector<DotRows>& tables, const std::vector<LevelCurve>& curves,
                                       const std::vector<DotTableSpec>& colours) {
  ByteWriter w;
  w.U32(0);                                    // total size, set below
  w.U8(0xFB), w.U8(0x69), w.U8(0xF7), w.U8(0xDC);
  w.U32(5);
  w.U32(0);                                    // section directory offset, set below
  w.U16(256);
  w.U8(3);                                     // dot-size classes
  w.Zeros(8);                                  // time stamp: fixed for reproducible bytes
  w.U8(10);
  w.Text("ConvertSML");
  // Targets of the items.
  std::vector<std::uint32_t> colour_at;
  for (const DotTableSpec& c : colours) {
    colour_at.push_back(static_cast<std::uint32_t>(w.Size()));
    w.U8(c.table);
    w.U8(c.table);  // the dot table's curve
  }
  // One class set per dot table, at the same index, so a colour entry's
  // table index names both.
  std::vector<std::uint32_t> class_set_at;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    class_set_at.push_back(static_cast<std::uint32_t>(w.Size()));
    w.U8(2);
    w.U16(kFullDot);
    w.U8(3);
    for (std::uint16_t weight : kDropWeights) {
      w.U16(weight);
      w.Zeros(4);
    }
  }
  const auto check_at = static_cast<std::uint32_t>(w.Size());
  w.U8(1);
  std::vector<std::uint32_t> table_at;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const DotRows& rows = tables[t];
    table_at.push_back(static_cast<std::uint32_t>(w.Size()));
    w.U8(0), w.U8(0);
    w.U8(static_cast<std::uint32_t>(t));  // class set
    w.U8(3);  // sizes
    w.U8(0);  // check item
    w.U8(0);
    for (int column = 0; column < 3; ++column) {
      for (const auto& row : rows) w.U16(row[column]);
    }
    w.U8(0), w.U8(1), w.U8(2);  // class of each column
  }
  const auto format_at = static_cast<std::uint32_t>(w.Size());
  w.U8(0), w.U8(0), w.U8(2), w.U8(8);  // 8-bit depth: values in 1/256 levels as stored
  std::vector<std::uint32_t> curve_at;
  for (std::size_t t = 0; t < curves.size(); ++t) {
    curve_at.push_back(static_cast<std::uint32_t>(w.Size()));
    w.U8(0);  // format
    w.U8(static_cast<std::uint32_t>(t));
    for (std::uint16_t v : curves[t]) w.U16(v);
  }
  w.Put32At(12, static_cast<std::uint32_t>(w.Size()));
  w.U8(6);  // sections
  w.U8(0), w.U8(static_cast<std::uint32_t>(colours.size())), w.U8(5);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    w.U8(colours[i].colour_code);
    w.U32(colour_at[i]);
  }
  w.U8(1), w.U8(static_cast<std::uint32_t>(class_set_at.size())), w.U8(4);
  for (std::uint32_t at : class_set_at) w.U32(at);
  w.U8(2), w.U8(1), w.U8(4), w.U32(check_at);
  w.U8(3), w.U8(static_cast<std::uint32_t>(tables.size())), w.U8(4);
  for (std::uint32_t at : table_at) w.U32(at);
  w.U8(4), w.U8(1), w.U8(4), w.U32(format_at);
  w.U8(5), w.U8(static_cast<std::uint32_t>(curves.size())), w.U8(4);
  for (std::uint32_t at : curve_at) w.U32(at);
  w.Put32At(0, static_cast<std::uint32_t>(w.Size()));
  return std::move(w.Data());
}

}  // namespace zel::screentables
