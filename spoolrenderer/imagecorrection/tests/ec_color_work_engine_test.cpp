// The engine's two converting paths outside the stages: the band copy and
// the reader's copied runs, both through the handle's colour work.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_color_work.h"
#include "spoolrenderer/imagecorrection/tests/chain_test_support.h"

namespace {

using namespace chaintest;

constexpr int32_t kW = 40, kH = 30;
// Ten-thousandths, row-major. The rows sum to 9643, 10000 and 8251, the D50 white.
constexpr int32_t kAdobe[9] = {6098, 2053, 1492, 3111, 6257, 632, 194, 609, 7448};

// The fixture owns the colour work and lends its address to the handle. info_ points at out_, so
// these members have to stay together for the length of the test.
class EcColorWorkEngine : public EcChain {
 protected:
  // Returns void because ASSERT_EQ needs it. If the preparation fails, the function leaves before
  // the handle gets the pointer.
  void Make(ECHandle* h) {
    info_.bits_per_channel = 8;
    info_.width = kW;
    info_.height = kH;
    out_ = ECColorSpace{22, 22, 0, {}};
    std::memcpy(out_.matrix, kAdobe, sizeof out_.matrix);
    info_.output_space = &out_;  // input: the default sRGB
    ECManualParams manual{};
    ECGridOptions options{};
    ASSERT_EQ(0, ECColor_MakeWork(&info_, &options, &manual, &work_));
    h->color_work = &work_;
  }
  void TearDown() override {
    // Runs even when closing the handle has already released the work; a repeated release is
    // harmless.
    ECColor_ReleaseWork(&work_);
    EcChain::TearDown();
  }
  // What the colour work makes of one RGB row.
  std::vector<uint8_t> Converted(const uint8_t* row, int32_t width) {
    // A copy, so that the width of one row does not leak into info_. The reference uses the same
    // work_ as the engine, so the tests check that the engine applies it, not that the colours are
    // right.
    ECImageInfo info = info_;
    info.width = width;
    std::vector<uint8_t> out(static_cast<size_t>(width) * 3);
    EXPECT_EQ(0, ECColor_ConvertLine(&info, nullptr, &work_, row, out.data()));
    return out;
  }
  ECImageInfo info_{};
  ECColorSpace out_{};
  ECColorWork work_{};
};

TEST_F(EcColorWorkEngine, ReaderConvertsCopiedRunsWithoutCorrection) {
  auto s = std::make_unique<Session>(Desc(kW, kH, 1), kH, 300, 0);
  ASSERT_NE(nullptr, s->handle->chain);
  Make(s->handle);
  const ECImageDesc band = Desc(kW, kH, 1);
  const zoomref::Image img = RandomRgb(kW, kH, 5);
  const std::vector<uint8_t> px = Store(img, band);
  ASSERT_EQ(0, ECApi_AddBand(s->reader(), 0, 0, &band, px.data()));
  s->handle->convert_on = 1;
  s->handle->correction_on = 0;
  ECChain* c = s->handle->chain;
  // The region's last column and row are inclusive, hence the minus one.
  ASSERT_EQ(0, c->first_ops.set_region(c->first_stage, 0, 0, kW - 1, kH - 1));
  uint8_t* line = nullptr;
  bool changed = false;
  for (int32_t y = 0; y < kH; ++y) {
    ASSERT_EQ(0, y == 0 ? c->first_ops.first_line(c->first_stage, &line, nullptr)
                        : c->first_ops.next_line(c->first_stage, &line, nullptr));
    // Source rows are found by the band's stride, but only kW * 3 = 120 bytes of each are
    // compared, which leaves out any padding.
    const std::vector<uint8_t> want = Converted(px.data() + static_cast<size_t>(y) * band.bytes_per_line, kW);
    ASSERT_EQ(0, std::memcmp(want.data(), line, want.size())) << y;
    // Guards against an empty success: if conversion changed no pixel, plain copying would pass
    // the comparison too.
    changed |= std::memcmp(want.data(), px.data() + static_cast<size_t>(y) * band.bytes_per_line, want.size()) != 0;
  }
  EXPECT_TRUE(changed);
}

TEST_F(EcColorWorkEngine, BandCopyConvertsEveryRow) {
  auto s = std::make_unique<Session>(Desc(kW, kH, 1), kH, 300, 0);
  ASSERT_NE(nullptr, s->handle->chain);
  const ECImageDesc band = Desc(kW, 6, 1);
  const zoomref::Image img = RandomRgb(kW, 6, 9);
  const std::vector<uint8_t> px = Store(img, band);
  std::vector<uint8_t> out(px.size(), 0);
  s->handle->convert_on = 1;
  // without a colour work the rows are copied
  ASSERT_EQ(0, ECApi_CopyBand(s->handle->chain, &band, px.data(), &band, out.data()));
  EXPECT_EQ(px, out);
  // The work is attached only now, since convert_on was already set for the first copy and did
  // nothing without it.
  Make(s->handle);
  ASSERT_EQ(0, ECApi_CopyBand(s->handle->chain, &band, px.data(), &band, out.data()));
  bool changed = false;
  for (int32_t y = 0; y < 6; ++y) {
    const uint8_t* row = px.data() + static_cast<size_t>(y) * band.bytes_per_line;
    const std::vector<uint8_t> want = Converted(row, kW);
    ASSERT_EQ(0, std::memcmp(want.data(), out.data() + static_cast<size_t>(y) * band.bytes_per_line, want.size()))
        << y;
    changed |= std::memcmp(want.data(), row, want.size()) != 0;
  }
  EXPECT_TRUE(changed);
}

TEST_F(EcColorWorkEngine, ClosingTheHandleReleasesTheColourWork) {
  auto s = std::make_unique<Session>(Desc(kW, kH, 1), kH, 300, 0);
  ASSERT_NE(nullptr, s->handle->chain);
  Make(s->handle);
  ASSERT_NE(nullptr, work_.tables.lookup);
  // Destroying the session closes its handle, which empties the work but leaves the struct itself,
  // still a fixture member, readable for the checks below.
  s.reset();
  EXPECT_EQ(nullptr, work_.tables.lookup);
  EXPECT_EQ(0, work_.capacity);
}

}  // namespace
