/*
 * Groups the qualifying picture records of a page into units, can run a red-eye pass on their
 * pixels, and has the colour engine make corrected copies. StartPictureCorrection must first put a
 * processor on the page; BuildCorrectionUnits then fills its pieces and units and starts the
 * engine for them. CorrectedPicture later makes a piece's copy on demand, and CorrectedPartDrawn
 * drops it once enough of the piece has been drawn. A piece's unit number is zero while ungrouped,
 * positive once grouped and negative after the engine start was tried, and only negative ones are
 * looked up for drawing.
 */
#include "spoolrenderer/jobcontrol/records/picture_correction.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/records/colour_routines.h"
#include "spoolrenderer/jobcontrol/records/page_work_steps.h"
#include "spoolrenderer/jobcontrol/module_table.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"
#include "spoolrenderer/jobcontrol/red_eye.h"
#include "spoolrenderer/imagecorrection/ec_despool_api.h"

namespace zel::jc {
namespace {

using I = std::int64_t;

// The pixel kind and compression of the picture as spooled (before any widening).
bool SpooledKind(RecordObject& o, std::uint16_t* kind, std::uint16_t* compression) {
  if (!o.picture.Present()) return false;
  const std::uint8_t* r = o.Bytes();
  // The record's own bytes come first, because the loaded picture may already have been widened
  // and then shows another kind. Without a picture inside the record, the loaded head is the only
  // source.
  if (r && o.picture_offset && o.picture_length >= kPictureHead && o.picture_length != 1) {
    *kind = Rd<std::uint16_t>(r + o.picture_offset);
    *compression = Rd<std::uint16_t>(r + o.picture_offset + 2);
  } else {
    *kind = Rd<std::uint16_t>(o.picture.data);
    *compression = Rd<std::uint16_t>(o.picture.data + 2);
  }
  return true;
}

// Kinds 5 and 6 both give 24, and so does a kind outside 4 to 7, so callers have to rule those out
// beforehand.
std::uint32_t BitsOf(std::uint16_t kind) { return kind == 4 ? 16 : kind == 7 ? 32 : 24; }

// Rectangle a is widened by one pixel on all sides, in 64 bits so that the edges cannot wrap. With
// a ending at 100, a b starting at 100 meets it (100 < 101), while one starting at 101 does not.
// Corners that only touch diagonally also pass, which is why joining a tile asks LinesUp as well.
bool Meets(const std::int32_t a[4], const std::int32_t b[4]) {
  return std::max<I>(I{a[0]} - 1, b[0]) < std::min<I>(I{a[2]} + 1, b[2]) &&
         std::max<I>(I{a[1]} - 1, b[1]) < std::min<I>(I{a[3]} + 1, b[3]);
}

// How piece b lies against piece a: layout bits it allows. b continues a's
// column (row) when it starts inside a or within one pixel after it and
// reaches beyond it: strips may overlap.
std::uint32_t Relation(const CorrectionPiece& a, const CorrectionPiece& b) {
  // The column and row bits depend on the order of the arguments, so callers that don't know which
  // piece comes first test both ways.
  std::uint32_t r = 0;
  if (b.dest[0] == a.dest[0] && b.dest[2] == a.dest[2]) {
    r |= kLayoutStacked;
    // With a covering 0 to 100, a b from 101 to 200 continues the column and one from 102 does
    // not. A b from 50 to 100 does not either, since it adds nothing beyond a's end.
    if (b.dest[1] > a.dest[1] && b.dest[1] <= I{a.dest[3]} + 1 && b.dest[3] > a.dest[3]) r |= kLayoutColumn;
  }
  if (b.dest[1] == a.dest[1] && b.dest[3] == a.dest[3]) {
    r |= kLayoutSideBySide;
    if (b.dest[0] > a.dest[0] && b.dest[0] <= I{a.dest[2]} + 1 && b.dest[2] > a.dest[2]) r |= kLayoutRow;
  }
  return r;
}

void Grow(std::int32_t rect[4], const std::int32_t d[4]) {
  rect[0] = std::min(rect[0], d[0]), rect[1] = std::min(rect[1], d[1]);
  rect[2] = std::max(rect[2], d[2]), rect[3] = std::max(rect[3], d[3]);
}

// The first stored row of the piece's source rectangle: rows are stored
// bottom-up when the picture's height is positive.
std::uint8_t* PiecePixels(RecordObject& o, const CorrectionPiece& p, std::int32_t* stride) {
  // Nothing is checked here: the piece must have passed PieceInPicture, or the address may lie
  // outside the picture.
  const std::uint8_t* h = o.picture.data;
  *stride = static_cast<std::int32_t>(Rd<std::uint32_t>(h + 12));
  const std::uint64_t bpp = BitsOf(Rd<std::uint16_t>(h)) / 8;
  const std::int32_t height = Rd<std::int32_t>(h + 8);
  // In a bottom-up picture of height 100, a rectangle at y 10 with 20 rows has its lowest row
  // stored first, at 100 - 10 - 20 = 70. The returned address is then the rectangle's bottom row,
  // and its other rows follow upwards.
  const std::uint64_t row = height > 0 ? static_cast<std::uint64_t>(height - p.source_origin[1] - p.source_size[1])
                                       : static_cast<std::uint64_t>(p.source_origin[1]);
  // The colour table's size at offset 16 is skipped together with the head before rows are
  // counted.
  return o.picture.data + kPictureHead + Rd<std::uint32_t>(h + 16) + row * static_cast<std::uint64_t>(*stride) +
         bpp * static_cast<std::uint64_t>(p.source_origin[0]);
}

// A tile lines up with the unit when it continues one of its pieces' rows
// or columns edge to edge.
bool LinesUp(const CorrectionProcessor& p, const CorrectionUnit& u, const CorrectionPiece& c) {
  for (std::size_t k : u.pieces)
    if ((Relation(p.list[k], c) | Relation(c, p.list[k])) & (kLayoutColumn | kLayoutRow)) return true;
  return false;
}

// How the unit's pieces lie: a strict column or row (each touching the
// previous one), a grid of pieces each touching another, or 0.
std::uint32_t UnitLayout(const CorrectionProcessor& p, const CorrectionUnit& u) {
  // Only the index lists are sorted, so the order in u.pieces stays as grouping left it.
  std::vector<std::size_t> by_top = u.pieces, by_left = u.pieces;
  std::stable_sort(by_top.begin(), by_top.end(), [&](std::size_t a, std::size_t b) { return p.list[a].dest[1] < p.list[b].dest[1]; });
  std::stable_sort(by_left.begin(), by_left.end(), [&](std::size_t a, std::size_t b) { return p.list[a].dest[0] < p.list[b].dest[0]; });
  bool column = true, row = true;
  for (std::size_t i = 1; i < by_top.size(); ++i)
    if (!(Relation(p.list[by_top[i - 1]], p.list[by_top[i]]) & kLayoutColumn)) column = false;
  for (std::size_t i = 1; i < by_left.size(); ++i)
    if (!(Relation(p.list[by_left[i - 1]], p.list[by_left[i]]) & kLayoutRow)) row = false;
  // A column is preferred when both tests hold. A lone piece would count as a column because there
  // is no pair to fail, but the caller asks only for units of two or more.
  if (column) return kLayoutStacked | kLayoutColumn;
  if (row) return kLayoutSideBySide | kLayoutRow;
  // Four tiles in two rows of two end up here: sorted by top, the first two share a top edge, so
  // there is no strict column, and likewise no strict row. The result carries neither the column
  // nor the row bit, which makes LayoutUnitPieces place the pieces by their scaled offsets.
  for (std::size_t i : u.pieces) {
    bool touches = false;
    for (std::size_t k : u.pieces)
      if (k != i && ((Relation(p.list[k], p.list[i]) | Relation(p.list[i], p.list[k])) & (kLayoutColumn | kLayoutRow)))
        touches = true;
    if (!touches) return 0;
  }
  return kLayoutStacked | kLayoutSideBySide;
}

// A unit not analysed as a whole keeps only the modes that work piece by piece.
void ReduceToPieces(CorrectionUnit& u) {
  u.whole = false;
  const std::int32_t m = u.params.mode;
  // Modes 3, 4, 7, 8 and 9 survive; for the others, -1 replaces the mode, as it does for values
  // out of range when the processor is created.
  if (m != 3 && m != 4 && m != 7 && m != 8 && m != 9) u.params.mode = -1;
  u.params.type = -1, u.params.option = 0;
}

// The largest corrected copy or engine picture made for one unit or piece.
constexpr I kMaxCorrectedBytes = I{1} << 30;

// True when the piece's source rectangle lies inside an uncompressed picture
// of 16 to 32 bits whose rows the picture holds, so its pixels can be handed out.
bool PieceInPicture(const RecordObject& o, const CorrectionPiece& c) {
  const Picture& pic = o.picture;
  if (!pic.Present() || !PictureFits(pic.data, pic.size)) return false;
  const std::uint16_t kind = Rd<std::uint16_t>(pic.data), comp = Rd<std::uint16_t>(pic.data + 2);
  // Kinds 4 and 7 pass here but not in PiecesReadable, so a picture that was not widened to 24
  // bits by then keeps its unit from starting the engine.
  if (kind < 4 || kind > 7 || (comp != 0 && comp != 3)) return false;
  const I width = Rd<std::int32_t>(pic.data + 4), height = Rd<std::int32_t>(pic.data + 8);
  // The height is negated in 64 bits, so even the most negative 32-bit value has a proper absolute
  // value. The sums below are widened for the same reason.
  const I rows = height < 0 ? -height : height;
  return c.source_origin[0] >= 0 && c.source_origin[1] >= 0 && c.source_size[0] > 0 && c.source_size[1] > 0 &&
         I{c.source_origin[0]} + c.source_size[0] <= width && I{c.source_origin[1]} + c.source_size[1] <= rows;
}

// The despooler's parameter block is the engine's, byte for byte.
ECCorrectionParams EngineParams(const CorrectionParams& c, bool clear_bit15) {
  // The assertions guard the plain byte copy: a field added or moved on one side stops the build.
  // They also show that the despooler's mode corresponds to the engine's scene, so the engine
  // field named mode, whose bit 15 is cleared below, is a different one. Only the copy loses that
  // bit; the caller's parameters keep it.
  static_assert(sizeof(ECCorrectionParams) == sizeof(CorrectionParams));
  static_assert(offsetof(CorrectionParams, mode) == offsetof(ECSettings, scene));
  static_assert(offsetof(CorrectionParams, option) == offsetof(ECSettings, nr_method));
  ECCorrectionParams e{};
  std::memcpy(&e, &c, sizeof e);
  if (clear_bit15) e.settings.mode &= 0x7FFF;
  return e;
}

// Progress lines are written at level 2 exactly; neither 1 nor 3 produces them.
void Trace(int level, const char16_t* text) {
  if (level == 2) JcTraceLine(64, text);
}

// An engine call that failed: the pieces it concerns are drawn as spooled.
// Written whatever the trace switch, so that an uncorrected print can be told.
void TraceFailure(const char16_t* call, int code) {
  JcTraceLine(128, u"YPF %s error %d: the picture is drawn uncorrected", call, code);
}

}  // namespace

// Rounds down to the nearest supported step, so 599 gives 360 and 600 gives 600. Below 180 the
// result is 120, even for a smaller or zero dpi.
std::uint32_t EngineResolution(std::uint32_t dpi) {
  if (dpi < 180) return 120;
  if (dpi < 240) return 180;
  if (dpi < 300) return 240;
  if (dpi < 360) return 300;
  if (dpi < 600) return 360;
  if (dpi < 720) return 600;
  return 720;
}

CorrectionProcessor CreateCorrectionProcessor(std::uint32_t dpi, std::uint16_t control, std::int32_t mode,
                                              std::int32_t type, std::int32_t level, std::int32_t option,
                                              std::uint32_t processor_flags, const void* ypf) {
  CorrectionProcessor p;
  p.dpi = dpi;
  p.resolution = EngineResolution(dpi) << 16;
  // The caller's bits are renumbered: 0x1 becomes the preview flag 0x2, and 0x2 becomes the
  // tone-off flag 0x4 that the rest of the code tests.
  if (processor_flags & 0x1) p.flags |= 0x2;
  if (processor_flags & 0x2) p.flags |= 0x4;
  CorrectionParams& c = p.params;
  c.control = control;
  // The job and the engine number modes 2 and 3 the other way round, so these two are swapped.
  // Other values from 0 to 12 pass unchanged, and anything else becomes -1.
  c.mode = mode == 2 ? 3 : mode == 3 ? 2 : (mode >= 0 && mode <= 12) ? mode : -1;
  c.type = type >= 0 && type <= 3 ? type : -1;
  // Level 1 becomes 0, level 3 becomes 10, and all other values take the middle, 5.
  c.level = level == 1 ? 0 : level == 3 ? 10 : 5;
  // Bit 0 switches the option on and 0x40 selects its second form, so 0x41 gives 2, 0x01 gives 1,
  // and 0x40 alone gives 0.
  c.option = !(option & 0x1) ? 0 : (option & 0x40) ? 2 : 1;
  // This has to follow the mapping above, because it overrides the mapped values. Control and
  // level are kept.
  if (p.flags & 0x4) c.mode = c.type = -1, c.option = 0;
  const ECCorrectionParams call = EngineParams(c, true);
  void* settings = nullptr;
  // When the engine refuses, settings stays empty. Units are still built and the red-eye pass
  // still runs, but StartEngine returns at once.
  if (ECApi_CreateSettings(1, (control & 0x8000) == 0 ? 1 : 0, &call, static_cast<const ECResourceParams*>(ypf),
                           &settings) == 0)
    p.settings.reset(settings);
  return p;
}

bool QualifiesForCorrection(const CorrectionProcessor& p, RecordObject& o) {
  if (o.kind != 65 && o.kind != 66) return false;
  std::uint16_t kind = 0, compression = 0;
  if (!SpooledKind(o, &kind, &compression) || kind < 4 || kind > 7) return false;
  // With the tone-off flag only plain source copies (operation 0xCC) qualify; otherwise the
  // operation is not looked at here and is weighed during grouping.
  return !(p.flags & 0x4) || o.Bytes()[2] == 0xCC;
}

// Gives each piece its x and y in the unit's common source-pixel space and returns the size they
// span. It can be run again on the same unit, because the positions are recomputed from the
// rectangles each time.
bool LayoutUnitPieces(CorrectionProcessor& p, CorrectionUnit& u, I extent[2]) {
  extent[0] = extent[1] = 0;
  if (u.pieces.empty()) return false;
  const bool column = u.layout & kLayoutColumn;
  const bool row = !column && (u.layout & kLayoutRow);
  std::vector<std::size_t> order = u.pieces;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return row ? p.list[a].dest[0] < p.list[b].dest[0] : p.list[a].dest[1] < p.list[b].dest[1];
  });
  I run = 0;
  I min_x = INT64_MAX, min_y = INT64_MAX;
  const CorrectionPiece* prev = nullptr;
  for (std::size_t i : order) {
    CorrectionPiece& c = p.list[i];
    // An empty destination side counts as one pixel, so the scalings below never divide by zero.
    const I dw = std::max<I>(1, I{c.dest[2]} - c.dest[0]), dh = std::max<I>(1, I{c.dest[3]} - c.dest[1]);
    // The device offset from the unit's corner is scaled by the piece's own ratio: 200 pixels in,
    // with 50 source pixels spread over 100 device pixels, gives 200 x 50 / 100 = 100.
    const I off_x = (I{c.dest[0]} - u.rect[0]) * c.source_size[0] / dw;
    const I off_y = (I{c.dest[1]} - u.rect[1]) * c.source_size[1] / dh;
    // A strip overlapping the previous one starts that much (in its source
    // pixels) before the run's end; a pixel either way counts as touching.
    if (prev && column && I{prev->dest[3]} - c.dest[1] > 1)
      run -= ((I{prev->dest[3]} - c.dest[1]) * c.source_size[1] + dh / 2) / dh;
    if (prev && row && I{prev->dest[2]} - c.dest[0] > 1)
      run -= ((I{prev->dest[2]} - c.dest[0]) * c.source_size[0] + dw / 2) / dw;
    prev = &c;
    // Along a strip the position is the running sum of source sizes and not the scaled offset, so
    // rounding cannot open a gap or an overlap between neighbours. Across the strip, and for
    // grids, the scaled offset is used.
    if (column) c.x = off_x, c.y = run, run += c.source_size[1];
    else if (row) c.x = run, c.y = off_y, run += c.source_size[0];
    else c.x = off_x, c.y = off_y;
    extent[0] = std::max(extent[0], c.x + c.source_size[0]);
    extent[1] = std::max(extent[1], c.y + c.source_size[1]);
    min_x = std::min(min_x, c.x), min_y = std::min(min_y, c.y);
  }
  // A tone-off unit needs no usable layout unless it has red-eye work. BuildPageCorrectionUnits
  // calls this before it assigns u.red_eye and RunRedEyePass calls it afterwards, so the size test
  // below can apply on the second call only.
  if ((p.flags & 0x4) && !u.red_eye) return true;
  return extent[0] > 1 && extent[1] > 1 && extent[0] != min_x && extent[1] != min_y;
}

// Must run before StartEngine, since both work from the same picture bytes and the engine should
// sample the pixels as this pass leaves them.
void RunRedEyePass(CorrectionProcessor& p, CorrectionUnit& u, RedEyeBinding& b, int trace) {
  using AutoRemoveFn = int (*)(std::uint64_t);
  using EndFn = int (*)(std::uint64_t*);
  // Both functions are looked up by name and may be absent; each is called only when found.
  const auto auto_remove = b.module.Function<AutoRemoveFn>("DRVRedEye_AutoRemove");
  const auto end = b.module.Function<EndFn>("DRVRedEye_End");
  I extent[2];
  if (u.whole && LayoutUnitPieces(p, u, extent)) {
    Trace(trace, u"RedEye Start");
    bool seen = false;
    for (std::size_t i : u.pieces)
      if (ImageProcessedMark(*p.list[i].object, false)) seen = true;
    // One piece already marked is enough to leave the whole unit alone, so that no pixels go
    // through the pass twice.
    if (!seen) {
      // The marks are set before the start is tried, so a failed start is not repeated for these
      // pictures.
      for (std::size_t i : u.pieces) ImageProcessedMark(*p.list[i].object, true);
      std::uint64_t handle = 0;
      if (RedEyeStart(b, &handle, static_cast<std::int32_t>(extent[0]), static_cast<std::int32_t>(extent[1])) == 0) {
        bool all = true;
        for (std::size_t i : u.pieces) {
          CorrectionPiece& c = p.list[i];
          std::int32_t stride = 0;
          std::uint8_t* px = PiecePixels(*c.object, c, &stride);
          if (RedEyeSetImage(b, handle, static_cast<std::int32_t>(c.x), static_cast<std::int32_t>(c.y), c.source_size[0],
                             c.source_size[1], stride, px) != 0) {
            all = false;
            break;
          }
        }
        // Removal needs the complete unit, so it is skipped when one piece was refused. The handle
        // is ended in either case.
        if (all && auto_remove) auto_remove(handle);
        if (end) end(&handle);
      }
    }
    Trace(trace, u"RedEye End");
    return;
  }
  // With this bit set the binding takes whole units only, and a unit that is not whole, or has no
  // usable layout, gives up its red-eye work.
  if (b.flags & 0x4) {
    u.red_eye = nullptr;
    return;
  }
  // Here every piece is an image of its own, placed at 0, 0. A failure concerns that piece alone
  // and the loop goes on.
  for (std::size_t i : u.pieces) {
    CorrectionPiece& c = p.list[i];
    if (ImageProcessedMark(*c.object, false)) continue;
    ImageProcessedMark(*c.object, true);
    std::uint64_t handle = 0;
    if (RedEyeStart(b, &handle, c.source_size[0], c.source_size[1]) != 0) continue;
    std::int32_t stride = 0;
    std::uint8_t* px = PiecePixels(*c.object, c, &stride);
    if (RedEyeSetImage(b, handle, 0, 0, c.source_size[0], c.source_size[1], stride, px) == 0 && auto_remove)
      auto_remove(handle);
    if (end) end(&handle);
  }
}

namespace {

std::uint32_t EngineKind(const CorrectionUnit& u) { return u.picture_kind == 6 ? 1u : 2u; }

// The engine's description of a piece's pixels (its source rectangle).
ECImageDesc PieceDesc(const CorrectionUnit& u, const CorrectionPiece& c) {
  // The size is that of the source rectangle but the stride is the whole picture's, so that
  // stepping by it lands on the same column of the next stored row.
  ECImageDesc d{};
  d.width = c.source_size[0], d.height = c.source_size[1];
  d.bits_per_pixel = 24;
  d.kind = EngineKind(u) | (u.bottom_up ? EC_KIND_BOTTOM_UP : 0u);
  d.bytes_per_line = static_cast<std::int32_t>(Rd<std::uint32_t>(c.object->picture.data + 12));
  return d;
}

// True when every piece's picture holds 24-bit rows of one order and one
// row direction, which is what the engine reads; the unit learns them.
bool PiecesReadable(const CorrectionProcessor& p, CorrectionUnit& u) {
  bool first = true;
  for (std::size_t i : u.pieces) {
    const std::uint8_t* pic = p.list[i].object->picture.data;
    if (!pic) return false;
    const std::uint16_t kind = Rd<std::uint16_t>(pic), comp = Rd<std::uint16_t>(pic + 2);
    const bool bottom_up = Rd<std::int32_t>(pic + 8) > 0;
    const std::uint32_t stride = Rd<std::uint32_t>(pic + 12);
    // The stride is handed to the engine as a signed 32-bit number, hence the upper bound.
    if ((kind != 5 && kind != 6) || comp != 0 || stride > 0x7FFFFFFF) return false;
    if (!first && (kind != u.picture_kind || bottom_up != u.bottom_up)) return false;
    u.picture_kind = kind, u.bottom_up = bottom_up, first = false;
  }
  // A unit without pieces is not readable, as its kind and row direction were never learned.
  return !first;
}

// The piece's place in the analysis: from the layout, or its device offset
// scaled by analysis size over unit size.
void AnalysisPosition(const CorrectionUnit& u, const CorrectionPiece& c, I* x, I* y) {
  // Relies on LayoutUnitPieces having set x and y.
  if (u.whole) {
    *x = c.x, *y = c.y;
    return;
  }
  // Rounds to the nearest pixel: offset 50 in a unit of 300 with an analysis of 100 gives (2 x 50
  // x 100 + 300) / 600 = 17. A size of zero gives 0 instead of a division.
  auto scale = [](I a, I b, I d) { return d > 0 ? (2 * a * b + d) / (2 * d) : 0; };
  *x = scale(I{c.dest[0]} - u.smallest[0], u.analysis[0], u.unit_size[0]);
  *y = scale(I{c.dest[1]} - u.smallest[1], u.analysis[1], u.unit_size[1]);
}

// Any failing step leaves u.handle empty, which is how CorrectedPicture later knows that the unit
// has no correction. The order is fixed: passes, handle, process, samples with their closing call,
// then the feed.
void StartEngine(CorrectionProcessor& p, CorrectionUnit& u, int trace) {
  if (!p.settings) return;
  u.smallest[0] = u.rect[0], u.smallest[1] = u.rect[1];
  u.unit_size[0] = I{u.rect[2]} - u.rect[0], u.unit_size[1] = I{u.rect[3]} - u.rect[1];
  // A whole unit keeps the analysis size that its layout gave. Otherwise the size follows from the
  // device size and the smallest scale, which gives the largest area: 600 device pixels at scale
  // 100000 make 300, at 50000 they make 600.
  if (!u.whole) {
    // In source pixels at the smallest scale.
    std::int32_t sx = INT32_MAX, sy = INT32_MAX;
    for (std::size_t i : u.pieces) sx = std::min(sx, p.list[i].scale[0]), sy = std::min(sy, p.list[i].scale[1]);
    u.analysis[0] = sx > 0 ? (u.unit_size[0] * 50000 + sx / 2) / sx : u.unit_size[0];
    u.analysis[1] = sy > 0 ? (u.unit_size[1] * 50000 + sy / 2) / sy : u.unit_size[1];
  }
  // The size's bound by division: the product of two sizes of a record's
  // rectangle and scales can overflow.
  if (u.analysis[0] <= 0 || u.analysis[1] <= 0 || u.analysis[0] > kMaxCorrectedBytes / 3 / u.analysis[1] ||
      u.unit_size[0] <= 0 || u.unit_size[1] <= 0 || u.unit_size[0] > INT32_MAX / 3 || u.unit_size[1] > INT32_MAX ||
      !PiecesReadable(p, u))
    return;
  // From here on the sizes times three bytes fit signed 32-bit strides, and PiecesReadable has set
  // the picture_kind and bottom_up used below.
  const int order = (u.flags & kUnitSecondOrder) ? 1 : 2;
  const int preview = (u.flags & kUnitPreview) ? 1 : 0;
  const bool sampling = u.whole && !(u.params.control & 0x8000);
  const ECCorrectionParams call = EngineParams(u.params, true);
  std::int32_t pass = 0, request = 0, a = 0, b = 0, c = 0;
  if (const int r = ECApi_SetPasses(&pass, &request, &a, &b, &c, preview, sampling ? 1 : 0, &call.settings, order)) {
    TraceFailure(u"SetPasses", r);
    return;
  }
  // Of the values SetPasses fills in, a alone is used later: it decides whether the pieces must be
  // sampled.
  u.analysis_wanted = a != 0;
  ECHandle* h = nullptr;
  if (const int r = ECApi_Create(static_cast<ECContext*>(p.settings.get()), &call.settings, &h); r || !h) {
    TraceFailure(u"Create", r);
    return;
  }
  // Closed with its region set to all it covers, so that every fed band goes.
  EngineHandleClose close;
  close.region[0] = static_cast<std::int32_t>(std::max(u.analysis[0], u.unit_size[0]));
  close.region[1] = static_cast<std::int32_t>(std::max(u.analysis[1], u.unit_size[1]));
  u.handle = EngineHandle(h, close);
  ECImageDesc source{static_cast<std::int32_t>(u.analysis[0]), static_cast<std::int32_t>(u.analysis[1]), 24,
                     EngineKind(u) | (u.bottom_up ? EC_KIND_BOTTOM_UP : 0u),
                     static_cast<std::int32_t>(u.analysis[0] * 3), {0, 0, 0}};
  // The target has no bottom-up bit, whatever the source has, to match the copies NewCopy makes
  // with rows top first.
  ECImageDesc target{static_cast<std::int32_t>(u.unit_size[0]), static_cast<std::int32_t>(u.unit_size[1]), 24,
                     EngineKind(u), static_cast<std::int32_t>(u.unit_size[0] * 3), {0, 0, 0}};
  std::int32_t resolution = static_cast<std::int32_t>(EngineResolution(p.dpi) << 16);
  // Process receives addresses, so it gets a copy and u.rect stays as grouping made it.
  std::int32_t rect[4] = {u.rect[0], u.rect[1], u.rect[2], u.rect[3]};
  std::int32_t factor = 0;
  const int r = ECApi_Process(h, sampling ? 1 : 0, &source, &target, &resolution, 1, &rect[0], &rect[1], &rect[2],
                              &rect[3], &factor, 0, preview);
  // This result is not a failure and has to be tested before the general non-zero check.
  // CorrectPiece then converts such pieces at source size, without regions.
  if (r == EC_FAST_PATH) {
    u.flags |= kUnitDirect;
  } else if (r != 0) {
    TraceFailure(u"Process", r);
    u.handle.reset();
    return;
  }
  // Without enlargement the output has the analysis size.
  u.target[0] = target.width > 0 ? target.width : u.analysis[0];
  u.target[1] = target.height > 0 ? target.height : u.analysis[1];
  if (u.target[0] * u.target[1] > kMaxCorrectedBytes / 3) {
    u.handle.reset();
    return;
  }
  if (u.analysis_wanted) {
    Trace(trace, u"YPF PR_Sampling");
    for (std::size_t i : u.pieces) {
      CorrectionPiece& piece = p.list[i];
      I x = 0, y = 0;
      AnalysisPosition(u, piece, &x, &y);
      const ECImageDesc d = PieceDesc(u, piece);
      std::int32_t stride = 0;
      const std::uint8_t* px = PiecePixels(*piece.object, piece, &stride);
      if (const int r = ECApi_SampleImage(h, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), &d, px, 0)) {
        TraceFailure(u"SampleImage", r);
        u.handle.reset();
        return;
      }
    }
    // The last step runs the calculation.
    if (const int r = ECApi_SampleImage(h, 0, 0, nullptr, nullptr, 1)) {
      TraceFailure(u"SampleImage", r);
      u.handle.reset();
      return;
    }
  }
  // A whole unit is fed once, here, for all its pieces. Pieces of other units are fed one at a
  // time by CorrectPiece, just before their correction.
  if (u.whole) {
    for (std::size_t i : u.pieces) {
      CorrectionPiece& piece = p.list[i];
      const ECImageDesc d = PieceDesc(u, piece);
      std::int32_t stride = 0;
      const std::uint8_t* px = PiecePixels(*piece.object, piece, &stride);
      if (const int r = ECApi_FeedRegion(h, static_cast<std::int32_t>(piece.x), static_cast<std::int32_t>(piece.y), &d, px)) {
        TraceFailure(u"FeedRegion", r);
        u.handle.reset();
        return;
      }
    }
  }
}

// A picture of w x h pixels of the unit's order, rows top first.
bool NewCopy(const CorrectionUnit& u, const CorrectionPiece& c, I w, I h, std::vector<std::uint8_t>* out,
             ECImageDesc* desc) {
  if (w <= 0 || h <= 0 || w > 0x7FFFFFFF / 3 || h > 0x7FFFFFFF) return false;
  // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16.
  const I stride = ((w * 3 + 3) / 4) * 4;
  if (stride * h > kMaxCorrectedBytes) return false;
  try {
    // The zero fill matters: it supplies the compression field of the head, which is not written
    // below, and the padding of each row.
    out->assign(static_cast<std::size_t>(kPictureHead + stride * h), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  *desc = ECImageDesc{static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 24, EngineKind(u),
                      static_cast<std::int32_t>(stride), {0, 0, 0}};
  std::uint8_t* head = out->data();
  // The negative height marks rows as stored top first, in agreement with the descriptor, which
  // has no bottom-up bit.
  const std::int32_t wh[2] = {desc->width, -desc->height};
  // These land at offsets 12 to 27: stride, empty colour table, pixel bytes and image id.
  const std::uint32_t sizes[4] = {static_cast<std::uint32_t>(stride), 0, static_cast<std::uint32_t>(stride * h), c.image_id};
  std::memcpy(head, &u.picture_kind, 2);
  std::memcpy(head + 4, wh, 8);
  std::memcpy(head + 12, sizes, 16);
  return true;
}

}  // namespace

void EngineHandleClose::operator()(ECHandle* handle) const {
  ECApi_SetRegion(handle, 0, 0, region[0], region[1]);
  ECApi_Close(handle);
}

void EngineContextFree::operator()(void* context) const { ECApi_FreeContext(context); }

// Fills out with a complete picture, head included. After a failed engine call out is emptied, so
// no half-corrected pixels can be drawn.
bool CorrectPiece(CorrectionProcessor&, CorrectionUnit& u, const CorrectionPiece& c, std::vector<std::uint8_t>* out) {
  ECHandle* h = u.handle.get();
  if (!h) return false;
  std::int32_t s = 0;
  const std::uint8_t* px = PiecePixels(*c.object, c, &s);
  const ECImageDesc piece = PieceDesc(u, c);
  ECImageDesc t{};
  if (u.flags & kUnitDirect) {
    // The piece converted whole, at its source size.
    if (!NewCopy(u, c, c.source_size[0], c.source_size[1], out, &t)) return false;
    if (const int r = ECApi_ConvertDirect(h->chain, &piece, px, &t, out->data() + kPictureHead)) {
      TraceFailure(u"ConvertDirect", r);
      out->clear();
      return false;
    }
    return true;
  }
  // The piece's region of the analysis, then of the engine's output (the
  // same unless the engine enlarges).
  const I dw = I{c.dest[2]} - c.dest[0], dh = I{c.dest[3]} - c.dest[1];
  // The region is the piece's share of the analysis but never less than its source size: 300 of
  // 600 device pixels with an analysis of 400 gives 200, even if the source is 150 wide.
  const I w = std::max<I>(c.source_size[0], u.unit_size[0] > 0 ? dw * u.analysis[0] / u.unit_size[0] : 0);
  const I hgt = std::max<I>(c.source_size[1], u.unit_size[1] > 0 ? dh * u.analysis[1] / u.unit_size[1] : 0);
  I x = 0, y = 0;
  AnalysisPosition(u, c, &x, &y);
  auto out_of = [](I v, I to, I from) { return from > 0 ? (2 * v * to + from) / (2 * from) : v; };
  // Both edges are scaled and the size is taken as their difference, so neighbouring pieces meet
  // exactly. With an analysis of 200 and a target of 300, a piece from 10 to 20 becomes 15 to 30,
  // and the next one, starting at 20, begins at 30.
  const I tx0 = out_of(x, u.target[0], u.analysis[0]), ty0 = out_of(y, u.target[1], u.analysis[1]);
  const I tx1 = out_of(x + w, u.target[0], u.analysis[0]), ty1 = out_of(y + hgt, u.target[1], u.analysis[1]);
  // The copy is allocated before anything is fed, so running out of memory leaves nothing behind
  // in the engine.
  if (!NewCopy(u, c, tx1 - tx0, ty1 - ty0, out, &t)) return false;
  if (!u.whole) {
    if (const int r = ECApi_FeedRegion(h, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), &piece, px)) {
      TraceFailure(u"FeedRegion", r);
      out->clear();
      return false;
    }
  }
  int r = ECApi_CorrectRegion(h->chain, &t, out->data() + kPictureHead, static_cast<std::int32_t>(tx0),
                              static_cast<std::int32_t>(ty0));
  // A piece fed for its own correction leaves the engine again.
  if (!u.whole) {
    // Done even when the correction failed, so that the next piece does not meet this one's data.
    // The first error is the one reported.
    const int reset = ECApi_SetRegion(h, 0, 0, u.handle.get_deleter().region[0], u.handle.get_deleter().region[1]);
    if (r == 0) r = reset;
  }
  if (r) {
    TraceFailure(u"CorrectRegion", r);
    out->clear();
    return false;
  }
  return true;
}

namespace {

// A linear search by object address. A unit number of zero or more means that building did not get
// as far as this piece, so it is treated as having no correction.
CorrectionPiece* PieceOf(const SpoolPage& page, const RecordObject& image) {
  CorrectionProcessor* p = page.correction.get();
  if (!p) return nullptr;
  const auto it = std::find_if(p->list.begin(), p->list.end(), [&](const CorrectionPiece& c) { return c.object == &image; });
  if (it == p->list.end() || it->unit >= 0 || static_cast<std::size_t>(-it->unit) > p->units.size()) return nullptr;
  return &*it;
}

}  // namespace

std::shared_ptr<const std::vector<std::uint8_t>> CorrectedPicture(JobConContext& job, SpoolPage& page,
                                                                  RecordObject& image, std::int32_t source[4]) {
  CorrectionPiece* c = PieceOf(page, image);
  if (!c) return nullptr;
  CorrectionProcessor& p = *page.correction;
  CorrectionUnit& u = p.units[static_cast<std::size_t>(-c->unit) - 1];
  // Further parts of the same piece reuse the finished copy, so the engine runs once until the
  // copy is released.
  if (!c->corrected) {
    if (!u.handle) return nullptr;
    const int trace = job.Get<std::uint16_t>(jr::kTraceSwitch);
    Trace(trace, u"YPF Get_Start");
    std::vector<std::uint8_t> out;
    const bool ok = CorrectPiece(p, u, *c, &out);
    Trace(trace, u"YPF Get_End");
    if (!ok) return nullptr;
    try {
      c->corrected = std::make_shared<const std::vector<std::uint8_t>>(std::move(out));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    c->drawn = 0;
  }
  source[0] = source[1] = 0;
  const std::int32_t rows = Rd<std::int32_t>(c->corrected->data() + 8);
  source[2] = Rd<std::int32_t>(c->corrected->data() + 4), source[3] = rows < 0 ? -rows : rows;
  // The caller shares ownership, so its bytes stay valid even after CorrectedPartDrawn lets go of
  // the piece's own reference.
  return c->corrected;
}

void CorrectedPartDrawn(SpoolPage& page, RecordObject& image, const std::int32_t cut[4]) {
  CorrectionPiece* c = PieceOf(page, image);
  if (!c || !c->corrected) return;
  // Areas are added up without regard to overlap. A piece of 200 x 100 drawn in two cuts of 200 x
  // 50 reaches 20000 at the second cut and is released; if it is asked for again, CorrectedPicture
  // makes it anew.
  c->drawn += (I{cut[2]} - cut[0]) * (I{cut[3]} - cut[1]);
  if (c->drawn >= (I{c->dest[2]} - c->dest[0]) * (I{c->dest[3]} - c->dest[1])) c->corrected.reset();
}

int BuildPageCorrectionUnits(CorrectionProcessor& p, std::vector<RecordObject*> images, RedEyeBinding* red_eye,
                             int trace) {
  try {
    // Each build starts afresh; units from an earlier one go, and their engine handles with them.
    p.list.clear();
    p.units.clear();
    for (RecordObject* o : images) {
      if (!QualifiesForCorrection(p, *o)) continue;
      CorrectionPiece c;
      c.object = o;
      std::copy(o->dest, o->dest + 4, c.dest);
      // Mirrored pictures have their edges swapped, while all the geometry here expects left
      // before right and top before bottom.
      if (c.dest[0] > c.dest[2]) std::swap(c.dest[0], c.dest[2]);
      if (c.dest[1] > c.dest[3]) std::swap(c.dest[1], c.dest[3]);
      ImageSourceOrigin(*o, c.source_origin);
      ImageSourceSize(*o, c.source_size);
      ImageScale(*o, c.scale);
      c.image_id = ImagePictureId(*o);
      SpooledKind(*o, &c.pixel_kind, &c.compression);
      c.rop = o->Bytes()[2];
      if (!PieceInPicture(*o, c)) continue;  // drawn as spooled
      p.list.push_back(c);
    }
    // There can't be more units than pieces, so this reservation keeps the vector from growing
    // while units are added.
    p.capacity = std::max<std::size_t>(1024, p.list.size());
    p.units.reserve(p.capacity);
    // With tone-off alone nothing is gained by analysing pieces together, so each becomes its own
    // unit.
    const bool separate = (p.flags & 0x4) && !red_eye;
    for (std::size_t first = 0; first < p.list.size(); ++first) {
      if (p.list[first].unit != 0) continue;
      if (p.units.size() >= p.capacity) break;
      CorrectionUnit u;
      u.number = static_cast<std::int32_t>(p.units.size() + 1);
      u.params = p.params;
      const CorrectionPiece& head = p.list[first];
      std::copy(head.dest, head.dest + 4, u.rect);
      u.pieces.push_back(first);
      p.list[first].unit = u.number;
      auto join = [&](std::size_t j) {
        u.pieces.push_back(j);
        p.list[j].unit = u.number;
        Grow(u.rect, p.list[j].dest);
      };
      if (!separate) {
        // Scanning repeats until nothing joins, because each join extends the unit. With strips at
        // 0 to 100, 200 to 300 and 100 to 200 in that order, the second strip is passed over at
        // first, the third joins, and the next scan takes the second.
        for (bool grew = true; grew;) {
          grew = false;
          for (std::size_t j = first + 1; j < p.list.size(); ++j) {
            CorrectionPiece& c = p.list[j];
            if (c.unit != 0) continue;
            // An id of zero means none and matches nothing. Pieces with the same id join wherever
            // they lie and whatever their scale or operation.
            const bool same_id = head.image_id != 0 && c.image_id == head.image_id;
            if (same_id) u.flags |= kUnitOneId;
            // A tile has to agree with the first piece in spooled format, operation and scale.
            // Meets looks only at the unit's bounding rectangle, which may span gaps, so LinesUp
            // confirms a real shared edge.
            const bool tile = c.pixel_kind == head.pixel_kind && c.compression == head.compression && c.rop == head.rop &&
                              Meets(c.dest, u.rect) && c.scale[0] == head.scale[0] && c.scale[1] == head.scale[1] &&
                              LinesUp(p, u, c);
            if (!same_id && !tile) continue;
            join(j);
            grew = true;
            // The pieces that follow with its own image id come along.
            for (std::size_t k = j + 1; c.image_id && k < p.list.size(); ++k)
              if (p.list[k].unit == 0 && p.list[k].image_id == c.image_id) join(k);
          }
        }
      }
      for (std::size_t i : u.pieces) {
        // Pieces joined by id alone may differ in scale or operation, and then the unit can't be
        // analysed as one picture.
        if (p.list[i].rop != 0xCC) u.flags |= kUnitOtherRop;
        if (p.list[i].scale[0] != head.scale[0] || p.list[i].scale[1] != head.scale[1]) u.whole = false;
      }
      if (u.flags & kUnitOtherRop) u.whole = false;
      u.layout = u.pieces.size() > 1 ? UnitLayout(p, u) : 0;
      if (u.pieces.size() > 1 && u.layout == 0) u.whole = false;
      u.bits = BitsOf(head.pixel_kind);
      if (head.pixel_kind == 6) u.flags |= kUnitSecondOrder;
      u.flags |= p.flags & (kUnitPreview | kUnitToneOff);
      if (!u.whole) ReduceToPieces(u);
      p.units.push_back(std::move(u));
    }
    for (CorrectionUnit& u : p.units) {
      I extent[2] = {0, 0};
      const bool laid = LayoutUnitPieces(p, u, extent);
      // For a unit that is not whole this is provisional, as StartEngine computes the analysis
      // size again.
      u.analysis[0] = extent[0], u.analysis[1] = extent[1];
      // Fewer than 240 source pixels in either direction is too little for analysis as a whole, so
      // a unit of 1000 x 200 is reduced to pieces. Tone-off units are exempt from this limit.
      if (u.whole && (!laid || (!(p.flags & 0x4) && (extent[0] < 240 || extent[1] < 240)))) ReduceToPieces(u);
      if (red_eye) {
        u.red_eye = red_eye;
        RunRedEyePass(p, u, *red_eye, trace);
      }
      StartEngine(p, u, trace);
      // The number is negated even when the engine did not start; the empty handle then tells
      // CorrectedPicture to return nothing.
      for (std::size_t i : u.pieces) p.list[i].unit = -u.number;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int StartPictureCorrection(JobConContext& job, SpoolPage& page) {
  // Nothing to do counts as success, so 1 is returned for an existing processor and for page data
  // that can't be opened.
  if (page.correction || !OpenPageData(job, page)) return 1;
  const std::uint8_t* head = page.page_data->Head();
  if (!head) return 1;
  std::uint16_t word = Field<std::uint32_t>(head, 720) ? Field<std::uint16_t>(head, 730) : Field<std::uint16_t>(head, 724);
  // Without the job's correction flag, bit 1 is removed, so the word can no longer equal 2 below.
  if (!(job.job_flags & kJfCorrection)) word &= static_cast<std::uint16_t>(~0x2u);
  const bool tone_off = job.job_options & 0x20;
  const bool red_eye = (job.job_flags & kJfRedEyeReady) && job.red_eye;
  // The word must be exactly 2; other bits beside it do not count as a request. Any one of the
  // three reasons is enough to go on.
  if (word != 2 && !tone_off && !red_eye) return 1;
  const bool preview = job.job_flags & kJfPreview;
  try {
    Trace(job.Get<std::uint16_t>(jr::kTraceSwitch), u"YPF PR_Start");
    // Resource parameters: the module-110 path in the ANSI code page, the colour class.
    char ansi[260] = {};
    // The path buffer is declared beside the parameters because ypf.path points into it until the
    // processor has been created.
    ECResourceParams ypf{1, 0, 0, nullptr, 1, 22, 0};
    if (!preview) {
      char16_t path[260] = {};
      // Stopping at 259 characters keeps the final zero of the buffer. Characters from 0x80 up are
      // replaced by a question mark.
      if (GetDriverModulePath(110, path, job.IniPath()))
        for (std::size_t i = 0; i < 259 && path[i]; ++i) ansi[i] = path[i] < 0x80 ? static_cast<char>(path[i]) : '?';
      ypf.match1 = static_cast<std::int32_t>(job.Get<std::uint32_t>(48));
      ypf.match2 = job.Get<std::int32_t>(2144);
      ypf.path = ansi;
      const std::int32_t k = job.Get<std::int32_t>(1310);
      // The switch and tone-off take precedence over the value k; a k not listed also gives 1.
      ypf.selector = (job.Get<std::int16_t>(jr::kMode1Switch) == 1 || tone_off) ? 1
                     : (k == 5 || k == 10)                                     ? 0
                     : (k == 8 || k == 9)                                      ? 2
                                                                               : 1;
      const std::int16_t tenth = job.Get<std::int16_t>(1374);
      // Integer division drops the last digit, so 185 gives 18; zero stands for the default 22.
      ypf.gamma10 = static_cast<std::int16_t>(tenth ? tenth / 10 : 22);
    }
    page.correction = std::make_shared<CorrectionProcessor>(CreateCorrectionProcessor(
        job.Get<std::uint16_t>(jr::kResolutionY), job.Get<std::uint16_t>(1372), job.Get<std::int16_t>(1366),
        job.Get<std::int32_t>(1376), job.Get<std::int32_t>(1380), job.Get<std::int32_t>(1368),
        (preview ? 0x1u : 0u) | (tone_off ? 0x2u : 0u), preview ? nullptr : &ypf));
  } catch (const std::bad_alloc&) {
    // Running out of memory is the one case reported as failure, both in the job's error bits and
    // by the 0.
    job.error_bits |= 0x1;
    return 0;
  }
  return 1;
}

int BuildCorrectionUnits(JobConContext& job, SpoolPage& page) {
  if (!page.correction || !page.objects) return 1;
  std::vector<RecordObject*> images;
  try {
    for (std::uint32_t i = 0; i < page.objects->Count(); ++i)
      if (RecordObject* o = page.objects->Get(i); o->kind == 65 || o->kind == 66) images.push_back(o);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Units keep this plain pointer, so the job's binding has to stay in place while they use it.
  RedEyeBinding* red_eye = (job.job_flags & kJfRedEyeReady) ? job.red_eye.get() : nullptr;
  const int trace = job.Get<std::uint16_t>(jr::kTraceSwitch);
  const int result = BuildPageCorrectionUnits(*page.correction, std::move(images), red_eye, trace);
  Trace(trace, u"YPF PR_End");
  return result;
}

}  // namespace zel::jc
