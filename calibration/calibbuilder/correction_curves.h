#pragma once
// The generator's part of a calibration build: the correction curves of the
// working record, finished into one 256-entry table per ink.
#include <cstddef>
#include <cstdint>

#include "calibration/calibbuilder/curve_finishing.h"
#include "calibration/calibbuilder/gencal.h"

// Runs the generator with the adaptation the record asks for and finishes
// its curves into tables (output_bytes in all, cleared first). 0, -2 when
// memory ran out, -1 for any other failure.
int BuildCorrectionTables(const CBWorkRecord& work, const std::int32_t* channel_ids, std::uint16_t* tables,
                          std::size_t output_bytes, const calib::InkLimitHook& ink_limit = {});
