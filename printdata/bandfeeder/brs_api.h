#pragma once
// The BRS module's call contract as BandFeeder uses it: ordinals 501 to 504
// (open, close, page, end-page), each returning 0 or a positive code.
#include <cstddef>
#include <cstdint>

#include "printdata/rasterwriter/raster_writer.h"

extern "C" {

struct BrsOpenRecord {
  std::int32_t paper_length;    // print height in printer lines
  std::int32_t media_class;     // key 10000
  std::int32_t unidirectional;  // 1 when mw_type bit 2 is clear
  void* raster_job;
  std::uint8_t* exchange;       // 16 bytes shared with the band processor
  RSTR_GetValue_t get_value;
  const RstrServices* services;
  const std::uint8_t* calibration;  // the calibration file's bytes
  std::size_t calibration_size;
};

using BrsOpen_t = std::int32_t (*)(const BrsOpenRecord* record, void** brs);
using BrsClose_t = std::int32_t (*)(void* brs);
using BrsPage_t = std::int32_t (*)(void* brs, std::int32_t media_class);
using BrsEndPage_t = std::int32_t (*)(void* brs);

}  // extern "C"
