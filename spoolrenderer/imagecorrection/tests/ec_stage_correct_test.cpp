/*
 * Tests the tone, noise and sharpening stages as links of a line-by-line chain. Open starts a
 * session and hangs a colour work on its handle; a test then creates a stage, and Feed puts a
 * reader holding the whole picture beneath it. Pixels are pulled by setting a region, asking for
 * the first line and then for the following ones. The tests check margins, line widths and how
 * long lines stay valid, and compare pixels with the kernel or with another split into regions.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_color_work.h"
#include "spoolrenderer/imagecorrection/ec_sharpen.h"
#include "spoolrenderer/imagecorrection/ec_stage_correct.h"
#include "spoolrenderer/imagecorrection/tests/chain_test_support.h"
#include "spoolrenderer/imagecorrection/tests/filter_test_support.h"

namespace {

using namespace chaintest;

constexpr int32_t kW = 61, kH = 45;

// The margin is half the window, rounded down, so 17 gives 8. Method 2 from level 5 is the
// exception: its window of 21 reaches 10 rows down but 20 columns across. The array alternates
// across and down.
TEST(EcStageCorrect, NoiseWindowsAndMarginsByMethodAndLevel) {
  struct Row {
    int32_t method, level, window, across, down;
  };
  const Row rows[] = {{1, 0, 5, 2, 2},   {1, 2, 5, 2, 2},   {1, 3, 17, 8, 8},  {1, 5, 17, 8, 8},
                      {2, 1, 5, 2, 2},   {2, 2, 9, 4, 4},   {2, 3, 13, 6, 6},  {2, 4, 21, 10, 10},
                      {2, 5, 21, 20, 10}, {2, 7, 21, 20, 10}};
  for (const Row& r : rows) {
    int32_t window = 0, m[4] = {};
    ASSERT_EQ(1, ECStage_NoiseWindow(r.method, r.level, &window, m));
    EXPECT_EQ(r.window, window) << r.method << "/" << r.level;
    EXPECT_EQ(r.across, m[0]);
    EXPECT_EQ(r.down, m[1]);
    EXPECT_EQ(r.across, m[2]);
    EXPECT_EQ(r.down, m[3]);
  }
  // Method 0 has no window and answers 0, and the outputs may then be null.
  EXPECT_EQ(0, ECStage_NoiseWindow(0, 1, nullptr, nullptr));
}

// A started handle with a colour work whose tables carry the given filter
// levels and sharpness; stages are fed by a reader over a random picture.
class EcStageCorrectChain : public EcChain {
 protected:
  // Method 1 takes its level from noise_level, method 2 from filter2_level, so a test sets the one
  // that belongs to its method.
  void Open(int32_t nr_method, int32_t noise_level, int32_t filter2_level, int32_t sharpness) {
    session_ = std::make_unique<Session>(Desc(kW, kH, 1), kH, 300, 0);
    ASSERT_EQ(EC_FAST_PATH, session_->process_rc);
    session_->context->settings.nr_method = nr_method;
    ECImageInfo info{};
    info.bits_per_channel = 8;
    // Lines can be longer than the picture, because stages pad them at the right edge by 2 or 8
    // pixels; the 20 extra columns leave room for that.
    info.width = kW + 20;
    info.height = kH;
    ECManualParams manual{};
    manual.noise_level = noise_level;
    manual.filter2_level = static_cast<uint8_t>(filter2_level);
    manual.sharpness = sharpness;
    ECGridOptions grid{};
    ASSERT_EQ(0, ECColor_MakeWork(&info, &grid, &manual, &work_));
    // The handle just borrows work_. The fixture owns it and has to take it off again before the
    // session ends.
    session_->handle->color_work = &work_;
    source_ = Desc(kW, kH, 1);
    picture_ = RandomRgb(kW, kH, 11);
    pixels_ = Store(picture_, source_);
  }
  // Links a reader under the stage for a consumer of `lines` lines.
  void Feed(void* stage, int32_t lines) {
    ECStageOps reader_ops{};
    ECReader* reader = nullptr;
    ASSERT_EQ(0, ECReader_Create(session_->handle, lines, 0, &reader, &reader_ops));
    ECStage_SetProducer(stage, reader, &reader_ops);
    ASSERT_EQ(0, ECApi_AddBand(reader, 0, 0, &source_, pixels_.data()));
  }
  // Rows y0..y1 of columns x0..x1 out of a stage.
  std::vector<uint8_t> Rows(void* stage, const ECStageOps& ops, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::vector<uint8_t> out;
    EXPECT_EQ(0, ops.set_region(stage, x0, y0, x1, y1));
    for (int32_t y = y0; y <= y1; ++y) {
      uint8_t* line = nullptr;
      EXPECT_EQ(0, y == y0 ? ops.first_line(stage, &line, nullptr) : ops.next_line(stage, &line, nullptr));
      out.insert(out.end(), line, line + 3 * (x1 - x0 + 1));
    }
    return out;
  }
  void TearDown() override {
    if (session_) {
      // Same order as in the band test: detach the work, end the session, then release the work.
      session_->handle->color_work = nullptr;
      session_.reset();
    }
    ECColor_ReleaseWork(&work_);
    EcChain::TearDown();
  }
  filtertest::Picture Source() const { return {kW, kH, picture_.px}; }

  std::unique_ptr<Session> session_;
  ECColorWork work_{};
  ECImageDesc source_{};
  zoomref::Image picture_;
  std::vector<uint8_t> pixels_;
};

TEST_F(EcStageCorrectChain, ToneStageKeepsItsConsumersLinesValid) {
  Open(0, 0, 0, 0);
  void* stage = nullptr;
  ECStageOps ops{};
  // Asks for five lines to be kept, along with their integer form.
  ASSERT_EQ(0, ECStage_CreateTone(session_->handle, &stage, &ops, 5, 1));
  Feed(stage, 1);
  ASSERT_EQ(0, ops.set_region(stage, 0, 0, kW - 1, kH - 1));
  std::vector<uint8_t*> lines;
  std::vector<int32_t*> ints;
  // Seven lines are two more than the stage keeps, so the buffers must go round.
  for (int i = 0; i < 7; ++i) {
    uint8_t* line = nullptr;
    int32_t* in = nullptr;
    ASSERT_EQ(0, i == 0 ? ops.first_line(stage, &line, &in) : ops.next_line(stage, &line, &in));
    ASSERT_NE(nullptr, in);
    lines.push_back(line);
    ints.push_back(in);
  }
  // Lines 6 and 7 go into the last slot (taking the oldest buffers); the
  // five most recent lines stay what they were.
  EXPECT_EQ(lines[5], lines[0]);
  EXPECT_EQ(lines[6], lines[1]);
  // A copy, so the handle keeps its own sizes while single rows are converted for comparison.
  ECImageInfo info = session_->handle->info;
  info.width = kW;
  info.height = 1;
  info.format = info.output_format = 0;
  info.bits_per_channel = 8;
  for (int i = 2; i < 7; ++i) {
    std::vector<uint8_t> want(static_cast<size_t>(kW) * 3);
    ASSERT_EQ(0, ECColor_ConvertLine(&info, nullptr, &work_, picture_.px.data() + static_cast<size_t>(i) * kW * 3,
                                     want.data()));
    EXPECT_EQ(0, std::memcmp(want.data(), lines[i], want.size())) << i;
    // Integer form: Y, R - Y, B - Y.
    const int32_t y = (38 * want[0] + 76 * want[1] + 14 * want[2]) >> 7;
    // The weights 38, 76 and 14 add up to 128, which the shift by 7 divides out: a grey of 100
    // gives Y = 100 and two zero differences. The first pixel of each line is checked.
    EXPECT_EQ(y, ints[i][0]);
    EXPECT_EQ(want[0] - y, ints[i][1]);
    EXPECT_EQ(want[2] - y, ints[i][2]);
  }
  EXPECT_EQ(0, ops.release(stage));
}

TEST_F(EcStageCorrectChain, RightEdgePaddingByStage) {
  // Noise method 1 at level 3 has a window of 17, hence the 17 lines and the padding of 8 below.
  Open(1, 3, 0, 10);
  struct Kind {
    int which;
    int32_t padding;
  };
  for (const Kind k : {Kind{0, 2}, Kind{1, 8}, Kind{2, 2}}) {
    void* stage = nullptr;
    ECStageOps ops{};
    int32_t lines = 1;
    int rc = 0;
    if (k.which == 0) rc = ECStage_CreateTone(session_->handle, &stage, &ops, 1, 0);
    if (k.which == 1) rc = ECStage_CreateNoise(session_->handle, &stage, &ops, 1, 0), lines = 17;
    if (k.which == 2) rc = ECStage_CreateSharpen(session_->handle, &stage, &ops), lines = 5;
    ASSERT_EQ(0, rc);
    Feed(stage, lines);
    // Relies on the pointer of all three stages leading to an ECMarginStage.
    auto* s = static_cast<ECMarginStage*>(stage);
    ASSERT_EQ(0, ops.set_region(stage, 30, 5, kW - 1, 20));
    // A region touching the last column gets a line running from ex0 to the picture's end plus the
    // padding. With ex0 at 22, a padding of 8 gives 61 - 22 + 8 = 47.
    EXPECT_EQ(kW - s->ex0 + k.padding, s->line_width) << k.which;
    ASSERT_EQ(0, ops.set_region(stage, 0, 5, 20, 20));
    // A region ending at column 20 stays clear of the right edge even with its margin, so no
    // padding is added.
    EXPECT_EQ(s->ex1 - s->ex0 + 1, s->line_width) << k.which;
    EXPECT_EQ(0, ops.release(stage));
  }
}

TEST_F(EcStageCorrectChain, NoiseStageAsksForItsMargins) {
  Open(2, 0, 5, 0);
  void* stage = nullptr;
  ECStageOps ops{};
  ASSERT_EQ(0, ECStage_CreateNoise(session_->handle, &stage, &ops, 1, 0));
  Feed(stage, 21);
  int32_t x0 = 25, y0 = 15, x1 = 30, y1 = 20;
  // Margins are 20 across and 10 down: 25 - 20 = 5, 15 - 10 = 5, 30 + 20 = 50, 20 + 10 = 30. The
  // result lies within 61 by 45, so the picture's edges play no part.
  ASSERT_EQ(0, ops.map_to_producer(stage, &x0, &y0, &x1, &y1));
  EXPECT_EQ(5, x0);
  EXPECT_EQ(5, y0);
  EXPECT_EQ(50, x1);
  EXPECT_EQ(30, y1);
  EXPECT_EQ(21, static_cast<ECMarginStage*>(stage)->setup.window);
  EXPECT_EQ(0, ops.release(stage));
}

TEST_F(EcStageCorrectChain, SharpenStageMatchesItsKernelFromRowZero) {
  Open(0, 0, 0, 10);
  void* stage = nullptr;
  ECStageOps ops{};
  ASSERT_EQ(0, ECStage_CreateSharpen(session_->handle, &stage, &ops));
  Feed(stage, 5);
  // Starting at row 0 makes the stage supply the two rows above the picture that the five-line
  // window needs.
  const std::vector<uint8_t> staged = Rows(stage, ops, 0, 0, kW - 1, kH - 1);
  // The kernel over the picture with rows above and below repeating the edge.
  filtertest::Tables tables(kW, 0, 0, 10, 0);
  ECSharpenState state{};
  ECSharpen_InitState(&tables.t, kW, &state);
  ECParamBlock params{};
  const filtertest::Picture want = filtertest::Run(
      Source(), 5, [&](const ECFilterLine* v, const uint8_t* const* l) { return ECSharpen_Prepare(v, &state, l); },
      [&](const ECFilterLine* v, const uint8_t* const* l, uint8_t* o) {
        return ECSharpen_Line(v, &params, &state, l, o);
      });
  EXPECT_EQ(want.px, staged);
  // Shows that the stage did sharpen; a stage passing its input through would fail here.
  EXPECT_NE(picture_.px, staged);
  EXPECT_EQ(0, ops.release(stage));
}

// Setting a region partway down must fetch the rows above it again. The 6-row bands need 8 such
// rows and the 4-row bands need 10, so the margin reaches back over more than one earlier band.
TEST_F(EcStageCorrectChain, BandsGiveTheSamePixelsAsOneRegion) {
  struct Case {
    int32_t method, noise, filter2, sharpness, band;
  };
  const Case cases[] = {{1, 1, 0, 0, 8}, {1, 4, 0, 0, 6}, {2, 0, 2, 0, 10}, {2, 0, 5, 0, 4}, {0, 0, 0, 10, 7}};
  for (const Case& c : cases) {
    Open(c.method, c.noise, c.filter2, c.sharpness);
    void* stage = nullptr;
    ECStageOps ops{};
    int32_t lines = 5;
    if (c.method) {
      ASSERT_EQ(0, ECStage_CreateNoise(session_->handle, &stage, &ops, 1, 0));
      // The window is known once the stage exists, so it is read from there before the reader is
      // made.
      lines = static_cast<ECMarginStage*>(stage)->setup.window;
    } else {
      ASSERT_EQ(0, ECStage_CreateSharpen(session_->handle, &stage, &ops));
    }
    Feed(stage, lines);
    const std::vector<uint8_t> whole = Rows(stage, ops, 0, 0, kW - 1, kH - 1);
    std::vector<uint8_t> banded;
    for (int32_t y = 0; y < kH; y += c.band) {
      // No band height here divides 45, so the last band is cut short: with 8 rows it starts at
      // row 40 and has 5.
      const std::vector<uint8_t> part = Rows(stage, ops, 0, y, kW - 1, std::min(kH - 1, y + c.band - 1));
      banded.insert(banded.end(), part.begin(), part.end());
    }
    EXPECT_EQ(whole, banded) << c.method << "/" << c.noise << "/" << c.filter2;
    EXPECT_NE(picture_.px, whole);
    EXPECT_EQ(0, ops.release(stage));
    // The next Open fills the same members again, so the case is taken down here in the order
    // TearDown uses. After the last case TearDown releases work_ once more.
    session_->handle->color_work = nullptr;
    session_.reset();
    ECColor_ReleaseWork(&work_);
  }
}

}  // namespace
