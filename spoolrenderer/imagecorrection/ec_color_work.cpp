// Colour work of a handle: preparation, converter set and line conversion.
#include "spoolrenderer/imagecorrection/ec_color_work.h"

#include <cstring>

#include "spoolrenderer/imagecorrection/analysis/ec_link_object.h"

namespace {

// Matrix entries in ten-thousandths, so 4361 means 0.4361; ECColor_SpaceSlot supplies the
// denominator. The rows of both tables add up to about 0.9643, 1.0 and 0.8251, so they share one
// white.
constexpr int32_t kSrgb[9] = {4361, 3851, 1431, 2224, 7169, 606, 139, 971, 7141};
constexpr int32_t kAdobe[9] = {6098, 2053, 1492, 3111, 6257, 632, 194, 609, 7448};

// A null space counts as empty. The second gamma matters only when gamma_negative is set, as it is
// not used otherwise.
bool Empty(const ECColorSpace* s) {
  if (!s) return true;
  if (s->gamma10 != 0) return false;
  if (s->gamma_negative && s->gamma10_again) return false;
  for (int32_t v : s->matrix) {
    if (v != 0) return false;
  }
  return true;
}

bool GoodLayout(const ECXformLayout& l) {
  return l.width > 0 && l.height > 0 && (l.in_bits == 8 || l.in_bits == 16) && (l.out_bits == 8 || l.out_bits == 16) &&
         l.in_bytes >= 0 && l.out_bytes >= 0 && l.in_type >= 0 && l.out_type >= 0;
}

// Pixel description of a line of `width` pixels; 1204 for an unknown format.
int Describe(int32_t width, int32_t height, int32_t bits, int32_t in_format, int32_t out_format, ECXformLayout* l) {
  int32_t in_code = 0, in_bytes = 0, out_code = 0, out_bytes = 0;
  if (ECColor_LayoutCode(in_format, bits, width, &in_code, &in_bytes) != 0) return EC_WORK_BAD_FORMAT;
  if (ECColor_LayoutCode(out_format, bits, width, &out_code, &out_bytes) != 0) return EC_WORK_BAD_FORMAT;
  *l = {width, height, bits, in_bytes, in_code, bits, out_bytes, out_code};
  return 0;
}

int32_t OutFormat(const ECImageInfo* info) {
  return info->output_format == info->format ? info->format : info->output_format;
}

// Writes one sample per pixel. `bytes` steps `src` in units of T, so for 16-bit data a step of 3
// moves 6 bytes.
template <typename T>
void Luma(const T* src, int32_t n, int32_t bytes, const int32_t* pos, bool ycc, T* out) {
  for (int32_t i = 0; i < n; ++i, src += bytes) {
    // The weights 76, 38 and 14 add up to 128, which the shift by 7 divides out again, so a grey
    // pixel keeps its exact value.
    out[i] = ycc ? src[0] : static_cast<T>((76 * src[pos[1]] + 38 * src[pos[0]] + 14 * src[pos[2]]) >> 7);
  }
}

// Writes three signed values per pixel: luma, then two colour differences in the order `b_first`
// picks. For r 200, g 100, b 50 the sum is 15900, so y is 124, r - y is 76 and b - y is -74.
template <typename T>
void Diff(const T* src, int32_t n, int32_t bytes, const int32_t* pos, bool b_first, bool ycc, int32_t* out) {
  for (int32_t i = 0; i < n; ++i, src += bytes, out += 3) {
    if (ycc) {
      out[0] = src[0];
      // Takes off the midpoint, so that a stored 128 means no colour difference.
      out[1] = src[1] - 128;
      out[2] = src[2] - 128;
      continue;
    }
    const int32_t r = src[pos[0]], g = src[pos[1]], b = src[pos[2]];
    const int32_t y = (76 * g + 38 * r + 14 * b) >> 7;
    out[0] = y;
    out[1] = b_first ? b - y : r - y;
    out[2] = b_first ? r - y : b - y;
  }
}

// `which` picks the output: 0 gives luma at the source's sample width, 1 and 2 give int32 triples
// that differ in the order of the two differences. The target needs room for one sample or three
// int32 values per pixel.
int LineTransform(const ECImageInfo* info, const void* source, void* target, int which) {
  if (!info || !source || !target) return EC_CORR_BAD_ARGUMENT;
  int32_t bytes = 0, pos[3];
  EC_GetPixelLayout(info->format, &bytes, pos);
  // `bytes` starts at 0, so a format that gets no pixel size ends here, before `pos` is read. The
  // call then reports success with the target untouched.
  if (bytes == 0 || info->width <= 0) return 0;
  const bool ycc = info->format == 6;
  if (info->bits_per_channel == 16) {
    const auto* s = static_cast<const uint16_t*>(source);
    if (which == 0) Luma(s, info->width, bytes, pos, ycc, static_cast<uint16_t*>(target));
    else Diff(s, info->width, bytes, pos, which == 2, ycc && which == 2, static_cast<int32_t*>(target));
  } else {
    const auto* s = static_cast<const uint8_t*>(source);
    if (which == 0) Luma(s, info->width, bytes, pos, ycc, static_cast<uint8_t*>(target));
    else Diff(s, info->width, bytes, pos, which == 2, ycc && which == 2, static_cast<int32_t*>(target));
  }
  return 0;
}

// Folds a null handle and a handle without colour work into one null, so callers test a single
// pointer.
ECColorWork* WorkOf(ECHandle* h) { return h ? static_cast<ECColorWork*>(h->color_work) : nullptr; }

}  // namespace

extern "C" {

// Either output may be null. Lines are counted without padding: 100 pixels of format 2 at 16 bits
// take 100 * 2 * 4 = 800 bytes. Formats 0, 1 and 6 have three samples, the others four.
int ECColor_LayoutCode(int32_t format, int32_t bits, int32_t width, int32_t* code, int32_t* line_bytes) {
  static const int32_t kCodes[7] = {0, 1, 2, 5, 3, 4, 6};
  if (format < 0 || format > 6) return EC_WORK_BAD_FORMAT;
  const int32_t samples = (format <= 1 || format == 6) ? 3 : 4;
  if (code) *code = kCodes[format];
  if (line_bytes) *line_bytes = width * (bits == 16 ? 2 : 1) * samples;
  return 0;
}

void ECColor_SpaceSlot(const ECColorSpace* space, int output, ECXformSlot* slot) {
  *slot = ECXformSlot{};
  slot->kind = 1;
  slot->in_space = output ? EC_XSPACE_XYZ : EC_XSPACE_RGB;
  slot->out_space = output ? EC_XSPACE_RGB : EC_XSPACE_XYZ;
  slot->type = EC_SLOT_MATRIX_CURVE;
  slot->inverse = output ? 1 : 0;
  // Lives only in this call; `space` may point at it because its values are copied into the slot
  // below.
  ECColorSpace fallback{};
  if (Empty(space)) {
    fallback.gamma10 = 22;
    fallback.gamma10_again = 22;
    fallback.gamma_negative = 1;
    // An empty output space falls back to a different matrix than an empty input space, though
    // both get gamma 2.2.
    std::memcpy(fallback.matrix, output ? kAdobe : kSrgb, sizeof fallback.matrix);
    space = &fallback;
  }
  for (int i = 0; i < 9; ++i) slot->matrix[i] = {space->matrix[i], 10000};
  slot->curves.kind = space->gamma_negative ? 1 : 0;
  for (int c = 0; c < 3; ++c) {
    // Gammas are stored in tenths, so 22 becomes 22/10. The second one is filled only for curve
    // kind 1 and otherwise stays as the reset left it.
    slot->curves.gamma[c] = {space->gamma10, 10};
    if (space->gamma_negative) slot->curves.second[c] = {space->gamma10_again, 10};
  }
}

// Builds the set from three slots in fixed order: input space, output space, then the correction
// grid as an RGB-to-RGB table. After the argument check `set` is nulled, so a later refusal leaves
// no stale pointer in it.
int ECColor_CreateSet(const ECXformSlot* input, const ECXformSlot* output, const ECCorrectionTables* tables,
                      int32_t mode, const ECXformLayout* layout, ECXformRecord** set) {
  if (!input || !output || !tables || !layout || !set || mode == 0) return EC_XFORM_BAD_REQUEST;
  *set = nullptr;
  if (!GoodLayout(*layout)) return EC_XFORM_BAD_LAYOUT;
  const uint8_t* nodes[3] = {EC_GridNodes(tables, 0), EC_GridNodes(tables, 1), EC_GridNodes(tables, 2)};
  if (!tables->grid || !nodes[0]) return EC_XFORM_BAD_REQUEST;
  // The stored node lists lie one after another: R, G, B.
  const int32_t counts[3] = {tables->nodes_r, tables->nodes_g, tables->nodes_b};
  ECXformSlot slots[3] = {*input, *output, ECXformSlot{}};
  ECXformSlot& t = slots[2];
  t.kind = 1;
  t.in_space = EC_XSPACE_RGB;
  t.out_space = EC_XSPACE_RGB;
  t.type = EC_SLOT_TABLE;
  t.entry_kind = 0;
  t.inputs = 3;
  // `counts` is on this function's stack, so the pointer is good only until ECXform_Create
  // returns.
  t.grid_counts = counts;
  t.out_bits = 8;
  t.outputs = 3;
  t.table = tables->grid;
  // One pointer serves all three channels, because the node lists are adjacent and the counts tell
  // where each one ends.
  t.positions = nodes[0];
  return ECXform_Create(slots, layout, mode, set);
}

// Changes the line format of an existing set without rebuilding its tables.
int ECColor_ReconfigureSet(ECXformRecord* set, const ECXformLayout* layout) {
  if (!set || !layout || !set->part) return EC_XFORM_BAD_REQUEST;
  if (!GoodLayout(*layout)) return EC_XFORM_BAD_LAYOUT;
  ECLinkObject* o = set->part;
  // Line buffers of the object were sized for its first width.
  if ((o->swap || o->ycc) && layout->width > o->request.pixels) return EC_XFORM_BAD_LAYOUT;
  // Nothing can fail from here on, so the request is changed as a whole or not at all. The layout
  // types pass through ECLink_LayoutCode because the request keeps its own codes.
  o->request.pixels = layout->width;
  o->request.lines = layout->height;
  o->request.in_bits = layout->in_bits;
  o->request.in_bytes = layout->in_bytes;
  o->request.in_layout = ECLink_LayoutCode(layout->in_type);
  o->request.out_bits = layout->out_bits;
  o->request.out_bytes = layout->out_bytes;
  o->request.out_layout = ECLink_LayoutCode(layout->out_type);
  return 0;
}

// Builds the correction tables, describes the line, then makes the converter set from both; each
// step runs only if the one before it succeeded. On success `work` owns the set until
// ECColor_ReleaseWork.
int ECColor_MakeWork(const ECImageInfo* info, ECGridOptions* options, const ECManualParams* manual,
                     ECColorWork* work) {
  if (!info || !options || !manual || !work) return EC_CORR_BAD_ARGUMENT;
  // A set already in place would be overwritten and lost, so the caller has to release the work
  // first.
  if (work->tables.lookup) return EC_CORR_LOOKUP_EXISTS;
  // Alters the caller's options: the flag is still set after the return.
  options->flags |= EC_GRID_BUILD;
  const ECCorrectionImage image{info->bits_per_channel,
                                info->format,
                                info->width2 > 0 ? info->width2 : info->width,
                                info->height2 > 0 ? info->height2 : info->height,
                                info->width,
                                info->height};
  int rc = EC_BuildCorrectionTables(&image, options, manual, &work->tables);
  if (rc == 0) {
    rc = Describe(info->width, info->height, info->bits_per_channel, info->format, OutFormat(info), &work->layout);
  }
  if (rc == 0) {
    ECXformSlot in{}, out{};
    ECColor_SpaceSlot(info->input_space, 0, &in);
    ECColor_SpaceSlot(info->output_space, 1, &out);
    // Mode 3 is used without an input space or when its gamma_negative is exactly 1, and mode 1
    // otherwise.
    const int32_t mode = (!info->input_space || info->input_space->gamma_negative == 1) ? 3 : 1;
    if (ECColor_CreateSet(&in, &out, &work->tables, mode, &work->layout, &work->tables.lookup) != 0) {
      rc = EC_CORR_LOOKUP_FAILED;
    }
    work->capacity = info->width;
  }
  // These intermediate tables go on success and failure alike. It must come after
  // ECColor_CreateSet, whose table slot points straight at the grid.
  EC_FreeDodgeTables(&work->tables);
  EC_FreeToneTables(&work->tables);
  EC_FreeGrid(&work->tables);
  // Puts the block back to empty, with a null lookup, so that a later call is not refused.
  if (rc != 0) ECColor_ReleaseWork(work);
  return rc;
}

// Null is accepted. The lookup is nulled once destroyed, so a second call does not destroy it
// again and ECColor_MakeWork can fill the block anew.
int ECColor_ReleaseWork(ECColorWork* work) {
  if (!work) return 0;
  if (work->tables.lookup) ECXform_Destroy(work->tables.lookup);
  work->tables.lookup = nullptr;
  EC_FreeCorrectionTables(&work->tables);
  work->layout = ECXformLayout{};
  work->capacity = 0;
  return 0;
}

// Runs one line through the set and adapts the set first when the line's format differs from the
// last one used. Table failures and format failures both come back as EC_CORR_LOOKUP_FAILED.
int ECColor_ConvertLine(const ECImageInfo* info, const ECGridOptions*, ECColorWork* work, const void* source,
                        void* target) {
  if (!info || !work || !source || !target) return EC_CORR_BAD_ARGUMENT;
  ECXformRecord* set = work->tables.lookup;
  if (!set) return EC_CORR_LOOKUP_FAILED;
  ECXformLayout want{};
  if (Describe(info->width, 1, info->bits_per_channel, info->format, OutFormat(info), &want) != 0) {
    return EC_CORR_LOOKUP_FAILED;
  }
  const ECXformLayout& have = work->layout;
  // Height is left out, since a single line does not depend on it. Output bits need no test
  // either: Describe gives both sides the same depth.
  if (want.width != have.width || want.in_type != have.in_type || want.out_type != have.out_type ||
      want.in_bits != have.in_bits) {
    want.height = info->height > 0 ? info->height : 1;
    if (ECColor_ReconfigureSet(set, &want) != 0) return EC_CORR_LOOKUP_FAILED;
    // Recorded only after the set has accepted the layout, so after a refusal the next line
    // compares against the old one and tries again.
    work->layout = want;
  }
  return ECXform_RunLine(set, source, target) == 0 ? 0 : EC_CORR_LOOKUP_FAILED;
}

int ECLine_ToLuminance(const ECImageInfo* info, const void* source, void* target) {
  return LineTransform(info, source, target, 0);
}

// Order per pixel: luma, red difference, blue difference.
int ECLine_ToLumaDiff(const ECImageInfo* info, const void* source, int32_t* target) {
  return LineTransform(info, source, target, 1);
}

// Order per pixel: luma, blue difference, red difference.
int ECLine_ToLumaDiffRB(const ECImageInfo* info, const void* source, int32_t* target) {
  return LineTransform(info, source, target, 2);
}

// Converts in place, with `rgb` as both source and target; it must hold 3 * pixels bytes, as
// format 0 has three 8-bit samples.
int ECColor_ConvertRun(ECHandle* handle, uint8_t* rgb, int32_t pixels) {
  ECColorWork* work = WorkOf(handle);
  if (!work || !rgb) return EC_CORR_BAD_ARGUMENT;
  if (pixels <= 0) return 0;
  // A copy, so the run's width and format do not reach the handle's own description. The spaces
  // and other fields carry over.
  ECImageInfo info = handle->info;
  info.width = pixels;
  info.height = 1;
  info.bits_per_channel = 8;
  info.format = 0;
  info.output_format = 0;
  return ECColor_ConvertLine(&info, nullptr, work, rgb, rgb);
}

int ECColor_ConvertBandLine(ECHandle* handle, const uint8_t* source, const ECImageDesc* source_desc, uint8_t* target,
                            const ECImageDesc* target_desc) {
  if (!source || !source_desc || !target || !target_desc) return EC_CORR_BAD_ARGUMENT;
  ECColorWork* work = WorkOf(handle);
  if (!work || !work->tables.lookup) {
    // Nothing to convert through: the row is copied as it is.
    const int32_t width = source_desc->width < target_desc->width ? source_desc->width : target_desc->width;
    // The byte count uses the source's pixel size: 100 pixels at 24 bits copy 300 bytes. The
    // target row therefore needs that much room whatever its own format is.
    if (width > 0) std::memcpy(target, source, static_cast<size_t>(width) * (source_desc->bits_per_pixel / 8));
    return 0;
  }
  const int32_t in_format = EC_FormatCode(source_desc->kind);
  const int32_t out_format = EC_FormatCode(target_desc->kind);
  // A negative code marks a kind with no matching line format, and is caught before it gets into
  // `info`.
  if (in_format < 0 || out_format < 0) return EC_WORK_BAD_FORMAT;
  // The narrower of the two widths keeps both rows within bounds; further pixels of a wider target
  // are not written.
  const int32_t width = source_desc->width < target_desc->width ? source_desc->width : target_desc->width;
  if (width <= 0) return 0;
  ECImageInfo info = handle->info;
  info.width = width;
  info.height = 1;
  info.bits_per_channel = 8;
  info.format = in_format;
  info.output_format = out_format;
  return ECColor_ConvertLine(&info, nullptr, work, source, target);
}

}  // extern "C"
