/*
 * Fills one process-wide table of libtiff functions from a library loaded at run time.
 * BindTiffLibrary drops the previous module, loads the new one and resolves each name through
 * Look; callers then go through Tiff() or the two variadic tag wrappers. The table and the module
 * handle are plain globals that take no lock themselves, so callers hold TiffBindingLock() around
 * binding, use and release.
 */
#include "calibration/chartmaker/tiff_binding.h"

#include <string>

#include "platform/module_loader.h"
#include "platform/text.h"

namespace zel::chart {
namespace {

TiffFunctions g_fn;
ModuleHandle g_module = nullptr;

template <typename F>
bool Look(F& slot, const char* name) {
  slot = GetModuleFunction<F>(g_module, name);
  return slot != nullptr;
}

}  // namespace

const TiffFunctions& Tiff() { return g_fn; }

bool TiffBound() {
  // Two pointers stand for the whole table, since a bind that misses any name clears all of them.
  return g_module != nullptr && g_fn.open_w != nullptr && g_fn.free != nullptr;
}

std::mutex& TiffBindingLock() {
  static std::mutex lock;
  return lock;
}

void ReleaseTiffLibrary() {
  if (g_module != nullptr) FreeModule(g_module);
  g_module = nullptr;
  // The old pointers lead into the module just freed, and the tag wrappers test only their
  // pointer, not g_module.
  g_fn = TiffFunctions{};
}

bool BindTiffLibrary(const char16_t* path) {
  // Runs before the path is checked, so a null or empty path also unbinds the earlier library.
  ReleaseTiffLibrary();
  if (path == nullptr || *path == 0) return false;
  try {
    g_module = LoadModule(std::filesystem::path(ToUtf8(path)));
  } catch (...) {
    g_module = nullptr;
  }
  if (g_module == nullptr) return false;
  bool ok = true;
  ok &= Look(g_fn.memset, "_TIFFmemset");
  ok &= Look(g_fn.set_warning_handler, "TIFFSetWarningHandler");
  ok &= Look(g_fn.set_error_handler, "TIFFSetErrorHandler");
  ok &= Look(g_fn.open_w, "TIFFOpenW");
  ok &= Look(g_fn.open, "TIFFOpen");
  ok &= Look(g_fn.vget_field, "TIFFVGetField");
  ok &= Look(g_fn.close, "TIFFClose");
  ok &= Look(g_fn.memcpy, "_TIFFmemcpy");
  ok &= Look(g_fn.malloc, "_TIFFmalloc");
  ok &= Look(g_fn.read_scanline, "TIFFReadScanline");
  ok &= Look(g_fn.write_scanline, "TIFFWriteScanline");
  ok &= Look(g_fn.flush, "TIFFFlush");
  ok &= Look(g_fn.vset_field, "TIFFVSetField");
  ok &= Look(g_fn.scanline_size, "TIFFScanlineSize");
  ok &= Look(g_fn.free, "_TIFFfree");
  if (!ok) {
    // Whatever was found is unusable on its own; the library stays loaded
    // until the next binding or release.
    ModuleHandle keep = g_module;
    g_fn = TiffFunctions{};
    g_module = keep;
  }
  return ok;
}

int TiffGetField(TIFF* tif, uint32_t tag, ...) {
  if (g_fn.vget_field == nullptr || tif == nullptr) return 0;
  va_list ap;
  va_start(ap, tag);
  // A variadic argument list cannot be passed on as such, hence the va_list form.
  int r = g_fn.vget_field(tif, tag, ap);
  va_end(ap);
  return r;
}

int TiffSetField(TIFF* tif, uint32_t tag, ...) {
  if (g_fn.vset_field == nullptr || tif == nullptr) return 0;
  va_list ap;
  va_start(ap, tag);
  int r = g_fn.vset_field(tif, tag, ap);
  va_end(ap);
  return r;
}

}  // namespace zel::chart
