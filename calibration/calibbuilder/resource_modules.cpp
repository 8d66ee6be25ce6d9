// The resource modules over the tree's decoder of the compressed container
// (DotScreen's, the same scheme) and a reader of dot LUT resources of
// versions 4 and 5 that checks every offset against the resource.
#include "calibration/calibbuilder/resource_modules.h"

#include <cstring>
#include <memory>
#include <new>

#include "printdata/dotscreen/tables/table_unpacker.h"

namespace calib {

namespace {

enum : int { kOk = 0, kUnexpected = 1, kMemory = 2, kMalformed = 6, kBadArgument = 7, kExpandFailed = 8 };

constexpr std::uint8_t kDotLutSignature[4] = {0xFB, 0x69, 0xF7, 0xDC};

std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Bounds-checked reads of one resource.
class Bytes {
 public:
  Bytes(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  bool Has(std::uint64_t at, std::uint64_t count) const { return at <= n_ && count <= n_ - at; }
  bool U8(std::uint64_t at, std::uint32_t* v) const {
    if (!Has(at, 1)) return false;
    *v = p_[at];
    return true;
  }
  bool U16(std::uint64_t at, std::uint32_t* v) const {
    if (!Has(at, 2)) return false;
    *v = Get16(p_ + at);
    return true;
  }
  bool U32(std::uint64_t at, std::uint32_t* v) const {
    if (!Has(at, 4)) return false;
    *v = Get32(p_ + at);
    return true;
  }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
};

int ParseVersion4(const Bytes& b, std::size_t length, DotLutData* out) {
  if (length < 272) return kMalformed;
  std::uint32_t grids = 0, unit = 0, inks = 0, dots = 0;
  b.U16(18, &grids);
  b.U16(20, &unit);
  b.U16(34, &inks);
  b.U16(184, &dots);
  if (unit != 8 && unit != 16) return kMalformed;
  std::uint32_t kind = 0;
  b.U16(24, &kind);
  if (kind > 1) return kMalformed;
  // The ink table holds at most 16 entries of 8 bytes from offset 48.
  if (inks > 16 || dots > 8) return kMalformed;
  const std::uint32_t width = unit / 8;
  out->level_count = static_cast<int>(grids);
  out->inks.assign(inks, {});
  for (std::uint32_t i = 0; i < inks; ++i) {
    std::uint32_t code = 0, address = 0;
    b.U8(48 + 8 * i, &code);
    b.U32(49 + 8 * i, &address);
    DotLutInk& ink = out->inks[i];
    ink.code = code;
    ink.curves.assign(dots, std::vector<std::uint16_t>(grids));
    const std::uint64_t at = 96ull + address;
    if (!b.Has(at, static_cast<std::uint64_t>(dots) * grids * width)) return kMalformed;
    std::uint64_t pos = at;
    for (auto& curve : ink.curves) {
      for (auto& q : curve) {
        std::uint32_t v = 0;
        if (width == 1) b.U8(pos, &v);
        else b.U16(pos, &v);
        q = static_cast<std::uint16_t>(v);
        pos += width;
      }
    }
  }
  return kOk;
}

int ParseVersion5(const Bytes& b, std::size_t length, DotLutData* out) {
  if (length < 18) return kMalformed;
  std::uint32_t grids = 0, directory = 0, sections = 0;
  b.U16(16, &grids);
  b.U32(12, &directory);
  if (!b.U8(directory, &sections) || sections < 4 || sections > 6) return kMalformed;
  struct InkRecord {
    std::uint32_t code, set;
  };
  struct DotData {
    std::vector<std::vector<std::uint16_t>> curves;
    std::vector<std::uint32_t> point_index;
  };
  std::vector<InkRecord> inks;
  std::vector<std::uint32_t> points;  // P of each dot definition
  std::vector<DotData> sets;
  bool have_data = false;
  bool have_inks = false;
  std::uint64_t pos = static_cast<std::uint64_t>(directory) + 1;
  for (std::uint32_t s = 0; s < sections; ++s) {
    std::uint32_t kind = 0, count = 0, stride = 0;
    if (!b.U8(pos, &kind) || !b.U8(pos + 1, &count) || !b.U8(pos + 2, &stride)) return kMalformed;
    pos += 3;
    if (!b.Has(pos, static_cast<std::uint64_t>(count) * stride)) return kMalformed;
    const std::uint64_t items = pos;
    pos += static_cast<std::uint64_t>(count) * stride;
    switch (kind) {
      case 0:
        if (stride < 5 || count > 16) return kMalformed;
        inks.clear();
        for (std::uint32_t i = 0; i < count; ++i) {
          std::uint32_t code = 0, at = 0, set = 0;
          b.U8(items + i * stride, &code);
          b.U32(items + i * stride + 1, &at);
          if (!b.U8(at, &set) || !b.Has(at, 2)) return kMalformed;
          inks.push_back({code, set});
        }
        have_inks = true;
        break;
      case 1:
        if (stride < 4) return kMalformed;
        if (have_data) return kMalformed;
        points.assign(count, 0);
        for (std::uint32_t i = 0; i < count; ++i) {
          std::uint32_t at = 0, dot_kind = 0;
          b.U32(items + i * stride, &at);
          if (!b.U8(at, &dot_kind) || dot_kind != 2 || !b.U8(at + 3, &points[i]) ||
              !b.Has(at + 4, 6ull * points[i]))
            return kMalformed;
        }
        break;
      case 2: {
        std::uint32_t at = 0, first = 0;
        if (count != 1 || stride < 4) return kMalformed;
        b.U32(items, &at);
        if (!b.U8(at, &first) || first != 1 || !b.Has(at, 5)) return kMalformed;
        break;
      }
      case 3:
        // Dot data after the dot definitions, one per dot set.
        if (stride < 4 || points.empty()) return kMalformed;
        sets.assign(count, {});
        have_data = true;
        for (std::uint32_t i = 0; i < count; ++i) {
          std::uint32_t at = 0, dots = 0;
          b.U32(items + i * stride, &at);
          if (!b.Has(at, 6) || !b.U8(at + 3, &dots)) return kMalformed;
          const std::uint64_t data = static_cast<std::uint64_t>(at) + 6;
          const std::uint64_t curve_bytes = 2ull * dots * grids;
          if (!b.Has(data, curve_bytes + dots)) return kMalformed;
          DotData& set = sets[i];
          set.curves.assign(dots, std::vector<std::uint16_t>(grids));
          std::uint64_t q = data;
          for (auto& curve : set.curves)
            for (auto& v : curve) {
              std::uint32_t x = 0;
              b.U16(q, &x);
              v = static_cast<std::uint16_t>(x);
              q += 2;
            }
          set.point_index.assign(dots, 0);
          for (std::uint32_t k = 0; k < dots; ++k) b.U8(data + curve_bytes + k, &set.point_index[k]);
        }
        break;
      case 4:
      case 5:
        break;
      default:
        return kMalformed;
    }
  }
  if (!have_inks) return kMalformed;
  out->level_count = static_cast<int>(grids);
  out->inks.clear();
  for (const InkRecord& r : inks) {
    if (r.set >= sets.size()) return kMalformed;
    const DotData& set = sets[r.set];
    // A dot set without its own definition counts the dots of its data.
    const std::size_t p_count = r.set < points.size() ? points[r.set] : set.curves.size();
    if (p_count > set.curves.size()) return kMalformed;
    DotLutInk ink;
    ink.code = r.code;
    for (std::size_t p = 0; p < p_count; ++p) {
      if (set.point_index[p] >= p_count) return kMalformed;
      ink.curves.push_back(set.curves[p]);
    }
    out->inks.push_back(std::move(ink));
  }
  return kOk;
}

class TreeResourceModules final : public ResourceModules {
 public:
  int DetectContainer(const std::uint8_t* bytes, std::size_t length, int* kind) const override {
    if (bytes == nullptr || kind == nullptr || length <= 8) return kBadArgument;
    *kind = 0;
    if (std::memcmp(bytes, zel::dotscreen::kPackedSignature, sizeof zel::dotscreen::kPackedSignature) == 0) {
      if (bytes[7] == zel::dotscreen::kPlainVariant) *kind = 1;
      if (bytes[7] == zel::dotscreen::kPlanarVariant) *kind = 2;
    }
    return kOk;
  }
  int GetExpandedSize(const std::uint8_t* bytes, std::size_t length, std::uint32_t* size) const override {
    if (size != nullptr) *size = 0;
    if (bytes == nullptr || size == nullptr || length <= 16) return kBadArgument;
    // The decoder's own ceiling: a damaged size field cannot ask for gigabytes.
    if (Get32(bytes + 12) > zel::dotscreen::kMaxUnpackedSize) return kBadArgument;
    *size = Get32(bytes + 12);
    return kOk;
  }
  int ExpandResource(const std::uint8_t* container, std::size_t length, std::uint8_t* output,
                     std::size_t output_length) const override {
    if (container == nullptr || output == nullptr || length <= 16 || output_length == 0 || length >= output_length)
      return kBadArgument;
    // The stream must end inside the container.
    const std::uint32_t stream = Get32(container + 8);
    if (stream > length - zel::dotscreen::kPackedHeaderSize) return kBadArgument;
    try {
      auto decoder = std::make_unique<zel::dotscreen::TableDecoder>();
      const std::size_t written = zel::dotscreen::DecodeStream(*decoder, container + zel::dotscreen::kPackedHeaderSize,
                                                               stream, stream, output, output_length);
      return written == output_length ? kOk : kExpandFailed;
    } catch (const std::bad_alloc&) {
      return kMemory;
    }
  }
  int InterleaveLutPlanes(std::uint8_t* bytes, std::size_t length) const override {
    if (bytes == nullptr || length == 0) return kBadArgument;
    int error = 0;
    zel::dotscreen::WorkMemory* memory = zel::dotscreen::CreateWorkMemory(&error);
    if (memory == nullptr) return kMemory;
    const int rc = zel::dotscreen::ReorderPlanarTable(bytes, length, memory);
    zel::dotscreen::DestroyWorkMemory(memory);
    if (rc == 0) return kOk;
    return rc == zel::dotscreen::kReorderFailed ? kMalformed : kMemory;
  }
  int ParseDotLut(const std::uint8_t* bytes, std::size_t length, DotLutData* out) const override {
    if (bytes == nullptr || out == nullptr) return kBadArgument;
    if (length < 12) return kMalformed;
    if (std::memcmp(bytes + 4, kDotLutSignature, 4) != 0) return kMalformed;
    try {
      const Bytes b(bytes, length);
      *out = DotLutData{};
      out->version = static_cast<int>(Get32(bytes + 8));
      if (out->version == 4) return ParseVersion4(b, length, out);
      if (out->version == 5) return ParseVersion5(b, length, out);
      // Version 3 lists no inks; the builder has no use for it.
      return kMalformed;
    } catch (const std::bad_alloc&) {
      return kMemory;
    } catch (...) {
      return kUnexpected;
    }
  }
};

}  // namespace

const ResourceModules& DefaultResourceModules() {
  static const TreeResourceModules modules;
  return modules;
}

}  // namespace calib
