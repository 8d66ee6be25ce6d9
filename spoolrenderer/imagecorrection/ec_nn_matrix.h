#pragma once
// Integer matrices of the scene classifier, held in an engine memory zone,
// with their product and a logistic activation by table.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_memory.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ECNNMatrix {
  int32_t rows;
  int32_t cols;
  int32_t* data;  // rows x cols, row after row, in a zone block
  ECZone* zone;
} ECNNMatrix;

// 256 entries: 65535 / (1 + e^(-(128 - i) / 10)), entry 0 being 65535.
const uint16_t* ECNNMatrix_SigmoidTable(void);

int ECNNMatrix_Alloc(ECNNMatrix* m, int32_t rows, int32_t cols, ECZone* zone);
int ECNNMatrix_Free(ECNNMatrix* m);
// result = first x second in the first's zone; -1 on a size mismatch (logged).
int ECNNMatrix_MulMatrix(ECNNMatrix* result, const ECNNMatrix* first, const ECNNMatrix* second);
// Every element d becomes table[clamp(127 - ((10 d) / divisor) / 6)]; -1 for
// a null matrix or a divisor of 0.
int ECNNMatrix_Sigmoid(ECNNMatrix* m, int32_t divisor);

#ifdef __cplusplus
}
#endif
