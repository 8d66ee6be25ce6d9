/*
 * Replays a job stream through JobInterpreter and collects what its callbacks report.
 * DecodeJobPlanes uses PlaneBuilder, where commands move a head position, a block sets colour and
 * dot width, and each row is or'ed into the lines of that colour's plane until the page ends.
 * ReadStreamModeUnits uses UnitReader, which keeps only the page-start settings and lets reading
 * stop early. The observer has to be set before the first Feed.
 */
#include "emulator/job_decoder.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace qm_emu {
namespace {

// Bounds the stored moves and passes alike; the head position goes on being summed past it.
constexpr std::size_t kMaxMoves = 100000;

// Little-endian, so FE FF FF FF gives -2. The bytes are joined unsigned to keep shifts out of the
// sign bit.
std::int32_t S32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Builds one page at a time. The position and column carry over from block to block within a page;
// the row count restarts with each block.
class PlaneBuilder : public JobObserver {
 public:
  explicit PlaneBuilder(const DecodeLayout& layout) : layout_(layout) {}

  void Command(std::uint8_t name, const std::uint8_t* v, std::size_t size) override {
    if (name == 'v' && size == 4) {
      const std::int32_t t = S32(v);
      position_ += t;
      if (page_.moves.size() < kMaxMoves) page_.moves.push_back(t);
    } else if (name == '$' && size == 4) {
      column_ = S32(v);
    } else if (name == 'D' && size == 4) {
      page_.base_resolution = static_cast<std::uint32_t>(v[0] | v[1] << 8);
      page_.vertical_unit = v[2];
      page_.horizontal_unit = v[3];
    } else if (name == 'd' && size == 1) {
      page_.marker = true;
    }
  }
  void Block(const RasterBlock& b) override {
    block_ = b;
    row_ = 0;
    ++page_.blocks;
    const auto position = static_cast<std::int32_t>(std::clamp<std::int64_t>(position_, INT32_MIN, INT32_MAX));
    // Blocks in a row at the same position share one pass, one colour entry each; moving away and
    // back starts a new pass.
    if (page_.passes.size() < kMaxMoves && (page_.passes.empty() || page_.passes.back().position != position))
      page_.passes.push_back(DecodedPass{position, {}});
    if (!page_.passes.empty() && page_.passes.back().colours.size() < 256) page_.passes.back().colours.push_back(b.colour);
  }
  void Row(const std::uint8_t* row, std::size_t size) override {
    const int bits = block_.bits_per_dot == 1 ? 1 : 2;
    const int per_byte = 8 / bits;
    const unsigned mask = bits == 2 ? 3u : 1u;
    auto off = layout_.colour_offsets.find(block_.colour);
    const std::int64_t line64 = static_cast<std::int64_t>(layout_.origin) + position_ +
                                static_cast<std::int64_t>(layout_.nozzle_pitch) * row_ +
                                (off == layout_.colour_offsets.end() ? 0 : off->second);
    // Counted before any return, so that blank or skipped rows still take up their nozzle.
    ++row_;
    if (page_.over_bound) return;
    if (line64 < INT32_MIN || line64 > INT32_MAX) {
      page_.clipped = true;
      return;
    }
    const auto line = static_cast<std::int32_t>(line64);
    // The line grows once to the row's furthest dot, not at every dot.
    std::size_t last = size;
    while (last > 0 && row[last - 1] == 0) --last;
    // A blank row returns before the map is touched and leaves no empty line behind.
    if (last == 0) return;
    // With 2 bits a dot, a last byte of 90 holds the dots 2, 1, 0, 0, so last_dot ends at 1. If it
    // is the third byte, the dot index is 2 * 4 + 1 = 9; with column 10 and step 2 the furthest
    // column is 28.
    int last_dot = per_byte - 1;
    while (last_dot > 0 && (row[last - 1] >> ((per_byte - 1 - last_dot) * bits) & mask) == 0) --last_dot;
    const std::int64_t far64 =
        column_ + (static_cast<std::int64_t>(last - 1) * per_byte + last_dot) * layout_.dot_step;
    DotPlane* plane = nullptr;
    DotPlane::Line* l = nullptr;
    // Outside this range l stays null and the loop at the end sorts the dots one by one.
    if (far64 >= 0 && far64 <= (1 << 24)) {
      plane = &page_.planes[block_.colour];
      l = &plane->lines[line];
      if (l->dots.size() <= static_cast<std::size_t>(far64) && !Grow(l, static_cast<std::size_t>(far64) + 1)) return;
    }
    // Locals, not members, in the loop: the byte stores may alias anything.
    const std::int64_t column = column_;
    const std::int64_t step = layout_.dot_step;
    std::uint64_t set = 0, overprinted = 0;
    bool clipped = false;
    if (l && column >= 0 && step >= 0) {
      // Every dot lies between the first column and the furthest one, which
      // the line already holds: no dot is clipped and the line grows no more.
      std::uint8_t* dots = l->dots.PackedData();
      std::uint8_t* hits = l->hits.PackedData();
      for (std::size_t i = 0; i < last; ++i) {
        const unsigned b = row[i];
        if (b == 0) continue;
        // The lowest bit of every dot that is not 0, visited one by one.
        unsigned left = bits == 2 ? (b | b >> 1) & 0x55u : b;
        // For b = 90 with 2 bits, left is 50: bit 4 gives dot value 1 at d = 1, then bit 6 gives
        // value 2 at d = 0. Dots are thus visited right to left, which is harmless because they
        // are only or'ed in.
        do {
          const int low = std::countr_zero(left);
          left &= left - 1;
          const unsigned dot = b >> low & mask;
          const int d = per_byte - 1 - low / bits;
          const auto col = static_cast<std::size_t>(column + (static_cast<std::int64_t>(i) * per_byte + d) * step);
          const unsigned hit_shift = 7 - static_cast<unsigned>(col % 8);
          std::uint8_t& hit = hits[col / 8];
          overprinted += hit >> hit_shift & 1u;
          hit = static_cast<std::uint8_t>(hit | 1u << hit_shift);
          // Column 10 is bits 3-2 of dots byte 2 and bit 5 of hits byte 1. Overprinting merges
          // values: 1 over 2 reads as 3.
          dots[col / 4] = static_cast<std::uint8_t>(dots[col / 4] | dot << (6 - 2 * (col % 4)));
          ++set;
        } while (left != 0);
      }
      if (set > 0) {
        plane->dots_set += set;
        plane->overprinted += overprinted;
        page_.lowest_line = std::min(page_.lowest_line, line);
      }
      return;
    }
    // Reached with a negative column or step, or a furthest dot out of range: each dot is checked
    // alone, and the line is created only at the first dot that is kept.
    for (std::size_t i = 0; i < last; ++i) {
      if (row[i] == 0) continue;
      for (int d = 0; d < per_byte; ++d) {
        const unsigned dot = row[i] >> ((per_byte - 1 - d) * bits) & mask;
        if (dot == 0) continue;
        const std::int64_t col64 = column + (static_cast<std::int64_t>(i) * per_byte + d) * step;
        if (col64 < 0 || col64 > (1 << 24)) {
          clipped = true;
          continue;
        }
        const auto col = static_cast<std::size_t>(col64);
        if (!l) {
          plane = &page_.planes[block_.colour];
          l = &plane->lines[line];
        }
        // This break leaves only the current byte; the over_bound test below ends the row. Dots
        // placed before that are still counted.
        if (l->dots.size() <= col && !Grow(l, col + 1)) break;
        if (l->hits.Get(col)) ++overprinted;
        l->hits.Or(col, 1);
        l->dots.Or(col, dot);
        ++set;
      }
      if (page_.over_bound) break;
    }
    if (clipped) page_.clipped = true;
    if (set > 0) {
      plane->dots_set += set;
      plane->overprinted += overprinted;
      page_.lowest_line = std::min(page_.lowest_line, line);
    }
  }
  void CarriageReturn() override { column_ = 0; }

  // Lines grow to the furthest dot, in steps of a quarter so that a line
  // filled from left to right is not copied at every dot; the page fails
  // as a whole when its planes would pass the bound.
  bool Grow(DotPlane::Line* l, std::size_t columns) {
    const std::size_t before = l->dots.Capacity() + l->hits.Capacity();
    // Four dots fit a byte. A line with room for 1000 that needs column 1000 asks for 1250 dots:
    // 313 bytes for dots plus 157 for hits. Hits are reserved for the same length, so testing dots
    // alone is enough.
    if (l->dots.Capacity() * 4 < columns) {
      const std::size_t want = std::max(columns, l->dots.size() + l->dots.size() / 4);
      const std::size_t grown = (want + 3) / 4 + (want + 7) / 8;
      // The line's old room is replaced, not added to, hence the subtraction; the min keeps it
      // from wrapping below zero.
      if (page_.plane_bytes - std::min(page_.plane_bytes, before) + grown > layout_.max_page_bytes) {
        page_.over_bound = true;
        return false;
      }
      l->dots.reserve(want);
      l->hits.reserve(want);
    }
    l->dots.resize(columns);
    l->hits.resize(columns);
    page_.plane_bytes = page_.plane_bytes - std::min(page_.plane_bytes, before) + l->dots.Capacity() +
                        l->hits.Capacity();
    return true;
  }
  void PageEnd(const PageInfo&) override { Finish(); }

  // Resets all that belongs to a page. block_ and row_ may stay, since the next Block sets both.
  void Finish() {
    pages_.push_back(std::move(page_));
    page_ = DecodedPage{};
    position_ = 0;
    column_ = 0;
  }
  bool HasData() const { return page_.blocks > 0; }
  std::vector<DecodedPage>& Pages() { return pages_; }

 private:
  DecodeLayout layout_;
  DecodedPage page_;
  std::vector<DecodedPage> pages_;
  RasterBlock block_;
  std::int64_t position_ = 0;
  std::int32_t column_ = 0;
  std::int64_t row_ = 0;
};

}  // namespace

// Absent lines and columns outside the line read as 0, without adding a line to the map.
std::uint8_t DotPlane::Dot(std::int32_t line, std::int32_t column) const {
  auto it = lines.find(line);
  if (it == lines.end() || column < 0 || static_cast<std::size_t>(column) >= it->second.dots.size()) return 0;
  return it->second.dots[static_cast<std::size_t>(column)];
}

namespace {

// Ignores settings until the first unit command, then takes them until a block or page end. A page
// that ends before any unit command does not stop the search. Later units are ignored, while a
// repeated m, e or f replaces the earlier value.
class UnitReader : public JobObserver {
 public:
  explicit UnitReader(zel::rstr::StreamModeUnits* out) : out_(out) {}
  void Command(std::uint8_t name, const std::uint8_t* v, std::size_t size) override {
    if (done_) return;
    if (name == 'D' && size == 4) {
      if (seen_unit_) return;
      seen_unit_ = true;
      out_->base_resolution = static_cast<std::uint32_t>(v[0] | v[1] << 8);
      out_->vertical_unit = v[2];
      out_->horizontal_unit = v[3];
    } else if (!seen_unit_) {
      return;
    } else if (name == 'm' && size == 1) {
      out_->print_method = v[0];
    } else if (name == 'e' && size == 2) {
      out_->dot_size = v[1];
    } else if (name == 'f' && size >= 1) {
      // The first byte is left out; a one-byte command gives an empty block but still sets
      // init_seen.
      out_->init_block.assign(v + 1, v + size);
      out_->init_seen = true;
    }
  }
  void Block(const RasterBlock&) override { done_ = seen_unit_; }
  void PageEnd(const PageInfo&) override { done_ = seen_unit_; }
  bool Found() const { return seen_unit_; }
  bool Done() const { return done_; }

 private:
  zel::rstr::StreamModeUnits* out_;
  bool seen_unit_ = false;
  bool done_ = false;
};

}  // namespace

bool ReadStreamModeUnits(const std::uint8_t* data, std::size_t size, zel::rstr::StreamModeUnits* out) {
  if (!out) return false;
  *out = zel::rstr::StreamModeUnits{};
  UnitReader reader(out);
  JobInterpreter interpreter;
  interpreter.SetObserver(&reader);
  // The page start comes before the first raster block: read up to there,
  // in pieces small enough that little is read past it.
  constexpr std::size_t kChunk = std::size_t{1} << 12;
  // Once done, the reader ignores whatever else the current piece holds, so reading past the page
  // start changes nothing.
  for (std::size_t at = 0; at < size && !reader.Done(); at += kChunk)
    interpreter.Feed(data + at, std::min(kChunk, size - at));
  return reader.Found();
}

DecodedJob DecodeJobPlanes(const std::uint8_t* data, std::size_t size, const DecodeLayout& layout) {
  PlaneBuilder builder(layout);
  JobInterpreter reader;
  reader.SetObserver(&builder);
  reader.Feed(data, size);
  DecodedJob job;
  // Finish runs before HasData is asked, so that anything it still reports reaches the builder. A
  // trailing page is kept only if it had a block, whereas a page closed by a page end is kept even
  // when blank.
  job.summary = reader.Finish();
  if (builder.HasData()) builder.Finish();
  job.pages = std::move(builder.Pages());
  return job;
}

}  // namespace qm_emu
