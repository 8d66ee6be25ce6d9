#pragma once
// The pass schedule of a page: the head position of every pass, the nozzles
// each pass uses and the horizontal pass it prints. Built from the pass
// pattern of the print mode: pass 0 uses the start record, the last pass the
// end record and the passes between repeat the main record's feed cycle;
// a pass's horizontal pass is its record's mask-sequence value at the pass
// index. Nozzle j of a pass at head position y prints, for a colour with
// offset o, page line y + o + pitch * j (lines counted from the top margin).
#include <cstdint>
#include <vector>

#include "printdata/rasterwriter/print_setup.h"

namespace zel::rstr {

class PassSchedule {
 public:
  struct Pass {
    std::int32_t y = 0;
    std::uint16_t nozzle_first = 0;
    std::uint16_t nozzle_end = 0;
    std::uint16_t horizontal = 0;
  };

  // Plans a page of `lines` printable lines; offsets are the colours'
  // nozzle-row offsets (largest 0). 0 or a planner code.
  int Plan(const PassPattern& pattern, std::int32_t lines, std::int32_t min_offset, int horizontal_passes);

  std::size_t Count() const { return passes_.size(); }
  const Pass& At(std::size_t k) const { return passes_[k]; }
  std::int32_t Pitch() const { return pitch_; }
  std::int32_t Lines() const { return lines_; }
  // Passes of the six phases (start, 9, main, 6, 10, end).
  const std::int32_t* Phases() const { return phases_; }
  // Feed of the main record's cycle.
  std::int32_t MainFeed() const { return main_feed_; }

 private:
  std::vector<Pass> passes_;
  std::int32_t pitch_ = 1;
  std::int32_t lines_ = 0;
  std::int32_t phases_[6] = {0, 0, 0, 0, 0, 0};
  std::int32_t main_feed_ = 0;
};

}  // namespace zel::rstr
