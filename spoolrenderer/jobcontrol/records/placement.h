#pragma once
// Placement of a page on its sheet: origin, margin, clip and page
// rectangles from the job's layout settings.
#include <cstdint>

#include "spoolrenderer/jobcontrol/job_context.h"

namespace zel::jc {

// Margin (mx, my) scaled by kind k (2 swaps the axes, 4 keeps them, any
// other gives 0) and percent K; each result cut to 16 bits.
void MarginScale(const std::int32_t margin[2], int kind, std::int32_t percent, std::int32_t out[2]);
// Places the page of cell index i with placement type T.
void PlacePage(JobConContext& job, unsigned cell, SpoolPage& page, int type);
// The poster tile offset of a tile (0, 0 without poster printing).
void PosterTileOffset(const JobConContext& job, unsigned tile, std::int32_t out[2]);
// Sheet replay: tile and tile offset into every page, then each page whose
// origin is not fixed is placed.
void PlaceSheet(JobConContext& job, unsigned cell_count, unsigned tile);
// The page's binding offset (x, y); 1, or 0 when its head cannot be had.
int BindingOffset(JobConContext& job, SpoolPage& page, std::int32_t* x, std::int32_t* y);

}  // namespace zel::jc
