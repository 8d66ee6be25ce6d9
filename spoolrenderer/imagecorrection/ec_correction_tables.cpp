// The correction table record: building sequence, work buffers, release.
#include <cmath>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_correction.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"

namespace {

// Fills one ECCorrectionTables record from the manual settings and owns the release of its
// buffers. The build clears the record, derives geometry and scaled amounts, allocates tables and
// line buffers to match, and then lets the tone, memory-colour, portrait, HSB and grid builders
// fill them. The allocation sizes depend on values stored earlier in the record, so the order of
// the build matters. Allocation helpers that fail release the whole record, which works because
// released pointers become null.
void* Alloc(uint64_t bytes) {
  // Checked in 64 bits, before the cast could cut the size. Callers treat the null for a zero size
  // as out of memory.
  if (bytes == 0 || bytes > 0x7FFFFFF0u) return nullptr;
  return ECMem_GlobalAlloc(static_cast<uint32_t>(bytes), 1);
}

// Setting the pointer to null lets the release functions run again over a record that is already
// partly or fully released.
template <typename T>
void Release(T*& p) {
  if (p) ECMem_GlobalFree(p);
  p = nullptr;
}

struct NoiseGeometry {
  uint8_t span, first_rows, second_rows, step, border;
};

NoiseGeometry NoiseFor(int32_t level) {
  if (level == 1 || level == 2) return {5, 4, 3, 1, 4};
  if (level >= 3 && level <= 5) return {17, 13, 9, 4, 4};
  return {0, 0, 0, 0, 0};
}

struct SecondGeometry {
  uint8_t window, half, steps[4], size0, size1;
};

// `half` is (window + 1) / 2, for example 7 for a window of 13. Levels outside 1 to 5 give zeros.
SecondGeometry SecondFor(int32_t level) {
  switch (level) {
    case 1: return {5, 3, {1, 1, 2, 2}, 16, 8};
    case 2: return {9, 5, {2, 2, 4, 4}, 16, 8};
    case 3: return {13, 7, {3, 3, 6, 6}, 16, 8};
    case 4: return {21, 11, {5, 5, 10, 10}, 18, 9};
    case 5: return {21, 11, {5, 5, 10, 20}, 22, 16};
    default: return {0, 0, {0, 0, 0, 0}, 0, 0};
  }
}

// Looks at all 25 slots, whatever the group counts say, so a shift in an uncounted slot also turns
// HSB on.
bool AnyHSBShift(const ECManualParams* m) {
  for (const auto& p : m->hsb) {
    if (p.hue != 0 || p.saturation != 0 || p.brightness != 0) return true;
  }
  return false;
}

int32_t* AllocLine(int32_t values) { return static_cast<int32_t*>(Alloc(static_cast<uint64_t>(values) * 4)); }

}  // namespace

extern "C" {

// The slot limits 8 + 9 + 8 add up to EC_HSB_POINTS, so the sum of the results fits the point
// arrays. Counts of 12, -1 and 5 become 8, 0 and 5.
void EC_HSBGroupCounts(const ECManualParams* manual, int32_t counts[3]) {
  static const int32_t kSlots[3] = {8, 9, 8};
  for (int g = 0; g < 3; ++g) {
    const int32_t n = manual ? manual->hsb_counts[g] : 0;
    counts[g] = n < 0 ? 0 : (n > kSlots[g] ? kSlots[g] : n);
  }
}

int32_t EC_PortraitCount(const ECManualParams* manual, int32_t curve) {
  const int32_t n = manual->portrait_counts[curve];
  return n > EC_PORTRAIT_SLOTS ? EC_PORTRAIT_SLOTS : n;
}

// An unknown format still returns 0; only a byte count of 0 tells the caller.
int EC_GetPixelLayout(int32_t format, int32_t* bytes, int32_t positions[3]) {
  int32_t n = 3, r = 0, g = 1, b = 2;
  switch (format) {
    case 0:
    case 6: break;
    case 1: r = 2; b = 0; break;
    case 2: n = 4; r = 1; g = 2; b = 3; break;
    case 3: n = 4; r = 2; g = 1; b = 0; break;
    case 4: n = 4; r = 3; g = 2; b = 1; break;
    case 5: n = 4; break;
    default: n = 0; break;
  }
  if (bytes) *bytes = n;
  if (positions) {
    positions[0] = r;
    positions[1] = g;
    positions[2] = b;
  }
  return 0;
}

// The scale is the square root of the area ratio: 1000 x 500 out of 2000 x 1000 is 0.25, which
// gives 0.5. Working sizes above the full size stay at 1.0, and so does `scale` on a bad image.
int EC_GetSharpnessScale(const ECCorrectionImage* image, double* scale) {
  if (!scale) return EC_CORR_BAD_ARGUMENT;
  *scale = 1.0;
  if (!image || image->full_width <= 0 || image->full_height <= 0) return EC_CORR_BAD_ARGUMENT;
  const double r = (static_cast<double>(image->height) * image->width) /
                   (static_cast<double>(image->full_height) * image->full_width);
  if (r < 0) return EC_CORR_BAD_ARGUMENT;
  *scale = r <= 1.0 ? std::sqrt(r) : 1.0;
  return 0;
}

// Overwrites the pointers in `set` without freeing them, so the set must be empty on entry. Sizes
// of zero or less also report no memory.
int EC_AllocRowSet(int32_t rows, int32_t row_bytes, ECRowSet* set) {
  if (!set || rows <= 0 || row_bytes <= 0) return EC_CORR_NO_MEMORY;
  set->block = static_cast<uint8_t*>(Alloc(static_cast<uint64_t>(rows) * static_cast<uint64_t>(row_bytes)));
  set->rows = static_cast<uint8_t**>(Alloc(static_cast<uint64_t>(rows) * sizeof(uint8_t*)));
  if (!set->block || !set->rows) {
    EC_FreeRowSet(set);
    return EC_CORR_NO_MEMORY;
  }
  for (int32_t i = 0; i < rows; ++i) set->rows[i] = set->block + static_cast<size_t>(i) * row_bytes;
  set->count = rows;
  return 0;
}

int EC_FreeRowSet(ECRowSet* set) {
  if (!set) return 0;
  Release(set->block);
  Release(set->rows);
  set->count = 0;
  return 0;
}

// Starts each table as the identity from 8-bit input to a scale four times as fine: 255 maps to
// 1020. A failure frees the whole record, so its other pointers must be null or valid beforehand.
int EC_AllocToneTables(ECCorrectionTables* t) {
  for (auto& table : t->tables) {
    table = static_cast<int32_t*>(Alloc(256 * 4));
    if (!table) {
      EC_FreeCorrectionTables(t);
      return EC_CORR_NO_MEMORY;
    }
    for (int i = 0; i < 256; ++i) table[i] = i * 4;
  }
  return 0;
}

int EC_AllocHSBTables(ECCorrectionTables* t, int32_t count) {
  if (count > EC_HSB_POINTS) count = EC_HSB_POINTS;
  for (int32_t p = 0; p < count; ++p) {
    t->hue_w[p] = AllocLine(361);
    t->sat_w[p] = AllocLine(257);
    t->bri_w[p] = AllocLine(256);
    t->allocated_points = p + 1;
    if (!t->hue_w[p] || !t->sat_w[p] || !t->bri_w[p]) {
      EC_FreeCorrectionTables(t);
      return EC_CORR_NO_MEMORY;
    }
  }
  return 0;
}

int EC_AllocFilterBuffers(const ECCorrectionImage* image, ECCorrectionTables* t, int hsb_active,
                          const ECManualParams* manual) {
  if (EC_AllocToneTables(t) != 0) return EC_CORR_NO_MEMORY;
  const int32_t w = image && image->width > 0 ? image->width : 0;
  // Rounded up so that an odd width keeps its last pixel: 101 gives 51.
  const int32_t half = (w + 1) / 2;
  auto fail = [t]() {
    EC_FreeCorrectionTables(t);
    return EC_CORR_NO_MEMORY;
  };
  if (t->noise_level >= 1 && t->noise_level <= 5 && w > 0) {
    const int32_t border = t->nr_geometry[4];
    if (EC_AllocRowSet(t->nr_geometry[1], w + 2 * border + 1, &t->nr_sets[0]) != 0) return fail();
    if (!(t->nr_lines[0] = AllocLine(w + 1))) return fail();
    for (int k = 1; k < 3; ++k) {
      if (EC_AllocRowSet(t->nr_geometry[2], half + 2 * border + 1, &t->nr_sets[k]) != 0) return fail();
      if (!(t->nr_lines[k] = AllocLine(half + 1))) return fail();
    }
  }
  if (t->f2_level >= 1 && t->f2_level <= 5 && w > 0) {
    const int32_t win = t->f2_window;
    // Level 5 has a window of 21 and takes w + 40 bytes per row; level 1 has a window of 5 and
    // takes w + 4.
    const int32_t bytes = t->f2_level == 5 ? w + 2 * win - 2 : w + win - 1;
    if (EC_AllocRowSet(win, bytes, &t->f2_sets[0]) != 0) return fail();
    if (!(t->f2_lines[0] = AllocLine(w + 1))) return fail();
    for (int k = 1; k < 3; ++k) {
      if (EC_AllocRowSet(t->f2_half, half + t->f2_half - 1, &t->f2_sets[k]) != 0) return fail();
      if (!(t->f2_lines[k] = AllocLine(half + 1))) return fail();
    }
  }
  if (t->sharp_amount != 0 && w > 0) {
    // A positive amount needs one sample per pixel, a negative one three 32-bit values. For w =
    // 100 at 8 bits that is 104 or 1248 bytes per row.
    const int32_t bytes = t->sharp_amount > 0 ? (w + 4) * ((image->bits == 8) ? 1 : 2) : (3 * w + 12) * 4;
    if (EC_AllocRowSet(5, bytes, &t->sharp_rows) != 0) return fail();
  }
  if (hsb_active) {
    int32_t counts[3];
    EC_HSBGroupCounts(manual, counts);
    // No `fail()` here: EC_AllocHSBTables has already released the record.
    if (EC_AllocHSBTables(t, counts[0] + counts[1] + counts[2]) != 0) return EC_CORR_NO_MEMORY;
  }
  return 0;
}

int EC_FreeToneTables(ECCorrectionTables* t) {
  if (!t) return 0;
  for (auto& table : t->tables) Release(table);
  for (int p = 0; p < EC_HSB_POINTS; ++p) {
    Release(t->hue_w[p]);
    Release(t->sat_w[p]);
    Release(t->bri_w[p]);
  }
  t->allocated_points = 0;
  return 0;
}

int EC_FreeGrid(ECCorrectionTables* t) {
  if (!t) return 0;
  Release(t->grid);
  Release(t->node_block);
  return 0;
}

int EC_FreeDodgeTables(ECCorrectionTables* t) {
  if (!t) return 0;
  Release(t->dodge_c1);
  Release(t->dodge_c2);
  Release(t->profile);
  return 0;
}

// Neither the record itself nor `lookup` is released here.
int EC_FreeCorrectionTables(ECCorrectionTables* t) {
  if (!t) return 0;
  EC_FreeRowSet(&t->sharp_rows);
  for (int k = 0; k < 3; ++k) {
    EC_FreeRowSet(&t->nr_sets[k]);
    EC_FreeRowSet(&t->f2_sets[k]);
    Release(t->nr_lines[k]);
    Release(t->f2_lines[k]);
  }
  t->filter_state[0] = t->filter_state[1] = 0;
  EC_FreeToneTables(t);
  EC_FreeGrid(t);
  EC_FreeDodgeTables(t);
  return 0;
}

int EC_BuildCorrectionTables(const ECCorrectionImage* image, ECGridOptions* options, const ECManualParams* manual,
                             ECCorrectionTables* t) {
  if (!options || !manual || !t) return EC_CORR_BAD_ARGUMENT;
  // Buffers from an earlier build must be released before this call, since their pointers are
  // wiped here.
  std::memset(t, 0, sizeof(*t));
  if (options->nodes == 0) options->nodes = 17;
  if (options->threshold == 0.0) options->threshold = 0.4;

  t->noise_level = manual->noise_level;
  const NoiseGeometry nr = NoiseFor(manual->noise_level);
  t->nr_geometry[0] = nr.span;
  t->nr_geometry[1] = nr.first_rows;
  t->nr_geometry[2] = nr.second_rows;
  t->nr_geometry[3] = nr.step;
  t->nr_geometry[4] = nr.border;
  t->f2_level = manual->filter2_level;
  const SecondGeometry f2 = SecondFor(manual->filter2_level);
  t->f2_window = f2.window;
  t->f2_half = f2.half;
  std::memcpy(t->f2_steps, f2.steps, 4);
  t->f2_sizes[0] = f2.size0;
  t->f2_sizes[1] = f2.size1;

  t->sharp_amount = manual->sharpness;
  t->sharp_threshold = manual->sharpness_threshold;
  t->sharp_radius = 5;
  double scale = 0;
  if (image && EC_GetSharpnessScale(image, &scale) == 0 && scale >= 0) {
    // Must precede the buffer allocation, which tests the scaled amount. Truncation can switch
    // sharpening off: 1 at scale 0.5 becomes 0, and no rows are allocated.
    t->sharp_amount = static_cast<int32_t>(manual->sharpness * scale);
    t->sharp_threshold = static_cast<int32_t>(manual->sharpness_threshold * scale);
  }

  for (int i = 0; i < 256; ++i) t->ramp[i] = i;
  // Turns percent into 128ths, rounding positive values: 100 gives 128, 120 gives 154.
  for (int i = 0; i < 4; ++i) t->sat_gain[i] = (manual->saturation[i] * 128 + 50) / 100;
  t->mix[0] = manual->mix[0];
  // The offsets 38, 76 and 14 sum to 128, so zero settings leave plain luminance weights.
  t->mix[1] = manual->mix[1] + 38;
  t->mix[2] = manual->mix[2] + 76;
  t->mix[3] = manual->mix[3] + 14;

  if (AnyHSBShift(manual)) options->flags |= EC_GRID_HSB;

  int rc = EC_BuildDodgeTables(options, manual, t);
  if (rc != 0) return rc;
  rc = EC_AllocFilterBuffers(image, t, (options->flags & EC_GRID_HSB) != 0, manual);
  if (rc != 0) return rc;
  rc = EC_BuildToneCurves(manual, t);
  if (rc == 0) rc = EC_BuildMemoryColors(manual, t);
  if (rc == 0) rc = EC_ApplyPortraitCurves(image, manual, t);
  if (rc != 0) {
    EC_FreeCorrectionTables(t);
    return rc;
  }
  if (options->flags & EC_GRID_MONOCHROME) {
    // Monochrome wins over HSB. The change reaches the caller's options and the grid builder
    // below; HSB tables already allocated stay until release.
    options->flags &= ~static_cast<uint32_t>(EC_GRID_HSB);
  } else if (options->flags & EC_GRID_HSB) {
    EC_BuildHSBTables(image, manual, t);
  }
  // Comes last because the grid builder receives the finished tables.
  if (options->flags & EC_GRID_BUILD) {
    rc = EC_BuildColorGrid(options, manual, t);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // extern "C"
