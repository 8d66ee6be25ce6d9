// The TIFF functions the chart maker binds, under the names it looks up:
// a wide-path open on top of libtiff's own and libtiff's calls passed on.
// libtiff's functions are taken from its own handle so that these
// definitions never call themselves.
#include <dlfcn.h>
#include <tiffio.h>

#include <cstdarg>
#include <string>

#include "platform/text.h"

namespace {

// The handle is opened once, on the first lookup, and kept from then on. A failed open is not
// tried again: every later lookup then yields null.
void* Real(const char* name) {
  static void* lib = dlopen("libtiff.so.6", RTLD_NOW | RTLD_LOCAL);
  return lib != nullptr ? dlsym(lib, name) : nullptr;
}

// F has to match the C signature of the named function exactly; the cast checks nothing.
template <typename F>
F Fn(const char* name) {
  return reinterpret_cast<F>(Real(name));
}

}  // namespace

// C linkage keeps the names unmangled and default visibility exports them, so a lookup by plain
// name finds them.
#define SHIM_EXPORT extern "C" __attribute__((visibility("default")))

// Resolves plain TIFFOpen and hands it the path as UTF-8. Null arguments are turned away first
// because building the string view reads up to the terminator.
SHIM_EXPORT TIFF* TIFFOpenW(const char16_t* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  std::u16string_view wide(path);
  static auto open = Fn<TIFF* (*)(const char*, const char*)>("TIFFOpen");
  if (open == nullptr) return nullptr;
  std::string utf8 = zel::ToUtf8(wide);
  return open(utf8.c_str(), mode);
}

// The local static is resolved on the first call and reused, as in the functions below. When it is
// null the caller sees an ordinary failed open.
SHIM_EXPORT TIFF* TIFFOpen(const char* path, const char* mode) {
  static auto f = Fn<TIFF* (*)(const char*, const char*)>("TIFFOpen");
  return f != nullptr ? f(path, mode) : nullptr;
}

SHIM_EXPORT void _TIFFmemset(void* p, int v, tmsize_t c) {
  static auto f = Fn<void (*)(void*, int, tmsize_t)>("_TIFFmemset");
  f(p, v, c);
}

SHIM_EXPORT TIFFErrorHandler TIFFSetWarningHandler(TIFFErrorHandler h) {
  static auto f = Fn<TIFFErrorHandler (*)(TIFFErrorHandler)>("TIFFSetWarningHandler");
  return f(h);
}

SHIM_EXPORT TIFFErrorHandler TIFFSetErrorHandler(TIFFErrorHandler h) {
  static auto f = Fn<TIFFErrorHandler (*)(TIFFErrorHandler)>("TIFFSetErrorHandler");
  return f(h);
}

// The callee consumes ap, so afterwards the caller may only end it, not read from it again.
SHIM_EXPORT int TIFFVGetField(TIFF* t, uint32_t tag, va_list ap) {
  static auto f = Fn<int (*)(TIFF*, uint32_t, va_list)>("TIFFVGetField");
  return f(t, tag, ap);
}

SHIM_EXPORT void TIFFClose(TIFF* t) {
  static auto f = Fn<void (*)(TIFF*)>("TIFFClose");
  f(t);
}

SHIM_EXPORT void _TIFFmemcpy(void* d, const void* s, tmsize_t c) {
  static auto f = Fn<void (*)(void*, const void*, tmsize_t)>("_TIFFmemcpy");
  f(d, s, c);
}

// Memory from here belongs to libtiff's allocator and goes back through _TIFFfree.
SHIM_EXPORT void* _TIFFmalloc(tmsize_t s) {
  static auto f = Fn<void* (*)(tmsize_t)>("_TIFFmalloc");
  return f(s);
}

SHIM_EXPORT int TIFFReadScanline(TIFF* t, void* buf, uint32_t row, uint16_t sample) {
  static auto f = Fn<int (*)(TIFF*, void*, uint32_t, uint16_t)>("TIFFReadScanline");
  return f(t, buf, row, sample);
}

SHIM_EXPORT int TIFFWriteScanline(TIFF* t, void* buf, uint32_t row, uint16_t sample) {
  static auto f = Fn<int (*)(TIFF*, void*, uint32_t, uint16_t)>("TIFFWriteScanline");
  return f(t, buf, row, sample);
}

SHIM_EXPORT int TIFFFlush(TIFF* t) {
  static auto f = Fn<int (*)(TIFF*)>("TIFFFlush");
  return f(t);
}

// The arguments in ap must have the types libtiff expects for tag; nothing here converts them.
SHIM_EXPORT int TIFFVSetField(TIFF* t, uint32_t tag, va_list ap) {
  static auto f = Fn<int (*)(TIFF*, uint32_t, va_list)>("TIFFVSetField");
  return f(t, tag, ap);
}

SHIM_EXPORT tmsize_t TIFFScanlineSize(TIFF* t) {
  static auto f = Fn<tmsize_t (*)(TIFF*)>("TIFFScanlineSize");
  return f(t);
}

SHIM_EXPORT void _TIFFfree(void* p) {
  static auto f = Fn<void (*)(void*)>("_TIFFfree");
  f(p);
}
