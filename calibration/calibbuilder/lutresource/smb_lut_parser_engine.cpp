/*
 * Parses dot LUT resources of versions 3, 4 and 5 into resource objects. Each engine runs in a
 * fixed order: CreateResource makes an empty object, ParseHeader fills in its dimensions, and
 * ParseBody reads the quantity curves. In versions 3 and 4 the header step also checks the data
 * ranges and allocates the curves that the body fills; version 5 leaves nearly everything to the
 * body, which walks a directory of sections. Ranges are checked one value or one whole run at a
 * time, and Guarded turns exceptions into result codes.
 */
#include "calibration/calibbuilder/lutresource/smb_lut_parser_engine.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "platform/byte_view.h"

namespace {

// Reads that fail instead of leaving the resource's bytes.
using Bytes = zel::ByteView;

// A quantity of `width` bytes (1 or 2), unchecked: the caller has checked
// the whole run.
std::uint16_t Quantity(const Bytes& b, std::uint64_t offset, std::uint32_t width) {
  const std::uint8_t* p = b.Data() + offset;
  return width == 1 ? p[0] : zel::LoadLe16(p);
}

// Full scale of a shift and scale kind; 0 for any other kind, or a shift
// whose scale would not fit in 32 bits.
std::uint32_t FullScale(std::uint32_t shift, std::uint32_t kind) {
  // At shift 23, 256 << 23 is 2^31 and still fits; at 24 it would be 2^32 and wrap to 0.
  if (shift > 23) return 0;
  // Shift 4 gives 4080 for kind 0 and 4095 for kind 1; shift 8 gives 65280 and 65535.
  if (kind == 0) return 255u << shift;
  if (kind == 1) return (256u << shift) - 1;
  return 0;
}

// Runs one step with no exception leaving it.
template <typename Step>
int Guarded(Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return kRrNoMemory;
  } catch (...) {
    return kRrUnexpected;
  }
}

template <typename Resource>
int Create(std::unique_ptr<SmbLutResource>& slot) {
  return Guarded([&] {
    // Dropping the old resource first means a failed allocation leaves the slot empty, not holding
    // an earlier result.
    slot.reset();
    slot = std::make_unique<Resource>();
    return kRrOk;
  });
}

// The common scale fields of versions 3 and 4 at offsets 20 to 24.
bool ReadScale(const Bytes& b, SmbLutResource* r) {
  std::uint32_t unit = 0, shift = 0, kind = 0;
  if (!b.U16(20, &unit) || !b.U16(22, &shift) || !b.U16(24, &kind)) return false;
  // Units are in bits. Later code divides by 8 and relies on getting a width of 1 or 2 bytes, as
  // Quantity expects.
  if (unit != 8 && unit != 16) return false;
  const std::uint32_t full = FullScale(shift, kind);
  if (full == 0) return false;
  // The resource is written only after all the checks, so a refused scale leaves its previous
  // values.
  r->lutUnitSize_ = unit;
  r->shift_ = static_cast<std::int32_t>(shift);
  r->scaleKind_ = static_cast<std::int32_t>(kind);
  r->fullScale_ = full;
  return true;
}

}  // namespace

// Version 3 ------------------------------------------------------------------

int SmbLutResourceParserEngineV3::CreateResource() { return Create<SmbLutResourceV3>(resource_); }

int SmbLutResourceParserEngineV3::ParseHeader() {
  return Guarded([&] {
    SmbLutResourceV3* r = Resource();
    if (!r) return static_cast<int>(kRrBadArgument);
    const Bytes b(bytes_, length_);
    if (length_ < 32) return static_cast<int>(kRrMalformed);
    std::uint32_t dots = 0, grids = 0;
    if (!b.U16(16, &dots) || !b.U16(18, &grids) || !ReadScale(b, r)) return static_cast<int>(kRrMalformed);
    // The table starts at offset 32. The product is 64-bit because two 16-bit counts and a width
    // of 2 can exceed 32 bits.
    const std::uint64_t table = std::uint64_t{r->lutUnitSize_ / 8} * grids * dots;
    // 36 is the 32 bytes before the table plus two 2-byte parameters after it; one 2-byte address
    // per dot follows. With 8 dots, 17 grids and 16-bit units the table takes 272 bytes, so at
    // least 272 + 16 + 36 = 324 are needed.
    if (length_ < table + 2 * std::uint64_t{dots} + 36) return static_cast<int>(kRrMalformed);
    r->numOfDots_ = dots;
    r->numOfGrids_ = grids;
    // Allocation waits for the length check, so the dot and grid counts are already known to fit
    // the resource.
    r->dotQuantities_.assign(dots, QuantityCurve(grids));
    r->dotAddresses_.assign(dots, 0);
    std::uint32_t first = 0, second = 0;
    // Results of these reads and of the address reads below are not tested, since the length check
    // covers them all.
    b.U16(32 + table, &first);
    b.U16(34 + table, &second);
    r->firstParameter_ = static_cast<std::uint16_t>(first);
    r->secondParameter_ = static_cast<std::uint16_t>(second);
    r->maxDotAddress_ = 0;
    for (std::uint32_t d = 0; d < dots; ++d) {
      b.U16(36 + table + 2 * std::uint64_t{d}, &r->dotAddresses_[d]);
      r->maxDotAddress_ = std::max(r->maxDotAddress_, r->dotAddresses_[d]);
    }
    return static_cast<int>(kRrOk);
  });
}

int SmbLutResourceParserEngineV3::ParseBody() {
  return Guarded([&] {
    SmbLutResourceV3* r = Resource();
    // Refuses a resource whose curve storage does not match its dot count, as the loop below
    // indexes one curve per dot.
    if (!r || r->dotQuantities_.size() != r->numOfDots_) return static_cast<int>(kRrBadArgument);
    const Bytes b(bytes_, length_);
    const std::uint32_t width = r->lutUnitSize_ / 8;
    const std::uint64_t dots = r->numOfDots_, grids = r->numOfGrids_;
    if (!b.Has(32, width * grids * dots)) return static_cast<int>(kRrMalformed);
    // Level by level, dot by dot.
    for (std::uint64_t g = 0; g < grids; ++g) {
      // The file stores all dots of one level together while each curve belongs to one dot, so
      // this transposes the table. With 8 dots and 16-bit units, level 2 of dot 3 is at 32 + (2 *
      // 8 + 3) * 2 = 70.
      for (std::uint64_t d = 0; d < dots; ++d) r->dotQuantities_[d][g] = Quantity(b, 32 + (g * dots + d) * width, width);
    }
    return static_cast<int>(kRrOk);
  });
}

// Version 4 ------------------------------------------------------------------

namespace {
// The space from 48 to 184 holds 17 entries; an 18th would end at 192 and run into the fixed
// fields, so the header is refused.
constexpr std::uint32_t kV4Inks = 48;        // 8-byte ink entries
constexpr std::uint32_t kV4Dots = 184;       // first fixed field after them
constexpr std::uint32_t kV4DataBase = 96;    // ink addresses count from here
constexpr int kV4DotRecords = 8;
}  // namespace

int SmbLutResourceParserEngineV4::CreateResource() { return Create<SmbLutResourceV4>(resource_); }

int SmbLutResourceParserEngineV4::ParseHeader() {
  return Guarded([&] {
    SmbLutResourceV4* r = Resource();
    if (!r) return static_cast<int>(kRrBadArgument);
    const Bytes b(bytes_, length_);
    // Covers the reads at fixed offsets below, the last of which is at byte 239, so their results
    // go untested.
    if (length_ < 272) return static_cast<int>(kRrMalformed);
    std::uint32_t grids = 0, value = 0, inks = 0, dots = 0, first = 0, second = 0;
    if (!b.U16(18, &grids) || !ReadScale(b, r)) return static_cast<int>(kRrMalformed);
    b.U16(32, &value);
    b.U16(34, &inks);
    // The ink entries must end before the fixed fields that follow them.
    if (kV4Inks + 8 * std::uint64_t{inks} > kV4Dots) return static_cast<int>(kRrMalformed);
    b.U16(184, &dots);
    b.U16(188, &first);
    b.U16(190, &second);
    // Bytes of quantities per ink, the same for each: 3 dots, 17 grids and 16-bit units take 102.
    const std::uint64_t run = std::uint64_t{r->lutUnitSize_ / 8} * dots * grids;
    // Ids and addresses are collected in locals, so a bad address is refused before the ink fields
    // of the resource change.
    std::vector<std::uint8_t> ids(inks);
    std::vector<std::uint32_t> addresses(inks);
    for (std::uint32_t i = 0; i < inks; ++i) {
      std::uint32_t id = 0;
      b.U8(kV4Inks + 8 * i, &id);
      // The 32-bit address follows the one-byte id directly and is therefore unaligned; the last
      // three bytes of the entry are not read.
      b.U32(kV4Inks + 1 + 8 * i, &addresses[i]);
      ids[i] = static_cast<std::uint8_t>(id);
      // Every ink's quantities must lie inside the resource.
      if (!b.Has(std::uint64_t{kV4DataBase} + addresses[i], run)) return static_cast<int>(kRrMalformed);
    }
    r->numOfGrids_ = grids;
    r->headerValue_ = static_cast<std::uint16_t>(value);
    r->numOfInks_ = inks;
    r->numOfDots_ = dots;
    r->firstParameter_ = static_cast<std::uint16_t>(first);
    r->secondParameter_ = static_cast<std::uint16_t>(second);
    r->inkIds_ = std::move(ids);
    r->inkAddresses_ = std::move(addresses);
    // Always eight, whatever the dot count.
    r->maxDotSize_ = 0;
    for (int j = 0; j < kV4DotRecords; ++j) {
      std::uint32_t size = 0, rv = 0, r1 = 0, r2 = 0;
      b.U8(192 + j, &size);
      b.U16(208 + 4 * j, &rv);
      b.U8(210 + 4 * j, &r1);
      b.U8(211 + 4 * j, &r2);
      r->dotSizes_[j] = static_cast<std::uint8_t>(size);
      r->dotRecords_[j] = {static_cast<std::uint16_t>(rv), static_cast<std::uint8_t>(r1), static_cast<std::uint8_t>(r2)};
      // maxDotSize_ is the largest of the 16-bit values in the records, not of the bytes kept in
      // dotSizes_.
      r->maxDotSize_ = std::max(r->maxDotSize_, rv);
    }
    // One flat list for all inks: dot d of ink i is at i * dots + d, so with 3 dots, dot 1 of ink
    // 2 is curve 7.
    r->dotQuantities_.assign(std::size_t{inks} * dots, QuantityCurve(grids));
    return static_cast<int>(kRrOk);
  });
}

int SmbLutResourceParserEngineV4::ParseBody() {
  return Guarded([&] {
    SmbLutResourceV4* r = Resource();
    if (!r || r->dotQuantities_.size() != std::size_t{r->numOfInks_} * r->numOfDots_ ||
        r->inkAddresses_.size() != r->numOfInks_) {
      return static_cast<int>(kRrBadArgument);
    }
    const Bytes b(bytes_, length_);
    const std::uint32_t width = r->lutUnitSize_ / 8;
    const std::uint64_t dots = r->numOfDots_, grids = r->numOfGrids_;
    for (std::uint32_t i = 0; i < r->numOfInks_; ++i) {
      const std::uint64_t base = std::uint64_t{kV4DataBase} + r->inkAddresses_[i];
      // Repeats the header's range check because Quantity does none of its own.
      if (!b.Has(base, width * dots * grids)) return static_cast<int>(kRrMalformed);
      // Dot by dot, level by level.
      for (std::uint64_t d = 0; d < dots; ++d) {
        QuantityCurve& curve = r->dotQuantities_[i * dots + d];
        // Unlike version 3, the levels of one dot are adjacent. With 17 grids and 16-bit units,
        // level 2 of dot 1 is at base + (17 + 2) * 2 = base + 38.
        for (std::uint64_t g = 0; g < grids; ++g) curve[g] = Quantity(b, base + (d * grids + g) * width, width);
      }
    }
    return static_cast<int>(kRrOk);
  });
}

// Version 5 ------------------------------------------------------------------

int SmbLutResourceParserEngineV5::CreateResource() { return Create<SmbLutResourceV5>(resource_); }

int SmbLutResourceParserEngineV5::ParseHeader() {
  return Guarded([&] {
    SmbLutResourceV5* r = Resource();
    if (!r) return static_cast<int>(kRrBadArgument);
    // 18 bytes reach just past the grid count at 16. The directory offset is not checked here;
    // ParseSections fails if it points outside the resource.
    if (length_ < 18) return static_cast<int>(kRrMalformed);
    const Bytes b(bytes_, length_);
    std::uint32_t grids = 0;
    b.U16(16, &grids);
    b.U32(12, &r->directoryOffset_);
    r->numOfGrids_ = grids;
    // Marks the scale as not yet known; SetScale replaces both values when a dot definition
    // section is read.
    r->shift_ = -1;
    r->scaleKind_ = -1;
    return static_cast<int>(kRrOk);
  });
}

int SmbLutResourceParserEngineV5::ParseBody() {
  return Guarded([&] { return Resource() ? ParseSections() : static_cast<int>(kRrBadArgument); });
}

namespace {

// One item of a kind 1 section. It is built with exactly one triple per point, so an index below
// points is valid for triples.
struct DotDefinition {
  std::uint32_t points;  // P
  std::vector<std::array<std::uint16_t, 3>> triples;
};

// One item of a kind 3 section. Both lists have the same length: curves[k] belongs to the point
// numbered points[k] in the dot definition at the same position.
struct DotData {
  std::vector<QuantityCurve> curves;  // K curves
  std::vector<std::uint8_t> points;   // K point indexes
};

// Works backwards from a full scale to the shift and kind that FullScale takes. Other values use
// their bit length: 1020 has 10 bits and is even, giving shift 2 and kind 0, while 1023 gives
// shift 2 and kind 1. Zero gives shift 0 and kind 0.
void SetScale(SmbLutResource* r, std::uint32_t full) {
  r->lutUnitSize_ = 16;
  r->fullScale_ = full;
  if (full == 4080) {
    r->shift_ = 4, r->scaleKind_ = 0;
  } else if (full == 65280) {
    r->shift_ = 8, r->scaleKind_ = 0;
  } else if (full == 65535) {
    r->shift_ = 8, r->scaleKind_ = 1;
  } else {
    int bits = 0;
    while (bits < 32 && (full >> bits) != 0) ++bits;
    r->shift_ = bits - 8 > 0 ? bits - 8 : 0;
    r->scaleKind_ = (full & 1) ? 1 : 0;
  }
}

}  // namespace

// Collects inks, dot definitions and dot data in locals, then joins them through each ink's
// dotSet. Inks and counts reach the resource only at the end, but scale and parameters are written
// as their sections are met, so a failed parse may leave those changed.
int SmbLutResourceParserEngineV5::ParseSections() {
  SmbLutResourceV5* r = Resource();
  const Bytes b(bytes_, length_);
  const std::uint64_t grids = r->numOfGrids_;
  std::uint32_t sections = 0;
  if (!b.U8(r->directoryOffset_, &sections) || sections < 4 || sections > 6) return kRrMalformed;
  std::vector<SmbLutResourceV5::Ink> inks;
  std::vector<DotDefinition> definitions;
  std::vector<DotData> data;
  std::uint32_t full = 0;
  std::uint64_t at = std::uint64_t{r->directoryOffset_} + 1;
  for (std::uint32_t s = 0; s < sections; ++s) {
    std::uint32_t kind = 0, count = 0, stride = 0;
    // A section head is three bytes: kind, item count and item stride. The items follow at once,
    // and the next head comes after count * stride bytes.
    if (!b.U8(at, &kind) || !b.U8(at + 1, &count) || !b.U8(at + 2, &stride)) return kRrMalformed;
    at += 3;
    if (!b.Has(at, std::uint64_t{count} * stride)) return kRrMalformed;
    // Every item read must hold what is read of it.
    const std::uint32_t item_size = kind == 0 ? 5 : 4;
    // An ink item needs 5 bytes, an id and a 32-bit offset; kinds 1 to 3 need only the offset. A
    // larger stride is accepted and its extra bytes are skipped.
    if (kind <= 3 && count > 0 && stride < item_size) return kRrMalformed;
    switch (kind) {
      case 0:  // inks
        for (std::uint32_t i = 0; i < count; ++i) {
          const std::uint64_t item = at + std::uint64_t{i} * stride;
          std::uint32_t id = 0, offset = 0, set = 0, extra = 0;
          b.U8(item, &id);
          b.U32(item + 1, &offset);
          // Offsets in items count from the start of the resource and may point anywhere, so reads
          // through them are tested, unlike reads of the item itself.
          if (!b.U8(offset, &set) || !b.U8(std::uint64_t{offset} + 1, &extra)) return kRrMalformed;
          SmbLutResourceV5::Ink ink;
          ink.id = static_cast<std::uint8_t>(id);
          ink.dotSet = static_cast<std::uint8_t>(set);
          ink.extra = static_cast<std::uint8_t>(extra);
          inks.push_back(std::move(ink));
        }
        break;
      case 1:  // dot definitions
        for (std::uint32_t i = 0; i < count; ++i) {
          std::uint32_t offset = 0, dot_kind = 0, maximum = 0, points = 0;
          b.U32(at + std::uint64_t{i} * stride, &offset);
          if (!b.U8(offset, &dot_kind) || dot_kind != 2) return kRrMalformed;
          // A definition is a kind byte, a 16-bit maximum, a point count and then 6 bytes per
          // point.
          if (!b.U16(std::uint64_t{offset} + 1, &maximum) || !b.U8(std::uint64_t{offset} + 3, &points)) {
            return kRrMalformed;
          }
          const std::uint64_t first = std::uint64_t{offset} + 4;
          if (!b.Has(first, 6 * std::uint64_t{points})) return kRrMalformed;
          DotDefinition definition{points, {}};
          for (std::uint32_t p = 0; p < points; ++p) {
            std::array<std::uint32_t, 3> v{};
            for (int k = 0; k < 3; ++k) b.U16(first + 6 * p + 2 * k, &v[k]);
            definition.triples.push_back({static_cast<std::uint16_t>(v[0]), static_cast<std::uint16_t>(v[1]),
                                          static_cast<std::uint16_t>(v[2])});
          }
          definitions.push_back(std::move(definition));
          // One scale serves the whole resource, so the largest maximum of all definitions decides
          // it.
          full = std::max(full, maximum);
        }
        SetScale(r, full);
        break;
      case 2: {  // parameters
        std::uint32_t offset = 0, check = 0, first = 0, second = 0;
        // Exactly one item is expected, which also ensures that the offset read at the section
        // start lies inside the section.
        if (count != 1) return kRrMalformed;
        b.U32(at, &offset);
        if (!b.U8(offset, &check) || check != 1) return kRrMalformed;
        if (!b.U16(std::uint64_t{offset} + 1, &first) || !b.U16(std::uint64_t{offset} + 3, &second)) {
          return kRrMalformed;
        }
        r->firstParameter_ = static_cast<std::uint16_t>(first);
        r->secondParameter_ = static_cast<std::uint16_t>(second);
        break;
      }
      case 3:  // dot data, by the same position as the dot definitions
        for (std::uint32_t i = 0; i < count; ++i) {
          // Item k here pairs with definition k, so definitions must come first in the directory;
          // a data item without a matching definition is refused.
          if (data.size() >= definitions.size()) return kRrMalformed;
          std::uint32_t offset = 0, dots = 0, extra = 0;
          b.U32(at + std::uint64_t{i} * stride, &offset);
          if (!b.Has(offset, 6)) return kRrMalformed;
          b.U8(std::uint64_t{offset} + 3, &dots);
          b.U8(std::uint64_t{offset} + 5, &extra);
          const std::uint64_t curves_at = std::uint64_t{offset} + 6;
          // After a 6-byte head come the curves as 16-bit values, then one point index per curve.
          // With offset 1000, 8 dots and 17 grids, the curves start at 1006 and the indexes at
          // 1278.
          const std::uint64_t points_at = curves_at + 2 * std::uint64_t{dots} * grids;
          if (!b.Has(curves_at, points_at - curves_at + dots)) return kRrMalformed;
          // The extra values are not kept, but must be there.
          if (!b.Has(points_at + dots, 2 * std::uint64_t{dots} * extra)) return kRrMalformed;
          DotData set;
          set.curves.assign(dots, QuantityCurve(grids));
          for (std::uint64_t k = 0; k < dots; ++k) {
            // The range check above covers the whole block, as the unchecked Quantity requires.
            for (std::uint64_t g = 0; g < grids; ++g) set.curves[k][g] = Quantity(b, curves_at + 2 * (k * grids + g), 2);
          }
          for (std::uint64_t k = 0; k < dots; ++k) {
            std::uint32_t index = 0;
            b.U8(points_at + k, &index);
            set.points.push_back(static_cast<std::uint8_t>(index));
          }
          data.push_back(std::move(set));
        }
        break;
      // Kinds 4 and 5 are accepted but not read; their items are stepped over below. Other unknown
      // kinds end the parse.
      case 4:
      case 5:
        break;
      default:
        return kRrMalformed;
    }
    at += std::uint64_t{count} * stride;
  }
  // Per ink: the points of its dot set, each with its triple and curve.
  for (SmbLutResourceV5::Ink& ink : inks) {
    const std::uint32_t set = ink.dotSet;
    // Checked only now because an ink section may come before the sections its dotSet refers to.
    if (set >= definitions.size() || set >= data.size()) return kRrMalformed;
    const DotDefinition& definition = definitions[set];
    const DotData& dots = data[set];
    // The data may hold more curves than the definition has points; the surplus is ignored, but
    // too few is an error.
    if (definition.points > dots.points.size()) return kRrMalformed;
    for (std::uint32_t p = 0; p < definition.points; ++p) {
      const std::uint32_t n = dots.points[p];
      // n selects the triple while p selects the curve: with points 2, 0, 1, the first curve is
      // paired with triple 2. The four lists grow together, so one index means the same point in
      // each.
      if (n >= definition.points) return kRrMalformed;
      ink.a.push_back(definition.triples[n][0]);
      ink.b.push_back(definition.triples[n][1]);
      ink.c.push_back(definition.triples[n][2]);
      ink.curves.push_back(dots.curves[p]);
    }
  }
  // The count has to be taken before inks is moved from below.
  r->numOfInks_ = static_cast<std::uint32_t>(inks.size());
  r->numOfDotSets_ = static_cast<std::uint32_t>(definitions.size());
  r->inks_ = std::move(inks);
  return kRrOk;
}
