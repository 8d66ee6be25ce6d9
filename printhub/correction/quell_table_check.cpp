/*
 * Decides whether a compact or an expanded correction table may be used, and hands back its header
 * with the sizes derived from it. Both checks copy the header first and prove the counts, since
 * later steps index and multiply by them; then they bound a region before reading it and compare
 * its byte sum. The first failed check decides the result code, so the order of the checks is
 * visible to callers. On success the caller may rely on the filled outputs; after a refusal they
 * can be partly written.
 */
#include "printhub/correction/quell_table_check.h"

#include <climits>
#include <cstring>

#include "printhub/correction/quell_table.h"

namespace zel::quell {
namespace {

// [offset, offset + length) inside a table of `size` bytes.
bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  // The first comparison keeps size - offset from wrapping, and offset + length is not formed, so
  // huge header values cannot slip through by overflow.
  return offset <= size && length <= size - offset;
}

// Must pass before the other header checks: they use N as an index and C as a factor. The range
// test on n comes first in the condition because aLevels has seven entries and n indexes it.
bool CountsValid(const CompactHeader& h, unsigned int* rc) {
  const int n = h.nBreakpoints;
  if (n < 1 || n > kMaxBreakpoints || h.aLevels[n] != 255) {
    *rc = QUELL_REFUSE("1 <= N <= 6 && bN == 255", QUELLEM_RES_BREAKPOINT_COUNT);
    return false;
  }
  if (h.nPerRow < 1 || h.nPerRow > 2) {
    *rc = QUELL_REFUSE("1 <= M <= 2", QUELLEM_RES_POSITIONS_PER_ROW);
    return false;
  }
  if (h.nChannels < 1 || h.nChannels > kMaxChannels) {
    *rc = QUELL_REFUSE("1 <= C <= 8", QUELLEM_RES_CHANNEL_COUNT);
    return false;
  }
  return true;
}

// Starting from 0 makes the first level obey the step rule too. Levels 64, 255 give steps 64 and
// 191 and pass; a first level of 8 fails.
bool BreakpointsValid(const CompactHeader& h) {
  int previous = 0;
  for (int k = 0; k <= h.nBreakpoints; ++k) {
    if (h.aLevels[k] - previous < kMinBreakpointStep) return false;
    previous = h.aLevels[k];
  }
  return true;
}

// A plane without a flag may have no rows. The plane offset is not looked at here, so a flagged
// plane with rows but no data passes; the expanded check is stricter.
bool FlaggedPlanesHaveRows(const CompactHeader& h) {
  for (int i = 0; i < kPlanes; ++i)
    if (h.aPlaneFlag[i] && h.aRows[i] == 0) return false;
  return true;
}

bool HasIdentifierEntries(const CompactHeader& h) { return h.nIdOffset != 0 && h.nIdCount != 0; }

// An entry is one identifier byte followed by N gain bytes, hence at least N + 1 bytes; bytes
// after those are allowed and count in the sum.
bool IdentifierEntrySizeValid(const CompactHeader& h) {
  return h.nIdEntrySize >= 2 && h.nIdEntrySize <= 7 && h.nIdEntrySize >= h.nBreakpoints + 1;
}

// Identifier table bytes, once its geometry is known to be valid.
std::uint64_t IdentifierBytes(const CompactHeader& h) {
  return h.nIdOffset != 0 ? std::uint64_t{h.nIdCount} * h.nIdEntrySize : 0;
}

// Identifier geometry, bounds and byte sum (the sum is checked also when there
// is no table: it must then be 0).
unsigned int CheckIdentifiers(const std::uint8_t* table, std::uint64_t size, const CompactHeader& h,
                              bool check_gains) {
  // Stays 0 when there are no entries, which makes the comparison at the end demand a stored sum
  // of 0.
  std::uint8_t sum = 0;
  if (HasIdentifierEntries(h)) {
    if (!IdentifierEntrySizeValid(h))
      return QUELL_REFUSE("2 <= entry size <= 7 && entry size > N", QUELLEM_RES_IDENTIFIER_ENTRY);
    const std::uint64_t bytes = IdentifierBytes(h);
    if (!Inside(h.nIdOffset, bytes, size))
      return QUELL_REFUSE("identifier table inside the table", QUELLEM_RES_TOTAL_SIZE);
    const std::uint8_t* ids = table + h.nIdOffset;
    // The search skips the identifier byte, which may be 0, and covers just the N gains. Expanded
    // tables are checked without this step.
    if (check_gains) {
      for (int e = 0; e < h.nIdCount; ++e)
        if (std::memchr(ids + e * h.nIdEntrySize + 1, 0, h.nBreakpoints))
          return QUELL_REFUSE("identifier gain byte != 0", QUELLEM_RES_IDENTIFIER_ENTRY);
    }
    sum = ByteSum(ids, bytes);
  }
  if (sum != h.nIdSum) return QUELL_REFUSE("identifier byte sum", QUELLEM_RES_IDENTIFIER_SUM);
  return QUELLEM_RES_OK;
}

}  // namespace

unsigned int CheckCompactTable(const std::uint8_t* table, std::uint64_t available,
                               CompactLayout* layout) {
  // Has to come before the copy, which reads 84 bytes. A caller passing UINT64_MAX gets past both
  // size tests.
  if (available < kCompactHeaderSize)
    return QUELL_REFUSE("table holds its header", QUELLEM_RES_TOTAL_SIZE);
  CompactHeader& h = layout->header;
  std::memcpy(&h, table, sizeof h);
  // Nothing beyond the stated size, nor beyond the buffer, is ever read.
  if (h.nTotalSize > available)
    return QUELL_REFUSE("stated size inside the buffer", QUELLEM_RES_TOTAL_SIZE);
  const std::uint64_t size = h.nTotalSize;

  unsigned int rc = QUELLEM_RES_OK;
  if (!CountsValid(h, &rc)) return rc;
  if (!FlaggedPlanesHaveRows(h)) return QUELL_REFUSE("flagged plane has rows", QUELLEM_RES_PLANE);
  if ((rc = CheckIdentifiers(table, size, h, true)) != QUELLEM_RES_OK) return rc;

  // At most 8 x 6 = 48, so the 64-bit products with 32-bit row counts below cannot wrap.
  const std::uint64_t row_bytes = std::uint64_t{h.nChannels} * h.nBreakpoints;
  std::uint64_t rows = 0;
  for (int i = 0; i < kPlanes; ++i) {
    layout->plane_bytes[i] = h.aPlaneOffset[i] != 0 ? h.aRows[i] * row_bytes : 0;
    if (h.aPlaneOffset[i] != 0) rows += h.aRows[i];
  }
  // Bounds and zero gains are checked for the three planes before the first plane sum, so a table
  // with both faults reports the gain.
  for (int i = 0; i < kPlanes; ++i) {
    if (layout->plane_bytes[i] == 0) continue;
    if (!Inside(h.aPlaneOffset[i], layout->plane_bytes[i], size))
      return QUELL_REFUSE("plane inside the table", QUELLEM_RES_TOTAL_SIZE);
    if (std::memchr(table + h.aPlaneOffset[i], 0, layout->plane_bytes[i]))
      return QUELL_REFUSE("plane gain byte != 0", QUELLEM_RES_PLANE);
  }
  // A plane with an offset but no rows must state a sum of 0.
  for (int i = 0; i < kPlanes; ++i) {
    if (h.aPlaneOffset[i] == 0) continue;
    const std::uint64_t bytes = layout->plane_bytes[i];
    if ((bytes ? ByteSum(table + h.aPlaneOffset[i], bytes) : 0) != h.aPlaneSum[i])
      return QUELL_REFUSE("plane byte sum", QUELLEM_RES_PLANE_SUM);
  }
  if (HeaderSum(h) != h.nHeaderSum) return QUELL_REFUSE("header byte sum", QUELLEM_RES_HEADER_SUM);
  if (!BreakpointsValid(h))
    return QUELL_REFUSE("b0 >= 9 && steps >= 9", QUELLEM_RES_BREAKPOINT_STEP);

  layout->id_bytes = IdentifierBytes(h);
  // The size must match exactly. Two channels, one breakpoint and seven rows without identifiers
  // need 84 + 14 = 98 bytes, and expand to 100 + 512 x 2 x 7 = 7268. A stated size below the
  // header is refused here as well.
  if (size != kCompactHeaderSize + rows * row_bytes + layout->id_bytes)
    return QUELL_REFUSE("total size == implied size", QUELLEM_RES_TOTAL_SIZE);

  // rows x C x N fits the 32-bit total, so this cannot wrap; it may still be
  // too large to describe in the expanded table's 32-bit sizes.
  layout->expanded_size =
      kExpandedHeaderSize + 512 * std::uint64_t{h.nChannels} * rows + layout->id_bytes;
  if (layout->expanded_size > INT32_MAX)
    return QUELL_REFUSE("expanded size fits 31 bits", QUELLEM_RES_TOTAL_SIZE);
  return QUELLEM_RES_OK;
}

unsigned int CheckExpandedTable(const std::uint8_t* table, ExpandedHeader* header,
                                std::uint64_t* id_bytes) {
  ExpandedHeader& e = *header;
  std::memcpy(&e, table, sizeof e);
  const CompactHeader& h = e.head;
  const std::uint64_t size = h.nTotalSize;
  if (size < kExpandedHeaderSize)
    return QUELL_REFUSE("table holds its header", QUELLEM_RES_TOTAL_SIZE);

  unsigned int rc = QUELLEM_RES_OK;
  if (!CountsValid(h, &rc)) return rc;
  if (!BreakpointsValid(h))
    return QUELL_REFUSE("b0 >= 9 && steps >= 9", QUELLEM_RES_BREAKPOINT_STEP);
  if ((rc = CheckIdentifiers(table, size, h, false)) != QUELLEM_RES_OK) return rc;
  if (HeaderSum(e) != e.nHeaderSum) return QUELL_REFUSE("header byte sum", QUELLEM_RES_HEADER_SUM);

  *id_bytes = IdentifierBytes(h);
  // An absent plane must state 0 entries. Otherwise 3 rows of 2 channels need 1536 entries, two
  // bytes each. The 64-bit product keeps an oversized row count from wrapping into a matching
  // 32-bit entry count.
  std::uint64_t entries = 0;
  for (int i = 0; i < kPlanes; ++i) {
    const std::uint64_t expected =
        h.aPlaneOffset[i] != 0 ? std::uint64_t{h.aRows[i]} * h.nChannels * kToneLevels : 0;
    if (e.aEntries[i] != expected)
      return QUELL_REFUSE("entry count == rows x C x 256", QUELLEM_RES_TOTAL_SIZE);
    if (!Inside(h.aPlaneOffset[i], 2 * expected, size))
      return QUELL_REFUSE("tone tables inside the table", QUELLEM_RES_TOTAL_SIZE);
    entries += expected;
  }
  if (size != kExpandedHeaderSize + 2 * entries + *id_bytes)
    return QUELL_REFUSE("total size == implied size", QUELLEM_RES_TOTAL_SIZE);

  // A flagged plane must have tone tables to hand out.
  for (int i = 0; i < kPlanes; ++i)
    if (h.aPlaneFlag[i] && (h.aRows[i] == 0 || h.aPlaneOffset[i] == 0))
      return QUELL_REFUSE("flagged plane has rows", QUELLEM_RES_PLANE);
  // Summing last means the tone bytes are read after their bounds and the total size are known to
  // be right.
  for (int i = 0; i < kPlanes; ++i) {
    if (h.aPlaneOffset[i] == 0) continue;
    if (ByteSum(table + h.aPlaneOffset[i], 2 * std::uint64_t{e.aEntries[i]}) != h.aPlaneSum[i])
      return QUELL_REFUSE("plane byte sum", QUELLEM_RES_PLANE_SUM);
  }
  return QUELLEM_RES_OK;
}

}  // namespace zel::quell
