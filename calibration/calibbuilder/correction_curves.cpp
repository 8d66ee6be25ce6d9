/*
 * Runs the curve generator on a filled working record and hands its curves to FinishCurves,
 * folding the codes of both stages into 0, -1 and -2. An exception ends here as a code too.
 */
#include "calibration/calibbuilder/correction_curves.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

int BuildCorrectionTables(const CBWorkRecord& work, const std::int32_t* channel_ids, std::uint16_t* tables,
                          std::size_t output_bytes, const calib::InkLimitHook& ink_limit) {
  try {
    auto gencal = std::make_unique<CGencal>();
    if (work.colorimetry_method == 1) gencal->SetAdaptation(110, 110, 51, 79);
    else gencal->SetAdaptation(0, 0, 0, 0);
    if (channel_ids) gencal->SetChannelIds(channel_ids, work.ink_count);
    const int rc = gencal->Run(work);
    if (rc != GENCAL_OK) return rc == GENCAL_ERR_MEMORY ? -2 : -1;
    if (tables == nullptr) return -1;
    // Clearing waits until the generator has succeeded, so its failure leaves the caller's tables
    // as they were.
    std::memset(tables, 0, output_bytes);
    // These are bare pointers; gencal stays alive until FinishCurves has read through them.
    std::vector<const std::int32_t*> curves(gencal->InkCount());
    for (int i = 0; i < gencal->InkCount(); ++i) curves[i] = gencal->Curve(i);
    const int fin = calib::FinishCurves(work, curves.data(), gencal->InkCount(), tables, output_bytes, ink_limit);
    if (fin != FINISH_OK) return fin == FINISH_ERR_MEMORY ? -2 : -1;
    return 0;
  } catch (const std::bad_alloc&) {
    return -2;
  } catch (...) {
    return -1;
  }
}
