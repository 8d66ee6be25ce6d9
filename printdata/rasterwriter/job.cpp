/*
 * Runs a print job from its setup to the last pass of each page. Build loads the mode and, unless
 * the job only plans, creates the line store and the emitter; StartPage then works out the page's
 * colours, offsets and pass schedule. In a printing job DrawData puts raster lines into the store,
 * and a pass is emitted once enough lines have arrived; EndPage supplies the remaining lines as
 * blanks and flushes. A planning job takes no lines: SetRastergraphicsData and ChangeSpecification
 * step through and alter the same schedule. The state decides which calls are accepted, and after
 * Build errors come back as return codes.
 */
#include "printdata/rasterwriter/job.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zel::rstr {
namespace {

// Feature bits whose behaviour this library does not carry out: a print mode
// asking for them is refused rather than printed wrongly.
constexpr std::uint16_t kUnsupportedFeatures = kFeatureGapSkip | kFeatureBottomReplan | kFeatureColourGroups |
                                              kFeatureFeedCorrection | kFeatureSubChannels | kFeatureHeadCycle |
                                              kFeatureColumnOffsets;
constexpr std::uint16_t kMaskFlags = 0x007F;

// Rounds towards zero, so positive and negative values of the same size give mirrored results: 19
// / 10 is 1 and -19 / 10 is -1.
std::int32_t TruncDiv(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>(a / b); }

}  // namespace

Job::Job(const RstrJobMode& mode, const RstrPageFormat& format, const RstrJobOptions& options,
         const RstrServices& services)
    : mode_(mode), format_(format), options_(options), services_(services) {}

// Reports failure by throwing RstrError, unlike the page calls, which return the code. The mode is
// checked before anything is built from it, and the store comes before the emitter, whose buffers
// depend on the store's row size.
void Job::Build(std::int16_t geometry[2]) {
  ResourceSource source{services_.loadResource, services_.resourceContext, services_.releaseResource};
  if (int rc = LoadSetup(source, mode_.modeNumber, mode_.jobKind, !Planning(), &setup_)) throw RstrError{rc};
  const PrintMode& m = setup_.mode;
  if (m.features & kUnsupportedFeatures) throw RstrError{190};
  for (const PassKind& k : m.kinds)
    if (k.flags & kMaskFlags) throw RstrError{190};
  if (m.horizontal_passes == 0 || m.horizontal_passes > 16 || (m.bits_per_dot != 1 && m.bits_per_dot != 2))
    throw RstrError{193};
  // Running sum of the nozzle groups: two groups of 180 get the bases 0 and 180. EmitPass adds the
  // base to a row index to find the nozzle's place on the head.
  std::uint16_t base = 0;
  for (std::uint16_t n : setup_.head.nozzles) {
    group_base_.push_back(base);
    base = static_cast<std::uint16_t>(base + n);
  }
  if (!Planning()) {
    const CommandParams& p = setup_.params;
    if ((m.features & kFeatureFourColour) && p.threshold == 0) throw RstrError{99};
    if (p.pass_resolution == 0 || p.line_budget <= 0) throw RstrError{195};
    budget_ = p.line_budget;
    const int split = m.horizontal_resolution / p.pass_resolution;
    store_ = std::make_unique<LineStore>(&services_, split, m.horizontal_passes, m.bits_per_dot,
                                         format_.bytesPerLine, Colours(), budget_);
    int max_rows = 1;
    for (std::uint16_t n : setup_.head.nozzles) max_rows = std::max<int>(max_rows, n);
    // The row limit is one byte above the store's row size because EmitPass rounds odd block
    // widths up to even ones.
    emitter_ = std::make_unique<Emitter>(&services_, p, m.horizontal_passes, m.bits_per_dot,
                                         store_->RowBytes() + 1, max_rows);
    row_.resize(static_cast<std::size_t>(store_->RowBytes()) + 2);
  }
  const std::int64_t d = m.vertical_resolution;
  // Converts the spans from the head's base resolution to the mode's vertical resolution.
  // Multiplying first keeps the precision: a span of 180 at base 360 and 720 lines gives 720 * 180
  // / 360 = 360, while 180 / 360 alone would be 0.
  geometry[0] = static_cast<std::int16_t>(d * setup_.head.head_span / setup_.head.base_resolution);
  geometry[1] = static_cast<std::int16_t>(d * setup_.head.head_span2 / setup_.head.base_resolution);
}

// Drops just the page's colour tables; the store and emitter stay for the next page.
void Job::ReleasePage() {
  codes_.clear();
  offsets_.clear();
}

// Accepted only between pages. Any refusal after the state check fails the whole job, not just the
// page, so a later StartPage returns 52.
int Job::StartPage(std::int32_t start, const std::uint8_t* colour_numbers) {
  if (state != kJobOpen) return 52;
  state = kPageOpen;
  try {
    if (start < 0 || !colour_numbers) throw RstrError{11};
    const PrintMode& m = setup_.mode;
    const int colours = Colours();
    codes_.assign(static_cast<std::size_t>(colours), 0);
    for (int c = 0; c < colours; ++c) {
      const auto& t = setup_.colours;
      // The numbers and codes tables run in parallel: the position of the caller's number gives
      // the printer's code. An unknown number is refused.
      auto it = std::find(t.numbers.begin(), t.numbers.end(), colour_numbers[c]);
      if (it == t.numbers.end()) throw RstrError{17};
      codes_[static_cast<std::size_t>(c)] = t.codes[static_cast<std::size_t>(it - t.numbers.begin())];
    }
    if (m.features & kFeatureFourColour) {
      // Four-colour mode: four colours among the first four codes.
      if (colours != 4) throw RstrError{15};
      for (std::uint8_t code : codes_)
        if (std::find(m.colour_codes.begin(), m.colour_codes.begin() + std::min<std::size_t>(4, m.colour_codes.size()),
                      code) == m.colour_codes.begin() + std::min<std::size_t>(4, m.colour_codes.size()))
          throw RstrError{15};
    }
    // Nozzle-row offsets of the page's colours, the largest moved to 0.
    offsets_.assign(static_cast<std::size_t>(colours), 0);
    const auto& rows = setup_.head.row_offsets;
    const std::int32_t o_max = rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end());
    const auto head_adjust = static_cast<std::int16_t>(options_.headAdjust);
    for (int c = 0; c < colours; ++c) {
      const auto end = m.colour_codes.begin() + std::min<std::size_t>(m.colour_count, m.colour_codes.size());
      auto it = std::find(m.colour_codes.begin(), end, codes_[static_cast<std::size_t>(c)]);
      if (it == end) throw RstrError{243};
      const auto n = static_cast<std::size_t>(it - m.colour_codes.begin());
      std::int32_t off = -static_cast<std::int32_t>(m.colour_values[n]);
      // Spreads the head adjustment by each row's distance from the largest row offset. The value
      // is carried tenfold so that adding 5 with the right sign rounds to the nearest line:
      // adjustment 100, o_max 120, row offset 60 and resolution 720 give a = 500, b = 14, and (14
      // + 5) / 10 = 1 line. The row at o_max itself gets no shift.
      if ((m.features & kFeatureHeadAdjust) && head_adjust != 0 && o_max > 0 && n < rows.size()) {
        const std::int32_t sign = head_adjust < 1 ? -1 : 1;
        const std::int32_t a = TruncDiv(static_cast<std::int64_t>(head_adjust) * (o_max - rows[n]) * 10, o_max);
        const std::int32_t b = TruncDiv(static_cast<std::int64_t>(a) * m.vertical_resolution, 25400);
        off += TruncDiv(b + 5 * sign, 10);
      }
      offsets_[static_cast<std::size_t>(c)] = off;
    }
    // After this no offset is positive: 5 and -60 become 0 and -65. min_offset_ is then the
    // furthest any colour reaches above a pass's own position.
    const std::int32_t top = *std::max_element(offsets_.begin(), offsets_.end());
    for (auto& o : offsets_) o -= top;
    min_offset_ = *std::min_element(offsets_.begin(), offsets_.end());

    // base_lines_ keeps the original length as the step by which an open-ended page grows, while
    // printable_ follows the current length.
    base_lines_ = format_.pageLines - m.top_margin - m.bottom_margin;
    printable_ = base_lines_;
    next_line_ = 0;
    received_ = 0;
    pass_ = 0;
    emitted_ = 0;
    complete_ = false;
    changed_ = false;
    PlanPage();
    // The first report measures its feed from the first pass.
    report_y_ = schedule_.At(0).y;
    if (!Planning()) {
      std::int32_t reach = 0;
      // The span from a pass's first nozzle to its last used one: at pitch 4 with nozzle_end 180
      // it is 4 * 179 + 1 = 717 lines. The colour offsets widen it, so with min_offset_ -10 the
      // budget must be at least 727.
      for (std::size_t k = 0; k < schedule_.Count(); ++k)
        reach = std::max<std::int32_t>(reach, schedule_.Pitch() * (schedule_.At(k).nozzle_end - 1) + 1);
      // The line budget must hold every line one pass prints.
      if (budget_ < reach - min_offset_) throw RstrError{256};
      store_->StartPage(start);
      emitter_->StartPage(m.head_start);
      marker_pending_ = false;
      // The marker goes out at once at the first pass in this one case; otherwise TakeLine sends
      // it when the first line with ink arrives, and a blank page gets none.
      if (m.features & kFeaturePageMarker) {
        if (mode_.jobKind == 2 && (options_.flags & 1)) {
          emitter_->MoveTo(schedule_.At(0).y);
          emitter_->Marker();
        } else {
          marker_pending_ = true;
        }
      }
    }
    return 0;
  } catch (const RstrError& e) {
    ReleasePage();
    state = kJobFailed;
    return e.code;
  }
}

// Plans the whole page anew for the current printable_ and leaves pass_ alone, so callers that
// replan midway must set pass_ themselves. An empty plan is refused, which keeps At(0) and Count()
// - 1 valid for the rest of the class.
void Job::PlanPage() {
  const PassPattern* pattern = setup_.Pattern(0);
  if (!pattern) throw RstrError{242};
  if (int rc = schedule_.Plan(*pattern, printable_, min_offset_, setup_.mode.horizontal_passes)) throw RstrError{rc};
  if (schedule_.Count() == 0) throw RstrError{225};
}

// How many lines must have arrived before the current pass may go out. With y 100, min_offset_ -10
// and a budget of 800 that is 890, when the window starting at the pass's topmost line is full.
// The page end caps it: with 500 printable lines the pass goes at 500. Job kind 3 has no such cap
// until the page ends, since the page may still grow.
std::int32_t Job::Threshold(bool ending) const {
  std::int64_t t = static_cast<std::int64_t>(schedule_.At(pass_).y) + min_offset_ + budget_;
  if (mode_.jobKind != 3 || ending) t = std::min<std::int64_t>(t, printable_);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(t, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// EmitPass moves pass_ on, so the threshold is worked out afresh on each turn and one line can
// release several passes.
void Job::EmitDue(bool ending) {
  while (!complete_ && received_ >= Threshold(ending)) EmitPass();
}

// Past the last pass, pass_ stays on it so that At(pass_) remains valid; complete_ tells the two
// cases apart. DrawData relies on this when a complete page grows.
void Job::Advance() {
  ++pass_;
  ++emitted_;
  if (pass_ >= schedule_.Count()) {
    complete_ = true;
    pass_ = schedule_.Count() - 1;
  }
}

// Writes at most one block for each colour and nozzle group, cut to the columns where its rows
// have ink. A pass without ink writes nothing but still advances, and its feed becomes part of the
// next MoveTo, which measures from the last position sent.
void Job::EmitPass() {
  const PassSchedule::Pass& p = schedule_.At(pass_);
  const std::int32_t pitch = schedule_.Pitch();
  const int h = p.horizontal;
  bool moved = false;
  for (int c = 0; c < Colours(); ++c) {
    const std::int32_t off = offsets_[static_cast<std::size_t>(c)];
    for (std::size_t g = 0; g < setup_.head.nozzles.size(); ++g) {
      const int rows = setup_.head.nozzles[g];
      const std::int32_t base = group_base_[g];
      auto line_of = [&](int j) -> std::int32_t {
        if (j < p.nozzle_first || j >= p.nozzle_end) return -1;
        const std::int64_t line = static_cast<std::int64_t>(p.y) + off + static_cast<std::int64_t>(pitch) * (base + j);
        if (line < 0 || line >= printable_) return -1;
        return static_cast<std::int32_t>(line);
      };
      std::int32_t first = std::numeric_limits<std::int32_t>::max();
      std::int32_t trailing = std::numeric_limits<std::int32_t>::max();
      for (int j = 0; j < rows; ++j) {
        const std::int32_t line = line_of(j);
        if (line < 0 || !store_->HasInk(line, c)) continue;
        const std::int32_t f = store_->FirstInk(c, h, line);
        if (f >= store_->RowBytes()) continue;  // no dots of this horizontal pass
        // The smallest margins over all rows make a window that cuts off nobody's ink. In rows of
        // 100 bytes, margins of 10 left and 30 right in one row and 20 and 5 in another give first
        // 10 and trailing 5, so n is 85, then 86.
        first = std::min(first, f);
        trailing = std::min(trailing, store_->Trailing(c, h, line));
      }
      if (first == std::numeric_limits<std::int32_t>::max()) continue;
      if (!moved) emitter_->MoveTo(p.y);
      moved = true;
      emitter_->Position(store_->Column(h, first));
      const std::int32_t w = store_->RowBytes();
      std::int32_t n = w - first - trailing;
      if (n <= 0) throw RstrError{407};
      if (n % 2) ++n;
      std::uint8_t code = codes_[static_cast<std::size_t>(c)];
      // Later nozzle groups have their own codes further on in the same table: with 6 colours,
      // group 1 and position 2 read entry 8. If the table ends before that, the first group's code
      // stays.
      if (g > 0) {
        const auto& mc = setup_.mode.colour_codes;
        const auto at = std::find(mc.begin(), mc.begin() + setup_.mode.colour_count, code) - mc.begin();
        const std::size_t idx = g * setup_.mode.colour_count + static_cast<std::size_t>(at);
        if (idx < mc.size()) code = mc[idx];
      }
      // Block asks for all rows of the group, so rows the pass does not use must answer false;
      // Block then fills them with zeros.
      emitter_->Block(code, static_cast<int>(g), rows, n, [&](int j, std::uint8_t* out) {
        const std::int32_t line = line_of(j);
        if (line < 0 || !store_->HasInk(line, c)) return false;
        const std::uint8_t* src = store_->Row(c, h, line) + first;
        // Rounding n up can reach one byte past the end of the stored row. Only what the row holds
        // is copied, and the rest is cleared.
        const std::int32_t have = std::min(n, w - first);
        std::memcpy(out, src, static_cast<std::size_t>(have));
        if (have < n) std::memset(out + have, 0, static_cast<std::size_t>(n - have));
        return true;
      });
    }
  }
  Advance();
}

// Takes printable lines in ascending order; null rows mean a blank line. received_ must be raised
// before EmitDue, which compares it with the threshold. The marker goes out before EmitDue too, so
// that it precedes the first block with ink.
void Job::TakeLine(std::int32_t n, const std::uint8_t* rows, std::int32_t stride) {
  if (rows) {
    const std::uint32_t ink = store_->Put(n, rows, stride);
    received_ = n + 1;
    if (ink && marker_pending_) {
      marker_pending_ = false;
      emitter_->MoveTo(schedule_.At(pass_).y);
      emitter_->Marker();
    }
  } else {
    store_->PutBlank(n);
    received_ = n + 1;
  }
  EmitDue(false);
}

// An error marks the page as failed: further bands return 54 until EndPage has closed it.
int Job::DrawData(const RstrBand* band_in) {
  if (state != kPageOpen) return 54;
  if (Planning()) return 72;
  try {
    if (!band_in) throw RstrError{13};
    const RstrBand& band = *band_in;
    const auto count = static_cast<std::int16_t>(band.lineCount);
    // A band holds one or two lines. It may skip ahead, leaving a gap, but may not go back over
    // lines already passed.
    if (!band.lines || count < 1 || count > 2 || band.firstLine < next_line_) throw RstrError{14};
    const std::int32_t top = setup_.mode.top_margin;
    const std::int64_t end = static_cast<std::int64_t>(band.firstLine) + count;
    if (mode_.jobKind == 3) {
      if (end > static_cast<std::int64_t>(top) + printable_) {
        // The open-ended page grows by whole page lengths.
        const std::int64_t need = end - top;
        // Rounds up to whole page lengths: with 1000 lines per page, a need of 2300 grows the page
        // to 3000. The cap below keeps top plus printable_ within 32 bits.
        std::int64_t grown = (need + base_lines_ - 1) / base_lines_ * base_lines_;
        const std::int64_t cap = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) - top;
        if (grown > cap) grown = cap;
        if (grown < need || base_lines_ <= 0) throw RstrError{14};
        printable_ = static_cast<std::int32_t>(grown);
        // Passes already written keep their positions; a complete page goes
        // on with the pass after its last.
        const std::size_t next = complete_ ? pass_ + 1 : pass_;
        // The longer plan has to contain the pass to go on with; otherwise the page cannot
        // continue.
        PlanPage();
        if (next >= schedule_.Count()) throw RstrError{80};
        pass_ = next;
        complete_ = false;
      }
    } else if (next_line_ >= format_.pageLines) {
      throw RstrError{14};
    }
    // Lines of the gap are blank where they fall inside the printable range.
    for (std::int32_t line = std::max(next_line_, top); line < band.firstLine && line - top < printable_; ++line)
      if (line - top >= received_) TakeLine(line - top, nullptr, 0);
    for (int i = 0; i < count; ++i) {
      const std::int32_t n = band.firstLine + i - top;
      // Lines in the margins are dropped without an error. With a top margin of 40, a two-line
      // band at 39 gives n = -1, which is skipped, and n = 0, which is taken.
      if (n < 0 || n >= printable_) continue;
      TakeLine(n, band.lines[i], band.planeStride);
    }
    // Counted from the top of the page, margin included, whereas received_ counts from the first
    // printable line.
    next_line_ = band.firstLine + count;
    return 0;
  } catch (const RstrError& e) {
    state = kPageFailed;
    return e.code;
  }
}

int Job::EndPage() {
  // The call that failed has already returned its code, so closing the page returns 0, but the job
  // accepts no more pages.
  if (state == kPageFailed) {
    state = kJobFailed;
    ReleasePage();
    return 0;
  }
  if (state != kPageOpen) return 53;
  state = kJobOpen;
  int rc = 0;
  if (!Planning()) {
    try {
      for (std::int32_t n = received_; n < printable_; ++n) TakeLine(n, nullptr, 0);
      // With job kind 3 the last passes can still be waiting, because the threshold ignored the
      // page end until now.
      EmitDue(true);
    } catch (const RstrError& e) {
      state = kJobFailed;
      rc = e.code;
    }
  }
  ReleasePage();
  return rc;
}

// Describes the current pass and remembers its position, so feed is the distance since the
// previous report: from 100 to 130 it is 30. Calling it twice for the same pass gives 0 the second
// time. lastLine is held within 0 and the last printable line.
void Job::Report(RstrPassReport* out) {
  const PassSchedule::Pass& p = schedule_.At(pass_);
  out->nextLine = p.y + min_offset_;
  const std::int64_t last = static_cast<std::int64_t>(p.y) + static_cast<std::int64_t>(schedule_.Pitch()) * (p.nozzle_end - 1);
  out->lastLine = static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(last, printable_ - 1)));
  out->feed = p.y - report_y_;
  report_y_ = p.y;
  out->pageDone = complete_ ? 1 : 0;
}

// Steps a planning job one pass further, the counterpart of EmitPass without data. The step that
// completes the page reports the last pass again, with pageDone set.
int Job::SetRastergraphicsData(RstrPassReport* out) {
  if (state != kPageOpen) return 56;
  if (!Planning()) return 71;
  if (!out) return 23;
  if (complete_) return 85;
  Advance();
  Report(out);
  return 0;
}

// Allowed once per page. It replans for the new length and stays at the same pass number; if the
// new plan is shorter, say 10 passes while pass_ is 12, pass_ becomes 9 and the page is complete.
// count is taken off the passes counted so far and so cannot exceed them.
int Job::ChangeSpecification(RstrPassReport* out, std::int32_t count, std::int32_t new_page_lines) {
  if (!Planning()) return 70;
  if (state != kPageOpen) return 58;
  if (changed_) return 64;
  const PrintMode& m = setup_.mode;
  const std::int64_t lines = static_cast<std::int64_t>(new_page_lines) - m.top_margin - m.bottom_margin;
  if (!out || count < 0 || count > emitted_ || lines <= 0) return 25;
  try {
    printable_ = static_cast<std::int32_t>(lines);
    const std::size_t keep = pass_;
    PlanPage();
    pass_ = std::min(keep, schedule_.Count() - 1);
    complete_ = keep >= schedule_.Count();
    emitted_ -= count;
    changed_ = true;
    Report(out);
    return 0;
  } catch (const RstrError& e) {
    state = kPageFailed;
    return e.code;
  }
}

int Job::GetValue(std::int32_t key, RstrValues* out) {
  if (!out || key < 0 || key > 2) return 22;
  const PassPattern* pattern = setup_.Pattern(0);
  // Shared precondition of keys 0 and 1; key 2 does not need it.
  auto refusal = [&]() -> int {
    if (!pattern || !(pattern->values[1] & 0x8000)) return 61;
    if (setup_.mode.features & kFeatureGapSkip) return 62;
    return 0;
  };
  if (key == 0) {
    if (state != kJobOpen && state != kPageOpen) return 55;
    if (int rc = refusal()) return rc;
    // The fourth word is filled as single bytes, so their order in memory does not depend on the
    // machine; its last byte is left as it was.
    auto* bytes = reinterpret_cast<std::uint8_t*>(&out->words[3]);
    out->words[1] = mode_.jobKind == 2 ? setup_.mode.top_margin : 0;
    bool start = false, end = false;
    for (const PassRecord& r : pattern->records) {
      start |= r.RecordKind() == 0;
      end |= r.RecordKind() == 2;
    }
    bytes[0] = start ? 1 : 0;
    bytes[1] = end ? 1 : 0;
    bytes[2] = setup_.Pattern(3) ? 1 : 0;
    // Having pattern 3 sets the end flag as well, whatever the records say.
    if (bytes[2]) bytes[1] = 1;
    return 0;
  }
  if (state != kPageOpen) return 55;
  if (key == 1) {
    if (int rc = refusal()) return rc;
    const std::int32_t* phases = schedule_.Phases();
    if (phases[5] == 0) {
      out->words[0] = 0;
      out->words[2] = 0;
      return 0;
    }
    std::int32_t line = schedule_.At(schedule_.Count() - 1).y + min_offset_;
    // Raises an odd line to the next even one: 1441 becomes 1442.
    if (line % 2) ++line;
    out->words[0] = line;
    out->words[2] = schedule_.MainFeed();
    return 0;
  }
  // Key 2 describes the first pass, so it is refused while any pass is counted as done.
  if (emitted_ > 0) return 63;
  const PassSchedule::Pass& p = schedule_.At(pass_);
  out->words[0] = setup_.mode.top_margin;
  out->words[1] = setup_.mode.bottom_margin;
  const std::int64_t last = static_cast<std::int64_t>(p.y) + static_cast<std::int64_t>(schedule_.Pitch()) * (p.nozzle_end - 1);
  out->words[2] = static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(last, printable_ - 1)));
  out->words[3] = p.y - setup_.mode.head_start;
  out->words[4] = (setup_.mode.features & kFeaturePositionFlag) ? 1 : 0;
  return 0;
}

// Turns printer codes back into the caller's colour numbers, using up each table entry as it is
// found: a code that appears twice in the request fails with 24 the second time. Numbers written
// before a failure stay in the output.
int Job::ConvertColorCode(std::uint8_t* numbers, const std::uint8_t* codes, std::int32_t count) {
  if (state != kJobOpen && state != kPageOpen) return 57;
  const auto n = static_cast<std::int16_t>(count);
  const auto& t = setup_.colours;
  if (n < 1 || static_cast<std::size_t>(n) > t.numbers.size()) return 24;
  void* copy = services_.allocate(t.numbers.size());
  if (!copy) return 47;
  auto* left = static_cast<std::uint8_t*>(copy);
  services_.copy(left, t.numbers.data(), t.numbers.size());
  int rc = 0;
  for (int i = 0; i < n && rc == 0; ++i) {
    // Assumes failure until an unused entry turns up, which also stops the outer loop at the first
    // code without one. The working copy is freed either way.
    rc = 24;
    for (std::size_t e = 0; e < t.codes.size(); ++e) {
      if (t.codes[e] != codes[i]) continue;
      if (left[e] != 0xFF) {
        numbers[i] = left[e];
        left[e] = 0xFF;
        rc = 0;
      }
      break;
    }
  }
  services_.free(copy);
  return rc;
}

}  // namespace zel::rstr
