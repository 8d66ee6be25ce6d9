#pragma once
// Resources of the ink-limit tests: ScreenTables' colour tables and dot
// LUTs as its bundle stores them, colour tables built as LUT resources, and
// dot LUTs of version 5 built from dot rows.
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "calibration/calibbuilder/lutresource/vrd_resource.h"
#include "calibration/include/ncb_requests.h"
#include "platform/resource_bundle.h"
#include "printdata/dotscreen/tables/table_source.h"
#include "printdata/screentables/dot_size_tables.h"
#include "printdata/screentables/parameter_rows.h"
#include "testsupport/temp_root.h"

namespace calibtest {

using Bytes = std::vector<std::uint8_t>;

// A stored type-2000 resource of the built ScreenTables bundle, packed.
inline Bytes StoredTable(std::uint32_t table_id) {
  auto bundle = zel::ResourceBundle::Open(zel::test::LibDir() / "libScreenTables.so");
  if (!bundle) return {};
  std::span<const std::uint8_t> data;
  if (!bundle->Find(zel::dotscreen::kTableResourceType, zel::dotscreen::TableResourceId(table_id), &data)) return {};
  return Bytes(data.begin(), data.end());
}

inline NCBDataRef BytesRef(const Bytes& b) {
  return NCBDataRef{0, 0, static_cast<std::uint32_t>(b.size()), b.data()};
}

// The channel codes of the builder's inks.
inline constexpr std::int32_t kBuilderInks[6] = {1, 2, 3, 0, 4, 5};

struct ClutSpec {
  int in_dim = 3;
  int out_dim = 6;
  int points = 17;
  const char* table = "clut";   // or "wlut"
  const char* twin = nullptr;   // a further tag ("wmlt", ...)
  bool rstp = true;
  std::vector<std::uint32_t> codes = {1, 2, 3, 0, 4, 5};
  // Value of output channel c at grid point (i, j, k).
  std::function<std::uint32_t(int i, int j, int k, int c)> value = [](int i, int j, int k, int c) {
    return static_cast<std::uint32_t>((i * 16 + j * 3 + k + c) & 0xFF);
  };
};

inline std::uint32_t Sig4(const char* s) {
  std::uint32_t v = 0;
  std::memcpy(&v, s, 4);
  return v;
}

// A LUT resource of one colour table in the binary form.
inline Bytes ClutResource(const ClutSpec& s) {
  VrdResource r;
  if (s.rstp) r.AddTag(Sig4("rstp"), Sig4("rstp"))->SetValue(1, 0, 1);
  RsrcTagBase* t = r.AddTag(Sig4(s.table), Sig4(s.table));
  if (t == nullptr) return {};
  if (std::strcmp(s.table, "clut") != 0 && std::strcmp(s.table, "wlut") != 0) return r.BuildBinary();
  t->SetValue(1, 0, static_cast<std::uint32_t>(s.in_dim));
  t->SetValue(2, 0, static_cast<std::uint32_t>(s.out_dim));
  t->UpdateFieldCount(4, 0);
  for (int a = 0; a < s.in_dim; ++a) t->SetValue(4, a, static_cast<std::uint32_t>(s.points));
  for (int f = 5; f <= 7; ++f) t->UpdateFieldCount(f, 0);
  for (int c = 0; c < s.out_dim && c < static_cast<int>(s.codes.size()); ++c) t->SetValue(5, c, s.codes[c]);
  for (int n = 0; n < t->GetElementCount(6); ++n)
    t->SetValue(6, n, static_cast<std::uint32_t>(std::min(255, (n % s.points) * 255 / std::max(1, s.points - 1))));
  if (s.in_dim == 3) {
    int e = 0;
    for (int i = 0; i < s.points; ++i)
      for (int j = 0; j < s.points; ++j)
        for (int k = 0; k < s.points; ++k)
          for (int c = 0; c < s.out_dim; ++c) t->SetValue(7, e++, s.value(i, j, k, c));
  }
  if (s.twin) r.AddTag(Sig4(s.twin), Sig4(s.twin));
  return r.BuildBinary();
}

// Dot rows of a linear ink: level e lays e x 16 of the large dot.
inline zel::screentables::DotRows LinearRows() {
  zel::screentables::DotRows rows(256);
  for (int e = 0; e < 256; ++e) rows[e] = {0, 0, static_cast<std::uint32_t>(16 * e)};
  return rows;
}

// A version-5 dot LUT with the given rows for the dark and the light inks,
// listing the given ink codes.
inline Bytes DotLut(const zel::screentables::DotRows& dark, const zel::screentables::DotRows& light,
                    const std::vector<std::uint8_t>& codes = {1, 2, 3, 0, 4, 5}) {
  std::vector<zel::screentables::DotTableSpec> specs;
  for (std::uint8_t c : codes) specs.push_back({c, static_cast<std::uint8_t>(c >= 4 ? 1 : 0)});
  zel::screentables::LevelCurve identity(256);
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<std::uint16_t>(i * 256);
  return zel::screentables::DotSizeTable({dark, light}, {identity, identity}, specs);
}

// The offset of the first item record of a version-5 section kind (0 when
// there is none).
inline std::size_t DotLutItem(const Bytes& b, int kind) {
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  std::size_t pos = u32(12);
  const int sections = b.at(pos++);
  for (int s = 0; s < sections; ++s) {
    const int k = b.at(pos), count = b.at(pos + 1), stride = b.at(pos + 2);
    pos += 3;
    if (k == kind && count > 0) return u32(pos + (kind == 0 ? 1 : 0));
    pos += static_cast<std::size_t>(count) * stride;
  }
  return 0;
}

}  // namespace calibtest
