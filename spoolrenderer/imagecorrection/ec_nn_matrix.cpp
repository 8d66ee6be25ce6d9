/*
 * Multiplies integer matrices and applies a table-based sigmoid in place. A matrix holds one
 * reference on its zone block; reallocating or freeing it drops that reference, and the memory
 * itself remains until a sweep or the zone's end. Sizes, products and activations work on the same
 * row-by-row data.
 */
#include "spoolrenderer/imagecorrection/ec_nn_matrix.h"

#include <cmath>

#include "spoolrenderer/imagecorrection/ec_log.h"

namespace {

struct SigmoidTable {
  uint16_t v[256];
  SigmoidTable() {
    v[0] = 65535;
    for (int i = 1; i < 256; ++i) {
      v[i] = static_cast<uint16_t>(std::floor(65535.0 / (1.0 + std::exp(-(128.0 - i) / 10.0))));
    }
  }
};

void DropHold(ECNNMatrix* m) {
  // Dropping the reference does not free the block, which is what lets MulMatrix read an operand
  // it has just replaced.
  if (m->data) ECMem_Unref(m->data);
  m->data = nullptr;
}

}  // namespace

extern "C" {

const uint16_t* ECNNMatrix_SigmoidTable(void) {
  static const SigmoidTable table;
  return table.v;
}

int ECNNMatrix_Alloc(ECNNMatrix* m, int32_t rows, int32_t cols, ECZone* zone) {
  if (!m) return -1;
  DropHold(m);
  m->rows = rows;
  m->cols = cols;
  m->zone = zone;
  if (rows < 0 || cols < 0) return -1;
  // The size is computed in 64 bits and checked before it is narrowed for the 32-bit allocator.
  const uint64_t bytes = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) * 4u;
  if (bytes > 0xFFFFFFFFu) return -1;
  auto* data = static_cast<int32_t*>(ECMem_ZoneAlloc(zone, static_cast<uint32_t>(bytes), 0));
  if (!data) return -1;
  for (uint64_t i = 0; i < bytes / 4; ++i) data[i] = 0;
  m->data = data;
  return 0;
}

int ECNNMatrix_Free(ECNNMatrix* m) {
  if (!m) return 0;
  DropHold(m);
  m->rows = 0;
  m->cols = 0;
  return 0;
}

int ECNNMatrix_MulMatrix(ECNNMatrix* result, const ECNNMatrix* first, const ECNNMatrix* second) {
  if (!result || !first || !second) return -1;
  if (first->cols != second->rows) {
    ECLog_Print("ECNNMatrix_MulMatrix() error !! matrix1(%d,%d),matrix2(%d,%d)\n", first->cols, first->rows,
                second->cols, second->rows);
    return -1;
  }
  // The operands' blocks stay in their zone when the result drops its own
  // hold, so a result that is also an operand still reads valid elements.
  const int32_t n = first->rows, k = first->cols, p = second->cols;
  const int32_t* a = first->data;
  const int32_t* b = second->data;
  if (ECNNMatrix_Alloc(result, n, p, first->zone) != 0) return -1;
  if ((n > 0 && k > 0 && !a) || (k > 0 && p > 0 && !b)) return -1;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < p; ++j) {
      uint32_t sum = 0;  // 32-bit wrap-around arithmetic
      for (int32_t x = 0; x < k; ++x) {
        sum += static_cast<uint32_t>(a[static_cast<int64_t>(i) * k + x]) *
               static_cast<uint32_t>(b[static_cast<int64_t>(x) * p + j]);
      }
      result->data[static_cast<int64_t>(i) * p + j] = static_cast<int32_t>(sum);
    }
  }
  return 0;
}

int ECNNMatrix_Sigmoid(ECNNMatrix* m, int32_t divisor) {
  if (!m || divisor == 0) return -1;
  if (!m->data) return 0;
  const uint16_t* table = ECNNMatrix_SigmoidTable();
  const int64_t count = static_cast<int64_t>(m->rows) * m->cols;
  for (int64_t i = 0; i < count; ++i) {
    // Widening keeps ten times the element from overflowing. With a divisor of 10, 600 gives e =
    // 100 and index 27; an element of 0 gives index 127, and larger results move towards entry 0,
    // the maximum.
    const int64_t e = ((10 * static_cast<int64_t>(m->data[i])) / divisor) / 6;
    int64_t idx = 127 - e;
    if (idx < 0) idx = 0;
    if (idx > 255) idx = 255;
    m->data[i] = table[idx];
  }
  return 0;
}

}  // extern "C"
