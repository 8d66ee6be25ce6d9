/*
 * Bakes three colour slots into a single lookup table and runs image lines through a device-link
 * part made from it. ECXform_Create checks the layout and slots, then ECXform_Build calls
 * ECXform_BuildStages twice: the first table becomes an input slot of the second chain, and the
 * part is created from the second table. Each build turns slots into link stages, picks a grid,
 * fills a table and drops the stages. The record owns the final table, the chain record and the
 * part until ECXform_Destroy. Link library codes pass through ECXform_MapCode on the
 * table-building path.
 */
#include "spoolrenderer/imagecorrection/analysis/ec_xform.h"

#include <cstdlib>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_memory.h"

namespace {

// lo <= num / den <= hi, with lo and hi in tenths, exactly.
bool WithinTenths(const ECRational& r, int64_t lo, int64_t hi) {
  // A zero denominator is out of range rather than a division error, since the test below
  // multiplies instead of dividing.
  if (r.den == 0) return false;
  int64_t num = r.num, den = r.den;
  // Multiplying an inequality by a negative denominator would reverse it, so the sign moves to the
  // numerator first. With limits 6 and 42, 22/10 gives 220 >= 60 and 220 <= 420 and passes, while
  // 5/10 gives 50 < 60 and fails.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  return 10 * num >= lo * den && 10 * num <= hi * den;
}

// Fixed stages in 1/1024 with offsets in 1/256.
constexpr ECRational kYccToRgb[9] = {{1024, 1024}, {0, 1024},     {1436, 1024}, {1024, 1024}, {-352, 1024},
                                     {-731, 1024}, {1024, 1024},  {1815, 1024}, {0, 1024}};
// -128/256 is -0.5, the midpoint of the two chroma channels; Y has no offset.
constexpr ECRational kYccToRgbOffsets[3] = {{0, 256}, {-128, 256}, {-128, 256}};
// The first row sums to 1024 and the other two to 0, so a gray input keeps its value as Y and has
// no chroma besides the 0.5 offset. Changing one coefficient alone would tint grays.
constexpr ECRational kRgbToYcc[9] = {{306, 1024},  {601, 1024},  {117, 1024}, {-173, 1024}, {-339, 1024},
                                     {512, 1024},  {512, 1024},  {-429, 1024}, {-83, 1024}};
constexpr ECRational kRgbToYccOffsets[3] = {{0, 256}, {128, 256}, {128, 256}};

// Clearing the stage first leaves the fields not set here, such as invert, at zero. The stage
// borrows the coefficient arrays, which therefore have to outlive it; the callers here pass
// file-level constants.
void FixedMatrix(ECLinkStage* s, int32_t in, int32_t out, const ECRational* m, const ECRational* offsets) {
  std::memset(s, 0, sizeof *s);
  s->type = EC_STAGE_MATRIX;
  s->in_space = in;
  s->out_space = out;
  s->rows = 3;
  s->cols = 3;
  s->matrix = m;
  s->offsets = offsets;
}

// Accepts just the table shape the rest of the path handles: three inputs, three outputs, 8 output
// bits and entry kinds 0 to 2. The table's size can't be checked from the slot, so the caller
// answers for it matching the grid counts.
bool TableSlotSound(const ECXformSlot& s) {
  if (!s.grid_counts || !s.table || s.inputs != 3 || s.outputs != 3 || s.entry_kind < 0 || s.entry_kind > 2 ||
      s.out_bits != 8) {
    return false;
  }
  // Positions of the three inputs lie back to back, so this is the start of the current input's
  // run. With counts 17, 9 and 17 the runs start at 0, 17 and 26.
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const int32_t n = s.grid_counts[i];
    // Two points are needed for separate ends at 0 and 255, and strictly rising 8-bit positions
    // can't number more than 256.
    if (n < 2 || n > 256) return false;
    if (s.positions) {
      const uint8_t* p = s.positions + at;
      // The positions have to span the full 0 to 255 range and rise strictly, so that no input
      // falls outside the grid and no interval has zero width.
      if (p[0] != 0 || p[n - 1] != 255) return false;
      for (int j = 1; j < n; ++j) {
        if (p[j] <= p[j - 1]) return false;
      }
    }
    at += static_cast<size_t>(n);
  }
  return true;
}

// A built table as a colour-table slot.
ECXformSlot WrapTable(const ECLinkClut& t) {
  ECXformSlot s{};
  s.kind = 1;
  s.type = EC_SLOT_TABLE;
  s.in_space = ECXform_SpaceCode(t.in_space);
  s.out_space = ECXform_SpaceCode(t.out_space);
  s.entry_kind = t.entry_kind;
  s.inputs = t.inputs;
  s.grid_counts = t.grid_counts;
  s.out_bits = t.out_bits;
  s.outputs = t.outputs;
  s.table = t.entries;
  s.positions = t.positions;
  return s;
}

}  // namespace

extern "C" {

// Gammas have to lie between 0.6 and 4.2. Kind 2 passes without its values being read, and the
// second exponents are looked at only for kind 1, so zero denominators can still reach
// ECXform_FillStages in those cases.
int ECXform_CheckGamma(const ECXformCurves* c) {
  if (!c) return EC_XFORM_BAD_VALUE;
  if (c->kind == 2) return 0;
  if (c->kind != 0 && c->kind != 1) return EC_XFORM_BAD_VALUE;
  for (int ch = 0; ch < 3; ++ch) {
    if (!WithinTenths(c->gamma[ch], 6, 42)) return EC_XFORM_BAD_VALUE;
    if (c->kind == 1 && !WithinTenths(c->second[ch], 6, 42)) return EC_XFORM_BAD_VALUE;
  }
  return 0;
}

// Stops at the first bad slot, and the code tells the cause: a malformed slot, a value out of
// range or an unusable table. Matrix coefficients may run from -2.0 to 2.0.
int ECXform_CheckProfiles(const ECXformSlot* slots, int32_t count) {
  if (!slots || count < 1) return EC_XFORM_BAD_REQUEST;
  for (int i = 0; i < count; ++i) {
    const ECXformSlot& s = slots[i];
    if (s.kind != 1 || s.in_space < 0 || s.out_space < 0 || (s.type != 0 && s.type != 1)) return EC_XFORM_BAD_REQUEST;
    if (s.type == EC_SLOT_MATRIX_CURVE) {
      if (s.inverse != 0 && s.inverse != 1) return EC_XFORM_BAD_REQUEST;
      if (ECXform_CheckGamma(&s.curves) != 0) return EC_XFORM_BAD_VALUE;
      for (const ECRational& v : s.matrix) {
        if (!WithinTenths(v, -20, 20)) return EC_XFORM_BAD_VALUE;
      }
    } else if (!TableSlotSound(s)) {
      return EC_XFORM_BAD_TABLE;
    }
  }
  return 0;
}

// Several device codes fall together on RGB, so ECXform_SpaceCode can't restore them: code 4
// becomes RGB and comes back as 0. A code without a stage space, such as 1, gives -1.
int32_t ECXform_StageKind(int32_t code) {
  switch (code) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5: return EC_LSPACE_RGB;
    case 6: return EC_LSPACE_YCC;
    case 7: return EC_LSPACE_LAB;
    case 8: return EC_LSPACE_XYZ;
    default: return -1;
  }
}

int32_t ECXform_SpaceCode(int32_t stage_space) {
  switch (stage_space) {
    case EC_LSPACE_RGB: return 0;
    case EC_LSPACE_LAB: return 7;
    case EC_LSPACE_XYZ: return 8;
    case EC_LSPACE_YCC: return 6;
    default: return 255;
  }
}

// Folds link codes into this interface's codes. Both 0 and 1000 count as success, and a code not
// listed becomes the general failure.
int ECXform_MapCode(int code) {
  switch (code) {
    case 0:
    case 1000: return 0;
    case -2400:
    case -1600:
    case -1000: return EC_XFORM_BAD_TABLE;
    case -2200: return EC_XFORM_BAD_LAYOUT;
    case -2000: return EC_XFORM_NO_MEMORY_TABLE;
    case -1800: return EC_XFORM_NO_MEMORY;
    case -1400:
    case -1200: return EC_XFORM_BAD_VALUE;
    default: return EC_XFORM_FAILED;
  }
}

void* ECXform_Alloc(uint32_t count, uint32_t size) {
  // The product is formed in 64 bits because two 32-bit factors can wrap: 65536 x 65536 would
  // become 0 and yield a block far too small.
  const uint64_t bytes = static_cast<uint64_t>(count) * size;
  if (bytes > 0xFFFFFFF0u) return nullptr;
  return ECMem_GlobalAlloc(static_cast<uint32_t>(bytes), 1);
}

// These blocks come from calloc, zero-filled, and go back through ECXform_FreeRaw; blocks of
// ECXform_Alloc are released with ECMem_GlobalFree instead. The two must not be mixed.
void* ECXform_AllocRaw(uint32_t bytes) { return bytes == 0 ? nullptr : std::calloc(1, bytes); }
void ECXform_FreeRaw(void* block) { std::free(block); }

void ECXform_FixedInputStage(ECLinkStage* stage) {
  if (stage) FixedMatrix(stage, EC_LSPACE_YCC, EC_LSPACE_RGB, kYccToRgb, kYccToRgbOffsets);
}

// Has to agree with ECXform_FillStages, because ECXform_BuildStages allocates exactly this many
// stages. A matrix-and-curve slot, a table slot and a YCC source give 2 + 1 + 1 = 4.
int32_t ECXform_StageCount(const ECXformSlot* slots, int32_t count, int32_t src_type, int32_t dst_type) {
  int32_t n = (src_type == 6 ? 1 : 0) + (dst_type == 6 ? 1 : 0);
  for (int i = 0; i < count; ++i) n += slots[i].type == EC_SLOT_MATRIX_CURVE ? 2 : 1;
  return n;
}

// The stages point into the slots and the curve array, so both have to stay alive and unmoved
// while the chain is in use. The caller provides room for ECXform_StageCount stages and three
// curves per slot.
void ECXform_FillStages(ECLinkStage* stages, ECToneCurve* curves, const ECXformSlot* slots, int32_t count,
                        int32_t src_type, int32_t dst_type) {
  if (!stages || !slots) return;
  int at = 0;
  if (src_type == 6) ECXform_FixedInputStage(&stages[at++]);
  for (int i = 0; i < count; ++i) {
    const ECXformSlot& s = slots[i];
    const int32_t in = ECXform_StageKind(s.in_space), out = ECXform_StageKind(s.out_space);
    if (s.type == EC_SLOT_TABLE) {
      ECLinkStage& t = stages[at++];
      std::memset(&t, 0, sizeof t);
      t.type = EC_STAGE_CLUT;
      t.in_space = in;
      t.out_space = out;
      t.entry_kind = s.entry_kind;
      t.inputs = s.inputs;
      t.grid_counts = s.grid_counts;
      t.out_bits = s.out_bits;
      t.outputs = s.outputs;
      t.positions = s.positions;
      t.table = s.table;
      continue;
    }
    ECLinkStage matrix;
    std::memset(&matrix, 0, sizeof matrix);
    matrix.type = EC_STAGE_MATRIX;
    matrix.in_space = in;
    matrix.out_space = out;
    matrix.rows = 3;
    matrix.cols = 3;
    matrix.matrix = s.matrix;
    matrix.invert = s.inverse;
    // Indexed by slot, not by matrix-and-curve slot, so a table slot leaves its three records
    // unused. That is why the array is sized 3 x count.
    ECToneCurve* c = curves + 3 * i;
    for (int ch = 0; ch < 3; ++ch) {
      std::memset(&c[ch], 0, sizeof c[ch]);
      const ECRational& g = s.curves.gamma[ch];
      c[ch].type = s.curves.kind == 1 ? 5 : 0;
      // A zero denominator falls back to exponent 1.0, which avoids a division by zero for curves
      // whose values were not checked; 22/10 becomes 2.2.
      c[ch].g = g.den == 0 ? 1.0 : static_cast<double>(g.num) / g.den;
      const ECRational& g2 = s.curves.second[ch];
      c[ch].g2 = g2.den == 0 ? 1.0 : static_cast<double>(g2.num) / g2.den;
      c[ch].inverse = s.inverse;
    }
    ECLinkStage curve;
    std::memset(&curve, 0, sizeof curve);
    curve.type = EC_STAGE_PARAM_CURVES;
    curve.in_space = in;
    curve.out_space = out;
    curve.channels = 3;
    curve.curves = c;
    // From Lab or XYZ the matrix comes first and the curves follow; from a device space the curves
    // come first. Swapping the two would apply the curves to the wrong side of the matrix.
    const bool matrix_first = s.in_space == EC_XSPACE_LAB || s.in_space == EC_XSPACE_XYZ;
    stages[at++] = matrix_first ? matrix : curve;
    stages[at++] = matrix_first ? curve : matrix;
  }
  if (dst_type == 6) FixedMatrix(&stages[at++], EC_LSPACE_RGB, EC_LSPACE_YCC, kRgbToYcc, kRgbToYccOffsets);
}

// The grid strategy depends only on the chain's two ends, so stages in between don't affect which
// function is chosen. Ends other than RGB and YCC, Lab for instance, get the uniform grid.
int ECXform_PickGrid(const ECLinkChain* chain, ECLinkGrid* grid) {
  if (!chain || chain->count < 1 || !chain->stages) return EC_LINK_BAD_ENTRY_KIND;
  const int32_t in = chain->stages[0].in_space, out = chain->stages[chain->count - 1].out_space;
  if (in == EC_LSPACE_RGB && out == EC_LSPACE_RGB) return ECLink_GridAllAdaptive(chain, 0, grid);
  if (in == EC_LSPACE_RGB && out == EC_LSPACE_YCC) return ECLink_GridAdaptiveFromFirst(chain, 0, grid);
  if (in == EC_LSPACE_YCC && out == EC_LSPACE_RGB) return ECLink_GridAverageFirst(chain, 0, grid);
  if (in == EC_LSPACE_YCC && out == EC_LSPACE_YCC) return ECLink_GridFirstAdaptive(chain, 0, grid);
  return ECLink_GridUniform(chain, 0, grid);
}

// On success the caller owns both results and releases them with ECXform_FreeStages; on failure
// both stay null.
int ECXform_BuildStages(ECLinkClut** table, ECLinkChain** chain, const ECXformSlot* slots, int32_t count,
                        int32_t src_type, int32_t dst_type, int32_t options) {
  if (!table || !chain) return EC_XFORM_BAD_REQUEST;
  *table = nullptr;
  *chain = nullptr;
  if (!slots || count < 1) return EC_XFORM_BAD_REQUEST;
  const int32_t n = ECXform_StageCount(slots, count, src_type, dst_type);
  auto* stages = static_cast<ECLinkStage*>(ECXform_Alloc(static_cast<uint32_t>(n), sizeof(ECLinkStage)));
  auto* curves = static_cast<ECToneCurve*>(ECXform_Alloc(static_cast<uint32_t>(3 * count), sizeof(ECToneCurve)));
  auto* grid = static_cast<ECLinkGrid*>(ECXform_Alloc(1, sizeof(ECLinkGrid)));
  auto* clut = static_cast<ECLinkClut*>(ECXform_Alloc(1, sizeof(ECLinkClut)));
  auto* record = static_cast<ECLinkChain*>(ECXform_Alloc(1, sizeof(ECLinkChain)));
  // The five allocations are tested together, so one failure leads through the same release path
  // below as a failed build.
  int rc = (stages && curves && grid && clut && record) ? 0 : EC_XFORM_NO_MEMORY;
  if (rc == 0) {
    ECXform_FillStages(stages, curves, slots, count, src_type, dst_type);
    // The working chain sits on the stack and refers to the temporary stages; the heap record is
    // filled only after they have been released.
    const ECLinkChain work{n, stages};
    rc = ECXform_MapCode(ECXform_PickGrid(&work, grid));
    if (rc == 0) rc = ECXform_MapCode(ECLink_FillClut(grid, &work, options, 0, 8, clut));
  }
  ECMem_GlobalFree(stages);
  ECMem_GlobalFree(curves);
  ECMem_GlobalFree(grid);
  if (rc != 0) {
    ECXform_FreeStages(clut, record);
    return rc;
  }
  record->count = n;
  record->stages = nullptr;  // the stage data is gone; the record is kept for the release
  *table = clut;
  *chain = record;
  return 0;
}

void ECXform_FreeStages(ECLinkClut* table, ECLinkChain* chain) {
  if (table) {
    ECLink_FreeClut(table);
    ECMem_GlobalFree(table);
  }
  ECMem_GlobalFree(chain);
}

// Works in place on the slot's table, casting away its const, so the memory has to be writable.
// Tables whose three grid counts differ are left alone, as the balance takes a single edge length.
void ECXform_BalanceGray(ECXformSlot* slot) {
  if (!slot || slot->entry_kind != 0 || !slot->table || !slot->grid_counts || slot->inputs != 3 ||
      slot->outputs != 3) {
    return;
  }
  const int32_t n = slot->grid_counts[0];
  if (slot->grid_counts[1] != n || slot->grid_counts[2] != n) return;
  ECLink_BalanceGray8(static_cast<uint8_t*>(const_cast<void*>(slot->table)), n);
}

void ECXform_PrepareTable(ECLinkModel* model, ECXformSlot* slot) {
  if (!model || !slot) return;
  // Balancing comes before the model takes the table pointer and changes the entries themselves,
  // so preparing the same slot twice would balance it twice.
  ECXform_BalanceGray(slot);
  std::memset(model, 0, sizeof *model);
  model->kind = EC_LINK_MODEL_DEVICE_LINK;
  model->entry_kind = 0;
  model->position_kind = 2;
  model->inputs = slot->inputs;
  for (int i = 0; i < slot->inputs && i < EC_LINK_MAX_CHANNELS && slot->grid_counts; ++i) {
    model->grid_counts[i] = slot->grid_counts[i];
  }
  model->out_bits = 8;
  model->outputs = slot->outputs;
  model->positions = slot->positions;
  model->clut = slot->table;
}

int ECXform_CreatePart(ECLinkObject** part, const ECXformLayout* layout, ECXformSlot* slot, int32_t options) {
  if (!part || !layout || !slot) return EC_XFORM_BAD_REQUEST;
  ECLinkRequest request{};
  request.pixels = layout->width;
  request.lines = layout->height;
  request.in_bits = layout->in_bits;
  request.in_bytes = layout->in_bytes;
  request.in_layout = ECLink_LayoutCode(layout->in_type);
  request.in_order = 0;
  request.out_bits = layout->out_bits;
  request.out_bytes = layout->out_bytes;
  request.out_layout = ECLink_LayoutCode(layout->out_type);
  request.out_order = 0;
  ECLinkModel model;
  ECXform_PrepareTable(&model, slot);
  // Only bit 0 of the options goes to the part; bit 1 is used by ECXform_Build for the table
  // fills.
  return ECLink_Create(part, &request, &model, options & 1);
}

int ECXform_FreePart(ECLinkObject* part, ECLinkObject* same) {
  (void)same;
  if (!part) return EC_XFORM_BAD_TABLE;
  // Curve tables are released only for matrix-and-curve models, and before the part is freed,
  // since they are reached through it. Parts from ECXform_CreatePart are device links and skip
  // this.
  if (part->model.kind == EC_LINK_MODEL_MATRIX_CURVE) {
    ECLink_ReleaseTables(&part->model.input_curves);
    ECLink_ReleaseTables(&part->model.output_curves);
  }
  ECLink_Free(part);
  return 0;
}

int ECXform_Build(const ECXformSlot* slots, const ECXformLayout* layout, int32_t options, ECXformRecord* record) {
  if (!slots || !layout || !record) return EC_XFORM_BAD_REQUEST;
  // Slot 0 is not searched, because the first chain needs at least one slot ahead of the table.
  // With the table in slot 2, k is 2: slots 0 and 1 form the first chain, and its result is joined
  // with slot 2 in the second.
  int k = -1;
  for (int i = 1; i <= 2 && k < 0; ++i) {
    if (slots[i].type == EC_SLOT_TABLE) k = i;
  }
  if (k < 0) return EC_XFORM_BAD_REQUEST;  // the engine's own table is missing
  const int32_t wide = (options & 2) ? 4 : 0;
  ECLinkClut* first = nullptr;
  ECLinkChain* first_chain = nullptr;
  // The destination type is 0 here and the source type is 0 in the second build, so each YCC
  // conversion enters once, at the outer end of the whole path.
  int rc = ECXform_BuildStages(&first, &first_chain, slots, k, layout->in_type, 0, wide);
  if (rc != 0) return rc;
  const ECXformSlot second_slots[2] = {WrapTable(*first), slots[k]};
  ECLinkClut* second = nullptr;
  ECLinkChain* second_chain = nullptr;
  rc = ECXform_BuildStages(&second, &second_chain, second_slots, 2, 0, layout->out_type, 8 | wide);
  // The first table can go only now, because second_slots[0] points into it during the second
  // build.
  ECXform_FreeStages(first, first_chain);
  if (rc != 0) return rc;
  ECXformSlot final_slot = WrapTable(*second);
  ECLinkObject* part = nullptr;
  rc = ECXform_CreatePart(&part, layout, &final_slot, options);
  // The record takes the second table and chain even if creating the part failed, so that
  // ECXform_Destroy in ECXform_Create releases them.
  record->part = part;
  record->table = second;
  record->chain = second_chain;
  record->parts = 1;
  record->chained = 0;
  return rc;
}

// The slots argument has to hold three entries. The caller's pointer stays null unless the whole
// build succeeds, and a bad layout is reported before a bad slot.
int ECXform_Create(const ECXformSlot* slots, const ECXformLayout* layout, int32_t options, ECXformRecord** record) {
  if (!record) return EC_XFORM_BAD_REQUEST;
  *record = nullptr;
  if (!slots || !layout) return EC_XFORM_BAD_REQUEST;
  const ECXformLayout& l = *layout;
  const bool ok = l.width > 0 && l.height > 0 && l.in_bytes >= 0 && l.in_type >= 0 && l.out_bytes >= 0 &&
                  l.out_type >= 0 && (l.in_bits == 8 || l.in_bits == 16) && (l.out_bits == 8 || l.out_bits == 16);
  if (!ok) return EC_XFORM_BAD_LAYOUT;
  int rc = ECXform_CheckProfiles(slots, 3);
  if (rc != 0) return rc;
  auto* r = static_cast<ECXformRecord*>(ECXform_Alloc(1, sizeof(ECXformRecord)));
  if (!r) return EC_XFORM_NO_MEMORY;
  rc = ECXform_Build(slots, layout, options, r);
  if (rc != 0) {
    ECXform_Destroy(r);
    return rc;
  }
  *record = r;
  return 0;
}

// Handles one line per call, so the caller advances both buffers. Failures here use the positive
// run codes, and the link library's own code is not passed on.
int ECXform_RunLine(ECXformRecord* record, const void* in, void* out) {
  if (!record || !in || !out) return EC_XFORM_RUN_BAD_ARGUMENT;
  if (!record->part) return EC_XFORM_RUN_FAILED;
  return ECLink_Run(record->part, 1, in, out) == 0 ? 0 : EC_XFORM_RUN_FAILED;
}

void ECXform_Destroy(ECXformRecord* record) {
  if (!record) return;
  ECXform_FreeStages(record->table, record->chain);
  if (record->part) ECXform_FreePart(record->part, record->part);
  ECMem_GlobalFree(record);
}

}  // extern "C"
