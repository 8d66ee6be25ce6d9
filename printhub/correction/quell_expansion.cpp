// Expansion of a compact correction table into its tone tables.
#include <cstdint>
#include <cstring>

#include "printhub/correction/quell_table.h"
#include "printhub/correction/quell_table_check.h"
#include "printhub/correction/tone_table.h"

namespace zel::quell {
namespace {

// Writes the expanded form of a checked table; out holds layout.expanded_size.
void WriteExpanded(const std::uint8_t* table, const CompactLayout& layout, std::uint8_t* out) {
  const CompactHeader& in = layout.header;
  // Starts zeroed, so an absent plane keeps offset 0 and 0 entries, which FillWork takes as
  // nothing to read.
  ExpandedHeader e{};
  CompactHeader& h = e.head;
  h.nCarried = in.nCarried;
  h.nChannels = in.nChannels;
  h.nBreakpoints = in.nBreakpoints;
  h.nPerRow = in.nPerRow;
  h.nIdCount = in.nIdCount;
  h.nIdEntrySize = in.nIdEntrySize;
  h.nIdSum = in.nIdSum;
  std::memcpy(h.aPlaneFlag, in.aPlaneFlag, sizeof h.aPlaneFlag);
  std::memcpy(h.aLevels, in.aLevels, sizeof h.aLevels);
  std::memcpy(h.aChannelId, in.aChannelId, sizeof h.aChannelId);
  std::memcpy(h.aRows, in.aRows, sizeof h.aRows);

  const int n = in.nBreakpoints;
  const std::uint32_t c = in.nChannels;
  // Data goes in behind the header, which is written last because its offsets and sums are known
  // only after the loop.
  std::uint64_t at = kExpandedHeaderSize;
  std::uint16_t tone[kToneLevels];
  for (int i = 0; i < kPlanes; ++i) {
    if (in.aPlaneOffset[i] == 0) continue;
    const std::uint64_t tables = std::uint64_t{in.aRows[i]} * c;
    h.aPlaneOffset[i] = static_cast<std::uint32_t>(at);
    e.aEntries[i] = static_cast<std::uint32_t>(tables * kToneLevels);
    const std::uint8_t* gains = table + in.aPlaneOffset[i];
    std::uint8_t* dst = out + at;
    std::uint32_t sum = 0;
    for (std::uint64_t t = 0; t < tables; ++t) {
      // Each table uses n gain bytes: with 5 breakpoints and 3 channels, table 7 is row 2, channel
      // 1, and starts at byte 35.
      ExpandToneTable(gains + t * n, n, in.aLevels, tone);
      std::memcpy(dst, tone, sizeof tone);
      // Adds both bytes of each value, so 0x0102 counts 3; only the low 8 bits are kept as the
      // plane sum.
      for (std::uint16_t v : tone) sum += (v & 0xFFu) + (v >> 8);
      dst += sizeof tone;
    }
    h.aPlaneSum[i] = static_cast<std::uint8_t>(sum);
    at += tables * sizeof tone;
  }
  if (in.nIdOffset != 0) {
    h.nIdOffset = static_cast<std::uint32_t>(at);
    if (layout.id_bytes) std::memcpy(out + at, table + in.nIdOffset, layout.id_bytes);
  }
  h.nTotalSize = static_cast<std::uint32_t>(layout.expanded_size);
  // Must follow every other header change, as it sums the finished header.
  e.nHeaderSum = HeaderSum(e);
  std::memcpy(out, &e, sizeof e);
}

// Works in two calls. With nSize 0 or less it checks the table and only reports the needed size in
// nSize; with a positive nSize that is the buffer's capacity, and the actual size replaces it. A
// refusal leaves nSize as it was.
unsigned int Expand(QuellEpxInfo* info, std::uint64_t available) {
  if (!info) return QUELLEM_RES_PARAMETER;
  if (!info->pCorrectTbl) return QUELLEM_RES_NULL_TABLE;
  if (info->nSize > 0 && !info->pExCorrectTbl) return QUELLEM_RES_NO_TABLE;

  CompactLayout layout;
  const unsigned int rc = CheckCompactTable(info->pCorrectTbl, available, &layout);
  if (rc != QUELLEM_RES_OK) return rc;

  if (info->nSize > 0) {
    if (static_cast<std::uint64_t>(info->nSize) < layout.expanded_size)
      return QUELL_REFUSE("capacity >= expanded size", QUELLEM_RES_BUFFER_SMALL);
    WriteExpanded(info->pCorrectTbl, layout, info->pExCorrectTbl);
  }
  info->nSize = static_cast<std::int32_t>(layout.expanded_size);
  return QUELLEM_RES_OK;
}

}  // namespace
}  // namespace zel::quell

extern "C" {

unsigned int QuellTblExpansion(QuellEpxInfo* pInfo, int32_t /*nUnused*/) {
  // Sets no limit on the table's length, so the caller must pass a complete table.
  return zel::quell::Expand(pInfo, UINT64_MAX);
}

unsigned int QuellTblExpansionSized(QuellEpxInfo* pInfo, size_t nTableBytes) {
  return zel::quell::Expand(pInfo, nTableBytes);
}

}  // extern "C"
