/*
 * Turns a print mode's pass pattern into the head positions, nozzle ranges and mask values of one
 * page. Plan checks the three records first, then moves down the page feed by feed until a pass
 * would lie wholly below it, and at last rewrites the final pass from the end record.
 */
#include "printdata/rasterwriter/pass_schedule.h"

#include <algorithm>

namespace zel::rstr {
namespace {

constexpr std::size_t kMaxPasses = 1u << 20;

const PassRecord* Find(const PassPattern& p, int kind) {
  for (const PassRecord& r : p.records)
    if (r.RecordKind() == kind) return &r;
  return nullptr;
}

}  // namespace

int PassSchedule::Plan(const PassPattern& pattern, std::int32_t lines, std::int32_t min_offset,
                       int horizontal_passes) {
  const PassRecord* start = Find(pattern, 0);
  const PassRecord* main = Find(pattern, 1);
  const PassRecord* end = Find(pattern, 2);
  if (!main) return 242;
  if (!start) start = main;
  if (!end) end = main;
  std::int32_t largest_end = 0;
  for (const PassRecord* r : {start, main, end}) {
    if (r->feeds.empty() || r->nozzle_ranges.size() != r->feeds.size()) return 240;
    for (auto [first, last] : r->nozzle_ranges) {
      if (first >= last) return 240;
      largest_end = std::max<std::int32_t>(largest_end, last);
    }
    for (std::uint16_t h : r->mask_sequence)
      if (h >= horizontal_passes) return 244;
  }
  std::int64_t cycle = 0;
  for (std::uint16_t f : main->feeds) cycle += f;
  // A positive cycle makes the head position grow, which is what ends the loop below; single feeds
  // may be zero.
  if (cycle <= 0) return 241;
  if (lines <= 0) return 246;
  pitch_ = pattern.nozzle_pitch;
  lines_ = lines;
  main_feed_ = main->feeds[0];
  // The start record's first line counts from one head above the page.
  if (start->first_line < 0) return 246;
  const std::int64_t y0 = static_cast<std::int64_t>(start->first_line) - static_cast<std::int64_t>(pitch_) * largest_end;

  passes_.clear();
  std::int64_t y = y0;
  // A pass is needed while its lowest nozzle of the highest colour can reach
  // a line of the page.
  auto needed = [&](std::int64_t pos, const PassRecord& r, std::size_t i) {
    return pos + min_offset + static_cast<std::int64_t>(pitch_) * r.nozzle_ranges[i % r.feeds.size()].first <=
           lines - 1;
  };
  std::size_t k = 0;
  while (true) {
    const PassRecord& r = k == 0 ? *start : *main;
    // Pass 0 uses the start record's first feed, so the main cycle begins at pass 1, while the
    // mask sequence below counts from pass 0.
    const std::size_t i = k == 0 ? 0 : (k - 1) % r.feeds.size();
    if (k > 0 && !needed(y, r, i)) break;
    if (passes_.size() >= kMaxPasses) return 226;
    Pass p;
    p.y = static_cast<std::int32_t>(y);
    p.nozzle_first = r.nozzle_ranges[i].first;
    p.nozzle_end = r.nozzle_ranges[i].second;
    p.horizontal = r.mask_sequence.empty() ? 0 : r.mask_sequence[k % r.mask_sequence.size()];
    passes_.push_back(p);
    y += r.feeds[i];
    ++k;
  }
  // The last pass takes the end record's nozzles and mask value.
  std::fill(std::begin(phases_), std::end(phases_), 0);
  phases_[0] = 1;
  // The head position stays as planned. A page of one pass keeps its start record; seven passes
  // give the phases 1, 0, 5, 0, 0, 1.
  if (passes_.size() >= 2) {
    Pass& last = passes_.back();
    const std::size_t kl = passes_.size() - 1;
    const std::size_t i = kl % end->feeds.size();
    last.nozzle_first = end->nozzle_ranges[i].first;
    last.nozzle_end = end->nozzle_ranges[i].second;
    if (!end->mask_sequence.empty()) last.horizontal = end->mask_sequence[kl % end->mask_sequence.size()];
    phases_[5] = 1;
    phases_[2] = static_cast<std::int32_t>(passes_.size()) - 2;
  }
  return 0;
}

}  // namespace zel::rstr
