/*
 * Builds a small record of mode, flags and plane, and later zeroes that plane's block words in a
 * finished row pair. Creation copies one scale value from each colour table, so applying the mask
 * needs no tables. It has to run after the columns are written, since a later write would fill the
 * cleared words again.
 */
#include "printdata/dotscreen/separation/attribute_mask.h"

#include "printdata/dotscreen/interface/dotscreen.h"

namespace zel::dotscreen {

AttributeMask* CreateAttributeMask(std::uint32_t mode, const ColourTableRecord* first,
                                   const ColourTableRecord* second, std::int32_t plane, WorkMemory* memory,
                                   int* error) {
  if (!error) return nullptr;
  if (!first || !memory || (mode == 1 && !second)) {
    *error = kNvhtMissing;
    return nullptr;
  }
  auto* mask = WorkNew<AttributeMask>(memory, error);
  if (!mask) return nullptr;
  mask->mode = mode;
  mask->flag_a = first->scale_b;
  mask->flag_b = mode == 1 ? second->scale_b : 0;
  mask->plane = plane;
  *error = 0;
  return mask;
}

int ApplyAttributeMask(InkPlaneBuffer* planes, const AttributeMask* mask, const RowCursor* cursor,
                       std::int32_t columns, std::int32_t x0, const ResamplingPattern* pattern) {
  if (!planes || !planes->base || !mask || !cursor || !pattern) return kNvhtMissing;
  // A plane of -1 means that the job has no such ink, and the call succeeds without touching the
  // buffer.
  if (mask->plane < 0 || mask->plane >= planes->plane_count) return 0;
  std::uint32_t* row = PlaneRow(planes, mask->plane);
  if (mask->mode == 0) {
    if (mask->flag_a == 1) {
      for (std::int32_t i = 0; i < columns; i += 2) row[(x0 + i) / 2] = 0;
    }
    return 0;
  }
  if (!cursor->attribute_upper || !cursor->attribute_lower) return kNvhtBadRows;
  const std::uint32_t a = mask->flag_a, b = mask->flag_b;
  if (a == 1 && b == 1) {
    for (std::int32_t i = 0; i < columns; i += 2) row[(x0 + i) / 2] = 0;
    return 0;
  }
  const bool clear_other = a == 0 && b == 1;  // clear blocks whose byte is not 3
  const bool clear_three = a == 1 && b == 0;  // clear blocks whose byte is 3
  if (!clear_other && !clear_three) return 0;
  const std::uint8_t* attribute = cursor->attribute_upper;
  std::uint32_t advances = pattern->advances;
  for (std::int32_t i = 0; i < columns; i += 2) {
    const bool three = *attribute == 3;
    if (three == clear_three) row[(x0 + i) / 2] = 0;
    attribute += advances & 15;
    advances >>= 4;
    // The highest nibble in use must be nonzero, because a remainder of zero is what restarts the
    // pattern: 0x00110110 yields 0, 1, 1, 0, 1, 1 and then begins again.
    if (advances == 0) advances = pattern->advances;
  }
  return 0;
}

}  // namespace zel::dotscreen
