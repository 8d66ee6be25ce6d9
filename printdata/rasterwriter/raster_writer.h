#pragma once
// RasterWriter: turns the halftoned raster rows of a page into the printer's
// raster command stream. Bound by ordinal (501 to 511) through the library's
// ordinal table; every call returns 0 or an error code, except EndJob and
// AbortJob. Memory, output and the print set-up come from the
// caller's service table.
#include <cstddef>
#include <cstdint>

extern "C" {

struct RstrJobMode {
  std::int32_t modeNumber;  // low byte selects the print mode
  std::int32_t jobKind;     // 0..4; 2 page-start marker, 3 open-ended page
};

struct RstrPageFormat {
  std::int32_t bytesPerLine;  // one packed row of one colour
  std::int32_t pageLines;     // margins included
  std::int32_t colourCount;   // read as 16-bit, 1..20
};

struct RstrJobOptions {
  std::int32_t headAdjust;          // read as 16-bit, -128..127
  const std::int8_t* colourAdjust;  // colourCount values, -16..16
  std::uint32_t flags;              // bit 0 marker, bit 1 budget, bit 2 planning-only
};

struct RstrServices {
  void* (*allocate)(std::size_t size);
  void* (*resize)(void* block, std::size_t size);
  int (*free)(void* block);
  void (*copy)(void* destination, const void* source, std::size_t count);
  void (*move)(void* destination, const void* source, std::size_t count);
  void (*fill)(void* destination, int value, std::size_t count);
  std::int32_t (*leadingBlank)(const void* buffer, std::int32_t count);
  std::int32_t (*trailingBlank)(const void* buffer, std::int32_t count);
  // Other than 0 on success; flag 1 ends a unit (carriage return, marker).
  std::int32_t (*write)(void* context, const void* data, std::int32_t length, std::int32_t flag);
  void* writeContext;
  // The type-4000 resource of that id and its size, or null.
  const void* (*loadResource)(void* context, std::uint32_t id, std::uint32_t* size);
  void* resourceContext;
  void (*releaseResource)(void* context, const void* data);
  void (*trace)(const char* text);
  std::intptr_t planning[3];
};

struct RstrBand {
  const std::uint8_t* const* lines;  // one row pointer per line
  std::int32_t planeStride;          // colour c of line i at lines[i] + c * planeStride
  std::int32_t lineCount;            // read as 16-bit, 1 or 2
  std::int32_t firstLine;            // page line of lines[0], top margin included
};

struct RstrPassReport {
  std::int32_t nextLine;
  std::int32_t lastLine;
  std::int32_t feed;
  std::uint8_t pageDone;
};

struct RstrValues {
  std::int32_t words[5];
};

using RstrJob = void*;

using RSTR_StartJob_t = std::int32_t (*)(RstrJob* job, const RstrJobMode* mode, const RstrPageFormat* format,
                                         const RstrJobOptions* options, std::int16_t* geometry,
                                         const RstrServices* services);
using RSTR_EndJob_t = void (*)(RstrJob job);
using RSTR_StartPage_t = std::int32_t (*)(RstrJob job, std::int32_t start, const std::uint8_t* colourNumbers);
using RSTR_EndPage_t = std::int32_t (*)(RstrJob job);
using RSTR_DrawData_t = std::int32_t (*)(RstrJob job, const RstrBand* band);
using RSTR_GetMemorySize_t = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                              std::int32_t);
using RSTR_AbortJob_t = void (*)(RstrJob job);
using RSTR_GetValue_t = std::int32_t (*)(RstrJob job, std::int32_t key, RstrValues* out);
using RSTR_ChangeSpecification_t = std::int32_t (*)(RstrJob job, RstrPassReport* out, std::int32_t count,
                                                    std::int32_t newPageLines);
using RSTR_ConvertColorCode_t = std::int32_t (*)(RstrJob job, std::uint8_t* numbersOut,
                                                 const std::uint8_t* codesIn, std::int32_t count);
using RSTR_SetRastergraphicsData_t = std::int32_t (*)(RstrJob job, RstrPassReport* out);

}  // extern "C"
