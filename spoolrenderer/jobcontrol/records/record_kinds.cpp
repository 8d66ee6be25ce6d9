// The record kinds: lengths (in 64 bits, checked against the record's part
// of the stream), prepare and play of each kind.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "common/trace.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"
#include "spoolrenderer/jobcontrol/records/picture_correction.h"

namespace zel::jc {
namespace {

// In a preview colours are played as spooled: ConvertWith and MakeRecordObject give no translator
// then.
bool Preview(const JobConContext& job) { return job.job_flags & kJfPreview; }
bool BlankScan(const JobConContext& job) { return job.error_bits & kErrBlankScan; }
bool Poster(const JobConContext& job) { return job.job_flags & kJfPoster; }

// The wide form has four 32-bit values, the narrow one four 16-bit values that keep their sign.
void ReadRect(const std::uint8_t* p, bool wide, std::int32_t r[4]) {
  for (int i = 0; i < 4; ++i) r[i] = wide ? Rd<std::int32_t>(p + 4 * i) : Rd<std::int16_t>(p + 2 * i);
}
// The narrow form keeps the low 16 bits of each value; nothing is clamped here.
void WriteRect(std::uint8_t* p, bool wide, const std::int32_t r[4]) {
  for (int i = 0; i < 4; ++i)
    if (wide) Wr<std::int32_t>(p + 4 * i, r[i]);
    else Wr<std::int16_t>(p + 2 * i, static_cast<std::int16_t>(r[i]));
}
// Coordinates are added in 64 bits and clamped here, so a spooled value near the int limit cannot
// wrap to the other side of the page.
std::int32_t Sat(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}
// Grows a rectangle by n on every side, saturating.
void Inflate(std::int32_t b[4], std::int32_t n) {
  b[0] = Sat(std::int64_t{b[0]} - n), b[1] = Sat(std::int64_t{b[1]} - n);
  b[2] = Sat(std::int64_t{b[2]} + n), b[3] = Sat(std::int64_t{b[3]} + n);
}
bool Empty(const std::int32_t r[4]) { return r[0] >= r[2] || r[1] >= r[3]; }
// Rectangles that do not meet leave an inverted result, so callers that care test it with Empty.
void Intersect(std::int32_t r[4], const std::int32_t k[4]) {
  r[0] = std::max(r[0], k[0]), r[1] = std::max(r[1], k[1]);
  r[2] = std::min(r[2], k[2]), r[3] = std::min(r[3], k[3]);
}
// Edges that merely touch do not count: 0 to 10 and 10 to 20 do not meet.
bool Meet(const std::int32_t a[4], const std::int32_t b[4]) {
  return std::max(a[0], b[0]) < std::min(a[2], b[2]) && std::max(a[1], b[1]) < std::min(a[3], b[3]);
}
// The first point sets the box instead of widening it; otherwise the zeros it starts with would
// pull the box to the page's origin.
void Grow(std::int32_t r[4], std::int32_t x, std::int32_t y, bool* first) {
  if (*first) {
    r[0] = r[2] = x, r[1] = r[3] = y;
    *first = false;
    return;
  }
  r[0] = std::min(r[0], x), r[1] = std::min(r[1], y), r[2] = std::max(r[2], x), r[3] = std::max(r[3], y);
}

// Colour conversion applies: a transform for the class, record flag bit 7
// clear, not a preview.
const Translator* ConvertWith(RecordObject& o, TransformClass c) {
  // Pen, brush and image records get bit 0x80 once their colours have been converted in place.
  // Testing it here keeps a second prepare from converting them again.
  if (Preview(*o.job) || (o.Bytes()[1] & 0x80)) return nullptr;
  return JobTranslator(*o.job, c);
}

// ---- plain records (kinds 17 to 22) ----------------------------------------
int PlayNothing(RecordObject&, SpoolPage&, OutputDevice&) { return 1; }
int PrepareNothing(RecordObject&, SpoolPage&) { return 1; }
bool NoBounds(const RecordObject&) { return false; }
bool HasBounds(const RecordObject& o) { return o.bounded; }
void NoCleanup(RecordObject&) {}

// The entries are destroy, play, prepare, has-bounds, cleanup, load and clip play, with null for a
// kind that has no load or clip entry.
constexpr RecordOps kSettingsOps{DestroyRecordObject, PlayNothing, PrepareNothing, NoBounds, NoCleanup, nullptr, nullptr};
constexpr RecordOps kMarkerOps{DestroyRecordObject, PlayNothing, PrepareNothing, NoBounds, NoCleanup, nullptr, nullptr};

// ---- filled rectangles (33, 34) -------------------------------------------
int PlayFill(RecordObject& o, SpoolPage&, OutputDevice& d) {
  std::uint8_t* r = o.Bytes();
  // A block offset of 0 means the block is absent, as offset 0 is the record's own head. The
  // offsets were set and checked by MakeRecordObject.
  auto b = [&](int i) -> const std::uint8_t* { return o.block[i] ? r + o.block[i] : nullptr; };
  return o.kind == 33 ? d.FillRect16(*o.job, r, b(0), b(1), b(2)) : d.FillRect32(*o.job, r, b(0), b(1), b(2));
}
int PrepareFill(RecordObject& o, SpoolPage&) {
  // Bounds are the rectangle as spooled, 16-bit for kind 33 and 32-bit for kind 34.
  ReadRect(o.Bytes() + 4, o.kind == 34, o.bounds);
  o.bounded = true;
  return 1;
}
constexpr RecordOps kFillOps{DestroyRecordObject, PlayFill, PrepareFill, HasBounds, NoCleanup, nullptr, nullptr};

// ---- glyphs (35, 36) ---------------------------------------------------------
int LoadGlyph(RecordObject& o, SpoolPage&) {
  // Expects MakeRecordObject to have checked that the glyph bytes lie in the stream. A positive
  // ref is the length of glyph data after the head, 0 means no glyph, and a negative one refers
  // back to a glyph registered earlier, so records must be loaded in stream order.
  JobConContext& job = *o.job;
  std::uint8_t* r = o.Bytes();
  const std::uint32_t head = o.kind == 35 ? 8 : 16;
  const std::int64_t ref = o.kind == 35 ? Rd<std::int16_t>(r + 2) : Rd<std::int32_t>(r + 4);
  DrawState& ds = Draw(job);
  if (ref < 1) {
    o.glyph = ref == 0 ? nullptr : ds.objects.Last(static_cast<std::uint32_t>(-ref));
    return 1;
  }
  auto cursor = std::make_shared<GlyphCursor>();
  // The glyph gets its own copy because its id word is rewritten below and the spooled bytes must
  // stay as they are.
  cursor->bytes.assign(r + head, r + head + ref);
  if (!ParseGlyphHead(cursor->bytes.data(), cursor->bytes.size(), &cursor->head)) return 0;
  // The id is the low 15 bits, and the word is written back without its top bit. An id of 0 is not
  // registered.
  cursor->id = cursor->Word() & 0x7FFF;
  cursor->SetWord(cursor->id);
  if (cursor->id) {
    // -1 puts off a replacement of the glyph known by this id until PlayGlyph; 0 clears the id
    // word in the copy.
    const int reg = ds.objects.Register(cursor, cursor->id);
    if (reg == -1) o.flags |= kOfReplacement;
    if (reg == 0) cursor->SetWord(0);
  }
  // A glyph larger than the job's object limits loses its id word but is still drawn.
  if (cursor->head.width > job.max_object[0] || cursor->head.height > job.max_object[1]) cursor->SetWord(0);
  o.glyph = std::move(cursor);
  return 1;
}
int PrepareGlyph(RecordObject& o, SpoolPage&) {
  const std::uint8_t* r = o.Bytes();
  const std::int32_t x = o.kind == 35 ? Rd<std::int16_t>(r + 4) : Rd<std::int32_t>(r + 8);
  const std::int32_t y = o.kind == 35 ? Rd<std::int16_t>(r + 6) : Rd<std::int32_t>(r + 12);
  // The size is limited before the cast, so a huge unsigned width cannot turn negative. Without a
  // glyph the box is empty at x, y.
  const std::int32_t w = o.glyph ? static_cast<std::int32_t>(std::min<std::uint32_t>(o.glyph->head.width, 0x7FFFFFF)) : 0;
  const std::int32_t h = o.glyph ? static_cast<std::int32_t>(std::min<std::uint32_t>(o.glyph->head.height, 0x7FFFFFF)) : 0;
  o.bounds[0] = x, o.bounds[1] = y, o.bounds[2] = Sat(std::int64_t{x} + w), o.bounds[3] = Sat(std::int64_t{y} + h);
  o.bounded = true;
  return 1;
}
int PlayGlyph(RecordObject& o, SpoolPage&, OutputDevice& d) {
  if (!o.glyph) return 0;
  JobConContext& job = *o.job;
  OutputObjectCache* cache = d.object_cache.get();
  std::uint32_t previous = 0;
  // The replacement waits for the last band pass; until then the earlier glyph of this id stays
  // registered. Cache entries held by the replaced glyphs are released, the new glyph's own
  // excepted, and clearing the flag makes this happen once.
  if ((o.flags & kOfReplacement) && (job.job_flags & kJfLastBandPass)) {
    auto old = Draw(job).objects.Replace(o.glyph, o.glyph->id);
    for (GlyphCursor* c = old.get(); c; c = c->next.get())
      if (cache && c->sent_in == cache && c->entry >= 0 && c != o.glyph.get()) cache->Release(job, d, c->entry);
    o.flags &= ~kOfReplacement;
  }
  if (cache) cache->Use(job, d, o.glyph, previous);
  return o.kind == 35 ? d.Glyph16(job, o.Bytes(), o.glyph->bytes.data()) : d.Glyph32(job, o.Bytes(), o.glyph->bytes.data());
}
constexpr RecordOps kGlyphOps{DestroyRecordObject, PlayGlyph, PrepareGlyph, HasBounds, NoCleanup, LoadGlyph, nullptr};

// ---- paths (49, 50, 51) ---------------------------------------------------
int PreparePathBegin(RecordObject& o, SpoolPage&) {
  const std::uint8_t* r = o.Bytes();
  // Without bit 0x1 the record has no rectangle, so the path has no bounds and is not made the
  // current path.
  if (!(r[1] & 0x1)) return 1;
  ReadRect(r + 4, r[1] & 0x80, o.bounds);
  o.bounded = true;
  DrawState& ds = Draw(*o.job);
  // PreparePathEnd reaches the path's bounds through this pointer, so the object has to live until
  // the end record is prepared.
  ds.current_path = &o;
  const JobConContext& job = *o.job;
  const std::uint32_t w = job.Get<std::uint32_t>(jr::kSheetWidth), h = job.Get<std::uint32_t>(jr::kSheetHeight);
  const std::uint64_t bands = job.band_count ? job.band_count : 1;
  const std::int64_t extent = h >= w ? std::int64_t{o.bounds[3]} - o.bounds[1] : std::int64_t{o.bounds[2]} - o.bounds[0];
  // A path longer than five bands along the sheet's longer side makes PrepareGraphic track running
  // bounds. With 7000 pixels in 10 bands the limit is 3500. A band count of 0 is taken as 1.
  if (extent > static_cast<std::int64_t>(5 * (std::max(w, h) / bands))) ds.state_bits |= 0x2;
  return 1;
}
int PlayPathBegin(RecordObject& o, SpoolPage& page, OutputDevice& d) {
  const int r = d.BeginPath(*o.job, o.Bytes());
  // Counted at play for a page with an object list, and only when the device accepted the path.
  // MakeRecordObject counts the depth while records are made.
  if (r && page.objects) ++Draw(*o.job).path_depth;
  return r;
}
constexpr RecordOps kPathBeginOps{DestroyRecordObject, PlayPathBegin, PreparePathBegin, HasBounds, NoCleanup, nullptr, nullptr};

int PreparePathEnd(RecordObject& o, SpoolPage&) {
  DrawState& ds = Draw(*o.job);
  // The box grows by what the pen adds around the points. The inflation is the one PreparePen set
  // last, so the pen in force at the end of the path counts.
  if ((o.Bytes()[1] & 0x4) && ds.current_path) {
    Inflate(ds.current_path->bounds, ds.inflation);
  }
  ds.state_bits &= ~0x2u;
  ds.current_path = nullptr;
  return 1;
}
int PlayPathEnd(RecordObject& o, SpoolPage&, OutputDevice& d) {
  const int r = d.EndPath(*o.job, o.Bytes());
  DrawState& ds = Draw(*o.job);
  // A path end without a counted begin leaves the depth at 0.
  if (ds.path_depth > 0) --ds.path_depth;
  return r;
}
constexpr RecordOps kPathEndOps{DestroyRecordObject, PlayPathEnd, PreparePathEnd, NoBounds, NoCleanup, nullptr, nullptr};

// The byte length of a graphic object's points, or -1 when they overrun avail.
std::int64_t PointBytes(const std::uint8_t* r, std::uint64_t avail) {
  const std::uint16_t code = Rd<std::uint16_t>(r + 2);
  // Count is widened to 64 bits, so count * 8 cannot wrap before it is compared with avail.
  const std::uint64_t count = Rd<std::uint32_t>(r + 4);
  const std::uint64_t P = (r[1] & 0x80) ? 8 : 4;
  std::uint64_t n = 0;
  if (code == 5) {
    for (std::uint64_t s = 0; s < count; ++s) {
      // The count word of each segment is checked before it is read, and the segment's end after
      // it. A segment holds its values and four more 16-bit words, so 2 values take 12 bytes.
      if (8 + n + 2 > avail) return -1;
      const std::uint64_t values = Rd<std::uint16_t>(r + 8 + n);
      n += (values + 4) * 2;
      if (8 + n > avail) return -1;
    }
  } else if (code == 16404 || code == 16406) {
    // A list of 32-bit point counts comes first, then the points of all the figures. The list is
    // checked before it is summed.
    if (8 + 4 * count > avail) return -1;
    std::uint64_t points = 0;
    for (std::uint64_t i = 0; i < count; ++i) points += Rd<std::uint32_t>(r + 8 + 4 * i);
    n = 4 * count + P * points;
  } else {
    n = count * P;
  }
  if (8 + n > avail) return -1;
  return static_cast<std::int64_t>(n);
}

void GraphicBounds(RecordObject& o) {
  const std::uint8_t* r = o.Bytes();
  const std::uint16_t code = Rd<std::uint16_t>(r + 2);
  const std::uint32_t count = Rd<std::uint32_t>(r + 4);
  const bool wide = r[1] & 0x80;
  const std::uint32_t P = wide ? 8 : 4;
  const std::uint8_t* pts = r + 8;
  auto px = [&](std::uint64_t i) { return wide ? Rd<std::int32_t>(pts + P * i) : std::int32_t{Rd<std::int16_t>(pts + P * i)}; };
  auto py = [&](std::uint64_t i) {
    return wide ? Rd<std::int32_t>(pts + P * i + 4) : std::int32_t{Rd<std::int16_t>(pts + P * i + 2)};
  };
  // A record without point data stays unbounded. On a blank scan its length is left at 8 because
  // the points were not checked.
  if (o.length <= 8) return;
  bool first = true;
  std::int32_t* b = o.bounds;
  switch (code) {
    case 1: case 18: case 20: case 22:
      for (std::uint32_t i = 0; i < count; ++i) Grow(b, px(i), py(i), &first);
      break;
    case 3: case 23: case 39: case 6: case 7: case 72:
      // The first two points are taken as corners as they stand, unsorted.
      if (count >= 2) b[0] = px(0), b[1] = py(0), b[2] = px(1), b[3] = py(1), first = false;
      break;
    case 256:
      // A single point covers one pixel, so right and bottom lie one further on.
      if (count >= 1) b[0] = px(0), b[1] = py(0), b[2] = Sat(std::int64_t{b[0]} + 1), b[3] = Sat(std::int64_t{b[1]} + 1), first = false;
      break;
    case 4:
      if (count >= 1) {
        // The first point supplies the row, one pixel high; after it both halves of each pair are
        // x values. Pairs (10, 40) and (60, 90) give a box from 10 to 90.
        b[1] = py(0), b[3] = Sat(std::int64_t{b[1]} + 1);
        bool fx = true;
        std::int32_t lo = 0, hi = 0;
        for (std::uint32_t i = 1; i < count; ++i)
          for (std::int32_t v : {px(i), py(i)}) {
            lo = fx ? v : std::min(lo, v), hi = fx ? v : std::max(hi, v);
            fx = false;
          }
        b[0] = lo, b[2] = hi;
        first = false;
      }
      break;
    case 5: {
      // Each segment holds its value count, top, bottom, the x values and one closing word. They
      // are 16-bit whatever the wide flag says, so at moves on by (n + 4) * 2 bytes.
      std::uint64_t at = 0;
      bool fx = true;
      for (std::uint32_t s = 0; s < count; ++s) {
        const std::uint16_t n = Rd<std::uint16_t>(pts + at);
        const std::int32_t top = Rd<std::int16_t>(pts + at + 2), bottom = Rd<std::int16_t>(pts + at + 4);
        b[1] = first ? top : std::min(b[1], top);
        b[3] = first ? bottom : std::max(b[3], bottom);
        first = false;
        for (std::uint16_t k = 0; k < n; ++k) {
          const std::int32_t x = Rd<std::int16_t>(pts + at + 6 + 2 * k);
          b[0] = fx ? x : std::min(b[0], x);
          b[2] = fx ? x : std::max(b[2], x);
          fx = false;
        }
        at += (std::uint64_t{n} + 4) * 2;
      }
      break;
    }
    case 16404: case 16406: {
      std::uint64_t points = 0;
      for (std::uint32_t i = 0; i < count; ++i) points += Rd<std::uint32_t>(pts + 4 * i);
      // The points start behind the list of counts.
      const std::uint8_t* p = pts + 4 * std::uint64_t{count};
      for (std::uint64_t i = 0; i < points; ++i) {
        const std::int32_t x = wide ? Rd<std::int32_t>(p + P * i) : Rd<std::int16_t>(p + P * i);
        const std::int32_t y = wide ? Rd<std::int32_t>(p + P * i + 4) : Rd<std::int16_t>(p + P * i + 2);
        Grow(b, x, y, &first);
      }
      break;
    }
    default:
      break;
  }
  // Bounds hold when at least one point or segment has set them.
  o.bounded = !first;
}

int PrepareGraphic(RecordObject& o, SpoolPage&) {
  GraphicBounds(o);
  DrawState& ds = Draw(*o.job);
  const std::uint8_t* r = o.Bytes();
  const std::uint16_t code = Rd<std::uint16_t>(r + 2);
  // In a long path the box of codes 1 and 18 is the running union of the pieces so far. Bit 0x1
  // starts the union afresh, and bit 0x2 marks the record that carries the bounds and counts it.
  if (ds.path_depth > 0 && (code == 1 || code == 18) && (ds.state_bits & 0x2)) {
    o.flags |= kOfTakesBounds;
    if (r[1] & 0x2) {
      o.flags |= kOfBoundsRecord;
      ++ds.bounds_count;
    }
    if (r[1] & 0x1) std::copy(o.bounds, o.bounds + 4, ds.running);
    else {
      ds.running[0] = std::min(ds.running[0], o.bounds[0]), ds.running[1] = std::min(ds.running[1], o.bounds[1]);
      ds.running[2] = std::max(ds.running[2], o.bounds[2]), ds.running[3] = std::max(ds.running[3], o.bounds[3]);
    }
    std::copy(ds.running, ds.running + 4, o.bounds);
  }
  // Inside a path with bounds PreparePathEnd adds the pen's inflation to the path as a whole, so
  // adding it here too would count it twice.
  if ((r[1] & 0x4) && !ds.current_path && o.bounded) {
    Inflate(o.bounds, ds.inflation);
  }
  return 1;
}

// Moves every x and y value of the points by (dx, dy).
void MovePoints(std::uint8_t* r, std::uint32_t length, std::int32_t dx, std::int32_t dy) {
  const std::uint16_t code = Rd<std::uint16_t>(r + 2);
  const std::uint32_t count = Rd<std::uint32_t>(r + 4);
  const bool wide = r[1] & 0x80;
  const std::uint32_t P = wide ? 8 : 4;
  auto add = [&](std::uint8_t* p, std::int32_t v) {
    // Wide values are clamped at the int limits, narrow ones keep their low 16 bits.
    if (wide) Wr<std::int32_t>(p, Sat(std::int64_t{Rd<std::int32_t>(p)} + v));
    else Wr<std::int16_t>(p, static_cast<std::int16_t>(Rd<std::int16_t>(p) + v));
  };
  std::uint8_t* pts = r + 8;
  if (length <= 8) return;
  if (code == 5) {
    std::uint64_t at = 0;
    for (std::uint32_t s = 0; s < count; ++s) {
      const std::uint16_t n = Rd<std::uint16_t>(pts + at);
      // Top and bottom move by dy and the x values after them by dx, in the segment layout
      // GraphicBounds reads.
      for (int k : {2, 4}) Wr<std::int16_t>(pts + at + k, static_cast<std::int16_t>(Rd<std::int16_t>(pts + at + k) + dy));
      for (std::uint16_t k = 0; k < n; ++k)
        Wr<std::int16_t>(pts + at + 6 + 2 * k, static_cast<std::int16_t>(Rd<std::int16_t>(pts + at + 6 + 2 * k) + dx));
      at += (std::uint64_t{n} + 4) * 2;
    }
    return;
  }
  std::uint64_t points = count, start = 0;
  if (code == 16404 || code == 16406) {
    points = 0;
    for (std::uint32_t i = 0; i < count; ++i) points += Rd<std::uint32_t>(pts + 4 * i);
    start = 4 * std::uint64_t{count};
  }
  const std::uint32_t half = P / 2;
  for (std::uint64_t i = 0; i < points; ++i) {
    std::uint8_t* p = pts + start + P * i;
    // After the first point of code 4 both halves are x values, so both take dx.
    if (code == 4 && i > 0) {
      add(p, dx), add(p + half, dx);
    } else {
      add(p, dx), add(p + half, dy);
    }
  }
}

int PlayGraphic(RecordObject& o, SpoolPage& page, OutputDevice& d) {
  std::uint8_t* r = o.Bytes();
  DrawState& ds = Draw(*o.job);
  // ClipCore looks at this bit when a clip record without a rectangle is played.
  if (r[1] & 0x2) ds.state_bits |= 0x1;
  if (!Poster(*o.job) || o.length <= 8) return d.Graphic(*o.job, r, o.length > 8 ? r + 8 : nullptr);
  // The points are moved in a copy, because the same record is played again for the next tile and
  // shifts in place would add up.
  std::vector<std::uint8_t> moved(r, r + o.length);
  MovePoints(moved.data(), o.length, -page.tile_offset[0], -page.tile_offset[1]);
  return d.Graphic(*o.job, moved.data(), moved.data() + 8);
}
constexpr RecordOps kGraphicOps{DestroyRecordObject, PlayGraphic, PrepareGraphic, HasBounds, NoCleanup, nullptr, nullptr};

// ---- images (65, 66) ---------------------------------------------------------
void Resolve(RecordObject& o) {
  // A picture without its own copy points into the record, so its address is taken again from the
  // record's current bytes before each use.
  std::uint8_t* r = o.Bytes();
  if (o.picture.Present() && !(o.picture.flags & kPicOwnsCopy)) o.picture.data = r + o.picture_offset;
  if (o.mask.Present() && !(o.mask.flags & kPicOwnsCopy)) o.mask.data = r + o.mask_offset;
}

// A picture named by file: a plain name in the folder of the page's first file.
void LoadNamedPicture(Picture& pic, SpoolPage& page, const char* name) {
  // Each early return leaves the picture cleared, which LoadImage then sees as not present and
  // refuses.
  pic.Clear();
  if (page.path.empty()) return;
  const std::string n(name);
  // A name that carries a path is turned down, so a record can name files in the page's own folder
  // but not elsewhere.
  if (!IsPlainFileName(std::string_view(n))) return;
  const std::u16string folder = FolderOf(page.path);
  if (folder.empty()) return;
  LoadPictureFromFile(pic, PathFromU16(folder) / n, false);
}

// A picture the record names but that cannot be had (an unsafe name, a
// missing file, an unfit header) fails its page rather than printing as a
// filled box: the file error bit and a trace line naming it.
void RefusePicture(RecordObject& o, SpoolPage& page, bool named, const char* name) {
  // PlayImage returns 0 for an object marked here, before anything goes to the device.
  o.picture_refused = true;
  o.job->error_bits |= kErrFileOpen;
  std::string what;
  if (named) {
    // The name comes from the spooled data. It is cut to 259 characters and its control characters
    // are replaced, so it stays on one trace line.
    what = std::string(name).substr(0, 259);
    for (char& ch : what)
      if (static_cast<unsigned char>(ch) < 0x20) ch = '?';
  } else {
    what = "in the record at " + std::to_string(o.offset) + " of " +
           (page.path.empty() ? std::string("the memory page") : ToUtf8(page.path));
  }
  const std::string message = "#ClientPD# Picture refused: " + what;
  TraceFormatA(800, "%s %s(%d): %s %s %s\n", "[ZEL]", "jcentry", __LINE__, "", "", message.c_str());
}

int LoadImage(RecordObject& o, SpoolPage& page) {
  if (Draw(*o.job).path_depth != 0) return 1;  // inside a path the bytes are only skipped
  std::uint8_t* r = o.Bytes();
  const std::uint32_t mode = kLoadExpandPalette | (Preview(*o.job) ? kLoadPrivateCopy : 0);
  auto load = [&](Picture& pic, std::uint32_t at, std::uint64_t length) {
    // A length of 1 is the mark for a file name in place of picture bytes. MakeRecordObject has
    // already checked that the name ends within the stream.
    const bool named = length == 1;
    const char* name = reinterpret_cast<const char*>(r + at);
    if (named) LoadNamedPicture(pic, page, name);
    else LoadPictureFromRecord(pic, r + at, length, mode);
    // A length of 0 means there is simply no picture and is not refused.
    if (!pic.Present() && length != 0) RefusePicture(o, page, named, name);
  };
  if (o.picture_offset) load(o.picture, o.picture_offset, o.picture_length);
  if (o.mask_offset) load(o.mask, o.mask_offset, o.mask_length);
  return 1;
}

int PrepareImage(RecordObject& o, SpoolPage&) {
  Resolve(o);
  std::uint8_t* r = o.Bytes();
  const bool wide = o.kind == 66;
  ReadRect(r + 4, wide, o.dest);
  std::copy(o.dest, o.dest + 4, o.bounds);
  o.bounded = true;
  const std::uint8_t rop = r[2], mask_rop = r[3];
  // Colours are converted when either raster operation is 0xCC, the plain source copy; other
  // operations combine the bits and keep them as spooled.
  if (const Translator* t = ConvertWith(o, kImageTransform); t && o.picture.Present() && (rop == 0xCC || mask_rop == 0xCC)) {
    // The record is marked only when the picture lies in its own bytes, since those have now
    // changed for good. A private copy leaves the record as it was.
    if (ConvertPicture(o.picture.data, o.picture.size, *t) == 1 && !(o.picture.flags & kPicOwnsCopy)) r[1] |= 0x80;
  }
  if (!Draw(*o.job).walking) {
    o.flags |= ColourClass(o.picture, rop) | (RopInfo(rop) & 0x1F0000);
    if (mask_rop != rop) o.flags |= RopInfo(mask_rop) & 0x1F0000;
  }
  return 1;
}

// Reduces an image's destination and source to what the band shows; false
// when the uncut rectangles are to be used. S is the source the destination
// shows (the spooled one, or a corrected copy's whole area, cut down to one
// pixel).
bool CutToBand(RecordObject& o, const SpoolPage& page, std::int32_t dest[4], std::int32_t source[4],
               const std::int32_t* S, std::int64_t minimum = 1000) {
  // Works on banded, non-poster jobs and writes dest and source only when it returns true, so the
  // caller can go on with the uncut rectangles otherwise.
  const JobConContext& job = *o.job;
  if (!(job.job_flags & kJfBanded) || Poster(job)) return false;
  const std::int32_t* D = o.dest;
  if (D[0] >= D[2] || D[1] >= D[3] || S[0] >= S[2] || S[1] >= S[3]) return false;
  const std::int64_t dw = std::int64_t{D[2]} - D[0], dh = std::int64_t{D[3]} - D[1];
  const std::int64_t sw = std::int64_t{S[2]} - S[0], sh = std::int64_t{S[3]} - S[1];
  // Source pixels per destination pixel times 50000, rounded. A source of 1500 shown over 3000
  // gives 25000. A ratio that rounds to 0 is not cut, as dst_len divides by it.
  const std::int64_t fx = (sw * 50000 + dw / 2) / dw, fy = (sh * 50000 + dh / 2) / dh;
  if (fx == 0 || fy == 0) return false;
  if ((job.Get<std::uint32_t>(jr::kFeatureFlags) & 0x20000) && (job.Get<std::uint16_t>(jr::kLayoutFlags) & 0x400))
    return false;
  // The size across the bands decides whether cutting pays: the width for a page lying across,
  // otherwise the height.
  const bool across = page.rotation == 3 || page.rotation == 4;
  if ((across ? dw : dh) < 512) return false;
  const std::int64_t kMinimum = minimum;
  if (dh <= kMinimum || dw <= kMinimum) return false;
  // The band is in sheet coordinates and the destination in page coordinates, so the page's origin
  // comes off first.
  const std::int64_t band[4] = {std::int64_t{page.band[0]} - page.origin[0], std::int64_t{page.band[1]} - page.origin[1],
                                std::int64_t{page.band[2]} - page.origin[0], std::int64_t{page.band[3]} - page.origin[1]};
  const std::int64_t c[4] = {std::max<std::int64_t>(D[0], band[0]), std::max<std::int64_t>(D[1], band[1]),
                             std::min<std::int64_t>(D[2], band[2]), std::min<std::int64_t>(D[3], band[3])};
  if (c[0] >= c[2] || c[1] >= c[3]) return false;
  auto src_len = [](std::int64_t len, std::int64_t f) { return (len * f + 25000) / 50000; };
  auto dst_len = [](std::int64_t len, std::int64_t f) { return (len * 50000 + f / 2) / f; };
  // With a ratio of 25000, a part starting 600 pixels into the destination starts 300 pixels into
  // the source.
  std::int64_t left = src_len(c[0] - D[0], fx), top = src_len(c[1] - D[1], fy);
  // In rotations 1 and 3 a part starts where the last band's part ended, not at the rounded
  // position, so no source row or column is lost or repeated. This relies on the bands coming in
  // order.
  if (page.rotation == 1) top = o.cut_source;
  if (page.rotation == 3) left = o.cut_source;
  const std::int64_t w = src_len(c[2] - c[0], fx), h = src_len(c[3] - c[1], fy);
  // The source part must map back to the cut within one pixel. At a ratio of 500, a cut of 250
  // gives 3 source pixels, which map back to 300; such an image is drawn uncut.
  if (std::llabs(dst_len(w, fx) - (c[2] - c[0])) > 1 || std::llabs(dst_len(h, fy) - (c[3] - c[1])) > 1) return false;
  if (w < kMinimum || h < kMinimum || left + w > sw || top + h > sh) return false;
  for (int i = 0; i < 4; ++i) dest[i] = static_cast<std::int32_t>(c[i]);
  source[0] = static_cast<std::int32_t>(S[0] + left), source[1] = static_cast<std::int32_t>(S[1] + top);
  source[2] = static_cast<std::int32_t>(S[0] + left + w), source[3] = static_cast<std::int32_t>(S[1] + top + h);
  // Moved on only after a successful cut, for the next band to start from.
  if (page.rotation == 1) o.cut_source = static_cast<std::int32_t>(top + h);
  if (page.rotation == 3) o.cut_source = static_cast<std::int32_t>(left + w);
  return true;
}

// Reduces an image to the poster tile: interior edges of the tile cut the
// destination at the sheet (with the source cut to match). 0 when the picture
// is cut to nothing, 1 when cut (dest and source set), 2 to use it uncut.
int CutToTile(const RecordObject& o, const SpoolPage& page, std::int32_t dest[4], std::int32_t source[4]) {
  const JobConContext& job = *o.job;
  // Reads the picture's head, so the caller must have checked that the picture is present.
  const std::uint16_t comp = Rd<std::uint16_t>(o.picture.data + 2);
  const std::uint32_t feat = job.Get<std::uint32_t>(jr::kFeatureFlags);
  if (comp == 5 || comp == 10 || comp == 11) return 2;
  if ((feat & 0x20000) && (job.Get<std::uint16_t>(jr::kLayoutFlags) & 0x400)) return 2;
  if (feat & (0x400000 | 0x2000000)) return 2;
  const std::int32_t* D = o.dest;
  const std::int32_t* S = o.source;
  if (D[0] >= D[2] || D[1] >= D[3] || S[0] >= S[2] || S[1] >= S[3]) return 2;
  const std::int64_t W = job.Get<std::uint32_t>(jr::kSheetWidth), H = job.Get<std::uint32_t>(jr::kSheetHeight);
  std::int64_t ew = 0, eh = 0;
  if ((job.Get<std::uint32_t>(jr::kJobSwitches) & 0x10) || (feat & 0x1000)) {
    // Where the page is larger than the sheet, the interior right and bottom edges move out by the
    // difference.
    ew = std::max<std::int64_t>(0, std::int64_t{job.Get<std::uint32_t>(jr::kPageWidth)} - W);
    eh = std::max<std::int64_t>(0, std::int64_t{job.Get<std::uint32_t>(jr::kPageHeight)} - H);
  }
  const unsigned count = job.poster_tiles ? job.poster_tiles : 1;
  unsigned cols = 1, rows = 1, col = 0, row = 0;
  // The same grid as in PosterTileOffset: two tiles follow the sheet's shape, other counts form a
  // square. The loop finds the largest t whose square fits, 3 for 9 tiles.
  if (count == 2) {
    (W > H ? rows : cols) = 2;
    (W > H ? row : col) = page.tile & 1;
  } else {
    unsigned t = 1;
    while ((t + 1) * (t + 1) <= count) ++t;
    cols = rows = t;
    col = page.tile % t, row = page.tile / t;
  }
  // The tile's corner in page coordinates. Subtracting it puts the destination into the tile's own
  // coordinates, where the sheet starts at 0.
  const std::int64_t mx = std::int64_t{page.tile_offset[0]} - page.origin[0];
  const std::int64_t my = std::int64_t{page.tile_offset[1]} - page.origin[1];
  std::int64_t c[4] = {D[0] - mx, D[1] - my, D[2] - mx, D[3] - my};
  const std::int64_t u[4] = {c[0], c[1], c[2], c[3]};
  // Edges shared with a neighbouring tile cut the picture; the poster's outer edges leave it
  // alone.
  if (col > 0) c[0] = std::max<std::int64_t>(c[0], 0);
  if (row > 0) c[1] = std::max<std::int64_t>(c[1], 0);
  if (col + 1 < cols) c[2] = std::min(c[2], W + ew);
  if (row + 1 < rows) c[3] = std::min(c[3], H + eh);
  if (c[0] >= c[2] || c[1] >= c[3]) return 0;
  // Nothing was cut off, so the caller keeps its exact rectangles and no rounding comes in.
  if (c[0] == u[0] && c[1] == u[1] && c[2] == u[2] && c[3] == u[3]) return 2;
  const std::int64_t dw = u[2] - u[0], dh = u[3] - u[1];
  const std::int64_t sw = std::int64_t{S[2]} - S[0], sh = std::int64_t{S[3]} - S[1];
  const std::int64_t fx = (sw * 50000 + dw / 2) / dw, fy = (sh * 50000 + dh / 2) / dh;
  auto src_len = [](std::int64_t len, std::int64_t f) { return (len * f + 25000) / 50000; };
  // Left and top count from the start of the source, right and bottom from its end, so a side that
  // was not cut keeps its exact source edge. With a ratio of 25000, 400 pixels off the left skip
  // 200 source pixels.
  const std::int64_t sl = S[0] + src_len(c[0] - u[0], fx), st = S[1] + src_len(c[1] - u[1], fy);
  const std::int64_t sr = S[2] - src_len(u[2] - c[2], fx), sb = S[3] - src_len(u[3] - c[3], fy);
  if (sl >= sr || st >= sb) return 0;
  // Back to page coordinates, because PlayImage subtracts the tile offset itself.
  for (int i = 0; i < 4; ++i) dest[i] = Sat(c[i] + (i % 2 ? my : mx));
  source[0] = Sat(sl), source[1] = Sat(st), source[2] = Sat(sr), source[3] = Sat(sb);
  return 1;
}

int PlayImage(RecordObject& o, SpoolPage& page, OutputDevice& d) {
  // A refused picture fails the play instead of reaching the device without its bits.
  if (o.picture_refused) return 0;
  Resolve(o);
  std::uint8_t* r = o.Bytes();
  OutputDevice::Image img;
  img.picture = o.picture.data;
  img.picture_size = o.picture.size;
  img.mask = o.mask.data;
  img.mask_size = o.mask.size;
  std::copy(o.source, o.source + 4, img.source);
  const bool wide = o.kind == 66;
  // A piece of a corrected photo is drawn from its corrected copy, each band
  // only the part it shows.
  std::shared_ptr<const std::vector<std::uint8_t>> corrected;
  // Pieces with a mask are left out. The shared pointer keeps the corrected bytes alive until the
  // device call returns, even when the page drops its copy.
  if (page.correction && o.picture.Present() && !o.mask.Present() &&
      (corrected = CorrectedPicture(*o.job, page, o, img.source))) {
    img.picture = corrected->data();
    img.picture_size = corrected->size();
    std::int32_t whole[4], cut[4];
    // CutToBand reads the whole area while it writes img.source, so it needs a copy; with one
    // array for both, the left edge would be changed before the right edge is computed from it.
    std::copy(img.source, img.source + 4, whole);
    // A minimum of 1 lets even small parts be cut, where spooled pictures need more than 1000
    // pixels.
    if (CutToBand(o, page, cut, img.source, whole, 1)) {
      // The head is the 4 leading bytes and the destination: 20 bytes wide, 12 narrow. It is
      // copied so that the next band finds the full destination in the record.
      std::vector<std::uint8_t> head(r, r + (wide ? 20 : 12));
      WriteRect(head.data() + 4, wide, cut);
      const int drawn = wide ? d.Image32(*o.job, head.data(), img) : d.Image16(*o.job, head.data(), img);
      // Reported after drawing, because the copy may be freed once the parts drawn add up to the
      // piece.
      CorrectedPartDrawn(page, o, cut);
      return drawn;
    }
    if (!Poster(*o.job)) return wide ? d.Image32(*o.job, r, img) : d.Image16(*o.job, r, img);
    const std::uint32_t head = wide ? 20 : 12;
    std::vector<std::uint8_t> moved(r, r + head);
    std::int32_t rect[4];
    ReadRect(moved.data() + 4, wide, rect);
    for (int i = 0; i < 4; ++i) rect[i] = Sat(std::int64_t{rect[i]} - page.tile_offset[i % 2]);
    WriteRect(moved.data() + 4, wide, rect);
    return wide ? d.Image32(*o.job, moved.data(), img) : d.Image16(*o.job, moved.data(), img);
  }
  std::int32_t cut_dest[4];
  // When this fails img.source still holds the spooled source, so the uncut paths below can use
  // it.
  if (o.picture.Present() && !o.mask.Present() && CutToBand(o, page, cut_dest, img.source, o.source)) {
    const std::uint32_t head = wide ? 20 : 12;
    std::vector<std::uint8_t> cut(r, r + head);
    WriteRect(cut.data() + 4, wide, cut_dest);
    return wide ? d.Image32(*o.job, cut.data(), img) : d.Image16(*o.job, cut.data(), img);
  }
  if (!Poster(*o.job)) return wide ? d.Image32(*o.job, r, img) : d.Image16(*o.job, r, img);
  const std::uint32_t head = wide ? 20 : 12;
  std::vector<std::uint8_t> moved(r, r + head);
  std::int32_t rect[4];
  ReadRect(moved.data() + 4, wide, rect);
  if (o.picture.Present() && !o.mask.Present()) {
    // For result 2 the rectangle read above and the full source stay in use; for 1 both have been
    // replaced.
    const int cut = CutToTile(o, page, rect, img.source);
    if (cut == 0) return 1;  // nothing of it on this tile
  }
  // Comes after the tile cut, which works in page coordinates. Even indexes take the x offset, odd
  // ones the y offset.
  for (int i = 0; i < 4; ++i) rect[i] = Sat(std::int64_t{rect[i]} - page.tile_offset[i % 2]);
  WriteRect(moved.data() + 4, wide, rect);
  return wide ? d.Image32(*o.job, moved.data(), img) : d.Image16(*o.job, moved.data(), img);
}
constexpr RecordOps kImageOps{DestroyRecordObject, PlayImage, PrepareImage, HasBounds, NoCleanup, LoadImage, nullptr};

// ---- clips (81, 82) ----------------------------------------------------------
int ClipCore(JobConContext& job, std::uint32_t& flags, SpoolPage& page, OutputDevice& d, const std::uint8_t* r,
             std::uint32_t length, bool intersect) {
  DrawState& ds = Draw(job);
  // Without bit 0x1 the record has no rectangle. It goes to the device as it is once a graphic
  // with bit 0x2 has been played; before that, a made narrow clip of (-1, -1, 0, 0) goes in its
  // place.
  if (!(r[1] & 0x1)) {
    if (ds.state_bits & 0x1) return d.Clip(job, r);
    std::uint8_t made[12] = {81, 1, 0, 0};
    const std::int32_t none[4] = {-1, -1, 0, 0};
    WriteRect(made + 4, false, none);
    return d.Clip(job, made);
  }
  const bool wide = r[1] & 0x80;
  std::int32_t rc[4];
  ReadRect(r + 4, wide, rc);
  // Nothing is left to draw when the clip misses the page's own, so the device is not called and
  // the run of records under this clip is closed.
  if (intersect) {
    Intersect(rc, page.clip);
    if (Empty(rc)) {
      flags |= kOfClosesRun;
      return 1;
    }
  }
  if (Poster(job)) {
    for (int i = 0; i < 4; ++i) rc[i] = Sat(std::int64_t{rc[i]} - page.tile_offset[i % 2]);
    // With this job option the right edge also stops at the sheet's width, seen from the page's
    // origin.
    if (job.job_options & 0x40)
      rc[2] = Sat(std::min<std::int64_t>(rc[2], std::int64_t{job.Get<std::uint32_t>(jr::kSheetWidth)} - page.origin[0]));
  }
  if (job.job_flags & kJfBanded) {
    // The band is in sheet coordinates, so the clip is moved by the page's origin for the
    // comparison alone. A clip outside the band closes its run, except in the last band pass.
    const std::int32_t moved[4] = {Sat(std::int64_t{rc[0]} + page.origin[0]), Sat(std::int64_t{rc[1]} + page.origin[1]),
                                   Sat(std::int64_t{rc[2]} + page.origin[0]), Sat(std::int64_t{rc[3]} + page.origin[1])};
    if (!Meet(moved, page.band) && !(job.job_flags & kJfLastBandPass)) {
      flags |= kOfClosesRun;
      page.page_flags |= kPfOutsideBand;
      return 1;
    }
  }
  // The same object is played for each band, so a mark left by an earlier band has to go once the
  // clip applies again.
  flags &= ~kOfClosesRun;
  std::uint8_t out[20] = {};
  // The copy starts from zeros and takes no more than the record holds; the spooled clip stays
  // unchanged for other bands and tiles.
  std::memcpy(out, r, std::min<std::uint32_t>(length, wide ? 20 : 12));
  WriteRect(out + 4, wide, rc);
  return d.Clip(job, out);
}

int ClipPlay(RecordObject& o, SpoolPage& page, OutputDevice& d, bool intersect) {
  return ClipCore(*o.job, o.flags, page, d, o.Bytes(), o.length, intersect);
}
int PlayClip(RecordObject& o, SpoolPage& page, OutputDevice& d) { return o.ops->clip_play(o, page, d, true); }
int PrepareClip(RecordObject& o, SpoolPage& page) {
  // The bounds are the page's visible area and not the record's own rectangle.
  std::copy(page.page_rect, page.page_rect + 4, o.bounds);
  Intersect(o.bounds, page.clip);
  o.bounded = true;
  return 1;
}
constexpr RecordOps kClipOps{DestroyRecordObject, PlayClip, PrepareClip, HasBounds, NoCleanup, nullptr, ClipPlay};

int PlayClipReset(RecordObject& o, SpoolPage& page, OutputDevice& d) {
  // A reset is played as an ordinary clip record to the page's clip. Flags 0x81 mean a rectangle
  // is present and wide, which makes 20 bytes.
  std::uint8_t made[20] = {81, 0x81, 0, 0};
  std::int32_t rc[4];
  std::copy(page.clip, page.clip + 4, rc);
  if (Poster(*o.job))
    for (int i = 0; i < 4; ++i) rc[i] = Sat(std::int64_t{rc[i]} - page.tile_offset[i % 2]);
  WriteRect(made + 4, true, rc);
  return d.Clip(*o.job, made);
}
constexpr RecordOps kClipResetOps{DestroyRecordObject, PlayClipReset, PrepareNothing, NoBounds, NoCleanup, nullptr, nullptr};

// ---- pen, brush, text colour, raster operations ----------------------------
int PreparePen(RecordObject& o, SpoolPage&) {
  std::uint8_t* r = o.Bytes();
  // How far a stroke can reach past its points, used by PrepareGraphic and PreparePathEnd. Width
  // 10 with miter 4 gives 20, with a miter below 2 just half the width, 5. Both are 16-bit, so the
  // product halved still fits an int.
  const std::int64_t miter = Rd<std::uint16_t>(r + 4), width = Rd<std::uint16_t>(r + 6);
  Draw(*o.job).inflation = static_cast<std::int32_t>(miter < 2 ? width / 2 : width * miter / 2);
  if (const Translator* t = ConvertWith(o, kGraphicTransform)) {
    ConvertRecordColour(r + 8, *t);
    ConvertRecordColour(r + 12, *t);
    // Marks both colours as converted, so preparing the pen again leaves them alone.
    r[1] |= 0x80;
  }
  return 1;
}
int PlayPen(RecordObject& o, SpoolPage&, OutputDevice& d) { return d.Pen(*o.job, o.Bytes()); }
constexpr RecordOps kPenOps{DestroyRecordObject, PlayPen, PreparePen, NoBounds, NoCleanup, nullptr, nullptr};

// How often each pattern pixel is repeated: 2 at 300, 4 at 600, 8 at 1200, and 3 at 540, which the
// division would round down to 2.
unsigned PatternScale(std::uint32_t dpi) {
  if (dpi == 540) return 3;
  if (dpi >= 300) return 2 * (dpi / 300);
  return 2;
}

// Repeats every pixel factor times in both directions (1, 4, 8, 24 bits).
bool ScalePattern(const Picture& in, unsigned f, std::vector<std::uint8_t>* out) {
  const std::uint8_t* d = in.data;
  const std::uint16_t kind = Rd<std::uint16_t>(d);
  // Pictures with a nonzero second word, or of a kind without a known pixel size below, are left
  // unscaled.
  if (Rd<std::uint16_t>(d + 2) != 0) return false;
  const unsigned bits = kind == 0 ? 1 : kind == 1 ? 4 : (kind == 2 || kind == 3) ? 8 : (kind == 5 || kind == 6) ? 24 : 0;
  if (!bits) return false;
  const std::uint64_t w = static_cast<std::uint32_t>(Rd<std::int32_t>(d + 4));
  const std::int32_t h = Rd<std::int32_t>(d + 8);
  // A negative height marks the other row order. The size is taken in 64 bits, and the sign is put
  // back when the new head is written.
  const std::uint64_t rows = h < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(h)) : static_cast<std::uint64_t>(h);
  const std::uint64_t bpr = Rd<std::uint32_t>(d + 12), table = Rd<std::uint32_t>(d + 16);
  // Rows are padded to 4 bytes: 8 pixels of 24 bits at factor 4 make 32 pixels, or 96 bytes.
  const std::uint64_t nw = w * f, nrows = rows * f, nbpr = (nw * bits + 31) / 32 * 4;
  // Every pixel is put one by one: a pattern is kept to 4M pixels (2048 x
  // 2048, far above a brush's 8 x 8 at 1200 dpi); a larger one stays as it is.
  // Each side is checked first, so that the products cannot wrap.
  constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 22;
  if (nw > kMaxPixels || nrows > kMaxPixels || nw * nrows > kMaxPixels || nbpr * nrows > 0x4000000) return false;
  // Starts as zeros, which put needs: for pixels smaller than a byte it only adds bits.
  out->assign(kPictureHead + table + nbpr * nrows, 0);
  std::memcpy(out->data(), d, kPictureHead + table);
  const std::uint8_t* src = d + kPictureHead + table;
  std::uint8_t* dst = out->data() + kPictureHead + table;
  auto get = [&](const std::uint8_t* row, std::uint64_t x) -> std::uint32_t {
    if (bits == 24) return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    if (bits == 8) return row[x];
    // The leftmost pixel sits in the highest bits of a byte. With 4 bits, pixel 1 has bit offset
    // 4, so the shift is 0 and it is the low half.
    const std::uint64_t bit = x * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
  };
  auto put = [&](std::uint8_t* row, std::uint64_t x, std::uint32_t v) {
    if (bits == 24) {
      row[3 * x] = static_cast<std::uint8_t>(v), row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8),
      row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
    } else if (bits == 8) {
      row[x] = static_cast<std::uint8_t>(v);
    } else {
      const std::uint64_t bit = x * bits;
      row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | v << (8 - bits - bit % 8));
    }
  };
  for (std::uint64_t y = 0; y < nrows; ++y)
    for (std::uint64_t x = 0; x < nw; ++x) put(dst + y * nbpr, x, get(src + (y / f) * bpr, x / f));
  std::uint8_t* o = out->data();
  // Width, height, row length and picture size are replaced; the rest of the head and the colour
  // table stay as copied.
  Wr<std::int32_t>(o + 4, static_cast<std::int32_t>(nw));
  Wr<std::int32_t>(o + 8, h < 0 ? -static_cast<std::int32_t>(nrows) : static_cast<std::int32_t>(nrows));
  Wr<std::uint32_t>(o + 12, static_cast<std::uint32_t>(nbpr));
  Wr<std::uint32_t>(o + 20, static_cast<std::uint32_t>(nbpr * nrows));
  return true;
}

// Scales a pattern brush's picture into a private record, at most once per object.
void ScaleBrushPattern(RecordObject& o, const Translator* t) {
  std::uint8_t* r = o.Bytes();
  if (o.pattern_scaled || r[2] != 3 || o.length <= 16) return;
  // Set before the attempt, so a pattern that cannot be loaded or scaled is not tried again for
  // each band.
  o.pattern_scaled = true;
  Picture pattern;
  LoadPictureFromRecord(pattern, r + 16, o.length - 16, 0);
  if (!pattern.Present()) return;
  std::vector<std::uint8_t> scaled;
  if (!ScalePattern(pattern, PatternScale(o.job->Get<std::uint16_t>(jr::kResolutionX)), &scaled)) return;
  std::vector<std::uint8_t> rec(r, r + 16);
  // The length word must match the scaled picture that now follows the 16-byte head.
  Wr<std::uint32_t>(rec.data() + 12, static_cast<std::uint32_t>(scaled.size()));
  rec.insert(rec.end(), scaled.begin(), scaled.end());
  if (t && ConvertPicture(rec.data() + 16, scaled.size(), *t) == 1) rec[1] |= 0x80;
  // From here on Bytes() returns this private record, and the spooled one stays unscaled.
  o.copy = std::move(rec);
}

int PrepareBrush(RecordObject& o, SpoolPage&) {
  std::uint8_t* r = o.Bytes();
  const std::uint8_t style = r[2];
  // Bit 0x1 selects the text transform for the brush, otherwise the graphic one counts. The
  // translator is fetched before bit 0x80 is set, because ConvertWith gives none afterwards.
  const Translator* t = ConvertWith(o, (r[1] & 0x1) ? kTextTransform : kGraphicTransform);
  // Styles 0 and 2 have their colours in the record, one or two of them. A pattern brush is
  // converted with its scaled picture instead.
  if (t && (style == 0 || style == 2)) {
    ConvertRecordColour(r + 4, *t);
    if (style == 2) ConvertRecordColour(r + 8, *t);
    r[1] |= 0x80;
  }
  ScaleBrushPattern(o, t);
  return 1;
}
int PlayBrush(RecordObject& o, SpoolPage&, OutputDevice& d) {
  // A page played without object list has not prepared its brushes.
  if (!o.pattern_scaled)
    ScaleBrushPattern(o, ConvertWith(o, (o.Bytes()[1] & 0x1) ? kTextTransform : kGraphicTransform));
  return d.Brush(*o.job, o.Bytes());
}
constexpr RecordOps kBrushOps{DestroyRecordObject, PlayBrush, PrepareBrush, NoBounds, NoCleanup, nullptr, nullptr};

int PlayTextColour(RecordObject& o, SpoolPage&, OutputDevice& d) {
  // Byte 1 is the first colour byte here and not a flag byte, so ConvertWith and its 0x80 mark
  // cannot serve. The result is kept in the object, and the translator is dropped so that later
  // bands reuse the colour. A failed conversion keeps the spooled colour.
  if (o.translator) {
    const std::uint8_t* r = o.Bytes();
    std::uint8_t rgb[3] = {r[1], r[2], r[3]};
    if (ConvertRecordColour(rgb, *o.translator) == 1) std::copy(rgb, rgb + 3, o.text_colour);
    else std::copy(r + 1, r + 4, o.text_colour);
    o.translator = nullptr;  // once
    o.flags |= 0x10000000;
  }
  if (o.flags & 0x10000000) {
    std::uint8_t made[4] = {99, o.text_colour[0], o.text_colour[1], o.text_colour[2]};
    return d.TextColour(*o.job, made);
  }
  return d.TextColour(*o.job, o.Bytes());
}
constexpr RecordOps kTextColourOps{DestroyRecordObject, PlayTextColour, PrepareNothing, NoBounds, NoCleanup, nullptr, nullptr};

int PlayRasterOps(RecordObject& o, SpoolPage&, OutputDevice& d) { return d.RasterOps(*o.job, o.Bytes()); }
constexpr RecordOps kRasterOps{DestroyRecordObject, PlayRasterOps, PrepareNothing, NoBounds, NoCleanup, nullptr, nullptr};

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
std::uint64_t Round4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

}  // namespace

std::uint8_t* RecordObject::Bytes() {
  // A private copy takes precedence over the stream. The result is null when the object has
  // neither.
  if (!copy.empty()) return copy.data();
  return data ? data->Record(offset) : nullptr;
}

// Accepts null. The kind's cleanup runs first, while the object is still whole; ObjectList uses
// this function to free its entries.
void DestroyRecordObject(RecordObject* object) {
  if (object && object->ops && object->ops->cleanup) object->ops->cleanup(*object);
  delete object;
}

std::uint64_t RecordBytesOf(SpoolPage& page) { return page.page_data ? page.stream_length : 0; }

int PlayClipBytes(JobConContext& job, SpoolPage& page, OutputDevice& device, const std::uint8_t* record,
                  std::uint32_t length, bool intersect) {
  // For a clip played from bytes without an object: the run flags have nowhere to stay and are
  // dropped, but the page's outside-band flag is still set.
  std::uint32_t flags = 0;
  return ClipCore(job, flags, page, device, record, length, intersect);
}

DrawState& Draw(JobConContext& job) {
  // Made at first use, so the object cache size must be in the job record before the first record
  // is made or played.
  if (!job.draw) job.draw = std::make_shared<DrawState>(job.Get<std::uint32_t>(jr::kObjectCacheSize));
  return *job.draw;
}

const Translator* JobTranslator(JobConContext& job, TransformClass c) {
  DrawState& ds = Draw(job);
  // The translators are built once per draw state; a transform given to the job later is not
  // picked up. The platform entries own them, and the table returned from holds plain pointers.
  if (!ds.translators_set) {
    for (int i = 0; i < 3; ++i)
      if (job.transforms[static_cast<std::size_t>(i)]) {
        ds.platform[static_cast<std::size_t>(i)] =
            std::make_unique<PlatformTranslator>(*job.transforms[static_cast<std::size_t>(i)]);
        ds.translators[static_cast<std::size_t>(i)] = ds.platform[static_cast<std::size_t>(i)].get();
      }
    ds.translators_set = true;
  }
  return ds.translators[static_cast<std::size_t>(c)];
}

ObjectList::ObjectList(std::uint32_t block_size)
    : list(block_size, [](void* e) { DestroyRecordObject(static_cast<RecordObject*>(e)); }) {}

// Makes the object for one record, or returns null. Records must be made in stream order, since
// the path depth and the registered glyphs carry over from one to the next. The caller owns the
// result.
RecordObject* MakeRecordObject(JobConContext& job, SpoolPage& page, std::uint64_t offset) {
  if (!OpenPageData(job, page)) return nullptr;
  std::uint64_t avail = 0;
  std::uint8_t* r = page.page_data->Record(offset, &avail);
  if (!r || avail < 1) return nullptr;
  const std::uint8_t kind = r[0];
  // A record that does not fit its stream sets the job's error bit and frees the half-built
  // object.
  auto misfit = [&](RecordObject* o) -> RecordObject* {
    job.error_bits |= kErrRecord;
    delete o;
    return nullptr;
  };
  auto* o = new (std::nothrow) RecordObject;
  if (!o) return nullptr;
  o->job = &job;
  o->data = page.page_data.get();
  o->offset = offset;
  o->kind = kind;
  DrawState& ds = Draw(job);
  // On a blank scan fills, glyphs, graphics and images are measured by their fixed head alone, and
  // their contents are neither checked nor loaded.
  const bool blank = BlankScan(job);
  std::uint64_t length = 4;
  // Each length is checked before the bytes it covers are read, because the sizes come from the
  // spooled data. Lengths are 64-bit, so adding a 32-bit size cannot wrap.
  auto need = [&](std::uint64_t n) { return n <= avail; };
  if (avail < 4) return misfit(o);
  const std::uint8_t fl = r[1];
  switch (kind) {
    case 17: case 18:
      // The word at 1228 is part of the length, so 1230 bytes must be there first. Words of 100
      // and 30 give 1358, rounded up to 1360.
      if (!need(1230)) return misfit(o);
      o->ops = &kSettingsOps;
      length = Round4(std::uint64_t{Rd<std::uint16_t>(r + 1228)} + Rd<std::uint16_t>(r + 2) + 1228);
      o->flags = kOfNeverPlay;
      break;
    case 19: case 20: case 21: case 22:
      o->ops = &kMarkerOps;
      o->flags = kOfNeverPlay;
      break;
    case 33: case 34: {
      o->ops = &kFillOps;
      const bool wide = kind == 34;
      length = wide ? 28 : 16;
      if (!need(length)) return misfit(o);
      if (!blank) {
        // The blocks follow each other in the order of the flag bits, so each offset is the length
        // reached so far. The first is a 4-byte size with that many bytes after it.
        if (fl & 0x1) {
          if (!need(length + 4)) return misfit(o);
          o->block[0] = static_cast<std::uint32_t>(length);
          length += 4 + std::uint64_t{Rd<std::uint32_t>(r + length)};
        }
        if (fl & 0x2) {
          if (!need(length)) return misfit(o);
          o->block[1] = static_cast<std::uint32_t>(length);
          length += wide ? 20 : 12;
        }
        if (fl & 0x4) {
          if (!need(length + 4)) return misfit(o);
          o->block[2] = static_cast<std::uint32_t>(length);
          // A positive n is a byte count, padded to 4: 10 gives 32 bytes wide and 24 narrow. Zero
          // or less counts entries instead: -2 gives 36 wide and 24 narrow.
          const std::int64_t n = Rd<std::int32_t>(r + length);
          length += wide ? (n > 0 ? (static_cast<std::uint64_t>(n) + 23) & ~std::uint64_t{3}
                                  : static_cast<std::uint64_t>(12 - 12 * n))
                         : (n > 0 ? (static_cast<std::uint64_t>(n) + 15) & ~std::uint64_t{3}
                                  : static_cast<std::uint64_t>(8 - 8 * n));
        }
        if (fl & 0x7) o->flags |= kOfBlocks;
      }
      if (!ds.walking) o->flags |= 0x8000 | 0x40000;
      break;
    }
    case 35: case 36: {
      o->ops = &kGlyphOps;
      const std::uint32_t head = kind == 35 ? 8 : 16;
      length = head;
      if (!need(head)) return misfit(o);
      o->flags = kOfLastPassOutside;
      if (!ds.walking) o->flags |= 0x8000 | 0x40000;
      if (!blank) {
        const std::int64_t ref = kind == 35 ? Rd<std::int16_t>(r + 2) : Rd<std::int32_t>(r + 4);
        if (ref >= 1) length += static_cast<std::uint64_t>(ref);
        // Must come before LoadGlyph, which copies ref bytes without a check of its own.
        if (!need(length)) return misfit(o);
        o->length = static_cast<std::uint32_t>(length);
        if (!LoadGlyph(*o, page)) return misfit(o);
      }
      break;
    }
    case 49:
      o->ops = &kPathBeginOps;
      if (fl & 0x1) length += (fl & 0x80) ? 16 : 8;
      o->flags = kOfPathGroup;
      // Raised while records are made, so the graphics that follow join the path's group and
      // LoadImage skips pictures inside it.
      ++ds.path_depth;
      break;
    case 50: {
      o->ops = &kGraphicOps;
      length = 8;
      if (!need(8)) return misfit(o);
      if (!blank) {
        const std::int64_t n = PointBytes(r, avail);
        if (n < 0) return misfit(o);
        length += static_cast<std::uint64_t>(n);
      }
      if (ds.path_depth > 0) o->flags |= kOfPathGroup;
      break;
    }
    case 51:
      o->ops = &kPathEndOps;
      o->flags = kOfClosesPath;
      if (ds.path_depth > 0) --ds.path_depth;
      break;
    case 65: case 66: {
      o->ops = &kImageOps;
      const bool wide = kind == 66;
      const std::uint64_t cs = wide ? 4 : 2;
      length = wide ? 20 : 12;
      if (!need(length)) return misfit(o);
      o->flags = kOfImage;
      if (blank) break;
      // Reads a length word and steps over what follows it, setting the offset and length. Length
      // 1 means a zero-terminated name padded to 4 bytes, so a name of 8 characters takes 12
      // bytes. A name without its end inside the stream fails.
      auto picture = [&](std::uint32_t* at, std::uint64_t* len) -> bool {
        if (!need(length + 4)) return false;
        const std::uint64_t n = Rd<std::uint32_t>(r + length);
        length += 4;
        *at = static_cast<std::uint32_t>(length);
        *len = n;
        if (n == 1) {
          const auto* s = r + length;
          std::uint64_t k = 0;
          while (length + k < avail && s[k]) ++k;
          if (length + k >= avail) return false;
          length += Round4(k + 1);
        } else {
          length += n;
        }
        return need(length);
      };
      // Bit 0x1 brings a source rectangle and the picture.
      if (fl & 0x1) {
        if (!need(length + 4 * cs)) return misfit(o);
        ReadRect(r + length, wide, o->source);
        length += 4 * cs;
        if (!picture(&o->picture_offset, &o->picture_length)) return misfit(o);
      }
      if (fl & 0x2) {
        // Bit 0x2 brings a mask. The point in front of it is stepped over, and the check inside
        // picture covers these bytes too.
        length += wide ? 8 : 4;
        if (!picture(&o->mask_offset, &o->mask_length)) return misfit(o);
      }
      // Checked here as well as at the end, because LoadImage already reads from the record.
      if (length > 0xFFFFFFFFu) return misfit(o);
      o->length = static_cast<std::uint32_t>(length);
      LoadImage(*o, page);
      break;
    }
    case 81:
      o->ops = &kClipOps;
      if (fl & 0x1) {
        length += (fl & 0x80) ? 16 : 8;
        // A clip with a rectangle opens a run of records, which ClipCore may close again for a
        // band.
        o->flags = kOfOpensRun;
      }
      break;
    case 82:
      o->ops = &kClipResetOps;
      o->flags = kOfOpensRun | kOfEveryBand;
      break;
    case 97:
      o->ops = &kPenOps;
      length = 16;
      if (!need(16)) return misfit(o);
      // Style 7 adds a list of 4-byte entries whose count is at 16: 3 entries make 32 bytes.
      if ((Rd<std::uint16_t>(r + 2) & 0xF) == 7) {
        if (!need(20)) return misfit(o);
        length = 20 + 4 * std::uint64_t{Rd<std::uint32_t>(r + 16)};
      }
      o->flags = kOfEveryBand;
      break;
    case 98:
      o->ops = &kBrushOps;
      length = 12;
      if (!need(12)) return misfit(o);
      // A pattern brush has the byte length of its picture at 12 and the picture from 16 on.
      if (r[2] == 3) {
        if (!need(16)) return misfit(o);
        length = 16 + std::uint64_t{Rd<std::uint32_t>(r + 12)};
      }
      o->flags = kOfEveryBand;
      break;
    case 99:
      o->ops = &kTextColourOps;
      o->flags = kOfEveryBand;
      // In a preview there is no translator and the colour is played as spooled.
      if (!Preview(job)) o->translator = JobTranslator(job, kTextTransform);
      break;
    case 100:
      o->ops = &kRasterOps;
      o->flags = kOfEveryBand;
      break;
    default:
      // An unknown kind gives null without setting the error bit, unlike a record that does not
      // fit.
      delete o;
      return nullptr;
  }
  // The final check for all kinds, needed most by those that added to the length without a check
  // of their own, such as settings, paths, clips and pens.
  if (!need(length) || length > 0xFFFFFFFFu) return misfit(o);
  o->length = static_cast<std::uint32_t>(length);
  return o;
}

// The extent between two edges; a record's edges may lie further apart than
// an int holds, which then is the extent.
namespace {
std::int32_t Extent(std::int32_t from, std::int32_t to) {
  // Edges in either order give the same size, as the absolute difference is taken.
  const std::int64_t d = std::abs(std::int64_t{to} - from);
  return static_cast<std::int32_t>(std::min<std::int64_t>(d, std::numeric_limits<std::int32_t>::max()));
}
}  // namespace

void ImageSourceSize(const RecordObject& o, std::int32_t out[2]) {
  out[0] = out[1] = 0;
  // Without a picture the source size is 0, which ImageScale turns into a scale of 0.
  if (!o.picture.Present()) return;
  out[0] = Extent(o.source[0], o.source[2]);
  out[1] = Extent(o.source[1], o.source[3]);
}
void ImageDestinationSize(const RecordObject& o, std::int32_t out[2]) {
  out[0] = Extent(o.dest[0], o.dest[2]);
  out[1] = Extent(o.dest[1], o.dest[3]);
}
void ImageSourceOrigin(const RecordObject& o, std::int32_t out[2]) {
  out[0] = o.picture.Present() ? o.source[0] : 0;
  out[1] = o.picture.Present() ? o.source[1] : 0;
}
void ImageScale(const RecordObject& o, std::int32_t out[2]) {
  std::int32_t s[2], d[2];
  ImageSourceSize(o, s);
  ImageDestinationSize(o, d);
  // Destination pixels per source pixel times 50000, rounded: 1000 source pixels shown over 3000
  // give 150000. This is the inverse of the ratio the band and tile cuts use.
  for (int i = 0; i < 2; ++i)
    out[i] = s[i] ? static_cast<std::int32_t>((std::int64_t{d[i]} * 50000 + s[i] / 2) / s[i]) : 0;
}
std::uint8_t ImageMaskRop(RecordObject& o) { return o.Bytes() ? o.Bytes()[3] : 0; }
std::uint32_t ImagePictureId(const RecordObject& o) {
  // The id is in the picture's head at 24, so the picture must hold a full head; otherwise the id
  // is 0.
  return o.picture.Present() && o.picture.size >= kPictureHead ? Rd<std::uint32_t>(o.picture.data + 24) : 0;
}
int ImageProcessedMark(RecordObject& o, bool set) {
  if (o.kind != 65 && o.kind != 66) return 0;
  std::uint8_t* r = o.Bytes();
  // The mark is bit 0x40 of the record's own flag byte, so it lasts as long as those bytes and not
  // just as long as the object. Other kinds than images give 0 and are not touched.
  if (set) r[1] |= 0x40;
  return (r[1] & 0x40) ? 1 : 0;
}

}  // namespace zel::jc
