// Scanner parameter files in either form through every reader operation:
// each answers 0 or the bad-key code, values within their limits, texts
// terminated inside their buffers.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "scancorrect/common/config_file.h"
#include "scancorrect/common/log.h"

using namespace scancorrect;

// Writes the input to params.dat, runs seven readers over that one file through the same
// CConfigFile, then checks each reader's destination only if that reader returned 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16 * 1024) return 0;
  const auto file = zel::fuzz::WriteInput("params.dat", data, size);
  const std::string folder = file.parent_path().string() + "/";
  CLog log(folder.c_str());
  CConfigFile config(log);
  const ConfigFileRef ref{folder.c_str(), "params.dat", 1, 2};

  std::uint32_t num = 0, fam[3] = {}, list[4] = {}, rows[2][4] = {}, cells[2][2][3] = {};
  // Both buffers start uninitialised, so they may be read only after their reader has returned 0.
  char text[12], texts[3][8];
  const KeyInt k_num{1, "MAIN", 1, "NUM", 5, 1000, &num};
  const KeyString k_text{1, "MAIN", 2, "NAME", sizeof text, text};
  const KeyFmtInt k_fam{1, "MAIN", 3, "FAM_%d", 0, 100, 3, fam};
  const KeyFmtString k_texts{1, "MAIN", 4, "LABEL_%d", 3, &texts[0][0], sizeof texts[0]};
  const KeyIntList k_list{2, "LISTS", 1, "LIST", 0, kNoLimit, 4, list};
  const KeyFmtIntList k_rows{2, "LISTS", 2, "ROW_%d", 1, 50, 2, {4, 3}, {rows[0], rows[1]}};
  KeyFmt2IntList k_cells{2, "LISTS", 3, "CELL_%d_%d", 0, 9, 2, 2, {}, {}};
  for (int n = 0; n < 2; ++n) {
    for (int m = 0; m < 2; ++m) {
      // Each count must not exceed the innermost size of cells, which is 3.
      k_cells.counts[n][m] = 3;
      k_cells.dests[n][m] = cells[n][m];
    }
  }
  // Braced initialisers run left to right, so rc[n] follows the order in which the keys are
  // declared above.
  const int rc[] = {config.GetDataInt(&k_num, 1, ref),         config.GetDataString(&k_text, 1, ref),
                    config.GetDataFmtInt(&k_fam, 1, ref),      config.GetDataFmtString(&k_texts, 1, ref),
                    config.GetDataIntList(&k_list, 1, ref),    config.GetDataFmtIntList(&k_rows, 1, ref),
                    config.GetDataFmt2IntList(&k_cells, 1, ref)};
  for (int r : rc) FUZZ_CHECK(r == 0 || r == 2);
  if (rc[0] == 0) FUZZ_CHECK(num >= 5 && num <= 1000);
  if (rc[1] == 0) FUZZ_CHECK(std::memchr(text, 0, sizeof text) != nullptr && text[0] != '\0');
  if (rc[2] == 0) {
    // The lower limit is 0 and the values are unsigned, so only the upper one needs a check.
    for (auto v : fam) FUZZ_CHECK(v <= 100);
  }
  if (rc[3] == 0) {
    // An empty label passes, unlike NAME above; at most seven characters fit before the
    // terminator.
    for (auto& t : texts) FUZZ_CHECK(std::memchr(t, 0, sizeof t) != nullptr);
  }
  if (rc[5] == 0) {
    // Row 0 holds four numbers but row 1 only three: rows[1][3] stays 0 and would fail the lower
    // limit of 1.
    for (auto& r : rows)
      for (int i = 0; i < 3; ++i) FUZZ_CHECK(r[i] >= 1 && r[i] <= 50);
  }
  if (rc[6] == 0) {
    for (auto& a : cells)
      for (auto& b : a)
        for (auto v : b) FUZZ_CHECK(v <= 9);
  }
  return 0;
}
