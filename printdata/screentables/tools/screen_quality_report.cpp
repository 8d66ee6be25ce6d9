// Prints the quality figures of the authored screens: per screen, dot-size
// table, dot table and dot size, the worst share error and the worst ratio
// of low-frequency power to white noise's; with --all one line per level.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "printdata/screentables/screen_quality.h"

int main(int argc, char** argv) {
  const bool all = argc > 1 && std::strcmp(argv[1], "--all") == 0;
  const auto figures = zel::screentables::EvaluateScreens();
  struct Worst {
    double share_error = 0;
    double ratio = 0;
    int ratio_level = 0;
    int measured = 0;
  };
  std::map<std::tuple<unsigned, unsigned, int, int>, Worst> worst;
  bool ok = true;
  if (all) std::printf("screen table dot level size wanted share low_power white_low ratio\n");
  for (const auto& f : figures) {
    Worst& w = worst[{f.screen, f.dot_size_table, f.dot_table, f.size}];
    w.share_error = std::max(w.share_error, std::fabs(f.share - f.wanted_share));
    const double ratio = f.low_power >= 0 ? f.low_power / f.white_low_power : 0;
    if (f.low_power >= 0) {
      ++w.measured;
      if (ratio > w.ratio) {
        w.ratio = ratio;
        w.ratio_level = f.level;
      }
    }
    if (std::fabs(f.share - f.wanted_share) > 0.01 || ratio > 0.25) ok = false;
    if (all) {
      std::printf("%u %u %d %d %d %.4f %.4f %.5f %.5f %.3f\n", f.screen, f.dot_size_table, f.dot_table, f.level,
                  f.size, f.wanted_share, f.share, f.low_power, f.white_low_power, ratio);
    }
  }
  std::printf("screen table dot size worst_share_error_pp patterns_5_to_95 worst_low_power_ratio at_level\n");
  for (const auto& [key, w] : worst) {
    std::printf("%u %u %d %d %.3f %d %.3f %d\n", std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key),
                w.share_error * 100, w.measured, w.ratio, w.ratio_level);
  }
  std::printf("%s\n", ok ? "all targets met" : "targets missed");
  return ok ? 0 : 1;
}
