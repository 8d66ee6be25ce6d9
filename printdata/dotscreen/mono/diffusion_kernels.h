#pragma once
// Error-diffusion kernels on 2 x 2 cells: algorithms 7 and 8 (1 bit per
// dot), 1, 3 and 5 (2 bits per dot: large dots from the matrix, then a
// medium and a small diffusion stage), each for 8-bit and 16-bit cells.
// They read the error lines and level table of line.stage.
#include "printdata/dotscreen/mono/plane_kernel.h"

namespace zel::dotscreen::mono {

void DiffuseLine7(const PlaneLine& line);
void DiffuseLine7Wide(const PlaneLine& line);
void DiffuseLine8(const PlaneLine& line);
void DiffuseLine8Wide(const PlaneLine& line);
void DiffuseLine1(const PlaneLine& line);
void DiffuseLine1Wide(const PlaneLine& line);
void DiffuseLine3(const PlaneLine& line);
void DiffuseLine3Wide(const PlaneLine& line);
void DiffuseLine5(const PlaneLine& line);
void DiffuseLine5Wide(const PlaneLine& line);

}  // namespace zel::dotscreen::mono
