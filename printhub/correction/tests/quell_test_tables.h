/*
 * Asks for the expanded size with an empty record, then allocates that much and expands into it;
 * if the size query fails, the table comes back empty.
 */
#pragma once
// Expansion of a compact test table through the library's two-call protocol.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "printhub/correction/quell_table.h"

namespace quell_test {

struct Expanded {
  unsigned int rc;
  std::vector<std::uint8_t> table;
};

inline Expanded Expand(const std::vector<std::uint8_t>& compact) {
  QuellEpxInfo info{compact.data(), nullptr, 0};
  unsigned int rc = QuellTblExpansion(&info, 0);
  if (rc != QUELLEM_RES_OK) return {rc, {}};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(info.nSize));
  info.pExCorrectTbl = out.data();
  rc = QuellTblExpansion(&info, 0);
  EXPECT_EQ(static_cast<std::size_t>(info.nSize), out.size());
  // A failing second call still returns the buffer, so check the code first.
  return {rc, out};
}

}  // namespace quell_test
