#pragma once
// Ordered-dither kernels: every dot of a line pair compared with the
// threshold of its matrix cell; 1 or 2 bits per dot, 8-bit or 16-bit cells.
#include "printdata/dotscreen/mono/plane_kernel.h"

namespace zel::dotscreen::mono {

void MatrixLine1Bit8(const PlaneLine& line);
void MatrixLine2Bit8(const PlaneLine& line);
void MatrixLine1Bit16(const PlaneLine& line);
void MatrixLine2Bit16(const PlaneLine& line);

}  // namespace zel::dotscreen::mono
