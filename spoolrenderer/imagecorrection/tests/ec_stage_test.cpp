/*
 * Drives the image-correction stages by hand and checks the rows, pointers and return codes they
 * hand back. The margin tests feed one stage from a reader over a gradient picture whose pixels
 * carry their own coordinates, so a wrong row or column shows up as a wrong number. The
 * enlargement tests compare lines pulled from a session's chain with a full rendering or a
 * reference picture. Lines are pulled in a fixed order: set_region, first_line once, then
 * next_line for each further row. The last tests replace single engine steps to watch how a chain
 * is built or given up.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_stage_margin.h"
#include "spoolrenderer/imagecorrection/tests/chain_test_support.h"

namespace {

using namespace chaintest;

// Small enough that the largest sum, 119 + 79 = 198, still fits a byte, so no gradient value wraps
// and each one can be read back as a coordinate.
constexpr int32_t kW = 120, kH = 80;

// Source whose pixel (x, y) is R = y, G = x, B = x + y.
std::vector<uint8_t> Gradient(const ECImageDesc& d) {
  std::vector<uint8_t> px(static_cast<size_t>(d.bytes_per_line) * d.height);
  for (int32_t y = 0; y < d.height; ++y)
    for (int32_t x = 0; x < d.width; ++x) {
      // Rows are stepped by bytes_per_line, not width * 3, so padding at a line's end stays zero.
      uint8_t* p = px.data() + y * d.bytes_per_line + x * 3;
      p[0] = static_cast<uint8_t>(y), p[1] = static_cast<uint8_t>(x), p[2] = static_cast<uint8_t>(x + y);
    }
  return px;
}

// What the test filters saw.
struct Seen {
  std::vector<std::vector<int>> window_rows;  // first R of every window slot per line
  int prepares = 0;
};

// Logs the first byte of each window slot, which is the source row number in the gradient, then
// passes slot `top` through unchanged. With top = 2 in a window of 5 that is the middle row. The
// integer line is not written here, so the values the ring test reads from it do not come from
// this filter.
int CopyCentre(ECMarginStage* s, uint8_t* out, int32_t*) {
  auto* seen = static_cast<Seen*>(s->setup.user);
  std::vector<int> rows;
  for (int32_t i = 0; i < s->setup.window; ++i) rows.push_back(s->window[i][0]);
  seen->window_rows.push_back(rows);
  std::memcpy(out, s->window[s->setup.top], static_cast<size_t>(s->line_width) * 3);
  return 0;
}

// Counts calls so that a test can tell one call per region from one call per line.
int CountPrepare(ECMarginStage* s) {
  static_cast<Seen*>(s->setup.user)->prepares += 1;
  return 0;
}

// A margin stage fed by its own reader over a gradient source.
class EcStage : public EcChain {
 protected:
  // Builds the parts in dependency order: the session gives the handle, the stage and the reader
  // are both created on it, then the reader becomes the stage's producer and receives the whole
  // picture as one band. If a step fails, the rest of Open is skipped and TearDown still runs,
  // which is why it checks stage_ first.
  void Open(const ECMarginSetup& setup, int32_t want_int = 0) {
    session_ = std::make_unique<Session>(Desc(kW, kH, 1), kH, 300, 0);
    ASSERT_EQ(EC_FAST_PATH, session_->process_rc);
    source_ = Desc(kW, kH, 1);
    pixels_ = Gradient(source_);
    setup_ = setup;
    // The filters find their log through this pointer. It goes into the member copy, because the
    // caller's setup may be a temporary.
    setup_.user = &seen_;
    ASSERT_EQ(0, ECStage_CreateMargin(session_->handle, &setup_, want_int, &stage_, &ops_));
    ECStageOps reader_ops{};
    // The reader is given the stage's own window height, since it has to supply that many rows
    // around each line.
    ASSERT_EQ(0, ECReader_Create(session_->handle, setup.window, setup.producer_int, &reader_, &reader_ops));
    ECStage_SetProducer(stage_, reader_, &reader_ops);
    ASSERT_EQ(0, ECApi_AddBand(reader_, 0, 0, &source_, pixels_.data()));
  }
  void TearDown() override {
    if (stage_) {
      // The reader is not released separately: a stage's release also calls its producer's. The
      // stage goes before the session because it was created on the session's handle.
      EXPECT_EQ(0, ops_.release(stage_));
    }
    session_.reset();
    EcChain::TearDown();
  }
  // Opens the stage's internals to the tests, which read line_width, the offsets and the output
  // ring.
  ECMarginStage* stage() { return static_cast<ECMarginStage*>(stage_); }

  std::unique_ptr<Session> session_;
  ECImageDesc source_{};
  std::vector<uint8_t> pixels_;
  ECMarginSetup setup_{};
  Seen seen_;
  void* stage_ = nullptr;
  ECStageOps ops_{};
  ECReader* reader_ = nullptr;
};

ECMarginSetup StageSetup(int32_t window, int32_t l, int32_t t, int32_t r, int32_t b, int32_t padding, int32_t keep = 0) {
  ECMarginSetup s{};
  s.window = window;
  s.left = l, s.top = t, s.right = r, s.bottom = b;
  s.right_padding = padding;
  s.keep_lines = keep;
  // A full-width line takes 360 bytes. The 128 spare bytes cover the widest margins used here, 20
  // columns on each side or 120 bytes.
  s.line_bytes = 3 * kW + 128;
  s.int_line_bytes = 12 * kW + 256;
  s.prepare = CountPrepare;
  s.filter = CopyCentre;
  return s;
}

TEST_F(EcStage, RowsAboveTheImageRepeatTheFirstRow) {
  Open(StageSetup(5, 2, 2, 2, 2, 2));
  uint8_t* line = nullptr;
  // Both corners are inclusive: rows 0 to 3 make four lines, one from first_line and three from
  // next_line.
  ASSERT_EQ(0, ops_.set_region(stage_, 10, 0, 20, 3));
  ASSERT_EQ(0, ops_.first_line(stage_, &line, nullptr));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, ops_.next_line(stage_, &line, nullptr));
  const std::vector<std::vector<int>> want = {{0, 0, 0, 1, 2}, {0, 0, 1, 2, 3}, {0, 1, 2, 3, 4}, {1, 2, 3, 4, 5}};
  EXPECT_EQ(want, seen_.window_rows);
  // One prepare for four filtered lines: it belongs to the start of a region, not to each line.
  EXPECT_EQ(1, seen_.prepares);
  // One row into the image: one row is missing above.
  seen_.window_rows.clear();
  ASSERT_EQ(0, ops_.set_region(stage_, 10, 1, 20, 1));
  ASSERT_EQ(0, ops_.first_line(stage_, &line, nullptr));
  EXPECT_EQ((std::vector<int>{0, 0, 1, 2, 3}), seen_.window_rows[0]);
  // R holds the row and G the column, so 1 and 10 name the region's corner pixel, not column 8
  // where the left margin begins.
  EXPECT_EQ(1, line[0]);
  EXPECT_EQ(10, line[1]) << "the line starts at the requested column";
}

TEST_F(EcStage, RowsBelowTheImageRepeatTheLastRow) {
  Open(StageSetup(5, 2, 2, 2, 2, 2));
  uint8_t* line = nullptr;
  // Rows 78 and 79 are the last two, so their windows reach down to rows 80 and 81.
  ASSERT_EQ(0, ops_.set_region(stage_, 0, kH - 2, 5, kH - 1));
  ASSERT_EQ(0, ops_.first_line(stage_, &line, nullptr));
  ASSERT_EQ(0, ops_.next_line(stage_, &line, nullptr));
  const std::vector<std::vector<int>> want = {{76, 77, 78, 79, 79}, {77, 78, 79, 79, 79}};
  EXPECT_EQ(want, seen_.window_rows);
  EXPECT_EQ(kH - 1, line[0]);
}

TEST_F(EcStage, TheRightImageEdgeIsPadded) {
  // A narrow and a wide margin, each with a fresh session and stage.
  for (int32_t padding : {2, 20}) {
    Open(StageSetup(5, padding, 2, padding, 2, padding));
    uint8_t* line = nullptr;
    ASSERT_EQ(0, ops_.set_region(stage_, kW - 30, 10, kW - 1, 10));
    ASSERT_EQ(0, ops_.first_line(stage_, &line, nullptr));
    const int32_t span = 30;
    // The width counts both margins: 30 + 2 * 2 = 34 and 30 + 2 * 20 = 70.
    EXPECT_EQ(span + 2 * padding, stage()->line_width);
    // Reads on past the requested 30 columns into the right margin, where each pixel must equal
    // column 119. With padding 2 these are i = 30 and 31.
    for (int32_t i = 0; i < span + padding; ++i) {
      const int32_t x = std::min(kW - 30 + i, kW - 1);
      ASSERT_EQ(x, line[3 * i + 1]) << padding << " " << i;
      ASSERT_EQ(x + 10, line[3 * i + 2]) << padding << " " << i;
    }
    // Released by hand so that Open can run again. Clearing stage_ keeps TearDown from releasing
    // the last one a second time.
    ASSERT_EQ(0, ops_.release(stage_));
    stage_ = nullptr;
    session_.reset();
  }
}

TEST_F(EcStage, TheOutputRingKeepsTheConsumersRecentLines) {
  // A window of one row without margins makes each output line a plain copy of its source row, so
  // only the ring of five kept lines is under test.
  ECMarginSetup setup = StageSetup(1, 0, 0, 0, 0, 2, 5);
  Open(setup, 1);
  ASSERT_EQ(0, ops_.set_region(stage_, 0, 0, kW - 1, 6));
  // The pointers are kept as they were handed out and read after all seven lines are done; a
  // reused buffer would then show a later row's number.
  std::vector<uint8_t*> lines(7);
  std::vector<int32_t*> ints(7);
  ASSERT_EQ(0, ops_.first_line(stage_, &lines[0], &ints[0]));
  for (int i = 1; i < 7; ++i) ASSERT_EQ(0, ops_.next_line(stage_, &lines[i], &ints[i]));
  // Lines 6 and 7 took the last slot; the four before them still hold theirs.
  for (int i = 2; i < 7; ++i) {
    EXPECT_EQ(i, lines[i][0]) << "line " << i + 1;
    // At column 0 the gradient gives R = i, G = 0 and B = 0 + i.
    const int32_t r = i, g = 0, b = i;
    // The weights add up to 128, so the shift by 7 brings the sum back to byte range. Row 6 gives
    // (228 + 0 + 84) >> 7 = 2.
    EXPECT_EQ((38 * r + 76 * g + 14 * b) >> 7, ints[i][0]) << "line " << i + 1;
  }
  // The newest line sits in the last slot and the one before it in slot 3. The pointer given out
  // for row 5 still reads 5 there, so moving up the ring exchanges buffer pointers and leaves the
  // pixels where they are.
  EXPECT_EQ(stage()->out[4], lines[6]);
  EXPECT_EQ(lines[5], stage()->out[3]);
  EXPECT_NE(lines[5], lines[6]);
}

TEST_F(EcStage, WideMarginsAskTheProducerForMore) {
  // Noise reduction method 2 at level 5: 20 columns and 10 rows more.
  Open(StageSetup(21, 20, 10, 20, 10, 20));
  ASSERT_EQ(0, ops_.set_region(stage_, 50, 40, 60, 50));
  // The region grows by its margins: 50 - 20 = 30 and 60 + 20 = 80 across, 40 - 10 = 30 and 50 +
  // 10 = 60 down. All of it lies inside 120 x 80, so nothing is clipped.
  EXPECT_EQ(30, reader_->x0);
  EXPECT_EQ(30, reader_->y0);
  EXPECT_EQ(80, reader_->x1);
  EXPECT_EQ(60, reader_->y1);
  // The column offset is in bytes, three per pixel, while the row offset counts rows.
  EXPECT_EQ(3 * 20, stage()->column_offset);
  EXPECT_EQ(10, stage()->row_offset);
  // Here the margins would leave the picture on every side, 5 - 20 = -15 to 115 + 20 = 135 across,
  // so the result is clipped to columns 0 to 119 and rows 0 to 79.
  int32_t x0 = 5, y0 = 5, x1 = kW - 5, y1 = kH - 5;
  EXPECT_EQ(0, ops_.map_to_producer(stage_, &x0, &y0, &x1, &y1));
  EXPECT_EQ(0, x0);
  EXPECT_EQ(0, y0);
  EXPECT_EQ(kW - 1, x1);
  EXPECT_EQ(kH - 1, y1);
  // What a producer rectangle supplies: the margins come off.
  x0 = 0, y0 = 0, x1 = 100, y1 = 70;
  EXPECT_EQ(0, ops_.map_from_producer(stage_, &x0, &y0, &x1, &y1));
  // The reverse mapping shrinks: 0 + 20 and 100 - 20 across, 0 + 10 and 70 - 10 down.
  EXPECT_EQ(20, x0);
  EXPECT_EQ(10, y0);
  EXPECT_EQ(80, x1);
  EXPECT_EQ(60, y1);
  // Too narrow to leave anything, or beyond the image and its margins.
  x0 = 0, y0 = 0, x1 = 30, y1 = 70;
  EXPECT_EQ(-1, ops_.map_from_producer(stage_, &x0, &y0, &x1, &y1));
  x0 = -1, y0 = 0, x1 = 100, y1 = 70;
  EXPECT_EQ(-1, ops_.map_from_producer(stage_, &x0, &y0, &x1, &y1));
  x0 = 0, y0 = 0, x1 = kW, y1 = 70;
  EXPECT_EQ(-1, ops_.map_from_producer(stage_, &x0, &y0, &x1, &y1));
}

TEST_F(EcStage, RegionsOffTheImageAreRefused) {
  Open(StageSetup(5, 2, 2, 2, 2, 2));
  // Three ways to be refused: a negative start, an end at kW when 119 is the last column, and a
  // start behind its end.
  EXPECT_EQ(EC_ERR_REFUSED, ops_.set_region(stage_, -1, 0, 5, 5));
  EXPECT_EQ(EC_ERR_REFUSED, ops_.set_region(stage_, 0, 0, kW, 5));
  EXPECT_EQ(EC_ERR_REFUSED, ops_.set_region(stage_, 6, 0, 5, 5));
  uint8_t* line = nullptr;
  // No region was accepted, so pulling a line is refused as well. The line pointer is set all the
  // same, and the filter has not run.
  EXPECT_EQ(EC_ERR_REFUSED, ops_.first_line(stage_, &line, nullptr));
  EXPECT_NE(nullptr, line);
  EXPECT_TRUE(seen_.window_rows.empty());
}

// --- Enlargement stages ---

struct Enlarging {
  std::unique_ptr<Session> session;
  ECImageDesc source{};
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> whole;
  ECImageDesc full{};

  // Prepares a session that enlarges by `factor` and renders its complete output once into
  // `whole`, the yardstick for lines later pulled singly from the same chain.
  explicit Enlarging(int factor) {
    source = Desc(61, 37, 1);
    const int32_t dpi = factor == 3 ? 720 : 300;
    // The target height makes the source come to about 100 dpi on paper: 37 rows over 111 at 300
    // dpi. At that size a 300 dpi source is doubled and a 720 dpi one tripled.
    session = std::make_unique<Session>(source, 37 * dpi / 100, dpi);
    EXPECT_EQ(0, session->process_rc);
    EXPECT_EQ(factor, session->factor);
    pixels = Store(RandomRgb(61, 37, 5), source);
    EXPECT_EQ(0, ECApi_AddBand(session->reader(), 0, 0, &source, pixels.data()));
    full = Desc(session->target.width, session->target.height, 1);
    whole.assign(static_cast<size_t>(full.bytes_per_line) * full.height, 0);
    EXPECT_EQ(0, session->Output(full, whole.data(), 0, 0));
  }
  const uint8_t* Row(int32_t y) const { return whole.data() + static_cast<size_t>(y) * full.bytes_per_line; }
};

TEST_F(EcChain, EnlargementPhaseStartsInsideTheKernelsBlock) {
  // The starting rows hit each phase of a block: 3 and 4 are odd and even for factor 2; 3, 4 and 5
  // leave remainders 0, 1 and 2 for factor 3. A region begun in mid-block must match the full
  // rendering.
  for (int factor : {2, 3})
    for (int32_t first : {3, 4, 5, 7}) {
      Enlarging e(factor);
      ECChain* c = e.session->handle->chain;
      EXPECT_EQ(factor == 2 ? ECZoom_SeparableFirstRow : ECZoom_EdgeFirstRow, c->first_ops.first_line);
      EXPECT_EQ(factor == 2 ? ECZoom_SeparableNextRow : ECZoom_EdgeNextRow, c->first_ops.next_line);
      // Column 5 also lies inside a block for both factors, and the last column brings in the
      // right edge.
      const int32_t x0 = 5, x1 = e.full.width - 1;
      ASSERT_EQ(0, c->first_ops.set_region(c->first_stage, x0, first, x1, first + 6));
      for (int32_t y = first; y <= first + 6; ++y) {
        uint8_t* line = nullptr;
        // Only the region's first row may come from first_line; the six after it continue from the
        // stage's state.
        ASSERT_EQ(0, y == first ? c->first_ops.first_line(c->first_stage, &line, nullptr)
                                : c->first_ops.next_line(c->first_stage, &line, nullptr));
        ASSERT_EQ(0, std::memcmp(line, e.Row(y) + x0 * 3, static_cast<size_t>(x1 - x0 + 1) * 3))
            << "factor " << factor << " first " << first << " row " << y;
      }
    }
}

TEST_F(EcChain, EnlargementRegionsMapToAndFromTheSource) {
  struct Case {
    int factor;
    int32_t in[4];
    int rc;
    int32_t out[4];
  };
  // Source 61 x 37: factor 2 gives 121 x 73, factor 3 183 x 111.
  const Case to[] = {
      {2, {10, 10, 40, 30}, 0, {4, 4, 23, 18}},
      {2, {0, 0, 1, 1}, 0, {0, 0, 3, 3}},
      {2, {100, 60, 118, 70}, 0, {49, 29, 60, 36}},  // 59 + 1 is the last column: + 2
      {3, {10, 10, 40, 30}, 0, {1, 1, 16, 13}},
      {3, {0, 0, 2, 2}, 0, {0, 0, 3, 3}},
      {3, {150, 100, 182, 110}, 0, {48, 31, 60, 36}},
  };
  // Factor 2 takes 10 / 2 - 1 = 4 and 40 / 2 + 3 = 23, factor 3 takes 10 / 3 - 2 = 1 and 40 / 3 +
  // 3 = 16. The extra pixels are the kernel's neighbours, and results stop at 0, column 60 and row
  // 36.
  for (const Case& c : to) {
    Enlarging e(c.factor);
    ECChain* chain = e.session->handle->chain;
    int32_t r[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    EXPECT_EQ(c.rc, chain->first_ops.map_to_producer(chain->first_stage, &r[0], &r[1], &r[2], &r[3]));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.out[i], r[i]) << c.factor << " to " << i;
  }
  const Case from[] = {
      {2, {0, 0, 20, 20}, 0, {2, 2, 37, 37}},
      {2, {0, 0, 62, 38}, 0, {2, 2, 120, 72}},  // the last source column and row: the image's end
      {2, {-2, 0, 20, 20}, -1, {-2, 0, 20, 20}},
      {2, {0, 0, 63, 20}, -1, {0, 0, 63, 20}},
      {2, {10, 10, 12, 20}, -1, {10, 10, 12, 20}},
      {3, {0, 0, 20, 20}, 0, {6, 6, 56, 56}},
      {3, {0, 0, 62, 38}, 0, {6, 6, 182, 110}},
      {3, {0, -3, 20, 20}, -1, {0, -3, 20, 20}},
      {3, {5, 5, 8, 20}, -1, {5, 5, 8, 20}},
  };
  // Factor 2 turns 0 to 20 into (0 + 1) * 2 = 2 and (20 - 2) * 2 + 1 = 37; factor 3 gives (0 + 2)
  // * 3 = 6 and (20 - 2) * 3 + 2 = 56. Columns 10 to 12 at factor 2 would become 22 to 21, which
  // is empty and so refused.
  for (const Case& c : from) {
    Enlarging e(c.factor);
    ECChain* chain = e.session->handle->chain;
    int32_t r[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    EXPECT_EQ(c.rc, chain->first_ops.map_from_producer(chain->first_stage, &r[0], &r[1], &r[2], &r[3]));
    // Coordinates are compared on success alone; in the refused rows the table just repeats the
    // input.
    if (c.rc == 0) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(c.out[i], r[i]) << c.factor << " from " << i;
    }
  }
}

// With sharpening on, the enlargement takes the cubic kernel of the
// strength; the image is sampled first (the calculation answers 0).
TEST_F(EcChain, EnlargementKernelFollowsTheSharpness) {
  const zoomref::Image img = RandomRgb(61, 37, 11);
  for (int32_t strength : {0, 5, 10}) {
    ECSettings settings = kOff;
    settings.sharp_switch = 0;
    settings.sharp_strength = strength;
    // Numbers of the reference's kernels: strengths 0, 5 and 10 select 2, 3 and 4.
    const int kind = strength == 0 ? 2 : (strength == 5 ? 3 : 4);
    for (int factor : {2, 3}) {
      const ECImageDesc source = Desc(61, 37, 2);
      const int32_t dpi = factor == 3 ? 720 : 300;
      Session s(source, 37 * dpi / 100, dpi, 1, settings);
      ASSERT_EQ(0, s.process_rc);
      ASSERT_EQ(factor, s.factor);
      EXPECT_EQ(nullptr, s.handle->chain) << "sampling comes first";
      // Ending the sampling is what builds the chain, so the band can be added only after this
      // call.
      ASSERT_EQ(0, ECApi_Sample(s.handle, 0, 0, nullptr, nullptr, 1));
      ASSERT_NE(nullptr, s.handle->chain);
      const auto px = Store(img, source);
      ASSERT_EQ(0, ECApi_AddBand(s.reader(), 0, 0, &source, px.data()));
      const ECImageDesc full = Desc(s.target.width, s.target.height, 2);
      std::vector<uint8_t> out(static_cast<size_t>(full.bytes_per_line) * full.height);
      ASSERT_EQ(0, s.Output(full, out.data(), 0, 0));
      // The expected picture comes from the reference enlargement, not from the stages. Whole
      // buffers are compared, so any bytes at the line ends count too.
      const auto want = Store(zoomref::Enlarge(img, factor, kind), full);
      EXPECT_EQ(want, out) << "strength " << strength << " factor " << factor;
    }
  }
}

// A stage frees its lines and passes on what its producer's release said.
TEST_F(EcChain, ReleaseReportsTheProducersResult) {
  Session s(Desc(40, 30, 1), 30 * 300 / 100, 300);
  ASSERT_EQ(0, s.process_rc);
  ECStageOps fake{};
  static int released = 0;
  // A lambda without captures converts to the plain function pointer in the table; it can still
  // count because `released` is static. The 5 is an arbitrary result to recognise on the way back.
  fake.release = [](void*) { return ++released, 5; };
  using Create = int (*)(ECHandle*, void**, ECStageOps*);
  const Create enlarging[] = {ECStage_CreateEnlarge2, ECStage_CreateEnlarge3};
  for (Create create : enlarging) {
    void* stage = nullptr;
    ECStageOps ops{};
    ASSERT_EQ(0, create(s.handle, &stage, &ops));
    // The address serves as a non-null producer; the fake release ignores it.
    ECStage_SetProducer(stage, &released, &fake);
    EXPECT_EQ(5, ops.release(stage));
  }
  // No prepare or filter is set, since this stage is created and released without producing a
  // line.
  ECMarginSetup setup{};
  setup.window = 5;
  setup.keep_lines = 5;
  setup.line_bytes = 256;
  setup.int_line_bytes = 1024;
  void* stage = nullptr;
  ECStageOps ops{};
  ASSERT_EQ(0, ECStage_CreateMargin(s.handle, &setup, 1, &stage, &ops));
  ECStage_SetProducer(stage, &released, &fake);
  EXPECT_EQ(5, ops.release(stage));
  // Two enlargement stages and one margin stage, each releasing its producer once.
  EXPECT_EQ(3, released);
  // Without a producer the release is clean.
  ASSERT_EQ(0, ECStage_CreateMargin(s.handle, &setup, 0, &stage, &ops));
  EXPECT_EQ(0, ops.release(stage));
}

// --- Building ---

struct Built {
  // Static because the replaced steps are plain function pointers and cannot carry a test's
  // locals. Each test resets what it uses.
  static int calc_rc;
  static int calcs;
  static std::vector<int> kinds;
};
int Built::calc_rc = 0;
int Built::calcs = 0;
std::vector<int> Built::kinds;

TEST_F(EcChain, FailedCalculationLeavesNoChain) {
  // 1 is reported as lack of memory; 1107 and 20 stand for other failures and share one error
  // code.
  for (int rc : {1, 1107, 20}) {
    ECEngineSteps steps = ChainSteps();
    steps.calculate = [](ECHandle*) { return ++Built::calcs, Built::calc_rc; };
    ECApi_SetEngineSteps(&steps);
    Built::calc_rc = rc;
    Built::calcs = 0;
    ECSettings settings = kOff;
    settings.sharp_switch = 0;  // "Sharpness" not 0: the calculation runs
    Session s(Desc(60, 40, 1), 40 * 300 / 100, 300, 1, settings);
    ASSERT_EQ(0, s.process_rc);
    EXPECT_EQ(2, s.factor);
    // Sampling is needed; its end builds the chain.
    EXPECT_EQ(rc == 1 ? EC_ERR_NO_MEMORY : EC_ERR_CALCULATION, ECApi_Sample(s.handle, 0, 0, nullptr, nullptr, 1));
    // The failed calculation is not tried again, and neither a chain nor a band list stays on the
    // handle.
    EXPECT_EQ(1, Built::calcs);
    EXPECT_EQ(nullptr, s.handle->chain);
    EXPECT_EQ(nullptr, s.handle->band_list);
  }
}

TEST_F(EcChain, CorrectionStagesAreAskedForFromTheOutputEnd) {
  ECEngineSteps steps = ChainSteps();
  steps.create_stage = [](ECHandle*, int kind, int32_t lines, int32_t want_int, void** stage, ECStageOps*,
                          int32_t* need, int32_t* need_int) {
    // Packs a request into one number: the last digit is want_int, the tens are the lines asked
    // for, so 11 means one line with integers.
    Built::kinds.push_back(kind * 100 + lines * 10 + want_int);
    *stage = nullptr;  // left out
    *need = 1;
    *need_int = 1;
    return 0;
  };
  ECApi_SetEngineSteps(&steps);
  Built::kinds.clear();
  ECSettings settings = kOff;
  settings.scene = 3;
  settings.sharp_switch = 0;
  settings.nr_method = 1;
  Session s(Desc(60, 40, 1), 40, 300, 0, settings);
  ASSERT_EQ(0, s.process_rc);
  ASSERT_EQ(1, s.factor);
  // Set after the session is made but before sampling ends, because the chain is built from the
  // options at that point.
  s.handle->options.contrast = 1;
  s.handle->options.nr_level = 2;
  ASSERT_EQ(0, ECApi_Sample(s.handle, 0, 0, nullptr, nullptr, 1));
  ASSERT_NE(nullptr, s.handle->chain);
  // Sharpening first (for the writer, one line, integer lines), then tone,
  // then noise reduction.
  EXPECT_EQ((std::vector<int>{EC_STAGE_SHARPEN * 100 + 11, EC_STAGE_TONE * 100 + 11, EC_STAGE_NOISE * 100 + 11}),
            Built::kinds);
}

}  // namespace
