// The resource modules over the LUT resource library: its container
// decompressor and its dot LUT parsers, with the parsed resource turned into
// the parts the builder reads.
#include "calibration/calibbuilder/resource_modules.h"

#include <cstdint>
#include <memory>
#include <new>

#include "calibration/calibbuilder/lutresource/resource_decompressor.h"
#include "calibration/calibbuilder/lutresource/smb_lut_resource_data.h"

namespace calib {

namespace {

// The library takes 32-bit lengths; a longer buffer is refused.
bool Fits(std::size_t length) { return length <= UINT32_MAX; }

// Version 4 keeps the curves of all inks in one flat list, numOfDots_ per ink, so with 3 dots ink
// 2 owns entries 6 to 8. They are copied, and the list must hold numOfInks_ * numOfDots_ entries.
void FromVersion4(const SmbLutResourceV4& r, DotLutData* out) {
  out->inks.resize(r.numOfInks_);
  for (std::uint32_t i = 0; i < r.numOfInks_; ++i) {
    DotLutInk& ink = out->inks[i];
    ink.code = r.inkIds_[i];
    const auto first = r.dotQuantities_.begin() + static_cast<std::ptrdiff_t>(std::size_t{i} * r.numOfDots_);
    ink.curves.assign(first, first + r.numOfDots_);
  }
}

// Moves the curves out instead of copying them, so r must not be read for curves afterwards;
// ParseDotLut drops it right after.
void FromVersion5(SmbLutResourceV5& r, DotLutData* out) {
  out->inks.resize(r.inks_.size());
  for (std::size_t i = 0; i < r.inks_.size(); ++i) {
    out->inks[i].code = r.inks_[i].id;
    out->inks[i].curves = std::move(r.inks_[i].curves);
  }
}

// Holds no state: each method checks that lengths fit 32 bits, forwards to the library and hands
// back its code.
class LibraryResourceModules final : public ResourceModules {
 public:
  int DetectContainer(const std::uint8_t* bytes, std::size_t length, int* kind) const override {
    if (!Fits(length)) return kRrBadArgument;
    // The leading :: is needed: without it the name finds this member again and the call recurses
    // without end.
    return ::DetectContainer(bytes, static_cast<std::uint32_t>(length), kind);
  }
  int GetExpandedSize(const std::uint8_t* bytes, std::size_t length, std::uint32_t* size) const override {
    if (!Fits(length)) {
      // A refused length still sets the size to 0, so the caller never reads a stale value.
      if (size != nullptr) *size = 0;
      return kRrBadArgument;
    }
    return ::GetExpandedSize(bytes, static_cast<std::uint32_t>(length), size);
  }
  int ExpandResource(const std::uint8_t* container, std::size_t length, std::uint8_t* output,
                     std::size_t output_length) const override {
    // Both lengths are narrowed below; 4294967296 would turn into 0.
    if (!Fits(length) || !Fits(output_length)) return kRrBadArgument;
    try {
      return ::ExpandResource(container, static_cast<std::uint32_t>(length), output,
                              static_cast<std::uint32_t>(output_length));
    } catch (const std::bad_alloc&) {
      return kRrNoMemory;
    } catch (...) {
      return kRrUnexpected;
    }
  }
  int InterleaveLutPlanes(std::uint8_t* bytes, std::size_t length) const override {
    if (!Fits(length)) return kRrBadArgument;
    return ::InterleaveLutPlanes(bytes, static_cast<std::uint32_t>(length));
  }
  // Builds the result in a local and moves it to out last, so on any failure out keeps its former
  // content.
  int ParseDotLut(const std::uint8_t* bytes, std::size_t length, DotLutData* out) const override {
    if (bytes == nullptr || out == nullptr || !Fits(length)) return kRrBadArgument;
    try {
      std::unique_ptr<SmbLutResourceParserEngine> engine;
      std::unique_ptr<SmbLutResource> resource;
      const int rc = ParseSmbLutResource(bytes, static_cast<std::uint32_t>(length), &engine, &resource);
      if (rc != kRrOk) return rc;
      DotLutData data;
      data.version = resource->version_;
      data.level_count = static_cast<int>(resource->numOfGrids_);
      // Version 3 lists no inks.
      if (data.version == 4) FromVersion4(static_cast<const SmbLutResourceV4&>(*resource), &data);
      // The downcasts rely on version_ naming the resource's real type. Any other version leaves
      // inks empty.
      if (data.version == 5) FromVersion5(static_cast<SmbLutResourceV5&>(*resource), &data);
      *out = std::move(data);
      return kRrOk;
    } catch (const std::bad_alloc&) {
      return kRrNoMemory;
    } catch (...) {
      return kRrUnexpected;
    }
  }
};

}  // namespace

const ResourceModules& DefaultResourceModules() {
  // Built on the first call, which C++ makes thread-safe, and shared by every caller.
  static const LibraryResourceModules modules;
  return modules;
}

}  // namespace calib
