#pragma once
// The parts of the disc mask and the white rectangle the decorations share.
#include <cstdint>

#include "spoolrenderer/jobcontrol/job_context.h"

namespace zel::jc {

int DrawOuterHalfMask(JobConContext& job, SpoolPage& page, std::int64_t x, std::int64_t y, std::int64_t radius,
                      int side);
int DrawHoleMask(JobConContext& job, SpoolPage& page, std::int64_t x, std::int64_t y, std::int64_t radius);
int FillWhiteRect(JobConContext& job, SpoolPage& page, std::int64_t left, std::int64_t top, std::int64_t right,
                  std::int64_t bottom);

}  // namespace zel::jc
