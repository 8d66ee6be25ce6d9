// The fast path: a band goes to the target without the chain.
#include <algorithm>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_api.h"

namespace {

uint8_t* RowOf(void* pixels, const ECImageDesc* d, int32_t row) {
  const int64_t stored = (d->kind & EC_KIND_BOTTOM_UP) ? d->height - 1 - row : row;
  return static_cast<uint8_t*>(pixels) + stored * static_cast<int64_t>(d->bytes_per_line);
}

}  // namespace

extern "C" int ECApi_CopyBand(ECChain* chain, const ECImageDesc* band, const void* source, const ECImageDesc* target,
                              void* target_pixels) {
  if (!chain || !band || !source || !target || !target_pixels) return EC_ERR_NULL_POINTER;
  ECHandle* handle = chain->handle;
  const ECEngineSteps* steps = ECApi_EngineSteps();
  const bool convert = handle && (handle->correction_on || handle->convert_on) && steps->convert_line;
  // Never more rows or bytes than both pictures hold.
  const int32_t rows = std::min(band->height, target->height);
  const int32_t width = std::min(band->width, target->width);
  // The size comes from the band's pixels alone, so the plain copy relies on the target having the
  // same pixel layout. A width of zero or less copies nothing.
  const int64_t bytes = width > 0 ? static_cast<int64_t>(width) * (band->bits_per_pixel / 8) : 0;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* from = RowOf(const_cast<void*>(source), band, r);
    uint8_t* to = RowOf(target_pixels, target, r);
    if (convert)
      steps->convert_line(handle, from, band, to, target);
    else if (bytes > 0)
      std::memcpy(to, from, static_cast<size_t>(bytes));
  }
  return EC_OK;
}
