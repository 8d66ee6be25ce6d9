#pragma once
// The image geometry of the render module's job description: paper and
// image extents in device pixels from the settings' page layout, the
// output paper's margin sets and the layout code.
#include <cstdint>
#include <vector>

namespace zel::drv {

// px(v, r) = (v x r + 180) / 360, truncated toward 0.
std::int32_t Px(std::int64_t value, std::int64_t resolution);

struct MarginSet {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // 1/360 inch
};

struct GeometryPaper {
  std::int32_t id = 0;
  std::int32_t width = 0;  // 1/360 inch
  bool available = false;  // from the current source
};

struct GeometryInput {
  std::int32_t layout_code = 0;
  bool w7 = false;                 // model feature word 7 bit 0x200
  bool feature1_40000 = false;     // model feature word 1 bit 0x40000
  bool feature2_4 = false;         // model feature word 2 bit 0x4
  std::int32_t resolution[2] = {};  // dpi
  std::int32_t extent[2] = {};      // Z, pixels
  std::int32_t margin[4] = {};      // M: left, top, right, bottom
  std::int32_t edge[4] = {};        // G
  MarginSet sets[6];                // the output paper's margin sets 1 to 6
  std::int16_t source_variant = -1;  // DEVMODE byte 476
  std::uint32_t margin_choice = 0;   // DEVMODE byte 884
  std::uint32_t layout_flags = 0;    // 468
  std::uint32_t edge_flags = 0;      // 456
  std::uint32_t source_flags = 0;    // the current source's first flag word
  std::int32_t max_width = 0;        // the current source's, 1/360 inch
  bool media_200000 = false;         // the current media's flag 0x200000
  std::int32_t paper_size = 0;       // dmPaperSize
  std::int32_t output_paper = 0;     // DEVMODE byte 778
  std::int32_t paper_width = 0;      // dmPaperWidth, tenths of a millimetre
  std::int32_t user_papers = 0;      // K
  std::vector<GeometryPaper> papers; // the paper table in order
  bool exchange = false;             // job source flag 0x1 with option bit 0x200
  std::uint32_t value780 = 0;
};

struct Geometry {
  std::int32_t lead[2] = {};         // T
  std::int32_t paper_extent[2] = {};  // Z - T
  std::int32_t first_image[2] = {};
  std::int32_t second_image[2] = {};
  std::int32_t value52 = 0;
  std::int32_t top_offset = 0;
  std::uint32_t paper_id = 0;
  std::uint32_t left120 = 0;
  MarginSet r;  // the margin set for the source variant
};

// The layout code lists.
bool InL1(std::int32_t code);
bool InL1w(std::int32_t code);
bool InL2(std::int32_t code);
bool InL4(std::int32_t code);
bool InL5(std::int32_t code);

Geometry ComputeGeometry(const GeometryInput& in);

}  // namespace zel::drv
