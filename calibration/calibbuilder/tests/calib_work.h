#pragma once
// Working records for the generator tests: a chart of paper patches and
// ramps of each ink, with colours from functions of the ink and level.
#include <functional>
#include <vector>

#include "calibration/calibbuilder/work_record.h"

namespace calibtest {

using LabOf = std::function<void(int ink, int level, double lab[3])>;

// Six inks, `papers` paper patches first, then each ink's levels.
inline CBWorkRecord MakeWork(const std::vector<int>& levels, const LabOf& target, const LabOf& measured,
                             int papers = 1) {
  CBWorkRecord w;
  w.ink_count = 6;
  w.output_channel_count = 6;
  auto add = [&](int ink, int level) {
    for (int i = 0; i < 6; ++i) w.gradation.push_back(i == ink ? level : 0);
    double t[3], m[3];
    target(ink, level, t);
    measured(ink, level, m);
    w.target_lab.insert(w.target_lab.end(), t, t + 3);
    w.measured_lab.insert(w.measured_lab.end(), m, m + 3);
  };
  for (int p = 0; p < papers; ++p) add(-1, 0);
  for (int ink = 0; ink < 6; ++ink)
    for (int l : levels) add(ink, l);
  w.patch_count = static_cast<std::uint16_t>(w.gradation.size() / 6);
  for (int i = 0; i < 6; ++i) w.step_counts[i] = static_cast<std::uint16_t>(levels.size() + 1);
  return w;
}

// The host's 32 levels of each ink besides paper.
inline std::vector<int> HostLevels() {
  std::vector<int> l;
  for (int k = 1; k <= 32; ++k) l.push_back(k == 32 ? 255 : k * 8);
  return l;
}

}  // namespace calibtest
