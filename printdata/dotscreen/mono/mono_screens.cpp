// The screen matrices of a monochrome job: the screen selection's matrices
// in cell layout, with the planes' start offsets.
#include "printdata/dotscreen/mono/mono_parts.h"
#include "printdata/dotscreen/screening/screen_set.h"

namespace zel::dotscreen::mono {

int LoadMonoScreens(std::int32_t selection, std::int32_t start_offsets, int plane_count, WorkMemory* memory,
                    TableSource* tables, PlaneMatrix matrices[10]) {
  int error = 0;
  ScreenSet* set = CreateScreenSet(static_cast<std::uint32_t>(selection), plane_count, kMatrixCellLayout, memory,
                                   tables, &error);
  if (!set) return error;
  // ApplyStartOffsets fills set->start_offset, so it has to run before the loop copies those
  // offsets out.
  if (start_offsets != -1) {
    if (int rc = ApplyStartOffsets(set, static_cast<std::uint32_t>(start_offsets), plane_count, tables)) return rc;
  }
  for (int k = 0; k < plane_count && k < 10; ++k) {
    // Slots are found through slot_of_colour, so planes may share one matrix. The view borrows the
    // set's thresholds, which must outlive the matrices.
    const ThresholdMatrix& m = set->slots[set->slot_of_colour[k]];
    // stagger_s is passed twice, inside the view and as f, while stagger_x becomes e.
    matrices[k] = PlaneMatrix{MatrixView{m.thresholds, m.width, m.height, m.stagger_s},
                              static_cast<std::int32_t>(m.stagger_x), static_cast<std::int32_t>(m.stagger_s),
                              set->start_offset[k].x, set->start_offset[k].y};
  }
  return 0;
}

}  // namespace zel::dotscreen::mono
