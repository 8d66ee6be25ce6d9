/*
 * Keeps one process-wide set of PhotoTune functions behind a mutex and hands out copies, so a
 * caller's set stays whole even if another thread rebinds meanwhile.
 */
#include "printhub/imaging/phototune_binding.h"

#include <mutex>

namespace {

std::mutex g_lock;
PhotoTuneFunctions g_functions{};
bool g_bound = false;

}  // namespace

void BindPhotoTune(const PhotoTuneFunctions* functions) {
  std::lock_guard<std::mutex> hold(g_lock);
  // An incomplete set unbinds, just as null does.
  g_bound = functions && functions->GetParameter && functions->Init && functions->DoEnhance &&
            functions->Exit;
  g_functions = g_bound ? *functions : PhotoTuneFunctions{};
}

bool GetBoundPhotoTune(PhotoTuneFunctions* out) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_bound) *out = g_functions;
  return g_bound;
}
