#pragma once
// Rebuilds the dot planes of a job stream, page by page, from what the job
// interpreter reads: vertical moves, horizontal positions, raster blocks and
// their decoded rows. Row j of a block lands on raster line
// origin + position + pitch * j (plus the colour's nozzle-row offset); dot i
// of a row on column start + i * dot_step.
#include <cstdint>
#include <map>
#include <vector>

#include "emulator/job_interpreter.h"

namespace qm_emu {

struct DecodeLayout {
  std::int32_t nozzle_pitch = 1;  // raster lines between adjacent nozzles
  std::int32_t dot_step = 1;      // columns between the dots of one row
  std::int32_t origin = 0;        // raster line of vertical position 0
  std::map<std::uint8_t, std::int32_t> colour_offsets;  // by printer colour code
  std::size_t max_page_bytes = std::size_t{1} << 28;   // plane memory of one page
};

// One colour of a page: the dot value (0 none) and how often it was printed.
struct DotPlane {
  struct Line {
    std::vector<std::uint8_t> dots;
    std::vector<std::uint8_t> hits;
  };
  std::map<std::int32_t, Line> lines;
  std::uint64_t dots_set = 0;
  std::uint64_t overprinted = 0;  // dots printed more than once
  std::uint8_t Dot(std::int32_t line, std::int32_t column) const;
};

struct DecodedPass {
  std::int32_t position = 0;  // vertical position of the head
  std::vector<std::uint8_t> colours;  // blocks in order
};

struct DecodedPage {
  std::map<std::uint8_t, DotPlane> planes;  // by printer colour code
  std::vector<std::int32_t> moves;          // vertical moves in order (the first 100000)
  std::vector<DecodedPass> passes;          // head positions that printed
  std::uint32_t blocks = 0;
  std::uint32_t base_resolution = 0, vertical_unit = 0, horizontal_unit = 0;
  std::int32_t lowest_line = 0;   // above the page when negative
  bool marker = false;            // a page-start marker came
  bool clipped = false;           // dots left out: past the memory bound or the line range
};

struct DecodedJob {
  JobSummary summary;
  std::vector<DecodedPage> pages;  // a page with raster data after the last FF counts too
};

DecodedJob DecodeJobPlanes(const std::uint8_t* data, std::size_t size, const DecodeLayout& layout);

}  // namespace qm_emu
