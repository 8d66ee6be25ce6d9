#pragma once
// Builds a compact correction table, as a printer delivers it, from its
// parameters: offsets, total size and byte sums are filled in, so the result
// passes the library's checks whenever the parameters do (breakpoints from 9
// in steps of at least 9 ending at 255, 1 to 8 channels, gain bytes 1 to 255).
// Used by the tests and by the printer emulator to serve correction data.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "printhub/correction/quell_table_layout.h"

namespace zel::quell {

struct CompactPlane {
  bool flagged = true;
  std::uint32_t rows = 0;
  std::vector<std::uint8_t> gains;  // rows x C x N bytes: row, channel, breakpoint
};

struct CompactTableSpec {
  std::vector<std::uint8_t> levels;       // b0..bN
  std::vector<std::uint8_t> channel_ids;  // one per channel
  std::uint8_t per_row = 1;               // print positions per row
  std::uint32_t carried = 0;              // value at offset 4
  std::uint8_t carried_byte = 0;          // byte 66 when N < 6
  std::optional<CompactPlane> planes[kPlanes];
  // Identifier entries: identifier byte, then N gain bytes; padded to
  // id_entry_size (0: N + 1). No entries: no identifier table.
  std::vector<std::vector<std::uint8_t>> id_entries;
  std::uint8_t id_entry_size = 0;
};

// Gain bytes of `rows` rows in which every channel has the same gains.
inline std::vector<std::uint8_t> UniformGains(std::uint32_t rows, std::size_t channels,
                                              const std::vector<std::uint8_t>& gains) {
  std::vector<std::uint8_t> out;
  out.reserve(rows * channels * gains.size());
  for (std::uint64_t t = 0; t < std::uint64_t{rows} * channels; ++t)
    out.insert(out.end(), gains.begin(), gains.end());
  return out;
}

// Recomputes the header byte sum after the header was changed by hand.
inline void SealCompactHeader(std::vector<std::uint8_t>& table) {
  table[kCompactHeaderSize - 1] = ByteSum(table.data(), kCompactHeaderSize - 1);
}

inline std::vector<std::uint8_t> BuildCompactTable(const CompactTableSpec& spec) {
  CompactHeader h{};
  const std::size_t n = spec.levels.empty() ? 0 : spec.levels.size() - 1;
  h.nBreakpoints = static_cast<std::uint8_t>(n);
  h.nChannels = static_cast<std::uint8_t>(spec.channel_ids.size());
  h.nPerRow = spec.per_row;
  h.nCarried = spec.carried;
  h.aLevels[kMaxBreakpoints] = spec.carried_byte;
  std::memcpy(h.aLevels, spec.levels.data(), std::min<std::size_t>(spec.levels.size(), 7));
  std::memcpy(h.aChannelId, spec.channel_ids.data(),
              std::min<std::size_t>(spec.channel_ids.size(), kMaxChannels));

  std::vector<std::uint8_t> table(kCompactHeaderSize);
  for (int i = 0; i < kPlanes; ++i) {
    if (!spec.planes[i]) continue;
    const CompactPlane& p = *spec.planes[i];
    h.aPlaneOffset[i] = static_cast<std::uint32_t>(table.size());
    h.aRows[i] = p.rows;
    h.aPlaneFlag[i] = p.flagged ? 1 : 0;
    h.aPlaneSum[i] = ByteSum(p.gains.data(), p.gains.size());
    table.insert(table.end(), p.gains.begin(), p.gains.end());
  }
  if (!spec.id_entries.empty()) {
    const std::size_t size = spec.id_entry_size ? spec.id_entry_size : n + 1;
    h.nIdOffset = static_cast<std::uint32_t>(table.size());
    h.nIdCount = static_cast<std::uint8_t>(spec.id_entries.size());
    h.nIdEntrySize = static_cast<std::uint8_t>(size);
    const std::size_t start = table.size();
    for (const auto& entry : spec.id_entries) {
      std::vector<std::uint8_t> padded(size, 0);
      std::memcpy(padded.data(), entry.data(), std::min(entry.size(), size));
      table.insert(table.end(), padded.begin(), padded.end());
    }
    h.nIdSum = ByteSum(table.data() + start, table.size() - start);
  }
  h.nTotalSize = static_cast<std::uint32_t>(table.size());
  h.nHeaderSum = HeaderSum(h);
  std::memcpy(table.data(), &h, sizeof h);
  return table;
}

}  // namespace zel::quell
