#pragma once
// The TIFF library bound at run time: one process-wide set of functions,
// all null while nothing is bound. Binding, rendering and releasing happen
// under TiffBindingLock(), one rendering call at a time.
#include <tiffio.h>

#include <cstdarg>
#include <mutex>

namespace zel::chart {

struct TiffFunctions {
  void (*memset)(void*, int, tmsize_t) = nullptr;
  TIFFErrorHandler (*set_warning_handler)(TIFFErrorHandler) = nullptr;
  TIFFErrorHandler (*set_error_handler)(TIFFErrorHandler) = nullptr;
  TIFF* (*open_w)(const char16_t*, const char*) = nullptr;
  TIFF* (*open)(const char*, const char*) = nullptr;
  int (*vget_field)(TIFF*, uint32_t, va_list) = nullptr;
  void (*close)(TIFF*) = nullptr;
  void (*memcpy)(void*, const void*, tmsize_t) = nullptr;
  void* (*malloc)(tmsize_t) = nullptr;
  int (*read_scanline)(TIFF*, void*, uint32_t, uint16_t) = nullptr;
  int (*write_scanline)(TIFF*, void*, uint32_t, uint16_t) = nullptr;
  int (*flush)(TIFF*) = nullptr;
  int (*vset_field)(TIFF*, uint32_t, va_list) = nullptr;
  tmsize_t (*scanline_size)(TIFF*) = nullptr;
  void (*free)(void*) = nullptr;
};

// The bound functions (all null when nothing is bound).
const TiffFunctions& Tiff();
// True when a library is bound and all its functions were found.
bool TiffBound();

// Releases any library bound before, loads the one at path and looks up the
// 15 functions; true only when every one was found.
bool BindTiffLibrary(const char16_t* path);
void ReleaseTiffLibrary();

// Guards the binding and a whole rendering call.
std::mutex& TiffBindingLock();

// Variadic tag access through the bound library; 0 when nothing is bound.
int TiffGetField(TIFF* tif, uint32_t tag, ...);
int TiffSetField(TIFF* tif, uint32_t tag, ...);

}  // namespace zel::chart
