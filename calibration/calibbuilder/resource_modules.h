#pragma once
// What the ink-limit inputs use of the resource modules: detecting and
// expanding the compressed container, turning a planar colour table of a
// kind-2 container into interleaved order, and reading a dot LUT resource.
// Codes are the resource modules' own (0 success).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace calib {

// The parts of a dot LUT resource the builder reads.
struct DotLutInk {
  std::uint32_t code = 0;
  std::vector<std::vector<std::uint16_t>> curves;  // per dot size, one quantity per level
};
struct DotLutData {
  int version = 0;
  int level_count = 0;
  std::vector<DotLutInk> inks;
};

class ResourceModules {
 public:
  virtual ~ResourceModules() = default;
  // 0 with kind 0 (plain resource), 1 or 2 (container kinds).
  virtual int DetectContainer(const std::uint8_t* bytes, std::size_t length, int* kind) const = 0;
  // 0 with the size the container expands to.
  virtual int GetExpandedSize(const std::uint8_t* bytes, std::size_t length, std::uint32_t* size) const = 0;
  // Expands the container into exactly output_length bytes.
  virtual int ExpandResource(const std::uint8_t* container, std::size_t length, std::uint8_t* output,
                             std::size_t output_length) const = 0;
  // Planar colour table to interleaved, in place.
  virtual int InterleaveLutPlanes(std::uint8_t* bytes, std::size_t length) const = 0;
  // Parses an expanded dot LUT resource.
  virtual int ParseDotLut(const std::uint8_t* bytes, std::size_t length, DotLutData* out) const = 0;
};

// The modules the plug-in uses.
const ResourceModules& DefaultResourceModules();

}  // namespace calib
