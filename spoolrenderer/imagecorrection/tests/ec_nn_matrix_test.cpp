/*
 * Checks the integer matrices of the neural network code: allocation from a zone, the product and
 * the table-driven sigmoid. A matrix holds one reference on its data block; allocating again or
 * freeing drops that reference, and the memory itself goes back when the zone is swept. Sizes,
 * operands and divisors that do not fit are refused with -1.
 */
#include "spoolrenderer/imagecorrection/ec_nn_matrix.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/tests/ec_trace_capture.h"

namespace {

struct ZoneDeleter {
  void operator()(ECZone* z) const { ECMem_ZoneDestroy(z); }
};
using ZonePtr = std::unique_ptr<ECZone, ZoneDeleter>;

// Writes from the first element on and leaves the rest as it was. The list must not be longer than
// the matrix, since nothing checks it.
void Fill(ECNNMatrix* m, std::initializer_list<int32_t> values) {
  int i = 0;
  for (int32_t v : values) m->data[i++] = v;
}

TEST(EcNNMatrix, SigmoidTable) {
  const uint16_t* t = ECNNMatrix_SigmoidTable();
  EXPECT_EQ(t[0], 65535);
  EXPECT_EQ(t[127], 34404);
  EXPECT_EQ(t[128], 32767);
  EXPECT_EQ(t[255], 0);
  // The table falls as the index rises, so larger elements must map to smaller indexes.
  for (int i = 1; i < 255; ++i) EXPECT_GE(t[i], t[i + 1]) << i;
}

TEST(EcNNMatrix, SigmoidOfElements) {
  ZonePtr zone(ECMem_ZoneCreate());
  ECNNMatrix m{};
  ASSERT_EQ(ECNNMatrix_Alloc(&m, 1, 8, zone.get()), 0);
  Fill(&m, {0, 76, 77, 1000, -77, -1000, 6, -5});
  ASSERT_EQ(ECNNMatrix_Sigmoid(&m, 1), 0);
  // The index is 127 - 10 * element / 6, with the division cut toward zero: 6 gives 117, -5 gives
  // 127 + 8 = 135, and 76 gives 1. From 77 on the index would drop below 0 and the result is held
  // at 65535; -77 reaches the other end.
  const int32_t expect[8] = {34404, 65534, 65535, 65535, 0, 0, ECNNMatrix_SigmoidTable()[117],
                             ECNNMatrix_SigmoidTable()[135]};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m.data[i], expect[i]) << i;
  // A divisor scales the element first: (10 * 60 / 10) / 6 = 10.
  Fill(&m, {60});
  ASSERT_EQ(ECNNMatrix_Sigmoid(&m, 10), 0);
  EXPECT_EQ(m.data[0], ECNNMatrix_SigmoidTable()[117]);
  EXPECT_EQ(ECNNMatrix_Sigmoid(&m, 0), -1);
  EXPECT_EQ(ECNNMatrix_Sigmoid(nullptr, 1), -1);
  ECNNMatrix_Free(&m);
}

TEST(EcNNMatrix, ProductInThirtyTwoBits) {
  ZonePtr zone(ECMem_ZoneCreate());
  ECNNMatrix a{}, b{}, r{};
  ASSERT_EQ(ECNNMatrix_Alloc(&a, 2, 3, zone.get()), 0);
  ASSERT_EQ(ECNNMatrix_Alloc(&b, 3, 2, zone.get()), 0);
  Fill(&a, {1, 2, 3, 4, 5, 6});
  Fill(&b, {7, 8, 9, 10, 11, 12});
  // The result starts empty and gets its size and zone from the operands.
  ASSERT_EQ(ECNNMatrix_MulMatrix(&r, &a, &b), 0);
  EXPECT_EQ(r.rows, 2);
  EXPECT_EQ(r.cols, 2);
  EXPECT_EQ(r.zone, zone.get());
  EXPECT_EQ((std::vector<int32_t>(r.data, r.data + 4)), (std::vector<int32_t>{58, 64, 139, 154}));
  // Sums wrap in 32 bits.
  Fill(&a, {0x40000000, 0x40000000, 0, 0, 0, 0});
  // The first sum is 4 * 2^30 + 2^30 = 0x140000000, of which 32 bits keep 0x40000000.
  Fill(&b, {4, 0, 1, 0, 0, 0});
  ASSERT_EQ(ECNNMatrix_MulMatrix(&r, &a, &b), 0);
  EXPECT_EQ(r.data[0], 0x40000000);
  // The result may be an operand.
  ECNNMatrix sq{};
  ASSERT_EQ(ECNNMatrix_Alloc(&sq, 2, 2, zone.get()), 0);
  Fill(&sq, {1, 1, 1, 0});
  // Works only if the product is finished before the operand's data is replaced.
  ASSERT_EQ(ECNNMatrix_MulMatrix(&sq, &sq, &sq), 0);
  EXPECT_EQ((std::vector<int32_t>(sq.data, sq.data + 4)), (std::vector<int32_t>{2, 1, 1, 1}));
}

TEST(EcNNMatrix, AllocAndFreeKeepTheZoneBlocksUseCount) {
  ZonePtr zone(ECMem_ZoneCreate());
  ECNNMatrix m{};
  ASSERT_EQ(ECNNMatrix_Alloc(&m, 3, 4, zone.get()), 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m.data[i], 0);
  int32_t* first = m.data;
  EXPECT_EQ(ECMem_Header(first)->refs, 1);
  EXPECT_EQ(ECMem_Header(first)->length, 48u);
  ASSERT_EQ(ECNNMatrix_Alloc(&m, 2, 2, zone.get()), 0);
  EXPECT_EQ(ECMem_Header(first)->refs, 0);  // let go, still in the zone
  EXPECT_EQ(zone->count, 2);
  ECMem_Header(m.data)->refs = 0;  // a use count already at 0 stays there
  ECNNMatrix_Free(&m);
  EXPECT_EQ(m.rows, 0);
  EXPECT_EQ(m.cols, 0);
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(zone->count, 2);
  ECMem_Sweep(zone.get());
  EXPECT_EQ(zone->count, 0);
  // A zone that refuses.
  zone->limit = 100;
  EXPECT_EQ(ECNNMatrix_Alloc(&m, 10, 10, zone.get()), -1);
  // The element count is 2^32, which is 0 in 32 bits; it must not pass as a tiny matrix that fits
  // the limit.
  EXPECT_EQ(ECNNMatrix_Alloc(&m, 65536, 65536, zone.get()), -1);
  EXPECT_EQ(ECNNMatrix_Alloc(&m, 1, 1, nullptr), -1);
}

// The size mismatch is written to the trace channel.
TEST_F(EcTraceLines, MatrixSizeMismatchIsLoggedAndRefused) {
  ZonePtr zone(ECMem_ZoneCreate());
  ECNNMatrix a{}, b{}, r{};
  ASSERT_EQ(ECNNMatrix_Alloc(&a, 2, 3, zone.get()), 0);
  ASSERT_EQ(ECNNMatrix_Alloc(&b, 2, 3, zone.get()), 0);
  // The line names columns before rows, so a 2 by 3 matrix appears as (3,2). The sizes clash
  // because 3 columns meet 2 rows.
  EXPECT_EQ(NextLine([&] { EXPECT_EQ(ECNNMatrix_MulMatrix(&r, &a, &b), -1); }),
            "ECNNMatrix_MulMatrix() error !! matrix1(3,2),matrix2(3,2)\n");
  EXPECT_EQ(r.data, nullptr);
}

}  // namespace
