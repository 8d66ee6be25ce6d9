#pragma once
// Where the dots of a raster mode land on the page: row j of a raster block
// at head position p lands on raster line origin + p + nozzle_pitch * j plus
// the colour's nozzle-row offset; dot i of a row on column start + i *
// dot_step.
#include <cstdint>
#include <map>
#include <vector>

namespace zel::rstr {

struct DotLayout {
  std::int32_t nozzle_pitch = 1;  // raster lines between adjacent nozzles
  std::int32_t dot_step = 1;      // columns between the dots of one row
  std::int32_t origin = 0;        // raster line of vertical position 0
  std::map<std::uint8_t, std::int32_t> colour_offsets;  // by printer colour code
  bool operator==(const DotLayout&) const = default;
};

// What a job stream's page start says of its raster mode: the unit command
// (base resolution and the vertical and horizontal units), the print method,
// the dot size and the printer's initialisation block.
struct StreamModeUnits {
  std::uint32_t base_resolution = 0;
  std::uint32_t vertical_unit = 0;
  std::uint32_t horizontal_unit = 0;
  std::int32_t print_method = -1;  // -1: not in the stream
  std::int32_t dot_size = -1;
  std::vector<std::uint8_t> init_block;
  bool init_seen = false;
};

}  // namespace zel::rstr
